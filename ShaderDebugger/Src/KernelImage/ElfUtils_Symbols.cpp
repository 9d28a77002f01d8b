// Per-kernel symbols: their names, their bytes, and replacing those bytes in place.

#include "ElfUtils.h"
#include "ElfUtilsInternal.h"
#include "ShaderDebuggerPerfMarker.h"

#include <algorithm>
#include <cstdint>

namespace NEB_ElfUtils::Internal
{

namespace
{
// Values, sizes and their sums are 32-bit quantities in kernel images, whatever the ELF class.
constexpr std::uint64_t MAX_32BIT_VALUE = 0xFFFFFFFFu;

struct SectionKind
{
    int type;
    const char* section;
    const char* kind;
};
constexpr SectionKind SECTION_KINDS[] = {
    {ST_METADATA, ".rodata", "metadata"},
    {ST_BINARY_IL, ".debugilbin", "debugilbin"},
    {ST_NEB_IL, ".nebil", "nebil"},
    {ST_DEBUG_IL, ".debugil", "debugil"},
};
} // namespace

const char* const KERNEL_SYMBOL_PREFIX = "__OpenCL_";
const char* const KERNEL_ENTRY_PLACEHOLDER = ";$$$$$$$$$$";

bool SectionOfType(int type, std::string& strSectionName, std::string& strKindWord)
{
    for (const SectionKind& kind : SECTION_KINDS)
    {
        if (kind.type == type)
        {
            strSectionName = kind.section;
            strKindWord = kind.kind;
            return true;
        }
    }
    return false;
}

std::string KernelSymbolName(const std::string& strKernelName, const std::string& strKind)
{
    std::string name = KERNEL_SYMBOL_PREFIX;
    name += strKernelName;
    name += '_';
    name += strKind;
    return name;
}

bool KernelNameOfSymbol(const std::string& strSymbolName, const std::string& strKind,
                        std::string& strKernelName)
{
    const std::string prefix = KERNEL_SYMBOL_PREFIX;
    const std::string suffix = "_" + strKind;
    const bool framed =
        strSymbolName.size() >= prefix.size() + suffix.size() &&
        strSymbolName.compare(0, prefix.size(), prefix) == 0 &&
        strSymbolName.compare(strSymbolName.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (!framed)
    {
        return false;
    }
    strKernelName = strSymbolName.substr(prefix.size(), strSymbolName.size() - prefix.size() - suffix.size());
    return true;
}

bool SymbolBytesWithin(const CElfSymbolTable::TableEntry& entry)
{
    if (entry.symSection == nullptr)
    {
        return false;
    }
    const std::uint64_t value = entry.symEntry.st_value;
    const std::uint64_t size = entry.symEntry.st_size;
    const std::uint64_t available = entry.symSection->GetDataSize();
    return value <= MAX_32BIT_VALUE && size <= MAX_32BIT_VALUE && value + size <= MAX_32BIT_VALUE &&
           value <= available && size <= available - value;
}

bool GetDataForSymbol(const std::string& strSymbolName, const CElf* pElf, std::vector<char>* pData)
{
    const CElfSymbolTable* pSymbols = pElf ? pElf->GetSymbolTable() : nullptr;
    if (pSymbols == nullptr)
    {
        return false;
    }
    const auto it = pSymbols->GetSymbol(strSymbolName);
    if (it == pSymbols->SymbolsEnd() || !SymbolBytesWithin(*it))
    {
        return false;
    }
    if (pData != nullptr)
    {
        const std::vector<char>& bytes = it->symSection->GetData();
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(it->symEntry.st_value);
        pData->assign(first, first + static_cast<std::ptrdiff_t>(it->symEntry.st_size));
    }
    return true;
}

bool GetDataForSymbol(const std::string& strSymbolName, const std::vector<char>& elfBinary,
                      std::vector<char>* pData)
{
    const CElf elf(elfBinary);
    return elf.good() && GetDataForSymbol(strSymbolName, &elf, pData);
}

bool SetDataForSymbol(const std::string& strSymbolName, CElf* pElf, const char* pData, std::size_t nSize)
{
    CElfSymbolTable* pSymbols = pElf ? pElf->GetSymbolTable() : nullptr;
    if (pSymbols == nullptr || (pData == nullptr && nSize != 0))
    {
        return false;
    }
    const auto target = pSymbols->GetSymbol(strSymbolName);
    if (target == pSymbols->SymbolsEnd() || !SymbolBytesWithin(*target))
    {
        return false;
    }
    CElfSection* pSection = target->symSection;
    const std::uint64_t value = target->symEntry.st_value;
    const std::uint64_t oldEnd = value + target->symEntry.st_size;
    const std::int64_t change =
        static_cast<std::int64_t>(nSize) - static_cast<std::int64_t>(target->symEntry.st_size);
    const std::uint64_t newLength =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(pSection->GetDataSize()) + change);
    if (nSize > MAX_32BIT_VALUE || newLength > MAX_32BIT_VALUE)
    {
        return false;
    }

    const std::vector<char>& old = pSection->GetData();
    std::vector<char> data(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(value));
    data.insert(data.end(), pData, pData + nSize);
    data.insert(data.end(), old.begin() + static_cast<std::ptrdiff_t>(oldEnd), old.end());
    pSection->SetData(data);
    target->symEntry.st_size = nSize;

    // Modular arithmetic: a value from outside may be 2^63 or more, where a signed sum would overflow.
    const std::uint64_t move = static_cast<std::uint64_t>(change);
    for (auto it = pSymbols->SymbolsBegin(); it != pSymbols->SymbolsEnd(); ++it)
    {
        if (it != target && it->symSection == pSection && it->symEntry.st_value >= oldEnd)
        {
            it->symEntry.st_value += move;
        }
    }
    return true;
}

std::string toString(unsigned int value)
{
    return std::to_string(value);
}

} // namespace NEB_ElfUtils::Internal

