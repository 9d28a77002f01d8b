#include "ShaderDebuggerResult.h"

#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerLog.h"

#include <memory>
#include <new>

namespace NEB_ShaderDebugger
{

namespace
{
ShaderUtils::DataType Combine(ShaderUtils::DataType current, ShaderUtils::DataType incoming)
{
    // An integer of unknown signedness does not forget a signedness already known.
    const bool bKnownInteger = current == ShaderUtils::DT_SInt32 || current == ShaderUtils::DT_UInt32;
    return incoming == ShaderUtils::DT_Int32 && bKnownInteger ? current : incoming;
}

bool IsPartial(const CShaderDebuggerBuffer& execMask)
{
    // Every sub-resource counts: in a 3-D dispatch a branch taken only where z > 0 lives in a later slice.
    const std::size_t nItems = execMask.GetItemCount() * execMask.GetSubResourceCount();
    return execMask.GetTotalActiveItemCount() != nItems;
}
} // namespace

CShaderDebuggerResult::CShaderDebuggerResult(CShaderDebuggerHost* pHost, const std::string& strName)
    : m_pHost(pHost), m_strName(strName)
{
}

CShaderDebuggerResult::~CShaderDebuggerResult()
{
    if (m_pExecMask == m_pResult)
    {
        m_pExecMask = nullptr;
    }
    SD_SAFE_DELETE(m_pResult);
    SD_SAFE_DELETE(m_pExecMask);
}

void CShaderDebuggerResult::SetProgramCounter(const ProgramCounter& pc, RegisterMask mask)
{
    if (!m_ExecutionStack.empty() && m_ExecutionStack.top().programCounter == pc)
    {
        return;
    }
    m_ExecutionStack.push(ExecutedStep{pc, mask});
}

ProgramCounter CShaderDebuggerResult::GetLastStep() const
{
    return m_ExecutionStack.empty() ? g_PC_NULL : m_ExecutionStack.top().programCounter;
}

RegisterMask CShaderDebuggerResult::GetChangedMask() const
{
    return m_ExecutionStack.empty() ? RegisterMask{0} : m_ExecutionStack.top().mask;
}

ProgramCounter CShaderDebuggerResult::PopLastStep()
{
    if (m_ExecutionStack.empty())
    {
        return g_PC_NULL;
    }
    m_ExecutionStack.pop();
    return GetLastStep();
}

bool CShaderDebuggerResult::MergeIntoCapture(CShaderDebuggerBuffer* pResult, CShaderDebuggerBuffer* pExecMask,
                                             std::size_t nDestComponentOffset,
                                             std::size_t nSrcComponentOffset, std::size_t nNumComponents)
{
    if (!SD_CHECK(m_pHost, pExecMask != nullptr))
    {
        return false;
    }
    // Merge into a copy, so that a failed merge leaves the kept values and the capture both as they were.
    std::unique_ptr<CShaderDebuggerBuffer> pMerged;
    if (m_pResult != nullptr)
    {
        pMerged.reset(new (std::nothrow) CShaderDebuggerBuffer(*m_pResult));
    }
    else
    {
        pMerged.reset(new (std::nothrow) CShaderDebuggerBuffer(m_pHost));
        if (pMerged != nullptr && !pMerged->Create(pResult->GetDesc(), nullptr))
        {
            pMerged.reset();
        }
    }
    if (!SD_CHECK(m_pHost, pMerged != nullptr && pMerged->GetData() != nullptr) ||
        !SD_CHECK(m_pHost, pMerged->Merge(*pResult, *pExecMask, false, nDestComponentOffset,
                                          nSrcComponentOffset, nNumComponents)))
    {
        return false;
    }
    *pResult = *pMerged;
    return true;
}

void CShaderDebuggerResult::UpdateResult(CShaderDebuggerBuffer* pResult, CShaderDebuggerBuffer* pExecMask,
                                         std::size_t nDestComponentOffset, std::size_t nSrcComponentOffset,
                                         std::size_t nNumComponents)
{
    if (!SD_CHECK(m_pHost, pResult != nullptr))
    {
        return;
    }
    const bool bPartial = m_pResult != nullptr && pExecMask != nullptr && IsPartial(*pExecMask);
    if (bPartial || nNumComponents != 0)
    {
        if (!MergeIntoCapture(pResult, pExecMask, nDestComponentOffset, nSrcComponentOffset, nNumComponents))
        {
            SD_LOG(m_pHost, logERROR, "Result %s keeps its fresh capture unmerged.",
                   EscapePercent(m_strName).c_str());
        }
    }
    if (pResult != m_pResult)
    {
        SD_SAFE_DELETE(m_pResult);
        m_pResult = pResult;
    }
}

void CShaderDebuggerResult::UpdateExecMask(CShaderDebuggerBuffer* pExecMask)
{
    if (pExecMask != m_pExecMask)
    {
        SD_SAFE_DELETE(m_pExecMask);
        m_pExecMask = pExecMask;
    }
}

void CShaderDebuggerResult::UpdateDataType(ShaderUtils::DataType dataType)
{
    m_DataType[0] = dataType;
    m_nComponentCount = 1;
}

void CShaderDebuggerResult::UpdateDataType(ShaderUtils::DataType dataType, RegisterMask mask)
{
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        if ((mask & GetComponent(i)) != 0)
        {
            m_DataType[i] = Combine(m_DataType[i], dataType);
        }
    }
}

void CShaderDebuggerResult::UpdateDataType(const CShaderDebuggerResult* pSrcRegResult, RegisterMask mask)
{
    if (pSrcRegResult == nullptr)
    {
        return;
    }
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        if ((mask & GetComponent(i)) != 0)
        {
            m_DataType[i] = Combine(m_DataType[i], pSrcRegResult->m_DataType[i]);
        }
    }
}

} // namespace NEB_ShaderDebugger
