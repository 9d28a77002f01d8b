/*
 * Checks a whole metadata document, from its text to queries, edits and back to text. FromString
 * reads line by line, looks for the ARGSTART and version lines, and turns the lines behind them
 * into typed entries, with the version choosing the form of the pointer lines. Most queries and
 * edits need a framed document, one that ends with its ARGEND entry. Entries that the document
 * accepts belong to it, while refused and removed ones belong to the caller. The last test feeds
 * random texts through the same path and compares what is written with what is read back.
 */
#include "CLMetadata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <string>

namespace
{
// Revision 104 calls for the twelve-token pointer line. The text has nothing in front of the frame
// and ends with ARGEND and a line feed, so it can come back unchanged.
const char* const kExample = ";ARGSTART:__OpenCL_k_kernel\n"
                             ";version:3:1:104\n"
                             ";uniqueid:3\n"
                             ";memory:uavprivate:0\n"
                             ";pointer:out:float:1:1:0:uav:11:4:RW:0:0\n"
                             ";value:n:i32:1:1:16\n"
                             ";function:1:3\n"
                             ";uavid:11\n"
                             ";ARGEND:__OpenCL_k_kernel\n";

// Ends every line with a line feed, the last one too. That is harmless behind ARGEND, where
// reading stops, but in a text without a frame it makes an empty last line, which fails.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string strText;
    for (const char* szLine : lines)
    {
        strText += szLine;
        strText += "\n";
    }
    return strText;
}

// Joins the second token of each entry, which is the name for an argument, with a blank after
// each. at() throws on an entry that has no second token.
std::string Kinds(const std::vector<CCLMetadataEntry*>& entries)
{
    std::string strKinds;
    for (const CCLMetadataEntry* pEntry : entries)
    {
        strKinds += pEntry->GetTokens().at(1) + " ";
    }
    return strKinds;
}
} // namespace

TEST(Metadata, TheExampleKernelAnswersEveryQuery)
{
    CCLMetadata metadata;
    ASSERT_TRUE(metadata.FromString(kExample));
    EXPECT_EQ(metadata.GetEntries().size(), 9u);
    EXPECT_EQ(metadata.GetFunctionName(), "__OpenCL_k_kernel");
    // The number comes from the uniqueid line and the label from the function line; both are 3 in
    // this kernel.
    EXPECT_EQ(metadata.GetFunctionNumber(), 3u);
    EXPECT_EQ(metadata.GetFunctionLabel(), 3u);
    EXPECT_EQ(metadata.GetUavNumber(), 11u);
    EXPECT_EQ(metadata.GetPrivateMemoryLocation(), CCLMetadata::PML_PRIVATE_UAV);
    // The kernel has no privateid line, and the largest unsigned value stands for that absence
    // because 0 could be a real number.
    EXPECT_EQ(metadata.GetPrivateMemoryNumber(), 4294967295u);
    EXPECT_FALSE(metadata.Uses64BitABI());
    EXPECT_EQ(metadata.GetDeviceName(), "");
    // The pointer takes bytes 0-15, the value 16-31.
    EXPECT_EQ(metadata.GetNextConstantBufferOffset(), 32u);
    EXPECT_EQ(Kinds(metadata.GetArgumentEntries()), "out n ");
    unsigned int nMajor = 0, nMinor = 0, nRevision = 0;
    ASSERT_TRUE(metadata.GetVersion(&nMajor, &nMinor, &nRevision));
    // Folds the three parts into one number for a single comparison: 3 * 10000 + 1 * 1000 + 104 is
    // 31104.
    EXPECT_EQ(nMajor * 10000 + nMinor * 1000 + nRevision, 31104u);
    EXPECT_EQ(metadata.ToString(), kExample);
}

