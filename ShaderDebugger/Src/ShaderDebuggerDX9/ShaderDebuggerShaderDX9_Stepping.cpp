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

namespace NEB_ShaderDebugger
{
namespace
{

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

bool CShaderDebuggerShaderDX9::Step()
{
    if (!IsDebugging() || m_nCurrentInstruction.m_nPos >= m_nLastInstruction)
    {
        return false;
    }
    ++m_nCurrentInstruction.m_nPos;
    return PostStep(true);
}

bool CShaderDebuggerShaderDX9::Run()
{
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
    const DX9Position undone = GetPosition(m_nCurrentInstruction);
    if (undone.bTraced)
    {
        const std::string strName = GetDX9RegisterName(undone.dest.reg);
        std::vector<ProgramCounter>& chain = recaptures[strName];
        CShaderDebuggerResult* pResult = m_pDebuggerDX9->FindResult(strName);
        // Only a step that this position recorded is undone: a failed capture recorded none. A step already
        // taken out for recomputation by an earlier move back is undone in the list.
        bool bUndone = false;
        if (!chain.empty() && chain.back().m_nPos == m_nCurrentInstruction.m_nPos)
        {
            chain.pop_back();
            bUndone = true;
        }
        else if (pResult != nullptr && pResult->GetLastStep().m_nPos == m_nCurrentInstruction.m_nPos)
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
    // A capture outside loops sets the register at every pixel, so it alone gives the earlier value. One
    // inside a loop sets only the pixels that ran it: the steps before it are run again too, down to one
    // outside loops or to the first, from which the result is built anew.
    while (chain.empty() || GetPosition(chain.front()).bInLoop)
    {
        CShaderDebuggerResult* pResult = m_pDebuggerDX9->FindResult(strName);
        if (pResult == nullptr || pResult->GetStepCount() == 0)
        {
            m_pDebuggerDX9->DropResult(strName);
            return;
        }
        chain.insert(chain.begin(), pResult->GetLastStep());
        pResult->PopLastStep();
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
    void* pPatched = GetPatchedShader(pc.m_nPos == 0xFFFF ? m_nCurrentInstruction.m_nPos : pc.m_nPos);
    if (pPatched == nullptr)
    {
        return false;
    }
    RestoreShader();
    m_OriginalShader = CDeviceObjectRef(GetHost()->GetShader(GetShaderType()));
    m_bShaderSwitched = true;
    return GetHost()->SetShader(GetShaderType(), pPatched, 0);
}

bool CShaderDebuggerShaderDX9::RestoreShader()
{
    if (!m_bShaderSwitched)
    {
        return true;
    }
    const bool bRestored = GetHost()->SetShader(GetShaderType(), m_OriginalShader.Get(), 0);
    m_OriginalShader.Reset();
    m_bShaderSwitched = false;
    return bRestored;
}

bool CShaderDebuggerShaderDX9::ExecutePosition(const ProgramCounter& pc)
{
    const DX9Position position = GetPosition(pc);
    if (!position.bTraced)
    {
        return true;
    }
    bool bOk = SwitchShader(pc);
    bOk = bOk && m_pDebuggerDX9->ClearTargetBuffers();
    bOk = bOk && GetHost()->ExecuteShader();
    // The application's shader goes back before the results are read, so that nothing is left switched
    // whatever the read-back gives.
    const bool bRestored = RestoreShader();
    bOk = bOk && bRestored && m_pDebuggerDX9->UpdateResults(pc, position.dest, position.bInLoop);
    return bOk;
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
    bool bOk = SwitchShader(m_nCurrentInstruction);
    bOk = bOk && GetHost()->ExecuteShader();
    const bool bRestored = RestoreShader();
    return bOk && bRestored;
}

} // namespace NEB_ShaderDebugger
