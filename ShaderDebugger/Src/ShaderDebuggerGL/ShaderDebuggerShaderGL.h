// The shader object of the OpenGL placeholder: it holds a copy of the shader's bytes and answers GLSL
// keyword questions about it; it cannot be debugged, and every stepping operation fails.
#pragma once

#include "ShaderDebuggerShader.h"

namespace NEB_ShaderDebugger
{

class CShaderDebuggerGL;

class CShaderDebuggerShaderGL : public CShaderDebuggerShader
{
public:
    // Keeps the debugger (not owned, not null) and a copy of the bytes.
    CShaderDebuggerShaderGL(CShaderDebuggerGL* pDebugger, const void* pShaderData,
                            std::size_t nShaderDataSize);
    ~CShaderDebuggerShaderGL() override = default;

    // False: a GLSL shader cannot be debugged here.
    bool StartDebugging(Mode mode) override;
    // False, text untouched: there is no text to show.
    bool GetShaderText(std::string& strShader, Mode textType) override;
    // Empties the list; in source mode (DM_Current counts as source while the debugger is in source mode)
    // the GLSL lists and true, otherwise false.
    bool GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode textType) override;
    // DM_Source, always.
    Mode GetMode() override;
    // True for DM_Current and DM_Source; nothing is stored.
    bool SetMode(Mode mode) override;
    bool Step() override;
    bool Back() override;
    bool Run() override;
    bool RunBack() override;
    bool Execute(bool bUpdateHistory) override;
    bool Draw() override;
    InstructionNumber GetInstruction(LineNumber nLine) override;
    LineNumber GetLine(InstructionNumber nInstruction) override;
    LineNumber GetCurrentLine() override;
    LineNumber GetNextLine() override;
    LineNumber GetPreviousLine() override;

    CShaderDebuggerGL* GetDebugger() const { return m_pGLDebugger; }

private:
    CShaderDebuggerGL* m_pGLDebugger; // not owned
};

} // namespace NEB_ShaderDebugger
