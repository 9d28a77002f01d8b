/*
 * Reads one pixel-shader instruction at a time from a token stream into a fixed buffer and decodes
 * registers from that buffer on request. ReadInstruction clears the state, takes token 0 and lets
 * its value decide how the rest is gathered: nothing more, a counted payload, a declaration, or a
 * scan over parameter tokens. The queries only index the stored tokens; the positions they work
 * out depend on the opcode, the predicate flag and m_nLength left by the last read. A failed read
 * sets the length back to 0, so the queries then find neither destination nor source.
 */
#include "ShaderDebuggerInstructionDX9.h"

#include "DX9Opcodes.h"
#include "DX9RegisterEncoding.h"
#include "ShaderDebuggerLog.h"

namespace NEB_ShaderDebugger
{
namespace
{

constexpr std::uint32_t VERSION_MARK = 0xFFFF0000u; // the upper half of a pixel-shader version token
constexpr std::uint32_t END_TOKEN = 0x0000FFFFu;
constexpr std::uint32_t OPCODE_MASK = 0xFFFFu;
// Bit 31 is not part of the length, so a comment holds at most 32767 tokens and fits the buffer
// with its own token 0.
constexpr std::uint32_t COMMENT_LENGTH_MASK = 0x7FFF0000u;
constexpr std::uint32_t COMMENT_LENGTH_SHIFT = 16;
constexpr std::uint32_t INSTRUCTION_LENGTH_BITS = 0x0F000000u;
constexpr std::uint32_t INSTRUCTION_LENGTH_SHIFT = 24;
constexpr std::uint32_t PARAMETER_BIT = 0x80000000u;
constexpr std::uint32_t PREDICATED_BIT = 0x10000000u;
constexpr std::uint32_t RELATIVE_ADDRESS_BIT = 0x00002000u;
constexpr std::uint32_t WRITE_MASK_BITS = 0x000F0000u;
constexpr std::uint32_t WRITE_MASK_SHIFT = 16;

constexpr std::uint32_t DEF_VALUE_TOKENS = 4;
constexpr std::uint32_t DEFB_VALUE_TOKENS = 1;

struct ConstantBankRow
{
    std::uint32_t dx9Type;
    std::uint32_t nFirstNumber;
};

// The upper float-constant banks continue the numbering of the first.
constexpr ConstantBankRow s_ConstantBanks[] = {
    {DX9_REG_CONST2, 2048},
    {DX9_REG_CONST3, 4096},
    {DX9_REG_CONST4, 6144},
};

// Gives constants one continuous numbering across the banks: number 5 in DX9_REG_CONST2 becomes
// 2053. Register types without a row keep the number in the token.
std::uint32_t RegisterNumber(std::uint32_t dwToken)
{
    const std::uint32_t dx9Type = GetDX9RegisterType(dwToken);
    for (const ConstantBankRow& row : s_ConstantBanks)
    {
        if (row.dx9Type == dx9Type)
        {
            return GetDX9RegisterNumber(dwToken) + row.nFirstNumber;
        }
    }
    return GetDX9RegisterNumber(dwToken);
}

// Bit 31 is set in parameter tokens and clear in instruction tokens and the end token, so a scan
// for parameters stops at the next instruction by itself.
bool IsParameter(std::uint32_t dwToken)
{
    return (dwToken & PARAMETER_BIT) != 0;
}

// The reads of an instruction's further tokens, as their failed checks name them.
constexpr const char* s_szReadParameter = "stream.ReadToken(m_dwTokens[m_nLength++])";
constexpr const char* s_szReadValue = "stream.ReadToken(m_dwTokens[m_nLength])";
constexpr const char* s_szReadRelative = "stream.ReadToken(m_dwTokens[m_nLength])";

} // namespace

// The vector gets its full size here (65536 tokens, 256 KiB) and is never resized, so the pointer
// from GetTokens stays valid while later reads overwrite what it points to.
CShaderDebuggerInstructionDX9::CShaderDebuggerInstructionDX9(IShaderDebugger* pDebugger)
    : m_pDebugger(pDebugger), m_dwTokens(MAX_DX9_INSTRUCTION_TOKENS, 0)
{
}

CShaderDebuggerHost* CShaderDebuggerInstructionDX9::GetHost() const
{
    return m_pDebugger != nullptr ? m_pDebugger->GetHost() : nullptr;
}

// The token values themselves stay in the buffer; m_nLength alone says how many of them belong to
// the current instruction.
void CShaderDebuggerInstructionDX9::Clear()
{
    m_dwOpcode = 0;
    m_nLength = 0;
    m_nReadTokens = 0;
    m_nSrcParams = 0;
    m_bPredicated = false;
    m_bDclHasDest = false;
    m_szCutRead = nullptr;
}

// Appends nTokens stream tokens. A stream that ends first was cut inside the instruction: szRead names the
// read that found no token, for the error that the failed read logs.
bool CShaderDebuggerInstructionDX9::ReadInto(DX9InputTokenStream& stream, std::uint32_t nTokens,
                                             const char* szRead)
{
    if (nTokens > stream.GetTokensLeft())
    {
        m_szCutRead = szRead;
        return false;
    }
    // m_nLength never exceeds the maximum, so this subtraction cannot wrap; adding nTokens to
    // m_nLength instead could overflow for a large count.
    if (nTokens > MAX_DX9_INSTRUCTION_TOKENS - m_nLength)
    {
        return false;
    }
    if (!stream.ReadTokens(m_dwTokens.data() + m_nLength, nTokens))
    {
        return false;
    }
    m_nLength += nTokens;
    return true;
}

bool CShaderDebuggerInstructionDX9::NextIsParameter(const DX9InputTokenStream& stream) const
{
    std::uint32_t dwNext = 0;
    return stream.GetTokensLeft() != 0 && stream.PeekToken(dwNext) && IsParameter(dwNext);
}

// The look-ahead for a further token of the instruction; one that finds the stream's end is named by szPeek
// in case the instruction turns out to be cut.
bool CShaderDebuggerInstructionDX9::PeekParameter(const DX9InputTokenStream& stream, const char* szPeek)
{
    if (stream.GetTokensLeft() == 0)
    {
        m_szCutRead = szPeek;
    }
    return NextIsParameter(stream);
}

// A source parameter, with the relative-address token that follows it when it addresses relatively.
bool CShaderDebuggerInstructionDX9::ReadParameter(DX9InputTokenStream& stream)
{
    if (!ReadInto(stream, 1, s_szReadParameter))
    {
        return false;
    }
    // The token just stored is at m_nLength - 1. Its address token is taken here, together with
    // it, so that the caller's scan does not count it as another source.
    const bool bRelative = (m_dwTokens[m_nLength - 1] & RELATIVE_ADDRESS_BIT) != 0;
    return !bRelative || ReadInto(stream, 1, s_szReadRelative);
}

bool CShaderDebuggerInstructionDX9::ReadInstruction(DX9InputTokenStream& stream)
{
    Clear();
    // The ordinary end of a stream leaves here, before the error below can be logged.
    if (stream.GetTokensLeft() == 0 || !ReadInto(stream, 1, nullptr))
    {
        return false;
    }
    // ReadToken's cursor starts behind token 0, which callers get from GetInstructionToken.
    m_nReadTokens = 1;
    m_dwOpcode = m_dwTokens[0] & OPCODE_MASK;
    // A cut instruction fails its read, so that no caller takes part of an instruction for a whole one. The
    // stream comes from outside: its end is an error, not a failed check.
    if (!ReadBody(stream) || IsCut(stream))
    {
        SD_LOG(GetHost(), logERROR,
               "The instruction with opcode %u at token %u is not whole: %s found no token.",
               static_cast<unsigned>(m_dwOpcode), static_cast<unsigned>(stream.GetTokensRead()),
               m_szCutRead != nullptr ? m_szCutRead : "a read");
        Clear();
        return false;
    }
    return true;
}

bool CShaderDebuggerInstructionDX9::ReadBody(DX9InputTokenStream& stream)
{
    const std::uint32_t dwToken0 = m_dwTokens[0];
    // Tested before the opcode is used: the lower half of a version token is the version (0x0300
    // in 0xFFFF0300) and could pass for an instruction's opcode.
    if ((dwToken0 & VERSION_MARK) == VERSION_MARK)
    {
        m_dwOpcode = DX9_OP_VERSION;
        return true;
    }
    // Returns before the parameter scan, which would otherwise take tokens behind the end token
    // into this instruction if they had bit 31 set.
    if (dwToken0 == END_TOKEN)
    {
        return true;
    }
    if (m_dwOpcode == DX9_OP_COMMENT)
    {
        // The payload is arbitrary data, so it is counted and not scanned: 0x0003FFFE takes 3
        // further tokens and gives a length of 4.
        return ReadInto(stream, (dwToken0 & COMMENT_LENGTH_MASK) >> COMMENT_LENGTH_SHIFT, nullptr);
    }
    return m_dwOpcode == DX9_OP_DCL ? ReadDeclaration(stream) : ReadOperation(stream);
}

// Shader models from 2.0 on announce an instruction's parameter-token count; a stream that ends before that
// many were found was cut inside the instruction.
bool CShaderDebuggerInstructionDX9::IsCut(const DX9InputTokenStream& stream) const
{
    const bool bOperation =
        m_dwOpcode != DX9_OP_VERSION && m_dwOpcode != DX9_OP_COMMENT && m_dwTokens[0] != END_TOKEN;
    // For example, 0x02000001 (mov) announces 2 parameter tokens; if the stream ends after the
    // destination, m_nLength is 2 and 1 < 2 reports the cut. Version and comment tokens are left
    // out above because these bits mean something else in them. Where the count is 0, the
    // comparison can never report a cut.
    const std::uint32_t nAnnounced = (m_dwTokens[0] & INSTRUCTION_LENGTH_BITS) >> INSTRUCTION_LENGTH_SHIFT;
    return bOperation && stream.GetTokensLeft() == 0 && m_nLength - 1 < nAnnounced;
}

// Token 1 is the usage token and is read unconditionally; the destination, if there is one, is
// token 2. This is the reverse of an operation, whose destination comes first.
bool CShaderDebuggerInstructionDX9::ReadDeclaration(DX9InputTokenStream& stream)
{
    m_nSrcParams = 1;
    if (!ReadInto(stream, 1, s_szReadValue))
    {
        return false;
    }
    if (!PeekParameter(stream, "stream.PeekToken(m_dwTokens[m_nLength])"))
    {
        return true;
    }
    m_bDclHasDest = true;
    return ReadInto(stream, 1, s_szReadParameter);
}

bool CShaderDebuggerInstructionDX9::ReadOperation(DX9InputTokenStream& stream)
{
    if (!PeekParameter(stream, "stream.PeekToken(dwToken)"))
    {
        return true; // an instruction without parameters
    }
    // Literal values may have bit 31 set (a negative float); they are counted, not scanned.
    bool bRead = true;
    switch (m_dwOpcode)
    {
    case DX9_OP_DEFB:
        m_nSrcParams = DEFB_VALUE_TOKENS;
        return ReadInto(stream, 1, s_szReadParameter) && ReadInto(stream, DEFB_VALUE_TOKENS, s_szReadValue);
    case DX9_OP_DEFI:
    case DX9_OP_DEF:
        m_nSrcParams = DEF_VALUE_TOKENS;
        // A scan would go wrong here: -1.0f is 0xBF800000 and looks like a parameter, while 1.0f
        // is 0x3F800000 and would end the instruction early.
        return ReadInto(stream, 1, s_szReadParameter) && ReadInto(stream, DEF_VALUE_TOKENS, s_szReadValue);
    default:
        bRead = IsDX9NoDestinationOpcode(m_dwOpcode) || ReadInto(stream, 1, s_szReadParameter);
        break;
    }
    // Set only after the def cases have returned, so m_bPredicated stays false for them and the
    // source positions are not shifted.
    m_bPredicated = (m_dwTokens[0] & PREDICATED_BIT) != 0;
    if (bRead && m_bPredicated)
    {
        // The predicate token sits between the destination and the first source. It is not counted
        // in m_nSrcParams, and the check below does not stop the read.
        bRead = ReadInto(stream, 1, "stream.PeekToken(dwToken1)");
        SD_CHECK_MSG(GetHost(), !bRead || IsParameter(m_dwTokens[m_nLength - 1]), "dwToken1 &(1L<<31)");
    }
    // The number of sources comes from bit 31 of the tokens, not from the announced length, which
    // IsCut compares afterwards.
    while (bRead && NextIsParameter(stream))
    {
        bRead = ReadParameter(stream);
        ++m_nSrcParams;
    }
    return bRead;
}

bool CShaderDebuggerInstructionDX9::WriteInstruction(DX9OutputTokenStream& stream) const
{
    return m_nLength != 0 && stream.WriteTokens(m_dwTokens.data(), m_nLength);
}

bool CShaderDebuggerInstructionDX9::IsExecutable() const
{
    return IsDX9ExecutableOpcode(m_dwOpcode);
}

bool CShaderDebuggerInstructionDX9::HasDestination() const
{
    if (m_dwOpcode == DX9_OP_DCL)
    {
        return m_bDclHasDest;
    }
    if (m_dwOpcode == DX9_OP_DEF || m_dwOpcode == DX9_OP_DEFI || m_dwOpcode == DX9_OP_DEFB)
    {
        return m_nLength > 1;
    }
    // A comment's payload also makes m_nLength greater than 1, so the markers have to be excluded
    // by opcode.
    const bool bMarker =
        m_dwOpcode == DX9_OP_VERSION || m_dwOpcode == DX9_OP_COMMENT || m_dwOpcode == DX9_OP_END;
    return !bMarker && !IsDX9NoDestinationOpcode(m_dwOpcode) && m_nLength > 1;
}

Register CShaderDebuggerInstructionDX9::DecodeParameter(std::uint32_t dwToken, RegisterMask mask) const
{
    // The depth output is a register of its own, not colour output 0 under another name.
    if (GetDX9RegisterType(dwToken) == DX9_REG_DEPTHOUT)
    {
        return Register(RegisterID(RT_OutputDepth, 0, 0), mask);
    }
    const RegisterType type = DX9toSDRegisterType(GetDX9RegisterType(dwToken));
    return Register(RegisterID(type, RegisterNumber(dwToken), 0), mask);
}

bool CShaderDebuggerInstructionDX9::GetDestRegister(Register& reg) const
{
    if (!HasDestination())
    {
        return false;
    }
    const std::uint32_t nPos = m_dwOpcode == DX9_OP_DCL ? 2 : 1;
    if (nPos >= m_nLength)
    {
        return false;
    }
    const std::uint32_t dwToken = m_dwTokens[nPos];
    // Bits 16 to 19 become the mask: 0x800F0001 gives 0xF (all components), 0x80010001 gives 1 (x
    // alone).
    reg =
        DecodeParameter(dwToken, static_cast<RegisterMask>((dwToken & WRITE_MASK_BITS) >> WRITE_MASK_SHIFT));
    return true;
}

Register CShaderDebuggerInstructionDX9::GetDestRegister() const
{
    Register reg;
    if (!SD_CHECK_MSG(GetHost(), GetDestRegister(reg), "GetDestRegister(reg)"))
    {
        return Register();
    }
    return reg;
}

bool CShaderDebuggerInstructionDX9::GetSrcRegister(std::uint32_t dwIndex, Register& reg) const
{
    // The length test protects the read of token 1 below, which supplies the mask. On false, reg
    // keeps its old value.
    if (dwIndex >= m_nSrcParams || m_nLength < 2)
    {
        return false;
    }
    const std::uint32_t nPos = SrcTokenPosition(dwIndex);
    if (nPos >= m_nLength)
    {
        return false;
    }
    reg = DecodeParameter(m_dwTokens[nPos],
                          static_cast<RegisterMask>((m_dwTokens[1] & WRITE_MASK_BITS) >> WRITE_MASK_SHIFT));
    return true;
}

// Positions count from token 0. In a predicated operation with a destination, source 0 is token 3,
// behind the instruction, destination and predicate tokens; if it addresses relatively, source 1
// is token 5. The result can lie at or beyond m_nLength, so callers must compare it before they
// index.
std::uint32_t CShaderDebuggerInstructionDX9::SrcTokenPosition(std::uint32_t dwIndex) const
{
    std::uint32_t nPos = 1 + (m_bPredicated ? 1 : 0);
    if (HasDestination() && m_dwOpcode != DX9_OP_DCL)
    {
        ++nPos;
    }
    for (std::uint32_t nSkipped = 0; nSkipped < dwIndex && nPos < m_nLength; ++nSkipped)
    {
        nPos += (m_dwTokens[nPos] & RELATIVE_ADDRESS_BIT) != 0 ? 2 : 1;
    }
    return nPos;
}

Register CShaderDebuggerInstructionDX9::GetSrcRegister(std::uint32_t dwIndex) const
{
    Register reg;
    if (!SD_CHECK_MSG(GetHost(), GetSrcRegister(dwIndex, reg), "GetSrcRegister(dwIndex, reg)"))
    {
        return Register();
    }
    return reg;
}

bool CShaderDebuggerInstructionDX9::IsSrcRelative(std::uint32_t dwIndex) const
{
    const std::uint32_t nPos = SrcTokenPosition(dwIndex);
    return nPos < m_nLength && (m_dwTokens[nPos] & RELATIVE_ADDRESS_BIT) != 0;
}

bool CShaderDebuggerInstructionDX9::GetSrcParam(std::uint32_t dwTokenIndex, std::uint32_t& dwToken) const
{
    // The usage token stands before the destination, so the general calculation below would miss
    // it when the declaration has a destination.
    if (m_dwOpcode == DX9_OP_DCL && dwTokenIndex == 0 && m_nLength > 1)
    {
        dwToken = m_dwTokens[1];
        return true;
    }
    const std::uint32_t nFirst = (HasDestination() ? 2u : 1u) + (m_bPredicated ? 1u : 0u);
    // nFirst is compared first because the unsigned subtraction would wrap for an instruction
    // shorter than that. The index counts raw tokens: when source 0 is relative, index 1 is its
    // address token and source 1 is index 2, whereas GetSrcRegister(1) gives source 1 directly.
    const bool bInside = nFirst < m_nLength && dwTokenIndex < m_nLength - nFirst;
    if (!SD_CHECK_MSG(GetHost(), bInside, "dwTokenIndex < m_nLength"))
    {
        dwToken = 0;
        return false;
    }
    dwToken = m_dwTokens[nFirst + dwTokenIndex];
    return true;
}

// The cursor only moves forward, and only the next ReadInstruction sets it back. At the end
// dwToken is left unchanged.
bool CShaderDebuggerInstructionDX9::ReadToken(std::uint32_t& dwToken)
{
    SD_CHECK_MSG(GetHost(), m_nReadTokens <= m_nLength, "m_nReadTokens <= m_nLength");
    if (m_nReadTokens >= m_nLength)
    {
        return false;
    }
    dwToken = m_dwTokens[m_nReadTokens++];
    return true;
}

} // namespace NEB_ShaderDebugger
