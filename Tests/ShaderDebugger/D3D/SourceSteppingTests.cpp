// Source-mode stepping against the recording host, whose read-backs are a fixed pattern and whose masks say
// that every item, or no item, ran a stop: which lines a step passes, what going back and a failed device
// run leave, and which shaders are refused.
#include "RecordingHost.h"
#include "ShaderDebuggerDX11.h"
#include "ShaderDebuggerShaderDX11.h"
#include "ShaderDebuggerMessages.h"
#include "ShaderDebuggerVariables.h"
#include "SourceModeShader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace
{

using namespace NEB_ShaderDebugger;
using namespace SourceModeTest;

// The recording host's value pattern: every byte 0x40.
float Pattern()
{
    const std::uint32_t nBits = 0x40404040;
    float f = 0;
    std::memcpy(&f, &nBits, 4);
    return f;
}

class SourceStepping : public testing::Test
{
protected:
    SourceStepping()
    {
        m_pHost = new DXXTest::RecordingHost();
        m_pOwner.reset(m_pHost);
        m_pDebugger = new CShaderDebuggerDX11(m_pHost);
        m_pHost->RegisterDebugger(m_pDebugger);
        m_pHost->Device().BindApplicationShader(ShaderUtils::ST_Pixel);
    }

    bool Start(const DXXTest::Bytes& shader)
    {
        return m_pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, nullptr, DM_Source);
    }

    std::string LastError()
    {
        std::string strError;
        m_pDebugger->GetLastError(strError);
        return strError;
    }

    // The lines of the whole run, from the first one to the last that a step reaches.
    std::vector<std::uint32_t> LinesToTheEnd()
    {
        std::vector<std::uint32_t> lines = {m_pDebugger->GetCurrentLine()};
        while (lines.size() < 64 && m_pDebugger->Step())
        {
            lines.push_back(m_pDebugger->GetCurrentLine());
        }
        return lines;
    }

    // A variable's components at the first item, or -1 each where it has no result.
    std::array<float, 4> AtFirstItem(const char* szName)
    {
        VariableID id;
        id.type = VID_ByName;
        id.strName = szName;
        const CShaderDebuggerBuffer* pBuffer = m_pDebugger->GetRegisterResultsBuffer(id);
        ShaderUtils::ThreadID item{};
        item.type = ShaderUtils::TID_2D;
        std::array<float, 4> point = {-1, -1, -1, -1};
        if (pBuffer != nullptr)
        {
            pBuffer->GetThreadValue(point.data(), item);
        }
        return point;
    }

    // The first two components of a variable at the first item.
    std::pair<float, float> PairAtFirstItem(const char* szName)
    {
        const std::array<float, 4> point = AtFirstItem(szName);
        return std::make_pair(point[0], point[1]);
    }

    // Every variable's value at the first item, or -1 where it has no result.
    std::map<std::string, float> Values()
    {
        std::map<std::string, float> values;
        for (const char* szName : {"a", "b", "i"})
        {
            values[szName] = AtFirstItem(szName)[0];
        }
        return values;
    }

    DXXTest::RecordingHost* m_pHost = nullptr;
    std::unique_ptr<CShaderDebuggerHost> m_pOwner;
    CShaderDebuggerDX11* m_pDebugger = nullptr;
    const DXXTest::Bytes m_Shader = Shader();
};

TEST_F(SourceStepping, LinesThatNoItemReachesArePassedOverAndALoopNoItemEntersIsLeft)
{
    m_pHost->Device().failures.bNoItemRuns = true;
    ASSERT_TRUE(Start(m_Shader)) << LastError();
    // No item takes either branch, and none begins a pass of the loop.
    EXPECT_EQ(LinesToTheEnd(), (std::vector<std::uint32_t>{L_A, L_B, L_If, L_For, L_Return}));
    // The variables were written by no item: they keep the zeros they began with.
    EXPECT_EQ(Values(), (std::map<std::string, float>{{"a", 0.0f}, {"b", 0.0f}, {"i", 0.0f}}));
}

