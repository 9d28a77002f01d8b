// The operand token of Direct3D 10/11 shader programs: its fields and the operand types that the debugger
// knows. An operand token is followed, in this order, by an extended operand token (when bit 31 is set),
// the values of an immediate operand, and then each index as its representation demands.
#pragma once

#include <cstdint>

namespace NEB_ShaderDebugger
{

// Bits 0-1: how many components the operand has.
enum DXXComponentCount : std::uint32_t
{
    DXX_OPERAND_0_COMPONENT = 0,
    DXX_OPERAND_1_COMPONENT = 1,
    DXX_OPERAND_4_COMPONENT = 2,
    DXX_OPERAND_N_COMPONENT = 3
};

// Bits 2-3 of a four-component operand: how its components are chosen.
enum DXXSelectionMode : std::uint32_t
{
    DXX_SELECTION_MASK = 0,    // bits 4-7: x, y, z, w
    DXX_SELECTION_SWIZZLE = 1, // bits 4-11: the source component of x, y, z and w, two bits each
    DXX_SELECTION_SELECT_1 = 2 // bits 4-5: the one component
};

// Bits 22-24, 25-27 and 28-30: how index 0, 1 and 2 are given.
enum DXXIndexRepresentation : std::uint32_t
{
    DXX_INDEX_IMMEDIATE32 = 0,
    DXX_INDEX_IMMEDIATE64 = 1,
    DXX_INDEX_RELATIVE = 2,
    DXX_INDEX_IMMEDIATE32_PLUS_RELATIVE = 3,
    DXX_INDEX_IMMEDIATE64_PLUS_RELATIVE = 4
};

// Bits 12-19: the operand types that the debugger tells apart.
enum DXXOperandType : std::uint32_t
{
    DXX_OPERAND_TYPE_TEMP = 0,
    DXX_OPERAND_TYPE_INPUT = 1,
    DXX_OPERAND_TYPE_OUTPUT = 2,
    DXX_OPERAND_TYPE_INDEXABLE_TEMP = 3,
    DXX_OPERAND_TYPE_IMMEDIATE32 = 4,
    DXX_OPERAND_TYPE_IMMEDIATE64 = 5,
    DXX_OPERAND_TYPE_SAMPLER = 6,
    DXX_OPERAND_TYPE_RESOURCE = 7,
    DXX_OPERAND_TYPE_CONSTANT_BUFFER = 8,
    DXX_OPERAND_TYPE_IMMEDIATE_CONSTANT_BUFFER = 9,
    DXX_OPERAND_TYPE_OUTPUT_DEPTH = 12,
    DXX_OPERAND_TYPE_NULL = 13,
    DXX_OPERAND_TYPE_OUTPUT_COVERAGE_MASK = 15,
    DXX_OPERAND_TYPE_INPUT_THREAD_ID = 32,
    DXX_OPERAND_TYPE_INPUT_THREAD_GROUP_ID = 33,
    DXX_OPERAND_TYPE_INPUT_THREAD_ID_IN_GROUP = 34,
    DXX_OPERAND_TYPE_INPUT_THREAD_ID_IN_GROUP_FLATTENED = 36
};

inline constexpr std::uint32_t DXX_OPERAND_MASK_BITS = 0xF0;
inline constexpr std::uint32_t DXX_OPERAND_SWIZZLE_BITS = 0xFF0;
inline constexpr std::uint32_t DXX_OPERAND_SWIZZLE_XYZW = 0xE40;
inline constexpr std::uint32_t DXX_OPERAND_TYPE_BITS = 0xFF000;
inline constexpr std::uint32_t DXX_OPERAND_INDEX_1D = 0x00100000;
inline constexpr std::uint32_t DXX_OPERAND_EXTENDED = 0x80000000;
inline constexpr std::uint32_t DXX_MAX_INDEX_DIMENSION = 3;

constexpr std::uint32_t GetOperandComponentCountCode(std::uint32_t token)
{
    return token & 0x3;
}

constexpr std::uint32_t GetOperandSelectionMode(std::uint32_t token)
{
    return (token >> 2) & 0x3;
}

constexpr std::uint32_t GetOperandType(std::uint32_t token)
{
    return (token >> 12) & 0xFF;
}

constexpr std::uint32_t GetOperandIndexDimension(std::uint32_t token)
{
    return (token >> 20) & 0x3;
}

// Index 0, 1 or 2.
constexpr std::uint32_t GetOperandIndexRepresentation(std::uint32_t token, std::uint32_t nIndex)
{
    return (token >> (22 + 3 * nIndex)) & 0x7;
}

constexpr bool IsOperandExtended(std::uint32_t token)
{
    return (token & DXX_OPERAND_EXTENDED) != 0;
}

} // namespace NEB_ShaderDebugger
