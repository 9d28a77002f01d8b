// Line, instruction and register queries, and the shader text.
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"

#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"

#include <limits>

namespace NEB_ShaderDebugger
{

// Answers lookups over tables held by the shader object: a two-way map between instruction numbers
// and line numbers, the register each instruction writes, and the decoded instructions. The line
// queries for the current, next and previous position all go through one map lookup. A miss gives
// an invalid or null constant instead of an error, so callers must compare against it. Shader text
// is disassembled by the host from freshly loaded IL on each request.
LineNumber CShaderDebuggerShaderIL::GetLineOf(InstructionNumber nInstruction) const
{
    auto it = m_PC_LineNumberMap.left.find(nInstruction);
    return it == m_PC_LineNumberMap.left.end() ? g_INVALID_LINE_NUMBER : it->second;
}

InstructionNumber CShaderDebuggerShaderIL::GetInstruction(LineNumber nLine)
{
    auto it = m_PC_LineNumberMap.right.find(nLine);
    return it == m_PC_LineNumberMap.right.end() ? g_Inst_NULL : it->second;
}

LineNumber CShaderDebuggerShaderIL::GetLine(InstructionNumber nInstruction)
{
    return GetLineOf(nInstruction);
}

LineNumber CShaderDebuggerShaderIL::GetCurrentLine()
{
    return GetLineOf(m_nCurrentInstruction.m_nPos);
}

LineNumber CShaderDebuggerShaderIL::GetNextLine()
{
    return GetLineOf(m_nNextInstruction.m_nPos);
}

// Previous means one lower in instruction number, which after a jump need not be the instruction
// that ran last.
LineNumber CShaderDebuggerShaderIL::GetPreviousLine()
{
    return GetLineOf(m_nCurrentInstruction.m_nPos - 1);
}

LineNumber CShaderDebuggerShaderIL::GetNearestLine(LineNumber nLine, LineNumber lookAhead)
{
    auto it = m_PC_LineNumberMap.right.lower_bound(nLine);
    if (it == m_PC_LineNumberMap.right.end())
    {
        return g_INVALID_LINE_NUMBER;
    }
    const LineNumber nFound = it->first;
    if (lookAhead == std::numeric_limits<LineNumber>::max() || nFound - nLine <= lookAhead)
    {
        return nFound;
    }
    return g_INVALID_LINE_NUMBER;
}

Register CShaderDebuggerShaderIL::GetDestRegister(const ProgramCounter& pc) const
{
    auto it = m_RegisterOutput.find(pc.m_nPos);
    return it == m_RegisterOutput.end() ? g_Reg_NULL : it->second;
}

Register CShaderDebuggerShaderIL::GetCurrentRegister() const
{
    return GetDestRegister(m_nCurrentInstruction);
}

Register CShaderDebuggerShaderIL::GetSrcRegister(InstructionNumber nInstruction, std::uint32_t nSrcReg) const
{
    if (nInstruction >= m_Instructions.size())
    {
        return g_Reg_NULL;
    }
    return m_Instructions[nInstruction].GetSrcRegister(nSrcReg);
}

Register CShaderDebuggerShaderIL::GetSrcRegister(const ProgramCounter& pc, std::uint32_t nSrcReg) const
{
    return GetSrcRegister(pc.m_nPos, nSrcReg);
}

bool CShaderDebuggerShaderIL::GetShaderText(std::string& strShader, Mode textType)
{
    // Resolved before the check below, so DM_Current fails too while the debugger is in source
    // mode; without a debugger it means assembly.
    if (textType == DM_Current)
    {
        textType = m_pDebugger != nullptr && m_pDebugger->GetMode() == DM_Source ? DM_Source : DM_Asm;
    }
    if (textType != DM_Asm)
    {
        SD_CHECK_MSG(GetHost(), false, "Invalid text type");
        return false;
    }
    // The disassembler is handed the binary IL, not the image around it.
    std::vector<IL> vTokens;
    bool bIsElf = false;
    if (GetHost() == nullptr || !LoadShaderIL(vTokens, bIsElf, nullptr) || vTokens.empty())
    {
        return false;
    }
    // The length is passed in bytes, not tokens.
    return GetHost()->DisassembleShader(vTokens.data(), vTokens.size() * sizeof(IL), strShader);
}

bool CShaderDebuggerShaderIL::GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode)
{
    keyWords.clear();
    return false;
}

} // namespace NEB_ShaderDebugger
