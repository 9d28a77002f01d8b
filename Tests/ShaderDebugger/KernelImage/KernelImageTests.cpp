// A program image of three kernels through a debug session's preparation, new IL, longer metadata and
// unpatching, with readelf as the judge of each stage; and the refusals that leave an image as it was.

#include "BifUtils.h"
#include "ElfUtils.h"
#include "ILTranslator.h"
#include "KernelImageFixture.h"
#include "LibraryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>

using namespace ElfToolFixtures;
using namespace KernelImageFixture;

namespace
{

const std::string PLACEHOLDER = ";$$$$$$$$$$";

std::string Replaced(std::string text, const std::string& find, const std::string& replace)
{
    const std::size_t at = text.find(find);
    return at == std::string::npos ? text : text.replace(at, find.size(), replace);
}

std::vector<SymbolRow> Symbols(const std::vector<char>& image)
{
    std::vector<SymbolRow> rows;
    for (const SymbolRow& row : ParseSymbols(Readelf(image, "-s -W").out))
    {
        if (row.table == ".symtab")
        {
            rows.push_back(row);
        }
    }
    return rows;
}

const SymbolRow* Find(const std::vector<SymbolRow>& rows, const std::string& name)
{
    const auto it =
        std::find_if(rows.begin(), rows.end(), [&](const SymbolRow& r) { return r.name == name; });
    return it == rows.end() ? nullptr : &*it;
}

unsigned long long Value(const SymbolRow* pRow)
{
    return pRow ? std::stoull(pRow->value, nullptr, 16) : ~0ull;
}

unsigned long long Size(const SymbolRow* pRow)
{
    return pRow ? std::stoull(pRow->size) : ~0ull;
}

// The bytes readelf finds for a kernel symbol in its section.
std::string SymbolText(const std::vector<char>& image, const std::string& section, const std::string& name)
{
    const std::vector<SymbolRow> rows = Symbols(image);
    const SymbolRow* pRow = Find(rows, name);
    const std::string bytes = Text(SectionBytes(image, section));
    if (pRow == nullptr || Value(pRow) + Size(pRow) > bytes.size())
    {
        return "<missing " + name + ">";
    }
    return bytes.substr(Value(pRow), Size(pRow));
}

void ExpectReadelfAccepts(const std::vector<char>& image, const std::string& stage)
{
    const CommandResult all = Readelf(image, "-a -W");
    EXPECT_EQ(all.status, 0) << stage;
    EXPECT_EQ(all.err, "") << stage;
}

class ThreeKernelImage : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        QUILLON_REQUIRE_ELF_TOOLS();
        m_Original = Image(GetParam());
        ASSERT_FALSE(m_Original.empty()) << "the assembler could not build the kernel image";
    }
    std::vector<char> m_Original;
};

