// The Direct3D 9 debugger against a recording host: what it shows after each command, that the
// application's bindings and shader are exactly as before every command, and that an injected host failure
// gives false and no value.
#include "D3D9Tokens.h"
#include "RecordingD3D9Host.h"
#include "ShaderDebuggerDX9.h"
#include "ShaderDebuggerShaderDX9.h"
#include "ShaderDebuggerVariables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace D3D9Test;

namespace
{

constexpr std::uint32_t R_CONSTBOOL = 14;

// 0: r0 = t0 + c0; 1: r1 = r0 * r0; 2: if b0; 3: r0 = r1 + r0; 4: endif; 5: oC0 = r0; 6: r1 = r1 + c0
// (ps_3_0 so that the if is legal; v0 in place of t0).
Program Sample()
{
    Program p;
    p.Raw({PS_3_0}).DclTexcoord(R_INPUT, 0).Def(0, 2, 2, 2, 2);
    p.Op(ADD, {Dst(R_TEMP, 0), Src(R_INPUT, 0), Src(R_CONST, 0)});
    p.Op(MUL, {Dst(R_TEMP, 1), Src(R_TEMP, 0), Src(R_TEMP, 0)});
    p.Op(IF, {Src(R_CONSTBOOL, 0)});
    p.Op(ADD, {Dst(R_TEMP, 0), Src(R_TEMP, 1), Src(R_TEMP, 0)});
    p.Op(ENDIF, {});
    p.Op(MOV, {Dst(R_COLOROUT, 0), Src(R_TEMP, 0)});
    p.Op(ADD, {Dst(R_TEMP, 1), Src(R_TEMP, 1), Src(R_CONST, 0)});
    return p.End();
}

struct Session
{
    CRecordingHost* pHost = new CRecordingHost();
    CShaderDebuggerDX9* pDebugger = new CShaderDebuggerDX9(pHost);
    Program program = Sample();
    std::vector<int> appSlots;

    Session()
    {
        pHost->RegisterDebugger(pDebugger);
        appSlots = SlotIds(*pHost);
    }
    ~Session() { delete pHost; }
    bool Start()
    {
        ShaderUtils::ThreadID size(ShaderUtils::TID_2D, CRecordingHost::WIDTH, CRecordingHost::HEIGHT, 1, 1);
        return pDebugger->StartDebugging(program.tokens.data(), program.Bytes(), nullptr, &size, DM_Asm);
    }
    // The value of a register at a pixel, or "none".
    std::string Value(const std::string& strName, int x, int y)
    {
        ShaderUtils::ThreadID pixel(ShaderUtils::TID_2D, x, y, 0, 0);
        std::unique_ptr<CShaderDebuggerVariables> pVars(pDebugger->GetVariables(pixel));
        if (!pVars)
        {
            return "no variables";
        }
        for (const auto& var : pVars->GetVariables())
        {
            if (var.m_strName == strName)
            {
                return std::to_string(static_cast<int>(var.m_data[0].fValue)) + "," +
                       std::to_string(static_cast<int>(var.m_data[1].fValue));
            }
        }
        return "none";
    }
    // The application's state is what it was: every slot, the bound shader and its one reference.
    void ExpectApplicationState(const std::string& strAfter) const
    {
        SCOPED_TRACE("after " + strAfter);
        EXPECT_EQ(SlotIds(*pHost), appSlots);
        EXPECT_EQ(pHost->m_pBoundShader, pHost->m_pApplicationShader.get());
        EXPECT_EQ(pHost->m_pApplicationShader->Refs(), 1u);
        EXPECT_FLOAT_EQ(pHost->m_Slots[0]->data[0], 0.25f);
        EXPECT_FLOAT_EQ(pHost->m_Slots[2]->data[0], 0.75f);
    }
};

} // namespace

TEST(DX9Debugger, EveryRegisterShowsTheDrawThatLastCapturedIt)
{
    Session s;
    ASSERT_TRUE(s.Start());
    // Draw 1 captured r0 at position 0: the host writes (draw, x, ...) into the value target.
    EXPECT_EQ(s.Value("r0", 1, 1), "1,1");
    EXPECT_EQ(s.Value("r0", 3, 1), "none") << "r0 was never written where its only step did not run";
    ASSERT_TRUE(s.pDebugger->Step());
    EXPECT_EQ(s.Value("r1", 0, 0), "2,0");
    EXPECT_EQ(s.Value("r0", 0, 0), "1,0");
    // Position 2 (if) writes nothing: no draw, and the move still succeeds.
    ASSERT_TRUE(s.pDebugger->Step());
    EXPECT_EQ(s.pHost->m_nDraws, 2);
    ASSERT_TRUE(s.pDebugger->Step());
    EXPECT_EQ(s.Value("r0", 1, 0), "3,1") << "a pixel that ran the branch shows its capture";
    EXPECT_EQ(s.Value("r0", 3, 0), "1,3") << "a pixel that did not keeps the value it had";
    s.ExpectApplicationState("steps");
}

