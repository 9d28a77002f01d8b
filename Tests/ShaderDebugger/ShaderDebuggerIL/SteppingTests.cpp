#include "ILKernels.h"
#include "ILSession.h"

using namespace ILEngineTest;

namespace
{

// The first component of a register's result for every work-item; empty when there is none.
std::vector<std::uint32_t> FirstComponents(Session& session, const std::string& strName)
{
    std::vector<std::uint32_t> words;
    for (const Words4& w : session.Values(strName))
    {
        words.push_back(w[0]);
    }
    return words;
}

std::vector<std::uint32_t> PerItem(std::uint32_t nItems, std::uint32_t (*value)(std::uint32_t gid))
{
    std::vector<std::uint32_t> words;
    for (std::uint32_t gid = 0; gid < nItems; ++gid)
    {
        words.push_back(value(gid));
    }
    return words;
}

} // namespace

TEST(Stepping, StraightCodeShowsEveryWrittenRegisterAndEndsWithTheKernelsResult)
{
    Session session(ReadKernel("StraightLine.il"), {BufferArgument(std::vector<std::uint32_t>(8, 0xDEAD))},
                    LinearDispatch(8, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    // The first stop is the kernel function's func line; each step then moves one line.
    EXPECT_EQ(session.Debugger().GetCurrentLine(), 8u);
    struct Expect
    {
        unsigned line;
        const char* reg;
        std::uint32_t (*value)(std::uint32_t gid);
    };
    const Expect expected[] = {
        {9, "r0", [](std::uint32_t gid) { return gid; }},
        {10, "r1", [](std::uint32_t gid) { return 3 * gid; }},
        {11, "r1", [](std::uint32_t gid) { return 3 * gid + 2; }},
        {12, "r2", [](std::uint32_t gid) { return gid * 4; }},
    };
    for (const Expect& e : expected)
    {
        ASSERT_TRUE(session.Debugger().Step()) << session.Log();
        EXPECT_EQ(session.Debugger().GetCurrentLine(), e.line);
        const std::vector<Words4> values = session.Values(e.reg);
        ASSERT_EQ(values.size(), 8u) << e.reg << " at line " << e.line << session.Log();
        for (std::uint32_t gid = 0; gid < 8; ++gid)
        {
            EXPECT_EQ(values[gid][0], e.value(gid))
                << e.reg << " of work-item " << gid << " at line " << e.line;
        }
        EXPECT_EQ(session.Mask(), std::vector<std::uint32_t>(8, 1));
    }
    while (session.Debugger().Step())
    {
    }
    EXPECT_FALSE(session.Debugger().LastCommandFailed()) << session.Log();
    EXPECT_TRUE(session.Debugger().HasRunWholeKernel());
    session.Debugger().EndDebugging(true);
    std::vector<std::uint32_t> expectedOut;
    for (std::uint32_t gid = 0; gid < 8; ++gid)
    {
        expectedOut.push_back(3 * gid + 2);
    }
    EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory), expectedOut);
}

