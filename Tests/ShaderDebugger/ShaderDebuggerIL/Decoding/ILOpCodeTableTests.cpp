/*
 * Pins the static IL mnemonic tables and the queries built on them: opcode lookup, operand class
 * counts, and the predicates that sort opcodes into groups. Small linear searches over the same
 * tables serve as the independent answer that the indexed lookup must reproduce. Other tests hold
 * exact totals beside a few named opcodes, so adding a row or moving an opcode between groups
 * means updating the numbers here as well. The tests only read the tables and can run in any
 * order.
 */
#include "ILKeywords.h"
#include "ILOpCodeTable.h"
#include "ShaderUtils/IL/ILShaderUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <string_view>

namespace
{
// Packs the code into bits 0 to 15, the controls from bit 16 and the primary modifier flag into
// bit 31. Controls are not masked, so a value above 0x3FFF would spill into the two modifier
// flags. With controls 4096 the token gains 0x10000000.
IL_OpCode OpToken(ILOpCode op, uint32_t controls = 0, bool bPriModifier = false)
{
    IL_OpCode token;
    token.u32All = uint32_t(op) | (controls << 16) | (uint32_t(bPriModifier) << 31);
    return token;
}

// What an opcode lookup must find: the plain first-match search through both tables.
const _key_words* SearchByHand(uint32_t op)
{
    for (const _key_words& row : keywords)
    {
        // The whole lval is compared, controls included. "sample_ext" holds 136 | (4096 << 16), so
        // a search for the plain code 136 passes over it and finds "sample".
        if (uint32_t(row.lval) == op)
        {
            return &row;
        }
    }
    // Reached only when `keywords` has no match, which gives the first table precedence for a code
    // that both tables hold.
    for (const _key_words& row : keywords_2)
    {
        if (uint32_t(row.lval) == op)
        {
            return &row;
        }
    }
    return nullptr;
}

// The row that spells a mnemonic: the first in `keywords`, else in `keywords_2`; null when neither has it.
const _key_words* RowOf(std::string_view mnemonic)
{
    for (const _key_words& row : keywords)
    {
        if (mnemonic == row.text)
        {
            return &row;
        }
    }
    for (const _key_words& row : keywords_2)
    {
        if (mnemonic == row.text)
        {
            return &row;
        }
    }
    return nullptr;
}

// The size comparison has to come first: the sizes are unsigned, so subtracting a longer suffix
// would wrap around and substr would throw.
bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Asks the predicate about each value below IL_OP_LAST, including codes that have no mnemonic, so
// an unnamed code that a predicate accepts is counted too.
template <class Predicate>
int CountOpCodes(Predicate isMember)
{
    int nMembers = 0;
    for (uint32_t op = 0; op < IL_OP_LAST; ++op)
    {
        nMembers += isMember(ILOpCode(op)) ? 1 : 0;
    }
    return nMembers;
}
} // namespace

TEST(ILOpCodeTable, TablesHoldTheirRowCounts)
{
    EXPECT_EQ(std::size(keywords), 734u);
    EXPECT_EQ(std::size(keywords_2), 23u);
    EXPECT_EQ(std::size(xlt_mod_keywords), 74u);
    // Row 0 gives opcode 0 a real row, so looking up 0 yields "none" and not null. Its class 0 is
    // an unknown class without operands.
    EXPECT_STREQ(keywords[0].text, "none");
    EXPECT_EQ(keywords[0].lval, 0);
    EXPECT_EQ(keywords[0].token, 0);
}

