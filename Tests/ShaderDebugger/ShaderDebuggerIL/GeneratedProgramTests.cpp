// The measure: generated programs, written as IL kernels, debugged stop by stop against the reference trace
// of the program's tree. At every stop whose next instruction is not flow control, the statement of the next
// line, the execution mask and every register of every active work-item equal the trace event before that
// statement; at the end the output equals an undebugged run and the reference.
#include "ILProgramEmitter.h"
#include "ILSession.h"
#include "ProgramGenerator.h"
#include "ReferenceTrace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>

using namespace ILEngineTest;
using namespace QuillonTest;

namespace
{

enum class Commands
{
    Step,
    Continue,
    Mixed,
};

std::vector<std::uint32_t> InitialOutput(const Program& program)
{
    std::vector<std::uint32_t> words(program.nOutputWords);
    for (std::uint32_t i = 0; i < words.size(); ++i)
    {
        words[i] = 0xC0DE0000u + i;
    }
    return words;
}

ILEngineTest::Dispatch DispatchOf(const Program& program)
{
    ILEngineTest::Dispatch dispatch;
    dispatch.dimensions = program.dispatch.globalSize[2] > 1 ? 3 : program.dispatch.globalSize[1] > 1 ? 2 : 1;
    for (int k = 0; k < 3; ++k)
    {
        dispatch.globalSize[k] = program.dispatch.globalSize[k];
        dispatch.localSize[k] = program.dispatch.localSize[k];
        dispatch.globalOffset[k] = program.dispatch.globalOffset[k];
    }
    return dispatch;
}

// Walks the trace along the debugger's stops.
class TraceChecker
{
public:
    TraceChecker(const Program& program, const Trace& trace, const ILKernelText& kernel, Session& session)
        : m_Program(program), m_Trace(trace), m_Kernel(kernel), m_Session(session)
    {
    }

    // Checks the stop the debugger stands at. `bStepped`: the stop followed a single step, so no event
    // that had active work-items may have been passed. Where the trace cannot tell which pass of a loop a
    // stop shows (a stop on a loop's line, or one that shows only a tracked register that the passes share),
    // every pass that the stop matches is kept as a placement, and each later stop must match a placement
    // that follows from one of them.
    ::testing::AssertionResult CheckStop(bool bStepped, const TrackingSet* pTracked)
    {
        std::vector<Placement> next;
        ::testing::AssertionResult first = ::testing::AssertionSuccess();
        for (std::size_t n = 0; n < m_Placements.size(); ++n)
        {
            m_At = m_Placements[n];
            m_OtherPlacements.clear();
            ::testing::AssertionResult result = CheckStopAtPlacement(bStepped, pTracked);
            if (!result)
            {
                if (n == 0)
                {
                    first = result;
                }
                continue;
            }
            m_OtherPlacements.insert(m_OtherPlacements.begin(), m_At);
            for (const Placement& placement : m_OtherPlacements)
            {
                if (std::find(next.begin(), next.end(), placement) == next.end())
                {
                    next.push_back(placement);
                }
            }
        }
        if (next.empty())
        {
            if (m_Placements.size() > 1)
            {
                first << " (nor does any of the other " << m_Placements.size() - 1
                      << " placements that the earlier stops allow)";
            }
            return first;
        }
        m_Placements = std::move(next);
        return ::testing::AssertionSuccess();
    }

