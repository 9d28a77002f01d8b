// The kernel entry in ".debugil": a placeholder that a debug session patches into a call of the kernel's IL
// function, and turns back before the runtime builds the image.

#include "CLMetadata.h"
#include "CLMetadataEntry.h"
#include "ElfUtils.h"
#include "ElfUtilsInternal.h"
#include "KernelImageDump.h"
#include "ShaderDebuggerPerfMarker.h"

#include <algorithm>
#include <cctype>

namespace NEB_ElfUtils::Internal
{

namespace
{

bool HasUniqueId(const CCLMetadata& metadata)
{
    const std::vector<CCLMetadataEntry*>& entries = metadata.GetEntries();
    return std::any_of(entries.begin(), entries.end(),
                       [](const CCLMetadataEntry* p)
                       { return dynamic_cast<const CCLMetadataUniqueIdEntry*>(p) != nullptr; });
}

bool IsWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

} // namespace

std::string PatchedKernelEntry(unsigned int nFunctionNumber)
{
    return "call " + toString(nFunctionNumber);
}

std::size_t FindOccurrence(const std::string& text, const std::string& strFind, bool bWholeCall)
{
    for (std::size_t at = text.find(strFind); at != std::string::npos; at = text.find(strFind, at + 1))
    {
        const std::size_t end = at + strFind.size();
        const bool standsAlone = (at == 0 || !IsWordCharacter(text[at - 1])) &&
                                 (end == text.size() || !IsWordCharacter(text[end]));
        if (!bWholeCall || standsAlone)
        {
            return at;
        }
    }
    return std::string::npos;
}

bool GetKernelFunctionNumber(const std::string& strKernelName, const std::vector<char>& elfBinary,
                             unsigned int* pFunctionNumber)
{
    DumpKernelImage("orig.elf", elfBinary);
    const CElf elf(elfBinary);
    std::vector<char> bytes;
    if (!elf.good() || !GetDataForSymbol(KernelSymbolName(strKernelName, "metadata"), &elf, &bytes))
    {
        return false;
    }
    // The runtime ends the text with a NUL, which is no part of any entry.
    const std::string text(bytes.begin(), std::find(bytes.begin(), bytes.end(), '\0'));
    CCLMetadata metadata;
    if (!metadata.FromString(text) || !HasUniqueId(metadata))
    {
        return false;
    }
    if (pFunctionNumber != nullptr)
    {
        *pFunctionNumber = metadata.GetFunctionNumber();
    }
    return true;
}

bool FindAndReplaceInDebugIL(std::vector<char>& elfBinary, const std::string& strFind,
                             const std::string& strReplace, bool bWholeCall)
{
    DumpKernelImage("orig." + strFind + ".elf", elfBinary);
    const bool replaced =
        EditImage(elfBinary,
                  [&](CElf& elf)
                  {
                      CElfSection* pDebugIL = elf.GetSection(".debugil");
                      if (pDebugIL == nullptr)
                      {
                          return false;
                      }
                      std::string text(pDebugIL->GetData().begin(), pDebugIL->GetData().end());
                      const std::size_t at = FindOccurrence(text, strFind, bWholeCall);
                      if (at == std::string::npos)
                      {
                          return false;
                      }
                      text.replace(at, strFind.size(), strReplace);
                      return pDebugIL->SetData(text);
                  });
    if (replaced)
    {
        DumpKernelImage("entry." + strReplace + ".elf", elfBinary);
    }
    return replaced;
}

} // namespace NEB_ElfUtils::Internal

namespace NEB_ElfUtils
{
using namespace Internal;

bool PatchKernelEntry(const std::string& strKernelName, std::vector<char>& elfBinary)
{
    ShaderDebuggerPerfMarker marker("PatchKernelEntry", nullptr);
    unsigned int functionNumber = 0;
    return GetKernelFunctionNumber(strKernelName, elfBinary, &functionNumber) &&
           FindAndReplaceInDebugIL(elfBinary, KERNEL_ENTRY_PLACEHOLDER, PatchedKernelEntry(functionNumber),
                                   false);
}

bool UnpatchKernelEntry(const std::string& strKernelName, std::vector<char>& elfBinary)
{
    ShaderDebuggerPerfMarker marker("UnpatchKernelEntry", nullptr);
    unsigned int functionNumber = 0;
    return GetKernelFunctionNumber(strKernelName, elfBinary, &functionNumber) &&
           FindAndReplaceInDebugIL(elfBinary, PatchedKernelEntry(functionNumber), KERNEL_ENTRY_PLACEHOLDER,
                                   true);
}

} // namespace NEB_ElfUtils
