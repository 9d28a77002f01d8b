// String and symbol tables and the growable byte buffer, on their own.

#include "CElf/CElf.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

TEST(ElfStringTable, TextsAreAppendedWithTheirNulAndNeverShared)
{
    CElfStringTable table;
    EXPECT_EQ(table.AddString(""), 0u);
    EXPECT_EQ(table.AddString("abc"), 1u);
    EXPECT_EQ(table.AddString("abc"), 5u);
    EXPECT_EQ(table.GetData(), (std::vector<char>{'\0', 'a', 'b', 'c', '\0', 'a', 'b', 'c', '\0'}));
    std::string text;
    EXPECT_TRUE(table.GetString(5, text));
    EXPECT_EQ(text, "abc");
    EXPECT_FALSE(table.GetString(9, text));
    table.AppendData(std::string("unterminated"));
    EXPECT_FALSE(table.GetString(9, text));
}

TEST(ElfSection, AlignmentIsZeroOrAPowerOfTwoAndDataOperationsCopy)
{
    CElfSection section;
    EXPECT_TRUE(section.SetAddrAlign(16));
    EXPECT_TRUE(section.SetAddrAlign(0));
    EXPECT_TRUE(section.SetAddrAlign(16));
    EXPECT_FALSE(section.SetAddrAlign(12));
    EXPECT_EQ(section.GetAddrAlign(), 16u);

    EXPECT_TRUE(section.SetData(std::string("")));
    EXPECT_EQ(section.GetDataSize(), 0u);
    EXPECT_TRUE(section.AppendData(std::vector<char>{}));
    EXPECT_TRUE(section.AppendData(std::string("ab")));
    EXPECT_TRUE(section.AppendData("cd", 2));
    EXPECT_EQ(std::string(section.GetData().begin(), section.GetData().end()), "abcd");
    EXPECT_TRUE(section.EraseData());
    EXPECT_EQ(section.GetDataSize(), 0u);
}

// A symbol table with three locals (the null symbol among them) and three globals, two of them in one
// section.
struct SymbolTableFixture
{
    CElfSection text, data;
    CElfSymbolTable table;
    SymbolTableFixture()
    {
        table.AddSymbol("", STB_LOCAL, STT_NOTYPE, 0, nullptr, 0, 0);
        table.AddSymbol("file", STB_LOCAL, STT_FILE, 0, nullptr, 0, 0);
        table.AddSymbol("local", STB_LOCAL, STT_OBJECT, 0, &data, 0, 4);
        table.AddSymbol("first", STB_GLOBAL, STT_FUNC, 0, &text, 0, 8);
        table.AddSymbol("second", STB_GLOBAL, STT_FUNC, 0, &text, 8, 8);
        table.AddSymbol("first", STB_WEAK, STT_OBJECT, 0, &data, 4, 4);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (auto it = table.SymbolsBegin(); it != table.SymbolsEnd(); ++it)
        {
            names.push_back(it->symName);
        }
        return names;
    }
};

TEST(ElfSymbolTable, LocalsStayInFrontAndTheirCountFollowsAdditionsAndRemovals)
{
    SymbolTableFixture f;
    EXPECT_EQ(f.table.GetInfo(), 3u);
    f.table.AddSymbol("late_local", STB_LOCAL, STT_OBJECT, 0, &f.data, 8, 4);
    EXPECT_EQ(f.Names(),
              (std::vector<std::string>{"", "file", "local", "late_local", "first", "second", "first"}));
    EXPECT_EQ(f.table.GetInfo(), 4u);

    EXPECT_TRUE(f.table.RemoveSymbol("file"));
    EXPECT_EQ(f.table.GetInfo(), 3u);
    // Removing a global leaves the local count alone.
    f.table.RemoveSymbol(f.table.SymbolsEnd() - 1);
    EXPECT_EQ(f.table.GetInfo(), 3u);
    EXPECT_FALSE(f.table.RemoveSymbol("absent"));
}

TEST(ElfSymbolTable, RemovingASectionsSymbolsTakesAdjacentOnesAndLeavesSymbolsWithoutSection)
{
    SymbolTableFixture f;
    f.table.RemoveSymbolsInSection(&f.text);
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"", "file", "local", "first"}));
    EXPECT_EQ(f.table.GetInfo(), 3u);
    f.table.RemoveSymbolsInSection(nullptr);
    EXPECT_EQ(f.table.GetNumSymbols(), 4u);

    SymbolTableFixture other;
    other.table.RemoveSymbolsInSection(&other.data);
    EXPECT_EQ(other.Names(), (std::vector<std::string>{"", "file", "first", "second"}));
    EXPECT_EQ(other.table.GetInfo(), 2u) << "one local went";
}