TEST(DX9Debugger, RunCapturesEveryRegisterWrittenOnTheWay)
{
    Session s;
    ASSERT_TRUE(s.Start());
    EXPECT_FALSE(s.pDebugger->Run()) << "no breakpoint: the run ends at the last instruction";
    EXPECT_EQ(s.pDebugger->GetCurrentInstruction().m_nPos, 6u);
    // Positions 1, 3, 5, 6 were drawn after the start's draw 1, in order.
    EXPECT_EQ(s.pHost->m_nDraws, 5);
    EXPECT_EQ(s.Value("r0", 0, 0), "3,0");
    EXPECT_EQ(s.Value("o0", 0, 0), "4,0");
    EXPECT_EQ(s.Value("r1", 0, 0), "5,0");
    s.ExpectApplicationState("run");
}

TEST(DX9Debugger, RunStopsBeforeTheLineOfABreakpoint)
{
    Session s;
    ASSERT_TRUE(s.Start());
    const LineNumber nLineOf3 = s.pDebugger->GetCurrentLine() + 3;
    s.pDebugger->AddBreakPointAtLineNumber(nLineOf3, 0, nullptr);
    EXPECT_TRUE(s.pDebugger->Run());
    EXPECT_EQ(s.pDebugger->GetCurrentInstruction().m_nPos, 2u);
    EXPECT_FALSE(s.pDebugger->AddBreakPointAtInstructionNumber(4));
}

TEST(DX9Debugger, BackUndoesOnlyItsOwnStepAndRecomputesTheEarlierValue)
{
    Session s;
    ASSERT_TRUE(s.Start());
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(s.pDebugger->Step());
    }
    ASSERT_EQ(s.Value("r0", 0, 0), "3,0"); // position 3 wrote r0 again
    ASSERT_TRUE(s.pDebugger->Back());      // to 2: r0 goes back to its position-0 value, drawn afresh
    EXPECT_EQ(s.pDebugger->GetCurrentInstruction().m_nPos, 2u);
    EXPECT_EQ(s.Value("r0", 0, 0), "4,0");
    ASSERT_TRUE(s.pDebugger->Back()); // to 1: position 2 wrote nothing
    ASSERT_TRUE(s.pDebugger->Back()); // to 0: r1 had one step, so it is gone
    EXPECT_EQ(s.pDebugger->FindResult("r1"), nullptr);
    EXPECT_EQ(s.Value("r1", 0, 0), "none");
    // Asking by name makes an empty result, which shows nothing.
    VariableID byName{VID_ByName, "r1"};
    EXPECT_EQ(s.pDebugger->GetRegisterResultsBuffer(byName), nullptr);
    ASSERT_NE(s.pDebugger->FindResult("r1"), nullptr);
    EXPECT_EQ(s.pDebugger->FindResult("r1")->GetStepCount(), 0u);
    EXPECT_EQ(s.Value("r1", 0, 0), "none");
    EXPECT_FALSE(s.pDebugger->Back());
    s.ExpectApplicationState("back");
}

TEST(DX9Debugger, RunBackKeepsEveryRecomputation)
{
    Session s;
    ASSERT_TRUE(s.Start());
    s.pDebugger->Run(); // draws 2 to 5
    ASSERT_TRUE(s.pDebugger->RunBack()) << "the last move back succeeded";
    EXPECT_EQ(s.pDebugger->GetCurrentInstruction().m_nPos, 0u);
    EXPECT_EQ(s.Value("r0", 0, 0), "6,0") << "r0 drawn afresh at position 0";
    EXPECT_EQ(s.Value("r1", 0, 0), "none");
    EXPECT_EQ(s.Value("o0", 0, 0), "none");
}

TEST(DX9Debugger, InsideALoopOnlyPixelsThatRanTheInstructionChange)
{
    Session s;
    Program p;
    p.Raw({PS_3_0}).Op(DEFI, {Dst(R_CONSTINT, 0), 2, 0, 0, 0}).Def(0, 1, 1, 1, 1);
    p.Op(MOV, {Dst(R_TEMP, 0), Src(R_CONST, 0)});
    p.Op(REP, {Src(R_CONSTINT, 0)});
    p.Op(ADD, {Dst(R_TEMP, 0), Src(R_TEMP, 0), Src(R_CONST, 0)});
    p.Op(ENDREP, {});
    p.Op(MOV, {Dst(R_COLOROUT, 0), Src(R_TEMP, 0)});
    s.program = p.End();
    ASSERT_TRUE(s.Start());
    ASSERT_TRUE(s.pDebugger->Step());
    ASSERT_TRUE(s.pDebugger->Step()); // draw 2, flags at x < 2 only
    EXPECT_EQ(s.Value("r0", 1, 0), "2,1");
    EXPECT_EQ(s.Value("r0", 3, 0), "1,3") << "a pixel that never ran it keeps the value it had";
}

