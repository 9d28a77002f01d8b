#include "CLDispatchTable.h"
#include "SessionObjects.h"

#include <cstring>

using namespace NEB_ShaderDebugger;
using namespace ShaderUtils;

namespace
{

// `nWidth` counts points of the format, while `nSize` is in bytes, for raw buffers, values and
// local memory. The height stays as BufferDesc has it, so a 2-D image sets its own.
BufferDesc Desc(BufferType type, BufferFormat format, std::uint32_t nWidth, std::size_t nSize = 0)
{
    BufferDesc desc;
    desc.m_Type = type;
    desc.m_Format = format;
    desc.m_nWidth = nWidth;
    desc.m_nSize = nSize;
    desc.m_nDepth = 1;
    desc.m_nArraySize = 1;
    return desc;
}

// Test bytes in which a shifted or cut copy shows: 37 is odd, so 256 bytes in a row are all
// different, and the seed moves the start. With seed 1 they begin 112, 149, 186.
std::vector<std::uint8_t> Pattern(std::size_t nSize, unsigned nSeed)
{
    std::vector<std::uint8_t> bytes(nSize);
    for (std::size_t i = 0; i < nSize; ++i)
    {
        bytes[i] = static_cast<std::uint8_t>((i * 37 + nSeed * 101 + 11) & 0xFF);
    }
    return bytes;
}

} // namespace

class FreshDeviceBuffers : public SessionTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because the kernel is built in the context of the opened platform.
        // Its arguments are left unset here.
        SessionTest::SetUp();
        MakeSession(InterceptedKernel("ArgumentKinds", "kinds"));
    }
};

TEST_F(FreshDeviceBuffers, ANullBufferPassesANullHandleAndTouchesNothing)
{
    // Taken before the buffer exists, so that the equal count at the end covers its creation, the
    // read and the update.
    const unsigned long long nMaps = Control().Count("calls.clEnqueueMapBuffer");
    // The description of an argument set to a null memory object: nothing in it.
    BufferDesc desc = Desc(BT_Buffer, BF_RAW, 0);
    // Desc gives a depth of 1, which an empty description does not have.
    desc.m_nDepth = 0;
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pBuffer(m_pDevice->CreateDeviceBuffer(desc));
    ASSERT_NE(pBuffer, nullptr);
    auto* pCL = static_cast<CShaderDebuggerDeviceBufferCL*>(pBuffer.get());
    EXPECT_EQ(pCL->GetNullBufferType(), CShaderDebuggerDeviceBufferCL::CLNB_Is_A_Null_Buffer);
    EXPECT_FALSE(pCL->ManagesMemory());
    EXPECT_EQ(pCL->GetArgumentSize(), sizeof(cl_mem));
    // GetDeviceBuffer points at the handle's own bytes. On a 64-bit host these are eight zeros,
    // which clSetKernelArg takes as a null memory object.
    const std::vector<std::uint8_t> zeros(sizeof(cl_mem), 0);
    EXPECT_EQ(std::memcmp(pCL->GetDeviceBuffer(), zeros.data(), zeros.size()), 0);
    std::unique_ptr<CShaderDebuggerBuffer> pData(pBuffer->GetDataBuffer(nullptr));
    EXPECT_NE(pData, nullptr);
    EXPECT_TRUE(pBuffer->UpdateData(nullptr, 0));
    EXPECT_EQ(Control().Count("calls.clEnqueueMapBuffer"), nMaps);
}

TEST_F(FreshDeviceBuffers, BuffersAreSizedByFormatAndReleasedWithTheirObject)
{
    struct Row
    {
        BufferFormat format;
        std::uint32_t nWidth;
        std::size_t nSize;
        std::size_t nExpected;
    };
    // Element sizes of the formats, counted by hand: 16 bytes per RGBA float point, 2 per RG 8-bit point.
    const Row rows[] = {{BF_RGBA_32F, 10, 0, 160}, {BF_RG_8, 7, 0, 14}, {BF_RAW, 0, 100, 100}};
    for (const Row& row : rows)
    {
        // Counted anew for each row, because the readable copy made by BufferBytes lives until the
        // fixture is torn down. That copy is the one object left after the reset.
        const unsigned long long nLive = Control().Count("live.mem");
        std::unique_ptr<CShaderDebuggerDeviceBuffer> pBuffer(
            m_pDevice->CreateDeviceBuffer(Desc(BT_Buffer, row.format, row.nWidth, row.nSize)));
        ASSERT_NE(pBuffer, nullptr) << row.format;
        cl_mem mem = MemOf(pBuffer.get());
        std::size_t nSize = 0;
        ASSERT_EQ(clGetMemObjectInfo(mem, CL_MEM_SIZE, sizeof(nSize), &nSize, nullptr), CL_SUCCESS);
        EXPECT_EQ(nSize, row.nExpected) << row.format;
        EXPECT_EQ(BufferBytes(mem, nSize), std::vector<std::uint8_t>(nSize, 0))
            << "a new buffer starts zeroed";
        EXPECT_EQ(Control().Count("live.mem"), nLive + 2) << "the buffer and the readable copy";
        pBuffer.reset();
        EXPECT_EQ(Control().Count("live.mem"), nLive + 1) << "the buffer is released with its object";
    }
    // Without a known format four points have no size in bytes, so there is no size to ask for.
    EXPECT_EQ(m_pDevice->CreateDeviceBuffer(Desc(BT_Buffer, BF_Unknown, 4)), nullptr);
}