    // The lines that hold a breakpoint now; a continue must stop at the first event on one of them.
    void SetBreakpointLines(const std::set<std::uint32_t>& lines) { m_BreakpointLines = lines; }

private:
    ::testing::AssertionResult CheckStopAtPlacement(bool bStepped, const TrackingSet* pTracked)
    {
        // Whether the checker knows the event the debugger stood at before this move: not after a continue
        // until a stop has been matched to an event, since a stop before a flow-control line is never
        // placed.
        const bool bPlacedBefore = !m_At.m_bRunSinceLastEvent;
        // A move from before a flow-control statement passes it.
        if (m_At.m_bBeforeFlowControl)
        {
            m_At.m_nFlowControlFloor = m_At.m_nBeforeFlowControl + 1;
            m_At.m_bBeforeFlowControl = false;
        }
        // A continue may pass any number of events, also those the following steps would have shown.
        m_At.m_bRunSinceLastEvent = m_At.m_bRunSinceLastEvent || !bStepped;
        const std::uint32_t nLine = m_Session.Debugger().GetNextLine();
        auto statement = m_Kernel.statementOfLine.find(nLine);
        if (statement == m_Kernel.statementOfLine.end())
        {
            return ::testing::AssertionSuccess(); // a flow-control line or a kernel's own closing line
        }
        const Statement* pStatement = Find(statement->second);
        if (pStatement != nullptr && IsFlowControl(*pStatement))
        {
            return PlaceBeforeFlowControl(bStepped, bPlacedBefore, nLine, statement->second);
        }
        if (pStatement == nullptr)
        {
            return ::testing::AssertionSuccess();
        }
        if (m_Kernel.firstLines.count(nLine) != 0 && m_At.m_bRunSinceLastEvent)
        {
            if (!bStepped && bPlacedBefore)
            {
                // After a continue the debugger stands at the next event that some work-item reaches on a
                // line with a breakpoint; a breakpoint on a flow-control line may or may not have stopped it
                // before.
                std::size_t n = m_At.m_nCursor;
                while (n < m_Trace.events.size() &&
                       (m_Trace.events[n].bOptional || !HasBreakpoint(m_Trace.events[n].nStatement)))
                {
                    ++n;
                }
                if (n == m_Trace.events.size() || m_Trace.events[n].nStatement != statement->second)
                {
                    return ::testing::AssertionFailure()
                           << "a continue stopped before line " << nLine << " (statement "
                           << statement->second << ") where the next breakpoint event is "
                           << (n == m_Trace.events.size()
                                   ? std::string("none")
                                   : "of statement " + std::to_string(m_Trace.events[n].nStatement));
                }
                m_At.m_nEvent = n;
                m_At.m_nCursor = n + 1;
                m_At.m_bHaveEvent = true;
                m_At.m_bRunSinceLastEvent = false;
                return Compare(m_Trace.events[n], nLine, pTracked);
            }
            // A step after a continue that stopped on a flow-control line, or a continue from there: the
            // trace does not say which pass the debugger stood in, so the stop must show a later pass of the
            // statement, the first one that it matches; after a continue, one on a line with a breakpoint.
            ::testing::AssertionResult first = ::testing::AssertionFailure()
                                               << "stop before line " << nLine << " (statement "
                                               << statement->second << ") has no trace event left";
            bool bCandidate = false;
            std::vector<Placement> matching;
            for (std::size_t n = m_At.m_nCursor; n < m_Trace.events.size(); ++n)
            {
                if (m_Trace.events[n].nStatement != statement->second ||
                    (!bStepped && !HasBreakpoint(m_Trace.events[n].nStatement)))
                {
                    continue;
                }
                ::testing::AssertionResult result = Compare(m_Trace.events[n], nLine, pTracked);
                if (result)
                {
                    Placement placement = m_At;
                    placement.m_nEvent = n;
                    placement.m_nCursor = n + 1;
                    placement.m_bHaveEvent = true;
                    placement.m_bRunSinceLastEvent = false;
                    matching.push_back(placement);
                    continue;
                }
                if (!bCandidate)
                {
                    first = result;
                    bCandidate = true;
                }
            }
            if (matching.empty())
            {
                return first << " (no later pass matches)";
            }
            m_At = matching.front();
            m_OtherPlacements.assign(matching.begin() + 1, matching.end());
            return ::testing::AssertionSuccess();
        }
        if (m_Kernel.firstLines.count(nLine) != 0)
        {
            // A new statement: the next event of it, passing only events that no work-item reached.
            std::size_t n = m_At.m_nCursor;
            while (n < m_Trace.events.size() && m_Trace.events[n].nStatement != statement->second)
            {
                if (!m_Trace.events[n].bOptional)
                {
                    return ::testing::AssertionFailure() << "stop before line " << nLine << " (statement "
                                                         << statement->second << ") passed trace event " << n
                                                         << " of statement " << m_Trace.events[n].nStatement;
                }
                ++n;
            }
            if (n == m_Trace.events.size())
            {
                return ::testing::AssertionFailure() << "stop before line " << nLine << " (statement "
                                                     << statement->second << ") has no trace event left";
            }
            m_At.m_nEvent = n;
            m_At.m_nCursor = n + 1;
            m_At.m_bHaveEvent = true;
        }
        else if (!m_At.m_bHaveEvent || m_Trace.events[m_At.m_nEvent].nStatement != statement->second)
        {
            return ::testing::AssertionFailure() << "stop inside statement " << statement->second
                                                 << " at line " << nLine << " without a stop at its start";
        }
        return Compare(m_Trace.events[m_At.m_nEvent], nLine, pTracked);
    }

