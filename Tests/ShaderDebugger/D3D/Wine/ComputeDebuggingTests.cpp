// The Direct3D 11 debugger on a real Direct3D 11 device: compute programs stopped at each instruction show,
// for every thread, the values that plain arithmetic of the thread id gives; the application's view, its
// shader and its data are what they were before.
#include "ComputeApplication.h"
#include "IShaderDebugger.h"
#include "ShaderDebuggerBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace
{

using namespace NEB_ShaderDebugger;
using namespace ComputeTest;

struct Fixture
{
    D3D11Host::CD3D11Host* pHost = new D3D11Host::CD3D11Host(); // owned by the session below
    std::unique_ptr<CShaderDebuggerHost> pOwner{pHost};
    IShaderDebugger* pDebugger = nullptr; // owned by the host
    ComputeApplication app;

    Fixture() { pDebugger = IShaderDebugger::CreateShaderDebugger(PLT_DX11, pHost); }

    // Sets the application up with the shader, dispatching `groups` thread groups, and starts debugging it.
    // The host's log on failure.
    ::testing::AssertionResult Start(const DXXTest::Bytes& shader,
                                     std::array<std::uint32_t, 3> groups = {1, 1, 1},
                                     std::uint32_t nSubResources = 1)
    {
        if (!pHost->IsValid() || pDebugger == nullptr || !app.SetUp(*pHost, shader))
        {
            return ::testing::AssertionFailure() << "no device, debugger or application";
        }
        app.SetDispatch(groups[0], groups[1], groups[2]);
        ShaderUtils::ThreadID dispatch{};
        dispatch.type = ShaderUtils::TID_3D;
        dispatch.x = groups[0];
        dispatch.y = groups[1];
        dispatch.z = groups[2];
        dispatch.nSubResource = nSubResources;
        if (pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, &dispatch, DM_Asm))
        {
            return ::testing::AssertionSuccess();
        }
        std::string strLog;
        for (const std::string& strLine : pHost->GetLog())
        {
            strLog += strLine;
        }
        return ::testing::AssertionFailure() << strLog;
    }
};

// A stop as a position and the pass of its innermost loop, -1 outside every loop.
using Stop = std::pair<std::uint32_t, int>;

Stop StopOf(const ProgramCounter& pc)
{
    return {pc.m_nPos, pc.m_LoopStack.empty() ? -1 : static_cast<int>(pc.m_LoopStack.back().nLoopIteration)};
}

// Steps from the current stop to the last one, calling `atStop` with each stop's program counter; the stops
// in the order they came.
template <typename AtStop>
std::vector<Stop> StepToTheEnd(IShaderDebugger& debugger, AtStop atStop)
{
    std::vector<Stop> visited;
    do
    {
        const ProgramCounter pc = debugger.GetCurrentInstruction();
        visited.push_back(StopOf(pc));
        atStop(pc);
    } while (debugger.Step());
    return visited;
}

std::vector<Stop> StepToTheEnd(IShaderDebugger& debugger)
{
    return StepToTheEnd(debugger, [](const ProgramCounter&) {});
}

// Positions of the loop program whose instruction writes r0.
bool IsRegisterWrittenAt(std::uint32_t nPos)
{
    return nPos == 0 || nPos == 2 || nPos == 4 || nPos == 5 || nPos == 7 || nPos == 8;
}

