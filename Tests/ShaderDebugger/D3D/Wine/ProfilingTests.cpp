// Profiles on a real Direct3D 11 device: the counts of a compute program with a loop and a branch, and of a
// pixel program, equal the ones worked out by hand, and the application's views, target, shaders and
// bindings are as it left them.
#include "D3D11Host.h"
#include "DXXTestPrograms.h"
#include "IShaderDebugger.h"
#include "PixelApplication.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace NEB_ShaderDebugger;
using D3D11Host::ComPtr;

constexpr std::uint32_t g_nUntouched = 0xDEADBEEF;

struct Fixture
{
    D3D11Host::CD3D11Host* pHost = new D3D11Host::CD3D11Host(); // owned by the session below
    std::unique_ptr<CShaderDebuggerHost> pOwner{pHost};
    IShaderDebugger* pDebugger = IShaderDebugger::CreateShaderDebugger(PLT_DX11, pHost); // owned by the host
};

TEST(Profiling, ACountPerInstructionOfAComputeLoopWithABranchIsWhatTheThreadsPass)
{
    Fixture fixture;
    ASSERT_TRUE(fixture.pHost->IsValid());
    ID3D11Device* pDevice = fixture.pHost->GetD3DDevice();
    ID3D11DeviceContext* pContext = fixture.pHost->GetContext();
    const DXXTest::Bytes shader = DXXTest::BranchLoopComputeShader();
    ComPtr<ID3D11ComputeShader> pShader;
    ASSERT_TRUE(SUCCEEDED(pDevice->CreateComputeShader(shader.data(), shader.size(), nullptr, &pShader)));
    // The application's output view at u0, holding a marker.
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = 8 * 4;
    desc.BindFlags = D3D11_BIND_UNORDERED_ACCESS;
    desc.MiscFlags = D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS;
    const std::vector<std::uint32_t> initial(8, g_nUntouched);
    D3D11_SUBRESOURCE_DATA data{initial.data(), 0, 0};
    ComPtr<ID3D11Buffer> pOutput;
    ASSERT_TRUE(SUCCEEDED(pDevice->CreateBuffer(&desc, &data, &pOutput)));
    D3D11_UNORDERED_ACCESS_VIEW_DESC view{};
    view.Format = DXGI_FORMAT_R32_TYPELESS;
    view.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    view.Buffer.NumElements = 8;
    view.Buffer.Flags = D3D11_BUFFER_UAV_FLAG_RAW;
    ComPtr<ID3D11UnorderedAccessView> pView;
    ASSERT_TRUE(SUCCEEDED(pDevice->CreateUnorderedAccessView(pOutput.Get(), &view, &pView)));
    ID3D11UnorderedAccessView* pRaw = pView.Get();
    pContext->CSSetUnorderedAccessViews(0, 1, &pRaw, nullptr);
    pContext->CSSetShader(pShader.Get(), nullptr, 0);
    fixture.pHost->SetReplay([](ID3D11DeviceContext* p) { p->Dispatch(1, 1, 1); });

    ShaderUtils::ThreadID groups{};
    groups.type = ShaderUtils::TID_3D;
    groups.x = groups.y = groups.z = groups.nSubResource = 1;
    ProfileResults results;
    ASSERT_TRUE(fixture.pDebugger->Profile(shader.data(), shader.size(), results, nullptr, &groups, DM_Asm));
    // Eight threads; the four odd ones run two passes and leave through the conditional break in the second,
    // the four even ones leave through the break in the else-part of the first. Counter c is passed right
    // after instruction c: after an if or else by the threads that enter its part, after the endloop by
    // every thread that leaves the loop, after an unconditional break by none.
    const ProfileResults expected = {{0, 8}, {1, 8}, {2, 12}, {3, 8},  {4, 8},  {5, 8}, {6, 4},
                                     {7, 4}, {8, 4}, {9, 0},  {10, 4}, {11, 8}, {12, 8}};
    EXPECT_EQ(results, expected);

    const auto bytes = D3D11Host::ReadResource(pDevice, pContext, pOutput.Get());
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    EXPECT_EQ(words, initial);
    ComPtr<ID3D11ComputeShader> pBound;
    pContext->CSGetShader(&pBound, nullptr, nullptr);
    EXPECT_EQ(pBound.Get(), pShader.Get());
    ComPtr<ID3D11UnorderedAccessView> pViews[D3D11_1_UAV_SLOT_COUNT];
    pContext->CSGetUnorderedAccessViews(0, 8, pViews[0].GetAddressOf());
    EXPECT_EQ(pViews[0].Get(), pView.Get());
    for (UINT i = 1; i < 8; ++i)
    {
        EXPECT_EQ(pViews[i].Get(), nullptr) << "view slot " << i;
    }
}

TEST(Profiling, EveryInstructionOfAPixelProgramCountsEveryPixelAndTheTargetKeepsItsContents)
{
    Fixture fixture;
    ASSERT_TRUE(fixture.pHost->IsValid());
    const DXXTest::Bytes shader = DXXTest::PositionPixelShader();
    PixelTest::PixelApplication app;
    ASSERT_TRUE(app.SetUp(*fixture.pHost, shader));
    ProfileResults results;
    ASSERT_TRUE(fixture.pDebugger->Profile(shader.data(), shader.size(), results, nullptr, nullptr, DM_Asm));
    // Four instructions before the return, each passed once by each of the 4 x 2 pixels.
    EXPECT_EQ(results, (ProfileResults{{0, 8}, {1, 8}, {2, 8}, {3, 8}}));
    EXPECT_EQ(app.Target(), std::vector<float>(PixelTest::g_nWidth * PixelTest::g_nHeight * 4, -7.0f));
    app.ExpectBindingsUnchanged();
    ComPtr<ID3D11UnorderedAccessView> pViews[8];
    fixture.pHost->GetContext()->OMGetRenderTargetsAndUnorderedAccessViews(0, nullptr, nullptr, 0, 8,
                                                                           pViews[0].GetAddressOf());
    for (UINT i = 0; i < 8; ++i)
    {
        EXPECT_EQ(pViews[i].Get(), nullptr) << "pixel view slot " << i;
    }
}

} // namespace
