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

constexpr const char* s_szGetDataBuffer = "CShaderDebuggerDeviceBufferCL::GetDataBuffer() failed. ";
constexpr const char* s_szUpdateData = "CShaderDebuggerDeviceBufferCL::UpdateData() failed. ";

// The rows that host memory holds for one object: slices one after another, rows of `nRowBytes`.
struct HostRows
{
    std::uint8_t* pFirst = nullptr;
    std::size_t nRowBytes = 0;
    std::size_t nRows = 1;
    std::size_t nSlices = 1;
    std::size_t nSize = 0; // bytes from pFirst that may be touched

    // Row r of slice s, null when it lies beyond the memory.
    std::uint8_t* Row(std::size_t s, std::size_t r, std::size_t nBytes) const
    {
        const std::size_t nOffset = (s * nRows + r) * nRowBytes;
        if (nOffset > nSize || nBytes > nSize - nOffset)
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
    rows.nRows = std::max<std::size_t>(buffer.GetHeight(), 1);
    rows.nSlices = buffer.GetSubResourceCount();
    rows.nRowBytes = buffer.GetSubResourceSize() / rows.nRows;
    rows.nSize = buffer.GetSize();
    return rows;
}

// Whether host rows can take every byte of an object of the description: a snapshot that lacks part of
// the contents would later be written back as if it were whole.
bool HoldsContents(const HostRows& rows, const BufferDesc& desc, std::size_t nTexelBytes)
{
    if (desc.m_Type == BT_Buffer)
    {
        return rows.nSize >= desc.m_nSize;
    }
    const CLImageExtent extent = ImageExtentOf(desc);
    return rows.nRows >= extent.nRows && rows.nSlices >= extent.nSlices && rows.nRowBytes >= nTexelBytes &&
           rows.nSize >= rows.nRowBytes * extent.nRows * extent.nSlices;
}

// A staging object of one transfer. On a failure path the queue is finished before the release, so that
// no command of the transfer still holds it when the call returns.
class StagingObject
{
public:
    explicit StagingObject(cl_command_queue queue) : m_Queue(queue) {}
    ~StagingObject()
    {
        if (m_Object)
        {
            CLCall(g_CLDispatchTable.Finish, m_Queue);
        }
    }
    StagingObject(const StagingObject&) = delete;
    StagingObject& operator=(const StagingObject&) = delete;

    CLObject<cl_mem>& Object() { return m_Object; }

private:
    cl_command_queue m_Queue;
    CLObject<cl_mem> m_Object; // released after the finish
};

bool IsImageType(BufferType type)
{
    return type == BT_Texture_1D || type == BT_Texture_2D || type == BT_Texture_3D;
}

} // namespace

// --------------------------------------------------------------------------------------------------------
// Reading

CShaderDebuggerBuffer* CShaderDebuggerDeviceBufferCL::GetDataBuffer(CShaderDebuggerBuffer* pDataBuffer)
{
    if (!SD_CHECK_MSG(m_pHost, m_Desc.m_Type != BT_Value && m_Desc.m_Type != BT_LocalBuffer,
                      "m_Desc.m_Type != BT_Value && m_Desc.m_Type != BT_LocalBuffer"))
    {
        SD_CHECK_MSG(m_pHost, false, "Can't get buffer for value type buffers or local memory buffers");
        return nullptr;
    }
    if (!SD_CHECK_MSG(m_pHost, m_Queue != nullptr, "m_Queue != 0"))
    {
        SD_LOG(m_pHost, logERROR, "%sm_Queue == 0\n", s_szGetDataBuffer);
        return nullptr;
    }
    const cl_mem mem = GetMemObject();
    if (mem == nullptr && m_isNullBuffer != CLNB_Is_A_Null_Buffer)
    {
        SD_LOG(m_pHost, logERROR, "%smem == 0\n", s_szGetDataBuffer);
        return nullptr;
    }
    std::unique_ptr<CShaderDebuggerBuffer> pCreated;
    if (pDataBuffer == nullptr)
    {
        pCreated.reset(new (std::nothrow) CShaderDebuggerBuffer(m_pHost));
        if (!SD_CHECK_MSG(m_pHost, pCreated != nullptr, "pDataBuffer != NULL"))
        {
            SD_LOG(m_pHost, logERROR, "%spDataBuffer == NULL\n", s_szGetDataBuffer);
            return nullptr;
        }
        if (!SD_CHECK_MSG(m_pHost, pCreated->Create(m_Desc, nullptr), "pDataBuffer->Create failed"))
        {
            SD_LOG(m_pHost, logERROR, "%spDataBuffer->Create failed.\n", s_szGetDataBuffer);
            return nullptr;
        }
        pDataBuffer = pCreated.get();
    }
    if (mem != nullptr && !ReadContents(mem, *pDataBuffer))
    {
        return nullptr;
    }
    pCreated.release();
    return pDataBuffer;
}