namespace NEB_ElfUtils
{
using namespace Internal;

bool RemoveElfSymbol(std::vector<char>& elfBinary, const std::string& strSymbolName)
{
    ShaderDebuggerPerfMarker marker("RemoveElfSymbol", nullptr);
    return EditImage(elfBinary,
                     [&](CElf& elf)
                     {
                         if (CElfSymbolTable* pSymbols = elf.GetSymbolTable())
                         {
                             pSymbols->RemoveSymbol(strSymbolName);
                         }
                         return true;
                     });
}

bool ListAvailableMetadata(const std::vector<char>& elfBinary, std::list<std::string>& kernelNames)
{
    ShaderDebuggerPerfMarker marker("ListAvailableMetadata", nullptr);
    const CElf elf(elfBinary);
    const CElfSymbolTable* pSymbols = elf.good() ? elf.GetSymbolTable() : nullptr;
    if (pSymbols == nullptr)
    {
        return false;
    }
    for (auto it = pSymbols->SymbolsBegin(); it != pSymbols->SymbolsEnd(); ++it)
    {
        std::string kernel;
        if (KernelNameOfSymbol(it->symName, "metadata", kernel))
        {
            kernelNames.push_back(kernel);
        }
    }
    return true;
}

bool ExtractMetadataFromElf(const std::vector<char>& elfBinary, const std::string& strKernelName,
                            std::string* pMetadata)
{
    ShaderDebuggerPerfMarker marker("ExtractMetadataFromElf", nullptr);
    std::vector<char> bytes;
    if (pMetadata == nullptr ||
        !GetDataForSymbol(KernelSymbolName(strKernelName, "metadata"), elfBinary, &bytes))
    {
        return false;
    }
    const auto end = std::find(bytes.begin(), bytes.end(), '\0');
    pMetadata->assign(bytes.begin(), end);
    return true;
}

bool InsertMetadataIntoElf(CElf* pElf, const std::string& strKernelName, const std::string& strMetadata)
{
    ShaderDebuggerPerfMarker marker("InsertMetadataIntoElf", nullptr);
    return SetDataForSymbol(KernelSymbolName(strKernelName, "metadata"), pElf, strMetadata.data(),
                            strMetadata.size());
}

bool InsertMetadataIntoElf(std::vector<char>& elfBinary, const std::string& strKernelName,
                           const std::string& strMetadata)
{
    return EditImage(elfBinary,
                     [&](CElf& elf) { return InsertMetadataIntoElf(&elf, strKernelName, strMetadata); });
}

bool InsertTextNebILIntoElf(CElf* pElf, const std::string& strKernelName, const std::string& strILText)
{
    ShaderDebuggerPerfMarker marker("InsertTextNebILIntoElf", nullptr);
    return SetDataForSymbol(KernelSymbolName(strKernelName, "nebil"), pElf, strILText.data(),
                            strILText.size());
}

bool InsertTextNebILIntoElf(std::vector<char>& elfBinary, const std::string& strKernelName,
                            const std::string& strILText)
{
    return EditImage(elfBinary,
                     [&](CElf& elf) { return InsertTextNebILIntoElf(&elf, strKernelName, strILText); });
}

} // namespace NEB_ElfUtils
