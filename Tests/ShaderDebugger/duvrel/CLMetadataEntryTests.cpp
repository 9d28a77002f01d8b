/*
 * Checks how a single metadata line becomes an entry and turns back into text. A plain entry
 * splits the line at its colons, and a typed entry then takes the tokens over through FromEntry if
 * the keyword and the number of tokens suit it. Getters convert tokens to values when asked,
 * setters replace tokens, and ToString joins them again, so the token list is the one state behind
 * every answer. Most tests feed typed entries from lines parsed by the helper Line.
 */
#include "CLMetadataEntry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Uses EXPECT_TRUE because the ASSERT macros return without a value and cannot stand in a function
// that returns an entry. A bad line is reported and the entry still comes back.
CCLMetadataEntry Line(const std::string& strLine)
{
    CCLMetadataEntry entry;
    EXPECT_TRUE(entry.FromString(strLine)) << strLine;
    return entry;
}
} // namespace

TEST(MetadataEntry, ALineSplitsAtEveryColonAndWritesBackAsItCame)
{
    struct LineCase
    {
        const char* line;
        bool bReads;
        size_t nTokens;
    };
    // Empty fields count as tokens, so the closing colon of ";memory:hwlocal:" makes a third one.
    // A line needs the leading ';' and at least one colon to be read, but the tokens of a refused
    // line remain.
    const LineCase cases[] = {
        {";uavid:11", true, 2},        {";pointer:a::1:1:0:uav:11:4", true, 9},
        {";memory:hwlocal:", true, 3}, {";a:b\r", true, 2},
        {";mem64bitABI", false, 1},    {"uavid:11", false, 2},
        {":uavid:11", false, 3},       {"", false, 1},
    };
    for (const LineCase& c : cases)
    {
        CCLMetadataEntry entry;
        EXPECT_EQ(entry.FromString(c.line), c.bReads) << c.line;
        EXPECT_EQ(entry.GetTokens().size(), c.nTokens) << c.line;
        if (c.bReads)
        {
            EXPECT_EQ(entry.ToString(), c.line);
            EXPECT_EQ(entry.GetEntryType(), entry.GetTokens()[0]);
        }
    }
    EXPECT_EQ(Line(";a:b\r").GetTokens()[1], "b\r") << "a carriage return stays in the last token";
    EXPECT_EQ(CCLMetadataEntry().ToString(), "");
    EXPECT_EQ(CCLMetadataEntry().GetEntryType(), "");
}

TEST(MetadataEntry, ATypedEntryTakesOnlyItsKeywordAndCount)
{
    CCLMetadataUavIdEntry uavid;
    EXPECT_FALSE(uavid.FromEntry(Line(";uavid:11:12")));
    EXPECT_FALSE(uavid.FromEntry(Line(";privateid:11")));
    // A fresh entry has the right keyword, yet it still refuses itself as a source.
    EXPECT_FALSE(uavid.FromEntry(uavid));
    ASSERT_TRUE(uavid.FromEntry(Line(";uavid:11")));
    EXPECT_EQ(uavid.GetUavId(), 11u);

    CCLMetadataEntry plain = Line(";x:1");
    // The refusal must also leave the tokens in place, as the next line shows. A plain entry does
    // accept a different entry, typed or not by its keyword.
    EXPECT_FALSE(plain.FromEntry(plain));
    EXPECT_EQ(plain.ToString(), ";x:1");
    EXPECT_TRUE(plain.FromEntry(uavid));
    EXPECT_EQ(plain.ToString(), ";uavid:11");

    CCLMetadataPointerEntry pointer;
    CCLMetadataPointerEntryR87 pointer87;
    CCLMetadataPointerEntryR100 pointer100;
    // The pointer line exists with nine, ten and twelve tokens. Each class takes its own length
    // exactly, so the longer line is not cut down to fit the nine-token class.
    const CCLMetadataEntry nine = Line(";pointer:a:float:1:1:0:uav:11:4");
    const CCLMetadataEntry twelve = Line(";pointer:a:float:1:1:0:uav:11:4:RW:0:1");
    EXPECT_TRUE(pointer.FromEntry(nine));
    EXPECT_FALSE(pointer87.FromEntry(nine));
    EXPECT_FALSE(pointer100.FromEntry(nine));
    EXPECT_FALSE(pointer.FromEntry(twelve));
    EXPECT_TRUE(pointer100.FromEntry(twelve));

    CCLMetadataVersionEntry version;
    EXPECT_FALSE(version.FromEntry(Line(";version:3:1")));

    CCLMetadataMemoryEntry memory;
    EXPECT_FALSE(memory.FromEntry(Line(";memory:hwlocal:1:2")));
    // A memory line may lack its size. The size then reads as 0 and setting it does nothing, since
    // there is no token to hold it, but the address space can still be changed.
    ASSERT_TRUE(memory.FromEntry(Line(";memory:hwlocal")));
    EXPECT_EQ(memory.GetAddressSpace(), "hwlocal");
    EXPECT_EQ(memory.GetMemorySize(), 0u);
    memory.SetMemorySize(64);
    EXPECT_EQ(memory.ToString(), ";memory:hwlocal");
    memory.SetAddressSpace("local");
    EXPECT_EQ(memory.ToString(), ";memory:local");
}