bool CShaderDebuggerDeviceBufferCL::ReadContents(cl_mem mem, CShaderDebuggerBuffer& target)
{
    cl_mem_flags flags = 0;
    if (!SD_CHECK_MSG(m_pHost,
                      CLCall(g_CLDispatchTable.GetMemObjectInfo, mem, CL_MEM_FLAGS, sizeof(flags), &flags,
                             nullptr) == CL_SUCCESS,
                      "clGetMemObjectInfo() failed"))
    {
        SD_LOG(m_pHost, logERROR, "%sclGetMemObjectInfo() failed.\n", s_szGetDataBuffer);
        return false;
    }
    // The host cannot map such an object for reading: a host-readable copy is read instead.
    StagingObject stagingObject(m_Queue);
    CLObject<cl_mem>& staging = stagingObject.Object();
    if ((flags & (CL_MEM_HOST_WRITE_ONLY | CL_MEM_HOST_NO_ACCESS)) != 0)
    {
        staging.Adopt(CreateStaging(mem, CL_MEM_HOST_READ_ONLY, s_szGetDataBuffer));
        if (!staging || !CopyObject(mem, staging.Get(), s_szGetDataBuffer))
        {
            return false;
        }
    }
    const cl_mem source = staging ? staging.Get() : mem;
    const HostRows rows = RowsOf(target);
    bool bOk = true;
    if (m_Desc.m_Type == BT_Buffer)
    {
        if (!SD_CHECK_MSG(m_pHost, HoldsContents(rows, m_Desc, 0), "pDataBuffer holds the contents"))
        {
            SD_LOG(m_pHost, logERROR, "%spDataBuffer is too small.\n", s_szGetDataBuffer);
            return false;
        }
        cl_int error = CL_SUCCESS;
        void* pMapped =
            CLCreate(error, g_CLDispatchTable.EnqueueMapBuffer, m_Queue, source, cl_bool(CL_TRUE),
                     cl_map_flags(CL_MAP_READ), std::size_t(0), m_Desc.m_nSize, cl_uint(0), nullptr, nullptr);
        if (!SD_CHECK_MSG(m_pHost, error == CL_SUCCESS, "clEnqueueMapBuffer() failed"))
        {
            SD_LOG(m_pHost, logERROR, "%sclEnqueueMapBuffer() failed.\n", s_szGetDataBuffer);
            return false;
        }
        std::memcpy(rows.pFirst, pMapped, std::min(rows.nSize, m_Desc.m_nSize));
        bOk = SD_CHECK_MSG(m_pHost,
                           CLCall(g_CLDispatchTable.EnqueueUnmapMemObject, m_Queue, source, pMapped,
                                  cl_uint(0), nullptr, nullptr) == CL_SUCCESS,
                           "clEnqueueUnmapMemObject() failed");
    }
    else
    {
        std::size_t nElementSize = 0;
        if (!SD_CHECK_MSG(m_pHost,
                          CLCall(g_CLDispatchTable.GetImageInfo, source, CL_IMAGE_ELEMENT_SIZE,
                                 sizeof(nElementSize), &nElementSize, nullptr) == CL_SUCCESS,
                          "clGetImageInfo() failed"))
        {
            SD_LOG(m_pHost, logERROR, "%sclGetImageInfo() failed.\n", s_szGetDataBuffer);
            return false;
        }
        const CLImageExtent extent = ImageExtentOf(m_Desc);
        const std::size_t nTexelBytes = extent.nWidth * nElementSize;
        if (!SD_CHECK_MSG(m_pHost, HoldsContents(rows, m_Desc, nTexelBytes),
                          "pDataBuffer holds the contents"))
        {
            SD_LOG(m_pHost, logERROR, "%spDataBuffer is too small.\n", s_szGetDataBuffer);
            return false;
        }
        for (std::size_t s = 0; s < std::min(extent.nSlices, rows.nSlices) && bOk; ++s)
        {
            std::size_t origin[3], region[3], nRowPitch = 0, nSlicePitch = 0;
            extent.SliceOrigin(s, origin);
            extent.SliceRegion(region);
            cl_int error = CL_SUCCESS;
            auto* pMapped = static_cast<const std::uint8_t*>(
                CLCreate(error, g_CLDispatchTable.EnqueueMapImage, m_Queue, source, cl_bool(CL_TRUE),
                         cl_map_flags(CL_MAP_READ), origin, region, &nRowPitch, &nSlicePitch, cl_uint(0),
                         nullptr, nullptr));
            if (!SD_CHECK_MSG(m_pHost, error == CL_SUCCESS, "clEnqueueMapBuffer() failed"))
            {
                SD_LOG(m_pHost, logERROR, "%sclEnqueueMapBuffer() failed.\n", s_szGetDataBuffer);
                return false;
            }
            for (std::size_t r = 0; r < std::min(extent.nRows, rows.nRows); ++r)
            {
                if (std::uint8_t* pRow = rows.Row(s, r, nTexelBytes); pRow != nullptr)
                {
                    std::memcpy(pRow, pMapped + r * nRowPitch, nTexelBytes);
                }
            }
            bOk = SD_CHECK_MSG(m_pHost,
                               CLCall(g_CLDispatchTable.EnqueueUnmapMemObject, m_Queue, source,
                                      const_cast<std::uint8_t*>(pMapped), cl_uint(0), nullptr,
                                      nullptr) == CL_SUCCESS,
                               "clEnqueueUnmapMemObject() failed");
        }
    }
    if (!bOk)
    {
        SD_LOG(m_pHost, logERROR, "%sclEnqueueUnmapMemObject() failed.\n", s_szGetDataBuffer);
        CLCall(g_CLDispatchTable.Finish, m_Queue);
        return false;
    }
    // The unmap must have completed before another queue runs a kernel on this object.
    if (!SD_CHECK_MSG(m_pHost, CLCall(g_CLDispatchTable.Finish, m_Queue) == CL_SUCCESS, "clFinish() failed"))
    {
        SD_LOG(m_pHost, logERROR, "%sclFinish() failed.\n", s_szGetDataBuffer);
        return false;
    }
    if (!SD_CHECK_MSG(m_pHost, staging.Reset() == CL_SUCCESS, "clReleaseMemObject() failed"))
    {
        SD_LOG(m_pHost, logERROR, "%sclReleaseMemObject() failed.\n", s_szGetDataBuffer);
        return false;
    }
    return true;
}

