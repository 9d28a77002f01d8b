// Decoding Direct3D 9 pixel-shader instructions: what each kind of instruction holds, the registers its
// parameters name, and that reading and writing back reproduces the tokens. Shaders are hand-encoded here.
#include "DX9Opcodes.h"
#include "ShaderDebuggerInstructionDX9.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace NEB_ShaderDebugger;

namespace
{

using Tokens = std::vector<std::uint32_t>;

// Parameter tokens: bit 31, type bits 0-2 in 28-30 and 3-4 in 11-12, number in 0-10, write mask 16-19 or
// swizzle 16-23, relative addressing bit 13.
constexpr std::uint32_t R0_DEST = 0x800F0000;
constexpr std::uint32_t R1_DEST = 0x800F0001;
constexpr std::uint32_t R2_SRC = 0x80E40002;
constexpr std::uint32_t R3_SRC = 0x80E40003;
constexpr std::uint32_t C0_RELATIVE_SRC = 0xA0E42000;
constexpr std::uint32_t AL_SRC = 0xF0E40800; // loop counter, type 15
constexpr std::uint32_t I2_SRC = 0xF0E40002;
constexpr std::uint32_t P0_PREDICATE = 0xB0E41000; // predicate, type 19
constexpr std::uint32_t C4101_SRC = 0xC0E40805;    // third constant bank (type 12), number 5
constexpr std::uint32_t S0_DEST = 0xA00F0800;      // sampler, type 10
constexpr std::uint32_t SAMPLER_2D_USAGE = 0x90000000;

constexpr std::uint32_t VERSION_3_0 = 0xFFFF0300;
constexpr std::uint32_t END = 0x0000FFFF;

// An instruction token that announces its parameter-token count, as shader model 2.0 and later write it.
constexpr std::uint32_t Instr(std::uint32_t opcode, std::uint32_t nParams)
{
    return opcode | (nParams << 24);
}

constexpr std::uint32_t OP_NOP = 0;
constexpr std::uint32_t OP_MOV = 1;
constexpr std::uint32_t OP_ADD = 2;
constexpr std::uint32_t PREDICATED = 0x10000000;

struct Shader
{
    explicit Shader(Tokens tokens)
        : m_Tokens(std::move(tokens)), m_Stream(nullptr, m_Tokens.data(), m_Tokens.size())
    {
    }
    Tokens m_Tokens;
    DX9InputTokenStream m_Stream;
};

Tokens Written(const CShaderDebuggerInstructionDX9& instruction)
{
    DX9OutputTokenStream out(nullptr, 16);
    EXPECT_TRUE(instruction.WriteInstruction(out));
    return Tokens(out.GetStream(), out.GetStream() + out.GetTokensWritten());
}

Register Reg(RegisterType type, std::uint32_t number, RegisterMask mask)
{
    return Register(RegisterID(type, number, 0), mask);
}

} // namespace

TEST(DX9Decoder, VersionEndAndCommentAreInstructionsOfTheirOwn)
{
    Shader shader({0xFFFF0200, 0x0002FFFE, 0x11111111, 0x80000000, END});
    CShaderDebuggerInstructionDX9 instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(shader.m_Stream));
    EXPECT_EQ(instruction.GetOpcode(), DX9_OP_VERSION);
    EXPECT_EQ(instruction.GetLength(), 1u);
    EXPECT_FALSE(instruction.HasDestination());
    ASSERT_TRUE(instruction.ReadInstruction(shader.m_Stream));
    EXPECT_EQ(instruction.GetOpcode(), DX9_OP_COMMENT);
    EXPECT_EQ(Written(instruction), (Tokens{0x0002FFFE, 0x11111111, 0x80000000}));
    ASSERT_TRUE(instruction.ReadInstruction(shader.m_Stream));
    EXPECT_EQ(instruction.GetOpcode(), DX9_OP_END);
    EXPECT_EQ(instruction.GetLength(), 1u);
    EXPECT_FALSE(instruction.ReadInstruction(shader.m_Stream));
}

