// What a debug session costs on the device, counted by the stand-in's program builds and kernel launches and
// driven through the public header: a step over an instruction whose register nobody watches launches
// nothing, a continue passes a loop or an if without a breakpoint without launching it, a stop builds one
// kernel and launches it once per watched register, and reading a stop's values launches nothing. Every
// value read at a stop, and the application's buffer at the end, is checked against plain C++, so that a
// cheap but wrong session fails as well.
#include "ApiSessionFixture.h"

#include <array>
#include <cstring>
#include <ostream>
#include <map>
#include <set>

using namespace ApiTest;

namespace
{

constexpr std::size_t s_nItems = 16;

// Lines of TwoBufferLoop.il, counting from 0, as the program counter gives them.
constexpr nebclDebugPC s_FirstLine = 10;     // iadd r0.x: run by the session's start
constexpr nebclDebugPC s_AfterLoopLine = 24; // iand r6.x
constexpr nebclDebugPC s_AfterIfLine = 28;   // iadd r2.y

struct Work
{
    unsigned long long nBuilds = 0;
    unsigned long long nLaunches = 0;

    Work operator-(const Work& before) const
    {
        return {nBuilds - before.nBuilds, nLaunches - before.nLaunches};
    }
    bool operator==(const Work&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Work& work)
{
    return os << work.nBuilds << " builds, " << work.nLaunches << " launches";
}

Work DeviceWork()
{
    return {Control().Count("builds"), Control().Count("launches")};
}

// One callback of the session as the front end saw it.
struct Stop
{
    nebclDebugEvent event = NEBCLDEBUG_EVENT_STARTED;
    nebclDebugPC pc = 0;
    Work atEntry;
    Work afterReading; // once the stop's mask and values have been read
    std::vector<cl_bool> mask;
    std::map<std::string, std::vector<std::array<std::uint32_t, 4>>>
        values; // by register name, per work-item
};

// A front end that watches some registers, sets breakpoints at the start and answers from a list (then
// CONTINUE), recording the device's work at every callback.
struct Script
{
    std::vector<std::string> watched;
    std::vector<nebclDebugPC> breakpoints;
    std::vector<nebclDebugCommand> answers;
    std::vector<Stop> stops;
    std::vector<std::string> failures;
};

nebclDebugRegisterLocator Locator(const std::string& strName)
{
    nebclDebugRegisterLocator locator = NEBCLDEBUG_NO_REGISTER;
    nebclDebugUtilStringToDebugRegisterLocator(reinterpret_cast<const cl_char*>(strName.c_str()), &locator);
    return locator;
}

void ReadStop(nebclDebugContext context, Script& script, Stop& stop)
{
    if (nebclDebugGetProgramCounter(context, &stop.pc) != NEBCLDEBUG_SUCCESS)
    {
        script.failures.push_back("no program counter");
    }
    const cl_bool* pMask = nullptr;
    size_t nMask = 0;
    if (nebclDebugGetExecutionMask(context, &pMask, &nMask) == NEBCLDEBUG_SUCCESS)
    {
        stop.mask.assign(pMask, pMask + nMask);
    }
    for (const std::string& strName : script.watched)
    {
        const void* pValues = nullptr;
        size_t nStride = 0;
        size_t nValues = 0;
        if (nebclDebugGetRegisterValues(context, Locator(strName), &pValues, &nStride, &nValues) !=
                NEBCLDEBUG_SUCCESS ||
            nStride != 16)
        {
            continue;
        }
        auto& values = stop.values[strName];
        values.resize(nValues);
        for (size_t w = 0; w < nValues; ++w)
        {
            std::memcpy(values[w].data(), static_cast<const unsigned char*>(pValues) + w * nStride, 16);
        }
    }
}

nebclDebugCommand CL_CALLBACK FrontEnd(nebclDebugContext context, nebclDebugEvent debugEvent, void* pUserData)
{
    Script& script = *static_cast<Script*>(pUserData);
    Stop stop;
    stop.event = debugEvent;
    stop.atEntry = DeviceWork();
    if (debugEvent == NEBCLDEBUG_EVENT_STARTED)
    {
        std::vector<nebclDebugRegisterLocator> locators;
        for (const std::string& strName : script.watched)
        {
            locators.push_back(Locator(strName));
        }
        if (!locators.empty() &&
            nebclDebugSetTrackingRegisters(context, locators.data(), locators.size()) != NEBCLDEBUG_SUCCESS)
        {
            script.failures.push_back("tracking refused");
        }
        for (nebclDebugPC line : script.breakpoints)
        {
            nebclDebugPC actual = 0;
            if (nebclDebugSetBreakpoint(context, line, 0, &actual) != NEBCLDEBUG_SUCCESS || actual != line)
            {
                script.failures.push_back("breakpoint refused at line " + std::to_string(line));
            }
        }
    }
    if (debugEvent == NEBCLDEBUG_EVENT_HALTED)
    {
        ReadStop(context, script, stop);
        // At the last breakpoint the front end lets the kernel go, as a plain session does at its start.
        if (script.stops.size() == script.breakpoints.size())
        {
            nebclDebugClearAllBreakpoints(context);
        }
    }
    stop.afterReading = DeviceWork();
    const std::size_t nAnswer = script.stops.size();
    script.stops.push_back(std::move(stop));
    if (script.stops.size() > 64)
    {
        script.failures.push_back("no end after 64 callbacks");
        nebclDebugClearAllBreakpoints(context);
        return NEBCLDEBUG_COMMAND_CONTINUE;
    }
    return nAnswer < script.answers.size() ? script.answers[nAnswer] : NEBCLDEBUG_COMMAND_CONTINUE;
}

// The loop's sum for element i before the if negates it for odd i.
std::int32_t LoopSum(std::uint32_t i, std::int32_t v)
{
    std::uint32_t sum = 0;
    for (std::uint32_t k = 0; k < (i & 7u); ++k)
    {
        sum += std::uint32_t(v) + k;
    }
    return static_cast<std::int32_t>(sum);
}

// What a whole session cost: from the enqueue to STARTED, each answer (from one callback, once its values
// were read, to the next), and from the last answer to the end of the enqueue.
struct SessionCost
{
    Work setup;
    std::vector<Work> answers;
    Work end;
};

class RunCost : public ApiSession
{
protected:
    void SetUp() override
    {
        StartPlatform("");
        m_Kernel = BuildKernel("TwoBufferLoop", "twobuffer");
        ASSERT_NE(m_Kernel, nullptr);
    }

