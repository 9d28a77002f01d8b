// Source-level tables from hand-built debug information with two source files: which line each instruction
// lands on, which variable components it writes into which registers, and where flow control is placed.
#include "../FrameworkTestHost.h"
#include "ContainerFixtures.h"

#include "HLSLDebugInfo.h"
#include "ShaderUtils/StringUtils.h"

#include <gtest/gtest.h>

using namespace ContainerFixture;
using namespace NEB_ShaderDebugger;

namespace
{

const char* const g_szMain = "#include \"helpers.hlsli\"\n"
                             "\n"
                             "float4 main(float4 color : COLOR1) : SV_Target\n"
                             "{\n"
                             "    float4 r = color * 2;\n"
                             "    if (r.x > 0)\n"
                             "        r.y = 1;\n"
                             "    else\n"
                             "        r.y = 2;\n"
                             "    return r;\n"
                             "}";
// Ends in a line break, so it has a sixth, empty line.
const char* const g_szHelpers = "float helper(float x)\n"
                                "{\n"
                                "    float h = x + 1;\n"
                                "    return h;\n"
                                "}\n";

enum Opcode : std::uint32_t
{
    OP_Add = 0,
    OP_Else = 18,
    OP_EndIf = 21,
    OP_If = 31,
    OP_Lt = 49,
    OP_Mov = 54,
    OP_Mul = 56,
    OP_Ret = 62,
};

// Describes one output of an instruction: each pair gives a register component and the index of
// the variable it holds from then on. Writes(4, 0, {{1, 1}}) says that y of register 0 now holds
// variable 1; components left out keep their default. Set 4 comes back as RT_Temp in the tests.
DebugOutput Writes(std::uint32_t nSet, std::uint32_t nRegister,
                   std::initializer_list<std::pair<int, std::uint32_t>> vars)
{
    DebugOutput output;
    output.nSet = nSet;
    output.nRegister = nRegister;
    for (const auto& [c, v] : vars)
    {
        output.vars[c].nVar = v;
    }
    return output;
}

// main() computes r in r0 and branches on it; helper() computes h in r2.
DebugInfo TwoFileDebugInfo()
{
    DebugInfo info;
    // The order fixes the joined text: a token's line, counted from 1 in its own file, becomes the
    // lines of the files before it plus line minus 1. For "h" that is 11 + 3 - 1 = 13.
    info.files = {{"main.hlsl", g_szMain}, {"helpers.hlsli", g_szHelpers}};
    info.tokens = {{0, 5, 12, "r"}, {0, 3, 8, "main"}, {0, 6, 5, "if"},      {0, 7, 9, "r"},
                   {0, 9, 9, "r"},  {1, 3, 11, "h"},   {0, 10, 5, "return"}, {1, 1, 7, "helper"}};
    // Instructions name their scopes by index into this list, from the outermost inwards: {0, 1}
    // is inside main and {0, 2} inside helper.
    info.scopes = {{0, ""}, {4, "main"}, {4, "helper"}};
    const std::vector<std::uint32_t> inMain = {0, 1};
    info.instructions = {
        {OP_Mul, 0, {Writes(4, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}})}, inMain},
        {OP_Lt, 2, {Writes(4, 1, {})}, inMain},
        {OP_If, 2, {}, inMain},
        {OP_Mov, 3, {Writes(4, 0, {{1, 1}})}, inMain},
        {OP_Else, 3, {}, inMain},
        {OP_Mov, 4, {Writes(4, 0, {{1, 1}})}, inMain},
        {OP_EndIf, 4, {}, inMain},
        {OP_Mov, 6, {Writes(1, 0, {})}, inMain},
        {OP_Add, 5, {Writes(4, 2, {{0, 4}})}, {0, 2}},
        {OP_Ret, 6, {}, inMain},
    };
    // Variables 0 to 3 are the four components of r and variable 4 is h. The first number is the
    // token with the name, and the fifth is the row in scopeVariables, which must exist.
    info.variables = {
        {0, 3, 0, 0, 0, 0}, {0, 3, 0, 1, 0, 1}, {0, 3, 0, 2, 0, 2}, {0, 3, 0, 3, 0, 3}, {5, 3, 0, 0, 1, 0}};
    // The rows end in 4, 0 for r and 1, 4 for h, matching variables 0 to 3 and variable 4. Tests
    // break single columns of these rows by index, so the column order matters.
    info.scopeVariables = {{0, 0, 1, 1, 4, 0, 0, 0, 0, 4, 0}, {5, 0, 0, 1, 1, 0, 0, 0, 0, 1, 4}};
    return info;
}

