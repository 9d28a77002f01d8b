/*
 * Checks the helpers that translate between IL tokens, register names and the debugger framework's
 * own register types and masks. Most tests convert tables of inputs, several also convert the
 * result back, and compare exact values. Inputs a helper rejects are run inside `LoggedBy`, which
 * returns the text the consistency log gained, and that text is compared with lines built by
 * `Line`. This ties the tests to process-wide state: the log level has to be in the environment
 * before the logger exists, and the log file has to grow only through the action being measured.
 */
#include "ILTestTokens.h"
#include "SDULogger.h"
#include "ShaderDebuggerUtilsIL.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace NEB_ShaderDebugger;
using namespace ShaderDebuggerUtilsIL;

namespace
{
// The consistency log records its checks only at level 2; the level is read when the process's logger is
// created, at the first failed check, so it is set before any test runs.
const bool s_bLevelSet = []
{
#if defined(_WIN32)
    // `_putenv_s` returns 0 on success, so the flag holds whether the level was really set; the
    // first test asserts it.
    return _putenv_s("NEB_CL_DEBUG_LOG_LEVEL", "2") == 0;
#else
    // The last argument 1 replaces a level already present in the environment, so a value set by
    // the caller's shell cannot change what is logged.
    return setenv("NEB_CL_DEBUG_LOG_LEVEL", "2", 1) == 0;
#endif
}();

// Read as text: the log is written as text, with the line ends of the platform.
std::string ReadConsistencyLog()
{
    std::string strText;
    // A log that does not exist yet reads as empty text, which gives `LoggedBy` a starting size of
    // 0.
    std::FILE* pFile = std::fopen("NEBQuillonAPIConsistency.log", "r");
    if (pFile == nullptr)
    {
        return strText;
    }
    char buffer[4096];
    size_t nRead = 0;
    // With an item size of 1 the result is a count of bytes, so a short last block is appended at
    // its exact length and 0 ends the loop.
    while ((nRead = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0)
    {
        strText.append(buffer, nRead);
    }
    std::fclose(pFile);
    return strText;
}

// What the consistency log gains while `action` runs.
template <class Action>
std::string LoggedBy(Action action)
{
    // Makes the logger exist before the size is taken, so whatever its creation does to the file
    // is not counted as logged by `action`.
    SDGetLogger();
    // The size is counted in characters after line-end translation. Both reads use text mode, so
    // the offset stays valid for the second one.
    const size_t nBefore = ReadConsistencyLog().size();
    action();
    // `substr` throws if the log has become shorter than `nBefore`, so nothing may truncate the
    // file while `action` runs. Lines also have to have reached the file by now, or they would be
    // missing here and turn up in a later measurement.
    return ReadConsistencyLog().substr(nBefore);
}

// Builds the exact log text of one failed check. `strCheck` is the condition as it is logged, so
// rewording a condition in the library means rewording it here. Two expected failures are written
// as two joined lines, in the order they happen.
std::string Line(const std::string& strFunction, const std::string& strCheck)
{
    return "Assert: " + strFunction + " SDU_Assert( " + strCheck + " )\n";
}

// Sets the whole word at once, so a test can also set bits outside the four write controls.
IL_Dst_Mod DstModOf(uint32_t value)
{
    IL_Dst_Mod mod;
    mod.u32All = value;
    return mod;
}

IL_Src_Mod SrcModOf(uint32_t value)
{
    IL_Src_Mod mod;
    mod.u32All = value;
    return mod;
}

using ILDecodingTest::DstMod;
using ILDecodingTest::SrcMod;
} // namespace

// The log comparisons below depend on this: with logging off, `LoggedBy` would return empty text
// and each expected line would be reported as missing.
TEST(ShaderDebuggerUtilsIL, TheConsistencyLogRecordsAtLevelTwo)
{
    ASSERT_TRUE(s_bLevelSet);
    EXPECT_TRUE(SDGetLogger()->IsAssertLogging());
}

TEST(ShaderDebuggerUtilsIL, RegisterTypesMapOneToOneBothWays)
{
    int nMapped = 0;
    for (uint32_t il = 0; il < IL_REGTYPE_LAST; ++il)
    {
        // This type has no counterpart in the framework; it is checked with the other unmapped
        // values at the end of the test.
        if (il == IL_REGTYPE_VPRIM)
        {
            continue;
        }
        const RegisterType sd = ILtoSDRegisterType(ILRegType(il));
        EXPECT_NE(sd, RT_Unknown) << il;
        // The way back also shows that no two IL types share a framework type: the reverse lookup
        // could return only one of them, and the other would fail here.
        EXPECT_EQ(SDtoILRegisterType(sd), ILRegType(il)) << il;
        ++nMapped;
    }
    // Pins the number of mapped types, so a type added to or removed from the IL enumeration is
    // noticed here even if its mapping is consistent.
    EXPECT_EQ(nMapped, 62);

    // The IL input, output and output-mask registers are the framework's general ones.
    EXPECT_EQ(ILtoSDRegisterType(IL_REGTYPE_INPUT), RT_Input);
    EXPECT_EQ(ILtoSDRegisterType(IL_REGTYPE_OUTPUT), RT_Output);
    EXPECT_EQ(ILtoSDRegisterType(IL_REGTYPE_OMASK), RT_OutputCoverageMask);
    EXPECT_EQ(ILtoSDRegisterType(IL_REGTYPE_DEPTH), RT_OutputDepth);
    EXPECT_EQ(ILtoSDRegisterType(IL_REGTYPE_ABSOLUTE_THREAD_ID), RT_ThreadID);
    EXPECT_EQ(ILtoSDRegisterType(IL_REGTYPE_GENERIC_MEM), RT_GENERIC_MEM);

    // `RT_INPUT`, `RT_OUTPUT` and `RT_OMASK` differ from the mapped `RT_Input`, `RT_Output` and
    // `RT_OutputCoverageMask`; mixing up the spellings leads to these failures.
    const RegisterType unmapped[] = {
        RT_Unknown,     RT_Immediate,        RT_Sampler,   RT_Resource,         RT_Constant,
        RT_ConstantInt, RT_ConstantBool,     RT_Null,      RT_OUTPUT,           RT_INPUT,
        RT_OMASK,       RT_OutputStructured, RT_OutputRaw, RT_PrivateUAVAccess, RegisterType(76)};
    for (RegisterType sd : unmapped)
    {
        // The inner check tests the returned marker, the outer one the log. A failed lookup has to
        // do both, and log exactly one line.
        EXPECT_EQ(LoggedBy([&] { EXPECT_EQ(SDtoILRegisterType(sd), IL_REGTYPE_LAST) << sd; }),
                  Line("SDtoILRegisterType", "!(regType == IL_REGTYPE_LAST)"))
            << sd;
    }
    for (ILRegType il : {IL_REGTYPE_VPRIM, IL_REGTYPE_LAST, ILRegType(64)})
    {
        EXPECT_EQ(LoggedBy([&] { EXPECT_EQ(ILtoSDRegisterType(il), RT_Unknown) << il; }),
                  Line("ILtoSDRegisterType", "!(rtRegType == RT_Unknown)"))
            << il;
    }
}

TEST(ShaderDebuggerUtilsIL, MasksComeFromDestinationModifiers)
{
    // x written, y the constant 1, z and w not written.
    EXPECT_EQ(GetMask(DstModOf(DstMod(1, 3, 0, 0))), COMP_x);
    EXPECT_EQ(GetMask(DstModOf(DstMod(1, 1, 1, 1))), COMP_All);
    // A component set to a constant is not counted as written, so a modifier made only of 2s and
    // 3s gives the empty mask.
    EXPECT_EQ(GetMask(DstModOf(DstMod(2, 3, 2, 3))), COMP_None);
    // Fields above the write controls do not count.
    EXPECT_EQ(GetMask(DstModOf(DstMod(0, 1, 0, 1) | 0xFFFFFF00u)), COMP_y | COMP_w);

    // The way back uses only 1 for a component in the mask and 0 for the others, so x and z give
    // (1, 0, 1, 0). The constants are lost: a modifier such as (1, 3, 0, 0) would come back as (1,
    // 0, 0, 0).
    EXPECT_EQ(GetILDstMod(COMP_x | COMP_z).u32All, DstMod(1, 0, 1, 0));
    EXPECT_EQ(GetILDstMod(COMP_All).u32All, DstMod(1, 1, 1, 1));
    EXPECT_EQ(GetILDstMod(COMP_None).u32All, 0u);
    for (RegisterMask mask = 0; mask <= COMP_All; ++mask)
    {
        EXPECT_EQ(GetMask(GetILDstMod(mask)), mask);
    }
}

// The result is a single component even when the selectors name several: the expected values agree
// with the first one named in the order x to w. So (3, 1, 2, 3), which reads w, y, z, w, gives y,
// and (4, 2, 5, 4) gives z, its only component. Constants alone give none, and so does a modifier
// that changes the value read, since the result would no longer be what the register holds.
TEST(ShaderDebuggerUtilsIL, ASourceModifierReadsOneComponentOrNone)
{
    struct Case
    {
        uint32_t mod;
        RegisterMask expected;
    };
    const Case cases[] = {
        {SrcMod(2, 2, 2, 3), COMP_z},
        {SrcMod(3, 3, 3, 3), COMP_w},
        {SrcMod(3, 1, 2, 3), COMP_y},
        {SrcMod(0, 1, 2, 3), COMP_x},
        {SrcMod(4, 5, 4, 5), COMP_None},
        {SrcMod(4, 2, 5, 4), COMP_z},
        {SrcMod(0, 1, 2, 3) | (1u << 7), COMP_None},  // y negated
        {SrcMod(0, 0, 0, 0) | (1u << 16), COMP_None}, // invert
        {SrcMod(0, 0, 0, 0) | (1u << 20), COMP_None}, // abs
        {SrcMod(0, 0, 0, 0) | (7u << 21), COMP_None}, // divComp
        {SrcMod(0, 0, 0, 0) | (1u << 24), COMP_None}, // clamp
        {SrcMod(1, 1, 1, 1) | (7u << 25), COMP_y},    // size does not change the value read
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetMask(SrcModOf(c.mod)), c.expected) << std::hex << c.mod;
    }
}

