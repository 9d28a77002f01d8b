// The shader container: which chunks it keeps, how it writes them back, how it refuses what does not fit,
// and the tables it reads from resource definitions, signatures, programs and statistics.
#include "ContainerFixtures.h"

#include "ShaderUtils/DX10/D3D10ShaderObject.h"
#include "ShaderUtils/DX10/DebugOutput.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace ContainerFixture;

namespace
{

// A global because the hook is a plain function pointer and has no argument that could carry the
// recorder.
std::vector<std::string> g_DebugLines;

// Stores a string of its own, so a line does not depend on how long szText lives.
void RecordDebugLine(const char* szText)
{
    g_DebugLines.push_back(szText);
}

// Receives the debug output lines for one test.
struct DebugOutputRecorder
{
    // Empties the list before installing the hook, so lines from an earlier test cannot show up in
    // this one.
    DebugOutputRecorder()
    {
        g_DebugLines.clear();
        m_pPrevious = ShaderUtils::SetDebugOutputHook(&RecordDebugLine);
    }
    // Puts back the previous hook even when a failed ASSERT leaves the test early.
    ~DebugOutputRecorder() { ShaderUtils::SetDebugOutputHook(m_pPrevious); }
    ShaderUtils::DebugOutputHook m_pPrevious;
};

// Copies the contents out of the blob, which must not be null; the tests assert that first.
Bytes BlobBytes(IBlob* pBlob)
{
    const auto* p = static_cast<const std::uint8_t*>(pBlob->GetBufferPointer());
    return Bytes(p, p + pBlob->GetBufferSize());
}

// Follows the container's own table: the count at 28, the offsets from 32 on, and the tag as the
// first word at each offset. It therefore shows the order of the table.
std::vector<std::uint32_t> ChunkTags(const Bytes& container)
{
    std::vector<std::uint32_t> tags;
    for (std::uint32_t i = 0; i < ReadU32(container, 28); ++i)
    {
        tags.push_back(ReadU32(container, ReadU32(container, 32 + 4 * i)));
    }
    return tags;
}

// The size word at 4 covers the data alone, so 8 is added for the tag and size. A null chunk gives
// empty bytes, which means two absent chunks compare equal.
Bytes HeldBytes(const void* pChunk)
{
    const auto* p = static_cast<const std::uint8_t*>(pChunk);
    return pChunk != nullptr ? Bytes(p, p + ReadU32(pChunk, 4) + 8) : Bytes();
}

// Word 1 is 7 and word k is otherwise 100 + k, so a counter read from a neighbouring word gives a
// visibly different value.
Bytes Statistics(std::uint32_t nWords)
{
    Writer w;
    for (std::uint32_t k = 0; k < nWords; ++k)
    {
        w.U32(k == 1 ? 7 : 100 + k);
    }
    return Chunk(Tag("STAT"), w.b);
}

// One 16-byte constant buffer holding a single float4, with a matching binding. Buffer and binding
// share the name cb0 but store separate copies of it.
Bytes SimpleRDEF()
{
    return ResourceDefinitions(0xFFFF0500, {{"cb0", 0, 0, 1}}, {{"cb0", 16, {{"f", 0, 16, 0, {}}}}},
                               {{1, 3, 1, 4, "float4", {}}}, "fixture compiler");
}

// Sends eight chunks through parsing and writing. Seven kinds are known and held, one is reported,
// and the written container has the five that were selected.
TEST(Container, KeepsKnownKindsReportsUnknownOnesAndWritesTheDebuggersSelectionInOrder)
{
    DebugOutputRecorder recorder;
    Writer debugInfo;
    debugInfo.U32(84);
    // Twenty of these words complete the 84-byte header begun above. The last one lies behind it
    // as a four-byte string store, so offset 0 there reads as an empty text.
    for (int k = 0; k < 21; ++k)
    {
        debugInfo.U32(0); // every table empty; the string store holds one empty text
    }
    const Bytes sdbg = Chunk(Tag("SDBG"), debugInfo.b);
    const Bytes sfi0 = Chunk(Tag("SFI0"), Bytes(8, 1));
    const Bytes xyzw = Chunk(Tag("XYZW"), Bytes(4, 2));
    // The first five entries are the ones expected in the written container, in the same order;
    // the size check below relies on that.
    const std::vector<Bytes> chunks = {SimpleRDEF(),   OnePosition(), OneTarget(), Minimal(),
                                       Statistics(29), sdbg,          sfi0,        xyzw};
    const Bytes container = Container(chunks);
    D3D10ShaderObject object;
    ASSERT_TRUE(object.ParseShaderData(container.data(), container.size()));
    // Exactly one line, so the debug-information and SFI0 chunks raise no message although neither
    // is written back.
    EXPECT_EQ(std::vector<std::string>{"Unknown ChunkType - XYZW\n"}, g_DebugLines);
    EXPECT_EQ(sfi0, HeldBytes(object.GetSFI0Chunk()));
    // Held chunks are compared whole, with tag and size word.
    EXPECT_EQ(sdbg, HeldBytes(object.GetSDBGChunk()));

    const std::unique_ptr<IBlob> pBlob(object.CreateShaderBlob(0x1F));
    ASSERT_NE(nullptr, pBlob);
    const Bytes written = BlobBytes(pBlob.get());
    EXPECT_EQ((std::vector<std::uint32_t>{Tag("RDEF"), Tag("ISGN"), Tag("OSGN"), Tag("SHEX"), Tag("STAT")}),
              ChunkTags(written));
    // The header plus five offset words of 4 bytes each puts the first chunk at 52.
    std::size_t nExpected = 32 + 20;
    for (int k = 0; k < 5; ++k)
    {
        nExpected += chunks[k].size();
    }
    EXPECT_EQ(nExpected, written.size());
    EXPECT_EQ(nExpected, ReadU32(written, 24));
    EXPECT_EQ(1u, ReadU32(written, 20));
    EXPECT_EQ(Tag("DXBC"), ReadU32(written, 0));
    // The chunks follow the offset table back to back.
    EXPECT_EQ(32u + 20, ReadU32(written, 32));
    EXPECT_EQ(32u + 20 + chunks[0].size(), ReadU32(written, 36));

    // Reading the result back shows that the chunks survive unchanged and that the debug
    // information was left out.
    D3D10ShaderObject reread;
    ASSERT_TRUE(reread.ParseShaderData(written.data(), written.size()));
    EXPECT_EQ(HeldBytes(object.GetRDEFChunk()), HeldBytes(reread.GetRDEFChunk()));
    EXPECT_EQ(HeldBytes(object.GetSTATChunk()), HeldBytes(reread.GetSTATChunk()));
    EXPECT_EQ(nullptr, reread.GetSDBGChunk());
    // Four words of eight hex digits plus the terminator. The test does not know the checksum the
    // writer stores, so it checks the hash against the words found in the written header.
    char szHash[33];
    std::snprintf(szHash, sizeof(szHash), "%08x%08x%08x%08x", ReadU32(written, 4), ReadU32(written, 8),
                  ReadU32(written, 12), ReadU32(written, 16));
    EXPECT_EQ(szHash, reread.GetHash());
}

// Each of the four words becomes eight lowercase hex digits, in order and with leading zeros; 171
// ends up as 000000ab.
TEST(Container, TheHashIsTheStoredChecksumAsText)
{
    const Bytes container = Container({OnePosition(), Minimal()}, {1, 2, 3, 171});
    const D3D10ShaderObject object(container.data(), container.size());
    EXPECT_EQ("000000010000000200000003000000ab", object.GetHash());
}

// SHDR and SHEX compete for one place. Both orders are tried, so neither kind can win by its tag
// instead of its position.
TEST(Container, TheLaterProgramOfEitherKindIsTheOneHeld)
{
    const Bytes shdr = Program(Tag("SHDR"), PS_4_0, {Opcode(OP_Ret, 1)});
    const Bytes shex = Minimal();
    for (const auto& [first, second] : {std::pair{shdr, shex}, std::pair{shex, shdr}})
    {
        const Bytes container = Container({OnePosition(), first, second});
        const D3D10ShaderObject object(container.data(), container.size());
        EXPECT_EQ(second, HeldBytes(object.GetShaderCodeChunk()));
        // The getter for the kind that came first must give null, as its chunk was displaced.
        EXPECT_EQ(nullptr, second == shex ? object.GetSHDRChunk() : object.GetSHEXChunk());
    }
}

// Aon9 stands last in the input and first in the output, so the order is set by the writer and not
// taken from the source container.
TEST(Container, TheDownLevelProgramIsWrittenFirst)
{
    const Bytes aon9 = Chunk(Tag("Aon9"), Bytes(12, 9));
    const Bytes container = Container({SimpleRDEF(), OnePosition(), Minimal(), aon9});
    const D3D10ShaderObject object(container.data(), container.size());
    const std::unique_ptr<IBlob> pBlob(object.CreateShaderBlob(0x7F));
    ASSERT_NE(nullptr, pBlob);
    const Bytes written = BlobBytes(pBlob.get());
    EXPECT_EQ((std::vector<std::uint32_t>{Tag("Aon9"), Tag("RDEF"), Tag("ISGN"), Tag("SHEX")}),
              ChunkTags(written));
    // Four chunks need a table of 16 bytes, so the first one starts at 48.
    EXPECT_EQ(32u + 16, ReadU32(written, 32));
}

// A failed parse does not empty the object: both chunks can still be fetched. Writing refuses
// nevertheless and returns null, even when all kinds are asked for.
TEST(Container, WithoutAnInputSignatureItKeepsItsChunksButWritesNothing)
{
    const Bytes container = Container({OneTarget(), Minimal()});
    D3D10ShaderObject object;
    EXPECT_FALSE(object.ParseShaderData(container.data(), container.size()));
    EXPECT_NE(nullptr, object.GetOSGNChunk());
    EXPECT_NE(nullptr, object.GetSHEXChunk());
    EXPECT_EQ(nullptr, object.CreateShaderBlob(g_nChunk_All));
}

// Covers the copy constructor and the assignment, which treat the disassembly differently: the
// copy starts without one, and the assigned object keeps the one it had.
TEST(Container, CopiesOwnTheirChunksAndParseTheirOwnTables)
{
    const Bytes container = Container({SimpleRDEF(), OnePosition(), OneTarget(), Minimal(), Statistics(29)});
    auto pOriginal = std::make_unique<D3D10ShaderObject>(container.data(), container.size());
    pOriginal->SetDisassembly("not copied");
    const D3D10ShaderObject copy(*pOriginal);
    D3D10ShaderObject assigned;
    assigned.SetDisassembly("kept");
    assigned = *pOriginal;
    // Taken before the original goes away, as the reference for both copies.
    const Bytes rdef = HeldBytes(pOriginal->GetRDEFChunk());
    // The original is destroyed before the checks, so a copy that still pointed into it would be
    // reading freed memory.
    pOriginal.reset();
    for (const D3D10ShaderObject* pObject : std::initializer_list<const D3D10ShaderObject*>{&copy, &assigned})
    {
        EXPECT_EQ(rdef, HeldBytes(pObject->GetRDEFChunk()));
        // Goes from the binding through its name offset to the string, so both the binding table
        // and the string table must exist in the copy.
        EXPECT_EQ("cb0", pObject->GetString(pObject->GetResourceBindings()[0].dwNameOffset));
        EXPECT_EQ(std::vector<std::string>{"SV_Target"}, pObject->GetOutputSemanticNames());
        // Word 1 of the statistics fixture, which is 7.
        EXPECT_EQ(7u, pObject->GetStatistics()[1]);
        EXPECT_TRUE(pObject->IsValid());
    }
    EXPECT_EQ("", copy.GetDisassembly());
    EXPECT_EQ("kept", assigned.GetDisassembly());
}

// Containers that lie about their own layout: one whose header or chunk table does not fit is refused
// whole; a chunk that does not fit, or whose body points outside itself, is skipped and the rest is read.
// Nothing is read outside the bytes.
TEST(Container, RefusesContainersThatDoNotFitAndSkipsChunksThatDoNot)
{
    // Two chunks give a 40-byte head, so the input signature starts at 40 and the program follows
    // it.
    const Bytes good = Container({OnePosition(), Minimal()});
    const std::uint32_t nFirstChunk = ReadU32(good, 32); // the input signature
    // Each case overwrites one word of a good container. Offsets 24, 28 and 32 are the total size,
    // chunk count and first chunk offset. Within the signature chunk, +4 is its size, +8 the
    // element count and +16 the first name offset. Some values are picked for 32-bit wraparound:
    // 0x40000000 entries of 4 bytes come to 0, and 0x0AAAAAAB elements of 24 bytes come to 8.
    const struct
    {
        const char* szCase;
        std::size_t nAt;
        std::uint32_t nValue;
        // Tells the two outcomes apart. Parsing fails in both, since the input signature is
        // missing, but a skipped chunk leaves the program held while a refused container leaves
        // nothing.
        bool bContainerRefused;
    } cases[] = {
        {"total size beyond the bytes", 24, std::uint32_t(good.size() + 1), true},
        {"total size below the header", 24, 31, true},
        {"chunk count beyond the table", 28, 0x40000000, true},
        {"chunk offset beyond the end", 32, std::uint32_t(good.size()), false},
        {"chunk offset that wraps", 32, 0xFFFFFFFC, false},
        {"chunk size beyond the end", nFirstChunk + 4, 0xFFFFFFF0, false},
        {"signature count beyond the chunk", nFirstChunk + 8, 0x0AAAAAAB, false},
        {"semantic name outside the chunk", nFirstChunk + 16, 0x10000, false},
    };
    for (const auto& c : cases)
    {
        Bytes bad = good;
        // The writer takes a copy of the bytes, so the patched container is w.b and not bad.
        Writer w{bad};
        w.Patch(c.nAt, c.nValue);
        D3D10ShaderObject object;
        EXPECT_FALSE(object.ParseShaderData(w.b.data(), w.b.size())) << c.szCase;
        EXPECT_EQ(nullptr, object.GetISGNChunk()) << c.szCase;
        EXPECT_TRUE(object.GetInputSignatures().empty()) << c.szCase;
        EXPECT_EQ(c.bContainerRefused, object.GetShaderCodeChunk() == nullptr) << c.szCase;
    }
    D3D10ShaderObject object;
    // One byte short of the 32-byte header.
    EXPECT_FALSE(object.ParseShaderData(good.data(), 31));
    EXPECT_FALSE(object.ParseShaderData(nullptr, good.size()));
}

// Debug information that is too short for its header, or whose tables lie outside it, is ignored: the
// container is read without it, and source debugging finds no debug information.
TEST(Container, DebugInformationThatDoesNotFitIsIgnored)
{
    DebugInfo info;
    // One file and one token give the chunk real tables, so the patched offset below belongs to a
    // table with an entry in it.
    info.files = {{"a.hlsl", "float4 main() : SV_Target { return 1; }"}};
    info.tokens = {{0, 1, 8, "main"}};
    const Bytes sdbg = DebugInfoChunk(info);
    Writer outside{sdbg};
    // Skips the 8 bytes of tag and size, then goes to word 14 of the header, which follows five
    // single words, four pairs of count and offset, and the token count.
    outside.Patch(8 + 14 * 4, 0x7FFFFFF0); // the token table's offset
    const struct
    {
        const char* szCase;
        Bytes chunk;
    } cases[] = {
        {"shorter than its header", Chunk(Tag("SDBG"), Bytes(40, 0))},
        {"a table outside the chunk", outside.b},
    };
    for (const auto& c : cases)
    {
        const Bytes container = Container({SimpleRDEF(), OnePosition(), OneTarget(), Minimal(), c.chunk});
        D3D10ShaderObject object;
        // Debug information is optional: parsing succeeds, and the other chunks are read as if it
        // were not there.
        EXPECT_TRUE(object.ParseShaderData(container.data(), container.size())) << c.szCase;
        EXPECT_EQ(nullptr, object.GetSDBGChunk()) << c.szCase;
        EXPECT_EQ(0u, object.GetSDBGChunkSize()) << c.szCase;
        EXPECT_TRUE(object.GetDebugTokens().empty()) << c.szCase;
        EXPECT_FALSE(object.HasSource()) << c.szCase;
        EXPECT_NE(nullptr, object.GetRDEFChunk()) << c.szCase;
        EXPECT_EQ(1u, object.GetOutputSignatures().size()) << c.szCase;
    }
    // The counterpart: the same chunk without the patch is held and read, so the refusal above
    // comes from the changed offset. The entry point is the fixture's default.
    const Bytes container = Container({OnePosition(), Minimal(), sdbg});
    const D3D10ShaderObject object(container.data(), container.size());
    EXPECT_EQ(sdbg.size(), object.GetSDBGChunkSize());
    EXPECT_EQ("main", object.GetEntryPointName());
}

// Every kind reports the size of its held chunk, header included, and 0 when it holds none.
TEST(Container, EveryKindGivesTheSizeOfItsChunk)
{
    // Sixteen bytes in all: tag, size and 8 bytes of data.
    const Bytes held = Chunk(Tag("SFI0"), Bytes(8, 0));
    const Bytes container = Container({SimpleRDEF(), OnePosition(), OneTarget(), Minimal(), Statistics(29)});
    D3D10ShaderObject object(container.data(), container.size());
    // These kinds are not in the container, so they are set by hand. All five receive the same
    // bytes tagged SFI0, which shows that these setters hold a chunk without asking for their own
    // tag.
    for (auto setHeldOnly : {&D3D10ShaderObject::SetAon9Chunk, &D3D10ShaderObject::SetSFI0Chunk,
                             &D3D10ShaderObject::SetIFCEChunk, &D3D10ShaderObject::SetPCSGChunk,
                             &D3D10ShaderObject::SetOSG5Chunk})
    {
        (object.*setHeldOnly)(held.data());
    }
    using Size = std::uint32_t (D3D10ShaderObject::*)() const;
    using Held = const void* (D3D10ShaderObject::*)() const;
    // Pairs each size getter with its chunk getter, so a getter that reports another kind's size
    // stands out when the sizes differ.
    const std::pair<Size, Held> kinds[] = {
        {&D3D10ShaderObject::GetRDEFChunkSize, &D3D10ShaderObject::GetRDEFChunk},
        {&D3D10ShaderObject::GetISGNChunkSize, &D3D10ShaderObject::GetISGNChunk},
        {&D3D10ShaderObject::GetOSGNChunkSize, &D3D10ShaderObject::GetOSGNChunk},
        {&D3D10ShaderObject::GetSHEXChunkSize, &D3D10ShaderObject::GetSHEXChunk},
        {&D3D10ShaderObject::GetSTATChunkSize, &D3D10ShaderObject::GetSTATChunk},
        {&D3D10ShaderObject::GetAon9ChunkSize, &D3D10ShaderObject::GetAon9Chunk},
        {&D3D10ShaderObject::GetSFI0ChunkSize, &D3D10ShaderObject::GetSFI0Chunk},
        {&D3D10ShaderObject::GetIFCEChunkSize, &D3D10ShaderObject::GetIFCEChunk},
        {&D3D10ShaderObject::GetPCSGChunkSize, &D3D10ShaderObject::GetPCSGChunk},
        {&D3D10ShaderObject::GetOSG5ChunkSize, &D3D10ShaderObject::GetOSG5Chunk},
    };
    // The expected size comes from the held chunk itself: its size word plus 8.
    for (const auto& [size, chunk] : kinds)
    {
        ASSERT_NE(nullptr, (object.*chunk)());
        EXPECT_EQ(ReadU32((object.*chunk)(), 4) + 8, (object.*size)());
    }
    EXPECT_EQ(held.size(), object.GetSFI0ChunkSize());
    EXPECT_EQ(Minimal().size(), object.GetSHEXChunkSize());
    // The program is held as SHEX, so the SHDR size is 0; the container has no debug information
    // either.
    EXPECT_EQ(0u, object.GetSHDRChunkSize());
    EXPECT_EQ(0u, object.GetSDBGChunkSize());
}

// A chunk held apart from any container owns its own copy: copies and assignments take fresh bytes.
TEST(Container, AChunkHeldAloneOwnsItsCopy)
{
    // Kept on the heap so that the source can be freed while the chunk built from it lives on.
    auto pBytes = std::make_unique<Bytes>(Minimal());
    auto pChunk = std::make_unique<D3D10ShaderObject::CShaderChunk>(pBytes->data());
    const Bytes expected = *pBytes;
    // From here on the chunk has to live on its own copy.
    pBytes.reset();
    const D3D10ShaderObject::CShaderChunk copy(*pChunk);
    D3D10ShaderObject::CShaderChunk assigned;
    // A default-constructed chunk is empty: null pointer and size 0.
    EXPECT_EQ(nullptr, assigned.GetChunk());
    EXPECT_EQ(0u, assigned.GetChunkSize());
    assigned = *pChunk;
    // Assigning a chunk to itself must keep its bytes, so the old ones may not be released before
    // the copy is made.
    assigned = assigned;
    // Different addresses show that the bytes were duplicated, not shared.
    EXPECT_NE(pChunk->GetChunk(), copy.GetChunk());
    // With the source gone, the copy and the assigned chunk are checked against the bytes saved
    // earlier.
    pChunk.reset();
    for (const D3D10ShaderObject::CShaderChunk* p :
         std::initializer_list<const D3D10ShaderObject::CShaderChunk*>{&copy, &assigned})
    {
        EXPECT_EQ(expected, HeldBytes(p->GetChunk()));
        EXPECT_EQ(expected.size(), p->GetChunkSize());
    }
    // A null source is allowed and gives an empty chunk.
    EXPECT_EQ(nullptr, D3D10ShaderObject::CShaderChunk(nullptr).GetChunk());
}

// Clear drops every chunk and table but keeps the hash; Init empties the hash too.
TEST(Container, ClearKeepsTheHashAndInitEmptiesIt)
{
    // The last word is 0xAB, so the hash also shows the zero padding of each word.
    const std::uint32_t checksum[4] = {1, 2, 3, 0xAB};
    const Bytes container = Container({SimpleRDEF(), OnePosition(), OneTarget(), Minimal()}, checksum);
    D3D10ShaderObject object(container.data(), container.size());
    object.SetDisassembly("listing");
    object.Clear();
    EXPECT_EQ("000000010000000200000003000000ab", object.GetHash());
    EXPECT_EQ(nullptr, object.GetRDEFChunk());
    EXPECT_EQ(nullptr, object.GetShaderCodeChunk());
    EXPECT_EQ(0u, object.GetResourceBindingCount());
    EXPECT_TRUE(object.GetOutputSignatures().empty());
    EXPECT_EQ(0u, object.GetProgramType());
    EXPECT_FALSE(object.IsValid());
    // An object that was cleared can be filled again, and this gives Init something to drop.
    ASSERT_TRUE(object.ParseShaderData(container.data(), container.size()));
    object.Init();
    EXPECT_EQ("", object.GetHash());
    EXPECT_EQ(nullptr, object.GetISGNChunk());
    EXPECT_TRUE(object.GetInputSignatures().empty());
    // The disassembly was set before Clear, so it has survived Clear, the second parse and Init.
    EXPECT_EQ("listing", object.GetDisassembly());
}

// Each container has a valid input signature, so a failed parse can be put down to the program.
TEST(Container, RefusesProgramsItCannotStepThrough)
{
    // The token stream is walked by instruction lengths, so each case attacks a number that the
    // walk or the version check depends on. A length of 0 would not move forward, custom data of
    // length 1 is shorter than its own two leading tokens, and 3 runs past the single token left.
    // The length-token case calls Chunk directly because Program writes the true length: 9 is
    // claimed where 3 tokens exist.
    const struct
    {
        const char* szCase;
        Bytes program;
    } cases[] = {
        {"shader model 5.1", Program(Tag("SHEX"), 0x00000051, {Opcode(OP_Ret, 1)})},
        {"instruction of length 0", Program(Tag("SHEX"), PS_5_0, {OP_Ret})},
        {"custom data of length 1", Program(Tag("SHEX"), PS_5_0, {53 | (3 << 11), 1})},
        {"instruction past the end", Program(Tag("SHEX"), PS_5_0, {Opcode(OP_Ret, 3)})},
        {"length token beyond the chunk", Chunk(Tag("SHEX"), Writer().U32(PS_5_0).U32(9).U32(OP_Ret).b)},
        {"program type beyond compute", Program(Tag("SHEX"), 0x00060050, {Opcode(OP_Ret, 1)})},
    };
    for (const auto& c : cases)
    {
        const Bytes container = Container({OnePosition(), c.program});
        D3D10ShaderObject object;
        EXPECT_FALSE(object.ParseShaderData(container.data(), container.size())) << c.szCase;
        // A refused program is not held at all, so later code cannot walk it.
        EXPECT_EQ(nullptr, object.GetShaderCodeChunk()) << c.szCase;
    }
}

TEST(Container, ProgramDeclarationsGiveImmediateConstantsIndexableTempsAndThreadGroups)
{
    // A custom-data block: opcode token, then a length of 18 that counts both leading tokens and
    // the 16 words added next. Sixteen words make the four constants of four components expected
    // below.
    std::vector<std::uint32_t> tokens = {53 | (3 << 11), 18};
    tokens.resize(tokens.size() + 16, 0x3F800000);
    // Three declarations of four tokens each. The one with opcode 105 yields an indexable temp
    // with a count of 8, the second the thread group 8, 8, 1, and the one with opcode 159 a global
    // memory register with a count of 64.
    const std::vector<std::uint32_t> declarations = {
        Opcode(105, 4),          2, 8, 4, Opcode(OP_DclThreadGroup, 4), 8, 8, 1, Opcode(159, 4),
        0x0010F000 | (31 << 12), 0, 64};
    tokens.insert(tokens.end(), declarations.begin(), declarations.end());
    tokens.push_back(Opcode(OP_Ret, 1));
    // The declarations are read through the container, so the program also has to pass the length
    // checks.
    const Bytes shex = Container({OnePosition(), Program(Tag("SHEX"), CS_5_0, tokens)});
    const D3D10ShaderObject cs5(shex.data(), shex.size());
    EXPECT_EQ(4u, cs5.GetImmediateConstantCount());
    ASSERT_EQ(1u, cs5.GetIndexableTempRegisters().size());
    EXPECT_EQ(8u, cs5.GetIndexableTempRegisters()[0].dwCount);
    EXPECT_EQ((std::vector<std::uint32_t>{8, 8, 1}),
              std::vector<std::uint32_t>(cs5.GetThreadGroupSize(), cs5.GetThreadGroupSize() + 3));
    ASSERT_EQ(1u, cs5.GetGlobalMemoryRegisters().size());
    EXPECT_EQ(64u, cs5.GetGlobalMemoryRegisters()[0].dwCount);
    // The version token 0x00050050 is split: the low part 0x50 is the version, and the 5 in the
    // upper half is the program type.
    EXPECT_EQ(0x50u, cs5.GetShaderVersion());
    EXPECT_EQ(5u, cs5.GetProgramType());

    // The same tokens as a model 4 program. The immediate constants are still read, while the
    // thread group stays 0, 0, 0 and no global memory is listed.
    const Bytes shdr = Container({OnePosition(), Program(Tag("SHDR"), CS_4_0, tokens)});
    const D3D10ShaderObject cs4(shdr.data(), shdr.size());
    EXPECT_EQ(4u, cs4.GetImmediateConstantCount());
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0, 0}),
              std::vector<std::uint32_t>(cs4.GetThreadGroupSize(), cs4.GetThreadGroupSize() + 3));
    EXPECT_TRUE(cs4.GetGlobalMemoryRegisters().empty());
}

