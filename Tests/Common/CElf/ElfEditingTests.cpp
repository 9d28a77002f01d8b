// Images made by the system's tools can be changed (sections added, replaced and removed, symbols added) and
// stored again; readelf finds the changes and every reference where it belongs.

#include "CElf/CElf.h"
#include "ElfFixtureImages.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ElfToolFixtures;
using ElfFixtureImages::Fixture;

namespace
{

std::vector<std::string> SectionNames(const std::vector<char>& image)
{
    std::vector<std::string> names;
    for (const SectionRow& r : ParseSections(Readelf(image, "-S -W").out))
    {
        names.push_back(r.name);
    }
    return names;
}

const SectionRow* FindRow(const std::vector<SectionRow>& rows, const std::string& name)
{
    const auto it =
        std::find_if(rows.begin(), rows.end(), [&](const SectionRow& r) { return r.name == name; });
    return it == rows.end() ? nullptr : &*it;
}

const SymbolRow* FindSymbol(const std::vector<SymbolRow>& rows, const std::string& name)
{
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [&](const SymbolRow& r) { return r.table == ".symtab" && r.name == name; });
    return it == rows.end() ? nullptr : &*it;
}

class EditedToolImage : public ::testing::TestWithParam<Fixture>
{
protected:
    void SetUp() override
    {
        QUILLON_REQUIRE_ELF_TOOLS();
        m_Original = ElfFixtureImages::Image(GetParam());
        ASSERT_FALSE(m_Original.empty()) << "could not build " << GetParam().name;
    }
    std::vector<char> m_Original;
};

TEST_P(EditedToolImage, AddedReplacedAndRemovedSectionsAndAnAddedSymbolAreWhatReadelfFinds)
{
    CElf elf(m_Original);
    ASSERT_TRUE(elf.good());
    const std::string text = "il_cs_2_0\nend\n";
    CElfSection* pAdded = elf.AddSection(".debugil", SHT_PROGBITS, 0, 0, 1, 0);
    ASSERT_NE(pAdded, nullptr);
    pAdded->SetData(text);
    ASSERT_NE(elf.GetSymbolTable(), nullptr);
    ASSERT_TRUE(elf.GetSymbolTable()->AddSymbol("__OpenCL_k_debugil", STB_GLOBAL, STT_OBJECT, 0, pAdded, 0,
                                                text.size()));
    // Same size as before, so that a shared object's segments stay valid.
    CElfSection* pData = elf.GetSection(".data");
    ASSERT_NE(pData, nullptr);
    std::vector<char> replacement(pData->GetDataSize(), '\x5a');
    pData->SetData(replacement);
    const std::string removed = elf.GetSection(".comment") ? ".comment" : ".note.test";
    ASSERT_TRUE(elf.RemoveSection(removed));

    std::vector<char> stored;
    ASSERT_TRUE(elf.Store(&stored));
    const CommandResult all = Readelf(stored, "-a -W");
    EXPECT_EQ(all.err, "");

    std::vector<std::string> expectedNames = SectionNames(m_Original);
    std::erase(expectedNames, removed);
    expectedNames.push_back(".debugil");
    EXPECT_EQ(SectionNames(stored), expectedNames);

    const std::vector<SectionRow> rows = ParseSections(Readelf(stored, "-S -W").out);
    const SectionRow* pSymtab = FindRow(rows, ".symtab");
    ASSERT_NE(pSymtab, nullptr);
    EXPECT_EQ(rows.at(pSymtab->link).name, ".strtab");
    for (const SectionRow& r : rows)
    {
        if (r.type == "REL" || r.type == "RELA")
        {
            const std::vector<SectionRow> originalRows = ParseSections(Readelf(m_Original, "-S -W").out);
            const SectionRow* pOriginal = FindRow(originalRows, r.name);
            ASSERT_NE(pOriginal, nullptr);
            EXPECT_EQ(rows.at(r.link).name, originalRows.at(pOriginal->link).name) << r.name;
            EXPECT_EQ(rows.at(r.info).name, originalRows.at(pOriginal->info).name) << r.name;
        }
    }

    const std::vector<unsigned char> debugil = SectionBytes(stored, ".debugil");
    EXPECT_EQ(std::string(debugil.begin(), debugil.end()), text);
    EXPECT_EQ(SectionBytes(stored, ".data"), std::vector<unsigned char>(replacement.size(), 0x5a));

    const std::vector<SymbolRow> symbols = ParseSymbols(Readelf(stored, "-s -W").out);
    const SymbolRow* pSymbol = FindSymbol(symbols, "__OpenCL_k_debugil");
    ASSERT_NE(pSymbol, nullptr);
    EXPECT_EQ(std::stoull(pSymbol->value, nullptr, 16), 0u);
    EXPECT_EQ(pSymbol->size, std::to_string(text.size()));
    EXPECT_EQ(pSymbol->type, "OBJECT");
    EXPECT_EQ(pSymbol->bind, "GLOBAL");
    EXPECT_EQ(rows.at(std::stoul(pSymbol->section)).name, ".debugil");
}

