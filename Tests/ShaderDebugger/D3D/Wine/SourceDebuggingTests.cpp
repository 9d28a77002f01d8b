// The Direct3D 10 and 11 debuggers stepping a pixel program by HLSL line on a real device: through an
// if/else that the pixels split over and a loop that each pixel leaves in another pass, every line shows
// every variable at every pixel as the same source run as plain C++; breakpoints stop the run on their lines,
// a run shows what stepping showed, and going back shows again what was seen going forward.
#include "ComputeApplication.h"
#include "PixelApplication.h"
#include "ShaderDebuggerVariables.h"
#include "SourceModeShader.h"

#include <memory>

namespace
{

using namespace PixelTest;
using SourceModeTest::ExpectStop;
using SourceModeTest::Stop;

class SourceDebugging : public DrawFixtures::DeviceDebugging
{
protected:
    // The application draws the shader, and the debugger starts on it by source line.
    bool Start(const DXXTest::Bytes& shader)
    {
        return m_App.SetUp(*m_pHost, shader) &&
               m_pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, nullptr, DM_Source);
    }

    const DXXTest::Bytes m_Shader = SourceModeTest::Shader();
    const std::vector<Stop> m_Reference = SourceModeTest::ReferenceStops(g_nWidth, g_nHeight);
    PixelApplication m_App;
};

TEST_P(SourceDebugging, EveryLineShowsWhatThePlainSourceGivesForwardAndBack)
{
    ShaderInfo info;
    ASSERT_TRUE(m_pDebugger->GetShaderInfo(m_Shader.data(), m_Shader.size(), info));
    EXPECT_NE(info.debugModes & DM_Source, 0u) << info.strDebugErrorSource;
    ASSERT_TRUE(Start(m_Shader)) << LastError();
    for (std::size_t n = 0; n < m_Reference.size(); ++n)
    {
        if (n > 0)
        {
            ASSERT_TRUE(m_pDebugger->Step()) << "line run " << n;
        }
        ExpectStop(*m_pDebugger, m_Reference[n], g_nWidth, "forward, line run " + std::to_string(n));
        m_App.ExpectBindingsUnchanged();
    }
    EXPECT_FALSE(m_pDebugger->Step()) << "the return is the last line";
    for (std::size_t n = m_Reference.size() - 1; n-- > 0;)
    {
        ASSERT_TRUE(m_pDebugger->Back()) << "line run " << n;
        ExpectStop(*m_pDebugger, m_Reference[n], g_nWidth, "back, line run " + std::to_string(n));
    }
    EXPECT_FALSE(m_pDebugger->Back());
    // The pixel position comes in as an input variable.
    ShaderUtils::ThreadID pixel{};
    pixel.type = ShaderUtils::TID_2D;
    pixel.x = 3;
    pixel.y = 1;
    const std::unique_ptr<CShaderDebuggerVariables> pVariables(m_pDebugger->GetVariables(pixel));
    bool bPosition = false;
    for (const auto& variable : pVariables->GetVariables())
    {
        if (variable.m_strName == "SV_Position0")
        {
            bPosition = true;
            EXPECT_EQ(variable.m_data[0].fValue, 3.5f);
            EXPECT_EQ(variable.m_data[1].fValue, 1.5f);
        }
    }
    EXPECT_TRUE(bPosition);
    m_pDebugger->EndDebugging(false);
    EXPECT_EQ(m_App.Target(), std::vector<float>(g_nWidth * g_nHeight * 4, -7.0f));
    m_App.ExpectBindingsUnchanged();
}

