#include "ILInstruction.h"

#include "ILFormatDecode.h"
#include "ILOpCodeTable.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerUtilsIL.h"
#include "ShaderUtils/IL/ILShaderUtils.h"

namespace NEB_ShaderDebugger
{
namespace
{
constexpr uint32_t kNoOffset = 0xFFFFFFFFu;

// The token seen as one of the IL token unions, by value.
template <typename TToken>
TToken AsToken(IL token)
{
    return TToken{.u32All = token};
}

RegisterMask DestMaskOf(IL token)
{
    return ShaderDebuggerUtilsIL::GetMask(AsToken<IL_Dst_Mod>(token));
}

RegisterMask SourceMaskOf(IL token)
{
    return ShaderDebuggerUtilsIL::GetMask(AsToken<IL_Src_Mod>(token));
}
} // namespace

CShaderDebuggerInstructionIL::CShaderDebuggerInstructionIL(IShaderDebugger* pDebugger)
    : m_pDebugger(pDebugger)
{
}

CShaderDebuggerInstructionIL&
CShaderDebuggerInstructionIL::operator=(const CShaderDebuggerInstructionIL& other)
{
    if (this != &other)
    {
        m_OpCode = other.m_OpCode;
        m_vTokens = other.m_vTokens;
        m_nReadTokens = other.m_nReadTokens;
        m_nDestRegTokenOffset = other.m_nDestRegTokenOffset;
        m_vnSrcRegTokenOffsets = other.m_vnSrcRegTokenOffsets;
    }
    return *this;
}

CShaderDebuggerHost* CShaderDebuggerInstructionIL::GetHost() const
{
    return m_pDebugger != nullptr ? m_pDebugger->GetHost() : nullptr;
}

// ---- Decoding

bool CShaderDebuggerInstructionIL::ReadInstruction(CInputTokenStream<unsigned int>& stream)
{
    Clear();
    IL first = 0;
    if (!stream.ReadToken(first))
    {
        return false;
    }
    m_vTokens.push_back(first);
    const IL_OpCode opToken = AsToken<IL_OpCode>(first);
    IL instMod = 0;
    return ReadOpCode(opToken) && ReadInstructionModifier(stream, instMod) &&
           ReadModifiers(stream, opToken) && ReadDestination(stream, opToken, instMod) &&
           ReadSources(stream, opToken, instMod) && ReadTrailingTokens(stream, opToken);
}

bool CShaderDebuggerInstructionIL::ReadOpCode(IL_OpCode opToken)
{
    m_OpCode = ILFormatDecode::GetOp(&opToken);
    if (m_OpCode == IL_OP_UNKNOWN)
    {
        return Fail("m_OpCode != IL_OP_UNKNOWN");
    }
    // The "_ext" forms carry more operands than the opcode's row counts; the rest would be read as opcodes.
    if (ILShaderUtils::IsExtendedForm(opToken))
    {
        return Fail("!ILShaderUtils::IsExtendedForm(opToken)");
    }
    return true;
}

bool CShaderDebuggerInstructionIL::ReadInstructionModifier(CInputTokenStream<unsigned int>& stream,
                                                           IL& instMod)
{
    if (!ILShaderUtils::HasInstructionModifier(m_OpCode))
    {
        return true;
    }
    if (!ReadOne(stream, "stream.ReadToken(instMod)"))
    {
        return false;
    }
    instMod = m_vTokens.back();
    // An instruction has at most one destination operand.
    if (m_OpCode == IL_OP_MACROCALL && ILShaderUtils::GetMacroCallDestCount(instMod) > 1)
    {
        return Fail("ILShaderUtils::GetMacroCallDestCount(instMod) <= 1");
    }
    return true;
}

bool CShaderDebuggerInstructionIL::ReadDestination(CInputTokenStream<unsigned int>& stream, IL_OpCode opToken,
                                                   IL instMod)
{
    if (!ILShaderUtils::HasDestReg(opToken, instMod))
    {
        return true;
    }
    m_nDestRegTokenOffset = GetLength();
    return ReadOperand(stream, true, "stream.ReadToken(tokens[m_nDestRegTokenOffset + nDestTokenLen])");
}

bool CShaderDebuggerInstructionIL::ReadModifiers(CInputTokenStream<unsigned int>& stream, IL_OpCode opToken)
{
    const ILOpCodeInfo& info = ILLookupOpCode(m_OpCode);
    if (!info.bStandardModifiers)
    {
        return true;
    }
    if (opToken.bits.pri_modifier_present)
    {
        if (!ReadOne(stream, "stream.ReadToken(priMod)"))
        {
            return false;
        }
        // A constant buffer's contents: as many literal tokens as the modifier's value. The count is not
        // trusted; the stream ends the loop at its end.
        const uint32_t nLiterals = info.bLiteralsAfterPriModifier ? m_vTokens.back() : 0;
        for (uint32_t i = 0; i < nLiterals; ++i)
        {
            if (!ReadOne(stream, "stream.ReadToken(tokens[nOpcodeTokenLen])"))
            {
                return false;
            }
        }
    }
    if (opToken.bits.sec_modifier_present && !ReadOne(stream, "stream.ReadToken(tokens[nOpcodeTokenLen])"))
    {
        return false;
    }
    return true;
}

bool CShaderDebuggerInstructionIL::ReadSources(CInputTokenStream<unsigned int>& stream, IL_OpCode opToken,
                                               IL instMod)
{
    const uint32_t nSources = ILShaderUtils::GetSrcRegCount(opToken, instMod);
    for (uint32_t i = 0; i < nSources; ++i)
    {
        m_vnSrcRegTokenOffsets.push_back(GetLength());
        if (!ReadOperand(stream, false, "stream.ReadToken(tokens[nSrcRegOffset])"))
        {
            return false;
        }
    }
    return true;
}

bool CShaderDebuggerInstructionIL::ReadOperand(CInputTokenStream<unsigned int>& stream, bool bDest,
                                               const char* szCheck)
{
    if (!ReadOne(stream, szCheck))
    {
        return false;
    }
    // Destination and source tokens share their fields.
    const IL_Src operand = AsToken<IL_Src>(m_vTokens.back());
    if (operand.bits.modifier_present && !ReadOne(stream, szCheck))
    {
        return false;
    }
    switch (operand.bits.relative_address)
    {
    case IL_ADDR_ABSOLUTE:
        if (operand.bits.dimension && !ReadOne(stream, szCheck))
        {
            return false;
        }
        break;
    case IL_ADDR_RELATIVE:
        if (!ReadOne(stream, szCheck))
        {
            return false;
        }
        break;
    case IL_ADDR_REG_RELATIVE:
    {
        if (operand.bits.dimension)
        {
            return Fail(bDest ? "dst->bits.dimension == 0" : "src->bits.dimension == 0");
        }
        // The index operand: a source token and its modifier.
        if (!ReadOne(stream, szCheck))
        {
            return false;
        }
        if (AsToken<IL_Src>(m_vTokens.back()).bits.modifier_present && !ReadOne(stream, szCheck))
        {
            return false;
        }
        break;
    }
    default:
        break;
    }
    if (operand.bits.immediate_present && !ReadOne(stream, szCheck))
    {
        return false;
    }
    if (operand.bits.extended && !ReadOne(stream, szCheck))
    {
        return false;
    }
    return true;
}

bool CShaderDebuggerInstructionIL::ReadTrailingTokens(CInputTokenStream<unsigned int>& stream,
                                                      IL_OpCode opToken)
{
    const ILOpCodeInfo& info = ILLookupOpCode(m_OpCode);
    uint32_t nTrailing = info.nTrailingTokens;
    if (info.trailing == ILTrailingTokens::ControlsCount)
    {
        nTrailing = opToken.bits.controls;
    }
    else if (info.trailing == ILTrailingTokens::Comment)
    {
        if (!ReadOne(stream, "stream.ReadToken(nCommentLength)"))
        {
            return false;
        }
        nTrailing = m_vTokens.back();
    }
    // Counts are not trusted: the stream ends the loop at its end.
    for (uint32_t i = 0; i < nTrailing; ++i)
    {
        if (!ReadOne(stream, "stream.ReadToken(tokens[m_nLength])"))
        {
            return false;
        }
    }
    return true;
}

bool CShaderDebuggerInstructionIL::ReadOne(CInputTokenStream<unsigned int>& stream, const char* szCheck)
{
    IL token = 0;
    if (!stream.ReadToken(token))
    {
        return Fail(szCheck);
    }
    m_vTokens.push_back(token);
    return true;
}

bool CShaderDebuggerInstructionIL::Fail(const char* szCheck)
{
    SD_CHECK_MSG(GetHost(), false, szCheck);
    Clear();
    return false;
}

void CShaderDebuggerInstructionIL::Clear()
{
    m_OpCode = IL_OP_UNKNOWN;
    m_vTokens.clear();
    m_nReadTokens = 0;
    m_nDestRegTokenOffset = 0;
    m_vnSrcRegTokenOffsets.clear();
}

bool CShaderDebuggerInstructionIL::WriteInstruction(COutputTokenStream<unsigned int>& stream) const
{
    if (m_vTokens.empty())
    {
        return false;
    }
    return stream.WriteTokens(m_vTokens.data(), m_vTokens.size());
}

bool CShaderDebuggerInstructionIL::ReadToken(IL& token)
{
    if (!SD_CHECK_MSG(GetHost(), m_nReadTokens < GetLength(), "m_nReadTokens < m_nLength"))
    {
        return false;
    }
    token = m_vTokens[m_nReadTokens++];
    return true;
}

// ---- The opcode

const char* CShaderDebuggerInstructionIL::GetOpCodeName() const
{
    return ILShaderUtils::GetOpCodeName(m_OpCode);
}

bool CShaderDebuggerInstructionIL::HasInstructionModifier() const
{
    return ILShaderUtils::HasInstructionModifier(m_OpCode);
}

IL CShaderDebuggerInstructionIL::GetInstructionModifier() const
{
    return HasInstructionModifier() ? GetToken(1) : 0;
}

bool CShaderDebuggerInstructionIL::IsInstruction() const
{
    return ILShaderUtils::IsInstruction(m_OpCode);
}

bool CShaderDebuggerInstructionIL::IsDCL() const
{
    return ILShaderUtils::IsDCL(m_OpCode);
}

bool CShaderDebuggerInstructionIL::IsDCLInput() const
{
    return ILShaderUtils::IsDCLInput(m_OpCode);
}

bool CShaderDebuggerInstructionIL::IsDCLOutput() const
{
    return ILShaderUtils::IsDCLOutput(m_OpCode);
}

bool CShaderDebuggerInstructionIL::IsDCLLiteral() const
{
    return ILShaderUtils::IsDCLLiteral(m_OpCode);
}

bool CShaderDebuggerInstructionIL::IsFlowControlOp() const
{
    return ILShaderUtils::IsFlowControlOp(m_OpCode);
}

// ---- The destination

bool CShaderDebuggerInstructionIL::HasDestReg() const
{
    Register reg;
    return ILShaderUtils::HasDestReg(AsToken<IL_OpCode>(GetOpToken()), GetInstructionModifier()) &&
           GetDestRegister(reg);
}

ILRegType CShaderDebuggerInstructionIL::GetDestRegType() const
{
    if (!SD_CHECK_MSG(GetHost(), m_nDestRegTokenOffset != 0, "m_nDestRegTokenOffset"))
    {
        return IL_REGTYPE_LAST;
    }
    return static_cast<ILRegType>(AsToken<IL_Dst>(GetToken(m_nDestRegTokenOffset)).bits.register_type);
}

bool CShaderDebuggerInstructionIL::GetDestRegister(Register& reg) const
{
    if (!ILShaderUtils::HasDestReg(AsToken<IL_OpCode>(GetOpToken()), GetInstructionModifier()) ||
        m_nDestRegTokenOffset == 0)
    {
        return false;
    }
    CShaderDebuggerHost* pHost = GetHost();
    const IL_Dst dst = AsToken<IL_Dst>(GetToken(m_nDestRegTokenOffset));
    const RegisterType regType =
        ShaderDebuggerUtilsIL::ILtoSDRegisterType(ILFormatDecode::RegisterType(&dst));
    if (!SD_CHECK_MSG(pHost, regType != RT_Unknown, "regType != RT_Unknown"))
    {
        return false;
    }
    uint32_t nNext = m_nDestRegTokenOffset + 1;
    RegisterMask mask = COMP_All;
    if (dst.bits.modifier_present)
    {
        mask = DestMaskOf(GetToken(nNext++));
    }
    const uint32_t addressing = dst.bits.relative_address;
    if (!SD_CHECK_MSG(pHost, addressing == IL_ADDR_ABSOLUTE || addressing == IL_ADDR_REG_RELATIVE,
                      "dst->bits.relative_address == IL_ADDR_ABSOLUTE || dst->bits.relative_address == "
                      "IL_ADDR_REG_RELATIVE"))
    {
        return false;
    }

    Register indexReg;
    const bool bHasIndexReg = addressing == IL_ADDR_REG_RELATIVE;
    if (bHasIndexReg)
    {
        if (!DecodeIndexRegister(nNext, indexReg))
        {
            return false;
        }
        nNext += AsToken<IL_Src>(GetToken(nNext)).bits.modifier_present ? 2 : 1;
    }
    else if (dst.bits.dimension)
    {
        // An absolute operand with a dimension carries one more token before its immediate.
        ++nNext;
    }
    const uint32_t nIndex = dst.bits.immediate_present ? GetToken(nNext) : 0;
    const int32_t nNumber = ILFormatDecode::RegisterNumber(&dst);
    reg = Register(
        RegisterID(regType, static_cast<uint32_t>(nNumber), nIndex, bHasIndexReg ? &indexReg : nullptr),
        mask);
    return true;
}

bool CShaderDebuggerInstructionIL::DecodeIndexRegister(uint32_t nIndexOffset, Register& indexReg) const
{
    CShaderDebuggerHost* pHost = GetHost();
    const IL_Src indexSrc = AsToken<IL_Src>(GetToken(nIndexOffset));
    const RegisterType indexRegType =
        ShaderDebuggerUtilsIL::ILtoSDRegisterType(ILFormatDecode::RegisterType(&indexSrc));
    if (!SD_CHECK_MSG(pHost, indexRegType != RT_Unknown, "indexRegType != RT_Unknown"))
    {
        return false;
    }
    if (!SD_CHECK_MSG(
            pHost, indexSrc.bits.relative_address == IL_ADDR_ABSOLUTE && indexSrc.bits.immediate_present == 0,
            "indexSrc->bits.relative_address == IL_ADDR_ABSOLUTE && indexSrc->bits.immediate_present == 0"))
    {
        return false;
    }
    if (!SD_CHECK_MSG(pHost, indexSrc.bits.modifier_present != 0, "Modifier not present"))
    {
        return false;
    }
    const int32_t nNumber = ILFormatDecode::RegisterNumber(&indexSrc);
    indexReg = Register(RegisterID(indexRegType, static_cast<uint32_t>(nNumber), 0),
                        SourceMaskOf(GetToken(nIndexOffset + 1)));
    return true;
}

Register CShaderDebuggerInstructionIL::GetDestRegister() const
{
    Register reg;
    if (!GetDestRegister(reg))
    {
        SD_CHECK_MSG(GetHost(), false, "GetDestRegister(reg)");
        return Register();
    }
    return reg;
}

bool CShaderDebuggerInstructionIL::SetDestRegister(const RegisterID& regID)
{
    CShaderDebuggerHost* pHost = GetHost();
    if (!SD_CHECK_MSG(pHost, m_nDestRegTokenOffset != 0, "m_nDestRegTokenOffset"))
    {
        return false;
    }
    const ILRegType ilType = ShaderDebuggerUtilsIL::SDtoILRegisterType(regID.type);
    if (!SD_CHECK_MSG(pHost, ilType != IL_REGTYPE_LAST, "ilType != IL_REGTYPE_LAST"))
    {
        return false;
    }
    IL_Dst* pDst = ILFormatDecode::AsDest(&m_vTokens[m_nDestRegTokenOffset]);
    // The tokens that index the old register would index the new one.
    if (!SD_CHECK_MSG(pHost,
                      pDst->bits.relative_address == IL_ADDR_ABSOLUTE && pDst->bits.dimension == 0 &&
                          pDst->bits.immediate_present == 0,
                      "dst->bits.relative_address == IL_ADDR_ABSOLUTE && dst->bits.dimension == 0 && "
                      "dst->bits.immediate_present == 0"))
    {
        return false;
    }
    // The type first: the number's internal-temp flag depends on it. Only a temporary carries that flag.
    ILFormatDecode::SetRegisterType(pDst, ilType);
    pDst->bits.internal_temp = 0;
    ILFormatDecode::SetRegisterNumber(pDst, static_cast<int32_t>(regID.number));
    return true;
}

// ---- The sources

uint32_t CShaderDebuggerInstructionIL::GetSrcRegCount() const
{
    return ILShaderUtils::GetSrcRegCount(AsToken<IL_OpCode>(GetOpToken()), GetInstructionModifier());
}

uint32_t CShaderDebuggerInstructionIL::SrcRegTokenOffset(uint32_t nIndex) const
{
    if (!SD_CHECK_MSG(GetHost(), nIndex < m_vnSrcRegTokenOffsets.size(),
                      "(MAX_BASE_SRC_REG_COUNT + m_nExtendedSrcRegTokenOffsetsCount) > ind"))
    {
        return kNoOffset;
    }
    return m_vnSrcRegTokenOffsets[nIndex];
}

bool CShaderDebuggerInstructionIL::GetSrcRegister(uint32_t nSrcReg, Register& reg) const
{
    if (!SD_CHECK_MSG(GetHost(), nSrcReg < GetSrcRegCount(), "nSrcReg < GetSrcRegCount()"))
    {
        reg = g_Reg_NULL;
        return false;
    }
    const uint32_t nOffset = SrcRegTokenOffset(nSrcReg);
    if (nOffset == 0 || nOffset == kNoOffset)
    {
        reg = g_Reg_NULL;
        return false;
    }
    const IL_Src src = AsToken<IL_Src>(GetToken(nOffset));
    // A source carries no index: its relative addressing and immediate are not decoded, and an unmapped
    // type stays RT_Unknown.
    const RegisterType regType =
        ShaderDebuggerUtilsIL::ILtoSDRegisterType(ILFormatDecode::RegisterType(&src));
    const RegisterMask mask =
        src.bits.modifier_present ? SourceMaskOf(GetToken(nOffset + 1)) : RegisterMask(COMP_All);
    reg = Register(RegisterID(regType, static_cast<uint32_t>(ILFormatDecode::RegisterNumber(&src)), 0), mask);
    return true;
}

Register CShaderDebuggerInstructionIL::GetSrcRegister(uint32_t nSrcReg) const
{
    Register reg;
    if (!GetSrcRegister(nSrcReg, reg))
    {
        SD_CHECK_MSG(GetHost(), false, "GetSrcRegister(nSrcReg, reg)");
        return g_Reg_NULL;
    }
    return reg;
}

bool CShaderDebuggerInstructionIL::WritesToReg(const Register& reg) const
{
    Register dest;
    return GetDestRegister(dest) && dest.reg == reg.reg;
}

bool CShaderDebuggerInstructionIL::ReadsFromReg(const Register& reg) const
{
    const uint32_t nSources = GetSrcRegCount();
    for (uint32_t i = 0; i < nSources; ++i)
    {
        Register src;
        if (GetSrcRegister(i, src) && src.reg == reg.reg)
        {
            return true;
        }
    }
    return false;
}
} // namespace NEB_ShaderDebugger
