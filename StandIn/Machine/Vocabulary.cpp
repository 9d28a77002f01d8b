/*
 * Answers what an opcode is called, which opcode a word names, and how many operands and trailing
 * tokens an instruction carries. An index built on first use merges the library's two keyword
 * tables into lookups by text and by opcode, and stays unchanged afterwards. Names, operand
 * classes and extended-form bits come from that index, while trailing tokens and modifier rules
 * come from the small tables here. Text is resolved by longest match, and tokens by their opcode
 * and control bits.
 */
#include "Machine/Vocabulary.h"

#include "ILKeywords.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace StandIn::Machine::Vocabulary
{
namespace
{
constexpr std::uint32_t g_MacroDefinition = 345;
constexpr std::uint32_t g_MacroCall = 347;
constexpr std::uint32_t g_ConstantBufferDeclaration = 118;
constexpr std::uint32_t g_PrimaryModifierFlag = 1u << 31;

// How many operands each operand class stands for. Classes 1008 and 1009 mean something only in the main
// table; 1021 and unknown classes stand for no operands at all.
struct ClassRow
{
    std::int32_t cls;
    bool bDest;
    std::uint32_t nSources;
    // Makes FindClass pass over the row when the keyword comes from the second table.
    bool bMainTableOnly;
};
constexpr ClassRow g_Classes[] = {
    {1001, true, 0, false},  {1002, true, 1, false},  {1003, true, 2, false},  {1004, true, 3, false},
    {1005, true, 4, false},  {1006, true, 5, false},  {1007, true, 6, false},  {1008, false, 0, true},
    {1010, true, 0, false},  {1011, true, 1, false},  {1012, true, 2, false},  {1013, true, 3, false},
    {1014, true, 4, false},  {1015, false, 0, false}, {1016, false, 0, false}, {1017, false, 1, false},
    {1018, false, 1, false}, {1019, false, 2, false}, {1020, false, 3, false}, {1022, false, 0, false},
    {1023, false, 0, false}, {2001, false, 0, false}, {2002, true, 0, false},  {2003, false, 1, false},
    {2004, false, 0, false}, {2005, false, 1, false}, {2006, false, 0, false},
};

struct TrailingRow
{
    std::uint32_t opcode;
    TrailingTokens tokens;
};
// An opcode without a row has no trailing tokens. A missing row would make the walker take the
// extra tokens for the next instruction.
constexpr TrailingRow g_Trailing[] = {
    {128, {Trailing::Fixed, 1}},         // dcl_resource: the formats
    {424, {Trailing::Fixed, 2}},         // dcl_typeless_uav: stride and size
    {423, {Trailing::Fixed, 1}},         // dcl_typed_uav: the format
    {15, {Trailing::Comment, 0}},        // comment
    {121, {Trailing::Fixed, 4}},         // dcl_literal: the four values
    {352, {Trailing::Fixed, 1}},         // dcl_max_thread_per_group
    {8, {Trailing::Fixed, 1}},           // call: the function number
    {9, {Trailing::Fixed, 1}},           // callnz
    {103, {Trailing::Fixed, 1}},         // call_logicalz
    {104, {Trailing::Fixed, 1}},         // call_logicalnz
    {50, {Trailing::Fixed, 1}},          // func: the function number
    {262, {Trailing::Fixed, 1}},         // dcl_lds: the size
    {212, {Trailing::ControlsCount, 0}}, // dcl_num_thread_per_group
    {213, {Trailing::ControlsCount, 0}}, // dcl_total_num_thread_group
    {105, {Trailing::Fixed, 1}},         // case: the value
};

constexpr std::uint32_t g_OwnModifierFlags[] = {128, 225, 231, 232, 260, 261, 345, 423, 424};

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The rows as the text uses them, and the two indexes over them.
struct Index
{
    // The lookups below hold positions in this vector, not pointers, because it reallocates while
    // growing. The text keys view the keyword rows' characters and so are unaffected.
    std::vector<Mnemonic> mnemonics;
    std::unordered_map<std::string_view, std::size_t> byText;
    std::array<int, g_OpCodeLast> plainName{};   // first row naming the plain opcode, or -1
    std::array<int, g_OpCodeLast> controlName{}; // a row that stands for control bits, or -1
    std::array<const ClassRow*, g_OpCodeLast> classOf{};
    std::array<std::uint32_t, g_OpCodeLast> extControls{};

    Index()
    {
        // Position 0 is a real row, so "none" must be -1, and it must be set before the tables are
        // added.
        plainName.fill(-1);
        controlName.fill(-1);
        // The main table goes first because the first row wins for names, repeated texts and
        // operand classes.
        AddTable(keywords, false);
        AddTable(keywords_2, true);
    }

    template <std::size_t N>
    void AddTable(const _key_words (&rows)[N], bool bSecondTable)
    {
        for (const _key_words& row : rows)
        {
            // The value packs the opcode in the low 16 bits and control bits above: 0x00020069 is
            // opcode 105 with controls 2.
            const std::uint32_t lval = static_cast<std::uint32_t>(row.lval);
            const std::uint32_t opcode = lval & 0xFFFFu;
            const std::uint32_t controls = lval >> 16;
            // Keeps the array accesses below in range and leaves placeholder rows out.
            if (opcode == 0 || opcode >= g_OpCodeLast)
                continue;
            // Only rows without control bits set the class. If the class is unknown the entry
            // stays null, so a later row may still supply it.
            if (controls == 0 && classOf[opcode] == nullptr)
                classOf[opcode] = FindClass(row.token, bSecondTable);
            // Such a row leaves only its control bits behind. It gets no mnemonic, so neither text
            // lookup nor naming can return it.
            if (EndsWith(row.text, "_ext"))
            {
                extControls[opcode] = controls;
                continue;
            }
            const std::size_t n = mnemonics.size();
            mnemonics.push_back({row.text, opcode, controls});
            // Does nothing when the text is already present, so the earlier row keeps the word;
            // the new row can still be reached by opcode.
            byText.emplace(mnemonics.back().text, n);
            int& name = controls == 0 ? plainName[opcode] : controlName[opcode];
            if (name < 0)
                name = static_cast<int>(n);
        }
    }

    static const ClassRow* FindClass(std::int32_t cls, bool bSecondTable)
    {
        for (const ClassRow& row : g_Classes)
            if (row.cls == cls && !(bSecondTable && row.bMainTableOnly))
                return &row;
        // Null covers classes without a row, such as 1009 and 1021, and makes CountsOf report no
        // operands.
        return nullptr;
    }
};

const Index& TheIndex()
{
    // Built once at the first call, even if several threads arrive together; all pointers handed
    // out refer to this object and last until program exit.
    static const Index index;
    return index;
}

bool IsSuffixStart(char c)
{
    return c == '_' || c == '(';
}
} // namespace

const Mnemonic* FindMnemonic(std::string_view word, std::size_t& length)
{
    const Index& index = TheIndex();
    // Goes from longest to shortest, so "loop_rep(2)" is tried whole, then as "loop_rep" before
    // the bracket, and only then as "loop". When nothing matches, `length` is left untouched.
    for (std::size_t end = word.size(); end > 0; --end)
    {
        // Refuses a cut in the middle of a word, so a mnemonic cannot match the start of a longer,
        // unknown one.
        if (end < word.size() && !IsSuffixStart(word[end]))
            continue;
        const auto found = index.byText.find(word.substr(0, end));
        if (found != index.byText.end())
        {
            length = end;
            return &index.mnemonics[found->second];
        }
    }
    return nullptr;
}

const Mnemonic* NameOf(std::uint32_t opcode, std::uint32_t controls, std::uint32_t& controlsNamed)
{
    controlsNamed = 0;
    if (opcode == 0 || opcode >= g_OpCodeLast)
        return nullptr;
    const Index& index = TheIndex();
    const int withControls = index.controlName[opcode];
    // All of the row's bits must be present, but others may be too: with row controls 1 and token
    // controls 5, the name accounts for 1 and the caller still has to write 4.
    if (withControls >= 0 &&
        (controls & index.mnemonics[withControls].controls) == index.mnemonics[withControls].controls)
    {
        controlsNamed = index.mnemonics[withControls].controls;
        return &index.mnemonics[withControls];
    }
    const int plain = index.plainName[opcode];
    return plain < 0 ? nullptr : &index.mnemonics[plain];
}

OperandCounts CountsOf(std::uint32_t opcodeToken, std::uint32_t instructionModifier)
{
    const std::uint32_t opcode = opcodeToken & 0xFFFFu;
    if (opcode >= g_OpCodeLast)
        return {};
    // A macro call has no fixed shape, so its own modifier decides: 0x00010003 means a destination
    // and three sources.
    if (opcode == g_MacroCall)
        return {(instructionModifier >> 16) != 0, instructionModifier & 0xFFFFu};
    const ClassRow* row = TheIndex().classOf[opcode];
    if (row == nullptr)
        return {};
    // With the primary modifier set, the buffer's contents follow in the token stream in place of
    // source operands.
    if (opcode == g_ConstantBufferDeclaration && (opcodeToken & g_PrimaryModifierFlag) != 0)
        return {row->bDest, 0};
    return {row->bDest, row->nSources};
}

std::uint32_t ExtendedControls(std::uint32_t opcode)
{
    return opcode < g_OpCodeLast ? TheIndex().extControls[opcode] : 0;
}

bool IsExtendedForm(std::uint32_t opcodeToken)
{
    const std::uint32_t ext = ExtendedControls(opcodeToken & 0xFFFFu);
    // The mask drops the two top bits, which are not part of the controls field. Testing for 0
    // first is essential, since an empty bit set would match every token.
    return ext != 0 && ((opcodeToken >> 16) & 0x3FFFu & ext) == ext;
}

bool HasInstructionModifier(std::uint32_t opcode)
{
    // These two carry an extra token directly after the opcode token, ahead of any other modifier.
    return opcode == g_MacroDefinition || opcode == g_MacroCall;
}

bool UsesStandardModifiers(std::uint32_t opcode)
{
    for (std::uint32_t own : g_OwnModifierFlags)
        if (own == opcode)
            return false;
    return true;
}

TrailingTokens TrailingOf(std::uint32_t opcode)
{
    for (const TrailingRow& row : g_Trailing)
        if (row.opcode == opcode)
            return row.tokens;
    // The default is a fixed count of 0, so callers need no separate case for unlisted opcodes.
    return {};
}

} // namespace StandIn::Machine::Vocabulary