TEST(ElfSymbolTable, InfoPacksBindingAndTypeAndLookupFindsTheFirstOfAName)
{
    SymbolTableFixture f;
    f.table.AddSymbol("packed", 1, 18, 3, &f.text, 0x10, 0x20);
    const auto packed = f.table.GetSymbol("packed");
    ASSERT_NE(packed, f.table.SymbolsEnd());
    EXPECT_EQ(packed->symEntry.st_info, 0x12);

    std::string name;
    unsigned char binding = 0, type = 0, other = 0;
    CElfSection* pSection = nullptr;
    Elf64_Addr value = 0;
    Elf64_Xword size = 0;
    ASSERT_TRUE(f.table.GetInfo(packed, &name, &binding, &type, &other, &pSection, &value, &size));
    EXPECT_EQ(name, "packed");
    EXPECT_EQ(binding, 1);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(other, 3);
    EXPECT_EQ(pSection, &f.text);
    EXPECT_EQ(value, 0x10u);
    EXPECT_EQ(size, 0x20u);
    EXPECT_FALSE(f.table.GetInfo(packed, &name, &binding, nullptr, &other, &pSection, &value, &size));

    const auto first = f.table.GetSymbol("first");
    ASSERT_NE(first, f.table.SymbolsEnd());
    EXPECT_EQ(first->symSection, &f.text);
    EXPECT_FALSE(f.table.SetInfo(f.table.SymbolsEnd(), "x", 1, 1, 0, nullptr, 0, 0));
}

TEST(ElfSymbolTable, ThirtyTwoBitRecordsHoldValuesUpToTheirWidth)
{
    SymbolTableFixture f;
    f.table.AddSymbol("edge", STB_GLOBAL, STT_OBJECT, 0, &f.data, 0xFFFFFFFFull, 4);
    f.table.AddSymbol("beyond", STB_GLOBAL, STT_OBJECT, 0, &f.data, 0x100000000ull, 4);
    f.table.EraseData();
    EXPECT_TRUE(f.table.CopySymbolRecordToData(f.table.GetSymbol("edge"), false));
    EXPECT_EQ(f.table.GetDataSize(), 16u);
    EXPECT_FALSE(f.table.CopySymbolRecordToData(f.table.GetSymbol("beyond"), false));
    EXPECT_EQ(f.table.GetDataSize(), 16u);
    EXPECT_TRUE(f.table.CopySymbolRecordToData(f.table.GetSymbol("beyond"), true));
    EXPECT_EQ(f.table.GetDataSize(), 40u);
    // st_value of the 32-bit record sits at bytes 4 to 7, little-endian.
    const std::vector<char>& data = f.table.GetData();
    EXPECT_EQ(std::vector<char>(data.begin() + 4, data.begin() + 8), (std::vector<char>(4, '\xff')));
}

TEST(ZRPMemoryBuffer, GrowsInStepsAndWritesWhereItIsTold)
{
    ZRP_Memory::ZRP_MemoryBuffer buffer;
    EXPECT_EQ(buffer.GetBuffer(), nullptr);
    const std::vector<char> block(5000, 'a');
    EXPECT_EQ(buffer.Write(block.data(), block.size()), 5000u);
    EXPECT_EQ(buffer.GetAllocSize(), 8192u);
    EXPECT_EQ(buffer.GetOffset(), 5000u);

    // The growth is the write's end, not the shortfall: 8192 + 10010 rounded up to the step.
    EXPECT_EQ(buffer.WriteAt(10000, "0123456789", 10), 10u);
    EXPECT_EQ(buffer.GetAllocSize(), 20480u);
    EXPECT_EQ(buffer.GetOffset(), 10010u);
    EXPECT_EQ(buffer.GetBuffer()[5000], '\0') << "a gap is zero";
    EXPECT_EQ(std::string(buffer.GetBuffer() + 10000, 10), "0123456789");

    EXPECT_EQ(buffer.PadToDoubleWord('p'), 2u);
    EXPECT_EQ(buffer.GetOffset(), 10012u);
    EXPECT_EQ(buffer.PadToWord('p'), 0u);
    EXPECT_EQ(buffer.Write("x", 1), 1u);
    EXPECT_EQ(buffer.PadToWord('p'), 1u);
    EXPECT_EQ(buffer.Write(nullptr, 4), 0u);
    EXPECT_EQ(buffer.Write("x", 0), 0u);
    EXPECT_EQ(buffer.WriteAt(2, "yz", 2), 2u);
    EXPECT_EQ(buffer.GetOffset(), 10014u) << "writing below the position leaves it";
    EXPECT_EQ(buffer.WriteAt(~std::size_t{0}, "yz", 2), 0u);
    // The bytes belong to whoever takes them.
    std::free(buffer.GetBuffer());
}

} // namespace
