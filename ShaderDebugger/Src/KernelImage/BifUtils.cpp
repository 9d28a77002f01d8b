#include "BifUtils.h"

#include "CompilerLog.h"
#include "ElfUtilsInternal.h"

#include <algorithm>
#include <cstring>

namespace
{

// Where the library keeps the IL that it converts, and the kinds it converts between.
constexpr pxcSections IL_SECTION = PXC_SECTION_INTERNAL;
const char* const IL_TEXT_SYMBOL = "__debugil_text";
const char* const IL_BINARY_SYMBOL = "__debugil_binary";
const char* const TARGET_ARCHITECTURE = "nebil";
const char* const NO_COMPILE_OPTIONS = "";
constexpr size_t TOKEN_BYTES = 4;
// The smallest symbol the conversions accept as a result.
constexpr size_t MIN_RESULT_BYTES = 4;

// Record sizes that releases of the library have known, after this build's own.
constexpr size_t FALLBACK_RECORD_SIZES[] = {128, 118, 120, 104};

struct SectionName
{
    const char* name;
    pxcSections id;
};
constexpr SectionName SECTION_NAMES[] = {
    {".debugil", PXC_SECTION_DEBUG_IL},
    {".llvmir", PXC_SECTION_LLVMIR},
    {".text", PXC_SECTION_TEXT},
    {".nebil", PXC_SECTION_IL},
};

// Finalises a container when it goes out of scope, so that every early return releases it.
class ScopedBinary
{
public:
    explicit ScopedBinary(pxcBinary* pBinary) : m_pBinary(pBinary) {}
    ~ScopedBinary()
    {
        if (m_pBinary != nullptr && BifUtils::m_pxcMod.BinaryFini != nullptr)
        {
            BifUtils::m_pxcMod.BinaryFini(m_pBinary);
        }
    }
    ScopedBinary(const ScopedBinary&) = delete;
    ScopedBinary& operator=(const ScopedBinary&) = delete;
    pxcBinary* get() const { return m_pBinary; }

private:
    pxcBinary* m_pBinary;
};

std::string TextUpToNul(const void* pData, size_t nSize)
{
    const char* pText = static_cast<const char*>(pData);
    return std::string(pText, std::find(pText, pText + nSize, '\0'));
}

} // namespace

// A container for the device, empty; null when the library is not loaded or refuses.
pxcBinary* BifUtils::NewBinaryForDevice(const std::string& strDeviceName, pxcCompiler* pCompiler)
{
    PXCModule& mod = m_pxcMod;
    if (pCompiler == nullptr || mod.GetTargetInfo == nullptr)
    {
        return nullptr;
    }
    pxc_error error = PXC_SUCCESS;
    const pxcTargetInfo target = mod.GetTargetInfo(TARGET_ARCHITECTURE, strDeviceName.c_str(), &error);
    if (error != PXC_SUCCESS)
    {
        return nullptr;
    }
    pxcBinary* pBinary = Wrapper_pxcBinaryInit(&target, nullptr, &error);
    return error == PXC_SUCCESS ? pBinary : nullptr;
}

// Puts `source` into a fresh container as `sourceSymbol`, compiles it to the other kind and gives the
// resulting symbol's bytes; false at the first step the library refuses.
bool BifUtils::Convert(const std::string& strDeviceName, const void* pSource, size_t nSourceSize,
                       pxcType sourceKind, const char* sourceSymbol, pxcType targetKind,
                       const char* targetSymbol, std::vector<char>& result)
{
    InitCompiler();
    PXCModule& mod = m_pxcMod;
    if (!mod.IsLoaded() || mod.InsertSymbol == nullptr || mod.Compile == nullptr ||
        mod.ExtractSymbol == nullptr || mod.BinaryFini == nullptr)
    {
        return false;
    }
    pxcCompiler* pCompiler = ms_pCom;
    ScopedBinary binary(NewBinaryForDevice(strDeviceName, pCompiler));
    if (binary.get() == nullptr ||
        mod.InsertSymbol(pCompiler, binary.get(), pSource, nSourceSize, IL_SECTION, sourceSymbol) !=
            PXC_SUCCESS ||
        mod.Compile(pCompiler, binary.get(), NO_COMPILE_OPTIONS, sourceKind, targetKind,
                    CompilerLogFunction()) != PXC_SUCCESS)
    {
        return false;
    }
    size_t nSize = 0;
    pxc_error error = PXC_SUCCESS;
    const void* pResult =
        mod.ExtractSymbol(pCompiler, binary.get(), &nSize, IL_SECTION, targetSymbol, &error);
    if (error != PXC_SUCCESS || pResult == nullptr || nSize < MIN_RESULT_BYTES)
    {
        return false;
    }
    // The bytes belong to the container, which is finalised on return.
    const char* pBytes = static_cast<const char*>(pResult);
    result.assign(pBytes, pBytes + nSize);
    return true;
}

