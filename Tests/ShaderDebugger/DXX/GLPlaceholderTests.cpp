// The OpenGL placeholder: it answers GLSL keyword questions, refuses every debugging operation, and never
// reaches the device.
#include "../FrameworkTestHost.h"
#include "GLSLKeyWords.h"
#include "ShaderDebuggerGL.h"
#include "ShaderDebuggerShaderGL.h"

#include <gtest/gtest.h>

#include <string>

using namespace NEB_ShaderDebugger;

namespace
{

// Counts the ExitDebuggingMode calls in an int that the fixture owns, so a test can read the count
// without getting the device back from the host.
class CCountingDevice : public FrameworkTest::CNullDevice
{
public:
    explicit CCountingDevice(int* pExitCalls) : m_pExitCalls(pExitCalls) {}
    bool ExitDebuggingMode() override
    {
        ++*m_pExitCalls;
        return true;
    }

private:
    int* m_pExitCalls;
};

struct Fixture
{
    // Members are built in declaration order: the counter is zeroed before any call can reach the
    // device, and the host exists before the debugger is given its address. The counter is also
    // destroyed last, so a late ExitDebuggingMode still writes to a live int.
    Fixture() : host(new CCountingDevice(&nExitCalls)), pDebugger(new CShaderDebuggerGL(&host))
    {
        host.RegisterDebugger(pDebugger); // the host deletes it
    }
    int nExitCalls = 0;
    FrameworkTest::CRecordingHost host;
    CShaderDebuggerGL* pDebugger;
};

// Counts spaces, not words: "a b " gives 2 but "a b" gives 1. The two agree only where exactly one
// space follows each word, which ExpectGLSLLists checks separately.
std::size_t WordCount(const std::string& strText)
{
    std::size_t nWords = 0;
    for (char c : strText)
    {
        nWords += c == ' ' ? 1 : 0;
    }
    return nWords;
}

void ExpectGLSLLists(const ShaderUtils::KeyWordsList& keyWords)
{
    // A wrong size returns from this helper before keyWords[i] is indexed; the calling test
    // carries on.
    ASSERT_EQ(keyWords.size(), 5u);
    const ShaderUtils::KeyWordType types[] = {ShaderUtils::KW_Op, ShaderUtils::KW_Type,
                                              ShaderUtils::KW_Function, ShaderUtils::KW_TextureOp,
                                              ShaderUtils::KW_Variable};
    // Entry i belongs to types[i] and to list i, so the order of the lists is fixed as well.
    // Adding or dropping a keyword means changing its list's count here.
    const std::size_t counts[] = {34, 53, 66, 44, 85};
    for (std::size_t i = 0; i < 5; ++i)
    {
        const std::string& strWords = keyWords[i].strKeywords;
        EXPECT_EQ(keyWords[i].type, types[i]);
        EXPECT_EQ(WordCount(strWords), counts[i]) << i;
        EXPECT_EQ(strWords.back(), ' ') << i;
        EXPECT_EQ(strWords.find("  "), std::string::npos) << i;
        EXPECT_NE(strWords.front(), ' ') << i;
    }
    // Both literals are ten characters long with their trailing space, which is where the 10 in
    // each substr comes from.
    EXPECT_EQ(keyWords[0].strKeywords.substr(0, 10), "attribute ");
    EXPECT_EQ(keyWords[4].strKeywords.substr(keyWords[4].strKeywords.size() - 10), "gl_Vertex ");
}

} // namespace

TEST(GLPlaceholder, TheDebuggerGivesTheGLSLListsInEveryMode)
{
    Fixture fixture;
    for (Mode mode : {DM_Current, DM_Asm, DM_Mixed, DM_Source})
    {
        // The stale entry tells replacing from appending: if it were kept, the list would be six
        // long and fail the size check.
        ShaderUtils::KeyWordsList keyWords = {{ShaderUtils::KW_Reg, "stale"}};
        ASSERT_TRUE(fixture.pDebugger->GetShaderKeyWords(keyWords, mode));
        ExpectGLSLLists(keyWords);
    }
}

TEST(GLPlaceholder, AShadersListsFollowTheMode)
{
    Fixture fixture;
    const char data[] = "void main() {}";
    ShaderUtils::KeyWordsList keyWords = {{ShaderUtils::KW_Reg, "stale"}};
    EXPECT_FALSE(fixture.pDebugger->GetShaderKeyWords(data, sizeof(data), keyWords, DM_Asm));
    EXPECT_TRUE(keyWords.empty());
    ASSERT_TRUE(fixture.pDebugger->GetShaderKeyWords(data, sizeof(data), keyWords, DM_Source));
    ExpectGLSLLists(keyWords);
    // The current mode is the debugger's, which is source only while its shader says so.
    EXPECT_FALSE(fixture.pDebugger->GetShaderKeyWords(data, sizeof(data), keyWords, DM_Current));
    // The DM_Source call had just filled the list, so finding it empty shows that a refusal clears
    // earlier results.
    EXPECT_TRUE(keyWords.empty());
    fixture.pDebugger->SetCurrentShader(new CShaderDebuggerShaderGL(fixture.pDebugger, data, sizeof(data)));
    ASSERT_NE(fixture.pDebugger->GetCurrentShader(), nullptr);
    EXPECT_EQ(fixture.pDebugger->GetMode(), DM_Source);
    ASSERT_TRUE(fixture.pDebugger->GetShaderKeyWords(data, sizeof(data), keyWords, DM_Current));
    ExpectGLSLLists(keyWords);
}