// Selected components are packed to the front and the mode decides the remaining places. For xyz
// the fourth place gets x with `EXTD_Repeat`, which starts over, z with `EXTD_RepeatLast`, 4 with
// `EXTD_ZeroFill` and 5 with `EXTD_OneFill`.
TEST(ShaderDebuggerUtilsIL, SourceModifiersSelectTheMaskAndFillTheRest)
{
    // Selectors 0 to 3 are x to w, 4 and 5 the constants 0 and 1.
    struct Case
    {
        RegisterMask mask;
        uint32_t repeat, repeatLast, zeroFill, oneFill;
    };
    const Case cases[] = {
        {COMP_y, SrcMod(1, 1, 1, 1), SrcMod(1, 1, 1, 1), SrcMod(1, 4, 4, 4), SrcMod(1, 5, 5, 5)},
        {COMP_w, SrcMod(3, 3, 3, 3), SrcMod(3, 3, 3, 3), SrcMod(3, 4, 4, 4), SrcMod(3, 5, 5, 5)},
        {COMP_xy, SrcMod(0, 1, 0, 1), SrcMod(0, 1, 1, 1), SrcMod(0, 1, 4, 4), SrcMod(0, 1, 5, 5)},
        {COMP_zw, SrcMod(2, 3, 2, 3), SrcMod(2, 3, 3, 3), SrcMod(2, 3, 4, 4), SrcMod(2, 3, 5, 5)},
        {COMP_xyz, SrcMod(0, 1, 2, 0), SrcMod(0, 1, 2, 2), SrcMod(0, 1, 2, 4), SrcMod(0, 1, 2, 5)},
        {COMP_All, SrcMod(0, 1, 2, 3), SrcMod(0, 1, 2, 3), SrcMod(0, 1, 2, 3), SrcMod(0, 1, 2, 3)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetILSrcMod(c.mask, EXTD_Repeat).u32All, c.repeat) << c.mask;
        EXPECT_EQ(GetILSrcMod(c.mask, EXTD_RepeatLast).u32All, c.repeatLast) << c.mask;
        EXPECT_EQ(GetILSrcMod(c.mask, EXTD_ZeroFill).u32All, c.zeroFill) << c.mask;
        EXPECT_EQ(GetILSrcMod(c.mask, EXTD_OneFill).u32All, c.oneFill) << c.mask;
    }

    // The accepted masks are a single component, xy, zw, xyz and all four. Other combinations fail
    // this check, whose text has to match the logged one character for character.
    const std::string check =
        "nNumCompsSet == 1 || mask == COMP_All || mask == COMP_xyz || mask == COMP_xy || mask == COMP_zw";
    // Masks with a gap, or yzw, are logged and give a modifier word of 0 whatever fill was asked
    // for.
    for (RegisterMask mask : {RegisterMask(COMP_x | COMP_z), RegisterMask(COMP_y | COMP_z | COMP_w)})
    {
        EXPECT_EQ(LoggedBy([&] { EXPECT_EQ(GetILSrcMod(mask, EXTD_OneFill).u32All, 0u) << mask; }),
                  Line("GetILSrcMod", check));
    }
    // The empty mask is logged and taken as x.
    EXPECT_EQ(LoggedBy([&] { EXPECT_EQ(GetILSrcMod(COMP_None, EXTD_ZeroFill).u32All, SrcMod(0, 4, 4, 4)); }),
              Line("GetILSrcMod", check));
}

