// One decoded IL item (instruction, declaration, comment or macro line): a copy of its tokens with the
// positions of its destination and source operands, and the answers the IL shader asks of it. A program is
// read by calling ReadInstruction until it returns false; each call replaces the item held before.
//
// The tokens come from a kernel, so decoding trusts no count in them: every token is read through the
// stream, which stops at its end, and an item the decoder cannot take apart (an unknown opcode, a stream
// that ends inside the item, an operand form it does not decode) is logged through the debugger's host and
// refused. Nothing in here stops a build on such input.
#pragma once

#include "ILFormat.h"
#include "ILOpCodes.h"
#include "IShaderDebugger.h"
#include "ShaderDebuggerTypes.h"
#include "TokenStream.h"

#include <array>
#include <cstdint>
#include <memory>

namespace NEB_ShaderDebugger
{
class CShaderDebuggerInstructionIL
{
public:
    // The first this many sources keep their token offsets in the object itself; a macro call's further ones
    // are kept in an array of their own.
    static constexpr uint32_t MAX_BASE_SRC_REG_COUNT = 6;

    // Empty (IL_OP_UNKNOWN, no tokens). The debugger is not owned; its host receives the log lines (none
    // without a debugger).
    explicit CShaderDebuggerInstructionIL(IShaderDebugger* pDebugger);
    // A deep copy, with the other's debugger.
    CShaderDebuggerInstructionIL(const CShaderDebuggerInstructionIL& other);
    // A deep copy that keeps this object's own debugger; assigning an object to itself changes nothing.
    CShaderDebuggerInstructionIL& operator=(const CShaderDebuggerInstructionIL& other);
    ~CShaderDebuggerInstructionIL();

    // Decodes the next item of the stream and advances past it. False, silently, when the stream holds no
    // further token (the end of a program); false with a log line when the item cannot be decoded or is
    // longer than 4100 tokens. After a false the object holds no item. Calls on different objects may run
    // at the same time.
    bool ReadInstruction(CInputTokenStream<unsigned int>& stream);
    // Writes the item's tokens unchanged; false when it holds none or the stream refuses them.
    bool WriteInstruction(COutputTokenStream<unsigned int>& stream) const;

    ILOpCode GetOpCode() const { return m_OpCode; }
    const char* GetOpCodeName() const;
    // Token 0; 0 when the object holds no item.
    IL GetOpToken() const { return GetToken(0); }
    bool HasInstructionModifier() const;
    // Token 1 for macro definitions and calls, else 0.
    IL GetInstructionModifier() const;
    // Token `nIndex` of the item; 0 when the index is not below the length.
    IL GetToken(uint32_t nIndex) const { return nIndex < m_nLength ? m_pTokens[nIndex] : 0; }
    uint32_t GetLength() const { return m_nLength; }
    // Hands out the item's tokens one after another; false (logged) once all have been read.
    bool ReadToken(IL& token);

    // The opcode has a destination and it decodes.
    bool HasDestReg() const;
    // The destination's `register_type`; IL_REGTYPE_LAST (logged) without a destination.
    ILRegType GetDestRegType() const;
    // The destination operand as a framework register: type, number, mask, the immediate index and, for
    // register-relative addressing, the index register. False (logged) when there is none or it uses a form
    // the framework cannot express.
    bool GetDestRegister(Register& reg) const;
    // The same; a register of type RT_Unknown when it does not decode.
    Register GetDestRegister() const;
    // Rewrites the destination's type and number in place, keeping its mask. False (logged, tokens
    // unchanged) without a destination, for a type without an IL counterpart, and for a destination that is
    // indexed (its index tokens would then index the new register).
    bool SetDestRegister(const RegisterID& regID);

    uint32_t GetSrcRegCount() const;
    // Source operand `nSrcReg`: type, number and mask (sources carry no index). False (logged) and
    // g_Reg_NULL for an index beyond the sources.
    bool GetSrcRegister(uint32_t nSrcReg, Register& reg) const;
    Register GetSrcRegister(uint32_t nSrcReg) const;

    // The destination decodes to the register's RegisterID (masks are not compared).
    bool WritesToReg(const Register& reg) const;
    // Some source decodes to the register's RegisterID.
    bool ReadsFromReg(const Register& reg) const;

    bool IsInstruction() const;
    bool IsDCL() const;
    bool IsDCLInput() const;
    bool IsDCLOutput() const;
    bool IsDCLLiteral() const;
    bool IsFlowControlOp() const;

    CShaderDebuggerHost* GetHost() const;

    // The token index of source operand `nIndex`: 0 for a source the item does not have among the first
    // MAX_BASE_SRC_REG_COUNT; all bits set (logged) beyond those and beyond a macro call's further sources.
    uint32_t SrcRegTokenOffset(uint32_t nIndex) const;
    // The same slot, writable (decoding records the offsets through it). For an index beyond the item's
    // slots the check is logged and what is written is dropped.
    uint32_t& SrcRegTokenOffset(uint32_t nIndex);

private:
    struct DecodeArea;

    bool Fail(const char* szCheck);
    bool ReadOne(DecodeArea& area, const char* szCheck);
    bool ReadOperand(DecodeArea& area, bool bDest, const char* szCheck);
    bool ReadOpCode(IL_OpCode opToken);
    bool ReadInstructionModifier(DecodeArea& area, IL& instMod);
    bool ReadModifiers(DecodeArea& area, IL_OpCode opToken);
    bool ReadDestination(DecodeArea& area, IL_OpCode opToken, IL instMod);
    bool ReadSources(DecodeArea& area, IL_OpCode opToken, IL instMod);
    bool ReadTrailingTokens(DecodeArea& area, IL_OpCode opToken);
    void TakeTokens(const DecodeArea& area);
    void Clear();
    bool DecodeIndexRegister(uint32_t nIndexOffset, Register& indexReg) const;

    ILOpCode m_OpCode = IL_OP_UNKNOWN;
    // Exactly m_nLength tokens; null when the object holds no item.
    std::unique_ptr<IL[]> m_pTokens;
    uint32_t m_nLength = 0;
    // The next token that ReadToken hands out.
    uint32_t m_nReadTokens = 0;
    // Token index of the destination operand; 0 without one (token 0 is always the opcode).
    uint32_t m_nDestRegTokenOffset = 0;
    // Token indices of sources 0 to 5; 0 for the sources the item does not have.
    std::array<uint32_t, MAX_BASE_SRC_REG_COUNT> m_nSrcRegTokenOffsets = {};
    // Token indices of sources 6 onward (a macro call's), m_nExtendedSrcRegTokenOffsetsCount of them; null
    // when there are none.
    uint32_t m_nExtendedSrcRegTokenOffsetsCount = 0;
    std::unique_ptr<uint32_t[]> m_vnExtendedSrcRegTokenOffsets;
    IShaderDebugger* m_pDebugger; // not owned
};
} // namespace NEB_ShaderDebugger
