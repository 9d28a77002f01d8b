/*
 * Turns the text form of a shader program into its token stream, one line at a time. Assemble()
 * cuts the text into lines and hands each to a TextProgram, which tells header, instruction and
 * comment apart, builds an Item for each and appends it, encoded, to one token vector. For an
 * instruction, ReadWord() and WordBuilder make the opcode token from the first word, and
 * OperandParser reads the operands after it. Errors found on the way leave through Fail() as a
 * ParseError, which Assemble() catches and joins with the current line number. The helpers pass
 * string_views into the caller's text, so it must stay alive until Assemble() returns.
 */
#include "Machine/Items.h"
#include "Machine/Machine.h"
#include "Machine/TextForms.h"
#include "Machine/TextSyntax.h"
#include "Machine/Vocabulary.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

namespace StandIn::Machine
{
namespace
{
namespace SM = TextSyntax::SourceModifier;
namespace DM = TextSyntax::DestModifier;
namespace MM = TextSyntax::MacroModifier;
using namespace OperandField;
using namespace TextSyntax::SpecialCode;

// One 4-bit selector per component with x in the lowest place, so 0x3210 reads x=0, y=1, z=2, w=3.
// It is the starting point when a modifier is needed but no swizzle was written, because a
// modifier of zero would mean .xxxx.
constexpr std::uint32_t g_IdentitySwizzle = 0x3210u;
// One 2-bit write control per component with x in the lowest place. 0x55 is 01 in all four places,
// which writes every component; a modifier of zero would write none.
constexpr std::uint32_t g_WriteAll = 0x55u;

// A text error inside one line; the line number is added by the caller.
struct ParseError
{
    std::string message;
};

// Being [[noreturn]], it lets value-returning functions such as SourceSuffix() and HeaderItem()
// end a failing path here without a dummy return value.
[[noreturn]] void Fail(std::string message)
{
    throw ParseError{std::move(message)};
}

// Strips blanks and tabs only. The '\r' of a CRLF line end is removed earlier, in Assemble().
std::string_view Trim(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Plain range checks accept ASCII only, whatever the locale, and are defined for negative char
// values too, which std::isdigit is not.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Decimal (with an optional minus sign, kept as its two's complement) or hexadecimal after "0x"; with
// `bFloat` also a single-precision number, written with a point, an exponent or a trailing "f".
std::optional<std::uint32_t> ParseNumber(std::string_view text, bool bFloat = false)
{
    // An empty text must be refused before the call to text.back() below, which has no defined
    // result on an empty view.
    if (text.empty())
        return std::nullopt;
    // Hexadecimal is tested first because its digits may include 'e' and 'f': "0x1f" would
    // otherwise look like a float with a trailing "f".
    if (text.starts_with("0x") || text.starts_with("0X"))
    {
        std::uint32_t value = 0;
        const auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
        // The whole text must be consumed, so "0x12g" is refused, and so is a value of more than
        // 32 bits, which from_chars reports as out of range.
        if (ec != std::errc() || end != text.data() + text.size() || text.size() == 2)
            return std::nullopt;
        return value;
    }
    // A number without any of these marks stays an integer even with bFloat: "1" gives 0x00000001,
    // while "1.0" and "1f" give 0x3F800000.
    const bool bLooksFloat = text.find_first_of(".eE") != std::string_view::npos || text.back() == 'f';
    if (bFloat && bLooksFloat)
    {
        // from_chars knows no "f" suffix and would stop in front of it, which would fail the check
        // for complete consumption.
        std::string_view digits = text.back() == 'f' ? text.substr(0, text.size() - 1) : text;
        float value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        return std::bit_cast<std::uint32_t>(value);
    }
    // Reading into 64 bits lets one range check cover signed and unsigned spellings: -2147483648
    // to 4294967295 pass, so "-1" and "4294967295" both give 0xFFFFFFFF.
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < -2147483648LL ||
        value > 0xFFFFFFFFLL)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::uint32_t NumberOrFail(std::string_view text, std::string_view what, bool bFloat = false)
{
    const std::optional<std::uint32_t> value = ParseNumber(text, bFloat);
    if (!value)
        Fail("'" + std::string(text) + "' is no number for " + std::string(what));
    return *value;
}

// `mask` must be a run of ones from bit 0, since it serves as the largest value allowed. A
// negative number becomes a large unsigned one and is refused: "-1" for a 10-bit field compares
// 0xFFFFFFFF with 0x3FF. The result is not shifted yet; callers move it into place.
std::uint32_t FieldOrFail(std::string_view text, std::string_view what, std::uint32_t mask)
{
    const std::uint32_t value = NumberOrFail(text, what);
    if (value > mask)
        Fail(std::string(what) + " " + std::string(text) + " does not fit");
    return value;
}

// "_name" or "_name(arg)", also with "@" as the introducer.
struct Suffix
{
    char introducer = '_';
    std::string_view name;
    std::string_view arg;
    // Tells "_name()" with an empty value from "_name" with none; `arg` is empty in both cases.
    bool bHasArg = false;
};

// Reads suffixes from `text` at `pos` while the next character is one of `introducers`.
std::vector<Suffix> ReadSuffixes(std::string_view text, std::size_t& pos, std::string_view introducers)
{
    // `pos` is left behind the last suffix read. Text that remains is not an error here; each
    // caller compares `pos` with the text's size to refuse it.
    std::vector<Suffix> suffixes;
    while (pos < text.size() && introducers.find(text[pos]) != std::string_view::npos)
    {
        Suffix suffix;
        suffix.introducer = text[pos++];
        const std::size_t start = pos;
        // A name ends at the first character that is neither letter nor digit, so in "_abs_x2" the
        // second underscore starts a new suffix.
        while (pos < text.size() && (IsLetter(text[pos]) || IsDigit(text[pos])))
            ++pos;
        suffix.name = text.substr(start, pos - start);
        if (suffix.name.empty())
            Fail("'" + std::string(text) + "' has an empty suffix");
        if (pos < text.size() && text[pos] == '(')
        {
            // The value runs to the first ')', so values cannot nest parentheses. In an operand it
            // cannot hold a comma either, as SplitOperands() has already cut there.
            const std::size_t close = text.find(')', pos);
            if (close == std::string_view::npos)
                Fail("'" + std::string(text) + "' lacks a ')'");
            suffix.arg = text.substr(pos + 1, close - pos - 1);
            suffix.bHasArg = true;
            pos = close + 1;
        }
        suffixes.push_back(suffix);
    }
    return suffixes;
}

std::string SuffixText(const Suffix& suffix)
{
    return std::string(1, suffix.introducer) + std::string(suffix.name);
}

// Together with NoArgOrFail() this makes each suffix strict about its form: a flag with a value is
// refused just like a field without one.
std::string_view ArgOrFail(const Suffix& suffix)
{
    if (!suffix.bHasArg)
        Fail(SuffixText(suffix) + " needs a value");
    return suffix.arg;
}

void NoArgOrFail(const Suffix& suffix)
{
    if (suffix.bHasArg)
        Fail(SuffixText(suffix) + " takes no value");
}

// ---------------------------------------------------------------------------------------------------------
// Operands

int ComponentIndex(char c)
{
    // The index doubles as the component's place in swizzles, negation bits and write masks. The
    // -1 for other characters matters to WriteMaskModifier(), whose order check relies on it.
    for (int i = 0; i < 4; ++i)
        if (TextSyntax::g_Components[i] == c)
            return i;
    return -1;
}

// Covers the eight selectors of a swizzle, whose indices fit in three bits and leave the fourth
// bit of each place free for negation.
int SelectorIndex(char c)
{
    for (int i = 0; i < 8; ++i)
        if (TextSyntax::g_Selectors[i] == c)
            return i;
    return -1;
}

// Reads one operand from left to right: register, optional index in brackets, optional swizzle or
// mask after '.', then suffixes. Each step advances m_Pos, so the steps must run in this order,
// and Finish() refuses whatever is left over. An instance serves for a single operand.
class OperandParser
{
public:
    explicit OperandParser(std::string_view text) : m_Text(text) {}

    Operand Source()
    {
        Operand operand;
        const bool bNegateAll = Accept('-');
        operand.token = Register();
        Index(operand);
        if (Accept('.'))
            SetModifier(operand, SwizzleModifier());
        // Negation waits until the swizzle is read, because SetModifier() replaces the whole
        // modifier and a swizzle set later would erase the sign bits. As the bits are ORed, "-"
        // together with "_neg(x)" leaves x negated rather than cancelling out.
        if (bNegateAll)
            SetModifier(operand, ModifierOr(operand) | SM::NegateBits);
        // ReadSuffixes() runs to the end before the loop body starts, so m_Pos already stands
        // behind all suffixes while they are applied.
        for (const Suffix& suffix : ReadSuffixes(m_Text, m_Pos, "_@"))
            if (suffix.introducer == '@')
                AddressingSuffix(operand, suffix);
            else
                SetModifier(operand, SourceSuffix(ModifierOr(operand), suffix));
        return Finish(operand);
    }

    Operand Dest()
    {
        Operand operand;
        operand.token = Register();
        Index(operand);
        if (Accept('.'))
            SetModifier(operand, WriteMaskModifier());
        // A suffix on a destination without a mask starts from g_WriteAll. Starting from zero, a
        // lone "_clamp" would add the modifier but turn off the write to every component.
        for (const Suffix& suffix : ReadSuffixes(m_Text, m_Pos, "_@"))
            if (suffix.introducer == '@')
                AddressingSuffix(operand, suffix);
            else
                SetModifier(operand,
                            DestSuffix(operand.HasModifier() ? operand.modifier : g_WriteAll, suffix));
        return Finish(operand);
    }

private:
    std::string_view m_Text;
    std::size_t m_Pos = 0;
    // Bits from "@bits", gathered apart from the token because which of them are allowed depends
    // on the complete operand; Finish() checks and merges them.
    std::uint32_t m_RawBits = 0;

    bool Accept(char c)
    {
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == c)
        {
            ++m_Pos;
            return true;
        }
        return false;
    }

    std::string Quoted() const { return "'" + std::string(m_Text) + "'"; }

    std::uint32_t Register()
    {
        // The letters form the register's prefix and the digits its number, so no separator is
        // needed between them. Suffixes cannot be drawn in, since '_' and '@' are neither.
        const std::size_t start = m_Pos;
        while (m_Pos < m_Text.size() && IsLetter(m_Text[m_Pos]))
            ++m_Pos;
        const std::string_view prefix = m_Text.substr(start, m_Pos - start);
        const std::optional<std::uint32_t> type = TextForms::RegisterTypeOf(prefix);
        if (!type)
            Fail(Quoted() + " names no register");
        const bool bNegative = Accept('-');
        if (bNegative && *type != g_TempType)
            Fail(Quoted() + ": only temporaries have negative numbers");
        const std::size_t digits = m_Pos;
        while (m_Pos < m_Text.size() && IsDigit(m_Text[m_Pos]))
            ++m_Pos;
        const std::string_view number = m_Text.substr(digits, m_Pos - digits);
        if (number.empty())
            Fail(Quoted() + " lacks a register number");
        const std::uint32_t value = NumberOrFail(number, "a register number");
        std::uint32_t token = *type << TypeShift;
        if (bNegative)
        {
            // Internal temporaries are stored as 65536 minus the written number plus the
            // InternalTemp flag: -1 becomes 65535 and -65536 becomes 0. Zero is refused because
            // "-0" would need 65536, which does not fit the number field.
            if (value == 0 || value > 65536)
                Fail(Quoted() + ": an internal temporary is numbered -1 to -65536");
            return token | InternalTemp | ((65536 - value) & NumberMask);
        }
        if (value > NumberMask)
            Fail(Quoted() + ": register numbers end at 65535");
        return token | value;
    }

    void Index(Operand& operand)
    {
        // Without brackets the operand stays as it is. With them there are three forms: "[4]" is
        // an immediate, "[reg]" a register, and "[reg+4]" both. Blanks inside the brackets are not
        // skipped and make the operand fail.
        if (!Accept('['))
            return;
        const std::size_t close = m_Text.find(']', m_Pos);
        if (close == std::string_view::npos)
            Fail(Quoted() + " lacks a ']'");
        const std::string_view inside = m_Text.substr(m_Pos, close - m_Pos);
        m_Pos = close + 1;
        // A leading digit decides for the immediate form, so in a mixed index the register must
        // come first: "[4+reg]" is read as a number and refused.
        if (!inside.empty() && IsDigit(inside.front()))
        {
            operand.token |= ImmediatePresent;
            operand.immediate = NumberOrFail(inside, "an index");
            return;
        }
        const std::size_t plus = inside.find('+');
        // Without a '+', `plus` is npos and substr(0, npos) gives the whole text, so one call
        // serves both register forms.
        IndexRegister(operand, inside.substr(0, plus));
        if (plus != std::string_view::npos)
        {
            operand.token |= ImmediatePresent;
            // The offset goes through ParseNumber() and may carry a sign of its own: "+-4" is
            // stored as 0xFFFFFFFC.
            operand.immediate = NumberOrFail(inside.substr(plus + 1), "an index");
        }
    }

    static void IndexRegister(Operand& operand, std::string_view text)
    {
        // A second parser over the bracket's content reuses Register() and SwizzleModifier()
        // without touching the outer position. Its results go into the outer operand's index
        // fields, so an index register cannot itself be indexed.
        OperandParser inner(text);
        operand.token |= RegisterRelative << AddressingShift;
        operand.indexToken = inner.Register();
        std::uint32_t modifier = 0;
        // Needed beside `modifier` because zero is a valid modifier: ".x" repeats to x x x x,
        // which encodes as 0.
        bool bModifier = false;
        if (inner.Accept('.'))
        {
            modifier = inner.SwizzleModifier();
            bModifier = true;
        }
        for (const Suffix& suffix : ReadSuffixes(text, inner.m_Pos, "_@"))
        {
            if (suffix.introducer == '@')
            {
                if (suffix.name != "bits")
                    Fail(inner.Quoted() + ": an index register takes only @bits");
                operand.indexToken |= NumberOrFail(ArgOrFail(suffix), "@bits");
                continue;
            }
            modifier = SourceSuffix(bModifier ? modifier : g_IdentitySwizzle, suffix);
            bModifier = true;
        }
        // `inner` never reaches Finish(), so the check for left-over text is made here.
        if (inner.m_Pos != text.size())
            Fail(inner.Quoted() + " is no index register");
        if (bModifier)
        {
            operand.indexToken |= ModifierPresent;
            operand.indexModifier = modifier;
        }
    }

    std::uint32_t SwizzleModifier()
    {
        const std::size_t start = m_Pos;
        // Stops after four selectors; a fifth stays unread and is refused later as left-over text.
        while (m_Pos < m_Text.size() && SelectorIndex(m_Text[m_Pos]) >= 0 && m_Pos - start < 4)
            ++m_Pos;
        const std::string_view selectors = m_Text.substr(start, m_Pos - start);
        if (selectors.empty())
            Fail(Quoted() + " lacks a swizzle after '.'");
        // A short swizzle repeats from its start: ".x" is x x x x, ".xy" is x y x y, ".xyz" is x y z x.
        std::uint32_t modifier = 0;
        // Selector c lands in bits 4c to 4c+3. For ".xy" the indices are 0, 1, 0, 1, which gives
        // 0x1010; for ".xyz" they are 0, 1, 2, 0, which gives 0x0210.
        for (std::size_t c = 0; c < 4; ++c)
        {
            const char selector = selectors[c % selectors.size()];
            const int index = SelectorIndex(selector);
            if (selectors.size() < 4 && index > 5)
                Fail(Quoted() + ": a short swizzle holds only x, y, z, w, 0 and 1");
            modifier |= static_cast<std::uint32_t>(index) << (4 * c);
        }
        return modifier;
    }

    std::uint32_t WriteMaskModifier()
    {
        const std::size_t start = m_Pos;
        // strchr also finds the string's own terminator, so a zero character would count as a mask
        // character without the second test.
        while (m_Pos < m_Text.size() && std::strchr("xyzw01-", m_Text[m_Pos]) != nullptr &&
               m_Text[m_Pos] != 0)
            ++m_Pos;
        const std::string_view mask = m_Text.substr(start, m_Pos - start);
        // The four-place form is tried first. Only it can use '0', '1' and '-'; whatever it does
        // not accept is read as a list of components.
        if (const std::optional<std::uint32_t> positional = PositionalMask(mask))
            return *positional;
        std::uint32_t modifier = 0;
        int previous = -1;
        for (char c : mask)
        {
            const int index = ComponentIndex(c);
            // One comparison catches three errors: a component out of order, a repeated one, and a
            // '0', '1' or '-' in a list. Those last have index -1, which is not above the initial
            // `previous` of -1.
            if (index <= previous)
                Fail(Quoted() + ": a write mask lists x, y, z, w in order, or gives all four places");
            modifier |= DM::Write << (2 * index);
            previous = index;
        }
        if (mask.empty())
            Fail(Quoted() + " lacks a write mask after '.'");
        return modifier;
    }

    static std::optional<std::uint32_t> PositionalMask(std::string_view mask)
    {
        // Every place speaks for its own component: the letter writes it, '-' leaves it alone, '0'
        // and '1' use the controls 2 and 3. In "xy01" the last two places add 2 << 4 and 3 << 6,
        // together 0xE0.
        if (mask.size() != 4)
            return std::nullopt;
        std::uint32_t modifier = 0;
        for (int c = 0; c < 4; ++c)
        {
            std::uint32_t control = 0;
            if (mask[c] == TextSyntax::g_Components[c])
                control = DM::Write;
            else if (mask[c] == '-')
                control = DM::NoWrite;
            else if (mask[c] == '0' || mask[c] == '1')
                control = mask[c] == '0' ? 2 : 3;
            else
                return std::nullopt;
            modifier |= control << (2 * c);
        }
        return modifier;
    }

    // The modifier to extend: the one already set, or the identity swizzle, so that adding "_abs"
    // to a bare register does not change which components it reads.
    static std::uint32_t ModifierOr(const Operand& operand)
    {
        return operand.HasModifier() ? operand.modifier : g_IdentitySwizzle;
    }

    // Replaces the modifier instead of merging. Callers that add to it pass in the old value,
    // through ModifierOr() or g_WriteAll. The flag in the token must go with the value, as
    // HasModifier() is what later steps ask.
    static void SetModifier(Operand& operand, std::uint32_t modifier)
    {
        operand.token |= ModifierPresent;
        operand.modifier = modifier;
    }

    // Returns the modifier with one suffix added and leaves the operand alone, so that
    // IndexRegister() can use it for index modifiers as well.
    static std::uint32_t SourceSuffix(std::uint32_t modifier, const Suffix& suffix)
    {
        const std::pair<std::string_view, std::uint32_t> flags[] = {
            {"invert", SM::Invert}, {"bias", SM::Bias}, {"x2", SM::Times2},
            {"sign", SM::Sign},     {"abs", SM::Abs},   {"clamp", SM::Clamp}};
        for (const auto& [name, bit] : flags)
            if (suffix.name == name)
            {
                NoArgOrFail(suffix);
                return modifier | bit;
            }
        if (suffix.name == "neg")
        {
            for (char c : ArgOrFail(suffix))
            {
                const int index = ComponentIndex(c);
                if (index < 0)
                    Fail("_neg lists components x, y, z, w");
                // Bit 3 of a component's 4-bit place is its sign, above the three selector bits.
                // "_neg(xz)" sets 8 and 8 << 8, together 0x808.
                modifier |= 8u << (4 * index);
            }
            return modifier;
        }
        const std::tuple<std::string_view, std::uint32_t, std::uint32_t> fields[] = {
            {"divcomp", SM::DivCompShift, SM::DivCompMask},
            {"size", SM::SizeShift, SM::SizeMask},
            {"rsv", SM::ReservedShift, SM::ReservedMask}};
        for (const auto& [name, shift, mask] : fields)
            if (suffix.name == name)
                return modifier | FieldOrFail(ArgOrFail(suffix), SuffixText(suffix), mask) << shift;
        Fail(SuffixText(suffix) + " is no source modifier");
    }

    static std::uint32_t DestSuffix(std::uint32_t modifier, const Suffix& suffix)
    {
        if (suffix.name == "clamp")
        {
            NoArgOrFail(suffix);
            return modifier | DM::Clamp;
        }
        const std::tuple<std::string_view, std::uint32_t, std::uint32_t> fields[] = {
            {"shift", DM::ShiftShift, DM::ShiftMask},
            {"round", DM::RoundShift, DM::RoundMask},
            {"denorm", DM::DenormShift, DM::DenormMask},
            {"size", DM::SizeShift, DM::SizeMask},
            {"rsv", DM::ReservedShift, DM::ReservedMask}};
        for (const auto& [name, shift, mask] : fields)
            if (suffix.name == name)
                return modifier | FieldOrFail(ArgOrFail(suffix), SuffixText(suffix), mask) << shift;
        Fail(SuffixText(suffix) + " is no destination modifier");
    }

    void AddressingSuffix(Operand& operand, const Suffix& suffix)
    {
        // "@dim" and "@rel" both fill addressToken, so only one of them can be present. Index()
        // has run before the suffixes, so a register index already counts as an addressing form
        // here, while a plain immediate index does not.
        if (suffix.name == "dim" || suffix.name == "rel")
        {
            if (OperandField::Addressing(operand.token) != Absolute || (operand.token & Dimension) != 0)
                Fail(Quoted() + " has more than one addressing form");
            operand.token |= suffix.name == "dim" ? Dimension : Relative << AddressingShift;
            operand.addressToken = NumberOrFail(ArgOrFail(suffix), SuffixText(suffix));
        }
        else if (suffix.name == "addr3")
        {
            if (OperandField::Addressing(operand.token) != Absolute)
                Fail(Quoted() + " has more than one addressing form");
            operand.token |= 3u << AddressingShift;
        }
        else if (suffix.name == "ext")
        {
            operand.token |= Extended;
            operand.extension = NumberOrFail(ArgOrFail(suffix), "@ext");
        }
        else if (suffix.name == "bits")
            m_RawBits |= NumberOrFail(ArgOrFail(suffix), "@bits");
        else
            Fail(SuffixText(suffix) + " is no addressing form");
    }

    // Raw bits may only stand for what has no form of its own.
    Operand Finish(Operand operand)
    {
        // m_Pos stops at the first character that no step wanted, so the message can quote exactly
        // the part that was not understood.
        if (m_Pos != m_Text.size())
            Fail(Quoted() + " is no operand (stopped at '" + std::string(m_Text.substr(m_Pos)) + "')");
        // Builds the set of bits that "@bits" may give. Reserved bits are always in it.
        // InternalTemp is for types other than temporaries, which spell it with a negative number,
        // and Dimension is for operands that are not absolute, as "@dim" covers the absolute ones.
        std::uint32_t allowed = ReservedMask << ReservedShift;
        if (Type(operand.token) != g_TempType)
            allowed |= InternalTemp;
        if (OperandField::Addressing(operand.token) != Absolute)
            allowed |= Dimension;
        if ((m_RawBits & ~allowed) != 0)
            Fail(Quoted() + ": @bits sets bits that have a form of their own");
        if (operand.HasIndexRegister() && (m_RawBits & Dimension) != 0)
            Fail(Quoted() + ": an indexed operand cannot carry a dimension");
        operand.token |= m_RawBits;
        return operand;
    }
};

// ---------------------------------------------------------------------------------------------------------
// Instruction words

// The opcode token and modifiers that the suffixes of one word spell.
struct Word
{
    const Vocabulary::Mnemonic* mnemonic = nullptr;
    std::uint32_t token = 0;
    std::uint32_t instructionModifier = 0;
    std::uint32_t primaryModifier = 0;
    std::uint32_t secondaryModifier = 0;
    // Set by "_icb": the values after the operands are then the buffer's contents, which
    // InstructionItem() moves to primaryLiterals and may read as floats.
    bool bConstantBufferContents = false;
};

class WordBuilder
{
public:
    // `word` must already have its mnemonic, which is dereferenced here, and must outlive the
    // builder, which writes into it through a reference.
    explicit WordBuilder(Word& word) : m_Word(word), m_Opcode(word.mnemonic->opcode) {}