TEST_P(ThreeKernelImage, GoesThroughPreparationNewILLongerMetadataAndUnpatching)
{
    std::vector<char> image = m_Original;

    SCOPED_TRACE("preparation: the entry patched, per-kernel IL, intermediate form and code removed");
    ASSERT_TRUE(NEB_ElfUtils::PatchKernelEntry("alpha", image));
    const std::string patchedIL = Replaced(DEBUG_IL, PLACEHOLDER, "call 12");
    EXPECT_EQ(Text(SectionBytes(image, ".debugil")), patchedIL);
    for (const char* section : {".nebil", ".llvmir", ".text"})
    {
        ASSERT_TRUE(NEB_ElfUtils::RemoveElfSection(image, section)) << section;
    }
    ExpectReadelfAccepts(image, "prepared");
    const std::vector<SymbolRow> prepared = Symbols(image);
    for (const Kernel& k : KERNELS)
    {
        EXPECT_EQ(Find(prepared, std::string("__OpenCL_") + k.name + "_nebil"), nullptr) << k.name;
        EXPECT_EQ(Find(prepared, std::string("__OpenCL_") + k.name + "_kernel"), nullptr) << k.name;
        EXPECT_EQ(SymbolText(image, ".rodata", std::string("__OpenCL_") + k.name + "_metadata"),
                  Metadata(k.name, k.uniqueId) + '\0');
    }

    SCOPED_TRACE("new IL and longer metadata for the kernel, the others untouched");
    const std::string newIL = patchedIL + "; patched stop 7\n";
    ASSERT_TRUE(NEB_ElfUtils::InsertTextDebugILIntoElf(image, newIL));
    const std::string longer = Metadata("alpha", 12) + ";value:__neb_debug_outputSelector:i32:1:1:16\n";
    const std::string rodataBefore = Text(SectionBytes(image, ".rodata"));
    const std::vector<SymbolRow> before = Symbols(image);
    ASSERT_TRUE(NEB_ElfUtils::InsertMetadataIntoElf(image, "alpha", longer));
    ExpectReadelfAccepts(image, "with new IL and metadata");
    EXPECT_EQ(Text(SectionBytes(image, ".debugil")), newIL);
    const std::string rodataAfter = Text(SectionBytes(image, ".rodata"));
    const std::size_t oldLength = Metadata("alpha", 12).size() + 1;
    EXPECT_EQ(rodataAfter.substr(0, longer.size()), longer);
    EXPECT_EQ(rodataAfter.substr(longer.size()), rodataBefore.substr(oldLength))
        << "the other kernels' bytes";
    const std::vector<SymbolRow> after = Symbols(image);
    const long long growth = static_cast<long long>(longer.size()) - static_cast<long long>(oldLength);
    EXPECT_EQ(Size(Find(after, "__OpenCL_alpha_metadata")), longer.size());
    for (const char* name : {"__OpenCL_alpha_header", "__OpenCL_beta_metadata", "__OpenCL_gamma_header",
                             "__OpenCL_beta_fmetadata"})
    {
        EXPECT_EQ(Value(Find(after, name)), Value(Find(before, name)) + growth) << name;
        EXPECT_EQ(Size(Find(after, name)), Size(Find(before, name))) << name;
    }
    std::string beta;
    ASSERT_TRUE(NEB_ElfUtils::ExtractMetadataFromElf(image, "beta", &beta));
    EXPECT_EQ(beta, Metadata("beta", 123));

    SCOPED_TRACE("unpatching turns the kernel's own call back, not the call of 123 before it");
    ASSERT_TRUE(NEB_ElfUtils::UnpatchKernelEntry("alpha", image));
    EXPECT_EQ(Text(SectionBytes(image, ".debugil")), Replaced(newIL, "call 12\n", PLACEHOLDER + "\n"));
    EXPECT_NE(Text(SectionBytes(image, ".debugil")).find("call 123\n;$$$$$$$$$$\n"), std::string::npos);
    ExpectReadelfAccepts(image, "unpatched");
}

TEST_P(ThreeKernelImage, PatchThenUnpatchRestoresTheTextAndASecondPatchFindsNoPlaceholder)
{
    std::vector<char> image = m_Original;
    ASSERT_TRUE(NEB_ElfUtils::PatchKernelEntry("gamma", image));
    EXPECT_EQ(Text(SectionBytes(image, ".debugil")), Replaced(DEBUG_IL, PLACEHOLDER, "call 3"));
    const std::vector<char> patched = image;
    EXPECT_FALSE(NEB_ElfUtils::PatchKernelEntry("beta", image));
    EXPECT_EQ(image, patched);
    ASSERT_TRUE(NEB_ElfUtils::UnpatchKernelEntry("gamma", image));
    EXPECT_EQ(Text(SectionBytes(image, ".debugil")), DEBUG_IL);
}

