// Moving IL between its text and binary forms inside a kernel image.

#include "ElfUtils.h"
#include "ElfUtilsInternal.h"
#include "KernelImageDump.h"
#include "ILTranslator.h"
#include "ShaderDebuggerPerfMarker.h"

#include <cstdint>

namespace NEB_ElfUtils::Internal
{

namespace
{

// The symbol of the first kernel that has one in the source section, and that kernel's name.
bool FindKernelSymbolOfKind(const CElfSymbolTable& symbols, const std::string& strKind,
                            CElfSymbolTable::const_SymbolIterator& found, std::string& strKernelName)
{
    for (auto it = symbols.SymbolsBegin(); it != symbols.SymbolsEnd(); ++it)
    {
        if (KernelNameOfSymbol(it->symName, strKind, strKernelName))
        {
            found = it;
            return true;
        }
    }
    return false;
}

} // namespace

bool ConvertILTextToBinary(const char* pText, std::size_t nSize, std::vector<char>& binary,
                           const std::string& strDeviceName)
{
    std::string text(pText, pText + nSize);
    const bool throughRuntime = nebIsAssemblingWithVOX();
    ProcessILText(text, !throughRuntime, throughRuntime);
    std::vector<uint8_t> assembled;
    if (!nebAssembleIL(text, &assembled, strDeviceName))
    {
        return false;
    }
    binary.assign(assembled.begin(), assembled.end());
    return true;
}

bool ConvertILBinaryToText(const char* pBinary, std::size_t nSize, std::vector<char>& text,
                           const std::string& strDeviceName)
{
    std::string disassembled;
    if (!nebDisassembleIL(pBinary, nSize, &disassembled, strDeviceName))
    {
        return false;
    }
    const bool throughRuntime = nebIsAssemblingWithVOX();
    ProcessILText(disassembled, !throughRuntime, throughRuntime);
    text.assign(disassembled.begin(), disassembled.end());
    return true;
}

namespace
{

bool ConvertSection(const CElfSection& source, bool bTextToBinary, const std::string& strDeviceName,
                    std::vector<char>& converted)
{
    const std::vector<char>& data = source.GetData();
    return bTextToBinary ? ConvertILTextToBinary(data.data(), data.size(), converted, strDeviceName)
                         : ConvertILBinaryToText(data.data(), data.size(), converted, strDeviceName);
}

// The destination section, made like the source when the image has none.
CElfSection* FindOrAddSection(CElf& elf, const std::string& strName, const CElfSection& likeSource)
{
    CElfSection* pSection = elf.GetSection(strName);
    if (pSection != nullptr)
    {
        return pSection;
    }
    return elf.AddSection(strName, likeSource.GetType(), likeSource.GetFlags(), likeSource.GetInfo(),
                          likeSource.GetAddrAlign(), likeSource.GetEntrySize());
}

// The kernel's symbol for the destination covers all of it. A new one takes the source symbol's binding, type
// and visibility; an existing one keeps its own.
bool UpdateKernelSymbol(CElfSymbolTable& symbols, const std::string& strName,
                        const CElfSymbolTable::TableEntry& source, CElfSection* pDestination,
                        std::size_t nSize)
{
    const auto existing = symbols.GetSymbol(strName);
    const Elf64_Sym& like = existing == symbols.SymbolsEnd() ? source.symEntry : existing->symEntry;
    const unsigned char binding = ElfSymbolBinding(like.st_info);
    const unsigned char type = ElfSymbolType(like.st_info);
    if (existing == symbols.SymbolsEnd())
    {
        return symbols.AddSymbol(strName, binding, type, like.st_other, pDestination, 0, nSize);
    }
    return symbols.SetInfo(existing, strName, binding, type, like.st_other, pDestination, 0, nSize);
}

} // namespace

bool AddSection(const std::string& strSource, const std::string& strDestination, CElf* pElf,
                bool bTextToBinary, bool bUpdateSymbols, const std::string& strDeviceName)
{
    const CElfSection* pSource = pElf ? pElf->GetSection("." + strSource) : nullptr;
    if (pSource == nullptr)
    {
        return false;
    }
    // Everything that can refuse is asked before the image changes.
    CElfSymbolTable* pSymbols = pElf->GetSymbolTable();
    CElfSymbolTable::const_SymbolIterator sourceSymbol;
    std::string kernel;
    if (bUpdateSymbols &&
        (pSymbols == nullptr || !FindKernelSymbolOfKind(*pSymbols, strSource, sourceSymbol, kernel)))
    {
        return false;
    }
    std::vector<char> converted;
    if (!ConvertSection(*pSource, bTextToBinary, strDeviceName, converted))
    {
        return false;
    }
    // A copy: adding a symbol may move the table's entries.
    const CElfSymbolTable::TableEntry source = bUpdateSymbols ? *sourceSymbol : CElfSymbolTable::TableEntry{};

    CElfSection* pDestination = FindOrAddSection(*pElf, "." + strDestination, *pSource);
    if (pDestination == nullptr)
    {
        return false;
    }
    pDestination->SetData(converted);
    return !bUpdateSymbols || UpdateKernelSymbol(*pSymbols, KernelSymbolName(kernel, strDestination), source,
                                                 pDestination, converted.size());
}

} // namespace NEB_ElfUtils::Internal

namespace NEB_ElfUtils
{
using namespace Internal;

bool AddILBinarySection(CElf* pElf, const std::string& strTextSection, const std::string& strBinarySection,
                        bool bUpdateSymbols, const std::string& strDeviceName)
{
    ShaderDebuggerPerfMarker marker("AddILBinarySection", nullptr);
    return AddSection(strTextSection, strBinarySection, pElf, true, bUpdateSymbols, strDeviceName);
}

bool AddILBinarySection(std::vector<char>& elfBinary, const std::string& strTextSection,
                        const std::string& strBinarySection, bool bUpdateSymbols,
                        const std::string& strDeviceName)
{
    const bool added = EditImage(elfBinary,
                                 [&](CElf& elf) {
                                     return AddILBinarySection(&elf, strTextSection, strBinarySection,
                                                               bUpdateSymbols, strDeviceName);
                                 });
    if (added)
    {
        DumpKernelImage("withbinary.elf", elfBinary);
    }
    return added;
}

bool AddILTextSection(CElf* pElf, const std::string& strTextSection, const std::string& strBinarySection,
                      bool bUpdateSymbols, const std::string& strDeviceName)
{
    ShaderDebuggerPerfMarker marker("AddILTextSection", nullptr);
    return AddSection(strBinarySection, strTextSection, pElf, false, bUpdateSymbols, strDeviceName);
}

} // namespace NEB_ElfUtils