TEST(ShaderDebuggerUtilsIL, DestinationTokensCarryTypeNumberAndModifierFlag)
{
    using ILDecodingTest::Operand;
    // Fields left out of `Operand` keep their defaults, so this also expects a plain temporary to
    // be the default type with no flags set.
    EXPECT_EQ(DestRegister(IL_REGTYPE_TEMP, 5, false).u32All, Operand({.number = 5}));
    // The number field takes the low 16 bits: -2 becomes 0xFFFE. A negative temporary is also
    // marked as internal, which keeps it apart from the kernel's own register 65534.
    EXPECT_EQ(DestRegister(IL_REGTYPE_TEMP, -2, true).u32All,
              Operand({.number = 0xFFFE, .modifier = true, .internalTemp = true}));
    EXPECT_EQ(DestRegister(IL_REGTYPE_OUTPUT, 3, true).u32All,
              Operand({.number = 3, .type = ILDecodingTest::kOutput, .modifier = true}));
}

TEST(ShaderDebuggerUtilsIL, RegistersHaveTheirILNames)
{
    struct Case
    {
        Register reg;
        std::string withIndex;
        std::string withoutIndex;
    };
    // The index appears only for types that take one, and only when asked for. Numbers print as
    // unsigned, so 4294967294, the 32-bit pattern of -2, is written out in full.
    const Case cases[] = {
        {Register(RegisterID(RT_Temp, 5, 0), COMP_x), "r5", "r5"},
        {Register(RegisterID(RT_CONST_BUFF, 1, 3), COMP_All), "cb1[3]", "cb1"},
        {Register(RegisterID(RT_IndexableTemp, 0, 7), COMP_All), "x0[7]", "x0"},
        {Register(RegisterID(RT_LITERAL, 2, 0), COMP_All), "l2", "l2"},
        {Register(RegisterID(RT_PrivateUAVAccess, 8, 0), COMP_x), "PrivateUAVAccess8[0]",
         "PrivateUAVAccess8"},
        {Register(RegisterID(RT_ThreadID, 0, 0), COMP_All), "vAbsTid0", "vAbsTid0"},
        {Register(RegisterID(RT_Temp, 4294967294u, 0), COMP_All), "r4294967294", "r4294967294"},
        {Register(RegisterID(RT_Temp, 3, 9), COMP_All), "r3", "r3"}, // a temporary takes no index
        {Register(RegisterID(RT_Input, 1, 0), COMP_All), "v1", "v1"},
        {Register(RegisterID(RT_VOUTPUT, 1, 0), COMP_All), "o1", "o1"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetILRegisterName(c.reg, true), c.withIndex);
        EXPECT_EQ(GetILRegisterName(c.reg, false), c.withoutIndex);
    }
    // One call logs two failures: the type lookup fails first, then the name lookup for the marker
    // it returned. A name is still produced, with the register's number 0 after the invalid
    // prefix.
    EXPECT_EQ(LoggedBy([] { EXPECT_EQ(GetILRegisterName(g_Reg_NULL, true), "!!!invalidRegType!!!0"); }),
              Line("SDtoILRegisterType", "!(regType == IL_REGTYPE_LAST)") +
                  Line("GetILRegisterType", "!(strRegType == \"!!!invalidRegType!!!\")"));
}

