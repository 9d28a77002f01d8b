// Moving an OpenCL device buffer's contents to and from the host: blocking maps on the private queue,
// staging objects for what the host may not map, and rows copied with both sides' pitches.
#include "ShaderDebuggerDeviceBufferCL.h"

#include "CLCall.h"
#include "CLDispatchTable.h"
#include "CLImageFormats.h"
#include "CLObject.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerLog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace NEB_ShaderDebugger
{

using namespace ShaderUtils;

namespace
{

// The error lines of the steps that reading and writing share, as each operation logs them.
constexpr CShaderDebuggerDeviceBufferCL::TransferTexts s_GetDataBufferTexts = {
    "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. clGetImageInfo() failed.\n",
    "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. clCreateBuffer() failed.\n",
    "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. Expecting OpenCL 1.2.\n",
    "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. clCreateImage() failed.\n",
    "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. clEnqueueCopyBuffer() failed.\n",
    "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. clEnqueueCopyImage () failed.\n",
};
// Entries are matched to the fields of TransferTexts by position alone, so both tables must keep
// that struct's order. The shared steps ElementSizeOf, CreateStaging and CopyObject take one table
// as an argument, which is how a failure there is logged under the operation that ran it.
constexpr CShaderDebuggerDeviceBufferCL::TransferTexts s_UpdateDataTexts = {
    "CShaderDebuggerDeviceBufferCL::UpdateData() failed. clGetImageInfo() failed.\n",
    "CShaderDebuggerDeviceBufferCL::UpdateData() failed. clCreateBuffer() failed.\n",
    "CShaderDebuggerDeviceBufferCL::UpdateData() failed. Expecting OpenCL 1.2.\n",
    "CShaderDebuggerDeviceBufferCL::UpdateData() failed. clCreateImage() failed.\n",
    "CShaderDebuggerDeviceBufferCL::UpdateData() failed. clEnqueueCopyBuffer() failed.\n",
    "CShaderDebuggerDeviceBufferCL::UpdateData() failed. clEnqueueCopyImage () failed.\n",
};

// The rows that host memory holds for one object: slices one after another, rows of `nRowBytes`.
struct HostRows
{
    // Null when an update carries no data; Row then answers null for each row and WriteImage
    // zero-fills instead.
    std::uint8_t* pFirst = nullptr;
    // The distance from one row to the next, which may exceed the texel bytes a row carries.
    std::size_t nRowBytes = 0;
    std::size_t nRows = 1;
    std::size_t nSlices = 1;
    std::size_t nSize = 0; // bytes from pFirst that may be touched

    // Row r of slice s, null when `nBytes` of it would lie beyond the memory.
    std::uint8_t* Row(std::size_t s, std::size_t r, std::size_t nBytes) const
    {
        // Slices follow each other without a gap, so a slice is nRows rows long. With 4 rows of
        // 256 bytes, row 1 of slice 2 starts at (2 * 4 + 1) * 256 = 2304.
        const std::size_t nOffset = (s * nRows + r) * nRowBytes;
        // The offset is tested before the subtraction, which could otherwise wrap around to a huge
        // unsigned number. With nSize 2400 and offset 2304, 96 bytes are left: a request for 64
        // passes and one for 128 gives null.
        if (pFirst == nullptr || nOffset > nSize || nBytes > nSize - nOffset)
        {
            return nullptr;
        }
        return pFirst + nOffset;
    }
};

// A result buffer's own layout.
HostRows RowsOf(CShaderDebuggerBuffer& buffer)
{
    HostRows rows;
    rows.pFirst = static_cast<std::uint8_t*>(buffer.GetData());
    // A height of 0 counts as one row, which also keeps the division below from dividing by zero.
    // A subresource of 4096 bytes and height 16 gives rows of 256 bytes.
    rows.nRows = std::max<std::size_t>(buffer.GetHeight(), 1);
    rows.nSlices = buffer.GetSubResourceCount();
    rows.nRowBytes = buffer.GetSubResourceSize() / rows.nRows;
    rows.nSize = buffer.GetSize();
    return rows;
}

// The layout that a description gives host memory: rows of its pitch, or packed rows of its points.
HostRows RowsOf(const BufferDesc& desc, const void* pData, std::size_t nSize)
{
    const CLBufferFormatInfo* pFormat = FindBufferFormat(desc.m_Format);
    const CLImageExtent extent = ImageExtentOf(desc);
    HostRows rows;
    // The const is cast away only because HostRows serves both directions. Rows made from a
    // description are read from, so the caller's data is not modified through this pointer.
    rows.pFirst = static_cast<std::uint8_t*>(const_cast<void*>(pData));
    // A pitch in the description wins. Without one, a width of 100 points at 16 bytes each gives
    // 1600 bytes. An unknown format without a pitch gives rows of 0 bytes, which is why WriteImage
    // checks the format first.
    rows.nRowBytes =
        desc.m_nPitch != 0 ? desc.m_nPitch : extent.nWidth * (pFormat != nullptr ? pFormat->nElementSize : 0);
    rows.nRows = extent.nRows;
    rows.nSlices = extent.nSlices;
    rows.nSize = nSize;
    return rows;
}

// Whether host rows can take every texel of an image of the description: a snapshot that lacks part of the
// contents would later be written back as if it were whole.
bool HoldsImage(const HostRows& rows, const BufferDesc& desc, std::size_t nTexelBytes)
{
    // More rows, slices or bytes per row than the image needs are accepted. An image 100 texels
    // wide with 4-byte texels needs 400 bytes per row, so host rows of 1600 bytes pass and rows of
    // 256 bytes do not.
    const CLImageExtent extent = ImageExtentOf(desc);
    return rows.nRows >= extent.nRows && rows.nSlices >= extent.nSlices && rows.nRowBytes >= nTexelBytes &&
           rows.nSize >= rows.nRowBytes * extent.nRows * extent.nSlices;
}

bool IsImageType(BufferType type)
{
    return type == BT_Texture_1D || type == BT_Texture_2D || type == BT_Texture_3D;
}

// One blocking map of a buffer or of one slice of an image. Unmap reports the runtime's answer; a mapping
// that an early return leaves is unmapped by the destructor.
class Mapping
{
public:
    // The queue and the memory object are borrowed, not retained, so both must outlive the
    // mapping.
    Mapping(cl_command_queue queue, cl_mem mem) : m_Queue(queue), m_Mem(mem) {}
    // The result is dropped here. Callers that must report a failed unmap call Unmap themselves
    // first, after which this call finds no pointer and does nothing.
    ~Mapping() { Unmap(); }
    // A copy would hold the same pointer and unmap it a second time.
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    bool MapBuffer(cl_map_flags flags, std::size_t nSize)
    {
        cl_int error = CL_SUCCESS;
        // The CL_TRUE makes the map blocking: when it returns, the pointer may be used and, for a
        // read map, the contents are there. The map starts at offset 0, so Data() points at the
        // buffer's first byte.
        m_pData = static_cast<std::uint8_t*>(CLCreate(error, g_CLDispatchTable.EnqueueMapBuffer, m_Queue,
                                                      m_Mem, cl_bool(CL_TRUE), flags, std::size_t(0), nSize,
                                                      cl_uint(0), nullptr, nullptr));
        return Mapped(error);
    }

    bool MapImageSlice(cl_map_flags flags, const CLImageExtent& extent, std::size_t nSlice)
    {
        // OpenCL demands a slice-pitch pointer when it maps 3-D images and image arrays, so one is
        // passed; its value is not used, because a single slice is mapped. The row pitch is kept,
        // as the runtime may pad rows beyond their texels.
        std::size_t origin[3], region[3], nSlicePitch = 0;
        extent.SliceOrigin(nSlice, origin);
        extent.SliceRegion(region);
        cl_int error = CL_SUCCESS;
        m_pData = static_cast<std::uint8_t*>(
            CLCreate(error, g_CLDispatchTable.EnqueueMapImage, m_Queue, m_Mem, cl_bool(CL_TRUE), flags,
                     origin, region, &m_nRowPitch, &nSlicePitch, cl_uint(0), nullptr, nullptr));
        return Mapped(error);
    }

    std::uint8_t* Data() const { return m_pData; }
    std::size_t RowPitch() const { return m_nRowPitch; }

    bool Unmap()
    {
        if (m_pData == nullptr)
        {
            return true;
        }
        // The pointer is cleared before the call, so a failed unmap is not tried again by the
        // destructor. The unmap is only enqueued here; FinishQueue, called at the end of a
        // transfer, waits for it.
        std::uint8_t* pData = m_pData;
        m_pData = nullptr;
        return CLCall(g_CLDispatchTable.EnqueueUnmapMemObject, m_Queue, m_Mem, static_cast<void*>(pData),
                      cl_uint(0), nullptr, nullptr) == CL_SUCCESS;
    }

private:
    bool Mapped(cl_int error)
    {
        // After an error the pointer is not to be relied on. Clearing it keeps Unmap from
        // enqueuing an unmap for a mapping that does not exist.
        if (error != CL_SUCCESS)
        {
            m_pData = nullptr;
        }
        return m_pData != nullptr;
    }

    cl_command_queue m_Queue;
    cl_mem m_Mem;
    std::uint8_t* m_pData = nullptr;
    // Set by MapImageSlice only; it stays 0 for a buffer mapping, which has no rows.
    std::size_t m_nRowPitch = 0;
};

// A staging object of one transfer. The queue is finished before the release, so that no command of a failed
// transfer still holds the object when the call returns.
// Finishes the queue. A finish that fails says nothing of the commands still on it, which may go on writing
// an application's object after the caller has given up: it is tried again, a few times, so that nothing is
// left running, and the failure is reported all the same.
bool FinishQueue(cl_command_queue queue)
{
    // Counts the repeats after the first finish, so a queue that keeps failing is finished five
    // times in all before the function gives up.
    constexpr int s_nDrainAttempts = 4;
    const bool bFinished = CLCall(g_CLDispatchTable.Finish, queue) == CL_SUCCESS;
    for (int nAttempt = 0; !bFinished && nAttempt < s_nDrainAttempts; ++nAttempt)
    {
        // A later success ends the loop but does not change the answer: bFinished holds the result
        // of the first finish, so the transfer still counts as failed.
        if (CLCall(g_CLDispatchTable.Finish, queue) == CL_SUCCESS)
        {
            break;
        }
    }
    return bFinished;
}

// Stands in each transfer whether or not staging turns out to be needed; while it is empty, its
// destructor leaves the queue alone. The finish in the destructor serves the early returns, where
// copies or unmaps may still be queued on the object.
class StagingObject
{
public:
    explicit StagingObject(cl_command_queue queue) : m_Queue(queue) {}
    // Members are destroyed after the destructor's body has run, so the queue is finished before
    // m_Object lets go of its handle. Moving the finish elsewhere would lose that order.
    ~StagingObject()
    {
        if (m_Object)
        {
            FinishQueue(m_Queue);
        }
    }
    StagingObject(const StagingObject&) = delete;
    StagingObject& operator=(const StagingObject&) = delete;

    CLObject<cl_mem>& Object() { return m_Object; }

private:
    cl_command_queue m_Queue;
    CLObject<cl_mem> m_Object; // released after the finish
};

} // namespace

// --------------------------------------------------------------------------------------------------------
// Reading

CShaderDebuggerBuffer* CShaderDebuggerDeviceBufferCL::GetDataBuffer(CShaderDebuggerBuffer* pDataBuffer)
{
    if (!SD_CHECK_MSG(m_pHost, m_Desc.m_Type != BT_Value && m_Desc.m_Type != BT_LocalBuffer,
                      "m_Desc.m_Type != BT_Value && m_Desc.m_Type != BT_LocalBuffer"))
    {
        // The check above reports the bare expression; this one is false by design and adds the
        // reason in words.
        SD_CHECK_MSG(m_pHost, false, "Can't get buffer for value type buffers or local memory buffers");
        return nullptr;
    }
    if (!SD_CHECK_MSG(m_pHost, m_Queue != nullptr, "m_Queue != 0"))
    {
        SD_LOG_TEXT(m_pHost, logERROR,
                    "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. m_Queue == 0\n");
        return nullptr;
    }
    const cl_mem mem = GetMemObject();
    // A null handle is acceptable only for an object marked as a null buffer. With CLNB_Unknown or
    // CLNB_Not_A_Null_Buffer it means that there is nothing to read from, and the call fails.
    if (mem == nullptr && m_isNullBuffer != CLNB_Is_A_Null_Buffer)
    {
        SD_LOG_TEXT(m_pHost, logERROR, "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. mem == 0\n");
        return nullptr;
    }
    // Owns only a buffer made in this call, so the early returns free it, while a buffer passed in
    // by the caller is left to the caller. At the end, a non-null pCreated is what tells the two
    // cases apart.
    std::unique_ptr<CShaderDebuggerBuffer> pCreated;
    if (pDataBuffer == nullptr)
    {
        pCreated.reset(new (std::nothrow) CShaderDebuggerBuffer(m_pHost));
        if (!SD_CHECK_MSG(m_pHost, pCreated != nullptr, "pDataBuffer != NULL"))
        {
            SD_LOG_TEXT(m_pHost, logERROR,
                        "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. pDataBuffer == NULL\n");
            return nullptr;
        }
        // A buffer's read-back writes every byte of its size; anything else may leave zeros standing.
        const bool bOverwritten = mem != nullptr && m_Desc.m_Type == BT_Buffer;
        // CreateToOverwrite is chosen only when ReadBuffer is going to fill the contents. A null
        // memory object has no read that follows, and an image read leaves row padding untouched,
        // so both take the ordinary Create.
        const bool bCreated =
            bOverwritten ? pCreated->CreateToOverwrite(m_Desc) : pCreated->Create(m_Desc, nullptr);
        if (!SD_CHECK_MSG(m_pHost, bCreated, "pDataBuffer->Create failed"))
        {
            SD_LOG_TEXT(
                m_pHost, logERROR,
                "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. pDataBuffer->Create failed.\n");
            return nullptr;
        }
        // The result buffer may be larger than the contents, and the read covers only m_nSize
        // bytes. With contents of 10 bytes in a buffer of 16, bytes 10 to 15 are zeroed here.
        if (bOverwritten && pCreated->GetSize() > m_Desc.m_nSize)
        {
            std::memset(static_cast<std::uint8_t*>(pCreated->GetData()) + m_Desc.m_nSize, 0,
                        pCreated->GetSize() - m_Desc.m_nSize);
        }
        pDataBuffer = pCreated.get();
    }
    // A null memory object reads as the zeros of its result buffer.
    if (mem != nullptr && !ReadContents(mem, *pDataBuffer))
    {
        return nullptr;
    }
    // A buffer made here passes to the caller.
    return pCreated != nullptr ? pCreated.release() : pDataBuffer;
}

bool CShaderDebuggerDeviceBufferCL::ReadContents(cl_mem mem, CShaderDebuggerBuffer& target)
{
    // Host access is asked of the object itself, since a wrapper's object was created by the
    // application with flags that the description does not carry.
    cl_mem_flags flags = 0;
    if (!SD_CHECK_MSG(m_pHost,
                      CLCall(g_CLDispatchTable.GetMemObjectInfo, mem, CL_MEM_FLAGS, sizeof(flags), &flags,
                             nullptr) == CL_SUCCESS,
                      "clGetMemObjectInfo() failed"))
    {
        SD_LOG_TEXT(m_pHost, logERROR,
                    "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. clGetMemObjectInfo() failed.\n");
        return false;
    }
    // The host cannot map such an object for reading: a host-readable copy is read instead.
    StagingObject stagingObject(m_Queue);
    CLObject<cl_mem>& staging = stagingObject.Object();
    // An object that is CL_MEM_HOST_READ_ONLY, or has no host-access flag, can be mapped for
    // reading and skips the copy.
    if ((flags & (CL_MEM_HOST_WRITE_ONLY | CL_MEM_HOST_NO_ACCESS)) != 0)
    {
        staging.Adopt(CreateStaging(mem, CL_MEM_HOST_READ_ONLY, s_GetDataBufferTexts));
        if (!staging || !CopyObject(mem, staging.Get(), s_GetDataBufferTexts))
        {
            return false;
        }
    }
    // The copy, the maps and the unmaps are enqueued without events, so their order rests on the
    // private queue executing commands in order. ReadBuffer and ReadImage work alike on the
    // original and on the copy.
    const cl_mem source = staging ? staging.Get() : mem;
    const bool bRead = m_Desc.m_Type == BT_Buffer ? ReadBuffer(source, target) : ReadImage(source, target);
    if (!bRead)
    {
        return false;
    }
    // The unmap must have completed before another queue runs a kernel on this object.
    if (!SD_CHECK_MSG(m_pHost, FinishQueue(m_Queue), "clFinish() failed"))
    {
        SD_LOG_TEXT(m_pHost, logERROR,
                    "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. clFinish() failed.\n");
        return false;
    }
    // The release is made here, after the finish, rather than left to the destructor, so that its
    // failure can be reported. A read without staging passes through the same line with an empty
    // holder.
    if (!SD_CHECK_MSG(m_pHost, staging.Reset() == CL_SUCCESS, "clReleaseMemObject() failed"))
    {
        SD_LOG_TEXT(m_pHost, logERROR,
                    "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. clReleaseMemObject() failed.\n");
        return false;
    }
    return true;
}

bool CShaderDebuggerDeviceBufferCL::ReadBuffer(cl_mem source, CShaderDebuggerBuffer& target)
{
    // Only the start and the total size of the rows matter here: a buffer is copied as one flat
    // run of m_nSize bytes, without regard to pitch. A larger target is accepted, and its
    // remaining bytes are not touched.
    const HostRows rows = RowsOf(target);
    if (!SD_CHECK_MSG(m_pHost, rows.nSize >= m_Desc.m_nSize, "pDataBuffer holds the contents"))
    {
        SD_LOG_TEXT(m_pHost, logERROR,
                    "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. pDataBuffer is too small.\n");
        return false;
    }
    Mapping mapping(m_Queue, source);
    if (!SD_CHECK_MSG(m_pHost, mapping.MapBuffer(CL_MAP_READ, m_Desc.m_nSize), "clEnqueueMapBuffer() failed"))
    {
        SD_LOG_TEXT(m_pHost, logERROR,
                    "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. clEnqueueMapBuffer() failed.\n");
        return false;
    }
    std::memcpy(rows.pFirst, mapping.Data(), m_Desc.m_nSize);
    // Unmapped explicitly because a failure must turn the read into a failure, which the
    // destructor could not report.
    if (!SD_CHECK_MSG(m_pHost, mapping.Unmap(), "clEnqueueUnmapMemObject() failed"))
    {
        SD_LOG_TEXT(
            m_pHost, logERROR,
            "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. clEnqueueUnmapMemObject() failed.\n");
        return false;
    }
    return true;
}

bool CShaderDebuggerDeviceBufferCL::ReadImage(cl_mem source, CShaderDebuggerBuffer& target)
{
    // The size comes from the runtime and not from the format table, because the host's points can
    // be wider than the texels: a 4-byte texel may be described by a 16-byte point.
    const std::size_t nElementSize = ElementSizeOf(source, s_GetDataBufferTexts);
    if (nElementSize == 0)
    {
        return false;
    }
    const HostRows rows = RowsOf(target);
    const CLImageExtent extent = ImageExtentOf(m_Desc);
    // The bytes a row really carries, without padding: 100 texels of 4 bytes make 400, even where
    // the host row is 1600 bytes long.
    const std::size_t nTexelBytes = extent.nWidth * nElementSize;
    if (!SD_CHECK_MSG(m_pHost, HoldsImage(rows, m_Desc, nTexelBytes), "pDataBuffer holds the contents"))
    {
        SD_LOG_TEXT(m_pHost, logERROR,
                    "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. pDataBuffer is too small.\n");
        return false;
    }
    // Every slice is mapped on its own, so that its rows start where the mapping does.
    for (std::size_t s = 0; s < extent.nSlices; ++s)
    {
        // Made anew for each slice, so one slice is unmapped before the next is mapped and at most
        // one mapping is open.
        Mapping mapping(m_Queue, source);
        if (!SD_CHECK_MSG(m_pHost, mapping.MapImageSlice(CL_MAP_READ, extent, s),
                          "clEnqueueMapBuffer() failed"))
        {
            SD_LOG_TEXT(
                m_pHost, logERROR,
                "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. clEnqueueMapBuffer() failed.\n");
            return false;
        }
        for (std::size_t r = 0; r < extent.nRows; ++r)
        {
            // The two sides step by their own pitches. With 400 texel bytes, a mapped pitch of 512
            // and host rows of 1600, row 3 of the first slice goes from offset 1536 to offset
            // 4800. Host bytes past the texels keep what they held.
            std::memcpy(rows.Row(s, r, nTexelBytes), mapping.Data() + r * mapping.RowPitch(), nTexelBytes);
        }
        if (!SD_CHECK_MSG(m_pHost, mapping.Unmap(), "clEnqueueUnmapMemObject() failed"))
        {
            SD_LOG_TEXT(
                m_pHost, logERROR,
                "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. clEnqueueUnmapMemObject() failed.\n");
            return false;
        }
    }
    return true;
}

std::size_t CShaderDebuggerDeviceBufferCL::ElementSizeOf(cl_mem image, const TransferTexts& texts)
{
    // Zero doubles as the failure mark, which both ReadImage and WriteImage test before they use
    // the size.
    std::size_t nElementSize = 0;
    if (!SD_CHECK_MSG(m_pHost,
                      CLCall(g_CLDispatchTable.GetImageInfo, image, CL_IMAGE_ELEMENT_SIZE,
                             sizeof(nElementSize), &nElementSize, nullptr) == CL_SUCCESS,
                      "clGetImageInfo() failed"))
    {
        SD_LOG_TEXT(m_pHost, logERROR, texts.szGetImageInfo);
        return 0;
    }
    return nElementSize;
}

// --------------------------------------------------------------------------------------------------------
// Writing

bool CShaderDebuggerDeviceBufferCL::UpdateData(void* pData, std::size_t nBufferSize)
{
    // By-value arguments live in host memory, so they are handled before the queue and the memory
    // object are looked at. Zeroing keeps the value's size, which is also the argument's size.
    if (m_Desc.m_Type == BT_Value)
    {
        if (pData == nullptr)
        {
            std::fill(m_Value.begin(), m_Value.end(), std::uint8_t(0));
            return true;
        }
        // A size mismatch is reported but does not stop the copy; the smaller size bounds it.
        // Eight bytes given for a 4-byte value copy four, and two bytes given for it leave the
        // last two as they were.
        SD_CHECK_MSG(m_pHost, nBufferSize == m_Value.size(), "bufferSize == m_Value.size()");
        std::memcpy(m_Value.data(), pData, std::min(nBufferSize, m_Value.size()));
        return true;
    }
    // Local memory has no contents that the host could write, so the call succeeds without doing
    // anything; data passed with a size is only checked against m_Value.
    if (m_Desc.m_Type == BT_LocalBuffer)
    {
        if (pData != nullptr && nBufferSize != 0)
        {
            SD_CHECK_MSG(m_pHost, nBufferSize == m_Value.size(), "bufferSize == m_Value.size()");
        }
        return true;
    }
    if (!SD_CHECK_MSG(m_pHost, m_Queue != nullptr, "m_Queue != 0"))
    {
        SD_LOG_TEXT(m_pHost, logERROR, "CShaderDebuggerDeviceBufferCL::UpdateData() failed. m_Queue == 0\n");
        return false;
    }
    const cl_mem mem = GetMemObject();
    // Exactly one of the two should hold: a handle, or the mark of a null buffer. Either mismatch
    // is reported, but only a missing handle without the mark ends the call, since there is then
    // nothing to write to.
    if (!SD_CHECK_MSG(m_pHost, (mem != nullptr) != (m_isNullBuffer == CLNB_Is_A_Null_Buffer),
                      "( 0 != mem ) != ( CLNB_Is_A_Null_Buffer == m_isNullBuffer )") &&
        mem == nullptr)
    {
        SD_LOG_TEXT(m_pHost, logERROR, "CShaderDebuggerDeviceBufferCL::UpdateData() failed. mem == 0\n");
        return false;
    }
    // What is left here is a marked null buffer, for which an update is a successful no-op.
    if (mem == nullptr)
    {
        return true;
    }
    bool bSizeMatched = false;
    if (!WriteContents(mem, pData, nBufferSize, bSizeMatched))
    {
        return false;
    }
    // Without data the whole object is zeroed, so the size given does not matter. With data, a
    // wrong size makes the answer false although the bytes that fitted were written: 60 bytes for
    // a 64-byte buffer are copied and still yield false.
    return pData == nullptr || bSizeMatched;
}

bool CShaderDebuggerDeviceBufferCL::WriteContents(cl_mem mem, const void* pData, std::size_t nBufferSize,
                                                  bool& bSizeMatched)
{
    cl_mem_flags flags = 0;
    if (!SD_CHECK_MSG(m_pHost,
                      CLCall(g_CLDispatchTable.GetMemObjectInfo, mem, CL_MEM_FLAGS, sizeof(flags), &flags,
                             nullptr) == CL_SUCCESS,
                      "clGetMemObjectInfo() failed"))
    {
        return false;
    }
    // The host cannot map such an object for writing: a host-writable object is written and copied over.
    StagingObject stagingObject(m_Queue);
    CLObject<cl_mem>& staging = stagingObject.Object();
    // The mirror of the test in ReadContents: here the read-only and no-access flags rule out a
    // map for writing, while a write-only object is mapped directly.
    if ((flags & (CL_MEM_HOST_READ_ONLY | CL_MEM_HOST_NO_ACCESS)) != 0)
    {
        staging.Adopt(CreateStaging(mem, CL_MEM_HOST_WRITE_ONLY, s_UpdateDataTexts));
        if (!staging)
        {
            return false;
        }
    }
    const cl_mem target = staging ? staging.Get() : mem;
    const bool bWritten = m_Desc.m_Type == BT_Buffer ? WriteBuffer(target, pData, nBufferSize, bSizeMatched)
                                                     : WriteImage(target, pData, nBufferSize, bSizeMatched);
    // The short-circuit keeps a failed write from being copied over the real object. On either
    // failure the staging holder's destructor finishes the queue before the release.
    if (!bWritten || (staging && !CopyObject(staging.Get(), mem, s_UpdateDataTexts)))
    {
        return false;
    }
    // The contents are on the device, and the staging object unused, when the call returns.
    if (!SD_CHECK_MSG(m_pHost, FinishQueue(m_Queue), "clFinish() failed"))
    {
        SD_LOG_TEXT(m_pHost, logERROR,
                    "CShaderDebuggerDeviceBufferCL::UpdateData() failed. clFinish() failed.\n");
        return false;
    }
    return SD_CHECK_MSG(m_pHost, staging.Reset() == CL_SUCCESS, "clReleaseMemObject() failed");
}

bool CShaderDebuggerDeviceBufferCL::WriteBuffer(cl_mem target, const void* pData, std::size_t nBufferSize,
                                                bool& bSizeMatched)
{
    // Result buffers are cleared before every run: the device clears its own memory far faster than the host
    // writes zeros through a mapping. A runtime without the fill, or one that refuses it, is cleared below.
    if (pData == nullptr && g_CLDispatchTable.EnqueueFillBuffer != nullptr)
    {
        // A fill's offset and size must be multiples of the pattern size, so a one-byte pattern
        // suits a buffer of whatever size. OpenCL has taken its copy of the pattern when the call
        // returns, so a local variable is enough.
        const cl_uchar zero = 0;
        if (CLCall(g_CLDispatchTable.EnqueueFillBuffer, m_Queue, target, &zero, sizeof(zero), std::size_t{0},
                   m_Desc.m_nSize, cl_uint{0}, nullptr, nullptr) == CL_SUCCESS)
        {
            // The fill is only enqueued at this point; WriteContents finishes the queue before it
            // reports success.
            bSizeMatched = nBufferSize == m_Desc.m_nSize;
            return true;
        }
    }
    Mapping mapping(m_Queue, target);
    // CL_MAP_WRITE, unlike CL_MAP_WRITE_INVALIDATE_REGION, keeps the current contents of the
    // mapped bytes, which matters when the data is shorter than the buffer.
    if (!SD_CHECK_MSG(m_pHost, mapping.MapBuffer(CL_MAP_WRITE, m_Desc.m_nSize),
                      "clEnqueueMapBuffer() failed"))
    {
        SD_LOG_TEXT(m_pHost, logERROR,
                    "CShaderDebuggerDeviceBufferCL::UpdateData() failed. clEnqueueMapBuffer() failed.\n");
        return false;
    }
    if (pData != nullptr)
    {
        SD_CHECK_MSG(m_pHost, nBufferSize == m_Desc.m_nSize, "bufferSize == nBufferSize");
        std::memcpy(mapping.Data(), pData, std::min(nBufferSize, m_Desc.m_nSize));
    }
    else
    {
        std::memset(mapping.Data(), 0, m_Desc.m_nSize);
    }
    bSizeMatched = nBufferSize == m_Desc.m_nSize;
    if (!SD_CHECK_MSG(m_pHost, mapping.Unmap(), "clEnqueueUnmapMemObject() failed"))
    {
        SD_LOG_TEXT(
            m_pHost, logERROR,
            "CShaderDebuggerDeviceBufferCL::UpdateData() failed. clEnqueueUnmapMemObject() failed.\n");
        return false;
    }
    return true;
}

bool CShaderDebuggerDeviceBufferCL::WriteImage(cl_mem target, const void* pData, std::size_t nBufferSize,
                                               bool& bSizeMatched)
{
    // Needed before RowsOf and the extent are used: without a known format the packed row size
    // would come out as 0.
    if (!SD_CHECK_MSG(m_pHost, FindBufferFormat(m_Desc.m_Format) != nullptr && IsImageType(m_Desc.m_Type),
                      "Unsupported CL buffer type"))
    {
        return false;
    }
    const std::size_t nElementSize = ElementSizeOf(target, s_UpdateDataTexts);
    if (nElementSize == 0)
    {
        return false;
    }
    const CLImageExtent extent = ImageExtentOf(m_Desc);
    const HostRows rows = RowsOf(m_Desc, pData, nBufferSize);
    // The size that the host layout calls for, padding included: a pitch of 1600, 64 rows and 2
    // slices make 204800 bytes. It is compared with the size given but does not limit the copy;
    // Row does that for each row.
    const std::size_t nExpected = rows.nRowBytes * rows.nRows * rows.nSlices;
    if (pData != nullptr)
    {
        SD_CHECK_MSG(m_pHost, nBufferSize == nExpected, "bufferSize == nBufferSize");
    }
    bSizeMatched = nBufferSize == nExpected;
    const std::size_t nTexelBytes = extent.nWidth * nElementSize;
    // Bounded by both sides. With 16-byte points and 4-byte texels at width 100, 400 of the 1600
    // host bytes are taken; a pitch below the texel bytes shortens the copy so that it does not
    // run into the next row.
    const std::size_t nCopy = std::min(nTexelBytes, rows.nRowBytes);
    for (std::size_t s = 0; s < extent.nSlices; ++s)
    {
        Mapping mapping(m_Queue, target);
        if (!SD_CHECK_MSG(m_pHost, mapping.MapImageSlice(CL_MAP_WRITE, extent, s),
                          "clEnqueueMapBuffer() failed"))
        {
            SD_LOG_TEXT(m_pHost, logERROR,
                        "CShaderDebuggerDeviceBufferCL::UpdateData() failed. clEnqueueMapBuffer() failed.\n");
            return false;
        }
        for (std::size_t r = 0; r < extent.nRows; ++r)
        {
            std::uint8_t* pDest = mapping.Data() + r * mapping.RowPitch();
            // Without data the texels are zeroed; data that ends early leaves the rest of the image as it
            // was.
            if (pData == nullptr)
            {
                std::memset(pDest, 0, nTexelBytes);
            }
            else if (const std::uint8_t* pRow = rows.Row(s, r, nCopy); pRow != nullptr)
            {
                // A row is copied whole or not at all. With 4000 bytes of data, rows of 1600 and
                // copies of 400, row 2 at offset 3200 still fits, while row 3 at offset 4800 gets
                // a null pointer and is skipped.
                std::memcpy(pDest, pRow, nCopy);
            }
        }
        if (!SD_CHECK_MSG(m_pHost, mapping.Unmap(), "clEnqueueUnmapMemObject() failed"))
        {
            SD_LOG_TEXT(
                m_pHost, logERROR,
                "CShaderDebuggerDeviceBufferCL::UpdateData() failed. clEnqueueUnmapMemObject() failed.\n");
            return false;
        }
    }
    return true;
}

// --------------------------------------------------------------------------------------------------------
// Staging

cl_mem CShaderDebuggerDeviceBufferCL::CreateStaging(cl_mem mem, cl_mem_flags hostAccess,
                                                    const TransferTexts& texts)
{
    cl_int error = CL_SUCCESS;
    if (m_Desc.m_Type == BT_Buffer)
    {
        // Only a host-access flag is given, so the kernel access falls back to OpenCL's default of
        // read and write. The handle is returned raw: the caller owns it and puts it into its
        // staging holder at once.
        cl_mem staging =
            CLCreate(error, g_CLDispatchTable.CreateBuffer, m_Context, hostAccess, m_Desc.m_nSize, nullptr);
        if (!SD_CHECK_MSG(m_pHost, error == CL_SUCCESS, "clCreateBuffer() failed"))
        {
            SD_LOG_TEXT(m_pHost, logERROR, texts.szCreateBuffer);
            return nullptr;
        }
        return staging;
    }
    // Staging images need the OpenCL 1.2 image creation, which every later level keeps.
    if (!SD_CHECK_MSG(m_pHost, g_CLDispatchTable.OpenCLLoaded() >= OpenCLModule::OpenCL_1_2,
                      "version == OpenCLModule::OpenCL_1_2"))
    {
        SD_LOG_TEXT(m_pHost, logERROR, texts.szExpectingOpenCL12);
        return nullptr;
    }
    // The format is taken from the object and not from the description, because clEnqueueCopyImage
    // demands the same image format on both sides.
    cl_image_format format{};
    if (!SD_CHECK_MSG(m_pHost,
                      CLCall(g_CLDispatchTable.GetImageInfo, mem, CL_IMAGE_FORMAT, sizeof(format), &format,
                             nullptr) == CL_SUCCESS,
                      "clGetImageInfo() failed"))
    {
        SD_LOG_TEXT(m_pHost, logERROR, texts.szGetImageInfo);
        return nullptr;
    }
    const cl_mem_object_type type = ImageObjectType(m_Desc);
    if (!SD_CHECK_MSG(m_pHost, type != 0, "Unsupported CL buffer type"))
    {
        return nullptr;
    }
    // Zero-initialised because the pitches, mip levels and samples must be 0 for an image created
    // without host data. Of the sizes set below, the runtime uses those that the image type calls
    // for.
    cl_image_desc desc{};
    desc.image_type = type;
    desc.image_width = m_Desc.m_nWidth;
    desc.image_height = m_Desc.m_nHeight;
    desc.image_depth = m_Desc.m_nDepth;
    desc.image_array_size = m_Desc.m_nArraySize;
    cl_mem staging =
        CLCreate(error, g_CLDispatchTable.CreateImage, m_Context, hostAccess, &format, &desc, nullptr);
    if (!SD_CHECK_MSG(m_pHost, error == CL_SUCCESS, "clCreateImage() failed"))
    {
        SD_LOG_TEXT(m_pHost, logERROR, texts.szCreateImage);
        return nullptr;
    }
    return staging;
}

// Serves both directions: ReadContents copies from the object into staging, and WriteContents from
// staging back into the object. The copy is not blocking, so both handles must stay valid until
// the queue is finished.
bool CShaderDebuggerDeviceBufferCL::CopyObject(cl_mem from, cl_mem to, const TransferTexts& texts)
{
    cl_int error = CL_SUCCESS;
    if (m_Desc.m_Type == BT_Buffer)
    {
        error = CLCall(g_CLDispatchTable.EnqueueCopyBuffer, m_Queue, from, to, std::size_t(0), std::size_t(0),
                       m_Desc.m_nSize, cl_uint(0), nullptr, nullptr);
        if (!SD_CHECK_MSG(m_pHost, error == CL_SUCCESS, "clEnqueueCopyBuffer() failed"))
        {
            SD_LOG_TEXT(m_pHost, logERROR, texts.szCopyBuffer);
            return false;
        }
        return true;
    }
    const std::size_t origin[3] = {0, 0, 0};
    std::size_t region[3];
    // One command covers all slices at once, unlike the maps, which go slice by slice. The same
    // zero origin serves both images, since the staging image has the sizes of the description.
    ImageExtentOf(m_Desc).WholeRegion(region);
    error = CLCall(g_CLDispatchTable.EnqueueCopyImage, m_Queue, from, to, origin, origin, region, cl_uint(0),
                   nullptr, nullptr);
    if (!SD_CHECK_MSG(m_pHost, error == CL_SUCCESS, "clEnqueueCopyImage () failed"))
    {
        SD_LOG_TEXT(m_pHost, logERROR, texts.szCopyImage);
        return false;
    }
    return true;
}

} // namespace NEB_ShaderDebugger
