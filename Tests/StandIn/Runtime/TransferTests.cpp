#include "RuntimeFixture.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

using Transfers = RuntimeTest;

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Bytes that differ from one place to the next and from the other pattern, so that a shifted copy shows.
Bytes Pattern(size_t nSize, std::uint8_t first)
{
    Bytes bytes(nSize);
    for (size_t i = 0; i < nSize; ++i)
    {
        bytes[i] = static_cast<std::uint8_t>(first + i * 7);
    }
    return bytes;
}

// A box of bytes as OpenCL's rectangle entries describe one: origin in bytes, rows and slices, and pitches
// (zero pitches mean tightly packed).
struct Box
{
    size_t origin[3];
    size_t rowPitch;
    size_t slicePitch;
};

// Copies `region` from one box to another the plain way, one byte at a time.
void CopyBytes(const Bytes& from, const Box& source, Bytes& to, const Box& dest, const size_t region[3])
{
    auto pitches = [&](const Box& box)
    {
        size_t row = box.rowPitch != 0 ? box.rowPitch : region[0];
        size_t slice = box.slicePitch != 0 ? box.slicePitch : row * region[1];
        return std::pair<size_t, size_t>(row, slice);
    };
    auto [sourceRow, sourceSlice] = pitches(source);
    auto [destRow, destSlice] = pitches(dest);
    for (size_t z = 0; z < region[2]; ++z)
    {
        for (size_t y = 0; y < region[1]; ++y)
        {
            for (size_t x = 0; x < region[0]; ++x)
            {
                to.at((dest.origin[2] + z) * destSlice + (dest.origin[1] + y) * destRow + dest.origin[0] +
                      x) = from.at((source.origin[2] + z) * sourceSlice + (source.origin[1] + y) * sourceRow +
                                   source.origin[0] + x);
            }
        }
    }
}

} // namespace