    void Apply(const Suffix& suffix)
    {
        // The opcode's own control form gets the first look at a name, then the general modifiers.
        // Both give false only for a name they do not know; a known name with a bad value fails on
        // the spot.
        if (FormSuffix(suffix) || ModifierSuffix(suffix))
            return;
        Fail(SuffixText(suffix) + " is no suffix of " + std::string(m_Word.mnemonic->text));
    }

private:
    Word& m_Word;
    std::uint32_t m_Opcode;
    std::uint32_t m_Set = 0; // token bits some suffix has set, to refuse a suffix given twice

    void Set(std::uint32_t bits, std::uint32_t value, const Suffix& suffix)
    {
        // Works on bit ranges, not names, so two different suffixes that share bits exclude each
        // other as well. Checking the token itself would not do: a field explicitly set to 0
        // leaves no trace there.
        if ((m_Set & bits) != 0)
            Fail(SuffixText(suffix) + " repeats bits another suffix has set");
        m_Set |= bits;
        m_Word.token |= value;
    }
    // Each sets its bits and gives true, so that a form reads "name matches and its bits are set".
    bool Field(const Suffix& suffix, std::uint32_t shift, std::uint32_t mask)
    {
        Set(mask << shift, FieldOrFail(ArgOrFail(suffix), SuffixText(suffix), mask) << shift, suffix);
        return true;
    }
    bool Flag(const Suffix& suffix, std::uint32_t bit)
    {
        NoArgOrFail(suffix);
        Set(bit, bit, suffix);
        return true;
    }
    bool Named(const Suffix& suffix, std::uint32_t shift, std::uint32_t mask,
               std::optional<std::uint32_t> (*lookup)(std::string_view))
    {
        const std::string_view arg = ArgOrFail(suffix);
        // Takes a name or, for values without one, a plain number: "_access(2)" gives 2 << 26.
        // Only the number is checked against `mask`, so a lookup function must return values that
        // fit the field.
        const std::optional<std::uint32_t> named = lookup(arg);
        const std::uint32_t value = named ? *named : FieldOrFail(arg, SuffixText(suffix), mask);
        Set(mask << shift, value << shift, suffix);
        return true;
    }

