// One instruction of a Direct3D 10/11 shader program (the tokens of an SHDR or SHEX chunk), decoded as far
// as the debugger needs: where each operand starts, which register it names and which components it
// touches. The analysis reads a program into a list of these, stepping asks them for destinations and
// sources, and patching redirects their destinations in place and writes them back.
//
// Every read is bounded by the instruction's own length: an instruction that does not fit in the stream
// does not read, and an operand that does not fit in its instruction does not decode. Nothing that a
// program holds stops a debug build; failed checks are logged through the host of the owning debugger.
#pragma once

#include "DX10OpCodeTable.h"
#include "IShaderDebugger.h"
#include "ShaderDebuggerTypes.h"
#include "TokenStream.h"

#include <array>
#include <cstdint>
#include <vector>

namespace NEB_ShaderDebugger
{

using DXXInputTokenStream = CInputTokenStream<std::uint32_t>;
using DXXOutputTokenStream = COutputTokenStream<std::uint32_t>;

// The number of tokens of the operand that starts at pOperand, nested relative operands included, when it
// fits within the nTokensLeft tokens from pOperand on; 0 when it does not fit or nests deeper than any
// program does.
std::uint32_t GetDX10OperandLength(const std::uint32_t* pOperand, std::uint32_t nTokensLeft);

// The number of components of a number-of-components code: 0, 1, 4, and 0 for the N form and anything else.
std::uint32_t GetDX10ComponentCount(std::uint32_t nComponentCode);

class CShaderDebuggerInstructionDXX
{
public:
    // No instruction yet: opcode reserved0 (107), nothing read. The debugger (not owned, may be null) is
    // only used to reach the host for logging.
    explicit CShaderDebuggerInstructionDXX(IShaderDebugger* pDebugger);
    CShaderDebuggerInstructionDXX(const CShaderDebuggerInstructionDXX& other) = default;
    // Copies the instruction but keeps this object's debugger.
    CShaderDebuggerInstructionDXX& operator=(const CShaderDebuggerInstructionDXX& other);
    ~CShaderDebuggerInstructionDXX() = default;

    // Reads the next instruction: its opcode token, its extended opcode tokens (and the length token of
    // custom data), then the rest of its length. False, silently, at the end of the stream. An instruction
    // cut by the end of the stream, whose length is 0 or shorter than its own opcode tokens, or whose
    // extended tokens run beyond its length, fails the read with the failed check logged: what was read stays
    // consumed and held (the opcode and its opcode tokens, as the length), and none of its operands
    // decodes.
    bool ReadInstruction(DXXInputTokenStream& stream);
    // Appends the instruction's tokens; false when there is none or the stream refuses.
    bool WriteInstruction(DXXOutputTokenStream& stream) const;

    std::uint32_t GetOpCode() const { return m_OpCode; }
    std::uint32_t GetLength() const { return m_nLength; }
    // The opcode token; 0 when there is no instruction.
    std::uint32_t GetOpToken() const { return m_nLength != 0 ? m_dwTokens[0] : 0; }
    // The instruction's tokens (GetLength() of them).
    const std::uint32_t* GetTokens() const { return m_dwTokens.data(); }
    CShaderDebuggerHost* GetHost() const;

    bool IsDCL() const { return IsDX10DeclarationOpCode(m_OpCode); }
    bool IsDCLInput() const { return IsDX10InputDeclarationOpCode(m_OpCode); }
    bool IsDCLOutput() const { return IsDX10OutputDeclarationOpCode(m_OpCode); }
    bool IsInstruction() const { return IsDX10ExecutableOpCode(m_OpCode); }
    // GetDX10InstructionResultType of the opcode token.
    std::uint32_t GetResultType() const;

    // The first destination, when the opcode has one and it decodes; the by-value form logs a failed check
    // and gives g_Reg_NULL otherwise.
    bool GetDestRegister(Register& reg) const;
    Register GetDestRegister() const;
    // The second destination of a two-destination opcode, likewise.
    bool GetDestRegister2(Register& reg) const;
    Register GetDestRegister2() const;
    bool HasDestReg() const;
    bool HasDestReg2() const;
    // How many of the two destinations decode: 0, 1 or 2.
    std::uint32_t GetDestRegCount() const;

    // Rewrites the first (second) destination operand as this register with this mask, growing or shrinking
    // the instruction when the register takes an index token and the old operand did not (or the other way
    // round), and moving the later operands with it. False when there is no such destination, or the
    // instruction would grow beyond what its length field can hold.
    bool SetDestRegister(const RegisterID& reg, RegisterMask mask);
    bool SetDestRegister2(const RegisterID& reg, RegisterMask mask);

    // The opcode table's source count (DX10_VARIABLE_SRC_COUNT for the variable-length declarations).
    std::uint32_t GetSrcRegCount() const { return GetDX10OpCodeSrcRegCount(m_OpCode); }
    // Source dwSrcReg, when it exists and decodes; g_Reg_NULL otherwise (the by-value form also logs).
    // Immediates decode with the null register id and the mask of their components.
    bool GetSrcRegister(std::uint32_t dwSrcReg, Register& reg) const;
    Register GetSrcRegister(std::uint32_t dwSrcReg) const;

    // Walks the tokens after the opcode tokens (after the length token of customdata): the next one, and
    // advances; false at the end of the instruction.
    bool ReadToken(std::uint32_t& dwToken);

    // The system-value name of a dcl_output_siv of four tokens (1 is the position); 0 otherwise.
    std::uint32_t GetSystemValueName() const;

    // Whether a decodable destination (source) names this register; masks are not compared.
    bool WritesToReg(const Register& reg) const;
    bool ReadsFromReg(const Register& reg) const;

    // The operand workers, on the operand that starts at token nOffset of this instruction.
    bool DecodeDestOperand(std::uint32_t nOffset, Register& reg) const;
    bool DecodeSrcOperand(std::uint32_t nOffset, Register& reg) const;
    bool EncodeDestOperand(std::uint32_t nOffset, const Register& reg);

private:
    void Clear();
    bool ReadOpcodeTokens(DXXInputTokenStream& stream, std::uint32_t& dwOpcodeTokenLen);
    bool ReadCustomData(DXXInputTokenStream& stream, std::uint32_t dwOpcodeTokenLen);
    bool ReadSizedInstruction(DXXInputTokenStream& stream, std::uint32_t dwOpcodeTokenLen);
    bool ReadRemainingTokens(DXXInputTokenStream& stream);
    void WalkOperands();
    std::uint32_t OperandLengthAt(std::uint32_t nOffset) const;
    bool DecodeOperand(std::uint32_t nOffset, RegisterType& type, std::uint32_t& number,
                       RegisterMask& mask) const;
    std::uint32_t OperandNumber(std::uint32_t nOffset, std::uint32_t nOperandLength) const;

    std::uint32_t m_OpCode;
    std::vector<std::uint32_t> m_dwTokens; // at least MIN_TOKEN_CAPACITY tokens
    std::uint32_t m_nLength = 0;
    std::uint32_t m_nReadTokens = 0;                                      // the cursor of ReadToken
    std::uint32_t m_nDestRegTokenOffset = 0;                              // 0: none
    std::uint32_t m_nDestReg2TokenOffset = 0;                             // 0: none
    std::array<std::uint32_t, MAX_SRC_REG_COUNT> m_nSrcRegTokenOffsets{}; // 0: none
    IShaderDebugger* m_pDebugger;
};

} // namespace NEB_ShaderDebugger