TEST(ShaderDebuggerUtilsIL, NamesParseBackToRegisters)
{
    struct Case
    {
        std::string name;
        RegisterID expected;
        std::string log;
    };
    // Text without a number gives the null register and logs nothing, while a missing or
    // unexpected bracket gives the null register with a log line. An index that is not a number,
    // as in "x1[x]", reads as 0. An unknown prefix keeps its number: "q3" gives `RT_Unknown` with
    // number 3, not the null register.
    const Case cases[] = {
        {"cb2[5]", RegisterID(RT_CONST_BUFF, 2, 5), ""},
        {"r12", RegisterID(RT_Temp, 12, 0), ""},
        {"o3", RegisterID(RT_VOUTPUT, 3, 0), ""},
        {"v7", RegisterID(RT_VERTEX, 7, 0), ""},
        {"x1[x]", RegisterID(RT_IndexableTemp, 1, 0), ""},
        {"vAbsTidFlat0", RegisterID(RT_ThreadIDFlattened, 0, 0), ""},
        {"abc", g_RegID_NULL, ""},
        {"", g_RegID_NULL, ""},
        {"cb2", g_RegID_NULL, Line("ParseILRegisterName", "!(pos == std::string::npos)")},
        {"cb2[5", g_RegID_NULL, Line("ParseILRegisterName", "!(pos2 == std::string::npos)")},
        {"r1[2]", g_RegID_NULL, Line("ParseILRegisterName", "!(pos != std::string::npos)")},
        {"q3", RegisterID(RT_Unknown, 3, 0),
         Line("ParseILRegisterType", "!(fauxString == \"Invalid register type\")") +
             Line("ILtoSDRegisterType", "!(rtRegType == RT_Unknown)")},
    };
    for (const Case& c : cases)
    {
        // Declared outside the lambda so that the log and the parsed value are both checked from a
        // single call.
        RegisterID parsed;
        EXPECT_EQ(LoggedBy([&] { parsed = ParseILRegisterName(c.name); }), c.log) << c.name;
        EXPECT_TRUE(parsed == c.expected)
            << c.name << ": " << parsed.type << " " << parsed.number << " " << parsed.index;
    }

    // Every mapped type's name parses back to it, but for the vertex input and output, whose prefixes the
    // vertex types had first.
    for (uint32_t il = 0; il < IL_REGTYPE_LAST; ++il)
    {
        if (il == IL_REGTYPE_VPRIM || il == IL_REGTYPE_INPUT || il == IL_REGTYPE_OUTPUT)
        {
            continue;
        }
        // 17 and 4 differ, so swapping number and index would show. Types without an index get 0,
        // because their name drops it and parsing could not bring another value back.
        const RegisterID id(ILtoSDRegisterType(ILRegType(il)), 17, IsILRegTypeIndexed(ILRegType(il)) ? 4 : 0);
        const std::string name = GetILRegisterName(Register(id, COMP_All), true);
        EXPECT_TRUE(ParseILRegisterName(name) == id) << name;
    }
}