// --------------------------------------------------------------------------------------------------------
// Writing

bool CShaderDebuggerDeviceBufferCL::UpdateData(void* pData, std::size_t nBufferSize)
{
    if (m_Desc.m_Type == BT_Value)
    {
        if (pData == nullptr)
        {
            std::fill(m_Value.begin(), m_Value.end(), std::uint8_t(0));
            return true;
        }
        SD_CHECK_MSG(m_pHost, nBufferSize == m_Value.size(), "bufferSize == m_Value.size()");
        std::memcpy(m_Value.data(), pData, std::min(nBufferSize, m_Value.size()));
        return true;
    }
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
        SD_LOG(m_pHost, logERROR, "%sm_Queue == 0\n", s_szUpdateData);
        return false;
    }
    const cl_mem mem = GetMemObject();
    if (!SD_CHECK_MSG(m_pHost, (mem != nullptr) != (m_isNullBuffer == CLNB_Is_A_Null_Buffer),
                      "( 0 != mem ) != ( CLNB_Is_A_Null_Buffer == m_isNullBuffer )"))
    {
        if (mem == nullptr && m_isNullBuffer != CLNB_Is_A_Null_Buffer)
        {
            SD_LOG(m_pHost, logERROR, "%smem == 0\n", s_szUpdateData);
            return false;
        }
    }
    if (mem == nullptr)
    {
        return true;
    }
    bool bSizeMatched = false;
    if (!WriteContents(mem, pData, nBufferSize, bSizeMatched))
    {
        return false;
    }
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
    if ((flags & (CL_MEM_HOST_READ_ONLY | CL_MEM_HOST_NO_ACCESS)) != 0)
    {
        staging.Adopt(CreateStaging(mem, CL_MEM_HOST_WRITE_ONLY, s_szUpdateData));
        if (!staging)
        {
            return false;
        }
    }
    const cl_mem target = staging ? staging.Get() : mem;
    const auto* pSource = static_cast<const std::uint8_t*>(pData);
    if (m_Desc.m_Type == BT_Buffer)
    {
        cl_int error = CL_SUCCESS;
        void* pMapped = CLCreate(error, g_CLDispatchTable.EnqueueMapBuffer, m_Queue, target, cl_bool(CL_TRUE),
                                 cl_map_flags(CL_MAP_WRITE), std::size_t(0), m_Desc.m_nSize, cl_uint(0),
                                 nullptr, nullptr);
        if (!SD_CHECK_MSG(m_pHost, error == CL_SUCCESS, "clEnqueueMapBuffer() failed"))
        {
            SD_LOG(m_pHost, logERROR, "%sclEnqueueMapBuffer() failed.\n", s_szUpdateData);
            return false;
        }
        if (pSource != nullptr)
        {
            SD_CHECK_MSG(m_pHost, nBufferSize == m_Desc.m_nSize, "bufferSize == nBufferSize");
            std::memcpy(pMapped, pSource, std::min(nBufferSize, m_Desc.m_nSize));
        }
        else
        {
            std::memset(pMapped, 0, m_Desc.m_nSize);
        }
        bSizeMatched = nBufferSize == m_Desc.m_nSize;
        if (!SD_CHECK_MSG(m_pHost,
                          CLCall(g_CLDispatchTable.EnqueueUnmapMemObject, m_Queue, target, pMapped,
                                 cl_uint(0), nullptr, nullptr) == CL_SUCCESS,
                          "clEnqueueUnmapMemObject() failed"))
        {
            SD_LOG(m_pHost, logERROR, "%sclEnqueueUnmapMemObject() failed.\n", s_szUpdateData);
            CLCall(g_CLDispatchTable.Finish, m_Queue);
            return false;
        }
    }
    else
    {
        const CLBufferFormatInfo* pFormat = FindBufferFormat(m_Desc.m_Format);
        std::size_t nElementSize = 0;
        if (!SD_CHECK_MSG(m_pHost, pFormat != nullptr && IsImageType(m_Desc.m_Type),
                          "Unsupported CL buffer type") ||
            !SD_CHECK_MSG(m_pHost,
                          CLCall(g_CLDispatchTable.GetImageInfo, target, CL_IMAGE_ELEMENT_SIZE,
                                 sizeof(nElementSize), &nElementSize, nullptr) == CL_SUCCESS,
                          "clGetImageInfo() failed"))
        {
            return false;
        }
        const CLImageExtent extent = ImageExtentOf(m_Desc);
        HostRows rows;
        rows.pFirst = const_cast<std::uint8_t*>(pSource);
        rows.nRowBytes = m_Desc.m_nPitch != 0 ? m_Desc.m_nPitch : extent.nWidth * pFormat->nElementSize;
        rows.nRows = extent.nRows;
        rows.nSlices = extent.nSlices;
        rows.nSize = nBufferSize;
        const std::size_t nExpected = rows.nRowBytes * rows.nRows * rows.nSlices;
        if (pSource != nullptr)
        {
            SD_CHECK_MSG(m_pHost, nBufferSize == nExpected, "bufferSize == nBufferSize");
        }
        bSizeMatched = nBufferSize == nExpected;
        const std::size_t nTexelBytes = extent.nWidth * nElementSize;
        for (std::size_t s = 0; s < extent.nSlices; ++s)
        {
            std::size_t origin[3], region[3], nRowPitch = 0, nSlicePitch = 0;
            extent.SliceOrigin(s, origin);
            extent.SliceRegion(region);
            cl_int error = CL_SUCCESS;
            auto* pMapped = static_cast<std::uint8_t*>(
                CLCreate(error, g_CLDispatchTable.EnqueueMapImage, m_Queue, target, cl_bool(CL_TRUE),
                         cl_map_flags(CL_MAP_WRITE), origin, region, &nRowPitch, &nSlicePitch, cl_uint(0),
                         nullptr, nullptr));
            if (!SD_CHECK_MSG(m_pHost, error == CL_SUCCESS, "clEnqueueMapBuffer() failed"))
            {
                SD_LOG(m_pHost, logERROR, "%sclEnqueueMapBuffer() failed.\n", s_szUpdateData);
                CLCall(g_CLDispatchTable.Finish, m_Queue);
                return false;
            }
            for (std::size_t r = 0; r < extent.nRows; ++r)
            {
                std::uint8_t* pDest = pMapped + r * nRowPitch;
                const std::size_t nCopy = std::min(nTexelBytes, rows.nRowBytes);
                const std::uint8_t* pRow = pSource != nullptr ? rows.Row(s, r, nCopy) : nullptr;
                if (pRow != nullptr)
                {
                    std::memcpy(pDest, pRow, nCopy);
                }
                else if (pSource == nullptr)
                {
                    std::memset(pDest, 0, nTexelBytes);
                }
            }
            if (!SD_CHECK_MSG(m_pHost,
                              CLCall(g_CLDispatchTable.EnqueueUnmapMemObject, m_Queue, target, pMapped,
                                     cl_uint(0), nullptr, nullptr) == CL_SUCCESS,
                              "clEnqueueUnmapMemObject() failed"))
            {
                SD_LOG(m_pHost, logERROR, "%sclEnqueueUnmapMemObject() failed.\n", s_szUpdateData);
                CLCall(g_CLDispatchTable.Finish, m_Queue);
                return false;
            }
        }
    }
    if (staging && !CopyObject(staging.Get(), mem, s_szUpdateData))
    {
        CLCall(g_CLDispatchTable.Finish, m_Queue);
        return false;
    }
    // The contents are on the device, and the staging object unused, when the call returns.
    if (!SD_CHECK_MSG(m_pHost, CLCall(g_CLDispatchTable.Finish, m_Queue) == CL_SUCCESS, "clFinish() failed"))
    {
        SD_LOG(m_pHost, logERROR, "%sclFinish() failed.\n", s_szUpdateData);
        return false;
    }
    return SD_CHECK_MSG(m_pHost, staging.Reset() == CL_SUCCESS, "clReleaseMemObject() failed");
}