TEST_F(Transfers, RectanglesMoveTheBytesThatAPlainCopyMoves)
{
    constexpr size_t nSize = 512;
    struct Case
    {
        const char* pWhat;
        Box device;
        Box host;
        size_t region[3];
    };
    const Case cases[] = {
        {"one packed row", {{3, 0, 0}, 0, 0}, {{0, 0, 0}, 0, 0}, {10, 1, 1}},
        {"rows with pitches", {{2, 1, 0}, 16, 0}, {{1, 2, 0}, 12, 0}, {5, 4, 1}},
        {"slices with pitches", {{1, 1, 1}, 10, 40}, {{0, 1, 2}, 8, 32}, {6, 3, 2}},
        {"packed box", {{0, 0, 0}, 0, 0}, {{4, 0, 0}, 0, 0}, {4, 3, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pWhat);
        const Bytes initial = Pattern(nSize, 1);
        const Bytes host = Pattern(nSize, 100);
        cl_mem mem = Buffer(CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, nSize,
                            const_cast<std::uint8_t*>(initial.data()));
        ASSERT_EQ(clEnqueueWriteBufferRect(m_Queue, mem, CL_TRUE, c.device.origin, c.host.origin, c.region,
                                           c.device.rowPitch, c.device.slicePitch, c.host.rowPitch,
                                           c.host.slicePitch, host.data(), 0, nullptr, nullptr),
                  CL_SUCCESS);
        Bytes written = initial;
        CopyBytes(host, c.host, written, c.device, c.region);
        EXPECT_EQ(ReadBack<std::uint8_t>(mem, nSize), written);

        Bytes read(nSize, 0);
        ASSERT_EQ(clEnqueueReadBufferRect(m_Queue, mem, CL_TRUE, c.device.origin, c.host.origin, c.region,
                                          c.device.rowPitch, c.device.slicePitch, c.host.rowPitch,
                                          c.host.slicePitch, read.data(), 0, nullptr, nullptr),
                  CL_SUCCESS);
        Bytes expectedRead(nSize, 0);
        CopyBytes(written, c.device, expectedRead, c.host, c.region);
        EXPECT_EQ(read, expectedRead);

        // The host box's layout, now between two buffers.
        cl_mem other =
            Buffer(CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, nSize, const_cast<std::uint8_t*>(host.data()));
        ASSERT_EQ(clEnqueueCopyBufferRect(m_Queue, mem, other, c.device.origin, c.host.origin, c.region,
                                          c.device.rowPitch, c.device.slicePitch, c.host.rowPitch,
                                          c.host.slicePitch, 0, nullptr, nullptr),
                  CL_SUCCESS);
        Bytes copied = host;
        CopyBytes(written, c.device, copied, c.host, c.region);
        EXPECT_EQ(ReadBack<std::uint8_t>(other, nSize), copied);
    }
}

TEST_F(Transfers, ImagesAndBuffersExchangeTheTexelsOfARegion)
{
    // Five RGBA8 texels a row, which the stand-in pads; a plain array of rows stands for the image.
    constexpr size_t w = 5, h = 4, nTexel = 4;
    const cl_image_format format{CL_RGBA, CL_UNSIGNED_INT8};
    const Bytes texels = Pattern(w * h * nTexel, 3);
    cl_mem image = Image2D(CL_MEM_READ_WRITE, format, w, h);
    const size_t whole[3] = {w, h, 1}, zero[3] = {0, 0, 0};
    ASSERT_EQ(
        clEnqueueWriteImage(m_Queue, image, CL_TRUE, zero, whole, 0, 0, texels.data(), 0, nullptr, nullptr),
        CL_SUCCESS);
    auto readImage = [&](cl_mem from)
    {
        Bytes all(w * h * nTexel, 0);
        EXPECT_EQ(
            clEnqueueReadImage(m_Queue, from, CL_TRUE, zero, whole, 0, 0, all.data(), 0, nullptr, nullptr),
            CL_SUCCESS);
        return all;
    };
    const Box imageBox{{0, 0, 0}, w * nTexel, 0};

    // Image to buffer: the region lands packed at the offset.
    const size_t origin[3] = {1, 2, 0}, region[3] = {3, 2, 1};
    const size_t byteOrigin[3] = {origin[0] * nTexel, origin[1], 0},
                 byteRegion[3] = {region[0] * nTexel, 2, 1};
    constexpr size_t nOffset = 8, nBuffer = 64;
    cl_mem buffer = Buffer(CL_MEM_READ_WRITE, nBuffer);
    ASSERT_EQ(
        clEnqueueCopyImageToBuffer(m_Queue, image, buffer, origin, region, nOffset, 0, nullptr, nullptr),
        CL_SUCCESS);
    Bytes packed(nBuffer, 0);
    CopyBytes(texels, {{byteOrigin[0], byteOrigin[1], 0}, imageBox.rowPitch, 0}, packed,
              {{nOffset, 0, 0}, 0, 0}, byteRegion);
    EXPECT_EQ(ReadBack<std::uint8_t>(buffer, nBuffer), packed);

    // Buffer to image, elsewhere: the packed rows spread over the image's rows.
    const size_t destOrigin[3] = {2, 0, 0};
    ASSERT_EQ(
        clEnqueueCopyBufferToImage(m_Queue, buffer, image, nOffset, destOrigin, region, 0, nullptr, nullptr),
        CL_SUCCESS);
    Bytes expected = texels;
    CopyBytes(packed, {{nOffset, 0, 0}, 0, 0}, expected,
              {{destOrigin[0] * nTexel, 0, 0}, imageBox.rowPitch, 0}, byteRegion);
    EXPECT_EQ(readImage(image), expected);

    // Image to image.
    cl_mem copy = Image2D(CL_MEM_READ_WRITE, format, w, h);
    ASSERT_EQ(
        clEnqueueWriteImage(m_Queue, copy, CL_TRUE, zero, whole, 0, 0, texels.data(), 0, nullptr, nullptr),
        CL_SUCCESS);
    ASSERT_EQ(clEnqueueCopyImage(m_Queue, image, copy, destOrigin, origin, region, 0, nullptr, nullptr),
              CL_SUCCESS);
    Bytes expectedCopy = texels;
    CopyBytes(expected, {{destOrigin[0] * nTexel, 0, 0}, imageBox.rowPitch, 0}, expectedCopy,
              {{byteOrigin[0], byteOrigin[1], 0}, imageBox.rowPitch, 0}, byteRegion);
    EXPECT_EQ(readImage(copy), expectedCopy);

    // A mapping of a region that the application writes goes back to those texels only.
    size_t mappedPitch = 0;
    cl_int error = CL_SUCCESS;
    auto* pMapped =
        static_cast<std::uint8_t*>(clEnqueueMapImage(m_Queue, copy, CL_TRUE, CL_MAP_WRITE, origin, region,
                                                     &mappedPitch, nullptr, 0, nullptr, nullptr, &error));
    ASSERT_EQ(error, CL_SUCCESS);
    for (size_t y = 0; y < region[1]; ++y)
    {
        std::memset(pMapped + y * mappedPitch, 0xA0 + static_cast<int>(y), region[0] * nTexel);
    }
    ASSERT_EQ(clEnqueueUnmapMemObject(m_Queue, copy, pMapped, 0, nullptr, nullptr), CL_SUCCESS);
    for (size_t y = 0; y < region[1]; ++y)
    {
        std::memset(expectedCopy.data() + (origin[1] + y) * imageBox.rowPitch + byteOrigin[0],
                    0xA0 + static_cast<int>(y), region[0] * nTexel);
    }
    EXPECT_EQ(readImage(copy), expectedCopy);
}

TEST_F(Transfers, BadArgumentsAreRefusedWithTheirErrorsAndTouchNothing)
{
    constexpr size_t nSize = 512;
    const Bytes initial = Pattern(nSize, 1);
    cl_mem buffer =
        Buffer(CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, nSize, const_cast<std::uint8_t*>(initial.data()));
    cl_mem readOnly = Buffer(CL_MEM_READ_WRITE | CL_MEM_HOST_READ_ONLY, nSize);
    cl_buffer_region aligned{256, 32};
    cl_int error = CL_SUCCESS;
    cl_mem sub = clCreateSubBuffer(buffer, 0, CL_BUFFER_CREATE_TYPE_REGION, &aligned, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    m_Mems.push_back(sub);
    const cl_image_format format{CL_RGBA, CL_UNSIGNED_INT8};
    cl_mem image = Image2D(CL_MEM_READ_WRITE, format, 4, 4);
    cl_mem otherFormat = Image2D(CL_MEM_READ_WRITE, {CL_R, CL_UNSIGNED_INT8}, 4, 4);
    cl_mem hiddenImage = Image2D(CL_MEM_READ_WRITE | CL_MEM_HOST_NO_ACCESS, format, 4, 4);
    cl_context otherContext = clCreateContext(nullptr, 1, &m_Device, nullptr, nullptr, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    cl_mem foreign = clCreateBuffer(otherContext, CL_MEM_READ_WRITE, nSize, nullptr, &error);
    ASSERT_EQ(error, CL_SUCCESS);

    Bytes host(1024, 0);
    const size_t zero[3] = {0, 0, 0};
    const size_t one[3] = {1, 1, 1};
    const size_t row8[3] = {8, 1, 1};
    const size_t box[3] = {4, 4, 1};
    const size_t atEnd[3] = {nSize - 4, 0, 0};
    const size_t huge[3] = {std::numeric_limits<size_t>::max() - 1, 0, 0};
    const size_t flat[3] = {4, 0, 1};
    const size_t inImage[3] = {1, 1, 0};
    const size_t pastImage[3] = {4, 1, 0};
    auto readRect =
        [&](cl_mem mem, const size_t* origin, const size_t* region, size_t rowPitch, size_t slicePitch)
    {
        return clEnqueueReadBufferRect(m_Queue, mem, CL_TRUE, origin, zero, region, rowPitch, slicePitch, 0,
                                       0, host.data(), 0, nullptr, nullptr);
    };
    auto mapBuffer = [&](cl_mem mem, cl_map_flags flags, size_t offset, size_t size)
    {
        cl_int mapError = CL_SUCCESS;
        void* p =
            clEnqueueMapBuffer(m_Queue, mem, CL_TRUE, flags, offset, size, 0, nullptr, nullptr, &mapError);
        EXPECT_EQ(p == nullptr, mapError != CL_SUCCESS);
        return mapError;
    };
    auto mapImage = [&](cl_mem mem, cl_map_flags flags, const size_t* origin, size_t* pRowPitch)
    {
        cl_int mapError = CL_SUCCESS;
        void* p = clEnqueueMapImage(m_Queue, mem, CL_TRUE, flags, origin, one, pRowPitch, nullptr, 0, nullptr,
                                    nullptr, &mapError);
        EXPECT_EQ(p == nullptr, mapError != CL_SUCCESS);
        return mapError;
    };
    size_t pitch = 0;

    struct Case
    {
        const char* pWhat;
        std::function<cl_int()> call;
        cl_int expected;
    };
    const Case cases[] = {
        {"read of an image as a buffer",
         [&] { return clEnqueueReadBuffer(m_Queue, image, CL_TRUE, 0, 4, host.data(), 0, nullptr, nullptr); },
         CL_INVALID_MEM_OBJECT},
        {"read past the end",
         [&] {
             return clEnqueueReadBuffer(m_Queue, buffer, CL_TRUE, nSize - 4, 8, host.data(), 0, nullptr,
                                        nullptr);
         },
         CL_INVALID_VALUE},
        {"read of nothing",
         [&]
         { return clEnqueueReadBuffer(m_Queue, buffer, CL_TRUE, 0, 0, host.data(), 0, nullptr, nullptr); },
         CL_INVALID_VALUE},
        {"write to a buffer that the host may only read",
         [&]
         { return clEnqueueWriteBuffer(m_Queue, readOnly, CL_TRUE, 0, 4, host.data(), 0, nullptr, nullptr); },
         CL_INVALID_OPERATION},
        {"read of another context's buffer",
         [&]
         { return clEnqueueReadBuffer(m_Queue, foreign, CL_TRUE, 0, 4, host.data(), 0, nullptr, nullptr); },
         CL_INVALID_CONTEXT},
        {"rectangle of an empty region", [&] { return readRect(buffer, zero, flat, 0, 0); },
         CL_INVALID_VALUE},
        {"rectangle whose row pitch is shorter than a row", [&] { return readRect(buffer, zero, box, 2, 0); },
         CL_INVALID_VALUE},
        {"rectangle whose slice pitch is no multiple of the row pitch",
         [&] { return readRect(buffer, zero, one, 4, 6); }, CL_INVALID_VALUE},
        {"rectangle that ends past the buffer", [&] { return readRect(buffer, atEnd, row8, 0, 0); },
         CL_INVALID_VALUE},
        {"rectangle written to a buffer that the host may only read",
         [&]
         {
             return clEnqueueWriteBufferRect(m_Queue, readOnly, CL_TRUE, zero, zero, one, 0, 0, 0, 0,
                                             host.data(), 0, nullptr, nullptr);
         },
         CL_INVALID_OPERATION},
        {"copy within one range of a buffer",
         [&] { return clEnqueueCopyBuffer(m_Queue, buffer, buffer, 0, 8, 16, 0, nullptr, nullptr); },
         CL_MEM_COPY_OVERLAP},
        {"copy between a sub-buffer and the range of its parent that it covers",
         [&] { return clEnqueueCopyBuffer(m_Queue, sub, buffer, 0, 260, 8, 0, nullptr, nullptr); },
         CL_MEM_COPY_OVERLAP},
        {"copy past the end of the destination",
         [&] { return clEnqueueCopyBuffer(m_Queue, buffer, sub, 0, 28, 8, 0, nullptr, nullptr); },
         CL_INVALID_VALUE},
        {"rectangle copy onto itself",
         [&]
         {
             return clEnqueueCopyBufferRect(m_Queue, buffer, buffer, zero, inImage, box, 8, 0, 8, 0, 0,
                                            nullptr, nullptr);
         },
         CL_MEM_COPY_OVERLAP},
        {"image read of a region past the image",
         [&]
         {
             return clEnqueueReadImage(m_Queue, image, CL_TRUE, pastImage, one, 0, 0, host.data(), 0, nullptr,
                                       nullptr);
         },
         CL_INVALID_VALUE},
        {"image read whose host rows are shorter than the region's",
         [&] {
             return clEnqueueReadImage(m_Queue, image, CL_TRUE, zero, box, 8, 0, host.data(), 0, nullptr,
                                       nullptr);
         },
         CL_INVALID_VALUE},
        {"image read of a buffer",
         [&] {
             return clEnqueueReadImage(m_Queue, buffer, CL_TRUE, zero, one, 0, 0, host.data(), 0, nullptr,
                                       nullptr);
         },
         CL_INVALID_MEM_OBJECT},
        {"image read that the host may not make",
         [&]
         {
             return clEnqueueReadImage(m_Queue, hiddenImage, CL_TRUE, zero, one, 0, 0, host.data(), 0,
                                       nullptr, nullptr);
         },
         CL_INVALID_OPERATION},
        {"image copy between formats",
         [&]
         { return clEnqueueCopyImage(m_Queue, image, otherFormat, zero, zero, one, 0, nullptr, nullptr); },
         CL_IMAGE_FORMAT_MISMATCH},
        {"image copied into a buffer too small for it",
         [&] { return clEnqueueCopyImageToBuffer(m_Queue, image, sub, zero, box, 0, 0, nullptr, nullptr); },
         CL_INVALID_VALUE},
        {"buffer copied into an image from past its end",
         [&] {
             return clEnqueueCopyBufferToImage(m_Queue, buffer, image, nSize, zero, one, 0, nullptr, nullptr);
         },
         CL_INVALID_VALUE},
        {"buffer copied into a buffer as if it were an image",
         [&] { return clEnqueueCopyBufferToImage(m_Queue, buffer, sub, 0, zero, one, 0, nullptr, nullptr); },
         CL_INVALID_MEM_OBJECT},
        {"map that reads and invalidates",
         [&] { return mapBuffer(buffer, CL_MAP_READ | CL_MAP_WRITE_INVALIDATE_REGION, 0, 4); },
         CL_INVALID_VALUE},
        {"map with an unknown flag", [&] { return mapBuffer(buffer, 1u << 7, 0, 4); }, CL_INVALID_VALUE},
        {"map past the end", [&] { return mapBuffer(buffer, CL_MAP_READ, nSize - 2, 4); }, CL_INVALID_VALUE},
        {"map for writing of a buffer that the host may only read",
         [&] { return mapBuffer(readOnly, CL_MAP_WRITE, 0, 4); }, CL_INVALID_OPERATION},
        {"image map without a place for the row pitch",
         [&] { return mapImage(image, CL_MAP_READ, zero, nullptr); }, CL_INVALID_VALUE},
        {"image map past the image", [&] { return mapImage(image, CL_MAP_READ, pastImage, &pitch); },
         CL_INVALID_VALUE},
        {"image map that the host may not make",
         [&] { return mapImage(hiddenImage, CL_MAP_READ, zero, &pitch); }, CL_INVALID_OPERATION},
        {"rectangle whose origin wraps the address space", [&] { return readRect(buffer, huge, row8, 0, 0); },
         CL_INVALID_VALUE},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.call(), c.expected) << c.pWhat;
    }
    EXPECT_EQ(ReadBack<std::uint8_t>(buffer, nSize), initial);
    clReleaseMemObject(foreign);
    clReleaseContext(otherContext);
}