    // Runs one session over fresh buffers; the out buffer must end as plain C++ computes it.
    SessionCost RunSession(Script& script)
    {
        SessionCost cost;
        cl_mem in = Buffer(m_Initial);
        cl_mem out = Buffer(std::vector<std::int32_t>(s_nItems, -1));
        EXPECT_EQ(nebclInterceptSetKernelArg(m_Kernel, 0, sizeof(cl_mem), &in), CL_SUCCESS);
        EXPECT_EQ(nebclInterceptSetKernelArg(m_Kernel, 1, sizeof(cl_mem), &out), CL_SUCCESS);
        const size_t global[1] = {s_nItems};
        cl_event event = nullptr;
        const Work before = DeviceWork();
        EXPECT_EQ(nebclDebugEnqueueNDRangeKernel(m_Queue, m_Kernel, 1, nullptr, global, nullptr, 0, nullptr,
                                                 &event, &FrontEnd, &script),
                  CL_SUCCESS);
        if (event == nullptr)
        {
            ADD_FAILURE() << "no event";
            return cost;
        }
        EXPECT_EQ(clWaitForEvents(1, &event), CL_SUCCESS);
        clReleaseEvent(event);
        const Work after = DeviceWork();
        for (const std::string& strFailure : script.failures)
        {
            ADD_FAILURE() << strFailure;
        }
        EXPECT_GE(script.stops.size(), 2u);
        if (script.stops.size() < 2)
        {
            return cost;
        }
        EXPECT_EQ(script.stops.front().event, NEBCLDEBUG_EVENT_STARTED);
        EXPECT_EQ(script.stops.back().event, NEBCLDEBUG_EVENT_FINISHED);
        cost.setup = script.stops.front().atEntry - before;
        for (std::size_t n = 1; n < script.stops.size(); ++n)
        {
            EXPECT_EQ(script.stops[n - 1].afterReading, script.stops[n - 1].atEntry)
                << "reading the values of callback " << n - 1 << " used the device";
            cost.answers.push_back(script.stops[n].atEntry - script.stops[n - 1].afterReading);
        }
        // The last answer ends the session: its cost runs to the end of the enqueue.
        cost.answers.pop_back();
        cost.end = after - script.stops[script.stops.size() - 2].afterReading;

        const std::vector<std::int32_t> result = ReadBack(out, s_nItems);
        for (std::uint32_t i = 0; i < s_nItems; ++i)
        {
            EXPECT_EQ(result[i], TwoBufferReference(i, m_Initial[i])) << "out[" << i << "]";
        }
        EXPECT_EQ(ReadBack(in, s_nItems), m_Initial);
        return cost;
    }

