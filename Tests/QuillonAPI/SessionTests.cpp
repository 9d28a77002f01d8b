// Debug sessions of a real kernel on the stand-in platform, driven through the public header as a front end
// drives them: the application's buffer must end as plain C++ computes it, whatever the front end answers,
// and every value shown at a stop must be the value the kernel really had.
#include "Control/StandInControlClient.h"
#include "Machine/ImagePacker.h"
#include "NEBQuillonAPI.h"

#include <CL/cl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

StandInControlClient& Control()
{
    static StandInControlClient client(STANDIN_RUNTIME_PATH);
    return client;
}

std::string ReadKernelFile(const std::string& strName)
{
    std::ifstream file(std::string(QUILLON_SOURCE_DIR) + "/Tests/Kernels/" + strName);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<unsigned char> PackInPlaceKernel()
{
    StandIn::Machine::KernelImageContents contents;
    contents.debugIL = ReadKernelFile("InPlaceLoop.il");
    StandIn::Machine::PackedKernel packed;
    packed.name = "inplace";
    packed.metadata = ReadKernelFile("InPlaceLoop.meta");
    packed.header = std::string(16, '\0');
    packed.nebil = contents.debugIL;
    contents.kernels.push_back(packed);
    const StandIn::Machine::PackResult result = StandIn::Machine::PackKernelImage(contents);
    EXPECT_TRUE(result.ok()) << result.error;
    return std::vector<unsigned char>(result.image.begin(), result.image.end());
}

// What the kernel does to element i, in plain C++.
std::int32_t InPlaceReference(std::uint32_t i, std::int32_t v)
{
    std::uint32_t sum = 0;
    for (std::uint32_t k = 0; k < (i & 7u); ++k)
    {
        sum += std::uint32_t(v) + k;
    }
    if ((i & 1u) != 0)
    {
        sum = 0u - sum;
    }
    return static_cast<std::int32_t>(std::uint32_t(v) + sum);
}

// The IL line of "iadd r5.x, r3.x, r1.y" (0-based) in InPlaceLoop.il: inside the loop, before the load's
// value is used.
constexpr nebclDebugPC s_LoopBodyLine = 20;

enum class Answer
{
    FastContinue,
    StepToEnd,
    Breakpoint
};

struct Script
{
    Answer answer = Answer::FastContinue;
    std::vector<std::int32_t> initial;
    std::size_t nOffset = 0;
    std::vector<nebclDebugEvent> events;
    std::vector<std::string> failures;
    nebclDebugPC breakpoint = 0;
    int nStops = 0;
};

void Fail(Script& script, const std::string& strWhat)
{
    if (script.failures.size() < 8)
    {
        script.failures.push_back(strWhat);
    }
}

// At a stop on the loop body, every active work-item's r3.x holds what it loaded: its initial element.
void CheckLoopBodyStop(nebclDebugContext context, Script& script)
{
    nebclDebugPC pc = 0;
    if (nebclDebugGetProgramCounter(context, &pc) != NEBCLDEBUG_SUCCESS || pc != script.breakpoint)
    {
        Fail(script,
             "stopped at line " + std::to_string(pc) + ", breakpoint " + std::to_string(script.breakpoint));
        return;
    }
    const cl_bool* pMask = nullptr;
    size_t nMask = 0;
    const void* pValues = nullptr;
    size_t nStride = 0;
    size_t nValues = 0;
    if (nebclDebugGetExecutionMask(context, &pMask, &nMask) != NEBCLDEBUG_SUCCESS ||
        nebclDebugGetRegisterValues(context, 3, &pValues, &nStride, &nValues) != NEBCLDEBUG_SUCCESS ||
        nStride != 16 || nValues != nMask)
    {
        Fail(script, "no mask or r3 at the loop body");
        return;
    }
    for (size_t w = 0; w < nMask; ++w)
    {
        const std::uint32_t i = static_cast<std::uint32_t>(w + script.nOffset);
        std::int32_t r3x = 0;
        std::memcpy(&r3x, static_cast<const unsigned char*>(pValues) + w * nStride, sizeof(r3x));
        // The first pass: the work-items whose loop runs at least once.
        if (script.nStops == 1 && (pMask[w] != 0) != ((i & 7u) > 0))
        {
            Fail(script, "work-item " + std::to_string(w) + " mask " + std::to_string(pMask[w]));
        }
        if (pMask[w] != 0 && r3x != script.initial[i])
        {
            Fail(script, "work-item " + std::to_string(w) + " r3.x " + std::to_string(r3x) + ", loaded " +
                             std::to_string(script.initial[i]));
        }
    }
}

nebclDebugCommand CL_CALLBACK FrontEnd(nebclDebugContext context, nebclDebugEvent debugEvent, void* pUserData)
{
    Script& script = *static_cast<Script*>(pUserData);
    script.events.push_back(debugEvent);
    if (debugEvent == NEBCLDEBUG_EVENT_STARTED)
    {
        const nebclDebugRegisterLocator tracked[] = {3};
        if (nebclDebugSetTrackingRegisters(context, tracked, 1) != NEBCLDEBUG_SUCCESS)
        {
            Fail(script, "tracking refused");
        }
        if (script.answer == Answer::Breakpoint &&
            nebclDebugSetBreakpoint(context, s_LoopBodyLine, 0, &script.breakpoint) != NEBCLDEBUG_SUCCESS)
        {
            Fail(script, "breakpoint refused");
        }
    }
    if (debugEvent == NEBCLDEBUG_EVENT_HALTED)
    {
        ++script.nStops;
        if (script.answer == Answer::Breakpoint)
        {
            CheckLoopBodyStop(context, script);
        }
        if (script.nStops > 5000)
        {
            Fail(script, "no end after 5000 stops");
            nebclDebugClearAllBreakpoints(context);
            return NEBCLDEBUG_COMMAND_CONTINUE;
        }
    }
    return script.answer == Answer::StepToEnd ? NEBCLDEBUG_COMMAND_STEP : NEBCLDEBUG_COMMAND_CONTINUE;
}

struct SessionCase
{
    const char* szPath;
    const char* szSettings;
    Answer answer;
    std::size_t nLocal;
    std::size_t nOffset;
};

class DebugSession : public ::testing::TestWithParam<SessionCase>
{
protected:
    void SetUp() override
    {
        Control().Reset();
        ASSERT_TRUE(Control().Configure(GetParam().szSettings));
        ASSERT_EQ(clGetPlatformIDs(1, &m_Platform, nullptr), CL_SUCCESS);
        ASSERT_EQ(clGetDeviceIDs(m_Platform, CL_DEVICE_TYPE_GPU, 1, &m_Device, nullptr), CL_SUCCESS);
        cl_int error = CL_SUCCESS;
        m_Context = nebclInterceptCreateContext(nullptr, 1, &m_Device, nullptr, nullptr, &error);
        ASSERT_EQ(error, CL_SUCCESS);
        m_Queue = nebclInterceptCreateCommandQueue(m_Context, m_Device, 0, &error);
        ASSERT_EQ(error, CL_SUCCESS);
        const std::vector<unsigned char> image = PackInPlaceKernel();
        const unsigned char* pBytes = image.data();
        size_t nSize = image.size();
        m_Program = clCreateProgramWithBinary(m_Context, 1, &m_Device, &nSize, &pBytes, nullptr, &error);
        ASSERT_EQ(error, CL_SUCCESS);
        ASSERT_EQ(clBuildProgram(m_Program, 1, &m_Device, "", nullptr, nullptr), CL_SUCCESS);
        m_Kernel = nebclInterceptCreateKernel(m_Program, "inplace", &error);
        ASSERT_EQ(error, CL_SUCCESS);
    }

    void TearDown() override
    {
        if (m_Buffer != nullptr)
        {
            clReleaseMemObject(m_Buffer);
        }
        if (m_Kernel != nullptr)
        {
            nebclInterceptReleaseKernel(m_Kernel);
        }
        if (m_Program != nullptr)
        {
            clReleaseProgram(m_Program);
        }
        if (m_Queue != nullptr)
        {
            clReleaseCommandQueue(m_Queue);
        }
        if (m_Context != nullptr)
        {
            clReleaseContext(m_Context);
        }
        Control().Reset();
    }

    cl_platform_id m_Platform = nullptr;
    cl_device_id m_Device = nullptr;
    cl_context m_Context = nullptr;
    cl_command_queue m_Queue = nullptr;
    cl_program m_Program = nullptr;
    cl_kernel m_Kernel = nullptr;
    cl_mem m_Buffer = nullptr;
};

} // namespace

