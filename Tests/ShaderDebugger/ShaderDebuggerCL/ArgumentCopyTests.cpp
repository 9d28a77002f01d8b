/*
 * Checks that a debugging session sees a kernel's arguments exactly as they were set. The session
 * tests build a kernel, set arguments on it, begin the session with MakeSession and only then ask
 * m_pDevice for descriptions and device buffers. A device buffer yields a snapshot and a
 * description yields a copy, and their bytes are compared with patterns generated here. Image
 * bytes pass through two helpers: one pads packed texels to the described row size, the other
 * reads packed texels back through OpenCL. The last test checks the format conversion alone,
 * without a session.
 */
#include "CLImageFormats.h"
#include "SessionObjects.h"

#include <cstring>

using namespace NEB_ShaderDebugger;
using namespace ShaderUtils;

namespace
{

// The parameter positions of the "kinds" kernel. There are five, so 5 is the first index past the
// arguments.
constexpr cl_uint s_nBufferArg = 0, s_nValueArg = 1, s_nLocalArg = 2, s_nImageArg = 3, s_nConstantArg = 4;

// One image argument: its OpenCL form and what its description must say.
struct ImageCase
{
    const char* pName;
    cl_mem_object_type type;
    cl_image_format format;
    // Extents that a type does not use are 1. For a 1-D array the layer count is in nArraySize and
    // nHeight stays 1.
    std::size_t nWidth, nHeight, nDepth, nArraySize;
    cl_mem_flags hostAccess;
    std::size_t nElementSize; // bytes per texel, by hand
    BufferType expectedType;
    BufferFormat expectedFormat;
    std::size_t nPointSize; // bytes per point of the expected format, by hand
};

// Width and height differ in each case, so swapped axes show up. The array types expect the plain
// BT_Texture_1D or BT_Texture_2D, and m_nArraySize carries their layers. The BGRA case expects
// BF_RGBA_8, so its channel order is not visible in the description's format.
const ImageCase s_ImageCases[] = {
    {"normalised 2-D",
     CL_MEM_OBJECT_IMAGE2D,
     {CL_RGBA, CL_UNORM_INT8},
     5,
     3,
     1,
     1,
     0,
     4,
     BT_Texture_2D,
     BF_RGBA_8,
     4},
    {"float 2-D, no host access",
     CL_MEM_OBJECT_IMAGE2D,
     {CL_RGBA, CL_FLOAT},
     4,
     2,
     1,
     1,
     CL_MEM_HOST_NO_ACCESS,
     16,
     BT_Texture_2D,
     BF_RGBA_32F,
     16},
    {"BGRA 2-D",
     CL_MEM_OBJECT_IMAGE2D,
     {CL_BGRA, CL_UNORM_INT8},
     7,
     3,
     1,
     1,
     0,
     4,
     BT_Texture_2D,
     BF_RGBA_8,
     4},
    {"16-bit red 2-D, host writes only",
     CL_MEM_OBJECT_IMAGE2D,
     {CL_R, CL_UNSIGNED_INT16},
     9,
     4,
     1,
     1,
     CL_MEM_HOST_WRITE_ONLY,
     2,
     BT_Texture_2D,
     BF_R_16,
     2},
    {"1-D",
     CL_MEM_OBJECT_IMAGE1D,
     {CL_RGBA, CL_UNSIGNED_INT8},
     13,
     1,
     1,
     1,
     0,
     4,
     BT_Texture_1D,
     BF_RGBA_8,
     4},
    {"1-D array", CL_MEM_OBJECT_IMAGE1D_ARRAY, {CL_R, CL_FLOAT}, 6, 1, 1, 3, 0, 4, BT_Texture_1D, BF_R_32, 4},
    {"2-D array, host reads only",
     CL_MEM_OBJECT_IMAGE2D_ARRAY,
     {CL_RG, CL_UNSIGNED_INT32},
     3,
     2,
     1,
     4,
     CL_MEM_HOST_READ_ONLY,
     8,
     BT_Texture_2D,
     BF_RG_32,
     8},
    {"3-D, signed normalised",
     CL_MEM_OBJECT_IMAGE3D,
     {CL_RGBA, CL_SNORM_INT16},
     3,
     2,
     2,
     1,
     0,
     8,
     BT_Texture_3D,
     BF_RGBA_16,
     8},
};

std::vector<std::uint8_t> Pattern(std::size_t nSize, unsigned nSeed)
{
    std::vector<std::uint8_t> bytes(nSize);
    for (std::size_t i = 0; i < nSize; ++i)
    {
        // Seeds 1 and 2 differ by 101 at each index, modulo 256, so a byte that a write-back
        // missed cannot match by chance: byte 0 is 112 for seed 1 and 213 for seed 2. The step of
        // 37 is odd, so 256 consecutive bytes are distinct and shifted data is noticed.
        bytes[i] = static_cast<std::uint8_t>((i * 37 + nSeed * 101 + 11) & 0xFF);
    }
    return bytes;
}

// The extent of a case as rows of slices: a 1-D array's elements are slices of one row.
struct Extent
{
    std::size_t nRows, nSlices;
};
Extent ExtentOf(const ImageCase& c)
{
    switch (c.type)
    {
    case CL_MEM_OBJECT_IMAGE1D:
        return {1, 1};
    case CL_MEM_OBJECT_IMAGE1D_ARRAY:
        return {1, c.nArraySize};
    case CL_MEM_OBJECT_IMAGE2D:
        return {c.nHeight, 1};
    case CL_MEM_OBJECT_IMAGE2D_ARRAY:
        return {c.nHeight, c.nArraySize};
    default:
        return {c.nHeight, c.nDepth};
    }
}

// Packed texels laid out in rows of `nRowBytes` (padding zero), as the description lays its points out.
std::vector<std::uint8_t> HostLayout(const ImageCase& c, const std::vector<std::uint8_t>& texels,
                                     std::size_t nRowBytes)
{
    const Extent extent = ExtentOf(c);
    const std::size_t nTexelRow = c.nWidth * c.nElementSize;
    // nRowBytes must be at least nTexelRow. A 5 x 3 image of 4-byte texels has rows of 20 bytes;
    // with a pitch of 64 the layout takes 192 bytes, and row 1 is read from offset 20 and written
    // at 64. Slices follow one another without extra padding.
    std::vector<std::uint8_t> layout(nRowBytes * extent.nRows * extent.nSlices, 0);
    for (std::size_t row = 0; row < extent.nRows * extent.nSlices; ++row)
    {
        std::memcpy(layout.data() + row * nRowBytes, texels.data() + row * nTexelRow, nTexelRow);
    }
    return layout;
}

} // namespace