// The three pointer forms, each in a kernel whose argument slots were laid out by hand: every argument
// takes its constant-buffer slot from the offset given, and the first free byte is the end of the last.
TEST(Metadata, EachPointerFormRoundTripsByteForByte)
{
    struct FormCase
    {
        std::string text;
        size_t nPointerTokens;
        unsigned int nNextOffset;
    };
    // Revisions 86, 99 and 104 lead to nine, ten and twelve tokens. In the second text img starts
    // at 16 and takes two rows, so data starts at 48; weights starts at 64 and its 24 bytes round
    // up to 32, which gives the end at 96.
    const FormCase cases[] = {
        {Lines({";ARGSTART:__OpenCL_copy_kernel", ";version:2:0:86", ";device:eskerby", ";uniqueid:1024",
                ";memory:hwprivate:0", ";memory:hwlocal:256",
                // out 0-15, in 16-31, count (one i32) 32-47.
                ";pointer:out:i32:1:1:0:uav:11:4", ";pointer:in:i32:1:1:16:uav:11:4",
                ";value:count:i32:1:1:32", ";function:1:1024", ";uavid:11", ";ARGEND:__OpenCL_copy_kernel"}),
         9, 48},
        {Lines({";ARGSTART:__OpenCL_scale_kernel", ";version:3:1:99", ";device:varnholm", ";uniqueid:7",
                ";memory:uavprivate:16", ";privateid:8",
                // factors (three floats, 12 bytes) 0-15, img 16-47, data 48-63, weights (three doubles, 24
                // bytes) 64-95; the counter and the sampler take no argument slot.
                ";value:factors:float:3:1:0", ";image:img:2D:RO:0:1:16",
                ";pointer:data:float:1:1:48:uav:12:4:WO", ";value:weights:double:3:1:64",
                ";counter:hits:32:0:1:96", ";sampler:smp:0:1:22", ";function:1:7", ";uavid:12",
                ";ARGEND:__OpenCL_scale_kernel"}),
         10, 96},
        {Lines({";ARGSTART:__OpenCL_sum_kernel", ";version:3:1:104", ";device:tarnwick", ";uniqueid:2",
                ";memory:uavprivate:0", ";memory:64bitABI",
                // a 0-15, b 16-31, s (a struct of 20 bytes) 32-111.
                ";pointer:a:float:1:1:0:uav:11:4:RO:1:0", ";pointer:b:float:1:1:16:uav:11:4:RW:0:1",
                ";value:s:struct:20:1:32", ";constarg:0:a", ";function:1:2", ";uavid:11",
                ";ARGEND:__OpenCL_sum_kernel"}),
         12, 112},
    };
    for (const FormCase& c : cases)
    {
        CCLMetadata metadata;
        ASSERT_TRUE(metadata.FromString(c.text)) << c.text;
        // Byte equality also covers lines that have no query of their own, such as constarg, which
        // must pass through unchanged.
        EXPECT_EQ(metadata.ToString(), c.text);
        EXPECT_EQ(metadata.GetNextConstantBufferOffset(), c.nNextOffset) << c.text;
        size_t nPointers = 0;
        for (const CCLMetadataEntry* pEntry : metadata.GetEntries())
        {
            // The cast to the nine-token class finds the longer forms too, because they derive
            // from it. The token count then tells which form the reader chose.
            const auto* pPointer = dynamic_cast<const CCLMetadataPointerEntry*>(pEntry);
            if (pPointer == nullptr)
            {
                continue;
            }
            ++nPointers;
            EXPECT_EQ(pPointer->NumTokens(), c.nPointerTokens) << pPointer->ToString();
            EXPECT_EQ(pPointer->GetMemoryType(), "uav");
            EXPECT_EQ(pPointer->GetConstantBufferEntrySize(), 16u);
        }
        // Counting the pointers keeps the checks in the loop from passing because no cast
        // succeeded. The ten-token text has one pointer, the other two have two.
        EXPECT_EQ(nPointers, c.nPointerTokens == 10 ? 1u : 2u);
    }
}

