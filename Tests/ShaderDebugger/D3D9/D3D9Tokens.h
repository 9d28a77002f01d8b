// Direct3D 9 pixel-shader token streams written by hand for the tests: an instruction token, destination
// and source parameter tokens, and a few whole instructions. Values follow the bytecode format directly.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace D3D9Test
{

enum Op : std::uint32_t
{
    NOP = 0,
    MOV = 1,
    ADD = 2,
    SUB = 3,
    MAD = 4,
    MUL = 5,
    RCP = 6,
    RSQ = 7,
    DP3 = 8,
    DP4 = 9,
    MIN = 10,
    MAX = 11,
    SLT = 12,
    SGE = 13,
    FRC = 19,
    M4x4 = 20,
    CALL = 25,
    LOOP = 27,
    RET = 28,
    ENDLOOP = 29,
    LABEL = 30,
    DCL = 31,
    REP = 38,
    ENDREP = 39,
    IF = 40,
    IFC = 41,
    ELSE = 42,
    ENDIF = 43,
    BREAK = 44,
    DEFI = 48,
    TEXLD = 66,
    DEF = 81,
    CMP = 88,
    COMMENT = 0xFFFE,
    END = 0xFFFF
};

enum Reg : std::uint32_t
{
    R_TEMP = 0,
    R_INPUT = 1,
    R_CONST = 2,
    R_TEXTURE = 3,
    R_CONSTINT = 7,
    R_COLOROUT = 8,
    R_DEPTHOUT = 9,
    R_SAMPLER = 10
};

constexpr std::uint32_t PS_2_0 = 0xFFFF0200u;
constexpr std::uint32_t PS_3_0 = 0xFFFF0300u;
constexpr std::uint32_t VS_3_0 = 0xFFFE0300u;
constexpr std::uint32_t XYZW = 0xFu;
constexpr std::uint32_t IDENTITY = 0xE4u;

constexpr std::uint32_t Param(std::uint32_t type, std::uint32_t number)
{
    return 0x80000000u | ((type & 7u) << 28) | ((type & 0x18u) << 8) | (number & 0x7FFu);
}
// A destination with a write mask (bits x 1, y 2, z 4, w 8).
constexpr std::uint32_t Dst(std::uint32_t type, std::uint32_t number, std::uint32_t mask = XYZW)
{
    return Param(type, number) | (mask << 16);
}
// A source with a swizzle (two bits per component, x first).
constexpr std::uint32_t Src(std::uint32_t type, std::uint32_t number, std::uint32_t swizzle = IDENTITY)
{
    return Param(type, number) | (swizzle << 16);
}
constexpr std::uint32_t Ins(std::uint32_t opcode, std::uint32_t nParams)
{
    return opcode | (nParams << 24);
}
inline std::uint32_t Bits(float f)
{
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// A growing program.
struct Program
{
    std::vector<std::uint32_t> tokens;

    Program& Raw(std::initializer_list<std::uint32_t> list)
    {
        tokens.insert(tokens.end(), list);
        return *this;
    }
    Program& Op(std::uint32_t opcode, std::initializer_list<std::uint32_t> params)
    {
        tokens.push_back(Ins(opcode, static_cast<std::uint32_t>(params.size())));
        tokens.insert(tokens.end(), params);
        return *this;
    }
    Program& Def(std::uint32_t nConst, float x, float y, float z, float w)
    {
        return Op(DEF, {Dst(R_CONST, nConst), Bits(x), Bits(y), Bits(z), Bits(w)});
    }
    // dcl t<n> (ps_2_0) or dcl_texcoord<n> v<n> (ps_3_0).
    Program& DclTexcoord(std::uint32_t type, std::uint32_t n)
    {
        const std::uint32_t dwUsage = type == R_TEXTURE ? 0x80000000u : 0x80000005u | (n << 16);
        return Op(DCL, {dwUsage, Dst(type, n)});
    }
    Program& Comment(std::initializer_list<std::uint32_t> words)
    {
        tokens.push_back(COMMENT | (static_cast<std::uint32_t>(words.size()) << 16));
        tokens.insert(tokens.end(), words);
        return *this;
    }
    Program& End()
    {
        tokens.push_back(END);
        return *this;
    }
    std::size_t Bytes() const { return tokens.size() * sizeof(std::uint32_t); }
};

} // namespace D3D9Test
