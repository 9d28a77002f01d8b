// A kernel without arguments: its argument dump is empty, and the session still stops and shows its
// registers, on both enqueue paths.
#include "ApiSessionFixture.h"

#include <cstring>
#include <string>
#include <vector>

using namespace ApiTest;

namespace
{

constexpr std::uint32_t s_nItems = 8;
// The line of `iadd r1.x, r1.x, l0.y`, whose result is 3 * i + 1 once it has run.
constexpr nebclDebugPC s_LastAddLine = 10;

struct Check
{
    std::vector<std::string> failures;
    int nStops = 0;
    bool bSawResult = false;
};

nebclDebugRegisterLocator Locator(const char* szName)
{
    nebclDebugRegisterLocator locator = 0;
    nebclDebugUtilStringToDebugRegisterLocator(reinterpret_cast<const cl_char*>(szName), &locator);
    return locator;
}

void CheckStop(nebclDebugContext context, Check& check)
{
    ++check.nStops;
    nebclDebugPC pc = 0;
    if (nebclDebugGetProgramCounter(context, &pc) != NEBCLDEBUG_SUCCESS || pc <= s_LastAddLine)
    {
        return;
    }
    const void* pValues = nullptr;
    size_t nStride = 0;
    size_t nCount = 0;
    if (nebclDebugGetRegisterValues(context, Locator("r1"), &pValues, &nStride, &nCount) !=
            NEBCLDEBUG_SUCCESS ||
        nCount != s_nItems)
    {
        check.failures.push_back("line " + std::to_string(pc) + ": r1 not readable");
        return;
    }
    check.bSawResult = true;
    for (std::uint32_t i = 0; i < s_nItems; ++i)
    {
        std::uint32_t value = 0;
        std::memcpy(&value, static_cast<const unsigned char*>(pValues) + i * nStride, sizeof(value));
        if (value != 3 * i + 1)
        {
            check.failures.push_back("line " + std::to_string(pc) + ": r1 of work-item " + std::to_string(i) +
                                     " = " + std::to_string(value));
        }
    }
}

nebclDebugCommand CL_CALLBACK StepAndCheck(nebclDebugContext context, nebclDebugEvent debugEvent,
                                           void* pUserData)
{
    Check& check = *static_cast<Check*>(pUserData);
    if (debugEvent == NEBCLDEBUG_EVENT_STARTED)
    {
        const nebclDebugRegisterLocator tracked[] = {Locator("r1")};
        if (nebclDebugSetTrackingRegisters(context, tracked, 1) != NEBCLDEBUG_SUCCESS)
        {
            check.failures.push_back("tracking refused");
        }
    }
    else if (debugEvent == NEBCLDEBUG_EVENT_HALTED)
    {
        CheckStop(context, check);
    }
    return check.nStops > 50 ? NEBCLDEBUG_COMMAND_CONTINUE : NEBCLDEBUG_COMMAND_STEP;
}

class NoArgumentKernel : public ApiSession, public ::testing::WithParamInterface<const char*>
{
};

} // namespace

TEST_P(NoArgumentKernel, StopsAndShowsItsRegisters)
{
    StartPlatform(GetParam());
    cl_kernel kernel = BuildKernel("NoArguments", "noargs");
    Check check;
    ASSERT_NO_FATAL_FAILURE(DebugToTheEnd(kernel, s_nItems, &StepAndCheck, &check));
    EXPECT_TRUE(check.bSawResult) << check.nStops << " stops";
    for (const std::string& strFailure : check.failures)
    {
        ADD_FAILURE() << strFailure;
    }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, NoArgumentKernel,
                         ::testing::Values("", "extensions=-cl_neb_object_metadata,-cl_ext_object_metadata"));