TEST_F(SourceStepping, LinesThatWriteOnlyOutputsSeeTheVariablesWrittenBeforeThem)
{
    m_pHost->Device().BindApplicationShader(ShaderUtils::ST_Vertex);
    m_pHost->Device().failures.bNoItemRuns = true;
    ASSERT_TRUE(Start(Vertices::Shader())) << LastError();
    EXPECT_EQ(LinesToTheEnd(),
              (std::vector<std::uint32_t>{Vertices::L_N, Vertices::L_S, Vertices::L_If, Vertices::L_For,
                                          Vertices::L_Position, Vertices::L_Colour}));
    ShaderUtils::ThreadID vertex{};
    vertex.type = ShaderUtils::TID_1D;
    const std::unique_ptr<CShaderDebuggerVariables> pVariables(m_pDebugger->GetVariables(vertex));
    std::set<std::string> listed;
    for (const auto& variable : pVariables->GetVariables())
    {
        listed.insert(variable.m_strName);
    }
    EXPECT_EQ(listed, (std::set<std::string>{"SV_VertexID0", "n", "s", "k"}));
}

TEST_F(SourceStepping, GoingBackShowsWhatWasSeenAndAFailedLineShowsNothingNew)
{
    ASSERT_TRUE(Start(m_Shader)) << LastError();
    std::vector<std::pair<std::uint32_t, std::map<std::string, float>>> seen = {
        {m_pDebugger->GetCurrentLine(), Values()}};
    // Every item runs every stop: both branches run, and the loop goes on past what a few steps see.
    for (int n = 0; n < 8; ++n)
    {
        ASSERT_TRUE(m_pDebugger->Step());
        seen.emplace_back(m_pDebugger->GetCurrentLine(), Values());
    }
    const std::vector<std::uint32_t> lines = {L_A, L_B, L_If, L_Then, L_Else, L_For, L_Body, L_For, L_Body};
    for (std::size_t n = 0; n < seen.size(); ++n)
    {
        EXPECT_EQ(seen[n].first, lines[n]) << "step " << n;
    }
    EXPECT_EQ(seen[0].second, (std::map<std::string, float>{{"a", Pattern()}, {"b", -1.0f}, {"i", -1.0f}}));
    EXPECT_EQ(seen.back().second,
              (std::map<std::string, float>{{"a", Pattern()}, {"b", Pattern()}, {"i", Pattern()}}));

    // A device run that fails during a line: false, and the line and every result are as they were.
    m_pHost->Device().failures.bExecute = true;
    EXPECT_FALSE(m_pDebugger->Step());
    EXPECT_EQ(m_pDebugger->GetCurrentLine(), lines.back());
    EXPECT_EQ(Values(), seen.back().second);
    m_pHost->Device().failures.bExecute = false;

    for (std::size_t n = seen.size() - 1; n-- > 0;)
    {
        ASSERT_TRUE(m_pDebugger->Back()) << "back to step " << n;
        EXPECT_EQ(m_pDebugger->GetCurrentLine(), seen[n].first) << "back to step " << n;
        EXPECT_EQ(Values(), seen[n].second) << "back to step " << n;
    }
    EXPECT_FALSE(m_pDebugger->Back());
    // What the first line wrote is the last touched result again; nothing points at a removed one.
    VariableID last;
    last.type = VID_LastTouched;
    VariableID a;
    a.type = VID_ByName;
    a.strName = "a";
    EXPECT_NE(m_pDebugger->GetRegisterResultsBuffer(last), nullptr);
    EXPECT_EQ(m_pDebugger->GetRegisterResultsBuffer(last), m_pDebugger->GetRegisterResultsBuffer(a));
    // A run begun by lines goes on by lines.
    EXPECT_FALSE(m_pDebugger->SetMode(DM_Asm));
    EXPECT_EQ(m_pDebugger->GetMode(), DM_Source);
    m_pDebugger->EndDebugging(false);
}