TEST_P(SourceDebugging, ARunStopsOnEachBreakpointLineAsSteppingWouldAndRunsBackToOne)
{
    ASSERT_TRUE(Start(m_Shader)) << LastError();
    // A line without code takes its breakpoint on the next line that has some.
    LineNumber nPlaced = 0;
    EXPECT_FALSE(m_pDebugger->AddBreakPointAtLineNumber(SourceModeTest::L_Else - 1, 0, &nPlaced));
    EXPECT_EQ(nPlaced, LineNumber(SourceModeTest::L_Else));
    ASSERT_TRUE(m_pDebugger->AddBreakPointAtLineNumber(SourceModeTest::L_Body, 0, nullptr));
    ASSERT_TRUE(m_pDebugger->AddBreakPointAtLineNumber(SourceModeTest::L_Return, 0, nullptr));
    // A run stops with a breakpoint's line next; the line the run begins with runs in any case.
    std::size_t nRuns = 0;
    for (std::size_t n = 2; n < m_Reference.size(); ++n)
    {
        const std::uint32_t line = m_Reference[n].line;
        if (line == SourceModeTest::L_Body || line == SourceModeTest::L_Return)
        {
            ASSERT_TRUE(m_pDebugger->Run()) << "run to line run " << n;
            EXPECT_EQ(m_pDebugger->GetNextLine(), line) << "run to line run " << n;
            ExpectStop(*m_pDebugger, m_Reference[n - 1], g_nWidth, "run to line run " + std::to_string(n));
            ++nRuns;
        }
    }
    EXPECT_EQ(nRuns, 5u) << "four passes of the body, then the return";
    // Back over the then-line, the loop and the else-line: the run back ends once it stepped back over it.
    m_pDebugger->RemoveAllBreakPoints();
    ASSERT_TRUE(m_pDebugger->AddBreakPointAtLineNumber(SourceModeTest::L_Then, 0, nullptr));
    ASSERT_TRUE(m_pDebugger->RunBack());
    EXPECT_EQ(m_pDebugger->GetNextLine(), LineNumber(SourceModeTest::L_Then));
    ExpectStop(*m_pDebugger, m_Reference[2], g_nWidth, "run back over the then-line");
    // Forward again without breakpoints: the run ends on the last line as stepping did, and reports that
    // it reached no breakpoint.
    m_pDebugger->RemoveAllBreakPoints();
    EXPECT_FALSE(m_pDebugger->Run());
    ExpectStop(*m_pDebugger, m_Reference.back(), g_nWidth, "run to the end");
    m_pDebugger->EndDebugging(false);
    EXPECT_EQ(m_App.Target(), std::vector<float>(g_nWidth * g_nHeight * 4, -7.0f));
    m_App.ExpectBindingsUnchanged();
}

TEST_P(SourceDebugging, BreaksAndReturnsInBranchesLeaveWherePixelsDoAndRunsStopWhereSteppingDid)
{
    namespace Exits = SourceModeTest::Exits;
    const DXXTest::Bytes shader = Exits::Shader();
    const std::vector<Stop> reference = Exits::ReferenceStops(g_nWidth, g_nHeight);
    const std::vector<std::string> names = {"s", "k"};
    ASSERT_TRUE(Start(shader)) << LastError();
    for (std::size_t n = 0; n < reference.size(); ++n)
    {
        if (n > 0)
        {
            ASSERT_TRUE(m_pDebugger->Step()) << "line run " << n;
        }
        ExpectStop(*m_pDebugger, reference[n], g_nWidth, "forward, line run " + std::to_string(n), names);
    }
    EXPECT_FALSE(m_pDebugger->Step());
    for (std::size_t n = reference.size() - 1; n-- > 0;)
    {
        ASSERT_TRUE(m_pDebugger->Back()) << "line run " << n;
        ExpectStop(*m_pDebugger, reference[n], g_nWidth, "back, line run " + std::to_string(n), names);
    }
    // From the start again, a run to each break and to the line after the early return.
    m_pDebugger->EndDebugging(false);
    ASSERT_TRUE(Start(shader)) << LastError();
    ASSERT_TRUE(m_pDebugger->AddBreakPointAtLineNumber(Exits::L_Break, 0, nullptr));
    ASSERT_TRUE(m_pDebugger->AddBreakPointAtLineNumber(Exits::L_Times, 0, nullptr));
    std::size_t nRuns = 0;
    for (std::size_t n = 2; n < reference.size(); ++n)
    {
        if (reference[n].line == Exits::L_Break || reference[n].line == Exits::L_Times)
        {
            ASSERT_TRUE(m_pDebugger->Run()) << "run to line run " << n;
            EXPECT_EQ(m_pDebugger->GetNextLine(), reference[n].line) << "run to line run " << n;
            ExpectStop(*m_pDebugger, reference[n - 1], g_nWidth, "run to line run " + std::to_string(n),
                       names);
            ++nRuns;
        }
    }
    EXPECT_EQ(nRuns, 4u) << "a break in each of three passes, then the line after the early return";
    m_pDebugger->EndDebugging(false);
    EXPECT_EQ(m_App.Target(), std::vector<float>(g_nWidth * g_nHeight * 4, -7.0f));
    m_App.ExpectBindingsUnchanged();
}

