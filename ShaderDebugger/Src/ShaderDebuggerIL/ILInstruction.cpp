/*
 * Decodes one item of an AMD IL token stream, keeps its tokens and answers questions about its
 * opcode, destination and sources. ReadInstruction collects tokens in a local area while a chain
 * of readers notes where the operands start, then stores an array of the exact size. The register
 * getters work later from those offsets and must step over an operand's tokens in the order in
 * which ReadOperand took them. SetDestRegister edits the stored tokens in place, and
 * WriteInstruction sends them out again. A failed decode leaves the object empty.
 */
#include "ILInstruction.h"

#include "ILFormatDecode.h"
#include "ILOpCodeTable.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerUtilsIL.h"
#include "ShaderUtils/IL/ILShaderUtils.h"

#include <algorithm>
#include <utility>

namespace NEB_ShaderDebugger
{
namespace
{
// Differs from 0 on purpose: an offset of 0 is the opcode's place and means that no operand was
// read, while this value means that there is no slot at all.
constexpr uint32_t kNoOffset = 0xFFFFFFFFu;

// The longest item that decodes, in tokens; a longer one (a long comment, a large constant buffer's
// contents, a long thread-group declaration) is refused.
constexpr uint32_t kDecodeAreaTokens = 4100;

// The slot that SrcRegTokenOffset hands out for an index the item has no slot for; what is written there is
// dropped. One per thread, so that such writes on different threads do not race.
thread_local uint32_t t_nDiscardedOffset = kNoOffset;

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

// An array of its own holding the first nCount values; null for none.
template <typename T>
std::unique_ptr<T[]> CopyOf(const T* pValues, uint32_t nCount)
{
    // The count is tested as well, so an empty item owns no array instead of one of length 0.
    if (pValues == nullptr || nCount == 0)
    {
        return nullptr;
    }
    auto pCopy = std::make_unique<T[]>(nCount);
    std::copy_n(pValues, nCount, pCopy.get());
    return pCopy;
}
} // namespace

// The tokens of the item being decoded, read from the stream one at a time. Each ReadInstruction call has an
// area of its own, not one shared by the process, so that threads decoding at the same time do not write
// into each other's items; the finished item is copied into an array of its exact size.
struct CShaderDebuggerInstructionIL::DecodeArea
{
    explicit DecodeArea(CInputTokenStream<unsigned int>& input) : stream(input) {}

    // Held by reference: tokens taken here are gone from the caller's stream, also when decoding
    // fails halfway.
    CInputTokenStream<unsigned int>& stream;
    // Only the first nCount are ever read, so the area is not cleared first.
    std::array<IL, kDecodeAreaTokens> tokens;
    uint32_t nCount = 0;