TEST_P(EditedToolImage, AnAddedLocalSymbolJoinsTheLocalsAndReadelfSeesNoMisplacedLocal)
{
    CElf elf(m_Original);
    ASSERT_TRUE(elf.good());
    CElfSection* pAdded = elf.AddSection(".extra", SHT_PROGBITS, 0, 0, 4, 0);
    ASSERT_NE(pAdded, nullptr);
    pAdded->SetData(std::string("abcd"));
    CElfSymbolTable* pSymbols = elf.GetSymbolTable();
    const Elf64_Word locals = pSymbols->GetInfo();
    // Local symbols go before the globals, which moves the globals' indexes, which relocations name.
    ASSERT_TRUE(pSymbols->AddSymbol("extra_local", STB_LOCAL, STT_OBJECT, 0, pAdded, 0, 4));
    EXPECT_EQ(pSymbols->GetInfo(), locals + 1);
    std::vector<char> stored;
    ASSERT_TRUE(elf.Store(&stored));
    EXPECT_EQ(Readelf(stored, "-a -W").err, "");
    EXPECT_EQ(RelocationLines(stored), RelocationLines(m_Original)) << "relocations follow their symbols";
    const std::vector<SymbolRow> symbols = ParseSymbols(Readelf(stored, "-s -W").out);
    const SymbolRow* pSymbol = FindSymbol(symbols, "extra_local");
    ASSERT_NE(pSymbol, nullptr);
    EXPECT_EQ(pSymbol->bind, "LOCAL");
}

