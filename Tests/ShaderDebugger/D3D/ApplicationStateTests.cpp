// The application's bindings and shaders after every command, and what a failing host leads to: a command
// that could not run reports false, records no value, and leaves the host as the application set it.
#include "DXXTestPrograms.h"
#include "RecordingHost.h"
#include "ShaderDebuggerDX10.h"
#include "ShaderDebuggerDX11.h"
#include "ShaderDebuggerVariables.h"

#include <gtest/gtest.h>

namespace
{

using namespace NEB_ShaderDebugger;
using DXXTest::Bindings;
using DXXTest::RecordingHost;

// A host with the application's state: its shader at the stage and its views at the given slots.
struct Application
{
    RecordingHost* pHost = new RecordingHost();
    std::unique_ptr<CShaderDebuggerHost> pOwner{pHost};
    IShaderDebugger* pDebugger = nullptr;
    const DXXTest::FakeShader* pShader = nullptr;
    Bindings initial;

    Application(ShaderUtils::ShaderType stage, std::initializer_list<unsigned> slots, bool bDX10 = false,
                std::initializer_list<unsigned> renderTargets = {})
    {
        IShaderDebugger* p = bDX10 ? static_cast<IShaderDebugger*>(new CShaderDebuggerDX10(pHost))
                                   : static_cast<IShaderDebugger*>(new CShaderDebuggerDX11(pHost));
        pHost->RegisterDebugger(p);
        pDebugger = p;
        pShader = pHost->Device().BindApplicationShader(stage);
        int nView = 1;
        for (unsigned slot : slots)
        {
            pHost->Device().bindings[{stage, slot}] = nView++;
        }
        // A vertex program's draw also has its render targets, which its patched runs must not touch.
        for (unsigned slot : renderTargets)
        {
            pHost->Device().bindings[{ShaderUtils::ST_Pixel, slot}] = nView++;
        }
        initial = pHost->Device().bindings;
    }

    bool Start(const DXXTest::Bytes& shader)
    {
        ShaderUtils::ThreadID groups{};
        groups.type = ShaderUtils::TID_3D;
        groups.x = groups.y = groups.z = groups.nSubResource = 1;
        return pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, &groups, DM_Asm);
    }

    void ExpectUnchanged(ShaderUtils::ShaderType stage, const char* szAfter)
    {
        EXPECT_EQ(pHost->Device().bindings, initial) << "after " << szAfter;
        EXPECT_EQ(pHost->Device().BoundShader(stage), pShader) << "after " << szAfter;
        // A vertex program's stream-output shader is the debugger's and leaves with its run.
        EXPECT_EQ(pHost->Device().BoundShader(ShaderUtils::ST_Geometry), nullptr) << "after " << szAfter;
    }

    CShaderDebuggerBuffer* LastTouched()
    {
        VariableID id;
        id.type = VID_LastTouched;
        return pDebugger->GetRegisterResultsBuffer(id);
    }
};