TEST(DX9Debugger, ANewStartShowsNothingOfTheLastRun)
{
    Session s;
    ASSERT_TRUE(s.Start());
    s.pDebugger->Run();
    s.pDebugger->EndDebugging(false);
    s.ExpectApplicationState("end");
    for (const auto& pShader : s.pHost->m_Created)
    {
        EXPECT_EQ(pShader->Refs(), 0u) << "every patched shader is released";
    }
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(s.Value("r1", 0, 0), "none");
    EXPECT_EQ(s.Value("r0", 0, 0), "6,0");
}

TEST(DX9Debugger, AnInjectedHostFailureGivesFalseAndNoValue)
{
    const Fail failures[] = {Fail::GetDesc,      Fail::CreateBuffer, Fail::GetBuffer, Fail::SetBuffer,
                             Fail::CreateShader, Fail::SetShader,    Fail::Execute,   Fail::ReadBack,
                             Fail::ReadBackSize, Fail::Clear};
    for (Fail fail : failures)
    {
        SCOPED_TRACE("failure " + std::to_string(static_cast<int>(fail)));
        Session s;
        // Failing from the start: the targets or the first capture fail.
        s.pHost->m_Fail = fail;
        ASSERT_TRUE(s.Start());
        ShaderUtils::ThreadID pixel(ShaderUtils::TID_2D, 0, 0, 0, 0);
        EXPECT_EQ(s.pDebugger->GetVariables(pixel), nullptr);
        EXPECT_FALSE(s.pDebugger->Step());
        VariableID last{VID_LastTouched, ""};
        EXPECT_EQ(s.pDebugger->GetRegisterResultsBuffer(last), nullptr);
        EXPECT_EQ(s.pDebugger->GetExecutionMaskBuffer(), nullptr);
        s.pHost->m_Fail = Fail::None;
        s.ExpectApplicationState("failed step");
        // Once the host works again the next command shows true values again.
        EXPECT_TRUE(s.pDebugger->Step());
        EXPECT_NE(s.Value("r1", 0, 0), "no variables");
        s.ExpectApplicationState("recovered step");
    }
}

TEST(DX9Debugger, DrawWritesOnlyTheDebuggersTargets)
{
    Session s;
    ASSERT_TRUE(s.Start());
    const int nDraws = s.pHost->m_nDraws;
    EXPECT_TRUE(s.pDebugger->Draw());
    EXPECT_EQ(s.pHost->m_nDraws, nDraws + 1);
    s.ExpectApplicationState("draw");
}

TEST(DX9Debugger, AnEmptyStageAndEmptySlotsAreGivenBackEmpty)
{
    Session s;
    s.pHost->m_pApplicationShader->Release();
    s.pHost->m_pBoundShader = nullptr;
    s.pHost->m_Slots[2].reset();
    const std::vector<int> slots = SlotIds(*s.pHost);
    ASSERT_TRUE(s.Start());
    ASSERT_TRUE(s.pDebugger->Step());
    EXPECT_EQ(s.Value("r1", 0, 0), "2,0");
    EXPECT_EQ(s.pHost->m_pBoundShader, nullptr);
    EXPECT_EQ(SlotIds(*s.pHost), slots);
}

TEST(DX9Debugger, QuestionsAboutShaderDataAreAnsweredWithoutARun)
{
    Session s;
    ShaderInfo info;
    ASSERT_TRUE(s.pDebugger->GetShaderInfo(s.program.tokens.data(), s.program.Bytes(), info));
    EXPECT_EQ(info.shaderType, ShaderUtils::ST_Pixel);
    EXPECT_EQ(info.versionMajor, 3u);
    EXPECT_EQ(info.debugModes, static_cast<std::uint32_t>(DM_Asm));

    const Program vertex = Program().Raw({VS_3_0}).Op(MOV, {Dst(R_TEMP, 0), Src(R_INPUT, 0)}).End();
    ASSERT_TRUE(s.pDebugger->GetShaderInfo(vertex.tokens.data(), vertex.Bytes(), info));
    EXPECT_EQ(info.debugModes, 0u);
    EXPECT_EQ(info.strDebugErrorAsm, "Vertex shaders are not yet supported.");

    ShaderUtils::KeyWordsList keyWords;
    EXPECT_TRUE(s.pDebugger->GetShaderKeyWords(s.program.tokens.data(), s.program.Bytes(), keyWords, DM_Asm));
    EXPECT_FALSE(keyWords.empty());
    EXPECT_FALSE(
        s.pDebugger->GetShaderKeyWords(s.program.tokens.data(), s.program.Bytes(), keyWords, DM_Mixed));
    EXPECT_TRUE(keyWords.empty());
    std::string strText = "stale";
    EXPECT_FALSE(s.pDebugger->GetShaderText(s.program.tokens.data(), s.program.Bytes(), strText, DM_Source));
    EXPECT_TRUE(strText.empty());
    EXPECT_FALSE(s.pDebugger->IsDebugging());
    EXPECT_TRUE(s.pHost->m_Created.empty());
}

