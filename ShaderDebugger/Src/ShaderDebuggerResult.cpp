/*
 * Accumulates what executed shader steps left in one named result: the values, the execution mask,
 * a data type per component and the stack of steps. A new capture passes through TakeCapture,
 * which merges it with the kept values if some points did not run or a component range is given,
 * and then adopts it. Values and mask may be the same buffer, so both are held by shared owners.
 * m_pResult is the plain pointer to what m_pResultOwner holds, and the two have to change
 * together.
 */
#include "ShaderDebuggerResult.h"

#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerLog.h"

#include <memory>
#include <new>
#include <utility>

namespace NEB_ShaderDebugger
{

namespace
{
// The incoming type wins except in one case: DT_SInt32 followed by DT_Int32 stays DT_SInt32, while
// DT_SInt32 followed by DT_UInt32 becomes DT_UInt32.
ShaderUtils::DataType Combine(ShaderUtils::DataType current, ShaderUtils::DataType incoming)
{
    // An integer of unknown signedness does not forget a signedness already known.
    const bool bKnownInteger = current == ShaderUtils::DT_SInt32 || current == ShaderUtils::DT_UInt32;
    return incoming == ShaderUtils::DT_Int32 && bKnownInteger ? current : incoming;
}

// With 64 items in each of 4 sub-resources the full count is 256, so 64 active items are still
// partial.
bool IsPartial(const CShaderDebuggerBuffer& execMask, std::size_t nActiveItems)
{
    // Every sub-resource counts: in a 3-D dispatch a branch taken only where z > 0 lives in a later slice.
    return nActiveItems != execMask.GetItemCount() * execMask.GetSubResourceCount();
}
} // namespace

CShaderDebuggerResult::CShaderDebuggerResult(CShaderDebuggerHost* pHost, const std::string& strName)
    : m_pHost(pHost), m_strName(strName)
{
}

CShaderDebuggerResult::~CShaderDebuggerResult() = default;

// Compares with the top entry alone: a repeat of the current step keeps the mask stored first,
// while a step met again after another one is pushed anew.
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

// Returns the step that is on top after the pop, not the one removed: with steps 3 and 7 stacked
// it gives 3, and the next call gives g_PC_NULL.
ProgramCounter CShaderDebuggerResult::PopLastStep()
{
    if (m_ExecutionStack.empty())
    {
        return g_PC_NULL;
    }
    m_ExecutionStack.pop();
    return GetLastStep();
}

// Leaves the merged values in pResult, the fresh capture, and returns false if that could not be
// done. TakeCapture has already ruled out a null pResult. The mask may be null when a component
// range is given, hence the check here.
bool CShaderDebuggerResult::MergeIntoCapture(CShaderDebuggerBuffer* pResult, CShaderDebuggerBuffer* pExecMask,
                                             std::size_t nDestComponentOffset,
                                             std::size_t nSrcComponentOffset, std::size_t nNumComponents)
{
    if (!SD_CHECK(m_pHost, pExecMask != nullptr))
    {
        return false;
    }
    if (m_pResult != nullptr && nNumComponents == 0 && nDestComponentOffset == 0 && nSrcComponentOffset == 0)
    {
        // Whole points: the kept values fill in where the mask is clear, in the capture itself. A merge
        // that cannot be made changes nothing, so no copy of either buffer is needed.
        return SD_CHECK(m_pHost, pResult->Merge(*m_pResult, *pExecMask, true, 0, 0, 0));
    }
    // Merge into a copy, so that a failed merge leaves the kept values and the capture both as they were.
    std::unique_ptr<CShaderDebuggerBuffer> pMerged;
    if (m_pResult != nullptr)
    {
        pMerged.reset(new (std::nothrow) CShaderDebuggerBuffer(*m_pResult));
    }
    else
    {
        // Reached on a first capture with a component range: with no kept values to copy, the
        // merge starts from a new buffer of the capture's description.
        pMerged.reset(new (std::nothrow) CShaderDebuggerBuffer(m_pHost));
        if (pMerged != nullptr && !pMerged->Create(pResult->GetDesc(), nullptr))
        {
            // Dropping the buffer lets the one check below cover a failed Create as well as a
            // failed allocation.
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

// The mask is borrowed for the merge and not kept; its active items are counted here. Without
// earlier values there is nothing to fill in, so a partial mask alone causes no merge.
void CShaderDebuggerResult::UpdateResult(CShaderDebuggerBuffer* pResult, CShaderDebuggerBuffer* pExecMask,
                                         std::size_t nDestComponentOffset, std::size_t nSrcComponentOffset,
                                         std::size_t nNumComponents)
{
    const bool bPartial = m_pResult != nullptr && pExecMask != nullptr &&
                          IsPartial(*pExecMask, pExecMask->GetTotalActiveItemCount());
    TakeCapture(pResult, pExecMask, nullptr, bPartial, nDestComponentOffset, nSrcComponentOffset,
                nNumComponents);
}

// The caller supplies the active count, which saves counting, and the mask becomes this result's
// own mask, even when it is null.
void CShaderDebuggerResult::UpdateResult(CShaderDebuggerBuffer* pResult,
                                         std::shared_ptr<CShaderDebuggerBuffer> pExecMask,
                                         std::size_t nActiveItems, std::size_t nDestComponentOffset,
                                         std::size_t nSrcComponentOffset, std::size_t nNumComponents)
{
    const bool bPartial = m_pResult != nullptr && pExecMask != nullptr && IsPartial(*pExecMask, nActiveItems);
    TakeCapture(pResult, pExecMask.get(), pExecMask, bPartial, nDestComponentOffset, nSrcComponentOffset,
                nNumComponents);
    // Has to come after TakeCapture: if the capture is the buffer held so far as the mask,
    // AdoptResult must take a share of it before this line lets the old mask go.
    ShareExecMask(std::move(pExecMask));
}

void CShaderDebuggerResult::TakeCapture(CShaderDebuggerBuffer* pResult, CShaderDebuggerBuffer* pExecMask,
                                        const std::shared_ptr<CShaderDebuggerBuffer>& pMaskShare,
                                        bool bPartial, std::size_t nDestComponentOffset,
                                        std::size_t nSrcComponentOffset, std::size_t nNumComponents)
{
    if (!SD_CHECK(m_pHost, pResult != nullptr))
    {
        return;
    }
    // A component range merges even under a full mask, because the components outside the range
    // still have to come from the kept values.
    if (bPartial || nNumComponents != 0)
    {
        if (!MergeIntoCapture(pResult, pExecMask, nDestComponentOffset, nSrcComponentOffset, nNumComponents))
        {
            SD_LOG(m_pHost, logERROR, "Result %s keeps its fresh capture unmerged.",
                   EscapePercent(m_strName).c_str());
        }
    }
    // Runs after a failed merge too, so the capture is owned here whenever it is not null.
    AdoptResult(pResult, pMaskShare);
}

void CShaderDebuggerResult::AdoptResult(CShaderDebuggerBuffer* pResult,
                                        const std::shared_ptr<CShaderDebuggerBuffer>& pMaskShare)
{
    // Resetting the owner to the pointer it already holds would delete the buffer and keep a
    // dangling pointer.
    if (pResult == m_pResult)
    {
        return;
    }
    // A buffer that is also a mask has one owner, shared by everyone who holds it as either.
    if (pMaskShare != nullptr && pMaskShare.get() == pResult)
    {
        m_pResultOwner = pMaskShare;
    }
    else if (m_pExecMask.get() == pResult)
    {
        m_pResultOwner = m_pExecMask;
    }
    else
    {
        // Takes ownership of the raw pointer, so the buffer must come from new and have no other
        // owner. The previous values are freed unless someone else still shares them.
        m_pResultOwner.reset(pResult);
    }
    m_pResult = pResult;
}

// Takes ownership of a raw mask; null drops the current one.
void CShaderDebuggerResult::UpdateExecMask(CShaderDebuggerBuffer* pExecMask)
{
    if (pExecMask == m_pExecMask.get())
    {
        return;
    }
    // The values buffer given as the mask too is owned once; the previous mask goes unless it is the values
    // buffer, which its own holder keeps.
    if (pExecMask != nullptr && pExecMask == m_pResult)
    {
        m_pExecMask = m_pResultOwner;
    }
    else
    {
        m_pExecMask.reset(pExecMask);
    }
}

void CShaderDebuggerResult::ShareExecMask(std::shared_ptr<CShaderDebuggerBuffer> pExecMask)
{
    m_pExecMask = std::move(pExecMask);
}

// Overwrites component 0 without combining and makes the result a single component; the masked
// overloads leave the count alone.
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

// Types pass from component i to the same component i, with no swizzle: mask 5 (binary 0101)
// updates components 0 and 2.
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
