// The patched programs: the exact tokens of a small pixel stop worked out by hand, and for every stop of
// the test programs a container that an independent compiler of the bytecode (vkd3d-compiler) accepts,
// whose blocks balance and whose registers are declared.
#include "ShaderUtils/DX10/D3D10ShaderObject.h"
#include "DXXTestPrograms.h"
#include "PatchedProgramChecks.h"
#include "RecordingHost.h"
#include "ShaderDebuggerDX10.h"
#include "ShaderDebuggerDX11.h"
#include "ShaderDebuggerInstructionDXX.h"
#include "ShaderDebuggerShaderDX10.h"
#include "ShaderDebuggerShaderDX11.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace NEB_ShaderDebugger;
using DXXTest::FloatBits;

struct Debugger
{
    DXXTest::RecordingHost* pHost = new DXXTest::RecordingHost();
    std::unique_ptr<CShaderDebuggerHost> pOwner{pHost};
    CShaderDebuggerDX11* pDebugger = new CShaderDebuggerDX11(pHost);
    Debugger() { pHost->RegisterDebugger(pDebugger); }
};

TEST(Patching, APixelStopIsTheProgramUpToItWithTheValueAndMaskWrittenOut)
{
    Debugger debugger;
    const DXXTest::Bytes shader = DXXTest::TwoMovPixelShader(DXXTest::PS_4_0);
    CShaderDebuggerShaderDX10 object(debugger.pDebugger, shader.data(), shader.size());
    ASSERT_TRUE(object.IsShaderDebuggable(DM_Asm));
    const std::uint32_t clears[] = {0x08000036, 0x001000F2, 0, 0x00004002, 0, 0, 0, 0};
    std::vector<std::uint32_t> expected = {0x52444853, 316,        0x00000040, 79, 0x03000065, 0x001020F2,
                                           0,          0x03000065, 0x001020F2, 1,  0x02000068, 4};
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        expected.insert(expected.end(), std::begin(clears), std::end(clears));
        expected[expected.size() - 6] = i;
    }
    const std::vector<std::uint32_t> position0 = {0x08000036,       0x001000F2,      0,
                                                  0x00004002,       FloatBits(1.0f), FloatBits(0.5f),
                                                  FloatBits(0.25f), FloatBits(1.0f)};
    expected.insert(expected.end(), position0.begin(), position0.end());
    const std::vector<std::uint32_t> tail = {
        0x05000036, 0x001000F2, 3,          0x00100E46, 0, // the stop, into o0's replacement r3
        0x05000036, 0x001000F2, 1,          0x00100E46, 3, // the value into r1
        0x08000036, 0x001000F2, 2,          0x00004002, 0x3F800000, 0x3F800000, 0x3F800000,
        0x3F800000, 0x05000036, 0x001020F2, 0,          0x00100E46, 1, // results target
        0x05000036, 0x001020F2, 1,          0x00100E46, 2,             // mask target
        0x0100003E};
    expected.insert(expected.end(), tail.begin(), tail.end());
    ASSERT_EQ(expected.size(), 81u);
    EXPECT_EQ(object.PatchProgramChunk(ProgramCounter(1), g_Reg_NULL), expected);
}