TEST_P(ThreeKernelImage, ExtractingOneKernelLeavesItsDataAloneAndItsSymbolsMovedToMatch)
{
    std::vector<char> single = {'u', 'n', 't', 'o', 'u', 'c', 'h', 'e', 'd'};
    ASSERT_TRUE(NEB_ElfUtils::ExtractKernelFromBinary("beta", m_Original, &single));
    ExpectReadelfAccepts(single, "one kernel");
    EXPECT_EQ(Text(SectionBytes(single, ".rodata")), Metadata("beta", 123) + '\0' + Header(123));
    EXPECT_EQ(Text(SectionBytes(single, ".nebil")), KERNELS[1].il);
    EXPECT_EQ(Text(SectionBytes(single, ".debugil")), DEBUG_IL);
    const std::vector<SymbolRow> rows = Symbols(single);
    EXPECT_EQ(Value(Find(rows, "__OpenCL_beta_metadata")), 0u);
    EXPECT_EQ(Value(Find(rows, "__OpenCL_beta_header")), Metadata("beta", 123).size() + 1);
    EXPECT_EQ(Value(Find(rows, "__OpenCL_beta_nebil")), 0u);
    for (const SymbolRow& row : rows)
    {
        EXPECT_EQ(row.name.find("alpha"), std::string::npos) << row.name;
        EXPECT_EQ(row.name.find("gamma"), std::string::npos) << row.name;
        EXPECT_EQ(row.name.find("fmetadata"), std::string::npos) << row.name;
    }
    const std::vector<SectionRow> sections = ParseSections(Readelf(single, "-S -W").out);
    for (const SectionRow& s : sections)
    {
        EXPECT_NE(s.name, ".text");
        EXPECT_NE(s.name, ".llvmir");
    }

    std::vector<char> withoutHeader = m_Original;
    ASSERT_TRUE(NEB_ElfUtils::RemoveElfSymbol(withoutHeader, "__OpenCL_beta_header"));
    std::vector<char> output = {'x'};
    EXPECT_FALSE(NEB_ElfUtils::ExtractKernelFromBinary("beta", withoutHeader, &output));
    EXPECT_EQ(output, std::vector<char>{'x'});
}

TEST_P(ThreeKernelImage, KernelsWithMetadataAreListedAfterWhatTheListHeld)
{
    std::list<std::string> names = {"earlier"};
    ASSERT_TRUE(NEB_ElfUtils::ListAvailableMetadata(m_Original, names));
    EXPECT_EQ(names, (std::list<std::string>{"earlier", "alpha", "beta", "gamma"}));
}

TEST_P(ThreeKernelImage, BinaryILIsReadAsWholeTokensInMemoryOrder)
{
    CElf elf(m_Original);
    ASSERT_TRUE(elf.good());
    CElfSection* pBinary = elf.AddSection(".debugilbin", SHT_PROGBITS, 0, 0, 1, 0);
    ASSERT_NE(pBinary, nullptr);
    const char bytes[10] = {1, 0, 0, 0, 2, 0, 0, 0x40, 9, 9};
    pBinary->SetData(bytes, sizeof bytes);
    std::vector<char> image;
    ASSERT_TRUE(elf.Store(&image));
    std::vector<unsigned int> tokens = {7, 7, 7};
    ASSERT_TRUE(NEB_ElfUtils::ExtractBinaryILFromElf(image, tokens));
    EXPECT_EQ(tokens, (std::vector<unsigned int>{1u, 0x40000002u}));
    EXPECT_FALSE(NEB_ElfUtils::ExtractBinaryILFromElf(m_Original, tokens));
    EXPECT_EQ(tokens, (std::vector<unsigned int>{1u, 0x40000002u}));
}

// Each case changes the image first (or not), then asks for an operation that must refuse and leave it as
// it was.
struct Refusal
{
    const char* what;
    std::function<bool(std::vector<char>&)> prepare;
    std::function<bool(std::vector<char>&)> operation;
};