TEST(ApplicationState, EveryCommandPutsBackExactlyTheSlotsAndShaderItSwitched)
{
    struct Case
    {
        const char* szName;
        ShaderUtils::ShaderType stage;
        std::initializer_list<unsigned> slots;
        DXXTest::Bytes shader;
        bool bDX10;
        std::initializer_list<unsigned> renderTargets = {};
    };
    const Case cases[] = {
        // The debug view takes a free slot; the application's view at u0 and the empty u1 stay as they were.
        {"compute", ShaderUtils::ST_Compute, {0}, DXXTest::SquaresComputeShader(), false},
        // Three render targets: the debugger uses 0 and 1, the third must survive too.
        {"pixel, Direct3D 11",
         ShaderUtils::ST_Pixel,
         {0, 1, 2},
         DXXTest::TwoMovPixelShader(DXXTest::PS_5_0),
         false},
        {"pixel, Direct3D 10", ShaderUtils::ST_Pixel, {0, 1, 2}, DXXTest::TwoMovPixelShader(), true},
        // An empty slot where the debugger binds its mask target is empty again afterwards.
        {"pixel with one target", ShaderUtils::ST_Pixel, {0}, DXXTest::TwoMovPixelShader(), true},
        // The debugger streams to slots 0, 1 and 3: the application's buffers at 0 and 2 and the empty
        // slots come back, and so do its three render targets.
        {"vertex, Direct3D 11",
         ShaderUtils::ST_Vertex,
         {0, 2},
         DXXTest::TwoMovVertexShader(),
         false,
         {0, 1, 2}},
        {"vertex, Direct3D 10", ShaderUtils::ST_Vertex, {1}, DXXTest::TwoMovVertexShader(), true, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        Application app(c.stage, c.slots, c.bDX10, c.renderTargets);
        ASSERT_TRUE(app.Start(c.shader)) << app.pHost->log;
        app.ExpectUnchanged(c.stage, "start");
        ASSERT_TRUE(app.pDebugger->Step());
        app.ExpectUnchanged(c.stage, "step");
        app.pDebugger->Step();
        ASSERT_TRUE(app.pDebugger->Back());
        app.ExpectUnchanged(c.stage, "back");
        app.pDebugger->Run();
        app.ExpectUnchanged(c.stage, "run");
        app.pDebugger->EndDebugging(false);
        app.ExpectUnchanged(c.stage, "end");
        // Only the application's shader is still alive: every patched shader was released.
        EXPECT_EQ(app.pHost->Device().nLiveShaders, 1);
        // Every run began with cleared targets, so no item shows a value of an earlier run.
        EXPECT_GT(app.pHost->Device().nExecutions, 0);
    }
}

// A Direct3D 10 device rasterises stream output: a patched vertex replay must not run the application's
// pixel shader into its targets. A Direct3D 11 replay leaves the pixel stage as the application set it.
TEST(ApplicationState, AVertexReplayRunsWithAnEmptyPixelStageOnDirect3D10)
{
    for (const bool bDX10 : {true, false})
    {
        SCOPED_TRACE(bDX10 ? "Direct3D 10" : "Direct3D 11");
        Application app(ShaderUtils::ST_Vertex, {1}, bDX10, {0});
        const DXXTest::FakeShader* pPixelShader =
            app.pHost->Device().BindApplicationShader(ShaderUtils::ST_Pixel);
        ASSERT_TRUE(app.Start(DXXTest::TwoMovVertexShader())) << app.pHost->log;
        ASSERT_TRUE(app.pDebugger->Step());
        ASSERT_TRUE(app.pDebugger->Back());
        const std::vector<const DXXTest::FakeShader*>& seen = app.pHost->Device().pixelShadersAtExecution;
        ASSERT_FALSE(seen.empty());
        for (std::size_t n = 0; n < seen.size(); ++n)
        {
            EXPECT_EQ(seen[n], bDX10 ? nullptr : pPixelShader) << "replay " << n;
        }
        app.ExpectUnchanged(ShaderUtils::ST_Vertex, "back");
        EXPECT_EQ(app.pHost->Device().BoundShader(ShaderUtils::ST_Pixel), pPixelShader);
        app.pDebugger->EndDebugging(false);
        EXPECT_EQ(app.pHost->Device().BoundShader(ShaderUtils::ST_Pixel), pPixelShader);
        EXPECT_EQ(app.pHost->Device().nLiveShaders, 2) << "only the application's two shaders are alive";
    }
}

// A draw shows the patched program of the current stop in the application's own targets: the debugger's
// targets stay out, nothing is read back, and no result changes.
TEST(ApplicationState, ADrawRunsThePatchedProgramOnTheApplicationsTargetsAndRecordsNothing)
{
    Application app(ShaderUtils::ST_Pixel, {0, 1, 2});
    ASSERT_TRUE(app.Start(DXXTest::TwoMovPixelShader(DXXTest::PS_5_0))) << app.pHost->log;
    ASSERT_TRUE(app.pDebugger->Step());
    const CShaderDebuggerBuffer* pShown = app.LastTouched();
    ASSERT_NE(pShown, nullptr);
    const std::size_t nLive = app.pHost->Device().nLiveShaders;
    ASSERT_TRUE(app.pDebugger->Draw());
    EXPECT_EQ(app.pHost->Device().bindingsAtExecution.back(), app.initial) << "the application's targets";
    EXPECT_NE(app.pHost->Device().pixelShadersAtExecution.back(), app.pShader) << "the patched program";
    EXPECT_EQ(app.LastTouched(), pShown) << "the results are the same objects";
    app.ExpectUnchanged(ShaderUtils::ST_Pixel, "draw");
    // The step's patched program of the same stop is drawn, and kept for the next one.
    EXPECT_EQ(app.pHost->Device().nLiveShaders, nLive);

    app.pHost->Device().failures.bExecute = true;
    EXPECT_FALSE(app.pDebugger->Draw());
    app.ExpectUnchanged(ShaderUtils::ST_Pixel, "failed draw");
}

// A mode that is none of the three steps by instructions and records nothing, as does the mixed mode; only
// assembly mode records results and the instructions to go back over.
TEST(ApplicationState, OnlyAssemblyModeRecordsResultsAndHistory)
{
    Application app(ShaderUtils::ST_Compute, {0});
    ASSERT_TRUE(app.Start(DXXTest::SquaresComputeShader()));
    const CShaderDebuggerBuffer* pShown = app.LastTouched();
    ASSERT_NE(pShown, nullptr);
    EXPECT_FALSE(app.pDebugger->SetMode(static_cast<Mode>(3)));
    EXPECT_EQ(app.pDebugger->GetMode(), DM_Unknown);
    ASSERT_TRUE(app.pDebugger->Step());
    EXPECT_EQ(app.pDebugger->GetCurrentInstruction().m_nPos, 1u);
    EXPECT_EQ(app.LastTouched(), pShown) << "no result was recorded";
    ASSERT_TRUE(app.pDebugger->SetMode(DM_Mixed));
    ASSERT_TRUE(app.pDebugger->Step());
    EXPECT_EQ(app.pDebugger->GetCurrentInstruction().m_nPos, 2u);
    EXPECT_EQ(app.LastTouched(), pShown) << "no result was recorded";
    VariableID id;
    id.type = VID_ByName;
    id.strName = "r1";
    EXPECT_EQ(app.pDebugger->GetRegisterResultsBuffer(id), nullptr) << "only the two steps wrote r1";
    // Back in assembly mode the stop at 3 writes r0.z, and the list marks it as written there.
    ASSERT_TRUE(app.pDebugger->SetMode(DM_Asm));
    ASSERT_TRUE(app.pDebugger->Step());
    ShaderUtils::ThreadID first{};
    first.type = ShaderUtils::TID_2D;
    const std::unique_ptr<CShaderDebuggerVariables> pVariables(app.pDebugger->GetVariables(first));
    RegisterMask changed = 0;
    for (const auto& variable : pVariables->GetVariables())
    {
        changed |= variable.m_strName == "r0" ? variable.m_ChangedMask : RegisterMask{0};
    }
    EXPECT_EQ(changed, RegisterMask{0x4});
    app.ExpectUnchanged(ShaderUtils::ST_Compute, "steps in three modes");
}

// A run records the straight-line stops it passes and replays each register once, at its last write; going
// back over a write that it did not capture replays the write before it.
TEST(ApplicationState, ARunCapturesEachRegisterOnceAndGoingBackRecapturesWhatItPassed)
{
    auto* pHost = new RecordingHost();
    const std::unique_ptr<CShaderDebuggerHost> pOwner(pHost);
    auto* pDebugger = new CShaderDebuggerDX11(pHost);
    pHost->RegisterDebugger(pDebugger);
    pHost->Device().BindApplicationShader(ShaderUtils::ST_Compute);
    const DXXTest::Bytes shader = DXXTest::SquaresComputeShader();
    ShaderUtils::ThreadID groups{};
    groups.type = ShaderUtils::TID_3D;
    groups.x = groups.y = groups.z = groups.nSubResource = 1;
    ASSERT_TRUE(pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, &groups, DM_Asm));
    auto steps = [&](const char* szName)
    {
        const auto it = pDebugger->GetResults().find(szName);
        return it != pDebugger->GetResults().end() ? it->second->GetStepCount() : 0;
    };
    // A run whose replay fails records nothing: it stands where it began, showing what it showed.
    pHost->Device().failures.bExecute = true;
    EXPECT_FALSE(pDebugger->Run());
    EXPECT_EQ(pDebugger->GetCurrentInstruction().m_nPos, 0u);
    EXPECT_EQ(steps("r0"), 1u);
    EXPECT_EQ(steps("r1"), 0u);
    EXPECT_FALSE(pDebugger->Back()) << "no stop to go back to";
    pHost->Device().failures.bExecute = false;
    // Stops 1 to 5 (r1, r1, r0, r0, the store) are straight-line: r0 at 4, r1 at 2 and the store at 5 run.
    int nBefore = pHost->Device().nExecutions;
    ASSERT_TRUE(pDebugger->Run());
    EXPECT_EQ(pDebugger->GetCurrentInstruction().m_nPos, 5u);
    EXPECT_EQ(pHost->Device().nExecutions - nBefore, 3);
    EXPECT_EQ(steps("r0"), 3u) << "r0 is written at 0, 3 and 4";
    EXPECT_EQ(steps("r1"), 2u);
    // Back to 4 runs 4; back to 3 runs 3 (r0's write there was not captured); back to 2 runs 2 only.
    for (const std::uint32_t nPos : {4u, 3u, 2u})
    {
        nBefore = pHost->Device().nExecutions;
        ASSERT_TRUE(pDebugger->Back());
        EXPECT_EQ(pDebugger->GetCurrentInstruction().m_nPos, nPos);
        EXPECT_EQ(pHost->Device().nExecutions - nBefore, 1) << "back to " << nPos;
    }
    EXPECT_EQ(steps("r0"), 1u);
    EXPECT_EQ(steps("r1"), 2u);
}

