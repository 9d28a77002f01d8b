// Whole sections of a kernel image: reading them, replacing them, removing them.

#include "ElfUtils.h"
#include "ElfUtilsInternal.h"
#include "ShaderDebuggerPerfMarker.h"

#include <cstring>

namespace NEB_ElfUtils::Internal
{

bool GetDataFromSection(const std::string& strSectionName, const std::vector<char>& elfBinary,
                        std::vector<char>& data)
{
    const CElf elf(elfBinary);
    const CElfSection* pSection = elf.good() ? elf.GetSection(strSectionName) : nullptr;
    if (pSection == nullptr)
    {
        return false;
    }
    data = pSection->GetData();
    return true;
}

bool SetDataInSection(int type, CElf* pElf, const char* pData, std::size_t nSize,
                      const std::string& strDeviceName)
{
    std::string sectionName, kind;
    // Per-kernel sections are changed through their symbols only; replacing them whole would strand those.
    if (pElf == nullptr || !SectionOfType(type, sectionName, kind) ||
        (type != ST_DEBUG_IL && type != ST_BINARY_IL))
    {
        return false;
    }
    CElfSection* pSection = pElf->GetSection(sectionName);
    if (pSection == nullptr || pElf->GetSection(".symtab") == nullptr || pElf->GetSymbolTable() == nullptr ||
        (pData == nullptr && nSize != 0))
    {
        return false;
    }
    if (type == ST_DEBUG_IL)
    {
        return pSection->SetData(pData, nSize);
    }
    // The new tokens are disassembled into ".debugil", which is made like ".debugilbin" when the image has
    // none. A refused conversion changes nothing else, so the old tokens go back and the image is as it was.
    std::vector<char> oldTokens = pSection->GetData();
    pSection->SetData(pData, nSize);
    if (!AddILTextSection(pElf, "debugil", "debugilbin", false, strDeviceName))
    {
        pSection->GetMutableData().swap(oldTokens);
        return false;
    }
    return pElf->RemoveSection(sectionName);
}

} // namespace NEB_ElfUtils::Internal

namespace NEB_ElfUtils
{
using namespace Internal;

bool ExtractBinaryILFromElf(const std::vector<char>& elfBinary, std::vector<unsigned int>& vTokens)
{
    ShaderDebuggerPerfMarker marker("ExtractBinaryILFromElf", nullptr);
    std::vector<char> bytes;
    if (!GetDataFromSection(".debugilbin", elfBinary, bytes))
    {
        return false;
    }
    vTokens.assign(bytes.size() / sizeof(unsigned int), 0);
    if (!vTokens.empty())
    {
        std::memcpy(vTokens.data(), bytes.data(), vTokens.size() * sizeof(unsigned int));
    }
    return true;
}

bool RemoveElfSection(std::vector<char>& elfBinary, const std::string& strSectionName)
{
    ShaderDebuggerPerfMarker marker("RemoveElfSection", nullptr);
    // Only an image that cannot be read (or stored again) fails: an absent section leaves nothing to remove,
    // and the image's own tables, which it refuses to remove, stay.
    return EditImage(elfBinary,
                     [&](CElf& elf)
                     {
                         elf.RemoveSection(strSectionName);
                         return true;
                     });
}

bool InsertTextDebugILIntoElf(CElf* pElf, const std::string& strILText)
{
    ShaderDebuggerPerfMarker marker("InsertTextDebugILIntoElf", nullptr);
    return SetDataInSection(ST_DEBUG_IL, pElf, strILText.data(), strILText.size(), "");
}

bool InsertTextDebugILIntoElf(std::vector<char>& elfBinary, const std::string& strILText)
{
    return EditImage(elfBinary, [&](CElf& elf) { return InsertTextDebugILIntoElf(&elf, strILText); });
}

bool InsertBinaryILIntoElf(CElf* pElf, const unsigned int* pTokens, size_t nSizeInBytes,
                           const std::string& strDeviceName)
{
    ShaderDebuggerPerfMarker marker("InsertBinaryILIntoElf", nullptr);
    return SetDataInSection(ST_BINARY_IL, pElf, reinterpret_cast<const char*>(pTokens), nSizeInBytes,
                            strDeviceName);
}

bool InsertBinaryILIntoElf(std::vector<char>& elfBinary, const unsigned int* pTokens, size_t nSizeInBytes,
                           const std::string& strDeviceName)
{
    return EditImage(elfBinary, [&](CElf& elf)
                     { return InsertBinaryILIntoElf(&elf, pTokens, nSizeInBytes, strDeviceName); });
}

} // namespace NEB_ElfUtils
