// The kernel image's road through the low-level runtime's IL conversion. Allowing that converter holds for
// the rest of a process, so these tests have a process of their own; no compiler library is installed, so
// every conversion that succeeds went through the runtime.

#include "../KernelImageFixture.h"
#include "CLDispatchTable.h"
#include "ElfUtils.h"
#include "ILTranslator.h"
#include "LibraryDirectory.h"

#include "DynamicLibraryModule/VOXRTModule.h"

#include <gtest/gtest.h>

using namespace ElfToolFixtures;
using namespace KernelImageFixture;

namespace
{

const std::string PLACEHOLDER = ";$$$$$$$$$$";

void ExpectReadelfAccepts(const std::vector<char>& image, const std::string& stage)
{
    const CommandResult all = Readelf(image, "-a -W");
    EXPECT_EQ(all.status, 0) << stage;
    EXPECT_EQ(all.err, "") << stage;
}

class RuntimeConversion : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        QUILLON_REQUIRE_ELF_TOOLS();
        m_Libraries.Place(QUILLON_STANDIN_RUNTIME, VOXRTModule::s_DefaultModuleName);
        ASSERT_TRUE(NEB_ShaderDebugger::g_VOXRTDispatchTable.LoadModule(VOXRTModule::s_DefaultModuleName));
        nebSetAssemblingWithVOXAllowed(true);
        ASSERT_TRUE(nebIsAssemblingWithVOX());
        m_Original = Image(GetParam());
        ASSERT_FALSE(m_Original.empty());
    }
    LibraryDirectory m_Libraries;
    std::vector<char> m_Original;
};

TEST_P(RuntimeConversion, AKernelGoesThroughPreparationNewTokensAndUnpatching)
{
    std::vector<char> image = m_Original;
    // The runtime refuses wave-size declarations: the conversion must turn them into comments first.
    std::string il = DEBUG_IL;
    il.insert(il.find("call 123"), "dcl_wavesize 64\n");
    ASSERT_TRUE(NEB_ElfUtils::InsertTextDebugILIntoElf(image, il));
    ASSERT_TRUE(NEB_ElfUtils::PatchKernelEntry("alpha", image));
    for (const char* section : {".nebil", ".llvmir", ".text"})
    {
        ASSERT_TRUE(NEB_ElfUtils::RemoveElfSection(image, section));
    }
    ASSERT_TRUE(NEB_ElfUtils::AddILBinarySection(image, "debugil", "debugilbin", false, ""));
    ExpectReadelfAccepts(image, "prepared");
    std::string patched = il;
    patched.replace(patched.find(PLACEHOLDER), PLACEHOLDER.size(), "call 12");
    EXPECT_EQ(Text(SectionBytes(image, ".debugil")), patched) << "the text keeps its declaration";

    std::vector<unsigned int> tokens;
    ASSERT_TRUE(NEB_ElfUtils::ExtractBinaryILFromElf(image, tokens));
    ASSERT_FALSE(tokens.empty());
    ASSERT_TRUE(NEB_ElfUtils::InsertBinaryILIntoElf(image, tokens.data(), tokens.size() * 4, ""));
    const std::string disassembled = Text(SectionBytes(image, ".debugil"));
    EXPECT_EQ(disassembled.find("dcl_wavesize"), std::string::npos) << disassembled;
    ASSERT_TRUE(NEB_ElfUtils::InsertMetadataIntoElf(image, "beta", Metadata("beta", 123) + ";uavid:12\n"));
    ExpectReadelfAccepts(image, "with new tokens and metadata");
    std::string gamma;
    ASSERT_TRUE(NEB_ElfUtils::ExtractMetadataFromElf(image, "gamma", &gamma));
    EXPECT_EQ(gamma, Metadata("gamma", 3));

    ASSERT_TRUE(NEB_ElfUtils::UnpatchKernelEntry("alpha", image));
    const std::string unpatched = Text(SectionBytes(image, ".debugil"));
    EXPECT_NE(unpatched.find(PLACEHOLDER), std::string::npos) << unpatched;
    EXPECT_NE(unpatched.find("call 123"), std::string::npos) << unpatched;
    EXPECT_EQ(unpatched.find("call 12\n"), std::string::npos) << unpatched;
    ExpectReadelfAccepts(image, "unpatched");
}

INSTANTIATE_TEST_SUITE_P(BothClasses, RuntimeConversion, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "Elf64" : "Elf32"; });

} // namespace
