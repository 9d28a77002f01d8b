// Creating, destroying and describing an OpenCL device buffer.
#include "ShaderDebuggerDeviceBufferCL.h"

#include "CLCall.h"
#include "CLDispatchTable.h"
#include "CLImageFormats.h"
#include "ShaderDebuggerLog.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace NEB_ShaderDebugger
{

using namespace ShaderUtils;

namespace
{

// True for the types whose m_Value holds a cl_mem handle. A BT_Value holds the argument's own
// bytes and a BT_LocalBuffer has a size but no bytes.
bool IsMemoryObjectType(BufferType type)
{
    return type != BT_Unknown && type != BT_Value && type != BT_LocalBuffer;
}

// A description of a memory object with nothing in it stands for an argument set to a null object.
bool DescribesNullObject(const BufferDesc& desc)
{
    return IsMemoryObjectType(desc.m_Type) && desc.m_Format == BF_RAW && desc.m_nWidth == 0 &&
           desc.m_nHeight == 0 && desc.m_nDepth == 0 && desc.m_nSize == 0;
}

// The bytes of max(width, 1) x max(height, 1) x max(depth, 1) elements; false when they do not fit a size_t.
bool ElementBytes(const BufferDesc& desc, std::size_t nElementSize, std::size_t& nBytes)
{
    nBytes = nElementSize;
    for (const std::uint32_t nSide : {desc.m_nWidth, desc.m_nHeight, desc.m_nDepth})
    {
        // An unused dimension is 0 and counts as 1: 4-byte elements in 64 x 32 x 0 take 4 x 64 x
        // 32 x 1 = 8192 bytes.
        const std::size_t nCount = std::max<std::uint32_t>(nSide, 1);
        // Dividing the limit tests the product before it is formed; after an unsigned
        // multiplication has wrapped, the overflow could no longer be seen.
        if (nBytes > std::numeric_limits<std::size_t>::max() / nCount)
        {
            return false;
        }
        nBytes *= nCount;
    }
    return true;
}

} // namespace

// The device, context and queue are stored without being retained here, so they must outlive this
// object.
CShaderDebuggerDeviceBufferCL::CShaderDebuggerDeviceBufferCL(CShaderDebuggerHost* pHost, cl_device_id device,
                                                             cl_context context, cl_command_queue queue)
    : CShaderDebuggerDeviceBuffer(pHost), m_Device(device), m_Context(context), m_Queue(queue)
{
}

// Wraps an argument value that already exists. For a memory object the bytes are its handle, and
// this constructor does not claim ownership of it.
CShaderDebuggerDeviceBufferCL::CShaderDebuggerDeviceBufferCL(CShaderDebuggerHost* pHost, cl_device_id device,
                                                             cl_context context, cl_command_queue queue,
                                                             const std::vector<std::uint8_t>& value,
                                                             std::size_t size, bool bIsNullBuffer,
                                                             ShaderUtils::BufferDesc desc)
    : CShaderDebuggerDeviceBuffer(pHost), m_Device(device), m_Context(context), m_Queue(queue),
      m_Value(value), m_nSize(size),
      m_isNullBuffer(bIsNullBuffer ? CLNB_Is_A_Null_Buffer : CLNB_Not_A_Null_Buffer)
{
    m_Desc = desc;
    // Only a local buffer may have a size that differs from its bytes, because it has no contents
    // on the host side.
    SD_CHECK_MSG(m_pHost, m_Desc.m_Type == BT_LocalBuffer || value.size() == size,
                 "m_Desc.m_Type == BT_LocalBuffer || value.size() == size");
}

CShaderDebuggerDeviceBufferCL::~CShaderDebuggerDeviceBufferCL()
{
    CShaderDebuggerDeviceBufferCL::Destroy();
}

bool CShaderDebuggerDeviceBufferCL::Create(const ShaderUtils::BufferDesc& bufferDesc)
{
    return CreateObject(bufferDesc, nullptr);
}

bool CShaderDebuggerDeviceBufferCL::CreateWithImageFormat(const ShaderUtils::BufferDesc& bufferDesc,
                                                          const cl_image_format& imageFormat)
{
    return CreateObject(bufferDesc, &imageFormat);
}

// Replaces whatever the object held by a new one of the given description. A null pImageFormat
// means that the format table decides.
bool CShaderDebuggerDeviceBufferCL::CreateObject(const ShaderUtils::BufferDesc& bufferDesc,
                                                 const cl_image_format* pImageFormat)
{
    // Read before Destroy(), which resets it to CLNB_Unknown. A nullness already recorded, as by
    // the wrapping constructor, wins over the description, so a null argument cannot silently
    // become a real object.
    NullBufferType nullness = m_isNullBuffer;
    if (nullness == CLNB_Unknown)
    {
        nullness = DescribesNullObject(bufferDesc) ? CLNB_Is_A_Null_Buffer : CLNB_Not_A_Null_Buffer;
    }
    Destroy();
    m_isNullBuffer = nullness;
    m_Desc = bufferDesc;
    switch (m_Desc.m_Type)
    {
    case BT_Value:
        m_Value.assign(m_Desc.m_nSize, 0);
        m_nSize = m_Value.size();
        break;
    case BT_LocalBuffer:
        m_Value.clear();
        // Just the size is kept: the device provides the memory of a __local argument.
        m_nSize = m_Desc.m_nSize;
        break;
    case BT_Buffer:
        if (!CreateBufferObject())
        {
            return false;
        }
        break;
    // Every remaining type is treated as an image; with a nonzero width, one that ImageObjectType
    // does not know is refused there.
    default:
        if (!CreateImageObject(pImageFormat))
        {
            return false;
        }
        break;
    }
    if (IsMemoryObjectType(m_Desc.m_Type) && m_isNullBuffer == CLNB_Not_A_Null_Buffer)
    {
        // Set once creation has succeeded, so that Destroy() releases only handles made here, and
        // before the clearing below, so that the handle is still released if that fails.
        m_bManageMemory = true;
    }
    // A new object always starts zero-filled.
    return Clear();
}

bool CShaderDebuggerDeviceBufferCL::CreateBufferObject()
{
    // A raw buffer keeps the size it was given. For any other format the size is computed from the
    // dimensions and replaces m_nSize.
    if (m_Desc.m_Format != BF_RAW)
    {
        const CLBufferFormatInfo* pFormat = FindBufferFormat(m_Desc.m_Format);
        if (!SD_CHECK_MSG(m_pHost, pFormat != nullptr, "Unsupported CL buffer format"))
        {
            return false;
        }
        // A size that wrapped around would give a buffer smaller than what the kernel writes into it.
        std::size_t nBytes = 0;
        if (!SD_CHECK_MSG(m_pHost, ElementBytes(m_Desc, pFormat->nElementSize, nBytes),
                          "CL buffer size out of range"))
        {
            return false;
        }
        m_Desc.m_nSize = nBytes;
    }
    // Only a raw buffer can get here with 0, since a typed one has at least one element. The size
    // and the recorded nullness must agree in both directions.
    if (m_Desc.m_nSize == 0)
    {
        if (!SD_CHECK_MSG(m_pHost, m_isNullBuffer == CLNB_Is_A_Null_Buffer,
                          "NULL input for a non-NULL buffer!"))
        {
            return false;
        }
        SetHandle(nullptr);
        return true;
    }
    if (!SD_CHECK_MSG(m_pHost, m_isNullBuffer != CLNB_Is_A_Null_Buffer, "Non-NULL input for a NULL buffer!"))
    {
        return false;
    }
    cl_int error = CL_SUCCESS;
    cl_mem mem = CLCreate(error, g_CLDispatchTable.CreateBuffer, m_Context, cl_mem_flags(CL_MEM_READ_WRITE),
                          m_Desc.m_nSize, nullptr);
    if (!SD_CHECK_MSG(m_pHost, error == CL_SUCCESS && mem != nullptr, "Could not allocate CL memory"))
    {
        return false;
    }
    SetHandle(mem);
    return true;
}

bool CShaderDebuggerDeviceBufferCL::CreateImageObject(const cl_image_format* pImageFormat)
{
    // The width alone decides whether an image is null.
    if (m_Desc.m_nWidth == 0)
    {
        if (!SD_CHECK_MSG(m_pHost, m_isNullBuffer == CLNB_Is_A_Null_Buffer,
                          "NULL input for a non-NULL image!"))
        {
            return false;
        }
        SetHandle(nullptr);
        return true;
    }
    if (!SD_CHECK_MSG(m_pHost, m_isNullBuffer != CLNB_Is_A_Null_Buffer, "non-NULL input for a NULL image!"))
    {
        return false;
    }
    // The table may lack the format as long as the caller supplies one; the check then guarantees
    // that pFormat is not null where it is used.
    const CLBufferFormatInfo* pFormat = FindBufferFormat(m_Desc.m_Format);
    if (!SD_CHECK_MSG(m_pHost, pFormat != nullptr || pImageFormat != nullptr, "Unsupported CL buffer format"))
    {
        return false;
    }
    const cl_image_format format = pImageFormat != nullptr ? *pImageFormat : pFormat->imageFormat;
    const cl_mem_object_type type = ImageObjectType(m_Desc);
    if (!SD_CHECK_MSG(m_pHost, type != 0, "Unsupported CL buffer type"))
    {
        return false;
    }
    cl_int error = CL_SUCCESS;
    cl_mem mem = nullptr;
    // Arrays and 1-D images exist only from OpenCL 1.2 on, and every later level keeps that entry.
    if (g_CLDispatchTable.OpenCLLoaded() >= OpenCLModule::OpenCL_1_2)
    {
        // Zero initialisation also sets the pitches to 0, which OpenCL demands when no host
        // pointer is given, and the mip level and sample counts.
        cl_image_desc desc{};
        desc.image_type = type;
        desc.image_width = m_Desc.m_nWidth;
        desc.image_height = m_Desc.m_nHeight;
        desc.image_depth = m_Desc.m_nDepth;
        desc.image_array_size = m_Desc.m_nArraySize;
        mem = CLCreate(error, g_CLDispatchTable.CreateImage, m_Context, cl_mem_flags(CL_MEM_READ_WRITE),
                       &format, &desc, nullptr);
    }
    else if (type == CL_MEM_OBJECT_IMAGE2D || type == CL_MEM_OBJECT_IMAGE1D)
    {
        // The older entry points have no 1-D image, so it becomes a 2-D image with a single row.
        const std::size_t nHeight = type == CL_MEM_OBJECT_IMAGE1D ? 1 : m_Desc.m_nHeight;
        mem = CLCreate(error, g_CLDispatchTable.CreateImage2D, m_Context, cl_mem_flags(CL_MEM_READ_WRITE),
                       &format, std::size_t(m_Desc.m_nWidth), nHeight, std::size_t(0), nullptr);
    }
    else if (type == CL_MEM_OBJECT_IMAGE3D)
    {
        mem = CLCreate(error, g_CLDispatchTable.CreateImage3D, m_Context, cl_mem_flags(CL_MEM_READ_WRITE),
                       &format, std::size_t(m_Desc.m_nWidth), std::size_t(m_Desc.m_nHeight),
                       std::size_t(m_Desc.m_nDepth), std::size_t(0), std::size_t(0), nullptr);
    }
    else
    {
        // Just the 1-D and 2-D arrays arrive here; the older entry points cannot create them.
        SD_CHECK_MSG(m_pHost, false, "Unsupported CL buffer type");
        return false;
    }
    if (!SD_CHECK_MSG(m_pHost, error == CL_SUCCESS && mem != nullptr, "Could not allocate CL memory"))
    {
        return false;
    }
    SetHandle(mem);
    return true;
}

// Stores the handle as bytes because clSetKernelArg takes a pointer to the cl_mem and its size. A
// null handle is stored too, so a null object still has a full-sized argument value, unlike an
// object with nothing created.
void CShaderDebuggerDeviceBufferCL::SetHandle(cl_mem mem)
{
    m_Value.assign(sizeof(cl_mem), 0);
    std::memcpy(m_Value.data(), &mem, sizeof(cl_mem));
    m_nSize = m_Value.size();
}

// The inverse of SetHandle. The size test covers an object that was destroyed or not yet created,
// whose m_Value is empty; the type test keeps a BT_Value of pointer size from being read as a
// handle.
cl_mem CShaderDebuggerDeviceBufferCL::GetMemObject() const
{
    cl_mem mem = nullptr;
    if (IsMemoryObjectType(m_Desc.m_Type) && m_Value.size() == sizeof(cl_mem))
    {
        std::memcpy(&mem, m_Value.data(), sizeof(cl_mem));
    }
    return mem;
}

// Releases the memory object if it was created here; a wrapped handle is merely forgotten. m_Desc
// stays as it was.
bool CShaderDebuggerDeviceBufferCL::Destroy()
{
    if (m_bManageMemory)
    {
        SD_CHECK_MSG(m_pHost, m_Value.size() == sizeof(cl_mem), "m_Value.size() == sizeof(cl_mem)");
        cl_mem mem = GetMemObject();
        if (mem != nullptr &&
            !SD_CHECK_MSG(m_pHost, CLCall(g_CLDispatchTable.ReleaseMemObject, mem) == CL_SUCCESS,
                          "Could not release CL memory"))
        {
            // Handle and ownership are kept after a failed release, so a later call can try again.
            return false;
        }
        m_bManageMemory = false;
    }
    m_Value.clear();
    m_nSize = 0;
    // With the nullness forgotten, the next creation from outside derives it from its own
    // description.
    m_isNullBuffer = CLNB_Unknown;
    return true;
}

const void* CShaderDebuggerDeviceBufferCL::GetDeviceBuffer() const
{
    // OpenCL wants a null value together with a nonzero size for a __local argument.
    if (m_Desc.m_Type == BT_LocalBuffer || m_Value.empty())
    {
        return nullptr;
    }
    return m_Value.data();
}

// For a memory object this is the size of the handle, not of the memory behind it; that is
// m_Desc.m_nSize for a buffer.
std::size_t CShaderDebuggerDeviceBufferCL::GetArgumentSize() const
{
    SD_CHECK_MSG(m_pHost, m_Desc.m_Type == BT_LocalBuffer || m_Value.size() == m_nSize,
                 "m_Desc.m_Type == BT_LocalBuffer || m_Value.size() == m_nSize");
    return m_nSize;
}

bool CShaderDebuggerDeviceBufferCL::Clear()
{
    return UpdateData(nullptr, 0);
}

bool CShaderDebuggerDeviceBufferCL::DumpBuffer(const std::string& strFilePath) const
{
    return DumpBufferToNothing(strFilePath);
}

} // namespace NEB_ShaderDebugger