// The limit lies between 28 and 29 words. A longer chunk of 37 words is accepted too, and the
// counter still comes from word 1.
TEST(Container, StatisticsTooShortToHoldTheCountersCountAsAbsent)
{
    for (const auto& [nWords, nTemps] :
         {std::pair{29u, 7u}, std::pair{37u, 7u}, std::pair{28u, 0u}, std::pair{1u, 0u}})
    {
        const Bytes container = Container({OnePosition(), Minimal(), Statistics(nWords)});
        const D3D10ShaderObject object(container.data(), container.size());
        // Missing statistics do not make the object invalid.
        EXPECT_TRUE(object.IsValid()) << nWords;
        // Without a held chunk the counters read as 0, so this getter can be used either way.
        EXPECT_EQ(nTemps, object.GetStatistics()[1]) << nWords;
        EXPECT_EQ(nTemps != 0, object.GetSTATChunk() != nullptr) << nWords;
    }
}

// Model 5 has a longer header and longer variable and type records, so the same content is read
// once in each layout.
TEST(Container, ResourceDefinitionsOfBothModelsGiveBindingsVariablesTypesAndNames)
{
    for (const std::uint32_t nVersion : {0xFFFF0400u, 0xFFFF0500u})
    {
        // The bindings are a sampler, a texture and a constant buffer, in that order; the checks
        // below address them by index.
        const Bytes rdef = ResourceDefinitions(
            nVersion, {{"smp", 3, 0, 1}, {"tex", 2, 1, 1}, {"cb0", 0, 0, 1}},
            {{"cb0", 32, {{"a", 0, 16, 0, {}}, {"b", 16, 16, 0, {}}}}}, {{1, 3, 1, 4, "float4", {}}}, "fxc");
        const Bytes container = Container({rdef, OnePosition(), Minimal()});
        D3D10ShaderObject object(container.data(), container.size());
        ASSERT_TRUE(object.IsValid()) << std::hex << nVersion;
        EXPECT_EQ(3u, object.GetResourceBindingCount());
        EXPECT_EQ(1u, object.GetConstantBufferCount());
        ASSERT_EQ(2u, object.GetVariables().size());
        // Names are found through their offset in the chunk, here for the second variable.
        EXPECT_EQ("b", object.GetString(object.GetVariables()[1].dwNameOffset));
        EXPECT_EQ("fxc", object.GetCreator());
        // Both variables share one type.
        ASSERT_EQ(1u, object.GetTypes().size());
        const std::string strTypeName = object.GetString(object.GetTypes().begin()->second.GetNameOffset());
        // Model 4 type records have no name field, so the name comes back empty.
        EXPECT_EQ(nVersion == 0xFFFF0500u ? "float4" : "", strTypeName);
        // The fixture writes a return type of 5 into each binding. The texture at index 1 reports
        // it, while the sampler at index 0 gives 1 although its record holds 5 as well.
        EXPECT_EQ(5u, object.GetResourceReturnType(1));
        EXPECT_EQ(1u, object.GetResourceReturnType(0)) << "a sampler is no texture";
        EXPECT_EQ(1u, object.GetResourceDimension(1));
        // A string read from the chunk keeps its offset as key; new ones count down from the top.
        const std::uint32_t nTexKey = object.GetResourceBindings()[1].dwNameOffset;
        // Adding a text that the chunk already has returns its existing key and makes no new one.
        EXPECT_EQ(nTexKey, object.AddString("tex"));
        // New keys start at 0xFFFFFFFF and go down, far away from the offsets of a small chunk.
        // Adding the same text again returns its first key, and the empty text has key 0.
        EXPECT_EQ(0xFFFFFFFFu, object.AddString("new one"));
        EXPECT_EQ(0xFFFFFFFEu, object.AddString("new two"));
        EXPECT_EQ(0xFFFFFFFFu, object.AddString("new one"));
        EXPECT_EQ(0u, object.AddString(""));
    }
}

