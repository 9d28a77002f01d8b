// Images made by the system's tools survive a read and a store: readelf accepts the result and finds the same
// sections, references and symbols as in the original.

#include "CElf/CElf.h"
#include "ElfFixtureImages.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ElfToolFixtures;
using ElfFixtureImages::Fixture;

namespace
{

std::string SectionName(const std::vector<SectionRow>& rows, unsigned index)
{
    if (index < rows.size())
    {
        return rows[index].name;
    }
    std::string missing = "missing section ";
    missing += std::to_string(index);
    return missing;
}

std::string SymbolSection(const std::vector<SectionRow>& rows, const std::string& ndx)
{
    const bool numeric = !ndx.empty() && ndx.find_first_not_of("0123456789") == std::string::npos;
    return numeric ? SectionName(rows, static_cast<unsigned>(std::stoul(ndx))) : ndx;
}

// The sections as readelf sees them, with references by name so that renumbering does not matter.
std::vector<std::string> DescribeSections(const std::vector<char>& image)
{
    const std::vector<SectionRow> rows = ParseSections(Readelf(image, "-S -W").out);
    std::vector<std::string> described;
    for (const SectionRow& r : rows)
    {
        const bool infoIsSection =
            r.flags.find('I') != std::string::npos || r.type == "REL" || r.type == "RELA";
        // The two tables that a store rebuilds keep their texts but not their size: names are not shared.
        const bool rebuilt = r.name == ".strtab" || r.name == ".shstrtab";
        described.push_back(r.name + " " + r.type + " addr=" + r.address +
                            " size=" + (rebuilt ? "rebuilt" : r.size) + " es=" + r.entrySize +
                            " flags=" + r.flags + " link=" + SectionName(rows, r.link) +
                            " info=" + (infoIsSection ? SectionName(rows, r.info) : std::to_string(r.info)) +
                            " align=" + std::to_string(r.align));
    }
    return described;
}

std::vector<std::string> DescribeSymbols(const std::vector<char>& image)
{
    const std::vector<SectionRow> sections = ParseSections(Readelf(image, "-S -W").out);
    std::vector<std::string> described;
    for (const SymbolRow& s : ParseSymbols(Readelf(image, "-s -W").out))
    {
        described.push_back(s.table + " " + s.name + " value=" + s.value + " size=" + s.size + " " + s.type +
                            " " + s.bind + " " + s.visibility + " in " + SymbolSection(sections, s.section));
    }
    return described;
}

class ToolImage : public ::testing::TestWithParam<Fixture>
{
protected:
    void SetUp() override
    {
        QUILLON_REQUIRE_ELF_TOOLS();
        m_Original = ElfFixtureImages::Image(GetParam());
        ASSERT_FALSE(m_Original.empty())
            << "could not build " << GetParam().name << " with: " << GetParam().command;
    }
    std::vector<char> m_Original;
};

TEST_P(ToolImage, StoresWhatReadelfAcceptsWithTheSameSectionsAndSymbols)
{
    CElf elf(m_Original);
    ASSERT_TRUE(elf.good());
    std::vector<char> stored;
    ASSERT_TRUE(elf.Store(&stored));

    const CommandResult all = Readelf(stored, "-a -W");
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.err, "") << GetParam().name;
    EXPECT_EQ(DescribeSections(stored), DescribeSections(m_Original));
    EXPECT_EQ(DescribeSymbols(stored), DescribeSymbols(m_Original));
    EXPECT_EQ(Readelf(stored, "-l -W").out, Readelf(m_Original, "-l -W").out) << "program headers";
}

