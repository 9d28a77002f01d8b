#pragma once

// The decoded form of a token stream: one item per instruction (declarations and comments included), with
// every token of it kept by meaning. Decoding and encoding are exact inverses, and both the text forms and
// the executor's builder work on items.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace StandIn::Machine
{

// Fields of an operand token (destination and source tokens share the layout).
namespace OperandField
{
constexpr std::uint32_t NumberMask = 0xFFFFu;
constexpr std::uint32_t TypeShift = 16;
constexpr std::uint32_t TypeMask = 0x3Fu;
constexpr std::uint32_t ModifierPresent = 1u << 22;
constexpr std::uint32_t AddressingShift = 23;
constexpr std::uint32_t AddressingMask = 3u;
constexpr std::uint32_t Dimension = 1u << 25;
constexpr std::uint32_t ImmediatePresent = 1u << 26;
constexpr std::uint32_t InternalTemp = 1u << 27;
constexpr std::uint32_t ReservedShift = 28;
constexpr std::uint32_t ReservedMask = 7u;
constexpr std::uint32_t Extended = 1u << 31;

constexpr std::uint32_t Absolute = 0;
constexpr std::uint32_t Relative = 1;
constexpr std::uint32_t RegisterRelative = 2;

constexpr std::uint32_t Type(std::uint32_t token)
{
    return (token >> TypeShift) & TypeMask;
}
constexpr std::uint32_t Number(std::uint32_t token)
{
    return token & NumberMask;
}
constexpr std::uint32_t Addressing(std::uint32_t token)
{
    return (token >> AddressingShift) & AddressingMask;
}
} // namespace OperandField

namespace OpcodeField
{
constexpr std::uint32_t CodeMask = 0xFFFFu;
constexpr std::uint32_t ControlsShift = 16;
constexpr std::uint32_t ControlsMask = 0x3FFFu;
constexpr std::uint32_t SecondaryModifier = 1u << 30;
constexpr std::uint32_t PrimaryModifier = 1u << 31;
constexpr std::uint32_t Code(std::uint32_t token)
{
    return token & CodeMask;
}
constexpr std::uint32_t Controls(std::uint32_t token)
{
    return (token >> ControlsShift) & ControlsMask;
}
} // namespace OpcodeField

// One operand as its tokens stand. Which of the announced tokens exist follows from `token`'s flags.
struct Operand
{
    std::uint32_t token = 0;
    std::uint32_t modifier = 0;      // when ModifierPresent
    std::uint32_t addressToken = 0;  // absolute with Dimension: the dimension index; relative: its token
    std::uint32_t indexToken = 0;    // register-relative: the index operand's token ...
    std::uint32_t indexModifier = 0; // ... and its modifier, when that token has ModifierPresent
    std::uint32_t immediate = 0;     // when ImmediatePresent
    std::uint32_t extension = 0;     // when Extended

    bool HasModifier() const { return (token & OperandField::ModifierPresent) != 0; }
    bool HasImmediate() const { return (token & OperandField::ImmediatePresent) != 0; }
    bool HasIndexRegister() const
    {
        return OperandField::Addressing(token) == OperandField::RegisterRelative;
    }
    bool HasAddressToken() const
    {
        const std::uint32_t addressing = OperandField::Addressing(token);
        return addressing == OperandField::Relative ||
               (addressing == OperandField::Absolute && (token & OperandField::Dimension) != 0);
    }
    bool IndexHasModifier() const { return (indexToken & OperandField::ModifierPresent) != 0; }
};

struct Item
{
    enum class Kind : std::uint8_t
    {
        Header,     // the language and version tokens
        Instruction // every other item: instructions, declarations, comments, macro brackets
    };
    Kind kind = Kind::Instruction;
    std::uint32_t opcodeToken = 0; // the header: the language token
    std::uint32_t versionToken = 0;
    std::uint32_t instructionModifier = 0;      // macro definitions and calls
    std::uint32_t primaryModifier = 0;          // when announced
    std::uint32_t secondaryModifier = 0;        // when announced
    std::vector<std::uint32_t> primaryLiterals; // constant-buffer contents after the primary modifier
    bool bHasDest = false;
    Operand dest;
    std::vector<Operand> sources;
    std::vector<std::uint32_t> trailing; // a comment's text tokens, or the opcode's trailing tokens

    std::uint32_t Opcode() const { return OpcodeField::Code(opcodeToken); }
    bool HasPrimaryModifier() const;
    bool HasSecondaryModifier() const;
};

struct DecodeResult
{
    std::vector<Item> items;
    std::string error; // empty on success
    std::uint32_t failedItem = 0;
};

// Walks a whole stream: leading macro definitions, the header, then items to the end of the stream.
DecodeResult DecodeTokens(std::span<const std::uint32_t> tokens);

// Appends the item's tokens: the exact inverse of the walk.
void EncodeItem(const Item& item, std::vector<std::uint32_t>& out);

} // namespace StandIn::Machine