TEST_F(FreshDeviceBuffers, ValuesAndLocalMemoryNeedNoMemoryObject)
{
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pValue(
        m_pDevice->CreateDeviceBuffer(Desc(BT_Value, BF_Unknown, 0, 12)));
    ASSERT_NE(pValue, nullptr);
    auto* pValueCL = static_cast<CShaderDebuggerDeviceBufferCL*>(pValue.get());
    EXPECT_EQ(pValueCL->GetArgumentSize(), 12u);
    // Longer than the 12-byte value on purpose: the update still succeeds, and the last four bytes
    // are dropped.
    const std::vector<std::uint8_t> sixteen = Pattern(16, 1);
    EXPECT_TRUE(pValue->UpdateData(const_cast<std::uint8_t*>(sixteen.data()), sixteen.size()));
    EXPECT_EQ(std::memcmp(pValue->GetDeviceBuffer(), sixteen.data(), 12), 0) << "what fits is copied";
    EXPECT_EQ(pValue->GetDataBuffer(nullptr), nullptr);

    // Local memory has a size but no contents. The null pointer with 4096 bytes is the pair that
    // clSetKernelArg expects for a local argument.
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pLocal(
        m_pDevice->CreateDeviceBuffer(Desc(BT_LocalBuffer, BF_Unknown, 0, 4096)));
    ASSERT_NE(pLocal, nullptr);
    EXPECT_EQ(pLocal->GetDeviceBuffer(), nullptr);
    EXPECT_EQ(static_cast<CShaderDebuggerDeviceBufferCL*>(pLocal.get())->GetArgumentSize(), 4096u);
}

TEST_F(FreshDeviceBuffers, ContentsWrittenAreReadBackUnchanged)
{
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pBuffer(
        m_pDevice->CreateDeviceBuffer(Desc(BT_Buffer, BF_RAW, 0, 300)));
    ASSERT_NE(pBuffer, nullptr);
    std::vector<std::uint8_t> bytes = Pattern(300, 2);
    ASSERT_TRUE(pBuffer->UpdateData(bytes.data(), bytes.size()));
    // Read through the runtime alone, so that a mistake made the same way in UpdateData and
    // GetDataBuffer cannot cancel itself out.
    EXPECT_EQ(BufferBytes(MemOf(pBuffer.get()), 300), bytes);
    std::unique_ptr<CShaderDebuggerBuffer> pData(pBuffer->GetDataBuffer(nullptr));
    ASSERT_NE(pData, nullptr);
    ASSERT_EQ(pData->GetSize(), 300u);
    EXPECT_EQ(std::memcmp(pData->GetData(), bytes.data(), 300), 0);
    EXPECT_FALSE(pBuffer->UpdateData(bytes.data(), 299)) << "a short write is reported";
    // A result buffer that cannot hold the contents gets nothing, rather than a part taken for the whole.
    CShaderDebuggerBuffer small(m_pHost.get());
    ASSERT_TRUE(small.Create(Desc(BT_Buffer, BF_RAW, 0, 200), nullptr));
    EXPECT_EQ(pBuffer->GetDataBuffer(&small), nullptr);
    EXPECT_TRUE(pBuffer->Clear());
    EXPECT_EQ(BufferBytes(MemOf(pBuffer.get()), 300), std::vector<std::uint8_t>(300, 0));
}

