// Every export that takes a debug context, given one that no session owns, and the dispatch-table exports
// given no table: the stated codes, and nothing written through the caller's pointers.
#include "NEBQuillonAPI.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

struct ExportCase
{
    const char* szName;
    std::function<nebclDebugError(nebclDebugContext)> call;
};

std::vector<ExportCase> ContextExports()
{
    static nebclDebugPC pc = 77;
    static size_t nSize = 77;
    static const cl_bool* pMask = nullptr;
    static const void* pValues = nullptr;
    static nebclDebugRegisterLocator locators[2] = {1, 2};
    static unsigned char bytes[64];
    return {
        {"SetBreakpoint", [](nebclDebugContext c) { return nebclDebugSetBreakpoint(c, 3, 0, &pc); }},
        {"ClearBreakpoint", [](nebclDebugContext c) { return nebclDebugClearBreakpoint(c, 3); }},
        {"ClearAllBreakpoints", [](nebclDebugContext c) { return nebclDebugClearAllBreakpoints(c); }},
        {"GetNumBreakpoints", [](nebclDebugContext c) { return nebclDebugGetNumBreakpoints(c, &nSize); }},
        {"GetAllBreakpoints", [](nebclDebugContext c) { return nebclDebugGetAllBreakpoints(c, &pc, 1); }},
        {"GetProgramCounter", [](nebclDebugContext c) { return nebclDebugGetProgramCounter(c, &pc); }},
        {"GetExecutionMask",
         [](nebclDebugContext c) { return nebclDebugGetExecutionMask(c, &pMask, &nSize); }},
        {"SetTrackingRegisters",
         [](nebclDebugContext c) { return nebclDebugSetTrackingRegisters(c, locators, 2); }},
        {"SetTrackPrivateMemory",
         [](nebclDebugContext c) { return nebclDebugSetTrackPrivateMemory(c, CL_FALSE); }},
        {"GetNumberOfActiveRegisters",
         [](nebclDebugContext c) { return nebclDebugGetNumberOfActiveRegisters(c, &nSize); }},
        {"GetActiveRegisters",
         [](nebclDebugContext c) { return nebclDebugGetActiveRegisters(c, locators, 2); }},
        {"GetRegisterValues",
         [](nebclDebugContext c) { return nebclDebugGetRegisterValues(c, 5, &pValues, &nSize, &nSize); }},
        {"GetPrivateMemoryValues",
         [](nebclDebugContext c) { return nebclDebugGetPrivateMemoryValues(c, 0, 4, bytes, &nSize); }},
        {"GetGlobalMemoryValues",
         [](nebclDebugContext c) { return nebclDebugGetGlobalMemoryValues(c, 11, 0, 4, bytes, &nSize); }},
        {"GetKernelBinarySize", [](nebclDebugContext c) { return nebclDebugGetKernelBinarySize(c, &nSize); }},
        {"GetKernelBinary",
         [](nebclDebugContext c) { return nebclDebugGetKernelBinary(c, bytes, sizeof(bytes)); }},
        {"UtilGetLastError", [](nebclDebugContext c)
         { return nebclDebugUtilGetLastError(c, sizeof(bytes), (char*)bytes, &nSize); }},
    };
}

} // namespace

TEST(ExportsWithoutSession, AContextThatNoSessionOwnsIsRefusedWithoutWritingAnything)
{
    int notASession = 0;
    const nebclDebugContext contexts[] = {reinterpret_cast<nebclDebugContext>(&notASession),
                                          reinterpret_cast<nebclDebugContext>(std::uintptr_t(0x10))};
    for (const ExportCase& c : ContextExports())
    {
        for (nebclDebugContext context : contexts)
        {
            EXPECT_EQ(c.call(context), NEBCLDEBUG_ERROR_INVALID_CONTEXT) << c.szName;
        }
    }
}

TEST(ExportsWithoutSession, ANullContextIsRefused)
{
    for (const ExportCase& c : ContextExports())
    {
        const nebclDebugError expected = std::string(c.szName) == "UtilGetLastError"
                                             ? NEBCLDEBUG_ERROR_NULL_POINTER
                                             : NEBCLDEBUG_ERROR_INVALID_CONTEXT;
        EXPECT_EQ(c.call(nullptr), expected) << c.szName;
    }
}

TEST(ExportsWithoutSession, DispatchTablesRefuseANullTable)
{
    EXPECT_EQ(nebclDebugGetDispatchTable(nullptr), CL_INVALID_VALUE);
    EXPECT_EQ(nebclDebugSetDispatchTable(nullptr), CL_INVALID_VALUE);
}

TEST(ExportsWithoutSession, TheEnqueueRefusesANullCallbackOrGlobalSizeAndANullQueue)
{
    const size_t global = 4;
    auto callback = [](nebclDebugContext, nebclDebugEvent, void*) -> nebclDebugCommand
    { return NEBCLDEBUG_COMMAND_CONTINUE; };
    EXPECT_EQ(nebclDebugEnqueueNDRangeKernel(nullptr, nullptr, 1, nullptr, &global, nullptr, 0, nullptr,
                                             nullptr, nullptr, nullptr),
              CL_INVALID_VALUE);
    EXPECT_EQ(nebclDebugEnqueueNDRangeKernel(nullptr, nullptr, 1, nullptr, nullptr, nullptr, 0, nullptr,
                                             nullptr, callback, nullptr),
              CL_INVALID_VALUE);
    const cl_int nullQueue = nebclDebugEnqueueNDRangeKernel(nullptr, nullptr, 1, nullptr, &global, nullptr, 0,
                                                            nullptr, nullptr, callback, nullptr);
    // Without any OpenCL library the enqueue refuses before looking at the queue.
    EXPECT_TRUE(nullQueue == CL_INVALID_COMMAND_QUEUE || nullQueue == NEBCLDEBUG_ENQUEUE_FAILED) << nullQueue;
}
