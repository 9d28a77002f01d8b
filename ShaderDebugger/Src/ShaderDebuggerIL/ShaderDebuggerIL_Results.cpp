// The engine's results: captures of patched runs filed per register, the global results (argument copies
// and the dumped constant buffer), and the variables of one work-item.
#include "ShaderDebuggerIL.h"

#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerUtilsIL.h"
#include "ShaderDebuggerVariables.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace NEB_ShaderDebugger
{

namespace
{
constexpr const char* NO_DESTINATION_REGISTER = "NoDestinationRegister";
constexpr const char* KERNEL_ABI_CONST_BUFFER_NAME = "cb1";
constexpr std::uint32_t PRIVATE_SLOT_BYTES = 16;

std::string NameOf(const Register& reg, bool bIncludeIndex)
{
    return ShaderDebuggerUtilsIL::GetILRegisterName(reg, bIncludeIndex);
}

std::uint32_t ComponentCount(RegisterMask mask)
{
    std::uint32_t n = 0;
    for (RegisterMask bit = COMP_x; bit <= COMP_w; bit = RegisterMask(bit << 1))
    {
        n += (mask & bit) != 0 ? 1u : 0u;
    }
    return n;
}
} // namespace

CShaderDebuggerResult* CShaderDebuggerIL::GetResult(ResultMap& results, const std::string& strName)
{
    auto it = results.find(strName);
    if (it != results.end())
    {
        return it->second;
    }
    CShaderDebuggerResult* pResult = new (std::nothrow) CShaderDebuggerResult(m_pHost, strName);
    if (pResult != nullptr)
    {
        results[strName] = pResult;
    }
    return pResult;
}

CShaderDebuggerResult* CShaderDebuggerIL::GetResult(const Register& reg)
{
    return GetResult(m_Results, NameOf(reg, true));
}

void CShaderDebuggerIL::UpdateResultDataType(const Register&) {}

void CShaderDebuggerIL::UpdateResultDataType(const ProgramCounter&, const Register& reg)
{
    // Every captured register is four raw 32-bit words; the user-facing types come from there.
    if (CShaderDebuggerResult* pResult = GetResult(reg))
    {
        pResult->UpdateDataType(ShaderUtils::DT_UInt32, COMP_All);
    }
}

CShaderDebuggerResult* CShaderDebuggerIL::FindResult(const ResultMap& results, const std::string& strName)
{
    auto it = results.find(strName);
    return it == results.end() ? nullptr : it->second;
}

CShaderDebuggerResult* CShaderDebuggerIL::FindResult(const Register& reg)
{
    return FindResult(m_Results, NameOf(reg, true));
}

void CShaderDebuggerIL::EraseResult(const Register& reg)
{
    EraseResult(NameOf(reg, true));
}

void CShaderDebuggerIL::EraseResult(const std::string& strName)
{
    auto it = m_Results.find(strName);
    if (it == m_Results.end())
    {
        return;
    }
    if (m_pLastTouchedResult == it->second)
    {
        m_pLastTouchedResult = nullptr;
    }
    delete it->second;
    m_Results.erase(it);
}

void CShaderDebuggerIL::WithdrawCapturesAt(const ProgramCounter& pc)
{
    std::vector<std::string> emptied;
    for (const auto& [strName, pResult] : m_Results)
    {
        if (pResult != nullptr && pResult->GetLastStep() == pc && pResult->PopLastStep() == g_PC_NULL)
        {
            emptied.push_back(strName);
        }
    }
    for (const std::string& strName : emptied)
    {
        EraseResult(strName);
    }
    if (CShaderDebuggerShaderIL* pShader = GetCurrentShaderIL())
    {
        FindLastResult(pShader->GetCurrentInstruction());
    }
}

bool CShaderDebuggerIL::RetrieveResultsBuffers(CShaderDebuggerBuffer*& pResultBuffer,
                                               std::shared_ptr<CShaderDebuggerBuffer>& pExecMaskBuffer)
{
    pExecMaskBuffer.reset();
    if (!RetrieveResultBuffer(pResultBuffer))
    {
        return false;
    }
    pExecMaskBuffer = ReadSharedExecMask();
    return SD_CHECK_MSG(m_pHost, pExecMaskBuffer != nullptr, "pExecMaskBuffer");
}

bool CShaderDebuggerIL::RetrieveResultBuffer(CShaderDebuggerBuffer*& pResultBuffer)
{
    pResultBuffer = nullptr;
    if (m_pSwitchedTargetBuffers[SD_Results] != nullptr)
    {
        pResultBuffer = m_pSwitchedTargetBuffers[SD_Results]->GetDataBuffer(nullptr);
    }
    return SD_CHECK_MSG(m_pHost, pResultBuffer != nullptr, "pResultBuffer");
}

bool CShaderDebuggerIL::RetrieveExecMaskBuffer(CShaderDebuggerBuffer*& pExecMaskBuffer)
{
    pExecMaskBuffer = nullptr;
    if (m_pSwitchedTargetBuffers[SD_ExecMask] != nullptr)
    {
        pExecMaskBuffer = m_pSwitchedTargetBuffers[SD_ExecMask]->GetDataBuffer(nullptr);
    }
    return SD_CHECK_MSG(m_pHost, pExecMaskBuffer != nullptr, "pExecMaskBuffer");
}

std::shared_ptr<CShaderDebuggerBuffer> CShaderDebuggerIL::ReadSharedExecMask()
{
    CShaderDebuggerDeviceBuffer* pDeviceMask = m_pSwitchedTargetBuffers[SD_ExecMask].get();
    if (pDeviceMask == nullptr)
    {
        return nullptr;
    }
    // The runs of one stop write the same mask unless the kernel behaves differently from run to run. Each
    // run's mask is still read, into a buffer kept for the purpose; when its bytes equal the last mask's,
    // the captures share that one instead of each holding megabytes of its own.
    CShaderDebuggerBuffer* pRead = pDeviceMask->GetDataBuffer(m_pExecMaskReadBuffer.get());
    if (pRead == nullptr)
    {
        return nullptr;
    }
    if (pRead != m_pExecMaskReadBuffer.get())
    {
        m_pExecMaskReadBuffer.reset(pRead);
    }
    const CShaderDebuggerBuffer* pLast = m_pLastExecMask.get();
    const bool bSame =
        pLast != nullptr && pLast->GetDesc() == pRead->GetDesc() && pLast->GetSize() == pRead->GetSize() &&
        (pRead->GetSize() == 0 || std::memcmp(pLast->GetData(), pRead->GetData(), pRead->GetSize()) == 0);
    if (!bSame)
    {
        m_pLastExecMask.reset(m_pExecMaskReadBuffer.release());
        m_nLastExecMaskActive = m_pLastExecMask->GetTotalActiveItemCount();
    }
    return m_pLastExecMask;
}

bool CShaderDebuggerIL::UpdateResults(const ProgramCounter& pc, const Register& reg)
{
    CShaderDebuggerShaderIL* pShader = GetCurrentShaderIL();
    if (!SD_CHECK_MSG(m_pHost, pShader != nullptr, "pShader != NULL"))
    {
        return false;
    }
    CShaderDebuggerBuffer* pResult = nullptr;
    std::shared_ptr<CShaderDebuggerBuffer> pExecMask;
    if (!RetrieveResultsBuffers(pResult, pExecMask))
    {
        delete pResult;
        return false;
    }
    pShader->RecordActiveCount(pc, m_nLastExecMaskActive);
    UpdateResults(pc, reg, pResult, std::move(pExecMask));
    return true;
}

bool CShaderDebuggerIL::UpdateResults(const Register& reg)
{
    if (!SD_CHECK_MSG(m_pHost, GetCurrentShaderIL() != nullptr, "pShader != NULL"))
    {
        return false;
    }
    CShaderDebuggerBuffer* pValues = nullptr;
    if (!RetrieveResultBuffer(pValues))
    {
        delete pValues;
        return false;
    }
    // An input is read before any instruction: no step, and the last touched result stays.
    CShaderDebuggerResult* pResult = GetResult(reg);
    if (!SD_CHECK_MSG(m_pHost, pResult != nullptr, "pResult"))
    {
        delete pValues;
        return false;
    }
    pResult->UpdateResult(pValues, nullptr, 0, 0, 0);
    return true;
}

CShaderDebuggerResult* CShaderDebuggerIL::UpdateResults(const ProgramCounter& pc, const Register& reg,
                                                        CShaderDebuggerBuffer* pResultBuffer,
                                                        std::shared_ptr<CShaderDebuggerBuffer> pExecMask)
{
    std::unique_ptr<CShaderDebuggerBuffer> pValues(pResultBuffer);
    if (reg == g_Reg_NULL)
    {
        CShaderDebuggerResult* pResult = GetResult(m_Results, NO_DESTINATION_REGISTER);
        if (!SD_CHECK_MSG(m_pHost, pResult != nullptr, "pResult"))
        {
            return nullptr;
        }
        m_pLastTouchedResult = pResult;
        pResult->SetProgramCounter(pc, 0);
        pResult->UpdateResult(pValues.release(), nullptr, 0, 0, 0);
        pResult->ShareExecMask(std::move(pExecMask));
        return pResult;
    }
    // With tracking on only the tracked registers are kept.
    if (m_bEnableTrackingVariables && m_TrackingVariables.count(NameOf(reg, false)) == 0)
    {
        return nullptr;
    }
    Register slot = reg;
    std::size_t nComponentOffset = 0;
    std::size_t nComponents = 0;
    if (reg.reg.type == RT_PrivateUAVAccess)
    {
        // Private memory is kept per 16-byte slot; the index is a byte offset, the stored words land at
        // their components.
        const std::uint32_t nBytes = 4 * ComponentCount(reg.mask);
        const std::uint32_t nToBoundary = PRIVATE_SLOT_BYTES - reg.reg.index % PRIVATE_SLOT_BYTES;
        if (nBytes > nToBoundary)
        {
            SD_CHECK_MSG(m_pHost, false, "No support for writes across 16 byte private UAV boundaries");
            return nullptr;
        }
        slot.reg.index = reg.reg.index / PRIVATE_SLOT_BYTES;
        nComponentOffset = (reg.reg.index % PRIVATE_SLOT_BYTES) / 4;
        nComponents = nBytes / 4;
    }
    UpdateResultDataType(pc, slot);
    const CShaderDebuggerResult* pKept = FindResult(slot);
    const bool bFirstCapture = pKept == nullptr || pKept->GetResult() == nullptr;
    CShaderDebuggerResult* pResult = GetResult(slot);
    if (!SD_CHECK_MSG(m_pHost, pResult != nullptr, "pResult"))
    {
        return nullptr;
    }
    m_pLastTouchedResult = pResult;
    pResult->SetProgramCounter(pc, reg.mask);
    // A mask read back is counted once, however many captures share it.
    const std::size_t nActive = pExecMask == nullptr           ? 0
                                : pExecMask == m_pLastExecMask ? m_nLastExecMaskActive
                                                               : pExecMask->GetTotalActiveItemCount();
    if (bFirstCapture && nComponents == 0 && pExecMask != nullptr &&
        nActive != pExecMask->GetItemCount() * pExecMask->GetSubResourceCount())
    {
        ClearInactiveValues(*pValues, *pExecMask);
    }
    // A private slot's capture holds the slot's word at component 0; it merges into the slot's components.
    pResult->UpdateResult(pValues.release(), std::move(pExecMask), nActive, nComponentOffset, 0, nComponents);
    return pResult;
}

void CShaderDebuggerIL::ClearInactiveValues(CShaderDebuggerBuffer& values,
                                            const CShaderDebuggerBuffer& execMask)
{
    // A work-item that does not reach a register's first capture has not written the register yet: every
    // earlier write was captured where it was made, or, made untracked, is read again at every stop until
    // one where every work-item is active. So it holds the value with which the patched kernel starts every
    // register, 0. The run wrote nothing for it: its bytes are what an earlier run left in the results
    // buffer, another register's values.
    CShaderDebuggerBuffer zeros(m_pHost);
    if (!SD_CHECK_MSG(m_pHost, zeros.Create(values.GetDesc(), nullptr), "zeros.Create") ||
        !SD_CHECK_MSG(m_pHost, values.Merge(zeros, execMask, true, 0, 0, 0), "values.Merge"))
    {
        SD_LOG(m_pHost, logERROR, "A first capture keeps the bytes of work-items that did not reach it.");
    }
}

bool CShaderDebuggerIL::FindLastResult(const ProgramCounter& pc)
{
    CShaderDebuggerShaderIL* pShader = GetCurrentShaderIL();
    if (!SD_CHECK_MSG(m_pHost, pShader != nullptr, "pShader != NULL"))
    {
        return false;
    }
    ProgramCounter at = pc;
    while (at.m_nPos != 0)
    {
        CShaderDebuggerResult* pResult = FindResult(pShader->GetDestRegister(at));
        if (pResult != nullptr)
        {
            m_pLastTouchedResult = pResult;
            return true;
        }
        --at.m_nPos;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Global results

bool CShaderDebuggerIL::UpdateCBDumpBuffer()
{
    CShaderDebuggerResult* pResult = FindResult(m_GlobalResults, KERNEL_ABI_CONST_BUFFER_NAME);
    if (pResult == nullptr || m_pCBBuffer == nullptr)
    {
        return false;
    }
    CShaderDebuggerBuffer* pBuf = ReadCBDump();
    if (!SD_CHECK_MSG(m_pHost, pBuf != nullptr, "pBuf"))
    {
        return false;
    }
    pResult->UpdateResult(pBuf, nullptr, 0, 0, 0);
    return true;
}

CShaderDebuggerBuffer* CShaderDebuggerIL::ReadCBDump()
{
    if (GetCurrentShaderIL() == nullptr)
    {
        return nullptr;
    }
    const ShaderUtils::BufferDesc desc = CBDumpDesc();
    if (desc.m_nWidth != 0)
    {
        return m_pCBBuffer->GetDataBuffer(nullptr);
    }
    // A kernel without arguments dumps nothing. No runtime makes an empty memory object, so the device's dump
    // object holds an element that the dump never writes: the dump is an empty buffer, not that element.
    auto pEmpty = std::make_unique<CShaderDebuggerBuffer>(m_pHost);
    return pEmpty->Create(desc, nullptr) ? pEmpty.release() : nullptr;
}

void CShaderDebuggerIL::SetGlobalResultDirtyFlag(const ProgramCounter& pc)
{
    m_GlobalResultDirtyFlags.assign(m_GlobalResultDirtyFlags.size(), true);
    m_LastUpdatedGlobalResultPC = pc;
}

bool CShaderDebuggerIL::UpdateGlobalResult(CShaderDebuggerResult* pUpdateResult)
{
    if (!SD_CHECK_MSG(m_pHost, pUpdateResult != nullptr, "pUpdateResult"))
    {
        return false;
    }
    for (std::size_t i = 0; i < m_vpModifiedTargetBuffers.size(); ++i)
    {
        if (m_vpModifiedTargetBuffers[i] == nullptr ||
            FindResult(m_GlobalResults, GetGlobalResultName(i)) != pUpdateResult)
        {
            continue;
        }
        if (!m_GlobalResultDirtyFlags[i])
        {
            return true;
        }
        CShaderDebuggerBuffer* pBuf = pUpdateResult->GetResult();
        if (!SD_CHECK_MSG(m_pHost, pBuf != nullptr, "pBuf") ||
            m_vpModifiedTargetBuffers[i]->GetDataBuffer(pBuf) == nullptr)
        {
            return false;
        }
        // Every patched run sets the flags again, so a clear flag means the copy is as read.
        m_GlobalResultDirtyFlags[i] = false;
        return true;
    }
    return false;
}

CShaderDebuggerBuffer* CShaderDebuggerIL::GetGlobalResultsBuffer(const VariableID& variableID)
{
    const std::string& strName = variableID.strName;
    CShaderDebuggerResult* pResult = FindResult(m_GlobalResults, strName);
    if (pResult == nullptr)
    {
        return nullptr;
    }
    if (strName != KERNEL_ABI_CONST_BUFFER_NAME && !UpdateGlobalResult(pResult))
    {
        return nullptr;
    }
    return pResult->GetResult();
}

// ---------------------------------------------------------------------------------------------------------
// What the user sees

CShaderDebuggerBuffer* CShaderDebuggerIL::GetRegisterResultsBuffer(VariableID& variableID)
{
    CShaderDebuggerResult* pResult = nullptr;
    if (variableID.type == VID_LastTouched)
    {
        pResult = m_pLastTouchedResult;
    }
    else if (variableID.type == VID_ByName)
    {
        pResult = FindResult(m_Results, variableID.strName);
    }
    return pResult == nullptr ? nullptr : pResult->GetResult();
}

CShaderDebuggerBuffer* CShaderDebuggerIL::GetExecutionMaskBuffer() const
{
    return m_pLastTouchedResult == nullptr ? nullptr : m_pLastTouchedResult->GetExecMask();
}

bool CShaderDebuggerIL::SetThreadIDUsingResult(ShaderUtils::ThreadID& threadID)
{
    if (ShaderUtils::IsValid(threadID))
    {
        return true;
    }
    // The first work-item that a result's mask shows active, for masks of a point per work-item. The IL
    // engine's own masks hold one word per work-item, which this pass does not search.
    static const float s_fActive[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const unsigned char s_cActive[4] = {255, 255, 255, 255};
    for (const auto& entry : m_Results)
    {
        const CShaderDebuggerBuffer* pMask = entry.second == nullptr ? nullptr : entry.second->GetExecMask();
        if (pMask == nullptr)
        {
            continue;
        }
        ShaderUtils::ThreadID found;
        const ShaderUtils::BufferFormat format = pMask->GetDesc().m_Format;
        if (format == ShaderUtils::BF_RGBA_8)
        {
            found = pMask->FindThread(s_cActive, threadID.nSubResource);
        }
        else if (format == ShaderUtils::BF_RGBA_32F || format == ShaderUtils::BF_XYZW_32F)
        {
            found = pMask->FindThread(s_fActive, threadID.nSubResource);
        }
        if (ShaderUtils::IsValid(found))
        {
            threadID = found;
            SetCurrentThread(threadID);
            return true;
        }
    }
    for (const auto& entry : m_Results)
    {
        if (entry.second != nullptr && entry.second->GetResult() != nullptr)
        {
            // The buffer's own id type: a 1-D dispatch gives 1-D ids.
            threadID = ShaderUtils::ThreadID(entry.second->GetResult()->GetThreadIDType(), 0, 0, 0, 0);
            return true;
        }
    }
    return false;
}

CShaderDebuggerVariables* CShaderDebuggerIL::GetVariables(ShaderUtils::ThreadID& threadID)
{
    if (!ShaderUtils::IsValid(threadID))
    {
        threadID = GetCurrentThread();
        if (!ShaderUtils::IsValid(threadID))
        {
            SetThreadIDUsingResult(threadID);
        }
    }
    CShaderDebuggerVariables* pVariables = new (std::nothrow) CShaderDebuggerVariables();
    if (pVariables != nullptr && GetCurrentShader() != nullptr)
    {
        GetASMVariables(pVariables, threadID);
    }
    return pVariables;
}

bool CShaderDebuggerIL::GetASMVariables(CShaderDebuggerVariables* pVariables, ShaderUtils::ThreadID& threadID)
{
    const InstructionNumber nCurrent = GetCurrentInstruction().m_nPos;
    for (const auto& entry : m_Results)
    {
        const CShaderDebuggerResult* pResult = entry.second;
        if (pResult == nullptr || entry.first == NO_DESTINATION_REGISTER)
        {
            continue;
        }
        float values[4] = {};
        if (pResult->GetResult() == nullptr || !pResult->GetResult()->GetThreadValue(values, threadID))
        {
            values[0] = values[1] = values[2] = values[3] = 0.0f;
        }
        const RegisterMask changed =
            pResult->GetLastStep().m_nPos == nCurrent ? pResult->GetChangedMask() : 0;
        pVariables->AddRegister(entry.first, changed, pResult->GetComponentCount(), values,
                                pResult->GetDataType());
    }
    pVariables->SetThreadID(threadID);
    pVariables->SetWidth(GetBufferWidth());
    pVariables->SetHeight(GetBufferHeight());
    pVariables->Sort();
    return true;
}

} // namespace NEB_ShaderDebugger
