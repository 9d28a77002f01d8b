// Patched kernel images: the patched IL put into a copy of the kernel's ELF image with metadata that
// declares the debugger's three arguments.
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"

#include "CLMetadata.h"
#include "ElfUtils.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerMessages.h"
#include "ShaderDebuggerPerfMarker.h"

#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>

namespace NEB_ShaderDebugger
{

namespace
{
// Turns the token stream of a patched kernel into the binary that CreatePatchedShader hands out.
// PatchILTokens produces the tokens, StoreImage wraps them, and LogListing optionally disassembles
// them for the log. For a kernel that came as an ELF image, GetImageBase does the metadata work
// once and keeps the result in m_ImageBase, so later stops replace just the IL in a fresh copy.
// The finished bytes live in m_pPatchedShader, which the class owns and replaces on each
// successful call.
constexpr const char* RESULT_ARGUMENT = "__neb_debug_result";
constexpr const char* EXECMASK_ARGUMENT = "__neb_debug_execMask";
constexpr const char* SELECTOR_ARGUMENT = "__neb_debug_outputSelector";

// The newest revision is tested first because 100 also satisfies the test for 87. Revision 90 gets
// the R87 entry with its access type, and revision 86 the plain entry, which has no access type
// set.
std::unique_ptr<CCLMetadataPointerEntry> MakePointerEntry(unsigned int nRevision)
{
    if (nRevision >= 100)
    {
        auto pEntry = std::make_unique<CCLMetadataPointerEntryR100>();
        pEntry->SetAccessType(CCLMetadataPointerEntryR87::AT_READ_WRITE);
        pEntry->SetVolatileBit(false);
        pEntry->SetRestrictBit(false);
        return pEntry;
    }
    if (nRevision >= 87)
    {
        auto pEntry = std::make_unique<CCLMetadataPointerEntryR87>();
        pEntry->SetAccessType(CCLMetadataPointerEntryR87::AT_READ_WRITE);
        return pEntry;
    }
    return std::make_unique<CCLMetadataPointerEntry>();
}

bool AddPointer(CCLMetadata& metadata, unsigned int nRevision, const char* szName, const char* szType,
                unsigned int nUav, unsigned int nAlignment)
{
    std::unique_ptr<CCLMetadataPointerEntry> pEntry = MakePointerEntry(nRevision);
    pEntry->SetArgumentName(szName);
    pEntry->SetDataType(szType);
    pEntry->SetNumberOfElements(1);
    pEntry->SetConstantBufferNumber(1);
    // Asked for while this entry is not yet in the metadata, so each argument must be added before
    // the next one is built.
    pEntry->SetConstantBufferOffset(metadata.GetNextConstantBufferOffset());
    pEntry->SetMemoryType("uav");
    pEntry->SetBufferNumber(nUav);
    pEntry->SetDataTypeAlignment(nAlignment);
    // The entry is lent as a raw pointer while pEntry still owns it: on failure the early return
    // frees it, on success release() keeps it from being freed twice.
    if (!metadata.AddArgumentEntry(pEntry.get()))
    {
        return false;
    }
    // The metadata document owns the entry from here.
    static_cast<void>(pEntry.release());
    return true;
}
} // namespace

bool CShaderDebuggerShaderIL::PatchMetadataAppendOutputBuffers(CCLMetadata& metadata)
{
    // Outside the m_bVarnholm family the kernel's UAV number is brought to m_nRawUAVNum first, and
    // a failure here stops before any argument is added.
    if (!m_bVarnholm && metadata.GetUavNumber() != m_nRawUAVNum && !metadata.SetUavNumber(m_nRawUAVNum))
    {
        return false;
    }
    unsigned int nMajor = 0, nMinor = 0, nRevision = 0;
    if (!metadata.GetVersion(&nMajor, &nMinor, &nRevision))
    {
        return false;
    }
    // The result buffer goes first, then the exec mask. If the second fails, the first stays in
    // the metadata, so a caller must discard the object on false, as GetImageBase does with its
    // local one.
    return AddPointer(metadata, nRevision, RESULT_ARGUMENT, "float", GetResultsUAVNum(), 16) &&
           AddPointer(metadata, nRevision, EXECMASK_ARGUMENT, "i32", GetExecMaskUAVNum(), 4);
}

// The selector is a plain value, so unlike the two buffers it needs no UAV, memory type or
// revision-specific entry.
bool CShaderDebuggerShaderIL::PatchMetadataAppendValue(CCLMetadata& metadata)
{
    auto pSelector = std::make_unique<CCLMetadataValueEntry>();
    pSelector->SetArgumentName(SELECTOR_ARGUMENT);
    pSelector->SetDataType("i32");
    pSelector->SetNumberOfElements(1);
    pSelector->SetConstantBufferNumber(1);
    pSelector->SetConstantBufferOffset(metadata.GetNextConstantBufferOffset());
    if (!metadata.AddArgumentEntry(pSelector.get()))
    {
        return false;
    }
    // The metadata document owns the selector from here.
    static_cast<void>(pSelector.release());
    return true;
}

bool CShaderDebuggerShaderIL::PatchMetadata(CCLMetadata& metadata, std::string* pDest)
{
    ShaderDebuggerPerfMarker marker("PatchMetadata", nullptr);
    if (!PatchMetadataAppendOutputBuffers(metadata) || !PatchMetadataAppendValue(metadata))
    {
        return false;
    }
    // Serialised after all three arguments are in; on failure the destination text is left
    // untouched.
    if (pDest != nullptr)
    {
        *pDest = metadata.ToString();
    }
    return true;
}

// Returns a pointer into the cache, or null on failure. A failed build caches nothing, so the next
// call starts again from the original bytes.
const CShaderDebuggerShaderIL::ImageBase* CShaderDebuggerShaderIL::GetImageBase()
{
    std::optional<ImageBase>& cached = m_ImageBase;
    if (cached.has_value())
    {
        return &*cached;
    }
    const std::vector<char> image = ShaderDataBytes();
    const std::string strKernel = GetHost()->GetShaderFunctionName(GetShaderType());
    ImageBase base;
    // Edits go to this copy, while metadata is always read from the unmodified image.
    base.bytes = image;
    std::string strMetadata;
    CCLMetadata metadata;
    if (!NEB_ElfUtils::ExtractMetadataFromElf(image, strKernel, &strMetadata))
    {
        SD_LOG(GetHost(), logERROR, "Failed to get metadata from ELF");
        return nullptr;
    }
    if (!metadata.FromString(strMetadata))
    {
        return nullptr;
    }
    // Label 0 means that no macro was taken as the kernel body. The label must be added before
    // PatchMetadata, which writes out the text that goes into the image.
    if (m_OutlineMacroLabel != 0)
    {
        metadata.AddFunctionLabel(m_OutlineMacroLabel);
    }
    if (!PatchMetadata(metadata, &base.strMetadata))
    {
        SD_LOG(GetHost(), logERROR, "Failed to patch metadata");
        return nullptr;
    }
    if (!NEB_ElfUtils::InsertMetadataIntoElf(base.bytes, strKernel, base.strMetadata))
    {
        SD_LOG(GetHost(), logERROR, "Failed to insert metadata into ELF");
        return nullptr;
    }
    // The other kernels of the image are built with it: their local memory must not count.
    std::list<std::string> kernels;
    NEB_ElfUtils::ListAvailableMetadata(image, kernels);
    for (const std::string& strOther : kernels)
    {
        if (strOther == strKernel)
        {
            continue;
        }
        std::string strText;
        CCLMetadata other;
        // The chain stops at its first failing step. That costs a warning and not the patch, and
        // the loop goes on with the next kernel.
        const bool bDone = NEB_ElfUtils::ExtractMetadataFromElf(image, strOther, &strText) &&
                           other.FromString(strText) && other.SetLDSLimit(0) &&
                           NEB_ElfUtils::InsertMetadataIntoElf(base.bytes, strOther, other.ToString());
        if (!bDone)
        {
            SD_LOG(GetHost(), logWARNING, "Could not remove LDS declaration in metadata for kernel %s",
                   strOther.c_str());
        }
    }
    // Cached last, so a half-built base is never found by a later call.
    cached = std::move(base);
    return &*cached;
}

bool CShaderDebuggerShaderIL::StoreImage(const std::vector<IL>& vTokens)
{
    std::vector<char> result;
    if (!m_bKernelIsImage)
    {
        // Bare IL in, bare IL out.
        result.resize(vTokens.size() * sizeof(IL));
        std::memcpy(result.data(), vTokens.data(), result.size());
    }
    else
    {
        const ImageBase* pBase = GetImageBase();
        if (pBase == nullptr)
        {
            return false;
        }
        // A copy, because the cached base must stay without patched IL for the next stop.
        result = pBase->bytes;
        // The size is passed in bytes, hence the token count times sizeof(IL).
        if (!NEB_ElfUtils::InsertBinaryILIntoElf(result, vTokens.data(), vTokens.size() * sizeof(IL),
                                                 m_DeviceName))
        {
            SD_LOG(GetHost(), logERROR, "Failed to insert binary into ELF");
            return false;
        }
        SD_LOG_TEXT(GetHost(), logVERBOSE, EscapePercent(pBase->strMetadata));
    }
    // Allocated and filled before the old buffer is freed, so a failed allocation leaves the
    // previous shader and its size in place.
    IL* pNew = static_cast<IL*>(std::malloc(result.size()));
    if (pNew == nullptr)
    {
        return Refuse(ES_CanNotDebug_OutOfMemory, true);
    }
    std::memcpy(pNew, result.data(), result.size());
    SD_SAFE_FREE(m_pPatchedShader);
    m_pPatchedShader = pNew;
    m_nPatchedShaderSize = result.size();
    return true;
}

// The returned buffer remains owned by this object, and the next successful call frees it; callers
// must not free it or hold it across calls.
const CShaderDebuggerShaderIL::IL*
CShaderDebuggerShaderIL::CreatePatchedShader(const ProgramCounter& target,
                                             const std::vector<Register>& vTargetRegs)
{
    ShaderDebuggerPerfMarker marker("CreatePatchedShader", nullptr);
    // A null target is accepted when registers are given: the kernel then captures its inputs. A
    // real target without registers passes here but is refused in PatchIL.
    if (!SD_CHECK_MSG(GetHost(), target != g_PC_NULL || !vTargetRegs.empty(),
                      "nTargetInstruction != g_PC_NULL || !vTargetRegs.empty()") ||
        !IsShaderDebuggable(GetMode()) || GetHost() == nullptr)
    {
        return nullptr;
    }
    SD_LOG(GetHost(), logVERBOSE, "Patching shader to %u\n", target.m_nPos);
    std::vector<IL> vTokens;
    if (!PatchILTokens(target, vTargetRegs, vTokens))
    {
        SD_LOG(GetHost(), logERROR, "Failed to patch IL");
        return nullptr;
    }
    if (!StoreImage(vTokens))
    {
        return nullptr;
    }
    LogListing(vTokens);
    return m_pPatchedShader;
}

void CShaderDebuggerShaderIL::LogListing(const std::vector<IL>& vTokens)
{
    // Disassembly is skipped unless the logging level is above logTRACE, as this runs for every
    // patched kernel.
    if (GetHost()->GetLoggingLevel() > logTRACE)
    {
        ShaderDebuggerPerfMarker marker("CreatePatchedShader Logging bit", nullptr);
        std::string strText;
        // A failed disassembly is dropped silently, since the patched shader is already stored.
        if (GetHost()->DisassembleShader(vTokens.data(), vTokens.size() * sizeof(IL), strText))
        {
            SD_LOG_TEXT(GetHost(), logVERBOSE, EscapePercent(strText));
        }
    }
}

} // namespace NEB_ShaderDebugger
