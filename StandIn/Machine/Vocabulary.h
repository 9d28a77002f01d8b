#pragma once

// What the stand-in knows of the IL's words and token layout. Mnemonics and operand classes come from the
// library's keyword tables; how many tokens an instruction spans is the stand-in's own knowledge, so that
// its token walker and the library's instruction decoder check each other.

#include <cstdint>
#include <string_view>

namespace StandIn::Machine::Vocabulary
{

inline constexpr std::uint32_t g_OpCodeLast = 737;

// A mnemonic the text may use: every keyword row but the placeholder and the "_ext" forms.
struct Mnemonic
{
    std::string_view text;
    std::uint32_t opcode = 0;
    std::uint32_t controls = 0; // control bits the mnemonic stands for ("loop_rep", "mova_round")
};

// The longest mnemonic that begins `word` and ends where the word ends or a suffix ("_", "(") begins;
// null when none does. `length` receives the mnemonic's length.
const Mnemonic* FindMnemonic(std::string_view word, std::size_t& length);

// The name of an opcode token's opcode: a row whose control bits the token carries, else the first row
// naming the plain opcode. Null for an opcode no row names. `controlsNamed` receives the control bits the
// name itself stands for.
const Mnemonic* NameOf(std::uint32_t opcode, std::uint32_t controls, std::uint32_t& controlsNamed);

struct OperandCounts
{
    bool bDest = false;
    std::uint32_t nSources = 0;
};

// Operands of an instruction, by the operand class of the row that names its opcode; an instruction whose
// opcode no usable row names has none. `instructionModifier` gives a macro call's counts.
OperandCounts CountsOf(std::uint32_t opcodeToken, std::uint32_t instructionModifier);

// The control bits that select an opcode's "_ext" form, whose operands the plain operand class does not
// count; 0 for an opcode without one. Neither text nor walk accepts such a token.
std::uint32_t ExtendedControls(std::uint32_t opcode);
bool IsExtendedForm(std::uint32_t opcodeToken);

bool HasInstructionModifier(std::uint32_t opcode);
// Whether the opcode token's two top bits announce modifier tokens; for the other opcodes they are controls.
bool UsesStandardModifiers(std::uint32_t opcode);

enum class Trailing : std::uint8_t
{
    Fixed,         // a fixed number of tokens
    ControlsCount, // as many as the controls field says
    Comment        // a length token, then that many tokens of text
};
struct TrailingTokens
{
    Trailing kind = Trailing::Fixed;
    std::uint32_t count = 0;
};
TrailingTokens TrailingOf(std::uint32_t opcode);

} // namespace StandIn::Machine::Vocabulary
