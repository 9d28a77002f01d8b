// Moving through the executable instructions, installing a position's patched shader in place of the
// application's and taking it out again, running the draws, and the answers about text and keywords.
#include "ShaderDebuggerShaderDX9.h"

#include "DX9RegisterEncoding.h"
#include "ShaderUtils/KeyWords/DX9AsmKeyWords.h"
#include "ShaderUtils/KeyWords/HLSLKeyWords.h"
#include "ShaderDebuggerDX9.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerResult.h"

#include <string>

namespace NEB_ShaderDebugger
{
namespace
{

// Whether a patched shader can read the register back: a temporary or an output.
bool IsTraceable(const Register& reg)
{
    return reg.reg.type == RT_Temp || reg.reg.type == RT_Output || reg.reg.type == RT_OutputDepth;
}

// The recomputations go first, in position order, then the new current instruction.
void QueueRecaptures(std::deque<ProgramCounter>& executeList, const DX9Recaptures& recaptures)
{
    std::map<InstructionNumber, ProgramCounter> ordered;
    for (const auto& entry : recaptures)
    {
        for (const ProgramCounter& pc : entry.second)
        {
            if (pc != executeList.back())
            {
                ordered[pc.m_nPos] = pc;
            }
        }
    }
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
    {
        executeList.push_front(it->second);
    }
}

} // namespace

bool CShaderDebuggerShaderDX9::StartDebugging(Mode mode)
{
    if (!CShaderDebuggerShader::StartDebugging(mode))
    {
        return false;
    }
    m_ExecuteList.clear();
    return PostStep(false);
}

bool CShaderDebuggerShaderDX9::SetMode(Mode mode)
{
    return mode == DM_Current || mode == DM_Asm;
}

bool CShaderDebuggerShaderDX9::GetShaderText(std::string& strShader, Mode textType)
{
    if (textType == DM_Current)
    {
        textType = m_pDebuggerDX9->GetMode() == DM_Source ? DM_Source : DM_Asm;
    }
    if (textType != DM_Asm)
    {
        return false;
    }
    return GetHost()->DisassembleShader(GetShaderData(), GetShaderDataSize(), strShader);
}

bool CShaderDebuggerShaderDX9::GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode textType)
{
    keyWords.clear();
    if (textType == DM_Current)
    {
        textType = m_pDebuggerDX9->GetMode() == DM_Source ? DM_Source : DM_Asm;
    }
    const std::uint32_t major = m_wVersion >> 8;
    const std::uint32_t minor = m_wVersion & 0xFF;
    if (textType == DM_Asm)
    {
        return ShaderUtils::GetDX9AsmKeyWords(keyWords, m_dwShaderKind, major, minor);
    }
    if (textType == DM_Source)
    {
        return ShaderUtils::GetDX9HLSLKeyWords(keyWords, m_dwShaderKind, major, minor);
    }
    return false;
}

bool CShaderDebuggerShaderDX9::PostStep(bool bClear)
{
    m_dwCurrentLine = m_nFirstLine + m_nCurrentInstruction.m_nPos;
    if (bClear)
    {
        m_ExecuteList.clear();
    }
    m_ExecuteList.push_back(m_nCurrentInstruction);
    return true;
}

void CShaderDebuggerShaderDX9::UpdateExecMaskHistory(const ProgramCounter& /*pc*/,
                                                     CShaderDebuggerBuffer* pExecMask)
{
    SD_CHECK_MSG(GetHost(), pExecMask != nullptr, "pExecMask != NULL");
}

Register CShaderDebuggerShaderDX9::GetDestRegister(const ProgramCounter& pc)
{
    return m_RegisterOutput[pc.m_nPos];
}

bool CShaderDebuggerShaderDX9::SetsEveryPixel(const ProgramCounter& pc) const
{
    return m_NestedPositions.count(pc.m_nPos) == 0;
}

bool CShaderDebuggerShaderDX9::Step()
{
    if (!IsDebugging() || m_nCurrentInstruction.m_nPos >= m_nLastInstruction)
    {
        return false;
    }
    // A loop's body is walked once: stepping goes on past its end, and the patched shaders show each
    // instruction's value of the last pass in which it ran, so the position never returns to the loop's
    // start and m_nLoopIteration stays at its first pass.
    ++m_nCurrentInstruction.m_nPos;
    return PostStep(true);
}

bool CShaderDebuggerShaderDX9::Run()
{
    // Every position passed is executed, so that every register written on the way shows its value.
    std::deque<ProgramCounter> passed;
    bool bStepped = Step();
    while (bStepped)
    {
        passed.push_back(m_nCurrentInstruction);
        if (m_pDebuggerDX9->HasBreakPointAtLineNumber(GetNextLine()))
        {
            break;
        }
        bStepped = Step();
    }
    if (!passed.empty())
    {
        m_ExecuteList = passed;
    }
    return bStepped;
}

