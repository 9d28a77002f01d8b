// Turning the read-back targets of a stop into per-register result histories, and what a front end reads
// of them: the variables of one work-item, a result's values and its execution mask.
#include "ShaderDebuggerDXX.h"

#include "DX10OpCodeTable.h"
#include "DXXRegisterEncoding.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerShaderDXX.h"
#include "ShaderDebuggerVariables.h"

#include <algorithm>
#include <cstring>

namespace NEB_ShaderDebugger
{

namespace
{

// Registers whose value the patch copies into the traced temporary: temporaries, and outputs through the
// temporaries that replace them.
bool IsCaptured(const Register& reg)
{
    return reg.mask != 0 && (reg.reg.type == RT_Temp || IsOutputRegister(reg));
}

bool IsThreadIDType(RegisterType type)
{
    return type == RT_ThreadID || type == RT_ThreadGroupID || type == RT_ThreadIDinGroup ||
           type == RT_ThreadIDinGroupFlattened;
}

} // namespace

bool CShaderDebuggerDXX::UpdateResults(const ProgramCounter& pc)
{
    CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    ReadBack readBack;
    if (pShader == nullptr || !RetrieveResultsBuffers(readBack) || readBack.pResults == nullptr ||
        readBack.pExecMask == nullptr)
    {
        return false;
    }
    // Kept in every mode: the next step's choice of blocks and loop passes needs the count of this stop.
    pShader->UpdateExecMaskHistory(pc, readBack.pExecMask.get());
    if (GetMode() == DM_Source)
    {
        UpdateVariables(pc, readBack);
        return true;
    }
    if (GetMode() != DM_Asm)
    {
        return true; // only an instruction's own mode names its results
    }
    const Register reg = pShader->GetDestRegister(pc);
    const Register reg2 = pShader->GetDestRegister2(pc);
    if (IsCaptured(reg))
    {
        UpdateResults(pc, reg, std::move(readBack.pResults), *readBack.pExecMask);
    }
    // The patch traces a lone second destination (the first one null) through the first results target.
    std::unique_ptr<CShaderDebuggerBuffer>& pSecond =
        IsCaptured(reg) ? readBack.pResults2 : readBack.pResults;
    if (IsCaptured(reg2) && pSecond != nullptr)
    {
        UpdateResults(pc, reg2, std::move(pSecond), *readBack.pExecMask);
    }
    return true;
}

void CShaderDebuggerDXX::UpdateResults(const ProgramCounter& pc, const Register& reg,
                                       std::unique_ptr<CShaderDebuggerBuffer> pResultBuffer,
                                       const CShaderDebuggerBuffer& execMask)
{
    UpdateResultDataType(pc, reg);
    CShaderDebuggerResult* pResult = GetResult(reg);
    m_pLastTouchedResult = pResult;
    if (pResult->GetLastStep() != pc)
    {
        const CShaderDebuggerBuffer* pBefore = pResult->GetResult();
        m_ValueHistory[pResult->GetName()].push_back(
            {true, pBefore != nullptr ? std::make_unique<CShaderDebuggerBuffer>(*pBefore) : nullptr});
    }
    m_UncapturedResults.erase(pResult->GetName());
    pResult->SetProgramCounter(pc, reg.mask);
    auto pMask = std::make_unique<CShaderDebuggerBuffer>(execMask);
    pResult->UpdateResult(pResultBuffer.release(), pMask.get(), 0, 0, 0);
    pResult->UpdateExecMask(pMask.release());
}

bool CShaderDebuggerDXX::UpdateResults(const Register& inputReg)
{
    ReadBack readBack;
    if (GetCurrentShader() == nullptr || !RetrieveResultsBuffers(readBack) || readBack.pResults == nullptr)
    {
        return false;
    }
    if (GetMode() == DM_Source)
    {
        UpdateInputVariables(inputReg, *readBack.pResults);
        return true;
    }
    UpdateResultDataType(inputReg);
    CShaderDebuggerResult* pResult = GetResult(inputReg);
    pResult->UpdateResult(readBack.pResults.release(), readBack.pExecMask.get(), 0, 0, 0);
    return true;
}

void CShaderDebuggerDXX::UpdateResultDataType(const Register& reg)
{
    GetResult(reg)->UpdateDataType(
        IsThreadIDType(reg.reg.type) ? ShaderUtils::DT_UInt32 : ShaderUtils::DT_Float32, reg.mask);
}

void CShaderDebuggerDXX::UpdateResultDataType(const ProgramCounter& pc, const Register& reg)
{
    CShaderDebuggerResult& result = *GetResult(reg);
    if (reg.reg.type == RT_OutputCoverageMask)
    {
        result.UpdateDataType(ShaderUtils::DT_UInt32);
        return;
    }
    if (reg.reg.type == RT_OutputDepth)
    {
        result.UpdateDataType(ShaderUtils::DT_Float32);
        return;
    }
    const std::uint32_t type = GetCurrentShader()->GetRegisterDataType(pc, reg);
    switch (type)
    {
    case RES_Src0:
    case RES_Src1:
    case RES_Src2:
    {
        const Register src = GetCurrentShader()->GetSrcRegister(pc, type - RES_Src0);
        if (src.reg.type == RT_Immediate || src.reg.type == RT_Unknown)
        {
            result.UpdateDataType(ShaderUtils::DT_Float32, reg.mask);
        }
        else
        {
            result.UpdateDataType(FindResult(src), reg.mask);
        }
        return;
    }
    case RES_Float:
    case RES_FloatOrUInt:
        result.UpdateDataType(ShaderUtils::DT_Float32, reg.mask);
        return;
    case RES_Bits:
        result.UpdateDataType(ShaderUtils::DT_Int32, reg.mask);
        return;
    case RES_UInt:
        result.UpdateDataType(ShaderUtils::DT_UInt32, reg.mask);
        return;
    case RES_SInt:
        result.UpdateDataType(ShaderUtils::DT_SInt32, reg.mask);
        return;
    default:
        SD_CHECK_MSG(m_pHost, false, "Invalid dest type");
        return;
    }
}

CShaderDebuggerResult* CShaderDebuggerDXX::FindResult(const std::string& strName) const
{
    const auto it = m_Results.find(strName);
    return it != m_Results.end() ? it->second.get() : nullptr;
}

CShaderDebuggerResult* CShaderDebuggerDXX::FindResult(const Register& reg) const
{
    return FindResult(GetDXXRegisterName(reg.reg));
}

CShaderDebuggerResult* CShaderDebuggerDXX::GetResult(const std::string& strName)
{
    auto& pResult = m_Results[strName];
    if (pResult == nullptr)
    {
        pResult = std::make_unique<CShaderDebuggerResult>(m_pHost, strName);
    }
    return pResult.get();
}

CShaderDebuggerResult* CShaderDebuggerDXX::GetResult(const Register& reg)
{
    return GetResult(GetDXXRegisterName(reg.reg));
}

bool CShaderDebuggerDXX::RecordUncapturedStep(const Register& reg, const ProgramCounter& pc)
{
    if (!IsCaptured(reg))
    {
        return false; // the patch traces no value of it
    }
    CShaderDebuggerResult* pResult = GetResult(reg);
    if (!SD_CHECK_MSG(m_pHost, pResult != nullptr, "pResult") || pResult->GetLastStep() == pc)
    {
        return pResult != nullptr;
    }
    const std::string strName = pResult->GetName();
    // The values before the run's first write of the register are the ones shown now; before a later
    // write they are those of an earlier write, which the run does not capture.
    const bool bKnown = m_UncapturedResults.count(strName) == 0;
    const CShaderDebuggerBuffer* pBefore = pResult->GetResult();
    m_ValueHistory[strName].push_back(
        {bKnown, bKnown && pBefore != nullptr ? std::make_unique<CShaderDebuggerBuffer>(*pBefore) : nullptr});
    m_UncapturedResults.insert(strName);
    pResult->SetProgramCounter(pc, reg.mask);
    return true;
}

ProgramCounter CShaderDebuggerDXX::UndoResultStep(const Register& reg, const ProgramCounter& pc)
{
    CShaderDebuggerResult* pResult = FindResult(reg);
    if (pResult == nullptr)
    {
        return g_PC_NULL; // the stop recorded no value of the register
    }
    // Only the step that this instruction recorded is undone.
    if (!SD_CHECK_MSG(m_pHost, pResult->GetLastStep().m_nPos == pc.m_nPos,
                      "pResult->GetLastStep().m_nPos == m_nNextInstruction.m_nPos") ||
        pResult->GetLastStep() != pc)
    {
        return g_PC_NULL;
    }
    const std::string strName = pResult->GetName();
    std::vector<ValueBefore>& history = m_ValueHistory[strName];
    ValueBefore before;
    if (!history.empty())
    {
        before = std::move(history.back());
        history.pop_back();
    }
    m_UncapturedResults.erase(strName);
    const ProgramCounter earlier = pResult->PopLastStep();
    if (earlier != g_PC_NULL && !before.bKnown)
    {
        // The values after the earlier write: what the result showed before the run's first write of it
        // (zero where it showed nothing), with the earlier write captured into it again.
        auto known =
            std::find_if(history.rbegin(), history.rend(), [](const ValueBefore& v) { return v.bKnown; });
        std::unique_ptr<CShaderDebuggerBuffer> pValue;
        if (known != history.rend() && known->pValue != nullptr)
        {
            pValue = std::make_unique<CShaderDebuggerBuffer>(*known->pValue);
        }
        else if (pResult->GetResult() != nullptr)
        {
            pValue = std::make_unique<CShaderDebuggerBuffer>(*pResult->GetResult());
            std::memset(pValue->GetData(), 0, pValue->GetSize());
        }
        if (pValue != nullptr)
        {
            pResult->UpdateResult(pValue.release(), nullptr, 0, 0, 0);
        }
        return earlier;
    }
    if (earlier == g_PC_NULL || before.pValue == nullptr)
    {
        if (m_pLastTouchedResult == pResult)
        {
            m_pLastTouchedResult = nullptr;
        }
        m_ValueHistory.erase(strName);
        m_Results.erase(strName);
        return g_PC_NULL;
    }
    pResult->UpdateResult(before.pValue.release(), nullptr, 0, 0, 0);
    return g_PC_NULL;
}

bool CShaderDebuggerDXX::FindLastResult(const ProgramCounter& pc)
{
    const CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    if (!SD_CHECK_MSG(m_pHost, pShader != nullptr, "pShader != NULL"))
    {
        return false;
    }
    // The newest instruction at or before pc whose destination has a result; the first instruction is
    // not looked at, and without a find the last-touched result stays as it was.
    for (ProgramCounter p = pc; p.m_nPos > 0; --p.m_nPos)
    {
        CShaderDebuggerResult* pResult = FindResult(GetDXXRegisterName(pShader->GetDestRegister(p).reg));
        if (pResult != nullptr)
        {
            m_pLastTouchedResult = pResult;
            return true;
        }
    }
    return false;
}

bool CShaderDebuggerDXX::SetThreadIDUsingResult(ShaderUtils::ThreadID& threadID)
{
    if (ShaderUtils::IsValid(threadID))
    {
        return true;
    }
    // The first work-item that ran the stop of a result, in name order.
    static constexpr unsigned char g_ActiveBytes[4] = {255, 255, 255, 255};
    static constexpr float g_ActiveFloats[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (const auto& [strName, pResult] : m_Results)
    {
        const CShaderDebuggerBuffer* pMask = pResult->GetExecMask();
        if (pMask == nullptr)
        {
            continue;
        }
        ShaderUtils::ThreadID candidate{};
        candidate.type = ShaderUtils::TID_2D;
        switch (pMask->GetFormat())
        {
        case ShaderUtils::BF_RGBA_8:
            candidate = pMask->FindThread(g_ActiveBytes, threadID.nSubResource);
            break;
        case ShaderUtils::BF_RGBA_32F:
        case ShaderUtils::BF_XYZW_32F:
            candidate = pMask->FindThread(g_ActiveFloats, threadID.nSubResource);
            break;
        default:
            break; // a mask of another kind names no work-item: the first one is taken
        }
        if (ShaderUtils::IsValid(candidate))
        {
            threadID = candidate;
            SetCurrentThread(candidate);
            return true;
        }
    }
    for (const auto& [strName, pResult] : m_Results)
    {
        if (pResult->GetResult() != nullptr)
        {
            threadID = ShaderUtils::ThreadID{};
            threadID.type = ShaderUtils::GetThreadIDType(pResult->GetResult()->GetType());
            return true;
        }
    }
    return false;
}

CShaderDebuggerVariables* CShaderDebuggerDXX::GetVariables(ShaderUtils::ThreadID& threadID)
{
    // The thread chosen here is handed back to the caller; when a mask chose it, it is also the debugger's
    // current thread.
    if (!ShaderUtils::IsValid(threadID))
    {
        threadID = GetCurrentThread();
    }
    if (!ShaderUtils::IsValid(threadID))
    {
        SetThreadIDUsingResult(threadID);
    }
    auto* pVariables = new CShaderDebuggerVariables();
    if (GetCurrentShader() == nullptr)
    {
        return pVariables;
    }
    if (GetCurrentShader()->GetMode() == DM_Source)
    {
        GetHLSLVariables(pVariables, threadID);
    }
    else
    {
        GetASMVariables(pVariables, threadID);
    }
    return pVariables;
}

void CShaderDebuggerDXX::GetASMVariables(CShaderDebuggerVariables* pVariables,
                                         ShaderUtils::ThreadID& threadID)
{
    const ProgramCounter current = GetCurrentInstruction();
    for (const auto& [strName, pResult] : m_Results)
    {
        float values[4] = {0, 0, 0, 0};
        if (pResult->GetResult() != nullptr)
        {
            pResult->GetResult()->GetThreadValue(values, threadID);
        }
        const RegisterMask changed =
            pResult->GetLastStep().m_nPos == current.m_nPos ? pResult->GetChangedMask() : RegisterMask{0};
        pVariables->AddRegister(strName, changed, pResult->GetComponentCount(), values,
                                pResult->GetDataType());
    }
    pVariables->SetThreadID(threadID);
    pVariables->SetWidth(GetBufferWidth());
    pVariables->SetHeight(GetBufferHeight());
    pVariables->Sort();
}

CShaderDebuggerBuffer* CShaderDebuggerDXX::GetRegisterResultsBuffer(VariableID& variableID)
{
    switch (variableID.type)
    {
    case VID_LastTouched:
        return m_pLastTouchedResult != nullptr ? m_pLastTouchedResult->GetResult() : nullptr;
    case VID_ByName:
    {
        const CShaderDebuggerResult* pResult = FindResult(variableID.strName);
        return pResult != nullptr ? pResult->GetResult() : nullptr;
    }
    default:
        return nullptr;
    }
}

CShaderDebuggerBuffer* CShaderDebuggerDXX::GetExecutionMaskBuffer() const
{
    return m_pLastTouchedResult != nullptr ? m_pLastTouchedResult->GetExecMask() : nullptr;
}

} // namespace NEB_ShaderDebugger
