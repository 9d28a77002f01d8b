// The Direct3D 10 and 11 debuggers on a pixel program drawn over a small float target: every register at
// every pixel is plain arithmetic of the pixel's position, the application's target keeps its contents and
// its bindings come back, and its own draw afterwards gives the program's colour.
#include "PixelApplication.h"

#include <memory>

namespace
{

using namespace PixelTest;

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
