/*
 * Checks that CShaderDebuggerInstructionIL takes one instruction at a time from a stream of 32-bit
 * IL tokens, reports its opcode, length and registers, and writes the same tokens back. Items are
 * encoded by hand or put together from the keyword tables; Decode brings them in, Written brings
 * them out, and comparing both ends shows that no token was lost. A failed check in the decoder
 * becomes a log line at the recording host, and the tests compare the text of the checked
 * expression. TakeLines hands over the lines and empties the record, so lines of earlier steps
 * must be taken before the step under test.
 */
#include "ILInstruction.h"
#include "ILKeywords.h"
#include "ILTestHost.h"
#include "ILTestTokens.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

using namespace ILDecodingTest;

namespace
{
// Opcodes by their numbers in the format.
constexpr uint32_t kComment = 15;
constexpr uint32_t kMad = 64;
constexpr uint32_t kMov = 71;
constexpr uint32_t kCall = 8;
constexpr uint32_t kCase = 105;
constexpr uint32_t kDclCb = 118;
constexpr uint32_t kDclLiteral = 121;
constexpr uint32_t kSample = 136;
constexpr uint32_t kSampleInfo = 200;
constexpr uint32_t kDclNumThreadPerGroup = 212;
constexpr uint32_t kUavRawLoad = 225;
constexpr uint32_t kUavCmp = 243;
constexpr uint32_t kMacroDef = 345;
constexpr uint32_t kMacroCall = 347;
constexpr uint32_t kDclTypelessUav = 424;
// Unlike the numbers above it, this one is a register type: it goes into an operand's type field
// and not into an opcode token.
constexpr uint32_t kIndexableTemp = 30;

// What a decoded register must look like. The defaults describe a directly addressed register, so
// that a case names an index or index register only where it has one.
struct ExpectedReg
{
    RegisterType type;
    uint32_t number;
    RegisterMask mask;
    uint32_t index = 0;
    std::optional<Register> indexReg = std::nullopt;
};

void ExpectRegister(const Register& actual, const ExpectedReg& expected, const std::string& where)
{
    EXPECT_EQ(actual.reg.type, expected.type) << where;
    EXPECT_EQ(actual.reg.number, expected.number) << where;
    EXPECT_EQ(actual.reg.index, expected.index) << where;
    EXPECT_EQ(actual.mask, expected.mask) << where;
    // Both sides must agree on whether there is an index register. The assertion leaves this
    // helper on a mismatch, so the dereference below happens only with a pointer and an expected
    // value at hand.
    ASSERT_EQ(actual.reg.pIndexRegister != nullptr, expected.indexReg.has_value()) << where;
    if (expected.indexReg.has_value())
    {
        EXPECT_TRUE(*actual.reg.pIndexRegister == *expected.indexReg) << where;
    }
}

// The tokens an instruction writes, or an empty list when it refuses to write. A decoded item has
// at least its opcode token, so a refusal cannot pass for a round trip. The 64 given to the stream
// does not limit the output: items of 4100 tokens go through here as well.
Tokens Written(const CShaderDebuggerInstructionIL& instruction, IShaderDebugger* pDebugger)
{
    COutputTokenStream<unsigned int> out(pDebugger, 64);
    if (!instruction.WriteInstruction(out))
    {
        return {};
    }
    return Tokens(out.GetStream(), out.GetStream() + out.GetTokensWritten());
}

struct DecodeCase
{
    std::string name;
    Tokens tokens;
    // Empty in two situations: the item has no destination at all, or it has one that cannot be
    // expressed as a Register, such as r1 with relative addressing.
    std::optional<ExpectedReg> dest; // the destination when it decodes
    std::vector<ExpectedReg> sources;
};

// An operand without a modifier token stands for all four components, so this is the mask most
// cases expect.
const RegisterMask kAll = COMP_All;

// Items that between them use the optional parts of the format: modifiers, index operands,
// extended tokens, and literals or counts after the opcode. Three tests share the list, one item
// at a time, joined into a program, and cut at every token, so a case added here is covered by all
// three. The items must decode, even where a destination is expected to be missing.
std::vector<DecodeCase> HandEncodedCases()
{
    const uint32_t r1Masked = Operand({.number = 1, .modifier = true});
    // A source's mask is the set of components its swizzle reads, so .yyyy gives COMP_y alone. The
    // internal temporary 0xFFFE comes back as 4294967294, which is -2 widened from 16 to 32 bits.
    // For mov the two modifier flags announce one extra token each, while for uav_raw_load,
    // dcl_typeless_uav and mdef the same bits are controls and no token follows for them. A macro
    // call's count token has the destinations in its upper half and the sources in its lower half.
    return {
        {"mov r1.x_z_, r2.yyyy",
         {OpCode(kMov), r1Masked, DstMod(1, 0, 1, 0), Operand({.number = 2, .modifier = true}),
          SrcMod(1, 1, 1, 1)},
         ExpectedReg{RT_Temp, 1, COMP_x | COMP_z},
         {{RT_Temp, 2, COMP_y}}},
        {"mad r0, r1, r2, r3",
         {OpCode(kMad), Reg(kTemp, 0), Reg(kTemp, 1), Reg(kTemp, 2), Reg(kTemp, 3)},
         ExpectedReg{RT_Temp, 0, kAll},
         {{RT_Temp, 1, kAll}, {RT_Temp, 2, kAll}, {RT_Temp, 3, kAll}}},
        {"mov r0, cb0[5] (a source's index is not decoded)",
         {OpCode(kMov), Reg(kTemp, 0), Operand({.number = 0, .type = kConstBuff, .dimension = true}), 5},
         ExpectedReg{RT_Temp, 0, kAll},
         {{RT_CONST_BUFF, 0, kAll}}},
        {"mov of an internal temporary",
         {OpCode(kMov), Operand({.number = 0xFFFE, .internalTemp = true}), Reg(kAbsThreadId, 0)},
         ExpectedReg{RT_Temp, 4294967294u, kAll},
         {{RT_ThreadID, 0, kAll}}},
        {"dcl_literal l5, 1, 2, 3, 4",
         {OpCode(kDclLiteral), Reg(kLiteral, 5), 1, 2, 3, 4},
         std::nullopt,
         {{RT_LITERAL, 5, kAll}}},
        {"comment of three tokens", {OpCode(kComment), 3, 0x6C6C6548, 0x0000006F, 0}, std::nullopt, {}},
        {"dcl_cb with its contents as literals",
         {OpCode(kDclCb, 0, true), 4, 10, 11, 12, 13},
         std::nullopt,
         {}},
        {"dcl_cb cb0[3]",
         {OpCode(kDclCb), Operand({.number = 0, .type = kConstBuff, .dimension = true}), 3},
         std::nullopt,
         {{RT_CONST_BUFF, 0, kAll}}},
        {"mov with a secondary modifier",
         {OpCode(kMov, 0, false, true), 0x5, Reg(kTemp, 4), Reg(kTemp, 5)},
         ExpectedReg{RT_Temp, 4, kAll},
         {{RT_Temp, 5, kAll}}},
        {"mov with both modifiers",
         {OpCode(kMov, 0, true, true), 0x1, 0x2, Reg(kTemp, 4), Reg(kInput, 5)},
         ExpectedReg{RT_Temp, 4, kAll},
         {{RT_Input, 5, kAll}}},
        {"uav_raw_load: its modifier flags are controls",
         {OpCode(kUavRawLoad, 3, true, true), Reg(kTemp, 6), Reg(kTemp, 7)},
         ExpectedReg{RT_Temp, 6, kAll},
         {{RT_Temp, 7, kAll}}},
        {"dcl_typeless_uav with its two tokens",
         {OpCode(kDclTypelessUav, 1, true, true), 4, 8},
         std::nullopt,
         {}},
        {"dcl_num_thread_per_group 64, 1, 1", {OpCode(kDclNumThreadPerGroup, 3), 64, 1, 1}, std::nullopt, {}},
        {"call 5", {OpCode(kCall), 5}, std::nullopt, {}},
        {"case 7", {OpCode(kCase), 7}, std::nullopt, {}},
        {"sample: destination and one source",
         {OpCode(kSample, 0x0102), Reg(kTemp, 1), Reg(kTemp, 2)},
         ExpectedReg{RT_Temp, 1, kAll},
         {{RT_Temp, 2, kAll}}},
        {"mcall with one destination and eight sources",
         {OpCode(kMacroCall), (1u << 16) | 8u, Reg(kTemp, 100), Reg(kTemp, 0), Reg(kTemp, 1), Reg(kTemp, 2),
          Reg(kTemp, 3), Reg(kTemp, 4), Reg(kTemp, 5), Reg(kTemp, 6), Reg(kTemp, 7)},
         ExpectedReg{RT_Temp, 100, kAll},
         {{RT_Temp, 0, kAll},
          {RT_Temp, 1, kAll},
          {RT_Temp, 2, kAll},
          {RT_Temp, 3, kAll},
          {RT_Temp, 4, kAll},
          {RT_Temp, 5, kAll},
          {RT_Temp, 6, kAll},
          {RT_Temp, 7, kAll}}},
        {"mdef: its modifier flags are controls",
         {OpCode(kMacroDef, 2, true, true), 0x00030001},
         std::nullopt,
         {}},
        {"mov x3[r7.z + 9], r1",
         {OpCode(kMov),
          Operand({.number = 3, .type = kIndexableTemp, .addressing = kRegRelative, .immediate = true}),
          Operand({.number = 7, .modifier = true}), SrcMod(2, 2, 2, 2), 9, Reg(kTemp, 1)},
         ExpectedReg{RT_IndexableTemp, 3, kAll, 9, Register(RegisterID(RT_Temp, 7, 0), COMP_z)},
         {{RT_Temp, 1, kAll}}},
        {"mov o[r2.x], r1: the output's number is -1",
         {OpCode(kMov), Operand({.number = 0, .type = kOutput, .addressing = kRegRelative}),
          Operand({.number = 2, .modifier = true}), SrcMod(0, 0, 0, 0), Reg(kTemp, 1)},
         ExpectedReg{RT_Output, 0xFFFFFFFFu, kAll, 0, Register(RegisterID(RT_Temp, 2, 0), COMP_x)},
         {{RT_Temp, 1, kAll}}},
        {"mov r1[relative], r2: the destination does not decode",
         {OpCode(kMov), Operand({.number = 1, .addressing = kRelative}), 0x00010000, Reg(kTemp, 2)},
         std::nullopt,
         {{RT_Temp, 2, kAll}}},
        {"mov with a dimension token before the immediate index",
         {OpCode(kMov), Operand({.number = 1, .type = kConstBuff, .dimension = true, .immediate = true}), 77,
          9, Reg(kTemp, 2)},
         ExpectedReg{RT_CONST_BUFF, 1, kAll, 9},
         {{RT_Temp, 2, kAll}}},
        {"mov with extended operands",
         {OpCode(kMov), Operand({.number = 1, .extended = true}), 0xABCD,
          Operand({.number = 2, .modifier = true, .extended = true}), SrcMod(3, 3, 3, 3), 0xDCBA},
         ExpectedReg{RT_Temp, 1, kAll},
         {{RT_Temp, 2, COMP_w}}},
        {"mov into a register type without a framework type",
         {OpCode(kMov), Reg(kVPrim, 0), Reg(kTemp, 2)},
         std::nullopt,
         {{RT_Temp, 2, kAll}}},
    };
}

class ILInstructionTest : public ::testing::Test
{
protected:
    // The test framework builds a new fixture for every test, so log lines do not carry over from
    // one test to the next.
    CLogRecordingHost m_host;