    // Checks what a stop shows for the watched registers against plain C++.
    void ExpectTrueValues(const Stop& stop, const std::set<std::string>& written)
    {
        EXPECT_EQ(stop.mask, std::vector<cl_bool>(s_nItems, CL_TRUE)) << "mask at line " << stop.pc;
        for (const auto& [strName, values] : stop.values)
        {
            if (written.count(strName) == 0)
            {
                continue;
            }
            ASSERT_EQ(values.size(), s_nItems) << strName << " at line " << stop.pc;
            for (std::uint32_t i = 0; i < s_nItems; ++i)
            {
                const std::uint32_t v = static_cast<std::uint32_t>(m_Initial[i]);
                const std::string strWhere =
                    strName + " of work-item " + std::to_string(i) + " at line " + std::to_string(stop.pc);
                if (strName == "r0" && stop.pc > 10)
                {
                    EXPECT_EQ(values[i][0], i) << strWhere;
                }
                if (strName == "r0" && stop.pc > 11)
                {
                    EXPECT_EQ(values[i][1], i & 7u) << strWhere;
                }
                if (strName == "r0" && stop.pc > 14)
                {
                    EXPECT_EQ(values[i][2], i << 2) << strWhere;
                }
                if (strName == "r1" && stop.pc == s_AfterLoopLine)
                {
                    EXPECT_EQ(values[i][0], std::uint32_t(LoopSum(i, m_Initial[i]))) << strWhere;
                }
                if (strName == "r1" && stop.pc == s_AfterIfLine)
                {
                    EXPECT_EQ(values[i][0], std::uint32_t(TwoBufferReference(i, m_Initial[i]))) << strWhere;
                }
                if (strName == "r1" && stop.pc >= s_AfterLoopLine)
                {
                    EXPECT_EQ(values[i][1], i & 7u) << strWhere;
                }
                if (strName == "r3")
                {
                    EXPECT_EQ(values[i][0], v) << strWhere;
                }
                if (strName == "r6")
                {
                    EXPECT_EQ(values[i][0], i & 1u) << strWhere;
                }
            }
        }
        for (const std::string& strName : written)
        {
            EXPECT_EQ(stop.values.count(strName), 1u) << strName << " not captured at line " << stop.pc;
        }
    }

    // A session that continues at its start with no breakpoint and nothing watched: its start and its end
    // are what every session costs around its commands.
    SessionCost PlainSession()
    {
        Script plain;
        const SessionCost cost = RunSession(plain);
        EXPECT_EQ(plain.stops.size(), 2u);
        EXPECT_TRUE(cost.answers.empty());
        return cost;
    }