// The four components of a register's result at thread (x, y, z) of a dispatch `nDepth` threads deep, as
// raw bits.
std::array<std::uint32_t, 4> ValueAt3(IShaderDebugger& debugger, const std::string& strName, std::uint32_t x,
                                      std::uint32_t y, std::uint32_t z, std::uint32_t nDepth)
{
    VariableID id;
    id.type = VID_ByName;
    id.strName = strName;
    CShaderDebuggerBuffer* pBuffer = debugger.GetRegisterResultsBuffer(id);
    std::array<std::uint32_t, 4> bits{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    float values[4];
    ShaderUtils::ThreadID thread{};
    thread.type = nDepth > 1 ? ShaderUtils::TID_3D : ShaderUtils::TID_2D;
    thread.x = static_cast<std::int32_t>(x);
    thread.y = static_cast<std::int32_t>(y);
    thread.z = static_cast<std::int32_t>(z);
    if (pBuffer != nullptr && pBuffer->GetThreadValue(values, thread))
    {
        std::memcpy(bits.data(), values, sizeof(values));
    }
    return bits;
}

// The same at (x, y) of a dispatch one thread deep.
std::array<std::uint32_t, 4> ValueAt(IShaderDebugger& debugger, const std::string& strName, std::uint32_t x,
                                     std::uint32_t y)
{
    return ValueAt3(debugger, strName, x, y, 0, 1);
}

std::uint32_t Bits(float f)
{
    std::uint32_t n;
    std::memcpy(&n, &f, 4);
    return n;
}

// A caller may give a dispatch a sub-resource count; a dispatch has none, and every thread still shows its
// own values.
class EveryStop : public testing::TestWithParam<std::uint32_t>
{
};

TEST_P(EveryStop, ShowsEachThreadsTrueValues)
{
    Fixture fixture;
    ASSERT_TRUE(fixture.Start(DXXTest::SquaresComputeShader(), {1, 1, 1}, GetParam()));
    const ComputeApplication& app = fixture.app;
    EXPECT_EQ(fixture.pDebugger->GetBufferWidth(), g_nWidth);
    EXPECT_EQ(fixture.pDebugger->GetBufferHeight(), g_nHeight);
    EXPECT_EQ(fixture.pDebugger->GetBufferArraySize(), 1u);

    // What each register holds after each instruction, for thread (x, y): plain arithmetic of the id.
    struct Stop
    {
        const char* szRegister;
        std::array<std::uint32_t, 4> (*expected)(std::uint32_t x, std::uint32_t y);
    };
    const Stop stops[] = {
        {"r0",
         [](std::uint32_t x, std::uint32_t y) {
             return std::array<std::uint32_t, 4>{Bits(float(x)), Bits(float(y)), 0, 0};
         }},
        {"r1",
         [](std::uint32_t x, std::uint32_t y) {
             return std::array<std::uint32_t, 4>{Bits(10.0f * float(y) + float(x)), 0, 0, 0};
         }},
        {"r1",
         [](std::uint32_t x, std::uint32_t y)
         {
             return std::array<std::uint32_t, 4>{Bits(10.0f * float(y) + float(x)),
                                                 Bits(DXXTest::SquaresValue(x, y)), 0, 0};
         }},
        {"r0",
         [](std::uint32_t x, std::uint32_t y) {
             return std::array<std::uint32_t, 4>{Bits(float(x)), Bits(float(y)), 4 * y + x, 0};
         }},
        {"r0",
         [](std::uint32_t x, std::uint32_t y) {
             return std::array<std::uint32_t, 4>{Bits(float(x)), Bits(float(y)), 4 * (4 * y + x), 0};
         }},
    };
    for (std::size_t nStop = 0; nStop < std::size(stops); ++nStop)
    {
        if (nStop > 0)
        {
            ASSERT_TRUE(fixture.pDebugger->Step()) << "stop " << nStop;
        }
        EXPECT_EQ(fixture.pDebugger->GetCurrentInstruction().m_nPos, nStop);
        for (std::uint32_t y = 0; y < g_nHeight; ++y)
        {
            for (std::uint32_t x = 0; x < g_nWidth; ++x)
            {
                EXPECT_EQ(ValueAt(*fixture.pDebugger, stops[nStop].szRegister, x, y),
                          stops[nStop].expected(x, y))
                    << "stop " << nStop << " " << stops[nStop].szRegister << " thread (" << x << ", " << y
                    << ")";
            }
        }
        app.ExpectBindingsUnchanged();
    }
    // The store is the last stop before the return; a stop never lands on the return.
    EXPECT_TRUE(fixture.pDebugger->Step());
    EXPECT_FALSE(fixture.pDebugger->Step());
    fixture.pDebugger->EndDebugging(false);

    // No patched run wrote the application's view; its own dispatch then gives the program's output.
    EXPECT_EQ(app.Output(), std::vector<std::uint32_t>(g_nItems, g_nUntouched));
    app.ExpectBindingsUnchanged();
    fixture.pHost->ExecuteShader();
    const std::vector<std::uint32_t> output = app.Output();
    for (std::uint32_t i = 0; i < g_nItems; ++i)
    {
        EXPECT_EQ(output[i], Bits(DXXTest::SquaresValue(i % g_nWidth, i / g_nWidth))) << "word " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(SubResources, EveryStop, testing::Values(1u, 2u, 3u));

// Thread (x, y) of the loop program leaves the loop at the top of pass x; its body adds y to r0.y in every
// pass before. Stepping visits every pass that some thread runs, and each thread's value is its own.
TEST(ComputeDebugging, SteppingThroughALoopVisitsEveryPassAThreadRuns)
{
    Fixture fixture;
    ASSERT_TRUE(fixture.Start(DXXTest::LoopComputeShader()));
    const ComputeApplication& app = fixture.app;

    // The stops in order, as (position, pass of the loop or -1 outside it), by plain reasoning: passes 0 to
    // 2 run the whole body for some thread; in pass 3 only thread x = 3 is left, and it breaks.
    std::vector<Stop> expected = {{0, -1}};
    for (int p = 0; p <= 3; ++p)
    {
        for (std::uint32_t nPos : {1u, 2u, 3u, 4u, 5u})
        {
            if (p == 3 && nPos > 3)
            {
                break;
            }
            expected.push_back({nPos, p});
        }
    }
    expected.push_back({7, -1});
    expected.push_back({8, -1});
    expected.push_back({9, -1});

    std::map<Stop, std::array<std::array<std::uint32_t, 4>, g_nItems>> seen;
    const std::vector<Stop> visited = StepToTheEnd(
        *fixture.pDebugger,
        [&](const ProgramCounter& pc)
        {
            const int p = StopOf(pc).second;
            for (std::uint32_t i = 0; i < g_nItems; ++i)
            {
                const std::uint32_t x = i % g_nWidth;
                const std::uint32_t y = i / g_nWidth;
                const auto value = ValueAt(*fixture.pDebugger, "r0", x, y);
                seen[StopOf(pc)][i] = value;
                // Threads that run the body in pass p: those with x > p.
                if ((pc.m_nPos == 4 || pc.m_nPos == 5) && x > static_cast<std::uint32_t>(p))
                {
                    const std::uint32_t nY = pc.m_nPos == 5 ? (p + 1) * y : p * y;
                    EXPECT_EQ(value[0], std::uint32_t(p + 1)) << "pass " << p << " thread " << x << "," << y;
                    EXPECT_EQ(value[1], nY)
                        << "pass " << p << " position " << pc.m_nPos << " thread " << x << "," << y;
                }
                if (pc.m_nPos == 8 || pc.m_nPos == 9)
                {
                    // After the loop: x passes ran, the last test was true, and the word offset is in w.
                    EXPECT_EQ(value, (std::array<std::uint32_t, 4>{x, x * y, 0xFFFFFFFFu, 4 * (4 * y + x)}))
                        << "thread " << x << "," << y;
                }
            }
        });
    EXPECT_EQ(visited, expected);

    // Going back shows what was seen going forward, at every stop.
    for (std::size_t n = visited.size() - 1; n > 0; --n)
    {
        ASSERT_TRUE(fixture.pDebugger->Back()) << "back from stop " << n;
        const ProgramCounter pc = fixture.pDebugger->GetCurrentInstruction();
        ASSERT_EQ(StopOf(pc), visited[n - 1]);
        if (!IsRegisterWrittenAt(pc.m_nPos))
        {
            continue;
        }
        for (std::uint32_t i = 0; i < g_nItems; ++i)
        {
            EXPECT_EQ(ValueAt(*fixture.pDebugger, "r0", i % g_nWidth, i / g_nWidth), seen[visited[n - 1]][i])
                << "back at stop " << n - 1 << " thread " << i;
        }
    }
    fixture.pDebugger->EndDebugging(false);
    EXPECT_EQ(app.Output(), std::vector<std::uint32_t>(g_nItems, g_nUntouched));
    app.ExpectBindingsUnchanged();
}

// A run stops with the breakpoint's line next, having run every stop before it: the step onto the
// breakpoint shows what stepping there shows.
TEST(ComputeDebugging, RunToABreakpointShowsWhatSteppingShows)
{
    Fixture fixture;
    ASSERT_TRUE(fixture.Start(DXXTest::LoopComputeShader()));
    // The line of the store (position 9) in the host's disassembly.
    std::string strText;
    ASSERT_TRUE(fixture.pDebugger->GetShaderText(strText, DM_Asm));
    const std::size_t nAt = strText.find("store_raw");
    ASSERT_NE(nAt, std::string::npos) << strText;
    const LineNumber nLine =
        static_cast<LineNumber>(std::count(strText.begin(), strText.begin() + nAt, '\n'));
    ASSERT_TRUE(fixture.pDebugger->AddBreakPointAtLineNumber(nLine, 0, nullptr)) << strText;
    ASSERT_TRUE(fixture.pDebugger->Run());
    EXPECT_EQ(fixture.pDebugger->GetCurrentInstruction().m_nPos, 8u);
    EXPECT_EQ(fixture.pDebugger->GetNextLine(), nLine);
    ASSERT_TRUE(fixture.pDebugger->Step());
    EXPECT_EQ(fixture.pDebugger->GetCurrentInstruction().m_nPos, 9u);
    for (std::uint32_t i = 0; i < g_nItems; ++i)
    {
        const std::uint32_t x = i % g_nWidth;
        const std::uint32_t y = i / g_nWidth;
        EXPECT_EQ(ValueAt(*fixture.pDebugger, "r0", x, y),
                  (std::array<std::uint32_t, 4>{x, x * y, 0xFFFFFFFFu, 4 * (4 * y + x)}))
            << "thread " << x << "," << y;
    }
}

// A run passes straight-line stops without replaying each of them: going back from where it ended shows,
// at every stop, what stepping showed there.
TEST(ComputeDebugging, GoingBackFromARunShowsWhatSteppingShowed)
{
    Fixture fixture;
    ASSERT_TRUE(fixture.Start(DXXTest::SquaresComputeShader()));
    IShaderDebugger& debugger = *fixture.pDebugger;
    auto registers = [&]
    {
        std::vector<std::array<std::uint32_t, 4>> values;
        for (std::uint32_t i = 0; i < g_nItems; ++i)
        {
            values.push_back(ValueAt(debugger, "r0", i % g_nWidth, i / g_nWidth));
            values.push_back(ValueAt(debugger, "r1", i % g_nWidth, i / g_nWidth));
        }
        return values;
    };
    std::map<std::uint32_t, std::vector<std::array<std::uint32_t, 4>>> seen;
    do
    {
        seen[debugger.GetCurrentInstruction().m_nPos] = registers();
    } while (debugger.Step());
    debugger.EndDebugging(false);

    ASSERT_TRUE(fixture.Start(DXXTest::SquaresComputeShader()));
    ASSERT_TRUE(debugger.Run());
    ASSERT_EQ(debugger.GetCurrentInstruction().m_nPos, 5u);
    EXPECT_EQ(registers(), seen[5]);
    while (debugger.Back())
    {
        const std::uint32_t nPos = debugger.GetCurrentInstruction().m_nPos;
        EXPECT_EQ(registers(), seen[nPos]) << "back at " << nPos;
    }
    EXPECT_EQ(debugger.GetCurrentInstruction().m_nPos, 0u);
    debugger.EndDebugging(false);
    EXPECT_EQ(fixture.app.Output(), std::vector<std::uint32_t>(g_nItems, g_nUntouched));
}

// Odd threads break in the then-part in pass 1, even ones in the else-part of pass 0: the else-part is
// visited after the then-part, a break in it goes on at the endif, and the loop is left once every thread
// has broken out.
TEST(ComputeDebugging, BreaksInBothBranchesOfAnIfLeaveTheLoopWhereTheThreadsDo)
{
    Fixture fixture;
    ASSERT_TRUE(fixture.Start(DXXTest::BranchLoopComputeShader()));
    const std::vector<Stop> expected = {{0, -1}, {1, -1}, {2, 0}, {3, 0}, {4, 0},  {5, 0},
                                        {6, 0},  {7, 0},  {8, 0}, {9, 0}, {10, 0}, {2, 1},
                                        {3, 1},  {4, 1},  {5, 1}, {6, 1}, {12, -1}};
    EXPECT_EQ(StepToTheEnd(*fixture.pDebugger), expected);
    for (std::uint32_t i = 0; i < g_nItems; ++i)
    {
        const std::uint32_t x = i % g_nWidth;
        const bool bOdd = (x & 1) != 0;
        const std::uint32_t y = bOdd ? 2 : 10;
        EXPECT_EQ(ValueAt(*fixture.pDebugger, "r0", x, i / g_nWidth),
                  (std::array<std::uint32_t, 4>{x & 1, y, bOdd ? 0xFFFFFFFFu : 0u, y}))
            << "thread " << i;
    }
}

// A shared-memory reduction as a 1-D, 2-D and 3-D dispatch (and stripped of its resource definitions):
// every thread's partial sums need the other threads' shared-memory stores and the barrier before the stop.
TEST(ComputeDebugging, ASharedMemoryReductionShowsEveryPartialSumInEveryDimension)
{
    struct Case
    {
        const char* szName;
        std::uint32_t group[3];
        std::uint32_t groups[3];
        bool bStripped;
    };
    const Case cases[] = {{"1-D", {8, 1, 1}, {2, 1, 1}, false},
                          {"2-D", {4, 2, 1}, {1, 2, 1}, false},
                          {"3-D", {2, 2, 2}, {1, 1, 2}, false},
                          {"2-D, stripped", {4, 2, 1}, {1, 2, 1}, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        Fixture fixture;
        ASSERT_TRUE(
            fixture.Start(DXXTest::ReductionComputeShader(c.group[0], c.group[1], c.group[2], c.bStripped),
                          {c.groups[0], c.groups[1], c.groups[2]}));
        const ComputeApplication& app = fixture.app;
        const std::uint32_t w = c.group[0] * c.groups[0];
        const std::uint32_t h = c.group[1] * c.groups[1];
        const std::uint32_t d = c.group[2] * c.groups[2];
        int nPartialSums = 0;
        std::string strPath;
        StepToTheEnd(*fixture.pDebugger,
                     [&](const ProgramCounter& pc)
                     {
                         strPath += " " + std::to_string(pc.m_nPos);
                         if (pc.m_nPos != 10 && pc.m_nPos != 13)
                         {
                             return;
                         }
                         const std::uint32_t p =
                             pc.m_LoopStack.empty() ? 0 : pc.m_LoopStack.back().nLoopIteration;
                         nPartialSums += pc.m_nPos == 10;
                         for (std::uint32_t z = 0; z < d; ++z)
                         {
                             for (std::uint32_t y = 0; y < h; ++y)
                             {
                                 for (std::uint32_t x = 0; x < w; ++x)
                                 {
                                     const auto value = ValueAt3(*fixture.pDebugger,
                                                                 pc.m_nPos == 10 ? "r1" : "r0", x, y, z, d);
                                     EXPECT_EQ(pc.m_nPos == 10 ? value[0] : value[2],
                                               pc.m_nPos == 10 ? (p + 1) * (p + 2) / 2 : 36u)
                                         << "position " << pc.m_nPos << " pass " << p << " thread (" << x
                                         << ", " << y << ", " << z << ")";
                                 }
                             }
                         }
                     });
        EXPECT_EQ(nPartialSums, 8) << "stops:" << strPath;
        fixture.pDebugger->EndDebugging(false);
        app.ExpectBindingsUnchanged();
        // The application's own dispatch: the first group's eight threads each store the sum.
        fixture.pHost->ExecuteShader();
        EXPECT_EQ(app.Output(), std::vector<std::uint32_t>(g_nItems, 36u));
    }
}

// Threads that return early show no value of a later stop: they keep what they had when they left.
TEST(ComputeDebugging, ThreadsThatReturnEarlyKeepTheirValuesFromBeforeTheReturn)
{
    Fixture fixture;
    ASSERT_TRUE(fixture.Start(DXXTest::EarlyReturnComputeShader()));
    EXPECT_EQ(StepToTheEnd(*fixture.pDebugger),
              (std::vector<Stop>{{0, -1}, {1, -1}, {2, -1}, {3, -1}, {4, -1}, {5, -1}}));
    for (std::uint32_t i = 0; i < g_nItems; ++i)
    {
        const std::uint32_t x = i % g_nWidth;
        const bool bOdd = (x & 1) != 0;
        EXPECT_EQ(
            ValueAt(*fixture.pDebugger, "r0", x, i / g_nWidth),
            (bOdd ? std::array<std::uint32_t, 4>{1, 5, 0, 0} : std::array<std::uint32_t, 4>{0, 0, 7, 0}))
            << "thread " << i;
    }
}

} // namespace