// A prefix has to match as a whole: "vTidInGrpFlat" is not cut down to "v", and a wrong case or a
// trailing space is refused.
TEST(ShaderDebuggerUtilsIL, PrefixesParseAsWholeTexts)
{
    EXPECT_EQ(ParseILRegisterType("v"), IL_REGTYPE_VERTEX);
    EXPECT_EQ(ParseILRegisterType("o"), IL_REGTYPE_VOUTPUT);
    EXPECT_EQ(ParseILRegisterType("vTidInGrpFlat"), IL_REGTYPE_THREAD_ID_IN_GROUP_FLAT);
    // Input registers print the same "v" that parses as the vertex type, so printing and then
    // parsing does not restore this type.
    EXPECT_EQ(GetILRegisterType(IL_REGTYPE_INPUT), "v");
    EXPECT_EQ(GetILRegisterType(IL_REGTYPE_OUTPUT_ARG), "out");
    for (const char* text : {"R", "vTid", "PrivateUAVAccess", "r "})
    {
        EXPECT_EQ(LoggedBy([&] { EXPECT_EQ(ParseILRegisterType(text), IL_REGTYPE_LAST) << text; }),
                  Line("ParseILRegisterType", "!(fauxString == \"Invalid register type\")"))
            << text;
    }
    EXPECT_TRUE(IsILRegTypeIndexed(IL_REGTYPE_ITEMP));
    EXPECT_TRUE(IsILRegTypeIndexed(IL_REGTYPE_CONST_BUFF));
    EXPECT_FALSE(IsILRegTypeIndexed(IL_REGTYPE_IMMED_CONST_BUFF));
}