TEST(ApplicationState, AFailingHostGivesFalseAndNoValue)
{
    struct Case
    {
        const char* szName;
        DXXTest::Failures failures;
    };
    const Case cases[] = {
        {"replay fails", {.bExecute = true}},
        {"read-back fails", {.bReadBack = true}},
        {"read-back is short", {.bShortReadBack = true}},
        {"patched shader cannot be created", {.bCreateShader = true}},
        {"stream-output shader cannot be created", {.bCreateStreamOutShader = true}},
        {"target cannot be created", {.bCreateBuffer = true}},
    };
    struct Program
    {
        DXXTest::Bytes shader;
        ShaderUtils::ShaderType stage;
    };
    const Program programs[] = {{DXXTest::SquaresComputeShader(), ShaderUtils::ST_Compute},
                                {DXXTest::TwoMovPixelShader(DXXTest::PS_5_0), ShaderUtils::ST_Pixel},
                                {DXXTest::TwoMovVertexShader(), ShaderUtils::ST_Vertex}};
    for (const auto& [shader, stage] : programs)
    {
        for (const Case& c : cases)
        {
            if (c.failures.bCreateStreamOutShader && stage != ShaderUtils::ST_Vertex)
            {
                continue; // only vertex programs stream out
            }
            SCOPED_TRACE(c.szName);
            Application app(stage, {0});
            app.pHost->Device().failures = c.failures;
            EXPECT_FALSE(app.Start(shader));
            EXPECT_FALSE(app.pDebugger->IsDebugging());
            EXPECT_EQ(app.LastTouched(), nullptr);
            app.ExpectUnchanged(stage, c.szName);
            EXPECT_EQ(app.pHost->Device().nLiveShaders, 1);
        }
    }
}

