/*
 * Turns a flat stream of 32-bit tokens into items and writes items back as tokens. Decoding takes
 * optional macro definitions first, then the two-token header, then instructions until the stream
 * ends. One reader passes through all steps and remembers any read past the end, so an instruction
 * is read without a check at each token and tested once when complete. On failure the result keeps
 * the items read so far, with an error text and the failing item's index. Encoding emits fields in
 * the order decoding reads them, so a layout change must be made on both sides.
 */
#include "Machine/Items.h"
#include "Machine/Vocabulary.h"

#include <string>

namespace StandIn::Machine
{
namespace
{
constexpr std::uint32_t g_MacroDefinition = 345;
constexpr std::uint32_t g_MacroEnd = 346;
constexpr std::uint32_t g_ConstantBufferDeclaration = 118;
constexpr std::uint32_t g_MacroCall = 347;

// The format has no place for a dimension index once an index register is given.
bool IndexedWithDimension(const Operand& operand)
{
    return operand.HasIndexRegister() && (operand.token & OperandField::Dimension) != 0;
}

// Reads tokens in order and remembers whether it ran out.
class TokenReader
{
public:
    explicit TokenReader(std::span<const std::uint32_t> tokens) : m_Tokens(tokens) {}

    bool AtEnd() const { return m_Position >= m_Tokens.size(); }
    // Yields 0 at the end without marking the stream exhausted, so looking ahead does not cause an
    // error.
    std::uint32_t Peek() const { return AtEnd() ? 0 : m_Tokens[m_Position]; }
    std::uint32_t Next()
    {
        if (AtEnd())
        {
            // The flag is never cleared, so one check after many reads is enough. The zeros handed
            // out meanwhile are placeholders, not stream data.
            m_bExhausted = true;
            return 0;
        }
        return m_Tokens[m_Position++];
    }
    // Differs from AtEnd: a stream consumed to its last token is at its end but not exhausted,
    // which is how a complete final instruction is told from a truncated one.
    bool Exhausted() const { return m_bExhausted; }

private:
    std::span<const std::uint32_t> m_Tokens;
    std::size_t m_Position = 0;
    bool m_bExhausted = false;
};

// Optional tokens are announced by tokens read before them, so the order is fixed; the index token
// must be stored before its own modifier is asked for. Truncation is left to the caller to detect.
Operand ReadOperand(TokenReader& reader)
{
    Operand operand;
    operand.token = reader.Next();
    if (operand.HasModifier())
        operand.modifier = reader.Next();
    if (operand.HasAddressToken())
        operand.addressToken = reader.Next();
    if (operand.HasIndexRegister())
    {
        operand.indexToken = reader.Next();
        if (operand.IndexHasModifier())
            operand.indexModifier = reader.Next();
    }
    if (operand.HasImmediate())
        operand.immediate = reader.Next();
    if ((operand.token & OperandField::Extended) != 0)
        operand.extension = reader.Next();
    return operand;
}

// Mirrors ReadOperand step by step. The same tests decide what is written, so a value in a field
// whose test fails is dropped.
void WriteOperand(const Operand& operand, std::vector<std::uint32_t>& out)
{
    out.push_back(operand.token);
    if (operand.HasModifier())
        out.push_back(operand.modifier);
    if (operand.HasAddressToken())
        out.push_back(operand.addressToken);
    if (operand.HasIndexRegister())
    {
        out.push_back(operand.indexToken);
        if (operand.IndexHasModifier())
            out.push_back(operand.indexModifier);
    }
    if (operand.HasImmediate())
        out.push_back(operand.immediate);
    if ((operand.token & OperandField::Extended) != 0)
        out.push_back(operand.extension);
}

// For a comment this consumes the length token, so it must be called just once per instruction,
// after the operands have been read.
std::uint32_t TrailingCount(const Item& item, TokenReader& reader)
{
    const Vocabulary::TrailingTokens trailing = Vocabulary::TrailingOf(item.Opcode());
    switch (trailing.kind)
    {
    case Vocabulary::Trailing::ControlsCount:
        // The count sits in the opcode token itself: a controls field of 3 means three tokens
        // follow.
        return OpcodeField::Controls(item.opcodeToken);
    case Vocabulary::Trailing::Comment:
        return reader.Next();
    case Vocabulary::Trailing::Fixed:
        break;
    }
    return trailing.count;
}

// One instruction in the layout of the token format; an empty error text means success.
std::string ReadInstruction(TokenReader& reader, Item& item)
{
    item.opcodeToken = reader.Next();
    const std::uint32_t opcode = item.Opcode();
    // This also guards what follows, since no operand layout is known for such a number. A read
    // past the end gives 0 and is reported here as well.
    if (opcode == 0 || opcode >= Vocabulary::g_OpCodeLast)
        return "opcode " + std::to_string(opcode) + " is no opcode";
    if (Vocabulary::IsExtendedForm(item.opcodeToken))
        return "the extended form of opcode " + std::to_string(opcode) + " is not supported";
    if (Vocabulary::HasInstructionModifier(opcode))
        item.instructionModifier = reader.Next();
    // The upper half counts destinations and the lower half sources, and an item has room for one
    // destination. 0x00010002 passes with one destination and two sources; 0x00020001 is refused.
    if (opcode == g_MacroCall && (item.instructionModifier >> 16) > 1)
        return "a macro call names more than one destination";
    if (item.HasPrimaryModifier())
    {
        item.primaryModifier = reader.Next();
        if (opcode == g_ConstantBufferDeclaration)
        {
            // A constant buffer's contents: bounded by what the stream holds, whatever the count says.
            for (std::uint32_t i = 0; i < item.primaryModifier && !reader.Exhausted(); ++i)
                item.primaryLiterals.push_back(reader.Next());
        }
    }
    if (item.HasSecondaryModifier())
        item.secondaryModifier = reader.Next();
    // The whole opcode token is passed, not just the opcode, because its primary modifier flag
    // changes the source count of a constant-buffer declaration.
    const Vocabulary::OperandCounts counts = Vocabulary::CountsOf(item.opcodeToken, item.instructionModifier);
    item.bHasDest = counts.bDest;
    if (counts.bDest)
        item.dest = ReadOperand(reader);
    // A macro call may claim up to 65535 sources; stopping on exhaustion keeps a short stream from
    // filling the list with zero operands.
    for (std::uint32_t i = 0; i < counts.nSources && !reader.Exhausted(); ++i)
        item.sources.push_back(ReadOperand(reader));
    const std::uint32_t nTrailing = TrailingCount(item, reader);
    for (std::uint32_t i = 0; i < nTrailing && !reader.Exhausted(); ++i)
        item.trailing.push_back(reader.Next());
    // Covers the reads above in one place. It precedes the operand checks, so truncation is the
    // error reported.
    if (reader.Exhausted())
        return "the stream ends inside the instruction";
    if (item.bHasDest && IndexedWithDimension(item.dest))
        return "a register-relative destination has its dimension flag set";
    for (const Operand& source : item.sources)
        if (IndexedWithDimension(source))
            return "a register-relative source has its dimension flag set";
    return {};
}

bool Fail(DecodeResult& result, std::string error)
{
    // Items are added only when complete, so the number already stored is the index of the one
    // that failed. Returning false lets callers fail and return in one statement.
    result.failedItem = static_cast<std::uint32_t>(result.items.size());
    result.error = std::move(error);
    return false;
}

bool ReadItem(TokenReader& reader, DecodeResult& result)
{
    Item item;
    std::string error = ReadInstruction(reader, item);
    if (!error.empty())
        return Fail(result, std::move(error));
    result.items.push_back(std::move(item));
    return true;
}

// Macro definitions may come before the header: each is read item by item up to its end.
bool ReadLeadingMacros(TokenReader& reader, DecodeResult& result)
{
    while (!reader.AtEnd() && OpcodeField::Code(reader.Peek()) == g_MacroDefinition)
    {
        do
        {
            // Without this check the next read would yield 0 and the error would blame opcode 0
            // rather than the missing end of the macro.
            if (reader.AtEnd())
                return Fail(result, "the stream ends inside a macro definition");
            if (!ReadItem(reader, result))
                return false;
        } while (result.items.back().Opcode() != g_MacroEnd);
    }
    return true;
}

bool ReadHeader(TokenReader& reader, DecodeResult& result)
{
    Item header;
    // The kind keeps the header's tokens from being taken for an instruction: both modifier tests
    // answer false for it, and encoding stops after the version token.
    header.kind = Item::Kind::Header;
    header.opcodeToken = reader.Next();
    header.versionToken = reader.Next();
    if (reader.Exhausted())
        return Fail(result, "the stream ends before its language and version tokens");
    result.items.push_back(header);
    return true;
}
} // namespace

bool Item::HasPrimaryModifier() const
{
    return kind == Kind::Instruction && Vocabulary::UsesStandardModifiers(Opcode()) &&
           (opcodeToken & OpcodeField::PrimaryModifier) != 0;
}

bool Item::HasSecondaryModifier() const
{
    return kind == Kind::Instruction && Vocabulary::UsesStandardModifiers(Opcode()) &&
           (opcodeToken & OpcodeField::SecondaryModifier) != 0;
}

DecodeResult DecodeTokens(std::span<const std::uint32_t> tokens)
{
    DecodeResult result;
    TokenReader reader(tokens);
    // The short circuit matters: after a failed macro the header must not be read, or it would
    // overwrite the first error.
    if (!ReadLeadingMacros(reader, result) || !ReadHeader(reader, result))
        return result;
    // A stream that stops right after the header is valid and yields no further items.
    while (!reader.AtEnd())
        if (!ReadItem(reader, result))
            return result;
    return result;
}

void EncodeItem(const Item& item, std::vector<std::uint32_t>& out)
{
    out.push_back(item.opcodeToken);
    if (item.kind == Item::Kind::Header)
    {
        out.push_back(item.versionToken);
        return;
    }
    if (Vocabulary::HasInstructionModifier(item.Opcode()))
        out.push_back(item.instructionModifier);
    // The modifier is written as stored, not recomputed from the literals. Whoever edits a
    // constant buffer's contents must keep it equal to their number, or the tokens will decode
    // differently.
    if (item.HasPrimaryModifier())
    {
        out.push_back(item.primaryModifier);
        out.insert(out.end(), item.primaryLiterals.begin(), item.primaryLiterals.end());
    }
    if (item.HasSecondaryModifier())
        out.push_back(item.secondaryModifier);
    if (item.bHasDest)
        WriteOperand(item.dest, out);
    for (const Operand& source : item.sources)
        WriteOperand(source, out);
    // An item does not store a comment's length, so it is taken from the trailing tokens here. For
    // opcodes whose controls give the count, the opcode token must already agree with the list.
    if (Vocabulary::TrailingOf(item.Opcode()).kind == Vocabulary::Trailing::Comment)
        out.push_back(static_cast<std::uint32_t>(item.trailing.size()));
    out.insert(out.end(), item.trailing.begin(), item.trailing.end());
}

} // namespace StandIn::Machine
