#include "Machine/Items.h"
#include "Machine/Machine.h"

#include <gtest/gtest.h>

#include <random>

using namespace StandIn::Machine;

namespace
{
// The token format's bit layout, written out by hand here so that the assembler is checked against it.
constexpr std::uint32_t Op(std::uint32_t code, std::uint32_t controls = 0)
{
    return code | controls << 16;
}
constexpr std::uint32_t Reg(std::uint32_t type, std::uint32_t number, std::uint32_t flags = 0)
{
    return number | type << 16 | flags;
}
constexpr std::uint32_t kModifier = 1u << 22;
constexpr std::uint32_t kRegisterRelative = 2u << 23;
constexpr std::uint32_t kImmediate = 1u << 26;
constexpr std::uint32_t kTemp = 4, kConstBuffer = 31, kLiteral = 32, kGenericMemory = 47;
constexpr std::uint32_t Writes(bool x, bool y, bool z, bool w)
{
    return (x ? 1u : 0u) | (y ? 1u : 0u) << 2 | (z ? 1u : 0u) << 4 | (w ? 1u : 0u) << 6;
}
constexpr std::uint32_t Swizzle(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t w)
{
    return x | y << 4 | z << 8 | w << 12;
}
constexpr std::uint32_t kNegateAll = 0x8888;

std::vector<Token> AssembleOrFail(std::string_view text)
{
    AssembleResult result = Assemble(text);
    EXPECT_TRUE(result.ok()) << "line " << result.error->line << ": " << result.error->message;
    return result.tokens;
}
} // namespace

TEST(Assembler, OutputEqualsHandEncodedTokens)
{
    const char* text = "il_cs_2_0\n"
                       "dcl_cb cb1[4]\n"
                       "dcl_literal l0, 1, 2, 0x3F800000, -1\n"
                       "mov r0.xy, cb1[r2.x+3].yxzw\n"
                       "iadd r1, r0.x, l0\n"
                       "uav_raw_store_id(11)_addr64 mem0.x, r1.xy, -r0.w\n"
                       ";hi\n"
                       "call 3\n"
                       "endmain\n"
                       "func 3\n"
                       "ret_dyn\n"
                       "endfunc\n"
                       "end\n";
    const std::vector<Token> expected = {0x00000000,
                                         0x00030200, // compute, version 2.0
                                         Op(118),
                                         Reg(kConstBuffer, 1, kImmediate),
                                         4, // dcl_cb
                                         Op(121),
                                         Reg(kLiteral, 0),
                                         1,
                                         2,
                                         0x3F800000,
                                         0xFFFFFFFF, // dcl_literal
                                         Op(71),
                                         Reg(kTemp, 0, kModifier),
                                         Writes(true, true, false, false), // mov r0.xy,
                                         Reg(kConstBuffer, 1, kModifier | kRegisterRelative | kImmediate),
                                         Swizzle(1, 0, 2, 3),
                                         Reg(kTemp, 2, kModifier),
                                         Swizzle(0, 0, 0, 0),
                                         3, //   cb1[r2.x+3].yxzw
                                         Op(145),
                                         Reg(kTemp, 1),
                                         Reg(kTemp, 0, kModifier),
                                         Swizzle(0, 0, 0, 0),
                                         Reg(kLiteral, 0),
                                         Op(228, 11 | 1u << 13),
                                         Reg(kGenericMemory, 0, kModifier),
                                         Writes(true, false, false, false),
                                         Reg(kTemp, 1, kModifier),
                                         Swizzle(0, 1, 0, 1), // a short swizzle repeats from its start
                                         Reg(kTemp, 0, kModifier),
                                         Swizzle(3, 3, 3, 3) | kNegateAll, // -r0.w
                                         Op(15),
                                         1,
                                         'h' | 'i' << 8, // ;hi
                                         Op(8),
                                         3,
                                         Op(43),
                                         Op(50),
                                         3,
                                         Op(115),
                                         Op(110),
                                         Op(40)};
    EXPECT_EQ(AssembleOrFail(text), expected);
}

