// What a stop binds on the device in place of the application's shaders, and that each restore puts back
// exactly what was bound, against the recording host.
#include "DXXTestPrograms.h"
#include "RecordingHost.h"
#include "ShaderDebuggerDX11.h"
#include "ShaderDebuggerShaderDX10.h"
#include "ShaderDebuggerShaderDX11.h"

#include <gtest/gtest.h>

namespace
{

using namespace NEB_ShaderDebugger;
using ShaderUtils::ST_Geometry;
using ShaderUtils::ST_Pixel;
using ShaderUtils::ST_Vertex;

struct Debugger
{
    DXXTest::RecordingHost* pHost = new DXXTest::RecordingHost();
    std::unique_ptr<CShaderDebuggerHost> pOwner{pHost};
    CShaderDebuggerDX11* pDebugger = new CShaderDebuggerDX11(pHost);
    Debugger() { pHost->RegisterDebugger(pDebugger); }
};

// A vertex stop streams its outputs through a geometry shader made from the patched container. On Direct3D 10
// the pixel stage is empty meanwhile, so that the replayed draw cannot write the application's targets; the
// Direct3D 11 shader leaves it as it is.
template <typename TShader>
void ExpectVertexStopBindings(bool bEmptiesPixelStage)
{
    Debugger debugger;
    DXXTest::RecordingDevice& device = debugger.pHost->Device();
    const DXXTest::FakeShader* pVertex = device.BindApplicationShader(ST_Vertex);
    const DXXTest::FakeShader* pPixel = device.BindApplicationShader(ST_Pixel);
    const DXXTest::Bytes shader = DXXTest::TwoMovVertexShader();
    {
        TShader object(debugger.pDebugger, shader.data(), shader.size());
        ASSERT_TRUE(object.IsShaderDebuggable(DM_Asm));
        for (int nRun = 0; nRun < 2; ++nRun)
        {
            ASSERT_TRUE(object.SwitchShader(ProgramCounter(0))) << nRun;
            EXPECT_NE(device.BoundShader(ST_Vertex), pVertex) << nRun;
            EXPECT_NE(device.BoundShader(ST_Vertex), nullptr) << nRun;
            EXPECT_NE(device.BoundShader(ST_Geometry), nullptr) << nRun;
            EXPECT_EQ(device.BoundShader(ST_Pixel), bEmptiesPixelStage ? nullptr : pPixel) << nRun;
            EXPECT_TRUE(object.RestoreShader(false)) << nRun;
            EXPECT_EQ(device.BoundShader(ST_Vertex), pVertex) << nRun;
            EXPECT_EQ(device.BoundShader(ST_Geometry), nullptr) << nRun;
            EXPECT_EQ(device.BoundShader(ST_Pixel), pPixel) << nRun;
            // The second stop at the same place makes nothing new: the vertex and stream-output shaders.
            EXPECT_EQ(device.patchedContainers.size(), 2u) << nRun;
        }
        EXPECT_TRUE(object.RestoreShader(true));
        EXPECT_EQ(device.nLiveShaders, 2); // the application's two
    }
    EXPECT_EQ(device.nLiveShaders, 2);
    EXPECT_EQ(debugger.pHost->log.find("ulRefCount == 0"), std::string::npos) << debugger.pHost->log;
}

TEST(ShaderSwitch, AVertexStopBindsItsStreamOutputAndEveryRestorePutsBackWhatWasBound)
{
    ExpectVertexStopBindings<CShaderDebuggerShaderDX10>(true);
    ExpectVertexStopBindings<CShaderDebuggerShaderDX11>(false);
}

// A shader destroyed while its stop is still bound puts the application's shader back.
TEST(ShaderSwitch, AShaderDestroyedWhileSwitchedPutsBackTheApplicationsShader)
{
    Debugger debugger;
    DXXTest::RecordingDevice& device = debugger.pHost->Device();
    const DXXTest::FakeShader* pPixel = device.BindApplicationShader(ST_Pixel);
    const DXXTest::Bytes shader = DXXTest::TwoMovPixelShader();
    {
        CShaderDebuggerShaderDX10 object(debugger.pDebugger, shader.data(), shader.size());
        ASSERT_TRUE(object.SwitchShader(ProgramCounter(1)));
        EXPECT_NE(device.BoundShader(ST_Pixel), pPixel);
    }
    EXPECT_EQ(device.BoundShader(ST_Pixel), pPixel);
    EXPECT_EQ(device.nLiveShaders, 1);
}

} // namespace