    bool FormSuffix(const Suffix& suffix)
    {
        using TextForms::ControlForm;
        // Bits 30 and 31 serve as control bits only where the opcode does not use the standard
        // modifiers; "_ctrl" draws the same line with its 14-bit and 16-bit masks.
        const bool bOwnFlags = !Vocabulary::UsesStandardModifiers(m_Opcode);
        const std::string_view name = suffix.name;
        switch (TextForms::ControlFormOf(m_Opcode))
        {
        case ControlForm::UavAccess:
            // In this form the id takes 10 bits, 16 to 25, and the flags follow from bit 26 up.
            // Widening the id would run into them.
            if (name == "id")
                return Field(suffix, 16, 0x3FF);
            if (name == "cached" || name == "uncached" || name == "indexed" || name == "addr64")
            {
                const std::uint32_t bit = name == "cached"     ? 26
                                          : name == "uncached" ? 27
                                          : name == "indexed"  ? 28
                                                               : 29;
                return Flag(suffix, 1u << bit);
            }
            if (bOwnFlags && (name == "aligned" || name == "arena"))
                return Flag(suffix, name == "aligned" ? 1u << 30 : 1u << 31);
            return false;
        case ControlForm::Id:
            // If the name differs, && skips Field() and the false result passes the suffix on to
            // ModifierSuffix().
            return name == "id" && Field(suffix, 16, 0x3FFF);
        case ControlForm::UavDeclaration:
            if (name == "id")
                return Field(suffix, 16, 0x3FF);
            return name == "access" && Named(suffix, 26, 3, TextForms::AccessOf);
        case ControlForm::Resource:
            if (name == "id")
                return Field(suffix, 16, 0xFF);
            if (name == "type")
                return Named(suffix, 24, 0xF, TextForms::DimensionOf);
            return name == "unnorm" && Flag(suffix, 1u << 31);
        case ControlForm::Sample:
            if (name == "resource")
                return Field(suffix, 16, 0xFF);
            if (name == "sampler")
                return Field(suffix, 24, 0xF);
            if (name == "indexed" || name == "aoffimmi")
                return Flag(suffix, name == "indexed" ? 1u << 28 : 1u << 29);
            return false;
        case ControlForm::RelOp:
            return name == "relop" && Named(suffix, 16, 0x3FFF, TextForms::RelOpOf);
        case ControlForm::Fence:
        {
            const std::pair<std::string_view, std::uint32_t> flags[] = {
                {"threads", 16}, {"lds", 17}, {"memory", 18}, {"gds", 19}};
            for (const auto& [flagName, bit] : flags)
                if (name == flagName)
                    return Flag(suffix, 1u << bit);
            return false;
        }
        case ControlForm::FirstBit:
        {
            // Here the suffix name itself is the value and there is no argument. It claims all 14
            // control bits, so a second such suffix is refused.
            const std::optional<std::uint32_t> form = TextForms::FirstBitOf(name);
            if (!form)
                return false;
            NoArgOrFail(suffix);
            Set(0x3FFFu << 16, *form << 16, suffix);
            return true;
        }
        // These forms have no suffixes of their own. A label's number is already in the token when
        // the builder starts, put there by ReadWord().
        case ControlForm::Plain:
        case ControlForm::Label:
        case ControlForm::Count:
            return false;
        }
        return false;
    }

