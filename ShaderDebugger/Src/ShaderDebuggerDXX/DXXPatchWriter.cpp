/*
 * Builds the tokens of the Direct3D 10/11 instructions that patched programs gain and appends them
 * to an output stream. The class functions write the pieces (a header token, a register operand,
 * an immediate), and the DXXPatch functions join them into whole instructions. The header carries
 * the instruction's length in tokens, itself included, and goes out before the operands. Nothing
 * checks that length against what follows, so the number and the operand calls must change
 * together. The stream is the only state, so the order of calls is the order in the program.
 */
#include "DXXPatchWriter.h"

#include "DXXOpcodes.h"
#include "DXXRegisterEncoding.h"
#include "ShaderDebuggerShaderDXX.h"

#include <cstring>

namespace NEB_ShaderDebugger
{

namespace
{

// The operand type fills bits 12 to 19 of an operand token; type 13, for example, becomes 0xD000.
constexpr std::uint32_t g_nOperandTypeField = 0xFF000;
constexpr std::uint32_t g_nOperandTypeShift = 12;

// Copies the bit pattern instead of converting the number, so 1.0f becomes 0x3F800000 and not 1.
// memcpy avoids the undefined behaviour of reading a float through an integer pointer.
std::uint32_t FloatBits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

} // namespace

// Packs the header token: opcode in bits 0 to 10, controls in bits 11 to 14, the test-nonzero flag
// in bit 18 and the length in bits 24 to 30. Each field is masked, so an oversized value is cut
// rather than spilling into its neighbour; a length above 127 would lose its upper bits. nControls
// must already be in token position.
void CShaderDebuggerShaderDXX::WriteInstruction(DXXOutputTokenStream& stream, std::uint32_t opcode,
                                                std::uint32_t nLength, bool bTestNonZero,
                                                std::uint32_t nControls)
{
    constexpr std::uint32_t nTestNonZeroShift = 18;
    constexpr std::uint32_t nLengthShift = 24;
    stream.WriteToken((opcode & 0x7FF) | (nControls & 0x7800) |
                      ((std::uint32_t(bTestNonZero) << nTestNonZeroShift) & 0x40000) |
                      ((nLength << nLengthShift) & 0x7F000000));
}

void CShaderDebuggerShaderDXX::WriteOperand(DXXOutputTokenStream& stream, std::uint32_t token)
{
    stream.WriteToken(token);
}

// The second token is the register number of an indexed register, or the value itself when the
// first token describes a one-component immediate.
void CShaderDebuggerShaderDXX::WriteOperand(DXXOutputTokenStream& stream, std::uint32_t token,
                                            std::uint32_t nIndex)
{
    stream.WriteToken(token);
    stream.WriteToken(nIndex);
}

void CShaderDebuggerShaderDXX::WriteTempDestReg(DXXOutputTokenStream& stream, std::uint32_t nIndex,
                                                std::uint32_t mask)
{
    WriteOperand(stream, DXXDestRegister(DXXOp::OperandTemp, mask), nIndex);
}

void CShaderDebuggerShaderDXX::WriteOutputDestReg(DXXOutputTokenStream& stream, std::uint32_t nIndex,
                                                  std::uint32_t mask)
{
    WriteOperand(stream, DXXDestRegister(DXXOp::OperandOutput, mask), nIndex);
}

// The swizzle is combined without a mask, so it must hold nothing outside its own bits 4 to 11, as
// 0xE40 does for .xyzw.
void CShaderDebuggerShaderDXX::WriteSrcReg(DXXOutputTokenStream& stream, std::uint32_t operandType,
                                           std::uint32_t nIndex, std::uint32_t swizzle)
{
    // Four components, swizzle mode, one immediate index.
    WriteOperand(stream, swizzle | 0x00100006 | ((operandType << g_nOperandTypeShift) & g_nOperandTypeField),
                 nIndex);
}

void CShaderDebuggerShaderDXX::WriteSrcReg(DXXOutputTokenStream& stream, const RegisterID& reg,
                                           std::uint32_t swizzle)
{
    WriteSrcReg(stream, SDtoDXXRegisterType(reg.type), reg.number, swizzle);
}

// The component number goes into bits 4 and 5: component 2 adds 0x20, which selects .z.
void CShaderDebuggerShaderDXX::WriteScalarSrcReg(DXXOutputTokenStream& stream, std::uint32_t operandType,
                                                 std::uint32_t nIndex, std::uint32_t nComponent)
{
    // Four components, one selected, one immediate index.
    WriteOperand(stream,
                 ((nComponent << 4) & 0x30) | 0x0010000A |
                     ((operandType << g_nOperandTypeShift) & g_nOperandTypeField),
                 nIndex);
}

// Only the type and number of the register are used; the component comes from nComponent, not from
// the register's own mask.
void CShaderDebuggerShaderDXX::WriteScalarSrcReg(DXXOutputTokenStream& stream, const Register& reg,
                                                 std::uint32_t nComponent)
{
    WriteScalarSrcReg(stream, SDtoDXXRegisterType(reg.reg.type), reg.reg.number, nComponent);
}

// Without the index-dimension bits the operand is one token long, so the instruction is one token
// shorter than with WriteSrcReg.
void CShaderDebuggerShaderDXX::WriteNonIndexedSrcReg(DXXOutputTokenStream& stream, std::uint32_t operandType,
                                                     std::uint32_t swizzle)
{
    WriteOperand(stream, swizzle | 6 | ((operandType << g_nOperandTypeShift) & g_nOperandTypeField));
}

void CShaderDebuggerShaderDXX::WriteImmediate32(DXXOutputTokenStream& stream, std::uint32_t value)
{
    // Operand type 4 (a 32-bit immediate) with one component; the value follows as the second
    // token.
    WriteOperand(stream, 0x00004001, value);
}

void CShaderDebuggerShaderDXX::WriteImmediate32_4(DXXOutputTokenStream& stream, std::uint32_t a,
                                                  std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    // The same immediate type with four components, so exactly four value tokens must follow, in
    // the order x, y, z, w.
    WriteOperand(stream, 0x00004002);
    for (std::uint32_t value : {a, b, c, d})
    {
        stream.WriteToken(value);
    }
}

void CShaderDebuggerShaderDXX::WriteImmediate32f(DXXOutputTokenStream& stream, float value)
{
    WriteImmediate32(stream, FloatBits(value));
}

void CShaderDebuggerShaderDXX::WriteImmediate32f_4(DXXOutputTokenStream& stream, float a, float b, float c,
                                                   float d)
{
    WriteImmediate32_4(stream, FloatBits(a), FloatBits(b), FloatBits(c), FloatBits(d));
}

} // namespace NEB_ShaderDebugger

