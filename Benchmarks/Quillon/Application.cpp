/*
 * Turns IL text into packed kernel images, builds them into OpenCL kernels and runs debug sessions
 * on them. The single Application finds the library's code, installs the timed dispatch table and
 * only then creates its context and queue, so that what the library does from there on can be
 * measured. Build feeds ProgramText and BufferKernelMetadata into the packer and creates the
 * kernel that Debug then dispatches. During a session OnEvent passes each callback to the caller's
 * handler. Failures in setup, Build and Buffer leave their text in m_Error.
 */
#include "Application.h"

#include "Machine/ImagePacker.h"
#include "OwnMemory.h"
#include "PlatformTimer.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace QuillonBench
{
namespace
{
// Dispatch constants in cb0, kernel arguments in cb1; one raw buffer; 64-bit pointers.
const char* g_ProgramHeader = R"(il_cs_2_0
dcl_cb cb0[10]
dcl_cb cb1[1]
dcl_raw_uav_id(11)
dcl_literal l0, 2, 64, 0, 1
dcl_literal l1, 1664525, 1013904223, 0, 0
dcl_max_thread_per_group 64
;$$$$$$$$$$
endmain
)";
} // namespace

// The bodies are joined with nothing between them, so each must end with its own newline, or the
// next body or the closing "end" would run on from its last line.
std::string ProgramText(const std::vector<KernelText>& kernels)
{
    std::string text = g_ProgramHeader;
    for (const KernelText& kernel : kernels)
    {
        text += kernel.body;
    }
    return text + "end\n";
}

// A kernel named "add" with function 2 gets the symbol "__OpenCL_add_kernel", ";uniqueid:2" and
// ";function:1:2".
std::string BufferKernelMetadata(const KernelText& kernel)
{
    std::ostringstream text;
    const std::string symbol = "__OpenCL_" + kernel.name + "_kernel";
    // The 11 in the pointer and uavid lines must stay equal to the dcl_raw_uav_id(11) of
    // g_ProgramHeader, since both describe the same buffer.
    text << ";ARGSTART:" << symbol << "\n;version:3:1:111\n;device:varnholm\n;uniqueid:" << kernel.function
         << "\n;memory:uavprivate:0\n;memory:64bitABI\n;pointer:data:i32:1:1:0:uav:11:4:RW:0:0\n;function:1:"
         << kernel.function << "\n;uavid:11\n;ARGEND:" << symbol << "\n";
    return text.str();
}

unsigned LineOf(const std::string& text, const std::string& prefix, unsigned from)
{
    std::istringstream lines(text);
    std::string line;
    for (unsigned n = 0; std::getline(lines, line); ++n)
    {
        // Searching backwards from position 0 can match only at the start of the line, so an
        // indented line does not count.
        if (n >= from && line.rfind(prefix, 0) == 0)
        {
            return n;
        }
    }
    // No line matched; callers must test for this value before using it as a line number.
    return 0xFFFFFFFFu;
}

nebclDebugRegisterLocator Locator(const char* name)
{
    // Starting from the no-register value means that a call which writes no locator still gives
    // the caller something defined.
    nebclDebugRegisterLocator locator = NEBCLDEBUG_NO_REGISTER;
    nebclDebugUtilStringToDebugRegisterLocator(reinterpret_cast<const cl_char*>(name), &locator);
    return locator;
}

Application& Application::Get()
{
    // Built on the first call and kept until the process ends. A failed setup is kept too and is
    // not tried again.
    static Application application;
    return application;
}

Application::Application()
{
    // Must come before the library creates anything: until its code range is known, no block
    // counts as the library's.
    LocateLibraryCode();
    cl_int error = CL_SUCCESS;
    if (clGetPlatformIDs(1, &m_Platform, nullptr) != CL_SUCCESS ||
        clGetDeviceIDs(m_Platform, CL_DEVICE_TYPE_GPU, 1, &m_Device, nullptr) != CL_SUCCESS)
    {
        m_Error = "no GPU on the stand-in platform";
        return;
    }
    // Goes before the context and queue, so that the library already has the timed table when it
    // creates them.
    if (!InstallPlatformTimer())
    {
        m_Error = "the library refused the timed dispatch table";
        return;
    }
    m_Context = nebclInterceptCreateContext(nullptr, 1, &m_Device, nullptr, nullptr, &error);
    // The queue call overwrites error only when the context exists, so the check below covers both
    // steps.
    if (error == CL_SUCCESS)
    {
        m_Queue = nebclInterceptCreateCommandQueue(m_Context, m_Device, 0, &error);
    }
    if (error != CL_SUCCESS)
    {
        m_Error = "no context or queue: " + std::to_string(error);
    }
}