    bool ModifierSuffix(const Suffix& suffix)
    {
        const std::string_view name = suffix.name;
        const bool bStandard = Vocabulary::UsesStandardModifiers(m_Opcode);
        if (name == "ctrl")
        {
            const std::uint32_t mask = bStandard ? 0x3FFFu : 0xFFFFu;
            // Writes the control bits as a raw number: "_ctrl(3)" adds 0x30000. It passes no bits
            // to Set(), so it stays outside the check for repeats and can be combined with the
            // named suffixes.
            Set(0, FieldOrFail(ArgOrFail(suffix), "_ctrl", mask) << 16, suffix);
            return true;
        }
        // Macro definitions and calls are handled before the bStandard test, because their
        // suffixes go into instructionModifier and do not depend on standard modifiers.
        if (m_Opcode == g_MacroDefinition)
            return MacroDefinitionSuffix(suffix);
        if (m_Opcode == g_MacroCall && name == "out")
        {
            // Bit 16 says that the call has a destination. The low 16 bits stay free for the
            // number of sources, which InstructionItem() adds once it has counted them.
            m_Word.instructionModifier |= FieldOrFail(ArgOrFail(suffix), "_out", 1) << 16;
            return true;
        }
        if (!bStandard)
            return false;
        if (name == "icb" && m_Opcode == g_ConstantBuffer)
        {
            NoArgOrFail(suffix);
            m_Word.bConstantBufferContents = true;
            // Only the flag is set here. The modifier's value is the number of contents, which is
            // not known until InstructionItem() has read them; this is also why "_pri" is refused
            // for a constant buffer.
            Set(OpcodeField::PrimaryModifier, OpcodeField::PrimaryModifier, suffix);
            return true;
        }
        if ((name == "pri" && m_Opcode != g_ConstantBuffer) || name == "sec")
        {
            const std::uint32_t flag =
                name == "pri" ? OpcodeField::PrimaryModifier : OpcodeField::SecondaryModifier;
            // The flag marks the modifier as present, so "_pri(0)" differs from no "_pri" at all.
            Set(flag, flag, suffix);
            (name == "pri" ? m_Word.primaryModifier : m_Word.secondaryModifier) =
                NumberOrFail(ArgOrFail(suffix), SuffixText(suffix));
            return true;
        }
        return false;
    }