std::vector<Refusal> Refusals()
{
    const auto none = [](std::vector<char>&) { return true; };
    const auto metadataOf = [](const char* text) {
        return [text](std::vector<char>& b) { return NEB_ElfUtils::InsertMetadataIntoElf(b, "alpha", text); };
    };
    // A symbol whose bytes run past its section's end: made by hand in the image's model.
    const auto symbolBeyondSection = [](const char* name, Elf64_Addr value, Elf64_Xword size)
    {
        return [=](std::vector<char>& b)
        {
            CElf elf(b);
            auto it = elf.GetSymbolTable()->GetSymbol(name);
            if (it == elf.GetSymbolTable()->SymbolsEnd())
            {
                return false;
            }
            it->symEntry.st_value = value;
            it->symEntry.st_size = size;
            return elf.Store(&b);
        };
    };
    return {
        {"no placeholder left", [](auto& b) { return NEB_ElfUtils::PatchKernelEntry("alpha", b); },
         [](auto& b) { return NEB_ElfUtils::PatchKernelEntry("beta", b); }},
        {"nothing patched", none, [](auto& b) { return NEB_ElfUtils::UnpatchKernelEntry("alpha", b); }},
        {"a kernel without metadata", none,
         [](auto& b) { return NEB_ElfUtils::PatchKernelEntry("delta", b); }},
        {"metadata without a uniqueid",
         metadataOf(";ARGSTART:__OpenCL_alpha_kernel\n;version:3:1:104\n"
                    ";ARGEND:__OpenCL_alpha_kernel\n"),
         [](auto& b) { return NEB_ElfUtils::PatchKernelEntry("alpha", b); }},
        {"metadata that does not parse", metadataOf("not metadata"),
         [](auto& b) { return NEB_ElfUtils::PatchKernelEntry("alpha", b); }},
        {"binary IL without its section", none,
         [](auto& b)
         {
             const unsigned int tokens[2] = {1, 2};
             return NEB_ElfUtils::InsertBinaryILIntoElf(b, tokens, sizeof tokens, "");
         }},
        {"metadata of a kernel that has none", none,
         [](auto& b) { return NEB_ElfUtils::InsertMetadataIntoElf(b, "delta", "x"); }},
        {"metadata bytes past the section's end", symbolBeyondSection("__OpenCL_gamma_metadata", 0x230, 0x40),
         [](auto& b) { return NEB_ElfUtils::InsertMetadataIntoElf(b, "gamma", "short"); }},
        {"metadata bytes that wrap", symbolBeyondSection("__OpenCL_beta_metadata", 0xFFFFFFF0u, 0x20),
         [](auto& b)
         {
             std::string text;
             return NEB_ElfUtils::ExtractMetadataFromElf(b, "beta", &text);
         }},
        {"IL bytes past the section's end", symbolBeyondSection("__OpenCL_beta_nebil", 0x10, 0x1000),
         [](auto& b)
         {
             std::vector<char> out;
             return NEB_ElfUtils::ExtractKernelFromBinary("beta", b, &out) && (b = out, true);
         }},
        {"bytes that are no image", [](auto& b) { return b.resize(40), true; },
         [](auto& b) { return NEB_ElfUtils::RemoveElfSymbol(b, "__OpenCL_alpha_header"); }},
    };
}

TEST_P(ThreeKernelImage, RemovingASectionFailsOnlyForAnImageThatCannotBeRead)
{
    // The image's own tables stay: asking to remove them is answered as asking for an absent section.
    for (const char* name : {".symtab", ".strtab", ".no_such_section"})
    {
        std::vector<char> image = m_Original;
        ASSERT_TRUE(NEB_ElfUtils::RemoveElfSection(image, name)) << name;
        const CElf elf(image);
        ASSERT_TRUE(elf.good()) << name;
        EXPECT_EQ(elf.GetNumSections(), CElf(m_Original).GetNumSections()) << name;
        EXPECT_EQ(elf.GetSymbolTable()->GetNumSymbols(), CElf(m_Original).GetSymbolTable()->GetNumSymbols());
    }
    std::vector<char> notAnImage(40, '\0');
    EXPECT_FALSE(NEB_ElfUtils::RemoveElfSection(notAnImage, ".text"));
    EXPECT_EQ(notAnImage, std::vector<char>(40, '\0'));
}

TEST_P(ThreeKernelImage, RefusedOperationsLeaveTheImageAsItWas)
{
    for (const Refusal& r : Refusals())
    {
        std::vector<char> image = m_Original;
        ASSERT_TRUE(r.prepare(image)) << r.what;
        const std::vector<char> before = image;
        EXPECT_FALSE(r.operation(image)) << r.what;
        EXPECT_EQ(image, before) << r.what;
    }
}

