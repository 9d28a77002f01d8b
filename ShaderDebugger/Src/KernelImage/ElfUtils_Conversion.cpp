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
    const std::vector<char>& data = pSource->GetData();
    const bool convertedOk = bTextToBinary
                                 ? ConvertILTextToBinary(data.data(), data.size(), converted, strDeviceName)
                                 : ConvertILBinaryToText(data.data(), data.size(), converted, strDeviceName);
    if (!convertedOk)
    {
        return false;
    }
    const Elf64_Xword binding = ElfSymbolBinding(bUpdateSymbols ? sourceSymbol->symEntry.st_info : 0);
    const Elf64_Xword type = ElfSymbolType(bUpdateSymbols ? sourceSymbol->symEntry.st_info : 0);
    const unsigned char other = bUpdateSymbols ? sourceSymbol->symEntry.st_other : 0;

    CElfSection* pDestination = pElf->GetSection("." + strDestination);
    if (pDestination == nullptr)
    {
        pDestination = pElf->AddSection("." + strDestination, pSource->GetType(), pSource->GetFlags(),
                                        pSource->GetInfo(), pSource->GetAddrAlign(), pSource->GetEntrySize());
    }
    if (pDestination == nullptr)
    {
        return false;
    }
    pDestination->SetData(converted);
    if (!bUpdateSymbols)
    {
        return true;
    }

    const std::string name = KernelSymbolName(kernel, strDestination);
    const auto existing = pSymbols->GetSymbol(name);
    if (existing == pSymbols->SymbolsEnd())
    {
        return pSymbols->AddSymbol(name, static_cast<unsigned char>(binding),
                                   static_cast<unsigned char>(type), other, pDestination, 0,
                                   converted.size());
    }
    return pSymbols->SetInfo(existing, name, ElfSymbolBinding(existing->symEntry.st_info),
                             ElfSymbolType(existing->symEntry.st_info), existing->symEntry.st_other,
                             pDestination, 0, converted.size());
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