    bool MacroDefinitionSuffix(const Suffix& suffix)
    {
        std::uint32_t& modifier = m_Word.instructionModifier;
        if (suffix.name == "outline")
        {
            NoArgOrFail(suffix);
            modifier |= MM::Outline;
        }
        else if (suffix.name == "in")
            modifier |= FieldOrFail(ArgOrFail(suffix), "_in", MM::InputsMask);
        else if (suffix.name == "out")
            modifier |= FieldOrFail(ArgOrFail(suffix), "_out", MM::InputsMask) << MM::OutputsShift;
        else if (suffix.name == "mod")
        {
            // The value is given in place, not shifted: bit 17 is written as "_mod(0x20000)". The
            // lower bits are refused because "_in", "_out" and "_outline" spell them.
            const std::uint32_t rest = NumberOrFail(ArgOrFail(suffix), "_mod");
            if ((rest & ~MM::RestMask) != 0)
                Fail("_mod holds only bits 17 to 31");
            modifier |= rest;
        }
        else
            return false;
        return true;
    }
};

// ---------------------------------------------------------------------------------------------------------
// Lines

std::vector<std::string_view> SplitOperands(std::string_view text)
{
    std::vector<std::string_view> operands;
    text = Trim(text);
    if (text.empty())
        return operands;
    std::size_t start = 0;
    // Runs one step past the last character so that the final operand is stored by the same
    // branch. A trailing comma therefore leaves an empty operand and fails, while an empty text
    // gives no operands at all.
    for (std::size_t i = 0; i <= text.size(); ++i)
    {
        if (i == text.size() || text[i] == ',')
        {
            const std::string_view operand = Trim(text.substr(start, i - start));
            if (operand.empty())
                Fail("an operand is missing between commas");
            operands.push_back(operand);
            start = i + 1;
        }
    }
    return operands;
}

Item HeaderItem(std::string_view word, std::string_view rest)
{
    namespace H = TextSyntax::Header;
    if (!Trim(rest).empty())
        Fail("the header takes no operands");
    // The caller has checked that the word starts with "il_". In "il_cs_2_0" the parts after it
    // are kind "cs", major 2 and minor 0.
    std::size_t pos = 3; // after "il_"
    const auto part = [&]()
    {
        const std::size_t start = pos;
        while (pos < word.size() && word[pos] != '_')
            ++pos;
        const std::string_view text = word.substr(start, pos - start);
        // Steps over the '_' as well, so the next call starts on the next part.
        if (pos < word.size())
            ++pos;
        return text;
    };
    const std::string_view kindText = part();
    std::optional<std::uint32_t> kind = TextForms::ShaderKindOf(kindText);
    // A kind without a name is written as 't' and its number, such as "t12". Names are looked up
    // first, so a name that starts with 't' keeps its meaning.
    if (!kind && kindText.starts_with("t"))
        kind = ParseNumber(kindText.substr(1));
    if (!kind || *kind > 0xFF)
        Fail("'" + std::string(kindText) + "' is no shader kind");
    const std::uint32_t major = FieldOrFail(part(), "a major version", 0xFF);
    // The minor version is read digit by digit instead of with part(), which would swallow the '_'
    // after it. ReadSuffixes() needs that '_' to recognise the first suffix, as in
    // "il_cs_2_0_client(1)".
    std::size_t minorEnd = pos;
    while (minorEnd < word.size() && IsDigit(word[minorEnd]))
        ++minorEnd;
    const std::uint32_t minor = FieldOrFail(word.substr(pos, minorEnd - pos), "a minor version", 0xFF);
    pos = minorEnd;
    Item header;
    header.kind = Item::Kind::Header;
    header.versionToken = minor | major << H::MajorShift | *kind << H::KindShift;
    for (const Suffix& suffix : ReadSuffixes(word, pos, "_"))
    {
        if (suffix.name == "client")
            header.opcodeToken |= FieldOrFail(ArgOrFail(suffix), "_client", H::ClientMask);
        else if (suffix.name == "lang")
            header.opcodeToken |= FieldOrFail(ArgOrFail(suffix), "_lang", 0xFFFFFF) << 8;
        else if (suffix.name == "multipass" || suffix.name == "realtime")
            header.versionToken |= suffix.name == "multipass" ? H::Multipass : H::Realtime;
        else if (suffix.name == "rsv")
            header.versionToken |= FieldOrFail(ArgOrFail(suffix), "_rsv", 0x3F) << H::ReservedShift;
        else
            Fail(SuffixText(suffix) + " is no header suffix");
    }
    if (pos != word.size())
        Fail("'" + std::string(word) + "' is no header");
    return header;
}

Word ReadWord(std::string_view text)
{
    Word word;
    std::size_t length = 0;
    // Matches a mnemonic at the start of the word and reports its length; the suffixes begin right
    // behind it. A mnemonic can bring control bits of its own, which are placed above the 16-bit
    // opcode.
    word.mnemonic = Vocabulary::FindMnemonic(text, length);
    if (word.mnemonic == nullptr)
        Fail("'" + std::string(text) + "' begins with no mnemonic");
    word.token = word.mnemonic->opcode | word.mnemonic->controls << 16;
    std::size_t pos = length;
    if (TextForms::ControlFormOf(word.mnemonic->opcode) == TextForms::ControlForm::Label)
    {
        // The label stands directly behind the mnemonic and before any suffix, and takes the 14
        // control bits from bit 16 up. The size test comes first so that text[pos] is not read
        // past the end.
        const std::size_t close = text.find(')', pos);
        if (pos >= text.size() || text[pos] != '(' || close == std::string_view::npos)
            Fail(std::string(word.mnemonic->text) + " needs its label, as in " +
                 std::string(word.mnemonic->text) + "(1)");
        word.token |= FieldOrFail(text.substr(pos + 1, close - pos - 1), "a label", 0x3FFF) << 16;
        pos = close + 1;
    }
    WordBuilder builder(word);
    for (const Suffix& suffix : ReadSuffixes(text, pos, "_"))
        builder.Apply(suffix);
    if (pos != text.size())
        Fail("'" + std::string(text) + "' is no instruction word");
    return word;
}

Item InstructionItem(std::string_view text, std::string_view rest)
{
    Word word = ReadWord(text);
    Item item;
    item.opcodeToken = word.token;
    item.primaryModifier = word.primaryModifier;
    item.secondaryModifier = word.secondaryModifier;
    const std::uint32_t opcode = item.Opcode();
    if (opcode == g_Comment)
        Fail("comments are written with ';'");
    // Tested on the finished token, since the mnemonic's controls and the suffixes together decide
    // whether it is the extended form.
    if (Vocabulary::IsExtendedForm(item.opcodeToken))
        Fail("'" + std::string(text) + "' spells the extended form of " + std::string(word.mnemonic->text) +
             ", which is not supported");
    std::vector<std::string_view> operands = SplitOperands(rest);
    std::size_t next = 0;
    if (opcode == g_MacroCall)
    {
        // The number of sources of a macro call comes from the text and must be in
        // instructionModifier before CountsOf() is asked, which is given that modifier. With
        // "_out" and three operands it becomes 0x10002: one destination, two sources.
        const std::size_t nDest = (word.instructionModifier >> 16) != 0 ? 1 : 0;
        // The first test keeps the subtraction from wrapping below zero; the second keeps the
        // count out of bit 16, the destination flag.
        if (operands.size() < nDest || operands.size() - nDest > 0xFFFF)
            Fail("mcall with _out needs its destination");
        word.instructionModifier |= static_cast<std::uint32_t>(operands.size() - nDest);
    }
    item.instructionModifier = word.instructionModifier;
    const Vocabulary::OperandCounts counts = Vocabulary::CountsOf(item.opcodeToken, item.instructionModifier);
    const Vocabulary::TrailingTokens trailing = Vocabulary::TrailingOf(opcode);
    const std::size_t nFixed = (counts.bDest ? 1 : 0) + counts.nSources;
    if (operands.size() < nFixed)
        Fail(std::string(word.mnemonic->text) + " needs " + std::to_string(nFixed) + " operands");
    // Operands are taken in text order, the destination first and then the sources, with `next`
    // carrying the position on to the values.
    if (counts.bDest)
        item.dest = OperandParser(operands[next++]).Dest();
    item.bHasDest = counts.bDest;
    for (std::uint32_t i = 0; i < counts.nSources; ++i)
        item.sources.push_back(OperandParser(operands[next++]).Source());
    std::vector<std::uint32_t> values;
    // Whatever follows the fixed operands is a value. Float spellings are accepted only for
    // literals and constant buffer contents; elsewhere "1.0" is an error.
    for (; next < operands.size(); ++next)
        values.push_back(
            NumberOrFail(operands[next], "a value", opcode == g_Literal || word.bConstantBufferContents));
    if (word.bConstantBufferContents)
    {
        item.primaryModifier = static_cast<std::uint32_t>(values.size());
        item.primaryLiterals = std::move(values);
        // A moved-from vector has no specified content. Clearing it makes sure the checks below
        // see no trailing values.
        values.clear();
    }
    if (trailing.kind == Vocabulary::Trailing::ControlsCount)
    {
        // The count is stored in the 14 control bits, so four values add 4 << 16. Those bits must
        // still be zero, or a suffix such as "_ctrl" would be mixed into the count.
        if (values.size() > 0x3FFF || (item.opcodeToken & 0x3FFF0000u) != 0)
            Fail(std::string(word.mnemonic->text) + " takes its count from its values only");
        item.opcodeToken |= static_cast<std::uint32_t>(values.size()) << 16;
    }
    else if (values.size() != trailing.count)
        Fail(std::string(word.mnemonic->text) + " takes " + std::to_string(nFixed) + " operands and " +
             std::to_string(trailing.count) + " values, not " + std::to_string(operands.size()) + " in all");
    item.trailing = std::move(values);
    return item;
}

// The bytes of a comment's text, with "\\", "\xHH" and a final "\!" (no terminating zero) undone.
Item CommentItem(std::string_view text)
{
    std::string bytes;
    bool bNoTerminator = false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const std::string_view rest = text.substr(i);
        // Compares the entire rest, so the mark counts only at the very end. A text that really
        // ends in "\!" is written with a doubled backslash, which is taken as a pair below before
        // the '!' is reached.
        if (rest == "\\!")
        {
            bNoTerminator = true;
            break;
        }
        std::uint32_t value = 0;
        // Both characters after "\x" must be hexadecimal digits, which the end pointer proves. If
        // not, the backslash is kept as ordinary text. The loop's own ++i adds the fourth step to
        // the three below.
        if (rest.starts_with("\\x") && rest.size() >= 4 &&
            std::from_chars(rest.data() + 2, rest.data() + 4, value, 16).ptr == rest.data() + 4)
        {
            bytes += static_cast<char>(value);
            i += 3;
            continue;
        }
        if (rest.starts_with("\\\\"))
            ++i;
        bytes += text[i];
    }
    // With a terminator there is always room for at least one zero byte: 4 bytes need 2 tokens and
    // an empty text 1. Without it the size is only rounded up: 4 bytes need 1 token and an empty
    // text none.
    const std::size_t nTokens = bNoTerminator ? (bytes.size() + 3) / 4 : bytes.size() / 4 + 1;
    bytes.resize(4 * nTokens, '\0');
    Item item;
    item.opcodeToken = g_Comment;
    for (std::size_t t = 0; t < nTokens; ++t)
    {
        std::uint32_t token = 0;
        // The first byte goes into the lowest place, so "abcd" becomes 0x64636261. The cast to
        // unsigned char keeps bytes from 0x80 up from being sign-extended over the others.
        for (int b = 0; b < 4; ++b)
            token |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[4 * t + b])) << (8 * b);
        item.trailing.push_back(token);
    }
    return item;
}