TEST(ILOpCodeTable, OnlyExtLoopRepAndMovaRoundRowsCarryControls)
{
    int nWithControls = 0;
    for (const _key_words& row : keywords)
    {
        // The upper half of lval holds the control bits that belong to the mnemonic. For
        // "loop_rep", 62 | (1 << 16), the shift leaves 1.
        const uint32_t controls = uint32_t(row.lval) >> 16;
        const std::string text = row.text;
        if (controls != 0)
        {
            ++nWithControls;
        }
        // These two must be tested before the general suffix: they also end in "_ext" but are
        // marked by 1024 instead of 4096.
        if (text == "sampleinfo_ext" || text == "samplepos_ext")
        {
            EXPECT_EQ(controls, 1024u) << text;
        }
        else if (EndsWith(text, "_ext"))
        {
            EXPECT_EQ(controls, 4096u) << text;
        }
        else if (text == "loop_rep" || text == "mova_round")
        {
            EXPECT_EQ(controls, 1u) << text;
        }
        else
        {
            EXPECT_EQ(controls, 0u) << text;
        }
    }
    // The branches above check only the rows that are present. This total is what notices a form
    // with controls being added or dropped.
    EXPECT_EQ(nWithControls, 77);
    for (const _key_words& row : keywords_2)
    {
        EXPECT_EQ(uint32_t(row.lval) >> 16, 0u) << row.text;
        EXPECT_EQ(row.options, 0u) << row.text;
        EXPECT_EQ(row.required, 0u) << row.text;
    }
}

TEST(ILOpCodeTable, EveryMnemonicIsWrittenOnce)
{
    // One set serves both loops, so a mnemonic repeated across the two tables fails just like one
    // repeated within a table. Because of this, RowOf has at most one row to find for a text.
    std::set<std::string> seen;
    for (const _key_words& row : keywords)
    {
        EXPECT_TRUE(seen.insert(row.text).second) << row.text;
    }
    for (const _key_words& row : keywords_2)
    {
        EXPECT_TRUE(seen.insert(row.text).second) << row.text;
    }
}

TEST(ILOpCodeTable, IndexedLookupGivesTheAnswerOfTheLinearSearch)
{
    // Covers every value the 16-bit code field of a token can hold, not just the real opcodes.
    for (uint32_t op = 0; op <= 0xFFFF; ++op)
    {
        // From IL_OP_LAST on the lookup must give a null row. It still returns a valid info
        // reference there, so GetRow can be called without checking the code first.
        const _key_words* pExpected = op < IL_OP_LAST ? SearchByHand(op) : nullptr;
        const ILOpCodeInfo& info = ILLookupOpCode(op);
        // An assertion ends the test at the first mismatch; an index that is off by one would
        // otherwise report thousands of codes.
        ASSERT_EQ(info.GetRow(), pExpected) << op;
        if (pExpected != nullptr)
        {
            const bool bInSecond = pExpected >= keywords_2 && pExpected < keywords_2 + std::size(keywords_2);
            EXPECT_EQ(info.bSecondTable, bInSecond) << op;
        }
    }
}

TEST(ILOpCodeTable, SixtyFourOpCodesHaveNoName)
{
    std::set<uint32_t> unnamed = {54,  55,  59,  66,  67,  74,  79,  80,  120, 122, 123, 124, 127, 190,
                                  202, 209, 210, 211, 213, 215, 216, 217, 302, 303, 353, 693, 737};
    for (uint32_t op = 21; op <= 29; ++op)
        unnamed.insert(op);
    for (uint32_t op = 93; op <= 97; ++op)
        unnamed.insert(op);
    for (uint32_t op = 309; op <= 312; ++op)
        unnamed.insert(op);
    for (uint32_t op = 468; op <= 478; ++op)
        unnamed.insert(op);
    for (uint32_t op = 633; op <= 640; ++op)
        unnamed.insert(op);
    // Guards the list itself: 27 single codes plus ranges of 9, 5, 4, 11 and 8 make 64. A number
    // entered twice would collapse in the set and show up here.
    ASSERT_EQ(unnamed.size(), 64u);
    // The bound is inclusive, unlike in CountOpCodes, because 737, the end marker, is one of the
    // 64 entries. It must be nameless like the gaps below it.
    for (uint32_t op = 0; op <= IL_OP_LAST; ++op)
    {
        const bool bUnnamed = std::strcmp(ILShaderUtils::GetOpCodeName(ILOpCode(op)), "ERROR") == 0;
        // Compares in both directions: a listed code that has gained a name fails, and so does an
        // unlisted code that has lost its name.
        EXPECT_EQ(bUnnamed, unnamed.count(op) == 1) << op;
    }
}

