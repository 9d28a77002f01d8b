// The OpenGL debugger placeholder: it holds the platform's place among the debuggers. It can be created and
// asked for GLSL keywords; every debugging operation reports that it cannot be done (false, 0 or null)
// without touching a device, and it never enters a debugging session.
#pragma once

#include "ShaderDebuggerByLine.h"

namespace NEB_ShaderDebugger
{

class CShaderDebuggerShaderGL;

class CShaderDebuggerGL : public CShaderDebuggerByLine
{
public:
    explicit CShaderDebuggerGL(CShaderDebuggerHost* pHost);
    // Ends a session if one were running, then deletes the current shader.
    ~CShaderDebuggerGL() override;

    // Records the dimensions as the base does, and returns false: nothing is debugged.
    bool StartDebugging(const void* pShaderData, std::size_t nShaderSize, ShaderLinkage* pLinkageData,
                        ShaderUtils::ThreadID* pDimensions, Mode mode) override;
    // Leaves the host's debugging mode when a session runs; otherwise nothing.
    void EndDebugging(bool bUpdateOriginalBuffers) override;
    // The current shader's text and info as the base gives them.
    using CShaderDebuggerBase::GetShaderInfo;
    using CShaderDebuggerBase::GetShaderText;
    // A temporary shader object's answer: false.
    bool GetShaderText(const void* pShaderData, std::size_t nShaderSize, std::string& strShader,
                       Mode textType) override;
    // The GLSL lists and true, whatever the mode.
    bool GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode textType) const override;
    // A temporary shader object's answer: the GLSL lists in source mode, false otherwise.
    bool GetShaderKeyWords(const void* pShaderData, std::size_t nShaderSize,
                           ShaderUtils::KeyWordsList& keyWords, Mode textType) override;
    bool GetShaderInfo(const void* pShaderData, std::size_t nShaderSize, ShaderInfo& shaderInfo) override;
    bool Execute() override;
    bool Draw() override;
    bool Step() override;
    bool Back() override;
    bool Run() override;
    bool RunBack() override;
    LineNumber GetCurrentLine() const override;
    LineNumber GetNextLine() const override;
    LineNumber GetPreviousLine() const override;
    ProgramCounter GetCurrentInstruction() const override;
    bool AddBreakPointAtLineNumber(LineNumber nLineNumber, LineNumber lookAhead,
                                   LineNumber* pOutputLine) override;
    bool ToggleBreakPointAtLineNumber(LineNumber nLineNumber, bool bSnapToNearestLine) override;
    CShaderDebuggerVariables* GetVariables(ShaderUtils::ThreadID& threadID) override;
    CShaderDebuggerBuffer* GetRegisterResultsBuffer(VariableID& variableID) override;
    CShaderDebuggerBuffer* GetExecutionMaskBuffer() const override;

    CShaderDebuggerShaderGL* GetCurrentShader() const;
};

} // namespace NEB_ShaderDebugger