TEST_P(DebugSession, TheBufferEndsAsThePlainKernelLeavesItAndStopsShowTrueValues)
{
    const SessionCase& c = GetParam();
    constexpr std::size_t nGlobal = 16;
    Script script;
    script.answer = c.answer;
    script.nOffset = c.nOffset;
    for (std::size_t i = 0; i < nGlobal + c.nOffset; ++i)
    {
        script.initial.push_back(static_cast<std::int32_t>(100 * i + 7));
    }
    cl_int error = CL_SUCCESS;
    m_Buffer = clCreateBuffer(m_Context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                              script.initial.size() * sizeof(std::int32_t), script.initial.data(), &error);
    ASSERT_EQ(error, CL_SUCCESS);
    ASSERT_EQ(nebclInterceptSetKernelArg(m_Kernel, 0, sizeof(cl_mem), &m_Buffer), CL_SUCCESS);

    const size_t global[1] = {nGlobal};
    const size_t local[1] = {c.nLocal};
    const size_t offset[1] = {c.nOffset};
    cl_event event = nullptr;
    ASSERT_EQ(nebclDebugEnqueueNDRangeKernel(m_Queue, m_Kernel, 1, c.nOffset != 0 ? offset : nullptr, global,
                                             c.nLocal != 0 ? local : nullptr, 0, nullptr, &event, &FrontEnd,
                                             &script),
              CL_SUCCESS);
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(clWaitForEvents(1, &event), CL_SUCCESS);
    clReleaseEvent(event);

    std::vector<std::int32_t> result(script.initial.size());
    ASSERT_EQ(clEnqueueReadBuffer(m_Queue, m_Buffer, CL_TRUE, 0, result.size() * sizeof(std::int32_t),
                                  result.data(), 0, nullptr, nullptr),
              CL_SUCCESS);
    for (std::size_t i = 0; i < result.size(); ++i)
    {
        const std::int32_t expected =
            i < c.nOffset ? script.initial[i]
                          : InPlaceReference(static_cast<std::uint32_t>(i), script.initial[i]);
        EXPECT_EQ(result[i], expected) << c.szPath << " element " << i;
    }
    for (const std::string& strFailure : script.failures)
    {
        ADD_FAILURE() << c.szPath << ": " << strFailure;
    }
    ASSERT_GE(script.events.size(), 2u);
    EXPECT_EQ(script.events.front(), NEBCLDEBUG_EVENT_STARTED);
    EXPECT_EQ(script.events.back(), NEBCLDEBUG_EVENT_FINISHED);
    if (c.answer == Answer::FastContinue)
    {
        EXPECT_EQ(script.events.size(), 2u);
    }
    if (c.answer == Answer::Breakpoint)
    {
        EXPECT_GT(script.nStops, 0);
    }
}

