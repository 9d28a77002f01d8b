// The Direct3D 10 and 11 debuggers on a pixel program drawn over a small float target: every register at
// every pixel is plain arithmetic of the pixel's position, the application's target keeps its contents and
// its bindings come back, and its own draw afterwards gives the program's colour.
#include "D3D11Host.h"
#include "DXXTestPrograms.h"
#include "IShaderDebugger.h"
#include "ShaderDebuggerBuffer.h"

#include <d3dcompiler.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

namespace
{

using namespace NEB_ShaderDebugger;
using D3D11Host::ComPtr;

constexpr UINT g_nWidth = 4;
constexpr UINT g_nHeight = 2;
// A triangle that covers the viewport, from the vertex id alone (the application's vertex stage).
constexpr char g_szVertexShader[] = "float4 main(uint id : SV_VertexID) : SV_Position\n"
                                    "{\n"
                                    "    float2 uv = float2((id << 1) & 2, id & 2);\n"
                                    "    return float4(uv * float2(2, -2) + float2(-1, 1), 0, 1);\n"
                                    "}\n";

struct PixelApplication
{
    D3D11Host::CD3D11Host* pHost = nullptr;
    ComPtr<ID3D11Texture2D> pTarget;
    ComPtr<ID3D11RenderTargetView> pView;
    ComPtr<ID3D11VertexShader> pVertexShader;
    ComPtr<ID3D11PixelShader> pPixelShader;

    bool SetUp(D3D11Host::CD3D11Host& host, const DXXTest::Bytes& shader)
    {
        pHost = &host;
        ID3D11Device* pDevice = host.GetD3DDevice();
        ComPtr<ID3DBlob> pCode;
        if (FAILED(D3DCompile(g_szVertexShader, sizeof(g_szVertexShader) - 1, nullptr, nullptr, nullptr,
                              "main", "vs_4_0", 0, 0, &pCode, nullptr)) ||
            FAILED(pDevice->CreateVertexShader(pCode->GetBufferPointer(), pCode->GetBufferSize(), nullptr,
                                               &pVertexShader)) ||
            FAILED(pDevice->CreatePixelShader(shader.data(), shader.size(), nullptr, &pPixelShader)))
        {
            return false;
        }
        D3D11_TEXTURE2D_DESC desc{};
        desc.Width = g_nWidth;
        desc.Height = g_nHeight;
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
        desc.SampleDesc.Count = 1;
        desc.BindFlags = D3D11_BIND_RENDER_TARGET;
        if (FAILED(pDevice->CreateTexture2D(&desc, nullptr, &pTarget)) ||
            FAILED(pDevice->CreateRenderTargetView(pTarget.Get(), nullptr, &pView)))
        {
            return false;
        }
        ID3D11DeviceContext* pContext = host.GetContext();
        const float marker[4] = {-7, -7, -7, -7};
        pContext->ClearRenderTargetView(pView.Get(), marker);
        ID3D11RenderTargetView* pRaw = pView.Get();
        pContext->OMSetRenderTargets(1, &pRaw, nullptr);
        const D3D11_VIEWPORT viewport{0, 0, float(g_nWidth), float(g_nHeight), 0, 1};
        pContext->RSSetViewports(1, &viewport);
        pContext->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        pContext->VSSetShader(pVertexShader.Get(), nullptr, 0);
        pContext->PSSetShader(pPixelShader.Get(), nullptr, 0);
        host.SetReplay([](ID3D11DeviceContext* p) { p->Draw(3, 0); });
        return true;
    }

    std::vector<float> Target() const
    {
        const auto bytes = D3D11Host::ReadResource(pHost->GetD3DDevice(), pHost->GetContext(), pTarget.Get());
        std::vector<float> values(bytes.size() / 4);
        std::memcpy(values.data(), bytes.data(), values.size() * 4);
        return values;
    }