TEST_P(ToolImage, EverySectionKeepsItsBytesButTheTablesThatAreRebuilt)
{
    CElf elf(m_Original);
    ASSERT_TRUE(elf.good());
    std::vector<char> stored;
    ASSERT_TRUE(elf.Store(&stored));
    const std::vector<SectionRow> before = ParseSections(Readelf(m_Original, "-S -W").out);
    const std::vector<SectionRow> after = ParseSections(Readelf(stored, "-S -W").out);
    ASSERT_EQ(after.size(), before.size());
    std::size_t bytesCompared = 0;
    for (std::size_t i = 1; i < before.size(); ++i)
    {
        const SectionRow& r = before[i];
        const bool rebuilt = r.type == "SYMTAB" || r.name == ".strtab" || r.name == ".shstrtab";
        if (rebuilt || r.type == "NOBITS")
        {
            continue;
        }
        const std::string number = std::to_string(i);
        const std::vector<unsigned char> original = SectionBytes(m_Original, number);
        EXPECT_EQ(SectionBytes(stored, number), original) << r.name;
        bytesCompared += original.size();
    }
    EXPECT_GT(bytesCompared, 8u) << "readelf showed the sections' bytes";
}

TEST_P(ToolImage, SecondStoreAndStoreOfTheStoredImageAreByteIdentical)
{
    CElf elf(m_Original);
    ASSERT_TRUE(elf.good());
    std::vector<char> first, second, third;
    ASSERT_TRUE(elf.Store(&first));
    ASSERT_TRUE(elf.Store(&second));
    EXPECT_EQ(first, second);

    CElf reread(first);
    ASSERT_TRUE(reread.good());
    ASSERT_TRUE(reread.Store(&third));
    EXPECT_EQ(first, third);
}

// Offsets readelf gives for the sections of `image`, by section name.
std::map<std::string, unsigned long long> SectionOffsets(const std::vector<char>& image)
{
    std::map<std::string, unsigned long long> offsets;
    for (const SectionRow& r : ParseSections(Readelf(image, "-S -W").out))
    {
        offsets[r.name] = r.offset;
    }
    return offsets;
}

// The packed layout: data in section order at their alignments from `start`, then the section table on an
// 8-byte boundary, nothing behind it.
void ExpectPackedFrom(std::uint64_t expectedOffset, const std::vector<char>& stored, const CElf& elf,
                      bool is64, bool onlyUnallocated)
{
    const std::vector<SectionRow> rows = ParseSections(Readelf(stored, "-S -W").out);
    ASSERT_EQ(rows.size(), elf.GetNumSections());
    for (const SectionRow& r : rows)
    {
        if (onlyUnallocated && r.flags.find('A') != std::string::npos)
        {
            continue;
        }
        const std::uint64_t size = std::stoull(r.size, nullptr, 16);
        if (r.type == "NOBITS" || size == 0)
        {
            continue;
        }
        if (r.align > 1)
        {
            expectedOffset = (expectedOffset + r.align - 1) / r.align * r.align;
        }
        EXPECT_EQ(r.offset, expectedOffset) << r.name;
        expectedOffset += size;
    }
    const std::uint64_t tableOffset = (expectedOffset + 7) / 8 * 8;
    const std::uint64_t headerSize = is64 ? 64 : 40;
    EXPECT_EQ(elf.GetEhdr().e_shoff, tableOffset);
    EXPECT_EQ(stored.size(), tableOffset + headerSize * rows.size());
}

TEST_P(ToolImage, SectionDataLiesPackedInOrderWithTheSectionTableOnAnEightByteBoundary)
{
    CElf elf(m_Original);
    ASSERT_TRUE(elf.good());
    // Growing a section drops any program headers, so every image is then laid out packed.
    CElfSection* pData = elf.GetSection(".data");
    ASSERT_NE(pData, nullptr);
    pData->AppendData(std::string("grown"));
    std::vector<char> stored;
    ASSERT_TRUE(elf.Store(&stored));
    EXPECT_EQ(elf.GetEhdr().e_phnum, 0u);
    EXPECT_EQ(elf.GetEhdr().e_phoff, 0u);
    ExpectPackedFrom(GetParam().is64 ? 64 : 52, stored, elf, GetParam().is64, false);
}