TEST(Container, ResourceDefinitionsThatPointOutsideOrComeFromLaterModelsAreNotHeld)
{
    // Model 5 layout with a 60-byte header, one 32-byte binding and then the constant-buffer
    // record. Hence 60 + 32 + 4 is that record's variable count.
    const Bytes rdef = SimpleRDEF();
    // The first case aims at 32-bit arithmetic: 0x08000000 bindings of 32 bytes come to exactly 0.
    // In the third, 0xFFFFFFF8 plus a 24-byte record wraps to 16.
    const struct
    {
        const char* szCase;
        std::size_t nAt; // in the chunk data
        std::uint32_t nValue;
    } cases[] = {
        {"binding count beyond the chunk", 8, 0x08000000},
        {"binding offset beyond the chunk", 12, 0x7FFFFFF0},
        {"constant-buffer offset that wraps", 4, 0xFFFFFFF8},
        {"creator outside the chunk", 24, 0x10000},
        {"shader model 5.1", 16, 0xFFFF0501},
        {"variable count that repeats the list beyond the chunk", 60 + 32 + 4, 0x01000000},
    };
    for (const auto& c : cases)
    {
        Writer w{rdef};
        // nAt counts from the chunk's data, so the 8 bytes of tag and size are added.
        w.Patch(8 + c.nAt, c.nValue);
        const Bytes container = Container({w.b, OnePosition(), Minimal()});
        D3D10ShaderObject object;
        // Resource definitions are optional, so the container still parses and the program is
        // held.
        EXPECT_TRUE(object.ParseShaderData(container.data(), container.size())) << c.szCase;
        EXPECT_EQ(nullptr, object.GetRDEFChunk()) << c.szCase;
        EXPECT_NE(nullptr, object.GetShaderCodeChunk()) << c.szCase;
        // The setter applies the same checks as the parser and reports a refusal by returning
        // false, leaving nothing held.
        EXPECT_FALSE(object.SetRDEFChunk(w.b.data())) << c.szCase;
        EXPECT_EQ(nullptr, object.GetRDEFChunk()) << c.szCase;
        EXPECT_EQ(0u, object.GetResourceBindingCount()) << c.szCase;
    }
}

