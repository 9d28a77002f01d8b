// Source-mode stepping against the recording host, whose read-backs are a fixed pattern and whose masks say
// that every item, or no item, ran a stop: which lines a step passes, what going back and a failed device
// run leave, and which shaders are refused.
#include "RecordingHost.h"
#include "ShaderDebuggerDX11.h"
#include "ShaderDebuggerMessages.h"
#include "ShaderDebuggerVariables.h"
#include "SourceModeShader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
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
