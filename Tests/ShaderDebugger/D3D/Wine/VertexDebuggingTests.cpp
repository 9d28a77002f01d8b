// The Direct3D 10 and 11 debuggers on a vertex program with a loop and a branch, drawn on a real device:
// stepping instruction by instruction, every vertex that ran a stop shows what plain arithmetic of its
// vertex id gives, the others show that they did not run it; a run to a breakpoint shows what stepping
// showed; and after every command the application's shaders, its stream-output buffer, its three render
// targets and their contents are as it left them. The same holds stepping a vertex program by HLSL line.
#include "D3D11Host.h"
#include "DXXTestPrograms.h"
#include "DrawFixtures.h"
#include "IShaderDebugger.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerVariables.h"
#include "SourceModeShader.h"

#include <d3dcompiler.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace
{

using namespace NEB_ShaderDebugger;
using D3D11Host::ComPtr;

constexpr UINT g_nVertices = 6;
constexpr UINT g_nTargets = 3;
constexpr UINT g_nStreamBytes = 256;
constexpr std::uint32_t g_nMarker = 0xDEADBEEF;
constexpr char g_szPixelShader[] = "float4 main(float4 p : SV_Position, float4 c : TEXCOORD0) : SV_Target\n"
                                   "{\n"
                                   "    return c;\n"
                                   "}\n";

using Value = std::array<std::uint32_t, 4>;
using Stop = std::pair<std::uint32_t, int>; // position, pass of the loop (-1 outside it)

std::uint32_t Bits(float f)
{
    std::uint32_t n;
    std::memcpy(&n, &f, 4);
    return n;
}

// The loop program run by hand for vertex n: the register that each instruction writes, after it ran, at
// each position and pass. The patched program starts from cleared temporaries, and so does this.
std::map<Stop, Value> ReferenceTrace(std::uint32_t n)
{
    std::map<Stop, Value> trace;
    Value r0{0, 0, 0, 0};
    Value r1{0, 0, 0, 0};
    r0[0] = 0;
    trace[{0, -1}] = r0;
    r0[1] = 0;
    trace[{1, -1}] = r0;
    for (int p = 0;; ++p)
    {
        r0[2] = r0[0] >= n ? 0xFFFFFFFFu : 0u;
        trace[{3, p}] = r0;
        if (r0[2] != 0)
        {
            break;
        }
        r0[3] = r0[0] & 1;
        trace[{5, p}] = r0;
        if (r0[3] != 0)
        {
            r0[1] += r0[0];
            trace[{7, p}] = r0;
        }
        else
        {
            r0[1] += 10;
            trace[{9, p}] = r0;
        }
        r0[0] += 1;
        trace[{11, p}] = r0;
    }
    r1 = {Bits(float(r0[0])), Bits(float(r0[1])), Bits(float(r0[1])), Bits(float(r0[0]))};
    trace[{13, -1}] = r1;
    trace[{14, -1}] = {0, 0, 0, Bits(1.0f)};
    trace[{15, -1}] = r1;
    return trace;
}

const char* RegisterAt(std::uint32_t nPos)
{
    return nPos <= 11 ? "r0" : (nPos == 13 ? "r1" : (nPos == 14 ? "o0" : "o1"));
}

struct VertexApplication
{
    D3D11Host::CD3D11Host* pHost = nullptr;
    ComPtr<ID3D11VertexShader> pVertexShader;
    ComPtr<ID3D11PixelShader> pPixelShader;
    ComPtr<ID3D11Texture2D> pTargets[g_nTargets];
    ComPtr<ID3D11RenderTargetView> pViews[g_nTargets];
    ComPtr<ID3D11Buffer> pStream;

    bool SetUp(D3D11Host::CD3D11Host& host, const DXXTest::Bytes& shader)
    {
        pHost = &host;
        ID3D11Device* pDevice = host.GetD3DDevice();
        ComPtr<ID3DBlob> pCode;
        if (FAILED(D3DCompile(g_szPixelShader, sizeof(g_szPixelShader) - 1, nullptr, nullptr, nullptr, "main",
                              "ps_4_0", 0, 0, &pCode, nullptr)) ||
            FAILED(pDevice->CreatePixelShader(pCode->GetBufferPointer(), pCode->GetBufferSize(), nullptr,
                                              &pPixelShader)) ||
            FAILED(pDevice->CreateVertexShader(shader.data(), shader.size(), nullptr, &pVertexShader)))
        {
            return false;
        }
        const float marker[4] = {-7, -7, -7, -7};
        for (UINT i = 0; i < g_nTargets; ++i)
        {
            if (!DrawFixtures::MakeFloatTarget(pDevice, 4, 2, pTargets[i], pViews[i]))
            {
                return false;
            }
            host.GetContext()->ClearRenderTargetView(pViews[i].Get(), marker);
        }
        D3D11_BUFFER_DESC streamDesc{};
        streamDesc.ByteWidth = g_nStreamBytes;
        streamDesc.BindFlags = D3D11_BIND_STREAM_OUTPUT;
        const std::vector<std::uint32_t> initial(g_nStreamBytes / 4, g_nMarker);
        D3D11_SUBRESOURCE_DATA data{initial.data(), 0, 0};
        if (FAILED(pDevice->CreateBuffer(&streamDesc, &data, &pStream)))
        {
            return false;
        }
        ID3D11DeviceContext* pContext = host.GetContext();
        ID3D11RenderTargetView* pRaw[g_nTargets] = {pViews[0].Get(), pViews[1].Get(), pViews[2].Get()};
        pContext->OMSetRenderTargets(g_nTargets, pRaw, nullptr);
        ID3D11Buffer* pStreams[1] = {pStream.Get()};
        const UINT offsets[1] = {0};
        pContext->SOSetTargets(1, pStreams, offsets);
        const D3D11_VIEWPORT viewport{0, 0, 4, 2, 0, 1};
        pContext->RSSetViewports(1, &viewport);
        pContext->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        pContext->VSSetShader(pVertexShader.Get(), nullptr, 0);
        pContext->PSSetShader(pPixelShader.Get(), nullptr, 0);
        host.SetReplay([](ID3D11DeviceContext* p) { p->Draw(g_nVertices, 0); });
        return true;
    }

    std::vector<unsigned char> Read(ID3D11Resource* pResource) const
    {
        return D3D11Host::ReadResource(pHost->GetD3DDevice(), pHost->GetContext(), pResource);
    }

    void ExpectUnchanged(const char* szAfter) const
    {
        SCOPED_TRACE(szAfter);
        ID3D11DeviceContext* pContext = pHost->GetContext();
        ComPtr<ID3D11VertexShader> pVS;
        ComPtr<ID3D11GeometryShader> pGS;
        ComPtr<ID3D11PixelShader> pPS;
        pContext->VSGetShader(&pVS, nullptr, nullptr);
        pContext->GSGetShader(&pGS, nullptr, nullptr);
        pContext->PSGetShader(&pPS, nullptr, nullptr);
        EXPECT_EQ(pVS.Get(), pVertexShader.Get());
        EXPECT_EQ(pGS.Get(), nullptr);
        EXPECT_EQ(pPS.Get(), pPixelShader.Get());
        ComPtr<ID3D11RenderTargetView> pBound[g_nTargets + 1];
        pContext->OMGetRenderTargets(g_nTargets + 1, pBound[0].GetAddressOf(), nullptr);
        for (UINT i = 0; i < g_nTargets; ++i)
        {
            EXPECT_EQ(pBound[i].Get(), pViews[i].Get()) << "render target " << i;
            const std::vector<unsigned char> bytes = Read(pTargets[i].Get());
            std::vector<float> values(bytes.size() / 4);
            std::memcpy(values.data(), bytes.data(), values.size() * 4);
            EXPECT_EQ(values, std::vector<float>(4 * 2 * 4, -7.0f)) << "render target " << i;
        }
        EXPECT_EQ(pBound[g_nTargets].Get(), nullptr);
        ComPtr<ID3D11Buffer> pStreams[D3D11_SO_BUFFER_SLOT_COUNT];
        pContext->SOGetTargets(D3D11_SO_BUFFER_SLOT_COUNT, pStreams[0].GetAddressOf());
        EXPECT_EQ(pStreams[0].Get(), pStream.Get());
        for (UINT i = 1; i < D3D11_SO_BUFFER_SLOT_COUNT; ++i)
        {
            EXPECT_EQ(pStreams[i].Get(), nullptr) << "stream-output slot " << i;
        }
        const std::vector<unsigned char> bytes = Read(pStream.Get());
        std::vector<std::uint32_t> words(bytes.size() / 4);
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
        EXPECT_EQ(words, std::vector<std::uint32_t>(g_nStreamBytes / 4, g_nMarker));
    }
};

// The value of a register at a vertex, as raw bits, and whether the vertex ran the last stop.
Value ValueAt(IShaderDebugger& debugger, const char* szName, std::uint32_t nVertex)
{
    VariableID id;
    id.type = VID_ByName;
    id.strName = szName;
    Value bits{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    CShaderDebuggerBuffer* pBuffer = debugger.GetRegisterResultsBuffer(id);
    float values[4];
    ShaderUtils::ThreadID vertex{};
    vertex.type = ShaderUtils::TID_1D;
    vertex.x = static_cast<std::int32_t>(nVertex);
    if (pBuffer != nullptr && pBuffer->GetThreadValue(values, vertex))
    {
        std::memcpy(bits.data(), values, sizeof(values));
    }
    return bits;
}

bool RanLastStop(IShaderDebugger& debugger, std::uint32_t nVertex)
{
    const CShaderDebuggerBuffer* pMask = debugger.GetExecutionMaskBuffer();
    return pMask != nullptr && pMask->GetSize() >= 4 * (nVertex + 1) &&
           static_cast<const unsigned char*>(pMask->GetData())[4 * nVertex] != 0;
}

Stop StopOf(const ProgramCounter& pc)
{
    return {pc.m_nPos, pc.m_LoopStack.empty() ? -1 : static_cast<int>(pc.m_LoopStack.back().nLoopIteration)};
}

bool WritesRegister(std::uint32_t nPos)
{
    return nPos != 2 && nPos != 4 && nPos != 6 && nPos != 8 && nPos != 10 && nPos != 12 && nPos < 16;
}

class VertexDebugging : public DrawFixtures::DeviceDebugging
{
};

TEST_P(VertexDebugging, EveryVertexShowsItsOwnValuesAtEveryStopAndTheApplicationKeepsItsState)
{
    const DXXTest::Bytes shader = DXXTest::LoopVertexShader();
    VertexApplication app;
    ASSERT_TRUE(app.SetUp(*m_pHost, shader));
    std::map<Stop, Value> reference[g_nVertices];
    std::set<Stop> expectedStops;
    for (std::uint32_t n = 0; n < g_nVertices; ++n)
    {
        reference[n] = ReferenceTrace(n);
        for (const auto& [stop, value] : reference[n])
        {
            expectedStops.insert(stop);
        }
    }

    ASSERT_TRUE(m_pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, nullptr, DM_Asm)) << Log();
    app.ExpectUnchanged("start");
    // The first run also captured the declared input: each vertex's own id.
    for (std::uint32_t n = 0; n < g_nVertices; ++n)
    {
        EXPECT_EQ(ValueAt(*m_pDebugger, "v0", n)[0], n) << "vertex " << n;
    }
    std::set<Stop> visited;
    std::map<std::uint32_t, Value> seenAt15;
    do
    {
        const Stop stop = StopOf(m_pDebugger->GetCurrentInstruction());
        if (!WritesRegister(stop.first))
        {
            continue;
        }
        visited.insert(stop);
        for (std::uint32_t n = 0; n < g_nVertices; ++n)
        {
            const auto it = reference[n].find(stop);
            EXPECT_EQ(RanLastStop(*m_pDebugger, n), it != reference[n].end())
                << "stop " << stop.first << " pass " << stop.second << " vertex " << n;
            if (it != reference[n].end())
            {
                EXPECT_EQ(ValueAt(*m_pDebugger, RegisterAt(stop.first), n), it->second)
                    << "stop " << stop.first << " pass " << stop.second << " vertex " << n;
            }
            if (stop.first == 15)
            {
                seenAt15[n] = ValueAt(*m_pDebugger, "o1", n);
            }
        }
        app.ExpectUnchanged("step");
    } while (m_pDebugger->Step());
    EXPECT_EQ(visited, expectedStops);
    app.ExpectUnchanged("last step");

    // Going back re-runs an earlier stop on the device.
    ASSERT_TRUE(m_pDebugger->Back());
    app.ExpectUnchanged("back");
    m_pDebugger->EndDebugging(false);
    app.ExpectUnchanged("end");

    // A run stops with a breakpoint's line, the last output write, next; stepping onto it shows what
    // stepping showed there.
    ASSERT_TRUE(m_pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, nullptr, DM_Asm));
    std::string strText;
    ASSERT_TRUE(m_pDebugger->GetShaderText(strText, DM_Asm));
    const std::size_t nAt = strText.find("mov o1.xyzw");
    ASSERT_NE(nAt, std::string::npos) << strText;
    const LineNumber nLine =
        static_cast<LineNumber>(std::count(strText.begin(), strText.begin() + nAt, '\n'));
    ASSERT_TRUE(m_pDebugger->AddBreakPointAtLineNumber(nLine, 0, nullptr)) << strText;
    ASSERT_TRUE(m_pDebugger->Run());
    app.ExpectUnchanged("run");
    EXPECT_EQ(m_pDebugger->GetCurrentInstruction().m_nPos, 14u);
    EXPECT_EQ(m_pDebugger->GetNextLine(), nLine);
    ASSERT_TRUE(m_pDebugger->Step());
    EXPECT_EQ(m_pDebugger->GetCurrentInstruction().m_nPos, 15u);
    for (std::uint32_t n = 0; n < g_nVertices; ++n)
    {
        EXPECT_EQ(ValueAt(*m_pDebugger, "o1", n), seenAt15[n]) << "vertex " << n;
    }
    m_pDebugger->EndDebugging(false);
    app.ExpectUnchanged("second end");
}