class ArgumentCopies : public SessionTest
{
protected:
    cl_mem MakeImage(const ImageCase& c, const std::vector<std::uint8_t>& texels)
    {
        // The zeroed descriptor leaves the pitches at 0, which tells OpenCL that the host texels
        // are tightly packed.
        cl_image_desc desc{};
        desc.image_type = c.type;
        desc.image_width = c.nWidth;
        desc.image_height = c.nHeight;
        desc.image_depth = c.nDepth;
        desc.image_array_size = c.nArraySize;
        return Image(CL_MEM_READ_WRITE | c.hostAccess, c.format, desc, texels.data());
    }

    // The packed texels of any image, through a host-readable copy.
    std::vector<std::uint8_t> Texels(const ImageCase& c, cl_mem image)
    {
        cl_image_desc desc{};
        desc.image_type = c.type;
        desc.image_width = c.nWidth;
        desc.image_height = c.nHeight;
        desc.image_depth = c.nDepth;
        desc.image_array_size = c.nArraySize;
        // Made without the case's host flags: OpenCL refuses clEnqueueReadImage on an image
        // created with CL_MEM_HOST_NO_ACCESS or CL_MEM_HOST_WRITE_ONLY, while a copy between
        // images is still allowed.
        cl_mem readable = Image(CL_MEM_READ_WRITE, c.format, desc);
        const std::size_t origin[3] = {0, 0, 0};
        const Extent extent = ExtentOf(c);
        // OpenCL counts the layers of a 1-D array in the second region entry, but ExtentOf reports
        // them as slices. Six texels in three layers must be {6, 3, 1}, not {6, 1, 3}.
        const std::size_t region[3] = {c.nWidth,
                                       c.type == CL_MEM_OBJECT_IMAGE1D_ARRAY ? c.nArraySize : extent.nRows,
                                       c.type == CL_MEM_OBJECT_IMAGE1D_ARRAY ? 1 : extent.nSlices};
        EXPECT_EQ(clEnqueueCopyImage(m_Queue, image, readable, origin, origin, region, 0, nullptr, nullptr),
                  CL_SUCCESS);
        std::vector<std::uint8_t> texels(c.nWidth * c.nElementSize * extent.nRows * extent.nSlices);
        // The read blocks, so texels is filled on return. No event links it to the copy, so it
        // depends on m_Queue running commands in order. The zero pitches ask for packed rows.
        EXPECT_EQ(clEnqueueReadImage(m_Queue, readable, CL_TRUE, origin, region, 0, 0, texels.data(), 0,
                                     nullptr, nullptr),
                  CL_SUCCESS);
        return texels;
    }
};