// The free slot is the first one above the highest output that no view occupies; gaps between
// outputs are not used. There are eight slots, 0 to 7.
TEST(Container, FreeRenderTargetSkipsOutputsBoundViewsAndDeclaredViews)
{
    // Uses the register number as the semantic index too, so {0, 3} means SV_Target0 in register 0
    // and SV_Target3 in register 3.
    auto outputs = [](std::initializer_list<std::uint32_t> registers)
    {
        std::vector<Element> elements;
        for (const std::uint32_t r : registers)
        {
            elements.push_back({"SV_Target", r, 64, r, 0xF});
        }
        return Signature(Tag("OSGN"), elements);
    };
    // One view bound at slot 2. With outputs 0 and 1 the search passes 2 and ends at 3.
    const Bytes uavAt2 = ResourceDefinitions(0xFFFF0500, {{"u", 8, 2, 1}}, {}, {}, "c");
    // A count of 2 from slot 2 covers 2 and 3, so the search ends at 4.
    const Bytes twoUAVsAt2 = ResourceDefinitions(0xFFFF0500, {{"u", 4, 2, 2}}, {}, {}, "c");
    // There is no resource definition in this case. The view at 3 is known just from the
    // declaration: opcode, operand and index make up its length of 3.
    const Bytes declaresU3 =
        Program(Tag("SHEX"), PS_5_0, {Opcode(OP_DclUAVRaw, 3), UAVOperand, 3, Opcode(OP_Ret, 1)});
    const struct
    {
        const char* szCase;
        std::vector<Bytes> chunks;
        // False when all eight slots are taken; nSlot is then 8, one past the last.
        bool bFound;
        std::uint32_t nSlot;
    } cases[] = {
        {"targets 0, 1 and a view at 2", {uavAt2, outputs({0, 1}), Minimal()}, true, 3},
        {"targets 0 and 3: nothing below the highest", {outputs({0, 3}), Minimal()}, true, 4},
        {"targets 0 to 7", {outputs({0, 1, 2, 3, 4, 5, 6, 7}), Minimal()}, false, 8},
        {"a view array over 2 and 3", {twoUAVsAt2, outputs({0, 1}), Minimal()}, true, 4},
        {"a view that only the program declares", {outputs({0, 1, 2}), declaresU3}, true, 4},
    };
    for (const auto& c : cases)
    {
        std::vector<Bytes> chunks = c.chunks;
        // Added to each case because an object without an input signature is not valid. It goes
        // last, so these containers also vary the chunk order.
        chunks.push_back(OnePosition());
        const Bytes container = Container(chunks);
        const D3D10ShaderObject object(container.data(), container.size());
        ASSERT_TRUE(object.IsValid()) << c.szCase;
        // Starts at a value no case expects, so the comparison also shows that the slot is written
        // when the search fails.
        std::uint32_t nSlot = 99;
        EXPECT_EQ(c.bFound, object.FindFreeRenderTarget(nSlot)) << c.szCase;
        EXPECT_EQ(c.nSlot, nSlot) << c.szCase;
    }
}

