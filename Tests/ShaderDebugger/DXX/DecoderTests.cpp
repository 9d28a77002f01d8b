// Decoding Direct3D 10/11 instructions: operand positions, the registers they name, redirecting a
// destination in place, and the flow-control constructs. Programs are hand-encoded here, token by token.
#include "DXXRegisterEncoding.h"
#include "DXX_FCConstructs.h"
#include "ShaderDebuggerInstructionDXX.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

using namespace NEB_ShaderDebugger;

namespace
{

using Tokens = std::vector<std::uint32_t>;

enum : std::uint32_t
{
    OP_IADD = 30,
    OP_IMUL = 38,
    OP_CUSTOMDATA = 53,
    OP_MOV = 54,
    OP_RET = 62,
    OP_SAMPLE = 69,
    OP_DCL_INPUT = 95,
    OP_DCL_OUTPUT_SIV = 103,
    OP_DCL_TEMPS = 104,
    OP_DCL_THREAD_GROUP = 155,
    OP_DCL_RESOURCE_STRUCTURED = 162,
};

constexpr std::uint32_t Op(std::uint32_t opcode, std::uint32_t nLength)
{
    return opcode | (nLength << 24);
}

// Operand tokens, spelt out field by field: components (bits 0-1), selection (2-3), mask or swizzle (4-11),
// type (12-19), index dimension (20-21), index representations (22-30), extended (31).
constexpr std::uint32_t R_XY_MASK = 0x00100032;    // r#.xy
constexpr std::uint32_t R_X_MASK = 0x00100012;     // r#.x
constexpr std::uint32_t R_X_SELECT = 0x0010000A;   // r#.x as a selected component
constexpr std::uint32_t V_XXXX = 0x00101006;       // v#.xxxx
constexpr std::uint32_t V_XYZ_MASK = 0x00101072;   // v#.xyz
constexpr std::uint32_t O_XYZW_MASK = 0x001020F2;  // o#.xyzw
constexpr std::uint32_t ODEPTH = 0x0000C001;       // oDepth: one component, no index
constexpr std::uint32_t NULL_OPERAND = 0x0000D000; // null: no components, no index
constexpr std::uint32_t THREAD_ID_IN_GROUP_FLATTENED = 0x00024001;
constexpr std::uint32_t IMM32_ONE = 0x00004001;
constexpr std::uint32_t IMM64_FOUR = 0x00005002;
constexpr std::uint32_t T_XYZW = 0x00107E46;    // t#.xyzw
constexpr std::uint32_t S_OPERAND = 0x00106000; // s#: no components

struct Program
{
    explicit Program(Tokens tokens)
        : m_Tokens(std::move(tokens)), m_Stream(nullptr, m_Tokens.data(), m_Tokens.size())
    {
    }
    Tokens m_Tokens;
    DXXInputTokenStream m_Stream;
};

Register Reg(RegisterType type, std::uint32_t number, RegisterMask mask)
{
    return Register(RegisterID(type, number, 0), mask);
}

Tokens Written(const CShaderDebuggerInstructionDXX& instruction)
{
    DXXOutputTokenStream out(nullptr, 16);
    EXPECT_TRUE(instruction.WriteInstruction(out));
    return Tokens(out.GetStream(), out.GetStream() + out.GetTokensWritten());
}

} // namespace

TEST(DXXDecoder, MoveNamesItsDestinationAndSource)
{
    Program program({Op(OP_MOV, 5), R_XY_MASK, 0, V_XXXX, 1});
    CShaderDebuggerInstructionDXX instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    EXPECT_EQ(instruction.GetOpCode(), OP_MOV);
    EXPECT_EQ(instruction.GetLength(), 5u);
    EXPECT_EQ(instruction.GetDestRegister(), Reg(RT_Temp, 0, COMP_xy));
    EXPECT_EQ(instruction.GetSrcRegister(0), Reg(RT_Input, 1, COMP_x));
    EXPECT_EQ(instruction.GetDestRegCount(), 1u);
    EXPECT_TRUE(instruction.WritesToReg(Reg(RT_Temp, 0, COMP_w)));
    EXPECT_TRUE(instruction.ReadsFromReg(Reg(RT_Input, 1, 0)));
    EXPECT_FALSE(instruction.ReadsFromReg(Reg(RT_Temp, 0, 0)));
    EXPECT_EQ(Written(instruction), program.m_Tokens);
    EXPECT_FALSE(instruction.ReadInstruction(program.m_Stream)); // the end of the program
}