    // Needs at least one token. ReadInstruction stores the opcode and sets nCount to 1 before any
    // reader can call this.
    IL Last() const { return tokens[nCount - 1]; }
};

CShaderDebuggerInstructionIL::CShaderDebuggerInstructionIL(IShaderDebugger* pDebugger)
    : m_pDebugger(pDebugger)
{
}

// Gives the copy arrays of its own. Both sizes come from the other object, not from members of
// this one, so the order in which the members are initialised does not matter.
CShaderDebuggerInstructionIL::CShaderDebuggerInstructionIL(const CShaderDebuggerInstructionIL& other)
    : m_OpCode(other.m_OpCode), m_pTokens(CopyOf(other.m_pTokens.get(), other.m_nLength)),
      m_nLength(other.m_nLength), m_nReadTokens(other.m_nReadTokens),
      m_nDestRegTokenOffset(other.m_nDestRegTokenOffset), m_nSrcRegTokenOffsets(other.m_nSrcRegTokenOffsets),
      m_nExtendedSrcRegTokenOffsetsCount(other.m_nExtendedSrcRegTokenOffsetsCount),
      m_vnExtendedSrcRegTokenOffsets(
          CopyOf(other.m_vnExtendedSrcRegTokenOffsets.get(), other.m_nExtendedSrcRegTokenOffsetsCount)),
      m_pDebugger(other.m_pDebugger)
{
}

// Takes over the decoded item only; this object stays with the debugger it was built with.
CShaderDebuggerInstructionIL&
CShaderDebuggerInstructionIL::operator=(const CShaderDebuggerInstructionIL& other)
{
    if (this == &other)
    {
        return *this;
    }
    // The copies are made before this object's arrays are released, so a failed allocation leaves it whole.
    std::unique_ptr<IL[]> pTokens = CopyOf(other.m_pTokens.get(), other.m_nLength);
    std::unique_ptr<uint32_t[]> pExtendedOffsets =
        CopyOf(other.m_vnExtendedSrcRegTokenOffsets.get(), other.m_nExtendedSrcRegTokenOffsetsCount);
    m_OpCode = other.m_OpCode;
    // From here on only moves and plain copies are left, so the arrays and their lengths change
    // together.
    m_pTokens = std::move(pTokens);
    m_nLength = other.m_nLength;
    m_nReadTokens = other.m_nReadTokens;
    m_nDestRegTokenOffset = other.m_nDestRegTokenOffset;
    m_nSrcRegTokenOffsets = other.m_nSrcRegTokenOffsets;
    m_nExtendedSrcRegTokenOffsetsCount = other.m_nExtendedSrcRegTokenOffsetsCount;
    m_vnExtendedSrcRegTokenOffsets = std::move(pExtendedOffsets);
    return *this;
}

CShaderDebuggerInstructionIL::~CShaderDebuggerInstructionIL() = default;

CShaderDebuggerHost* CShaderDebuggerInstructionIL::GetHost() const
{
    // Without a debugger the checks in this class are passed a null host.
    return m_pDebugger != nullptr ? m_pDebugger->GetHost() : nullptr;
}

// ---- Decoding

bool CShaderDebuggerInstructionIL::ReadInstruction(CInputTokenStream<unsigned int>& stream)
{
    // An object can be reused for item after item; without this, offsets of the previous item
    // would survive in one that has no destination or fewer sources.
    Clear();
    DecodeArea area(stream);
    // A stream that ends before the first token returns false without a report, unlike one that
    // ends inside an item, which goes through Fail. Callers see the same false and the same empty
    // object.
    if (!stream.ReadToken(area.tokens[0]))
    {
        return false;
    }
    area.nCount = 1;
    const IL_OpCode opToken = AsToken<IL_OpCode>(area.tokens[0]);
    IL instMod = 0;
    // The order is that of the tokens in the stream, and the first failure stops the chain.
    // Example without an instruction modifier: opcode, primary modifier, destination, its modifier
    // and one plain source occupy tokens 0 to 4, so the destination offset is 2, the source offset
    // is 4 and the length is 5.
    if (!(ReadOpCode(opToken) && ReadInstructionModifier(area, instMod) && ReadModifiers(area, opToken) &&
          ReadDestination(area, opToken, instMod) && ReadSources(area, opToken, instMod) &&
          ReadTrailingTokens(area, opToken)))
    {
        return false;
    }
    // The stored array exists only from here on, so the readers above must look at the area and
    // not at the object's own tokens.
    TakeTokens(area);
    return true;
}

bool CShaderDebuggerInstructionIL::ReadOpCode(IL_OpCode opToken)
{
    // Set before the remaining readers run, since they look up their table rows and modifier rules
    // by m_OpCode.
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

// Takes the token directly behind the opcode. It must stay the first reader after ReadOpCode,
// because GetInstructionModifier later fetches it from token 1. For an opcode without such a token
// instMod keeps the caller's 0.
bool CShaderDebuggerInstructionIL::ReadInstructionModifier(DecodeArea& area, IL& instMod)
{
    if (!ILShaderUtils::HasInstructionModifier(m_OpCode))
    {
        return true;
    }
    if (!ReadOne(area, "stream.ReadToken(instMod)"))
    {
        return false;
    }
    instMod = area.Last();
    // An instruction has at most one destination operand.
    if (m_OpCode == IL_OP_MACROCALL && ILShaderUtils::GetMacroCallDestCount(instMod) > 1)
    {
        return Fail("ILShaderUtils::GetMacroCallDestCount(instMod) <= 1");
    }
    return true;
}

bool CShaderDebuggerInstructionIL::ReadModifiers(DecodeArea& area, IL_OpCode opToken)
{
    const ILOpCodeInfo& info = ILLookupOpCode(m_OpCode);
    // For opcodes outside this group the two modifier bits are not acted on.
    if (!info.bStandardModifiers)
    {
        return true;
    }
    if (opToken.bits.pri_modifier_present)
    {
        if (!ReadOne(area, "stream.ReadToken(priMod)"))
        {
            return false;
        }
        // A constant buffer's contents: as many literal tokens as the modifier's value. The count is not
        // trusted; the stream's end or the area's size ends the loop.
        const uint32_t nLiterals = info.bLiteralsAfterPriModifier ? area.Last() : 0;
        // A modifier value of 8 takes 8 more tokens. Behind an opcode and its primary modifier
        // 4098 literals still fit into the area; with one more, ReadOne refuses the item.
        for (uint32_t i = 0; i < nLiterals; ++i)
        {
            if (!ReadOne(area, "stream.ReadToken(tokens[nOpcodeTokenLen])"))
            {
                return false;
            }
        }
    }
    // The secondary modifier stands behind the literals, so it can be read only after that loop.
    if (opToken.bits.sec_modifier_present && !ReadOne(area, "stream.ReadToken(tokens[nOpcodeTokenLen])"))
    {
        return false;
    }
    return true;
}

bool CShaderDebuggerInstructionIL::ReadDestination(DecodeArea& area, IL_OpCode opToken, IL instMod)
{
    if (!ILShaderUtils::HasDestReg(opToken, instMod))
    {
        return true;
    }
    // The opcode fills position 0, so a real destination has an offset of at least 1 and 0 stays
    // free to mean none.
    m_nDestRegTokenOffset = area.nCount;
    return ReadOperand(area, true, "stream.ReadToken(tokens[m_nDestRegTokenOffset + nDestTokenLen])");
}

bool CShaderDebuggerInstructionIL::ReadSources(DecodeArea& area, IL_OpCode opToken, IL instMod)
{
    const uint32_t nSources = ILShaderUtils::GetSrcRegCount(opToken, instMod);
    if (nSources > MAX_BASE_SRC_REG_COUNT)
    {
        m_nExtendedSrcRegTokenOffsetsCount = nSources - MAX_BASE_SRC_REG_COUNT;
        // Has to be in place before the loop, which stores offsets through SrcRegTokenOffset. With
        // two sources more than MAX_BASE_SRC_REG_COUNT the array has 2 entries, and the last
        // source uses entry 1.
        m_vnExtendedSrcRegTokenOffsets = std::make_unique<uint32_t[]>(m_nExtendedSrcRegTokenOffsetsCount);
    }
    for (uint32_t i = 0; i < nSources; ++i)
    {
        // Noted before the read, while nCount still points at the operand's first token.
        SrcRegTokenOffset(i) = area.nCount;
        if (!ReadOperand(area, false, "stream.ReadToken(tokens[nSrcRegOffset])"))
        {
            return false;
        }
    }
    return true;
}

// Reads one operand with everything that hangs on it: the operand token, its modifier, its
// addressing tokens, its immediate and its extension, in that order. An absolute operand with a
// modifier and an immediate but no dimension takes 3 tokens. GetDestRegister repeats these steps,
// so a change here needs the same change there.
bool CShaderDebuggerInstructionIL::ReadOperand(DecodeArea& area, bool bDest, const char* szCheck)
{
    if (!ReadOne(area, szCheck))
    {
        return false;
    }
    // Destination and source tokens share their fields.
    const IL_Src operand = AsToken<IL_Src>(area.Last());
    if (operand.bits.modifier_present && !ReadOne(area, szCheck))
    {
        return false;
    }
    switch (operand.bits.relative_address)
    {
    case IL_ADDR_ABSOLUTE:
        if (operand.bits.dimension && !ReadOne(area, szCheck))
        {
            return false;
        }
        break;
    case IL_ADDR_RELATIVE:
        if (!ReadOne(area, szCheck))
        {
            return false;
        }
        break;
    case IL_ADDR_REG_RELATIVE:
    {
        // Refused because the decoder in GetDestRegister expects the index operand directly behind
        // the modifier and has no step for a dimension in this form.
        if (operand.bits.dimension)
        {
            return Fail(bDest ? "dst->bits.dimension == 0" : "src->bits.dimension == 0");
        }
        // The index operand: a source token and its modifier.
        if (!ReadOne(area, szCheck))
        {
            return false;
        }
        // Last() is now the index operand, not the outer one, so a register-relative operand adds
        // one or two tokens.
        if (AsToken<IL_Src>(area.Last()).bits.modifier_present && !ReadOne(area, szCheck))
        {
            return false;
        }
        break;
    }
    default:
        break;
    }
    if (operand.bits.immediate_present && !ReadOne(area, szCheck))
    {
        return false;
    }
    // Taken only to keep the stream in step: the token is stored and written out again, but the
    // register getters do not look at it.
    if (operand.bits.extended && !ReadOne(area, szCheck))
    {
        return false;
    }
    return true;
}

bool CShaderDebuggerInstructionIL::ReadTrailingTokens(DecodeArea& area, IL_OpCode opToken)
{
    const ILOpCodeInfo& info = ILLookupOpCode(m_OpCode);
    // The table's fixed count applies unless the row names another source: the opcode's controls
    // field, where 3 means three tokens, or a length token of its own. A comment with length 5 and
    // no modifiers thus has 7 tokens: opcode, length and five more.
    uint32_t nTrailing = info.nTrailingTokens;
    if (info.trailing == ILTrailingTokens::ControlsCount)
    {
        nTrailing = opToken.bits.controls;
    }
    else if (info.trailing == ILTrailingTokens::Comment)
    {
        if (!ReadOne(area, "stream.ReadToken(nCommentLength)"))
        {
            return false;
        }
        nTrailing = area.Last();
    }
    // Counts are not trusted: the stream's end or the area's size ends the loop.
    for (uint32_t i = 0; i < nTrailing; ++i)
    {
        if (!ReadOne(area, "stream.ReadToken(tokens[m_nLength])"))
        {
            return false;
        }
    }
    return true;
}

bool CShaderDebuggerInstructionIL::ReadOne(DecodeArea& area, const char* szCheck)
{
    // Tested before the read, so a full area neither writes past its end nor takes another token
    // from the stream. Equality is enough because nCount grows by one at a time.
    if (area.nCount == kDecodeAreaTokens)
    {
        return Fail("nTokens < kDecodeAreaTokens");
    }
    if (!area.stream.ReadToken(area.tokens[area.nCount]))
    {
        return Fail(szCheck);
    }
    // Counted only after a successful read, so Last() never points at a token that was not
    // delivered.
    ++area.nCount;
    return true;
}

void CShaderDebuggerInstructionIL::TakeTokens(const DecodeArea& area)
{
    m_nLength = area.nCount;
    m_pTokens = CopyOf(area.tokens.data(), m_nLength);
    // The cursor of ReadToken starts again at the opcode for every new item.
    m_nReadTokens = 0;
}

// Reports the failed condition, drops whatever was decoded so far and returns false, so a reader
// can leave with "return Fail(...)".
bool CShaderDebuggerInstructionIL::Fail(const char* szCheck)
{
    SD_CHECK_MSG(GetHost(), false, szCheck);
    Clear();
    return false;
}

void CShaderDebuggerInstructionIL::Clear()
{
    m_OpCode = IL_OP_UNKNOWN;
    m_pTokens.reset();
    m_nLength = 0;
    m_nReadTokens = 0;
    // Zero means no operand here and in the source offsets; the getters test for it before they
    // touch a token.
    m_nDestRegTokenOffset = 0;
    m_nSrcRegTokenOffsets.fill(0);
    m_nExtendedSrcRegTokenOffsetsCount = 0;
    m_vnExtendedSrcRegTokenOffsets.reset();
}

bool CShaderDebuggerInstructionIL::WriteInstruction(COutputTokenStream<unsigned int>& stream) const
{
    if (m_nLength == 0)
    {
        return false;
    }
    // Sends the tokens as they are stored, so a destination changed by SetDestRegister goes out
    // changed.
    return stream.WriteTokens(m_pTokens.get(), m_nLength);
}

// Hands out the stored tokens one after another, starting with the opcode. At the end it reports,
// returns false and leaves the argument alone. The cursor is copied along with the object.
bool CShaderDebuggerInstructionIL::ReadToken(IL& token)
{
    if (!SD_CHECK_MSG(GetHost(), m_nReadTokens < GetLength(), "m_nReadTokens < m_nLength"))
    {
        return false;
    }
    token = m_pTokens[m_nReadTokens++];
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
    // Token 1 is present for these opcodes, because ReadInstructionModifier reads it straight
    // after the opcode and fails the item otherwise.
    return HasInstructionModifier() ? GetToken(1) : 0;
}

bool CShaderDebuggerInstructionIL::IsInstruction() const
{
    // This and the tests below depend on the opcode alone and not on operands or modifiers.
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
    // Asks for a register that can be decoded, not just for an opcode that has one: a destination
    // with an unmapped type or unsupported addressing gives false.
    return ILShaderUtils::HasDestReg(AsToken<IL_OpCode>(GetOpToken()), GetInstructionModifier()) &&
           GetDestRegister(reg);
}

ILRegType CShaderDebuggerInstructionIL::GetDestRegType() const
{
    // IL_REGTYPE_LAST serves as the answer for no destination. The value is the IL type as stored,
    // before any mapping to RegisterType.
    if (!SD_CHECK_MSG(GetHost(), m_nDestRegTokenOffset != 0, "m_nDestRegTokenOffset"))
    {
        return IL_REGTYPE_LAST;
    }
    return static_cast<ILRegType>(AsToken<IL_Dst>(GetToken(m_nDestRegTokenOffset)).bits.register_type);
}

// Walks the destination's tokens and writes reg only on success. Example with offset 2, a
// modifier, a register index and an immediate: the mask comes from token 3, the index operand and
// its modifier are tokens 4 and 5, and the immediate is token 6.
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
    // A destination without a modifier token writes all components.
    RegisterMask mask = COMP_All;
    if (dst.bits.modifier_present)
    {
        mask = DestMaskOf(GetToken(nNext++));
    }
    const uint32_t addressing = dst.bits.relative_address;
    // ReadOperand also accepts IL_ADDR_RELATIVE, so such an item decodes and can be written out
    // again, but no destination register can be obtained from it.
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
        // Steps over the index operand and its modifier to reach the immediate.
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

// Decodes the register that supplies an index. The index must itself be a plain absolute operand,
// so there is no nesting, and its modifier is required because the mask is taken from the token
// behind it.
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

// For callers that expect a destination: having none is reported as a failed check and gives a
// default Register. Use the bool form where an item may have none.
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

// Replaces the register's type and number in the stored token. The modifier token is left alone,
// so the old write mask goes on to apply to the new register.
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
    // Points into the stored array, so the changes below take effect in the item itself. The
    // number of tokens stays the same and the other offsets remain valid.
    IL_Dst* pDst = ILFormatDecode::AsDest(&m_pTokens[m_nDestRegTokenOffset]);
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
    // Worked out anew from the stored opcode and modifier instead of kept in a member; ReadSources
    // got its count from the same function.
    return ILShaderUtils::GetSrcRegCount(AsToken<IL_OpCode>(GetOpToken()), GetInstructionModifier());
}

uint32_t CShaderDebuggerInstructionIL::SrcRegTokenOffset(uint32_t nIndex) const
{
    // One lookup for both forms; this one only reads through the slot it finds.
    return const_cast<CShaderDebuggerInstructionIL*>(this)->SrcRegTokenOffset(nIndex);
}

// Finds the slot that holds a source's offset, either in the fixed array or, from
// MAX_BASE_SRC_REG_COUNT on, in the extended one. It returns a reference because ReadSources
// writes through it.
uint32_t& CShaderDebuggerInstructionIL::SrcRegTokenOffset(uint32_t nIndex)
{
    if (!SD_CHECK_MSG(GetHost(), nIndex < MAX_BASE_SRC_REG_COUNT + m_nExtendedSrcRegTokenOffsetsCount,
                      "(MAX_BASE_SRC_REG_COUNT + m_nExtendedSrcRegTokenOffsetsCount) > ind"))
    {
        // Set again on every such call, so a value written by an earlier caller is not returned as
        // an offset.
        t_nDiscardedOffset = kNoOffset;
        return t_nDiscardedOffset;
    }
    if (nIndex < MAX_BASE_SRC_REG_COUNT)
    {
        return m_nSrcRegTokenOffsets[nIndex];
    }
    return m_vnExtendedSrcRegTokenOffsets[nIndex - MAX_BASE_SRC_REG_COUNT];
}

// Decodes one source. Unlike the destination form it sets reg on failure too, to g_Reg_NULL, so no
// old register is left in it.
bool CShaderDebuggerInstructionIL::GetSrcRegister(uint32_t nSrcReg, Register& reg) const
{
    if (!SD_CHECK_MSG(GetHost(), nSrcReg < GetSrcRegCount(), "nSrcReg < GetSrcRegCount()"))
    {
        reg = g_Reg_NULL;
        return false;
    }
    const uint32_t nOffset = SrcRegTokenOffset(nSrcReg);
    // Both markers are tested: 0 for a source that was not read and kNoOffset for an index without
    // a slot. Neither may reach GetToken as a position.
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
    // ReadOperand puts the modifier directly behind the operand token, hence offset plus one;
    // without it all components count as read.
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
    // Compares the register and not the mask: an item that writes only x of a register also
    // matches a question about its y.
    return GetDestRegister(dest) && dest.reg == reg.reg;
}

bool CShaderDebuggerInstructionIL::ReadsFromReg(const Register& reg) const
{
    const uint32_t nSources = GetSrcRegCount();
    for (uint32_t i = 0; i < nSources; ++i)
    {
        Register src;
        // The mask is ignored here too, and a source that fails to decode is passed over so that
        // the later ones still get their turn.
        if (GetSrcRegister(i, src) && src.reg == reg.reg)
        {
            return true;
        }
    }
    return false;
}
} // namespace NEB_ShaderDebugger
