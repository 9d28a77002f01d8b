// A kernel binary from outside, through every kernel-image operation that needs no compiler library: the
// kernel list, each kernel's metadata and extraction, the binary IL, entry patching and the edits of
// sections, symbols, metadata and IL text.
#include "FuzzTarget.h"

#include "ElfUtils.h"

#include <list>
#include <string>
#include <vector>

namespace
{

void TryKernel(const std::string& strKernel, const std::vector<char>& image)
{
    std::string strMetadata;
    NEB_ElfUtils::ExtractMetadataFromElf(image, strKernel, &strMetadata);
    std::vector<char> single;
    NEB_ElfUtils::ExtractKernelFromBinary(strKernel, image, &single);

    std::vector<char> patched = image;
    if (NEB_ElfUtils::PatchKernelEntry(strKernel, patched))
    {
        NEB_ElfUtils::UnpatchKernelEntry(strKernel, patched);
    }
    std::vector<char> edited = image;
    NEB_ElfUtils::InsertMetadataIntoElf(edited, strKernel, strMetadata + ";extra\n");
    NEB_ElfUtils::InsertTextNebILIntoElf(edited, strKernel, "il_cs_2_0\nend\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::vector<char> image(pData, pData + nSize);
    std::list<std::string> kernels;
    NEB_ElfUtils::ListAvailableMetadata(image, kernels);
    // A kernel named by no symbol takes the paths that find nothing.
    kernels.push_back("absent");
    for (const std::string& strKernel : kernels)
    {
        TryKernel(strKernel, image);
    }

    std::vector<unsigned int> tokens;
    NEB_ElfUtils::ExtractBinaryILFromElf(image, tokens);

    std::vector<char> edited = image;
    NEB_ElfUtils::InsertTextDebugILIntoElf(edited, "il_cs_2_0\nend\n");
    NEB_ElfUtils::RemoveElfSection(edited, ".text");
    NEB_ElfUtils::RemoveElfSymbol(edited, kernels.empty() ? "" : "__OpenCL_" + kernels.front() + "_header");
    return 0;
}