namespace NEB_ShaderDebugger::DXXPatch
{

namespace
{

using Shader = CShaderDebuggerShaderDXX;

constexpr std::uint32_t g_nIndexDimensionMask = 0x00300000;
// Already in operand-token position, so it goes straight to the destination writers and not
// through EncodeComponentMask.
constexpr std::uint32_t g_nMaskXYZW = 0xF0;

// Turns a component number into a one-bit write mask: 2 (z) gives 0x40. A number above 3 gives an
// empty mask.
std::uint32_t DestComponent(std::uint32_t k)
{
    return DX10ComponentToMask(k);
}

// Thread ids are registers without an index.
bool IsIndexless(RegisterType type)
{
    return type == RT_ThreadID || type == RT_ThreadGroupID || type == RT_ThreadIDinGroup ||
           type == RT_ThreadIDinGroupFlattened;
}

} // namespace

// No type is merged in because temporaries are operand type 0. Component 3 gives 0x0010003A. Only
// the low two bits of k count, so 4 would select x again.
std::uint32_t ScalarTemp(std::uint32_t k)
{
    return ((k << 4) & 0x30) | 0x0010000A;
}

// Lacks the 0x00100000 of ScalarTemp: the thread id has no index, and a register number written
// after it would be read as the next operand.
std::uint32_t ScalarThreadID(std::uint32_t k)
{
    return ((k << 4) & 0x30) | 0x0000000A | (DXXOp::OperandThreadID << 12);
}

std::uint32_t DestTemp(RegisterMask mask)
{
    return DXXDestRegister(DXXOp::OperandTemp, EncodeComponentMask(mask));
}

// An existing instruction writes itself, and its result is handed on to the caller. Because this
// function has the same name, the header writer has to be called as Shader::WriteInstruction
// within this namespace.
bool WriteInstruction(DXXOutputTokenStream& out, const CShaderDebuggerInstructionDXX& instruction)
{
    return instruction.WriteInstruction(out);
}

void DclOutput(DXXOutputTokenStream& out, std::uint32_t nOutput)
{
    // Length 3 is the header, the operand token and the register number.
    Shader::WriteInstruction(out, DXXOp::DclOutput, 3);
    Shader::WriteOutputDestReg(out, nOutput, g_nMaskXYZW);
}

void DclOutputPosition(DXXOutputTokenStream& out, std::uint32_t nOutput)
{
    constexpr std::uint32_t nSystemValuePosition = 1;
    // One token longer than the plain output declaration, for the system-value name that comes
    // after the operand.
    Shader::WriteInstruction(out, DXXOp::DclOutputSIV, 4);
    Shader::WriteOutputDestReg(out, nOutput, g_nMaskXYZW);
    out.WriteToken(nSystemValuePosition);
}

void DclTemps(DXXOutputTokenStream& out, std::uint32_t nCount)
{
    Shader::WriteInstruction(out, DXXOp::DclTemps, 2);
    // The count is a bare token, not an operand. It must exceed the highest temporary used: a
    // program using r0 to r5 needs 6.
    out.WriteToken(nCount);
}

void DclUAVRaw(DXXOutputTokenStream& out, std::uint32_t nSlot)
{
    Shader::WriteInstruction(out, DXXOp::DclUAVRaw, 3);
    // A zero mask gives an operand without components, since the declaration names the whole slot.
    Shader::WriteOperand(out, DXXDestRegister(DXXOp::OperandUAV, 0), nSlot);
}

void DclInputThreadID(DXXOutputTokenStream& out, RegisterMask mask)
{
    Shader::WriteInstruction(out, DXXOp::DclInput, 2);
    // DXXDestRegister marks the operand as indexed. Clearing those bits leaves a single token,
    // which is why the length is 2.
    Shader::WriteOperand(out, DXXDestRegister(DXXOp::OperandThreadID, EncodeComponentMask(mask)) &
                                  ~g_nIndexDimensionMask);
}

// Length 7 is the header plus three operands of two tokens each: the UAV slot, the byte offset and
// the amount 1. Raw views are addressed in bytes, so neighbouring 32-bit counters lie 4 apart.
void AtomicIncrement(DXXOutputTokenStream& out, std::uint32_t nSlot, std::uint32_t nByteOffset)
{
    Shader::WriteInstruction(out, DXXOp::AtomicIAdd, 7);
    Shader::WriteOperand(out, DXXDestRegister(DXXOp::OperandUAV, 0), nSlot);
    Shader::WriteImmediate32(out, nByteOffset);
    Shader::WriteImmediate32(out, 1);
}

void MovImmediate4(DXXOutputTokenStream& out, std::uint32_t t, RegisterMask mask, std::uint32_t a,
                   std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    // Length 8: the header, two tokens for the destination and five for the four-component
    // immediate.
    Shader::WriteInstruction(out, DXXOp::Mov, 8);
    Shader::WriteTempDestReg(out, t, EncodeComponentMask(mask));
    Shader::WriteImmediate32_4(out, a, b, c, d);
}

// Writes a single component and leaves the others of r[t] as they were. The one-component
// immediate makes this three tokens shorter than MovImmediate4.
void MovImmediate1(DXXOutputTokenStream& out, std::uint32_t t, std::uint32_t k, std::uint32_t v)
{
    Shader::WriteInstruction(out, DXXOp::Mov, 5);
    Shader::WriteTempDestReg(out, t, DestComponent(k));
    Shader::WriteImmediate32(out, v);
}

// movc takes the first value when the condition has any bit set and the second when it is zero.
// With a = 5 and b = 9, a condition of 0 stores 9.
void MovCScalar(DXXOutputTokenStream& out, std::uint32_t t, std::uint32_t k, std::uint32_t cond,
                std::uint32_t kc, std::uint32_t a, std::uint32_t b)
{
    Shader::WriteInstruction(out, DXXOp::MovC, 9);
    Shader::WriteTempDestReg(out, t, DestComponent(k));
    Shader::WriteScalarSrcReg(out, DXXOp::OperandTemp, cond, kc);
    Shader::WriteImmediate32(out, a);
    Shader::WriteImmediate32(out, b);
}

void MovCSetOne(DXXOutputTokenStream& out, std::uint32_t t, std::uint32_t cond, std::uint32_t kc)
{
    Shader::WriteInstruction(out, DXXOp::MovC, 12);
    Shader::WriteTempDestReg(out, t, g_nMaskXYZW);
    Shader::WriteScalarSrcReg(out, DXXOp::OperandTemp, cond, kc);
    // The register is its own first source, so a nonzero condition leaves it unchanged.
    Shader::WriteSrcReg(out, DXXOp::OperandTemp, t, DXXOp::SwizzleXYZW);
    Shader::WriteImmediate32f_4(out, 1.0f, 1.0f, 1.0f, 1.0f);
}

void BreakCZero(DXXOutputTokenStream& out, std::uint32_t c, std::uint32_t k)
{
    Shader::WriteInstruction(out, DXXOp::BreakC, 3);
    Shader::WriteScalarSrcReg(out, DXXOp::OperandTemp, c, k);
}

// Reads and writes the same component, so it serves as a counter step. The addition wraps at 32
// bits, so a v of 0xFFFFFFFF counts down by one.
void AddImmediate(DXXOutputTokenStream& out, std::uint32_t c, std::uint32_t k, std::uint32_t v)
{
    Shader::WriteInstruction(out, DXXOp::IAdd, 7);
    Shader::WriteTempDestReg(out, c, DestComponent(k));
    Shader::WriteScalarSrcReg(out, DXXOp::OperandTemp, c, k);
    Shader::WriteImmediate32(out, v);
}

void MovToOutput(DXXOutputTokenStream& out, std::uint32_t o, std::uint32_t t)
{
    Shader::WriteInstruction(out, DXXOp::Mov, 5);
    Shader::WriteOutputDestReg(out, o, g_nMaskXYZW);
    Shader::WriteSrcReg(out, DXXOp::OperandTemp, t, DXXOp::SwizzleXYZW);
}

// All four components get the same raw bits; for a float output the caller passes the float's bit
// pattern.
void MovImmediateToOutput(DXXOutputTokenStream& out, std::uint32_t o, std::uint32_t v)
{
    Shader::WriteInstruction(out, DXXOp::Mov, 8);
    Shader::WriteOutputDestReg(out, o, g_nMaskXYZW);
    Shader::WriteImmediate32_4(out, v, v, v, v);
}

void MovFromRegister(DXXOutputTokenStream& out, std::uint32_t t, RegisterMask mask, const RegisterID& src)
{
    // The two forms differ in length, 4 or 5 tokens, because a thread id has no register number.
    // The source is always read as .xyzw, so the mask picks the same components on both sides.
    if (IsIndexless(src.type))
    {
        Shader::WriteInstruction(out, DXXOp::Mov, 4);
        Shader::WriteTempDestReg(out, t, EncodeComponentMask(mask));
        Shader::WriteNonIndexedSrcReg(out, SDtoDXXRegisterType(src.type), DXXOp::SwizzleXYZW);
        return;
    }
    Shader::WriteInstruction(out, DXXOp::Mov, 5);
    Shader::WriteTempDestReg(out, t, EncodeComponentMask(mask));
    Shader::WriteSrcReg(out, src, DXXOp::SwizzleXYZW);
}

void EndIf(DXXOutputTokenStream& out)
{
    // An instruction without operands is just its header, hence length 1.
    Shader::WriteInstruction(out, DXXOp::EndIf, 1);
}

void Ret(DXXOutputTokenStream& out)
{
    Shader::WriteInstruction(out, DXXOp::Ret, 1);
}

} // namespace NEB_ShaderDebugger::DXXPatch
