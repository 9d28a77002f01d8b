// Shader containers for the Direct3D 10/11 debugger tests, assembled from tokens by hand (the operand
// layouts are written out here, apart from the code under test) and wrapped in a container with its
// checksum.
#pragma once

#include "ShaderUtils/DX10/D3D10ShaderObject.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace DXXTest
{

using Tokens = std::vector<std::uint32_t>;
using Bytes = std::vector<std::uint8_t>;

// Version tokens.
constexpr std::uint32_t PS_4_0 = 0x00000040;
constexpr std::uint32_t PS_5_0 = 0x00000050;
constexpr std::uint32_t CS_5_0 = 0x00050050;
constexpr std::uint32_t VS_4_0 = 0x00010040;

constexpr std::uint32_t Op(std::uint32_t opcode, std::uint32_t length, std::uint32_t extra = 0)
{
    return opcode | extra | (length << 24);
}
constexpr std::uint32_t TestNonZero = 0x40000;

// Operand tokens: temporaries and outputs by mask or one component, immediates, thread ids, views.
constexpr std::uint32_t TempMask(std::uint32_t mask)
{
    return 0x00100002 | (mask << 4);
}
constexpr std::uint32_t TempComponent(std::uint32_t c)
{
    return 0x0010000A | (c << 4);
}
constexpr std::uint32_t TempXYZW = 0x00100E46;
constexpr std::uint32_t OutputMask(std::uint32_t mask)
{
    return 0x00102002 | (mask << 4);
}
constexpr std::uint32_t Imm1 = 0x00004001;
constexpr std::uint32_t Imm4 = 0x00004002;
constexpr std::uint32_t ThreadIDComponent(std::uint32_t c)
{
    return 0x0002000A | (c << 4);
}
constexpr std::uint32_t UAVMask(std::uint32_t mask)
{
    return 0x0011E002 | (mask << 4);
}
constexpr std::uint32_t UAVDecl = 0x0011E000;
constexpr std::uint32_t FloatBits(float f)
{
    return __builtin_bit_cast(std::uint32_t, f);
}

// One chunk with its tag and size.
Bytes Chunk(const char (&tag)[5], const Bytes& data);
Bytes ProgramChunk(const char (&tag)[5], std::uint32_t nVersion, const Tokens& tokens);
// An input or output signature of SV_Target-style elements (name, register, mask).
struct Element
{
    std::string strName;
    std::uint32_t nSemanticIndex;
    std::uint32_t nSystemValue;
    std::uint32_t nRegister;
    std::uint8_t nMask;
    bool bUInt = false; // a 32-bit unsigned integer, such as a vertex id, instead of a float
};
Bytes SignatureChunk(const char (&tag)[5], const std::vector<Element>& elements);
// A resource-definition chunk without bindings or buffers, for the version word's stage.
Bytes EmptyResourceDefinitions(std::uint32_t nVersionWord);
// A container of the chunks, its checksum computed.
Bytes Container(const std::vector<Bytes>& chunks);

// The thread-id components that a compute program reads.
constexpr std::uint32_t ThreadIDX = 0x1;
constexpr std::uint32_t ThreadIDXY = 0x3;
// A pixel program that reads the position's x and y in v0 and writes o0: those declarations, dcl_temps
// nTemps, then `body`.
Tokens PositionPixelProgram(std::uint32_t nTemps, const Tokens& body);
// A compute program over a raw view u0 with thread group (4, 2, 1), in its container: the declarations of the
// view, of the thread id's components in `nThreadIDMask` as input and of nTemps temporaries, then `body`.
// `extraChunks` (debug information, say) follow the program chunk.
Bytes ComputeShader(std::uint32_t nThreadIDMask, std::uint32_t nTemps, const Tokens& body,
                    const std::vector<Bytes>& extraChunks = {});

// A compute program over a raw view u0 with thread group (4, 2, 1): the thread's index written as a float
// square, so that each stop's value is plain arithmetic of the thread id (see the comment in the source).
Bytes SquaresComputeShader();
// The same program's output for thread (x, y): ((10y + x)^2) as float bits at word 4y + x.
float SquaresValue(std::uint32_t x, std::uint32_t y);

// A compute program with a loop that thread (x, y) leaves at the top of pass x, having added y to r0.y in
// each pass before; it then stores r0.y (x * y). Thread group (4, 2, 1).
Bytes LoopComputeShader();

// A pixel program writing the colour (1.0, 0.5, 0.25, 1.0) through a temporary: the example of two
// executable instructions and a return.
Bytes TwoMovPixelShader(std::uint32_t nVersion = PS_4_0);
Tokens TwoMovPixelProgram();

// A compute program whose odd threads leave a loop through a conditional break in the then-part after two
// passes, while even threads leave through a break in the else-part of the first pass:
//  0: and r0.x, vThreadID.x, l(1)   1: mov r0.y, l(0)   2: loop   3: if_nz r0.x   4: iadd r0.y, r0.y, l(1)
//  5: uge r0.z, r0.y, l(2)   6: breakc_nz r0.z   7: else   8: iadd r0.y, r0.y, l(10)   9: break   10: endif
// 11: endloop   12: mov r0.w, r0.y   13: ret
Bytes BranchLoopComputeShader();

// A compute program in which each thread of a group of eight stores (its flattened id + 1) into shared
// memory, waits for the group, then sums the eight entries in a loop; r1.x after pass p of the sum
// (position 10) is (p + 1)(p + 2) / 2, and r0.z at the end (position 13) is 36. With bStripped the container
// has no resource definitions.
Bytes ReductionComputeShader(std::uint32_t nGroupX, std::uint32_t nGroupY, std::uint32_t nGroupZ,
                             bool bStripped);

// A compute program whose odd threads return early:
// 0: and r0.x, vThreadID.x, l(1)   1: if_nz r0.x   2: mov r0.y, l(5)   3: ret   4: endif   5: mov r0.z, l(7)
// 6: ret
Bytes EarlyReturnComputeShader();

// A pixel program over the pixel position v0 (x + 0.5, y + 0.5):
// 0: mul r0.xy, v0.xyxx, l(2.0, 3.0, 0, 0)   1: add r0.z, r0.x, r0.y   2: mov o0.xyz, r0.xyzx
// 3: mov o0.w, l(1.0)                        4: ret
Bytes PositionPixelShader();

// A vertex program over its vertex id n, with a loop of n passes whose branch adds i in odd passes i and
// 10 in even ones (the bit and the count are integers):
//  0: mov r0.x, l(0)   1: mov r0.y, l(0)   2: loop   3: uge r0.z, r0.x, v0.x   4: breakc_nz r0.z
//  5: and r0.w, r0.x, l(1)   6: if_nz r0.w   7: iadd r0.y, r0.y, r0.x   8: else   9: iadd r0.y, r0.y, l(10)
// 10: endif   11: iadd r0.x, r0.x, l(1)   12: endloop   13: utof r1.xyzw, r0.xyyx
// 14: mov o0.xyzw, l(0, 0, 0, 1.0)   15: mov o1.xyzw, r1.xyzw   16: ret
Bytes LoopVertexShader();

// The vertex program of two moves: dcl_input v0.xyzw; dcl_output_siv o0.xyzw, position; dcl_temps 1;
// 0: mov r0.xyzw, v0.xyzw   1: mov o0.xyzw, r0.xyzw   2: ret
Bytes TwoMovVertexShader();

} // namespace DXXTest