    // Decodes one item from exactly these tokens (a copy of their own size, so that the sanitizers see any
    // read beyond them).
    bool Decode(const Tokens& tokens, CShaderDebuggerInstructionIL& instruction)
    {
        // This copy and the stream are gone when Decode returns, while the tests go on to read
        // tokens from the instruction. That works because the instruction keeps tokens of its own.
        const std::vector<unsigned int> exact(tokens.begin(), tokens.end());
        CInputTokenStream<unsigned int> stream(&m_host, exact.data(), exact.size());
        return instruction.ReadInstruction(stream);
    }
};
} // namespace

TEST_F(ILInstructionTest, HandEncodedInstructionsDecodeToTheirLengthAndRegisters)
{
    for (const DecodeCase& c : HandEncodedCases())
    {
        CShaderDebuggerInstructionIL instruction(&m_host);
        ASSERT_TRUE(Decode(c.tokens, instruction)) << c.name;
        // The length counts every token of the item: opcode, modifiers, operands with their extra
        // tokens, and trailing values. If it were off by one, the next item in a program would be
        // read from the wrong place.
        EXPECT_EQ(instruction.GetLength(), c.tokens.size()) << c.name;
        // The opcode is the low half of the first token; the upper half holds controls and flags,
        // such as the 0x0102 of the sample case.
        EXPECT_EQ(instruction.GetOpCode(), ILOpCode(c.tokens[0] & 0xFFFF)) << c.name;
        m_host.TakeLines();

        // This asks whether a destination can be expressed, not whether the tokens contain one:
        // the case with a relative r1 has a destination operand and still expects false.
        EXPECT_EQ(instruction.HasDestReg(), c.dest.has_value()) << c.name;
        Register dest;
        if (c.dest.has_value())
        {
            ASSERT_TRUE(instruction.GetDestRegister(dest)) << c.name;
            ExpectRegister(dest, *c.dest, c.name + ": destination");
        }
        ASSERT_EQ(instruction.GetSrcRegCount(), c.sources.size()) << c.name;
        for (uint32_t i = 0; i < c.sources.size(); ++i)
        {
            ExpectRegister(instruction.GetSrcRegister(i), c.sources[i],
                           c.name + ": source " + std::to_string(i));
        }
        // Writing back also covers tokens that the register checks cannot see, such as the 5 of
        // cb0[5], modifier tokens and comment text.
        EXPECT_EQ(Written(instruction, &m_host), c.tokens) << c.name;
    }
}

