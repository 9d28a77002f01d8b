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
    pShader->UpdateExecMaskHistory(pc, readBack.pExecMask.get());
    if (GetMode() == DM_Source)
    {
        UpdateVariables(pc, readBack);
        return true;
    }
    const Register reg = pShader->GetDestRegister(pc);
    const Register reg2 = pShader->GetDestRegister2(pc);
    if (IsCaptured(reg))
    {
        RecordResult(pc, reg, std::move(readBack.pResults), *readBack.pExecMask);
    }
    // The patch traces a lone second destination (the first one null) through the first results target.
    std::unique_ptr<CShaderDebuggerBuffer>& pSecond =
        IsCaptured(reg) ? readBack.pResults2 : readBack.pResults;
    if (IsCaptured(reg2) && pSecond != nullptr)
    {
        RecordResult(pc, reg2, std::move(pSecond), *readBack.pExecMask);
    }
    return true;
}

void CShaderDebuggerDXX::RecordResult(const ProgramCounter& pc, const Register& reg,
                                      std::unique_ptr<CShaderDebuggerBuffer> pValue,
                                      const CShaderDebuggerBuffer& execMask)
{
    CShaderDebuggerResult* pResult = GetResult(reg);
    UpdateDataType(*pResult, pc, reg);
    m_pLastTouchedResult = pResult;
    if (pResult->GetLastStep() != pc)
    {
        const CShaderDebuggerBuffer* pBefore = pResult->GetResult();
        m_ValueHistory[pResult->GetName()].push_back(
            pBefore != nullptr ? std::make_unique<CShaderDebuggerBuffer>(*pBefore) : nullptr);
    }
    pResult->SetProgramCounter(pc, reg.mask);
    auto pMask = std::make_unique<CShaderDebuggerBuffer>(execMask);
    pResult->UpdateResult(pValue.release(), pMask.get(), 0, 0, 0);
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
    CShaderDebuggerResult* pResult = GetResult(inputReg);
    pResult->UpdateDataType(
        IsThreadIDType(inputReg.reg.type) ? ShaderUtils::DT_UInt32 : ShaderUtils::DT_Float32, inputReg.mask);
    pResult->UpdateResult(readBack.pResults.release(), readBack.pExecMask.get(), 0, 0, 0);
    return true;
}

void CShaderDebuggerDXX::UpdateDataType(CShaderDebuggerResult& result, const ProgramCounter& pc,
                                        const Register& reg)
{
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

CShaderDebuggerResult* CShaderDebuggerDXX::GetResult(const Register& reg)
{
    const std::string strName = GetDXXRegisterName(reg.reg);
    auto& pResult = m_Results[strName];
    if (pResult == nullptr)
    {
        pResult = std::make_unique<CShaderDebuggerResult>(m_pHost, strName);
    }
    return pResult.get();
}

void CShaderDebuggerDXX::UndoResultStep(const Register& reg, const ProgramCounter& pc)
{
    CShaderDebuggerResult* pResult = FindResult(reg);
    // Only the step that this instruction recorded is undone.
    if (pResult == nullptr || pResult->GetLastStep() != pc)
    {
        return;
    }
    const std::string strName = pResult->GetName();
    std::vector<std::unique_ptr<CShaderDebuggerBuffer>>& history = m_ValueHistory[strName];
    std::unique_ptr<CShaderDebuggerBuffer> pBefore;
    if (!history.empty())
    {
        pBefore = std::move(history.back());
        history.pop_back();
    }
    if (pResult->PopLastStep() == g_PC_NULL || pBefore == nullptr)
    {
        if (m_pLastTouchedResult == pResult)
        {
            m_pLastTouchedResult = nullptr;
        }
        m_ValueHistory.erase(strName);
        m_Results.erase(strName);
        return;
    }
    pResult->UpdateResult(pBefore.release(), nullptr, 0, 0, 0);
}

bool CShaderDebuggerDXX::FindLastResult(const ProgramCounter& pc)
{
    const CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    m_pLastTouchedResult = nullptr;
    if (pShader == nullptr)
    {
        return false;
    }
    for (ProgramCounter p = pc;; --p.m_nPos)
    {
        const Register reg = pShader->GetDestRegister(p);
        CShaderDebuggerResult* pResult = reg.mask != 0 ? FindResult(reg) : nullptr;
        if (pResult != nullptr)
        {
            m_pLastTouchedResult = pResult;
            return true;
        }
        if (p.m_nPos == 0)
        {
            return false;
        }
    }
}

bool CShaderDebuggerDXX::ChooseThread(ShaderUtils::ThreadID& threadID)
{
    static constexpr unsigned char g_Active[4] = {255, 255, 255, 255};
    for (const auto& [strName, pResult] : m_Results)
    {
        const CShaderDebuggerBuffer* pMask = pResult->GetExecMask();
        if (pMask == nullptr || pMask->GetFormat() != ShaderUtils::BF_RGBA_8)
        {
            continue;
        }
        const ShaderUtils::ThreadID candidate = pMask->FindThread(g_Active, threadID.nSubResource);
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
            threadID.x = threadID.y = threadID.z = 0;
            threadID.nSubResource = 0;
            return true;
        }
    }
    return false;
}

CShaderDebuggerVariables* CShaderDebuggerDXX::GetVariables(const ShaderUtils::ThreadID& requested)
{
    ShaderUtils::ThreadID threadID = ShaderUtils::IsValid(requested) ? requested : GetCurrentThread();
    if (!ShaderUtils::IsValid(threadID))
    {
        ChooseThread(threadID);
    }
    auto* pVariables = new CShaderDebuggerVariables();
    if (GetCurrentShader() == nullptr)
    {
        return pVariables;
    }
    if (GetMode() == DM_Source)
    {
        AddSourceVariables(*pVariables, threadID);
        return pVariables;
    }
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
    return pVariables;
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
