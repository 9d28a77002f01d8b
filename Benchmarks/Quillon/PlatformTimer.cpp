/*
 * Puts a timer around the OpenCL entries that the debug library calls through its dispatch table.
 * InstallPlatformTimer fetches the runtime's table, copies it, replaces chosen slots with Wrapper
 * functions and hands the copy to the library. Each wrapper calls the runtime's entry from the
 * untouched table and adds to shared atomic totals. PlatformNow reads those totals together with
 * the compiler timer's, and InsidePlatformCall tells whether the current thread is within a
 * wrapper.
 */
#include "PlatformTimer.h"

#define CL_TARGET_OPENCL_VERSION 200
#include "NEBQuillonAPI.h"

#include <CL/cl_icd.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstddef>

namespace QuillonBench
{
namespace
{
// The library's table: 138 pointer-sized entries in the ICD loader's order.
constexpr std::size_t g_TableEntries = 138;
// The runtime's own entries. The wrappers call through this table, so it must never receive a
// wrapped pointer, or a wrapper would call itself.
void* g_Runtime[g_TableEntries] = {};
void* g_Wrapped[g_TableEntries] = {};

std::atomic<std::uint64_t> g_Nanoseconds{0}, g_Calls{0}, g_DeviceReads{0}, g_Launches{0}, g_Builds{0};
// A count rather than a flag, so that when one wrapped entry is reached from within another, the
// inner return does not mark the thread as outside.
thread_local int t_Depth = 0;

// Chosen at compile time for each slot; Other adds only to the time and the number of calls.
enum class Kind
{
    Other,
    DeviceRead,
    Launch,
    Build
};

template <class F>
struct Wrapper;

// Splits an entry's pointer type into result and arguments, so that Call has the same signature as
// the entry it replaces.
template <class R, class... A>
struct Wrapper<R (*)(A...)>
{
    // A dispatch entry is a bare function pointer with no room for state, so the slot is a
    // template argument and each slot gets a function of its own.
    template <std::size_t Slot, Kind K>
    static R Call(A... args)
    {
        const auto start = std::chrono::steady_clock::now();
        ++t_Depth;
        // Holding the result needs a return type other than void, so a void entry cannot be
        // wrapped this way.
        R result = reinterpret_cast<R (*)(A...)>(g_Runtime[Slot])(args...);
        --t_Depth;
        const auto spent = std::chrono::steady_clock::now() - start;
        g_Nanoseconds +=
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count());
        ++g_Calls;
        if constexpr (K == Kind::DeviceRead)
        {
            ++g_DeviceReads;
        }
        if constexpr (K == Kind::Launch)
        {
            ++g_Launches;
        }
        if constexpr (K == Kind::Build)
        {
            ++g_Builds;
        }
        return result;
    }
};

template <std::size_t Slot, class F, Kind K>
void Wrap()
{
    static_assert(Slot < g_TableEntries);
    // An entry the runtime lacks stays null, so the library still sees it as absent.
    if (g_Runtime[Slot] != nullptr)
    {
        g_Wrapped[Slot] = reinterpret_cast<void*>(&Wrapper<F>::template Call<Slot, K>);
    }
}

// The slot follows from the field's place in the struct: clGetPlatformIDs is at offset 0 and gets
// slot 0, clGetPlatformInfo at offset 8 gets slot 1 with 8-byte pointers.
#define QUILLON_WRAP(entry, kind)                                                                            \
    Wrap<offsetof(cl_icd_dispatch, entry) / sizeof(void*), decltype(cl_icd_dispatch::entry), Kind::kind>()

// Entries not listed here keep the runtime's pointer: they still work, but their time and calls
// are not counted.
void WrapAll()
{
    QUILLON_WRAP(clGetPlatformIDs, Other);
    QUILLON_WRAP(clGetPlatformInfo, Other);
    QUILLON_WRAP(clGetDeviceIDs, Other);
    QUILLON_WRAP(clGetDeviceInfo, Other);
    QUILLON_WRAP(clCreateContext, Other);
    QUILLON_WRAP(clReleaseContext, Other);
    QUILLON_WRAP(clGetContextInfo, Other);
    QUILLON_WRAP(clCreateCommandQueue, Other);
    QUILLON_WRAP(clReleaseCommandQueue, Other);
    QUILLON_WRAP(clGetCommandQueueInfo, Other);
    QUILLON_WRAP(clCreateBuffer, Other);
    QUILLON_WRAP(clRetainMemObject, Other);
    QUILLON_WRAP(clReleaseMemObject, Other);
    QUILLON_WRAP(clGetMemObjectInfo, Other);
    QUILLON_WRAP(clGetImageInfo, Other);
    QUILLON_WRAP(clCreateProgramWithBinary, Other);
    QUILLON_WRAP(clRetainProgram, Other);
    QUILLON_WRAP(clReleaseProgram, Other);
    QUILLON_WRAP(clBuildProgram, Build);
    QUILLON_WRAP(clGetProgramInfo, Other);
    QUILLON_WRAP(clGetProgramBuildInfo, Other);
    QUILLON_WRAP(clCreateKernel, Other);
    QUILLON_WRAP(clRetainKernel, Other);
    QUILLON_WRAP(clReleaseKernel, Other);
    QUILLON_WRAP(clSetKernelArg, Other);
    QUILLON_WRAP(clGetKernelInfo, Other);
    QUILLON_WRAP(clGetKernelWorkGroupInfo, Other);
    QUILLON_WRAP(clGetKernelArgInfo, Other);
    QUILLON_WRAP(clWaitForEvents, Other);
    QUILLON_WRAP(clGetEventInfo, Other);
    QUILLON_WRAP(clRetainEvent, Other);
    QUILLON_WRAP(clReleaseEvent, Other);
    QUILLON_WRAP(clSetUserEventStatus, Other);
    QUILLON_WRAP(clCreateUserEvent, Other);
    QUILLON_WRAP(clFlush, Other);
    QUILLON_WRAP(clFinish, Other);
    QUILLON_WRAP(clEnqueueReadBuffer, DeviceRead);
    QUILLON_WRAP(clEnqueueReadBufferRect, DeviceRead);
    QUILLON_WRAP(clEnqueueReadImage, DeviceRead);
    // Maps count as device reads whatever their flags, so a map made for writing is in that number
    // too.
    QUILLON_WRAP(clEnqueueMapBuffer, DeviceRead);
    QUILLON_WRAP(clEnqueueMapImage, DeviceRead);
    QUILLON_WRAP(clEnqueueWriteBuffer, Other);
    QUILLON_WRAP(clEnqueueCopyBuffer, Other);
    QUILLON_WRAP(clEnqueueCopyImage, Other);
    QUILLON_WRAP(clEnqueueFillBuffer, Other);
    QUILLON_WRAP(clEnqueueUnmapMemObject, Other);
    QUILLON_WRAP(clEnqueueNDRangeKernel, Launch);
    QUILLON_WRAP(clEnqueueTask, Launch);
    QUILLON_WRAP(clCreateImage, Other);
    QUILLON_WRAP(clCreateCommandQueueWithProperties, Other);
}
#undef QUILLON_WRAP

// The timed compiler library's total; 0 when it is not there.
std::uint64_t CompilerNanoseconds()
{
    using Reader = std::uint64_t (*)();
    static const Reader pRead = []() -> Reader
    {
        // If the library has already loaded this same file, dlopen returns that loaded object, so
        // the total read is the one its entries add to.
        void* pHandle = dlopen(QUILLON_COMPILER_TIMER, RTLD_NOW | RTLD_LOCAL);
        return pHandle != nullptr
                   ? reinterpret_cast<Reader>(dlsym(pHandle, "quillonbenchCompilerNanoseconds"))
                   : nullptr;
    }();
    return pRead != nullptr ? pRead() : 0;
}
} // namespace