// A vertex stop: the program's own code to the stop and on to its return, its position written from the
// temporary that took it, the value and mask streamed out; the target is written once.
TEST(Patching, AVertexStopRunsTheWholeProgramAndStreamsValueMaskAndPosition)
{
    Debugger debugger;
    const DXXTest::Bytes shader = DXXTest::TwoMovVertexShader();
    CShaderDebuggerShaderDX10 object(debugger.pDebugger, shader.data(), shader.size());
    ASSERT_TRUE(object.IsShaderDebuggable(DM_Asm));
    // Temporaries: r1 the value, r2 the mask, r3 in place of o0; outputs: o0 position, o1 value, o2 mask.
    std::vector<std::uint32_t> expected = {0x52444853, 352,        0x00010040, 88, // header
                                           0x0300005F, 0x001010F2, 0,              // dcl_input v0
                                           0x04000067, 0x001020F2, 0,          1,  // o0, position
                                           0x03000065, 0x001020F2, 1,              // o1
                                           0x03000065, 0x001020F2, 2,              // o2
                                           0x02000068, 4};
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        expected.insert(expected.end(), {0x08000036, 0x001000F2, i, 0x00004002, 0, 0, 0, 0});
    }
    const std::vector<std::uint32_t> tail = {
        0x05000036, 0x001000F2, 0,          0x00101E46, 0, // the stop: mov r0, v0
        0x05000036, 0x001000F2, 1,          0x00100E46, 0, // the value into r1
        0x08000036, 0x001000F2, 2,          0x00004002, 0x3F800000, 0x3F800000, 0x3F800000,
        0x3F800000, 0x05000036, 0x001000F2, 3,          0x00100E46, 0, // the rest: mov o0, r0 into r3
        0x05000036, 0x001020F2, 1,          0x00100E46, 1,             // value
        0x05000036, 0x001020F2, 2,          0x00100E46, 2,             // mask
        0x05000036, 0x001020F2, 0,          0x00100E46, 3,             // position
        0x0100003E};
    expected.insert(expected.end(), tail.begin(), tail.end());
    ASSERT_EQ(expected.size(), 90u);
    EXPECT_EQ(object.PatchProgramChunk(ProgramCounter(0), g_Reg_NULL), expected);

    // The streamed signature has the second value's element too, although this program writes none: every
    // vertex program streams the same four outputs.
    ASSERT_FALSE(object.HasTwoDestInstructions());
    const std::unique_ptr<IBlob> pContainer = object.CreatePatchedContainer(ProgramCounter(0), g_Reg_NULL);
    ASSERT_NE(pContainer, nullptr);
    const D3D10ShaderObject patched(pContainer->GetBufferPointer(), pContainer->GetBufferSize());
    ASSERT_TRUE(patched.IsValid());
    struct Element
    {
        std::string strName;
        std::uint32_t nIndex, nRegister, nSystemValue;
    };
    const Element elements[] = {{"SV_Position", 0, 0, 1},
                                {"DBG_OUTPUT", 0, 1, 0},
                                {"DBG_EXEC_MASK", 0, 2, 0},
                                {"DBG_OUTPUT", 1, 3, 0}};
    ASSERT_EQ(patched.GetOutputSignatures().size(), std::size(elements));
    ASSERT_EQ(patched.GetOutputSemanticNames().size(), std::size(elements));
    for (std::size_t i = 0; i < std::size(elements); ++i)
    {
        const D3D10ShaderObject::D3D10_Signature& element = patched.GetOutputSignatures()[i];
        EXPECT_EQ(patched.GetOutputSemanticNames()[i], elements[i].strName) << i;
        EXPECT_EQ(element.dwSemanticIndex, elements[i].nIndex) << i;
        EXPECT_EQ(element.dwRegister, elements[i].nRegister) << i;
        EXPECT_EQ(element.dwSystemValueType, elements[i].nSystemValue) << i;
        EXPECT_EQ(element.nMask, 0xF) << i;
    }
}

TEST(Patching, EveryStopGivesAProgramThatAnIndependentCompilerAccepts)
{
    struct Case
    {
        const char* szName;
        DXXTest::Bytes shader;
    };
    const Case cases[] = {{"squares", DXXTest::SquaresComputeShader()},
                          {"loop", DXXTest::LoopComputeShader()},
                          {"branches in a loop", DXXTest::BranchLoopComputeShader()},
                          {"early return", DXXTest::EarlyReturnComputeShader()},
                          {"reduction", DXXTest::ReductionComputeShader(2, 2, 2, false)},
                          {"stripped reduction", DXXTest::ReductionComputeShader(4, 2, 1, true)},
                          {"pixel", DXXTest::TwoMovPixelShader(DXXTest::PS_5_0)},
                          {"pixel position", DXXTest::PositionPixelShader()},
                          {"vertex loop", DXXTest::LoopVertexShader()},
                          {"vertex moves", DXXTest::TwoMovVertexShader()}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        ASSERT_TRUE(DXXTest::CompilerAccepts(c.shader)) << "the unpatched program";
        Debugger debugger;
        CShaderDebuggerShaderDX11 object(debugger.pDebugger, c.shader.data(), c.shader.size());
        ASSERT_TRUE(object.IsShaderDebuggable(DM_Asm));
        for (const ProgramCounter& pc : DXXTest::StopsOf(object))
        {
            EXPECT_EQ(DXXTest::PatchFault(object, pc, g_Reg_NULL), "") << "stop " << pc.m_nPos;
        }
        for (const auto& [id, mask] : object.GetInputRegisters())
        {
            EXPECT_EQ(DXXTest::PatchFault(object, g_PC_NULL, Register(id, mask)), "") << "input capture";
        }
    }
}

} // namespace
