// IL token emission: opcode tokens, operands, immediates and comments, and the few fixed instruction shapes
// the generated kernels use.
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"

#include "ShaderDebuggerUtilsIL.h"
#include "ShaderTextUtils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace NEB_ShaderDebugger
{

namespace
{
constexpr std::uint32_t g_ControlsMask = 0x3FFF;
constexpr std::uint32_t g_UavIdMask = 0x3FF;

IL_Dst MakeDest(ILRegType type, std::uint32_t nRegNum, bool bModifier, bool bImmediate)
{
    IL_Dst dst{};
    dst.bits.register_num = nRegNum & 0xFFFF;
    dst.bits.register_type = type;
    dst.bits.modifier_present = bModifier ? 1 : 0;
    dst.bits.immediate_present = bImmediate ? 1 : 0;
    return dst;
}
} // namespace

Register CShaderDebuggerShaderIL::Temp(std::uint32_t nIndex, RegisterMask mask) const
{
    return Register(RegisterID(RT_Temp, m_nTempRegisters[nIndex], 0), mask);
}

Register CShaderDebuggerShaderIL::Literal(std::uint32_t nIndex, RegisterMask mask) const
{
    return Register(RegisterID(RT_LITERAL, m_nLiteralRegisters[nIndex], 0), mask);
}

Register CShaderDebuggerShaderIL::CB(std::uint32_t nBuffer, std::uint32_t nEntry, RegisterMask mask) const
{
    return Register(RegisterID(RT_CONST_BUFF, nBuffer, nEntry), mask);
}

void CShaderDebuggerShaderIL::WriteInstruction(COutputTokenStream<IL>& dest, ILOpCode opCode,
                                               std::uint32_t nControls)
{
    dest.WriteToken(static_cast<IL>(opCode) | (nControls & g_ControlsMask) << 16);
}

void CShaderDebuggerShaderIL::WriteImmediate32(COutputTokenStream<IL>& dest, std::uint32_t value)
{
    dest.WriteToken(value);
}

void CShaderDebuggerShaderIL::WriteDestReg(COutputTokenStream<IL>& dest, ILRegType type,
                                           std::uint32_t nRegNum, RegisterMask mask, std::int64_t nIndex)
{
    const bool bModifier = mask != COMP_All;
    dest.WriteToken(MakeDest(type, nRegNum, bModifier, nIndex != -1).u32All);
    if (bModifier)
    {
        dest.WriteToken(ShaderDebuggerUtilsIL::GetILDstMod(mask).u32All);
    }
    if (nIndex != -1)
    {
        dest.WriteToken(static_cast<IL>(nIndex));
    }
}

void CShaderDebuggerShaderIL::WriteSourceReg(COutputTokenStream<IL>& dest, const Register& srcReg,
                                             ComponentExtend extend)
{
    const bool bIndexed = IsRegTypeIndexed(srcReg.reg.type) && srcReg.reg.type != RT_PrivateUAVAccess;
    const bool bUseIndexReg = bIndexed && srcReg.reg.pIndexRegister != nullptr;
    const bool bModifier = srcReg.mask != COMP_All;
    IL_Src src{};
    src.bits.register_num = srcReg.reg.number & 0xFFFF;
    src.bits.register_type = ShaderDebuggerUtilsIL::SDtoILRegisterType(srcReg.reg.type);
    src.bits.modifier_present = bModifier ? 1 : 0;
    src.bits.relative_address = bUseIndexReg ? IL_ADDR_REG_RELATIVE : IL_ADDR_ABSOLUTE;
    src.bits.immediate_present = bIndexed ? 1 : 0;
    dest.WriteToken(src.u32All);
    if (bModifier)
    {
        dest.WriteToken(ShaderDebuggerUtilsIL::GetILSrcMod(srcReg.mask, extend).u32All);
    }
    if (bUseIndexReg)
    {
        WriteSourceReg(dest, *srcReg.reg.pIndexRegister, EXTD_Repeat);
    }
    if (bIndexed)
    {
        dest.WriteToken(srcReg.reg.index);
    }
}

void CShaderDebuggerShaderIL::WriteSourceReg(COutputTokenStream<IL>& dest, ILRegType type,
                                             std::uint32_t nRegNum, RegisterMask mask, std::int64_t nIndex,
                                             ComponentExtend extend)
{
    const bool bIndexed = ShaderDebuggerUtilsIL::IsILRegTypeIndexed(type);
    const std::uint32_t nUsedIndex = bIndexed ? static_cast<std::uint32_t>(nIndex) : 0;
    WriteSourceReg(
        dest,
        Register(RegisterID(ShaderDebuggerUtilsIL::ILtoSDRegisterType(type), nRegNum, nUsedIndex), mask),
        extend);
}

void CShaderDebuggerShaderIL::MovDestSrc(COutputTokenStream<IL>& dest, const Register& destReg,
                                         const Register& srcReg)
{
    WriteInstruction(dest, IL_OP_MOV);
    WriteDestReg(dest, ShaderDebuggerUtilsIL::SDtoILRegisterType(destReg.reg.type), destReg.reg.number,
                 destReg.mask);
    WriteSourceReg(dest, srcReg, EXTD_Repeat);
}

void CShaderDebuggerShaderIL::IAddDestSrcSrc(COutputTokenStream<IL>& dest, const Register& destReg,
                                             const Register& src0, const Register& src1,
                                             ComponentExtend extend1)
{
    WriteInstruction(dest, IL_OP_I_ADD);
    WriteDestReg(dest, ShaderDebuggerUtilsIL::SDtoILRegisterType(destReg.reg.type), destReg.reg.number,
                 destReg.mask);
    WriteSourceReg(dest, src0, EXTD_Repeat);
    WriteSourceReg(dest, src1, extend1);
}

void CShaderDebuggerShaderIL::UavRawLoad(COutputTokenStream<IL>& dest, std::uint32_t nId,
                                         const Register& destReg, const Register& addrReg)
{
    IL_UavOpCode op{};
    op.bits.code = IL_OP_UAV_RAW_LOAD;
    op.bits.id = nId & g_UavIdMask;
    op.bits.addr_mode = m_b64BitAddressSpace ? 1 : 0;
    dest.WriteToken(op.u32All);
    WriteDestReg(dest, ShaderDebuggerUtilsIL::SDtoILRegisterType(destReg.reg.type), destReg.reg.number,
                 destReg.mask);
    WriteSourceReg(dest, addrReg, EXTD_Repeat);
}

void CShaderDebuggerShaderIL::UavRawStore(COutputTokenStream<IL>& dest, std::uint32_t nId,
                                          const Register& destReg, const Register& addrReg,
                                          const Register& valueReg)
{
    IL_UavOpCode op{};
    op.bits.code = IL_OP_UAV_RAW_STORE;
    op.bits.id = nId & g_UavIdMask;
    op.bits.addr_mode = m_b64BitAddressSpace ? 1 : 0;
    dest.WriteToken(op.u32All);
    WriteDestReg(dest, ShaderDebuggerUtilsIL::SDtoILRegisterType(destReg.reg.type), destReg.reg.number,
                 destReg.mask);
    WriteSourceReg(dest, addrReg, EXTD_Repeat);
    WriteSourceReg(dest, valueReg, EXTD_Repeat);
}

void CShaderDebuggerShaderIL::WriteIf(COutputTokenStream<IL>& dest, ILOpCode op, const Register& cond)
{
    WriteInstruction(dest, op);
    WriteSourceReg(dest, cond, EXTD_Repeat);
}

void CShaderDebuggerShaderIL::WriteComment(COutputTokenStream<IL>& dest, const std::string& strComment)
{
    // The text and at least one terminating zero byte, in whole tokens.
    const std::size_t nTokens = (strComment.size() + 4) / 4;
    std::vector<IL> text(nTokens, 0);
    std::memcpy(text.data(), strComment.data(), strComment.size());
    WriteInstruction(dest, IL_OP_COMMENT);
    dest.WriteToken(static_cast<IL>(nTokens));
    for (IL token : text)
    {
        dest.WriteToken(token);
    }
}

bool CShaderDebuggerShaderIL::WriteFollowingComment(CInputTokenStream<IL>& src, COutputTokenStream<IL>& dest)
{
    IL next = 0;
    if (src.PeekToken(next) && (next & 0xFFFF) == IL_OP_COMMENT)
    {
        CShaderDebuggerInstructionIL comment(m_pDebugger);
        if (comment.ReadInstruction(src))
        {
            comment.WriteInstruction(dest);
        }
    }
    return true;
}

bool CShaderDebuggerShaderIL::PeekFollowingComment(const CInputTokenStream<IL>& src, std::string& strComment)
{
    if (src.GetTokensLeft() < 2)
    {
        return false;
    }
    const IL* pNext = src.GetStreamPos();
    if ((pNext[0] & 0xFFFF) != IL_OP_COMMENT)
    {
        return false;
    }
    const std::size_t nLength = pNext[1] & 0xFFFF;
    if (nLength == 0 || nLength > src.GetTokensLeft() - 2)
    {
        return false;
    }
    const char* pText = reinterpret_cast<const char*>(pNext + 2);
    const char* pEnd = pText + nLength * sizeof(IL);
    strComment.assign(pText, std::find(pText, pEnd, '\0'));
    return true;
}

} // namespace NEB_ShaderDebugger
