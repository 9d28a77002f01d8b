// One instruction of a Direct3D 9 pixel shader (version, comment, end, declaration or operation), read from
// a token stream, kept token for token so that writing it back reproduces it exactly, and asked by the
// analysis and the patcher for its opcode, destination, sources and predication.
//
// One object is made per analysis or patching run and reused for every instruction: its token storage is
// allocated once, with room for the longest instruction the format allows. A read that does not find a
// whole instruction (a cut stream, a run of parameter tokens longer than that) fails; nothing that a shader
// holds stops a debug build.
#pragma once

#include "IShaderDebugger.h"
#include "ShaderDebuggerTypes.h"
#include "TokenStream.h"

#include <cstdint>
#include <vector>

namespace NEB_ShaderDebugger
{

using DX9InputTokenStream = CInputTokenStream<std::uint32_t>;
using DX9OutputTokenStream = COutputTokenStream<std::uint32_t>;

// The most tokens one instruction can have.
inline constexpr std::uint32_t MAX_DX9_INSTRUCTION_TOKENS = 65536;

class CShaderDebuggerInstructionDX9
{
public:
    // No instruction yet. The debugger (not owned, may be null) is only used to reach the host for logging.
    explicit CShaderDebuggerInstructionDX9(IShaderDebugger* pDebugger);

    // Reads the next instruction. False at the end of the stream (the way a stream without an end token
    // ends), and for an instruction that the stream holds only in part or that has more tokens than one
    // instruction can; the object then holds no instruction.
    bool ReadInstruction(DX9InputTokenStream& stream);
    // Appends the instruction's tokens unchanged; false when there is none or the stream refuses.
    bool WriteInstruction(DX9OutputTokenStream& stream) const;

    // Bits 0-15 of the instruction token; DX9_OP_VERSION for a version token.
    std::uint32_t GetOpcode() const { return m_dwOpcode; }
    // Token 0: the version token, or the instruction token with its length and predicate bits.
    std::uint32_t GetInstructionToken() const { return m_dwTokens[0]; }
    std::uint32_t GetLength() const { return m_nLength; }
    const std::uint32_t* GetTokens() const { return m_dwTokens.data(); }
    // 1 for dcl and defb, 4 for def and defi, otherwise the source parameters read (relative-address tokens
    // not counted).
    std::uint32_t GetNumSrcParams() const { return m_nSrcParams; }
    bool IsPredicated() const { return m_bPredicated; }
    bool IsExecutable() const;
    CShaderDebuggerHost* GetHost() const;

    // Whether the instruction carries a destination parameter.
    bool HasDestination() const;
    // The destination (constants of the upper banks numbered on from 2048, 4096 and 6144), when there is one;
    // the by-value form logs a failed check and gives the default Register otherwise.
    bool GetDestRegister(Register& reg) const;
    Register GetDestRegister() const;
    // Source dwIndex (from 0), with the write mask of the instruction's first parameter as its mask; for
    // def, defi and defb the literal values, for dcl the usage token.
    bool GetSrcRegister(std::uint32_t dwIndex, Register& reg) const;
    Register GetSrcRegister(std::uint32_t dwIndex) const;
    // Whether source dwIndex addresses relatively (a relative-address token follows it).
    bool IsSrcRelative(std::uint32_t dwIndex) const;
    // The raw source parameter token dwTokenIndex (relative-address tokens are not skipped); false and 0
    // beyond the instruction.
    bool GetSrcParam(std::uint32_t dwTokenIndex, std::uint32_t& dwToken) const;

    // Walks the tokens after the first: the next one, and advances; false at the end of the instruction.
    bool ReadToken(std::uint32_t& dwToken);

private:
    void Clear();
    bool ReadBody(DX9InputTokenStream& stream);
    bool IsCut(const DX9InputTokenStream& stream) const;
    bool ReadInto(DX9InputTokenStream& stream, std::uint32_t nTokens, const char* szRead);
    bool PeekParameter(const DX9InputTokenStream& stream, const char* szPeek);
    std::uint32_t SrcTokenPosition(std::uint32_t dwIndex) const;
    bool ReadParameter(DX9InputTokenStream& stream);
    bool NextIsParameter(const DX9InputTokenStream& stream) const;
    bool ReadDeclaration(DX9InputTokenStream& stream);
    bool ReadOperation(DX9InputTokenStream& stream);
    Register DecodeParameter(std::uint32_t dwToken, RegisterMask mask) const;

    IShaderDebugger* m_pDebugger;
    std::uint32_t m_dwOpcode = 0;
    std::vector<std::uint32_t> m_dwTokens; // MAX_DX9_INSTRUCTION_TOKENS, allocated once
    std::uint32_t m_nLength = 0;
    std::uint32_t m_nReadTokens = 0;
    std::uint32_t m_nSrcParams = 0;
    bool m_bPredicated = false;
    bool m_bDclHasDest = false;
    const char* m_szCutRead = nullptr; // the read that found the stream's end, for the error of a cut
};

} // namespace NEB_ShaderDebugger
