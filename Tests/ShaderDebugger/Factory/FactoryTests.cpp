// The debugger factory: a platform whose debugger is not in this build gives null, says so in the host's
// log and leaves the host without a debugger; a built one is registered with the host that owns it.
#include "../FrameworkTestHost.h"

#include "IShaderDebugger.h"
#if defined(QUILLON_WITH_DIRECTX)
#include "ShaderDebuggerGL.h"
#endif

#include <gtest/gtest.h>

namespace
{

using namespace FrameworkTest;

constexpr const char* g_UNKNOWN_DEBUGGER_LINE = "Error:   Unknown ShaderDebugger requested.";

class RefusedPlatform : public testing::TestWithParam<std::int32_t>
{
};

TEST_P(RefusedPlatform, GivesNullAndLogsThatTheDebuggerIsUnknown)
{
    CRecordingHost host;
    host.UseLevel(NA_LOG_TYPE);
    const auto platform = static_cast<Platform>(GetParam());
    EXPECT_EQ(IShaderDebugger::CreateShaderDebugger(platform, &host), nullptr) << "platform " << GetParam();
    EXPECT_TRUE(host.Logged(g_UNKNOWN_DEBUGGER_LINE)) << "platform " << GetParam();
    EXPECT_EQ(host.GetDebugger(), nullptr) << "platform " << GetParam();
}

// Values outside the enumeration, and in a build without the Direct3D debuggers the OpenGL placeholder that
// only such a build holds.
INSTANTIATE_TEST_SUITE_P(Factory, RefusedPlatform,
                         testing::Values(-1, 99
#if !defined(QUILLON_WITH_DIRECTX)
                                         ,
                                         PLT_OpenGL
#endif
                                         ));

TEST(Factory, NullHostGivesNull)
{
    EXPECT_EQ(IShaderDebugger::CreateShaderDebugger(PLT_OpenCL, nullptr), nullptr);
}

TEST(Factory, BuiltDebuggerIsRegisteredWithItsHost)
{
    CRecordingHost host;
    IShaderDebugger* pDebugger = IShaderDebugger::CreateShaderDebugger(PLT_OpenCL, &host);
    ASSERT_NE(pDebugger, nullptr);
    EXPECT_EQ(host.GetDebugger(), pDebugger);
    EXPECT_FALSE(host.Logged(g_UNKNOWN_DEBUGGER_LINE));
}

#if defined(QUILLON_WITH_DIRECTX)
TEST(Factory, OpenGLGivesThePlaceholder)
{
    CRecordingHost host;
    IShaderDebugger* pDebugger = IShaderDebugger::CreateShaderDebugger(PLT_OpenGL, &host);
    EXPECT_NE(dynamic_cast<CShaderDebuggerGL*>(pDebugger), nullptr);
    EXPECT_EQ(host.GetDebugger(), pDebugger);
}
#endif

} // namespace