TEST_F(ArgumentCopies, ImagesAreDescribedSnapshottedCopiedAndWrittenBackByteForByte)
{
    for (const ImageCase& c : s_ImageCases)
    {
        SCOPED_TRACE(c.pName);
        cl_kernel kernel = InterceptedKernel("ArgumentKinds", "kinds");
        ASSERT_NE(kernel, nullptr);
        const Extent extent = ExtentOf(c);
        const std::vector<std::uint8_t> texels =
            Pattern(c.nWidth * c.nElementSize * extent.nRows * extent.nSlices, 1);
        cl_mem image = MakeImage(c, texels);
        ASSERT_NE(image, nullptr);
        // The argument has to be set before MakeSession, because values set later do not reach the
        // session.
        ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, s_nImageArg, sizeof(cl_mem), &image),
                  CL_SUCCESS);
        MakeSession(kernel);

        BufferDesc desc;
        ASSERT_TRUE(m_pDevice->GetDeviceBufferDesc(ST_Compute, int(s_nImageArg), desc));
        EXPECT_EQ(desc.m_Type, c.expectedType);
        EXPECT_EQ(desc.m_Format, c.expectedFormat);
        EXPECT_EQ(desc.m_nWidth, c.nWidth);
        EXPECT_EQ(desc.m_nHeight,
                  c.type == CL_MEM_OBJECT_IMAGE1D || c.type == CL_MEM_OBJECT_IMAGE1D_ARRAY ? 1 : c.nHeight);
        EXPECT_EQ(desc.m_nDepth, c.type == CL_MEM_OBJECT_IMAGE3D ? c.nDepth : 1);
        EXPECT_EQ(desc.m_nArraySize, c.nArraySize);
        std::size_t nRowPitch = 0;
        // The driver may pad rows, so the pitch is asked for and not computed from the width.
        ASSERT_EQ(clGetImageInfo(image, CL_IMAGE_ROW_PITCH, sizeof(nRowPitch), &nRowPitch, nullptr),
                  CL_SUCCESS);
        const bool bHasPitch = c.expectedType != BT_Texture_1D;
        // 1-D images and 1-D arrays are described with pitch 0 and packed rows: the 13-texel case
        // has a row of 13 * 4 = 52 bytes.
        EXPECT_EQ(desc.m_nPitch, bHasPitch ? nRowPitch : 0);
        const std::size_t nRowBytes = bHasPitch ? nRowPitch : c.nWidth * c.nPointSize;

        // The snapshot holds the texels in the description's layout.
        std::unique_ptr<CShaderDebuggerDeviceBuffer> pOriginal(
            m_pDevice->GetDeviceBuffer(ST_Compute, s_nImageArg));
        ASSERT_NE(pOriginal, nullptr);
        std::unique_ptr<CShaderDebuggerBuffer> pSnapshot(pOriginal->GetDataBuffer(nullptr));
        ASSERT_NE(pSnapshot, nullptr);
        const std::vector<std::uint8_t> expected = HostLayout(c, texels, nRowBytes);
        ASSERT_EQ(pSnapshot->GetSize(), expected.size());
        EXPECT_EQ(std::memcmp(pSnapshot->GetData(), expected.data(), expected.size()), 0);

        // The copy is of the original's own format and holds the same texels.
        std::unique_ptr<CShaderDebuggerDeviceBuffer> pCopy(m_pDevice->CreateDeviceBuffer(desc));
        ASSERT_NE(pCopy, nullptr);
        cl_image_format copyFormat{};
        ASSERT_EQ(
            clGetImageInfo(MemOf(pCopy.get()), CL_IMAGE_FORMAT, sizeof(copyFormat), &copyFormat, nullptr),
            CL_SUCCESS);
        // The description says BF_RGBA_8 for CL_BGRA as well as CL_RGBA, so the copy's channel
        // order cannot come from m_Format alone.
        EXPECT_EQ(copyFormat.image_channel_order, c.format.image_channel_order);
        EXPECT_EQ(copyFormat.image_channel_data_type, c.format.image_channel_data_type);
        ASSERT_TRUE(pCopy->UpdateData(pSnapshot->GetData(), pSnapshot->GetSize()));
        EXPECT_EQ(Texels(c, MemOf(pCopy.get())), texels);

        // Writing back puts new texels into the application's image, whatever its host access.
        const std::vector<std::uint8_t> newTexels = Pattern(texels.size(), 2);
        std::vector<std::uint8_t> newLayout = HostLayout(c, newTexels, nRowBytes);
        // The input has the same padded layout as the snapshot. The outcome is checked twice: by
        // an OpenCL copy of the application's image and by a new snapshot from the same device
        // buffer.
        ASSERT_TRUE(pOriginal->UpdateData(newLayout.data(), newLayout.size()));
        EXPECT_EQ(Texels(c, image), newTexels);
        std::unique_ptr<CShaderDebuggerBuffer> pFinal(pOriginal->GetDataBuffer(nullptr));
        ASSERT_NE(pFinal, nullptr);
        EXPECT_EQ(std::memcmp(pFinal->GetData(), newLayout.data(), newLayout.size()), 0);
    }
}