TEST_F(SourceStepping, AnItemsVariablesAreThoseItsLineSeesWithWhatTheLineWroteMarked)
{
    ASSERT_TRUE(Start(m_Shader)) << LastError();
    struct Listed
    {
        RegisterMask changed;
        std::uint32_t nChannels;
        ShaderUtils::DataType type;
        bool operator==(const Listed& other) const
        {
            return changed == other.changed && nChannels == other.nChannels && type == other.type;
        }
    };
    auto listed = [&]
    {
        ShaderUtils::ThreadID none{};
        none.type = ShaderUtils::TID_2D;
        none.x = none.y = -1;
        const std::unique_ptr<CShaderDebuggerVariables> pVariables(m_pDebugger->GetVariables(none));
        std::map<std::string, Listed> variables;
        for (const auto& variable : pVariables->GetVariables())
        {
            variables[variable.m_strName] = {variable.m_ChangedMask, variable.m_nChannels,
                                             variable.m_nDataType[0]};
        }
        return variables;
    };
    constexpr auto Float = ShaderUtils::DT_Float32;
    const Listed position = {0, 4, Float};
    ASSERT_TRUE(m_pDebugger->Step()); // b = 0
    EXPECT_EQ(listed(), (std::map<std::string, Listed>{
                            {"SV_Position0", position}, {"a", {0, 1, Float}}, {"b", {0x1, 1, Float}}}));
    for (int n = 0; n < 4; ++n) // to the loop's head: i = 0
    {
        ASSERT_TRUE(m_pDebugger->Step());
    }
    ASSERT_EQ(m_pDebugger->GetCurrentLine(), std::uint32_t(L_For));
    EXPECT_EQ(
        listed(),
        (std::map<std::string, Listed>{
            {"SV_Position0", position}, {"a", {0, 1, Float}}, {"b", {0, 1, Float}}, {"i", {0x1, 1, Float}}}));
    ASSERT_TRUE(m_pDebugger->Back());
    EXPECT_EQ(listed(), (std::map<std::string, Listed>{
                            {"SV_Position0", position}, {"a", {0, 1, Float}}, {"b", {0x1, 1, Float}}}))
        << "back on the else-line, which wrote b; i is not written yet";
}

TEST_F(SourceStepping, ABreakpointIsPlacedOnTheNearestLineThatARunCanStopOnWithinTheEntryFunction)
{
    ASSERT_TRUE(Start(m_Shader)) << LastError();
    // The first line runs as debugging starts, so requests up to it wait on the line after it; a line without
    // code waits on the next one that has some; a request past the entry function waits where it ends (one
    // past its return).
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, L_B},           {L_A, L_B},           {L_B, L_B},
        {L_If, L_If},       {L_Else - 1, L_Else}, {L_For, L_For},
        {L_Body, L_Body},   {L_Return, L_Return}, {L_Return + 1, L_Return + 1},
        {40, L_Return + 1},
    };
    for (const auto& [nAsked, nPlaced] : cases)
    {
        LineNumber nOut = 0;
        EXPECT_TRUE(m_pDebugger->AddBreakPointAtLineNumber(nAsked, 1, &nOut)) << "asked " << nAsked;
        EXPECT_EQ(nOut, nPlaced) << "asked " << nAsked;
        EXPECT_TRUE(m_pDebugger->HasBreakPointAtLineNumber(nPlaced)) << "asked " << nAsked;
        m_pDebugger->RemoveAllBreakPoints();
    }
    // Without looking ahead only a line that holds code itself takes a breakpoint.
    LineNumber nOut = 0;
    EXPECT_FALSE(m_pDebugger->AddBreakPointAtLineNumber(L_A, 0, &nOut));
    EXPECT_EQ(nOut, std::uint32_t(L_B));
    EXPECT_FALSE(m_pDebugger->HasBreakPointAtLineNumber(L_A));
    m_pDebugger->EndDebugging(false);
}

TEST_F(SourceStepping, AVariableShowsZeroInTheComponentsNotDefinedWhereItIsWritten)
{
    // b is a pair here. "b = 0" writes its y, the branches write its x, and the loop's body belongs to a
    // helper function whose own b has only an x.
    const DXXTest::Bytes shader = Shader(
        [](ContainerFixture::DebugInfo& info)
        {
            info.scopes.push_back({4, "helper"});
            info.scopeVariables[1][4] = 2; // columns
            info.scopeVariables[1][9] = 2; // variables
            info.variables.push_back({1, 3, 0, 1, 1, 1});
            info.instructions[1].outputs = {Writes(4, 0, 1, 3)};
            info.instructions[12].scopes = {0, 2};
        });
    ASSERT_TRUE(Start(shader)) << LastError();
    auto b = [&] { return PairAtFirstItem("b"); };
    // Every item runs every stop and every register reads the pattern.
    for (const auto& [nLine, expected] : std::vector<std::pair<std::uint32_t, std::pair<float, float>>>{
             {L_B, {0.0f, Pattern()}},
             {L_If, {0.0f, Pattern()}},
             {L_Then, {Pattern(), Pattern()}},
             {L_Else, {Pattern(), Pattern()}},
             {L_For, {Pattern(), Pattern()}},
             // The helper's line sees only the helper's b, whose y is not defined.
             {L_Body, {Pattern(), 0.0f}},
         })
    {
        ASSERT_TRUE(m_pDebugger->Step());
        ASSERT_EQ(m_pDebugger->GetCurrentLine(), nLine);
        EXPECT_EQ(b(), expected) << "line " << nLine;
    }
    // Going back shows again what the line before showed.
    ASSERT_TRUE(m_pDebugger->Back());
    EXPECT_EQ(b(), std::make_pair(Pattern(), Pattern()));
    m_pDebugger->EndDebugging(false);
}

