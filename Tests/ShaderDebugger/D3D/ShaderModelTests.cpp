// What the shader object's analysis records of a program: the pixel outputs it declares, how many
// temporaries a patch may still take, and the display mode that a container's debug information chooses.
#include "DXXTestPrograms.h"
#include "RecordingHost.h"
#include "ShaderDebuggerDX11.h"
#include "ShaderDebuggerMessages.h"
#include "ShaderDebuggerShaderDX10.h"
#include "ShaderDebuggerShaderDX11.h"
#include "SourceModeShader.h"

#include <gtest/gtest.h>

namespace
{

using namespace NEB_ShaderDebugger;
using DXXTest::Op;

struct Debugger
{
    DXXTest::RecordingHost* pHost = new DXXTest::RecordingHost();
    std::unique_ptr<CShaderDebuggerHost> pOwner{pHost};
    CShaderDebuggerDX11* pDebugger = new CShaderDebuggerDX11(pHost);
    Debugger() { pHost->RegisterDebugger(pDebugger); }
};

DXXTest::Bytes PixelContainer(const DXXTest::Tokens& tokens)
{
    return DXXTest::Container({DXXTest::SignatureChunk("ISGN", {}),
                               DXXTest::SignatureChunk("OSGN", {{"SV_Target", 0, 0, 0, 0xF}}),
                               DXXTest::ProgramChunk("SHDR", DXXTest::PS_4_0, tokens)});
}

// Operand tokens of the depth output (type 12) and the coverage-mask output (type 15): one component, no
// index.
constexpr std::uint32_t OutputDepth = 0x0000C001;
constexpr std::uint32_t OutputCoverageMask = 0x0000F001;

TEST(ShaderModel, APixelProgramsDeclaredOutputsAreInItsShaderInfo)
{
    struct Case
    {
        const char* szName;
        DXXTest::Tokens declarations;
        bool bColor, bDepth, bCoverageMask;
    };
    const DXXTest::Tokens color = {Op(101, 3), DXXTest::OutputMask(0xF), 0};
    const DXXTest::Tokens depth = {Op(101, 2), OutputDepth};
    const DXXTest::Tokens mask = {Op(101, 2), OutputCoverageMask};
    auto join = [](std::initializer_list<DXXTest::Tokens> parts)
    {
        DXXTest::Tokens tokens;
        for (const DXXTest::Tokens& part : parts)
        {
            tokens.insert(tokens.end(), part.begin(), part.end());
        }
        return tokens;
    };
    const Case cases[] = {
        {"colour only", color, true, false, false},
        {"depth only", depth, false, true, false},
        {"colour, depth and coverage mask", join({color, depth, mask}), true, true, true},
        {"coverage mask only", mask, false, false, true},
    };
    for (const Case& c : cases)
    {
        // mov r0.xyzw, l(0, 0, 0, 0); ret
        const DXXTest::Tokens tokens = join(
            {c.declarations,
             {Op(104, 2), 1, Op(54, 8), DXXTest::TempMask(0xF), 0, DXXTest::Imm4, 0, 0, 0, 0, Op(62, 1)}});
        const DXXTest::Bytes container = PixelContainer(tokens);
        Debugger debugger;
        ShaderInfo info;
        ASSERT_TRUE(debugger.pDebugger->GetShaderInfo(container.data(), container.size(), info)) << c.szName;
        ASSERT_NE(info.debugModes & DM_Asm, 0u) << c.szName << ": " << info.strDebugErrorAsm;
        EXPECT_EQ(info.PS.bOutputsColor, c.bColor) << c.szName;
        EXPECT_EQ(info.PS.bOutputsDepth, c.bDepth) << c.szName;
        EXPECT_EQ(info.PS.bOutputsCoverageMask, c.bCoverageMask) << c.szName;
    }
}

// The program's own temporaries T, then per patch the traced value, its second destination when an
// instruction has two, the execution mask and one replacement per declared output: a shader is refused
// only when that sum exceeds the 4096 temporaries a program may declare.
TEST(ShaderModel, AShaderIsRefusedForTemporariesOnlyWhenItsPatchDoesNotFit)
{
    struct Case
    {
        std::uint32_t nTemps;
        bool bTwoDestinations;
        std::uint32_t nPatchedTemps; // 0: refused
    };
    const Case cases[] = {
        {4093, false, 4096},                          // T + value + mask + o0
        {4094, false, 0},    {4092, true, 4096},      // T + value + second value + mask + o0
        {4093, true, 0},     {0xFFFFFFFFu, false, 0}, // a count that would wrap if added to
    };
    for (const Case& c : cases)
    {
        DXXTest::Tokens tokens = {Op(101, 3), DXXTest::OutputMask(0xF), 0, Op(104, 2), c.nTemps};
        if (c.bTwoDestinations)
        {
            // sincos r0.x, r1.x, r2.x
            tokens.insert(tokens.end(), {Op(77, 7), DXXTest::TempMask(0x1), 0, DXXTest::TempMask(0x1), 1,
                                         DXXTest::TempComponent(0), 2});
        }
        // mov o0.xyzw, r0.xyzw; ret
        tokens.insert(tokens.end(),
                      {Op(54, 5), DXXTest::OutputMask(0xF), 0, DXXTest::TempXYZW, 0, Op(62, 1)});
        const DXXTest::Bytes container = PixelContainer(tokens);
        Debugger debugger;
        CShaderDebuggerShaderDX10 object(debugger.pDebugger, container.data(), container.size());
        ShaderInfo info;
        object.GetShaderInfo(info);
        const std::string strCase = std::to_string(c.nTemps) + (c.bTwoDestinations ? " with sincos" : "");
        if (c.nPatchedTemps == 0)
        {
            EXPECT_FALSE(object.IsShaderDebuggable(DM_Asm)) << strCase;
            EXPECT_EQ(info.strDebugErrorAsm, ES_CanNotDebug_InsufficientFreeTempRegisters) << strCase;
            continue;
        }
        ASSERT_TRUE(object.IsShaderDebuggable(DM_Asm)) << strCase << ": " << info.strDebugErrorAsm;
        EXPECT_EQ(object.GetPatchedTempRegisterCount(), c.nPatchedTemps) << strCase;
        // The patch of the last stop declares exactly that many: dcl_temps follows the two output
        // declarations (three tokens each, one more declaration with a second value) after the chunk's
        // tag, size, version and length.
        const std::vector<std::uint32_t> chunk = object.PatchProgramChunk(ProgramCounter(1), g_Reg_NULL);
        const std::size_t nDclTemps = 4 + 3 * (c.bTwoDestinations ? 3 : 2);
        ASSERT_GT(chunk.size(), nDclTemps + 1) << strCase;
        EXPECT_EQ(chunk[nDclTemps], Op(104, 2)) << strCase;
        EXPECT_EQ(chunk[nDclTemps + 1], c.nPatchedTemps) << strCase;
    }
}

TEST(ShaderModel, AcceptedDebugInformationShowsTheShaderBySourceLine)
{
    Debugger debugger;
    const DXXTest::Bytes withSource = SourceModeTest::Shader();
    CShaderDebuggerShaderDX11 sourceShader(debugger.pDebugger, withSource.data(), withSource.size());
    ASSERT_TRUE(sourceShader.IsShaderDebuggable(DM_Source));
    EXPECT_EQ(sourceShader.GetMode(), DM_Source);

    // Debug information that does not describe the program leaves the shader in assembly.
    const DXXTest::Bytes refused =
        SourceModeTest::Shader([](ContainerFixture::DebugInfo& info) { info.instructions.pop_back(); });
    CShaderDebuggerShaderDX11 refusedShader(debugger.pDebugger, refused.data(), refused.size());
    ASSERT_FALSE(refusedShader.IsShaderDebuggable(DM_Source));
    EXPECT_EQ(refusedShader.GetMode(), DM_Asm);

    const DXXTest::Bytes plain = DXXTest::TwoMovPixelShader();
    CShaderDebuggerShaderDX10 plainShader(debugger.pDebugger, plain.data(), plain.size());
    EXPECT_EQ(plainShader.GetMode(), DM_Asm);

    // The text of the current kind follows the debugger, which shows nothing yet: the disassembly, which
    // this host cannot give, and not the source.
    std::string strText = "unchanged";
    EXPECT_FALSE(sourceShader.GetShaderText(strText, DM_Current));
    EXPECT_EQ(strText, "");
    ASSERT_TRUE(sourceShader.GetShaderText(strText, DM_Source));
    EXPECT_NE(strText, "");
}

// The variables a stop writes come from the records of the line being run: the first line's first
// instruction writes a, and nothing of that line is written by an instruction of another line.
TEST(ShaderModel, AStopsVariablesAreTheRecordsOfItsLineThatItWrites)
{
    Debugger debugger;
    debugger.pHost->Device().BindApplicationShader(ShaderUtils::ST_Pixel);
    const DXXTest::Bytes shader = SourceModeTest::Shader();
    ASSERT_TRUE(
        debugger.pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, nullptr, DM_Source));
    const CShaderDebuggerShaderDXX* pShader =
        static_cast<const CShaderDebuggerDXX*>(debugger.pDebugger)->GetCurrentShader();
    ASSERT_NE(pShader, nullptr);
    VariableRegisterList vars = {CVariableRegisterMapping()};
    pShader->GetVariablesAtInstruction(vars, ProgramCounter(0));
    ASSERT_EQ(vars.size(), 1u);
    EXPECT_EQ(vars[0].GetName(), "a");
    pShader->GetVariablesAtInstruction(vars, ProgramCounter(1));
    EXPECT_TRUE(vars.empty());
    debugger.pDebugger->EndDebugging(false);
}

TEST(ShaderModel, AnUnknownModeIsKeptAsUnknownAndTheCurrentModeChangesNothing)
{
    Debugger debugger;
    const DXXTest::Bytes withSource = SourceModeTest::Shader();
    CShaderDebuggerShaderDX11 shader(debugger.pDebugger, withSource.data(), withSource.size());
    ASSERT_EQ(shader.GetMode(), DM_Source);
    EXPECT_TRUE(shader.SetMode(DM_Current));
    EXPECT_EQ(shader.GetMode(), DM_Source);
    EXPECT_FALSE(shader.SetMode(static_cast<Mode>(3)));
    EXPECT_EQ(shader.GetMode(), DM_Unknown);
    EXPECT_TRUE(shader.SetMode(DM_Mixed));
    EXPECT_EQ(shader.GetMode(), DM_Mixed);
    EXPECT_TRUE(shader.SetMode(DM_Asm));
    EXPECT_EQ(shader.GetMode(), DM_Asm);
}

} // namespace
