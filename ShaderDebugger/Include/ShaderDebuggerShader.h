// The shader base: the per-shader object that a debugger creates for the binary it debugs. It
// keeps the shader's facts, whether stepping is under way, the current and next instruction and line, a
// call stack, the executed-step history and its own copy of the binary. The platform shader derives from it.
#pragma once

#include "IShaderDebugger.h"

#include <cstddef>
#include <deque>
#include <stack>
#include <string>

namespace NEB_ShaderDebugger
{

class CShaderDebuggerShader
{
public:
    // Keeps the debugger (not owned; must not be null) and a copy of the binary (none when the size is 0;
    // not copied when pShaderData is null; a failed allocation is reported and leaves none).
    CShaderDebuggerShader(IShaderDebugger* pDebugger, const void* pShaderData, std::size_t nShaderDataSize);
    virtual ~CShaderDebuggerShader();
    CShaderDebuggerShader(const CShaderDebuggerShader&) = delete;
    CShaderDebuggerShader& operator=(const CShaderDebuggerShader&) = delete;

    // False, with the reason logged, when already debugging or when the shader cannot be debugged in the
    // mode (a refused shader is input, not a programming error); otherwise puts all four positions at 0,
    // empties the call stack and history, and returns SetMode(mode).
    virtual bool StartDebugging(Mode mode);
    // Clears the debugging flag; nothing else.
    virtual void EndDebugging();
    virtual bool IsDebugging() const;
    // True when the shader info's debug modes and the mode share a bit.
    virtual bool IsShaderDebuggable(Mode mode) const;
    virtual bool GetShaderText(std::string& strShader, Mode textType) = 0;
    virtual bool GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode textType) = 0;
    // Copies the whole shader info; true.
    virtual bool GetShaderInfo(ShaderInfo& shaderInfo) const;
    virtual ShaderUtils::ShaderType GetShaderType() const;
    virtual Mode GetMode() = 0;
    virtual bool SetMode(Mode mode) = 0;
    virtual bool Step() = 0;
    virtual bool Back() = 0;
    virtual bool Run() = 0;
    virtual bool RunBack() = 0;
    virtual bool Execute(bool bUpdateHistory) = 0;
    virtual bool Draw() = 0;
    virtual InstructionNumber GetInstruction(LineNumber nLine) = 0;
    virtual LineNumber GetLine(InstructionNumber nInstruction) = 0;
    virtual ProgramCounter GetCurrentInstruction() const;
    virtual ProgramCounter GetNextInstruction() const;
    virtual LineNumber GetCurrentLine() = 0;
    virtual LineNumber GetNextLine() = 0;
    virtual LineNumber GetPreviousLine() = 0;

    // The owned copy of the binary (null when none) and the size given to the constructor.
    const void* GetShaderData() const { return m_pShaderData; }
    std::size_t GetShaderDataSize() const { return m_nShaderDataSize; }
    // The debugger's host.
    CShaderDebuggerHost* GetHost() const;
    IShaderDebugger* GetDebugger() const { return m_pDebugger; }
    // Clears the shader info: modes, line, type, versions and stage facts 0, the five strings empty.
    void InitShaderInfo();

protected:
    ShaderInfo m_ShaderInfo;
    bool m_bIsDebugging = false;
    ProgramCounter m_nCurrentInstruction;
    ProgramCounter m_nCurrentLine;
    ProgramCounter m_nNextInstruction;
    ProgramCounter m_nNextLine;
    std::deque<ProgramCounter> m_CallStack;           // newest call site at the front
    std::stack<ProgramCounter> m_ExecutedStepHistory; // newest on top
    void* m_pShaderData = nullptr;                    // malloc'ed, owned
    std::size_t m_nShaderDataSize;
    IShaderDebugger* m_pDebugger; // not owned
};

} // namespace NEB_ShaderDebugger