TEST_F(SourceStepping, AComponentWrittenByALaterLineOfALoopKeepsItsValueOnTheNextPass)
{
    // i is a pair: the loop's line writes its x and the body its y; nothing writes i.y before the body's
    // first pass.
    const DXXTest::Bytes shader = PairInLoop::Shader();
    auto i = [&] { return PairAtFirstItem("i"); };
    // Every item runs every stop and every register reads the pattern, so a component shows the pattern
    // once a line has written it and zero before.
    const std::pair<float, float> none = {-1.0f, -1.0f};
    const std::pair<float, float> onlyX = {Pattern(), 0.0f};
    const std::pair<float, float> both = {Pattern(), Pattern()};
    // On the first pass the loop's line shows i.y not written yet; on the next ones what the pass before
    // wrote.
    const std::vector<std::pair<std::uint32_t, std::pair<float, float>>> stops = {
        {L_A, none},    {L_B, none},    {L_If, none},  {L_Then, none}, {L_Else, none},
        {L_For, onlyX}, {L_Body, both}, {L_For, both}, {L_Body, both}, {L_For, both},
    };
    ASSERT_TRUE(Start(shader)) << LastError();
    for (std::size_t n = 0; n < stops.size(); ++n)
    {
        if (n > 0)
        {
            ASSERT_TRUE(m_pDebugger->Step()) << "step " << n;
        }
        ASSERT_EQ(m_pDebugger->GetCurrentLine(), stops[n].first) << "step " << n;
        EXPECT_EQ(i(), stops[n].second) << "step " << n;
    }
    for (std::size_t n = stops.size() - 1; n-- > 0;)
    {
        ASSERT_TRUE(m_pDebugger->Back()) << "back to step " << n;
        ASSERT_EQ(m_pDebugger->GetCurrentLine(), stops[n].first) << "back to step " << n;
        EXPECT_EQ(i(), stops[n].second) << "back to step " << n;
    }
    m_pDebugger->EndDebugging(false);

    // A run stops with the loop's line next, each pass, and shows what stepping showed on the line it
    // stopped at.
    ASSERT_TRUE(Start(shader)) << LastError();
    ASSERT_TRUE(m_pDebugger->AddBreakPointAtLineNumber(L_For, 0, nullptr));
    for (const std::size_t n : {5u, 7u, 9u})
    {
        ASSERT_TRUE(m_pDebugger->Run()) << "run to step " << n;
        ASSERT_EQ(m_pDebugger->GetNextLine(), std::uint32_t(L_For));
        ASSERT_EQ(m_pDebugger->GetCurrentLine(), stops[n - 1].first) << "run to step " << n;
        EXPECT_EQ(i(), stops[n - 1].second) << "run to step " << n;
    }
    m_pDebugger->EndDebugging(false);
}

// A stop as a position and the pass of its innermost loop (-1 outside loops).
using PassStop = std::pair<std::uint32_t, int>;

PassStop AsPassStop(const ProgramCounter& pc)
{
    return {pc.m_nPos, pc.m_LoopStack.empty() ? -1 : int(pc.m_LoopStack.back().nLoopIteration)};
}

std::vector<PassStop> AsPassStops(const std::deque<ProgramCounter>& list)
{
    std::vector<PassStop> stops;
    for (const ProgramCounter& pc : list)
    {
        stops.push_back(AsPassStop(pc));
    }
    return stops;
}

// The loop's line (its head is instruction 9, its end 14) in a given pass.
ProgramCounter LoopLine(std::uint32_t nIteration)
{
    ProgramCounter line(L_For);
    line.AddLoop(9, 14);
    line.m_LoopStack.back().nLoopIteration = nIteration;
    return line;
}