// Nothing separates the items in the stream, so a wrong length would shift everything after it.
// One instruction object reads the whole program, which also shows that each read replaces the
// item before it.
TEST_F(ILInstructionTest, AProgramOfHandEncodedInstructionsDecodesOneAfterAnother)
{
    std::vector<Tokens> parts;
    for (const DecodeCase& c : HandEncodedCases())
    {
        parts.push_back(c.tokens);
    }
    const Tokens program = ConcatAll(parts);
    CInputTokenStream<unsigned int> stream(&m_host, program.data(), program.size());
    COutputTokenStream<unsigned int> out(&m_host, 64);
    CShaderDebuggerInstructionIL instruction(&m_host);
    size_t nDecoded = 0;
    while (instruction.ReadInstruction(stream))
    {
        // This must stop at the first mismatch: after it, the remaining items would be compared
        // with the wrong parts.
        ASSERT_EQ(instruction.GetLength(), parts[nDecoded].size()) << nDecoded;
        ASSERT_TRUE(instruction.WriteInstruction(out));
        ++nDecoded;
    }
    EXPECT_EQ(nDecoded, parts.size());
    EXPECT_EQ(Tokens(out.GetStream(), out.GetStream() + out.GetTokensWritten()), program);
    // The read that found the end of the stream has emptied the item; the last instruction is no
    // longer in it.
    EXPECT_EQ(instruction.GetLength(), 0u);
}

TEST_F(ILInstructionTest, AStreamCutAtAnyTokenFailsCleanly)
{
    // boundaries[i] is the number of tokens in the first i items. The first two items have 5
    // tokens each, so the list begins 0, 5, 10.
    std::vector<size_t> boundaries = {0};
    std::vector<Tokens> parts;
    for (const DecodeCase& c : HandEncodedCases())
    {
        parts.push_back(c.tokens);
        boundaries.push_back(boundaries.back() + c.tokens.size());
    }
    const Tokens program = ConcatAll(parts);
    // The full length is left out. That keeps the search for nWhole below inside the array,
    // because the last boundary is larger than any cut.
    for (size_t nCut = 1; nCut < program.size(); ++nCut)
    {
        const Tokens cut(program.data(), program.data() + nCut);
        const std::vector<unsigned int> exact(cut.begin(), cut.end());
        CInputTokenStream<unsigned int> stream(&m_host, exact.data(), exact.size());
        CShaderDebuggerInstructionIL instruction(&m_host);
        size_t nDecoded = 0;
        while (instruction.ReadInstruction(stream))
        {
            ++nDecoded;
        }
        size_t nWhole = 0;
        // Counts the items that fit completely before the cut. A cut after 7 tokens gives 1 and
        // lies inside the second item, as 5 is not 7; a cut after 10 gives 2 and lies exactly on a
        // boundary.
        while (boundaries[nWhole + 1] <= nCut)
        {
            ++nWhole;
        }
        const bool bAtBoundary = boundaries[nWhole] == nCut;
        EXPECT_EQ(nDecoded, nWhole) << "cut after " << nCut << " tokens";
        // A failed read leaves an empty item, not the part it had read so far: length 0, unknown
        // opcode, and a refusal to write.
        EXPECT_EQ(instruction.GetLength(), 0u) << nCut;
        EXPECT_EQ(instruction.GetOpCode(), IL_OP_UNKNOWN) << nCut;
        EXPECT_FALSE(
            instruction.WriteInstruction(*std::make_unique<COutputTokenStream<unsigned int>>(&m_host, 64)))
            << nCut;
        const std::vector<std::string> lines = m_host.TakeLines();
        // A cut between instructions is the plain end of the program; inside one it is reported.
        EXPECT_EQ(lines.empty(), bAtBoundary) << nCut;
        if (!bAtBoundary && !lines.empty())
        {
            // Searching backwards from position 0 can match at the start only, so this is a prefix
            // test. The rest of the expression depends on which token was missing and is left
            // open.
            EXPECT_EQ(lines.back().rfind("Assert:   stream.ReadToken(", 0), 0u)
                << nCut << ": " << lines.back();
        }
    }
}

// Each item announces more tokens than the stream holds, so the decoder has to stop at the first
// read that fails, whatever the count says. For the comment, 0xFFFFFFFF text tokens plus the two
// in front of them would wrap to 1 in 32 bits, so a length computed ahead of the reads could look
// small.
TEST_F(ILInstructionTest, CountsInTheStreamAreNotTrusted)
{
    struct Case
    {
        std::string name;
        Tokens tokens;
        std::string check;
    };
    const Case cases[] = {
        {"comment longer than the stream",
         {OpCode(kComment), 0xFFFFFFFFu, 1, 2},
         "stream.ReadToken(tokens[m_nLength])"},
        {"dcl_cb with more literals than the stream",
         {OpCode(kDclCb, 0, true), 0xFFFFFFFFu, 1},
         "stream.ReadToken(tokens[nOpcodeTokenLen])"},
        {"thread-group declaration with the largest count",
         {OpCode(kDclNumThreadPerGroup, 0x3FFF), 64, 1},
         "stream.ReadToken(tokens[m_nLength])"},
        {"macro call with 65535 sources",
         {OpCode(kMacroCall), 0xFFFFu, Reg(kTemp, 0), Reg(kTemp, 1)},
         "stream.ReadToken(tokens[nSrcRegOffset])"},
    };
    for (const Case& c : cases)
    {
        CShaderDebuggerInstructionIL instruction(&m_host);
        EXPECT_FALSE(Decode(c.tokens, instruction)) << c.name;
        EXPECT_EQ(instruction.GetLength(), 0u) << c.name;
        // Exactly one line is expected, which shows that the decoder gives up at the first failed
        // read. The line quotes the checked expression, so rewording that expression in the
        // decoder means changing it here too.
        EXPECT_EQ(m_host.TakeLines(), std::vector<std::string>{AssertLine(c.check)}) << c.name;
    }
}