    // A stop before a flow-control line shows nothing to compare, but it tells where the debugger stands when
    // the checker knew where it stood before: before the next time the statement is reached (a call: has
    // returned). After a continue it must have passed no breakpoint event on the way, and the next continue
    // starts from there. The stop stays unplaced when the statement is reached first with no work-item
    // active (the debugger may stand there or at the next time), and before a loop, whose every pass starts
    // on its line.
    ::testing::AssertionResult PlaceBeforeFlowControl(bool bStepped, bool bPlacedBefore, std::uint32_t nLine,
                                                      std::uint32_t nStatement)
    {
        auto first = m_Kernel.firstLineOfStatement.find(nStatement);
        const Statement* pStatement = Find(nStatement);
        if (!bPlacedBefore || first == m_Kernel.firstLineOfStatement.end() || first->second != nLine ||
            pStatement == nullptr || pStatement->kind == Statement::Kind::Loop)
        {
            return ::testing::AssertionSuccess();
        }
        std::size_t nReached = m_At.m_nFlowControlFloor;
        while (nReached < m_Trace.flowControl.size() &&
               (m_Trace.flowControl[nReached].nStatement != nStatement ||
                m_Trace.flowControl[nReached].nNextEvent < m_At.m_nCursor))
        {
            ++nReached;
        }
        if (nReached == m_Trace.flowControl.size() || !m_Trace.flowControl[nReached].bAnyActive)
        {
            return ::testing::AssertionSuccess();
        }
        m_At.m_bBeforeFlowControl = true;
        m_At.m_nBeforeFlowControl = nReached;
        if (bStepped)
        {
            // The next statement's stop checks what the step passed.
            return ::testing::AssertionSuccess();
        }
        const std::size_t nNextEvent = m_Trace.flowControl[nReached].nNextEvent;
        for (std::size_t n = m_At.m_nCursor; n < nNextEvent; ++n)
        {
            if (!m_Trace.events[n].bOptional && HasBreakpoint(m_Trace.events[n].nStatement))
            {
                return ::testing::AssertionFailure()
                       << "a continue stopped before line " << nLine << " (statement " << nStatement
                       << ") and passed the breakpoint event of statement " << m_Trace.events[n].nStatement;
            }
        }
        m_At.m_nCursor = nNextEvent;
        m_At.m_bHaveEvent = false;
        m_At.m_bRunSinceLastEvent = false;
        return ::testing::AssertionSuccess();
    }

    bool HasBreakpoint(std::uint32_t nStatement) const
    {
        auto line = m_Kernel.firstLineOfStatement.find(nStatement);
        return line != m_Kernel.firstLineOfStatement.end() && m_BreakpointLines.count(line->second) != 0;
    }

    const Statement* FindIn(const Block& block, std::uint32_t nId) const
    {
        for (const Statement& s : block)
        {
            if (s.nId == nId)
            {
                return &s;
            }
            for (const Block* pChild : {&s.body, &s.elseBody})
            {
                if (const Statement* p = FindIn(*pChild, nId))
                {
                    return p;
                }
            }
            for (const Statement::Case& c : s.cases)
            {
                if (const Statement* p = FindIn(c.body, nId))
                {
                    return p;
                }
            }
        }
        return nullptr;
    }

    const Statement* Find(std::uint32_t nId) const
    {
        if (const Statement* p = FindIn(m_Program.main, nId))
        {
            return p;
        }
        for (const Function& f : m_Program.functions)
        {
            if (const Statement* p = FindIn(f.body, nId))
            {
                return p;
            }
        }
        return nullptr;
    }

