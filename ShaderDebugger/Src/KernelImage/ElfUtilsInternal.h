#pragma once

// The kernel-image helpers that the ElfUtils and BifUtils files share. Not for use outside this folder.

#include "CElf/CElf.h"

#include <cstddef>
#include <string>
#include <vector>

namespace NEB_ElfUtils::Internal
{

extern const char* const KERNEL_SYMBOL_PREFIX;     // "__OpenCL_"
extern const char* const KERNEL_ENTRY_PLACEHOLDER; // ";$$$$$$$$$$"

// The placeholder's patched form: "call " and the kernel's function number in decimal.
std::string PatchedKernelEntry(unsigned int nFunctionNumber);

enum SectionType
{
    ST_METADATA = 0,
    ST_BINARY_IL = 1,
    ST_NEB_IL = 2,
    ST_DEBUG_IL = 3,
};

// The section name (".rodata") and the kind word ("metadata") of a section kind; false for another value.
bool SectionOfType(int type, std::string& strSectionName, std::string& strKindWord);

// "__OpenCL_" + kernel + "_" + kind.
std::string KernelSymbolName(const std::string& strKernelName, const std::string& strKind);
// The kernel name inside a symbol name of that kind; false when the name is not of that form.
bool KernelNameOfSymbol(const std::string& strSymbolName, const std::string& strKind,
                        std::string& strKernelName);

// Whether the symbol's bytes lie within its section's data, with value, size and their sum in 32 bits.
bool SymbolBytesWithin(const CElfSymbolTable::TableEntry& entry);

// Parses the bytes, lets `edit` change the image and stores it back into them; on any failure the bytes are
// left exactly as they were.
template <class Edit>
bool EditImage(std::vector<char>& elfBinary, Edit edit)
{
    CElf elf(elfBinary);
    if (!elf.good() || !edit(elf))
    {
        return false;
    }
    std::vector<char> stored;
    if (!elf.Store(&stored))
    {
        return false;
    }
    elfBinary.swap(stored);
    return true;
}

bool ProcessILText(std::string& strILText, bool removeFunctionWhitespace, bool removeDCL_WAVESIZE);
bool ConvertILTextToBinary(const char* pText, std::size_t nSize, std::vector<char>& binary,
                           const std::string& strDeviceName);
bool ConvertILBinaryToText(const char* pBinary, std::size_t nSize, std::vector<char>& text,
                           const std::string& strDeviceName);
bool AddSection(const std::string& strSource, const std::string& strDestination, CElf* pElf,
                bool bTextToBinary, bool bUpdateSymbols, const std::string& strDeviceName);

// The first occurrence of `strFind` in `text`; with `bWholeCall`, only one that is neither preceded nor
// followed by a word character, so that "call 12" is not found inside "call 123". npos when there is none.
std::size_t FindOccurrence(const std::string& text, const std::string& strFind, bool bWholeCall);

bool GetKernelFunctionNumber(const std::string& strKernelName, const std::vector<char>& elfBinary,
                             unsigned int* pFunctionNumber);
bool FindAndReplaceInDebugIL(std::vector<char>& elfBinary, const std::string& strFind,
                             const std::string& strReplace, bool bWholeCall);

bool ExtractKernelSymbolsFromSections(const std::string& strKernelName, const std::vector<std::string>& kinds,
                                      CElfSymbolTable* pSymbols);
bool RemoveFunctionMetadataSymbols(CElfSymbolTable* pSymbols);

bool GetDataFromSection(const std::string& strSectionName, const std::vector<char>& elfBinary,
                        std::vector<char>& data);
bool GetDataForSymbol(const std::string& strSymbolName, const CElf* pElf, std::vector<char>* pData);
bool GetDataForSymbol(const std::string& strSymbolName, const std::vector<char>& elfBinary,
                      std::vector<char>* pData);
bool SetDataInSection(int type, CElf* pElf, const char* pData, std::size_t nSize,
                      const std::string& strDeviceName);
bool SetDataForSymbol(const std::string& strSymbolName, CElf* pElf, const char* pData, std::size_t nSize);

std::string toString(unsigned int value);

} // namespace NEB_ElfUtils::Internal
