// What a front end reads after a stop: the variables of one item, with the registers the stop wrote marked.
#include "DXXTestPrograms.h"
#include "RecordingHost.h"
#include "ShaderDebuggerDX11.h"
#include "ShaderDebuggerVariables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{

using namespace NEB_ShaderDebugger;

TEST(Variables, AnInvalidThreadBecomesTheFirstActiveOneAndTheStopsRegisterIsMarked)
{
    auto* pHost = new DXXTest::RecordingHost();
    std::unique_ptr<CShaderDebuggerHost> pOwner(pHost);
    auto* pDebugger = new CShaderDebuggerDX11(pHost);
    pHost->RegisterDebugger(pDebugger);
    pHost->Device().BindApplicationShader(ShaderUtils::ST_Compute);
    const DXXTest::Bytes shader = DXXTest::SquaresComputeShader();
    ShaderUtils::ThreadID groups{};
    groups.type = ShaderUtils::TID_3D;
    groups.x = groups.y = groups.z = groups.nSubResource = 1;
    ASSERT_TRUE(pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, &groups, DM_Asm));
    ASSERT_TRUE(pDebugger->Step()); // stop 1: mad r1.x

    ShaderUtils::ThreadID none{};
    none.type = ShaderUtils::TID_2D;
    none.x = none.y = -1;
    const std::unique_ptr<CShaderDebuggerVariables> pVariables(pDebugger->GetVariables(none));
    // Every item ran (the recording host's masks are all set): the first one is chosen and kept.
    EXPECT_EQ(pVariables->GetThreadID().x, 0);
    EXPECT_EQ(pVariables->GetThreadID().y, 0);
    EXPECT_EQ(pDebugger->GetCurrentThread().x, 0);
    EXPECT_EQ(pVariables->GetWidth(), 4u);
    EXPECT_EQ(pVariables->GetHeight(), 2u);
    std::map<std::string, RegisterMask> changed;
    for (const auto& variable : pVariables->GetVariables())
    {
        changed[variable.m_strName] = variable.m_ChangedMask;
    }
    // r1.x was written by this stop, r0 by the one before, the thread id is an input.
    EXPECT_EQ(changed, (std::map<std::string, RegisterMask>{{"r0", 0}, {"r1", 0x1}, {"vThreadID", 0}}));
}

} // namespace
