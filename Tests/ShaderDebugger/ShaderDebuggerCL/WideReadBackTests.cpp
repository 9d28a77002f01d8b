#include "CLDispatchTable.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerDeviceBufferVOX.h"
#include "ShaderDebuggerDeviceVOX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace NEB_ShaderDebugger;
using namespace ShaderUtils;

namespace
{

BufferDesc Desc2D(BufferFormat format, std::uint32_t nWidth, std::uint32_t nHeight)
{
    BufferDesc desc;
    desc.m_Type = BT_Texture_2D;
    desc.m_Format = format;
    desc.m_nWidth = nWidth;
    desc.m_nHeight = nHeight;
    desc.m_nDepth = 1;
    desc.m_nArraySize = 1;
    return desc;
}

} // namespace

// A device and context of the low-level runtime's stand-in, whose 2-D resources have padded rows.
class LowLevelRuntimeReadBack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_VOXRTDispatchTable.IsLoaded()) << "the low-level runtime's stand-in is not on the path";
        const VOXresult init = g_VOXRTDispatchTable.Init();
        ASSERT_TRUE(init == VOX_RESULT_OK || init == VOX_RESULT_ALREADY);
        ASSERT_EQ(g_VOXRTDispatchTable.DeviceOpen(&m_Device, 0), VOX_RESULT_OK);
        ASSERT_EQ(g_VOXRTDispatchTable.CtxCreate(&m_Context, m_Device), VOX_RESULT_OK);
    }

    void TearDown() override
    {
        g_VOXRTDispatchTable.CtxDestroy(m_Context);
        g_VOXRTDispatchTable.DeviceClose(m_Device);
    }

    VOXdevice m_Device = 0;
    VOXcontext m_Context = 0;
};

TEST_F(LowLevelRuntimeReadBack, AResultBufferOfWiderPointsGetsTheResourcesRowsAndNothingBeyondThem)
{
    constexpr std::uint32_t nWidth = 8, nHeight = 4;
    CShaderDebuggerDeviceVOX device(m_Device, m_Context, 0);
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pBuffer(
        device.CreateDeviceBuffer(Desc2D(BF_R_8, nWidth, nHeight)));
    ASSERT_NE(pBuffer, nullptr);
    const VOXresource resource = *static_cast<const VOXresource*>(pBuffer->GetDeviceBuffer());

    // Row r's texels become r + 1; the rest of each padded row keeps the clear pattern.
    void* pMapped = nullptr;
    VOXuint nPitch = 0;
    ASSERT_EQ(g_VOXRTDispatchTable.ResMap(&pMapped, &nPitch, resource, 0), VOX_RESULT_OK);
    ASSERT_GE(nPitch, nWidth);
    for (std::uint32_t r = 0; r < nHeight; ++r)
    {
        std::fill_n(static_cast<std::uint8_t*>(pMapped) + std::size_t(r) * nPitch, nWidth,
                    std::uint8_t(r + 1));
    }
    ASSERT_EQ(g_VOXRTDispatchTable.ResUnmap(resource), VOX_RESULT_OK);

    // A caller's buffer of four-byte points: 32 bytes a row, each filled from the resource's row of
    // one-byte elements (texels, then its padding), never from the rows after the resource's end.
    CShaderDebuggerBuffer target(nullptr);
    ASSERT_TRUE(target.Create(Desc2D(BF_R_32, nWidth, nHeight), nullptr));
    ASSERT_EQ(pBuffer->GetDataBuffer(&target), &target);
    const std::size_t nTargetRow = std::size_t(nWidth) * 4;
    const std::size_t nCopied = std::min<std::size_t>(nPitch, nTargetRow);
    const auto* pBytes = static_cast<const std::uint8_t*>(target.GetData());
    for (std::uint32_t r = 0; r < nHeight; ++r)
    {
        std::vector<std::uint8_t> expected(nTargetRow, 0);
        std::fill_n(expected.begin(), nCopied, std::uint8_t(0xAA));
        std::fill_n(expected.begin(), nWidth, std::uint8_t(r + 1));
        EXPECT_EQ(std::vector<std::uint8_t>(pBytes + r * nTargetRow, pBytes + (r + 1) * nTargetRow), expected)
            << "row " << r;
    }
}