TEST(Stepping, AtTheFirstStopThereIsNothingToStepBackTo)
{
    Session session(ReadKernel("StraightLine.il"), {BufferArgument(std::vector<std::uint32_t>(8, 0))},
                    LinearDispatch(8, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    const std::size_t nLaunches = session.Device().GetLaunchCount();
    EXPECT_FALSE(session.Debugger().Back());
    EXPECT_FALSE(session.Debugger().RunBack());
    EXPECT_EQ(session.Debugger().GetCurrentLine(), 8u);
    EXPECT_EQ(session.Debugger().GetNextLine(), 9u);
    EXPECT_EQ(session.Debugger().GetPreviousLine(), 7u) << "the instruction numbered below, not a step";
    EXPECT_EQ(session.Device().GetLaunchCount(), nLaunches) << "nothing ran";
    // One step forward and back again: the first stop, its register read again, the step's capture gone.
    ASSERT_TRUE(session.Debugger().Step()) << session.Log();
    ASSERT_EQ(session.Values("r0").size(), 8u);
    ASSERT_TRUE(session.Debugger().Back()) << session.Log();
    EXPECT_EQ(session.Debugger().GetCurrentLine(), 8u);
    EXPECT_EQ(session.Debugger().GetNextLine(), 9u);
    EXPECT_TRUE(session.Values("r0").empty()) << "the only capture of r0 was withdrawn";
    EXPECT_FALSE(session.Debugger().Back());
}

TEST(Stepping, AStepBackWhoseReReadFailsIsAFailureNotTheHistorysStart)
{
    Session session(ReadKernel("StraightLine.il"), {BufferArgument(std::vector<std::uint32_t>(8, 0))},
                    LinearDispatch(8, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    // Lines 10 and 11 both write r1: stepping back over line 11 reads r1 again where line 10 left it.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(session.Debugger().Step()) << session.Log();
    }
    ASSERT_EQ(session.Debugger().GetCurrentLine(), 11u);
    for (bool bRunBack : {false, true})
    {
        Session copy(ReadKernel("StraightLine.il"), {BufferArgument(std::vector<std::uint32_t>(8, 0))},
                     LinearDispatch(8, 4));
        ASSERT_TRUE(copy.Start()) << copy.Log();
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(copy.Debugger().Step()) << copy.Log();
        }
        if (bRunBack)
        {
            ASSERT_TRUE(copy.Debugger().AddBreakPointAtLineNumber(11, 0, nullptr));
        }
        copy.Device().FailLaunchesAfter(copy.Device().GetLaunchCount());
        EXPECT_FALSE(bRunBack ? copy.Debugger().RunBack() : copy.Debugger().Back());
        EXPECT_TRUE(copy.Debugger().LastCommandFailed()) << (bRunBack ? "run back" : "back");
    }
    // The same step back with a working runtime succeeds and shows r1 as line 10 left it.
    ASSERT_TRUE(session.Debugger().Back()) << session.Log();
    EXPECT_FALSE(session.Debugger().LastCommandFailed());
    const std::vector<Words4> r1 = session.Values("r1");
    ASSERT_EQ(r1.size(), 8u);
    for (std::uint32_t gid = 0; gid < 8; ++gid)
    {
        EXPECT_EQ(r1[gid][0], 3 * gid) << "work-item " << gid;
    }
}

TEST(Stepping, SourceOperandsAreFoundByInstructionNumberAndByProgramCounter)
{
    Session session(ReadKernel("StraightLine.il"), {BufferArgument(std::vector<std::uint32_t>(8, 0))},
                    LinearDispatch(8, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    const CShaderDebuggerShaderIL* pShader = session.Debugger().GetCurrentShaderIL();
    ASSERT_NE(pShader, nullptr);
    // Line 10 is `imul r1.x, r0.x, l0.y`.
    const InstructionNumber nImul = session.Debugger().GetCurrentShaderIL()->GetInstruction(10);
    for (const Register& src0 :
         {pShader->GetSrcRegister(nImul, 0), pShader->GetSrcRegister(ProgramCounter(nImul), 0)})
    {
        EXPECT_EQ(src0.reg.type, RT_Temp);
        EXPECT_EQ(src0.reg.number, 0u);
    }
    for (const Register& src1 :
         {pShader->GetSrcRegister(nImul, 1), pShader->GetSrcRegister(ProgramCounter(nImul), 1)})
    {
        EXPECT_EQ(src1.reg.type, RT_LITERAL);
        EXPECT_EQ(src1.reg.number, 0u);
    }
    const ProgramCounter pastTheEnd(1000);
    EXPECT_EQ(pShader->GetSrcRegister(pastTheEnd, 0).reg.type, g_Reg_NULL.reg.type);
    session.Debugger().EndDebugging(false);
}

TEST(Stepping, AContinueWhoseStopCouldNotBeCapturedLeavesTheNextStepsToCarryOn)
{
    Session session(ReadKernel("StraightLine.il"), {BufferArgument(std::vector<std::uint32_t>(8, 0))},
                    LinearDispatch(8, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    ASSERT_TRUE(session.Debugger().AddBreakPointAtLineNumber(12, 0, nullptr));
    // The walk to line 12 runs nothing; the capture at its stop is the run that fails.
    session.Device().FailLaunchesAfter(session.Device().GetLaunchCount());
    EXPECT_FALSE(session.Debugger().Run());
    EXPECT_TRUE(session.Debugger().LastCommandFailed());
    session.Device().FailLaunchesAfter(~std::size_t(0));
    session.Debugger().RemoveAllBreakPoints();
    ASSERT_TRUE(session.Debugger().Step()) << session.Log();
    EXPECT_EQ(session.Debugger().GetCurrentLine(), 12u);
    EXPECT_EQ(FirstComponents(session, "r2"), PerItem(8, [](std::uint32_t gid) { return 4 * gid; }));
    ASSERT_TRUE(session.Debugger().Step()) << "the kernel has not ended at line 12\n" << session.Log();
    EXPECT_EQ(session.Debugger().GetCurrentLine(), 13u);
    while (session.Debugger().Step())
    {
    }
    EXPECT_FALSE(session.Debugger().LastCommandFailed()) << session.Log();
    EXPECT_TRUE(session.Debugger().HasRunWholeKernel());
    session.Debugger().EndDebugging(true);
    EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory),
              PerItem(8, [](std::uint32_t gid) { return 3 * gid + 2; }));
}

TEST(Stepping, SteppingBackOverAContinuesStopWithdrawsEveryRegisterItCaptured)
{
    // r1 is written before the first stop and again on the way to the breakpoint.
    const KernelText kernel = Kernel("dcl_literal l0, 1, 2, 10, 0\n",
                                     "mov r1.x, vAbsTid0.x\n"    // +0
                                     "mov r2.x, l0.x\n"          // +1
                                     "iadd r1.x, r1.x, l0.z\n"   // +2
                                     "mov r3.x, r1.x\n"          // +3
                                     "iadd r9.x, r3.x, r2.x\n" + // +4
                                         std::string(g_StoreR9));
    const std::uint32_t nFirst = kernel.nFirstBodyLine;
    for (bool bRunBack : {false, true})
    {
        Session session(kernel.text, {BufferArgument(std::vector<std::uint32_t>(8, 0))},
                        LinearDispatch(8, 4));
        ASSERT_TRUE(session.Start()) << session.Log();
        ASSERT_TRUE(StepToLine(session, nFirst + 1)) << session.Log();
        ASSERT_TRUE(session.Debugger().AddBreakPointAtLineNumber(nFirst + 4, 0, nullptr));
        ASSERT_TRUE(session.Debugger().Run()) << session.Log();
        ASSERT_EQ(session.Debugger().GetCurrentLine(), nFirst + 3);
        ASSERT_EQ(FirstComponents(session, "r1"), PerItem(8, [](std::uint32_t gid) { return gid + 10; }));
        if (bRunBack)
        {
            // Back until the next instruction is r1's second write.
            session.Debugger().RemoveAllBreakPoints();
            ASSERT_TRUE(session.Debugger().AddBreakPointAtLineNumber(nFirst + 2, 0, nullptr));
            ASSERT_TRUE(session.Debugger().RunBack()) << session.Log();
        }
        else
        {
            ASSERT_TRUE(session.Debugger().Back()) << session.Log();
            ASSERT_TRUE(session.Debugger().Back()) << session.Log();
        }
        const char* szHow = bRunBack ? "run back" : "back twice";
        ASSERT_EQ(session.Debugger().GetCurrentLine(), nFirst + 1) << szHow;
        EXPECT_EQ(FirstComponents(session, "r1"), PerItem(8, [](std::uint32_t gid) { return gid; }))
            << szHow << ": r1 before its second write";
        EXPECT_TRUE(session.Values("r3").empty()) << szHow << ": r3 is not written yet";
        EXPECT_EQ(FirstComponents(session, "r2"), std::vector<std::uint32_t>(8, 1)) << szHow;
    }
}

TEST(Stepping, SteppingBackGivesWorkItemsInactiveAtTheEarlierCaptureTheirValuesFromThen)
{
    // Odd work-items add 10 inside the if; then every work-item adds 100.
    const KernelText kernel = Kernel("dcl_literal l0, 1, 2, 10, 100\n",
                                     "mov r1.x, vAbsTid0.x\n"        // +0
                                     "iand r5.x, vAbsTid0.x, l0.x\n" // +1
                                     "if_logicalnz r5.x\n"           // +2
                                     "iadd r1.x, r1.x, l0.z\n"       // +3
                                     "endif\n"                       // +4
                                     "iadd r1.x, r1.x, l0.w\n"       // +5
                                     "mov r9.x, r1.x\n" +            // +6
                                         std::string(g_StoreR9));
    Session session(kernel.text, {BufferArgument(std::vector<std::uint32_t>(8, 0))}, LinearDispatch(8, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    ASSERT_TRUE(StepToLine(session, kernel.nFirstBodyLine + 5)) << session.Log();
    ASSERT_EQ(FirstComponents(session, "r1"),
              PerItem(8, [](std::uint32_t gid) { return gid + 100 + (gid % 2 == 1 ? 10 : 0); }));
    ASSERT_TRUE(session.Debugger().Back()) << session.Log();
    EXPECT_EQ(session.Debugger().GetCurrentLine(), kernel.nFirstBodyLine + 4);
    EXPECT_EQ(FirstComponents(session, "r1"),
              PerItem(8, [](std::uint32_t gid) { return gid + (gid % 2 == 1 ? 10 : 0); }))
        << "even work-items were inactive where r1 was captured before; they had not added 100 yet";
    // Forward again: the step is repeated and shows what it showed.
    ASSERT_TRUE(session.Debugger().Step()) << session.Log();
    EXPECT_EQ(FirstComponents(session, "r1"),
              PerItem(8, [](std::uint32_t gid) { return gid + 100 + (gid % 2 == 1 ? 10 : 0); }));
}