TEST(ApplicationState, AStepThatCannotRunKeepsTheValuesShownBefore)
{
    Application app(ShaderUtils::ST_Compute, {0});
    ASSERT_TRUE(app.Start(DXXTest::SquaresComputeShader()));
    ASSERT_TRUE(app.pDebugger->Step());
    const CShaderDebuggerBuffer* pBefore = app.LastTouched();
    ASSERT_NE(pBefore, nullptr);
    const std::vector<unsigned char> before(static_cast<const unsigned char*>(pBefore->GetData()),
                                            static_cast<const unsigned char*>(pBefore->GetData()) +
                                                pBefore->GetSize());
    app.pHost->Device().failures.bReadBack = true;
    EXPECT_FALSE(app.pDebugger->Step());
    app.ExpectUnchanged(ShaderUtils::ST_Compute, "failed step");
    // The register the failed stop would have written has no value of that stop.
    VariableID id;
    id.type = VID_ByName;
    id.strName = "r1";
    EXPECT_NE(app.pDebugger->GetRegisterResultsBuffer(id), nullptr); // written at the stop before
    const CShaderDebuggerBuffer* pAfter = app.pDebugger->GetRegisterResultsBuffer(id);
    EXPECT_EQ(
        std::vector<unsigned char>(static_cast<const unsigned char*>(pAfter->GetData()),
                                   static_cast<const unsigned char*>(pAfter->GetData()) + pAfter->GetSize()),
        before);
}

} // namespace