INSTANTIATE_TEST_SUITE_P(SystemTools, EditedToolImage, ::testing::ValuesIn(ElfFixtureImages::FIXTURES),
                         [](const ::testing::TestParamInfo<Fixture>& info)
                         {
                             std::string name = info.param.name;
                             for (char& c : name)
                             {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(ElfEditing, RemovingASectionTakesItsSymbolsAndLaterSectionsAndReferencesMoveDown)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    const std::vector<char> original = ElfFixtureImages::Image(ElfFixtureImages::Named("notes32.o"));
    ASSERT_FALSE(original.empty());
    CElf elf(original);
    ASSERT_TRUE(elf.good());
    const std::size_t before = elf.GetNumSections();
    ASSERT_TRUE(elf.RemoveSection(".data"));
    EXPECT_EQ(elf.GetNumSections(), before - 1);
    std::vector<char> stored;
    ASSERT_TRUE(elf.Store(&stored));
    EXPECT_EQ(Readelf(stored, "-a -W").err, "");

    const std::vector<SectionRow> rows = ParseSections(Readelf(stored, "-S -W").out);
    const std::vector<SectionRow> originalRows = ParseSections(Readelf(original, "-S -W").out);
    const SectionRow* pSymtab = FindRow(rows, ".symtab");
    const SectionRow* pOriginalSymtab = FindRow(originalRows, ".symtab");
    ASSERT_NE(pSymtab, nullptr);
    ASSERT_NE(pOriginalSymtab, nullptr);
    EXPECT_EQ(pSymtab->index, pOriginalSymtab->index - 1);
    EXPECT_EQ(pSymtab->link, pOriginalSymtab->link - 1);
    EXPECT_EQ(rows.at(pSymtab->link).name, ".strtab");
    const std::vector<SymbolRow> symbols = ParseSymbols(Readelf(stored, "-s -W").out);
    EXPECT_EQ(FindSymbol(symbols, "value"), nullptr);
    const SymbolRow* pAbsolute = FindSymbol(symbols, "abs_sym");
    ASSERT_NE(pAbsolute, nullptr);
    EXPECT_EQ(pAbsolute->section, "ABS");
    EXPECT_EQ(std::stoull(pAbsolute->value, nullptr, 16), 0x1234u);
}

TEST(ElfEditing, RemovingASectionClearsTheLinksAndInfosThatNamedIt)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    const std::vector<char> original = ElfFixtureImages::Image(ElfFixtureImages::Named("object32.o"));
    ASSERT_FALSE(original.empty());
    CElf elf(original);
    ASSERT_TRUE(elf.good());
    // Sections whose link and info name another one, as SHF_LINK_ORDER and SHF_INFO_LINK declare.
    CElfSection* pOrdered = elf.AddSection(".ordered-by-data", SHT_PROGBITS, SHF_LINK_ORDER, 0, 1, 0);
    CElfSection* pInfo = elf.AddSection(".info-of-data", SHT_PROGBITS, SHF_INFO_LINK, 0, 1, 0);
    ASSERT_NE(pOrdered, nullptr);
    ASSERT_NE(pInfo, nullptr);
    pOrdered->SetData(std::string("x"));
    pOrdered->SetLinkSection(elf.GetSection(".data"));
    pInfo->SetData(std::string("y"));
    pInfo->SetInfoSection(elf.GetSection(".data"));
    ASSERT_TRUE(elf.RemoveSection(".data"));
    // The relocations of a removed section go with it.
    ASSERT_TRUE(elf.RemoveSection(".text"));
    EXPECT_EQ(elf.GetSection(".rel.text"), nullptr);
    std::vector<char> stored;
    ASSERT_TRUE(elf.Store(&stored));
    const std::vector<SectionRow> rows = ParseSections(Readelf(stored, "-S -W").out);
    const SectionRow* pOrderedRow = FindRow(rows, ".ordered-by-data");
    const SectionRow* pInfoRow = FindRow(rows, ".info-of-data");
    ASSERT_NE(pOrderedRow, nullptr);
    ASSERT_NE(pInfoRow, nullptr);
    EXPECT_EQ(pOrderedRow->link, 0u);
    EXPECT_EQ(pInfoRow->info, 0u);
    EXPECT_EQ(FindRow(rows, ".rel.text"), nullptr);
    const SectionRow* pFrameRelocations = FindRow(rows, ".rel.eh_frame");
    ASSERT_NE(pFrameRelocations, nullptr);
    EXPECT_EQ(rows.at(pFrameRelocations->link).name, ".symtab");
    EXPECT_EQ(rows.at(pFrameRelocations->info).name, ".eh_frame");
}

TEST(ElfEditing, TheTablesTheImageRebuildsAndTheNullSectionCannotBeRemoved)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    const std::vector<char> original = ElfFixtureImages::Image(ElfFixtureImages::Named("object64.o"));
    ASSERT_FALSE(original.empty());
    CElf elf(original);
    ASSERT_TRUE(elf.good());
    const std::size_t count = elf.GetNumSections();
    EXPECT_FALSE(elf.RemoveSection(elf.SectionsBegin()));
    for (const char* name : {".symtab", ".strtab", ".shstrtab", ".no-such-section"})
    {
        EXPECT_FALSE(elf.RemoveSection(name)) << name;
    }
    EXPECT_EQ(elf.GetNumSections(), count);
    for (Elf64_Word type : {SHT_SYMTAB, SHT_STRTAB, SHT_DYNSYM, SHT_RELA, SHT_HASH, SHT_DYNAMIC, SHT_GROUP,
                            SHT_SYMTAB_SHNDX, SHT_SHLIB})
    {
        EXPECT_EQ(elf.AddSection(".x", type, 0, 0, 1, 0), nullptr) << type;
    }
    EXPECT_EQ(elf.AddSection(".x", SHT_PROGBITS, 0, 0, 12, 0), nullptr);
    EXPECT_EQ(elf.GetNumSections(), count);
}

