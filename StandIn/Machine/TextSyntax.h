#pragma once

// Spellings shared by the assembler and the disassembler: component letters, operand and modifier field
// layouts, the suffix names of operands, and the opcodes whose text is not the plain form.

#include <cstdint>

namespace StandIn::Machine::TextSyntax
{

inline constexpr char g_Components[] = {'x', 'y', 'z', 'w'};

// A source swizzle selector as one character: x y z w, the constants 0 and 1, and the two values the
// format can hold but that select nothing.
inline constexpr char g_Selectors[] = {'x', 'y', 'z', 'w', '0', '1', '6', '7'};

// A destination component's write control as one character in the four-character form.
inline constexpr char g_WriteControls[] = {'-', '*', '0', '1'}; // '*' stands for the component's letter

// Source modifier fields (beyond the swizzles).
namespace SourceModifier
{
constexpr std::uint32_t NegateBits = 0x8888u;
constexpr std::uint32_t Invert = 1u << 16;
constexpr std::uint32_t Bias = 1u << 17;
constexpr std::uint32_t Times2 = 1u << 18;
constexpr std::uint32_t Sign = 1u << 19;
constexpr std::uint32_t Abs = 1u << 20;
constexpr std::uint32_t DivCompShift = 21;
constexpr std::uint32_t DivCompMask = 7u;
constexpr std::uint32_t Clamp = 1u << 24;
constexpr std::uint32_t SizeShift = 25;
constexpr std::uint32_t SizeMask = 7u;
constexpr std::uint32_t ReservedShift = 28;
constexpr std::uint32_t ReservedMask = 0xFu;
constexpr std::uint32_t Selector(std::uint32_t modifier, int c)
{
    return (modifier >> (4 * c)) & 7u;
}
constexpr bool Negated(std::uint32_t modifier, int c)
{
    return ((modifier >> (4 * c + 3)) & 1u) != 0;
}
} // namespace SourceModifier

// Destination modifier fields (beyond the write controls).
namespace DestModifier
{
constexpr std::uint32_t Clamp = 1u << 8;
constexpr std::uint32_t ShiftShift = 9;
constexpr std::uint32_t ShiftMask = 0xFu;
constexpr std::uint32_t RoundShift = 13;
constexpr std::uint32_t RoundMask = 7u;
constexpr std::uint32_t DenormShift = 16;
constexpr std::uint32_t DenormMask = 7u;
constexpr std::uint32_t SizeShift = 19;
constexpr std::uint32_t SizeMask = 7u;
constexpr std::uint32_t ReservedShift = 22;
constexpr std::uint32_t ReservedMask = 0x3FFu;
constexpr std::uint32_t WriteControl(std::uint32_t modifier, int c)
{
    return (modifier >> (2 * c)) & 3u;
}
constexpr std::uint32_t Write = 1;
constexpr std::uint32_t NoWrite = 0;
} // namespace DestModifier

// Header tokens.
namespace Header
{
constexpr std::uint32_t ClientMask = 0xFFu;
constexpr std::uint32_t MinorMask = 0xFFu;
constexpr std::uint32_t MajorShift = 8;
constexpr std::uint32_t KindShift = 16;
constexpr std::uint32_t Multipass = 1u << 24;
constexpr std::uint32_t Realtime = 1u << 25;
constexpr std::uint32_t ReservedShift = 26;
} // namespace Header

// Macro definition modifier.
namespace MacroModifier
{
constexpr std::uint32_t InputsMask = 0xFFu;
constexpr std::uint32_t OutputsShift = 8;
constexpr std::uint32_t Outline = 1u << 16;
constexpr std::uint32_t RestMask = 0xFFFE0000u;
} // namespace MacroModifier

// The opcodes and the register type whose text both directions treat apart from the vocabulary's plain
// forms: comments and literals carry their own tokens, constant-buffer declarations and macros their own
// operands, and the temporary register is the one that macro arguments name.
namespace SpecialCode
{
inline constexpr std::uint32_t g_Comment = 15;
inline constexpr std::uint32_t g_Case = 105;
inline constexpr std::uint32_t g_ConstantBuffer = 118;
inline constexpr std::uint32_t g_Literal = 121;
inline constexpr std::uint32_t g_MacroDefinition = 345;
inline constexpr std::uint32_t g_MacroEnd = 346;
inline constexpr std::uint32_t g_MacroCall = 347;
inline constexpr std::uint32_t g_TempType = 4;
} // namespace SpecialCode

} // namespace StandIn::Machine::TextSyntax