// A debug session's whole road through the stand-in compiler library: the patched text assembled into a
// binary section, patched tokens disassembled back into the text, the binary section dropped, the entry
// unpatched.
TEST_P(ThreeKernelImage, AssembledTokensOfThePatchedTextComeBackAsTextThroughTheCompilerLibrary)
{
    const LibraryDirectory libraries;
    libraries.Place(QUILLON_STANDIN_COMPILER, PXCModule::s_DefaultModuleName);
    ASSERT_TRUE(BifUtils::PXCModuleSupported());

    std::vector<char> image = m_Original;
    ASSERT_TRUE(NEB_ElfUtils::PatchKernelEntry("alpha", image));
    for (const char* section : {".nebil", ".llvmir", ".text"})
    {
        ASSERT_TRUE(NEB_ElfUtils::RemoveElfSection(image, section));
    }
    const std::vector<char> prepared = image;
    EXPECT_FALSE(NEB_ElfUtils::AddILBinarySection(image, "debugil", "debugilbin", true, ""))
        << "no kernel has a symbol in the text section";
    EXPECT_EQ(image, prepared);
    ASSERT_TRUE(NEB_ElfUtils::AddILBinarySection(image, "debugil", "debugilbin", false, ""));
    ExpectReadelfAccepts(image, "with binary IL");
    EXPECT_EQ(Text(SectionBytes(image, ".debugil")), Replaced(DEBUG_IL, PLACEHOLDER, "call 12"))
        << "assembling leaves the text as it was";
    const std::vector<SectionRow> rows = ParseSections(Readelf(image, "-S -W").out);
    const auto binary =
        std::find_if(rows.begin(), rows.end(), [](const SectionRow& r) { return r.name == ".debugilbin"; });
    ASSERT_NE(binary, rows.end());
    EXPECT_EQ(binary->type, "PROGBITS");

    std::vector<unsigned int> tokens;
    ASSERT_TRUE(NEB_ElfUtils::ExtractBinaryILFromElf(image, tokens));
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(SectionBytes(image, ".debugilbin").size(), tokens.size() * 4);

    ASSERT_TRUE(NEB_ElfUtils::InsertBinaryILIntoElf(image, tokens.data(), tokens.size() * 4, ""));
    ExpectReadelfAccepts(image, "with the tokens as text");
    for (const SectionRow& r : ParseSections(Readelf(image, "-S -W").out))
    {
        EXPECT_NE(r.name, ".debugilbin");
    }
    const std::string text = Text(SectionBytes(image, ".debugil"));
    EXPECT_NE(text.find("call 12"), std::string::npos) << text;
    for (const Kernel& k : KERNELS)
    {
        EXPECT_EQ(SymbolText(image, ".rodata", std::string("__OpenCL_") + k.name + "_metadata"),
                  Metadata(k.name, k.uniqueId) + '\0');
    }

    // The text that came back assembles to the same tokens: nothing was lost on the way.
    CElf again(image);
    ASSERT_TRUE(again.good());
    std::vector<char> reassembled = image;
    ASSERT_TRUE(NEB_ElfUtils::AddILBinarySection(reassembled, "debugil", "debugilbin", false, ""));
    std::vector<unsigned int> tokensAgain;
    ASSERT_TRUE(NEB_ElfUtils::ExtractBinaryILFromElf(reassembled, tokensAgain));
    EXPECT_EQ(tokensAgain, tokens);

    SCOPED_TRACE("an image that holds its IL only as tokens gets its text section again");
    std::vector<char> tokensOnly = reassembled;
    ASSERT_TRUE(NEB_ElfUtils::RemoveElfSection(tokensOnly, ".debugil"));
    ASSERT_TRUE(NEB_ElfUtils::InsertBinaryILIntoElf(tokensOnly, tokens.data(), tokens.size() * 4, ""));
    EXPECT_EQ(Text(SectionBytes(tokensOnly, ".debugil")), text);
    EXPECT_EQ(CElf(tokensOnly).GetSection(".debugilbin"), nullptr);

    ASSERT_TRUE(NEB_ElfUtils::UnpatchKernelEntry("alpha", image));
    const std::string unpatched = Text(SectionBytes(image, ".debugil"));
    EXPECT_NE(unpatched.find(PLACEHOLDER), std::string::npos) << unpatched;
    EXPECT_EQ(unpatched.find("call 12\n"), std::string::npos) << unpatched;
    ExpectReadelfAccepts(image, "unpatched");
}

