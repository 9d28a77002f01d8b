/*
 * Fills the OpenGL slot among the shader debuggers without debugging anything: the stepping,
 * breakpoint and result calls answer with a fixed false, 0 or null and keep no state. Text and
 * keyword requests that carry shader bytes go to a CShaderDebuggerShaderGL built for that one
 * call, which may in turn ask this debugger for its mode. Session state and the current shader are
 * kept by the base classes, and leaving a session goes through the host to the device before the
 * base ends it.
 */
#include "ShaderDebuggerGL.h"

#include "GLSLKeyWords.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerShaderGL.h"

#include <memory>
#include <new>

namespace NEB_ShaderDebugger
{

CShaderDebuggerGL::CShaderDebuggerGL(CShaderDebuggerHost* pHost) : CShaderDebuggerByLine(pHost) {}

CShaderDebuggerGL::~CShaderDebuggerGL()
{
    // This has to happen while the object is still a CShaderDebuggerGL: from a base destructor a
    // virtual call would no longer reach the override that takes the host out of debugging mode.
    if (m_bIsDebugging)
    {
        EndDebugging(false);
    }
    SetCurrentShader(nullptr);
}

bool CShaderDebuggerGL::StartDebugging(const void* pShaderData, std::size_t nShaderSize,
                                       ShaderLinkage* pLinkageData, ShaderUtils::ThreadID* pDimensions,
                                       Mode mode)
{
    // The base's answer is dropped, so the caller gets false whatever it was.
    CShaderDebuggerBase::StartDebugging(pShaderData, nShaderSize, pLinkageData, pDimensions, mode);
    return false;
}

void CShaderDebuggerGL::EndDebugging(bool bUpdateOriginalBuffers)
{
    if (!m_bIsDebugging)
    {
        return;
    }
    if (GetHost() != nullptr)
    {
        GetHost()->ExitDebuggingMode();
    }
    CShaderDebuggerBase::EndDebugging(bUpdateOriginalBuffers);
}

bool CShaderDebuggerGL::GetShaderText(const void* pShaderData, std::size_t nShaderSize,
                                      std::string& strShader, Mode textType)
{
    // The nothrow form turns only a failed allocation of the object itself into null; an exception
    // from its constructor, which copies the bytes, still reaches the caller.
    std::unique_ptr<CShaderDebuggerShaderGL> pShader(
        new (std::nothrow) CShaderDebuggerShaderGL(this, pShaderData, nShaderSize));
    if (pShader == nullptr)
    {
        strShader.clear();
        return false;
    }
    return pShader->GetShaderText(strShader, textType);
}

bool CShaderDebuggerGL::GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode /*textType*/) const
{
    keyWords.clear();
    return GetGLSLKeyWords(keyWords);
}

bool CShaderDebuggerGL::GetShaderKeyWords(const void* pShaderData, std::size_t nShaderSize,
                                          ShaderUtils::KeyWordsList& keyWords, Mode textType)
{
    keyWords.clear();
    // The shader object gets this debugger so that it can resolve DM_Current through GetMode().
    std::unique_ptr<CShaderDebuggerShaderGL> pShader(
        new (std::nothrow) CShaderDebuggerShaderGL(this, pShaderData, nShaderSize));
    return pShader != nullptr && pShader->GetShaderKeyWords(keyWords, textType);
}

bool CShaderDebuggerGL::GetShaderInfo(const void* /*pShaderData*/, std::size_t /*nShaderSize*/,
                                      ShaderInfo& /*shaderInfo*/)
{
    return false;
}

bool CShaderDebuggerGL::Execute()
{
    return false;
}

bool CShaderDebuggerGL::Draw()
{
    return false;
}

bool CShaderDebuggerGL::Step()
{
    return false;
}

bool CShaderDebuggerGL::Back()
{
    return false;
}

bool CShaderDebuggerGL::Run()
{
    return false;
}

bool CShaderDebuggerGL::RunBack()
{
    return false;
}

LineNumber CShaderDebuggerGL::GetCurrentLine() const
{
    return 0;
}

LineNumber CShaderDebuggerGL::GetNextLine() const
{
    return 0;
}

LineNumber CShaderDebuggerGL::GetPreviousLine() const
{
    return 0;
}

ProgramCounter CShaderDebuggerGL::GetCurrentInstruction() const
{
    return ProgramCounter(0);
}

bool CShaderDebuggerGL::AddBreakPointAtLineNumber(LineNumber /*nLineNumber*/, LineNumber /*lookAhead*/,
                                                  LineNumber* /*pOutputLine*/)
{
    return false;
}

bool CShaderDebuggerGL::ToggleBreakPointAtLineNumber(LineNumber /*nLineNumber*/, bool /*bSnapToNearestLine*/)
{
    return false;
}

CShaderDebuggerVariables* CShaderDebuggerGL::GetVariables(ShaderUtils::ThreadID& /*threadID*/)
{
    return nullptr;
}

CShaderDebuggerBuffer* CShaderDebuggerGL::GetRegisterResultsBuffer(VariableID& /*variableID*/)
{
    return nullptr;
}

CShaderDebuggerBuffer* CShaderDebuggerGL::GetExecutionMaskBuffer() const
{
    return nullptr;
}

CShaderDebuggerShaderGL* CShaderDebuggerGL::GetCurrentShader() const
{
    // Null when there is no current shader, and also when the current one is of another class.
    return dynamic_cast<CShaderDebuggerShaderGL*>(CShaderDebuggerBase::GetCurrentShader());
}

} // namespace NEB_ShaderDebugger