TEST_F(ArgumentCopies, BuffersValuesLocalMemoryAndNullBuffersBecomeDeviceBuffers)
{
    cl_kernel kernel = InterceptedKernel("ArgumentKinds", "kinds");
    ASSERT_NE(kernel, nullptr);
    const std::vector<std::uint8_t> bytes = Pattern(96, 3);
    // With CL_MEM_HOST_NO_ACCESS an ordinary clEnqueueReadBuffer on this buffer is refused, so the
    // snapshot has to get its bytes another way.
    cl_mem buffer = Buffer(CL_MEM_READ_WRITE | CL_MEM_HOST_NO_ACCESS, bytes.size(), bytes.data());
    const std::int32_t value[3] = {-5, 6, 70000};
    ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, s_nBufferArg, sizeof(cl_mem), &buffer),
              CL_SUCCESS);
    ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, s_nValueArg, sizeof(value), value), CL_SUCCESS);
    ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, s_nLocalArg, 256, nullptr), CL_SUCCESS);
    // A null value pointer sets a null memory object.
    ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, s_nConstantArg, sizeof(cl_mem), nullptr),
              CL_SUCCESS);
    MakeSession(kernel);
    EXPECT_EQ(m_pDevice->GetNumDeviceBuffers(ST_Compute), 5u);

    BufferDesc desc;
    ASSERT_TRUE(m_pDevice->GetDeviceBufferDesc(ST_Compute, int(s_nBufferArg), desc));
    EXPECT_EQ(desc.m_Type, BT_Buffer);
    EXPECT_EQ(desc.m_Format, BF_RAW);
    EXPECT_EQ(desc.m_nSize, bytes.size());
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pBuffer(
        m_pDevice->GetDeviceBuffer(ST_Compute, s_nBufferArg));
    ASSERT_NE(pBuffer, nullptr);
    std::unique_ptr<CShaderDebuggerBuffer> pSnapshot(pBuffer->GetDataBuffer(nullptr));
    ASSERT_NE(pSnapshot, nullptr);
    ASSERT_EQ(pSnapshot->GetSize(), bytes.size());
    EXPECT_EQ(std::memcmp(pSnapshot->GetData(), bytes.data(), bytes.size()), 0);
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pCopy(m_pDevice->CreateDeviceBuffer(desc));
    ASSERT_NE(pCopy, nullptr);
    ASSERT_TRUE(pCopy->UpdateData(pSnapshot->GetData(), pSnapshot->GetSize()));
    EXPECT_EQ(BufferBytes(MemOf(pCopy.get()), bytes.size()), bytes);

    ASSERT_TRUE(m_pDevice->GetDeviceBufferDesc(ST_Compute, int(s_nValueArg), desc));
    EXPECT_EQ(desc.m_Type, BT_Value);
    EXPECT_EQ(desc.m_nSize, sizeof(value));
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pValue(m_pDevice->GetDeviceBuffer(ST_Compute, s_nValueArg));
    ASSERT_NE(pValue, nullptr);
    EXPECT_EQ(std::memcmp(pValue->GetDeviceBuffer(), value, sizeof(value)), 0);

    ASSERT_TRUE(m_pDevice->GetDeviceBufferDesc(ST_Compute, int(s_nLocalArg), desc));
    EXPECT_EQ(desc.m_Type, BT_LocalBuffer);
    EXPECT_EQ(desc.m_nSize, 256u);
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pLocal(m_pDevice->GetDeviceBuffer(ST_Compute, s_nLocalArg));
    ASSERT_NE(pLocal, nullptr);
    // A local argument has no contents to copy, so the device buffer object exists but carries
    // just the size, 256 bytes.
    EXPECT_EQ(pLocal->GetDeviceBuffer(), nullptr);
    EXPECT_EQ(static_cast<CShaderDebuggerDeviceBufferCL*>(pLocal.get())->GetArgumentSize(), 256u);

    ASSERT_TRUE(m_pDevice->GetDeviceBufferDesc(ST_Compute, int(s_nConstantArg), desc));
    EXPECT_EQ(desc.m_Type, BT_Buffer);
    EXPECT_EQ(desc.m_Format, BF_RAW);
    EXPECT_EQ(desc.m_nSize, 0u);
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pNull(
        m_pDevice->GetDeviceBuffer(ST_Compute, s_nConstantArg));
    // Two kinds of null are kept apart: the device buffer object exists, while the memory object
    // in it is null. A copy made from the zero-size description must keep that state.
    ASSERT_NE(pNull, nullptr);
    EXPECT_EQ(MemOf(pNull.get()), nullptr);
    EXPECT_EQ(static_cast<CShaderDebuggerDeviceBufferCL*>(pNull.get())->GetNullBufferType(),
              CShaderDebuggerDeviceBufferCL::CLNB_Is_A_Null_Buffer);
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pNullCopy(m_pDevice->CreateDeviceBuffer(desc));
    ASSERT_NE(pNullCopy, nullptr);
    EXPECT_EQ(MemOf(pNullCopy.get()), nullptr);

    // Index -1 describes the result buffers, an index past the arguments nothing.
    ASSERT_TRUE(m_pDevice->GetDeviceBufferDesc(ST_Compute, -1, desc));
    EXPECT_EQ(desc.m_Type, BT_Buffer);
    EXPECT_EQ(desc.m_nArraySize, 1u);
    EXPECT_FALSE(m_pDevice->GetDeviceBufferDesc(ST_Compute, 5, desc));
    EXPECT_EQ(m_pDevice->GetDeviceBuffer(ST_Compute, 5u), nullptr);
}