// Literal values are counted, not scanned: -1.0 has bit 31 set and must not swallow the next instruction.
TEST(DX9Decoder, DefinitionsHoldTheirFourValues)
{
    Shader shader(
        {Instr(81, 5), 0xA00F0005, 0x3F800000, 0x40000000, 0xBF800000, 0x00000000, Instr(OP_NOP, 0)});
    CShaderDebuggerInstructionDX9 instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(shader.m_Stream));
    EXPECT_EQ(instruction.GetLength(), 6u);
    EXPECT_EQ(instruction.GetNumSrcParams(), 4u);
    EXPECT_EQ(instruction.GetDestRegister(), Reg(RT_Constant, 5, COMP_All));
    EXPECT_FALSE(instruction.IsExecutable());
    std::uint32_t dwValue = 0;
    ASSERT_TRUE(instruction.GetSrcParam(2, dwValue));
    EXPECT_EQ(dwValue, 0xBF800000u);
    EXPECT_EQ(Written(instruction), Tokens(shader.m_Tokens.begin(), shader.m_Tokens.begin() + 6));
    ASSERT_TRUE(instruction.ReadInstruction(shader.m_Stream));
    EXPECT_EQ(instruction.GetOpcode(), OP_NOP);

    Shader boolean({Instr(47, 2), 0xE00F0803, 0x00000001});
    ASSERT_TRUE(instruction.ReadInstruction(boolean.m_Stream));
    EXPECT_EQ(instruction.GetNumSrcParams(), 1u);
    EXPECT_EQ(instruction.GetDestRegister(), Reg(RT_ConstantBool, 3, COMP_All));
}

TEST(DX9Decoder, DeclarationsWithAndWithoutARegister)
{
    Shader shader({Instr(31, 2), SAMPLER_2D_USAGE, S0_DEST, Instr(31, 2), 0x80000000, Instr(OP_NOP, 0)});
    CShaderDebuggerInstructionDX9 instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(shader.m_Stream));
    EXPECT_TRUE(instruction.HasDestination());
    EXPECT_EQ(instruction.GetDestRegister(), Reg(RT_Sampler, 0, COMP_All));
    std::uint32_t dwUsage = 0;
    ASSERT_TRUE(instruction.GetSrcParam(0, dwUsage));
    EXPECT_EQ(dwUsage, SAMPLER_2D_USAGE);
    // The second one is followed by an instruction token: it has no register.
    ASSERT_TRUE(instruction.ReadInstruction(shader.m_Stream));
    EXPECT_FALSE(instruction.HasDestination());
    EXPECT_EQ(instruction.GetLength(), 2u);
    ASSERT_TRUE(instruction.ReadInstruction(shader.m_Stream));
    EXPECT_EQ(instruction.GetOpcode(), OP_NOP);
}

TEST(DX9Decoder, RelativeAddressTokensBelongToTheirSource)
{
    Shader shader({Instr(OP_MOV, 3), R0_DEST, C0_RELATIVE_SRC, AL_SRC, END});
    CShaderDebuggerInstructionDX9 instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(shader.m_Stream));
    EXPECT_EQ(instruction.GetLength(), 4u);
    EXPECT_EQ(instruction.GetNumSrcParams(), 1u);
    EXPECT_EQ(instruction.GetSrcRegister(0), Reg(RT_Constant, 0, COMP_All));
    std::uint32_t dwParam = 0;
    ASSERT_TRUE(instruction.GetSrcParam(0, dwParam));
    EXPECT_EQ(dwParam, C0_RELATIVE_SRC);
    Register reg;
    EXPECT_FALSE(instruction.GetSrcRegister(1, reg));
    EXPECT_EQ(Written(instruction), Tokens(shader.m_Tokens.begin(), shader.m_Tokens.begin() + 4));
}

TEST(DX9Decoder, LoopHasOnlySources)
{
    Shader shader({Instr(27, 2), AL_SRC, I2_SRC});
    CShaderDebuggerInstructionDX9 instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(shader.m_Stream));
    EXPECT_FALSE(instruction.HasDestination());
    EXPECT_EQ(instruction.GetNumSrcParams(), 2u);
    EXPECT_EQ(instruction.GetSrcRegister(0).reg, RegisterID(RT_Unknown, 0, 0)); // the loop counter
    EXPECT_EQ(instruction.GetSrcRegister(1).reg, RegisterID(RT_ConstantInt, 2, 0));
    std::uint32_t dwParam = 0;
    ASSERT_TRUE(instruction.GetSrcParam(0, dwParam));
    EXPECT_EQ(dwParam, AL_SRC);
}

TEST(DX9Decoder, PredicatedInstructionsSkipTheirPredicate)
{
    Shader shader({Instr(OP_ADD, 4) | PREDICATED, R1_DEST, P0_PREDICATE, R2_SRC, R3_SRC, END});
    CShaderDebuggerInstructionDX9 instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(shader.m_Stream));
    EXPECT_TRUE(instruction.IsPredicated());
    EXPECT_EQ(instruction.GetNumSrcParams(), 2u);
    EXPECT_EQ(instruction.GetDestRegister(), Reg(RT_Temp, 1, COMP_All));
    EXPECT_EQ(instruction.GetSrcRegister(0), Reg(RT_Temp, 2, COMP_All));
    EXPECT_EQ(instruction.GetSrcRegister(1), Reg(RT_Temp, 3, COMP_All));
    std::uint32_t dwParam = 0;
    ASSERT_TRUE(instruction.GetSrcParam(0, dwParam));
    EXPECT_EQ(dwParam, R2_SRC);
    EXPECT_FALSE(instruction.GetSrcParam(2, dwParam));
    EXPECT_EQ(dwParam, 0u);
    EXPECT_FALSE(instruction.GetSrcParam(0xFFFFFFFFu, dwParam));
}