Bytes ContainerWith(const DebugInfo& info)
{
    // The input element is COLOR with index 1 in register 2. Its mask 0xB has the bits for x, y
    // and w but not z, which gives the input test a gap to map around.
    return Container(
        {Signature(Tag("ISGN"), {{"COLOR", 1, 0, 2, 0xB}}), OneTarget(), Minimal(), DebugInfoChunk(info)});
}

// Matches type and text together, so that a refusal for an unsupported kind of variable can be
// told from a refusal for broken indices.
bool LoggedWarning(const FrameworkTest::CRecordingHost& host)
{
    for (const auto& [type, strLine] : host.m_Lines)
    {
        if (type == logWARNING && strLine.find("HLSL: The shader contains array, matrix, structure variables "
                                               "that are not supported yet.\n") != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

// A container object and the source-level tables made from it.
struct Parsed
{
    explicit Parsed(const DebugInfo& info) : bytes(ContainerWith(info)), object(bytes.data(), bytes.size())
    {
        // The level is set before parsing so that the messages logged on the way are there for the
        // tests that search m_Lines.
        host.UseLevel(logVERBOSE);
        // The result is stored rather than asserted, because the refusal tests need the object
        // after a failed parse.
        bParsed = hlsl.SetShaderObject(&object);
    }

    // Takes a line of the joined text counted from 0. A line past the end gives a marker text, so
    // a wrong number shows as a failed comparison and not as a read outside the vector.
    std::string SourceLine(std::uint32_t line) const
    {
        std::string strSource;
        object.GetSource(strSource);
        std::vector<std::string> lines;
        StringUtils::SplitStringIntoLines(strSource, lines, false);
        return line < lines.size() ? lines[line] : "<beyond the source>";
    }

    VariableRegisterList Records(std::uint32_t line) const
    {
        // The list starts empty and the query's result is dropped: callers judge a line by its
        // records alone.
        VariableRegisterList records;
        hlsl.GetLineRecords(records, line);
        return records;
    }

    // The order of these members matters: object is built from the data of bytes, and hlsl gets
    // the address of host, so bytes and host must come first.
    Bytes bytes;
    D3D10ShaderObject object;
    FrameworkTest::CRecordingHost host;
    CShaderDebuggerDXX_HLSLInstrumentation hlsl{&host};
    bool bParsed = false;
};

TEST(HLSLDebugInfo, LinesOfTheSecondFileFollowTheFirstFilesLines)
{
    const Parsed parsed(TwoFileDebugInfo());
    ASSERT_TRUE(parsed.object.IsValid());
    ASSERT_TRUE(parsed.bParsed) << parsed.hlsl.GetLastError();
    EXPECT_EQ((std::vector<std::uint32_t>{11, 6}), parsed.object.GetDebugNumberOfLinesInFiles());
    // helper()'s "float h" is line 3 of the second file: line 13 of the joined text, counted from 0.
    const VariableRegisterList h = parsed.Records(13);
    ASSERT_EQ(1u, h.size());
    EXPECT_EQ("h", h[0].GetName());
    EXPECT_EQ("    float h = x + 1;", parsed.SourceLine(13));
    EXPECT_EQ("helper", h[0].GetScope());
    EXPECT_EQ(13u, parsed.hlsl.GetLastLine());
    // The entry function's line is that of its name's token.
    EXPECT_EQ("main", parsed.hlsl.GetFunctionName());
    EXPECT_EQ(2u, parsed.hlsl.GetFunctionLine());
    EXPECT_EQ("float4 main(float4 color : COLOR1) : SV_Target", parsed.SourceLine(2));
    EXPECT_EQ(4u, parsed.hlsl.GetFirstExecutableLine());
    EXPECT_EQ(10u, parsed.hlsl.GetEntryEndLine()) << "main's records end on line 9";
}

TEST(HLSLDebugInfo, AnEntryFunctionInTheSecondFileIsFoundOnItsJoinedLine)
{
    DebugInfo info = TwoFileDebugInfo();
    info.strEntry = "helper";
    const Parsed parsed(info);
    ASSERT_TRUE(parsed.bParsed);
    EXPECT_EQ(12u, parsed.object.GetEntryPointLine()) << "counted from 1";
    EXPECT_EQ("float helper(float x)", parsed.SourceLine(11));
    EXPECT_EQ(11u, parsed.hlsl.GetFunctionLine());
}

TEST(HLSLDebugInfo, AVectorWrittenWholeIsOneRecordWithOneComponent)
{
    const Parsed parsed(TwoFileDebugInfo());
    ASSERT_TRUE(parsed.bParsed);
    EXPECT_EQ("    float4 r = color * 2;", parsed.SourceLine(4));
    const VariableRegisterList records = parsed.Records(4);
    ASSERT_EQ(1u, records.size());
    const CVariableRegisterMapping& r = records[0];
    EXPECT_EQ("r", r.GetName());
    EXPECT_EQ("VECTOR", r.GetClass());
    EXPECT_EQ("FLOAT", r.GetType());
    EXPECT_EQ("main", r.GetScope());
    EXPECT_EQ(std::uint32_t(OP_Mul), r.GetOpcode());
    // The multiplication writes four separate variables, one for each component of r. They must be
    // merged into one entry with full masks instead of four entries of one component.
    ASSERT_EQ(1u, r.GetComponents().size());
    const RegisterComponent& c = r.GetComponents()[0];
    EXPECT_EQ(RegisterID(RT_Temp, 0, 0), c.reg.reg);
    EXPECT_EQ(COMP_All, c.reg.mask);
    EXPECT_EQ(COMP_All, c.variableMask);
    EXPECT_EQ(4, c.nComponents);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}),
              std::vector<int>(std::begin(c.channelMap), std::end(c.channelMap)));
    EXPECT_EQ(ProgramCounter(0), c.pc);
}