// All the tokens are present here; it is the form of the item that is refused. Opcodes 0, 737 and
// 65535 have no known meaning to the decoder, a control bit (4096 for sample and uav_cmp, 1024 for
// sampleinfo) selects the _ext form, a macro call may have one destination at most, and
// register-relative operands may not have a dimension as well.
TEST_F(ILInstructionTest, ItemsTheDecoderCannotTakeApartAreRefusedAndLogged)
{
    struct Case
    {
        std::string name;
        Tokens tokens;
        std::string check;
    };
    const Case cases[] = {
        {"opcode 0", {OpCode(0), Reg(kTemp, 0)}, "m_OpCode != IL_OP_UNKNOWN"},
        {"opcode 737", {OpCode(737), Reg(kTemp, 0)}, "m_OpCode != IL_OP_UNKNOWN"},
        {"opcode 65535", {0xFFFFu}, "m_OpCode != IL_OP_UNKNOWN"},
        {"sample in its _ext form",
         {OpCode(kSample, 4096), Reg(kTemp, 0), Reg(kTemp, 1), Reg(kTemp, 2), Reg(kTemp, 3)},
         "!ILShaderUtils::IsExtendedForm(opToken)"},
        {"sampleinfo in its _ext form",
         {OpCode(kSampleInfo, 1024), Reg(kTemp, 0), Reg(kTemp, 1), Reg(kTemp, 2)},
         "!ILShaderUtils::IsExtendedForm(opToken)"},
        {"uav_cmp in its _ext form",
         {OpCode(kUavCmp, 4096), Reg(kTemp, 0), Reg(kTemp, 1), Reg(kTemp, 2), Reg(kTemp, 3)},
         "!ILShaderUtils::IsExtendedForm(opToken)"},
        {"macro call with two destinations",
         {OpCode(kMacroCall), (2u << 16) | 1u, Reg(kTemp, 0), Reg(kTemp, 1), Reg(kTemp, 2)},
         "ILShaderUtils::GetMacroCallDestCount(instMod) <= 1"},
        {"register-relative destination with a dimension",
         {OpCode(kMov), Operand({.number = 1, .addressing = kRegRelative, .dimension = true}), Reg(kTemp, 2),
          Reg(kTemp, 3)},
         "dst->bits.dimension == 0"},
        {"register-relative source with a dimension",
         {OpCode(kMov), Reg(kTemp, 1), Operand({.number = 1, .addressing = kRegRelative, .dimension = true}),
          Reg(kTemp, 2)},
         "src->bits.dimension == 0"},
    };
    for (const Case& c : cases)
    {
        CShaderDebuggerInstructionIL instruction(&m_host);
        EXPECT_FALSE(Decode(c.tokens, instruction)) << c.name;
        EXPECT_EQ(instruction.GetLength(), 0u) << c.name;
        EXPECT_EQ(instruction.GetOpCode(), IL_OP_UNKNOWN) << c.name;
        EXPECT_EQ(m_host.TakeLines(), std::vector<std::string>{AssertLine(c.check)}) << c.name;
    }

    // The plain instruction after a refused one decodes.
    CShaderDebuggerInstructionIL instruction(&m_host);
    // The same object is used for both items, so anything the refused one left behind would show
    // in the second, whose length must be its own three tokens.
    EXPECT_FALSE(Decode({OpCode(0)}, instruction));
    EXPECT_TRUE(Decode({OpCode(kSample), Reg(kTemp, 0), Reg(kTemp, 1)}, instruction));
    EXPECT_EQ(instruction.GetLength(), 3u);
}

TEST_F(ILInstructionTest, AnEmptyStreamEndsTheProgramSilently)
{
    // The array has one element because C++ has no empty arrays; the count of 0 passed to the
    // stream is what makes it empty.
    const unsigned int none[1] = {0};
    CInputTokenStream<unsigned int> stream(&m_host, none, 0);
    m_host.TakeLines(); // the stream's own report of its empty array
    CShaderDebuggerInstructionIL instruction(&m_host);
    EXPECT_FALSE(instruction.ReadInstruction(stream));
    EXPECT_EQ(instruction.GetLength(), 0u);
    // Other lines may appear, but none from the instruction's own checks: running out of tokens
    // before an item begins is the normal end of a program, not an error.
    for (const std::string& line : m_host.TakeLines())
    {
        EXPECT_EQ(line.find("ReadInstruction"), std::string::npos) << line;
        EXPECT_EQ(line.find("m_OpCode"), std::string::npos) << line;
    }
}

TEST_F(ILInstructionTest, AccessorsRefuseWhatTheItemDoesNotHold)
{
    CShaderDebuggerInstructionIL instruction(&m_host);
    ASSERT_TRUE(Decode({OpCode(kMov), Reg(kTemp, 1), Reg(kTemp, 2)}, instruction));
    // The item has tokens 0 to 2, so index 3 is the first one outside and reads as 0.
    EXPECT_EQ(instruction.GetToken(3), 0u);
    EXPECT_EQ(instruction.GetToken(2), Reg(kTemp, 2));
    EXPECT_EQ(instruction.GetInstructionModifier(), 0u);

    // Filled with a register that differs from g_Reg_NULL, so that the refusal is seen to
    // overwrite it. The mov has one source, which makes index 1 the first invalid one.
    Register reg = Register(RegisterID(RT_Temp, 9, 9), COMP_x);
    EXPECT_FALSE(instruction.GetSrcRegister(1, reg));
    EXPECT_TRUE(reg == g_Reg_NULL);
    EXPECT_EQ(m_host.TakeLines(), std::vector<std::string>{AssertLine("nSrcReg < GetSrcRegCount()")});
    // The form that returns the register calls the one with an output parameter and checks its
    // result, so the same mistake is logged twice, the inner check first.
    EXPECT_TRUE(instruction.GetSrcRegister(1) == g_Reg_NULL);
    EXPECT_EQ(m_host.TakeLines(), (std::vector<std::string>{AssertLine("nSrcReg < GetSrcRegCount()"),
                                                            AssertLine("GetSrcRegister(nSrcReg, reg)")}));
    // The first six slots exist for every item: an unused one holds 0, which no source can have. Beyond
    // them there is no slot, and a write there changes nothing.
    EXPECT_EQ(instruction.SrcRegTokenOffset(0), 2u);
    EXPECT_EQ(instruction.SrcRegTokenOffset(5), 0u);
    EXPECT_TRUE(m_host.TakeLines().empty());
    // The accessor returns a reference, and past the last slot that reference leads to a
    // substitute. The 1 written here must be gone at the next access, which gives 0xFFFFFFFF
    // again. This write and the two reads after it account for the three log lines.
    instruction.SrcRegTokenOffset(6) = 1;
    EXPECT_EQ(instruction.SrcRegTokenOffset(6), 0xFFFFFFFFu);
    EXPECT_EQ(std::as_const(instruction).SrcRegTokenOffset(6), 0xFFFFFFFFu);
    EXPECT_EQ(m_host.TakeLines(),
              std::vector<std::string>(
                  3, AssertLine("(MAX_BASE_SRC_REG_COUNT + m_nExtendedSrcRegTokenOffsetsCount) > ind")));
    EXPECT_TRUE(Written(instruction, &m_host) == (Tokens{OpCode(kMov), Reg(kTemp, 1), Reg(kTemp, 2)}));

    IL token = 0;
    Tokens handedOut;
    // ReadToken hands out the tokens through a cursor kept in the item. The call after the last
    // token returns false and logs once, which ends the loop and explains the single line below.
    while (instruction.ReadToken(token))
    {
        handedOut.push_back(token);
    }
    EXPECT_EQ(handedOut, (Tokens{OpCode(kMov), Reg(kTemp, 1), Reg(kTemp, 2)}));
    EXPECT_EQ(m_host.TakeLines(), std::vector<std::string>{AssertLine("m_nReadTokens < m_nLength")});

    CShaderDebuggerInstructionIL call(&m_host);
    // The 5 after a call is a plain value and not an operand, so the item has neither a
    // destination nor a type for one. IL_REGTYPE_LAST and RT_Unknown are the answers that stand
    // for "none".
    ASSERT_TRUE(Decode({OpCode(kCall), 5}, call));
    EXPECT_FALSE(call.HasDestReg());
    EXPECT_EQ(call.GetDestRegType(), IL_REGTYPE_LAST);
    EXPECT_EQ(m_host.TakeLines(), std::vector<std::string>{AssertLine("m_nDestRegTokenOffset")});
    EXPECT_EQ(call.GetDestRegister().reg.type, RT_Unknown);
    EXPECT_EQ(m_host.TakeLines(), std::vector<std::string>{AssertLine("GetDestRegister(reg)")});
}

