// The kernel's arguments as device buffers: read from the kernel's record, described in the framework's
// buffer vocabulary, wrapped, copied and bound to the patched kernel.
#include "ShaderDebuggerDeviceCL.h"

#include "CLCall.h"
#include "CLDispatchTable.h"
#include "CLImageFormats.h"
#include "ShaderDebuggerDeviceBufferCL.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"

#include <cstring>
#include <new>

namespace NEB_ShaderDebugger
{

using namespace ShaderUtils;

namespace
{

// Image object types and the description they give.
struct ImageTypeInfo
{
    cl_mem_object_type memType;
    BufferType type;
    bool bFixedHeight; // a 1-D image has height 1
    bool bArray;
};
constexpr ImageTypeInfo s_ImageTypes[] = {
    {CL_MEM_OBJECT_IMAGE2D, BT_Texture_2D, false, false},
    {CL_MEM_OBJECT_IMAGE2D_ARRAY, BT_Texture_2D, false, true},
    {CL_MEM_OBJECT_IMAGE3D, BT_Texture_3D, false, false},
    {CL_MEM_OBJECT_IMAGE1D, BT_Texture_1D, true, false},
    {CL_MEM_OBJECT_IMAGE1D_ARRAY, BT_Texture_1D, true, true},
};

const ImageTypeInfo* FindImageType(cl_mem_object_type memType)
{
    for (const ImageTypeInfo& info : s_ImageTypes)
    {
        if (info.memType == memType)
        {
            return &info;
        }
    }
    return nullptr;
}

cl_mem HandleOf(const std::vector<std::uint8_t>& value)
{
    cl_mem mem = nullptr;
    if (value.size() == sizeof(cl_mem))
    {
        std::memcpy(&mem, value.data(), sizeof(cl_mem));
    }
    return mem;
}

// The number of arguments of a kernel; false when the runtime cannot tell it.
bool ArgumentCountOf(cl_kernel kernel, cl_uint& nArgs)
{
    nArgs = 0;
    return CLCall(g_CLDispatchTable.GetKernelInfo, kernel, CL_KERNEL_NUM_ARGS, sizeof(nArgs), &nArgs,
                  nullptr) == CL_SUCCESS;
}

template <class T>
bool ImageInfo(cl_mem mem, cl_image_info param, T& value)
{
    return CLCall(g_CLDispatchTable.GetImageInfo, mem, param, sizeof(T), &value, nullptr) == CL_SUCCESS;
}

} // namespace

bool CShaderDebuggerDeviceCL::GetArgumentValueAndTypeFromOriginalKernel(unsigned int nArgIndex,
                                                                        std::vector<std::uint8_t>* pValue,
                                                                        std::size_t* pSize, BufferType* pType,
                                                                        bool* pIsNullBuffer)
{
    RecordedArgument arg;
    if (!ReadRecordedArgument(nArgIndex, arg) || !ClassifyArgument(arg))
    {
        if (pType != nullptr && arg.type == BT_Unknown && !arg.strKind.empty())
        {
            *pType = BT_Unknown;
        }
        return false;
    }
    if (pValue != nullptr)
    {
        *pValue = std::move(arg.value);
    }
    if (pSize != nullptr)
    {
        *pSize = arg.nSize;
    }
    if (pType != nullptr)
    {
        *pType = arg.type;
    }
    if (pIsNullBuffer != nullptr)
    {
        *pIsNullBuffer = arg.bIsNull;
    }
    return true;
}

bool CShaderDebuggerDeviceCL::HasArgument(cl_kernel kernel, unsigned int nArgIndex)
{
    cl_uint nArgs = 0;
    if (!SD_CHECK_MSG(m_pHost, ArgumentCountOf(kernel, nArgs), "Error: clGetKernelInfo() failed.\n"))
    {
        return false;
    }
    return nArgIndex < nArgs;
}

bool CShaderDebuggerDeviceCL::ReadRecordedArgument(unsigned int nArgIndex, RecordedArgument& arg)
{
    if (!SD_CHECK_MSG(m_pHost, m_OriginalKernel != nullptr, "m_OriginalKernel"))
    {
        return false;
    }
    if (!HasArgument(m_OriginalKernel, nArgIndex))
    {
        return false;
    }
    const void* pArgValue = nullptr;
    if (!SD_CHECK_MSG(m_pHost,
                      m_bHasKernelRecord &&
                          NEB_KernelArgs::GetKernelArg(m_KernelRecord, nArgIndex, &pArgValue, &arg.nSize) ==
                              CL_SUCCESS,
                      "Error: clGetKernelArg() failed.\n"))
    {
        return false;
    }
    std::size_t nKindSize = 0;
    const bool bSized = NEB_KernelArgs::GetKernelArgInfo(m_KernelRecord, nArgIndex, KERNEL_ARG_INFO_KIND, 0,
                                                         nullptr, &nKindSize) == CL_SUCCESS &&
                        nKindSize != 0;
    std::string strKind(bSized ? nKindSize : 0, '\0');
    if (!SD_CHECK_MSG(m_pHost,
                      bSized &&
                          NEB_KernelArgs::GetKernelArgInfo(m_KernelRecord, nArgIndex, KERNEL_ARG_INFO_KIND,
                                                           nKindSize, strKind.data(), nullptr) == CL_SUCCESS,
                      "Error: clGetKernelArgInfo() failed.\n"))
    {
        return false;
    }
    arg.strKind = strKind.substr(0, nKindSize - 1);
    arg.bHasValue = pArgValue != nullptr;
    if (arg.bHasValue)
    {
        const auto* pBytes = static_cast<const std::uint8_t*>(pArgValue);
        arg.value.assign(pBytes, pBytes + arg.nSize);
    }
    return true;
}

bool CShaderDebuggerDeviceCL::ClassifyArgument(RecordedArgument& arg)
{
    if (arg.strKind == "localpointer")
    {
        arg.type = BT_LocalBuffer;
        return SD_CHECK_MSG(m_pHost, !arg.bHasValue, "arg_value == NULL");
    }
    if (arg.strKind == "value")
    {
        arg.type = BT_Value;
        return true;
    }
    if (arg.strKind != "globalpointer" && arg.strKind != "counter" && arg.strKind != "image")
    {
        SD_CHECK_MSG(m_pHost, false, "Error: clGetKernelArgInfo() returned an unknown argument type.\n");
        arg.type = BT_Unknown;
        return false;
    }
    if (!SD_CHECK_MSG(m_pHost, arg.nSize == sizeof(cl_mem), "arg_size == sizeof(cl_mem)"))
    {
        return false;
    }
    // A null value pointer is how OpenCL sets a null memory object.
    if (!arg.bHasValue)
    {
        arg.value.assign(sizeof(cl_mem), 0);
    }
    const cl_mem mem = HandleOf(arg.value);
    arg.bIsNull = mem == nullptr;
    arg.type = BT_Buffer;
    if (arg.strKind != "image")
    {
        return true;
    }
    // A null image has no type of its own to read.
    arg.type = BT_Texture_2D;
    if (arg.bIsNull)
    {
        return true;
    }
    cl_mem_object_type memType = 0;
    if (!SD_CHECK_MSG(m_pHost,
                      CLCall(g_CLDispatchTable.GetMemObjectInfo, mem, CL_MEM_TYPE, sizeof(memType), &memType,
                             nullptr) == CL_SUCCESS,
                      "Error: clGetMemObjectInfo() failed.\n"))
    {
        return false;
    }
    const ImageTypeInfo* pImageType = FindImageType(memType);
    if (!SD_CHECK_MSG(m_pHost, pImageType != nullptr, "Error: unknown image type.\n"))
    {
        return false;
    }
    arg.type = pImageType->type;
    return true;
}

bool CShaderDebuggerDeviceCL::GetDeviceBufferDesc(ShaderUtils::ShaderType shaderType, int nDeviceBufferIndex,
                                                  ShaderUtils::BufferDesc& bufferDesc)
{
    bufferDesc = BufferDesc();
    bufferDesc.m_ShaderType = shaderType;
    bufferDesc.m_nArraySize = 1;
    if (nDeviceBufferIndex < 0)
    {
        // The result buffers hold one element per work-item; the engine chooses their format.
        bufferDesc.m_Type = BT_Buffer;
        if (m_pHost != nullptr)
        {
            bufferDesc.m_nWidth = m_pHost->GetBufferWidth();
            bufferDesc.m_nHeight = m_pHost->GetBufferHeight();
            bufferDesc.m_nDepth = m_pHost->GetBufferDepth();
        }
        return true;
    }
    std::vector<std::uint8_t> value;
    std::size_t nSize = 0;
    BufferType type = BT_Unknown;
    bool bIsNull = false;
    if (!GetArgumentValueAndTypeFromOriginalKernel(static_cast<unsigned int>(nDeviceBufferIndex), &value,
                                                   &nSize, &type, &bIsNull))
    {
        return false;
    }
    switch (type)
    {
    case BT_Value:
        bufferDesc.m_Type = BT_Value;
        bufferDesc.m_nSize = value.size();
        return true;
    case BT_LocalBuffer:
        bufferDesc.m_Type = BT_LocalBuffer;
        bufferDesc.m_nSize = nSize;
        return true;
    default:
        break;
    }
    if (bIsNull)
    {
        bufferDesc.m_Type = type;
        bufferDesc.m_Format = BF_RAW;
        return true;
    }
    return DescribeMemoryObject(HandleOf(value), bufferDesc);
}

bool CShaderDebuggerDeviceCL::DescribeMemoryObject(cl_mem mem, ShaderUtils::BufferDesc& desc)
{
    cl_mem_object_type memType = 0;
    if (!SD_CHECK_MSG(m_pHost,
                      CLCall(g_CLDispatchTable.GetMemObjectInfo, mem, CL_MEM_TYPE, sizeof(memType), &memType,
                             nullptr) == CL_SUCCESS,
                      "Error: clGetMemObjectInfo() failed.\n"))
    {
        return false;
    }
    if (memType == CL_MEM_OBJECT_BUFFER)
    {
        std::size_t nSize = 0;
        if (!SD_CHECK_MSG(m_pHost,
                          CLCall(g_CLDispatchTable.GetMemObjectInfo, mem, CL_MEM_SIZE, sizeof(nSize), &nSize,
                                 nullptr) == CL_SUCCESS,
                          "Error: clGetMemObjectInfo() failed.\n"))
        {
            return false;
        }
        desc.m_Type = BT_Buffer;
        desc.m_Format = BF_RAW;
        desc.m_nSize = nSize;
        desc.m_nDepth = 1;
        return true;
    }
    if (memType == CL_MEM_OBJECT_PIPE)
    {
        SD_CHECK_MSG(m_pHost, false, "Pipe Objects are not supported.\n");
        return false;
    }
    const ImageTypeInfo* pImageType = FindImageType(memType);
    if (pImageType != nullptr)
    {
        desc.m_Type = pImageType->type;
        desc.m_nDepth = 1;
        desc.m_nHeight = pImageType->bFixedHeight ? 1 : 0;
    }
    else
    {
        SD_CHECK_MSG(m_pHost, false, "Error: unsupported image format.\n");
        desc.m_Type = BT_Unknown;
    }
    cl_image_format format{};
    std::size_t nWidth = 0;
    if (!SD_CHECK_MSG(m_pHost, ImageInfo(mem, CL_IMAGE_FORMAT, format), "Error: clGetImageInfo() failed.\n"))
    {
        return false;
    }
    desc.m_Format = ImgFormatToBufferFormat(format);
    if (!SD_CHECK_MSG(m_pHost, desc.m_Format != BF_Unknown, "Error: Image format unknown"))
    {
        return false;
    }
    if (!SD_CHECK_MSG(m_pHost, ImageInfo(mem, CL_IMAGE_WIDTH, nWidth), "Error: clGetImageInfo() failed.\n"))
    {
        return false;
    }
    desc.m_nWidth = static_cast<std::uint32_t>(nWidth);
    if (desc.m_Type == BT_Texture_2D || desc.m_Type == BT_Texture_3D)
    {
        std::size_t nHeight = 0, nPitch = 0;
        if (!SD_CHECK_MSG(m_pHost,
                          ImageInfo(mem, CL_IMAGE_HEIGHT, nHeight) &&
                              ImageInfo(mem, CL_IMAGE_ROW_PITCH, nPitch),
                          "Error: clGetImageInfo() failed.\n"))
        {
            return false;
        }
        desc.m_nHeight = static_cast<std::uint32_t>(nHeight);
        desc.m_nPitch = nPitch;
    }
    if (desc.m_Type == BT_Texture_3D)
    {
        std::size_t nDepth = 0;
        if (!SD_CHECK_MSG(m_pHost, ImageInfo(mem, CL_IMAGE_DEPTH, nDepth),
                          "Error: clGetImageInfo() failed.\n"))
        {
            return false;
        }
        desc.m_nDepth = static_cast<std::uint32_t>(nDepth);
    }
    if (pImageType != nullptr && pImageType->bArray)
    {
        std::size_t nArraySize = 0;
        if (!SD_CHECK_MSG(m_pHost, ImageInfo(mem, CL_IMAGE_ARRAY_SIZE, nArraySize),
                          "Error: clGetImageInfo() failed.\n"))
        {
            return false;
        }
        desc.m_nArraySize = static_cast<std::uint32_t>(nArraySize);
    }
    if (pImageType != nullptr)
    {
        m_DescribedImages.push_back({desc, format});
    }
    return true;
}

CShaderDebuggerDeviceBuffer*
CShaderDebuggerDeviceCL::CreateDeviceBuffer(const ShaderUtils::BufferDesc& bufferDesc)
{
    if (!SD_CHECK_MSG(m_pHost, m_Context != nullptr, "m_Context"))
    {
        return nullptr;
    }
    auto* pBuffer = new (std::nothrow) CShaderDebuggerDeviceBufferCL(m_pHost, m_Device, m_Context, m_Queue);
    if (pBuffer == nullptr)
    {
        return nullptr;
    }
    const cl_image_format* pFormat = nullptr;
    for (auto it = m_DescribedImages.rbegin(); it != m_DescribedImages.rend() && pFormat == nullptr; ++it)
    {
        if (it->desc == bufferDesc)
        {
            pFormat = &it->format;
        }
    }
    const bool bCreated = pFormat != nullptr ? pBuffer->CreateWithImageFormat(bufferDesc, *pFormat)
                                             : pBuffer->Create(bufferDesc);
    if (!bCreated)
    {
        delete pBuffer;
        return nullptr;
    }
    return pBuffer;
}

unsigned int CShaderDebuggerDeviceCL::GetNumDeviceBuffers(ShaderUtils::ShaderType) const
{
    if (!SD_CHECK_MSG(m_pHost, m_OriginalKernel != nullptr, "m_OriginalKernel"))
    {
        return 0;
    }
    cl_uint nArgs = 0;
    return ArgumentCountOf(m_OriginalKernel, nArgs) ? nArgs : 0;
}

CShaderDebuggerDeviceBuffer* CShaderDebuggerDeviceCL::GetDeviceBuffer(ShaderUtils::ShaderType, std::string)
{
    SD_CHECK_MSG(m_pHost, false, "not implemented");
    return nullptr;
}

CShaderDebuggerDeviceBuffer* CShaderDebuggerDeviceCL::GetDeviceBuffer(ShaderUtils::ShaderType shaderType,
                                                                      unsigned int nDeviceBufferIndex)
{
    std::vector<std::uint8_t> value;
    std::size_t nSize = 0;
    BufferType type = BT_Unknown;
    bool bIsNull = false;
    if (!SD_CHECK_MSG(
            m_pHost,
            GetArgumentValueAndTypeFromOriginalKernel(nDeviceBufferIndex, &value, &nSize, &type, &bIsNull),
            "CShaderDebuggerDeviceCL: GetArgumentValueAndTypeFromOriginalKernel() failed."))
    {
        return nullptr;
    }
    BufferDesc desc;
    if (!SD_CHECK_MSG(m_pHost, GetDeviceBufferDesc(shaderType, static_cast<int>(nDeviceBufferIndex), desc),
                      "CShaderDebuggerDeviceCL: GetDeviceBufferDesc() failed."))
    {
        return nullptr;
    }
    // A memory object's wrapper passes the handle, whatever size the record gave.
    const std::size_t nArgumentSize = type == BT_LocalBuffer ? nSize : value.size();
    return new (std::nothrow) CShaderDebuggerDeviceBufferCL(m_pHost, m_Device, m_Context, m_Queue, value,
                                                            nArgumentSize, bIsNull, desc);
}

bool CShaderDebuggerDeviceCL::SetDeviceBuffer(ShaderUtils::ShaderType, std::string,
                                              CShaderDebuggerDeviceBuffer*)
{
    SD_CHECK_MSG(m_pHost, false, "not implemented");
    return false;
}

bool CShaderDebuggerDeviceCL::SetDeviceBuffer(ShaderUtils::ShaderType, unsigned int nDeviceBufferIndex,
                                              CShaderDebuggerDeviceBuffer* pDeviceBuffer)
{
    if (!SD_CHECK_MSG(m_pHost, pDeviceBuffer != nullptr, "pDeviceBuffer") ||
        !SD_CHECK_MSG(m_pHost, m_PatchedKernel != nullptr, "m_PatchedKernel"))
    {
        return false;
    }
    const auto* pBuffer = dynamic_cast<const CShaderDebuggerDeviceBufferCL*>(pDeviceBuffer);
    if (pBuffer == nullptr)
    {
        return false;
    }
    // The patched kernel's count includes the debugger's own arguments after the kernel's.
    if (!HasArgument(m_PatchedKernel, nDeviceBufferIndex))
    {
        return false;
    }
    return SD_CHECK_MSG(m_pHost,
                        CLCall(g_CLDispatchTable.SetKernelArg, m_PatchedKernel, cl_uint(nDeviceBufferIndex),
                               pBuffer->GetArgumentSize(), pBuffer->GetDeviceBuffer()) == CL_SUCCESS,
                        "Error: clSetKernelArg() failed.\n");
}

} // namespace NEB_ShaderDebugger
