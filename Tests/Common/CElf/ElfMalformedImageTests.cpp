// Cut and mutated images are refused or read safely: nothing from a file's bytes may crash the reader or the
// writer, and whatever is accepted can be stored and read again.

#include "CElf/CElf.h"
#include "ElfFixtureImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace ElfToolFixtures;

namespace
{

// Where the hand-made mutations write, per class, as the format lays its records out.
struct Layout
{
    bool is64;
    std::uint64_t shoff, shentsize;
    unsigned versionAt = 20;
    unsigned shoffAt, shoffWidth, shentsizeAt, shnumAt, shstrndxAt;
    unsigned typeAt = 4, offsetAt, sizeAt, linkAt, wide;
    std::size_t symbolSize;
    unsigned symbolNameAt = 0, symbolSectionAt;
    std::vector<SectionRow> rows;

    std::uint64_t Header(const std::string& section, unsigned field) const
    {
        for (const SectionRow& r : rows)
        {
            if (r.name == section)
            {
                return shoff + shentsize * r.index + field;
            }
        }
        return ~0ull;
    }
    unsigned Index(const std::string& section) const
    {
        for (const SectionRow& r : rows)
        {
            if (r.name == section)
            {
                return r.index;
            }
        }
        return ~0u;
    }
    std::uint64_t DataOffset(const std::string& section) const
    {
        for (const SectionRow& r : rows)
        {
            if (r.name == section)
            {
                return r.offset;
            }
        }
        return ~0ull;
    }
};

Layout LayoutOf(const std::vector<char>& image, bool is64)
{
    Layout l{};
    l.is64 = is64;
    l.shoff = HeaderField(image, "Start of section headers");
    l.shentsize = is64 ? 64 : 40;
    l.shoffAt = is64 ? 40 : 32;
    l.shoffWidth = is64 ? 8 : 4;
    l.shentsizeAt = is64 ? 58 : 46;
    l.shnumAt = is64 ? 60 : 48;
    l.shstrndxAt = is64 ? 62 : 50;
    l.offsetAt = is64 ? 24 : 16;
    l.sizeAt = is64 ? 32 : 20;
    l.linkAt = is64 ? 40 : 24;
    l.wide = is64 ? 8 : 4;
    l.symbolSize = is64 ? 24 : 16;
    l.symbolSectionAt = is64 ? 6 : 14;
    l.rows = ParseSections(Readelf(image, "-S -W").out);
    return l;
}

// An accepted image must store, read back and store again to the same bytes.
void ExpectStoresStably(CElf& elf, const std::string& what)
{
    std::vector<char> first;
    if (!elf.Store(&first))
    {
        return;
    }
    CElf reread(first);
    ASSERT_TRUE(reread.good()) << what;
    std::vector<char> second;
    ASSERT_TRUE(reread.Store(&second)) << what;
    EXPECT_EQ(first, second) << what;
}

struct Mutation
{
    const char* what;
    const char* fixture;
    std::function<void(std::vector<char>&, const Layout&)> apply;
    bool readable;
};

const Mutation MUTATIONS[] = {
    {"big-endian encoding", "object64.o", [](auto& b, const Layout&) { b[5] = 2; }, false},
    {"class byte 3", "object64.o", [](auto& b, const Layout&) { b[4] = 3; }, false},
    {"file version 0", "object32.o", [](auto& b, const Layout& l) { Poke(b, l.versionAt, 4, 0); }, false},
    {"no sections", "object64.o", [](auto& b, const Layout& l) { Poke(b, l.shnumAt, 2, 0); }, false},
    {"name index 0xffff", "object32.o", [](auto& b, const Layout& l) { Poke(b, l.shstrndxAt, 2, 0xffff); },
     false},
    {"name index past the sections", "object64.o",
     [](auto& b, const Layout& l) { Poke(b, l.shstrndxAt, 2, l.rows.size()); }, false},
    {"name table that is program data", "object64.o",
     [](auto& b, const Layout& l) { Poke(b, l.shstrndxAt, 2, l.Index(".text")); }, false},
    {"name table that is the null section", "object32.o",
     [](auto& b, const Layout& l) { Poke(b, l.shstrndxAt, 2, 0); }, false},
    {"section table past the end", "object64.o",
     [](auto& b, const Layout& l) { Poke(b, l.shoffAt, l.shoffWidth, b.size() + 1); }, false},
    {"section table offset that wraps", "object64.o",
     [](auto& b, const Layout& l) { Poke(b, l.shoffAt, 8, 0xFFFFFFFFFFFFFFF8ull); }, false},
    {"32-bit section table offset that wraps", "object32.o",
     [](auto& b, const Layout& l) { Poke(b, l.shoffAt, 4, 0xFFFFFFF8ull); }, false},
    {"a group section", "object64.o",
     [](auto& b, const Layout& l) { Poke(b, l.Header(".comment", l.typeAt), 4, SHT_GROUP); }, false},
    {"an extended-index section", "object32.o",
     [](auto& b, const Layout& l) { Poke(b, l.Header(".comment", l.typeAt), 4, SHT_SYMTAB_SHNDX); }, false},
    {"section name past the name table", "object64.o",
     [](auto& b, const Layout& l) { Poke(b, l.Header(".text", 0), 4, 0x7fffffff); }, false},
    {"name table data that wraps", "object64.o",
     [](auto& b, const Layout& l)
     {
         Poke(b, l.Header(".shstrtab", l.offsetAt), 8, 0xFFFFFFFFFFFFFFF0ull);
         Poke(b, l.Header(".shstrtab", l.sizeAt), 8, 0x20);
     },
     false},
    {"symbol names in a table that is no string table", "object64.o",
     [](auto& b, const Layout& l) { Poke(b, l.Header(".symtab", l.linkAt), 4, l.Index(".text")); }, false},
    {"symbol table link past the sections", "object32.o",
     [](auto& b, const Layout& l) { Poke(b, l.Header(".symtab", l.linkAt), 4, 999); }, false},
    {"relocation info past the sections", "object32.o",
     [](auto& b, const Layout& l) { Poke(b, l.Header(".rel.text", l.linkAt + 4), 4, 999); }, false},
    {"a relocation section with addends", "object32.o",
     [](auto& b, const Layout& l) { Poke(b, l.Header(".rel.text", l.typeAt), 4, SHT_RELA); }, false},
    {"a dynamic section", "notes64.o",
     [](auto& b, const Layout& l) { Poke(b, l.Header(".note.test", l.typeAt), 4, SHT_DYNAMIC); }, false},
    {"a symbol hash table", "notes32.o",
     [](auto& b, const Layout& l) { Poke(b, l.Header(".note.test", l.typeAt), 4, SHT_HASH); }, false},
    {"symbol in a section past the last", "object64.o",
     [](auto& b, const Layout& l)
     { Poke(b, l.DataOffset(".symtab") + l.symbolSize * 3 + l.symbolSectionAt, 2, l.rows.size()); },
     false},
    {"symbol with the extended-index escape", "object32.o",
     [](auto& b, const Layout& l)
     { Poke(b, l.DataOffset(".symtab") + l.symbolSize * 3 + l.symbolSectionAt, 2, SHN_XINDEX); },
     false},
    {"symbol name past the string table", "object32.o",
     [](auto& b, const Layout& l) { Poke(b, l.DataOffset(".symtab") + l.symbolSize * 3, 4, 0x10000); },
     false},
    {"symbol with a common section number", "object64.o",
     [](auto& b, const Layout& l)
     { Poke(b, l.DataOffset(".symtab") + l.symbolSize * 3 + l.symbolSectionAt, 2, SHN_COMMON); },
     true},
    {"section data past the end", "object64.o",
     [](auto& b, const Layout& l) { Poke(b, l.Header(".comment", l.offsetAt), 8, b.size() - 4); }, true},
    {"section data that wraps", "object32.o",
     [](auto& b, const Layout& l)
     {
         Poke(b, l.Header(".comment", l.offsetAt), 4, 0xFFFFFFF0ull);
         Poke(b, l.Header(".comment", l.sizeAt), 4, 0x20);
     },
     true},
    {"symbol table cut short by the file's end", "object64.o",
     [](auto& b, const Layout& l) { Poke(b, l.Header(".symtab", l.sizeAt), 8, 0x100000); }, true},
    {"alignment that is no power of two", "object32.o",
     [](auto& b, const Layout& l) { Poke(b, l.Header(".data", l.sizeAt + 12), 4, 12); }, true},
    {"every data section spanning the whole file", "object64.o",
     [](auto& b, const Layout& l)
     {
         for (const SectionRow& r : l.rows)
         {
             if (r.index != 0 && r.type != "NOBITS" && r.type != "SYMTAB" && r.type != "STRTAB")
             {
                 Poke(b, l.Header(r.name, l.offsetAt), 8, 0);
                 Poke(b, l.Header(r.name, l.sizeAt), 8, b.size());
             }
         }
     },
     false},
    {"program headers past the end", "static64", [](auto& b, const Layout&) { Poke(b, 32, 8, b.size() - 8); },
     true},
};

TEST(MalformedElf, HandMadeMutationsAreRefusedOrReadSafely)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    for (const Mutation& m : MUTATIONS)
    {
        const ElfFixtureImages::Fixture& fixture = ElfFixtureImages::Named(m.fixture);
        std::vector<char> bytes = ElfFixtureImages::Image(fixture);
        ASSERT_FALSE(bytes.empty()) << m.fixture;
        m.apply(bytes, LayoutOf(bytes, fixture.is64));
        CElf elf(bytes);
        EXPECT_EQ(elf.good(), m.readable) << m.what;
        std::vector<char> stored{'x'};
        if (!m.readable)
        {
            EXPECT_FALSE(elf.Store(&stored)) << m.what;
            EXPECT_EQ(elf.GetSection(std::size_t{0}), nullptr) << m.what;
            EXPECT_EQ(elf.GetSection(".text"), nullptr) << m.what;
            continue;
        }
        ExpectStoresStably(elf, m.what);
    }
}