    void ExpectBindingsUnchanged() const
    {
        ComPtr<ID3D11PixelShader> pBound;
        pHost->GetContext()->PSGetShader(&pBound, nullptr, nullptr);
        EXPECT_EQ(pBound.Get(), pPixelShader.Get());
        ComPtr<ID3D11RenderTargetView> pViews[3];
        pHost->GetContext()->OMGetRenderTargets(3, pViews[0].GetAddressOf(), nullptr);
        EXPECT_EQ(pViews[0].Get(), pView.Get());
        EXPECT_EQ(pViews[1].Get(), nullptr);
        EXPECT_EQ(pViews[2].Get(), nullptr);
    }
};

std::array<float, 4> ValueAt(IShaderDebugger& debugger, const char* szName, int x, int y)
{
    VariableID id;
    id.type = VID_ByName;
    id.strName = szName;
    std::array<float, 4> values{-1, -1, -1, -1};
    CShaderDebuggerBuffer* pBuffer = debugger.GetRegisterResultsBuffer(id);
    ShaderUtils::ThreadID pixel{};
    pixel.type = ShaderUtils::TID_2D;
    pixel.x = x;
    pixel.y = y;
    if (pBuffer != nullptr)
    {
        pBuffer->GetThreadValue(values.data(), pixel);
    }
    return values;
}

class PixelDebugging : public testing::TestWithParam<Platform>
{
};

TEST_P(PixelDebugging, EveryRegisterAtEveryPixelIsPlainArithmeticOfItsPosition)
{
    auto* pHost = new D3D11Host::CD3D11Host();
    std::unique_ptr<CShaderDebuggerHost> pOwner(pHost);
    ASSERT_TRUE(pHost->IsValid());
    IShaderDebugger* pDebugger = IShaderDebugger::CreateShaderDebugger(GetParam(), pHost);
    ASSERT_NE(pDebugger, nullptr);
    const DXXTest::Bytes shader = DXXTest::PositionPixelShader();
    PixelApplication app;
    ASSERT_TRUE(app.SetUp(*pHost, shader));
    ASSERT_TRUE(pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, nullptr, DM_Asm));
    EXPECT_EQ(pDebugger->GetBufferWidth(), g_nWidth);
    EXPECT_EQ(pDebugger->GetBufferHeight(), g_nHeight);

    // After each of the four instructions, for pixel (x, y) at (x + 0.5, y + 0.5).
    using Expected = std::array<float, 4> (*)(float px, float py);
    struct Stop
    {
        const char* szName;
        Expected expected;
    };
    const Stop stops[] = {
        {"r0",
         [](float px, float py) {
             return std::array<float, 4>{2 * px, 3 * py, 0, 0};
         }},
        {"r0",
         [](float px, float py) {
             return std::array<float, 4>{2 * px, 3 * py, 2 * px + 3 * py, 0};
         }},
        {"o0",
         [](float px, float py) {
             return std::array<float, 4>{2 * px, 3 * py, 2 * px + 3 * py, 0};
         }},
        {"o0",
         [](float px, float py) {
             return std::array<float, 4>{2 * px, 3 * py, 2 * px + 3 * py, 1};
         }},
    };
    for (std::size_t n = 0; n < std::size(stops); ++n)
    {
        if (n > 0)
        {
            ASSERT_TRUE(pDebugger->Step()) << "stop " << n;
        }
        for (int y = 0; y < int(g_nHeight); ++y)
        {
            for (int x = 0; x < int(g_nWidth); ++x)
            {
                EXPECT_EQ(ValueAt(*pDebugger, stops[n].szName, x, y), stops[n].expected(x + 0.5f, y + 0.5f))
                    << "stop " << n << " " << stops[n].szName << " pixel (" << x << ", " << y << ")";
            }
        }
        app.ExpectBindingsUnchanged();
    }
    EXPECT_FALSE(pDebugger->Step());
    pDebugger->EndDebugging(false);
    EXPECT_EQ(app.Target(), std::vector<float>(g_nWidth * g_nHeight * 4, -7.0f));
    app.ExpectBindingsUnchanged();

    // The application's own draw: the last output equals what the debugger showed.
    pHost->ExecuteShader();
    const std::vector<float> target = app.Target();
    for (UINT i = 0; i < g_nWidth * g_nHeight; ++i)
    {
        const std::array<float, 4> expected = stops[3].expected(i % g_nWidth + 0.5f, i / g_nWidth + 0.5f);
        EXPECT_EQ(
            (std::array<float, 4>{target[4 * i], target[4 * i + 1], target[4 * i + 2], target[4 * i + 3]}),
            expected)
            << "pixel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Platforms, PixelDebugging, testing::Values(PLT_DX10, PLT_DX11),
                         [](const testing::TestParamInfo<Platform>& info)
                         { return info.param == PLT_DX10 ? "Direct3D10" : "Direct3D11"; });

} // namespace