TEST(HLSLDebugInfo, EachWriteOfAComponentIsARecordOfItsOwnInstruction)
{
    const Parsed parsed(TwoFileDebugInfo());
    ASSERT_TRUE(parsed.bParsed);
    for (const auto& [line, pc] : {std::pair{6u, 3u}, std::pair{8u, 5u}})
    {
        const VariableRegisterList records = parsed.Records(line);
        ASSERT_EQ(1u, records.size()) << line;
        const RegisterComponent& c = records[0].GetComponents()[0];
        EXPECT_EQ(RegisterID(RT_Temp, 0, 0), c.reg.reg) << line;
        EXPECT_EQ(COMP_y, c.reg.mask) << line;
        EXPECT_EQ(COMP_y, c.variableMask) << line;
        // The map is indexed by the variable's component and holds the register channel it lives
        // in, with 4 for a component that this record does not write. Here only y is mapped, to
        // channel 1.
        EXPECT_EQ((std::vector<int>{4, 1, 4, 4}),
                  std::vector<int>(std::begin(c.channelMap), std::end(c.channelMap)));
        EXPECT_EQ(ProgramCounter(pc), c.pc) << line;
        EXPECT_EQ(4, c.nComponents) << "the variable's size, not the part written";
    }
    // All of r is defined at line 8: the whole vector from line 4 and y again since.
    EXPECT_EQ(COMP_All, parsed.hlsl.GetDefinedComponents(parsed.Records(8)[0], 8));
}