TEST(DX9Decoder, UpperConstantBanksContinueTheNumbering)
{
    Shader shader({Instr(OP_MOV, 2), R0_DEST, C4101_SRC});
    CShaderDebuggerInstructionDX9 instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(shader.m_Stream));
    EXPECT_EQ(instruction.GetSrcRegister(0), Reg(RT_Constant, 4101, COMP_All));
}

TEST(DX9Decoder, OpcodeAndVersionFacts)
{
    EXPECT_EQ(GetDX9TempRegisterCount(0x0101), 2);
    EXPECT_EQ(GetDX9TempRegisterCount(0x0103), 2);
    EXPECT_EQ(GetDX9TempRegisterCount(0x0104), 6);
    EXPECT_EQ(GetDX9TempRegisterCount(0x0200), 12);
    EXPECT_EQ(GetDX9TempRegisterCount(0x0300), 32);
    EXPECT_EQ(GetDX9TempRegisterCount(0x0201), 32);
    for (std::uint32_t opcode : {31u, 47u, 48u, 81u})
    {
        EXPECT_TRUE(IsDX9DeclOpcode(opcode));
        EXPECT_FALSE(IsDX9ExecutableOpcode(opcode));
    }
    for (std::uint32_t opcode : {30u, 0xFFFDu, 0xFFFEu, 0xFFFFu})
    {
        EXPECT_FALSE(IsDX9ExecutableOpcode(opcode));
    }
    EXPECT_TRUE(IsDX9ExecutableOpcode(OP_MOV));
    EXPECT_TRUE(IsDX9ExecutableOpcode(DX9_OP_VERSION));

    // A vertex shader's version token is not taken for a version.
    Shader vertex({0xFFFE0300, END});
    CShaderDebuggerInstructionDX9 instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(vertex.m_Stream));
    EXPECT_NE(instruction.GetOpcode(), DX9_OP_VERSION);
}

TEST(DX9Decoder, InstructionsThatAreNotWholeDoNotRead)
{
    struct Case
    {
        const char* szWhat;
        Tokens tokens;
    };
    const Case cases[] = {
        {"comment longer than the shader", {0x0003FFFE, 1, 2}},
        {"definition cut in its values", {Instr(81, 5), 0xA00F0005, 0x3F800000, 0x40000000}},
        {"declaration without its usage", {Instr(31, 2)}},
        {"predicate token missing", {Instr(OP_ADD, 4) | PREDICATED, R1_DEST}},
        {"relative-address token missing", {Instr(OP_MOV, 3), R0_DEST, C0_RELATIVE_SRC}},
        {"cut before its announced sources", {Instr(OP_ADD, 3), R1_DEST, R2_SRC}},
    };
    for (const Case& c : cases)
    {
        Shader shader(c.tokens);
        CShaderDebuggerInstructionDX9 instruction(nullptr);
        EXPECT_FALSE(instruction.ReadInstruction(shader.m_Stream)) << c.szWhat;
        EXPECT_EQ(instruction.GetLength(), 0u) << c.szWhat;
        Register reg;
        EXPECT_FALSE(instruction.GetDestRegister(reg)) << c.szWhat;
        EXPECT_FALSE(instruction.GetSrcRegister(0, reg)) << c.szWhat;
    }
    // Shader model 1 announces no count: an instruction at the end of the stream is what it holds.
    Shader old({OP_ADD, R1_DEST, R2_SRC});
    CShaderDebuggerInstructionDX9 instruction(nullptr);
    EXPECT_TRUE(instruction.ReadInstruction(old.m_Stream));
    EXPECT_EQ(instruction.GetNumSrcParams(), 1u);
}

TEST(DX9Decoder, AnEndlessRunOfParametersFailsTheRead)
{
    Tokens tokens = {VERSION_3_0, Instr(OP_MOV, 2), R0_DEST};
    tokens.resize(tokens.size() + MAX_DX9_INSTRUCTION_TOKENS + 10, R2_SRC);
    Shader shader(tokens);
    CShaderDebuggerInstructionDX9 instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(shader.m_Stream));
    EXPECT_FALSE(instruction.ReadInstruction(shader.m_Stream));
    EXPECT_EQ(instruction.GetLength(), 0u);
    DX9OutputTokenStream out(nullptr, 4);
    EXPECT_FALSE(instruction.WriteInstruction(out));
}