// An end that does not fit in 32 bits is held at the largest value. A wrapped end would look like
// free space at the start of the buffer and place a new argument over existing ones.
TEST(Metadata, SlotsBeyondThirtyTwoBitsDoNotWrapToASmallEnd)
{
    struct EndCase
    {
        const char* argument;
        unsigned int nEnd;
    };
    // The pointer ends at 4294967290 + 16, which would wrap to 10. The first image ends at
    // 4294967264 + 32, exactly 2^32, which would wrap to 0. The second ends 32 bytes lower, still
    // fits and is given as it is.
    const EndCase cases[] = {
        // 2^30 elements of four bytes are 2^32 bytes.
        {";value:v:i32:1073741824:1:0", 4294967295u},
        {";pointer:p:float:1:1:4294967290:uav:11:4:RW:0:0", 4294967295u},
        {";image:i:2D:RO:0:1:4294967264", 4294967295u},
        {";image:i:2D:RO:0:1:4294967232", 4294967264u},
    };
    for (const EndCase& c : cases)
    {
        CCLMetadata metadata;
        ASSERT_TRUE(metadata.FromString(Lines({";ARGSTART:f", ";version:3:1:104", c.argument, ";ARGEND:f"})));
        EXPECT_EQ(metadata.GetNextConstantBufferOffset(), c.nEnd) << c.argument;
    }
}

TEST(Metadata, TheLaterPointerFormsReadTheirExtraFields)
{
    CCLMetadata metadata;
    ASSERT_TRUE(metadata.FromString(
        Lines({";ARGSTART:f", ";version:3:1:100", ";pointer:a:float:1:1:0:uav:11:4:RO:1:0",
               ";pointer:b:i8:1:1:16:uav:11:1:WO:0:1", ";ARGEND:f"})));
    const std::vector<CCLMetadataEntry*> arguments = metadata.GetArgumentEntries();
    ASSERT_EQ(arguments.size(), 2u);
    // Revision 100 is the first to get the twelve-token class, so both casts succeed. The
    // arguments come in the order of the text.
    const auto* pA = dynamic_cast<const CCLMetadataPointerEntryR100*>(arguments[0]);
    const auto* pB = dynamic_cast<const CCLMetadataPointerEntryR100*>(arguments[1]);
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pB, nullptr);
    EXPECT_EQ(pA->GetAccessType(), CCLMetadataPointerEntryR87::AT_READ_ONLY);
    EXPECT_EQ(pB->GetAccessType(), CCLMetadataPointerEntryR87::AT_WRITE_ONLY);
    // One pointer has 1:0 and the other 0:1 in the last two fields, so a reader that swapped
    // volatile and restrict would fail here.
    EXPECT_TRUE(pA->GetVolatileBit());
    EXPECT_FALSE(pA->GetRestrictBit());
    EXPECT_FALSE(pB->GetVolatileBit());
    EXPECT_TRUE(pB->GetRestrictBit());
    EXPECT_EQ(pB->GetConstantBufferOffset(), 16u);
    EXPECT_EQ(pB->GetDataTypeAlignment(), 1u);
    EXPECT_EQ(pB->GetBufferNumber(), 11u);
}