// Every cut and many mutations of a container with every chunk kind: nothing is read outside the bytes
// (the sanitizer build reports it), and whatever is accepted can be written and read again.
TEST(Container, CutAndMutatedContainersAreReadSafely)
{
    // Includes a structure type with a member that refers back to the first type, and a variable
    // with default bytes, so the changes can also hit member lists and default offsets.
    const Bytes rdef = ResourceDefinitions(
        0xFFFF0500, {{"cb0", 0, 0, 1}, {"u", 8, 1, 1}}, {{"cb0", 32, {{"s", 0, 32, 1, {1, 2, 3, 4}}}}},
        {{1, 3, 1, 4, "float4", {}}, {5, 0, 1, 8, "S", {{"m", 0, 0}}}}, "c");
    // Has a view declaration and a thread group, so the parser has declarations to read as well as
    // a return.
    const Bytes program = Program(
        Tag("SHEX"), CS_5_0,
        {Opcode(OP_DclUAVRaw, 3), UAVOperand, 1, Opcode(OP_DclThreadGroup, 4), 4, 4, 1, Opcode(OP_Ret, 1)});
    const Bytes container = Container({rdef, OnePosition(), OneTarget(), program, Statistics(29)});
    // A refused input is a valid outcome and ends the check. Accepted input has to get through
    // rebuilding, writing and a second parse.
    auto exercise = [](const Bytes& bytes)
    {
        D3D10ShaderObject object;
        if (!object.ParseShaderData(bytes.data(), bytes.size()))
        {
            return;
        }
        // The rebuilds work from the tables just parsed, so they run on values that came from
        // changed bytes, and the writer then gets the rebuilt chunks.
        object.RebuildISGNChunk();
        object.RebuildOSGNChunk();
        object.AddUAVBinding(2, "NEB Debug Register");
        object.BuildRDEFChunk();
        std::uint32_t nSlot = 0;
        object.FindFreeRenderTarget(nSlot);
        const std::unique_ptr<IBlob> pBlob(object.CreateShaderBlob(g_nChunk_All));
        // An ASSERT inside the lambda leaves the lambda and not the test, so the remaining inputs
        // are still tried.
        ASSERT_NE(nullptr, pBlob);
        D3D10ShaderObject reread;
        // What the object writes must be accepted by its own parser.
        EXPECT_TRUE(reread.ParseShaderData(pBlob.get()));
    };
    // Goes from 0 bytes up to the whole container. Each cut is copied into a vector of just that
    // length, so reading past it leaves the vector's elements.
    for (std::size_t n = 0; n <= container.size(); ++n)
    {
        exercise(Bytes(container.data(), container.data() + n));
    }
    // A fixed seed gives the same mutations in each run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int k = 0; k < 5000; ++k)
    {
        Bytes mutated = container;
        for (int m = 0; m < 3; ++m)
        {
            // The three positions may coincide, so between one and three bytes are touched, and a
            // new value can equal the old one.
            const std::size_t nAt = random() % mutated.size();
            // About a quarter of the values are 0xFF, which makes large counts and offsets more
            // likely than random bytes alone would.
            mutated[nAt] = (random() % 4 == 0) ? 0xFF : std::uint8_t(random());
        }
        exercise(mutated);
    }
}