TEST(HLSLDebugInfo, FlowControlLandsOnTheLinesThatShowIt)
{
    const Parsed parsed(TwoFileDebugInfo());
    ASSERT_TRUE(parsed.bParsed);
    const struct
    {
        std::uint32_t nInstruction;
        std::uint32_t nOpcode;
        std::uint32_t line;
        const char* szSource;
        // The if is recorded on its own token's line and GetFlowControlLine gives no line for it.
        // The else and the endif are placed elsewhere than their tokens, and for them it does.
        bool bFlowLine;
    } cases[] = {
        {2, OP_If, 5, "    if (r.x > 0)", false},
        {4, OP_Else, 7, "    else", true},
        {6, OP_EndIf, 9, "    return r;", true},
    };
    for (const auto& c : cases)
    {
        const VariableRegisterList records = parsed.Records(c.line);
        ASSERT_FALSE(records.empty()) << c.line;
        EXPECT_EQ(c.nOpcode, records[0].GetOpcode()) << c.line;
        EXPECT_EQ(ProgramCounter(c.nInstruction), records[0].GetPC()) << c.line;
        EXPECT_TRUE(records[0].GetComponents().empty());
        EXPECT_EQ(c.szSource, parsed.SourceLine(c.line));
        std::uint32_t flowLine = 0;
        // The query takes an instruction number, not a line, and flowLine is compared only when a
        // line is expected.
        EXPECT_EQ(c.bFlowLine, parsed.hlsl.GetFlowControlLine(flowLine, c.nInstruction)) << c.line;
        if (c.bFlowLine)
        {
            EXPECT_EQ(c.line, flowLine);
        }
    }
    // An instruction that writes no variable (the comparison, the output write) and ret leave no record.
    EXPECT_EQ(1u, parsed.Records(5).size());
    EXPECT_EQ(1u, parsed.Records(9).size());
    std::vector<ProgramCounter> pcs;
    ASSERT_TRUE(parsed.hlsl.GetLineProgramCounters(pcs, ProgramCounter(9)));
    EXPECT_EQ(std::vector<ProgramCounter>{ProgramCounter(6)}, pcs);
}

TEST(HLSLDebugInfo, ElseAndEndIfWithoutALineToShowThemLeaveNoRecord)
{
    DebugInfo info = TwoFileDebugInfo();
    std::string strMain = g_szMain;
    // The replacement is as long as the text it replaces and adds no line break, so the tokens
    // still fit their lines and only the word "else" is gone.
    strMain.replace(strMain.find("    else"), 8, "    }   ");
    info.files[0].strText = strMain;
    // Nothing follows the endif now, so there is no later instruction whose line it could take.
    info.instructions.resize(7); // the endif is the last instruction
    const Parsed parsed(info);
    ASSERT_TRUE(parsed.bParsed);
    std::uint32_t line = 0;
    EXPECT_FALSE(parsed.hlsl.GetFlowControlLine(line, 4));
    EXPECT_FALSE(parsed.hlsl.GetFlowControlLine(line, 6));
    // Twenty lines cover the whole joined text, which has 17, so a record put on any wrong line
    // would be found as well.
    for (std::uint32_t l = 0; l < 20; ++l)
    {
        for (const CVariableRegisterMapping& record : parsed.Records(l))
        {
            EXPECT_NE(std::uint32_t(OP_Else), record.GetOpcode()) << l;
            EXPECT_NE(std::uint32_t(OP_EndIf), record.GetOpcode()) << l;
        }
    }
}

TEST(HLSLDebugInfo, InputElementsBecomeRecordsOfTheirUsedComponents)
{
    const Parsed parsed(TwoFileDebugInfo());
    VariableRegisterList inputs;
    ASSERT_TRUE(parsed.hlsl.GetInputVariables(inputs));
    ASSERT_EQ(1u, inputs.size());
    EXPECT_EQ("COLOR1", inputs[0].GetName());
    EXPECT_EQ("FLOAT", inputs[0].GetType());
    const RegisterComponent& c = inputs[0].GetComponents()[0];
    EXPECT_EQ(RegisterID(RT_Input, 2, 0), c.reg.reg);
    // The register mask keeps the gap at z, while the variable's mask is packed: three used
    // components become xyz. The map joins them, with the third component read from channel 3,
    // which is w, and a 4 for the fourth, which does not exist.
    EXPECT_EQ(COMP_x | COMP_y | COMP_w, c.reg.mask);
    EXPECT_EQ(COMP_xyz, c.variableMask);
    EXPECT_EQ((std::vector<int>{0, 1, 3, 4}),
              std::vector<int>(std::begin(c.channelMap), std::end(c.channelMap)));
    EXPECT_EQ(3, c.nComponents);
    // No instruction writes an input, so its record carries the null program counter.
    EXPECT_EQ(g_PC_NULL, c.pc);
    std::string strName;
    parsed.hlsl.GetInputVariableName(strName, Register(RegisterID(RT_Input, 2, 0), COMP_w));
    EXPECT_EQ("COLOR1", strName);
    // The element does not use z, so no name is found, and the name left in strName by the query
    // before must be cleared.
    parsed.hlsl.GetInputVariableName(strName, Register(RegisterID(RT_Input, 2, 0), COMP_z));
    EXPECT_EQ("", strName);
}