TEST(Metadata, ParsingAcceptsAndRefusesTexts)
{
    struct ParseCase
    {
        const char* why;
        std::string text;
        bool bParses;
        // Counted after a failure as well, since entries read before the bad line stay. An
        // unsupported version such as 1.3 is stored before it is refused, which leaves 2, whereas
        // a version line short of a token is not stored and leaves 1.
        size_t nEntries;
    };
    // Lines in front of the frame are dropped but must still be well formed. The pointer rows
    // stand on both sides of each limit: revision 86 refuses ten tokens, 87 takes them, and 100
    // refuses them again. Minor versions below 4 are a matter for major 1, as 0.9 is accepted.
    const ParseCase cases[] = {
        {"lines before the frame are dropped",
         Lines({";compiler:x", ";ARGSTART:f", ";version:3:1:104", ";ARGEND:f"}), true, 3},
        {"a line before the frame must be well formed",
         Lines({"junk", ";ARGSTART:f", ";version:3:1:104", ";ARGEND:f"}), false, 0},
        {"a line without the leading ';' fails",
         Lines({":x:y", ";ARGSTART:f", ";version:3:1:104", ";ARGEND:f"}), false, 0},
        {"an empty line inside the frame fails", Lines({";ARGSTART:f", ";version:3:1:104", "", ";ARGEND:f"}),
         false, 2},
        {"nothing after ARGEND is read", Lines({";ARGSTART:f", ";version:3:1:104", ";ARGEND:f"}) + "junk",
         true, 3},
        {"lines between ARGSTART and version are dropped",
         Lines({";ARGSTART:f", ";uavid:9", ";version:3:1:104", ";ARGEND:f"}), true, 3},
        {"an ARGEND of another function fails", Lines({";ARGSTART:f", ";version:3:1:104", ";ARGEND:g"}),
         false, 3},
        {"major 1 with minor 3 is refused", Lines({";ARGSTART:f", ";version:1:3:0", ";ARGEND:f"}), false, 2},
        {"major 1 with minor 4 is accepted", Lines({";ARGSTART:f", ";version:1:4:0", ";ARGEND:f"}), true, 3},
        {"major 0 is accepted", Lines({";ARGSTART:f", ";version:0:9:0", ";ARGEND:f"}), true, 3},
        {"major 4 is refused", Lines({";ARGSTART:f", ";version:4:0:0", ";ARGEND:f"}), false, 2},
        {"a version of three tokens fails", Lines({";ARGSTART:f", ";version:3:1", ";ARGEND:f"}), false, 1},
        {"revision 86 wants a nine-token pointer",
         Lines({";ARGSTART:f", ";version:3:1:86", ";pointer:a:float:1:1:0:uav:11:4:RW", ";ARGEND:f"}), false,
         2},
        {"revision 87 wants ten",
         Lines({";ARGSTART:f", ";version:3:1:87", ";pointer:a:float:1:1:0:uav:11:4:RW", ";ARGEND:f"}), true,
         4},
        {"revision 100 wants twelve",
         Lines({";ARGSTART:f", ";version:3:1:100", ";pointer:a:float:1:1:0:uav:11:4:RW", ";ARGEND:f"}), false,
         2},
        {"revision 150 uses twelve",
         Lines({";ARGSTART:f", ";version:3:1:150", ";pointer:a:float:1:1:0:uav:11:4:RW:0:0", ";ARGEND:f"}),
         true, 4},
        {"an unknown keyword is kept",
         Lines({";ARGSTART:f", ";version:3:1:104", ";reflection:0:float*", ";ARGEND:f"}), true, 4},
        {"a typed line of the wrong count fails",
         Lines({";ARGSTART:f", ";version:3:1:104", ";uavid:11:12", ";ARGEND:f"}), false, 2},
        {"well-formed lines without a frame give an empty document", ";a:1\n;b:2", true, 0},
        {"...but a final line feed is an empty last line", ";a:1\n;b:2\n", false, 0},
        {"the empty text is one empty line", "", false, 0},
        {"no ARGEND: the document is not framed", ";ARGSTART:f\n;version:3:1:104\n;uniqueid:5", true, 3},
    };
    // The entry count is checked for refused texts too, so a change in where parsing stops shows
    // up even when the result is still false.
    for (const ParseCase& c : cases)
    {
        CCLMetadata metadata;
        EXPECT_EQ(metadata.FromString(c.text), c.bParses) << c.why;
        EXPECT_EQ(metadata.GetEntries().size(), c.nEntries) << c.why;
    }
}

// Once the frame is open, a second ARGSTART or version line is kept as text without meaning. That
// is why 9.9.9 is not refused here, although as the document's own version it would be.
TEST(Metadata, SecondFrameLinesInsideTheFrameArePlainEntries)
{
    const std::string strText = Lines(
        {";ARGSTART:f", ";version:3:1:104", ";ARGSTART:g", ";version:9:9:9", ";uniqueid:4", ";ARGEND:f"});
    CCLMetadata metadata;
    ASSERT_TRUE(metadata.FromString(strText));
    EXPECT_EQ(metadata.ToString(), strText);
    const std::vector<CCLMetadataEntry*>& entries = metadata.GetEntries();
    ASSERT_EQ(entries.size(), 6u);
    // The failed casts show that both lines became plain entries, so a search for the document's
    // version cannot pick the wrong one.
    EXPECT_EQ(dynamic_cast<CCLMetadataArgStartEntry*>(entries[2]), nullptr);
    EXPECT_EQ(dynamic_cast<CCLMetadataVersionEntry*>(entries[3]), nullptr);
    EXPECT_EQ(metadata.GetFunctionNumber(), 4u);
}