TEST(ElfEditing, RelocationsFollowTheirSymbolsAndGoWithTheSectionTheyApplyTo)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    const std::vector<char> original = ElfFixtureImages::Image(ElfFixtureImages::Named("object32.o"));
    ASSERT_FALSE(original.empty());
    ASSERT_FALSE(RelocationLines(original).empty());

    SCOPED_TRACE("a symbol before the ones that relocations name is removed");
    CElf elf(original);
    ASSERT_TRUE(elf.good());
    ASSERT_TRUE(elf.GetSymbolTable()->RemoveSymbol("object32.o.c"));
    std::vector<char> stored;
    ASSERT_TRUE(elf.Store(&stored));
    EXPECT_EQ(Readelf(stored, "-a -W").err, "");
    EXPECT_EQ(RelocationLines(stored), RelocationLines(original));
    std::vector<char> again;
    ASSERT_TRUE(elf.Store(&again));
    EXPECT_EQ(again, stored);

    SCOPED_TRACE("frame data removed first, then the code: nothing is left to relocate");
    CElf withoutFrames(original);
    ASSERT_TRUE(withoutFrames.good());
    ASSERT_TRUE(withoutFrames.RemoveSection(".eh_frame"));
    EXPECT_EQ(withoutFrames.GetSection(".rel.eh_frame"), nullptr);
    ASSERT_TRUE(withoutFrames.RemoveSection(".text"));
    ASSERT_TRUE(withoutFrames.Store(&stored));
    EXPECT_EQ(Readelf(stored, "-a -W").err, "");
    EXPECT_TRUE(RelocationLines(stored).empty());
    EXPECT_EQ(FindSymbol(ParseSymbols(Readelf(stored, "-s -W").out), "entry"), nullptr);
}

TEST(ElfEditing, ACodeSectionThatKeptRelocationsNameLeavesItsNamedSymbolsUndefined)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    const std::vector<char> original = ElfFixtureImages::Image(ElfFixtureImages::Named("object32.o"));
    ASSERT_FALSE(original.empty());
    CElf elf(original);
    ASSERT_TRUE(elf.good());
    const std::vector<std::string> frameRelocations = RelocationLines(original);
    ASSERT_TRUE(elf.RemoveSection(".text"));
    EXPECT_EQ(elf.GetSection(".rel.text"), nullptr);
    ASSERT_NE(elf.GetSection(".rel.eh_frame"), nullptr);
    // The frame data's records name the code's section symbol: the image stores, every time.
    std::vector<char> stored;
    ASSERT_TRUE(elf.Store(&stored));
    EXPECT_EQ(Readelf(stored, "-a -W").err, "");
    std::vector<char> again;
    ASSERT_TRUE(elf.Store(&again));
    EXPECT_EQ(again, stored);
    const std::vector<SymbolRow> symbols = ParseSymbols(Readelf(stored, "-s -W").out);
    for (const char* name : {"entry", "say"})
    {
        EXPECT_EQ(FindSymbol(symbols, name), nullptr) << name << " is named by no kept relocation";
    }
    const std::vector<std::string> kept = RelocationLines(stored);
    EXPECT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), frameRelocations.size());
    const auto undefinedCount = [](const std::vector<char>& image)
    {
        const std::vector<SymbolRow> rows = ParseSymbols(Readelf(image, "-s -W").out);
        return std::count_if(rows.begin(), rows.end(),
                             [](const SymbolRow& r) { return r.table == ".symtab" && r.section == "UND"; });
    };
    EXPECT_EQ(undefinedCount(stored), undefinedCount(original) + 1)
        << "the code's section symbol, which the frame data names, stays as an undefined one";
}

struct ValueCase
{
    const char* fixture;
    Elf64_Addr value;
    bool storable;
};