TEST(HLSLDebugInfo, LineQueriesWalkTheLinesThatHaveRecords)
{
    const Parsed parsed(TwoFileDebugInfo());
    ASSERT_TRUE(parsed.bParsed);
    ProgramCounter next;
    EXPECT_TRUE(parsed.hlsl.GetNextInstrumentedLine(next, ProgramCounter(4)));
    EXPECT_EQ(5u, next.m_nPos);
    EXPECT_TRUE(parsed.hlsl.GetNextInstrumentedLine(next, ProgramCounter(9)));
    EXPECT_EQ(13u, next.m_nPos);
    EXPECT_FALSE(parsed.hlsl.GetNextInstrumentedLine(next, ProgramCounter(13)));
    EXPECT_EQ(14u, next.m_nPos);
    std::uint32_t previous = 0;
    EXPECT_TRUE(parsed.hlsl.GetPreviousInstrumentedLine(previous, 13));
    EXPECT_EQ(9u, previous);
    EXPECT_FALSE(parsed.hlsl.GetPreviousInstrumentedLine(previous, 4));
    // With no earlier line the query fails and gives back the line it was asked about.
    EXPECT_EQ(4u, previous);
    // main's records seen from line 8: r three times, else and if, once each.
    VariableRegisterList visible;
    ASSERT_TRUE(parsed.hlsl.GetVisibleVariables(visible, 8));
    EXPECT_EQ(5u, visible.size());
    for (const CVariableRegisterMapping& record : visible)
    {
        EXPECT_EQ("main", record.GetScope());
    }
    EXPECT_EQ(0, parsed.hlsl.FindRecordOnLine(4, "r"));
    EXPECT_EQ(-1, parsed.hlsl.FindRecordOnLine(4, "h"));
    ProgramCounter first;
    EXPECT_TRUE(parsed.hlsl.GetFirstProgramCounterOfLine(first, ProgramCounter(8)));
    EXPECT_EQ(ProgramCounter(5), first);
}

TEST(HLSLDebugInfo, TokensOutsideTheirFilesSourceAreRefused)
{
    const struct
    {
        const char* szCase;
        std::uint32_t nFile, nLine;
        const char* szCheck;
    } cases[] = {
        {"line 0", 1, 0, "DebugTokens[ uTokenID ].Line > 0"},
        {"beyond the second file's six lines", 1, 7, "the token's line lies in its file's source text"},
        {"a file that is not listed", 2, 1,
         "DebugTokens[ uTokenID ].File < DebugNumberOfLinesInFiles.size()"},
        {"far beyond every line", 0, 0x7FFFFFFF, "the token's line lies in its file's source text"},
    };
    for (const auto& c : cases)
    {
        DebugInfo info = TwoFileDebugInfo();
        info.tokens[5].nFile = c.nFile;
        info.tokens[5].nLine = c.nLine;
        const Parsed parsed(info);
        EXPECT_FALSE(parsed.bParsed) << c.szCase;
        EXPECT_EQ("Can not debug this shader in HLSL mode - can not parse instrumentation.",
                  parsed.hlsl.GetLastError())
            << c.szCase;
        // The table keeps its usual 1000 lines: a refused line number, however large, must not
        // have made it grow.
        EXPECT_EQ(1000u, parsed.hlsl.GetLineCount()) << c.szCase;
        bool bChecked = false;
        for (const auto& [type, strLine] : parsed.host.m_Lines)
        {
            // A failed parse alone does not show which check stopped it, so the logged assertion
            // has to contain this case's text.
            bChecked = bChecked || (type == logASSERT && strLine.find(c.szCheck) != std::string::npos);
        }
        EXPECT_TRUE(bChecked) << c.szCase;
    }
}

TEST(HLSLDebugInfo, ALongSourceGrowsOnlyItsOwnTable)
{
    DebugInfo info = TwoFileDebugInfo();
    info.files[1].strText = std::string(1300, '\n');
    info.tokens[5].nLine = 1250;
    const Parsed big(info);
    ASSERT_TRUE(big.bParsed) << big.hlsl.GetLastError();
    EXPECT_EQ(11u + 1249u + 100u, big.hlsl.GetLineCount());
    EXPECT_EQ("h", big.Records(11 + 1249)[0].GetName());
    // Made while the big one is still alive, so a size shared between objects would show here as
    // 1360.
    const Parsed small(TwoFileDebugInfo());
    EXPECT_EQ(1000u, small.hlsl.GetLineCount());
}