TEST(MetadataEntry, FreshEntriesWriteTheirKeywordAndEmptyFields)
{
    // The keyword and five empty fields make six tokens and therefore five colons.
    EXPECT_EQ(CCLMetadataValueEntry().ToString(), ";value:::::");
    // The marker is written without a colon, a form that a plain entry's FromString refuses.
    EXPECT_EQ(CCLMetadataMem64bitABIEntry().ToString(), ";mem64bitABI");
    EXPECT_EQ(CCLMetadataPointerEntry().ToString(), ";pointer::::::::");
    EXPECT_EQ(CCLMetadataPointerEntryR87().GetTokens().size(), 10u);
    EXPECT_EQ(CCLMetadataPointerEntryR100().GetTokens().size(), 12u);
    EXPECT_EQ(CCLMetadataPointerEntryR100().GetEntryType(), "pointer");
    EXPECT_EQ(CCLMetadataMemoryEntry().GetTokens().size(), 3u);
}

// The setters may fill only their own token, so the finished line shows each value in its place.
// The two bits come out as 0 and 1.
TEST(MetadataEntry, SettersFillAPatchedKernelsArguments)
{
    CCLMetadataPointerEntryR100 result;
    result.SetArgumentName("__neb_debug_result");
    result.SetDataType("i32");
    result.SetNumberOfElements(1);
    result.SetConstantBufferNumber(1);
    result.SetConstantBufferOffset(48);
    result.SetMemoryType("uav");
    result.SetBufferNumber(11);
    result.SetDataTypeAlignment(4);
    result.SetAccessType(CCLMetadataPointerEntryR87::AT_READ_WRITE);
    result.SetVolatileBit(false);
    result.SetRestrictBit(true);
    EXPECT_EQ(result.ToString(), ";pointer:__neb_debug_result:i32:1:1:48:uav:11:4:RW:0:1");

    CCLMetadataValueEntry selector;
    selector.SetArgumentName("__neb_debug_outputSelector");
    selector.SetDataType("u32");
    selector.SetNumberOfElements(1);
    selector.SetConstantBufferNumber(1);
    selector.SetConstantBufferOffset(80);
    EXPECT_EQ(selector.ToString(), ";value:__neb_debug_outputSelector:u32:1:1:80");
}

TEST(MetadataEntry, AccessTypesAndBits)
{
    CCLMetadataPointerEntryR87 pointer;
    EXPECT_EQ(pointer.GetAccessType(), CCLMetadataPointerEntryR87::AT_UNDEFINED);
    pointer.SetAccessType(CCLMetadataPointerEntryR87::AT_READ_WRITE);
    EXPECT_EQ(pointer.GetTokens()[9], "RW");
    // Neither the undefined type nor the unknown value 9 has a text form, so both calls are
    // ignored and the earlier "RW" stays.
    pointer.SetAccessType(CCLMetadataPointerEntryR87::AT_UNDEFINED);
    EXPECT_EQ(pointer.GetTokens()[9], "RW");
    pointer.SetAccessType(static_cast<CCLMetadataPointerEntryR87::AccessType>(9));
    EXPECT_EQ(pointer.GetAccessType(), CCLMetadataPointerEntryR87::AT_READ_WRITE);

    struct BitCase
    {
        const char* token;
        bool bSet;
    };
    // Only the exact text "1" sets a bit. "01" does not, although it would read as the number one.
    for (const BitCase& c : {BitCase{"1", true}, BitCase{"0", false}, BitCase{"01", false},
                             BitCase{"yes", false}, BitCase{"", false}})
    {
        CCLMetadataPointerEntryR100 bits;
        ASSERT_TRUE(
            bits.FromEntry(Line(std::string(";pointer:a:i32:1:1:0:uav:11:4:RO:") + c.token + ":" + c.token)));
        EXPECT_EQ(bits.GetVolatileBit(), c.bSet) << c.token;
        EXPECT_EQ(bits.GetRestrictBit(), c.bSet) << c.token;
    }
}