TEST_F(SourceStepping, ALinesExecuteListHoldsItsInstructionsInTheLinesLoopPass)
{
    ASSERT_TRUE(Start(m_Shader)) << LastError();
    CShaderDebuggerShaderDXX* pShader = static_cast<CShaderDebuggerDXX*>(m_pDebugger)->GetCurrentShader();
    ASSERT_NE(pShader, nullptr);
    struct Case
    {
        const char* szWhat;
        ProgramCounter line;
        std::vector<PassStop> list;
        PassStop current;
        std::size_t nRecords;
    };
    // From the debug information written out by hand: the loop's line holds the endif before it (7, placed
    // on the next line further down), i = 0 (8), the loop's head (9), its break (11) and i++ (13); its test
    // (10) writes no variable and has no record. The endloop (14) is placed on the next other line, the
    // return's.
    const Case cases[] = {
        {"b = 0", ProgramCounter(L_B), {{1, -1}}, {1, -1}, 1},
        {"the loop's first pass: the endif and i = 0, then the head and the break",
         LoopLine(0),
         {{7, 0}, {8, 0}, {9, 0}, {11, 0}},
         {11, 0},
         5},
        {"a later pass: the head and the break of this pass, the step of the pass before",
         LoopLine(2),
         {{9, 2}, {11, 2}, {13, 1}},
         {13, 1},
         5},
        {"the return's line", ProgramCounter(L_Return), {{14, -1}}, {14, -1}, 1},
    };
    for (const Case& c : cases)
    {
        const std::size_t nDepth = pShader->GetStepHistoryDepth();
        ASSERT_TRUE(pShader->UpdateExecuteList(c.line, true)) << c.szWhat;
        EXPECT_EQ(AsPassStops(pShader->GetExecuteList()), c.list) << c.szWhat;
        EXPECT_EQ(AsPassStop(pShader->GetCurrentInstruction()), c.current) << c.szWhat;
        EXPECT_EQ(pShader->GetVariableList().size(), c.nRecords) << c.szWhat;
        EXPECT_EQ(pShader->GetStepHistoryDepth(), nDepth + 1) << c.szWhat;
        ASSERT_TRUE(pShader->UpdateExecuteList(c.line, false)) << c.szWhat;
        EXPECT_EQ(pShader->GetStepHistoryDepth(), nDepth + 1) << c.szWhat << ": not pushed";
    }
    // The loop's line without a pass has no list: nothing changes.
    const std::size_t nDepth = pShader->GetStepHistoryDepth();
    EXPECT_FALSE(pShader->UpdateExecuteList(ProgramCounter(L_For), true));
    EXPECT_EQ(AsPassStops(pShader->GetExecuteList()), (std::vector<PassStop>{{14, -1}}));
    EXPECT_EQ(pShader->GetStepHistoryDepth(), nDepth);
    EXPECT_EQ(AsPassStop(pShader->GetCurrentInstruction()), PassStop(14, -1));
    m_pDebugger->EndDebugging(false);
}

TEST_F(SourceStepping, TheLoopsLineEntersTheLoopAndEachPassRunsTheStopsItsItemsReach)
{
    ASSERT_TRUE(Start(m_Shader)) << LastError();
    CShaderDebuggerShaderDXX* pShader = static_cast<CShaderDebuggerDXX*>(m_pDebugger)->GetCurrentShader();
    ASSERT_NE(pShader, nullptr);
    for (int n = 0; n < 4; ++n) // b = 0, the if, both branches (every item runs every stop)
    {
        ASSERT_TRUE(m_pDebugger->Step());
    }
    ASSERT_EQ(m_pDebugger->GetNextLine(), std::uint32_t(L_For));
    EXPECT_EQ(pShader->GetNextLineCounter(), LoopLine(0)) << "the next line enters the loop";
    struct Expected
    {
        std::uint32_t line;
        ProgramCounter counter;
        std::vector<PassStop> stops; // what ran, in order
        PassStop current;
    };
    ProgramCounter body(L_Body);
    body.AddLoop(9, 14);
    const Expected steps[] = {
        // i = 0 runs before the loop's head, the head enters the first pass.
        {L_For, LoopLine(0), {{8, -1}, {9, 0}, {10, 0}, {11, 0}}, {11, 0}},
        {L_Body, body, {{12, 0}}, {12, 0}},
        // i++ ends the first pass, the endloop takes the items back to the head of the second.
        {L_For, LoopLine(1), {{13, 0}, {9, 1}, {10, 1}, {11, 1}}, {13, 0}},
    };
    for (const Expected& e : steps)
    {
        ASSERT_TRUE(m_pDebugger->Step());
        ASSERT_EQ(m_pDebugger->GetCurrentLine(), e.line);
        EXPECT_EQ(pShader->GetCurrentLineCounter(), e.counter) << "line " << e.line;
        EXPECT_EQ(AsPassStops(pShader->GetExecuteList()), e.stops) << "line " << e.line;
        EXPECT_EQ(AsPassStop(m_pDebugger->GetCurrentInstruction()), e.current) << "line " << e.line;
    }
    // Back on the body: its counter, and the stop it ran.
    ASSERT_TRUE(m_pDebugger->Back());
    EXPECT_EQ(pShader->GetCurrentLineCounter(), body);
    EXPECT_EQ(AsPassStops(pShader->GetExecuteList()), (std::vector<PassStop>{{12, 0}}));
    EXPECT_EQ(m_pDebugger->GetNextLine(), std::uint32_t(L_For));
    m_pDebugger->EndDebugging(false);
}

