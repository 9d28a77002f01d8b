// What the analysis refuses, with the message a front end shows, and the spare registers it takes.
#include "DXXTestPrograms.h"
#include "RecordingHost.h"
#include "ShaderDebuggerDX11.h"
#include "ShaderDebuggerShaderDX11.h"

#include <gtest/gtest.h>

namespace
{

using namespace NEB_ShaderDebugger;
using DXXTest::Op;
using DXXTest::TempComponent;
using DXXTest::TempMask;

struct Debugger
{
    DXXTest::RecordingHost* pHost = new DXXTest::RecordingHost();
    std::unique_ptr<CShaderDebuggerHost> pOwner{pHost};
    CShaderDebuggerDX11* pDebugger = new CShaderDebuggerDX11(pHost);
    Debugger() { pHost->RegisterDebugger(pDebugger); }
};

DXXTest::Bytes PixelContainer(const DXXTest::Tokens& tokens, std::uint32_t nTokenCountDelta = 0)
{
    DXXTest::Bytes program = DXXTest::ProgramChunk("SHEX", DXXTest::PS_5_0, tokens);
    // The token-count word sits after the chunk header and the version token.
    program[12] = static_cast<std::uint8_t>(program[12] + nTokenCountDelta);
    return DXXTest::Container({DXXTest::SignatureChunk("ISGN", {}),
                               DXXTest::SignatureChunk("OSGN", {{"SV_Target", 0, 0, 0, 0xF}}), program});
}

const DXXTest::Tokens g_Declarations = {Op(101, 3), DXXTest::OutputMask(0xF), 0, Op(104, 2), 1};

DXXTest::Tokens With(std::initializer_list<std::uint32_t> body)
{
    DXXTest::Tokens tokens = g_Declarations;
    tokens.insert(tokens.end(), body);
    return tokens;
}

TEST(Analysis, ProgramsThePatchCannotFollowAreRefusedWithTheirMessage)
{
    struct Case
    {
        const char* szName;
        DXXTest::Bytes container;
        const char* szMessage;
    };
    const std::uint32_t movR0 = Op(54, 8);
    const Case cases[] = {
        {"no instruction", PixelContainer(g_Declarations), "Invalid shader."},
        {"cut short", PixelContainer(With({movR0, TempMask(0xF), 0, 0x4002, 0, 0, 0, 0, Op(62, 1)}), 1),
         "Invalid shader."},
        {"an if never closed",
         PixelContainer(With({Op(31, 3, DXXTest::TestNonZero), TempComponent(0), 0, Op(62, 1)})),
         "Invalid shader."},
        {"an endloop without its loop", PixelContainer(With({Op(22, 1), Op(62, 1)})), "Invalid shader."},
        {"no final return", PixelContainer(With({movR0, TempMask(0xF), 0, 0x4002, 0, 0, 0, 0})),
         "Invalid shader."},
        {"an opcode beyond the table", PixelContainer(With({Op(250, 1), Op(62, 1)})),
         "IL instruction Unknown OpCode is not yet supported."},
        {"a switch", PixelContainer(With({Op(76, 3), TempComponent(0), 0, Op(23, 1), Op(62, 1)})),
         "IL instruction switch is not yet supported."},
        {"a discard", PixelContainer(With({Op(13, 3, DXXTest::TestNonZero), TempComponent(0), 0, Op(62, 1)})),
         "IL instruction discard is not yet supported."},
        // mov o[r0.x + 0], r0: an output written through a relative index.
        {"a relatively indexed output",
         PixelContainer(With({Op(54, 6), 0x00102002 | (0xF << 4) | (2u << 22), TempComponent(0), 0,
                              0x00100E46, 0, Op(62, 1)})),
         "IL instruction mov is not yet supported."},
    };
    for (const Case& c : cases)
    {
        Debugger debugger;
        ShaderInfo info;
        debugger.pDebugger->GetShaderInfo(c.container.data(), c.container.size(), info);
        EXPECT_EQ(info.strDebugErrorAsm, c.szMessage) << c.szName;
        EXPECT_EQ(info.debugModes, 0u) << c.szName;
        ShaderUtils::ThreadID groups{};
        EXPECT_FALSE(debugger.pDebugger->StartDebugging(c.container.data(), c.container.size(), nullptr,
                                                        &groups, DM_Asm))
            << c.szName;
    }
}

// A group's threads each take an entry of the results targets: a group that the runtime would not run is
// refused before it sizes them.
TEST(Analysis, AComputeThreadGroupIsDebuggedOnlyWithinTheRuntimesLimits)
{
    struct Case
    {
        std::uint32_t group[3];
        bool bAccepted;
    };
    const Case cases[] = {{{1024, 1, 1}, true},  {{1, 1024, 1}, true},    {{16, 1, 64}, true},
                          {{1025, 1, 1}, false}, {{1, 1025, 1}, false},   {{1, 1, 65}, false},
                          {{32, 32, 2}, false},  {{2, 1, 2162689}, false}};
    for (const Case& c : cases)
    {
        const DXXTest::Bytes shader =
            DXXTest::ReductionComputeShader(c.group[0], c.group[1], c.group[2], false);
        Debugger debugger;
        ShaderInfo info;
        debugger.pDebugger->GetShaderInfo(shader.data(), shader.size(), info);
        EXPECT_EQ(info.debugModes != 0, c.bAccepted)
            << c.group[0] << " x " << c.group[1] << " x " << c.group[2];
        EXPECT_EQ(info.strDebugErrorAsm, c.bAccepted ? "" : "Invalid shader.");
    }
}

TEST(Analysis, AStrippedProgramsOwnTemporariesAreNotReused)
{
    // No statistics chunk: the temporaries come from dcl_temps 3.
    const DXXTest::Bytes container = PixelContainer({Op(101, 3), DXXTest::OutputMask(0xF), 0, Op(104, 2), 3,
                                                     Op(54, 5), TempMask(0xF), 2, 0x00100E46, 1, Op(62, 1)});
    Debugger debugger;
    CShaderDebuggerShaderDX11 object(debugger.pDebugger, container.data(), container.size());
    ASSERT_TRUE(object.IsShaderDebuggable(DM_Asm));
    EXPECT_EQ(object.GetTempRegisterCount(), 3u);
    EXPECT_EQ(object.GetOutputTempRegister(), 3u);
    EXPECT_EQ(object.GetExecMaskTempRegister(), 4u);
    // Output temp, mask temp, o0's replacement.
    EXPECT_EQ(object.GetPatchedTempRegisterCount(), 6u);
}

// A run captures a stop with two destinations with the other straight-line stops, each register once at its
// last write; when one of its two registers is written again before the run ends, that register's steps end
// with the later write, and the earlier one is not shown in its place.
TEST(Analysis, ARunCapturesBothDestinationsOfAStopAtTheirLastWrites)
{
    constexpr std::uint32_t r0XYZW = DXXTest::TempXYZW;
    // 0: mov r0, l(1, 2, 3, 4)   1: sincos r1, r2, r0   2: mov r<overwritten>, r0   3: mov r3, r1   4: ret
    auto program = [&](std::uint32_t nOverwritten)
    {
        return DXXTest::ComputeShader(DXXTest::ThreadIDX, 4,
                                      {Op(54, 8),
                                       TempMask(0xF),
                                       0,
                                       DXXTest::Imm4,
                                       1,
                                       2,
                                       3,
                                       4,
                                       Op(77, 7),
                                       TempMask(0xF),
                                       1,
                                       TempMask(0xF),
                                       2,
                                       r0XYZW,
                                       0,
                                       Op(54, 5),
                                       TempMask(0xF),
                                       nOverwritten,
                                       r0XYZW,
                                       0,
                                       Op(54, 5),
                                       TempMask(0xF),
                                       3,
                                       DXXTest::TempXYZW,
                                       1,
                                       Op(62, 1)});
    };
    struct Case
    {
        std::uint32_t nOverwritten;
        // Steps of r1 and r2 after the run, and the position of r2's last.
        std::size_t nStepsR1, nStepsR2;
        std::uint32_t nLastR2;
    };
    const Case cases[] = {{2, 1, 2, 2}, {1, 2, 1, 1}, {0, 1, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("r" + std::to_string(c.nOverwritten) + " written at 2");
        Debugger debugger;
        debugger.pHost->Device().BindApplicationShader(ShaderUtils::ST_Compute);
        const DXXTest::Bytes shader = program(c.nOverwritten);
        ShaderUtils::ThreadID groups{};
        groups.type = ShaderUtils::TID_3D;
        groups.x = groups.y = groups.z = groups.nSubResource = 1;
        ASSERT_TRUE(
            debugger.pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, &groups, DM_Asm));
        ASSERT_TRUE(debugger.pDebugger->Run());
        EXPECT_EQ(debugger.pDebugger->GetCurrentInstruction().m_nPos, 3u);
        const auto& results = debugger.pDebugger->GetResults();
        ASSERT_EQ(results.count("r1"), 1u);
        ASSERT_EQ(results.count("r2"), 1u);
        EXPECT_EQ(results.at("r1")->GetStepCount(), c.nStepsR1);
        EXPECT_EQ(results.at("r2")->GetStepCount(), c.nStepsR2);
        EXPECT_EQ(results.at("r1")->GetLastStep().m_nPos, c.nOverwritten == 1 ? 2u : 1u);
        EXPECT_EQ(results.at("r2")->GetLastStep().m_nPos, c.nLastR2);
        // Back over the stops, each register shows the step before.
        ASSERT_TRUE(debugger.pDebugger->Back());
        ASSERT_TRUE(debugger.pDebugger->Back());
        EXPECT_EQ(debugger.pDebugger->GetCurrentInstruction().m_nPos, 1u);
        EXPECT_EQ(results.at("r1")->GetStepCount(), 1u);
        EXPECT_EQ(results.at("r2")->GetStepCount(), 1u);
        EXPECT_EQ(results.at("r2")->GetLastStep().m_nPos, 1u);
    }
}

} // namespace
