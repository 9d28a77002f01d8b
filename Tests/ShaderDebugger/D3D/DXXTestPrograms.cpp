/*
 * Assembles complete DXBC shader binaries from hand-written lists of 32-bit tokens, without an
 * HLSL compiler. A program's declarations and instructions become a SHDR or SHEX chunk through
 * ProgramChunk, the signatures and resource definitions become chunks of their own, and Container
 * joins them behind a header with offsets, size and checksum. The functions share no state and
 * return new vectors, so a binary depends on its arguments alone. In the token lists the second
 * argument of Op is the instruction's length in words, the opcode word included, so a changed
 * operand count must be matched there.
 */
#include "DXXTestPrograms.h"

#include "ShaderUtils/DX10/DXBCChecksum.h"

#include <cstring>

namespace DXXTest
{

namespace
{

// Appends n with its lowest byte first on any host, as the container format expects: 0x12345678
// becomes 78 56 34 12.
void U32(Bytes& b, std::uint32_t n)
{
    for (int k = 0; k < 4; ++k)
    {
        b.push_back(static_cast<std::uint8_t>(n >> (8 * k)));
    }
}

// Overwrites four bytes in the same order as U32. It does not grow the vector, so the field must
// have been appended before, usually as a 0 that holds its place.
void Patch(Bytes& b, std::size_t nAt, std::uint32_t n)
{
    for (int k = 0; k < 4; ++k)
    {
        b[nAt + k] = static_cast<std::uint8_t>(n >> (8 * k));
    }
}

// Packs four characters so that U32 writes them out in reading order: "DXBC" gives 0x43425844. The
// array of five is the four characters and their terminator. The casts to an unsigned byte keep a
// negative char from setting the bits above its own.
std::uint32_t Tag(const char (&tag)[5])
{
    return std::uint32_t(std::uint8_t(tag[0])) | std::uint32_t(std::uint8_t(tag[1])) << 8 |
           std::uint32_t(std::uint8_t(tag[2])) << 16 | std::uint32_t(std::uint8_t(tag[3])) << 24;
}

} // namespace

// Makes an RDEF chunk that names no constant buffers and no bindings. The high half of
// nVersionWord tells the program type and the low half the shader model, here 0x4353 for compute,
// 0xFFFF for pixel and 0xFFFE for vertex programs.
Bytes EmptyResourceDefinitions(std::uint32_t nVersionWord)
{
    Bytes b;
    U32(b, 0);  // constant buffers
    U32(b, 0);  // their offset
    U32(b, 0);  // bindings
    // The seven header words take 28 bytes, so this empty list and the creator string both start
    // right behind them.
    U32(b, 28); // their offset
    U32(b, nVersionWord);
    U32(b, 28); // creator offset
    U32(b, 0);  // flags
    const char szCreator[] = "Quillon tests";
    b.insert(b.end(), szCreator, szCreator + sizeof(szCreator));
    // The header and the string with its terminator come to 28 + 14 = 42 bytes; two zero bytes
    // bring them to 44. Chunk does no padding, so its callers must hand it whole words.
    while (b.size() % 4 != 0)
    {
        b.push_back(0);
    }
    return Chunk("RDEF", b);
}

Bytes Chunk(const char (&tag)[5], const Bytes& data)
{
    Bytes b;
    U32(b, Tag(tag));
    // The size counts the data only, not the tag and size words before it: 44 bytes of data make a
    // chunk of 52.
    U32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes ProgramChunk(const char (&tag)[5], std::uint32_t nVersion, const Tokens& tokens)
{
    Bytes b;
    U32(b, nVersion);
    // The length is in words and includes the version word and itself, hence the 2: 20 tokens give
    // 22.
    U32(b, static_cast<std::uint32_t>(tokens.size() + 2));
    for (std::uint32_t t : tokens)
    {
        U32(b, t);
    }
    return Chunk(tag, b);
}

// Writes a signature as a count, the offset of the first record, one 24-byte record per element
// and then the names. With no elements, only the two leading words remain. Equal names are stored
// once per element.
Bytes SignatureChunk(const char (&tag)[5], const std::vector<Element>& elements)
{
    Bytes b;
    U32(b, static_cast<std::uint32_t>(elements.size()));
    // Offsets count from the start of the chunk's data, and the records follow these two words
    // directly.
    U32(b, 8);
    std::vector<std::size_t> nameFields;
    for (const Element& e : elements)
    {
        nameFields.push_back(b.size());
        // The name's offset is unknown until the records are all written, so a 0 holds its place
        // and its position is kept in nameFields.
        U32(b, 0);
        U32(b, e.nSemanticIndex);
        U32(b, e.nSystemValue);
        U32(b, e.bUInt ? 1 : 3); // 32-bit unsigned integer or float
        U32(b, e.nRegister);
        U32(b, std::uint32_t(e.nMask)); // the read-write mask above it stays 0: no element claims one
    }
    for (std::size_t i = 0; i < elements.size(); ++i)
    {
        // The name is about to be appended, so the current size is its offset. For a single
        // "SV_Target" that is 8 + 24 = 32, and its ten bytes end at 42, which the padding below
        // raises to 44.
        Patch(b, nameFields[i], static_cast<std::uint32_t>(b.size()));
        b.insert(b.end(), elements[i].strName.begin(), elements[i].strName.end());
        b.push_back(0);
    }
    while (b.size() % 4 != 0)
    {
        b.push_back(0);
    }
    return Chunk(tag, b);
}

// Joins finished chunks in the given order. The header is 32 bytes: the tag, 16 bytes of checksum,
// a version word, the total size and the chunk count.
Bytes Container(const std::vector<Bytes>& chunks)
{
    Bytes b;
    U32(b, Tag("DXBC"));
    for (int i = 0; i < 4; ++i)
    {
        U32(b, 0);
    }
    U32(b, 1);
    U32(b, 0);
    U32(b, static_cast<std::uint32_t>(chunks.size()));
    // Chunk offsets count from the start of the container, and the first chunk follows the offset
    // table: with four chunks it starts at 32 + 16 = 48.
    std::size_t nOffset = 32 + 4 * chunks.size();
    for (const Bytes& chunk : chunks)
    {
        U32(b, static_cast<std::uint32_t>(nOffset));
        nOffset += chunk.size();
    }
    for (const Bytes& chunk : chunks)
    {
        b.insert(b.end(), chunk.begin(), chunk.end());
    }
    // Byte 24 is the total size, written as 0 above. It must be filled in before the checksum is
    // computed, which covers this field.
    Patch(b, 24, static_cast<std::uint32_t>(b.size()));
    // The digest goes to bytes 4 to 19, behind the tag. It has to come last: a byte changed
    // afterwards would make it stale.
    ComputeDXBCChecksum(b.data(), static_cast<std::uint32_t>(b.size()), b.data() + 4);
    return b;
}

// Puts the declarations shared by the compute programs before body and wraps the result. The body
// must end with its own ret and use only registers below nTemps. Declarations are not counted as
// instructions, so the body's first instruction is number 0. A group has 4 x 2 = 8 threads.
Bytes ComputeShader(std::uint32_t nThreadIDMask, std::uint32_t nTemps, const Tokens& body,
                    const std::vector<Bytes>& extraChunks)
{
    constexpr std::uint32_t nThreadIDInput = 0x00020002; // vThreadID; its mask goes in bits 4 to 7
    // clang-format off
    Tokens tokens = {
        Op(157, 3), UAVDecl, 0,                                // dcl_uav_raw u0
        Op(95, 2), nThreadIDInput | (nThreadIDMask << 4),      // dcl_input vThreadID
        Op(104, 2), nTemps,                                    // dcl_temps
        Op(155, 4), 4, 2, 1,                                   // dcl_thread_group 4, 2, 1
    };
    // clang-format on
    tokens.insert(tokens.end(), body.begin(), body.end());
    std::vector<Bytes> chunks = {EmptyResourceDefinitions(0x43530400), SignatureChunk("ISGN", {}),
                                 SignatureChunk("OSGN", {}), ProgramChunk("SHEX", CS_5_0, tokens)};
    // Extra chunks go behind the program and leave the offsets of the four before them relative to
    // one another unchanged.
    chunks.insert(chunks.end(), extraChunks.begin(), extraChunks.end());
    return Container(chunks);
}

// 0: utof r0.xy, vThreadID.xyxx        r0 = (x, y)
// 1: mad r1.x, r0.y, l(10.0), r0.x     r1.x = 10y + x
// 2: mul r1.y, r1.x, r1.x              r1.y = (10y + x)^2
// 3: imad r0.z, vThreadID.y, l(4), vThreadID.x
// 4: ishl r0.z, r0.z, l(2)             byte offset of the thread's word
// 5: store_raw u0.x, r0.z, r1.y
// 6: ret
Bytes SquaresComputeShader()
{
    // Thread (3, 1) computes 13 and stores 169.0 at byte (1 * 4 + 3) * 4 = 28. The offset is built
    // from the integer thread ID, as r0.xy already hold floats. The factor 4 is the group's width,
    // so the words are distinct for one group only: in a second group along x, thread (4, 0) would
    // share word 4 with thread (0, 1).
    const Tokens body = {
        Op(86, 4),
        TempMask(0x3),
        0,
        0x00020046, // utof r0.xy, vThreadID.xyxx
        Op(50, 9),
        TempMask(0x1),
        1,
        TempComponent(1),
        0,
        Imm1,
        FloatBits(10.0f),
        TempComponent(0),
        0,
        Op(56, 7),
        TempMask(0x2),
        1,
        TempComponent(0),
        1,
        TempComponent(0),
        1,
        Op(35, 7),
        TempMask(0x4),
        0,
        ThreadIDComponent(1),
        Imm1,
        4,
        ThreadIDComponent(0),
        Op(41, 7),
        TempMask(0x4),
        0,
        TempComponent(2),
        0,
        Imm1,
        2,
        Op(166, 7),
        UAVMask(0x1),
        0,
        TempComponent(2),
        0,
        TempComponent(1),
        1,
        Op(62, 1),
    };
    return ComputeShader(ThreadIDXY, 2, body);
}

// The value SquaresComputeShader stores for thread (x, y), computed in the same steps: (3, 1)
// gives 169. Small whole numbers are exact in a float, so the two can be compared for equality.
float SquaresValue(std::uint32_t x, std::uint32_t y)
{
    const float f = 10.0f * static_cast<float>(y) + static_cast<float>(x);
    return f * f;
}

// 0: mov r0.xy, l(0, 0, 0, 0)
// 1: loop
// 2:   uge r0.z, r0.x, vThreadID.x       leave after x + 1 passes
// 3:   breakc_nz r0.z
// 4:   iadd r0.x, r0.x, l(1)
// 5:   iadd r0.y, r0.y, vThreadID.y
// 6: endloop
// 7: imad r0.w, vThreadID.y, l(4), vThreadID.x
// 8: ishl r0.w, r0.w, l(2)             byte offset of the thread's word
// 9: store_raw u0.x, r0.w, r0.y
// 10: ret
Bytes LoopComputeShader()
{
    // The test stands before the additions, so a thread adds y exactly x times and stores x * y as
    // an integer. Thread (2, 1) passes the test at r0.x = 0 and 1, leaves at 2 and stores 2 at
    // byte 24. Threads with x = 0 leave in their first pass and store 0.
    const Tokens body = {
        Op(54, 8),
        TempMask(0x3),
        0,
        Imm4,
        0,
        0,
        0,
        0,
        Op(48, 1),
        Op(80, 6),
        TempMask(0x4),
        0,
        TempComponent(0),
        0,
        ThreadIDComponent(0),
        Op(3, 3, TestNonZero),
        TempComponent(2),
        0,
        Op(30, 7),
        TempMask(0x1),
        0,
        TempComponent(0),
        0,
        Imm1,
        1,
        Op(30, 6),
        TempMask(0x2),
        0,
        TempComponent(1),
        0,
        ThreadIDComponent(1),
        Op(22, 1),
        Op(35, 7),
        TempMask(0x8),
        0,
        ThreadIDComponent(1),
        Imm1,
        4,
        ThreadIDComponent(0),
        Op(41, 7),
        TempMask(0x8),
        0,
        TempComponent(3),
        0,
        Imm1,
        2,
        Op(166, 7),
        UAVMask(0x1),
        0,
        TempComponent(3),
        0,
        TempComponent(1),
        0,
        Op(62, 1),
    };
    return ComputeShader(ThreadIDXY, 1, body);
}

// Returns bare tokens that still need a program chunk. The constant colour (1, 0.5, 0.25, 1) goes
// to r0 at instruction 0 and from there to o0 at 1; 2 is the ret.
Tokens TwoMovPixelProgram()
{
    return {
        Op(101, 3),
        OutputMask(0xF),
        0, // dcl_output o0.xyzw
        Op(104, 2),
        1, // dcl_temps 1
        Op(54, 8),
        TempMask(0xF),
        0,
        Imm4,
        FloatBits(1.0f),
        FloatBits(0.5f),
        FloatBits(0.25f),
        FloatBits(1.0f),
        Op(54, 5),
        OutputMask(0xF),
        0,
        TempXYZW,
        0, // mov o0.xyzw, r0.xyzw
        Op(62, 1),
    };
}

// The same tokens serve both shader models; only the version word and the chunk's tag differ,
// since shader model 5 programs live in SHEX and older ones in SHDR.
Bytes TwoMovPixelShader(std::uint32_t nVersion)
{
    return Container({EmptyResourceDefinitions(0xFFFF0400), SignatureChunk("ISGN", {}),
                      SignatureChunk("OSGN", {{"SV_Target", 0, 0, 0, 0xF}}),
                      ProgramChunk(nVersion >= PS_5_0 ? "SHEX" : "SHDR", nVersion, TwoMovPixelProgram())});
}

// A loop whose two branches leave it in different ways. Odd x takes the if: r0.y becomes 1, then
// 2, where breakc_nz at instruction 6 ends the loop. Even x takes the else, adds 10 and leaves by
// the plain break at 9 in its first pass. So r0.w ends as 2 for odd and 10 for even threads;
// nothing is stored to u0.
Bytes BranchLoopComputeShader()
{
    const Tokens body = {
        Op(1, 6),
        TempMask(0x1),
        0,
        ThreadIDComponent(0),
        Imm1,
        1,
        Op(54, 5),
        TempMask(0x2),
        0,
        Imm1,
        0,
        Op(48, 1),
        Op(31, 3, TestNonZero),
        TempComponent(0),
        0,
        Op(30, 7),
        TempMask(0x2),
        0,
        TempComponent(1),
        0,
        Imm1,
        1,
        Op(80, 7),
        TempMask(0x4),
        0,
        TempComponent(1),
        0,
        Imm1,
        2,
        Op(3, 3, TestNonZero),
        TempComponent(2),
        0,
        Op(18, 1),
        Op(30, 7),
        TempMask(0x2),
        0,
        TempComponent(1),
        0,
        Imm1,
        10,
        Op(2, 1),
        Op(21, 1),
        Op(22, 1),
        Op(54, 5),
        TempMask(0x8),
        0,
        TempComponent(1),
        0,
        Op(62, 1),
    };
    return ComputeShader(ThreadIDX, 1, body);
}

// Each thread puts its flat index plus 1 into shared memory, waits for the group, sums eight
// shared words and stores the sum at its own word of u0. The three sizes must multiply to 8, the
// number of words in g0 and of passes in the loop. Each thread then stores 1 + 2 + ... + 8 = 36.
Bytes ReductionComputeShader(std::uint32_t nGroupX, std::uint32_t nGroupY, std::uint32_t nGroupZ,
                             bool bStripped)
{
    constexpr std::uint32_t nFlatID = 0x00024001;    // vThreadIDInGroupFlattened, declared with one component
    constexpr std::uint32_t nFlatIDSrc = 0x0002400A; // read as its x component
    constexpr std::uint32_t nShared = 0x0011F000;    // g#, no components
    // Group synchronisation together with a shared memory fence. Without this barrier at
    // instruction 3, a thread could sum words that others have yet to write.
    constexpr std::uint32_t nSyncGroupAndShared = 0x1800;
    // The declarations are written out here because ComputeShader fixes the group at 4, 2, 1 and
    // declares neither shared memory nor the flattened index.
    const Tokens tokens = {
        Op(95, 2),
        nFlatID, // dcl_input vThreadIDInGroupFlattened
        Op(157, 3),
        UAVDecl,
        0, // dcl_uav_raw u0
        Op(159, 4),
        nShared,
        0,
        32, // dcl_tgsm_raw g0, 32
        Op(104, 2),
        2, // dcl_temps 2
        Op(155, 4),
        nGroupX,
        nGroupY,
        nGroupZ, // dcl_thread_group
        Op(41, 6),
        TempMask(0x1),
        0,
        nFlatIDSrc,
        Imm1,
        2, // 0: ishl r0.x, flat, l(2)
        Op(30, 6),
        TempMask(0x2),
        0,
        nFlatIDSrc,
        Imm1,
        1, // 1: iadd r0.y, flat, l(1)
        Op(166, 7),
        nShared | 0x12,
        0,
        TempComponent(0),
        0,
        TempComponent(1),
        0,                               // 2: store_raw g0.x
        Op(190, 1, nSyncGroupAndShared), // 3: sync_g_t
        Op(54, 8),
        TempMask(0x3),
        1,
        Imm4,
        0,
        0,
        0,
        0,         // 4: mov r1.xy, l(0)
        Op(48, 1), // 5: loop
        Op(80, 7),
        TempMask(0x4),
        1,
        TempComponent(1),
        1,
        Imm1,
        8, // 6: uge r1.z, r1.y, l(8)
        Op(3, 3, TestNonZero),
        TempComponent(2),
        1, // 7: breakc_nz r1.z
        Op(41, 7),
        TempMask(0x8),
        1,
        TempComponent(1),
        1,
        Imm1,
        2, // 8: ishl r1.w, r1.y, l(2)
        Op(165, 7),
        TempMask(0x8),
        1,
        TempComponent(3),
        1,
        nShared | 0x6,
        0, // 9: ld_raw r1.w, r1.w, g0.xxxx
        Op(30, 7),
        TempMask(0x1),
        1,
        TempComponent(0),
        1,
        TempComponent(3),
        1, // 10: iadd r1.x, r1.x, r1.w
        Op(30, 7),
        TempMask(0x2),
        1,
        TempComponent(1),
        1,
        Imm1,
        1,         // 11: iadd r1.y, r1.y, l(1)
        Op(22, 1), // 12: endloop
        Op(54, 5),
        TempMask(0x4),
        0,
        TempComponent(0),
        1, // 13: mov r0.z, r1.x
        Op(166, 7),
        UAVMask(0x1),
        0,
        TempComponent(0),
        0,
        TempComponent(0),
        1, // 14: store_raw u0.x, r0.x, r1.x
        Op(62, 1),
    };
    std::vector<Bytes> chunks;
    // A stripped binary lacks only the resource definitions; signatures and program stay, and
    // Container computes the offsets for three chunks instead of four.
    if (!bStripped)
    {
        chunks.push_back(EmptyResourceDefinitions(0x43530400));
    }
    chunks.push_back(SignatureChunk("ISGN", {}));
    chunks.push_back(SignatureChunk("OSGN", {}));
    chunks.push_back(ProgramChunk("SHEX", CS_5_0, tokens));
    return Container(chunks);
}

// Threads part ways for good at the if. Odd x sets r0.y to 5 and ends at the ret of instruction 3,
// inside the branch; even x skips to the endif, sets r0.z to 7 and ends at 6. No thread writes
// both components.
Bytes EarlyReturnComputeShader()
{
    // clang-format off
    const Tokens body = {
        Op(1, 6), TempMask(0x1), 0, ThreadIDComponent(0), Imm1, 1,
        Op(31, 3, TestNonZero), TempComponent(0), 0,
        Op(54, 5), TempMask(0x2), 0, Imm1, 5,
        Op(62, 1),
        Op(21, 1),
        Op(54, 5), TempMask(0x4), 0, Imm1, 7,
        Op(62, 1),
    };
    // clang-format on
    return ComputeShader(ThreadIDX, 1, body);
}

// Puts the declarations of a pixel program that reads its position before body. The body must end
// with a ret, write o0 as its output and keep to registers below nTemps.
Tokens PositionPixelProgram(std::uint32_t nTemps, const Tokens& body)
{
    // The interpolation mode sits in the opcode word from bit 11 up; the position is interpolated
    // without perspective correction.
    constexpr std::uint32_t nLinearNoPerspective = 4u << 11;
    Tokens tokens = {
        Op(100, 4, nLinearNoPerspective),
        0x00101032,
        0,
        1, // dcl_input_ps_siv v0.xy, position
        Op(101, 3),
        OutputMask(0xF),
        0, // dcl_output o0.xyzw
        Op(104, 2),
        nTemps, // dcl_temps
    };
    tokens.insert(tokens.end(), body.begin(), body.end());
    return tokens;
}

Bytes PositionPixelShader()
{
    // The colour depends on the pixel alone. The centre (10.5, 4.5) gives r0.xy = (21, 13.5) by
    // the mul and r0.z = 34.5 by the add, so o0 is (21, 13.5, 34.5, 1). The output takes two moves
    // because alpha comes from a constant, not from r0.
    const Tokens body = {
        Op(56, 10),
        TempMask(0x3),
        0,
        0x00101046,
        0,
        Imm4,
        FloatBits(2.0f),
        FloatBits(3.0f),
        0,
        0,
        Op(0, 7),
        TempMask(0x4),
        0,
        TempComponent(0),
        0,
        TempComponent(1),
        0,
        Op(54, 5),
        OutputMask(0x7),
        0,
        0x00100246,
        0, // mov o0.xyz, r0.xyzx
        Op(54, 5),
        OutputMask(0x8),
        0,
        Imm1,
        FloatBits(1.0f),
        Op(62, 1),
    };
    const Tokens tokens = PositionPixelProgram(1, body);
    return Container(
        {EmptyResourceDefinitions(0xFFFF0400), SignatureChunk("ISGN", {{"SV_Position", 0, 1, 0, 0xF}}),
         SignatureChunk("OSGN", {{"SV_Target", 0, 0, 0, 0xF}}), ProgramChunk("SHDR", PS_4_0, tokens)});
}

// The vertex ID sets the number of passes, so vertices of one draw take paths of different length.
// A pass adds r0.x to r0.y if r0.x is odd and 10 if it is even. Vertex 3 adds 10, 1 and 10 and
// outputs o1 = (3, 21, 21, 3); vertex 0 leaves at the first test and outputs zeros. The position
// is the same constant for each vertex.
Bytes LoopVertexShader()
{
    constexpr std::uint32_t inputX = 0x0010100A; // v#.x as a source
    const Tokens tokens = {
        Op(96, 4),
        0x00101012,
        0,
        6, // dcl_input_sgv v0.x, vertex_id
        Op(103, 4),
        OutputMask(0xF),
        0,
        1, // dcl_output_siv o0.xyzw, position
        Op(101, 3),
        OutputMask(0xF),
        1, // dcl_output o1.xyzw
        Op(104, 2),
        2, // dcl_temps 2
        Op(54, 5),
        TempMask(0x1),
        0,
        Imm1,
        0, // 0: mov r0.x, l(0)
        Op(54, 5),
        TempMask(0x2),
        0,
        Imm1,
        0,         // 1: mov r0.y, l(0)
        Op(48, 1), // 2: loop
        Op(80, 7),
        TempMask(0x4),
        0,
        TempComponent(0),
        0,
        inputX,
        0, // 3: uge r0.z, r0.x, v0.x
        Op(3, 3, TestNonZero),
        TempComponent(2),
        0, // 4: breakc_nz r0.z
        Op(1, 7),
        TempMask(0x8),
        0,
        TempComponent(0),
        0,
        Imm1,
        1, // 5: and r0.w, r0.x, l(1)
        Op(31, 3, TestNonZero),
        TempComponent(3),
        0, // 6: if_nz r0.w
        Op(30, 7),
        TempMask(0x2),
        0,
        TempComponent(1),
        0,
        TempComponent(0),
        0,         // 7: iadd r0.y, r0.y, r0.x
        Op(18, 1), // 8: else
        Op(30, 7),
        TempMask(0x2),
        0,
        TempComponent(1),
        0,
        Imm1,
        10,        // 9: iadd r0.y, r0.y, l(10)
        Op(21, 1), // 10: endif
        Op(30, 7),
        TempMask(0x1),
        0,
        TempComponent(0),
        0,
        Imm1,
        1,         // 11: iadd r0.x, r0.x, l(1)
        Op(22, 1), // 12: endloop
        Op(86, 5),
        TempMask(0xF),
        1,
        0x00100146,
        0, // 13: utof r1.xyzw, r0.xyyx
        Op(54, 8),
        OutputMask(0xF),
        0,
        Imm4,
        0,
        0,
        0,
        FloatBits(1.0f), // 14: mov o0.xyzw, l(0, 0, 0, 1.0)
        Op(54, 5),
        OutputMask(0xF),
        1,
        TempXYZW,
        1,         // 15: mov o1.xyzw, r1.xyzw
        Op(62, 1), // 16: ret
    };
    return Container({EmptyResourceDefinitions(0xFFFE0400),
                      SignatureChunk("ISGN", {{"SV_VertexID", 0, 6, 0, 0x1}}),
                      SignatureChunk("OSGN", {{"SV_Position", 0, 1, 0, 0xF}, {"TEXCOORD", 0, 0, 1, 0xF}}),
                      ProgramChunk("SHDR", VS_4_0, tokens)});
}

// Passes the input position through r0 to o0 unchanged, so r0 after instruction 0 and o0 after 1
// both equal the vertex's own v0.
Bytes TwoMovVertexShader()
{
    const Tokens tokens = {
        Op(95, 3),  0x001010F2,
        0, // dcl_input v0.xyzw
        Op(103, 4), OutputMask(0xF),
        0,          1, // dcl_output_siv o0.xyzw, position
        Op(104, 2), 1, // dcl_temps 1
        Op(54, 5),  TempMask(0xF),
        0,          0x00101E46,
        0, // 0: mov r0.xyzw, v0.xyzw
        Op(54, 5),  OutputMask(0xF),
        0,          TempXYZW,
        0,         // 1: mov o0.xyzw, r0.xyzw
        Op(62, 1), // 2: ret
    };
    return Container(
        {EmptyResourceDefinitions(0xFFFE0400), SignatureChunk("ISGN", {{"POSITION", 0, 0, 0, 0xF}}),
         SignatureChunk("OSGN", {{"SV_Position", 0, 1, 0, 0xF}}), ProgramChunk("SHDR", VS_4_0, tokens)});
}

} // namespace DXXTest
