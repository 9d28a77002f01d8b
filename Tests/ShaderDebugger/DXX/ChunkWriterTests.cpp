// Rebuilt signature and resource-definition chunks: their byte layout, and that every offset in them points
// at what it names inside the new chunk.
#include "ContainerFixtures.h"

#include "ShaderUtils/DX10/D3D10ShaderObject.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ContainerFixture;

namespace
{

// Copies the chunk out, so the result stays valid when the object rebuilds its own. The size field
// at byte 4 leaves out the 8-byte header, which is added back here; a null chunk gives an empty
// result.
Bytes HeldBytes(const void* pChunk)
{
    const auto* p = static_cast<const std::uint8_t*>(pChunk);
    return pChunk != nullptr ? Bytes(p, p + ReadU32(pChunk, 4) + 8) : Bytes();
}

// The chunk's data (after its 8-byte header).
Bytes Data(const Bytes& chunk)
{
    // Offsets stored in a chunk count from this point, so the tests can use them directly as
    // indices. The chunk must have its header, which is why callers first assert that the build
    // succeeded.
    return Bytes(chunk.begin() + 8, chunk.end());
}

// The first field, the name offset, is left 0 because the builder has to fill it in once it knows
// where the names go.
D3D10ShaderObject::D3D10_Signature Target(std::uint32_t nRegister, std::uint32_t nIndex)
{
    return {0, nIndex, 64, 3, nRegister, 0xF, 0x0, 0};
}

// Three elements share one name but differ in register, and the last also has a semantic index
// that differs from its register, so a mix-up of the two fields would show.
TEST(ChunkWriter, SignatureNamesAreWrittenOnceAfterTheElementsAndPadded)
{
    D3D10ShaderObject object;
    object.AddOutputSignature("SV_Target", Target(0, 0));
    object.AddOutputSignature("SV_Target", Target(1, 1));
    object.AddOutputSignature("SV_Target", Target(2, 5));
    EXPECT_EQ(3u, object.GetRenderTargetCount());
    ASSERT_TRUE(object.RebuildOSGNChunk());
    const Bytes chunk = HeldBytes(object.GetOSGNChunk());
    // 8 + 8 + 3 x 24 bytes, then "SV_Target" and its NUL at data offset 80, then two fill bytes.
    ASSERT_EQ(100u, chunk.size());
    EXPECT_EQ(Tag("OSGN"), ReadU32(chunk, 0));
    // The stored size is the whole chunk of 100 bytes less its 8-byte header.
    EXPECT_EQ(92u, ReadU32(chunk, 4));
    EXPECT_EQ(3u, ReadU32(chunk, 8));
    EXPECT_EQ(8u, ReadU32(chunk, 12));
    for (int i = 0; i < 3; ++i)
    {
        // Element i starts at 16 + 24 * i in the whole chunk. Its name offset counts from the
        // data, so all three hold 8 + 3 * 24 = 80.
        EXPECT_EQ(80u, ReadU32(chunk, 16 + 24 * i)) << i;
        EXPECT_EQ(std::uint32_t(i), ReadU32(chunk, 16 + 24 * i + 16)) << "register " << i;
    }
    // The third element starts at 16 + 48, and its index follows the name offset. It keeps 5
    // although its register is 2.
    EXPECT_EQ(5u, ReadU32(chunk, 16 + 48 + 4)) << "the semantic index is kept";
    // Data offset 80 is byte 88 of the whole chunk. The name and its NUL take ten bytes, so the
    // fill starts at 98.
    EXPECT_EQ("SV_Target", ReadCString(chunk, 88));
    EXPECT_EQ(0xAB, chunk[98]);
    EXPECT_EQ(0xAB, chunk[99]);
}

TEST(ChunkWriter, SignaturesWhoseListsDisagreeWithTheCountAreNotBuilt)
{
    const std::vector<D3D10ShaderObject::D3D10_Signature> elements = {Target(0, 0)};
    // The count must match both lists: here the two names agree with it but the single element
    // does not, and in the next call the element agrees but the names do not.
    EXPECT_EQ(nullptr, D3D10ShaderObject::BuildSignatureChunk(Tag("OSGN"), 2, {"a", "b"}, elements));
    EXPECT_EQ(nullptr, D3D10ShaderObject::BuildSignatureChunk(Tag("OSGN"), 1, {"a", "b"}, elements));
    void* pChunk = D3D10ShaderObject::BuildSignatureChunk(Tag("ISGN"), 1, {"a"}, elements);
    ASSERT_NE(nullptr, pChunk);
    EXPECT_EQ(Tag("ISGN"), ReadU32(pChunk, 0));
    // The static builder hands its chunk to the caller, who releases it with free. Chunks read
    // through an object's getters are not freed here.
    std::free(pChunk);
}

// With no constant buffers there is no table that needs alignment after the names, so the creator
// follows at once. The header takes 28 bytes and the binding 32, which puts "t" at 60; with its
// NUL it ends at 62, where "me" begins.
TEST(ChunkWriter, WithoutConstantBuffersTheCreatorFollowsTheLastBindingName)
{
    const Bytes rdef = ResourceDefinitions(0xFFFF0400, {{"t", 2, 0, 1}}, {}, {}, "me");
    const Bytes container = Container({rdef, OnePosition(), Minimal()});
    D3D10ShaderObject object(container.data(), container.size());
    ASSERT_TRUE(object.BuildRDEFChunk());
    const Bytes data = Data(HeldBytes(object.GetRDEFChunk()));
    EXPECT_EQ(0u, ReadU32(data, 0));
    EXPECT_EQ(0u, ReadU32(data, 4)) << "no constant buffers, no offset";
    EXPECT_EQ(28u, ReadU32(data, 12)) << "bindings follow the header";
    EXPECT_EQ(60u, ReadU32(data, 28)) << "the binding's name follows the binding";
    EXPECT_EQ("t", ReadCString(data, 60));
    EXPECT_EQ(62u, ReadU32(data, 24)) << "no fill before the creator";
    EXPECT_EQ("me", ReadCString(data, 62));
    // "me" and its NUL end at 65, so fill is still needed after the creator.
    EXPECT_EQ(0u, data.size() % 4);
}

// A shader-model-5 definition with two variables of one type, a structure type with a member, and a
// default value: the rebuilt chunk lays them out anew, so a kept offset would point at something else.
Bytes StructuredRDEF()
{
    // The fourth value of a variable is an index into the type list: a and b use type 0, float4,
    // and s uses type 1, S, whose member m is again type 0. Only b carries default bytes.
    return ResourceDefinitions(
        0xFFFF0500, {{"cb0", 0, 0, 1}, {"tex", 2, 3, 1}},
        {{"cb0", 64, {{"a", 0, 16, 0, {}}, {"b", 16, 16, 0, {9, 8, 7, 6}}, {"s", 32, 16, 1, {}}}}},
        {{1, 3, 1, 4, "float4", {}}, {5, 0, 1, 4, "S", {{"m", 0, 0}}}}, "compiler");
}

// Apart from the fixed header and binding positions, the test follows the stored offsets from
// table to table, so it checks the links without fixing where each table lies.
TEST(ChunkWriter, RebuiltResourceDefinitionsPointOnlyAtTheirOwnData)
{
    const Bytes container = Container({StructuredRDEF(), OnePosition(), Minimal()});
    D3D10ShaderObject object(container.data(), container.size());
    ASSERT_TRUE(object.IsValid());
    ASSERT_TRUE(object.BuildRDEFChunk());
    const Bytes data = Data(HeldBytes(object.GetRDEFChunk()));
    // The longer header of this model moves the bindings from 28 to 60, and the RD11 tag stands
    // where the shorter header would end.
    ASSERT_EQ(60u, ReadU32(data, 12));
    EXPECT_EQ(Tag("RD11"), ReadU32(data, 28));
    // Bindings and their names.
    EXPECT_EQ("cb0", ReadCString(data, ReadU32(data, 60)));
    EXPECT_EQ("tex", ReadCString(data, ReadU32(data, 60 + 32)));
    // The constant buffer and its variables.
    const std::uint32_t nBuffer = ReadU32(data, 4);
    // The two binding names come before the buffer table, so it has to be aligned again after text
    // of any length.
    EXPECT_EQ(0u, nBuffer % 4);
    EXPECT_EQ("cb0", ReadCString(data, ReadU32(data, nBuffer)));
    const std::uint32_t nVariables = ReadU32(data, nBuffer + 8);
    // Variable records take 40 bytes in this model, against 24 in shader model 4. A wrong stride
    // would read the names of b and s from the middle of a record.
    const std::uint32_t nA = nVariables, nB = nVariables + 40, nS = nVariables + 80;
    EXPECT_EQ("a", ReadCString(data, ReadU32(data, nA)));
    EXPECT_EQ("b", ReadCString(data, ReadU32(data, nB)));
    EXPECT_EQ("s", ReadCString(data, ReadU32(data, nS)));
    EXPECT_EQ(0xFFFFFFFFu, ReadU32(data, nA + 24));
    EXPECT_EQ(0u, ReadU32(data, nA + 28));
    // One float4 record serves both a and b, and its name offset names it.
    const std::uint32_t nFloat4 = ReadU32(data, nA + 16);
    // Equal offsets prove that the type was written once and not once per variable.
    EXPECT_EQ(nFloat4, ReadU32(data, nB + 16));
    EXPECT_EQ(4u, data[nFloat4 + 6]) << "columns";
    EXPECT_EQ("float4", ReadCString(data, ReadU32(data, nFloat4 + 32)));
    // Default values are written again; a variable without one says so.
    EXPECT_EQ(0u, ReadU32(data, nA + 20));
    const std::uint32_t nDefault = ReadU32(data, nB + 20);
    // Zero is the mark for "no default", as a shows, so the offset has to be nonzero before the
    // bytes behind it are compared.
    ASSERT_NE(0u, nDefault);
    EXPECT_EQ((Bytes{9, 8, 7, 6}), Bytes(data.begin() + nDefault, data.begin() + nDefault + 4));
    // The structure's member list names its member and the member's type.
    const std::uint32_t nStruct = ReadU32(data, nS + 16);
    EXPECT_EQ("S", ReadCString(data, ReadU32(data, nStruct + 32)));
    EXPECT_EQ(1u, data[nStruct + 10]) << "member count";
    const std::uint32_t nMembers = ReadU32(data, nStruct + 12);
    ASSERT_NE(0u, nMembers);
    EXPECT_EQ("m", ReadCString(data, ReadU32(data, nMembers)));
    // A member entry holds its name offset and then its type offset. The member leads to the same
    // float4 record as a and b, so sharing also covers types reached through a structure.
    EXPECT_EQ(nFloat4, ReadU32(data, nMembers + 4));
    // The creator and the size.
    EXPECT_EQ("compiler", ReadCString(data, ReadU32(data, 24)));
    EXPECT_EQ(0u, data.size() % 4);
}

TEST(ChunkWriter, AnAddedViewBindingReachesTheChunkAndIsReadBack)
{
    const Bytes container = Container({StructuredRDEF(), OnePosition(), Minimal(CS_5_0)});
    D3D10ShaderObject object(container.data(), container.size());
    ASSERT_TRUE(object.AddUAVBinding(2, "NEB Debug Register"));
    ASSERT_TRUE(object.BuildRDEFChunk());
    const Bytes data = Data(HeldBytes(object.GetRDEFChunk()));
    EXPECT_EQ(3u, ReadU32(data, 8));
    EXPECT_EQ(60u, ReadU32(data, 12));
    // The new binding is appended after the two existing ones of 32 bytes each, at 60 + 64 = 124.
    const std::uint32_t nAdded = 60 + 2 * 32;
    EXPECT_EQ(8u, ReadU32(data, nAdded + 4)) << "raw read-write buffer";
    EXPECT_EQ(2u, ReadU32(data, nAdded + 20)) << "bind point";
    EXPECT_EQ(1u, ReadU32(data, nAdded + 24)) << "bind count";
    // Its name is written after the other bindings' names.
    EXPECT_GT(ReadU32(data, nAdded), ReadU32(data, 60 + 32));
    EXPECT_EQ("NEB Debug Register", ReadCString(data, ReadU32(data, nAdded)));
    ASSERT_EQ(3u, object.GetResourceBindingCount());
    const auto& added = object.GetResourceBindings()[2];
    // After the build the object's own table must hold the offset used in the new chunk, or
    // GetString would not find the name there.
    EXPECT_LT(added.dwNameOffset, 0xFFFF0000u) << "the name now comes from the chunk";
    EXPECT_EQ("NEB Debug Register", object.GetString(added.dwNameOffset));
    std::uint32_t nSlot = 0;
    object.FindFreeRenderTarget(nSlot);
    // Bind point 2 now belongs to the added view, so the search must not offer it as a render
    // target.
    EXPECT_NE(2u, nSlot);
}

TEST(ChunkWriter, RebuildingUnchangedDefinitionsGivesTheSameTables)
{
    const Bytes container = Container({StructuredRDEF(), OnePosition(), Minimal()});
    const D3D10ShaderObject before(container.data(), container.size());
    // The rebuild works on a copy, so the original tables remain for comparison.
    D3D10ShaderObject after(before);
    ASSERT_TRUE(after.BuildRDEFChunk());
    // The loop uses one index for both lists, so a difference in length has to stop the test here.
    ASSERT_EQ(before.GetVariables().size(), after.GetVariables().size());
    for (std::size_t v = 0; v < before.GetVariables().size(); ++v)
    {
        EXPECT_EQ(before.GetString(before.GetVariables()[v].dwNameOffset),
                  after.GetString(after.GetVariables()[v].dwNameOffset));
        EXPECT_EQ(before.GetVariableDefaults()[v], after.GetVariableDefaults()[v]);
        // Types are looked up by offset, and a rebuild may move them. Each variable therefore uses
        // its own object's offset in its own object's table.
        const auto& typeBefore = before.GetTypes().at(before.GetVariables()[v].dwTypeOffset);
        const auto& typeAfter = after.GetTypes().at(after.GetVariables()[v].dwTypeOffset);
        // The comparison stops at byte 12, where the member-list offset begins. That offset may
        // change with the layout, as may the name offset, so names are compared as text.
        EXPECT_TRUE(
            std::equal(typeBefore.bytes.begin(), typeBefore.bytes.begin() + 12, typeAfter.bytes.begin()));
        EXPECT_EQ(before.GetString(typeBefore.GetNameOffset()), after.GetString(typeAfter.GetNameOffset()));
    }
    EXPECT_EQ(before.GetTypes().size(), after.GetTypes().size());
    EXPECT_EQ(before.GetCreator(), after.GetCreator());
    EXPECT_EQ(before.GetConstantBufferCount(), after.GetConstantBufferCount());
    // A second rebuild of the rebuilt chunk changes nothing.
    const Bytes once = HeldBytes(after.GetRDEFChunk());
    ASSERT_TRUE(after.BuildRDEFChunk());
    EXPECT_EQ(once, HeldBytes(after.GetRDEFChunk()));
}

TEST(ChunkWriter, AContainerWithoutDefinitionsGetsThemForItsOwnModel)
{
    // The low half of the expected version word follows the program's model, 0500 or 0400, and so
    // does the header length: 60 bytes for model 5 and 28 for model 4.
    for (const auto& [nProgram, nExpected, nHeader] :
         {std::tuple{CS_5_0, 0x43530500u, 60u}, std::tuple{CS_4_0, 0x43530400u, 28u}})
    {
        const Bytes container = Container({OnePosition(), Minimal(nProgram)});
        D3D10ShaderObject object(container.data(), container.size());
        // The binding is added before any definitions exist, so the build has to create the chunk
        // around it. It becomes entry 0 of the list although its bind point is 1.
        object.AddUAVBinding(1, "NEB Debug Register");
        ASSERT_TRUE(object.BuildRDEFChunk());
        const Bytes data = Data(HeldBytes(object.GetRDEFChunk()));
        EXPECT_EQ(nExpected, ReadU32(data, 16));
        EXPECT_EQ(nHeader, ReadU32(data, 12));
        ASSERT_EQ(1u, object.GetResourceBindingCount());
        EXPECT_EQ("NEB Debug Register", object.GetString(object.GetResourceBindings()[0].dwNameOffset));
    }
}

TEST(ChunkWriter, ShaderModel4TypesAreWrittenInTheirSixteenBytes)
{
    // The type name is left empty because the 16-byte record has no room for a name offset, which
    // model 5 keeps at byte 32.
    const Bytes rdef = ResourceDefinitions(0xFFFF0400, {{"cb0", 0, 0, 1}},
                                           {{"cb0", 16, {{"a", 0, 16, 0, {}}}}}, {{1, 3, 1, 4, "", {}}}, "c");
    const Bytes container = Container({rdef, OnePosition(), Minimal()});
    D3D10ShaderObject object(container.data(), container.size());
    ASSERT_TRUE(object.BuildRDEFChunk());
    const Bytes data = Data(HeldBytes(object.GetRDEFChunk()));
    // Header 28, binding 32, "cb0" 4, buffer 24, variable 24, "a" 2 and fill 2, type 16, "c" 2 and fill 2.
    EXPECT_EQ(136u, data.size());
    // The offsets are running sums of those sizes: 28 + 32 + 4 = 64 for the buffer, 88 for the
    // variable, 112 for its name, 116 for the type and 132 for the creator, which ends at 136 with
    // its fill. A type record of the longer form would move the creator and the end.
    EXPECT_EQ(64u, ReadU32(data, 4)) << "the constant buffer";
    EXPECT_EQ(88u, ReadU32(data, 64 + 8)) << "its variables";
    EXPECT_EQ(112u, ReadU32(data, 88)) << "the variable's name";
    EXPECT_EQ(116u, ReadU32(data, 88 + 16)) << "the variable's type";
    EXPECT_EQ(132u, ReadU32(data, 24)) << "the creator";
    EXPECT_EQ(4u, data[116 + 6]) << "columns";
}

} // namespace