TEST(Metadata, AnUnframedDocumentAnswersOnlyItsFunctionName)
{
    CCLMetadata metadata;
    // The text ends without a line feed on purpose: with no ARGEND to stop the reading, an empty
    // last line would make the parse fail.
    ASSERT_TRUE(
        metadata.FromString(";ARGSTART:f\n;version:3:1:104\n;device:varnholm\n;uniqueid:5\n;function:1:5"));
    // The name needs only the ARGSTART line. The queries below find their lines in the text as
    // well, but give the answer for an absent value because the frame is not closed.
    EXPECT_EQ(metadata.GetFunctionName(), "f");
    EXPECT_EQ(metadata.GetDeviceName(), "");
    EXPECT_EQ(metadata.GetFunctionNumber(), 0u);
    EXPECT_EQ(metadata.GetFunctionLabel(), 0u);
    EXPECT_EQ(metadata.GetUavNumber(), 4294967295u);
    EXPECT_FALSE(metadata.SetUavNumber(3));
    EXPECT_FALSE(metadata.AddFunctionLabel(3));
    // The value 77 shows that a failed GetVersion leaves its outputs alone, so a caller must look
    // at the result before using them.
    unsigned int n = 77;
    EXPECT_FALSE(metadata.GetVersion(&n, &n, &n));
    EXPECT_EQ(n, 77u);

    CCLMetadata empty;
    EXPECT_EQ(empty.GetFunctionName(), "");
    EXPECT_EQ(empty.GetNextConstantBufferOffset(), 0u);
    EXPECT_EQ(empty.ToString(), "");
    // An entry on the stack will do here only because the call is refused. An accepted entry
    // belongs to the document and has to come from new.
    CCLMetadataUavIdEntry refused;
    EXPECT_FALSE(empty.AddEntry(&refused)) << "refused, so still ours";
}

TEST(Metadata, TheLibrarysOwnMarkerAndSeveralLabelsReadBack)
{
    CCLMetadata written;
    ASSERT_TRUE(written.FromString(kExample));
    // The function line goes from 1:3 to 2:3:9: the label is added to the existing line and the
    // count follows.
    ASSERT_TRUE(written.AddFunctionLabel(9));
    ASSERT_TRUE(written.AddEntry(new CCLMetadataMem64bitABIEntry));
    const std::string strWritten = written.ToString();
    // The marker is written without a colon. A plain entry refuses such a line, so the document
    // reader has to recognise it for its own output to be readable.
    EXPECT_NE(strWritten.find("\n;mem64bitABI\n"), std::string::npos);
    EXPECT_NE(strWritten.find("\n;function:2:3:9\n"), std::string::npos);

    CCLMetadata read;
    ASSERT_TRUE(read.FromString(strWritten));
    EXPECT_EQ(read.ToString(), strWritten);
    EXPECT_TRUE(read.Uses64BitABI());
    EXPECT_EQ(read.GetFunctionLabel(), 3u);
    // Adding to a line that was read with two labels shows that the count and all labels survived
    // the trip: 2:3:9 becomes 3:3:9:12.
    ASSERT_TRUE(read.AddFunctionLabel(12));
    EXPECT_NE(read.ToString().find("\n;function:3:3:9:12\n"), std::string::npos);

    // The marker with an empty field, the other form a line can take, is a marker as well.
    CCLMetadata withField;
    ASSERT_TRUE(
        withField.FromString(Lines({";ARGSTART:f", ";version:3:1:104", ";mem64bitABI:", ";ARGEND:f"})));
    EXPECT_TRUE(withField.Uses64BitABI());
    EXPECT_EQ(withField.ToString(), Lines({";ARGSTART:f", ";version:3:1:104", ";mem64bitABI:", ";ARGEND:f"}));
}