TEST_P(ThreeKernelImage, AssemblingAgainOverwritesTheBinarySectionAndKeepsTheKernelsSymbolForIt)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    const LibraryDirectory libraries;
    libraries.Place(QUILLON_STANDIN_COMPILER, PXCModule::s_DefaultModuleName);
    BifUtils::ReleaseCompiler();
    BifUtils::m_pxcMod.UnloadModule();

    // A symbol of the kernel in the text section, as a runtime that keeps one would write it.
    CElf elf(m_Original);
    ASSERT_TRUE(elf.good());
    CElfSection* pText = elf.GetSection(".debugil");
    ASSERT_NE(pText, nullptr);
    ASSERT_TRUE(elf.GetSymbolTable()->AddSymbol("__OpenCL_beta_debugil", STB_WEAK, STT_OBJECT, 2, pText, 0,
                                                pText->GetDataSize()));
    std::vector<char> image;
    ASSERT_TRUE(elf.Store(&image));

    ASSERT_TRUE(NEB_ElfUtils::AddILBinarySection(image, "debugil", "debugilbin", true, ""));
    std::vector<unsigned int> first;
    ASSERT_TRUE(NEB_ElfUtils::ExtractBinaryILFromElf(image, first));
    ASSERT_TRUE(NEB_ElfUtils::InsertTextDebugILIntoElf(image, DEBUG_IL + "; one more line\n"));
    ASSERT_TRUE(NEB_ElfUtils::AddILBinarySection(image, "debugil", "debugilbin", true, ""));
    ExpectReadelfAccepts(image, "assembled twice");
    std::vector<unsigned int> second;
    ASSERT_TRUE(NEB_ElfUtils::ExtractBinaryILFromElf(image, second));
    EXPECT_NE(second, first) << "the second assembly replaced the first";

    const std::vector<SectionRow> rows = ParseSections(Readelf(image, "-S -W").out);
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(), [](const SectionRow& r) { return r.name == ".debugilbin"; }),
        1);
    const std::vector<SymbolRow> symbols = Symbols(image);
    const SymbolRow* pBinarySymbol = Find(symbols, "__OpenCL_beta_debugilbin");
    ASSERT_NE(pBinarySymbol, nullptr);
    EXPECT_EQ(Value(pBinarySymbol), 0u);
    EXPECT_EQ(Size(pBinarySymbol), second.size() * 4);
    EXPECT_EQ(pBinarySymbol->bind, "WEAK");
    EXPECT_EQ(pBinarySymbol->type, "OBJECT");
    EXPECT_EQ(pBinarySymbol->visibility, "HIDDEN");
    const auto binarySection =
        std::find_if(rows.begin(), rows.end(), [](const SectionRow& r) { return r.name == ".debugilbin"; });
    ASSERT_NE(binarySection, rows.end());
    EXPECT_EQ(std::stoul(pBinarySymbol->section), binarySection->index);
}