TEST(DX9Debugger, WithoutAPixelTheFirstPixelThatRanTheInstructionIsChosen)
{
    Session s;
    // r0 is written at positions 0 and 3, r1 at 1; the last captures of r0 ran nowhere, r1's at x < 3.
    ASSERT_TRUE(s.Start());
    s.pHost->m_nFlagWidth = 3;
    ASSERT_TRUE(s.pDebugger->Step());
    ASSERT_TRUE(s.pDebugger->Step());
    s.pHost->m_nFlagWidth = 0;
    ASSERT_TRUE(s.pDebugger->Step());
    // The pixel comes from r1, the first result whose capture ran somewhere: (0, 0), searched along x then y;
    // r0, first in name order, is read there too.
    ShaderUtils::ThreadID chosen(ShaderUtils::TID_2D, -1, -1, 0, 0);
    std::unique_ptr<CShaderDebuggerVariables> pVars(s.pDebugger->GetVariables(chosen));
    ASSERT_NE(pVars, nullptr);
    EXPECT_EQ(s.pDebugger->GetCurrentThread().x, 0);
    EXPECT_EQ(s.pDebugger->GetCurrentThread().y, 0);
    EXPECT_EQ(chosen.x, 0) << "the caller gets the pixel chosen";
    EXPECT_EQ(chosen.y, 0);
    ASSERT_EQ(pVars->GetVariables().size(), 2u);
    EXPECT_EQ(pVars->GetVariables().front().m_strName, "r0");
    EXPECT_EQ(pVars->GetVariables().back().m_strName, "r1");
}

TEST(DX9Debugger, GoingBackToAnInstructionInALoopRebuildsItsPixelsFromTheStepsBefore)
{
    Session s;
    Program p;
    p.Raw({PS_3_0}).Op(DEFI, {Dst(R_CONSTINT, 0), 2, 0, 0, 0}).Def(0, 1, 1, 1, 1);
    p.Op(MOV, {Dst(R_TEMP, 0), Src(R_CONST, 0)});                 // 0, every pixel
    p.Op(REP, {Src(R_CONSTINT, 0)});                              // 1
    p.Op(ADD, {Dst(R_TEMP, 0), Src(R_TEMP, 0), Src(R_CONST, 0)}); // 2, pixels that ran it
    p.Op(ENDREP, {});                                             // 3
    p.Op(MOV, {Dst(R_TEMP, 0), Src(R_CONST, 0)});                 // 4, every pixel
    p.Op(MOV, {Dst(R_COLOROUT, 0), Src(R_TEMP, 0)});              // 5
    s.program = p.End();
    // Positions 0 and 4 run at every pixel; the add (draws 2, 5 and 6) only at x < 2.
    s.pHost->m_nFlagWidth = CRecordingHost::WIDTH;
    s.pHost->m_FlagWidthOfDraw = {{2, 2}, {5, 2}, {6, 2}};
    ASSERT_TRUE(s.Start()); // draw 1
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(s.pDebugger->Step()); // draws 2 (position 2) and 3 (position 4)
    }
    ASSERT_EQ(s.Value("r0", 3, 0), "3,3");
    // To position 3: the undone write's register is rebuilt from positions 0 and 2 (draws 4 and 5).
    ASSERT_TRUE(s.pDebugger->Back());
    EXPECT_EQ(s.pHost->m_nDraws, 5);
    EXPECT_EQ(s.Value("r0", 1, 0), "5,1") << "a pixel that ran the add shows it";
    EXPECT_EQ(s.Value("r0", 3, 0), "4,3")
        << "a pixel that did not shows the value before it, not the undone one";
    ASSERT_TRUE(s.pDebugger->Back()); // to 2, drawn again (draw 6)
    ASSERT_TRUE(s.pDebugger->Back()); // to 1: r0 goes back to position 0 alone (draw 7)
    EXPECT_EQ(s.pHost->m_nDraws, 7);
    EXPECT_EQ(s.Value("r0", 1, 0), "7,1");
    EXPECT_EQ(s.pDebugger->FindResult("r0")->GetStepCount(), 1u);
}
