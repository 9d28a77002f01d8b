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
// Runs a debug session around a kernel without letting any patched run touch the application's
// memory. Starting a session snapshots each memory argument, makes a device copy of it and
// performs the first captured run. Every later run refills the copies from the snapshots, binds
// them in place of the originals and appends the debugger's own buffers after the kernel's
// arguments. Ending a session optionally writes changed copies back, then frees everything. The
// per-argument vectors share one index, the kernel argument number, and ReleaseSession is the
// common cleanup for failed starts, normal ends and destruction.
constexpr const char* KERNEL_ABI_CONST_BUFFER_NAME = "cb1";
constexpr const char* ARENA_BUF_PREFIX = "m";

// By-value arguments cannot be changed by a kernel, and local memory has no contents that outlive
// a run, so both are bound as they are and keep null entries in the snapshot and copy vectors.
bool NeedsCopy(ShaderUtils::BufferType type)
{
    return type != ShaderUtils::BT_Value && type != ShaderUtils::BT_LocalBuffer;
}

// The platform handle of the memory object that a buffer or image argument passes.
const void* MemoryObjectOf(const CShaderDebuggerDeviceBuffer& buffer)
{
    // The argument's value is itself a handle, so its first pointer-sized bytes are read out. Two
    // wrappers made for different arguments compare equal here when they pass the same object,
    // although the wrappers differ.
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
    // Destruction discards the copies without writing them back; only EndDebugging can update the
    // application's buffers.
    ReleaseSession();
}

// The name is the key under which an argument's contents are kept in m_GlobalResults: argument 2
// becomes "m2". CreateArgumentCopy uses the same name to fill the entry.
std::string CShaderDebuggerIL::GetGlobalResultName(std::size_t idx)
{
    return ARENA_BUF_PREFIX + std::to_string(idx);
}

CShaderDebuggerShaderIL* CShaderDebuggerIL::GetCurrentShaderIL() const
{
    // The cast is unchecked and relies on the current shader having come from CreateShader. A null
    // shader stays null, so callers must still test for it.
    return static_cast<CShaderDebuggerShaderIL*>(GetCurrentShader());
}

CShaderDebuggerShaderIL* CShaderDebuggerIL::CreateShader(const void* pShaderData, std::size_t nShaderSize)
{
    // Null means only that memory ran out. A kernel that cannot be debugged still yields an
    // object, so StartDebugging has to ask that object separately.
    return new (std::nothrow) CShaderDebuggerShaderIL(this, pShaderData, nShaderSize);
}

// Succeeds only once the first stop has been executed and the next instruction is known. Each
// failure after the initial checks releases what was built, so a later start begins from an empty
// state.
bool CShaderDebuggerIL::StartDebugging(const void* pShaderData, std::size_t nShaderSize,
                                       ShaderLinkage* pLinkageData, ShaderUtils::ThreadID* pDimensions,
                                       Mode mode)
{
    // The running-session test comes first, so a second start is refused before the base class or
    // the live session's buffers are touched.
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
    // DM_Current is resolved once here, so that the shader and the host are given the same
    // concrete mode.
    const Mode startMode = mode == DM_Current ? GetMode() : mode;
    // The order matters: the shader's StartDebugging dumps the argument constant buffer, which
    // needs the dump buffer and the argument count to exist already. The host enters debugging
    // mode last, so a failure before that has nothing to undo in the host.
    const bool bStarted =
        CreateTargetBuffers() && CreateCBDumpBuffer() && pShader->StartDebugging(startMode) &&
        m_pHost->EnterDebuggingMode(pShaderData, nShaderSize, pLinkageData, pDimensions, startMode);
    if (!bStarted)
    {
        ReleaseSession();
        return false;
    }
    m_bIsDebugging = true;
    // Execute runs the first stop that the shader queued, and PostStep derives the next
    // instruction from that run's active counts. A kernel that has already ended at this point
    // also makes the start fail.
    if (!Execute() || !pShader->PostStep())
    {
        m_pHost->ExitDebuggingMode();
        ReleaseSession();
        m_bIsDebugging = false;
        return false;
    }
    return true;
}