TEST(DXXDecoder, ReturnHasNoOperandsAndWritesOneToken)
{
    Program program({Op(OP_RET, 1)});
    CShaderDebuggerInstructionDXX instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    Register reg;
    EXPECT_FALSE(instruction.GetDestRegister(reg));
    EXPECT_EQ(instruction.GetSrcRegCount(), 0u);
    EXPECT_EQ(instruction.GetSrcRegister(0), g_Reg_NULL);
    EXPECT_EQ(Written(instruction), program.m_Tokens);
}

// The register number is the operand's first index: not the extended token of a negated or absolute
// source, and 0 for the thread ids, which have no index.
TEST(DXXDecoder, RegisterNumbersComeFromTheIndexOnly)
{
    const std::uint32_t NEGATE = 0x00000041; // extended operand token: modifier, negate
    Program program(
        {Op(OP_IADD, 7), R_X_MASK, 2, THREAD_ID_IN_GROUP_FLATTENED, R_X_SELECT | 0x80000000u, NEGATE, 1});
    CShaderDebuggerInstructionDXX instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    EXPECT_EQ(instruction.GetDestRegister(), Reg(RT_Temp, 2, COMP_x));
    EXPECT_EQ(instruction.GetSrcRegister(0), Reg(RT_ThreadIDinGroupFlattened, 0, COMP_x));
    EXPECT_EQ(instruction.GetSrcRegister(1), Reg(RT_Temp, 1, COMP_x));
}

TEST(DXXDecoder, ImmediatesDecodeAsTheNullRegister)
{
    // 64-bit immediates: one component takes two tokens, four components (two doubles) take four.
    Program program({Op(OP_IADD, 10), R_X_MASK, 0, IMM32_ONE, 7, IMM64_FOUR, 1, 2, 3, 4, Op(OP_RET, 1)});
    CShaderDebuggerInstructionDXX instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    EXPECT_EQ(GetDX10OperandLength(&program.m_Tokens[5], 5), 5u);
    EXPECT_EQ(GetDX10OperandLength(&program.m_Tokens[5], 4), 0u);
    EXPECT_EQ(instruction.GetSrcRegister(0), Register(g_RegID_NULL, COMP_x));
    EXPECT_EQ(instruction.GetSrcRegister(1), Register(g_RegID_NULL, COMP_All));
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    EXPECT_EQ(instruction.GetOpCode(), OP_RET);
}

TEST(DXXDecoder, OperandLengthCountsNestedRelativeIndices)
{
    // cb0[r1.x + 4]: two indices, an immediate 0 and an immediate 4 plus the relative r1.x.
    const std::uint32_t CB_RELATIVE = 0x00008E46 | (2u << 20) | (3u << 25);
    const Tokens cb = {CB_RELATIVE, 0, 4, R_X_SELECT, 1};
    EXPECT_EQ(GetDX10OperandLength(cb.data(), 5), 5u);
    EXPECT_EQ(GetDX10OperandLength(cb.data(), 4), 0u); // the nested index token is missing
    // An index given as a 64-bit immediate plus a relative operand counts two tokens and the operand.
    const std::uint32_t X_RELATIVE64 = 0x00003E46 | (1u << 20) | (4u << 22);
    const Tokens x = {X_RELATIVE64, 0, 0, R_X_SELECT, 1};
    EXPECT_EQ(GetDX10OperandLength(x.data(), 5), 5u);
    // Index representations 5 to 7 do not exist.
    const Tokens bad = {0x00103E46 | (5u << 22), 0};
    EXPECT_EQ(GetDX10OperandLength(bad.data(), 2), 0u);
    // A chain of relative indices that nests without end does not decode, however long the tokens run.
    const std::uint32_t SELF_RELATIVE = 0x00103E46 | (2u << 22);
    const Tokens chain(100, SELF_RELATIVE);
    EXPECT_EQ(GetDX10OperandLength(chain.data(), 100), 0u);
    EXPECT_EQ(GetDX10OperandLength(nullptr, 5), 0u);
}

TEST(DXXDecoder, ExtendedOpcodeTokensPrecedeTheOperands)
{
    const std::uint32_t SAMPLE_CONTROLS = 0x00000001;
    Program program({Op(OP_SAMPLE, 10) | 0x80000000u, SAMPLE_CONTROLS, O_XYZW_MASK, 0, V_XXXX, 0, T_XYZW, 3,
                     S_OPERAND, 2});
    CShaderDebuggerInstructionDXX instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    EXPECT_EQ(instruction.GetDestRegister(), Reg(RT_Output, 0, COMP_All));
    EXPECT_EQ(instruction.GetSrcRegister(1), Reg(RT_Resource, 3, COMP_All));
    EXPECT_EQ(instruction.GetSrcRegister(2), Reg(RT_Sampler, 2, 0));
    std::uint32_t dwToken = 0;
    ASSERT_TRUE(instruction.ReadToken(dwToken));
    EXPECT_EQ(dwToken, O_XYZW_MASK); // the walk starts after the opcode tokens
}