TEST_F(ArgumentCopies, ArgumentsSetAfterTheSessionBeganDoNotReachIt)
{
    cl_kernel kernel = InterceptedKernel("ArgumentKinds", "kinds");
    ASSERT_NE(kernel, nullptr);
    const std::int32_t first[3] = {1, 2, 3}, later[3] = {9, 9, 9};
    ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, s_nValueArg, sizeof(first), first), CL_SUCCESS);
    MakeSession(kernel);
    // The session must hold on to the earlier value. If it looked the argument up again on demand,
    // it would see 9, 9, 9 here.
    ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, s_nValueArg, sizeof(later), later), CL_SUCCESS);
    std::unique_ptr<CShaderDebuggerDeviceBuffer> pValue(m_pDevice->GetDeviceBuffer(ST_Compute, s_nValueArg));
    ASSERT_NE(pValue, nullptr);
    EXPECT_EQ(std::memcmp(pValue->GetDeviceBuffer(), first, sizeof(first)), 0);
}

TEST_F(ArgumentCopies, AKernelWithoutRecordHasNoArgumentsToRead)
{
    cl_program program = BuildProgram("ArgumentKinds", "kinds");
    ASSERT_NE(program, nullptr);
    // Created directly instead of through InterceptedKernel, so no arguments are recorded for it.
    // Index 1 is a real parameter of the kernel, and still nothing is described.
    cl_kernel kernel = clCreateKernel(program, "kinds", nullptr);
    ASSERT_NE(kernel, nullptr);
    MakeSession(kernel);
    BufferDesc desc;
    EXPECT_FALSE(m_pDevice->GetDeviceBufferDesc(ST_Compute, 1, desc));
    EXPECT_EQ(m_pDevice->GetDeviceBuffer(ST_Compute, 1u), nullptr);
    // The host is destroyed before the kernel its session was made with is released. This test
    // created the kernel itself and so drops that reference itself.
    m_pHost.reset();
    clReleaseKernel(kernel);
}