// The new argument goes behind the last one passed to the kernel and behind the constarg lines
// that follow it. Without arguments it goes in front of the function line, and without that line
// the call is refused.
TEST(Metadata, NewArgumentsGoAfterTheLastArgumentOfTheKernel)
{
    struct InsertCase
    {
        const char* why;
        std::string text;
        const char* layout;
    };
    // A sampler counts as an argument or not by its fields: with 0:0:0 it is passed in and the new
    // entry goes behind it, while with 0:1:16 the kernel defines it and the new entry goes in
    // front.
    const InsertCase cases[] = {
        {"after the arguments",
         Lines({";ARGSTART:f", ";version:3:1:104", ";value:a:i32:1:1:0", ";value:b:i32:1:1:16",
                ";function:1:1", ";ARGEND:f"}),
         "ARGSTART version value:a value:b value:new function ARGEND"},
        {"past a sampler among them",
         Lines({";ARGSTART:f", ";version:3:1:104", ";value:a:i32:1:1:0", ";sampler:s:0:1:0",
                ";value:b:i32:1:1:16", ";function:1:1", ";ARGEND:f"}),
         "ARGSTART version value:a sampler value:b value:new function ARGEND"},
        {"past a sampler passed as the last argument",
         Lines({";ARGSTART:f", ";version:3:1:104", ";value:a:i32:1:1:0", ";sampler:s:0:0:0", ";function:1:1",
                ";ARGEND:f"}),
         "ARGSTART version value:a sampler value:new function ARGEND"},
        {"before a sampler that the kernel defines",
         Lines({";ARGSTART:f", ";version:3:1:104", ";value:a:i32:1:1:0", ";sampler:s:0:1:16", ";function:1:1",
                ";ARGEND:f"}),
         "ARGSTART version value:a value:new sampler function ARGEND"},
        {"past a memory line among them",
         Lines({";ARGSTART:f", ";version:3:1:104", ";image:i:2D:RO:0:1:0", ";memory:hwlocal:64",
                ";counter:c:32:0:1:32", ";ARGEND:f"}),
         "ARGSTART version image:i memory counter:c value:new ARGEND"},
        {"past the constarg lines behind them",
         Lines({";ARGSTART:f", ";version:3:1:104", ";value:a:i32:1:1:0", ";constarg:0:a", ";uavid:11",
                ";ARGEND:f"}),
         "ARGSTART version value:a constarg value:new uavid ARGEND"},
        {"before the function line of a kernel without arguments",
         Lines({";ARGSTART:f", ";version:3:1:104", ";uavid:11", ";function:1:1", ";ARGEND:f"}),
         "ARGSTART version uavid value:new function ARGEND"},
        {"nowhere without arguments and function line",
         Lines({";ARGSTART:f", ";version:3:1:104", ";uavid:11", ";ARGEND:f"}),
         "ARGSTART version uavid ARGEND"},
    };
    for (const InsertCase& c : cases)
    {
        CCLMetadata metadata;
        ASSERT_TRUE(metadata.FromString(c.text)) << c.why;
        // Held by a unique_ptr so that a refused entry is freed. After success it must be
        // released, or both the pointer and the document would delete it.
        auto pNew = std::make_unique<CCLMetadataValueEntry>();
        pNew->SetArgumentName("new");
        // The expected layout also says whether the call should succeed: a row without ":new" is
        // one where the entry must be refused.
        const bool bExpectInserted = std::string(c.layout).find(":new") != std::string::npos;
        EXPECT_EQ(metadata.AddArgumentEntry(pNew.get()), bExpectInserted) << c.why;
        if (bExpectInserted)
        {
            // The metadata owns the entry now.
            static_cast<void>(pNew.release());
        }
        std::string strLayout;
        for (const CCLMetadataEntry* pEntry : metadata.GetEntries())
        {
            const std::string strType = pEntry->GetEntryType();
            // Names are added just for the kinds that these rows use as arguments, so lines such
            // as sampler and memory show their keyword alone.
            const bool bArgument = strType == "value" || strType == "image" || strType == "counter";
            strLayout +=
                (strLayout.empty() ? "" : " ") + strType + (bArgument ? ":" + pEntry->GetTokens()[1] : "");
        }
        EXPECT_EQ(strLayout, c.layout) << c.why;
    }
}

