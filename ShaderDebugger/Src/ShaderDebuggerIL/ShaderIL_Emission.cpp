// IL token emission: opcode tokens, operands, immediates and comments, and the few fixed instruction shapes
// the generated kernels use.
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"

#include "ShaderDebuggerUtilsIL.h"
#include "ShaderTextUtils.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace NEB_ShaderDebugger
{

namespace
{
// Fourteen bits, so the controls of an opcode token occupy bits 16 to 29 after the shift in
// WriteInstruction and cannot spill into the two bits above them.
constexpr std::uint32_t g_ControlsMask = 0x3FFF;
constexpr std::uint32_t g_UavIdMask = 0x3FF;

// The modifier and immediate flags announce tokens that the caller must write after this one. A
// flag without its token, or a token without its flag, would shift the meaning of everything later
// in the stream.
IL_Dst MakeDest(ILRegType type, std::uint32_t nRegNum, bool bModifier, bool bImmediate)
{
    IL_Dst dst{};
    // Register numbers keep their low 16 bits; 0x10002 would be emitted as register 2.
    dst.bits.register_num = nRegNum & 0xFFFF;
    dst.bits.register_type = type;
    dst.bits.modifier_present = bModifier ? 1 : 0;
    dst.bits.immediate_present = bImmediate ? 1 : 0;
    return dst;
}

// UAV opcodes use their own layout for the upper bits, which is why they do not go through
// WriteInstruction. Each field is cut to its width: an id of 0x401 is stored as 1, and the cache
// type keeps two bits.
IL UavOpToken(ILOpCode op, std::uint32_t nId, IL_UAV_CACHE_TYPE cacheType, bool b64BitAddresses)
{
    IL_UavOpCode token{};
    token.bits.code = op;
    token.bits.id = nId & g_UavIdMask;
    token.bits.cache_control = cacheType & 3;
    token.bits.addr_mode = b64BitAddresses ? 1 : 0;
    return token.u32All;
}
} // namespace

Register CShaderDebuggerShaderIL::TempRegister(std::uint32_t nNumber, RegisterMask mask) const
{
    return Register(RegisterID(RT_Temp, nNumber, 0), mask);
}

Register CShaderDebuggerShaderIL::LiteralRegister(std::uint32_t nNumber, RegisterMask mask) const
{
    return Register(RegisterID(RT_LITERAL, nNumber, 0), mask);
}

// The buffer goes into the register number and the entry into the index, so entry 3 of buffer 1 is
// number 1 with index 3. WriteSourceReg later emits that index as a separate token.
Register CShaderDebuggerShaderIL::CB(std::uint32_t nBuffer, std::uint32_t nEntry, RegisterMask mask) const
{
    return Register(RegisterID(RT_CONST_BUFF, nBuffer, nEntry), mask);
}

void CShaderDebuggerShaderIL::WriteInstruction(COutputTokenStream<IL>& dest, ILOpCode opCode,
                                               std::uint32_t nControls)
{
    // The shift binds tighter than the OR, so the masked controls move to the upper half before
    // the opcode is merged into the lower one. Controls of 0x4001 lose their top bit and arrive as
    // 0x00010000.
    dest.WriteToken(static_cast<IL>(opCode) | (nControls & g_ControlsMask) << 16);
}

void CShaderDebuggerShaderIL::WriteImmediate32(COutputTokenStream<IL>& dest, std::uint32_t i)
{
    dest.WriteToken(i);
}

void CShaderDebuggerShaderIL::WriteImmediate32_3(COutputTokenStream<IL>& dest, std::uint32_t x,
                                                 std::uint32_t y, std::uint32_t z)
{
    for (std::uint32_t value : {x, y, z})
    {
        WriteImmediate32(dest, value);
    }
}

void CShaderDebuggerShaderIL::WriteImmediate32_4(COutputTokenStream<IL>& dest, std::uint32_t x,
                                                 std::uint32_t y, std::uint32_t z, std::uint32_t w)
{
    WriteImmediate32_3(dest, x, y, z);
    WriteImmediate32(dest, w);
}

void CShaderDebuggerShaderIL::WriteImmediate32f(COutputTokenStream<IL>& dest, float f)
{
    // The bits of the float are kept unchanged, not converted to an integer: 1.0f is written as
    // 0x3F800000.
    WriteImmediate32(dest, std::bit_cast<std::uint32_t>(f));
}

void CShaderDebuggerShaderIL::WriteImmediate32f_4(COutputTokenStream<IL>& dest, float x, float y, float z,
                                                  float w)
{
    for (float value : {x, y, z, w})
    {
        WriteImmediate32f(dest, value);
    }
}

// Emits one to three tokens in a fixed order: the destination, then the write mask, then the
// index. A full mask with nIndex -1 gives one token; a partial mask with index 5 gives three.
// Index 0 is a real index and is written, since -1 is the value that means none.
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

// Token order is the source itself, its swizzle modifier, the index register with its own tokens,
// then the constant index. An indexed register 2 addressed by r1.x plus 3 thus becomes source 2,
// its modifier if the mask is partial, r1 with its modifier, and last the value 3.
void CShaderDebuggerShaderIL::WriteSourceReg(COutputTokenStream<IL>& dest, const Register& srcReg,
                                             ComponentExtend extend)
{
    // A private UAV access counts as an indexed type elsewhere, but here its index is left out of
    // the operand, and so is an index register.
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
        // The index register is an ordinary source operand, so the method calls itself. The
        // recursion ends at the first register that is not addressed through another one.
        WriteSourceReg(dest, *srcReg.reg.pIndexRegister, EXTD_Repeat);
    }
    if (bIndexed)
    {
        // Written for an indexed type even when the index is 0, because immediate_present was set
        // from the same bIndexed value.
        dest.WriteToken(srcReg.reg.index);
    }
}