TEST(DXXDecoder, CustomDataReadsWholeAndCopiesKeepIt)
{
    Tokens tokens = {OP_CUSTOMDATA | (3u << 11), 300};
    for (std::uint32_t i = 2; i < 300; ++i)
    {
        tokens.push_back(i * 7);
    }
    tokens.push_back(Op(OP_RET, 1));
    Program program(tokens);
    CShaderDebuggerInstructionDXX instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    EXPECT_EQ(instruction.GetLength(), 300u);
    const CShaderDebuggerInstructionDXX copy(instruction);
    CShaderDebuggerInstructionDXX assigned(nullptr);
    assigned = instruction;
    const Tokens expected(tokens.begin(), tokens.begin() + 300);
    EXPECT_EQ(Written(copy), expected);
    EXPECT_EQ(Written(assigned), expected);
    std::uint32_t dwToken = 0;
    ASSERT_TRUE(instruction.ReadToken(dwToken));
    EXPECT_EQ(dwToken, 14u); // after the length token
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    EXPECT_EQ(instruction.GetOpCode(), OP_RET);
    EXPECT_EQ(Written(instruction), Tokens{Op(OP_RET, 1)});
}

TEST(DXXDecoder, RedirectingADestinationMovesTheOperandsAfterIt)
{
    // mov oDepth, r0.x becomes mov r5.x, r0.x: the index token is inserted.
    Program depth({Op(OP_MOV, 4), ODEPTH, R_X_SELECT, 0});
    CShaderDebuggerInstructionDXX instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(depth.m_Stream));
    EXPECT_EQ(instruction.GetDestRegister(), Reg(RT_OutputDepth, 0, COMP_x));
    ASSERT_TRUE(instruction.SetDestRegister(RegisterID(RT_Temp, 5, 0), COMP_x));
    EXPECT_EQ(Written(instruction), (Tokens{Op(OP_MOV, 5), R_X_MASK, 5, R_X_SELECT, 0}));
    EXPECT_EQ(instruction.GetSrcRegister(0), Reg(RT_Temp, 0, COMP_x));

    // mov r0.xy, v1.xxxx becomes mov null, v1.xxxx: the index token goes.
    Program temp({Op(OP_MOV, 5), R_XY_MASK, 0, V_XXXX, 1});
    ASSERT_TRUE(instruction.ReadInstruction(temp.m_Stream));
    ASSERT_TRUE(instruction.SetDestRegister(RegisterID(RT_Null, 0, 0), 0));
    EXPECT_EQ(Written(instruction), (Tokens{Op(OP_MOV, 4), NULL_OPERAND, V_XXXX, 1}));
    EXPECT_EQ(instruction.GetSrcRegister(0), Reg(RT_Input, 1, COMP_x));

    // And back to oDepth: an index-less, one-component operand.
    ASSERT_TRUE(instruction.SetDestRegister(RegisterID(RT_OutputDepth, 0, 0), COMP_x));
    EXPECT_EQ(Written(instruction), (Tokens{Op(OP_MOV, 4), ODEPTH, V_XXXX, 1}));
    EXPECT_FALSE(instruction.SetDestRegister2(RegisterID(RT_Temp, 1, 0), COMP_x)); // mov has one destination
}

TEST(DXXDecoder, TwoDestinationsAreBothFoundAndRedirected)
{
    // imul null, r1.x, r2.x, r3.x
    Program program({Op(OP_IMUL, 8), NULL_OPERAND, R_X_MASK, 1, R_X_SELECT, 2, R_X_SELECT, 3});
    CShaderDebuggerInstructionDXX instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    EXPECT_EQ(instruction.GetDestRegister(), Register(RegisterID(RT_Null, 0, 0), 0));
    EXPECT_EQ(instruction.GetDestRegister2(), Reg(RT_Temp, 1, COMP_x));
    EXPECT_EQ(instruction.GetDestRegCount(), 2u);
    EXPECT_EQ(instruction.GetSrcRegister(1), Reg(RT_Temp, 3, COMP_x));
    ASSERT_TRUE(instruction.SetDestRegister(RegisterID(RT_Temp, 9, 0), COMP_x));
    EXPECT_EQ(instruction.GetDestRegister2(), Reg(RT_Temp, 1, COMP_x));
    ASSERT_TRUE(instruction.SetDestRegister2(RegisterID(RT_Output, 4, 0), COMP_y));
    EXPECT_EQ(Written(instruction),
              (Tokens{Op(OP_IMUL, 9), R_X_MASK, 9, 0x00102022, 4, R_X_SELECT, 2, R_X_SELECT, 3}));
    EXPECT_EQ(instruction.GetSrcRegister(0), Reg(RT_Temp, 2, COMP_x));
}