TEST(Metadata, EditsReachEveryMatchingEntry)
{
    CCLMetadata metadata;
    ASSERT_TRUE(metadata.FromString(
        Lines({";ARGSTART:f", ";version:3:1:104", ";memory:hwlocal:256", ";memory:local:512", ";memory:local",
               ";memory:hwprivate:0", ";uavid:11", ";uavid:12", ";ARGEND:f"})));
    // The hwprivate line gives indexed temps as the place of private memory, where uavprivate in
    // the example kernel gave a private UAV.
    EXPECT_EQ(metadata.GetPrivateMemoryLocation(), CCLMetadata::PML_INDEXED_TEMP);
    // The limit reaches both the hwlocal and the local line. The local line without a size has no
    // token to change and stays as it is.
    ASSERT_TRUE(metadata.SetLDSLimit(0));
    // Both uavid lines take the new number, so 11 and 12 each become 8 and the text keeps two
    // equal lines.
    ASSERT_TRUE(metadata.SetUavNumber(8));
    EXPECT_EQ(metadata.ToString(),
              Lines({";ARGSTART:f", ";version:3:1:104", ";memory:hwlocal:0", ";memory:local:0",
                     ";memory:local", ";memory:hwprivate:0", ";uavid:8", ";uavid:8", ";ARGEND:f"}));

    // There is no function line yet, so one is made with a count of 1. It goes in front of ARGEND,
    // the last entry, which is why it is found at size() - 2.
    ASSERT_TRUE(metadata.AddFunctionLabel(5));
    EXPECT_EQ(metadata.GetEntries()[metadata.GetEntries().size() - 2]->ToString(), ";function:1:5");
    EXPECT_EQ(metadata.GetFunctionLabel(), 5u);
}

TEST(Metadata, EntriesMoveInAndOutOfTheDocument)
{
    CCLMetadata metadata;
    ASSERT_TRUE(metadata.FromString(kExample));
    auto* pDevice = new CCLMetadataDeviceEntry;
    pDevice->SetDeviceName("sundrel");
    ASSERT_TRUE(metadata.AddEntry(pDevice));
    // Index 2 is the first place behind ARGSTART and version. Between those two lines the entry
    // would be written but dropped on the next read.
    EXPECT_EQ(metadata.GetEntries()[2], pDevice) << "behind the version line, where a reader keeps it";
    EXPECT_EQ(metadata.GetDeviceName(), "sundrel");
    CCLMetadata reread;
    ASSERT_TRUE(reread.FromString(metadata.ToString()));
    EXPECT_EQ(reread.GetDeviceName(), "sundrel");

    // Removing hands the entry back without deleting it, so the unique_ptr takes it at once. The
    // second removal fails because the entry is no longer in the list, and it leaves the caller's
    // object intact.
    ASSERT_TRUE(metadata.RemoveEntry(pDevice));
    std::unique_ptr<CCLMetadataEntry> pBack(pDevice);
    EXPECT_FALSE(metadata.RemoveEntry(pDevice));
    EXPECT_EQ(metadata.GetDeviceName(), "");

    auto* pTail = new CCLMetadataUavIdEntry;
    // AppendEntry puts the entry at the very end, without regard to the frame. ARGEND is then no
    // longer last, so even the uavid line that the kernel had is not found any more.
    ASSERT_TRUE(metadata.AppendEntry(pTail));
    EXPECT_EQ(metadata.GetUavNumber(), 4294967295u) << "appended after ARGEND, the document is not framed";
    // A null entry is refused by both calls and does not get into the list, where later loops
    // would follow it.
    EXPECT_FALSE(metadata.AppendEntry(nullptr));
    EXPECT_FALSE(metadata.AddArgumentEntry(nullptr));
}

