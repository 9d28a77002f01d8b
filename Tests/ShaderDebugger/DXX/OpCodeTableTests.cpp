// The Direct3D 10/11 opcode table: lookups, the instruction kinds the analysis relies on, and the operand
// counts and result types that decoding and result display depend on.
#include "DX10OpCodeTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

using namespace NEB_ShaderDebugger;

namespace
{

// Opcode numbers of the tokenized program format.
enum : std::uint32_t
{
    OP_ADD = 0,
    OP_BREAK = 2,
    OP_DISCARD = 13,
    OP_IF = 31,
    OP_IMUL = 38,
    OP_ISHL = 41,
    OP_ISHR = 42,
    OP_LABEL = 44,
    OP_CUSTOMDATA = 53,
    OP_MOV = 54,
    OP_RESINFO = 61,
    OP_RET = 62,
    OP_SAMPLE_D = 73,
    OP_SINCOS = 77,
    OP_DCL_TEMPS = 104,
    OP_SAMPLE_INFO = 111,
    OP_HS_DECLS = 113,
    OP_HS_FORK_PHASE = 115,
    OP_FCALL = 120,
    OP_BUFINFO = 121,
    OP_DCL_INTERFACE = 146,
    OP_DCL_THREAD_GROUP = 155,
    OP_DCL_UAV_TYPED = 156,
    OP_DCL_UAV_STRUCTURED = 158,
    OP_DCL_TGSM_RAW = 159,
    OP_DCL_TGSM_STRUCTURED = 160,
    OP_DCL_RESOURCE_STRUCTURED = 162,
    // The highest opcode that has a row. The table test expects 208 rows, so 207 is the last valid
    // index and 208 the first number a lookup has to turn down.
    OP_LAST = 207,
};

// Splits a mnemonics text at blanks into a set, so that a test can ask for a whole word and a
// longer word holding it does not count. "if_z if_nz " gives the two words if_z and if_nz. The
// text must be a non-null, terminated string, and only ' ' separates words.
std::set<std::string> Words(const char* szText)
{
    std::set<std::string> words;
    std::string word;
    for (const char* p = szText; *p != '\0'; ++p)
    {
        if (*p == ' ')
        {
            // A leading blank or a second blank in a row arrives here with an empty word, which
            // must not enter the set.
            if (!word.empty())
            {
                words.insert(word);
            }
            word.clear();
            continue;
        }
        word += *p;
    }
    // Words are stored when a blank follows them, so the last word of a text without a trailing
    // blank has to be stored here.
    if (!word.empty())
    {
        words.insert(word);
    }
    return words;
}

} // namespace

TEST(DX10OpCodeTable, RowsAreInOpCodeOrderAndLookupsEndAtTheLastOpcode)
{
    // This has to stop the test on failure: the loop below indexes the table up to 207 and would
    // read past the end of a shorter one.
    ASSERT_EQ(GetDX10OpCodeCount(), 208u);
    const DX10OpCodeInfo* pTable = GetDX10OpCodeTable();
    for (std::uint32_t opcode = 0; opcode < 208; ++opcode)
    {
        EXPECT_EQ(pTable[opcode].opcode, opcode);
        // Addresses are compared, not contents: the lookup must return the table's own row, found
        // by using the opcode as the index. A row out of order would therefore describe the wrong
        // instruction.
        EXPECT_EQ(GetDX10OpCodeInfo(opcode), &pTable[opcode]);
    }
    EXPECT_EQ(GetDX10OpCodeInfo(208), nullptr);
    EXPECT_EQ(GetDX10OpCodeInfo(0x7FF), nullptr);
    EXPECT_STREQ(GetDX10OpCodeName(OP_ADD), "add");
    EXPECT_STREQ(GetDX10OpCodeName(OP_DCL_TEMPS), "dcl_temps");
    // Past the table the name lookup still returns printable text. The failure messages of later
    // tests depend on that, since they stream names for opcodes as high as 300.
    EXPECT_STREQ(GetDX10OpCodeName(208), "Unknown OpCode");
    EXPECT_EQ(GetDX10OpCodeDestRegCount(300), 0u);
    EXPECT_EQ(GetDX10OpCodeSrcRegCount(300), 0u);
    EXPECT_EQ(GetDX10OpCodeResultType(300), RES_Unknown);
}