// The shader, with the records of the line being run chosen by the test.
class ShaderWithRecords : public CShaderDebuggerShaderDX11
{
public:
    using CShaderDebuggerShaderDX11::CShaderDebuggerShaderDX11;
    void SetVariableList(const VariableRegisterList& records) { m_VariableList = records; }
};

// A debugger whose read-back values are (1, 2, 3, 4) at every item, and (5, 6, 7, 8) for second destinations;
// the masks are the recording host's.
class ChosenValuesDebugger : public CShaderDebuggerDX11
{
public:
    using CShaderDebuggerDX11::CShaderDebuggerDX11;
    ShaderWithRecords* GetShader() const
    {
        return static_cast<ShaderWithRecords*>(CShaderDebuggerDXX::GetCurrentShader());
    }

protected:
    static void Fill(CShaderDebuggerBuffer* pBuffer, float fFirst)
    {
        if (pBuffer == nullptr)
        {
            return;
        }
        auto* pFloats = static_cast<float*>(pBuffer->GetData());
        for (std::size_t n = 0; n < pBuffer->GetSize() / sizeof(float); ++n)
        {
            pFloats[n] = fFirst + float(n % 4);
        }
    }
    CShaderDebuggerShaderDXX* CreateShader(const void* pData, std::size_t nSize) override
    {
        return new ShaderWithRecords(this, pData, nSize);
    }
    bool RetrieveResultsBuffers(CShaderDebuggerBuffer*& pResultBuffer, CShaderDebuggerBuffer*& pResultBuffer2,
                                CShaderDebuggerBuffer*& pExecMaskBuffer) override
    {
        if (!CShaderDebuggerDX11::RetrieveResultsBuffers(pResultBuffer, pResultBuffer2, pExecMaskBuffer))
        {
            return false;
        }
        Fill(pResultBuffer, 1);
        Fill(pResultBuffer2, 5);
        return true;
    }
};