TEST(HLSLDebugInfo, ArraysAndOutOfTableIndicesRefuseSourceMode)
{
    // Each edit breaks one thing in otherwise valid tables. bWarning separates variables of an
    // unsupported kind, which log the warning, from indices or counts out of range, such as
    // variable 99 of 5 or token 50 of 8, which are refused without it.
    const struct
    {
        const char* szCase;
        void (*edit)(DebugInfo&);
        bool bWarning;
    } cases[] = {
        {"an array", [](DebugInfo& i) { i.scopeVariables[0][6] = 1; }, true},
        {"a matrix", [](DebugInfo& i) { i.scopeVariables[0][9] = 16; }, true},
        {"a structure member beyond w", [](DebugInfo& i) { i.variables[4][5] = 4; }, true},
        {"a variable beyond the table", [](DebugInfo& i) { i.instructions[8].outputs[0].vars[0].nVar = 99; },
         false},
        {"a scope variable beyond the table", [](DebugInfo& i) { i.variables[4][4] = 7; }, false},
        {"a token beyond the table", [](DebugInfo& i) { i.instructions[3].nToken = 50; }, false},
        {"three outputs", [](DebugInfo& i) { i.instructions[0].outputs.resize(3); }, false},
    };
    for (const auto& c : cases)
    {
        DebugInfo info = TwoFileDebugInfo();
        c.edit(info);
        const Parsed parsed(info);
        EXPECT_FALSE(parsed.bParsed) << c.szCase;
        EXPECT_EQ(c.bWarning, LoggedWarning(parsed.host)) << c.szCase;
    }
}

TEST(HLSLDebugInfo, ModesAreTheThreeDisplayModes)
{
    FrameworkTest::CRecordingHost host;
    CShaderDebuggerDXX_HLSLInstrumentation hlsl(&host);
    // The refused value must leave the mode unset, so DM_Unknown is still read afterwards.
    EXPECT_FALSE(hlsl.SetMode(Mode(3)));
    EXPECT_EQ(DM_Unknown, hlsl.GetMode());
    EXPECT_TRUE(hlsl.SetMode(DM_Mixed));
    EXPECT_EQ(DM_Mixed, hlsl.GetMode());
    EXPECT_FALSE(hlsl.SetShaderObject(nullptr));
}

TEST(HLSLDebugInfo, ASecondContainerKeepsNothingOfTheFirst)
{
    DebugInfo array = TwoFileDebugInfo();
    array.scopeVariables[0][6] = 1;
    // Both containers are declared before parsed and so destroyed after it: their bytes outlive
    // the tables made from them.
    const Bytes arrayBytes = ContainerWith(array);
    const D3D10ShaderObject arrayObject(arrayBytes.data(), arrayBytes.size());
    DebugInfo plain = TwoFileDebugInfo();
    std::string strMain = g_szMain;
    strMain.replace(strMain.find("    else"), 8, "    }   ");
    plain.files[0].strText = strMain;
    plain.instructions.resize(7);
    const Bytes plainBytes = ContainerWith(plain);
    const D3D10ShaderObject plainObject(plainBytes.data(), plainBytes.size());

    const Parsed parsed(TwoFileDebugInfo());
    CShaderDebuggerDXX_HLSLInstrumentation& hlsl =
        const_cast<CShaderDebuggerDXX_HLSLInstrumentation&>(parsed.hlsl);
    std::uint32_t line = 0;
    // Shows that the first shader did have an else at instruction 4; without this the failing
    // query further down would prove nothing.
    ASSERT_TRUE(hlsl.GetFlowControlLine(line, 4));
    EXPECT_FALSE(hlsl.SetShaderObject(&arrayObject));
    EXPECT_FALSE(hlsl.GetLastError().empty());
    ASSERT_TRUE(hlsl.SetShaderObject(&plainObject));
    // The refused array shader left an error text, which the next successful parse has to clear.
    EXPECT_EQ("", hlsl.GetLastError());
    EXPECT_FALSE(hlsl.GetFlowControlLine(line, 4)) << "the else of the first shader";
    EXPECT_FALSE(hlsl.GetFlowControlLine(line, 6)) << "the endif of the first shader";
    VariableRegisterList records;
    ASSERT_TRUE(hlsl.GetLineRecords(records, 4));
    EXPECT_EQ(1u, records.size());
}