PXCModule BifUtils::m_pxcMod;
pxcCompiler* BifUtils::ms_pCom = nullptr;

pxcSections ToSectionID(const std::string& strSectionName)
{
    for (const SectionName& section : SECTION_NAMES)
    {
        if (strSectionName == section.name)
        {
            return section.id;
        }
    }
    return PXC_SECTION_LAST;
}

void BifUtils::InitCompiler()
{
    if (ms_pCom != nullptr)
    {
        return;
    }
    if (!m_pxcMod.IsLoaded())
    {
        m_pxcMod.LoadModule(PXCModule::s_DefaultModuleName);
    }
    if (m_pxcMod.CompilerInit != nullptr)
    {
        ms_pCom = m_pxcMod.CompilerInit(nullptr, nullptr);
    }
}

void BifUtils::ReleaseCompiler()
{
    if (ms_pCom == nullptr)
    {
        return;
    }
    if (!m_pxcMod.IsLoaded())
    {
        m_pxcMod.LoadModule(PXCModule::s_DefaultModuleName);
    }
    if (m_pxcMod.CompilerFini != nullptr)
    {
        m_pxcMod.CompilerFini(ms_pCom);
    }
    ms_pCom = nullptr;
}

bool BifUtils::PXCModuleSupported()
{
    if (!m_pxcMod.IsLoaded())
    {
        m_pxcMod.LoadModule(PXCModule::s_DefaultModuleName);
    }
    return m_pxcMod.IsLoaded();
}

pxcBinary* BifUtils::Wrapper_pxcBinaryInit(const pxcTargetInfo* pTarget, const pxcBinaryOptions* pOptions,
                                           pxc_error* pError)
{
    pxc_error error = PXC_SUCCESS;
    pxc_error* pErrorOut = pError != nullptr ? pError : &error;
    if (m_pxcMod.BinaryInit == nullptr)
    {
        *pErrorOut = PXC_ERROR;
        return nullptr;
    }
    pxcBinary* pBinary = m_pxcMod.BinaryInit(sizeof(pxcBinary), pTarget, pOptions, pErrorOut);
    for (size_t size : FALLBACK_RECORD_SIZES)
    {
        if (*pErrorOut != PXC_OUT_OF_MEMORY)
        {
            break;
        }
        pBinary = m_pxcMod.BinaryInit(size, pTarget, pOptions, pErrorOut);
    }
    return pBinary;
}

bool BifUtils::ILTextToBinary(const std::string& strDeviceName, const std::string& strILText,
                              uint32_t** ppTokens, size_t* pnTokens)
{
    std::vector<char> binary;
    if (ppTokens == nullptr || pnTokens == nullptr ||
        !Convert(strDeviceName, strILText.data(), strILText.size(), PXC_TYPE_IL_TEXT, IL_TEXT_SYMBOL,
                 PXC_TYPE_IL_BINARY, IL_BINARY_SYMBOL, binary))
    {
        return false;
    }
    const size_t count = binary.size() / TOKEN_BYTES;
    auto* pTokens = new uint32_t[count];
    std::memcpy(pTokens, binary.data(), count * TOKEN_BYTES);
    *ppTokens = pTokens;
    *pnTokens = count;
    return true;
}

bool BifUtils::ILBinaryToText(const std::string& strDeviceName, const uint32_t* pTokens, size_t nTokens,
                              std::string* pstrILText)
{
    std::vector<char> text;
    if (pstrILText == nullptr || (pTokens == nullptr && nTokens != 0) ||
        !Convert(strDeviceName, pTokens, nTokens * TOKEN_BYTES, PXC_TYPE_IL_BINARY, IL_BINARY_SYMBOL,
                 PXC_TYPE_IL_TEXT, IL_TEXT_SYMBOL, text))
    {
        return false;
    }
    *pstrILText = TextUpToNul(text.data(), text.size());
    return true;
}

BifUtils::BifUtils(const void* pData, size_t nSize)
{
    InitCompiler();
    if (m_pxcMod.IsLoaded() && m_pxcMod.ReadFromMem != nullptr && pData != nullptr)
    {
        pxc_error error = PXC_SUCCESS;
        pxcBinary* pBinary = m_pxcMod.ReadFromMem(pData, nSize, &error);
        m_pBin = error == PXC_SUCCESS ? pBinary : nullptr;
    }
}