TEST(SourceResults, AVariableHeldInTwoRegisterComponentsShowsOneResultPerComponentWithItsValues)
{
    auto* pHost = new DXXTest::RecordingHost();
    std::unique_ptr<CShaderDebuggerHost> pOwner(pHost);
    auto* pDebugger = new ChosenValuesDebugger(pHost);
    pHost->RegisterDebugger(pDebugger);
    pHost->Device().BindApplicationShader(ShaderUtils::ST_Pixel);
    const DXXTest::Bytes shader = Shader();
    ASSERT_TRUE(pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, nullptr, DM_Source));
    // pos.x is held in r0.y, written by instruction 1, and pos.y in r1.x, written by instruction 10.
    CVariableRegisterMapping pos;
    pos.SetName("pos");
    pos.SetClass("VECTOR");
    pos.SetType("FLOAT");
    pos.SetScope("main");
    pos.SetElements(2);
    // Variable component `nVariable` of two, held in register component `nRegister` of temporary `nTemp`.
    auto held = [](std::uint32_t nTemp, std::uint32_t nRegister, std::uint32_t nPC, std::uint32_t nVariable)
    {
        RegisterComponent component;
        component.reg = Register(RegisterID(RT_Temp, nTemp, 0), RegisterMask(1u << nRegister));
        component.pc = ProgramCounter(nPC);
        component.variableMask = RegisterMask(1u << nVariable);
        component.nComponents = 2;
        component.channelMap[nVariable] = std::uint8_t(nRegister);
        return component;
    };
    const RegisterComponent inR0 = held(0, 1, 1, 0);
    const RegisterComponent inR1 = held(1, 0, 10, 1);
    ASSERT_TRUE(pos.MergeComponent(0, inR0));
    ASSERT_TRUE(pos.MergeComponent(1, inR1));
    pDebugger->GetShader()->SetVariableList({pos});
    ASSERT_TRUE(pDebugger->UpdateResults(ProgramCounter(1)));
    ASSERT_TRUE(pDebugger->UpdateResults(ProgramCounter(10)));
    auto at = [&](const char* szName)
    {
        std::array<float, 4> point = {-1, -1, -1, -1};
        const CShaderDebuggerResult* pResult = pDebugger->FindResult(szName);
        ShaderUtils::ThreadID item{};
        item.type = ShaderUtils::TID_2D;
        item.x = 1;
        if (pResult != nullptr && pResult->GetResult() != nullptr)
        {
            pResult->GetResult()->GetThreadValue(point.data(), item);
        }
        return point;
    };
    // Each register read back (1, 2, 3, 4): pos0 takes r0's y into x, pos1 r1's x into y.
    EXPECT_EQ(at("pos0"), (std::array<float, 4>{2, 0, 0, 0}));
    EXPECT_EQ(at("pos1"), (std::array<float, 4>{0, 1, 0, 0}));
    EXPECT_EQ(pDebugger->FindResult("pos"), nullptr);
    pDebugger->EndDebugging(false);
}

// A pixel shader whose first line computes two variables with one instruction's second destination:
// sincos r0.xy, r1.xy, v0.xyxx leaves cos(pos.x) in r1.x for c and cos(pos.y) in r1.y for d.
DXXTest::Bytes SharedSecondDestinationShader()
{
    using namespace DXXTest;
    const Tokens body = {
        Op(77, 7),
        TempMask(0x3),
        0,
        TempMask(0x3),
        1,
        0x00101046,
        0, // sincos r0.xy, r1.xy, v0.xyxx
        Op(54, 5),
        OutputMask(0x3),
        0,
        0x00100046,
        1, // mov o0.xy, r1.xyxx
        Op(54, 8),
        OutputMask(0xC),
        0,
        Imm4,
        0,
        0,
        0,
        DXXTest::FloatBits(1.0f), // mov o0.zw, l(0, 0, 0, 1)
        Op(62, 1),                // ret
    };
    const Tokens tokens = PositionPixelProgram(2, body);
    ContainerFixture::DebugInfo info;
    info.strTarget = "ps_4_0";
    info.files = {{"main.hlsl", "float4 main(float2 pos : SV_Position) : SV_Target\n"
                                "{\n"
                                "    float c = cos(pos.x), d = cos(pos.y);\n"
                                "    return float4(c, d, 0, 1);\n"
                                "}\n"}};
    info.tokens = {{0, 3, 11, "c"}, {0, 3, 27, "d"}, {0, 4, 5, "return"}, {0, 1, 8, "main"}};
    info.scopes = {{0, ""}, {4, "main"}};
    const std::vector<std::uint32_t> inMain = {0, 1};
    ContainerFixture::DebugOutput cosines = Writes(4, 1, 0, 0);
    cosines.vars[1].nVar = 1;
    info.instructions = {
        {77, 0, {Writes(4, 0, -1, 0), cosines}, inMain},
        {54, 2, {Writes(1, 0, -1, 0)}, inMain},
        {54, 2, {Writes(1, 0, -1, 0)}, inMain},
        {62, 2, {}, inMain},
    };
    info.variables = {{0, 3, 1, 0, 0, 0}, {1, 3, 1, 1, 1, 0}};
    info.scopeVariables = {{0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0}, {1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1}};
    return Container({SignatureChunk("ISGN", {{"SV_Position", 0, 1, 0, 0x3}}),
                      SignatureChunk("OSGN", {{"SV_Target", 0, 0, 0, 0xF}}),
                      ProgramChunk("SHDR", PS_4_0, tokens), ContainerFixture::DebugInfoChunk(info)});
}

