// What a move costs on the device, counted by the test device: a step over an unwatched instruction runs
// nothing, a continue passes a loop without a breakpoint in one move and builds one kernel at the stop, a
// changed stop builds once and runs once per register, and a repeated stop builds nothing. Also that a long
// walk of steps holds no more memory than its history needs.
#include "ILKernels.h"
#include "ILSession.h"
#include "LcgLoop.h"

#include <algorithm>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's own allocator answers; its header does not come with every compiler.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define QUILLON_HEAP_IN_USE_KNOWN 1
#elif defined(__GLIBC__)
#include <malloc.h>
#define QUILLON_HEAP_IN_USE_KNOWN 1
#endif

using namespace ILEngineTest;

namespace
{
void Track(CShaderDebuggerIL& debugger, const TrackingSet& names)
{
    debugger.SetEnableTrackingVariables(true);
    debugger.SetTrackingVariables(names);
}

// Builds and launches since it was made.
struct DeviceWork
{
    const CILTestDevice& device;
    std::size_t nBuilds = device.GetBuildCount();
    std::size_t nLaunches = device.GetLaunchCount();

    std::size_t Builds() const { return device.GetBuildCount() - nBuilds; }
    std::size_t Launches() const { return device.GetLaunchCount() - nLaunches; }
};

// s = gid; 8 passes of s = s * 1664525 + 1013904223 and, when s is odd, s ^= gid; then r9 = s.
const KernelText g_LcgLoop = Kernel("dcl_literal l0, 0, 2, 0, 1\ndcl_literal l1, 1664525, 1013904223, 8, 0\n",
                                    "mov r0.x, vAbsTid0.x\n"
                                    "mov r1.x, r0.x\n"
                                    "mov r1.y, l0.x\n"
                                    "whileloop\n"
                                    "ige r4.x, r1.y, l1.z\n"
                                    "break_logicalnz r4.x\n"
                                    "imul r1.x, r1.x, l1.x\n"
                                    "iadd r1.x, r1.x, l1.y\n"
                                    "iand r4.y, r1.x, l0.w\n"
                                    "if_logicalnz r4.y\n"
                                    "ixor r1.x, r1.x, r0.x\n"
                                    "endif\n"
                                    "iadd r1.y, r1.y, l0.w\n"
                                    "endloop\n"
                                    "mov r9.x, r1.x\n" +
                                        std::string(g_StoreR9));
constexpr LineNumber g_AfterLcgLoop = 14; // from the body's first line

constexpr unsigned g_LcgPasses = 8; // l1.z

#ifdef QUILLON_HEAP_IN_USE_KNOWN
std::size_t HeapBytesInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
#endif
} // namespace

