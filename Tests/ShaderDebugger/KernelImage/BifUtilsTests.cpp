// The compiler-library utilities when there is no compiler library: every operation refuses, nothing is
// called, nothing crashes.

#include "BifUtils.h"
#include "LibraryDirectory.h"

#include <gtest/gtest.h>

namespace
{

TEST(BifUtils, WithoutACompilerLibraryEveryOperationRefusesAndLeavesItsOutputs)
{
    const LibraryDirectory nothingInstalled;
    // Another test of this process may have loaded a compiler library; give it back before going without one.
    BifUtils::ReleaseCompiler();
    BifUtils::m_pxcMod.UnloadModule();
    EXPECT_FALSE(BifUtils::PXCModuleSupported());
    EXPECT_FALSE(BifUtils::PXCModuleSupported()) << "and again, trying to load once more";

    uint32_t sentinel = 5;
    uint32_t* pTokens = &sentinel;
    size_t nTokens = 77;
    EXPECT_FALSE(BifUtils::ILTextToBinary("", "il_cs_2_0\nend\n", &pTokens, &nTokens));
    EXPECT_EQ(pTokens, &sentinel);
    EXPECT_EQ(nTokens, 77u);
    std::string text = "untouched";
    const uint32_t tokens[2] = {1, 2};
    EXPECT_FALSE(BifUtils::ILBinaryToText("", tokens, 2, &text));
    EXPECT_EQ(text, "untouched");

    const char image[] = "\x7f"
                         "ELF";
    BifUtils binary(image, sizeof image);
    std::string il;
    uint32_t id = 0;
    std::vector<pxcArgData> arguments;
    std::vector<uint32_t> extracted;
    void* pSaved = nullptr;
    size_t nSaved = 0;
    EXPECT_FALSE(binary.GetDebugIL(il));
    EXPECT_FALSE(binary.ReplaceDebugIL("x"));
    EXPECT_FALSE(binary.PatchKernelEntry("k"));
    EXPECT_FALSE(binary.UnpatchKernelEntry("k"));
    EXPECT_FALSE(binary.GetUniqueID("k", id));
    EXPECT_FALSE(binary.GetDeviceName("k", il));
    EXPECT_FALSE(binary.GetMetadataEntries("k", arguments));
    EXPECT_FALSE(binary.AddKernelArg("k", "a", true));
    EXPECT_FALSE(binary.ExtractBinaryILFromElf(extracted));
    EXPECT_FALSE(binary.InsertBinaryILIntoElf(tokens, 2));
    EXPECT_FALSE(binary.SaveToMem(&pSaved, &nSaved));
    EXPECT_TRUE(arguments.empty());
}

TEST(BifUtils, SectionNamesMapToTheLibrarysNumbers)
{
    const std::pair<const char*, pxcSections> cases[] = {
        {".debugil", PXC_SECTION_DEBUG_IL}, {".llvmir", PXC_SECTION_LLVMIR},   {".text", PXC_SECTION_TEXT},
        {".nebil", PXC_SECTION_IL},         {".debugilbin", PXC_SECTION_LAST}, {"", PXC_SECTION_LAST},
    };
    for (const auto& [name, id] : cases)
    {
        EXPECT_EQ(ToSectionID(name), id) << name;
    }
    EXPECT_EQ(ToSectionID(".debugil"), 12);
    EXPECT_EQ(ToSectionID(".debugilbin"), 35);
}

} // namespace