TEST(DX10OpCodeTable, ExecutableMeansNeitherDeclarationNorMarker)
{
    struct Case
    {
        std::uint32_t opcode;
        bool bExecutable;
    };
    // Opcode 300 has no row and still counts as executable, so the predicate excludes known
    // declarations and markers and lets everything else through. OP_DCL_INTERFACE is also expected
    // to be executable, although its neighbours in number include declarations.
    const Case cases[] = {
        {OP_DCL_TEMPS, false},
        {OP_LABEL, false},
        {OP_CUSTOMDATA, false},
        {OP_HS_DECLS, false},
        {OP_HS_FORK_PHASE, false},
        {OP_MOV, true},
        {OP_RET, true},
        {OP_DCL_INTERFACE, true},
        {300, true},
        {OP_LAST, true},
        {OP_DCL_THREAD_GROUP, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsDX10ExecutableOpCode(c.opcode), c.bExecutable) << GetDX10OpCodeName(c.opcode);
    }
}

TEST(DX10OpCodeTable, FlowControlIsExactlyTheBranchingOpcodes)
{
    // The complete set, so an opcode newly treated as flow control must be added here as well. 44
    // is OP_LABEL, which counts as flow control although the test above expects it not to be
    // executable: the two predicates are independent.
    const std::set<std::uint32_t> expected = {2,  3,  4,  5,  6,  7,  8,  10, 18,
                                              21, 22, 23, 31, 44, 48, 62, 63, 76};
    // Runs on to 299 so that numbers without a row, from 208 up, are also shown not to be flow
    // control.
    for (std::uint32_t opcode = 0; opcode < 300; ++opcode)
    {
        EXPECT_EQ(IsDX10FlowControlOpCode(opcode), expected.count(opcode) == 1) << GetDX10OpCodeName(opcode);
    }
    // Neither 13 nor 120 is in the set above, so the loop covers them already. They are named
    // because both can be mistaken for branches.
    EXPECT_FALSE(IsDX10FlowControlOpCode(OP_DISCARD));
    EXPECT_FALSE(IsDX10FlowControlOpCode(OP_FCALL));
}

TEST(DX10OpCodeTable, TwoDestinationsMeansExactlyTwo)
{
    // Some declarations count as having two destinations too, so a true answer does not imply an
    // instruction that writes two results.
    const std::uint32_t twoDests[] = {OP_IMUL,
                                      OP_SINCOS,
                                      78,
                                      81,
                                      132,
                                      133,
                                      142,
                                      OP_DCL_UAV_STRUCTURED,
                                      OP_DCL_TGSM_RAW,
                                      OP_DCL_RESOURCE_STRUCTURED};
    for (std::uint32_t opcode : twoDests)
    {
        EXPECT_TRUE(DX10OpCodeHasTwoDestRegisters(opcode)) << GetDX10OpCodeName(opcode);
    }
    // Opcodes on either side of two: ret writes nothing and mov writes one register, and both must
    // give false.
    const std::uint32_t notTwo[] = {OP_DCL_THREAD_GROUP, OP_DCL_UAV_TYPED, OP_DCL_TGSM_STRUCTURED,
                                    OP_DCL_INTERFACE,    OP_MOV,           OP_RET};
    for (std::uint32_t opcode : notTwo)
    {
        EXPECT_FALSE(DX10OpCodeHasTwoDestRegisters(opcode)) << GetDX10OpCodeName(opcode);
    }
}

