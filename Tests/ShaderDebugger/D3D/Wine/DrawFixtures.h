// What the device tests' applications draw with: a vertex stage that covers the viewport, and float render
// targets to draw on; and the fixture of a test that debugs on the device with either platform.
#pragma once

#include "D3D11Host.h"
#include "IShaderDebugger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace DrawFixtures
{

// A triangle that covers the viewport, from the vertex id alone (the application's vertex stage).
inline constexpr char g_szCoveringVertexShader[] =
    "float4 main(uint id : SV_VertexID) : SV_Position\n"
    "{\n"
    "    float2 uv = float2((id << 1) & 2, id & 2);\n"
    "    return float4(uv * float2(2, -2) + float2(-1, 1), 0, 1);\n"
    "}\n";

// A four-float render target of the size and a view on it; false when the device refuses either.
inline bool MakeFloatTarget(ID3D11Device* pDevice, UINT nWidth, UINT nHeight,
                            D3D11Host::ComPtr<ID3D11Texture2D>& pTarget,
                            D3D11Host::ComPtr<ID3D11RenderTargetView>& pView)
{
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = nWidth;
    desc.Height = nHeight;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
    desc.SampleDesc.Count = 1;
    desc.BindFlags = D3D11_BIND_RENDER_TARGET;
    return SUCCEEDED(pDevice->CreateTexture2D(&desc, nullptr, &pTarget)) &&
           SUCCEEDED(pDevice->CreateRenderTargetView(pTarget.Get(), nullptr, &pView));
}

// A host on the device, owned here, and a debugger of the test's platform, owned by the host.
class DeviceDebugging : public testing::TestWithParam<NEB_ShaderDebugger::Platform>
{
protected:
    void SetUp() override
    {
        m_pHost = new D3D11Host::CD3D11Host();
        m_pOwner.reset(m_pHost);
        ASSERT_TRUE(m_pHost->IsValid());
        m_pDebugger = NEB_ShaderDebugger::IShaderDebugger::CreateShaderDebugger(GetParam(), m_pHost);
        ASSERT_NE(m_pDebugger, nullptr);
    }

    // What the host logged, for a start that failed.
    std::string Log() const
    {
        std::string s;
        for (const auto& line : m_pHost->GetLog())
        {
            s += line;
        }
        return s;
    }

    std::string LastError() const
    {
        std::string strError;
        m_pDebugger->GetLastError(strError);
        return strError;
    }

    D3D11Host::CD3D11Host* m_pHost = nullptr;
    std::unique_ptr<NEB_ShaderDebugger::CShaderDebuggerHost> m_pOwner;
    NEB_ShaderDebugger::IShaderDebugger* m_pDebugger = nullptr;
};

} // namespace DrawFixtures