// Where the text is: before the header only macro definitions may stand.
class TextProgram
{
public:
    void Line(std::string_view line)
    {
        // The first ';' starts the comment, and later ones belong to its text. Code is handled
        // before the comment, so the tokens keep the text's order and a comment may share the
        // header's line. A blank line adds nothing.
        const std::size_t semicolon = line.find(';');
        const std::string_view code = Trim(line.substr(0, semicolon));
        if (!code.empty())
            Code(code);
        if (semicolon != std::string_view::npos)
        {
            if (!m_bHeaderSeen && !m_bInLeadingMacro)
                Fail("a comment cannot come before the header line");
            Append(CommentItem(line.substr(semicolon + 1)));
        }
    }

    std::vector<std::uint32_t> Tokens()
    {
        // To be called once, after the last line, as it moves the tokens out. A leading macro that
        // never ends also fails here, because no header is recognised inside it.
        if (!m_bHeaderSeen)
            Fail("the text has no header line (such as il_cs_2_0)");
        return std::move(m_Tokens);
    }

private:
    std::vector<std::uint32_t> m_Tokens;
    bool m_bHeaderSeen = false;
    // True from a macro definition before the header until its end; in between, ordinary
    // instructions and comments are allowed although no header has been seen.
    bool m_bInLeadingMacro = false;