// Compilers' listings write these with one source (bufinfo) and two (the shifts): ishl r0.x, r0.y, l(2).
TEST(DX10OpCodeTable, OperandCountsAreThoseOfCompiledPrograms)
{
    struct Case
    {
        std::uint32_t opcode;
        std::uint32_t nDest;
        std::uint32_t nSrc;
    };
    // The expected counts include operands that are not plain values. sample_d has five sources:
    // the address, the resource, the sampler and two derivatives. imul has two destinations, for
    // the high and the low half of the product.
    const Case cases[] = {
        {OP_ISHL, 1, 2},     {OP_ISHR, 1, 2}, {OP_BUFINFO, 1, 1}, {OP_ADD, 1, 2},
        {OP_SAMPLE_D, 1, 5}, {OP_IMUL, 2, 2}, {OP_SINCOS, 2, 1},  {OP_BREAK, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetDX10OpCodeDestRegCount(c.opcode), c.nDest) << GetDX10OpCodeName(c.opcode);
        EXPECT_EQ(GetDX10OpCodeSrcRegCount(c.opcode), c.nSrc) << GetDX10OpCodeName(c.opcode);
    }
    // DX10_VARIABLE_SRC_COUNT is a marker and not a number of operands, so code that loops over
    // sources must test for it first. The search below leaves it out for the same reason.
    EXPECT_EQ(GetDX10OpCodeSrcRegCount(OP_DCL_INTERFACE), DX10_VARIABLE_SRC_COUNT);
    std::uint32_t nLargestFixed = 0;
    for (std::uint32_t opcode = 0; opcode < GetDX10OpCodeCount(); ++opcode)
    {
        const std::uint32_t nSrc = GetDX10OpCodeSrcRegCount(opcode);
        if (nSrc != DX10_VARIABLE_SRC_COUNT && nSrc > nLargestFixed)
        {
            nLargestFixed = nSrc;
        }
    }
    // The constant must equal the largest fixed count exactly. A new row with more sources fails
    // here until MAX_SRC_REG_COUNT follows, and so does raising the constant alone.
    EXPECT_EQ(nLargestFixed, MAX_SRC_REG_COUNT);
}

TEST(DX10OpCodeTable, ResultTypeOfAnInstructionFollowsItsReturnTypeField)
{
    // Places the return type field directly above the eleven opcode bits. token(OP_RESINFO, 2) is
    // 61 | 2 << 11, or 0x103D.
    auto token = [](std::uint32_t opcode, std::uint32_t returnType) { return opcode | (returnType << 11); };
    EXPECT_EQ(GetDX10InstructionResultType(token(OP_RESINFO, 2)), RES_UInt);
    EXPECT_EQ(GetDX10InstructionResultType(token(OP_RESINFO, 1)), RES_Float);
    EXPECT_EQ(GetDX10InstructionResultType(token(OP_RESINFO, 0)), RES_Float);
    // The same field value means different things by opcode: 1 is unsigned for sampleinfo but
    // float for resinfo, and 2 is the other way round. The opcode has to be looked at before the
    // field.
    EXPECT_EQ(GetDX10InstructionResultType(token(OP_SAMPLE_INFO, 1)), RES_UInt);
    EXPECT_EQ(GetDX10InstructionResultType(token(OP_SAMPLE_INFO, 2)), RES_Float);
    EXPECT_EQ(GetDX10InstructionResultType(token(OP_ADD, 3)), RES_Float);
    // A buffer's element count is an unsigned number whatever the field holds.
    EXPECT_EQ(GetDX10InstructionResultType(token(OP_BUFINFO, 0)), RES_UInt);
    EXPECT_EQ(GetDX10InstructionResultType(token(OP_BUFINFO, 2)), RES_UInt);
    // mov has no type of its own; RES_Src0 refers the question to its first source, so callers
    // must resolve it before they interpret the value.
    EXPECT_EQ(GetDX10InstructionResultType(token(OP_MOV, 0)), RES_Src0);
    // This mapping uses another numbering than the instruction field above: unsigned is 4 here and
    // 2 for resinfo. Values without an integer meaning, such as 1 and 5, give float.
    EXPECT_EQ(DX10ReturnTypeToResultType(3), RES_SInt);
    EXPECT_EQ(DX10ReturnTypeToResultType(4), RES_UInt);
    EXPECT_EQ(DX10ReturnTypeToResultType(1), RES_Float);
    EXPECT_EQ(DX10ReturnTypeToResultType(5), RES_Float);
}

