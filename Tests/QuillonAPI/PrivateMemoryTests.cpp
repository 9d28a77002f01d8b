// Private memory of a kernel that really uses it: a private array written element by element and read back
// through an index known only at run time, on both device families, where it lives in a private UAV or in
// indexed temporaries.
#include "ApiSessionFixture.h"

#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace ApiTest;

namespace
{

constexpr const char* s_Fallback = "extensions=-cl_neb_object_metadata,-cl_ext_object_metadata";

struct PrivateCase
{
    const char* szName;
    const char* szSettings;
    const char* szKernelFile;
    // The line that writes p[0]; p[k] is written by the line `nFirstStoreLine + k / nElementsPerStore`.
    nebclDebugPC nFirstStoreLine;
    std::uint32_t nElementsPerStore;
    // Where p[k] lives in a work-item's private memory.
    std::uint32_t nBytesBetweenElements;
    // The line that stores the looked-up element into the buffer.
    nebclDebugPC nResultStoreLine;
};

const PrivateCase s_Cases[] = {
    {"newer family, intercept", "", "PrivateLookup", 20, 4, 4, 25},
    {"newer family, fallback", s_Fallback, "PrivateLookup", 20, 4, 4, 25},
    {"older family, intercept", "family=old", "PrivateLookupOld", 20, 1, 16, 30},
    {"older family, fallback", "family=old;extensions=-cl_neb_object_metadata,-cl_ext_object_metadata",
     "PrivateLookupOld", 20, 1, 16, 30},
};

void PrintTo(const PrivateCase& c, std::ostream* pStream)
{
    *pStream << c.szName;
}

constexpr std::uint32_t s_nElements = 8;
// The kernel function's first instruction, the same line in both kernels.
constexpr nebclDebugPC s_FunctionLine = 14;

nebclDebugRegisterLocator Locator(const char* szName)
{
    nebclDebugRegisterLocator locator = 0;
    nebclDebugUtilStringToDebugRegisterLocator(reinterpret_cast<const cl_char*>(szName), &locator);
    return locator;
}

struct Check
{
    PrivateCase c;
    std::vector<std::int32_t> initial;
    std::vector<std::string> failures;
    int nStops = 0;
};

// p[k] of work-item i as the stop at `pc` must show it: written once its store has run, zero before.
std::int32_t ExpectedElement(const Check& check, nebclDebugPC pc, std::uint32_t i, std::uint32_t k)
{
    const nebclDebugPC storeLine = check.c.nFirstStoreLine + k / check.c.nElementsPerStore;
    return pc > storeLine ? check.initial[i] + 10 * static_cast<std::int32_t>(k) : 0;
}

void CheckStop(nebclDebugContext context, Check& check)
{
    nebclDebugPC pc = 0;
    if (nebclDebugGetProgramCounter(context, &pc) != NEBCLDEBUG_SUCCESS)
    {
        check.failures.push_back("no program counter");
        return;
    }
    // The last stop is in the main program, where the kernel function has returned to.
    if (pc < s_FunctionLine)
    {
        pc = std::numeric_limits<nebclDebugPC>::max();
    }
    const std::size_t nItems = check.initial.size();
    ++check.nStops;
    for (std::uint32_t k = 0; k < s_nElements; ++k)
    {
        std::vector<std::int32_t> element(nItems, 0x5A5A5A5A);
        size_t nBytes = 0;
        const nebclDebugError code = nebclDebugGetPrivateMemoryValues(
            context, nebclDebugMemoryAddress(k) * check.c.nBytesBetweenElements, 4, element.data(), &nBytes);
        if (code != NEBCLDEBUG_SUCCESS || nBytes != nItems * 4)
        {
            check.failures.push_back("line " + std::to_string(pc) + ": p[" + std::to_string(k) + "] code " +
                                     std::to_string(code) + ", " + std::to_string(nBytes) + " bytes");
            continue;
        }
        for (std::uint32_t i = 0; i < nItems; ++i)
        {
            const std::int32_t want = ExpectedElement(check, pc, i, k);
            if (element[i] != want)
            {
                check.failures.push_back("line " + std::to_string(pc) + ": work-item " + std::to_string(i) +
                                         " p[" + std::to_string(k) + "] = " + std::to_string(element[i]) +
                                         ", wanted " + std::to_string(want));
            }
        }
    }
    // The element read through the run-time index, once the load has run.
    if (pc < check.c.nResultStoreLine)
    {
        return;
    }
    const void* pValues = nullptr;
    size_t nStride = 0;
    size_t nCount = 0;
    if (nebclDebugGetRegisterValues(context, Locator("r6"), &pValues, &nStride, &nCount) !=
            NEBCLDEBUG_SUCCESS ||
        nCount != nItems)
    {
        check.failures.push_back("line " + std::to_string(pc) + ": r6 not readable");
        return;
    }
    for (std::uint32_t i = 0; i < nItems; ++i)
    {
        std::int32_t value = 0;
        std::memcpy(&value, static_cast<const unsigned char*>(pValues) + i * nStride, sizeof(value));
        const std::int32_t want = check.initial[i] + 10 * (check.initial[i] & 7);
        if (value != want)
        {
            check.failures.push_back("line " + std::to_string(pc) + ": r6 of work-item " + std::to_string(i) +
                                     " = " + std::to_string(value) + ", wanted " + std::to_string(want));
        }
    }
}

nebclDebugCommand CL_CALLBACK StepAndCheck(nebclDebugContext context, nebclDebugEvent debugEvent,
                                           void* pUserData)
{
    Check& check = *static_cast<Check*>(pUserData);
    if (debugEvent == NEBCLDEBUG_EVENT_STARTED)
    {
        const nebclDebugRegisterLocator tracked[] = {Locator("r6")};
        if (nebclDebugSetTrackingRegisters(context, tracked, 1) != NEBCLDEBUG_SUCCESS)
        {
            check.failures.push_back("tracking refused");
        }
    }
    else if (debugEvent == NEBCLDEBUG_EVENT_HALTED)
    {
        CheckStop(context, check);
    }
    return check.nStops > 200 ? NEBCLDEBUG_COMMAND_CONTINUE : NEBCLDEBUG_COMMAND_STEP;
}

class PrivateMemory : public ApiSession, public ::testing::WithParamInterface<PrivateCase>
{
};

} // namespace