TEST_P(SourceDebugging, AComponentThatALaterLineOfALoopWroteKeepsItsValueWhenTheLoopComesRound)
{
    namespace PairInLoop = SourceModeTest::PairInLoop;
    const DXXTest::Bytes shader = PairInLoop::Shader();
    const std::vector<Stop> reference = PairInLoop::ReferenceStops(g_nWidth, g_nHeight);
    ASSERT_TRUE(Start(shader)) << LastError();
    for (std::size_t n = 0; n < reference.size(); ++n)
    {
        if (n > 0)
        {
            ASSERT_TRUE(m_pDebugger->Step()) << "line run " << n;
        }
        PairInLoop::ExpectPair(*m_pDebugger, reference[n], g_nWidth,
                               "forward, line run " + std::to_string(n));
    }
    for (std::size_t n = reference.size() - 1; n-- > 0;)
    {
        ASSERT_TRUE(m_pDebugger->Back()) << "line run " << n;
        PairInLoop::ExpectPair(*m_pDebugger, reference[n], g_nWidth, "back, line run " + std::to_string(n));
    }
    // From the start again, a run to the loop's line on each pass.
    m_pDebugger->EndDebugging(false);
    ASSERT_TRUE(Start(shader)) << LastError();
    ASSERT_TRUE(m_pDebugger->AddBreakPointAtLineNumber(SourceModeTest::L_For, 0, nullptr));
    std::size_t nRuns = 0;
    for (std::size_t n = 2; n < reference.size(); ++n)
    {
        if (reference[n].line == SourceModeTest::L_For)
        {
            ASSERT_TRUE(m_pDebugger->Run()) << "run to line run " << n;
            EXPECT_EQ(m_pDebugger->GetNextLine(), reference[n].line) << "run to line run " << n;
            PairInLoop::ExpectPair(*m_pDebugger, reference[n - 1], g_nWidth,
                                   "run to line run " + std::to_string(n));
            ++nRuns;
        }
    }
    EXPECT_GT(nRuns, 2u) << "the loop comes round at least twice";
    m_pDebugger->EndDebugging(false);
    EXPECT_EQ(m_App.Target(), std::vector<float>(g_nWidth * g_nHeight * 4, -7.0f));
    m_App.ExpectBindingsUnchanged();
}

TEST(SourceDebuggingOfThreads, EveryLineShowsEachThreadsVariablesAsThePlainSourceGivesForwardAndBack)
{
    namespace Threads = SourceModeTest::Threads;
    auto* pHost = new D3D11Host::CD3D11Host();
    const std::unique_ptr<CShaderDebuggerHost> pOwner(pHost);
    ASSERT_TRUE(pHost->IsValid());
    IShaderDebugger* pDebugger = IShaderDebugger::CreateShaderDebugger(PLT_DX11, pHost);
    ASSERT_NE(pDebugger, nullptr);
    const DXXTest::Bytes shader = Threads::Shader();
    ComputeTest::ComputeApplication app;
    ASSERT_TRUE(app.SetUp(*pHost, shader));
    ShaderUtils::ThreadID groups{};
    groups.type = ShaderUtils::TID_3D;
    groups.x = groups.y = groups.z = groups.nSubResource = 1;
    ASSERT_TRUE(pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, &groups, DM_Source));
    const std::vector<Stop> reference =
        Threads::ReferenceStops(ComputeTest::g_nWidth, ComputeTest::g_nHeight);
    const std::vector<std::string> names = {"n", "s", "k"};
    for (std::size_t n = 0; n < reference.size(); ++n)
    {
        if (n > 0)
        {
            ASSERT_TRUE(pDebugger->Step()) << "line run " << n;
        }
        ExpectStop(*pDebugger, reference[n], ComputeTest::g_nWidth, "forward, line run " + std::to_string(n),
                   names);
    }
    EXPECT_FALSE(pDebugger->Step());
    for (std::size_t n = reference.size() - 1; n-- > 0;)
    {
        ASSERT_TRUE(pDebugger->Back()) << "line run " << n;
        ExpectStop(*pDebugger, reference[n], ComputeTest::g_nWidth, "back, line run " + std::to_string(n),
                   names);
    }
    pDebugger->EndDebugging(false);
    EXPECT_EQ(app.Output(), std::vector<std::uint32_t>(ComputeTest::g_nItems, ComputeTest::g_nUntouched));
    app.ExpectBindingsUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Platforms, SourceDebugging, testing::Values(PLT_DX10, PLT_DX11),
                         [](const testing::TestParamInfo<Platform>& info)
                         { return info.param == PLT_DX10 ? "Direct3D10" : "Direct3D11"; });

} // namespace