// Plain numbers after a declaration's opcode are no registers, whatever their bits look like.
TEST(DXXDecoder, DeclarationsNameOnlyTheirOperand)
{
    const std::uint32_t NAME_POSITION = 1;
    Program program({Op(OP_DCL_TEMPS, 2), 0x12,                                    // dcl_temps 18
                     Op(OP_DCL_THREAD_GROUP, 4), 0x12, 0x10, 1,                    // 18, 16, 1
                     Op(OP_DCL_RESOURCE_STRUCTURED, 4), 0x00107000, 1, 0x00100012, // t1, stride
                     Op(OP_DCL_INPUT, 3), V_XYZ_MASK, 2,                           // v2.xyz
                     Op(OP_DCL_OUTPUT_SIV, 4), O_XYZW_MASK, 0, NAME_POSITION, Op(OP_DCL_INPUT, 2),
                     THREAD_ID_IN_GROUP_FLATTENED & ~3u}); // declared without components
    CShaderDebuggerInstructionDXX instruction(nullptr);
    Register reg;
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    EXPECT_FALSE(instruction.GetDestRegister(reg));
    std::uint32_t dwCount = 0;
    ASSERT_TRUE(instruction.ReadToken(dwCount));
    EXPECT_EQ(dwCount, 0x12u);
    EXPECT_FALSE(instruction.ReadToken(dwCount));
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    EXPECT_FALSE(instruction.HasDestReg());
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    EXPECT_FALSE(instruction.HasDestReg2());
    EXPECT_FALSE(instruction.HasDestReg()); // a resource declares no components
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    EXPECT_TRUE(instruction.IsDCLInput());
    EXPECT_EQ(instruction.GetDestRegister(), Reg(RT_Input, 2, COMP_xyz));
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    EXPECT_TRUE(instruction.IsDCLOutput());
    EXPECT_EQ(instruction.GetDestRegister(), Reg(RT_Output, 0, COMP_All));
    EXPECT_EQ(instruction.GetSystemValueName(), NAME_POSITION);
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    EXPECT_EQ(instruction.GetDestRegister(), Reg(RT_ThreadIDinGroupFlattened, 0, COMP_x));
}

// An instruction that its program cannot hold fails the read. What was read stays consumed and held: the
// opcode and its opcode tokens (with the length token of custom data) as the instruction's length, so that
// none of its operands decodes.
TEST(DXXDecoder, InstructionsThatDoNotFitFailTheReadAndDecodeNothing)
{
    struct Case
    {
        const char* szWhat;
        Tokens tokens;
        std::uint32_t nRead;
    };
    const Case cases[] = {
        {"length field 0", {Op(OP_MOV, 0), R_X_MASK, 0, R_X_SELECT, 1}, 1},
        {"longer than the program", {Op(OP_MOV, 5), R_X_MASK, 0, R_X_SELECT}, 1},
        {"extended opcode tokens to the end", {Op(OP_MOV, 2) | 0x80000000u, 0x80000000u, R_X_MASK}, 2},
        {"extended opcode token cut by the end", {Op(OP_MOV, 3) | 0x80000000u}, 1},
        {"custom data longer than the program", {OP_CUSTOMDATA, 4, 0}, 2},
        {"custom data shorter than its header", {OP_CUSTOMDATA, 1, Op(OP_RET, 1)}, 2},
        {"custom data without its length", {OP_CUSTOMDATA}, 1},
    };
    for (const Case& c : cases)
    {
        Program program(c.tokens);
        CShaderDebuggerInstructionDXX instruction(nullptr);
        EXPECT_FALSE(instruction.ReadInstruction(program.m_Stream)) << c.szWhat;
        EXPECT_EQ(program.m_Stream.GetTokensRead(), c.nRead) << c.szWhat;
        EXPECT_EQ(instruction.GetLength(), c.nRead) << c.szWhat;
        EXPECT_EQ(instruction.GetOpCode(), c.tokens[0] & 0x7FF) << c.szWhat;
        Register reg;
        EXPECT_FALSE(instruction.GetDestRegister(reg)) << c.szWhat;
        EXPECT_FALSE(instruction.GetSrcRegister(0, reg)) << c.szWhat;
    }
}

