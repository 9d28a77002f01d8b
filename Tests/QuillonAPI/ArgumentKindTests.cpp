// Arguments of every kind through the exports: a debug session leaves the application's buffers and images
// as the kernel leaves them run plainly, and shows the values the kernel works on.
#include "ApiSessionFixture.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace ApiTest;

namespace
{

constexpr const char* s_Fallback = "extensions=-cl_neb_object_metadata,-cl_ext_object_metadata";

nebclDebugRegisterLocator Locator(const char* szName)
{
    nebclDebugRegisterLocator locator = 0;
    nebclDebugUtilStringToDebugRegisterLocator(reinterpret_cast<const cl_char*>(szName), &locator);
    return locator;
}

// A front end whose answer to each event is a function of the test's; it records the events.
struct FrontEnd
{
    std::function<nebclDebugCommand(nebclDebugContext, nebclDebugEvent)> onEvent;
    std::vector<nebclDebugEvent> events;
};

nebclDebugCommand CL_CALLBACK Dispatch(nebclDebugContext context, nebclDebugEvent debugEvent, void* pUserData)
{
    FrontEnd& frontEnd = *static_cast<FrontEnd*>(pUserData);
    frontEnd.events.push_back(debugEvent);
    if (frontEnd.events.size() > 5000)
    {
        nebclDebugClearAllBreakpoints(context);
        return NEBCLDEBUG_COMMAND_CONTINUE;
    }
    return frontEnd.onEvent ? frontEnd.onEvent(context, debugEvent) : NEBCLDEBUG_COMMAND_CONTINUE;
}

// Register x of every work-item at the stop; empty when it cannot be read.
std::vector<std::uint32_t> RegisterX(nebclDebugContext context, const char* szRegister)
{
    const void* pValues = nullptr;
    size_t nStride = 0;
    size_t nCount = 0;
    if (nebclDebugGetRegisterValues(context, Locator(szRegister), &pValues, &nStride, &nCount) !=
        NEBCLDEBUG_SUCCESS)
    {
        return {};
    }
    std::vector<std::uint32_t> values(nCount);
    for (size_t i = 0; i < nCount; ++i)
    {
        std::memcpy(&values[i], static_cast<const unsigned char*>(pValues) + i * nStride, sizeof(values[i]));
    }
    return values;
}

class SamplerArgument : public ApiSession, public ::testing::WithParamInterface<const char*>
{
};

// SamplerThenBuffer.il, lines counted from 0.
constexpr nebclDebugPC s_AddressLine = 12; // r1.x = the element's address
constexpr nebclDebugPC s_ReturnLine = 17;

} // namespace

// A sampler passed as an argument is one: the buffer after it is the kernel's second argument, which the
// session copies, shows at every stop and leaves as the kernel does.
TEST_P(SamplerArgument, TheBufferAfterASamplerIsTheKernelsSecondArgument)
{
    StartPlatform(GetParam());
    cl_kernel kernel = BuildKernel("SamplerThenBuffer", "scale");
    cl_int error = CL_SUCCESS;
    cl_sampler sampler = clCreateSampler(m_Context, CL_FALSE, CL_ADDRESS_CLAMP, CL_FILTER_NEAREST, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    constexpr std::size_t nItems = 8;
    const std::vector<std::int32_t> initial = Ramp(nItems, -5, 7);
    std::vector<std::int32_t> expected;
    for (std::size_t i = 0; i < nItems; ++i)
    {
        expected.push_back(3 * initial[i] + static_cast<std::int32_t>(i));
    }
    cl_mem data = Buffer(initial);
    ASSERT_EQ(nebclInterceptSetKernelArg(kernel, 0, sizeof(cl_sampler), &sampler), CL_SUCCESS);
    ASSERT_EQ(nebclInterceptSetKernelArg(kernel, 1, sizeof(cl_mem), &data), CL_SUCCESS);
    std::vector<std::string> failures;
    int nMemoryChecks = 0;
    FrontEnd frontEnd;
    frontEnd.onEvent = [&](nebclDebugContext context, nebclDebugEvent debugEvent)
    {
        if (debugEvent == NEBCLDEBUG_EVENT_STARTED)
        {
            const nebclDebugRegisterLocator tracked[] = {Locator("r1"), Locator("r2")};
            EXPECT_EQ(nebclDebugSetTrackingRegisters(context, tracked, 2), NEBCLDEBUG_SUCCESS);
            return NEBCLDEBUG_COMMAND_STEP;
        }
        nebclDebugPC pc = 0;
        if (debugEvent != NEBCLDEBUG_EVENT_HALTED || nebclDebugGetProgramCounter(context, &pc) != 0 ||
            pc <= s_AddressLine)
        {
            return NEBCLDEBUG_COMMAND_STEP;
        }
        const std::vector<std::uint32_t> addresses = RegisterX(context, "r1");
        if (addresses.size() != nItems)
        {
            failures.push_back("line " + std::to_string(pc) + ": r1 not readable");
            return NEBCLDEBUG_COMMAND_STEP;
        }
        std::vector<std::int32_t> memory(nItems, 0x5A5A5A5A);
        size_t nCopied = 0;
        const nebclDebugError code =
            nebclDebugGetGlobalMemoryValues(context, 11, addresses[0], nItems * 4, memory.data(), &nCopied);
        const std::vector<std::int32_t>& want = pc == s_ReturnLine ? expected : initial;
        if (code != NEBCLDEBUG_SUCCESS || nCopied != nItems * 4 || memory != want)
        {
            failures.push_back("line " + std::to_string(pc) + ": global memory code " + std::to_string(code) +
                               ", data[2] " + std::to_string(memory[2]) + " wanted " +
                               std::to_string(want[2]));
        }
        if (pc > s_AddressLine + 1)
        {
            const std::vector<std::uint32_t> loaded = RegisterX(context, "r2");
            for (std::size_t i = 0; i < loaded.size() && i < nItems; ++i)
            {
                if (static_cast<std::int32_t>(loaded[i]) != initial[i])
                {
                    failures.push_back("line " + std::to_string(pc) + ": r2 of item " + std::to_string(i) +
                                       " is " + std::to_string(loaded[i]));
                }
            }
        }
        ++nMemoryChecks;
        return NEBCLDEBUG_COMMAND_STEP;
    };
    const size_t global[1] = {nItems};
    cl_event event = nullptr;
    ASSERT_EQ(nebclDebugEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, global, nullptr, 0, nullptr, &event,
                                             &Dispatch, &frontEnd),
              CL_SUCCESS);
    ASSERT_EQ(clWaitForEvents(1, &event), CL_SUCCESS);
    clReleaseEvent(event);
    clReleaseSampler(sampler);
    ASSERT_FALSE(frontEnd.events.empty());
    EXPECT_EQ(frontEnd.events.front(), NEBCLDEBUG_EVENT_STARTED) << "the session did not start";
    EXPECT_EQ(nMemoryChecks, int(s_ReturnLine - s_AddressLine));
    for (const std::string& strFailure : failures)
    {
        ADD_FAILURE() << GetParam() << ": " << strFailure;
    }
    EXPECT_EQ(ReadBack(data, nItems), expected);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, SamplerArgument, ::testing::Values("", s_Fallback));