bool CShaderDebuggerShaderDX9::BackOne(DX9Recaptures& recaptures)
{
    if (!IsDebugging() || m_nCurrentInstruction.m_nPos == 0)
    {
        return false;
    }
    const Register undone = GetDestRegister(m_nCurrentInstruction);
    const std::string strName = GetDX9RegisterName(undone.reg);
    CShaderDebuggerResult* pResult = IsTraceable(undone) ? m_pDebuggerDX9->GetResult(strName) : nullptr;
    if (IsTraceable(undone) && !SD_CHECK(GetHost(), pResult))
    {
        return false;
    }
    if (pResult != nullptr)
    {
        std::vector<ProgramCounter>& chain = recaptures[strName];
        // Only a step that this position recorded is undone: a failed capture recorded none. A step already
        // taken out for recomputation by an earlier move back is undone in the list.
        bool bUndone = false;
        if (!chain.empty() && chain.back().m_nPos == m_nCurrentInstruction.m_nPos)
        {
            chain.pop_back();
            bUndone = true;
        }
        else if (SD_CHECK(GetHost(), pResult->GetLastStep().m_nPos == m_nCurrentInstruction.m_nPos))
        {
            pResult->PopLastStep();
            bUndone = true;
        }
        if (bUndone)
        {
            CollectRecomputation(strName, chain);
        }
        if (chain.empty())
        {
            recaptures.erase(strName);
        }
    }
    --m_nCurrentInstruction.m_nPos;
    return PostStep(true);
}

void CShaderDebuggerShaderDX9::CollectRecomputation(const std::string& strName,
                                                    std::vector<ProgramCounter>& chain)
{
    // A capture outside every block sets the register at every pixel, so it alone gives the earlier value.
    // One inside a block sets only the pixels that ran it: the steps before it are run again too, down to one
    // outside blocks or to the first, from which the result is built anew.
    while (chain.empty() || !SetsEveryPixel(chain.front()))
    {
        CShaderDebuggerResult* pResult = m_pDebuggerDX9->GetResult(strName);
        if (pResult == nullptr || pResult->GetStepCount() == 0)
        {
            m_pDebuggerDX9->DeleteResult(strName);
            return;
        }
        chain.insert(chain.begin(), pResult->GetLastStep());
        if (pResult->PopLastStep() == g_PC_NULL)
        {
            m_pDebuggerDX9->DeleteResult(strName);
            return;
        }
    }
}

bool CShaderDebuggerShaderDX9::Back()
{
    DX9Recaptures recaptures;
    if (!BackOne(recaptures))
    {
        return false;
    }
    QueueRecaptures(m_ExecuteList, recaptures);
    return true;
}

bool CShaderDebuggerShaderDX9::RunBack()
{
    DX9Recaptures recaptures;
    bool bResult = BackOne(recaptures);
    const bool bMoved = bResult;
    while (bResult && m_nCurrentInstruction.m_nPos != 0)
    {
        if (m_pDebuggerDX9->HasBreakPointAtLineNumber(GetNextLine()))
        {
            break;
        }
        bResult = BackOne(recaptures);
    }
    if (bMoved)
    {
        QueueRecaptures(m_ExecuteList, recaptures);
    }
    return bResult;
}

bool CShaderDebuggerShaderDX9::SwitchShader(const ProgramCounter& pc)
{
    // A switch still in force is undone first, so that the application's shader is never lost.
    RestoreShader();
    m_pPatchedShader = GetPatchedShader(pc);
    m_pOriginalShader = nullptr;
    if (m_pPatchedShader == nullptr)
    {
        return false;
    }
    m_pOriginalShader = static_cast<IDirect3DPixelShader9*>(GetHost()->GetShader(GetShaderType()));
    SD_CHECK(GetHost(), m_pOriginalShader);
    m_bShaderSwitched = true;
    return GetHost()->SetShader(GetShaderType(), m_pPatchedShader, 0);
}

bool CShaderDebuggerShaderDX9::RestoreShader()
{
    bool bRestored = true;
    // An empty stage is given back empty: the saved shader is bound again even when it is null.
    if (m_bShaderSwitched)
    {
        bRestored = GetHost()->SetShader(GetShaderType(), m_pOriginalShader, 0);
        SD_RELEASE(m_pOriginalShader);
        m_bShaderSwitched = false;
    }
    m_pPatchedShader = nullptr;
    return bRestored;
}

bool CShaderDebuggerShaderDX9::ExecutePosition(const ProgramCounter& pc)
{
    // A position that writes no register a patched shader can read back (a block instruction, a predicate)
    // has nothing to capture: stepping goes over it rather than ending there.
    if (!IsTraceable(GetDestRegister(pc)))
    {
        return true;
    }
    bool bOk = SD_CHECK_MSG(GetHost(), SwitchShader(pc), "SwitchShader(pc)");
    bOk = bOk && m_pDebuggerDX9->ClearTargetBuffers() && GetHost()->ExecuteShader() &&
          m_pDebuggerDX9->UpdateResults(pc);
    const bool bRestored = SD_CHECK_MSG(GetHost(), RestoreShader(), "RestoreShader()");
    return bOk && bRestored;
}

bool CShaderDebuggerShaderDX9::Execute(bool /*bUpdateHistory*/)
{
    bool bResult = true;
    for (const ProgramCounter& pc : m_ExecuteList)
    {
        bResult = ExecutePosition(pc) && bResult;
    }
    return bResult;
}

bool CShaderDebuggerShaderDX9::Draw()
{
    bool bOk = SD_CHECK_MSG(GetHost(), SwitchShader(GetCurrentInstruction()),
                            "SwitchShader(GetCurrentInstruction())");
    bOk = bOk && GetHost()->ExecuteShader();
    const bool bRestored = SD_CHECK_MSG(GetHost(), RestoreShader(), "RestoreShader()");
    return bOk && bRestored;
}

} // namespace NEB_ShaderDebugger