TEST(Assembler, LineEndsAndTrailingNulDoNotChangeTheTokens)
{
    const std::string lines[] = {"il_cs_2_0", "mov r0, r1", "; note", "end"};
    std::string lf, crlf;
    for (const std::string& line : lines)
    {
        lf += line + "\n";
        crlf += line + "\r\n";
    }
    const std::vector<Token> reference = AssembleOrFail(lf);
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(AssembleOrFail(crlf), reference);
    EXPECT_EQ(AssembleOrFail(lf.substr(0, lf.size() - 1)), reference) << "no last line feed";
    EXPECT_EQ(AssembleOrFail(lf + std::string(1, '\0')), reference) << "trailing NUL";
    EXPECT_EQ(AssembleOrFail("il_cs_2_0\n\n  mov r0, r1\t\n\n; note\nend"), reference) << "blank lines";
}

TEST(Assembler, ACommentAfterAnInstructionIsAnItemOfItsOwn)
{
    // The text filter joins a comment line to the "func" line before it; the items must stay the same.
    EXPECT_EQ(AssembleOrFail("il_cs_2_0\nfunc 3 ;kernel\nendfunc\nend\n"),
              AssembleOrFail("il_cs_2_0\nfunc 3\n;kernel\nendfunc\nend\n"));
}

TEST(Assembler, BadTextNamesItsLine)
{
    using namespace std::string_view_literals;
    struct Case
    {
        std::string_view text;
        std::uint32_t line;
    };
    const Case cases[] = {
        {"il_cs_2_0\nmov r0\n"sv, 2},                               // too few operands
        {"il_cs_2_0\nmov r0, r1, r2\n"sv, 2},                       // too many
        {"il_cs_2_0\n\nfrobnicate r0, r1\n"sv, 3},                  // no mnemonic
        {"il_cs_2_0\nmov q0, r1\n"sv, 2},                           // no register type
        {"il_cs_2_0\nmov r0.zx, r1\n"sv, 2},                        // mask out of order
        {"il_cs_2_0\nmov r0, r1.xq\n"sv, 2},                        // stray character
        {"il_cs_2_0\nuav_raw_load_id(1024) r0, r1\n"sv, 2},         // id does not fit in 10 bits
        {"il_cs_2_0\nmov_id(3) r0, r1\n"sv, 2},                     // suffix of another form
        {"il_cs_2_0\ncall\n"sv, 2},                                 // call without its function
        {"il_cs_2_0\ndcl_literal l0, 1, 2, 3\n"sv, 2},              // three values
        {"mov r0, r1\nil_cs_2_0\n"sv, 1},                           // instruction before the header
        {"; top\nil_cs_2_0\n"sv, 1},                                // comment before the header
        {"il_xs_2_0\n"sv, 1},                                       // no shader kind
        {"il_cs_2_0\nmov r70000, r1\n"sv, 2},                       // register number too large
        {"il_cs_2_0\nmov r0, r1\0mov r1, r2\n"sv, 2},               // NUL inside the text
        {"mov r0, r1\n"sv, 1},                                      // no header at all
        {"il_cs_2_0\nuav_read_or_id(1)_indexed r0, r1, r2\n"sv, 2}, // spells the extended form
        {"il_cs_2_0\nmcall(1)_out(2) r0, r1\n"sv, 2},               // two destinations
    };
    for (const Case& c : cases)
    {
        const AssembleResult result = Assemble(c.text);
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_TRUE(result.tokens.empty());
        EXPECT_EQ(result.error->line, c.line) << c.text << ": " << result.error->message;
        EXPECT_FALSE(result.error->message.empty());
    }
}

