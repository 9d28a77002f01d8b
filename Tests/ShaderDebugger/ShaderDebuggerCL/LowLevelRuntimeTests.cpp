#include "CLDispatchTable.h"
#include "CLTestFixture.h"
#include "ILTranslator.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerDeviceBufferVOX.h"
#include "ShaderDebuggerDeviceVOX.h"
#include "VOXBindings.h"

#include <algorithm>
#include <memory>

using namespace NEB_ShaderDebugger;
using namespace ShaderUtils;

namespace
{

BufferDesc Desc(BufferType type, BufferFormat format, std::uint32_t nWidth, std::uint32_t nHeight,
                std::size_t nSize)
{
    BufferDesc desc;
    desc.m_Type = type;
    desc.m_Format = format;
    desc.m_nWidth = nWidth;
    desc.m_nHeight = nHeight;
    desc.m_nDepth = 1;
    desc.m_nArraySize = 1;
    desc.m_nSize = nSize;
    return desc;
}

} // namespace

// The low-level runtime's stand-in: one device with a context, and VectorAdd loaded as the original module
// whose constant buffer and UAV the creator recorded in the binding registry.
class LowLevelRuntime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_VOXRTDispatchTable.IsLoaded()) << "the low-level runtime's stand-in is not on the path";
        ASSERT_TRUE(g_VOXCLDispatchTable.IsLoaded());
        const VOXresult init = g_VOXRTDispatchTable.Init();
        ASSERT_TRUE(init == VOX_RESULT_OK || init == VOX_RESULT_ALREADY);
        ASSERT_EQ(g_VOXRTDispatchTable.DeviceOpen(&m_Device, 0), VOX_RESULT_OK);
        ASSERT_EQ(g_VOXRTDispatchTable.CtxCreate(&m_Context, m_Device), VOX_RESULT_OK);
        m_strIL = CLTest::KernelText("VectorAdd.il");
        m_Original = LoadModule(m_strIL);
        ASSERT_NE(m_Original, 0u);
    }

    void TearDown() override
    {
        for (VOXresource resource : m_Resources)
        {
            g_VOXRTDispatchTable.ResFree(resource);
        }
        g_VOXRTDispatchTable.ModuleUnload(m_Context, m_Original);
        g_VOXRTDispatchTable.CtxDestroy(m_Context);
        g_VOXRTDispatchTable.DeviceClose(m_Device);
    }

    VOXmodule LoadModule(const std::string& strIL)
    {
        VOXobject object = nullptr;
        VOXimage image = nullptr;
        VOXmodule module = 0;
        VOXdeviceinfo info{};
        EXPECT_EQ(g_VOXRTDispatchTable.DeviceGetInfo(&info, 0), VOX_RESULT_OK);
        EXPECT_EQ(g_VOXCLDispatchTable.Compile(&object, VOX_LANGUAGE_IL, strIL.c_str(), info.target),
                  VOX_RESULT_OK);
        EXPECT_EQ(g_VOXCLDispatchTable.Link(&image, &object, 1), VOX_RESULT_OK);
        EXPECT_EQ(g_VOXRTDispatchTable.ModuleLoad(&module, m_Context, image), VOX_RESULT_OK);
        g_VOXCLDispatchTable.FreeImage(image);
        g_VOXCLDispatchTable.FreeObject(object);
        return module;
    }

    // Binds a new resource to a name of the original module, recorded as a creator records it.
    VOXresource Record(const char* pName)
    {
        VOXname name = 0;
        VOXresource resource = 0;
        VOXmem mem = 0;
        EXPECT_EQ(myvoxModuleGetName(&name, m_Context, m_Original, pName), VOX_RESULT_OK) << pName;
        EXPECT_EQ(g_VOXRTDispatchTable.ResAllocLocal1D(&resource, m_Device, 16, VOX_FORMAT_UNORM_INT8_1, 0),
                  VOX_RESULT_OK);
        m_Resources.push_back(resource);
        EXPECT_EQ(myvoxCtxGetMem(&mem, m_Context, resource), VOX_RESULT_OK);
        EXPECT_EQ(myvoxCtxSetMem(m_Context, name, mem), VOX_RESULT_OK);
        return resource;
    }

    VOXdevice m_Device = 0;
    VOXcontext m_Context = 0;
    VOXmodule m_Original = 0;
    std::string m_strIL;
    std::vector<VOXresource> m_Resources;
};

