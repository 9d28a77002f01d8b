/*
 * Holds a private copy of a shader's bytes and the state of one debugging session on it.
 * StartDebugging refuses a second session or a mode missing from m_ShaderInfo, resets the counters
 * and histories, and hands over to SetMode. The shader info therefore has to be filled in before a
 * session starts. EndDebugging just drops the flag, so the counters stay readable until the next
 * start.
 */
#include "ShaderDebuggerShader.h"

#include "ShaderDebuggerLog.h"

#include <cstdlib>
#include <cstring>

namespace NEB_ShaderDebugger
{

CShaderDebuggerShader::CShaderDebuggerShader(IShaderDebugger* pDebugger, const void* pShaderData,
                                             std::size_t nShaderDataSize)
    : m_nCurrentInstruction(0), m_nCurrentLine(0), m_nNextInstruction(0), m_nNextLine(0),
      m_nShaderDataSize(nShaderDataSize), m_pDebugger(pDebugger)
{
    SD_ASSERT_MSG(GetHost(), m_pDebugger != nullptr, "m_pDebugger");
    if (m_nShaderDataSize == 0)
    {
        return;
    }
    // The destructor releases this with SD_SAFE_FREE, so it has to stay a malloc block rather than
    // one from new.
    m_pShaderData = std::malloc(m_nShaderDataSize);
    if (SD_CHECK_MSG(GetHost(), m_pShaderData != nullptr, "m_pShaderData") && pShaderData != nullptr)
    {
        std::memcpy(m_pShaderData, pShaderData, m_nShaderDataSize);
    }
}

CShaderDebuggerShader::~CShaderDebuggerShader()
{
    m_bIsDebugging = false;
    SD_SAFE_FREE(m_pShaderData);
}

bool CShaderDebuggerShader::StartDebugging(Mode mode)
{
    // Both tests come before any change, so a refused start leaves a running session as it was.
    if (!SD_CHECK_MSG(GetHost(), !IsDebugging(), "!IsDebugging()") ||
        !SD_CHECK_MSG(GetHost(), IsShaderDebuggable(mode), "IsShaderDebuggable(mode)"))
    {
        return false;
    }
    m_bIsDebugging = true;
    m_nCurrentInstruction = ProgramCounter(0);
    m_nCurrentLine = ProgramCounter(0);
    m_nNextInstruction = ProgramCounter(0);
    m_nNextLine = ProgramCounter(0);
    m_CallStack.clear();
    // std::stack has no clear(), so an empty one is assigned.
    m_ExecutedStepHistory = std::stack<ProgramCounter>();
    return SetMode(mode);
}

void CShaderDebuggerShader::EndDebugging()
{
    m_bIsDebugging = false;
}

bool CShaderDebuggerShader::IsDebugging() const
{
    return m_bIsDebugging;
}

// Modes are bits: with debugModes 5, mode 4 passes and mode 2 does not.
bool CShaderDebuggerShader::IsShaderDebuggable(Mode mode) const
{
    return (m_ShaderInfo.debugModes & static_cast<std::uint32_t>(mode)) != 0;
}

bool CShaderDebuggerShader::GetShaderInfo(ShaderInfo& shaderInfo) const
{
    shaderInfo = m_ShaderInfo;
    return true;
}

ShaderUtils::ShaderType CShaderDebuggerShader::GetShaderType() const
{
    return m_ShaderInfo.shaderType;
}

ProgramCounter CShaderDebuggerShader::GetCurrentInstruction() const
{
    return m_nCurrentInstruction;
}

ProgramCounter CShaderDebuggerShader::GetNextInstruction() const
{
    return m_nNextInstruction;
}

// Gives null without a debugger, which lets the constructor's own check on m_pDebugger call it.
CShaderDebuggerHost* CShaderDebuggerShader::GetHost() const
{
    return m_pDebugger != nullptr ? m_pDebugger->GetHost() : nullptr;
}

void CShaderDebuggerShader::InitShaderInfo()
{
    m_ShaderInfo = ShaderInfo();
}

} // namespace NEB_ShaderDebugger