// --------------------------------------------------------------------------------------------------------
// Staging

cl_mem CShaderDebuggerDeviceBufferCL::CreateStaging(cl_mem mem, cl_mem_flags hostAccess,
                                                    const char* szOperation)
{
    cl_int error = CL_SUCCESS;
    if (m_Desc.m_Type == BT_Buffer)
    {
        cl_mem staging =
            CLCreate(error, g_CLDispatchTable.CreateBuffer, m_Context, hostAccess, m_Desc.m_nSize, nullptr);
        if (!SD_CHECK_MSG(m_pHost, error == CL_SUCCESS, "clCreateBuffer() failed"))
        {
            SD_LOG(m_pHost, logERROR, "%sclCreateBuffer() failed.\n", szOperation);
            return nullptr;
        }
        return staging;
    }
    // Staging images need the OpenCL 1.2 image creation, which every later level keeps.
    if (!SD_CHECK_MSG(m_pHost, g_CLDispatchTable.OpenCLLoaded() >= OpenCLModule::OpenCL_1_2,
                      "version == OpenCLModule::OpenCL_1_2"))
    {
        SD_LOG(m_pHost, logERROR, "%sExpecting OpenCL 1.2.\n", szOperation);
        return nullptr;
    }
    cl_image_format format{};
    if (!SD_CHECK_MSG(m_pHost,
                      CLCall(g_CLDispatchTable.GetImageInfo, mem, CL_IMAGE_FORMAT, sizeof(format), &format,
                             nullptr) == CL_SUCCESS,
                      "clGetImageInfo() failed"))
    {
        SD_LOG(m_pHost, logERROR, "%sclGetImageInfo() failed.\n", szOperation);
        return nullptr;
    }
    const cl_mem_object_type type = ImageObjectType(m_Desc);
    if (!SD_CHECK_MSG(m_pHost, type != 0, "Unsupported CL buffer type"))
    {
        return nullptr;
    }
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
        SD_LOG(m_pHost, logERROR, "%sclCreateImage() failed.\n", szOperation);
        return nullptr;
    }
    return staging;
}

