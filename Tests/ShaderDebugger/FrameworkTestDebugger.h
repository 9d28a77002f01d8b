// A debugger and a shader object on the framework bases, for tests: every operation the bases leave to the
// platform does nothing and fails.
#pragma once

#include "ShaderDebuggerBase.h"
#include "ShaderDebuggerShader.h"

namespace FrameworkTest
{

using namespace NEB_ShaderDebugger;

class CTestShader : public CShaderDebuggerShader
{
public:
    CTestShader(IShaderDebugger* pDebugger, const void* pData, std::size_t nSize, std::uint32_t debugModes,
                bool* pDeleted = nullptr)
        : CShaderDebuggerShader(pDebugger, pData, nSize), m_pDeleted(pDeleted)
    {
        InitShaderInfo();
        m_ShaderInfo.debugModes = debugModes;
        m_ShaderInfo.shaderType = ShaderUtils::ST_Compute;
    }
    ~CTestShader() override
    {
        if (m_pDeleted != nullptr)
        {
            *m_pDeleted = true;
        }
    }
    bool GetShaderText(std::string& strShader, Mode) override
    {
        strShader = "il_cs";
        return true;
    }
    bool GetShaderKeyWords(ShaderUtils::KeyWordsList&, Mode) override { return false; }
    Mode GetMode() override { return m_Mode; }
    bool SetMode(Mode mode) override
    {
        m_Mode = mode;
        return true;
    }
    bool Step() override { return false; }
    bool Back() override { return false; }
    bool Run() override { return false; }
    bool RunBack() override { return false; }
    bool Execute(bool) override { return false; }
    bool Draw() override { return false; }
    InstructionNumber GetInstruction(LineNumber) override { return g_Inst_NULL; }
    LineNumber GetLine(InstructionNumber) override { return g_INVALID_LINE_NUMBER; }
    LineNumber GetCurrentLine() override { return 0; }
    LineNumber GetNextLine() override { return 0; }
    LineNumber GetPreviousLine() override { return 0; }

    ProgramCounter& CurrentInstruction() { return m_nCurrentInstruction; }
    std::size_t HistorySize() const { return m_ExecutedStepHistory.size(); }
    void PushHistory(const ProgramCounter& pc) { m_ExecutedStepHistory.push(pc); }

private:
    Mode m_Mode = DM_Unknown;
    bool* m_pDeleted;
};

class CTestDebugger : public CShaderDebuggerBase
{
public:
    explicit CTestDebugger(CShaderDebuggerHost* pHost, bool* pDeleted = nullptr)
        : CShaderDebuggerBase(pHost), m_pDeleted(pDeleted)
    {
    }
    ~CTestDebugger() override
    {
        SetCurrentShader(nullptr);
        if (m_pDeleted != nullptr)
        {
            *m_pDeleted = true;
        }
    }
    bool StartDebugging(const void* pShaderData, std::size_t nShaderSize, ShaderLinkage* pLinkageData,
                        ShaderUtils::ThreadID* pDimensions, Mode mode) override
    {
        if (!CShaderDebuggerBase::StartDebugging(pShaderData, nShaderSize, pLinkageData, pDimensions, mode))
        {
            return false;
        }
        m_bIsDebugging = true;
        return true;
    }
    void EndDebugging(bool bUpdateOriginalBuffers) override
    {
        CShaderDebuggerBase::EndDebugging(bUpdateOriginalBuffers);
    }
    bool GetShaderText(std::string& strShader, Mode textType) const override
    {
        return CShaderDebuggerBase::GetShaderText(strShader, textType);
    }
    bool GetShaderText(const void*, std::size_t, std::string&, Mode) override { return false; }
    bool GetShaderKeyWords(ShaderUtils::KeyWordsList&, Mode) const override { return false; }
    bool GetShaderKeyWords(const void*, std::size_t, ShaderUtils::KeyWordsList&, Mode) override
    {
        return false;
    }
    bool GetShaderInfo(ShaderInfo& info) const override { return CShaderDebuggerBase::GetShaderInfo(info); }
    bool GetShaderInfo(const void*, std::size_t, ShaderInfo&) override { return false; }
    bool Execute() override
    {
        ++m_nExecuteCalls;
        return true;
    }
    bool Step() override { return false; }
    bool Back() override { return false; }
    bool Run() override { return false; }
    bool RunBack() override { return false; }
    LineNumber GetCurrentLine() const override { return 0; }
    LineNumber GetNextLine() const override { return 0; }
    LineNumber GetPreviousLine() const override { return 0; }
    ProgramCounter GetCurrentInstruction() const override { return ProgramCounter(0); }
    bool AddBreakPointAtInstructionNumber(InstructionNumber) override { return false; }
    bool RemoveBreakPointAtInstructionNumber(InstructionNumber) override { return false; }
    bool ToggleBreakPointAtInstructionNumber(InstructionNumber) override { return false; }
    bool HasBreakPointAtInstructionNumber(InstructionNumber) const override { return false; }
    bool HasBreakPointInInstructionRange(InstructionNumber, InstructionNumber) const override
    {
        return false;
    }
    std::size_t GetBreakPointsAsInstructionNumbers(LineNumberSet*) const override { return 0; }
    CShaderDebuggerVariables* GetVariables(ShaderUtils::ThreadID&) override { return nullptr; }
    CShaderDebuggerBuffer* GetRegisterResultsBuffer(VariableID&) override { return nullptr; }
    CShaderDebuggerBuffer* GetGlobalResultsBuffer(const VariableID&) override { return nullptr; }
    CShaderDebuggerBuffer* GetExecutionMaskBuffer() const override { return nullptr; }

    int m_nExecuteCalls = 0;

private:
    bool* m_pDeleted;
};

} // namespace FrameworkTest
