// The IL shader's token writers and the predicates the patching asks, on a kernel analysed without a host.
// Expected tokens are worked out by hand from the IL token layout: an opcode token is the opcode in bits
// 0-15 and its controls in bits 16-29; a UAV access token has its id in bits 16-25 and its cache control in
// bits 26-27; text is packed four bytes a token, the first byte lowest.
#include "ILKernels.h"
#include "ILSession.h"

#include "ShaderDebuggerShaderIL.h"

#include <gtest/gtest.h>

using namespace ILEngineTest;

namespace
{
using Tokens = std::vector<std::uint32_t>;

class CEmittingShader : public CShaderDebuggerShaderIL
{
public:
    explicit CEmittingShader(Session& session)
        : CShaderDebuggerShaderIL(&session.Debugger(), session.Tokens().data(),
                                  session.Tokens().size() * sizeof(StandIn::Machine::Token))
    {
    }
    using CShaderDebuggerShaderIL::DeferTempRegistersWrite;
    using CShaderDebuggerShaderIL::IsPatchedOutputRegister;
    using CShaderDebuggerShaderIL::PeekFollowingComment;
    using CShaderDebuggerShaderIL::UavRawStore;
    using CShaderDebuggerShaderIL::WriteComment;
    using CShaderDebuggerShaderIL::WriteCommentInstruction;
    using CShaderDebuggerShaderIL::WriteInstruction;

    InstructionNumber FirstOf(ILOpCode op, InstructionNumber nFrom = 0) const
    {
        for (InstructionNumber n = nFrom; n < m_Instructions.size(); ++n)
        {
            if (m_Instructions[n].GetOpCode() == op)
            {
                return n;
            }
        }
        return g_Inst_NULL;
    }
};

template <class Write>
Tokens Emit(Write write)
{
    COutputTokenStream<unsigned int> dest(nullptr, 4);
    write(dest);
    return Tokens(dest.GetStream(), dest.GetStream() + dest.GetTokensWritten());
}

constexpr std::uint32_t g_Comment = 15;
constexpr std::uint32_t g_abc = 0x00636261;  // "abc" and its terminating zero
constexpr std::uint32_t g_abcd = 0x64636261; // "abcd", no room for a zero

// A session that is never started: its engine and host serve the shader under test.
Session SwitchInLoopSession()
{
    return Session(Kernel("dcl_literal l0, 0, 1, 2, 3\n",
                          "mov r0.x, l0.x\nwhileloop\nswitch r0.x\ncase 0\nbreak\ndefault\n"
                          "break\nendswitch\nbreak\nendloop\n")
                       .text,
                   {BufferArgument(std::vector<std::uint32_t>(4, 0))}, LinearDispatch(4, 4));
}
} // namespace

TEST(TokenEmission, CommentsHoldTheirTextInWholeTokensInEitherLayout)
{
    Session session = SwitchInLoopSession();
    CEmittingShader shader(session);
    EXPECT_EQ(Emit([&](auto& d) { shader.WriteComment(d, "abc"); }), (Tokens{g_Comment, 1, g_abc}));
    EXPECT_EQ(Emit([&](auto& d) { shader.WriteComment(d, "abcd"); }), (Tokens{g_Comment, 2, g_abcd, 0}));
    EXPECT_EQ(Emit([&](auto& d) { shader.WriteCommentInstruction(d, "abcd"); }),
              (Tokens{g_Comment, 1, g_abcd}));
    EXPECT_EQ(Emit([&](auto& d) { shader.WriteCommentInstruction(d, "abc"); }),
              (Tokens{g_Comment, 1, g_abc}));
}

TEST(TokenEmission, OpcodeAndUavTokensKeepOnlyTheirFieldsWidth)
{
    Session session = SwitchInLoopSession();
    CEmittingShader shader(session);
    EXPECT_EQ(Emit([&](auto& d) { shader.WriteInstruction(d, IL_OP_MOV, 0x4001); }), (Tokens{71 | 1u << 16}));
    const Register memory(RegisterID(RT_GENERIC_MEM, 0, 0), COMP_All);
    const Register address(RegisterID(RT_Temp, 1, 0), COMP_x);
    const Register value(RegisterID(RT_Temp, 2, 0), COMP_All);
    const Tokens store =
        Emit([&](auto& d) { shader.UavRawStore(d, 0x40C, memory, address, value, IL_UAV_FORCE_UNCACHED); });
    ASSERT_FALSE(store.empty());
    EXPECT_EQ(store[0], 228u | 12u << 16 | 2u << 26) << "id 0x40C keeps its low 10 bits";
}

TEST(TokenEmission, PeekingAFollowingCommentReadsNothing)
{
    Session session = SwitchInLoopSession();
    CEmittingShader shader(session);
    struct Case
    {
        const char* what;
        Tokens stream;
        bool bFound;
        std::string text;
    };
    const Case cases[] = {
        {"a comment", {g_Comment, 2, g_abcd, 0, 71}, true, "abcd"},
        {"a comment of no tokens", {g_Comment, 0, 71}, false, ""},
        {"a comment longer than the stream", {g_Comment, 5, g_abc}, false, ""},
        {"an instruction", {71, 0, 0}, false, ""},
    };
    for (const Case& c : cases)
    {
        CInputTokenStream<unsigned int> src(nullptr, c.stream.data(), c.stream.size());
        std::string strComment = "unchanged";
        EXPECT_EQ(shader.PeekFollowingComment(src, strComment), c.bFound) << c.what;
        EXPECT_EQ(strComment, c.bFound ? c.text : "unchanged") << c.what;
        unsigned int first = 0;
        ASSERT_TRUE(src.ReadToken(first)) << c.what;
        EXPECT_EQ(first, c.stream[0]) << c.what << ": the read position did not move";
    }
}

TEST(TokenEmission, OnlyASwitchAndABreakOutOfOneDeferTheCapture)
{
    Session session = SwitchInLoopSession();
    CEmittingShader shader(session);
    const InstructionNumber nSwitch = shader.FirstOf(IL_OP_SWITCH);
    const InstructionNumber nCaseBreak = shader.FirstOf(IL_OP_BREAK);
    const InstructionNumber nEndSwitch = shader.FirstOf(IL_OP_ENDSWITCH);
    const InstructionNumber nLoopBreak = shader.FirstOf(IL_OP_BREAK, nEndSwitch);
    ASSERT_NE(nLoopBreak, g_Inst_NULL) << "the kernel was analysed";
    EXPECT_TRUE(shader.DeferTempRegistersWrite(nSwitch));
    EXPECT_TRUE(shader.DeferTempRegistersWrite(nCaseBreak)) << "a break that leaves the switch";
    EXPECT_FALSE(shader.DeferTempRegistersWrite(nLoopBreak)) << "a break that leaves the loop";
    EXPECT_FALSE(shader.DeferTempRegistersWrite(shader.FirstOf(IL_OP_MOV)));
    // The output registers that carry the results in shaders other than compute shaders are 0 and 1.
    EXPECT_TRUE(shader.IsPatchedOutputRegister(Register(RegisterID(RT_Output, 1, 0), COMP_All)));
    EXPECT_FALSE(shader.IsPatchedOutputRegister(Register(RegisterID(RT_Output, 2, 0), COMP_All)));
    EXPECT_FALSE(shader.IsPatchedOutputRegister(Register(RegisterID(RT_Temp, 0, 0), COMP_All)));
}
