// Debug sessions of a real kernel on the stand-in platform, driven through the public header as a front end
// drives them: the application's buffer must end as plain C++ computes it, whatever the front end answers,
// and every value shown at a stop must be the value the kernel really had.
#include "ApiSessionFixture.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace ApiTest;

namespace
{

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

class DebugSession : public ApiSession, public ::testing::WithParamInterface<SessionCase>
{
protected:
    void SetUp() override
    {
        StartPlatform(GetParam().szSettings);
        m_Kernel = BuildKernel("InPlaceLoop", "inplace");
        ASSERT_NE(m_Kernel, nullptr);
    }

    cl_kernel m_Kernel = nullptr;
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
    cl_mem data = Buffer(script.initial);
    ASSERT_EQ(nebclInterceptSetKernelArg(m_Kernel, 0, sizeof(cl_mem), &data), CL_SUCCESS);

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

    const std::vector<std::int32_t> result = ReadBack(data, script.initial.size());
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