TEST(MetadataEntry, ValueSlotsAreWholeSixteenByteRows)
{
    struct SizeCase
    {
        const char* type;
        unsigned int nElements;
        unsigned int nElementSize;
        unsigned int nSlot;
    };
    // A slot is the element count times the element size, rounded up to 16, where an element
    // counts for at least four bytes. Three doubles are 24 bytes and take 32; seventeen i8 count
    // as 68 and take 80. A reported size of 0 also counts as four, and zero elements take no room.
    const SizeCase cases[] = {
        {"i32", 1, 4, 16},    {"float", 3, 4, 16},   {"float", 5, 4, 32}, {"double", 1, 8, 16},
        {"double", 3, 8, 32}, {"struct", 20, 1, 80}, {"u8", 4, 0, 16},    {"i16", 3, 2, 16},
        {"i64", 3, 8, 32},    {"i8", 17, 1, 80},     {"i1", 1, 4, 16},    {"u16", 8, 2, 32},
        {"u64", 2, 8, 16},    {"union", 4, 1, 16},   {"event", 1, 0, 16}, {"opaque", 2, 0, 16},
        {"i32", 0, 4, 0},
    };
    for (const SizeCase& c : cases)
    {
        CCLMetadataValueEntry value;
        ASSERT_TRUE(value.FromEntry(
            Line(std::string(";value:v:") + c.type + ":" + std::to_string(c.nElements) + ":1:0")));
        EXPECT_EQ(value.GetElementSize(), c.nElementSize) << c.type;
        EXPECT_EQ(value.GetConstantBufferEntrySize(), c.nSlot) << c.nElements << " x " << c.type;
    }
    // Images take two rows and pointers one whatever their fields hold, so even fresh entries
    // answer.
    EXPECT_EQ(CCLMetadataImageEntry().GetConstantBufferEntrySize(), 32u);
    EXPECT_EQ(CCLMetadataPointerEntryR100().GetConstantBufferEntrySize(), 16u);
}

TEST(MetadataEntry, FunctionLabels)
{
    CCLMetadataFunctionEntry function;
    // The first number is the count of the labels behind it, so the length of this line varies.
    // GetFunctionLabel gives the first label, here 5.
    ASSERT_TRUE(function.FromEntry(Line(";function:2:5:9")));
    EXPECT_EQ(function.GetFunctionLabel(), 5u);
    EXPECT_EQ(function.ToString(), ";function:2:5:9");

    ASSERT_TRUE(function.FromEntry(Line(";function:1:5")));
    // The count must rise with the label: 1:5 becomes 2:5:7.
    function.AddFunctionLabel(7);
    EXPECT_EQ(function.ToString(), ";function:2:5:7");
    function.SetFunctionLabels({4, 8});
    EXPECT_EQ(function.ToString(), ";function:2:4:8");
    // An empty list still writes one empty field behind the count 0, which keeps the line at three
    // tokens.
    function.SetFunctionLabels({});
    EXPECT_EQ(function.ToString(), ";function:0:");

    CCLMetadataFunctionEntry fresh;
    // A fresh entry's empty label field is filled, not followed by another, so the result is 1:7.
    // A line with no label field at all is refused below.
    fresh.AddFunctionLabel(7);
    EXPECT_EQ(fresh.ToString(), ";function:1:7");
    EXPECT_FALSE(fresh.FromEntry(Line(";function:1")));
}

TEST(MetadataEntry, NumbersReadAsStreamInputReadsThem)
{
    struct NumberCase
    {
        const char* token;
        unsigned int nValue;
    };
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // "12abc" gives 12. Text without a number gives 0 and is no error, and the largest 32-bit
    // value still fits.
    const NumberCase cases[] = {{"007", 7}, {" 42", 42}, {"12abc", 12},
                                {"", 0},    {"x1", 0},   {"4294967295", 4294967295u}};
    for (const NumberCase& c : cases)
    {
        CCLMetadataUniqueIdEntry id;
        ASSERT_TRUE(id.FromEntry(Line(std::string(";uniqueid:") + c.token)));
        EXPECT_EQ(id.GetUniqueId(), c.nValue) << '"' << c.token << '"';
    }
    CCLMetadataUniqueIdEntry id;
    id.SetUniqueId(7);
    EXPECT_EQ(id.ToString(), ";uniqueid:7");
}

TEST(MetadataEntry, AnEntryOfTheWrongCountAnswersDefaultsAndIgnoresSetters)
{
    // Only a plain entry can hold a wrong count; a typed one gets there through nothing but its own
    // conversion, so the count check is seen through the memory entry's two-token form.
    CCLMetadataMemoryEntry memory;
    ASSERT_TRUE(memory.FromEntry(Line(";memory:hwlocal")));
    EXPECT_EQ(memory.GetMemorySize(), 0u);
    memory.SetMemorySize(3);
    EXPECT_EQ(memory.GetTokens().size(), 2u);

    CCLMetadataMem64bitABIEntry marker;
    // The marker may carry one empty field and keeps it when written, so the line comes back with
    // its colon. A field with text in it is refused.
    ASSERT_TRUE(marker.FromEntry(Line(";mem64bitABI:")));
    EXPECT_EQ(marker.ToString(), ";mem64bitABI:");
    EXPECT_FALSE(marker.FromEntry(Line(";mem64bitABI:x")));
}
