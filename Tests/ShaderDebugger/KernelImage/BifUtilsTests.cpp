// The compiler-library utilities without a compiler library, where every operation refuses and nothing
// crashes, and with the stand-in's.

#include "BifUtils.h"
#include "CElf/CElf.h"
#include "KernelImageFixture.h"
#include "DynamicLibraryModule/DynamicLibraryModule.h"
#include "LibraryDirectory.h"

#include <gtest/gtest.h>

#include <cstring>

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

namespace
{

// The three-kernel image with the stand-in compiler library under the name it is loaded by, which holds
// the binary for the instance operations.
class HeldByTheCompilerLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUILLON_REQUIRE_ELF_TOOLS();
        m_Libraries.Place(QUILLON_STANDIN_COMPILER, PXCModule::s_DefaultModuleName);
        ASSERT_TRUE(BifUtils::PXCModuleSupported());
        ASSERT_FALSE(KernelImageFixture::Image(true).empty());
    }

    const LibraryDirectory m_Libraries;
};

TEST_F(HeldByTheCompilerLibrary, AKernelBinaryIsEditedAndQueried)
{
    const std::vector<char>& image = KernelImageFixture::Image(true);

    BifUtils binary(image.data(), image.size());
    std::string il;
    ASSERT_TRUE(binary.GetDebugIL(il));
    EXPECT_EQ(il, KernelImageFixture::DEBUG_IL);
    uint32_t id = 0;
    ASSERT_TRUE(binary.GetUniqueID("beta", id));
    EXPECT_EQ(id, 123u);
    std::string device;
    ASSERT_TRUE(binary.GetDeviceName("alpha", device));
    EXPECT_EQ(device, "varnholm");
    std::vector<pxcArgData> arguments;
    ASSERT_TRUE(binary.GetMetadataEntries("alpha", arguments));
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_STREQ(arguments[0].arg_name, "n");

    const std::string placeholder = ";$$$$$$$$$$";
    std::string patched = KernelImageFixture::DEBUG_IL;
    patched.replace(patched.find(placeholder), placeholder.size(), "call 12");
    ASSERT_TRUE(binary.PatchKernelEntry("alpha"));
    ASSERT_TRUE(binary.GetDebugIL(il));
    EXPECT_EQ(il, patched);
    EXPECT_FALSE(binary.PatchKernelEntry("gamma")) << "no placeholder left";
    ASSERT_TRUE(binary.UnpatchKernelEntry("alpha"));
    ASSERT_TRUE(binary.GetDebugIL(il));
    EXPECT_EQ(il, KernelImageFixture::DEBUG_IL) << "the call of 123 before it stays";
    EXPECT_FALSE(binary.UnpatchKernelEntry("alpha"));
    EXPECT_FALSE(binary.GetUniqueID("delta", id));

    std::vector<uint32_t> tokens;
    ASSERT_TRUE(binary.ExtractBinaryILFromElf(tokens));
    ASSERT_FALSE(tokens.empty());
    ASSERT_TRUE(binary.InsertBinaryILIntoElf(tokens.data(), tokens.size()));
    ASSERT_TRUE(binary.GetDebugIL(il));
    std::vector<uint32_t> again;
    ASSERT_TRUE(binary.ExtractBinaryILFromElf(again));
    EXPECT_EQ(again, tokens);
}

TEST_F(HeldByTheCompilerLibrary, ABinaryIsSavedAsAnImage)
{
    const std::vector<char>& image = KernelImageFixture::Image(true);

    BifUtils binary(image.data(), image.size());
    ASSERT_TRUE(binary.PatchKernelEntry("gamma"));
    void* pSaved = nullptr;
    size_t nSaved = 0;
    ASSERT_TRUE(binary.SaveToMem(&pSaved, &nSaved));
    const auto* pBytes = static_cast<const char*>(pSaved);
    const std::vector<char> saved(pBytes, pBytes + nSaved);
    EXPECT_TRUE(CElf(saved).good());
    std::string il(KernelImageFixture::DEBUG_IL);
    il.replace(il.find(";$$$$$$$$$$"), 11, "call 3");
    EXPECT_EQ(KernelImageFixture::Text(ElfToolFixtures::SectionBytes(saved, ".debugil")), il);
}

} // namespace

namespace
{

struct Negotiation
{
    const char* what;
    const char* library;
    int expectedInits;
    size_t lastRecordSize;
    bool converts;
};

// Each library accepts one record size or none, and yields 10 bytes for any conversion.
TEST(BifUtils, TheRecordSizeIsOfferedInOrderAndTheResultIsCutToWholeTokens)
{
    const Negotiation cases[] = {
        {"accepts the second size", QUILLON_COMPILERACCEPTING128, 2, 128, true},
        {"accepts none of the five", QUILLON_COMPILERACCEPTINGNONE, 5, 104, false},
        {"cannot compile", QUILLON_COMPILERWITHOUTCOMPILE, 0, 0, false},
    };
    for (const Negotiation& c : cases)
    {
        BifUtils::ReleaseCompiler();
        BifUtils::m_pxcMod.UnloadModule();
        const LibraryDirectory libraries;
        libraries.Place(c.library, PXCModule::s_DefaultModuleName);

        uint32_t* pTokens = nullptr;
        size_t nTokens = 0;
        const bool converted = BifUtils::ILTextToBinary("", "il_cs_2_0\nend\n", &pTokens, &nTokens);
        EXPECT_EQ(converted, c.converts) << c.what;
        if (converted)
        {
            ASSERT_EQ(nTokens, 2u) << c.what;
            EXPECT_EQ(std::memcmp(pTokens, "01234567", 8), 0) << c.what;
            delete[] pTokens;
        }
        const DynamicLibraryModule probe(libraries.PathOf(PXCModule::s_DefaultModuleName));
        const auto inits = reinterpret_cast<int (*)()>(probe.GetProcAddress("fixtureBinaryInits"));
        const auto lastSize = reinterpret_cast<size_t (*)()>(probe.GetProcAddress("fixtureLastRecordSize"));
        ASSERT_NE(inits, nullptr);
        ASSERT_NE(lastSize, nullptr);
        EXPECT_EQ(inits(), c.expectedInits) << c.what;
        EXPECT_EQ(lastSize(), c.lastRecordSize) << c.what;
    }
    BifUtils::ReleaseCompiler();
    BifUtils::m_pxcMod.UnloadModule();
}

TEST(BifUtils, AnArgumentListWithoutItsEndRecordStopsAtTheAnswersEnd)
{
    BifUtils::ReleaseCompiler();
    BifUtils::m_pxcMod.UnloadModule();
    {
        const LibraryDirectory libraries;
        libraries.Place(QUILLON_COMPILERACCEPTING128, PXCModule::s_DefaultModuleName);
        const char bytes[4] = {'B', 'I', 'F', 0};
        BifUtils binary(bytes, sizeof bytes);
        std::vector<pxcArgData> arguments;
        ASSERT_TRUE(binary.GetMetadataEntries("k", arguments));
        ASSERT_EQ(arguments.size(), 2u);
        EXPECT_STREQ(arguments[0].arg_name, "first");
        EXPECT_STREQ(arguments[1].arg_name, "second");
        uint32_t id = 0;
        EXPECT_FALSE(binary.GetUniqueID("k", id)) << "the library answers no other query";
    }
    BifUtils::ReleaseCompiler();
    BifUtils::m_pxcMod.UnloadModule();
}

} // namespace