TEST(MalformedElf, ACommonSymbolKeepsItsReservedSectionNumberThroughAStore)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    std::vector<char> bytes = ElfFixtureImages::Image(ElfFixtureImages::Named("object64.o"));
    ASSERT_FALSE(bytes.empty());
    const Layout l = LayoutOf(bytes, true);
    Poke(bytes, l.DataOffset(".symtab") + l.symbolSize * 3 + l.symbolSectionAt, 2, SHN_COMMON);
    CElf elf(bytes);
    ASSERT_TRUE(elf.good());
    std::vector<char> stored;
    ASSERT_TRUE(elf.Store(&stored));
    const std::vector<SymbolRow> symbols = ParseSymbols(Readelf(stored, "-s -W").out);
    const auto row =
        std::find_if(symbols.begin(), symbols.end(),
                     [](const SymbolRow& s) { return s.table == ".symtab" && s.section == "COM"; });
    EXPECT_NE(row, symbols.end());
}

TEST(MalformedElf, TheWriterUsesTheClassesOwnHeaderSizesWhateverTheFileDeclared)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    std::vector<char> bytes = ElfFixtureImages::Image(ElfFixtureImages::Named("object64.o"));
    ASSERT_FALSE(bytes.empty());
    const Layout l = LayoutOf(bytes, true);
    Poke(bytes, l.shentsizeAt, 2, 0x80);
    Poke(bytes, 52, 2, 0x90);
    CElf elf(bytes);
    ASSERT_TRUE(elf.good());
    std::vector<char> stored;
    ASSERT_TRUE(elf.Store(&stored));
    EXPECT_EQ(HeaderField(stored, "Size of section headers"), 64u);
    EXPECT_EQ(HeaderField(stored, "Size of this header"), 64u);
    EXPECT_EQ(Readelf(stored, "-a -W").err, "");
}