// Does nothing outside a session. The write-back has to precede ReleaseSession, which destroys the
// copies, the snapshots and the wrappers it needs.
void CShaderDebuggerIL::EndDebugging(bool bUpdateOriginalBuffers)
{
    if (!m_bIsDebugging)
    {
        return;
    }
    m_pHost->ExitDebuggingMode();
    // Done is also recorded when no write-back was asked for, so it does not by itself mean that
    // the application's buffers were updated.
    m_LastWriteBack = bUpdateOriginalBuffers ? WriteBackCopies() : WriteBack::Done;
    ReleaseSession();
    SD_CHECK_MSG(m_pHost, m_vpOriginalTargetBuffers.empty(), "m_vpOriginalTargetBuffers.empty()");
    SD_CHECK_MSG(m_pHost, m_vpOriginalTargetBuffersData.empty(), "m_vpOriginalTargetBuffersData.empty()");
    SD_CHECK_MSG(m_pHost, m_vpModifiedTargetBuffers.empty(), "m_vpModifiedTargetBuffers.empty()");
    for (const std::unique_ptr<CShaderDebuggerDeviceBuffer>& pSwitched : m_pSwitchedTargetBuffers)
    {
        SD_CHECK_MSG(m_pHost, pSwitched == nullptr, "m_pSwitchedTargetBuffers[i] == NULL");
    }
    CShaderDebuggerBase::EndDebugging(bUpdateOriginalBuffers);
}

