/*
 * Answers for a single GLSL shader on behalf of the OpenGL debugger: it supplies keywords in
 * source mode, accepts only source mode and refuses to run. The bytes and line positions are held
 * by the base class, and the debugger pointer is needed only to resolve DM_Current.
 */
#include "ShaderDebuggerShaderGL.h"

#include "GLSLKeyWords.h"
#include "ShaderDebuggerGL.h"

namespace NEB_ShaderDebugger
{

CShaderDebuggerShaderGL::CShaderDebuggerShaderGL(CShaderDebuggerGL* pDebugger, const void* pShaderData,
                                                 std::size_t nShaderDataSize)
    : CShaderDebuggerShader(pDebugger, pShaderData, nShaderDataSize), m_pGLDebugger(pDebugger)
{
}

bool CShaderDebuggerShaderGL::StartDebugging(Mode /*mode*/)
{
    return false;
}

bool CShaderDebuggerShaderGL::GetShaderText(std::string& /*strShader*/, Mode /*textType*/)
{
    return false;
}

bool CShaderDebuggerShaderGL::GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode textType)
{
    keyWords.clear();
    // DM_Current is replaced before the comparison below: with the debugger in DM_Source it
    // becomes DM_Source and the lists are filled, with any other mode it becomes DM_Asm and the
    // already emptied list goes back with false.
    if (textType == DM_Current)
    {
        textType = m_pGLDebugger != nullptr && m_pGLDebugger->GetMode() == DM_Source ? DM_Source : DM_Asm;
    }
    return textType == DM_Source && GetGLSLKeyWords(keyWords);
}

Mode CShaderDebuggerShaderGL::GetMode()
{
    return DM_Source;
}

bool CShaderDebuggerShaderGL::SetMode(Mode mode)
{
    return mode == DM_Current || mode == DM_Source;
}

bool CShaderDebuggerShaderGL::Step()
{
    return false;
}

bool CShaderDebuggerShaderGL::Back()
{
    return false;
}

bool CShaderDebuggerShaderGL::Run()
{
    return false;
}

bool CShaderDebuggerShaderGL::RunBack()
{
    return false;
}

bool CShaderDebuggerShaderGL::Execute(bool /*bUpdateHistory*/)
{
    return false;
}

bool CShaderDebuggerShaderGL::Draw()
{
    return false;
}

InstructionNumber CShaderDebuggerShaderGL::GetInstruction(LineNumber /*nLine*/)
{
    return 0;
}

LineNumber CShaderDebuggerShaderGL::GetLine(InstructionNumber /*nInstruction*/)
{
    return 0;
}

LineNumber CShaderDebuggerShaderGL::GetCurrentLine()
{
    // Read from the base's position, which nothing in this class moves.
    return m_nCurrentLine.m_nPos;
}

LineNumber CShaderDebuggerShaderGL::GetNextLine()
{
    return m_nNextLine.m_nPos;
}

LineNumber CShaderDebuggerShaderGL::GetPreviousLine()
{
    return 0;
}

} // namespace NEB_ShaderDebugger