TEST_F(FreshDeviceBuffers, AFailedMapLeavesNoStagingObjectAndNoResultBuffer)
{
    // The host may not map this memory, so reading and updating it has to go through a staging
    // object. That object is what the two failures below must not leave behind.
    cl_mem hidden = Buffer(CL_MEM_READ_WRITE | CL_MEM_HOST_NO_ACCESS, 64);
    cl_kernel kernel = m_Kernels.back();
    ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, 0, sizeof(cl_mem), &hidden), CL_SUCCESS);
    // The session is made again after the argument is set, so that the new one finds the hidden
    // buffer.
    MakeSession(kernel);
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pWrapper(m_pDevice->GetDeviceBuffer(ST_Compute, 0u));
    ASSERT_NE(pWrapper, nullptr);
    // Counted once the wrapper exists, so that a higher count later can only come from a staging
    // object.
    const unsigned long long nLive = Control().Count("live.mem");
    ASSERT_TRUE(Control().Configure("fail=clEnqueueMapBuffer:1"));
    EXPECT_EQ(pWrapper->GetDataBuffer(nullptr), nullptr);
    EXPECT_EQ(Control().Count("live.mem"), nLive);
    // The update fails at a different step, the copy between the staging object and the hidden
    // buffer.
    ASSERT_TRUE(Control().Configure("fail=clEnqueueCopyBuffer:1"));
    std::vector<std::uint8_t> bytes = Pattern(64, 3);
    EXPECT_FALSE(pWrapper->UpdateData(bytes.data(), bytes.size()));
    EXPECT_EQ(Control().Count("live.mem"), nLive);
}

TEST_F(FreshDeviceBuffers, AMissingRuntimeEntryFailsTheOperation)
{
    const auto saved = g_CLDispatchTable.CreateBuffer;
    g_CLDispatchTable.CreateBuffer = nullptr;
    CShaderDebuggerDeviceBuffer* pBuffer = m_pDevice->CreateDeviceBuffer(Desc(BT_Buffer, BF_RAW, 0, 64));
    // The table is shared by the whole process, so the entry goes back before anything else uses
    // it, the fixture's tear-down included.
    g_CLDispatchTable.CreateBuffer = saved;
    EXPECT_EQ(pBuffer, nullptr);
}

TEST_F(FreshDeviceBuffers, BeforeOpenCL12ImagesAreMadeTheOlderWayAndArraysAreRefused)
{
    // Without the 1.2 image entry the table's level is below 1.2.
    const auto saved = g_CLDispatchTable.CreateImage;
    g_CLDispatchTable.CreateImage = nullptr;
    ASSERT_LT(g_CLDispatchTable.OpenCLLoaded(), OpenCLModule::OpenCL_1_2);
    BufferDesc desc2D = Desc(BT_Texture_2D, BF_R_8, 5);
    desc2D.m_nHeight = 3;
    BufferDesc desc1D = Desc(BT_Texture_1D, BF_RGBA_8, 7);
    BufferDesc descArray = desc2D;
    descArray.m_nArraySize = 4;
    const unsigned long long n2D = Control().Count("calls.clCreateImage2D");
    std::unique_ptr<CShaderDebuggerDeviceBuffer> p2D(m_pDevice->CreateDeviceBuffer(desc2D));
    std::unique_ptr<CShaderDebuggerDeviceBuffer> p1D(m_pDevice->CreateDeviceBuffer(desc1D));
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pArray(m_pDevice->CreateDeviceBuffer(descArray));
    g_CLDispatchTable.CreateImage = saved;
    ASSERT_NE(p2D, nullptr);
    ASSERT_NE(p1D, nullptr);
    EXPECT_EQ(pArray, nullptr);
    // Two calls for three descriptions: the 2-D and the 1-D image each take one, and the array is
    // refused without a call.
    EXPECT_EQ(Control().Count("calls.clCreateImage2D"), n2D + 2);
    std::size_t nHeight = 0;
    ASSERT_EQ(clGetImageInfo(MemOf(p1D.get()), CL_IMAGE_HEIGHT, sizeof(nHeight), &nHeight, nullptr),
              CL_SUCCESS);
    EXPECT_EQ(nHeight, 1u) << "a 1-D image is a 2-D image of one row";
    // Packed rows of five one-byte texels: the description has no pitch of its own.
    std::vector<std::uint8_t> texels = Pattern(5 * 3, 4);
    ASSERT_TRUE(p2D->UpdateData(texels.data(), texels.size()));
    std::unique_ptr<CShaderDebuggerBuffer> pData(p2D->GetDataBuffer(nullptr));
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(std::memcmp(pData->GetData(), texels.data(), texels.size()), 0);
}
