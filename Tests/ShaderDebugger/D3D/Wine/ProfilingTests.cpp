// Profiles on a real Direct3D 11 device: the counts of a compute program with a loop and a branch, and of a
// pixel program, equal the ones worked out by hand, and the application's views, target, shaders and
// bindings are as it left them.
#include "D3D11Host.h"
#include "DXXTestPrograms.h"
#include "IShaderDebugger.h"
#include "ComputeApplication.h"
#include "PixelApplication.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using namespace NEB_ShaderDebugger;
using D3D11Host::ComPtr;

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
    const DXXTest::Bytes shader = DXXTest::BranchLoopComputeShader();
    ComputeTest::ComputeApplication app;
    ASSERT_TRUE(app.SetUp(*fixture.pHost, shader));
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

    EXPECT_EQ(app.Output(), std::vector<std::uint32_t>(ComputeTest::g_nItems, ComputeTest::g_nUntouched));
    app.ExpectBindingsUnchanged();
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