void CShaderDebuggerShaderIL::WriteSourceReg(COutputTokenStream<IL>& dest, ILRegType type,
                                             std::uint32_t nRegNum, RegisterMask mask, std::int64_t nIndex,
                                             ComponentExtend extend)
{
    const bool bIndexed = ShaderDebuggerUtilsIL::IsILRegTypeIndexed(type);
    // For types without an index the argument is dropped, so the -1 that callers pass as a
    // placeholder does not end up in the RegisterID.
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
    // The source is passed as a whole Register, so its index and index register are emitted too,
    // as when a value is copied out of an indexed array.
    WriteSourceReg(dest, srcReg, EXTD_Repeat);
}

void CShaderDebuggerShaderIL::IAddDestSrcSrc(COutputTokenStream<IL>& dest, const Register& destReg,
                                             const Register& srcReg0, const Register& srcReg1)
{
    WriteInstruction(dest, IL_OP_I_ADD);
    WriteDestReg(dest, ShaderDebuggerUtilsIL::SDtoILRegisterType(destReg.reg.type), destReg.reg.number,
                 destReg.mask);
    // The loop fixes the operand order: the sources must follow the destination, first source
    // first.
    for (const Register* pSrc : {&srcReg0, &srcReg1})
    {
        WriteSourceReg(dest, ShaderDebuggerUtilsIL::SDtoILRegisterType(pSrc->reg.type), pSrc->reg.number,
                       pSrc->mask, -1, EXTD_Repeat);
    }
}

void CShaderDebuggerShaderIL::UavRawLoad(COutputTokenStream<IL>& dest, std::uint32_t nId,
                                         const Register& destReg, const Register& srcReg,
                                         IL_UAV_CACHE_TYPE readType)
{
    // The addressing mode bit comes from m_b64BitAddressSpace, so loads and stores of one kernel
    // agree on the address width.
    dest.WriteToken(UavOpToken(IL_OP_UAV_RAW_LOAD, nId, readType, m_b64BitAddressSpace));
    WriteDestReg(dest, ShaderDebuggerUtilsIL::SDtoILRegisterType(destReg.reg.type), destReg.reg.number,
                 destReg.mask);
    WriteSourceReg(dest, ShaderDebuggerUtilsIL::SDtoILRegisterType(srcReg.reg.type), srcReg.reg.number,
                   srcReg.mask, -1, EXTD_Repeat);
}

void CShaderDebuggerShaderIL::UavRawStore(COutputTokenStream<IL>& dest, std::uint32_t nId,
                                          const Register& destReg, const Register& offsetReg,
                                          const Register& srcReg, IL_UAV_CACHE_TYPE writeType)
{
    dest.WriteToken(UavOpToken(IL_OP_UAV_RAW_STORE, nId, writeType, m_b64BitAddressSpace));
    WriteDestReg(dest, ShaderDebuggerUtilsIL::SDtoILRegisterType(destReg.reg.type), destReg.reg.number,
                 destReg.mask);
    // The offset comes before the data in the token stream; exchanging the two would store the
    // address at a place given by the data.
    for (const Register* pSrc : {&offsetReg, &srcReg})
    {
        WriteSourceReg(dest, ShaderDebuggerUtilsIL::SDtoILRegisterType(pSrc->reg.type), pSrc->reg.number,
                       pSrc->mask, -1, EXTD_Repeat);
    }
}

