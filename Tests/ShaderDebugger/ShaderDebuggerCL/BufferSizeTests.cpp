#include "SessionObjects.h"

#include <cstdint>
#include <limits>

using namespace NEB_ShaderDebugger;
using namespace ShaderUtils;

class BufferSizes : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        MakeSession(InterceptedKernel("ArgumentKinds", "kinds"));
    }
};

// A buffer's size is its points' count times their size. A count whose bytes do not fit a size_t must not
// wrap around to a small buffer, which a kernel writing one point per work-item would overrun: it is refused
// before the runtime is asked. One that fits is asked for (the stand-in refuses what is beyond its limit).
TEST_F(BufferSizes, PointsWhoseBytesDoNotFitASizeAreRefusedBeforeTheRuntimeIsAsked)
{
    struct Row
    {
        std::uint32_t nWidth, nHeight, nDepth;
    };
    const Row rows[] = {
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, // beyond 64 bits
        {65537, 65536, 1},                       // beyond 32 bits: 1 MiB once wrapped there
        {16, 4, 2},                              // 2 KiB
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.nWidth) + " x " + std::to_string(row.nHeight) + " x " +
                     std::to_string(row.nDepth));
        BufferDesc desc;
        desc.m_Type = BT_Buffer;
        desc.m_Format = BF_RGBA_32F;
        desc.m_nWidth = row.nWidth;
        desc.m_nHeight = row.nHeight;
        desc.m_nDepth = row.nDepth;
        desc.m_nArraySize = 1;
        // 16 bytes a point, counted in floating point, which cannot wrap (the rows are far from the edge).
        const double dBytes = double(row.nWidth) * row.nHeight * row.nDepth * 16;
        const bool bFits = dBytes <= double(std::numeric_limits<std::size_t>::max());
        const bool bWithinStandIn = dBytes <= 2048;
        const unsigned long long nCalls = Control().Count("calls.clCreateBuffer");
        std::unique_ptr<CShaderDebuggerDeviceBuffer> pBuffer(m_pDevice->CreateDeviceBuffer(desc));
        EXPECT_EQ(Control().Count("calls.clCreateBuffer"), nCalls + (bFits ? 1 : 0));
        ASSERT_EQ(pBuffer != nullptr, bWithinStandIn);
        if (pBuffer != nullptr)
        {
            std::size_t nSize = 0;
            ASSERT_EQ(clGetMemObjectInfo(MemOf(pBuffer.get()), CL_MEM_SIZE, sizeof(nSize), &nSize, nullptr),
                      CL_SUCCESS);
            EXPECT_EQ(nSize, 2048u);
        }
    }
}