    ::testing::AssertionResult Compare(const TraceEvent& event, std::uint32_t nLine,
                                       const TrackingSet* pTracked)
    {
        const std::size_t nItems = m_Session.WorkItems();
        const std::vector<std::uint32_t> mask = m_Session.Mask();
        if (mask.size() != nItems)
        {
            return ::testing::AssertionFailure() << "no execution mask before line " << nLine;
        }
        for (std::size_t i = 0; i < nItems; ++i)
        {
            if ((mask[i] != 0) != (event.mask[i] != 0))
            {
                return ::testing::AssertionFailure()
                       << "before line " << nLine << " (statement " << event.nStatement << ") work-item " << i
                       << " is " << (mask[i] ? "" : "in") << "active, the trace says "
                       << (event.mask[i] ? "" : "in") << "active";
            }
        }
        for (std::uint32_t t = 0; t < m_Program.nTemps; ++t)
        {
            const std::string strName = "r" + std::to_string(t);
            if (pTracked != nullptr && pTracked->count(strName) == 0)
            {
                continue;
            }
            const std::vector<Words4> values = m_Session.Values(strName);
            for (std::size_t i = 0; i < nItems; ++i)
            {
                if (event.mask[i] == 0)
                {
                    continue; // inactive work-items keep their last values
                }
                const QuillonTest::Register& expected = event.At(std::uint32_t(i), t, m_Program.nTemps);
                const Words4 shown = values.empty() ? Words4{} : values[i];
                for (int c = 0; c < 4; ++c)
                {
                    if (shown[c] != expected[c])
                    {
                        return ::testing::AssertionFailure()
                               << "before line " << nLine << " (statement " << event.nStatement << ") "
                               << strName << "."
                               << "xyzw"[c] << " of work-item " << i << " shows " << shown[c]
                               << ", the trace " << expected[c];
                    }
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    const Program& m_Program;
    const Trace& m_Trace;
    const ILKernelText& m_Kernel;
    Session& m_Session;
    // Where in the trace the debugger may stand.
    struct Placement
    {
        std::size_t m_nCursor = 0;
        std::size_t m_nFlowControlFloor = 0;  // index into the trace's flow-control statements reached
        bool m_bBeforeFlowControl = false;    // the debugger stands before the flow-control statement reached
        std::size_t m_nBeforeFlowControl = 0; // at this index
        std::size_t m_nEvent = 0;
        bool m_bHaveEvent = false;
        bool m_bRunSinceLastEvent = false;

        bool operator==(const Placement&) const = default;
    };
    // Every placement that the stops so far allow; the one being checked; further placements that the stop
    // being checked allows besides it.
    std::vector<Placement> m_Placements{Placement{}};
    Placement m_At;
    std::vector<Placement> m_OtherPlacements;
    std::set<std::uint32_t> m_BreakpointLines;
};

::testing::AssertionResult DebugProgram(std::uint64_t nSeed, const GeneratorOptions& options,
                                        Commands commands, const char* szDevice)
{
    Program program = GenerateProgram(nSeed, options);
    const ILKernelText kernel = EmitILKernel(program);
    const std::vector<std::uint32_t> initial = InitialOutput(program);
    const Trace trace = EvaluateReference(program, initial);
    if (!trace.bComplete)
    {
        return ::testing::AssertionSuccess(); // the generator's fault, not the debugger's
    }
    auto describe = [&]()
    {
        std::ostringstream text;
        text << "seed " << nSeed << "\n" << Describe(program) << "\nIL kernel:\n";
        std::istringstream lines(kernel.text);
        std::string line;
        for (std::uint32_t n = 0; std::getline(lines, line); ++n)
        {
            text << n << ": " << line << "\n";
        }
        return text.str();
    };

    // The undebugged run on a device of its own.
    CILTestDevice undebugged({BufferArgument(initial)}, DispatchOf(program));
    if (!undebugged.RunUndebugged(AssembleOrFail(kernel.text)))
    {
        return ::testing::AssertionFailure() << "the kernel does not run: " << undebugged.GetLastLog() << "\n"
                                             << describe();
    }
    const std::vector<std::uint32_t> undebuggedOutput = WordsOf(*undebugged.GetArguments()[0].memory);
    if (undebuggedOutput != trace.output)
    {
        std::size_t nWord = 0;
        while (nWord < trace.output.size() && undebuggedOutput[nWord] == trace.output[nWord])
        {
            ++nWord;
        }
        return ::testing::AssertionFailure()
               << "the machine and the reference disagree at output word " << nWord << ": "
               << undebuggedOutput[nWord] << " against " << trace.output[nWord] << "\n"
               << describe();
    }

    Session session(kernel.text, {BufferArgument(initial)}, DispatchOf(program));
    session.Host().SetDeviceName(szDevice);
    if (!session.Start())
    {
        return ::testing::AssertionFailure() << "the session does not start\n" << session.Log() << describe();
    }
    TraceChecker checker(program, trace, kernel, session);
    std::mt19937 random(static_cast<std::uint32_t>(nSeed));
    std::vector<std::uint32_t> breakpointLines;
    for (const auto& entry : kernel.firstLineOfStatement)
    {
        breakpointLines.push_back(entry.second);
    }
    TrackingSet tracked;
    bool bTracking = false;
    auto setBreakpoints = [&](std::size_t nCount)
    {
        session.Debugger().RemoveAllBreakPoints();
        std::set<std::uint32_t> lines;
        for (std::size_t i = 0; i < nCount && !breakpointLines.empty(); ++i)
        {
            const std::uint32_t nLine = breakpointLines[random() % breakpointLines.size()];
            if (session.Debugger().AddBreakPointAtLineNumber(nLine, 0, nullptr))
            {
                lines.insert(nLine);
            }
        }
        checker.SetBreakpointLines(lines);
    };
    if (commands == Commands::Continue)
    {
        setBreakpoints(4);
    }
    ::testing::AssertionResult result = checker.CheckStop(true, nullptr);
    for (std::size_t nCommand = 0; result && nCommand < 5000; ++nCommand)
    {
        bool bStep = commands == Commands::Step;
        if (commands == Commands::Mixed)
        {
            bStep = random() % 3 != 0;
            if (random() % 8 == 0)
            {
                setBreakpoints(random() % 4);
            }
            if (random() % 10 == 0)
            {
                // Tracking: the checks then look only at what is tracked, from the next capture on.
                bTracking = !bTracking;
                tracked = {"r" + std::to_string(random() % options.nDataTemps)};
                session.Debugger().SetTrackingVariables(tracked);
                session.Debugger().SetEnableTrackingVariables(bTracking);
            }
        }
        const bool bMoved = bStep ? session.Debugger().Step() : session.Debugger().Run();
        if (std::getenv("QUILLON_TRACE_STOPS") != nullptr)
        {
            std::printf("cmd %zu %s -> %d current %u next %u tracking %d\n", nCommand, bStep ? "step" : "run",
                        int(bMoved), session.Debugger().GetCurrentLine(), session.Debugger().GetNextLine(),
                        int(bTracking));
            const char* szDump = std::getenv("QUILLON_DUMP_AT");
            if (szDump != nullptr && std::strtoul(szDump, nullptr, 10) == nCommand)
            {
                std::printf("%s\n", session.Device().InstalledText().c_str());
            }
        }
        if (!bMoved)
        {
            if (session.Debugger().LastCommandFailed())
            {
                return ::testing::AssertionFailure() << "a run failed\n" << session.Log() << describe();
            }
            break;
        }
        // Captures made before tracking was switched on are whole; after, only the tracked registers.
        result = checker.CheckStop(bStep, bTracking ? &tracked : nullptr);
        if (!result)
        {
            return result << "\nafter command " << nCommand << (bStep ? " (step)" : " (continue)") << "\n"
                          << describe();
        }
    }
    if (!session.Debugger().HasRunWholeKernel())
    {
        return ::testing::AssertionFailure() << "the kernel did not end with a whole run\n" << describe();
    }
    session.Debugger().EndDebugging(true);
    const std::vector<std::uint32_t> output = WordsOf(*session.Device().GetArguments()[0].memory);
    if (output != undebuggedOutput)
    {
        return ::testing::AssertionFailure() << "the buffers differ from an undebugged run\n" << describe();
    }
    return ::testing::AssertionSuccess();
}

struct MeasureCase
{
    const char* name;
    GeneratorOptions options;
    Commands commands;
    const char* device = "Varnholm"; // the older family shares one raw UAV for both results
};

GeneratorOptions Options(std::uint32_t nDimensions, bool bLoops, bool bSwitches, bool bCalls, bool bReturns,
                         bool bLocal)
{
    GeneratorOptions options;
    options.nDimensions = nDimensions;
    options.bLoops = bLoops;
    options.bSwitches = bSwitches;
    options.bCalls = bCalls;
    options.bReturns = bReturns;
    options.bLocalMemory = bLocal;
    return options;
}

GeneratorOptions Deep(GeneratorOptions options)
{
    options.nMaxDepth = 5;
    options.nStatementBudget = 90;
    return options;
}

std::vector<MeasureCase> MeasureCases()
{
    return {
        {"straight and branches, step", Options(1, false, false, false, false, false), Commands::Step},
        {"loops, step", Options(1, true, false, false, false, false), Commands::Step},
        {"switches, step", Options(1, false, true, false, false, false), Commands::Step},
        {"calls and returns, step", Options(1, false, false, true, true, false), Commands::Step},
        {"local memory, step", Options(1, false, false, false, false, true), Commands::Step},
        {"everything, step", Options(1, true, true, true, true, true), Commands::Step},
        {"everything 2-D, step", Options(2, true, true, true, true, false), Commands::Step},
        {"everything 3-D, step", Options(3, true, true, true, true, false), Commands::Step},
        {"everything, continue", Options(1, true, true, true, true, true), Commands::Continue},
        {"everything, mixed", Options(1, true, true, true, true, true), Commands::Mixed},
        {"everything 3-D, mixed", Options(3, true, true, true, true, false), Commands::Mixed},
        {"deep and long, mixed", Deep(Options(1, true, true, true, true, true)), Commands::Mixed},
        {"everything, step, older family", Options(1, true, true, true, true, true), Commands::Step,
         "Dunmarrow"},
        {"everything 2-D, mixed, older family", Options(2, true, true, true, true, false), Commands::Mixed,
         "Dunmarrow"},
    };
}

} // namespace

TEST(GeneratedPrograms, EveryStopShowsTheTraceAndTheBuffersEndAsUndebugged)
{
    const std::vector<MeasureCase> cases = MeasureCases();
    const std::vector<std::uint64_t> seeds = SeedsToRun({1, 2, 3, 4, 5, 6, 7, 8});
    for (const MeasureCase& c : cases)
    {
        for (std::uint64_t nSeed : seeds)
        {
            if (std::getenv("QUILLON_TRACE_STOPS") != nullptr)
            {
                std::printf("case %s seed %llu\n", c.name, static_cast<unsigned long long>(nSeed));
            }
            EXPECT_TRUE(DebugProgram(nSeed, c.options, c.commands, c.device)) << c.name;
        }
    }
}

TEST(GeneratedPrograms, SeedsThatOnceFailedStillPass)
{
    struct Regression
    {
        const char* szCase;
        std::uint64_t nSeed;
    };
    const Regression regressions[] = {
        // Tracking switched off after a continue: a step over a statement that writes nothing must still
        // read again the register written while it was untracked.
        {"deep and long, mixed", 21000846},
        // A continue from a stop before a flow-control line, whose event the checker could not place.
        {"everything 2-D, mixed, older family", 23000015},
        {"everything 2-D, mixed, older family", 13644921},
        // A register first captured inside a function, after some work-items had returned from it: they
        // must show the value they still hold, not what an earlier run left in the results buffer.
        {"deep and long, mixed", 80002772},
        // Stops whose pass of a loop the trace cannot tell (a loop's line, or only a tracked register that
        // the
        // passes share): the pass is known only from later stops.
        {"everything, mixed", 90001456},
        {"deep and long, mixed", 90001425},
        {"deep and long, mixed", 70002884},
    };
    const std::vector<MeasureCase> cases = MeasureCases();
    for (const Regression& r : regressions)
    {
        auto c = std::find_if(cases.begin(), cases.end(),
                              [&](const MeasureCase& m) { return std::string(m.name) == r.szCase; });
        ASSERT_NE(c, cases.end()) << r.szCase;
        EXPECT_TRUE(DebugProgram(r.nSeed, c->options, c->commands, c->device)) << c->name;
    }
}