// for (...) r.x += 1; on one line: the loop, its exit test and the body share the line, the endloop goes to
// the next line.
DebugInfo LoopDebugInfo()
{
    DebugInfo info;
    info.files = {{"loop.hlsl", "float4 main(float4 color : COLOR1) : SV_Target\n"
                                "{\n"
                                "    float4 r = color;\n"
                                "    for (int i = 0; i < 4; ++i) r.x += 1;\n"
                                "    return r;\n"
                                "}"}};
    info.tokens = {
        {0, 3, 12, "r"}, {0, 1, 8, "main"}, {0, 4, 5, "for"}, {0, 4, 33, "r"}, {0, 5, 5, "return"}};
    info.scopes = {{4, "main"}};
    info.instructions = {
        {OP_Mov, 0, {Writes(4, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}})}, {0}},
        {48, 2, {}, {0}},
        {3, 2, {}, {0}},
        {OP_Add, 3, {Writes(4, 0, {{0, 0}})}, {0}},
        {22, 3, {}, {0}},
        {OP_Mov, 4, {Writes(1, 0, {})}, {0}},
        {OP_Ret, 4, {}, {0}},
    };
    info.variables = {{0, 3, 0, 0, 0, 0}, {0, 3, 0, 1, 0, 1}, {0, 3, 0, 2, 0, 2}, {0, 3, 0, 3, 0, 3}};
    info.scopeVariables = {{0, 0, 1, 1, 4, 0, 0, 0, 0, 4, 0}};
    return info;
}

// Makes a position inside the loop. The 1 and 4 match the instructions of the loop and the
// endloop, and nIteration is the pass. nPos is a line when used in a query and an instruction in
// an expected result.
ProgramCounter InIteration(std::uint32_t nPos, std::uint32_t nIteration)
{
    ProgramCounter pc(nPos);
    pc.m_LoopStack.push_back({1, 4, nIteration});
    return pc;
}

TEST(HLSLDebugInfo, ALoopOnOneLineRunsItsBodyInTheIterationAfterTheExitTest)
{
    const Parsed parsed(LoopDebugInfo());
    ASSERT_TRUE(parsed.bParsed) << parsed.hlsl.GetLastError();
    const VariableRegisterList records = parsed.Records(3);
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(48u, records[0].GetOpcode());
    EXPECT_EQ(3u, records[1].GetOpcode());
    EXPECT_EQ("r", records[2].GetName());
    std::uint32_t line = 0;
    // Unlike the if of the other shader, the loop is reported here, although it stays on its own
    // token's line.
    EXPECT_TRUE(parsed.hlsl.GetFlowControlLine(line, 1));
    EXPECT_EQ(3u, line);
    EXPECT_TRUE(parsed.hlsl.GetFlowControlLine(line, 4));
    EXPECT_EQ(4u, line) << "the endloop belongs to the next other line";
    EXPECT_EQ("    return r;", parsed.SourceLine(4));

    std::vector<ProgramCounter> pcs;
    EXPECT_FALSE(parsed.hlsl.GetLineProgramCounters(pcs, ProgramCounter(3))) << "no iteration given";
    ASSERT_TRUE(parsed.hlsl.GetLineProgramCounters(pcs, InIteration(3, 0)));
    // In iteration 0 the exit test has run but the body has not, so the body's instruction 3 is
    // left out.
    EXPECT_EQ((std::vector<ProgramCounter>{InIteration(1, 0), InIteration(2, 0)}), pcs);
    ASSERT_TRUE(parsed.hlsl.GetLineProgramCounters(pcs, InIteration(3, 2)));
    // On reaching the line in iteration 2, the loop and the exit test belong to iteration 2, but
    // the body last ran in iteration 1, so instruction 3 is given with the iteration before.
    EXPECT_EQ((std::vector<ProgramCounter>{InIteration(1, 2), InIteration(2, 2), InIteration(3, 1)}), pcs);
}

} // namespace