TEST(ElfEditing, ASymbolValueIsStoredOnlyWhereTheClassCanHoldIt)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    const ValueCase cases[] = {
        {"object32.o", 0xFFFFFFFFull, true},
        {"object32.o", 0x100000000ull, false},
        {"object64.o", 0x100000000ull, true},
    };
    for (const ValueCase& c : cases)
    {
        const std::vector<char> original = ElfFixtureImages::Image(ElfFixtureImages::Named(c.fixture));
        ASSERT_FALSE(original.empty());
        CElf elf(original);
        ASSERT_TRUE(elf.good());
        ASSERT_TRUE(elf.GetSymbolTable()->AddSymbol("far", STB_GLOBAL, STT_OBJECT, 0, elf.GetSection(".data"),
                                                    c.value, 4));
        std::vector<char> stored;
        ASSERT_EQ(elf.Store(&stored), c.storable) << c.fixture << " " << c.value;
        if (c.storable)
        {
            const std::vector<SymbolRow> symbols = ParseSymbols(Readelf(stored, "-s -W").out);
            const SymbolRow* pSymbol = FindSymbol(symbols, "far");
            ASSERT_NE(pSymbol, nullptr);
            EXPECT_EQ(std::stoull(pSymbol->value, nullptr, 16), c.value);
        }
    }
}

TEST(ElfEditing, ASymbolStringTableSharedWithTheSectionNamesKeepsBothKindsOfName)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    const std::vector<char> original = ElfFixtureImages::Image(ElfFixtureImages::Named("notes64.o"));
    ASSERT_FALSE(original.empty());
    CElf elf(original);
    ASSERT_TRUE(elf.good());
    elf.GetSymbolTable()->SetLinkSection(elf.GetSection(".shstrtab"));
    ASSERT_TRUE(elf.RemoveSection(".strtab"));
    std::vector<char> shared;
    ASSERT_TRUE(elf.Store(&shared));

    CElf reread(shared);
    ASSERT_TRUE(reread.good());
    std::vector<char> again;
    ASSERT_TRUE(reread.Store(&again));
    EXPECT_EQ(again, shared);
    EXPECT_EQ(Readelf(again, "-a -W").err, "");
    const std::vector<SectionRow> rows = ParseSections(Readelf(again, "-S -W").out);
    const SectionRow* pSymtab = FindRow(rows, ".symtab");
    ASSERT_NE(pSymtab, nullptr);
    EXPECT_EQ(rows.at(pSymtab->link).name, ".shstrtab");
    const std::vector<SymbolRow> symbols = ParseSymbols(Readelf(again, "-s -W").out);
    EXPECT_NE(FindSymbol(symbols, "abs_sym"), nullptr);
    EXPECT_NE(FindSymbol(symbols, "value"), nullptr);
    EXPECT_NE(FindRow(rows, ".note.test"), nullptr);
}

} // namespace

namespace
{

TEST(ElfEditing, SectionsWithoutAlignmentFollowThePreviousDataDirectly)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    const std::vector<char> original = ElfFixtureImages::Image(ElfFixtureImages::Named("notes64.o"));
    ASSERT_FALSE(original.empty());
    CElf elf(original);
    ASSERT_TRUE(elf.good());
    const struct
    {
        const char* name;
        Elf64_Xword alignment;
        const char* data;
    } added[] = {
        {".odd", 1, "abc"}, {".none", 0, "de"}, {".four", 4, "f"}, {".empty", 8, ""}, {".one", 1, "g"}};
    for (const auto& a : added)
    {
        CElfSection* pSection = elf.AddSection(a.name, SHT_PROGBITS, 0, 0, a.alignment, 0);
        ASSERT_NE(pSection, nullptr);
        pSection->SetData(std::string(a.data));
    }
    std::vector<char> stored;
    ASSERT_TRUE(elf.Store(&stored));
    EXPECT_EQ(Readelf(stored, "-a -W").err, "");
    const std::vector<SectionRow> rows = ParseSections(Readelf(stored, "-S -W").out);
    const SectionRow* pOdd = FindRow(rows, ".odd");
    const SectionRow* pNone = FindRow(rows, ".none");
    const SectionRow* pFour = FindRow(rows, ".four");
    const SectionRow* pEmpty = FindRow(rows, ".empty");
    const SectionRow* pOne = FindRow(rows, ".one");
    ASSERT_TRUE(pOdd && pNone && pFour && pEmpty && pOne);
    EXPECT_EQ(pNone->offset, pOdd->offset + 3);
    EXPECT_EQ(pFour->offset, (pNone->offset + 2 + 3) / 4 * 4);
    EXPECT_EQ(pEmpty->offset, 0u) << "an empty section takes no place";
    EXPECT_EQ(pOne->offset, pFour->offset + 1);
}

} // namespace