TEST(Disassembler, PrintsOneItemPerLineAndReadsBack)
{
    const char* text = "mdef(2)_outline\n"
                       ";k\n"
                       "mov out0, in0\n"
                       "mend\n"
                       "il_cs_2_0\n"
                       "dcl_num_thread_per_group 64, 1, 1\n"
                       "dcl_typeless_uav_id(12)_access(private) 4, 32\n"
                       "mov r0.x-z1, cb1[r2.x+3].yxzw_abs\n"
                       "ifc_relop(lt) r0.x, l1.y\n"
                       "else\n"
                       "endif\n"
                       "switch r1.x\n"
                       "case -2\n"
                       "break\n"
                       "endswitch\n"
                       "sample_resource(1)_sampler(2) r3, r4\n"
                       "dcl_resource_id(0)_type(2d)_unnorm 0\n"
                       "mcall(2)_out(1) r5, r6\n"
                       "call 3\n"
                       "end\n";
    const std::vector<Token> tokens = AssembleOrFail(text);
    const DisassembleResult disassembly = Disassemble(tokens);
    ASSERT_TRUE(disassembly.ok()) << disassembly.error;
    EXPECT_EQ(disassembly.text, text);
}

TEST(Disassembler, NoCommentReadsAsACall)
{
    const std::vector<Token> tokens =
        AssembleOrFail("il_cs_2_0\n;we call 3 helpers; one function\n;mdef and mend\ncall 3\nend\n");
    const DisassembleResult disassembly = Disassemble(tokens);
    ASSERT_TRUE(disassembly.ok()) << disassembly.error;
    const std::string& text = disassembly.text;
    EXPECT_EQ(text.find("call 3"), text.rfind("call 3")) << text;
    EXPECT_EQ(text.find("func"), std::string::npos) << text;
    EXPECT_EQ(text.find("mdef"), std::string::npos) << text;
    EXPECT_EQ(AssembleOrFail(text), tokens);
}

TEST(Disassembler, CommentLayoutsReadBackExactly)
{
    // Text that fills its tokens, text with extra zero tokens, and an empty comment without tokens.
    const std::vector<Token> streams[] = {
        {0, 0x00030200, Op(15), 1, 'a' | 'b' << 8 | 'c' << 16 | 'd' << 24, Op(40)},
        {0, 0x00030200, Op(15), 3, 'a', 0, 0, Op(40)},
        {0, 0x00030200, Op(15), 0, Op(40)},
        {0, 0x00030200, Op(15), 2, 'a' | '\n' << 8, 0x80u | '\\' << 8, Op(40)},
    };
    for (const std::vector<Token>& tokens : streams)
    {
        const DisassembleResult disassembly = Disassemble(tokens);
        ASSERT_TRUE(disassembly.ok()) << disassembly.error;
        EXPECT_EQ(AssembleOrFail(disassembly.text), tokens) << disassembly.text;
    }
}

TEST(Disassembler, RefusesStreamsThatAreNoProgram)
{
    const std::vector<Token> streams[] = {
        {0},                                                // no version token
        {0, 0x00030200, Op(71), Reg(kTemp, 0)},             // ends inside mov
        {0, 0x00030200, 0},                                 // opcode 0
        {0, 0x00030200, 737},                               // past the last opcode
        {0, 0x00030200, Op(71), Reg(63, 0), Reg(kTemp, 1)}, // register type without a name
        {0, 0x00030200, Op(21)},                            // an opcode no keyword names
        {0, 0x00030200, Op(252, 0x1000), Reg(kTemp, 0), Reg(kTemp, 1), Reg(kTemp, 2)}, // extended form
        {0, 0x00030200, Op(347), 2u << 16, Reg(kTemp, 0)},                             // two destinations
    };
    for (const std::vector<Token>& tokens : streams)
    {
        const DisassembleResult disassembly = Disassemble(tokens);
        EXPECT_FALSE(disassembly.ok()) << disassembly.text;
        EXPECT_TRUE(disassembly.text.empty());
    }
}