// By HLSL line: through an if/else that the vertices split over and a loop that each vertex leaves in
// another pass, every line shows every variable at every vertex as the same source run as plain C++, going
// forward and going back; each vertex's id comes in as an input; a run stops on each breakpoint line as
// stepping did and a run back returns to one; the application keeps its state throughout.
TEST_P(VertexDebugging, EveryLineShowsEachVertexsVariablesAsThePlainSourceGivesAndRunsStopWhereSteppingDid)
{
    namespace Vertices = SourceModeTest::Vertices;
    const DXXTest::Bytes shader = Vertices::Shader();
    const std::vector<SourceModeTest::Stop> reference = Vertices::ReferenceStops(g_nVertices);
    const std::vector<std::string> names = {"n", "s", "k"};
    VertexApplication app;
    ASSERT_TRUE(app.SetUp(*m_pHost, shader));
    ShaderInfo info;
    ASSERT_TRUE(m_pDebugger->GetShaderInfo(shader.data(), shader.size(), info));
    EXPECT_NE(info.debugModes & DM_Source, 0u) << info.strDebugErrorSource;
    ASSERT_TRUE(m_pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, nullptr, DM_Source))
        << Log();
    app.ExpectUnchanged("start");
    for (std::size_t n = 0; n < reference.size(); ++n)
    {
        if (n > 0)
        {
            ASSERT_TRUE(m_pDebugger->Step()) << "line run " << n;
        }
        SourceModeTest::ExpectStop(*m_pDebugger, reference[n], g_nVertices,
                                   "forward, line run " + std::to_string(n), names, ShaderUtils::TID_1D);
        app.ExpectUnchanged("step");
    }
    EXPECT_FALSE(m_pDebugger->Step()) << "the colour is the last line";
    for (std::uint32_t v = 0; v < g_nVertices; ++v)
    {
        ShaderUtils::ThreadID vertex{};
        vertex.type = ShaderUtils::TID_1D;
        vertex.x = static_cast<std::int32_t>(v);
        const std::unique_ptr<CShaderDebuggerVariables> pVariables(m_pDebugger->GetVariables(vertex));
        std::map<std::string, std::uint32_t> shown;
        for (const auto& variable : pVariables->GetVariables())
        {
            std::memcpy(&shown[variable.m_strName], &variable.m_data[0], 4);
        }
        EXPECT_EQ(shown.count("SV_VertexID0"), 1u) << "vertex " << v;
        EXPECT_EQ(shown["SV_VertexID0"], v) << "vertex " << v;
        EXPECT_EQ(shown["s"], reference.back().variables.at("s")[v]) << "vertex " << v;
    }
    for (std::size_t n = reference.size() - 1; n-- > 0;)
    {
        ASSERT_TRUE(m_pDebugger->Back()) << "line run " << n;
        SourceModeTest::ExpectStop(*m_pDebugger, reference[n], g_nVertices,
                                   "back, line run " + std::to_string(n), names, ShaderUtils::TID_1D);
    }
    EXPECT_FALSE(m_pDebugger->Back());
    m_pDebugger->EndDebugging(false);
    app.ExpectUnchanged("end");

    ASSERT_TRUE(m_pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, nullptr, DM_Source))
        << Log();
    ASSERT_TRUE(m_pDebugger->AddBreakPointAtLineNumber(Vertices::L_Body, 0, nullptr));
    ASSERT_TRUE(m_pDebugger->AddBreakPointAtLineNumber(Vertices::L_Colour, 0, nullptr));
    std::size_t nRuns = 0;
    for (std::size_t n = 2; n < reference.size(); ++n)
    {
        if (reference[n].line == Vertices::L_Body || reference[n].line == Vertices::L_Colour)
        {
            ASSERT_TRUE(m_pDebugger->Run()) << "run to line run " << n;
            EXPECT_EQ(m_pDebugger->GetNextLine(), reference[n].line) << "run to line run " << n;
            SourceModeTest::ExpectStop(*m_pDebugger, reference[n - 1], g_nVertices,
                                       "run to line run " + std::to_string(n), names, ShaderUtils::TID_1D);
            app.ExpectUnchanged("run");
            ++nRuns;
        }
    }
    EXPECT_EQ(nRuns, g_nVertices) << "a pass of the body for each vertex but the first, then the colour";
    m_pDebugger->RemoveAllBreakPoints();
    ASSERT_TRUE(m_pDebugger->AddBreakPointAtLineNumber(Vertices::L_Then, 0, nullptr));
    ASSERT_TRUE(m_pDebugger->RunBack());
    EXPECT_EQ(m_pDebugger->GetNextLine(), LineNumber(Vertices::L_Then));
    SourceModeTest::ExpectStop(*m_pDebugger, reference[2], g_nVertices, "run back over the then-line", names,
                               ShaderUtils::TID_1D);
    m_pDebugger->RemoveAllBreakPoints();
    EXPECT_FALSE(m_pDebugger->Run()) << "no breakpoint ahead";
    SourceModeTest::ExpectStop(*m_pDebugger, reference.back(), g_nVertices, "run to the end", names,
                               ShaderUtils::TID_1D);
    m_pDebugger->EndDebugging(false);
    app.ExpectUnchanged("second end");
}