TEST(RunCost, AStepOverAnUnwatchedInstructionRunsNothingAndAWatchedOneBuildsAndRunsOnce)
{
    const KernelText kernel = Kernel("dcl_literal l0, 0, 2, 0, 1\n", "mov r1.x, vAbsTid0.x\n"
                                                                     "iadd r2.x, r1.x, l0.w\n"
                                                                     "iadd r2.y, r2.x, l0.w\n"
                                                                     "iadd r1.x, r1.x, l0.w\n"
                                                                     "mov r9.x, r1.x\n" +
                                                                         std::string(g_StoreR9));
    Session session(kernel.text, {BufferArgument({0, 0, 0, 0})}, LinearDispatch(4, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    Track(session.Debugger(), {"r1"});
    struct Move
    {
        const char* szInstruction;
        std::size_t nBuilds;
        std::size_t nLaunches;
        std::uint32_t nR1Offset; // r1.x shown after the move: gid + this
    };
    const Move moves[] = {
        {"mov r1.x", 1, 1, 0},
        {"iadd r2.x", 0, 0, 0},
        {"iadd r2.y", 0, 0, 0},
        {"iadd r1.x", 1, 1, 1},
    };
    for (std::size_t i = 0; i < std::size(moves); ++i)
    {
        const Move& move = moves[i];
        const DeviceWork work{session.Device()};
        ASSERT_TRUE(session.Debugger().Step()) << move.szInstruction << session.Log();
        EXPECT_EQ(session.Debugger().GetCurrentLine(), kernel.nFirstBodyLine + i) << move.szInstruction;
        EXPECT_EQ(work.Builds(), move.nBuilds) << "builds for the step onto " << move.szInstruction;
        EXPECT_EQ(work.Launches(), move.nLaunches) << "launches for the step onto " << move.szInstruction;
        EXPECT_EQ(session.Mask(), std::vector<std::uint32_t>(4, 1)) << move.szInstruction;
        const std::vector<Words4> r1 = session.Values("r1");
        ASSERT_EQ(r1.size(), 4u) << move.szInstruction;
        for (std::uint32_t gid = 0; gid < 4; ++gid)
        {
            EXPECT_EQ(r1[gid][0], gid + move.nR1Offset)
                << "work-item " << gid << " after " << move.szInstruction;
        }
    }
}

TEST(RunCost, ContinuePastALoopThatBreaksBuildsOneKernelAtTheStopAndRunsItOncePerRegister)
{
    Session session(g_LcgLoop.text, {BufferArgument(std::vector<std::uint32_t>(8, 0))}, LinearDispatch(8, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    Track(session.Debugger(), {"r1"});
    const LineNumber nStop = g_LcgLoop.nFirstBodyLine + g_AfterLcgLoop;
    ASSERT_TRUE(session.Debugger().AddBreakPointAtLineNumber(nStop, 0, nullptr));

    const DeviceWork work{session.Device()};
    ASSERT_TRUE(session.Debugger().Run()) << session.Log();
    EXPECT_EQ(session.Debugger().GetNextLine(), nStop);
    // One kernel, run for each tracked register written since the start: r1.x and r1.y before the loop and
    // r1.xy, which the loop writes.
    EXPECT_EQ(work.Builds(), 1u);
    EXPECT_EQ(work.Launches(), 3u);
    const std::vector<Words4> r1 = session.Values("r1");
    ASSERT_EQ(r1.size(), 8u) << session.Log();
    for (std::uint32_t gid = 0; gid < 8; ++gid)
    {
        EXPECT_EQ(r1[gid][0], QuillonTest::LcgLoopReference(gid, g_LcgPasses)) << "s of work-item " << gid;
        EXPECT_EQ(r1[gid][1], 8u) << "passes of work-item " << gid;
    }

    // The same stop again reuses the kernel it built.
    const DeviceWork again{session.Device()};
    ASSERT_TRUE(session.Debugger().Execute()) << session.Log();
    EXPECT_EQ(again.Builds(), 0u);
    EXPECT_GE(again.Launches(), 1u);

    session.Debugger().RemoveBreakPointAtLineNumber(nStop);
    EXPECT_FALSE(session.Debugger().Run());
    EXPECT_FALSE(session.Debugger().LastCommandFailed()) << session.Log();
    session.Debugger().EndDebugging(true);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t gid = 0; gid < 8; ++gid)
    {
        expected.push_back(QuillonTest::LcgLoopReference(gid, g_LcgPasses));
    }
    EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory), expected);
}

namespace
{
// The execution mask that a register's result keeps, as words; empty when there is none.
std::vector<std::uint32_t> KeptMask(CShaderDebuggerIL& debugger, const std::string& strName)
{
    const auto it = debugger.GetResults().find(strName);
    const CShaderDebuggerBuffer* pMask =
        it == debugger.GetResults().end() ? nullptr : it->second->GetExecMask();
    if (pMask == nullptr || pMask->GetData() == nullptr)
    {
        return {};
    }
    const auto* pWords = static_cast<const std::uint32_t*>(pMask->GetData());
    return std::vector<std::uint32_t>(pWords, pWords + pMask->GetSize() / 4);
}

const CShaderDebuggerBuffer* KeptMaskBuffer(CShaderDebuggerIL& debugger, const std::string& strName)
{
    const auto it = debugger.GetResults().find(strName);
    return it == debugger.GetResults().end() ? nullptr : it->second->GetExecMask();
}
} // namespace

TEST(RunCost, RegistersCapturedAtOneStopShareOneMaskAndEachStopKeepsItsOwn)
{
    Session session(g_LcgLoop.text, {BufferArgument(std::vector<std::uint32_t>(8, 0))}, LinearDispatch(8, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    Track(session.Debugger(), {"r1", "r4"});
    // At the ixor of the first pass s = gid * 1664525 + 1013904223, odd exactly for the even ids, and the
    // mask shown is the ixor's own; r1 and r4 are read where they were last written, before the if, where
    // every work-item is active. After the loop every work-item is active.
    const std::vector<std::uint32_t> all(8, 1);
    std::vector<std::uint32_t> inIf, firstPass, afterLoop;
    for (std::uint32_t gid = 0; gid < 8; ++gid)
    {
        firstPass.push_back(gid * 1664525u + 1013904223u);
        inIf.push_back(firstPass.back() % 2);
        afterLoop.push_back(QuillonTest::LcgLoopReference(gid, g_LcgPasses));
    }
    struct Stop
    {
        const char* szWhere;
        LineNumber nLine;
        const std::vector<std::uint32_t>& shownMask;
        const std::vector<std::uint32_t>& r1;
    };
    const Stop stops[] = {
        {"in the if", g_LcgLoop.nFirstBodyLine + 10, inIf, firstPass},
        {"after the loop", g_LcgLoop.nFirstBodyLine + g_AfterLcgLoop, all, afterLoop},
    };
    for (const Stop& stop : stops)
    {
        ASSERT_TRUE(session.Debugger().AddBreakPointAtLineNumber(stop.nLine, 0, nullptr)) << stop.szWhere;
        ASSERT_TRUE(session.Debugger().Run()) << stop.szWhere << session.Log();
        ASSERT_EQ(session.Debugger().GetNextLine(), stop.nLine) << stop.szWhere;
        session.Debugger().RemoveBreakPointAtLineNumber(stop.nLine);
        EXPECT_EQ(session.Mask(), stop.shownMask) << stop.szWhere;
        EXPECT_EQ(KeptMask(session.Debugger(), "r1"), all) << stop.szWhere;
        EXPECT_EQ(KeptMask(session.Debugger(), "r4"), all) << stop.szWhere;
        EXPECT_EQ(KeptMaskBuffer(session.Debugger(), "r1"), KeptMaskBuffer(session.Debugger(), "r4"))
            << stop.szWhere;
        const std::vector<Words4> r1 = session.Values("r1");
        ASSERT_EQ(r1.size(), 8u) << stop.szWhere << session.Log();
        for (std::uint32_t gid = 0; gid < 8; ++gid)
        {
            EXPECT_EQ(r1[gid][0], stop.r1[gid]) << "s of work-item " << gid << " " << stop.szWhere;
        }
    }
}

TEST(RunCost, TenThousandStepsHoldNoMoreMemoryThanTheirHistory)
{
#ifndef QUILLON_HEAP_IN_USE_KNOWN
    GTEST_SKIP() << "this C runtime does not tell the heap in use";
#else
    // A straight kernel whose steps all pass without a run: only r9 is watched, and nothing writes it.
    constexpr std::uint32_t nSteps = 10000;
    constexpr std::uint32_t nWarmUp = 500;
    std::string body = "mov r1.x, vAbsTid0.x\n";
    for (std::uint32_t i = 0; i < nSteps + nWarmUp; ++i)
    {
        body += "iadd r1.x, r1.x, l0.w\n";
    }
    const KernelText kernel = Kernel("dcl_literal l0, 0, 2, 0, 1\n", body, 1, 64);
    // Every step reads the last run's execution mask back: 32 KB here, which a step that kept it would show.
    constexpr std::uint32_t nItems = 8192;
    Session session(kernel.text, {BufferArgument(std::vector<std::uint32_t>(nItems, 0))},
                    LinearDispatch(nItems, 64));
    ASSERT_TRUE(session.Start()) << session.Log();
    Track(session.Debugger(), {"r9"});
    ASSERT_TRUE(session.Debugger().Step()) << session.Log();
    for (std::uint32_t i = 0; i < nWarmUp; ++i)
    {
        ASSERT_TRUE(session.Debugger().Step()) << "warm-up step " << i << session.Log();
    }

    const DeviceWork work{session.Device()};
    const std::size_t nBefore = HeapBytesInUse();
    for (std::uint32_t i = 0; i < nSteps; ++i)
    {
        ASSERT_TRUE(session.Debugger().Step()) << "step " << i << session.Log();
    }
    const std::size_t nAfter = HeapBytesInUse();
    EXPECT_EQ(work.Launches(), 0u) << "every step passed without a run";
    EXPECT_EQ(session.Debugger().GetCurrentLine(), kernel.nFirstBodyLine + nWarmUp + nSteps);
    // The history keeps a program counter, a call stack and an active count per step: well under a
    // kilobyte each, and nothing that grows with the dispatch.
    const std::size_t nGrowth = nAfter > nBefore ? nAfter - nBefore : 0;
    EXPECT_LT(nGrowth / nSteps, 2048u) << nGrowth << " bytes more after " << nSteps << " steps";
#endif
}

namespace
{
// `nDepth` nested blocks around `iadd r1.x, r1.x, l0.z` (r1 = gid + 10 there): ifs that every work-item
// enters, or whileloops of one pass each. Before the innermost if, r2 = gid + 1 is written, and only the
// even work-items enter it.
KernelText NestedBlocks(bool bLoops, std::uint32_t nDepth)
{
    std::string body = "mov r1.x, vAbsTid0.x\nmov r3.x, l0.x\niand r5.x, vAbsTid0.x, l0.x\n"
                       "ieq r5.x, r5.x, l0.w\n";
    for (std::uint32_t d = 0; d < nDepth; ++d)
    {
        body += bLoops ? "whileloop\n" : "if_logicalnz r3.x\n";
    }
    if (!bLoops)
    {
        body += "iadd r2.x, vAbsTid0.x, l0.x\nif_logicalnz r5.x\n";
    }
    body += "iadd r1.x, r1.x, l0.z\n";
    for (std::uint32_t d = 0; d < nDepth; ++d)
    {
        body += bLoops ? "break_logicalnz r3.x\nendloop\n" : "endif\n";
    }
    body += bLoops ? "" : "endif\n";
    body += "mov r9.x, r1.x\n" + std::string(g_StoreR9);
    return Kernel("dcl_literal l0, 1, 2, 10, 0\n", body);
}

std::size_t LineCount(const std::string& strText)
{
    return static_cast<std::size_t>(std::count(strText.begin(), strText.end(), '\n'));
}
} // namespace

TEST(RunCost, AContinueIntoNestedBlocksThatHoldItsBreakpointEntersThemInOneRun)
{
    struct Case
    {
        const char* szWhat;
        bool bLoops;
    };
    for (const Case c : {Case{"nested ifs", false}, Case{"nested loops", true}})
    {
        std::size_t nInstalledLines[2] = {};
        std::size_t nLaunches[2] = {};
        for (std::uint32_t nDepth : {8u, 16u})
        {
            const KernelText kernel = NestedBlocks(c.bLoops, nDepth);
            Session session(kernel.text, {BufferArgument(std::vector<std::uint32_t>(8, 0))},
                            LinearDispatch(8, 4));
            ASSERT_TRUE(session.Start()) << session.Log();
            const LineNumber nStop = kernel.nFirstBodyLine + 4 + nDepth + (c.bLoops ? 0 : 2);
            ASSERT_TRUE(session.Debugger().AddBreakPointAtLineNumber(nStop, 0, nullptr));
            const DeviceWork work{session.Device()};
            ASSERT_TRUE(session.Debugger().Run()) << c.szWhat << session.Log();
            EXPECT_EQ(session.Debugger().GetNextLine(), nStop) << c.szWhat;
            nLaunches[nDepth == 16 ? 1 : 0] = work.Launches();
            const std::vector<std::uint32_t> mask = session.Mask();
            ASSERT_EQ(mask.size(), 8u) << c.szWhat;
            for (std::uint32_t gid = 0; gid < 8; ++gid)
            {
                EXPECT_EQ(mask[gid] != 0, c.bLoops || gid % 2 == 0) << c.szWhat << ", work-item " << gid;
            }
            if (!c.bLoops)
            {
                // The odd work-items left before the innermost if, after r2 was written: they show it.
                const std::vector<Words4> r2 = session.Values("r2");
                ASSERT_EQ(r2.size(), 8u) << session.Log();
                for (std::uint32_t gid = 0; gid < 8; ++gid)
                {
                    EXPECT_EQ(r2[gid][0], gid + 1) << "r2 of work-item " << gid;
                }
            }
            ASSERT_TRUE(session.Debugger().Step()) << session.Log();
            const std::vector<Words4> r1 = session.Values("r1");
            ASSERT_EQ(r1.size(), 8u) << session.Log();
            for (std::uint32_t gid = 0; gid < 8; gid += 2)
            {
                EXPECT_EQ(r1[gid][0], gid + 10) << c.szWhat << ", r1 of work-item " << gid;
            }
            nInstalledLines[nDepth == 16 ? 1 : 0] = LineCount(session.Device().InstalledText());
        }
        // The registers written on the way are read where stepping would read them, and the stop once: no
        // run for each block.
        EXPECT_EQ(nLaunches[0], nLaunches[1]) << c.szWhat << ": launches at depth 8 and at depth 16";
        // The patched kernel grows with the kernel: each block adds a few lines, not a test of every block
        // around it.
        EXPECT_LE(nInstalledLines[1] - nInstalledLines[0], 8u * 12u) << c.szWhat;
    }
}
