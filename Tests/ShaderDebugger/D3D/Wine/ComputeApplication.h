// The application side of the compute-program tests on a real device: its compute shader, a raw output view
// at u0 holding a marker, and the dispatch that the host replays.
#pragma once

#include "D3D11Host.h"
#include "DXXTestPrograms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace ComputeTest
{

using D3D11Host::ComPtr;

// The output holds one 32-bit word per item, 4 * 2 = 8 words.
inline constexpr std::uint32_t g_nWidth = 4;
inline constexpr std::uint32_t g_nHeight = 2;
inline constexpr std::uint32_t g_nItems = g_nWidth * g_nHeight;
// Fills the buffer before any dispatch, so a word that still holds it shows that no item stored
// another value there.
inline constexpr std::uint32_t g_nUntouched = 0xDEADBEEF;

// SetUp has to run first, as the other methods go through pHost. The host is only borrowed and
// must outlive this object; the ComPtr members hold their own references.
struct ComputeApplication
{
    D3D11Host::CD3D11Host* pHost = nullptr;
    ComPtr<ID3D11Buffer> pOutput;
    ComPtr<ID3D11UnorderedAccessView> pView;
    ComPtr<ID3D11ComputeShader> pShader;

    bool SetUp(D3D11Host::CD3D11Host& host, const DXXTest::Bytes& shader)
    {
        pHost = &host;
        ID3D11Device* pDevice = host.GetD3DDevice();
        D3D11_BUFFER_DESC desc{};
        desc.ByteWidth = g_nItems * 4;
        desc.BindFlags = D3D11_BIND_UNORDERED_ACCESS;
        // Direct3D refuses a raw view on a buffer created without this flag.
        desc.MiscFlags = D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS;
        std::vector<std::uint32_t> initial(g_nItems, g_nUntouched);
        D3D11_SUBRESOURCE_DATA data{initial.data(), 0, 0};
        D3D11_UNORDERED_ACCESS_VIEW_DESC view{};
        // A raw view must use this typeless format, and NumElements then counts 32-bit words, not
        // bytes.
        view.Format = DXGI_FORMAT_R32_TYPELESS;
        view.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
        view.Buffer.NumElements = g_nItems;
        view.Buffer.Flags = D3D11_BUFFER_UAV_FLAG_RAW;
        // The order matters: the view is made from the buffer, and the first failure skips the
        // rest, before anything is bound.
        if (FAILED(pDevice->CreateBuffer(&desc, &data, &pOutput)) ||
            FAILED(pDevice->CreateUnorderedAccessView(pOutput.Get(), &view, &pView)) ||
            FAILED(pDevice->CreateComputeShader(shader.data(), shader.size(), nullptr, &pShader)))
        {
            return false;
        }
        ID3D11UnorderedAccessView* pRaw = pView.Get();
        host.GetContext()->CSSetUnorderedAccessViews(0, 1, &pRaw, nullptr);
        host.GetContext()->CSSetShader(pShader.Get(), nullptr, 0);
        SetDispatch(1, 1, 1);
        return true;
    }

    void SetDispatch(UINT x, UINT y, UINT z)
    {
        // Nothing is dispatched here. The counts are captured by value because the host runs the
        // lambda after this call has returned.
        pHost->SetReplay([=](ID3D11DeviceContext* pContext) { pContext->Dispatch(x, y, z); });
    }

    std::vector<std::uint32_t> Output() const
    {
        // Reads the buffer's current content back from the device, so each call gives a fresh
        // copy.
        const auto bytes = D3D11Host::ReadResource(pHost->GetD3DDevice(), pHost->GetContext(), pOutput.Get());
        std::vector<std::uint32_t> words(bytes.size() / 4);
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
        return words;
    }

    // The bindings are the application's: its shader at the stage and its view at u0, nothing at u1.
    void ExpectBindingsUnchanged() const
    {
        ComPtr<ID3D11ComputeShader> pBound;
        pHost->GetContext()->CSGetShader(&pBound, nullptr, nullptr);
        EXPECT_EQ(pBound.Get(), pShader.Get());
        ComPtr<ID3D11UnorderedAccessView> pViews[2];
        // Fills both slots through the address of the first, which relies on a ComPtr being laid
        // out as a single pointer. The getters add references, which the ComPtrs release.
        pHost->GetContext()->CSGetUnorderedAccessViews(0, 2, pViews[0].GetAddressOf());
        EXPECT_EQ(pViews[0].Get(), pView.Get());
        EXPECT_EQ(pViews[1].Get(), nullptr);
    }
};

} // namespace ComputeTest