bool CShaderDebuggerDeviceBufferCL::CopyObject(cl_mem from, cl_mem to, const char* szOperation)
{
    if (m_Desc.m_Type == BT_Buffer)
    {
        if (!SD_CHECK_MSG(m_pHost,
                          CLCall(g_CLDispatchTable.EnqueueCopyBuffer, m_Queue, from, to, std::size_t(0),
                                 std::size_t(0), m_Desc.m_nSize, cl_uint(0), nullptr, nullptr) == CL_SUCCESS,
                          "clEnqueueCopyBuffer() failed"))
        {
            SD_LOG(m_pHost, logERROR, "%sclEnqueueCopyBuffer() failed.\n", szOperation);
            return false;
        }
        return true;
    }
    const std::size_t origin[3] = {0, 0, 0};
    std::size_t region[3];
    ImageExtentOf(m_Desc).WholeRegion(region);
    if (!SD_CHECK_MSG(m_pHost,
                      CLCall(g_CLDispatchTable.EnqueueCopyImage, m_Queue, from, to, origin, origin, region,
                             cl_uint(0), nullptr, nullptr) == CL_SUCCESS,
                      "clEnqueueCopyImage () failed"))
    {
        SD_LOG(m_pHost, logERROR, "%sclEnqueueCopyImage () failed.\n", szOperation);
        return false;
    }
    return true;
}

} // namespace NEB_ShaderDebugger