TEST(DX10OpCodeTable, DeclarationKindsAndBindingKinds)
{
    EXPECT_TRUE(IsDX10InputDeclarationOpCode(95));   // dcl_input
    EXPECT_TRUE(IsDX10InputDeclarationOpCode(162));  // dcl_resource_structured
    EXPECT_TRUE(IsDX10OutputDeclarationOpCode(101)); // dcl_output
    EXPECT_TRUE(IsDX10OutputDeclarationOpCode(157)); // dcl_uav_raw
    EXPECT_FALSE(IsDX10OutputDeclarationOpCode(OP_DCL_TEMPS));
    // Agrees with the executable test, where OP_DCL_INTERFACE and numbers past the table count as
    // executable. A change to one predicate has to keep the other in step.
    EXPECT_FALSE(IsDX10DeclarationOpCode(OP_DCL_INTERFACE));
    EXPECT_FALSE(IsDX10DeclarationOpCode(400));
    // The range starts and ends outside 156 to 158, so both edges are checked: 155 and 159 are
    // declarations as well, but not of UAVs.
    for (std::uint32_t opcode = 150; opcode < 165; ++opcode)
    {
        EXPECT_EQ(IsDX10UAVDeclarationOpCode(opcode), opcode >= 156 && opcode <= 158) << opcode;
    }
    for (std::uint32_t type = 0; type < 16; ++type)
    {
        EXPECT_EQ(IsDX11BufferOrUAVInputType(type), type >= 4 && type <= 11) << type;
    }
}

TEST(DX10OpCodeTable, MnemonicsHoldTheWordsOfDisassembly)
{
    struct Case
    {
        std::uint32_t opcode;
        const char* szWord;
    };
    const Case cases[] = {
        {OP_ADD, "add_sat"},
        {OP_IF, "if_nz"},
        {OP_CUSTOMDATA, "dcl_immediateConstantBuffer"},
        {45, "ld_indexable"},
        {46, "ld2dms_o"},
        {72, "sample_l_o"},
        {156, "dcl_uav_typed_texture2d"},
        {158, "dcl_uav_structured_opc"},
        {94, "dcl_maxOutputVertexCount"},
        {190, "sync_g_t"},
    };
    for (const Case& c : cases)
    {
        // The lookup's result is used without a null check, so each opcode in the cases must have
        // a row. A set counts a word once at most, hence 1.
        EXPECT_EQ(Words(GetDX10OpCodeInfo(c.opcode)->mnemonics).count(c.szWord), 1u) << c.szWord;
    }
    // Compares the raw text, with its trailing blank, which Words would hide.
    EXPECT_STREQ(GetDX10OpCodeInfo(OP_IF)->mnemonics, "if_z if_nz ");
    // Listings' own spellings of these (dcl_indexableTemp, abort) are not among the words.
    for (const std::uint32_t opcode : {105u, 107u, 112u, std::uint32_t{OP_LAST}})
    {
        EXPECT_STREQ(GetDX10OpCodeInfo(opcode)->mnemonics, "") << opcode;
    }
    EXPECT_STREQ(GetDX10OpCodeName(OP_LAST), "reserved3");
    EXPECT_EQ(Words(GetDX10OpCodeInfo(45)->mnemonics).count("ld_aoffimmi_indexable"), 0u);
}