TEST(DXXDecoder, OperandsThatRunPastTheirInstructionDoNotDecode)
{
    // mov r0.xy, v1.xxxx with the length cutting off the source's index.
    Program program({Op(OP_MOV, 4), R_XY_MASK, 0, V_XXXX, Op(OP_RET, 1)});
    CShaderDebuggerInstructionDXX instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    EXPECT_EQ(instruction.GetDestRegister(), Reg(RT_Temp, 0, COMP_xy));
    Register reg;
    EXPECT_FALSE(instruction.GetSrcRegister(0, reg));
    EXPECT_EQ(reg, g_Reg_NULL);
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    EXPECT_EQ(instruction.GetOpCode(), OP_RET);

    // A destination cut the same way neither decodes nor can be redirected.
    Program cut({Op(OP_MOV, 2), R_XY_MASK});
    ASSERT_TRUE(instruction.ReadInstruction(cut.m_Stream));
    EXPECT_FALSE(instruction.HasDestReg());
    EXPECT_FALSE(instruction.SetDestRegister(RegisterID(RT_Temp, 1, 0), COMP_x));
}

TEST(DXXDecoder, RedirectingNeverGrowsBeyondTheLengthField)
{
    Tokens tokens = {Op(OP_MOV, 127), NULL_OPERAND};
    while (tokens.size() < 127)
    {
        tokens.push_back(IMM32_ONE);
        tokens.push_back(0);
    }
    tokens.resize(127);
    Program program(tokens);
    CShaderDebuggerInstructionDXX instruction(nullptr);
    ASSERT_TRUE(instruction.ReadInstruction(program.m_Stream));
    EXPECT_FALSE(instruction.SetDestRegister(RegisterID(RT_Temp, 0, 0), COMP_x));
    EXPECT_EQ(Written(instruction), tokens);
}

TEST(DXXConstructs, LoopDepthCountsEnclosingLoops)
{
    static_assert(std::has_virtual_destructor_v<CDXX_FCConstruct>);
    std::unique_ptr<CDXX_FCConstruct> outer(new CDXX_Loop(nullptr, 3));
    std::unique_ptr<CDXX_FCConstruct> inner(new CDXX_Loop(outer.get(), 5));
    std::unique_ptr<CDXX_FCConstruct> branch(new CDXX_IfElseEndif(inner.get(), 7));
    std::unique_ptr<CDXX_FCConstruct> select(new CDXX_Switch(branch.get(), 8));
    EXPECT_EQ(outer->GetLoopDepth(), 1u);
    EXPECT_EQ(branch->GetLoopDepth(), 2u);
    EXPECT_EQ(select->GetLoopDepth(), 2u);
    EXPECT_EQ(select->GetParent(), branch.get());
    EXPECT_EQ(branch->AsLoop(), nullptr);
    EXPECT_EQ(branch->AsSwitch(), nullptr);
    ASSERT_NE(branch->AsIfElseEndif(), nullptr);
    EXPECT_EQ(branch->AsIfElseEndif()->GetIf(), 7u);
    EXPECT_EQ(branch->AsIfElseEndif()->GetElse(), g_INVALID_LINE_NUMBER);
    EXPECT_EQ(branch->AsIfElseEndif()->GetEndIf(), g_INVALID_LINE_NUMBER);
    // The if's own block ends at its endif until an else is found, then at the else.
    branch->AsIfElseEndif()->SetEndIf(11);
    EXPECT_EQ(branch->AsIfElseEndif()->GetElseOrEndIf(), 11u);
    branch->AsIfElseEndif()->SetElse(9);
    EXPECT_EQ(branch->AsIfElseEndif()->GetElseOrEndIf(), 9u);
    ASSERT_NE(inner->AsLoop(), nullptr);
    inner->AsLoop()->SetEnd(20);
    inner->AsLoop()->SetCountRegister(12);
    inner->AsLoop()->SetCountComponent(3);
    EXPECT_EQ(inner->AsLoop()->GetStart(), 5u);
    EXPECT_EQ(inner->AsLoop()->GetEnd(), 20u);
    EXPECT_EQ(inner->AsLoop()->GetCountRegister(), 12u);
    EXPECT_EQ(inner->AsLoop()->GetCountComponent(), 3u);
    EXPECT_EQ(select->AsSwitch()->GetStart(), 8u);
}