TEST(MalformedElf, AnImageCutAnywhereIsGoodExactlyWhenItsSectionTableSurvives)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    for (const char* name : {"notes32.o", "object64.o"})
    {
        const std::vector<char> whole = ElfFixtureImages::Image(ElfFixtureImages::Named(name));
        ASSERT_FALSE(whole.empty());
        const std::uint64_t tableEnd =
            HeaderField(whole, "Start of section headers") +
            HeaderField(whole, "Size of section headers") * HeaderField(whole, "Number of section headers");
        for (std::size_t length = 0; length <= whole.size(); ++length)
        {
            const std::vector<char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            CElf elf(cut);
            // Section data may be cut away too: that is tolerated, the section then has no bytes.
            ASSERT_EQ(elf.good(), length >= tableEnd) << name << " cut to " << length;
            if (elf.good())
            {
                ExpectStoresStably(elf, name);
            }
        }
    }
}

TEST(MalformedElf, RandomByteChangesNeverCrashAndWhatIsAcceptedStoresStably)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state]
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    };
    for (const char* name : {"object64.o", "object32.o", "static64", "notes64.o"})
    {
        const std::vector<char> original = ElfFixtureImages::Image(ElfFixtureImages::Named(name));
        ASSERT_FALSE(original.empty());
        const std::uint64_t shoff = HeaderField(original, "Start of section headers");
        for (int round = 0; round < 1500; ++round)
        {
            std::vector<char> bytes = original;
            const unsigned changes = 1 + next() % 4;
            for (unsigned c = 0; c < changes; ++c)
            {
                // Aim at the headers, where the reader's decisions are made, and sometimes anywhere.
                const std::size_t region = next() % 3;
                std::size_t at = next() % bytes.size();
                if (region == 0)
                {
                    at = next() % 64;
                }
                else if (region == 1 && shoff < bytes.size())
                {
                    at = static_cast<std::size_t>(shoff + next() % (bytes.size() - shoff));
                }
                bytes[at] = static_cast<char>(next());
            }
            CElf elf(bytes);
            if (elf.good())
            {
                ExpectStoresStably(elf, std::string(name) + " round " + std::to_string(round));
            }
        }
    }
}

TEST(MalformedElf, InputsThatAreNoImageAtAll)
{
    const std::vector<std::vector<char>> inputs = {
        {},
        std::vector<char>(51, '\0'),
        []
        {
            std::vector<char> b(60, '\0');
            b[0] = 0x7f, b[1] = 'E', b[2] = 'L', b[3] = 'F', b[4] = 2, b[5] = 1, b[6] = 1;
            return b;
        }(),
    };
    for (const std::vector<char>& input : inputs)
    {
        CElf elf(input);
        EXPECT_FALSE(elf.good()) << input.size();
        std::vector<char> out;
        EXPECT_FALSE(elf.Store(&out));
        EXPECT_EQ(elf.AddSection(".x", SHT_PROGBITS, 0, 0, 1, 0), nullptr);
        CElf copy(elf);
        EXPECT_FALSE(copy.good());
    }
    EXPECT_FALSE(CElf(std::string("/nonexistent/file.elf")).good());
    EXPECT_FALSE(CElf(static_cast<std::istream*>(nullptr)).good());
    EXPECT_FALSE(CElf::IsElf(nullptr));
}

} // namespace