TEST(GLPlaceholder, TheShaderStaysInSourceModeAndCannotBeStepped)
{
    Fixture fixture;
    const char data[] = "void main() {}";
    CShaderDebuggerShaderGL shader(fixture.pDebugger, data, sizeof(data));
    EXPECT_EQ(shader.GetDebugger(), fixture.pDebugger);
    EXPECT_FALSE(shader.SetMode(DM_Asm));
    EXPECT_FALSE(shader.SetMode(DM_Mixed));
    EXPECT_TRUE(shader.SetMode(DM_Source));
    // DM_Current is accepted as "no change": the mode read next is still source.
    EXPECT_TRUE(shader.SetMode(DM_Current));
    EXPECT_EQ(shader.GetMode(), DM_Source);
    EXPECT_FALSE(shader.StartDebugging(DM_Source));
    EXPECT_FALSE(shader.IsDebugging());
    // A refused text query leaves the caller's string alone, unlike a refused keyword query, which
    // empties its list.
    std::string strText = "kept";
    EXPECT_FALSE(shader.GetShaderText(strText, DM_Source));
    EXPECT_EQ(strText, "kept");
    // The chain goes on only while each call returns false, so a pass means that all six were made
    // and refused.
    EXPECT_FALSE(shader.Step() || shader.Back() || shader.Run() || shader.RunBack() || shader.Execute(true) ||
                 shader.Draw());
    EXPECT_EQ(shader.GetInstruction(3), 0u);
    EXPECT_EQ(shader.GetLine(3), 0u);
    EXPECT_EQ(shader.GetCurrentLine(), 0u);
    EXPECT_EQ(shader.GetNextLine(), 0u);
    EXPECT_EQ(shader.GetPreviousLine(), 0u);
    // The size is 15: fourteen characters and the terminating null that sizeof counts.
    EXPECT_EQ(shader.GetShaderDataSize(), sizeof(data));
}

TEST(GLPlaceholder, EveryDebuggingOperationFailsWithoutReachingTheDevice)
{
    Fixture fixture;
    CShaderDebuggerGL& debugger = *fixture.pDebugger;
    const char data[] = "void main() {}";
    ShaderUtils::ThreadID dimensions(ShaderUtils::TID_2D, 64, 32, 1, 2);
    // The start is refused, yet the dimensions are taken over: the getters below return 64, 32 and
    // 2 from this argument.
    EXPECT_FALSE(debugger.StartDebugging(data, sizeof(data), nullptr, &dimensions, DM_Source));
    EXPECT_FALSE(debugger.IsDebugging());
    EXPECT_EQ(debugger.GetBufferWidth(), 64u);
    EXPECT_EQ(debugger.GetBufferHeight(), 32u);
    EXPECT_EQ(debugger.GetBufferArraySize(), 2u);
    // No session was started, so ending one must not send the device an ExitDebuggingMode.
    debugger.EndDebugging(true);
    EXPECT_EQ(fixture.nExitCalls, 0);

    std::string strText = "kept";
    EXPECT_FALSE(debugger.GetShaderText(data, sizeof(data), strText, DM_Source));
    ShaderInfo info;
    EXPECT_FALSE(debugger.GetShaderInfo(data, sizeof(data), info));
    EXPECT_FALSE(debugger.Execute() || debugger.Draw() || debugger.Step() || debugger.Back() ||
                 debugger.Run() || debugger.RunBack());
    EXPECT_EQ(debugger.GetCurrentLine() + debugger.GetNextLine() + debugger.GetPreviousLine(), 0u);
    EXPECT_EQ(debugger.GetCurrentInstruction(), ProgramCounter(0));
    LineNumber nLine = 0;
    EXPECT_FALSE(debugger.AddBreakPointAtLineNumber(3, 1, &nLine));
    EXPECT_FALSE(debugger.HasBreakPointAtLineNumber(3));
    EXPECT_FALSE(debugger.ToggleBreakPointAtLineNumber(3, true));
    EXPECT_FALSE(debugger.AddBreakPointAtInstructionNumber(3));
    EXPECT_FALSE(debugger.RemoveBreakPointAtInstructionNumber(3));
    EXPECT_FALSE(debugger.ToggleBreakPointAtInstructionNumber(3));
    EXPECT_FALSE(debugger.HasBreakPointAtInstructionNumber(3));
    EXPECT_FALSE(debugger.HasBreakPointInInstructionRange(0, 10));
    EXPECT_EQ(debugger.GetBreakPointsAsInstructionNumbers(nullptr), 0u);
    EXPECT_EQ(debugger.GetVariables(dimensions), nullptr);
    VariableID id;
    EXPECT_EQ(debugger.GetRegisterResultsBuffer(id), nullptr);
    EXPECT_EQ(debugger.GetExecutionMaskBuffer(), nullptr);
    // Taking the count just before the call ties the one new line to GetGlobalResultsBuffer, and
    // the ASSERT on the size keeps back() off an empty list.
    const std::size_t nLinesBefore = fixture.host.m_Lines.size();
    EXPECT_EQ(debugger.GetGlobalResultsBuffer(id), nullptr);
    ASSERT_EQ(fixture.host.m_Lines.size(), nLinesBefore + 1);
    EXPECT_EQ(fixture.host.m_Lines.back().first, logASSERT);
    EXPECT_NE(fixture.host.m_Lines.back().second.find("Not Implemented"), std::string::npos);
    EXPECT_EQ(fixture.nExitCalls, 0);
}
