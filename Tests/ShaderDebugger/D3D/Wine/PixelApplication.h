// The application side of the pixel-program tests on a real device: a small float target cleared to a
// marker, a vertex program that covers it and the pixel program under test, bound as an application would,
// with the draw that the host replays.
#pragma once

#include "D3D11Host.h"
#include "DrawFixtures.h"
#include "DXXTestPrograms.h"
#include "IShaderDebugger.h"
#include "ShaderDebuggerBuffer.h"

#include <d3dcompiler.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace PixelTest
{

using namespace NEB_ShaderDebugger;
using D3D11Host::ComPtr;

// Together with the height this gives 4 x 2 = 8 pixels. SetUp uses the same pair for the target
// and the viewport, so the two cannot drift apart.
inline constexpr UINT g_nWidth = 4;
inline constexpr UINT g_nHeight = 2;

struct PixelApplication
{
    // Borrowed, not owned: the host must outlive this object. It is null until SetUp runs, and
    // both Target and ExpectBindingsUnchanged dereference it unchecked.
    D3D11Host::CD3D11Host* pHost = nullptr;
    ComPtr<ID3D11Texture2D> pTarget;
    ComPtr<ID3D11RenderTargetView> pView;
    ComPtr<ID3D11VertexShader> pVertexShader;
    ComPtr<ID3D11PixelShader> pPixelShader;

    // Returns false at the first shader or target that cannot be created, before any state is
    // bound on the context or a replay is registered.
    bool SetUp(D3D11Host::CD3D11Host& host, const DXXTest::Bytes& shader)
    {
        pHost = &host;
        ID3D11Device* pDevice = host.GetD3DDevice();
        ComPtr<ID3DBlob> pCode;
        // The || chain stops at the first failure, so pCode is read only after a successful
        // compile. The size leaves out the string's terminating zero, and sizeof works here only
        // while the source is an array, not a pointer.
        if (FAILED(D3DCompile(DrawFixtures::g_szCoveringVertexShader,
                              sizeof(DrawFixtures::g_szCoveringVertexShader) - 1, nullptr, nullptr, nullptr,
                              "main", "vs_4_0", 0, 0, &pCode, nullptr)) ||
            FAILED(pDevice->CreateVertexShader(pCode->GetBufferPointer(), pCode->GetBufferSize(), nullptr,
                                               &pVertexShader)) ||
            FAILED(pDevice->CreatePixelShader(shader.data(), shader.size(), nullptr, &pPixelShader)))
        {
            return false;
        }
        if (!DrawFixtures::MakeFloatTarget(pDevice, g_nWidth, g_nHeight, pTarget, pView))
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
        // Three vertices make one triangle in the list topology. The callback captures nothing and
        // draws with whatever is bound on the context it is given, so the bindings made above must
        // still be in place when it runs.
        host.SetReplay([](ID3D11DeviceContext* p) { p->Draw(3, 0); });
        return true;
    }

    std::vector<float> Target() const
    {
        const auto bytes = D3D11Host::ReadResource(pHost->GetD3DDevice(), pHost->GetContext(), pTarget.Get());
        // Sizes are in bytes, so 32 bytes become 8 floats.
        std::vector<float> values(bytes.size() / 4);
        std::memcpy(values.data(), bytes.data(), values.size() * 4);
        return values;
    }

    void ExpectBindingsUnchanged() const
    {
        ComPtr<ID3D11PixelShader> pBound;
        pHost->GetContext()->PSGetShader(&pBound, nullptr, nullptr);
        EXPECT_EQ(pBound.Get(), pPixelShader.Get());
        // Three slots are queried although SetUp binds one, so a stray target left in slot 1 or 2
        // also fails the test. Passing the array this way needs ComPtr to be laid out as a single
        // raw pointer.
        ComPtr<ID3D11RenderTargetView> pViews[3];
        pHost->GetContext()->OMGetRenderTargets(3, pViews[0].GetAddressOf(), nullptr);
        EXPECT_EQ(pViews[0].Get(), pView.Get());
        EXPECT_EQ(pViews[1].Get(), nullptr);
        EXPECT_EQ(pViews[2].Get(), nullptr);
    }
};

inline std::array<float, 4> ValueAt(IShaderDebugger& debugger, const char* szName, int x, int y)
{
    VariableID id;
    id.type = VID_ByName;
    id.strName = szName;
    // These values come back when the debugger has no buffer for the name, so a test expecting -1
    // could not tell the two cases apart.
    std::array<float, 4> values{-1, -1, -1, -1};
    CShaderDebuggerBuffer* pBuffer = debugger.GetRegisterResultsBuffer(id);
    ShaderUtils::ThreadID pixel{};
    pixel.type = ShaderUtils::TID_2D;
    pixel.x = x;
    pixel.y = y;
    if (pBuffer != nullptr)
    {
        // No size is passed, so a thread's value must fit in these four floats.
        pBuffer->GetThreadValue(values.data(), pixel);
    }
    return values;
}

} // namespace PixelTest
