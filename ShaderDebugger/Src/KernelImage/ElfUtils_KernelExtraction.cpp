// Reducing a program's image to one kernel.

#include "ElfUtils.h"
#include "ElfUtilsInternal.h"
#include "KernelImageDump.h"
#include "ShaderDebuggerPerfMarker.h"

#include <map>

namespace NEB_ElfUtils::Internal
{

namespace
{

// Removes every kernel's symbol of that kind but `strKeep`'s (all of them for an empty `strKeep` and `bAll`).
void RemoveKernelSymbolsOfKind(CElfSymbolTable& symbols, const std::string& strKind,
                               const std::string& strKeep, bool bAll)
{
    symbols.RemoveSymbolsWhere(
        [&](const CElfSymbolTable::TableEntry& entry)
        {
            std::string kernel;
            return KernelNameOfSymbol(entry.symName, strKind, kernel) && (bAll || kernel != strKeep);
        });
}

} // namespace

bool ExtractKernelSymbolsFromSections(const std::string& strKernelName, const std::vector<std::string>& kinds,
                                      CElfSymbolTable* pSymbols)
{
    if (pSymbols == nullptr)
    {
        return false;
    }
    // The kept bytes are gathered from the sections' original data and put in place at the end.
    std::map<CElfSection*, std::vector<char>> packed;
    for (const std::string& kind : kinds)
    {
        const auto it = pSymbols->GetSymbol(KernelSymbolName(strKernelName, kind));
        if (it == pSymbols->SymbolsEnd() || !SymbolBytesWithin(*it))
        {
            return false;
        }
        std::vector<char>& bytes = packed[it->symSection];
        const std::vector<char>& original = it->symSection->GetData();
        const auto first = original.begin() + static_cast<std::ptrdiff_t>(it->symEntry.st_value);
        it->symEntry.st_value = bytes.size();
        bytes.insert(bytes.end(), first, first + static_cast<std::ptrdiff_t>(it->symEntry.st_size));
        RemoveKernelSymbolsOfKind(*pSymbols, kind, strKernelName, false);
    }
    for (auto& [pSection, bytes] : packed)
    {
        pSection->SetData(bytes);
    }
    return true;
}

bool RemoveFunctionMetadataSymbols(CElfSymbolTable* pSymbols)
{
    if (pSymbols != nullptr)
    {
        RemoveKernelSymbolsOfKind(*pSymbols, "fmetadata", "", true);
    }
    return true;
}

} // namespace NEB_ElfUtils::Internal

namespace NEB_ElfUtils
{
using namespace Internal;

bool ExtractKernelFromBinary(const std::string& strKernelName, const std::vector<char>& elfBinary,
                             std::vector<char>* pOutput)
{
    ShaderDebuggerPerfMarker marker("ExtractKernelFromBinary", nullptr);
    DumpKernelImage("orig.elf", elfBinary);
    CElf elf(elfBinary);
    if (pOutput == nullptr || !elf.good() || elf.GetSymbolTable() == nullptr ||
        !ExtractKernelSymbolsFromSections(strKernelName, {"metadata", "header", "nebil"},
                                          elf.GetSymbolTable()))
    {
        return false;
    }
    for (const char* name : {".text", ".llvmir"})
    {
        if (elf.GetSection(name) != nullptr && !elf.RemoveSection(name))
        {
            return false;
        }
    }
    RemoveFunctionMetadataSymbols(elf.GetSymbolTable());
    std::vector<char> stored;
    if (!elf.Store(&stored))
    {
        return false;
    }
    pOutput->swap(stored);
    DumpKernelImage("single.elf", *pOutput);
    return true;
}

} // namespace NEB_ElfUtils