void CShaderDebuggerShaderIL::WriteIf(COutputTokenStream<IL>& dest, ILOpCode op, const Register& cond)
{
    WriteInstruction(dest, op);
    WriteSourceReg(dest, cond, EXTD_Repeat);
}

// The layout is the opcode, the number of text tokens, then the text, four characters to a token.
// "abc" takes one token including its zero byte, "abcd" takes two, and an empty string still takes
// one token of zeros.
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

void CShaderDebuggerShaderIL::WriteCommentInstruction(COutputTokenStream<IL>& dest,
                                                      const std::string& strComment)
{
    // Rounds up to whole tokens: 4 characters take one token, 5 take two, and an empty comment is
    // written with length 0 and no text.
    const std::size_t nTokens = (strComment.size() + 3) / 4;
    std::unique_ptr<IL[]> pText(new (std::nothrow) IL[nTokens == 0 ? 1 : nTokens]());
    // The allocation is tested before the opcode is written, so a shortage of memory drops the
    // comment as a whole and leaves no half instruction in the stream.
    if (pText == nullptr)
    {
        return;
    }
    std::memcpy(pText.get(), strComment.data(), strComment.size());
    WriteInstruction(dest, IL_OP_COMMENT);
    dest.WriteToken(static_cast<IL>(nTokens));
    for (std::size_t i = 0; i < nTokens; ++i)
    {
        dest.WriteToken(pText[i]);
    }
}

// Copies a comment that directly follows in the source. If the next token is something else,
// nothing is consumed and the absence is no failure.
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

// Reads the text without moving the stream, so the caller can still process the comment
// afterwards. strComment is changed only when the result is true.
bool CShaderDebuggerShaderIL::PeekFollowingComment(const CInputTokenStream<IL>& src, std::string& strComment)
{
    IL next = 0;
    // Two tokens must be left, the opcode and the length. This also keeps the subtraction of 2
    // below from wrapping around.
    if (!src.PeekToken(next) || (next & 0xFFFF) != IL_OP_COMMENT || src.GetTokensLeft() < 2)
    {
        return false;
    }
    // The length token is taken whole: a comment of 0 tokens has no text to compare.
    const std::size_t nLength = src.GetStreamPos()[1];
    // A stored length is checked against what remains: with 5 tokens left, a comment may claim at
    // most 3 tokens of text.
    if (nLength == 0 || nLength > src.GetTokensLeft() - 2)
    {
        return false;
    }
    // Room for the opcode, the length, the text and one extra zero token. The extra token ends the
    // string even when the text fills its last token completely.
    std::unique_ptr<IL[]> pBuffer(new (std::nothrow) IL[nLength + 3]());
    if (pBuffer == nullptr || !src.PeekTokens(pBuffer.get(), nLength + 2))
    {
        return false;
    }
    pBuffer[nLength + 2] = 0;
    // Skips the opcode and length tokens; the assignment stops at the first zero byte, so padding
    // is not copied.
    strComment = reinterpret_cast<const char*>(pBuffer.get() + 2);
    return true;
}

// True for a SWITCH and for a BREAK whose flow control entry is a switch. A BREAK that leaves a
// loop, or one without an entry, gives false, as does a position past the last instruction.
bool CShaderDebuggerShaderIL::DeferTempRegistersWrite(InstructionNumber nTargetInstruction)
{
    if (nTargetInstruction >= m_Instructions.size())
    {
        return false;
    }
    const ILOpCode op = m_Instructions[nTargetInstruction].GetOpCode();
    if (op == IL_OP_SWITCH)
    {
        return true;
    }
    auto it = m_FlowControl.find(nTargetInstruction);
    return op == IL_OP_BREAK && it != m_FlowControl.end() && it->second != nullptr &&
           it->second->GetType() == FC_Switch;
}

bool CShaderDebuggerShaderIL::IsPatchedOutputRegister(const Register& reg)
{
    return reg.reg.type == RT_Output &&
           (reg.reg.number == GetResultsOutputRegister() || reg.reg.number == GetExecMaskOutputRegister());
}

} // namespace NEB_ShaderDebugger