// Decoding needs only the number of tokens an operand takes, while GetDestRegister has to express
// it as a Register. These items therefore decode, and fail when the destination is asked for.
TEST_F(ILInstructionTest, DestinationsTheFrameworkCannotExpressAreReported)
{
    CShaderDebuggerInstructionIL relative(&m_host);
    ASSERT_TRUE(
        Decode({OpCode(kMov), Operand({.number = 1, .addressing = kRelative}), 0, Reg(kTemp, 2)}, relative));
    Register reg;
    EXPECT_FALSE(relative.GetDestRegister(reg));
    EXPECT_EQ(m_host.TakeLines(),
              std::vector<std::string>{AssertLine("dst->bits.relative_address == IL_ADDR_ABSOLUTE || "
                                                  "dst->bits.relative_address == IL_ADDR_REG_RELATIVE")});
    // The type can still be read from the operand token, although the register as a whole cannot
    // be expressed.
    EXPECT_EQ(relative.GetDestRegType(), IL_REGTYPE_TEMP);

    struct IndexCase
    {
        std::string name;
        Tokens index;
        std::string check;
    };
    // An index register must name a single component through its modifier, be addressed directly
    // without an immediate, and have a type that maps to a RegisterType. Each case breaks one of
    // these rules and expects the check for that rule.
    const IndexCase cases[] = {
        {"index register without a modifier", {Reg(kTemp, 7)}, "Modifier not present"},
        {"index register with an immediate",
         {Operand({.number = 7, .modifier = true, .immediate = true}), SrcMod(0, 0, 0, 0)},
         "indexSrc->bits.relative_address == IL_ADDR_ABSOLUTE && indexSrc->bits.immediate_present == 0"},
        {"index register of an unmapped type",
         {Operand({.number = 7, .type = kVPrim, .modifier = true}), SrcMod(0, 0, 0, 0)},
         "indexRegType != RT_Unknown"},
    };
    for (const IndexCase& c : cases)
    {
        CShaderDebuggerInstructionIL instruction(&m_host);
        // The index operand stands directly after the destination it belongs to and before the
        // source, giving x3[index] as the destination.
        const Tokens tokens = Concat(
            {{OpCode(kMov), Operand({.number = 3, .type = kIndexableTemp, .addressing = kRegRelative})},
             c.index,
             {Reg(kTemp, 1)}});
        ASSERT_TRUE(Decode(tokens, instruction)) << c.name;
        // Drops whatever decoding logged, so that the comparison below sees the lines of
        // GetDestRegister alone.
        m_host.TakeLines();
        EXPECT_FALSE(instruction.GetDestRegister(reg)) << c.name;
        std::vector<std::string> lines = m_host.TakeLines();
        EXPECT_EQ(lines, std::vector<std::string>{AssertLine(c.check)}) << c.name;
        EXPECT_FALSE(instruction.HasDestReg()) << c.name;
    }
}

namespace
{
// A macro call with one destination and `nSources` sources r0, r1, ...: its sources 6 onward have their
// offsets in the extended array.
Tokens MacroCall(uint32_t nSources)
{
    // Three tokens come before the sources, so source i is token 3 + i. The count sits in the low
    // 16 bits next to the destination count, so nSources must stay below 65536. r100 keeps the
    // destination apart from the sources.
    Tokens tokens = {OpCode(kMacroCall), (1u << 16) | nSources, Reg(kTemp, 100)};
    for (uint32_t i = 0; i < nSources; ++i)
    {
        tokens.push_back(Reg(kTemp, i));
    }
    return tokens;
}
} // namespace

// An item owns two arrays, its tokens and the offsets of sources beyond the sixth. Copies and
// assignments must duplicate both, and must survive the original being decoded again.
TEST_F(ILInstructionTest, CopiesOwnTheirTokensAndAssignmentKeepsItsDebugger)
{
    const Tokens mcall = MacroCall(8);
    CShaderDebuggerInstructionIL original(&m_host);
    ASSERT_TRUE(Decode(mcall, original));
    IL token = 0;
    // Two reads move the cursor to token 2. Both copies are expected to continue from there, with
    // the destination operand.
    ASSERT_TRUE(original.ReadToken(token));
    ASSERT_TRUE(original.ReadToken(token));
    CShaderDebuggerInstructionIL copy(original);

    // The target holds an item with extended offsets of its own, which the assignment replaces.
    CLogRecordingHost otherHost;
    CShaderDebuggerInstructionIL assigned(&otherHost);
    // Seven sources need one extended offset and the assigned item needs two, so keeping the
    // target's old array would leave no room for source 7.
    ASSERT_TRUE(Decode(MacroCall(7), assigned));
    assigned = original;
    // Decoding again releases the original's arrays: the copies must not share them.
    ASSERT_TRUE(Decode({OpCode(kMov), Reg(kTemp, 1), Reg(kTemp, 2)}, original));

    for (CShaderDebuggerInstructionIL* pKept : {&copy, &assigned})
    {
        EXPECT_EQ(pKept->GetOpCode(), IL_OP_MACROCALL);
        EXPECT_EQ(pKept->GetLength(), mcall.size());
        EXPECT_EQ(pKept->GetSrcRegister(7).reg.number, 7u);
        // Offsets 8, 9 and 10 are 3 + 5, 3 + 6 and 3 + 7. The first is in a base slot and the
        // other two are in the extended array, so both storages are checked.
        EXPECT_EQ(pKept->SrcRegTokenOffset(5), 8u);
        EXPECT_EQ(pKept->SrcRegTokenOffset(6), 9u);
        EXPECT_EQ(pKept->SrcRegTokenOffset(7), 10u);
        EXPECT_EQ(Written(*pKept, &m_host), mcall);
        // The read cursor is copied too.
        ASSERT_TRUE(pKept->ReadToken(token));
        EXPECT_EQ(token, mcall[2]);
    }
    m_host.TakeLines();
    otherHost.TakeLines();

    // Assignment keeps the target's debugger: the check of a source beyond the item goes to its host.
    assigned.GetSrcRegister(8);
    EXPECT_TRUE(m_host.TakeLines().empty());
    EXPECT_FALSE(otherHost.TakeLines().empty());

    // Assignment to itself: releasing the target's arrays before copying from the source would
    // destroy the very tokens to be copied.
    const CShaderDebuggerInstructionIL& alias = assigned;
    assigned = alias;
    EXPECT_EQ(Written(assigned, &m_host), mcall);
    EXPECT_EQ(assigned.SrcRegTokenOffset(7), 10u);

    // An empty item assigned over a full one leaves it empty, without the extended offsets.
    assigned = CShaderDebuggerInstructionIL(&m_host);
    EXPECT_EQ(assigned.GetOpCode(), IL_OP_UNKNOWN);
    EXPECT_EQ(assigned.GetLength(), 0u);
    EXPECT_EQ(Written(assigned, &m_host), Tokens{});
    // Takes the lines that came before, so that the comparison below holds the slot check alone.
    otherHost.TakeLines();
    EXPECT_EQ(assigned.SrcRegTokenOffset(6), 0xFFFFFFFFu);
    EXPECT_EQ(otherHost.TakeLines(),
              std::vector<std::string>{
                  AssertLine("(MAX_BASE_SRC_REG_COUNT + m_nExtendedSrcRegTokenOffsetsCount) > ind")});
}