bool InstallPlatformTimer()
{
    // Runs once, and the outcome is remembered, a refusal included; installing again could take
    // wrapped entries for the runtime's.
    static const bool bInstalled = []
    {
        auto* pRuntime = reinterpret_cast<cl_icd_dispatch_table*>(g_Runtime);
        if (nebclDebugGetDispatchTable(pRuntime) != CL_SUCCESS)
        {
            return false;
        }
        // The full copy comes first, so that WrapAll only has to replace the slots it times.
        for (std::size_t i = 0; i < g_TableEntries; ++i)
        {
            g_Wrapped[i] = g_Runtime[i];
        }
        WrapAll();
        return nebclDebugSetDispatchTable(reinterpret_cast<const cl_icd_dispatch_table*>(g_Wrapped)) ==
               CL_SUCCESS;
    }();
    return bInstalled;
}

bool InsidePlatformCall()
{
    return t_Depth > 0;
}

PlatformTotals PlatformNow()
{
    // Read once, so that the total and the compiler's share agree: 5000 ns in the entries and 2000
    // ns in the compiler give 7000 and 2000.
    const std::uint64_t compiler = CompilerNanoseconds();
    // The counters are loaded one by one and grow only when a call returns, so a call still
    // running on another thread is not yet included.
    return {g_Nanoseconds.load() + compiler,
            compiler,
            g_Calls.load(),
            g_DeviceReads.load(),
            g_Launches.load(),
            g_Builds.load()};
}

} // namespace QuillonBench
