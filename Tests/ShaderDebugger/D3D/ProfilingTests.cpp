// Profiles of pixel and compute programs: the counting program of every test program is one that an
// independent compiler accepts, ends at the program's return outside every block and has one counter per
// instruction before it; a profile puts back every binding and shader, and a host that fails, a stage that
// is not profiled or a debug run going on give false, and no counts unless a replay ran and its counters
// came back whole.
#include "DXXTestPrograms.h"
#include "PatchedProgramChecks.h"
#include "RecordingHost.h"
#include "ShaderDebuggerDX11.h"
#include "ShaderDebuggerMessages.h"
#include "ShaderDebuggerShaderDX11.h"

#include <gtest/gtest.h>

namespace
{

using namespace NEB_ShaderDebugger;

struct Profiler
{
    DXXTest::RecordingHost* pHost = new DXXTest::RecordingHost();
    std::unique_ptr<CShaderDebuggerHost> pOwner{pHost};
    CShaderDebuggerDX11* pDebugger = new CShaderDebuggerDX11(pHost);
    const DXXTest::FakeShader* pShader = nullptr;
    DXXTest::Bindings initial;

    explicit Profiler(ShaderUtils::ShaderType stage)
    {
        pHost->RegisterDebugger(pDebugger);
        pShader = pHost->Device().BindApplicationShader(stage);
        // The application's targets or views at slots 0 to 2.
        for (unsigned slot = 0; slot < 3; ++slot)
        {
            pHost->Device().bindings[{stage, slot}] = 1 + static_cast<int>(slot);
        }
        initial = pHost->Device().bindings;
    }

    bool Profile(const DXXTest::Bytes& shader, ProfileResults& results)
    {
        ShaderUtils::ThreadID groups{};
        groups.type = ShaderUtils::TID_3D;
        groups.x = groups.y = groups.z = groups.nSubResource = 1;
        return pDebugger->Profile(shader.data(), shader.size(), results, nullptr, &groups, DM_Asm);
    }

    void ExpectUnchanged(ShaderUtils::ShaderType stage)
    {
        EXPECT_EQ(pHost->Device().bindings, initial);
        EXPECT_EQ(pHost->Device().BoundShader(stage), pShader);
        EXPECT_EQ(pHost->Device().nLiveShaders, 1); // the counting program was released
    }
};

TEST(Profiling, EveryCountingProgramIsOneThatAnIndependentCompilerAccepts)
{
    // Counters: one per executable instruction before the return outside every block (see the programs).
    struct Case
    {
        const char* szName;
        DXXTest::Bytes shader;
        std::uint32_t nCounters;
    };
    const Case cases[] = {{"squares", DXXTest::SquaresComputeShader(), 6},
                          {"branches in a loop", DXXTest::BranchLoopComputeShader(), 13},
                          {"early return", DXXTest::EarlyReturnComputeShader(), 6},
                          {"stripped reduction", DXXTest::ReductionComputeShader(4, 2, 1, true), 15},
                          {"pixel position", DXXTest::PositionPixelShader(), 4},
                          {"pixel, shader model 5", DXXTest::TwoMovPixelShader(DXXTest::PS_5_0), 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        Profiler profiler(ShaderUtils::ST_Compute);
        CShaderDebuggerShaderDX11 object(profiler.pDebugger, c.shader.data(), c.shader.size());
        ASSERT_TRUE(object.IsProfilingSupported(DM_Asm));
        EXPECT_FALSE(object.IsProfilingSupported(DM_Source)); // only assembly positions are counted
        std::uint32_t nCounters = 0;
        const std::vector<std::uint32_t> chunk = object.PatchProfilingChunk(nCounters);
        EXPECT_EQ(nCounters, c.nCounters);
        EXPECT_EQ(DXXTest::CheckStructure(chunk), "");
        const std::unique_ptr<IBlob> pContainer = object.CreateProfilingContainer(nCounters);
        ASSERT_NE(pContainer, nullptr);
        const auto* p = static_cast<const std::uint8_t*>(pContainer->GetBufferPointer());
        EXPECT_TRUE(DXXTest::CompilerAccepts({p, p + pContainer->GetBufferSize()}));
    }
}

TEST(Profiling, AProfilePutsBackEveryBindingAndOnlyCountersReadBackWholeAreGiven)
{
    struct Case
    {
        const char* szName;
        DXXTest::Failures failures;
        bool bProfiled;
        bool bCounts;
    };
    // A failed replay gives the counters read back after it, with false.
    const Case cases[] = {{"host works", {}, true, true},
                          {"replay fails", {.bExecute = true}, false, true},
                          {"read-back fails", {.bReadBack = true}, false, false},
                          {"read-back is short", {.bShortReadBack = true}, false, false},
                          {"counting program cannot be created", {.bCreateShader = true}, false, false},
                          {"counters cannot be created", {.bCreateBuffer = true}, false, false}};
    struct Program
    {
        DXXTest::Bytes shader;
        ShaderUtils::ShaderType stage;
        std::uint32_t nCounters;
    };
    const Program programs[] = {{DXXTest::BranchLoopComputeShader(), ShaderUtils::ST_Compute, 13},
                                {DXXTest::PositionPixelShader(), ShaderUtils::ST_Pixel, 4}};
    for (const auto& [shader, stage, nCounters] : programs)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.szName);
            Profiler profiler(stage);
            profiler.pHost->Device().failures = c.failures;
            ProfileResults results{{99, 99}};
            EXPECT_EQ(profiler.Profile(shader, results), c.bProfiled);
            // The recording host reads every counter back as 0x40404040.
            EXPECT_EQ(results.size(), c.bCounts ? nCounters : 0u);
            if (c.bCounts)
            {
                EXPECT_EQ(results.begin()->first, 0u);
                EXPECT_EQ(results.begin()->second, 0x40404040u);
            }
            profiler.ExpectUnchanged(stage);
            EXPECT_FALSE(profiler.pDebugger->IsDebugging());
        }
    }
}

TEST(Profiling, AVertexProgramOrADebugRunGoingOnIsNotProfiled)
{
    Profiler vertex(ShaderUtils::ST_Vertex);
    ProfileResults results{{1, 1}};
    EXPECT_FALSE(vertex.Profile(DXXTest::TwoMovVertexShader(), results));
    EXPECT_TRUE(results.empty());
    EXPECT_NE(vertex.pHost->log.find(ES_CanNotProfile_VertexShader), std::string::npos) << vertex.pHost->log;
    vertex.ExpectUnchanged(ShaderUtils::ST_Vertex);

    Profiler compute(ShaderUtils::ST_Compute);
    const DXXTest::Bytes shader = DXXTest::SquaresComputeShader();
    ShaderUtils::ThreadID groups{};
    groups.type = ShaderUtils::TID_3D;
    groups.x = groups.y = groups.z = groups.nSubResource = 1;
    ASSERT_TRUE(compute.pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, &groups, DM_Asm));
    results = {{1, 1}};
    const int nExecutions = compute.pHost->Device().nExecutions;
    EXPECT_FALSE(compute.Profile(shader, results));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(compute.pHost->Device().nExecutions, nExecutions);
    EXPECT_TRUE(compute.pDebugger->IsDebugging());
}

} // namespace