// Six sources fill the base slots exactly, and the seventh is the first to need an extended one.
// The counts 6 and 7 test both sides of that border.
TEST_F(ILInstructionTest, SourcesBeyondTheSixthHaveExtendedOffsetsOnlyWhenThereAreSuch)
{
    struct Case
    {
        uint32_t nSources;
        uint32_t nSlots; // offsets that SrcRegTokenOffset answers without a check
    };
    for (const Case& c : {Case{6, 6}, Case{7, 7}, Case{12, 12}})
    {
        const Tokens mcall = MacroCall(c.nSources);
        CShaderDebuggerInstructionIL instruction(&m_host);
        ASSERT_TRUE(Decode(mcall, instruction)) << c.nSources;
        ASSERT_EQ(instruction.GetSrcRegCount(), c.nSources);
        for (uint32_t i = 0; i < c.nSlots; ++i)
        {
            // Opcode, instruction modifier and destination come first.
            EXPECT_EQ(instruction.SrcRegTokenOffset(i), 3 + i) << c.nSources << " sources, source " << i;
            ExpectRegister(instruction.GetSrcRegister(i), {RT_Temp, i, kAll}, "source " + std::to_string(i));
        }
        EXPECT_TRUE(m_host.TakeLines().empty()) << c.nSources;
        // One past the last source is refused in all three cases: with six sources there is no
        // extended array at all, and with 7 or 12 it ends at the last source.
        EXPECT_EQ(instruction.SrcRegTokenOffset(c.nSlots), 0xFFFFFFFFu) << c.nSources;
        EXPECT_EQ(m_host.TakeLines(),
                  std::vector<std::string>{
                      AssertLine("(MAX_BASE_SRC_REG_COUNT + m_nExtendedSrcRegTokenOffsetsCount) > ind")})
            << c.nSources;
    }
}

TEST_F(ILInstructionTest, AnItemOfUpTo4100TokensDecodesAndALongerOneIsRefused)
{
    // Items whose length a count in them sets: a comment (opcode, length token, text), a constant buffer's
    // contents (opcode, modifier, literals) and a thread-group declaration (opcode, values).
    struct Case
    {
        std::string name;
        Tokens head;
        uint32_t nHeadCount; // what the head says follows
    };
    // Builds heads whose counts give exactly nLength tokens. For 4100, a comment announces 4098
    // text tokens after its opcode and length token, and a thread-group declaration announces 4099
    // values after its opcode.
    const auto cases = [](uint32_t nLength)
    {
        return std::vector<Case>{
            {"comment", {OpCode(kComment), nLength - 2}, nLength - 2},
            {"dcl_cb with literals", {OpCode(kDclCb, 0, true), nLength - 2}, nLength - 2},
            {"dcl_num_thread_per_group", {OpCode(kDclNumThreadPerGroup, nLength - 1)}, nLength - 1},
        };
    };
    for (const uint32_t nLength : {4100u, 4101u})
    {
        for (const Case& c : cases(nLength))
        {
            Tokens tokens = c.head;
            for (uint32_t i = 0; i < c.nHeadCount; ++i)
            {
                // The values count upwards, so a token that is lost, doubled or moved shows in the
                // comparison with the written item.
                tokens.push_back(0x1000 + i);
            }
            // The stream holds the whole item and one more, so only the item's size can refuse it.
            tokens.push_back(OpCode(kMov));
            ASSERT_EQ(tokens.size(), nLength + 1);
            CShaderDebuggerInstructionIL instruction(&m_host);
            const std::string where = c.name + " of " + std::to_string(nLength) + " tokens";
            if (nLength <= 4100)
            {
                ASSERT_TRUE(Decode(tokens, instruction)) << where;
                EXPECT_EQ(instruction.GetLength(), nLength) << where;
                EXPECT_EQ(instruction.GetToken(nLength - 1), tokens[nLength - 1]) << where;
                // The mov opcode at the end belongs to the next item and must not be written.
                EXPECT_EQ(Written(instruction, &m_host), Tokens(tokens.begin(), tokens.end() - 1)) << where;
                EXPECT_TRUE(m_host.TakeLines().empty()) << where;
            }
            else
            {
                EXPECT_FALSE(Decode(tokens, instruction)) << where;
                EXPECT_EQ(instruction.GetLength(), 0u) << where;
                EXPECT_EQ(instruction.GetOpCode(), IL_OP_UNKNOWN) << where;
                // The refusal has to come from the size check and not from a failed read, since
                // the stream still had tokens left.
                EXPECT_EQ(m_host.TakeLines(),
                          std::vector<std::string>{AssertLine("nTokens < kDecodeAreaTokens")})
                    << where;
            }
        }
    }
}