    void Code(std::string_view code)
    {
        // The word ends at the first blank or tab, so a suffix's value in parentheses cannot
        // contain one.
        const std::size_t space = code.find_first_of(" \t");
        const std::string_view word = code.substr(0, space);
        const std::string_view rest =
            space == std::string_view::npos ? std::string_view() : code.substr(space);
        if (!m_bHeaderSeen && !m_bInLeadingMacro && word.starts_with("il_"))
        {
            m_bHeaderSeen = true;
            return Append(HeaderItem(word, rest));
        }
        Item item = InstructionItem(word, rest);
        if (!m_bHeaderSeen && !m_bInLeadingMacro && item.Opcode() != g_MacroDefinition)
            Fail("only macro definitions can come before the header line");
        // Past the check above, the item is either a macro definition, which opens the macro, or a
        // line inside one. Only the macro's end therefore turns the flag off, and another
        // definition or the header may follow.
        if (!m_bHeaderSeen)
            m_bInLeadingMacro = item.Opcode() != g_MacroEnd;
        Append(item);
    }

    void Append(const Item& item) { EncodeItem(item, m_Tokens); }
};
} // namespace

AssembleResult Assemble(std::string_view text)
{
    AssembleResult result;
    // Zeros at the end of the text, such as a C string's terminator, are cut off. One with other
    // text behind it is an error, reported on its own line: the number of '\n' before it plus one.
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
    {
        if (text.find_first_not_of('\0', nul) != std::string_view::npos)
        {
            result.error =
                TextError{static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + nul, '\n') + 1),
                          "the text holds a NUL before its end"};
            return result;
        }
        text = text.substr(0, nul);
    }
    TextProgram program;
    std::uint32_t lineNumber = 0;
    std::size_t start = 0;
    try
    {
        // A text that ends in '\n' does not count an empty extra line, since `start` then equals
        // the size.
        while (start < text.size())
        {
            ++lineNumber;
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            program.Line(line);
            start = end + 1;
        }
        // Still inside the try block, so a missing header is reported like any other error, with
        // the number of the last line read.
        result.tokens = program.Tokens();
    }
    catch (const ParseError& error)
    {
        result.tokens.clear();
        // Line numbers start at 1. An empty text has read no line when the missing header is
        // noticed, so its 0 is raised to 1.
        result.error = TextError{std::max<std::uint32_t>(lineNumber, 1), error.message};
    }
    return result;
}

} // namespace StandIn::Machine