// Damaged images from outside: every operation either succeeds or refuses with the image as it was.
TEST_P(ThreeKernelImage, DamagedImagesAreRefusedUnchangedOrEditedSafely)
{
    std::uint64_t state = GetParam() ? 0x2545F4914F6CDD1Dull : 0x9E3779B97F4A7C15ull;
    const auto next = [&state]
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    };
    const std::vector<std::function<bool(std::vector<char>&)>> operations = {
        [](auto& b) { return NEB_ElfUtils::PatchKernelEntry("alpha", b); },
        [](auto& b) { return NEB_ElfUtils::UnpatchKernelEntry("beta", b); },
        [](auto& b) { return NEB_ElfUtils::RemoveElfSection(b, ".nebil"); },
        [](auto& b) { return NEB_ElfUtils::RemoveElfSymbol(b, "__OpenCL_gamma_header"); },
        [](auto& b)
        { return NEB_ElfUtils::InsertMetadataIntoElf(b, "beta", Metadata("beta", 123) + ";x:1\n"); },
        [](auto& b) { return NEB_ElfUtils::InsertTextNebILIntoElf(b, "gamma", "func 3\nend\n"); },
        [](auto& b) { return NEB_ElfUtils::InsertTextDebugILIntoElf(b, "il_cs_2_0\nend\n"); },
        [](auto& b)
        {
            std::vector<char> out;
            return NEB_ElfUtils::ExtractKernelFromBinary("alpha", b, &out) && (b = out, true);
        },
        [](auto& b)
        {
            std::string text;
            std::list<std::string> names;
            std::vector<unsigned int> tokens;
            NEB_ElfUtils::ExtractBinaryILFromElf(b, tokens);
            NEB_ElfUtils::ListAvailableMetadata(b, names);
            return NEB_ElfUtils::ExtractMetadataFromElf(b, "alpha", &text);
        },
    };
    for (int round = 0; round < 400; ++round)
    {
        std::vector<char> image = m_Original;
        for (unsigned change = 0, count = 1 + next() % 6; change < count; ++change)
        {
            image[next() % image.size()] = static_cast<char>(next());
        }
        for (const auto& operation : operations)
        {
            const std::vector<char> before = image;
            if (!operation(image))
            {
                ASSERT_EQ(image, before) << "round " << round;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothClasses, ThreeKernelImage, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "Elf64" : "Elf32"; });

TEST(KernelImage, AStoreThatFailsLeavesTheCallersImageUnchanged)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    std::vector<char> image = RelocatedImage();
    ASSERT_FALSE(image.empty());
    const std::vector<char> before = image;
    // The code's relocation names this symbol; without it the image cannot be stored.
    EXPECT_FALSE(NEB_ElfUtils::RemoveElfSymbol(image, "external_function"));
    EXPECT_EQ(image, before);
    EXPECT_TRUE(NEB_ElfUtils::RemoveElfSymbol(image, "no_such_symbol"));
    EXPECT_TRUE(NEB_ElfUtils::RemoveElfSection(image, ".no_such_section"));

    // Removing an earlier symbol renumbers the one the relocation names, and the relocation follows it.
    ASSERT_TRUE(NEB_ElfUtils::RemoveElfSymbol(image, "__OpenCL_alpha_nebil"));
    EXPECT_EQ(RelocationLines(image), RelocationLines(before));
    ExpectReadelfAccepts(image, "renumbered");
}

TEST(KernelImage, TheCodeIsRemovedFromAnImageWhoseDataRelocationsNameIt)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    std::vector<char> image = RelocatedImage();
    ASSERT_FALSE(image.empty());
    // As a session prepares the kernel binary: the code goes, while ".rodata" keeps a record naming it.
    for (const char* name : {".nebil", ".llvmir", ".text"})
    {
        ASSERT_TRUE(NEB_ElfUtils::RemoveElfSection(image, name)) << name;
    }
    ExpectReadelfAccepts(image, "without code");
    const CElf elf(image);
    ASSERT_TRUE(elf.good());
    EXPECT_EQ(elf.GetSection(".text"), nullptr);
    EXPECT_EQ(elf.GetSection(".rel.text"), nullptr);
    ASSERT_NE(elf.GetSection(".rel.rodata"), nullptr);
    const CElfSymbolTable* pSymbols = elf.GetSymbolTable();
    const auto caller = pSymbols->GetSymbol("caller");
    ASSERT_NE(caller, pSymbols->SymbolsEnd()) << "the relocated table still names the code";
    EXPECT_EQ(caller->symSection, elf.GetSection(std::size_t{0}));
    EXPECT_EQ(pSymbols->GetSymbol("__OpenCL_alpha_kernel"), pSymbols->SymbolsEnd());
    const std::vector<std::string> relocations = RelocationLines(image);
    ASSERT_EQ(relocations.size(), 1u);
    EXPECT_NE(relocations.front().find("caller"), std::string::npos) << relocations.front();
}

} // namespace