TEST(ILInstructionThreads, ThreadsDecodingAtTheSameTimeEachGetTheirOwnTokens)
{
    // Long comments keep each decode busy for thousands of reads, so that decodes on the four threads
    // overlap; every thread's text is its own, so an item built from another thread's tokens shows.
    constexpr uint32_t kThreads = 4;
    constexpr uint32_t kTextTokens = 3000;
    constexpr int kRounds = 60;
    std::vector<Tokens> programs(kThreads);
    for (uint32_t t = 0; t < kThreads; ++t)
    {
        programs[t] = {OpCode(kComment), kTextTokens};
        for (uint32_t i = 0; i < kTextTokens; ++i)
        {
            // The thread's number sits in the top byte and the position below it. 3000 is far
            // below 2 to the power of 24, so the two do not overlap and no text token occurs twice
            // in the four programs.
            programs[t].push_back((t << 24) | i);
        }
    }
    // One int for each thread, which that thread alone writes, so no lock is needed. A vector of
    // bool would not do: it may pack neighbouring elements into one byte, and the threads would
    // then write to shared memory.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; ++t)
    {
        // t is captured by value because the loop changes it while threads are running. The rest
        // is captured by reference and outlives the threads, which are joined before the test
        // ends.
        threads.emplace_back(
            [&, t]()
            {
                const Tokens& program = programs[t];
                for (int nRound = 0; nRound < kRounds; ++nRound)
                {
                    // Stream and instruction are made anew in every round and have no debugger, so
                    // the threads share no host. Mismatches are counted here and compared by the
                    // main thread.
                    CInputTokenStream<unsigned int> stream(nullptr, program.data(), program.size());
                    CShaderDebuggerInstructionIL instruction(nullptr);
                    const bool bDecoded = instruction.ReadInstruction(stream);
                    const bool bSame = bDecoded && Written(instruction, nullptr) == program;
                    wrong[t] += bSame ? 0 : 1;
                }
            });
    }
    for (std::thread& thread : threads)
    {
        // All threads must have finished before their counters are read.
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

// Redirecting a destination changes type and number inside the operand token and leaves the
// modifier token after it alone: o2.xy becomes r7.xy, and the length and the source stay as they
// were.
TEST_F(ILInstructionTest, SetDestRegisterRewritesTypeAndNumberOnly)
{
    CShaderDebuggerInstructionIL instruction(&m_host);
    const Tokens original = {OpCode(kMov), Operand({.number = 2, .type = kOutput, .modifier = true}),
                             DstMod(1, 1, 0, 0), Reg(kTemp, 3)};
    ASSERT_TRUE(Decode(original, instruction));
    ASSERT_TRUE(instruction.SetDestRegister(RegisterID(RT_Temp, 7, 0)));
    EXPECT_EQ(Written(instruction, &m_host), (Tokens{OpCode(kMov), Operand({.number = 7, .modifier = true}),
                                                     DstMod(1, 1, 0, 0), Reg(kTemp, 3)}));
    ExpectRegister(instruction.GetDestRegister(), {RT_Temp, 7, COMP_x | COMP_y}, "redirected");

    // An internal temporary redirected to an output loses the temporary's flag.
    CShaderDebuggerInstructionIL internal(&m_host);
    ASSERT_TRUE(
        Decode({OpCode(kMov), Operand({.number = 0xFFFE, .internalTemp = true}), Reg(kTemp, 3)}, internal));
    ASSERT_TRUE(internal.SetDestRegister(RegisterID(RT_Output, 3, 0)));
    EXPECT_EQ(internal.GetToken(1), Reg(kOutput, 3));
    // The reverse of the decoding rule: the number 0xFFFFFFFE is stored as 0xFFFE with the
    // internal flag set. Together with the step before, this shows that the flag follows the new
    // register in both directions.
    ASSERT_TRUE(internal.SetDestRegister(RegisterID(RT_Temp, 0xFFFFFFFEu, 0)));
    EXPECT_EQ(internal.GetToken(1), Operand({.number = 0xFFFE, .internalTemp = true}));
    m_host.TakeLines();

    struct RefusedCase
    {
        std::string name;
        Tokens tokens;
        RegisterID target;
        std::string check;
    };
    // Each case fails for a different reason: no destination operand, a target type that IL cannot
    // express, and a destination followed by index tokens, which would no longer fit a plain
    // register.
    const RefusedCase refused[] = {
        {"no destination", {OpCode(kCall), 5}, RegisterID(RT_Temp, 1, 0), "m_nDestRegTokenOffset"},
        {"a type without an IL type",
         {OpCode(kMov), Reg(kTemp, 1), Reg(kTemp, 2)},
         RegisterID(RT_PrivateUAVAccess, 1, 0),
         "ilType != IL_REGTYPE_LAST"},
        {"an indexed destination",
         {OpCode(kMov), Operand({.number = 0, .type = kOutput, .addressing = kRegRelative}),
          Operand({.number = 2, .modifier = true}), SrcMod(0, 0, 0, 0), Reg(kTemp, 1)},
         RegisterID(RT_Temp, 1, 0),
         "dst->bits.relative_address == IL_ADDR_ABSOLUTE && dst->bits.dimension == 0 && "
         "dst->bits.immediate_present == 0"},
    };
    for (const RefusedCase& c : refused)
    {
        CShaderDebuggerInstructionIL target(&m_host);
        ASSERT_TRUE(Decode(c.tokens, target)) << c.name;
        m_host.TakeLines();
        EXPECT_FALSE(target.SetDestRegister(c.target)) << c.name;
        std::vector<std::string> lines = m_host.TakeLines();
        ASSERT_FALSE(lines.empty()) << c.name;
        // The last line is the one compared, as a helper may have logged before the check that
        // refuses the change.
        EXPECT_EQ(lines.back(), AssertLine(c.check)) << c.name;
        // A refusal must come before any change, so the tokens are still those that were decoded.
        EXPECT_EQ(Written(target, &m_host), c.tokens) << c.name;
    }
}

// Registers are matched by type and number, and the component mask plays no part: r1.x is written,
// yet asking with COMP_All matches, and r4 is found even with COMP_None. Asking for temporary r3
// finds nothing, because the 3 in this mad is an input. The destination r1 does not count as read.
TEST_F(ILInstructionTest, RegistersReadAndWrittenAreFoundByIdentity)
{
    CShaderDebuggerInstructionIL instruction(&m_host);
    ASSERT_TRUE(Decode({OpCode(kMad), Operand({.number = 1, .modifier = true}), DstMod(1, 0, 0, 0),
                        Reg(kTemp, 2), Reg(kInput, 3), Reg(kTemp, 4)},
                       instruction));
    EXPECT_TRUE(instruction.WritesToReg(Register(RegisterID(RT_Temp, 1, 0), COMP_All)));
    EXPECT_FALSE(instruction.WritesToReg(Register(RegisterID(RT_Temp, 2, 0), COMP_x)));
    EXPECT_TRUE(instruction.ReadsFromReg(Register(RegisterID(RT_Input, 3, 0), COMP_x)));
    EXPECT_TRUE(instruction.ReadsFromReg(Register(RegisterID(RT_Temp, 4, 0), COMP_None)));
    EXPECT_FALSE(instruction.ReadsFromReg(Register(RegisterID(RT_Temp, 3, 0), COMP_All)));
    EXPECT_FALSE(instruction.ReadsFromReg(Register(RegisterID(RT_Temp, 1, 0), COMP_All)));
}

// One instruction of every keyword row that a lookup accepts, put together from the row's own operand class
// and the opcode's trailing tokens as the binary format states them.
namespace
{
// How many operands an operand class calls for: whether a destination comes first, and how many
// sources follow it.
struct ClassCounts
{
    bool bDest;
    uint32_t nSources;
};

// Operand classes by the number in a keyword row's token field. Class 1003, for example, means a
// destination and two sources. The counts are stated here independently of the decoder, so that a
// mistake in its own handling of a class cannot confirm itself.
const std::map<int32_t, ClassCounts>& FormatClasses()
{
    static const std::map<int32_t, ClassCounts> classes = {
        {1001, {true, 0}},  {1002, {true, 1}},  {1003, {true, 2}},  {1004, {true, 3}},  {1005, {true, 4}},
        {1006, {true, 5}},  {1007, {true, 6}},  {1008, {false, 0}}, {1010, {true, 0}},  {1011, {true, 1}},
        {1012, {true, 2}},  {1013, {true, 3}},  {1014, {true, 4}},  {1015, {false, 0}}, {1016, {false, 0}},
        {1017, {false, 1}}, {1018, {false, 1}}, {1019, {false, 2}}, {1020, {false, 3}}, {1022, {false, 0}},
        {1023, {false, 0}}, {2001, {false, 0}}, {2002, {true, 0}},  {2003, {false, 1}}, {2004, {false, 0}},
        {2005, {false, 1}}, {2006, {false, 0}},
    };
    return classes;
}

// The tokens after the operands, for the opcodes that have them (a comment of two text tokens, a
// thread-group declaration of two values).
Tokens TrailingTokens(uint32_t op)
{
    // These values are not operands and must neither be counted as sources nor change on the way
    // through. A comment's first token is its length, here 2. The two thread-group opcodes take as
    // many values as the count in their opcode token says, which the test below sets to 2.
    switch (op)
    {
    case 128: // dcl_resource
    case 423: // dcl_typed_uav
    case 352: // dcl_max_thread_per_group
    case 8:   // call
    case 9:   // callnz
    case 103: // call_logicalz
    case 104: // call_logicalnz
    case 50:  // func
    case 262: // dcl_lds
    case 105: // case
        return {0x51};
    case 424: // dcl_typeless_uav
        return {0x52, 0x53};
    case 121: // dcl_literal
        return {1, 2, 3, 4};
    case 15: // comment
        return {2, 0x61, 0x62};
    case 212: // dcl_num_thread_per_group
    case 213: // dcl_total_num_thread_group
        return {8, 8};
    default:
        return {};
    }
}
} // namespace

TEST_F(ILInstructionTest, OneInstructionOfEveryAcceptedTableRowDecodesAndIsWrittenBackUnchanged)
{
    int nRows = 0;
    // An assertion that fails inside the lambda leaves the lambda only, so the remaining rows are
    // still checked.
    const auto checkRow = [&](const _key_words& row, bool bSecondTable)
    {
        const std::string name = row.text;
        const uint32_t lval = static_cast<uint32_t>(row.lval);
        // The low half of a row's value is the opcode. The rest stays in the token as controls, so
        // rows that share an opcode and differ in their controls are tested separately.
        const uint32_t op = lval & 0xFFFF;
        if (op == 0)
        {
            return;
        }
        const bool bExt = name.size() > 4 && name.substr(name.size() - 4) == "_ext";
        // For the two thread-group opcodes, the control field has to announce the two values that
        // TrailingTokens adds; otherwise the length would not match the tokens.
        Tokens tokens = {lval | (op == 212 || op == 213 ? (2u << 16) : 0u)};
        ClassCounts counts{false, 0};
        if (op == kMacroDef)
        {
            // A macro definition takes this one token and no operands, so the counts stay at none.
            // A macro call below has its operand counts in its own token, and neither uses the
            // class map.
            tokens.push_back(0x00020002u);
        }
        else if (op == kMacroCall)
        {
            tokens.push_back((1u << 16) | 3u);
            counts = {true, 3};
        }
        else
        {
            // An _ext row gets no operands: the decoder refuses it on its opcode token, before
            // operands matter. The assertion comes before the lookup because at() throws for a
            // class that is not in the map.
            if (!bExt)
            {
                ASSERT_EQ(FormatClasses().count(row.token), 1u) << name;
                counts = FormatClasses().at(row.token);
            }
        }
        ASSERT_FALSE(bSecondTable && (op == kMacroDef || op == kMacroCall)) << name;
        if (counts.bDest)
        {
            // A temporary with mask xy as the destination and full input registers as sources: if
            // the decoder confused the two, type, number and mask would all differ.
            tokens.push_back(Operand({.number = 200, .modifier = true}));
            tokens.push_back(DstMod(1, 1, 0, 0));
        }
        for (uint32_t i = 0; i < counts.nSources; ++i)
        {
            tokens.push_back(Reg(kInput, 10 + i));
        }
        const Tokens trailing = TrailingTokens(op);
        tokens.insert(tokens.end(), trailing.begin(), trailing.end());

        CShaderDebuggerInstructionIL instruction(&m_host);
        const bool bDecoded = Decode(tokens, instruction);
        m_host.TakeLines();
        if (bExt)
        {
            // The "_ext" forms are refused (bufinfo_ext and sampleinfo_ext among them).
            EXPECT_FALSE(bDecoded) << name;
            return;
        }
        // Counted before the decoding result is checked, so the total depends on the tables alone.
        // The expected 681 changes when rows are added or removed, which keeps a row from being
        // skipped unnoticed.
        ++nRows;
        ASSERT_TRUE(bDecoded) << name;
        EXPECT_EQ(instruction.GetLength(), tokens.size()) << name;
        EXPECT_EQ(instruction.HasDestReg(), counts.bDest) << name;
        if (counts.bDest)
        {
            ExpectRegister(instruction.GetDestRegister(), {RT_Temp, 200, COMP_x | COMP_y}, name);
        }
        ASSERT_EQ(instruction.GetSrcRegCount(), counts.nSources) << name;
        for (uint32_t i = 0; i < counts.nSources; ++i)
        {
            ExpectRegister(instruction.GetSrcRegister(i), {RT_Input, 10 + i, COMP_All}, name);
        }
        EXPECT_EQ(Written(instruction, &m_host), tokens) << name;
    };
    for (const _key_words& row : keywords)
    {
        checkRow(row, false);
    }
    for (const _key_words& row : keywords_2)
    {
        checkRow(row, true);
    }
    // Every row but "none" and the 75 "_ext" rows.
    EXPECT_EQ(nRows, 734 - 1 - 75 + 23);
}