// Can be called at any stage, including after a partial start or twice in a row, because each step
// accepts null or empty state. It never writes copies back; a caller that wants that must do it
// first.
void CShaderDebuggerIL::ReleaseSession()
{
    if (GetCurrentShader() != nullptr)
    {
        // The shader ends its own session while it is still the current one and while the engine's
        // buffers still exist.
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
    m_GlobalResultDirtyFlags.clear();
    m_LastUpdatedGlobalResultPC = ProgramCounter();
}

bool CShaderDebuggerIL::Execute()
{
    return DoExecute(true);
}

// Runs every stop the shader has queued, once per register, and reports failure if any of those
// runs failed. The flag is passed on to the shader unchanged.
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

// Tells whether the copies hold what an undebugged run would leave, which matters before asking
// EndDebugging to write them back. Without a session the answer is false.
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
    // The extents and type are saved before the descriptor is reused below. Both result buffers
    // keep these extents and differ in format and usage: four 32-bit components per element for
    // captured values, one for the execution mask.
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

CShaderDebuggerIL::BufferWithOwnership::~BufferWithOwnership()
{
    // Several holders can point at the same data, and only the one with ownership frees it;
    // otherwise a shared snapshot would be deleted once per argument.
    if (m_hasOwnership)
    {
        delete m_pBufferData;
    }
    m_pBufferData = nullptr;
}

// One memory object passed as several arguments gets one snapshot and one device copy, which every one of
// those arguments holds: with a copy each, the write-back of one argument's copy would undo the kernel's
// stores through another. The first argument owns the snapshot; the others hold it without ownership.
bool CShaderDebuggerIL::ShareEarlierSnapshot(std::size_t i)
{
    const void* pObject = MemoryObjectOf(*m_vpOriginalTargetBuffers[i]);
    // A null object handle ends the search at once, so arguments that pass no object are never
    // treated as sharing one.
    for (std::size_t j = 0; j < i && pObject != nullptr; ++j)
    {
        const BufferWithOwnership* pEarlier = m_vpOriginalTargetBuffersData[j];
        // Only owners are matched, so every sharer links to the first argument with that object.
        // For arguments A, B, A, A, both index 2 and index 3 take the snapshot of index 0.
        if (pEarlier != nullptr && pEarlier->m_hasOwnership &&
            MemoryObjectOf(*m_vpOriginalTargetBuffers[j]) == pObject)
        {
            BufferWithOwnership* pShared = new (std::nothrow) BufferWithOwnership(*pEarlier);
            if (pShared != nullptr)
            {
                // The copied holder inherits the owner's flag and must drop it at once, or both
                // destructors would free the data.
                pShared->m_hasOwnership = false;
            }
            // A failed allocation stores null here yet still returns true. The second loop of
            // CreateArgumentCopies then finds the missing snapshot and refuses the session.
            m_vpOriginalTargetBuffersData[i] = pShared;
            return true;
        }
    }
    return false;
}

// Identifies the later holders of a shared copy, so that refilling, writing back and deleting
// handle each copy once, through its first holder. A null copy never counts as shared.
bool CShaderDebuggerIL::SharesEarlierCopy(std::size_t i) const
{
    const CShaderDebuggerDeviceBuffer* pCopy = m_vpModifiedTargetBuffers[i];
    for (std::size_t j = 0; j < i && pCopy != nullptr; ++j)
    {
        if (m_vpModifiedTargetBuffers[j] == pCopy)
        {
            return true;
        }
    }
    return false;
}

// Works in two passes: all snapshots are taken first, then the device copies are made from them. A
// failure returns with the vectors partly filled, and the caller cleans up through ReleaseSession.
bool CShaderDebuggerIL::CreateArgumentCopies()
{
    const ShaderUtils::ShaderType shaderType = GetShaderType();
    const unsigned int nArguments = m_pHost->GetNumDeviceBuffers(shaderType);
    m_vpOriginalTargetBuffers.assign(nArguments, nullptr);
    m_vpOriginalTargetBuffersData.assign(nArguments, nullptr);
    for (unsigned int i = 0; i < nArguments; ++i)
    {
        m_vpOriginalTargetBuffers[i] = m_pHost->GetDeviceBuffer(shaderType, i);
        if (!SD_CHECK_MSG(m_pHost, m_vpOriginalTargetBuffers[i] != nullptr, "pOriginalBuffer != NULL"))
        {
            return false;
        }
        // When sharing succeeds the entry is already filled, so no second snapshot of the same
        // object is read.
        if (!NeedsCopy(m_vpOriginalTargetBuffers[i]->GetBufferType()) || ShareEarlierSnapshot(i))
        {
            continue;
        }
        BufferWithOwnership* pSnapshot = new (std::nothrow) BufferWithOwnership;
        m_vpOriginalTargetBuffersData[i] = pSnapshot;
        if (pSnapshot == nullptr)
        {
            return false;
        }
        pSnapshot->m_pBufferData = m_vpOriginalTargetBuffers[i]->GetDataBuffer(nullptr);
        pSnapshot->m_hasOwnership = true;
    }

    m_vpModifiedTargetBuffers.assign(nArguments, nullptr);
    m_GlobalResultDirtyFlags.assign(nArguments, false);
    for (unsigned int i = 0; i < nArguments; ++i)
    {
        if (!SD_CHECK_MSG(m_pHost, m_vpOriginalTargetBuffers[i] != nullptr,
                          "m_vpOriginalTargetBuffers[i] != NULL"))
        {
            return false;
        }
        if (!NeedsCopy(m_vpOriginalTargetBuffers[i]->GetBufferType()))
        {
            continue;
        }
        // A snapshot or a copy that cannot be made refuses the session: binding the application's own buffer
        // instead would let the runs change the application's data.
        const BufferWithOwnership* pSnapshot = m_vpOriginalTargetBuffersData[i];
        if (!SD_CHECK_MSG(m_pHost, pSnapshot != nullptr, "m_vpOriginalTargetBuffersData[i] != NULL") ||
            !SD_CHECK_MSG(m_pHost, pSnapshot->m_pBufferData != nullptr,
                          "m_vpOriginalTargetBuffersData[i]->m_pBufferData != NULL") ||
            !CreateArgumentCopy(i))
        {
            SD_LOG(m_pHost, logERROR, "Cannot copy kernel argument %u.\n", i);
            return false;
        }
        m_GlobalResultDirtyFlags[i] = false;
    }
    return true;
}

// The caller must already have checked that the snapshot and its data are present, since both are
// dereferenced without a test.
bool CShaderDebuggerIL::CreateArgumentCopy(unsigned int i)
{
    const BufferWithOwnership& snapshot = *m_vpOriginalTargetBuffersData[i];
    if (!snapshot.m_hasOwnership)
    {
        // The owner of this shared snapshot is an earlier argument, whose copy exists already.
        for (unsigned int j = 0; j < i; ++j)
        {
            const BufferWithOwnership* pEarlier = m_vpOriginalTargetBuffersData[j];
            // Equal data pointers identify the shared snapshot. The first match is its owner,
            // because sharers always come after the owner and arguments are handled in ascending
            // order.
            if (pEarlier != nullptr && pEarlier->m_pBufferData == snapshot.m_pBufferData)
            {
                m_vpModifiedTargetBuffers[i] = m_vpModifiedTargetBuffers[j];
                break;
            }
        }
    }
    else
    {
        ShaderUtils::BufferDesc desc;
        if (m_pHost->GetDeviceBufferDesc(ShaderUtils::ST_Compute, int(i), desc))
        {
            m_vpModifiedTargetBuffers[i] = m_pHost->CreateDeviceBuffer(desc);
        }
    }
    if (m_vpModifiedTargetBuffers[i] == nullptr)
    {
        return false;
    }
    // The global result gets a buffer of its own, and keeps the snapshot's ownership where it is: refreshing
    // the result from the copy must not change the contents that every later run starts from.
    CShaderDebuggerResult* pResult = GetResult(m_GlobalResults, GetGlobalResultName(i));
    CShaderDebuggerBuffer* pView = new (std::nothrow) CShaderDebuggerBuffer(*snapshot.m_pBufferData);
    if (pResult == nullptr || pView == nullptr)
    {
        // The view has not been handed to a result yet, so it is freed here; if its own allocation
        // was what failed, deleting null has no effect.
        delete pView;
        return false;
    }
    pResult->UpdateDataType(ShaderUtils::DT_UInt32, COMP_All);
    pResult->UpdateResult(pView, nullptr, 0, 0, 0);
    return true;
}

ShaderUtils::BufferDesc CShaderDebuggerIL::CBDumpDesc()
{
    ShaderUtils::BufferDesc desc;
    desc.m_Type = ShaderUtils::BT_Buffer;
    desc.m_Format = ShaderUtils::BF_RGBA_32F;
    desc.m_Usage = ShaderUtils::BU_Results;
    desc.m_ShaderType = ShaderUtils::ST_Compute;
    // The results entry is appended directly after the kernel's own constant-buffer entries, so
    // its index equals their count. A kernel with 5 entries, numbered 0 to 4, gives index 5 and a
    // dump buffer 5 elements wide, one four-component element per entry.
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
    // CBDumpDesc reads the current shader without a null test, which is why the check above has to
    // come first.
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

// Tries every argument even after a failure, then tells the caller how far it got. If argument 0
// cannot be read back and no other copy changed, the answer is NothingWritten; if argument 1 is
// then written, it is Partial.
CShaderDebuggerIL::WriteBack CShaderDebuggerIL::WriteBackCopies()
{
    bool bOk = true;
    // A write that fails may have changed part of its buffer, so it counts as begun.
    bool bWriteBegun = false;
    for (std::size_t i = 0; i < m_vpModifiedTargetBuffers.size(); ++i)
    {
        // A shared copy is written through its first holder only, since all its holders pass the
        // same application object.
        if (m_vpModifiedTargetBuffers[i] == nullptr || SharesEarlierCopy(i))
        {
            continue;
        }
        std::unique_ptr<CShaderDebuggerBuffer> pFinal(m_vpModifiedTargetBuffers[i]->GetDataBuffer(nullptr));
        if (pFinal == nullptr)
        {
            SD_LOG(m_pHost, logERROR, "Cannot read back the copy of kernel argument %zu.\n", i);
            bOk = false;
            continue;
        }
        // A copy the kernel left as it found it is not written: another argument may pass the same object.
        const CShaderDebuggerBuffer& snapshot = *m_vpOriginalTargetBuffersData[i]->m_pBufferData;
        // The size comparison guards memcmp, which would otherwise read past the end of a shorter
        // snapshot.
        const bool bUnchanged = pFinal->GetSize() == snapshot.GetSize() &&
                                std::memcmp(pFinal->GetData(), snapshot.GetData(), pFinal->GetSize()) == 0;
        if (bUnchanged)
        {
            continue;
        }
        bWriteBegun = true;
        if (!m_vpOriginalTargetBuffers[i]->UpdateData(pFinal->GetData(), pFinal->GetSize()))
        {
            SD_LOG(m_pHost, logERROR, "Cannot write back kernel argument %zu.\n", i);
            bOk = false;
        }
    }
    if (bOk)
    {
        return WriteBack::Done;
    }
    return bWriteBegun ? WriteBack::Partial : WriteBack::NothingWritten;
}

// Any write-back must finish before the deletions, because it reads the copies, compares them with
// the snapshots and writes through the original wrappers.
void CShaderDebuggerIL::DeleteTargetBuffers(bool bUpdateOriginalBuffers)
{
    if (bUpdateOriginalBuffers)
    {
        WriteBackCopies();
    }
    // Only the engine's wrappers go: the application's memory objects stay.
    for (CShaderDebuggerDeviceBuffer* pOriginal : m_vpOriginalTargetBuffers)
    {
        delete pOriginal;
    }
    m_vpOriginalTargetBuffers.clear();
    for (BufferWithOwnership* pSnapshot : m_vpOriginalTargetBuffersData)
    {
        delete pSnapshot;
    }
    m_vpOriginalTargetBuffersData.clear();
    // From the last argument back, so that the earlier holders of a shared copy are still there to ask.
    for (std::size_t i = m_vpModifiedTargetBuffers.size(); i-- > 0;)
    {
        // With copies X, Y, X, index 2 is skipped, then Y and finally the X at index 0 are
        // deleted, so each goes once. Entries without a copy reach the delete as null, which is
        // harmless.
        if (!SharesEarlierCopy(i))
        {
            delete m_vpModifiedTargetBuffers[i];
        }
    }
    m_vpModifiedTargetBuffers.clear();
    m_pSwitchedTargetBuffers[SD_Results].reset();
    m_pSwitchedTargetBuffers[SD_ExecMask].reset();
    m_pLastExecMask.reset();
    m_nLastExecMaskActive = 0;
    m_pExecMaskReadBuffer.reset();
}

// Restores every copy to the contents the session started with. Each patched run executes the
// kernel again from its beginning, so it must see the original input.
bool CShaderDebuggerIL::RefillCopies()
{
    bool bOk = true;
    for (std::size_t i = 0; i < m_vpModifiedTargetBuffers.size(); ++i)
    {
        if (m_vpModifiedTargetBuffers[i] == nullptr || SharesEarlierCopy(i))
        {
            continue;
        }
        const BufferWithOwnership* pSnapshot = m_vpOriginalTargetBuffersData[i];
        if (pSnapshot == nullptr ||
            !SD_CHECK_MSG(m_pHost, pSnapshot->m_pBufferData != nullptr, "pOriginalBuffer != NULL"))
        {
            return false;
        }
        // A copy that is not refilled would start the run from an earlier run's stores.
        CShaderDebuggerBuffer& data = *pSnapshot->m_pBufferData;
        // The update stands before bOk in the expression so that it is still attempted after an
        // earlier failure, while one failure keeps the overall result false.
        bOk = m_vpModifiedTargetBuffers[i]->UpdateData(data.GetData(), data.GetSize()) && bOk;
    }
    return bOk;
}

// Binds the copy where one exists and the original wrapper otherwise, which applies to by-value
// and local arguments. Argument numbers stay those of the original kernel.
bool CShaderDebuggerIL::BindArguments()
{
    const ShaderUtils::ShaderType shaderType = GetShaderType();
    bool bOk = true;
    for (std::size_t i = 0; i < m_vpOriginalTargetBuffers.size(); ++i)
    {
        CShaderDebuggerDeviceBuffer* pBuffer = m_vpModifiedTargetBuffers[i] != nullptr
                                                   ? m_vpModifiedTargetBuffers[i]
                                                   : m_vpOriginalTargetBuffers[i];
        bOk = pBuffer != nullptr && m_pHost->SetDeviceBuffer(shaderType, unsigned(i), pBuffer) && bOk;
    }
    return bOk;
}

// Prepares the bindings for one patched run. The register selector is not set here;
// SetRegisterSelectorValue binds it separately in the slot after these two buffers.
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
    const std::size_t numberOfOriginalBuffersData = m_vpOriginalTargetBuffersData.size();
    const std::size_t numberOfModifiedBuffers = m_vpModifiedTargetBuffers.size();
    // RefillCopies uses a copy's index to look up its snapshot, so there must be at least as many
    // snapshot entries as copies.
    if (!SD_CHECK_MSG(m_pHost, numberOfOriginalBuffersData >= numberOfModifiedBuffers,
                      "numberOfOriginalBuffersData >= numberOfModifiedBuffers"))
    {
        return false;
    }
    // A work-item that returns before the stop writes no mask, and would keep the previous run's flag.
    const bool bCleared = m_pSwitchedTargetBuffers[SD_ExecMask]->Clear();
    const bool bRefilled = RefillCopies();
    const bool bBound = BindArguments();
    const unsigned int n = static_cast<unsigned int>(m_vpOriginalTargetBuffers.size());
    const ShaderUtils::ShaderType shaderType = GetShaderType();
    // The debugger's buffers follow the kernel's arguments: with 3 arguments in slots 0 to 2,
    // results go to slot 3 and the execution mask to slot 4. They are bound only if clearing,
    // refilling and argument binding all succeeded.
    return bCleared && bRefilled && bBound &&
           m_pHost->SetDeviceBuffer(shaderType, n, m_pSwitchedTargetBuffers[SD_Results].get()) &&
           m_pHost->SetDeviceBuffer(shaderType, n + 1, m_pSwitchedTargetBuffers[SD_ExecMask].get());
}

// Passes the selector as a 4-byte by-value argument, so the same patched kernel can be run for a
// different register without being rebuilt.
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
    const unsigned int n = static_cast<unsigned int>(m_vpOriginalTargetBuffers.size());
    // Results, mask and selector take slots n, n + 1 and n + 2, the same order as their entries in
    // the patched kernel's argument constant buffer. With 3 arguments the selector is in slot 5.
    return m_pHost->SetDeviceBuffer(GetShaderType(), n + 2, pValue.get());
}

// The dump kernel takes a single extra argument, in the slot where a patched kernel expects its
// results buffer. SwitchTargetBuffers therefore has to bind that slot again before a patched run.
bool CShaderDebuggerIL::BindCBDumpBuffer()
{
    if (!SD_CHECK_MSG(m_pHost, m_pCBBuffer != nullptr, "NULL != m_pCBBuffer"))
    {
        return false;
    }
    return m_pHost->SetDeviceBuffer(
        GetShaderType(), static_cast<unsigned int>(m_vpOriginalTargetBuffers.size()), m_pCBBuffer.get());
}

} // namespace NEB_ShaderDebugger