// Where several rows share an opcode, the earliest row with no control bits supplies the name.
// Codes without such a row, and the end marker, give the text "ERROR" and not null, so callers can
// print the result directly.
TEST(ILOpCodeTable, TheFirstOfTwoRowsNamesAnOpCode)
{
    struct Case
    {
        ILOpCode op;
        const char* name;
    };
    const Case cases[] = {
        {IL_OP_UNKNOWN, "none"},
        {IL_OP_AND, "and"},
        {IL_OP_F_2_U4, "f_2_u4"},
        {IL_OP_U_BIT_REVERSE, "ubit_reverse"},
        {IL_OP_D_FREXP, "dfrexp"},
        {IL_OP_D_LDEXP, "dldexp"},
        {IL_OP_INV_MOV, "invariant_move"},
        {IL_OP_LOOP, "loop"},
        {IL_OP_SAMPLE, "sample"},
        {IL_OP_MOVA, "mova"},
        {IL_OP_COMMENT, "comment"},
        {IL_DCL_PERSIST, "ERROR"},
        {IL_OP_LAST, "ERROR"},
        {IL_OP_SLEEP, "sleep"},
        {IL_OP_WHILE, "whileloop"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(ILShaderUtils::GetOpCodeName(c.op), c.name) << c.op;
    }
}

TEST(ILOpCodeTable, OperandClassesGiveTheirCounts)
{
    struct Case
    {
        // The class number, as stored in the token member of a table row.
        int32_t cls;
        bool bSecondTable;
        bool bKnown;
        bool bDest;
        uint32_t nSources;
    };
    // A class number has a meaning only together with its table: 1008 is known for the first table
    // and unknown for the second. Unknown classes must still report no destination and zero
    // sources.
    const Case cases[] = {
        {0, false, false, false, 0},    {1001, false, true, true, 0},  {1004, false, true, true, 3},
        {1007, false, true, true, 6},   {1008, false, true, false, 0}, {1008, true, false, false, 0},
        {1009, true, false, false, 0},  {1010, false, true, true, 0},  {1014, false, true, true, 4},
        {1015, false, true, false, 0},  {1016, true, true, false, 0},  {1017, false, true, false, 1},
        {1018, false, true, false, 1},  {1019, false, true, false, 2}, {1020, false, true, false, 3},
        {1021, false, false, false, 0}, {1022, false, true, false, 0}, {1023, false, true, false, 0},
        {1024, false, false, false, 0}, {2000, true, false, false, 0}, {2001, true, true, false, 0},
        {2002, true, true, true, 0},    {2003, true, true, false, 1},  {2004, true, true, false, 0},
        {2005, true, true, false, 1},   {2006, true, true, false, 0},  {2007, true, false, false, 0},
    };
    for (const Case& c : cases)
    {
        const ILClassCounts counts = ILLookupClass(c.cls, c.bSecondTable);
        EXPECT_EQ(counts.bKnown, c.bKnown) << c.cls;
        EXPECT_EQ(counts.bDest, c.bDest) << c.cls;
        EXPECT_EQ(counts.nSources, c.nSources) << c.cls;
    }
    // Class 1009 has no fixed counts. The flag sends the caller to the instruction modifier word,
    // which is why this class is missing from the first-table cases above.
    EXPECT_TRUE(ILLookupClass(1009, false).bFromInstructionModifier);
}

TEST(ILOpCodeTable, InstructionsCountTheirOperands)
{
    struct Case
    {
        IL_OpCode opToken;
        // Matters only for the macro opcodes; the other cases pass 0.
        IL instMod;
        bool bDest;
        uint32_t nSources;
    };
    // For a macro call the low half of the modifier gives the sources and the upper half the
    // destination: (1 << 16) | 3 means one destination and three sources, while 2 means two
    // sources alone. A macro definition reports none, even with 5 in both halves. A constant
    // buffer declaration has one source, but none once its primary modifier flag is set.
    const Case cases[] = {
        {OpToken(IL_DCL_OUTPUT), 0, true, 0},
        {OpToken(IL_DCL_LITERAL), 0, false, 1},
        {OpToken(IL_OP_MACROCALL), (1u << 16) | 3u, true, 3},
        {OpToken(IL_OP_MACROCALL), 2u, false, 2},
        {OpToken(IL_OP_MACRODEF), 0x00050005u, false, 0},
        {OpToken(IL_DCL_CONST_BUFFER), 0, false, 1},
        {OpToken(IL_DCL_CONST_BUFFER, 0, true), 0, false, 0},
        {OpToken(IL_OP_MOV), 0, true, 1},
        {OpToken(IL_OP_MAD), 0, true, 3},
        {OpToken(IL_OP_SAMPLE), 0, true, 1},
        // The "_ext" row is never found: the plain row's counts stand.
        {OpToken(IL_OP_SAMPLE, 4096), 0, true, 1},
        {OpToken(IL_OP_SAMPLE_C_G), 0, true, 4},
        {OpToken(IL_OP_UAV_CMP), 0, false, 3},
        {OpToken(IL_OP_RECEIVELANE), 0, true, 4},
        {OpToken(IL_OP_REFLECT), 0, true, 2},
        {OpToken(IL_OP_IFC), 0, false, 2},
        {OpToken(IL_DCL_PERSIST), 0, false, 0},
        {OpToken(IL_OP_UNKNOWN), 0, false, 0},
    };
    for (const Case& c : cases)
    {
        const ILOpCode op = ILOpCode(c.opToken.bits.code);
        EXPECT_EQ(ILShaderUtils::HasDestReg(c.opToken, c.instMod), c.bDest) << op;
        // The count is never above one and has to agree with HasDestReg for the same token.
        EXPECT_EQ(ILShaderUtils::GetDestRegCount(c.opToken, c.instMod), c.bDest ? 1u : 0u) << op;
        EXPECT_EQ(ILShaderUtils::GetSrcRegCount(c.opToken, c.instMod), c.nSources) << op;
    }
}

TEST(ILOpCodeTable, ExtendedFormsAreRecognisedByTheirControlBits)
{
    EXPECT_TRUE(ILShaderUtils::IsExtendedForm(OpToken(IL_OP_SAMPLE, 4096)));
    // The extra 5 shows that the form is recognised by a single bit, whatever the other controls
    // hold. In the same way 4095, with every lower bit set, is not enough.
    EXPECT_TRUE(ILShaderUtils::IsExtendedForm(OpToken(IL_OP_UAV_CMP, 4096 | 5)));
    EXPECT_TRUE(ILShaderUtils::IsExtendedForm(OpToken(IL_OP_SAMPLEINFO, 1024)));
    EXPECT_FALSE(ILShaderUtils::IsExtendedForm(OpToken(IL_OP_SAMPLEINFO, 4096)));
    EXPECT_FALSE(ILShaderUtils::IsExtendedForm(OpToken(IL_OP_SAMPLE, 4095)));
    // The bit alone does not decide: the opcode must have an extended form. "loop_rep" also
    // carries a control bit but does not count as one.
    EXPECT_FALSE(ILShaderUtils::IsExtendedForm(OpToken(IL_OP_MOV, 4096)));
    EXPECT_FALSE(ILShaderUtils::IsExtendedForm(OpToken(IL_OP_LOOP, 1)));
}

TEST(ILOpCodeTable, GroupsHoldTheirMembers)
{
    EXPECT_EQ(CountOpCodes(ILShaderUtils::IsDCL), 52);
    EXPECT_EQ(CountOpCodes(ILShaderUtils::IsReadAtomicOp), 76);
    EXPECT_EQ(CountOpCodes(ILShaderUtils::IsFlowControlOp), 31);
    EXPECT_EQ(CountOpCodes(ILShaderUtils::IsFlowControlBlockOp), 11);
    EXPECT_EQ(CountOpCodes(ILShaderUtils::IsGlobalAtomicOp), 23);
    EXPECT_EQ(CountOpCodes(ILShaderUtils::IsSampleOp), 9);
    EXPECT_EQ(CountOpCodes(ILShaderUtils::IsFetch4Op), 4);
    EXPECT_EQ(CountOpCodes(ILShaderUtils::IsGlobalStore), 6);
    EXPECT_EQ(CountOpCodes(ILShaderUtils::IsGlobalLoad), 6);
    // Written as the sum of stores, loads, atomics, samples and fetch4 opcodes, 48 in all. An
    // opcode belonging to two of these groups would make the union smaller than the sum.
    EXPECT_EQ(CountOpCodes(ILShaderUtils::IsGlobalMemAccessOp), 6 + 6 + 23 + 9 + 4);
    EXPECT_EQ(CountOpCodes(ILShaderUtils::IsDCL_UAV), 4);
    // Everything but the 52 declarations, the comment, the two macro brackets and the four phase opcodes.
    EXPECT_EQ(CountOpCodes(ILShaderUtils::IsInstruction), 737 - 52 - 1 - 2 - 4);

    // Totals cannot see one opcode swapped for another, so the checks from here on pin single
    // members, chiefly those whose names suggest the opposite answer.
    EXPECT_FALSE(ILShaderUtils::IsInstruction(IL_OP_HS_FORK_PHASE));
    EXPECT_FALSE(ILShaderUtils::IsInstruction(IL_OP_COMMENT));
    EXPECT_FALSE(ILShaderUtils::IsInstruction(IL_DCL_LITERAL));
    EXPECT_TRUE(ILShaderUtils::IsInstruction(IL_OP_MACROCALL));
    EXPECT_TRUE(ILShaderUtils::IsInstruction(IL_OP_END));
    EXPECT_FALSE(ILShaderUtils::IsInstruction(IL_OP_LAST));
    EXPECT_FALSE(ILShaderUtils::IsFlowControlOp(IL_OP_END));
    EXPECT_FALSE(ILShaderUtils::IsFlowControlOp(IL_OP_ENDMAIN));
    EXPECT_TRUE(ILShaderUtils::IsFlowControlOp(IL_OP_RET_DYN));
    // The byte and short loads stay outside this group although their names read like loads; code
    // that handles every load must ask for them separately.
    EXPECT_FALSE(ILShaderUtils::IsGlobalLoad(IL_OP_UAV_UBYTE_LOAD));
    EXPECT_FALSE(ILShaderUtils::IsGlobalLoad(IL_OP_UAV_USHORT_LOAD));
    EXPECT_TRUE(ILShaderUtils::IsDCL(IL_OP_DCL_TYPELESS_UAV));
    EXPECT_FALSE(ILShaderUtils::IsDCL(IL_OP_DCL_USER_DATA));
    EXPECT_TRUE(ILShaderUtils::IsReadAtomicOp(IL_OP_LDS_READ_MSKOR));
    EXPECT_FALSE(ILShaderUtils::IsReadAtomicOp(IL_OP_LDS_MSKOR));
}

TEST(ILOpCodeTable, ModifierLayoutFlagsOfTheOpCodes)
{
    EXPECT_TRUE(ILShaderUtils::HasInstructionModifier(IL_OP_MACRODEF));
    EXPECT_TRUE(ILShaderUtils::HasInstructionModifier(IL_OP_MACROCALL));
    // With the two checks above, a total of 2 proves that no other opcode carries an instruction
    // modifier.
    EXPECT_EQ(CountOpCodes(ILShaderUtils::HasInstructionModifier), 2);
    const ILOpCode ownFlags[] = {IL_DCL_RESOURCE,       IL_OP_UAV_RAW_LOAD,  IL_OP_UAV_ARENA_LOAD,
                                 IL_OP_UAV_ARENA_STORE, IL_OP_SRV_RAW_LOAD,  IL_OP_SRV_STRUCT_LOAD,
                                 IL_OP_MACRODEF,        IL_OP_DCL_TYPED_UAV, IL_OP_DCL_TYPELESS_UAV};
    for (ILOpCode op : ownFlags)
    {
        EXPECT_FALSE(ILShaderUtils::UsesStandardModifiers(op)) << op;
    }
    // The list has nine entries, so an equal total shows that it is complete and that every other
    // opcode uses the standard layout.
    EXPECT_EQ(CountOpCodes([](ILOpCode op) { return !ILShaderUtils::UsesStandardModifiers(op); }), 9);
}

TEST(ILOpCodeTable, MnemonicsSpellTheirRows)
{
    const _key_words* pSampleExt = RowOf("sample_ext");
    ASSERT_NE(pSampleExt, nullptr);
    EXPECT_EQ(uint32_t(pSampleExt->lval), 136u | (4096u << 16));
    EXPECT_EQ(pSampleExt->token, 1004);

    const _key_words* pIand = RowOf("iand");
    ASSERT_NE(pIand, nullptr);
    EXPECT_EQ(pIand->lval, 172);
    EXPECT_EQ(pIand->token, 1012);

    const _key_words* pComment = RowOf("comment");
    ASSERT_NE(pComment, nullptr);
    EXPECT_EQ(pComment->lval, 15);
    // Comparing addresses pins both the table and the position, index 8 of the second table.
    EXPECT_EQ(pComment, &keywords_2[8]);

    EXPECT_EQ(RowOf("loop_rep")->lval, 62 | (1 << 16));
    EXPECT_EQ(RowOf("emit_cut_sream")->lval, 291);
    EXPECT_EQ(RowOf("uav_cmp_ext")->token, 1021);
    // Only whole mnemonics are found. A name with a modifier suffix attached gives null, and so
    // does an empty text.
    EXPECT_EQ(RowOf("mov_sat"), nullptr);
    EXPECT_EQ(RowOf(""), nullptr);
}

TEST(ILOpCodeTable, ModifierSuffixesAndTheRowsThatTakeThem)
{
    // Each modifier is one bit of a 64-bit mask, so a row can hold its whole set in options and
    // required. The literals need the ull suffix because bits such as 60 lie beyond 32-bit
    // integers.
    EXPECT_EQ(xmod_ieee, 1ull);
    EXPECT_EQ(xmod_relop, 1ull << 7);
    EXPECT_EQ(xmod_ifcbranch, 1ull << 39);
    EXPECT_EQ(xmod_wave, 1ull << 60);
    EXPECT_STREQ(xlt_mod_keywords[0].text, "_ieee");
    EXPECT_STREQ(xlt_mod_keywords[73].text, "_wave");
    int nFmtSuffixes = 0;
    for (const _xlt_mod_key_words& row : xlt_mod_keywords)
    {
        // Several suffixes may stand for the same modifier: four rows share xmod_fmt, so a suffix
        // cannot be recovered from the bit alone.
        nFmtSuffixes += row.mod == xmod_fmt ? 1 : 0;
        // No suffix row produces xmod_cmpval; code that looks for its text in this table will not
        // find one.
        EXPECT_NE(row.mod, xmod_cmpval) << row.text;
    }
    EXPECT_EQ(nFmtSuffixes, 4);

    const _key_words* pIfc = RowOf("ifc");
    // Bits 7, 38 and 39 are accepted but only bit 7, the relop modifier, is required. A required
    // bit appears in options too.
    EXPECT_EQ(pIfc->options, (1ull << 7) | (1ull << 38) | (1ull << 39));
    EXPECT_EQ(pIfc->required, 1ull << 7);
    const _key_words* pSample = RowOf("sample");
    EXPECT_EQ(pSample->required, (1ull << 4) | (1ull << 10) | (1ull << 22) | (1ull << 24));
    EXPECT_EQ(RowOf("gds_cmp_store64")->options, 1ull << 4);
    EXPECT_EQ(RowOf("lds_store")->required, 1ull << 4);
    EXPECT_EQ(RowOf("lds_load")->options, 0u);
    EXPECT_EQ(RowOf("mov")->options, 0u);
    EXPECT_EQ(RowOf("whileloop")->options, 1ull << 25);
}