BifUtils::BifUtils(const std::string& strFileName)
{
    InitCompiler();
    if (m_pxcMod.IsLoaded() && m_pxcMod.ReadFromFile != nullptr)
    {
        pxc_error error = PXC_SUCCESS;
        pxcBinary* pBinary = m_pxcMod.ReadFromFile(strFileName.c_str(), &error);
        m_pBin = error == PXC_SUCCESS ? pBinary : nullptr;
    }
}

BifUtils::~BifUtils()
{
    if (m_pBin != nullptr && m_pxcMod.IsLoaded() && m_pxcMod.BinaryFini != nullptr)
    {
        m_pxcMod.BinaryFini(m_pBin);
    }
}

bool BifUtils::Usable() const
{
    return ms_pCom != nullptr && m_pBin != nullptr && m_pxcMod.IsLoaded();
}

bool BifUtils::GetDebugIL(std::string& strDebugIL) const
{
    if (!Usable() || m_pxcMod.ExtractSymbol == nullptr)
    {
        return false;
    }
    size_t nSize = 0;
    pxc_error error = PXC_SUCCESS;
    const void* pText = m_pxcMod.ExtractSymbol(ms_pCom, m_pBin, &nSize, IL_SECTION, IL_TEXT_SYMBOL, &error);
    if (error != PXC_SUCCESS || pText == nullptr || nSize < MIN_RESULT_BYTES)
    {
        return false;
    }
    strDebugIL = TextUpToNul(pText, nSize);
    return true;
}

bool BifUtils::ReplaceDebugIL(const std::string& strDebugIL)
{
    return Usable() && m_pxcMod.InsertSymbol != nullptr &&
           m_pxcMod.InsertSymbol(ms_pCom, m_pBin, strDebugIL.data(), strDebugIL.size(), IL_SECTION,
                                 IL_TEXT_SYMBOL) == PXC_SUCCESS;
}

bool BifUtils::FindAndReplaceInDebugIL(const std::string& strFind, const std::string& strReplace)
{
    return FindAndReplace(strFind, strReplace, false);
}

bool BifUtils::FindAndReplace(const std::string& strFind, const std::string& strReplace, bool bWholeCall)
{
    std::string text;
    if (!GetDebugIL(text))
    {
        return false;
    }
    const size_t at = NEB_ElfUtils::Internal::FindOccurrence(text, strFind, bWholeCall);
    if (at == std::string::npos)
    {
        return false;
    }
    text.replace(at, strFind.size(), strReplace);
    return ReplaceDebugIL(text);
}

bool BifUtils::QuerySize(pxcQueryType query, const std::string& strKernelName, size_t& nSize) const
{
    nSize = 0;
    return Usable() && m_pxcMod.QueryInfo != nullptr &&
           m_pxcMod.QueryInfo(ms_pCom, m_pBin, query, strKernelName.c_str(), nullptr, &nSize) == PXC_SUCCESS;
}

bool BifUtils::GetUniqueID(const std::string& strKernelName, uint32_t& nUniqueId) const
{
    size_t nSize = 0;
    if (!QuerySize(PXC_QUERY_FUNCTION_NUMBER, strKernelName, nSize) || nSize != sizeof(uint32_t))
    {
        return false;
    }
    uint32_t value = 0;
    if (m_pxcMod.QueryInfo(ms_pCom, m_pBin, PXC_QUERY_FUNCTION_NUMBER, strKernelName.c_str(), &value,
                           &nSize) != PXC_SUCCESS)
    {
        return false;
    }
    nUniqueId = value;
    return true;
}

bool BifUtils::PatchKernelEntry(const std::string& strKernelName)
{
    uint32_t number = 0;
    return GetUniqueID(strKernelName, number) &&
           FindAndReplaceInDebugIL(NEB_ElfUtils::Internal::KERNEL_ENTRY_PLACEHOLDER,
                                   NEB_ElfUtils::Internal::PatchedKernelEntry(number));
}

bool BifUtils::UnpatchKernelEntry(const std::string& strKernelName)
{
    // The first "call " followed by the kernel's number, that number whole: "call 12" at the start of a call
    // of function 123 is another function's call, and turning it into the placeholder would break that call.
    uint32_t number = 0;
    return GetUniqueID(strKernelName, number) &&
           FindAndReplace(NEB_ElfUtils::Internal::PatchedKernelEntry(number),
                          NEB_ElfUtils::Internal::KERNEL_ENTRY_PLACEHOLDER, true);
}

