#include "DXXPatchWriter.h"

#include "DXXOpcodes.h"
#include "DXXRegisterEncoding.h"

namespace NEB_ShaderDebugger::DXXPatch
{

namespace
{

constexpr std::uint32_t g_nImmediate1 = 0x00004001;
constexpr std::uint32_t g_nImmediate4 = 0x00004002;
constexpr std::uint32_t g_nSrcTempXYZW = 0x00100E46;
constexpr std::uint32_t g_nDestOutputXYZW = 0x001020F2;
constexpr std::uint32_t g_nIndexDimensionMask = 0x00300000;

void Tokens(DXXOutputTokenStream& out, std::initializer_list<std::uint32_t> tokens)
{
    for (std::uint32_t token : tokens)
    {
        out.WriteToken(token);
    }
}

std::uint32_t DestComponent(std::uint32_t k)
{
    return DXXDestRegister(DXXOp::OperandTemp, DX10ComponentToMask(k));
}

// Thread ids are registers without an index.
bool IsIndexless(RegisterType type)
{
    return type == RT_ThreadID || type == RT_ThreadGroupID || type == RT_ThreadIDinGroup ||
           type == RT_ThreadIDinGroupFlattened;
}

} // namespace

std::uint32_t ScalarTemp(std::uint32_t k)
{
    return ((k << 4) & 0x30) | 0x0010000A;
}

std::uint32_t ScalarThreadID(std::uint32_t k)
{
    return ((k << 4) & 0x30) | 0x0000000A | (DXXOp::OperandThreadID << 12);
}

std::uint32_t DestTemp(RegisterMask mask)
{
    return DXXDestRegister(DXXOp::OperandTemp, EncodeComponentMask(mask));
}

bool WriteInstruction(DXXOutputTokenStream& out, const CShaderDebuggerInstructionDXX& instruction)
{
    return instruction.WriteInstruction(out);
}

void DclOutput(DXXOutputTokenStream& out, std::uint32_t nOutput)
{
    Tokens(out, {DXXOp::OpToken(DXXOp::DclOutput, 3), g_nDestOutputXYZW, nOutput});
}

void DclOutputPosition(DXXOutputTokenStream& out, std::uint32_t nOutput)
{
    constexpr std::uint32_t nSystemValuePosition = 1;
    Tokens(out, {DXXOp::OpToken(DXXOp::DclOutputSIV, 4), g_nDestOutputXYZW, nOutput, nSystemValuePosition});
}

void DclTemps(DXXOutputTokenStream& out, std::uint32_t nCount)
{
    Tokens(out, {DXXOp::OpToken(DXXOp::DclTemps, 2), nCount});
}

void DclUAVRaw(DXXOutputTokenStream& out, std::uint32_t nSlot)
{
    Tokens(out, {DXXOp::OpToken(DXXOp::DclUAVRaw, 3), DXXDestRegister(DXXOp::OperandUAV, 0), nSlot});
}

void DclInputThreadID(DXXOutputTokenStream& out, RegisterMask mask)
{
    const std::uint32_t operand =
        (DXXDestRegister(DXXOp::OperandThreadID, EncodeComponentMask(mask)) & ~g_nIndexDimensionMask);
    Tokens(out, {DXXOp::OpToken(DXXOp::DclInput, 2), operand});
}

void AtomicIncrement(DXXOutputTokenStream& out, std::uint32_t nSlot, std::uint32_t nByteOffset)
{
    Tokens(out, {DXXOp::OpToken(DXXOp::AtomicIAdd, 7), DXXDestRegister(DXXOp::OperandUAV, 0), nSlot,
                 g_nImmediate1, nByteOffset, g_nImmediate1, 1});
}

void MovImmediate4(DXXOutputTokenStream& out, std::uint32_t t, RegisterMask mask, std::uint32_t a,
                   std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    Tokens(out, {DXXOp::OpToken(DXXOp::Mov, 8), DestTemp(mask), t, g_nImmediate4, a, b, c, d});
}

void MovImmediate1(DXXOutputTokenStream& out, std::uint32_t t, std::uint32_t k, std::uint32_t v)
{
    Tokens(out, {DXXOp::OpToken(DXXOp::Mov, 5), DestComponent(k), t, g_nImmediate1, v});
}

void MovCScalar(DXXOutputTokenStream& out, std::uint32_t t, std::uint32_t k, std::uint32_t cond,
                std::uint32_t kc, std::uint32_t a, std::uint32_t b)
{
    Tokens(out, {DXXOp::OpToken(DXXOp::MovC, 9), DestComponent(k), t, ScalarTemp(kc), cond, g_nImmediate1, a,
                 g_nImmediate1, b});
}

void MovCSetOne(DXXOutputTokenStream& out, std::uint32_t t, std::uint32_t cond, std::uint32_t kc)
{
    Tokens(out, {DXXOp::OpToken(DXXOp::MovC, 12), DestTemp(0xF), t, ScalarTemp(kc), cond, g_nSrcTempXYZW, t,
                 g_nImmediate4, DXXOp::FloatOne, DXXOp::FloatOne, DXXOp::FloatOne, DXXOp::FloatOne});
}

void BreakCZero(DXXOutputTokenStream& out, std::uint32_t c, std::uint32_t k)
{
    Tokens(out, {DXXOp::OpToken(DXXOp::BreakC, 3), ScalarTemp(k), c});
}

void AddImmediate(DXXOutputTokenStream& out, std::uint32_t c, std::uint32_t k, std::uint32_t v)
{
    Tokens(out, {DXXOp::OpToken(DXXOp::IAdd, 7), DestComponent(k), c, ScalarTemp(k), c, g_nImmediate1, v});
}

void MovToOutput(DXXOutputTokenStream& out, std::uint32_t o, std::uint32_t t)
{
    Tokens(out, {DXXOp::OpToken(DXXOp::Mov, 5), g_nDestOutputXYZW, o, g_nSrcTempXYZW, t});
}

void MovImmediateToOutput(DXXOutputTokenStream& out, std::uint32_t o, std::uint32_t v)
{
    Tokens(out, {DXXOp::OpToken(DXXOp::Mov, 8), g_nDestOutputXYZW, o, g_nImmediate4, v, v, v, v});
}

void MovFromRegister(DXXOutputTokenStream& out, std::uint32_t t, RegisterMask mask, const RegisterID& src)
{
    const std::uint32_t operand = DXXSrcRegister(SDtoDXXRegisterType(src.type), DXXOp::SwizzleXYZW);
    if (IsIndexless(src.type))
    {
        Tokens(out, {DXXOp::OpToken(DXXOp::Mov, 4), DestTemp(mask), t, operand & ~g_nIndexDimensionMask});
        return;
    }
    Tokens(out, {DXXOp::OpToken(DXXOp::Mov, 5), DestTemp(mask), t, operand, src.number});
}

void EndIf(DXXOutputTokenStream& out)
{
    Tokens(out, {DXXOp::OpToken(DXXOp::EndIf, 1)});
}

void Ret(DXXOutputTokenStream& out)
{
    Tokens(out, {DXXOp::OpToken(DXXOp::Ret, 1)});
}

} // namespace NEB_ShaderDebugger::DXXPatch