TEST_F(LowLevelRuntime, FreshResourcesReadBackTheClearPatternRowByRow)
{
    CShaderDebuggerDeviceVOX device(m_Device, m_Context, m_Original);
    std::unique_ptr<CShaderDebuggerDeviceBuffer> p2D(
        device.CreateDeviceBuffer(Desc(BT_Texture_2D, BF_R_32, 8, 4, 0)));
    ASSERT_NE(p2D, nullptr);
    std::unique_ptr<CShaderDebuggerBuffer> pData(p2D->GetDataBuffer(nullptr));
    ASSERT_NE(pData, nullptr);
    ASSERT_EQ(pData->GetSize(), 8u * 4 * 4);
    const auto* pBytes = static_cast<const std::uint8_t*>(pData->GetData());
    EXPECT_TRUE(std::all_of(pBytes, pBytes + pData->GetSize(), [](std::uint8_t b) { return b == 0xAA; }));
    EXPECT_FALSE(p2D->UpdateData(nullptr, 0));

    std::unique_ptr<CShaderDebuggerDeviceBuffer> pBuffer(
        device.CreateDeviceBuffer(Desc(BT_Buffer, BF_R_8, 0, 0, 1000)));
    ASSERT_NE(pBuffer, nullptr);
    EXPECT_EQ(device.CreateDeviceBuffer(Desc(BT_Buffer, BF_RGBA_16, 0, 0, 16)), nullptr);
    EXPECT_EQ(device.CreateDeviceBuffer(Desc(BT_Texture_3D, BF_R_8, 4, 4, 0)), nullptr);

    BufferDesc fixed;
    ASSERT_TRUE(device.GetDeviceBufferDesc(ST_Compute, 3, fixed));
    EXPECT_EQ(fixed.m_Type, BT_Texture_2D);
    EXPECT_EQ(fixed.m_nWidth, 256u);
    EXPECT_EQ(fixed.m_nHeight, 256u);
    EXPECT_EQ(fixed.m_nPitch, 4096u);
}

TEST_F(LowLevelRuntime, RecordedBindingsAreTheDevicesBuffersInNameOrder)
{
    const VOXresource uav = Record("uav11");
    const VOXresource cb = Record("cb1");
    CShaderDebuggerDeviceVOX device(m_Device, m_Context, m_Original);
    ASSERT_EQ(device.GetNumDeviceBuffers(ST_Compute), 2u);
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pFirst(device.GetDeviceBuffer(ST_Compute, 0u));
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pSecond(device.GetDeviceBuffer(ST_Compute, 1u));
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(*static_cast<const VOXresource*>(pFirst->GetDeviceBuffer()), cb) << "\"cb1\" sorts first";
    EXPECT_EQ(*static_cast<const VOXresource*>(pSecond->GetDeviceBuffer()), uav);
    EXPECT_EQ(device.GetDeviceBuffer(ST_Compute, 2u), nullptr);
    EXPECT_EQ(device.GetDeviceBuffer(ST_Compute, std::string("uav12")), nullptr);
    pFirst.reset(); // a wrapper releases nothing: the resource stays mapped-able
    void* pMapped = nullptr;
    VOXuint nPitch = 0;
    EXPECT_EQ(g_VOXRTDispatchTable.ResMap(&pMapped, &nPitch, cb, 0), VOX_RESULT_OK);
    g_VOXRTDispatchTable.ResUnmap(cb);

    CShaderDebuggerDeviceVOX unrecorded(m_Device, m_Context + 1000, m_Original);
    EXPECT_EQ(unrecorded.GetNumDeviceBuffers(ST_Compute), 0u);
    EXPECT_EQ(unrecorded.GetDeviceBuffer(ST_Compute, 0u), nullptr);
}

TEST_F(LowLevelRuntime, PatchedModulesAreBuiltFromBinaryILAndTakeBuffersByName)
{
    Record("uav11");
    Record("cb1");
    CShaderDebuggerDeviceVOX device(m_Device, m_Context, m_Original);
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pBuffer(
        device.CreateDeviceBuffer(Desc(BT_Buffer, BF_R_8, 0, 0, 64)));
    ASSERT_NE(pBuffer, nullptr);
    EXPECT_FALSE(device.SetDeviceBuffer(ST_Compute, 0u, pBuffer.get())) << "no patched module yet";

    std::vector<std::uint8_t> binary;
    ASSERT_TRUE(nebAssembleIL(m_strIL, &binary, std::string()));
    ASSERT_TRUE(device.SetShader(ST_Compute, binary.data(), binary.size()));
    const VOXfunc first = device.GetShaderEntry();
    EXPECT_NE(first, 0u);
    ASSERT_TRUE(device.SetShader(ST_Compute, binary.data(), binary.size()));
    EXPECT_NE(device.GetShaderEntry(), 0u);
    EXPECT_NE(device.GetShaderEntry(), first) << "the second module has an entry of its own";

    EXPECT_TRUE(device.SetDeviceBuffer(ST_Compute, 1u, pBuffer.get()));
    EXPECT_TRUE(device.SetDeviceBuffer(ST_Compute, std::string("cb1"), pBuffer.get()));
    EXPECT_FALSE(device.SetDeviceBuffer(ST_Compute, 2u, pBuffer.get()));
    EXPECT_FALSE(device.SetDeviceBuffer(ST_Compute, std::string("uav12"), pBuffer.get()));
    EXPECT_FALSE(device.SetDeviceBuffer(ST_Compute, 0u, nullptr));

    const std::vector<std::uint8_t> garbage(16, 0xFF);
    EXPECT_FALSE(device.SetShader(ST_Compute, garbage.data(), garbage.size()));
}