// The caller hands the returned kernel back to Release; the program stays in m_Programs.
cl_kernel Application::Build(const std::vector<KernelText>& kernels, const std::string& debugged,
                             std::size_t* imageBytes)
{
    StandIn::Machine::KernelImageContents contents;
    // The debug IL holds every kernel's function, while each packed kernel's nebil below holds its
    // own function alone. Two kernels give one text with two functions and two texts with one
    // each.
    contents.debugIL = ProgramText(kernels);
    for (const KernelText& kernel : kernels)
    {
        StandIn::Machine::PackedKernel packed;
        packed.name = kernel.name;
        packed.metadata = BufferKernelMetadata(kernel);
        packed.header = std::string(16, '\0');
        packed.nebil = ProgramText({kernel});
        contents.kernels.push_back(packed);
    }
    const StandIn::Machine::PackResult image = StandIn::Machine::PackKernelImage(contents);
    if (!image.ok())
    {
        m_Error = image.error;
        return nullptr;
    }
    // Written as soon as packing succeeds, so the size is set even if the build fails afterwards.
    if (imageBytes != nullptr)
    {
        *imageBytes = image.image.size();
    }
    // Points into the packed image, which must stay alive until the program has been created from
    // it.
    const auto* pBytes = reinterpret_cast<const unsigned char*>(image.image.data());
    std::size_t size = image.image.size();
    cl_int error = CL_SUCCESS;
    cl_program program = clCreateProgramWithBinary(m_Context, 1, &m_Device, &size, &pBytes, nullptr, &error);
    if (program == nullptr)
    {
        m_Error = "the image was refused: " + std::to_string(error);
        return nullptr;
    }
    m_Programs.push_back(program);
    if (clBuildProgram(program, 1, &m_Device, "", nullptr, nullptr) != CL_SUCCESS)
    {
        // The first query asks only for the log's length, the second fills a string of that
        // length.
        std::size_t logSize = 0;
        clGetProgramBuildInfo(program, m_Device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &logSize);
        std::string log(logSize, '\0');
        clGetProgramBuildInfo(program, m_Device, CL_PROGRAM_BUILD_LOG, logSize, log.data(), nullptr);
        m_Error = "the image does not build: " + log;
        return nullptr;
    }
    // Created through the library rather than the runtime, which is why Release(cl_kernel) goes
    // through the library as well.
    cl_kernel kernel = nebclInterceptCreateKernel(program, debugged.c_str(), &error);
    if (kernel == nullptr)
    {
        m_Error = "no kernel " + debugged + ": " + std::to_string(error);
    }
    return kernel;
}

cl_mem Application::Buffer(std::size_t bytes)
{
    cl_int error = CL_SUCCESS;
    cl_mem mem = clCreateBuffer(m_Context, CL_MEM_READ_WRITE, bytes, nullptr, &error);
    if (mem == nullptr)
    {
        m_Error = "no buffer: " + std::to_string(error);
    }
    return mem;
}

void Application::Release(cl_kernel kernel)
{
    // Null is accepted, so the result of a failed Build can be released like any other.
    if (kernel != nullptr)
    {
        nebclInterceptReleaseKernel(kernel);
    }
}

void Application::Release(cl_mem mem)
{
    // Buffers come straight from clCreateBuffer, so they go back to the runtime and not through
    // the library.
    if (mem != nullptr)
    {
        clReleaseMemObject(mem);
    }
}

namespace
{
nebclDebugCommand CL_CALLBACK OnEvent(nebclDebugContext context, nebclDebugEvent event, void* pUserData)
{
    if (InsidePlatformCall())
    {
        // The platform's time would hold the library's: a stop's library time could not be told apart.
        std::fputs("a session callback came from inside a timed platform call\n", stderr);
        // Stopping here is deliberate: carrying on would give plausible but wrong timings.
        std::abort();
    }
    return (*static_cast<const SessionHandler*>(pUserData))(context, event);
}
} // namespace

// The session gets the handler's address, not a copy, so the handler must live until this returns.
cl_int Application::Debug(cl_kernel kernel, std::size_t globalSize, std::size_t localSize,
                          const SessionHandler& handler)
{
    cl_event event = nullptr;
    // User data is a plain void pointer, hence the const_cast; OnEvent casts it back to a const
    // handler, so nothing is modified through it.
    const cl_int result =
        nebclDebugEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, &globalSize, &localSize, 0, nullptr,
                                       &event, OnEvent, const_cast<SessionHandler*>(&handler));
    // A refused enqueue leaves no event to wait for. Otherwise the wait keeps the handler in scope
    // until the dispatch has finished; the result returned is still the enqueue's, not the wait's.
    if (event != nullptr)
    {
        clWaitForEvents(1, &event);
        clReleaseEvent(event);
    }
    return result;
}

} // namespace QuillonBench
