// A kernel's metadata text from outside: parsed, asked every query, edited as a patched kernel's metadata is,
// and written back. A whole kernel description (from ARGSTART to ARGEND) that the system writes it must read
// again; a text that stops before ARGEND reads as far as it goes and is no description to write.
#include "FuzzTarget.h"

#include "CLMetadata.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CCLMetadata metadata;
    const bool bParsed = metadata.FromString(std::string(reinterpret_cast<const char*>(pData), nSize));
    const bool bFramed =
        bParsed && !metadata.GetEntries().empty() &&
        metadata.GetEntries().back()->GetEntryType() == CCLMetadataArgEndEntry::ClassEntryType;

    unsigned int nMajor = 0;
    unsigned int nMinor = 0;
    unsigned int nRevision = 0;
    metadata.GetVersion(&nMajor, &nMinor, &nRevision);
    metadata.GetDeviceName();
    metadata.GetFunctionName();
    metadata.GetFunctionNumber();
    metadata.Uses64BitABI();
    metadata.GetFunctionLabel();
    metadata.GetPrivateMemoryLocation();
    metadata.GetPrivateMemoryNumber();
    metadata.GetUavNumber();
    metadata.GetNextConstantBufferOffset();
    metadata.GetArgumentEntries();

    metadata.SetUavNumber(11);
    metadata.SetLDSLimit(0);
    metadata.AddFunctionLabel(metadata.GetFunctionNumber() + 1);
    const std::string strWritten = metadata.ToString();
    if (bFramed)
    {
        CCLMetadata again;
        if (!again.FromString(strWritten))
        {
            __builtin_trap();
        }
    }
    return 0;
}
