// The patched programs: the exact tokens of a small pixel stop worked out by hand, and for every stop of
// the test programs a container that an independent compiler of the bytecode (vkd3d-compiler) accepts,
// whose blocks balance and whose registers are declared; and for vertex programs, a position computed as the
// program computes it.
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

#include <algorithm>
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

// A vertex stop: the program's own code to the stop and on to its return, its position written straight to
// the position output, the value and mask streamed out; the target is written once.
TEST(Patching, AVertexStopRunsTheWholeProgramAndStreamsValueMaskAndPosition)
{
    Debugger debugger;
    const DXXTest::Bytes shader = DXXTest::TwoMovVertexShader();
    CShaderDebuggerShaderDX10 object(debugger.pDebugger, shader.data(), shader.size());
    ASSERT_TRUE(object.IsShaderDebuggable(DM_Asm));
    // Temporaries: r1 the value, r2 the mask, r3 in place of o0; outputs: o0 position, o1 value, o2 mask.
    std::vector<std::uint32_t> expected = {0x52444853, 332,        0x00010040, 83, // header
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
        0x3F800000, 0x05000036, 0x001020F2, 0,          0x00100E46, 0, // the rest: mov o0, r0
        0x05000036, 0x001020F2, 1,          0x00100E46, 1,             // value
        0x05000036, 0x001020F2, 2,          0x00100E46, 2,             // mask
        0x0100003E};
    expected.insert(expected.end(), tail.begin(), tail.end());
    ASSERT_EQ(expected.size(), 85u);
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

using DXXTest::Op;
using DXXTest::OutputMask;
using DXXTest::TempMask;
using DXXTest::TempXYZW;
constexpr std::uint32_t InputXYZW = 0x00101E46; // v#.xyzw as a source
constexpr std::uint32_t InputXYXX = 0x00101046; // v#.xyxx
constexpr std::uint32_t InputX = 0x0010100A;    // v#.x
constexpr std::uint32_t TempXYXX = 0x00100046;  // r#.xyxx
constexpr std::uint32_t TempXXXX = 0x00100006;  // r#.xxxx
constexpr std::uint32_t NullDest = 0x0000D000;  // the null register as a destination

// A vertex program over v0 whose texture coordinate is o0 and whose position is o1, so that the patched
// position output (o0) is not the program's: dcl_input v0; dcl_output o0; dcl_output_siv o1, position;
// dcl_temps 1; then `body`.
DXXTest::Bytes PositionAtO1VertexShader(const DXXTest::Tokens& body)
{
    DXXTest::Tokens tokens = {Op(95, 3),  0x001010F2,      0, Op(101, 3), OutputMask(0xF), 0,
                              Op(103, 4), OutputMask(0xF), 1, 1,          Op(104, 2),      1};
    tokens.insert(tokens.end(), body.begin(), body.end());
    return DXXTest::Container(
        {DXXTest::EmptyResourceDefinitions(0xFFFE0400),
         DXXTest::SignatureChunk("ISGN", {{"POSITION", 0, 0, 0, 0xF}}),
         DXXTest::SignatureChunk("OSGN", {{"TEXCOORD", 0, 0, 0, 0xF}, {"SV_Position", 0, 1, 1, 0xF}}),
         DXXTest::ProgramChunk("SHDR", DXXTest::VS_4_0, tokens)});
}

// 0: mov r0, v0   1: add r0, r0, l(1, 1, 1, 1)   2: mov o1, r0   3: mov o0.xy, r0.xyxx   4: ret
DXXTest::Bytes SelfReadingVertexShader()
{
    return PositionAtO1VertexShader({Op(54, 5),
                                     TempMask(0xF),
                                     0,
                                     InputXYZW,
                                     0,
                                     Op(0, 10),
                                     TempMask(0xF),
                                     0,
                                     TempXYZW,
                                     0,
                                     DXXTest::Imm4,
                                     FloatBits(1.0f),
                                     FloatBits(1.0f),
                                     FloatBits(1.0f),
                                     FloatBits(1.0f),
                                     Op(54, 5),
                                     OutputMask(0xF),
                                     1,
                                     TempXYZW,
                                     0,
                                     Op(54, 5),
                                     OutputMask(0x3),
                                     0,
                                     TempXYXX,
                                     0,
                                     Op(62, 1)});
}

// 0: mov r0, v0   1: sincos r0, o1, r0 (the sine kept, the cosine the position)   2: mov o0, r0   3: ret
DXXTest::Bytes SinCosPositionVertexShader()
{
    return PositionAtO1VertexShader({Op(54, 5), TempMask(0xF), 0, InputXYZW, 0, Op(77, 7), TempMask(0xF), 0,
                                     OutputMask(0xF), 1, TempXYZW, 0, Op(54, 5), OutputMask(0xF), 0, TempXYZW,
                                     0, Op(62, 1)});
}

// The position written in parts on either side of a branch that returns early:
// 0: mov o1.xy, v0.xyxx   1: lt r0.x, v0.x, l(0)   2: if_nz r0.x   3: mov o1.zw, l(0, 0, 0, 1.0)   4: ret
// 5: endif   6: mov o1.zw, r0.xxxx   7: mov o0, v0   8: ret
DXXTest::Bytes PartsAndReturnVertexShader()
{
    return PositionAtO1VertexShader({Op(54, 5),
                                     OutputMask(0x3),
                                     1,
                                     InputXYXX,
                                     0,
                                     Op(49, 7),
                                     TempMask(0x1),
                                     0,
                                     InputX,
                                     0,
                                     DXXTest::Imm1,
                                     0,
                                     Op(31, 3, DXXTest::TestNonZero),
                                     DXXTest::TempComponent(0),
                                     0,
                                     Op(54, 8),
                                     OutputMask(0xC),
                                     1,
                                     DXXTest::Imm4,
                                     0,
                                     0,
                                     0,
                                     FloatBits(1.0f),
                                     Op(62, 1),
                                     Op(21, 1),
                                     Op(54, 5),
                                     OutputMask(0xC),
                                     1,
                                     TempXXXX,
                                     0,
                                     Op(54, 5),
                                     OutputMask(0xF),
                                     0,
                                     InputXYZW,
                                     0,
                                     Op(62, 1)});
}

// A loop whose body writes the texture coordinate in two parts, the first of them the stop:
// 0: mov r0.x, l(0)   1: loop   2: mov o0.x, r0.x   3: mov o0.y, r0.x   4: iadd r0.x, r0.x, l(1)
// 5: ige r0.y, r0.x, l(3)   6: breakc_nz r0.y   7: endloop   8: mov o1, l(0, 0, 0, 1.0)   9: ret
DXXTest::Bytes LoopOutputVertexShader()
{
    // clang-format off
    return PositionAtO1VertexShader({
        Op(54, 5), TempMask(0x1), 0, DXXTest::Imm1, 0,
        Op(48, 1),
        Op(54, 5), OutputMask(0x1), 0, DXXTest::TempComponent(0), 0,
        Op(54, 5), OutputMask(0x2), 0, DXXTest::TempComponent(0), 0,
        Op(30, 7), TempMask(0x1), 0, DXXTest::TempComponent(0), 0, DXXTest::Imm1, 1,
        Op(33, 7), TempMask(0x2), 0, DXXTest::TempComponent(0), 0, DXXTest::Imm1, 3,
        Op(3, 3, DXXTest::TestNonZero), DXXTest::TempComponent(1), 0,
        Op(22, 1),
        Op(54, 8), OutputMask(0xF), 1, DXXTest::Imm4, 0, 0, 0, FloatBits(1.0f),
        Op(62, 1)});
    // clang-format on
}

bool Contains(const std::vector<std::uint32_t>& chunk, const std::vector<std::uint32_t>& tokens)
{
    return std::search(chunk.begin(), chunk.end(), tokens.begin(), tokens.end()) != chunk.end();
}

// A vertex stop in a loop's second pass: the rest of the loop also precedes the stop, in the loop's next
// pass, so its write of o0.y still reaches o0's replacement (r3), where the stop's whole register is read;
// outside the loop only the position is written, at the position output o0, and the texture coordinate
// never reaches it.
TEST(Patching, TheRestOfALoopAroundAVertexStopKeepsTheOutputsItWrites)
{
    Debugger debugger;
    const DXXTest::Bytes shader = LoopOutputVertexShader();
    CShaderDebuggerShaderDX10 object(debugger.pDebugger, shader.data(), shader.size());
    ASSERT_TRUE(object.IsShaderDebuggable(DM_Asm));
    ProgramCounter pc(2);
    pc.AddLoop(1, 7);
    pc.m_LoopStack.back().nLoopIteration = 1;
    const std::vector<std::uint32_t> chunk = object.PatchProgramChunk(pc, g_Reg_NULL);
    const std::vector<std::uint32_t> stop = {0x05000036, TempMask(0x1), 3, 0x0010000A, 0};
    const std::vector<std::uint32_t> rest = {0x05000036, TempMask(0x2), 3, 0x0010000A, 0};
    const std::vector<std::uint32_t> position = {0x08000036, OutputMask(0xF), 0, 0x00004002, 0, 0,
                                                 0,          FloatBits(1.0f)};
    const auto itStop = std::search(chunk.begin(), chunk.end(), stop.begin(), stop.end());
    ASSERT_NE(itStop, chunk.end()) << "the stop, into o0's replacement";
    EXPECT_NE(std::search(itStop, chunk.end(), rest.begin(), rest.end()), chunk.end())
        << "o0.y after the stop";
    EXPECT_TRUE(Contains(chunk, position));
    for (const std::uint32_t mask : {0x1u, 0x2u})
    {
        EXPECT_FALSE(Contains(chunk, {0x05000036, OutputMask(mask), 0, 0x0010000A, 0}))
            << "the texture coordinate written to the position output";
    }
}

// What the copy of a vertex program for its position makes of an instruction (position o1, patched
// position o0): the position moves, the program's other outputs become the null register.
TEST(Patching, TheCopyForThePositionSendsThePositionToItsOutputAndDropsTheOtherOutputs)
{
    struct Access : CShaderDebuggerShaderDX10
    {
        using CShaderDebuggerShaderDX10::CShaderDebuggerShaderDX10;
        using CShaderDebuggerShaderDXX::RedirectOutputWrites;
    };
    struct Case
    {
        const char* szName;
        std::vector<std::uint32_t> instruction;
        std::vector<std::uint32_t> expected;
        bool bWritten;
    };
    const Case cases[] = {
        {"position, part of it",
         {0x05000036, OutputMask(0x3), 1, TempXYXX, 0},
         {0x05000036, OutputMask(0x3), 0, TempXYXX, 0},
         true},
        {"another output",
         {0x05000036, OutputMask(0xF), 0, TempXYZW, 0},
         {0x04000036, NullDest, TempXYZW, 0},
         false},
        {"a temporary",
         {0x05000036, TempMask(0x1), 0, InputX, 0},
         {0x05000036, TempMask(0x1), 0, InputX, 0},
         true},
        {"a temporary and the position",
         {0x0700004D, TempMask(0x1), 0, OutputMask(0x2), 1, 0x0010000A, 0},
         {0x0700004D, TempMask(0x1), 0, OutputMask(0x2), 0, 0x0010000A, 0},
         true},
        {"the position second, another output first",
         {0x0700004D, OutputMask(0x1), 0, OutputMask(0xF), 1, TempXYZW, 0},
         {0x0600004D, NullDest, OutputMask(0xF), 0, TempXYZW, 0},
         true},
        {"null and another output",
         {0x0600004D, NullDest, OutputMask(0xF), 0, TempXYZW, 0},
         {0x0500004D, NullDest, NullDest, TempXYZW, 0},
         true},
        {"two other outputs",
         {0x0700004D, OutputMask(0x1), 0, OutputMask(0x2), 0, TempXYZW, 0},
         {0x0500004D, NullDest, NullDest, TempXYZW, 0},
         false},
        {"no destination", {0x0100003A}, {0x0100003A}, true},
        {"a return", {0x0100003E}, {0x0100003E}, true},
    };
    Debugger debugger;
    const DXXTest::Bytes shader = SinCosPositionVertexShader();
    Access object(debugger.pDebugger, shader.data(), shader.size());
    ASSERT_TRUE(object.IsShaderDebuggable(DM_Asm));
    ASSERT_EQ(object.GetPatchedPositionRegister(), 0u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        DXXInputTokenStream in(debugger.pDebugger, c.instruction.data(), c.instruction.size());
        CShaderDebuggerInstructionDXX instruction(debugger.pDebugger);
        ASSERT_TRUE(instruction.ReadInstruction(in));
        EXPECT_EQ(object.RedirectOutputWrites(instruction), c.bWritten);
        EXPECT_EQ(std::vector<std::uint32_t>(instruction.GetTokens(),
                                             instruction.GetTokens() + instruction.GetLength()),
                  c.expected);
    }
}

// A stop that reads what it writes, in a vertex program that computes its position after it: the stop runs
// once, so the position is v0 + 1 and not v0 + 2; the texture coordinate is not written.
TEST(Patching, AVertexStopRunsOnceAndThePositionFollowsIt)
{
    Debugger debugger;
    const DXXTest::Bytes shader = SelfReadingVertexShader();
    CShaderDebuggerShaderDX10 object(debugger.pDebugger, shader.data(), shader.size());
    ASSERT_TRUE(object.IsShaderDebuggable(DM_Asm));
    // Temporaries: r1 the value, r2 the mask, r3 and r4 in place of o0 and o1. Outputs: o0 position, o1
    // value, o2 mask.
    const std::vector<std::uint32_t> chunk = object.PatchProgramChunk(ProgramCounter(1), g_Reg_NULL);
    const std::vector<std::uint32_t> tail = {
        0x05000036, TempMask(0xF),   0, InputXYZW,  0, // mov r0, v0
        0x0A000000, TempMask(0xF),   0, TempXYZW,   0,          0x00004002, 0x3F800000, 0x3F800000,
        0x3F800000,
        0x3F800000,                                    // the stop
        0x05000036, TempMask(0xF),   1, TempXYZW,   0, // its value
        0x08000036, TempMask(0xF),   2, 0x00004002, 0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000,
        0x05000036, OutputMask(0xF), 0, TempXYZW,   0, // the position
        0x05000036, OutputMask(0xF), 1, TempXYZW,   1, // value
        0x05000036, OutputMask(0xF), 2, TempXYZW,   2, // mask
        0x0100003E};
    ASSERT_GE(chunk.size(), tail.size());
    EXPECT_EQ(std::vector<std::uint32_t>(chunk.end() - tail.size(), chunk.end()), tail);
    EXPECT_EQ(chunk.size(), 4 + 3 + 4 + 3 + 3 + 2 + 5 * 8 + tail.size()) << "nothing else is written";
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
                          {"vertex moves", DXXTest::TwoMovVertexShader()},
                          {"vertex stop reading itself", SelfReadingVertexShader()},
                          {"vertex sincos into the position", SinCosPositionVertexShader()},
                          {"vertex position in parts", PartsAndReturnVertexShader()},
                          {"vertex outputs in a loop", LoopOutputVertexShader()}};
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
            if (object.GetShaderType() == ShaderUtils::ST_Vertex)
            {
                EXPECT_EQ(DXXTest::PositionFault(object, pc, g_Reg_NULL), "") << "stop " << pc.m_nPos;
            }
        }
        for (const auto& [id, mask] : object.GetInputRegisters())
        {
            EXPECT_EQ(DXXTest::PatchFault(object, g_PC_NULL, Register(id, mask)), "") << "input capture";
            if (object.GetShaderType() == ShaderUtils::ST_Vertex)
            {
                EXPECT_EQ(DXXTest::PositionFault(object, g_PC_NULL, Register(id, mask)), "")
                    << "input capture";
            }
        }
    }
}

} // namespace