TEST(SourceResults, VariablesHeldInPartOfASecondDestinationTakeTheirComponentsOfIt)
{
    auto* pHost = new DXXTest::RecordingHost();
    std::unique_ptr<CShaderDebuggerHost> pOwner(pHost);
    auto* pDebugger = new ChosenValuesDebugger(pHost);
    pHost->RegisterDebugger(pDebugger);
    pHost->Device().BindApplicationShader(ShaderUtils::ST_Pixel);
    const DXXTest::Bytes shader = SharedSecondDestinationShader();
    ASSERT_TRUE(pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, nullptr, DM_Source)) << [&]
    {
        std::string strError;
        pDebugger->GetLastError(strError);
        return strError;
    }();
    auto x = [&](const char* szName)
    {
        float point[4] = {-1, -1, -1, -1};
        const CShaderDebuggerResult* pResult = pDebugger->FindResult(szName);
        ShaderUtils::ThreadID item{};
        item.type = ShaderUtils::TID_2D;
        if (pResult != nullptr && pResult->GetResult() != nullptr)
        {
            pResult->GetResult()->GetThreadValue(point, item);
        }
        return point[0];
    };
    // The second destination read back (5, 6, 7, 8): c is its x, d its y.
    EXPECT_EQ(x("c"), 5.0f);
    EXPECT_EQ(x("d"), 6.0f);
    pDebugger->EndDebugging(false);
}

TEST_F(SourceStepping, ARunBegunByInstructionsGoesOnByInstructions)
{
    ASSERT_TRUE(m_pDebugger->StartDebugging(m_Shader.data(), m_Shader.size(), nullptr, nullptr, DM_Asm));
    ASSERT_TRUE(m_pDebugger->Step());
    const ProgramCounter current = m_pDebugger->GetCurrentInstruction();
    // Its history holds instructions, which no line step could go back over.
    EXPECT_FALSE(m_pDebugger->SetMode(DM_Source));
    EXPECT_EQ(m_pDebugger->GetMode(), DM_Asm);
    EXPECT_TRUE(m_pDebugger->SetMode(DM_Mixed)) << "both step by instruction";
    ASSERT_TRUE(m_pDebugger->Step());
    EXPECT_EQ(m_pDebugger->GetCurrentInstruction().m_nPos, current.m_nPos + 1);
    m_pDebugger->EndDebugging(false);
}

TEST_F(SourceStepping, AShaderWithoutDebugInformationOfItsOwnProgramIsRefused)
{
    struct Case
    {
        const char* szWhat;
        DXXTest::Bytes shader;
    };
    const Case cases[] = {
        {"no debug information", DXXTest::PositionPixelShader()},
        {"debug information of fewer instructions",
         Shader([](ContainerFixture::DebugInfo& info) { info.instructions.pop_back(); })},
        {"debug information of other instructions",
         Shader([](ContainerFixture::DebugInfo& info) { info.instructions[1].nOpcode = 56; })},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(Start(c.shader)) << c.szWhat;
        EXPECT_EQ(LastError(), std::string(ES_CanNotDebug_HLSLInstrumentation)) << c.szWhat;
        EXPECT_TRUE(m_pDebugger->StartDebugging(c.shader.data(), c.shader.size(), nullptr, nullptr, DM_Asm))
            << c.szWhat << ": assembly mode is still offered";
        m_pDebugger->EndDebugging(false);
    }
}

TEST_F(SourceStepping, DebugInformationThatCannotBeParsedIsRefusedWithItsReasonLogged)
{
    // Instructions and names without a single variable record: the records cannot be read.
    const DXXTest::Bytes shader = Shader([](ContainerFixture::DebugInfo& info) { info.variables.clear(); });
    m_pHost->log.clear();
    EXPECT_FALSE(Start(shader));
    const std::string strError = LastError();
    ASSERT_FALSE(strError.empty());
    EXPECT_NE(m_pHost->log.find(strError), std::string::npos) << m_pHost->log;
    ShaderInfo info;
    ASSERT_TRUE(m_pDebugger->GetShaderInfo(shader.data(), shader.size(), info));
    EXPECT_EQ(info.strDebugErrorSource, strError);
    EXPECT_EQ(info.debugModes & DM_Source, 0u);
}

} // namespace
