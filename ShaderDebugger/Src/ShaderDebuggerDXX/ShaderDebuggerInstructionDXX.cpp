#include "ShaderDebuggerInstructionDXX.h"

#include "DXXOperandToken.h"
#include "DXXRegisterEncoding.h"
#include "ShaderDebuggerLog.h"

#include <algorithm>
#include <array>

namespace NEB_ShaderDebugger
{
namespace
{

constexpr std::uint32_t OPCODE_MASK = 0x7FF;
constexpr std::uint32_t OPCODE_EXTENDED = 0x80000000;
constexpr std::uint32_t OPCODE_LENGTH_SHIFT = 24;
constexpr std::uint32_t OPCODE_LENGTH_MASK = 0x7F;
constexpr std::uint32_t MAX_INSTRUCTION_LENGTH = OPCODE_LENGTH_MASK;
constexpr std::uint32_t MIN_TOKEN_CAPACITY = MAX_INSTRUCTION_LENGTH;

constexpr std::uint32_t OPCODE_CUSTOMDATA = 53;
constexpr std::uint32_t OPCODE_DCL_OUTPUT_SIV = 103;
constexpr std::uint32_t OPCODE_RESERVED0 = 107;
constexpr std::uint32_t OPCODE_FCALL = 120;
constexpr std::uint32_t OPCODE_DCL_FUNCTION_TABLE = 145;
constexpr std::uint32_t OPCODE_DCL_INTERFACE = 146;

constexpr std::uint32_t DCL_OUTPUT_SIV_LENGTH = 4;
constexpr std::uint32_t DCL_OUTPUT_SIV_NAME_TOKEN = 3;
constexpr std::uint32_t SYSTEM_VALUE_NAME_MASK = 0xFFFF;

// Relative indices nest one operand in another; compilers use one level, rarely two.
constexpr std::uint32_t MAX_OPERAND_NESTING = 4;

std::uint32_t ImmediateValueTokens(std::uint32_t operandToken, bool& bValid)
{
    bValid = true;
    const std::uint32_t type = GetOperandType(operandToken);
    if (type != DXX_OPERAND_TYPE_IMMEDIATE32 && type != DXX_OPERAND_TYPE_IMMEDIATE64)
    {
        return 0;
    }
    const std::uint32_t nComponents = GetDX10ComponentCount(GetOperandComponentCountCode(operandToken));
    bValid = nComponents != 0;
    if (type == DXX_OPERAND_TYPE_IMMEDIATE32)
    {
        return nComponents;
    }
    // A 64-bit value takes two tokens and four components hold two values: one 64-bit component is two
    // tokens, four components are four tokens.
    return nComponents == 1 ? 2 : nComponents;
}

struct IndexSize
{
    std::uint32_t nImmediateTokens;
    bool bRelative; // a nested operand follows the immediate tokens
};

// By index representation: 32-bit immediate, 64-bit immediate, relative, and the two sums.
constexpr std::array<IndexSize, 5> s_IndexSizes = {{{1, false}, {2, false}, {0, true}, {1, true}, {2, true}}};

std::uint32_t OperandLength(const std::uint32_t* pOperand, std::uint32_t nTokensLeft, std::uint32_t nDepth)
{
    if (nTokensLeft == 0 || nDepth > MAX_OPERAND_NESTING)
    {
        return 0;
    }
    const std::uint32_t token = pOperand[0];
    bool bValid = true;
    std::uint32_t nLength = 1 + (IsOperandExtended(token) ? 1 : 0) + ImmediateValueTokens(token, bValid);
    for (std::uint32_t nIndex = 0; bValid && nIndex < GetOperandIndexDimension(token); ++nIndex)
    {
        const std::uint32_t representation = GetOperandIndexRepresentation(token, nIndex);
        if (representation >= s_IndexSizes.size())
        {
            return 0;
        }
        nLength += s_IndexSizes[representation].nImmediateTokens;
        if (s_IndexSizes[representation].bRelative)
        {
            const std::uint32_t nNested =
                nLength < nTokensLeft ? OperandLength(pOperand + nLength, nTokensLeft - nLength, nDepth + 1)
                                      : 0;
            bValid = nNested != 0;
            nLength += nNested;
        }
    }
    return bValid && nLength <= nTokensLeft ? nLength : 0;
}

// What the table's destination count counts is an operand for executable instructions only; a declaration
// names its register in its first operand at most, and what follows it (a stride, a count, a return type)
// is a plain number.
std::uint32_t OperandDestinationCount(std::uint32_t opcode)
{
    const DX10OpCodeInfo* pInfo = GetDX10OpCodeInfo(opcode);
    if (pInfo == nullptr || pInfo->hasNoOperand != 0)
    {
        return 0;
    }
    const std::uint32_t nMax = pInfo->opClass == OCC_Declaration ? 1u : 2u;
    return std::min(pInfo->destCount, nMax);
}

// Their operands are not registers (function tables and interfaces), so they are not walked.
bool HasUnwalkedOperands(std::uint32_t opcode)
{
    return opcode == OPCODE_DCL_FUNCTION_TABLE || opcode == OPCODE_DCL_INTERFACE || opcode == OPCODE_FCALL;
}

bool IsScalarRegister(RegisterType type)
{
    return type == RT_OutputDepth || type == RT_OutputCoverageMask || type == RT_ThreadIDinGroupFlattened;
}

bool IsIndexLess(RegisterType type)
{
    return type == RT_OutputDepth || type == RT_OutputCoverageMask || type == RT_Null;
}

// The operand tokens that patched code writes for a destination register.
std::uint32_t BuildDestOperand(const Register& reg, std::uint32_t (&tokens)[2])
{
    const std::uint32_t operandType = SDtoDXXRegisterType(reg.reg.type);
    if (reg.reg.type == RT_Null)
    {
        tokens[0] = DXXDestRegister(operandType, 0);
        return 1;
    }
    if (IsIndexLess(reg.reg.type))
    {
        // oDepth and oMask are one-component operands without an index.
        tokens[0] = DXX_OPERAND_1_COMPONENT | ((operandType << 12) & DXX_OPERAND_TYPE_BITS);
        return 1;
    }
    tokens[0] = DXXDestRegister(operandType, EncodeComponentMask(reg.mask));
    tokens[1] = reg.reg.number;
    return 2;
}

// The components an operand names, as a debugger mask; false for the N-component form and selection mode 3.
bool OperandComponents(std::uint32_t token, RegisterMask& mask)
{
    switch (GetOperandComponentCountCode(token))
    {
    case DXX_OPERAND_0_COMPONENT:
        mask = 0;
        return true;
    case DXX_OPERAND_1_COMPONENT:
        mask = COMP_x;
        return true;
    case DXX_OPERAND_4_COMPONENT:
        break;
    default:
        return false;
    }
    switch (GetOperandSelectionMode(token))
    {
    case DXX_SELECTION_MASK:
        mask = DecodeComponentMask(token);
        return true;
    case DXX_SELECTION_SWIZZLE:
        mask = SwizzleToMask(token);
        return true;
    case DXX_SELECTION_SELECT_1:
        mask = static_cast<RegisterMask>(1u << ((token >> 4) & 0x3));
        return true;
    default:
        return false;
    }
}

} // namespace

std::uint32_t GetDX10OperandLength(const std::uint32_t* pOperand, std::uint32_t nTokensLeft)
{
    return pOperand != nullptr ? OperandLength(pOperand, nTokensLeft, 0) : 0;
}

std::uint32_t GetDX10ComponentCount(std::uint32_t nComponentCode)
{
    switch (nComponentCode)
    {
    case DXX_OPERAND_1_COMPONENT:
        return 1;
    case DXX_OPERAND_4_COMPONENT:
        return 4;
    default:
        return 0;
    }
}

CShaderDebuggerInstructionDXX::CShaderDebuggerInstructionDXX(IShaderDebugger* pDebugger)
    : m_OpCode(OPCODE_RESERVED0), m_dwTokens(MIN_TOKEN_CAPACITY, 0), m_pDebugger(pDebugger)
{
}

CShaderDebuggerInstructionDXX&
CShaderDebuggerInstructionDXX::operator=(const CShaderDebuggerInstructionDXX& other)
{
    if (this == &other)
    {
        return *this;
    }
    IShaderDebugger* pDebugger = m_pDebugger;
    m_OpCode = other.m_OpCode;
    m_dwTokens = other.m_dwTokens;
    m_nLength = other.m_nLength;
    m_nReadTokens = other.m_nReadTokens;
    m_nDestRegTokenOffset = other.m_nDestRegTokenOffset;
    m_nDestReg2TokenOffset = other.m_nDestReg2TokenOffset;
    m_nSrcRegTokenOffsets = other.m_nSrcRegTokenOffsets;
    m_pDebugger = pDebugger;
    return *this;
}

CShaderDebuggerHost* CShaderDebuggerInstructionDXX::GetHost() const
{
    return m_pDebugger != nullptr ? m_pDebugger->GetHost() : nullptr;
}

void CShaderDebuggerInstructionDXX::Clear()
{
    m_OpCode = OPCODE_RESERVED0;
    m_nLength = 0;
    m_nReadTokens = 0;
    m_nDestRegTokenOffset = 0;
    m_nDestReg2TokenOffset = 0;
    m_nSrcRegTokenOffsets.fill(0);
}

bool CShaderDebuggerInstructionDXX::ReadInstruction(DXXInputTokenStream& stream)
{
    Clear();
    if (!stream.ReadToken(m_dwTokens[0]))
    {
        return false;
    }
    m_OpCode = m_dwTokens[0] & OPCODE_MASK;
    std::uint32_t dwOpcodeTokenLen = 0;
    if (!ReadOpcodeTokens(stream, dwOpcodeTokenLen))
    {
        m_nLength = dwOpcodeTokenLen;
        return false;
    }
    const bool bRead = m_OpCode == OPCODE_CUSTOMDATA ? ReadCustomData(stream, dwOpcodeTokenLen)
                                                     : ReadSizedInstruction(stream, dwOpcodeTokenLen);
    WalkOperands();
    return bRead;
}

bool CShaderDebuggerInstructionDXX::ReadOpcodeTokens(DXXInputTokenStream& stream,
                                                     std::uint32_t& dwOpcodeTokenLen)
{
    // Each extended opcode token announces another while its top bit is set. The length field bounds them
    // (custom data has none: its controls never set that bit), so they stay inside the token storage.
    const std::uint32_t nLimit =
        (m_dwTokens[0] & OPCODE_MASK) == OPCODE_CUSTOMDATA
            ? 1
            : std::max<std::uint32_t>((m_dwTokens[0] >> OPCODE_LENGTH_SHIFT) & OPCODE_LENGTH_MASK, 1);
    dwOpcodeTokenLen = 1;
    while ((m_dwTokens[dwOpcodeTokenLen - 1] & OPCODE_EXTENDED) != 0)
    {
        if (dwOpcodeTokenLen >= nLimit ||
            !SD_CHECK_MSG(GetHost(), stream.ReadToken(m_dwTokens[dwOpcodeTokenLen]),
                          "stream.ReadToken(m_dwTokens[dwOpcodeTokenLen])"))
        {
            return false;
        }
        ++dwOpcodeTokenLen;
    }
    return true;
}

bool CShaderDebuggerInstructionDXX::ReadCustomData(DXXInputTokenStream& stream,
                                                   std::uint32_t dwOpcodeTokenLen)
{
    if (!stream.ReadToken(m_dwTokens[dwOpcodeTokenLen]))
    {
        m_nLength = dwOpcodeTokenLen;
        return false;
    }
    const std::uint32_t nLength = m_dwTokens[dwOpcodeTokenLen];
    m_nReadTokens = dwOpcodeTokenLen + 1;
    if (nLength < m_nReadTokens)
    {
        m_nLength = m_nReadTokens;
        return false;
    }
    // Storage grows only for data that the program holds, so it never outgrows the program; a length beyond
    // the program fails the read, which copies nothing then.
    const std::size_t nCapacity = static_cast<std::size_t>(nLength) + MIN_TOKEN_CAPACITY;
    if (nLength - m_nReadTokens <= stream.GetTokensLeft() && m_dwTokens.size() < nCapacity)
    {
        m_dwTokens.resize(nCapacity, 0);
    }
    m_nLength = nLength;
    return ReadRemainingTokens(stream);
}

bool CShaderDebuggerInstructionDXX::ReadSizedInstruction(DXXInputTokenStream& stream,
                                                         std::uint32_t dwOpcodeTokenLen)
{
    m_nLength = (m_dwTokens[0] >> OPCODE_LENGTH_SHIFT) & OPCODE_LENGTH_MASK;
    m_nReadTokens = dwOpcodeTokenLen;
    // A length of 0 cannot move a program forward, and one below the opcode tokens holds none of them.
    if (m_nLength < dwOpcodeTokenLen)
    {
        m_nLength = dwOpcodeTokenLen;
        return false;
    }
    return ReadRemainingTokens(stream);
}

bool CShaderDebuggerInstructionDXX::ReadRemainingTokens(DXXInputTokenStream& stream)
{
    if (stream.ReadTokens(m_dwTokens.data() + m_nReadTokens, m_nLength - m_nReadTokens))
    {
        return true;
    }
    // A cut instruction holds what was read: its opcode tokens (and the length token of custom data). Its
    // operands were not read, so none of them decodes.
    m_nLength = m_nReadTokens;
    return false;
}

std::uint32_t CShaderDebuggerInstructionDXX::OperandLengthAt(std::uint32_t nOffset) const
{
    if (nOffset == 0 || nOffset >= m_nLength)
    {
        return 0;
    }
    return GetDX10OperandLength(m_dwTokens.data() + nOffset, m_nLength - nOffset);
}

void CShaderDebuggerInstructionDXX::WalkOperands()
{
    std::uint32_t nOffset = m_nReadTokens;
    const std::uint32_t nDests = OperandDestinationCount(m_OpCode);
    std::uint32_t* pDestOffsets[2] = {&m_nDestRegTokenOffset, &m_nDestReg2TokenOffset};
    for (std::uint32_t nDest = 0; nDest < nDests; ++nDest)
    {
        const std::uint32_t nOperandLength = OperandLengthAt(nOffset);
        if (nOperandLength == 0)
        {
            return;
        }
        *pDestOffsets[nDest] = nOffset;
        nOffset += nOperandLength;
    }
    Register reg;
    if (m_nDestRegTokenOffset != 0 && !DecodeDestOperand(m_nDestRegTokenOffset, reg))
    {
        m_nDestRegTokenOffset = 0;
    }
    if (HasUnwalkedOperands(m_OpCode))
    {
        return;
    }
    SD_CHECK_MSG(GetHost(), GetSrcRegCount() <= MAX_SRC_REG_COUNT, "GetSrcRegCount() <= MAX_SRC_REG_COUNT");
    const std::uint32_t nSources = std::min(GetSrcRegCount(), MAX_SRC_REG_COUNT);
    for (std::uint32_t nSource = 0; nSource < nSources; ++nSource)
    {
        const std::uint32_t dwSrcRegOffset = nOffset;
        if (!SD_CHECK_MSG(GetHost(), dwSrcRegOffset < m_nLength, "dwSrcRegOffset < m_nLength"))
        {
            return;
        }
        const std::uint32_t nOperandLength = OperandLengthAt(nOffset);
        if (nOperandLength == 0)
        {
            return;
        }
        m_nSrcRegTokenOffsets[nSource] = nOffset;
        nOffset += nOperandLength;
    }
}

bool CShaderDebuggerInstructionDXX::WriteInstruction(DXXOutputTokenStream& stream) const
{
    return m_nLength != 0 && stream.WriteTokens(m_dwTokens.data(), m_nLength);
}

std::uint32_t CShaderDebuggerInstructionDXX::GetResultType() const
{
    return GetDX10InstructionResultType(GetOpToken());
}

bool CShaderDebuggerInstructionDXX::DecodeOperand(std::uint32_t nOffset, RegisterType& type,
                                                  std::uint32_t& number, RegisterMask& mask) const
{
    const std::uint32_t nOperandLength = OperandLengthAt(nOffset);
    if (nOperandLength == 0)
    {
        return false;
    }
    const std::uint32_t token = m_dwTokens[nOffset];
    type = DXXtoSDRegisterType(GetOperandType(token));
    if (type == RT_Unknown || !OperandComponents(token, mask))
    {
        return false;
    }
    number = OperandNumber(nOffset, nOperandLength);
    return true;
}

// The register number is the first index when that is a 32-bit immediate; an operand without an index
// (oDepth, oMask, the thread ids) or with a computed one has number 0. The extended token and immediate
// values come before the indices.
std::uint32_t CShaderDebuggerInstructionDXX::OperandNumber(std::uint32_t nOffset,
                                                           std::uint32_t nOperandLength) const
{
    const std::uint32_t token = m_dwTokens[nOffset];
    bool bValid = true;
    const std::uint32_t nIndexPos =
        nOffset + 1 + (IsOperandExtended(token) ? 1 : 0) + ImmediateValueTokens(token, bValid);
    const std::uint32_t representation = GetOperandIndexRepresentation(token, 0);
    const bool bImmediateIndex =
        representation == DXX_INDEX_IMMEDIATE32 || representation == DXX_INDEX_IMMEDIATE32_PLUS_RELATIVE;
    const bool bHasNumber =
        GetOperandIndexDimension(token) != 0 && bImmediateIndex && nIndexPos < nOffset + nOperandLength;
    return bHasNumber ? m_dwTokens[nIndexPos] : 0;
}

bool CShaderDebuggerInstructionDXX::DecodeDestOperand(std::uint32_t nOffset, Register& reg) const
{
    RegisterType type = RT_Unknown;
    std::uint32_t number = 0;
    RegisterMask mask = 0;
    if (!DecodeOperand(nOffset, type, number, mask))
    {
        return false;
    }
    if (type == RT_Null)
    {
        reg = Register(RegisterID(RT_Null, 0, 0), 0);
        return true;
    }
    // These hold one value; their declarations name them without components.
    if (IsScalarRegister(type))
    {
        mask = COMP_x;
    }
    if (mask == 0)
    {
        return false;
    }
    reg = Register(RegisterID(type, number, 0), mask);
    return true;
}

bool CShaderDebuggerInstructionDXX::DecodeSrcOperand(std::uint32_t nOffset, Register& reg) const
{
    reg = g_Reg_NULL;
    RegisterType type = RT_Unknown;
    std::uint32_t number = 0;
    RegisterMask mask = 0;
    if (!DecodeOperand(nOffset, type, number, mask))
    {
        return false;
    }
    const std::uint32_t token = m_dwTokens[nOffset];
    if (type == RT_Immediate)
    {
        const bool bFour = GetOperandComponentCountCode(token) == DXX_OPERAND_4_COMPONENT;
        reg = Register(g_RegID_NULL, bFour ? COMP_All : COMP_x);
        return true;
    }
    const bool bFourInMaskMode = GetOperandComponentCountCode(token) == DXX_OPERAND_4_COMPONENT &&
                                 GetOperandSelectionMode(token) == DXX_SELECTION_MASK;
    if (bFourInMaskMode && mask == 0)
    {
        return false;
    }
    reg = Register(RegisterID(type, number, 0), mask);
    return true;
}

bool CShaderDebuggerInstructionDXX::EncodeDestOperand(std::uint32_t nOffset, const Register& reg)
{
    const std::uint32_t nOldLength = OperandLengthAt(nOffset);
    if (nOldLength == 0)
    {
        return false;
    }
    std::uint32_t newTokens[2] = {};
    const std::uint32_t nNewLength = BuildDestOperand(reg, newTokens);
    const std::uint32_t nInstructionLength = m_nLength - nOldLength + nNewLength;
    if (nInstructionLength > MAX_INSTRUCTION_LENGTH)
    {
        return false;
    }
    const auto itOperand = m_dwTokens.begin() + nOffset;
    m_dwTokens.erase(itOperand, itOperand + nOldLength);
    m_dwTokens.insert(m_dwTokens.begin() + nOffset, newTokens, newTokens + nNewLength);
    if (m_dwTokens.size() < MIN_TOKEN_CAPACITY)
    {
        m_dwTokens.resize(MIN_TOKEN_CAPACITY, 0);
    }
    auto moveWithOperand = [&](std::uint32_t& nLaterOffset)
    {
        if (nLaterOffset > nOffset)
        {
            nLaterOffset = nLaterOffset - nOldLength + nNewLength;
        }
    };
    moveWithOperand(m_nDestReg2TokenOffset);
    std::for_each(m_nSrcRegTokenOffsets.begin(), m_nSrcRegTokenOffsets.end(), moveWithOperand);
    m_nLength = nInstructionLength;
    m_dwTokens[0] = (m_dwTokens[0] & ~(OPCODE_LENGTH_MASK << OPCODE_LENGTH_SHIFT)) |
                    ((m_nLength & OPCODE_LENGTH_MASK) << OPCODE_LENGTH_SHIFT);
    return true;
}

bool CShaderDebuggerInstructionDXX::GetDestRegister(Register& reg) const
{
    return DX10OpCodeHasDestRegister(m_OpCode) && DecodeDestOperand(m_nDestRegTokenOffset, reg);
}

Register CShaderDebuggerInstructionDXX::GetDestRegister() const
{
    Register reg;
    if (!SD_CHECK_MSG(GetHost(), GetDestRegister(reg), "GetDestRegister(reg)"))
    {
        return g_Reg_NULL;
    }
    return reg;
}

bool CShaderDebuggerInstructionDXX::GetDestRegister2(Register& reg) const
{
    return DX10OpCodeHasTwoDestRegisters(m_OpCode) && DecodeDestOperand(m_nDestReg2TokenOffset, reg);
}

Register CShaderDebuggerInstructionDXX::GetDestRegister2() const
{
    Register reg;
    if (!SD_CHECK_MSG(GetHost(), GetDestRegister2(reg), "GetDestRegister2(reg)"))
    {
        return g_Reg_NULL;
    }
    return reg;
}

bool CShaderDebuggerInstructionDXX::HasDestReg() const
{
    Register reg;
    return GetDestRegister(reg);
}

bool CShaderDebuggerInstructionDXX::HasDestReg2() const
{
    Register reg;
    return GetDestRegister2(reg);
}

std::uint32_t CShaderDebuggerInstructionDXX::GetDestRegCount() const
{
    return (HasDestReg() ? 1u : 0u) + (HasDestReg2() ? 1u : 0u);
}

bool CShaderDebuggerInstructionDXX::SetDestRegister(const RegisterID& reg, RegisterMask mask)
{
    return EncodeDestOperand(m_nDestRegTokenOffset, Register(reg, mask));
}

bool CShaderDebuggerInstructionDXX::SetDestRegister2(const RegisterID& reg, RegisterMask mask)
{
    return DX10OpCodeHasTwoDestRegisters(m_OpCode) &&
           EncodeDestOperand(m_nDestReg2TokenOffset, Register(reg, mask));
}

bool CShaderDebuggerInstructionDXX::GetSrcRegister(std::uint32_t dwSrcReg, Register& reg) const
{
    SD_CHECK_MSG(GetHost(), dwSrcReg < GetSrcRegCount(), "dwSrcReg < GetSrcRegCount()");
    if (dwSrcReg >= GetSrcRegCount() || dwSrcReg >= MAX_SRC_REG_COUNT)
    {
        reg = g_Reg_NULL;
        return false;
    }
    return DecodeSrcOperand(m_nSrcRegTokenOffsets[dwSrcReg], reg);
}

Register CShaderDebuggerInstructionDXX::GetSrcRegister(std::uint32_t dwSrcReg) const
{
    Register reg;
    SD_CHECK_MSG(GetHost(), GetSrcRegister(dwSrcReg, reg), "GetSrcRegister(dwSrcReg, reg)");
    return reg;
}

bool CShaderDebuggerInstructionDXX::ReadToken(std::uint32_t& dwToken)
{
    SD_CHECK_MSG(GetHost(), m_nReadTokens <= m_nLength, "m_nReadTokens <= m_nLength");
    if (m_nReadTokens >= m_nLength)
    {
        return false;
    }
    dwToken = m_dwTokens[m_nReadTokens++];
    return true;
}

std::uint32_t CShaderDebuggerInstructionDXX::GetSystemValueName() const
{
    if (m_OpCode != OPCODE_DCL_OUTPUT_SIV || m_nLength != DCL_OUTPUT_SIV_LENGTH)
    {
        return 0;
    }
    return m_dwTokens[DCL_OUTPUT_SIV_NAME_TOKEN] & SYSTEM_VALUE_NAME_MASK;
}

bool CShaderDebuggerInstructionDXX::WritesToReg(const Register& reg) const
{
    Register dest;
    if (GetDestRegister(dest) && dest.reg == reg.reg)
    {
        return true;
    }
    return GetDestRegister2(dest) && dest.reg == reg.reg;
}

bool CShaderDebuggerInstructionDXX::ReadsFromReg(const Register& reg) const
{
    const std::uint32_t nSources = std::min(GetSrcRegCount(), MAX_SRC_REG_COUNT);
    for (std::uint32_t nSource = 0; nSource < nSources; ++nSource)
    {
        Register source;
        if (DecodeSrcOperand(m_nSrcRegTokenOffsets[nSource], source) && source.reg == reg.reg)
        {
            return true;
        }
    }
    return false;
}

} // namespace NEB_ShaderDebugger
