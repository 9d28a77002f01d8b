// The engine's session: start and end, the IL shader object, and the device buffers every patched run uses.
#include "ShaderDebuggerIL.h"

#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerMessages.h"

#include <cstring>
#include <new>

namespace NEB_ShaderDebugger
{

namespace
{
constexpr const char* KERNEL_ABI_CONST_BUFFER_NAME = "cb1";
constexpr const char* ARENA_BUF_PREFIX = "m";

bool NeedsCopy(ShaderUtils::BufferType type)
{
    return type != ShaderUtils::BT_Value && type != ShaderUtils::BT_LocalBuffer;
}

// The platform handle of the memory object that a buffer or image argument passes.
const void* MemoryObjectOf(const CShaderDebuggerDeviceBuffer& buffer)
{
    const void* pValue = buffer.GetDeviceBuffer();
    if (pValue == nullptr)
    {
        return nullptr;
    }
    const void* pHandle = nullptr;
    std::memcpy(&pHandle, pValue, sizeof(pHandle));
    return pHandle;
}
} // namespace

CShaderDebuggerIL::CShaderDebuggerIL(CShaderDebuggerHost* pHost) : CShaderDebuggerBase(pHost) {}

CShaderDebuggerIL::~CShaderDebuggerIL()
{
    ReleaseSession();
}

std::string CShaderDebuggerIL::GetGlobalResultName(std::size_t idx)
{
    return ARENA_BUF_PREFIX + std::to_string(idx);
}

CShaderDebuggerShaderIL* CShaderDebuggerIL::GetCurrentShaderIL() const
{
    return static_cast<CShaderDebuggerShaderIL*>(GetCurrentShader());
}

CShaderDebuggerShaderIL* CShaderDebuggerIL::CreateShader(const void* pShaderData, std::size_t nShaderSize)
{
    return new (std::nothrow) CShaderDebuggerShaderIL(this, pShaderData, nShaderSize);
}

bool CShaderDebuggerIL::StartDebugging(const void* pShaderData, std::size_t nShaderSize,
                                       ShaderLinkage* pLinkageData, ShaderUtils::ThreadID* pDimensions,
                                       Mode mode)
{
    if (!SD_CHECK(m_pHost, !m_bIsDebugging) ||
        !CShaderDebuggerBase::StartDebugging(pShaderData, nShaderSize, pLinkageData, pDimensions, mode))
    {
        return false;
    }
    // Whatever an earlier failed start left goes first; nothing of it is written back.
    ReleaseSession();
    m_bLastCommandFailed = false;
    CShaderDebuggerShaderIL* pShader = CreateShader(pShaderData, nShaderSize);
    if (!SD_CHECK_MSG(m_pHost, pShader != nullptr, "m_pCurrentShader"))
    {
        return false;
    }
    SetCurrentShader(pShader);
    ShaderInfo info;
    if (!pShader->GetShaderInfo(info) || info.shaderType == ShaderUtils::ST_Unknown ||
        !pShader->IsShaderDebuggable(DM_Asm))
    {
        // A refused kernel fails before any buffer is copied.
        ReleaseSession();
        return false;
    }
    const Mode startMode = mode == DM_Current ? GetMode() : mode;
    const bool bStarted =
        CreateTargetBuffers() && CreateCBDumpBuffer() && pShader->StartDebugging(startMode) &&
        m_pHost->EnterDebuggingMode(pShaderData, nShaderSize, pLinkageData, pDimensions, startMode);
    if (!bStarted)
    {
        ReleaseSession();
        return false;
    }
    m_bIsDebugging = true;
    if (!Execute() || !pShader->PostStep())
    {
        m_pHost->ExitDebuggingMode();
        ReleaseSession();
        m_bIsDebugging = false;
        return false;
    }
    return true;
}

void CShaderDebuggerIL::EndDebugging(bool bUpdateOriginalBuffers)
{
    if (!m_bIsDebugging)
    {
        return;
    }
    m_pHost->ExitDebuggingMode();
    m_LastWriteBack = bUpdateOriginalBuffers ? WriteBackCopies() : WriteBack::Done;
    ReleaseSession();
    CShaderDebuggerBase::EndDebugging(bUpdateOriginalBuffers);
}

void CShaderDebuggerIL::ReleaseSession()
{
    if (GetCurrentShader() != nullptr)
    {
        GetCurrentShader()->EndDebugging();
    }
    SetCurrentShader(nullptr);
    DeleteTargetBuffers(false);
    m_pCBBuffer.reset();
    m_pLastTouchedResult = nullptr;
    for (ResultMap* pMap : {&m_Results, &m_GlobalResults})
    {
        for (auto& entry : *pMap)
        {
            delete entry.second;
        }
        pMap->clear();
    }
    m_LastUpdatedGlobalResultPC = ProgramCounter();
}

bool CShaderDebuggerIL::Execute()
{
    return DoExecute(true);
}

bool CShaderDebuggerIL::DoExecute(bool bUpdateHistory)
{
    if (!SD_CHECK_MSG(m_pHost, m_pHost != nullptr, "m_pHost") ||
        !SD_CHECK_MSG(m_pHost, GetCurrentShader() != nullptr, "GetCurrentShader()"))
    {
        return false;
    }
    return GetCurrentShaderIL()->Execute(bUpdateHistory);
}

bool CShaderDebuggerIL::Draw()
{
    if (!SD_CHECK_MSG(m_pHost, m_pHost != nullptr, "m_pHost") ||
        !SD_CHECK_MSG(m_pHost, GetCurrentShader() != nullptr, "GetCurrentShader()"))
    {
        return false;
    }
    return GetCurrentShaderIL()->Draw();
}

bool CShaderDebuggerIL::HasRunWholeKernel() const
{
    const CShaderDebuggerShaderIL* pShader = GetCurrentShaderIL();
    return pShader != nullptr && pShader->HasRunWholeKernel();
}

// ---------------------------------------------------------------------------------------------------------
// Target buffers

bool CShaderDebuggerIL::CreateTargetBuffers()
{
    return CreateResultBuffers() && CreateArgumentCopies();
}

bool CShaderDebuggerIL::CreateResultBuffers()
{
    ShaderUtils::BufferDesc desc;
    if (!m_pHost->GetDeviceBufferDesc(ShaderUtils::ST_Compute, -1, desc))
    {
        SD_LOG(m_pHost, logERROR, "ShaderDebugger can not get render target description.\n");
        return false;
    }
    m_dwWidth = desc.m_nWidth;
    m_dwHeight = desc.m_nHeight;
    m_dwDepth = desc.m_nDepth;
    m_dwArraySize = desc.m_nArraySize;
    m_BufferType = desc.m_Type;

    desc.m_nPitch = 0;
    desc.m_Format = ShaderUtils::BF_RGBA_32F;
    desc.m_Usage = ShaderUtils::BU_Results;
    m_pSwitchedTargetBuffers[SD_Results].reset(m_pHost->CreateDeviceBuffer(desc));
    desc.m_Format = ShaderUtils::BF_R_32;
    desc.m_Usage = ShaderUtils::BU_ExecMask;
    m_pSwitchedTargetBuffers[SD_ExecMask].reset(m_pHost->CreateDeviceBuffer(desc));
    return SD_CHECK_MSG(m_pHost, m_pSwitchedTargetBuffers[SD_Results] != nullptr,
                        "m_pSwitchedTargetBuffers[SD_Results]") &&
           SD_CHECK_MSG(m_pHost, m_pSwitchedTargetBuffers[SD_ExecMask] != nullptr,
                        "m_pSwitchedTargetBuffers[SD_ExecMask]");
}

bool CShaderDebuggerIL::CreateArgumentCopies()
{
    const ShaderUtils::ShaderType shaderType = GetShaderType();
    const unsigned int nArguments = m_pHost->GetNumDeviceBuffers(shaderType);
    m_vArgumentCopy.assign(nArguments, -1);
    for (unsigned int i = 0; i < nArguments; ++i)
    {
        std::unique_ptr<CShaderDebuggerDeviceBuffer> pArgument(m_pHost->GetDeviceBuffer(shaderType, i));
        if (!SD_CHECK_MSG(m_pHost, pArgument != nullptr, "pOriginalBuffer != NULL"))
        {
            return false;
        }
        const bool bNeedsCopy = NeedsCopy(pArgument->GetBufferType());
        const void* pObject = bNeedsCopy ? MemoryObjectOf(*pArgument) : nullptr;
        m_vpArgumentBuffers.push_back(std::move(pArgument));
        if (!bNeedsCopy)
        {
            continue;
        }
        for (std::size_t c = 0; c < m_Copies.size() && pObject != nullptr; ++c)
        {
            if (MemoryObjectOf(*m_Copies[c].pOriginal) == pObject)
            {
                m_vArgumentCopy[i] = static_cast<int>(c);
                m_Copies[c].arguments.push_back(i);
                break;
            }
        }
        if (m_vArgumentCopy[i] >= 0)
        {
            continue;
        }
        // The first argument that passes this memory object owns its snapshot and copy.
        TargetCopy copy;
        ShaderUtils::BufferDesc desc;
        CShaderDebuggerDeviceBuffer* pOriginal = m_vpArgumentBuffers.back().get();
        copy.pSnapshot.reset(pOriginal->GetDataBuffer(nullptr));
        if (copy.pSnapshot == nullptr || !m_pHost->GetDeviceBufferDesc(ShaderUtils::ST_Compute, int(i), desc))
        {
            SD_LOG(m_pHost, logERROR, "Cannot copy kernel argument %u.\n", i);
            return false;
        }
        copy.pCopy.reset(m_pHost->CreateDeviceBuffer(desc));
        if (copy.pCopy == nullptr)
        {
            SD_LOG(m_pHost, logERROR, "Cannot copy kernel argument %u.\n", i);
            return false;
        }
        // The global result gets its own buffer: reading it never touches the snapshot.
        CShaderDebuggerResult* pResult = GetResult(m_GlobalResults, GetGlobalResultName(i));
        CShaderDebuggerBuffer* pView = new (std::nothrow) CShaderDebuggerBuffer(*copy.pSnapshot);
        if (pResult == nullptr || pView == nullptr)
        {
            delete pView;
            return false;
        }
        pResult->UpdateDataType(ShaderUtils::DT_UInt32, COMP_All);
        pResult->UpdateResult(pView, nullptr, 0, 0, 0);
        copy.arguments.push_back(i);
        copy.pOriginal = std::move(m_vpArgumentBuffers.back());
        m_vpArgumentBuffers.back().reset(); // the copy entry holds the wrapper now
        m_vArgumentCopy[i] = static_cast<int>(m_Copies.size());
        m_Copies.push_back(std::move(copy));
    }
    return true;
}

ShaderUtils::BufferDesc CShaderDebuggerIL::CBDumpDesc()
{
    ShaderUtils::BufferDesc desc;
    desc.m_Type = ShaderUtils::BT_Buffer;
    desc.m_Format = ShaderUtils::BF_RGBA_32F;
    desc.m_Usage = ShaderUtils::BU_Results;
    desc.m_ShaderType = ShaderUtils::ST_Compute;
    desc.m_nWidth = GetCurrentShaderIL()->GetOutputConstantBufferIndex();
    desc.m_nHeight = 1;
    desc.m_nDepth = 1;
    desc.m_nArraySize = 1;
    return desc;
}

bool CShaderDebuggerIL::CreateCBDumpBuffer()
{
    if (!SD_CHECK_MSG(m_pHost, GetCurrentShaderIL() != nullptr, "pShader != NULL"))
    {
        return false;
    }
    m_pCBBuffer.reset(m_pHost->CreateDeviceBuffer(CBDumpDesc()));
    if (!SD_CHECK_MSG(m_pHost, m_pCBBuffer != nullptr, "m_pCBBuffer"))
    {
        SD_LOG(m_pHost, logERROR, "%s", ES_CanNotDebug_OutOfMemory);
        m_pHost->SetLastError(ES_CanNotDebug_OutOfMemory);
        return false;
    }
    CShaderDebuggerResult* pResult = GetResult(m_GlobalResults, KERNEL_ABI_CONST_BUFFER_NAME);
    if (pResult == nullptr)
    {
        return false;
    }
    pResult->UpdateDataType(ShaderUtils::DT_UInt32, COMP_All);
    return true;
}

CShaderDebuggerIL::WriteBack CShaderDebuggerIL::WriteBackCopies()
{
    bool bOk = true;
    // A write that fails may have changed part of its buffer, so it counts as begun.
    bool bWriteBegun = false;
    for (TargetCopy& copy : m_Copies)
    {
        std::unique_ptr<CShaderDebuggerBuffer> pFinal(copy.pCopy->GetDataBuffer(nullptr));
        if (pFinal == nullptr)
        {
            SD_LOG(m_pHost, logERROR, "Cannot read back the copy of kernel argument %zu.\n",
                   copy.arguments[0]);
            bOk = false;
            continue;
        }
        // A copy the kernel left as it found it is not written: another argument may pass the same object.
        const bool bUnchanged =
            pFinal->GetSize() == copy.pSnapshot->GetSize() &&
            std::memcmp(pFinal->GetData(), copy.pSnapshot->GetData(), pFinal->GetSize()) == 0;
        if (bUnchanged)
        {
            continue;
        }
        bWriteBegun = true;
        if (!copy.pOriginal->UpdateData(pFinal->GetData(), pFinal->GetSize()))
        {
            SD_LOG(m_pHost, logERROR, "Cannot write back kernel argument %zu.\n", copy.arguments[0]);
            bOk = false;
        }
    }
    if (bOk)
    {
        return WriteBack::Done;
    }
    return bWriteBegun ? WriteBack::Partial : WriteBack::NothingWritten;
}

void CShaderDebuggerIL::DeleteTargetBuffers(bool bUpdateOriginalBuffers)
{
    if (bUpdateOriginalBuffers)
    {
        WriteBackCopies();
    }
    m_Copies.clear();
    m_vpArgumentBuffers.clear();
    m_vArgumentCopy.clear();
    m_pSwitchedTargetBuffers[SD_Results].reset();
    m_pSwitchedTargetBuffers[SD_ExecMask].reset();
    m_pLastExecMask.reset();
    m_nLastExecMaskActive = 0;
    m_pExecMaskReadBuffer.reset();
}

bool CShaderDebuggerIL::RefillCopies()
{
    bool bOk = true;
    for (TargetCopy& copy : m_Copies)
    {
        bOk = copy.pCopy->UpdateData(copy.pSnapshot->GetData(), copy.pSnapshot->GetSize()) && bOk;
    }
    return bOk;
}

bool CShaderDebuggerIL::BindArguments()
{
    const ShaderUtils::ShaderType shaderType = GetShaderType();
    bool bOk = true;
    for (std::size_t i = 0; i < m_vArgumentCopy.size(); ++i)
    {
        CShaderDebuggerDeviceBuffer* pBuffer = m_vArgumentCopy[i] >= 0
                                                   ? m_Copies[std::size_t(m_vArgumentCopy[i])].pCopy.get()
                                                   : m_vpArgumentBuffers[i].get();
        bOk = pBuffer != nullptr && m_pHost->SetDeviceBuffer(shaderType, unsigned(i), pBuffer) && bOk;
    }
    return bOk;
}

bool CShaderDebuggerIL::SwitchTargetBuffers()
{
    if (!SD_CHECK_MSG(m_pHost, GetCurrentShader() != nullptr, "GetCurrentShader() != NULL") ||
        !SD_CHECK_MSG(m_pHost, m_pSwitchedTargetBuffers[SD_Results] != nullptr,
                      "m_pSwitchedTargetBuffers[SD_Results]") ||
        !SD_CHECK_MSG(m_pHost, m_pSwitchedTargetBuffers[SD_ExecMask] != nullptr,
                      "m_pSwitchedTargetBuffers[SD_ExecMask]"))
    {
        return false;
    }
    // A work-item that returns before the stop writes no mask, and would keep the previous run's flag.
    const bool bCleared = m_pSwitchedTargetBuffers[SD_ExecMask]->Clear();
    const bool bRefilled = RefillCopies();
    const bool bBound = BindArguments();
    const unsigned int n = static_cast<unsigned int>(m_vArgumentCopy.size());
    const ShaderUtils::ShaderType shaderType = GetShaderType();
    return bCleared && bRefilled && bBound &&
           m_pHost->SetDeviceBuffer(shaderType, n, m_pSwitchedTargetBuffers[SD_Results].get()) &&
           m_pHost->SetDeviceBuffer(shaderType, n + 1, m_pSwitchedTargetBuffers[SD_ExecMask].get());
}

bool CShaderDebuggerIL::SetRegisterSelectorValue(std::uint32_t nRegSelector)
{
    ShaderUtils::BufferDesc desc;
    desc.m_Type = ShaderUtils::BT_Value;
    desc.m_ShaderType = GetShaderType();
    desc.m_nArraySize = 1;
    desc.m_nSize = 4;
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pValue(m_pHost->CreateDeviceBuffer(desc));
    if (!SD_CHECK_MSG(m_pHost, pValue != nullptr, "pValueBuffer"))
    {
        return false;
    }
    if (!pValue->UpdateData(&nRegSelector, sizeof(nRegSelector)))
    {
        return false;
    }
    const unsigned int n = static_cast<unsigned int>(m_vArgumentCopy.size());
    return m_pHost->SetDeviceBuffer(GetShaderType(), n + 2, pValue.get());
}

bool CShaderDebuggerIL::BindCBDumpBuffer()
{
    if (!SD_CHECK_MSG(m_pHost, m_pCBBuffer != nullptr, "NULL != m_pCBBuffer"))
    {
        return false;
    }
    return m_pHost->SetDeviceBuffer(GetShaderType(), static_cast<unsigned int>(m_vArgumentCopy.size()),
                                    m_pCBBuffer.get());
}

} // namespace NEB_ShaderDebugger
