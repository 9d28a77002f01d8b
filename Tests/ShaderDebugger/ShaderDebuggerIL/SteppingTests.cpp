#include "ILSession.h"

using namespace ILEngineTest;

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