bool BifUtils::GetDeviceName(const std::string& strKernelName, std::string& strDeviceName) const
{
    size_t nSize = 0;
    if (!QuerySize(PXC_QUERY_DEVICE_NAME, strKernelName, nSize))
    {
        return false;
    }
    std::vector<char> name(nSize + 1, '\0');
    if (m_pxcMod.QueryInfo(ms_pCom, m_pBin, PXC_QUERY_DEVICE_NAME, strKernelName.c_str(), name.data(),
                           &nSize) != PXC_SUCCESS)
    {
        return false;
    }
    name.back() = '\0';
    strDeviceName = name.data();
    return true;
}

bool BifUtils::GetMetadataEntries(const std::string& strKernelName, std::vector<pxcArgData>& entries)
{
    size_t nSize = 0;
    if (!QuerySize(PXC_QUERY_ARGUMENTS, strKernelName, nSize))
    {
        return false;
    }
    m_pArgList.assign(nSize, '\0');
    if (m_pxcMod.QueryInfo(ms_pCom, m_pBin, PXC_QUERY_ARGUMENTS, strKernelName.c_str(), m_pArgList.data(),
                           &nSize) != PXC_SUCCESS)
    {
        m_pArgList.clear();
        return false;
    }
    // A list that lacks its end record stops at the end of the answer rather than reading past it.
    for (size_t offset = 0; offset + sizeof(pxcArgData) <= m_pArgList.size(); offset += sizeof(pxcArgData))
    {
        pxcArgData record;
        std::memcpy(&record, m_pArgList.data() + offset, sizeof(record));
        if (record.struct_size == 0)
        {
            break;
        }
        entries.push_back(record);
    }
    return true;
}

bool BifUtils::AddKernelArg(const std::string& strKernelName, const std::string& strArgName, bool bByValue)
{
    return Usable() && m_pxcMod.DbgAddArgument != nullptr &&
           m_pxcMod.DbgAddArgument(ms_pCom, m_pBin, strKernelName.c_str(), strArgName.c_str(), bByValue) ==
               PXC_SUCCESS;
}

bool BifUtils::ExtractBinaryILFromElf(std::vector<uint32_t>& vTokens)
{
    if (!Usable() || m_pxcMod.Compile == nullptr || m_pxcMod.ExtractSymbol == nullptr ||
        m_pxcMod.Compile(ms_pCom, m_pBin, NO_COMPILE_OPTIONS, PXC_TYPE_IL_TEXT, PXC_TYPE_IL_BINARY,
                         CompilerLogFunction()) != PXC_SUCCESS)
    {
        return false;
    }
    size_t nSize = 0;
    pxc_error error = PXC_SUCCESS;
    const void* pBytes =
        m_pxcMod.ExtractSymbol(ms_pCom, m_pBin, &nSize, IL_SECTION, IL_BINARY_SYMBOL, &error);
    if (error != PXC_SUCCESS || (pBytes == nullptr && nSize != 0))
    {
        return false;
    }
    vTokens.assign(nSize / TOKEN_BYTES, 0);
    if (!vTokens.empty())
    {
        std::memcpy(vTokens.data(), pBytes, vTokens.size() * TOKEN_BYTES);
    }
    return true;
}

bool BifUtils::InsertBinaryILIntoElf(const uint32_t* pTokens, size_t nTokens)
{
    if (!Usable() || m_pxcMod.RemoveSymbol == nullptr || m_pxcMod.InsertSymbol == nullptr ||
        m_pxcMod.Compile == nullptr || (pTokens == nullptr && nTokens != 0))
    {
        return false;
    }
    return m_pxcMod.RemoveSymbol(ms_pCom, m_pBin, IL_SECTION, IL_TEXT_SYMBOL) == PXC_SUCCESS &&
           m_pxcMod.InsertSymbol(ms_pCom, m_pBin, pTokens, nTokens * TOKEN_BYTES, IL_SECTION,
                                 IL_BINARY_SYMBOL) == PXC_SUCCESS &&
           m_pxcMod.Compile(ms_pCom, m_pBin, NO_COMPILE_OPTIONS, PXC_TYPE_IL_BINARY, PXC_TYPE_IL_TEXT,
                            CompilerLogFunction()) == PXC_SUCCESS &&
           m_pxcMod.RemoveSymbol(ms_pCom, m_pBin, IL_SECTION, IL_BINARY_SYMBOL) == PXC_SUCCESS;
}

bool BifUtils::SaveToMem(void** ppData, size_t* pnSize)
{
    return Usable() && ppData != nullptr && pnSize != nullptr && m_pxcMod.WriteToMem != nullptr &&
           m_pxcMod.WriteToMem(m_pBin, ppData, pnSize) == PXC_SUCCESS;
}
