// Breakpoints by line and running to them: where a breakpoint can sit, and what a continue shows when it
// stops in a loop, in a called function, or after a call it passed.
#include "ILKernels.h"
#include "ILSession.h"

using namespace ILEngineTest;

TEST(Breakpoints, ALineWithoutAnInstructionSnapsForwardOnlyWithinTheLookAhead)
{
    // Two comment lines stand between two instructions.
    const KernelText kernel =
        Kernel("dcl_literal l0, 1, 2, 0, 0\n", "mov r0.x, l0.x\n;one\n;two\nmov r1.x, l0.y\n");
    Session session(kernel.text, {BufferArgument({0, 0, 0, 0})}, LinearDispatch(4, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    CShaderDebuggerIL& debugger = session.Debugger();
    const LineNumber nComment = kernel.nFirstBodyLine + 1;
    const LineNumber nSecond = kernel.nFirstBodyLine + 3;
    struct Case
    {
        LineNumber nLine;
        LineNumber nLookAhead;
        bool bAdded;
        LineNumber nOut;
    };
    // The rows share one session and run in order. Rows three and four both end on nSecond, and
    // the second addition still returns true although the breakpoint is there already. The last
    // row starts beyond the text with a look-ahead whose sum with the line does not fit in 32
    // bits; it must be refused, not wrap round to a real line.
    const Case cases[] = {
        {nComment, 0, false, g_INVALID_LINE_NUMBER},
        {nComment, 1, false, g_INVALID_LINE_NUMBER},
        {nComment, 2, true, nSecond},
        {nSecond, 0, true, nSecond},
        {nSecond + 100, 0xFFFFFFFFu, false, g_INVALID_LINE_NUMBER},
    };
    for (const Case& c : cases)
    {
        // A fresh variable for every row: with one shared variable, the nSecond written by the
        // third row could make the fourth row pass without a write.
        LineNumber nOut = 0;
        EXPECT_EQ(debugger.AddBreakPointAtLineNumber(c.nLine, c.nLookAhead, &nOut), c.bAdded)
            << "line " << c.nLine << " look-ahead " << c.nLookAhead;
        EXPECT_EQ(nOut, c.nOut) << "line " << c.nLine << " look-ahead " << c.nLookAhead;
    }
    // A null set asks for the count alone. Two successful additions at nSecond give one
    // breakpoint.
    EXPECT_EQ(debugger.GetBreakPointsAsLineNumbers(nullptr), 1u);
    // Removal does not snap as adding does: naming the comment line leaves the breakpoint at
    // nSecond in place, which the next call proves by removing it.
    EXPECT_FALSE(debugger.RemoveBreakPointAtLineNumber(nComment)) << "no instruction on that line";
    EXPECT_TRUE(debugger.RemoveBreakPointAtLineNumber(nSecond));
    // Toggling takes no look-ahead and still snaps from the comment line to nSecond. Its result
    // says whether anything changed, so asking for the same state a second time returns false.
    EXPECT_TRUE(debugger.ToggleBreakPointAtLineNumber(nComment, true)) << "snaps to the next instruction";
    EXPECT_FALSE(debugger.ToggleBreakPointAtLineNumber(nComment, true)) << "the snapped line stays";
    EXPECT_TRUE(debugger.HasBreakPointAtLineNumber(nSecond));
    EXPECT_TRUE(debugger.ToggleBreakPointAtLineNumber(nSecond, false));
    EXPECT_FALSE(debugger.HasBreakPointAtLineNumber(nSecond));
    LineNumberSet instructions;
    // The same breakpoint set through its instruction number; GetInstruction translates the line,
    // and the filled set must hand back that very number.
    EXPECT_TRUE(
        debugger.AddBreakPointAtInstructionNumber(debugger.GetCurrentShaderIL()->GetInstruction(nSecond)));
    EXPECT_EQ(debugger.GetBreakPointsAsInstructionNumbers(&instructions), 1u);
    EXPECT_EQ(*instructions.begin(), debugger.GetCurrentShaderIL()->GetInstruction(nSecond));
}

// A stop shows the state before the instruction on the breakpoint's line. With l0 = (0, 2, 3, 1),
// r1 counts down from 3 and r0 gains the work-item's id in every pass. In pass 1, r1 has already
// gone from 2 to 1, while r0 still holds one addition, so work-item 3 shows r0 = 3 and r1 = 1.
TEST(Breakpoints, ContinueStopsInEveryPassOfALoopWithThatPasssValues)
{
    const KernelText kernel = Kernel("dcl_literal l0, 0, 2, 3, 1\n",
                                     "mov r0.x, l0.x\n"
                                     "mov r1.x, l0.z\n"
                                     "whileloop\n"
                                     "ieq r7.x, r1.x, l0.x\n"
                                     "break_logicalnz r7.x\n"
                                     "isub r1.x, r1.x, l0.w\n"
                                     "iadd r0.x, r0.x, vAbsTid0.x\n" // +6
                                     "endloop\n"
                                     "mov r9.x, r0.x\n" +
                                         std::string(g_StoreR9));
    Session session(kernel.text, {BufferArgument({0, 0, 0, 0})}, LinearDispatch(4, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    ASSERT_TRUE(session.Debugger().AddBreakPointAtLineNumber(kernel.nFirstBodyLine + 6, 0, nullptr));
    for (std::uint32_t nPass = 0; nPass < 3; ++nPass)
    {
        // From the second pass on, the session already stands on the breakpoint's line when it
        // continues. Run has to leave that line, go round the loop and stop there again.
        ASSERT_TRUE(session.Debugger().Run()) << "pass " << nPass << session.Log();
        EXPECT_EQ(session.Debugger().GetNextLine(), kernel.nFirstBodyLine + 6);
        const std::vector<Words4> r0 = session.Values("r0");
        const std::vector<Words4> r1 = session.Values("r1");
        ASSERT_EQ(r0.size(), 4u);
        ASSERT_EQ(r1.size(), 4u);
        for (std::uint32_t gid = 0; gid < 4; ++gid)
        {
            EXPECT_EQ(r0[gid][0], nPass * gid) << "pass " << nPass << " work-item " << gid;
            EXPECT_EQ(r1[gid][0], 2 - nPass) << "pass " << nPass << " work-item " << gid;
        }
    }
    // The fourth Run finds r1 = 0, leaves through break_logicalnz and meets no further breakpoint.
    // Run returns false both at the kernel's end and on an error, so LastCommandFailed has to tell
    // the two apart.
    EXPECT_FALSE(session.Debugger().Run());
    EXPECT_FALSE(session.Debugger().LastCommandFailed()) << session.Log();
    EXPECT_TRUE(session.Debugger().HasRunWholeKernel());
    session.Debugger().EndDebugging(true);
    EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory), (std::vector<std::uint32_t>{0, 3, 6, 9}));
}

// The call of function 2 holds no breakpoint and is passed in one go, while the call of function 3
// has to be entered. Function 3 does not write r5 itself, so a correct r5 at the stop can come
// from the passed call alone.
TEST(Breakpoints, ContinueEntersACallOnlyForItsBreakpointsAndShowsWhatThePassedCallWrote)
{
    // Function 2 writes r5 = 7 * gid; function 3 holds the breakpoint and reads r5.
    const std::string functions = "func 2\nimul r5.x, vAbsTid0.x, l0.z\nret_dyn\nendfunc\n"
                                  "func 3\nmov r6.x, r5.x\n"
                                  "iadd r6.x, r6.x, l0.w\n"
                                  "ret_dyn\nendfunc\n";
    const KernelText kernel = Kernel("dcl_literal l0, 0, 2, 7, 1\n",
                                     "call 2\n"
                                     "call 3\n"
                                     "mov r9.x, r6.x\n" +
                                         std::string(g_StoreR9),
                                     1, 4, functions);
    // The body has 6 lines, then ret_dyn and endfunc; function 3's second instruction follows function 2.
    const LineNumber nInFunction3 = kernel.nFirstBodyLine + 6 + 2 + 4 + 2;
    Session session(kernel.text, {BufferArgument({0, 0, 0, 0})}, LinearDispatch(4, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    ASSERT_TRUE(session.Debugger().AddBreakPointAtLineNumber(nInFunction3, 0, nullptr)) << session.Log();
    ASSERT_TRUE(session.Debugger().Run()) << session.Log();
    EXPECT_EQ(session.Debugger().GetNextLine(), nInFunction3);
    const std::vector<Words4> r5 = session.Values("r5");
    const std::vector<Words4> r6 = session.Values("r6");
    ASSERT_EQ(r5.size(), 4u) << "the passed call's register is captured at the stop";
    ASSERT_EQ(r6.size(), 4u);
    for (std::uint32_t gid = 0; gid < 4; ++gid)
    {
        EXPECT_EQ(r5[gid][0], 7 * gid);
        // The iadd under the breakpoint has not run yet, so r6 is still the plain copy of r5. The
        // buffer compared at the end holds one more for every work-item: 7 * 3 + 1 = 22 for the
        // last.
        EXPECT_EQ(r6[gid][0], 7 * gid);
    }
    EXPECT_FALSE(session.Debugger().Run());
    EXPECT_FALSE(session.Debugger().LastCommandFailed()) << session.Log();
    session.Debugger().EndDebugging(true);
    EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory),
              (std::vector<std::uint32_t>{1, 8, 15, 22}));
}

TEST(Breakpoints, ContinueFromTheKernelFunctionsReturnRunsTheWholeKernel)
{
    const KernelText kernel =
        Kernel("dcl_literal l0, 0, 2, 7, 1\n", "imul r9.x, vAbsTid0.x, l0.z\n" + std::string(g_StoreR9));
    Session session(kernel.text, {BufferArgument({0, 0, 0, 0})}, LinearDispatch(4, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    const LineNumber nReturn = kernel.nFirstBodyLine + 4;
    while (session.Debugger().GetCurrentLine() != nReturn)
    {
        // The assertion also ends the loop: if a step failed without moving the current line, the
        // condition would stay true for ever.
        ASSERT_TRUE(session.Debugger().Step()) << session.Log();
    }
    // Next is the entry call in the main program.
    EXPECT_FALSE(session.Debugger().Run());
    EXPECT_FALSE(session.Debugger().LastCommandFailed()) << session.Log();
    EXPECT_TRUE(session.Debugger().HasRunWholeKernel());
    session.Debugger().EndDebugging(true);
    EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory),
              (std::vector<std::uint32_t>{0, 7, 14, 21}));
}