// Texts put together from the pieces that metadata is made of, some of them broken: whatever the text,
// parsing ends, and a framed document that it gives writes a text that parses to the same document.
TEST(Metadata, ArbitraryTextsParseSafelyAndFramedOnesReadBackTheSame)
{
    // The pieces mix good lines, lines of the wrong length, versions that are refused or call for
    // another pointer form, and bare separators, so that random order reaches many combinations.
    const char* const pieces[] = {";ARGSTART:f",
                                  ";ARGEND:f",
                                  ";ARGEND:g",
                                  ";version:3:1:104",
                                  ";version:3:1:86",
                                  ";version:1:3:0",
                                  ";version:2:0:99",
                                  ";mem64bitABI",
                                  ";mem64bitABI:",
                                  ";uavid:11",
                                  ";uavid",
                                  ";function:1:3",
                                  ";function:3:1:2:3",
                                  ";function:1",
                                  ";memory:hwlocal",
                                  ";memory:uavprivate:0",
                                  ";memory:a:b:c",
                                  ";pointer:p:float:1:1:0:uav:11:4",
                                  ";pointer:p:float:1:1:16:uav:11:4:RW",
                                  ";pointer:p:i8:1:1:32:uav:11:4:WO:1:0",
                                  ";value:v:double:3:1:48",
                                  ";image:i:2D:RO:0:1:64",
                                  ";counter:c:32:0:1:96",
                                  ";sampler:s:0:1:22",
                                  ";constarg:0:v",
                                  ";device:varnholm",
                                  ";x::",
                                  ";:",
                                  ":",
                                  "",
                                  ";",
                                  "junk",
                                  ";uniqueid:12abc",
                                  ";privateid:8"};
    // A fixed seed repeats the same texts on each run with the same library, so a failure can be
    // reproduced.
    std::mt19937 random(20261229);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 12);
    size_t nFramed = 0;
    for (int nCase = 0; nCase < 3000; ++nCase)
    {
        std::string strText;
        const int nLines = length(random);
        for (int i = 0; i < nLines; ++i)
        {
            // The line feed goes in front of each piece but the first, so the text has no empty
            // last line unless an empty piece was drawn. Zero pieces give the empty text.
            strText += std::string(i == 0 ? "" : "\n") + pieces[pick(random)];
        }
        // About half the texts get a good frame around them, because random pieces alone would
        // seldom form one. The pieces inside may still break the parse.
        if (random() % 2 == 0)
        {
            strText = ";ARGSTART:f\n;version:3:1:104\n" + strText + "\n;ARGEND:f\n";
        }
        CCLMetadata metadata;
        // The order of the tests matters: back() may not be called on an empty list. A document
        // whose last entry is not ARGEND is skipped, since the promise to read back the same holds
        // for framed ones.
        if (!metadata.FromString(strText) || metadata.GetEntries().empty() ||
            metadata.GetEntries().back()->GetEntryType() != "ARGEND")
        {
            continue;
        }
        ++nFramed;
        const std::string strWritten = metadata.ToString();
        CCLMetadata reread;
        // The written text must parse even where the original held lines in front of the frame or
        // behind ARGEND, which are no longer in it. For that reason the comparison below is with
        // strWritten and not with strText.
        ASSERT_TRUE(reread.FromString(strWritten)) << strText << "\n--- written as ---\n" << strWritten;
        EXPECT_EQ(reread.ToString(), strWritten) << strText;
        // Equal text alone could hide a line that was read as another type the second time. These
        // answers depend on the entry types, so they would differ.
        EXPECT_EQ(reread.GetNextConstantBufferOffset(), metadata.GetNextConstantBufferOffset()) << strText;
        EXPECT_EQ(reread.Uses64BitABI(), metadata.Uses64BitABI()) << strText;
        EXPECT_EQ(reread.GetFunctionLabel(), metadata.GetFunctionLabel()) << strText;
    }
    // Skipped texts count as no failure, so without this check the test could pass with every text
    // skipped. At least 101 of the 3000 have to get as far as the comparison.
    EXPECT_GT(nFramed, 100u) << "the texts must reach the framed case often enough to show anything";
}
