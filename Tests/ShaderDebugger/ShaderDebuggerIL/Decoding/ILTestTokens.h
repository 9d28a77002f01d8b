// Hand-encoded IL tokens for the decoding tests: every token is put together from its fields by shifts
// written here from the binary format, so the tests never check the decoder against the library's own
// encoding.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace ILDecodingTest
{
using Tokens = std::vector<uint32_t>;

// Register types and opcodes by their numbers in the format.
constexpr uint32_t kTemp = 4;
constexpr uint32_t kConstBuff = 31;
constexpr uint32_t kLiteral = 32;
constexpr uint32_t kInput = 33;
constexpr uint32_t kOutput = 34;
constexpr uint32_t kAbsThreadId = 43;
constexpr uint32_t kVPrim = 29;

constexpr uint32_t kAbsolute = 0;
constexpr uint32_t kRelative = 1;
constexpr uint32_t kRegRelative = 2;

struct OperandBits
{
    uint32_t number = 0;
    uint32_t type = kTemp;
    bool modifier = false;
    uint32_t addressing = kAbsolute;
    bool dimension = false;
    bool immediate = false;
    bool internalTemp = false;
    bool extended = false;
};

constexpr uint32_t Operand(const OperandBits& b)
{
    return (b.number & 0xFFFFu) | (b.type << 16) | (uint32_t(b.modifier) << 22) | (b.addressing << 23) |
           (uint32_t(b.dimension) << 25) | (uint32_t(b.immediate) << 26) | (uint32_t(b.internalTemp) << 27) |
           (uint32_t(b.extended) << 31);
}

constexpr uint32_t Reg(uint32_t type, uint32_t number)
{
    return Operand({.number = number, .type = type});
}

constexpr uint32_t OpCode(uint32_t code, uint32_t controls = 0, bool priModifier = false,
                          bool secModifier = false)
{
    return code | (controls << 16) | (uint32_t(secModifier) << 30) | (uint32_t(priModifier) << 31);
}

// Write controls x, y, z, w: 0 no write, 1 write, 2 the constant 0, 3 the constant 1.
constexpr uint32_t DstMod(uint32_t x, uint32_t y, uint32_t z, uint32_t w)
{
    return x | (y << 2) | (z << 4) | (w << 6);
}

// Selectors x, y, z, w: 0 to 3 the components, 4 the constant 0, 5 the constant 1.
constexpr uint32_t SrcMod(uint32_t x, uint32_t y, uint32_t z, uint32_t w)
{
    return x | (y << 4) | (z << 8) | (w << 12);
}

template <class Parts>
Tokens ConcatAll(const Parts& parts)
{
    Tokens all;
    for (const Tokens& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

inline Tokens Concat(std::initializer_list<Tokens> parts)
{
    return ConcatAll(parts);
}
} // namespace ILDecodingTest