// The setters are given a pointer into the chunk they are about to replace, so the new bytes have
// to be copied before the old ones are released.
TEST(Container, AChunkCanBeReplacedByTheOneItHolds)
{
    const Bytes shdr = Program(Tag("SHDR"), PS_4_0, {Opcode(OP_Ret, 1)});
    const Bytes container = Container({SimpleRDEF(), OnePosition(), shdr});
    D3D10ShaderObject object(container.data(), container.size());
    // Saved as a copy, since the pointer returned by the getter may no longer be valid after the
    // set.
    const Bytes rdef = HeldBytes(object.GetRDEFChunk());
    EXPECT_TRUE(object.SetRDEFChunk(object.GetRDEFChunk()));
    EXPECT_EQ(rdef, HeldBytes(object.GetRDEFChunk()));
    object.SetShaderCodeChunk(object.GetShaderCodeChunk());
    EXPECT_EQ(shdr, HeldBytes(object.GetSHDRChunk()));
    // The program keeps its bytes under the other tag's member; only one program is held.
    object.SetSHEXChunk(object.GetSHDRChunk());
    // Setting the SHEX member empties the SHDR one, although the source of the copy was the SHDR
    // chunk itself.
    EXPECT_EQ(nullptr, object.GetSHDRChunk());
    // The bytes are unchanged, so the chunk still carries its SHDR tag while being held as SHEX.
    EXPECT_EQ(shdr, HeldBytes(object.GetSHEXChunk()));
    object.SetISGNChunk(object.GetISGNChunk());
    EXPECT_TRUE(object.IsValid());
    // Resource definitions are no program. The setter takes neither tag's path, the old program is
    // dropped, and the object is no longer valid without one.
    object.SetShaderCodeChunk(object.GetRDEFChunk());
    EXPECT_EQ(nullptr, object.GetShaderCodeChunk());
    EXPECT_FALSE(object.IsValid());
}

} // namespace