TEST(ImageFormats, DescriptionsFollowTheChannelOrderAndWidth)
{
    struct Row
    {
        cl_image_format format;
        BufferFormat expected;
    };
    // The format follows the number of channels and their width, not how the numbers are read:
    // 32-bit floats and signed integers both give BF_RGBA_32F. Packed types go by the width of the
    // whole texel, so 5-6-5 gives BF_RGB_16. Luminance counts as one channel and RA as two. An
    // order or type without a match gives BF_Unknown, as the two rows with 0x1234 show.
    const Row rows[] = {
        {{CL_RGBA, CL_FLOAT}, BF_RGBA_32F},
        {{CL_RGBA, CL_SIGNED_INT32}, BF_RGBA_32F},
        {{CL_BGRA, CL_UNORM_INT8}, BF_RGBA_8},
        {{CL_RGB, CL_UNORM_SHORT_565}, BF_RGB_16},
        {{CL_RGB, CL_UNORM_INT_101010}, BF_RGB_32},
        {{CL_LUMINANCE, CL_HALF_FLOAT}, BF_R_16},
        {{CL_RA, CL_UNSIGNED_INT8}, BF_RG_8},
        {{CL_DEPTH_STENCIL, CL_UNORM_INT24}, BF_Unknown},
        {{CL_RGBA, 0x1234}, BF_Unknown},
        {{0x1234, CL_FLOAT}, BF_Unknown},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(ImgFormatToBufferFormat(row.format), row.expected)
            << std::hex << row.format.image_channel_order << " " << row.format.image_channel_data_type;
    }
}