TEST_P(ToolImage, DataThatSegmentsCoverStaysInPlaceAndTheRestIsPackedBehindIt)
{
    CElf elf(m_Original);
    ASSERT_TRUE(elf.good());
    std::vector<char> stored;
    ASSERT_TRUE(elf.Store(&stored));
    if (elf.GetEhdr().e_phnum == 0)
    {
        ExpectPackedFrom(GetParam().is64 ? 64 : 52, stored, elf, GetParam().is64, false);
        return;
    }
    const std::map<std::string, unsigned long long> before = SectionOffsets(m_Original);
    std::uint64_t segmentsEnd = 0;
    for (const SectionRow& r : ParseSections(Readelf(stored, "-S -W").out))
    {
        if (r.flags.find('A') != std::string::npos)
        {
            EXPECT_EQ(r.offset, before.at(r.name)) << r.name;
            if (r.type != "NOBITS")
            {
                segmentsEnd =
                    std::max<std::uint64_t>(segmentsEnd, r.offset + std::stoull(r.size, nullptr, 16));
            }
        }
    }
    ExpectPackedFrom(segmentsEnd, stored, elf, GetParam().is64, true);
}

TEST_P(ToolImage, CopyStoresTheSameBytesAsItsSource)
{
    CElf source(m_Original);
    ASSERT_TRUE(source.good());
    CElf copy(source);
    CElf assigned(std::vector<char>{});
    assigned = source;
    std::vector<char> fromSource, fromCopy, fromAssigned;
    ASSERT_TRUE(source.Store(&fromSource));
    ASSERT_TRUE(copy.Store(&fromCopy));
    ASSERT_TRUE(assigned.Store(&fromAssigned));
    EXPECT_EQ(fromCopy, fromSource);
    EXPECT_EQ(fromAssigned, fromSource);
}

TEST_P(ToolImage, StoresToFilesAndStreamsAndReadsThemBack)
{
    CElf elf(m_Original);
    ASSERT_TRUE(elf.good());
    std::vector<char> bytes;
    ASSERT_TRUE(elf.Store(&bytes));

    const std::string path = ScratchDir() + "/stored-" + GetParam().name;
    ASSERT_TRUE(elf.Store(path));
    EXPECT_EQ(ReadBytes(path), bytes);
    CElf fromFile(path);
    ASSERT_TRUE(fromFile.good());

    std::stringstream stream;
    ASSERT_TRUE(fromFile.Store(static_cast<std::ostream*>(&stream)));
    EXPECT_EQ(stream.str(), std::string(bytes.begin(), bytes.end()));
    CElf fromStream(static_cast<std::istream*>(&stream));
    ASSERT_TRUE(fromStream.good());
    std::vector<char> again;
    ASSERT_TRUE(fromStream.Store(&again));
    EXPECT_EQ(again, bytes);
    EXPECT_FALSE(elf.Store(std::string("/nonexistent-folder/image.elf")));
}

INSTANTIATE_TEST_SUITE_P(SystemTools, ToolImage, ::testing::ValuesIn(ElfFixtureImages::FIXTURES),
                         [](const ::testing::TestParamInfo<Fixture>& info)
                         {
                             std::string name = info.param.name;
                             for (char& c : name)
                             {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

} // namespace

TEST(ToolImageRefused, ImagesWithRelocationAddendsDynamicSectionsOrHashTablesAreNotGood)
{
    QUILLON_REQUIRE_ELF_TOOLS();
    for (const ElfFixtureImages::Fixture& fixture : ElfFixtureImages::REFUSED_FIXTURES)
    {
        const std::vector<char>& bytes = ElfFixtureImages::Image(fixture);
        ASSERT_FALSE(bytes.empty()) << "could not build " << fixture.name << " with: " << fixture.command;
        CElf elf(bytes);
        EXPECT_FALSE(elf.good()) << fixture.name;
        std::vector<char> stored;
        EXPECT_FALSE(elf.Store(&stored)) << fixture.name;
    }
}