// Every stop shows each element of every work-item's private array as the kernel has it there, reading it
// changes nothing, and the buffer ends as the kernel leaves it run plainly.
TEST_P(PrivateMemory, EveryStopShowsThePrivateArrayAsTheKernelHasIt)
{
    const PrivateCase& c = GetParam();
    StartPlatform(c.szSettings);
    cl_kernel kernel = BuildKernel(c.szKernelFile, "lookup");
    Check check{c, Ramp(8, 3, 5), {}, 0};
    cl_mem data = Buffer(check.initial);
    ASSERT_EQ(nebclInterceptSetKernelArg(kernel, 0, sizeof(cl_mem), &data), CL_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(DebugToTheEnd(kernel, check.initial.size(), &StepAndCheck, &check));
    // Every instruction from the first load to the return is a stop.
    EXPECT_GT(check.nStops, int(c.nResultStoreLine) - 16) << c.szName;
    for (std::size_t i = 0; i < check.failures.size() && i < 20; ++i)
    {
        ADD_FAILURE() << c.szName << ": " << check.failures[i];
    }
    EXPECT_TRUE(check.failures.empty()) << c.szName << ": " << check.failures.size() << " wrong values";
    const std::vector<std::int32_t> result = ReadBack(data, check.initial.size());
    for (std::size_t i = 0; i < result.size(); ++i)
    {
        EXPECT_EQ(result[i], check.initial[i] + 10 * (check.initial[i] & 7))
            << c.szName << " data[" << i << "]";
    }
}

INSTANTIATE_TEST_SUITE_P(BothFamiliesAndPaths, PrivateMemory, ::testing::ValuesIn(s_Cases));