namespace
{

constexpr const char* s_Intercept = "";
constexpr const char* s_Fallback = "extensions=-cl_neb_object_metadata,-cl_ext_object_metadata";

const SessionCase s_SessionCases[] = {
    {"intercept, continue", s_Intercept, Answer::FastContinue, 0, 0},
    {"intercept, continue, local 4, offset 3", s_Intercept, Answer::FastContinue, 4, 3},
    {"intercept, step", s_Intercept, Answer::StepToEnd, 0, 0},
    {"intercept, step, local 4, offset 3", s_Intercept, Answer::StepToEnd, 4, 3},
    {"intercept, breakpoint", s_Intercept, Answer::Breakpoint, 0, 0},
    {"intercept, breakpoint, local 8, offset 2", s_Intercept, Answer::Breakpoint, 8, 2},
    {"fallback, continue", s_Fallback, Answer::FastContinue, 0, 0},
    {"fallback, continue, local 4, offset 3", s_Fallback, Answer::FastContinue, 4, 3},
    {"fallback, step", s_Fallback, Answer::StepToEnd, 0, 0},
    {"fallback, breakpoint, local 8, offset 2", s_Fallback, Answer::Breakpoint, 8, 2},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(BothPaths, DebugSession, ::testing::ValuesIn(s_SessionCases));