// A loop of three passes that writes its texture coordinate in two parts, x and then y, and its position
// after the loop. A stop at either part shows the whole output as the vertex left it: x and y of this pass
// as far as written, y of the pass before otherwise, z and w never written (0).
//  0: mov r0.x, l(0)   1: loop   2: iadd o1.x, r0.x, v0.x   3: iadd o1.y, r0.x, l(10)   4: iadd r0.x, r0.x,
//  l(1) 5: ige r0.y, r0.x, l(3)   6: breakc_nz r0.y   7: endloop   8: mov o0, l(0, 0, 0, 1.0)   9: ret
TEST_P(VertexDebugging, AnOutputWrittenInPartsInALoopShowsWhatEachPassLeftInIt)
{
    using DXXTest::Op;
    using DXXTest::OutputMask;
    using DXXTest::TempComponent;
    using DXXTest::TempMask;
    constexpr std::uint32_t inputX = 0x0010100A; // v#.x as a source
    // clang-format off
    const DXXTest::Tokens tokens = {
        Op(96, 4), 0x00101012, 0, 6,                                      // dcl_input_sgv v0.x, vertex_id
        Op(103, 4), OutputMask(0xF), 0, 1,                                // dcl_output_siv o0.xyzw, position
        Op(101, 3), OutputMask(0xF), 1,                                   // dcl_output o1.xyzw
        Op(104, 2), 1,                                                    // dcl_temps 1
        Op(54, 5), TempMask(0x1), 0, DXXTest::Imm1, 0,                    // 0
        Op(48, 1),                                                        // 1
        Op(30, 7), OutputMask(0x1), 1, TempComponent(0), 0, inputX, 0,    // 2
        Op(30, 7), OutputMask(0x2), 1, TempComponent(0), 0, DXXTest::Imm1, 10, // 3
        Op(30, 7), TempMask(0x1), 0, TempComponent(0), 0, DXXTest::Imm1, 1,    // 4
        Op(33, 7), TempMask(0x2), 0, TempComponent(0), 0, DXXTest::Imm1, 3,    // 5
        Op(3, 3, DXXTest::TestNonZero), TempComponent(1), 0,              // 6
        Op(22, 1),                                                        // 7
        Op(54, 8), OutputMask(0xF), 0, DXXTest::Imm4, 0, 0, 0, Bits(1.0f), // 8
        Op(62, 1),                                                        // 9
    };
    // clang-format on
    const DXXTest::Bytes shader = DXXTest::Container(
        {DXXTest::EmptyResourceDefinitions(0xFFFE0400),
         DXXTest::SignatureChunk("ISGN", {{"SV_VertexID", 0, 6, 0, 0x1}}),
         DXXTest::SignatureChunk("OSGN", {{"SV_Position", 0, 1, 0, 0xF}, {"TEXCOORD", 0, 0, 1, 0xF}}),
         DXXTest::ProgramChunk("SHDR", DXXTest::VS_4_0, tokens)});
    VertexApplication app;
    ASSERT_TRUE(app.SetUp(*m_pHost, shader));
    ASSERT_TRUE(m_pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, nullptr, DM_Asm)) << Log();
    std::set<Stop> visited;
    do
    {
        const Stop stop = StopOf(m_pDebugger->GetCurrentInstruction());
        if (stop.first != 2 && stop.first != 3)
        {
            continue;
        }
        visited.insert(stop);
        const std::uint32_t p = static_cast<std::uint32_t>(stop.second);
        for (std::uint32_t n = 0; n < g_nVertices; ++n)
        {
            const Value expected = {p + n, stop.first == 3 ? p + 10 : (p >= 1 ? p - 1 + 10 : 0), 0, 0};
            EXPECT_TRUE(RanLastStop(*m_pDebugger, n));
            EXPECT_EQ(ValueAt(*m_pDebugger, "o1", n), expected)
                << "stop " << stop.first << " pass " << p << " vertex " << n;
        }
        app.ExpectUnchanged("step");
    } while (m_pDebugger->Step());
    EXPECT_EQ(visited, (std::set<Stop>{{2, 0}, {3, 0}, {2, 1}, {3, 1}, {2, 2}, {3, 2}}));
    m_pDebugger->EndDebugging(false);
    app.ExpectUnchanged("end");
}

INSTANTIATE_TEST_SUITE_P(Platforms, VertexDebugging, testing::Values(PLT_DX10, PLT_DX11),
                         [](const testing::TestParamInfo<Platform>& info)
                         { return info.param == PLT_DX10 ? "Direct3D10" : "Direct3D11"; });

} // namespace