    const std::vector<std::int32_t> m_Initial = Ramp(s_nItems, 3, 5);
    cl_kernel m_Kernel = nullptr;
};

} // namespace

TEST_F(RunCost, APlainSessionBuildsAndLaunchesOnlyItsStartAndTheApplicationsKernel)
{
    const SessionCost cost = PlainSession();
    // The start dumps the kernel's argument buffer and captures the stop before the first instruction, each a
    // kernel of its own; the end runs the application's kernel as it was built.
    EXPECT_EQ(cost.setup, (Work{2, 2}));
    EXPECT_EQ(cost.end, (Work{0, 1}));
}

TEST_F(RunCost, AStepLaunchesOncePerWatchedRegisterAndNothingForAnUnwatchedOne)
{
    const SessionCost plain = PlainSession();
    Script script;
    script.watched = {"r0"};
    struct Move
    {
        const char* szInstruction; // the instruction that the step executes
        Work cost;
    };
    const Move moves[] = {
        {"iadd r0.x", {1, 1}},
        {"iand r0.y", {1, 1}},
        {"mov r1.x", {0, 0}},
        {"mov r1.y", {0, 0}},
        {"ishl r0.z", {1, 1}},
        {"iadd r2.x", {0, 0}},
        {"uav_raw_load_id r3.x", {0, 0}},
        // Flow control is never stepped without a run: the mask decides where it goes.
        {"whileloop", {1, 1}},
    };
    for (std::size_t n = 0; n < std::size(moves); ++n)
    {
        script.answers.push_back(NEBCLDEBUG_COMMAND_STEP);
    }
    const SessionCost cost = RunSession(script);
    EXPECT_EQ(cost.setup, plain.setup);
    EXPECT_EQ(cost.end, plain.end) << "the continue without breakpoints";
    ASSERT_EQ(cost.answers.size(), std::size(moves));
    for (std::size_t n = 0; n < std::size(moves); ++n)
    {
        const Stop& stop = script.stops[n + 1];
        EXPECT_EQ(cost.answers[n], moves[n].cost) << "the step over " << moves[n].szInstruction;
        EXPECT_EQ(stop.pc, s_FirstLine + 1 + n) << "after the step over " << moves[n].szInstruction;
        ExpectTrueValues(stop, {"r0"});
    }
}

TEST_F(RunCost, AContinuePastBlocksLaunchesOnlyAtTheStopOncePerWatchedRegister)
{
    const SessionCost plain = PlainSession();
    struct Case
    {
        const char* szWhat;
        std::vector<std::string> watched;
        std::vector<nebclDebugPC> breakpoints;
        // At each stop: one kernel, launched once per watched register written since the last stop (one
        // entry per register and component set; a block's writes merge into one entry per register).
        std::vector<Work> stops;
        std::vector<std::set<std::string>> written;
    };
    const Case cases[] = {
        // r1.x, r1.y, the loop's r1.xy and r3.x; then the if's r1.x.
        {"past the loop, then past the if",
         {"r1", "r3"},
         {s_AfterLoopLine, s_AfterIfLine},
         {{1, 4}, {1, 1}},
         {{"r1", "r3"}, {"r1"}}},
        {"past the loop and the if at once", {"r1"}, {s_AfterIfLine}, {{1, 3}}, {{"r1"}}},
        {"past both with a register that neither writes", {"r6"}, {s_AfterIfLine}, {{1, 1}}, {{"r6"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szWhat);
        Script script;
        script.watched = c.watched;
        script.breakpoints = c.breakpoints;
        const SessionCost cost = RunSession(script);
        EXPECT_EQ(cost.setup, plain.setup);
        EXPECT_EQ(cost.end, plain.end);
        ASSERT_EQ(cost.answers.size(), c.stops.size());
        for (std::size_t n = 0; n < c.stops.size(); ++n)
        {
            const Stop& stop = script.stops[n + 1];
            EXPECT_EQ(stop.pc, c.breakpoints[n]);
            EXPECT_EQ(cost.answers[n], c.stops[n]) << "the continue to line " << c.breakpoints[n];
            ExpectTrueValues(stop, c.written[n]);
        }
    }
}
