#include "Memory.h"

#include <cstring>

using namespace StandIn::CL;

namespace
{

constexpr size_t g_MaxImageSide = 8192;
constexpr size_t g_Max3DSide = 2048;
constexpr size_t g_RowAlignment = 64;
// As much as one buffer may take (CL_DEVICE_MAX_MEM_ALLOC_SIZE).
constexpr size_t g_MaxImageBytes = (1ull << 30) / 4;

// Rows are padded beyond their texels, so that a reader who assumes tightly packed rows reads wrong data
// at once instead of by luck.
size_t PaddedRowPitch(size_t nRowBytes)
{
    return (nRowBytes + g_RowAlignment - 1) / g_RowAlignment * g_RowAlignment + g_RowAlignment;
}

cl_int CheckDescription(const cl_image_desc& desc, size_t nElementSize, const void* pHostPtr,
                        ImageLayout& layout)
{
    layout.type = desc.image_type;
    layout.nElementSize = nElementSize;
    layout.width = desc.image_width;
    layout.height = 1;
    layout.depth = 1;
    layout.arraySize = 1;
    switch (desc.image_type)
    {
    case CL_MEM_OBJECT_IMAGE1D:
        break;
    case CL_MEM_OBJECT_IMAGE1D_ARRAY:
        layout.arraySize = desc.image_array_size;
        break;
    case CL_MEM_OBJECT_IMAGE2D:
        layout.height = desc.image_height;
        break;
    case CL_MEM_OBJECT_IMAGE2D_ARRAY:
        layout.height = desc.image_height;
        layout.arraySize = desc.image_array_size;
        break;
    case CL_MEM_OBJECT_IMAGE3D:
        layout.height = desc.image_height;
        layout.depth = desc.image_depth;
        break;
    default:
        return CL_INVALID_IMAGE_DESCRIPTOR;
    }
    size_t nSideLimit = desc.image_type == CL_MEM_OBJECT_IMAGE3D ? g_Max3DSide : g_MaxImageSide;
    if (layout.width == 0 || layout.height == 0 || layout.depth == 0 || layout.arraySize == 0 ||
        layout.width > nSideLimit || layout.height > nSideLimit || layout.depth > nSideLimit ||
        layout.arraySize > 2048)
    {
        return CL_INVALID_IMAGE_SIZE;
    }
    if (desc.num_mip_levels != 0 || desc.num_samples != 0 || desc.buffer != nullptr)
    {
        return CL_INVALID_IMAGE_DESCRIPTOR;
    }
    size_t nRowBytes = layout.width * nElementSize;
    bool bHasRows = desc.image_type != CL_MEM_OBJECT_IMAGE1D;
    if (pHostPtr == nullptr && (desc.image_row_pitch != 0 || desc.image_slice_pitch != 0))
    {
        return CL_INVALID_IMAGE_DESCRIPTOR;
    }
    if (desc.image_row_pitch != 0 &&
        (desc.image_row_pitch < nRowBytes || desc.image_row_pitch % nElementSize != 0))
    {
        return CL_INVALID_IMAGE_DESCRIPTOR;
    }
    layout.rowPitch = bHasRows ? PaddedRowPitch(nRowBytes) : nRowBytes;
    layout.slicePitch = layout.rowPitch * layout.Rows();
    if (layout.slicePitch * layout.Slices() > g_MaxImageBytes)
    {
        return CL_INVALID_IMAGE_SIZE;
    }
    return CL_SUCCESS;
}

// The host's layout of the bytes at the host pointer: its pitches, or tightly packed rows and slices.
ImageLayout HostLayout(const cl_image_desc& desc, const ImageLayout& device)
{
    ImageLayout host = device;
    host.rowPitch = desc.image_row_pitch != 0 ? desc.image_row_pitch : device.width * device.nElementSize;
    host.slicePitch = desc.image_slice_pitch != 0 ? desc.image_slice_pitch : host.rowPitch * device.Rows();
    return host;
}

void CopyRows(const std::uint8_t* pSource, const ImageLayout& source, std::uint8_t* pDest,
              const ImageLayout& dest)
{
    size_t nRowBytes = source.width * source.nElementSize;
    for (size_t slice = 0; slice < source.Slices(); ++slice)
    {
        for (size_t row = 0; row < source.Rows(); ++row)
        {
            std::memcpy(pDest + slice * dest.slicePitch + row * dest.rowPitch,
                        pSource + slice * source.slicePitch + row * source.rowPitch, nRowBytes);
        }
    }
}

cl_mem CreateImage(cl_context context, cl_mem_flags flags, const cl_image_format* pFormat,
                   const cl_image_desc* pDesc, void* pHostPtr, cl_int& error)
{
    auto pContext = Registry::Find<Context>(context);
    if (pContext == nullptr)
    {
        error = CL_INVALID_CONTEXT;
        return nullptr;
    }
    if ((error = CheckMemFlags(flags, pHostPtr)) != CL_SUCCESS)
    {
        return nullptr;
    }
    if (pFormat == nullptr)
    {
        error = CL_INVALID_IMAGE_FORMAT_DESCRIPTOR;
        return nullptr;
    }
    size_t nElementSize = TexelSize(*pFormat);
    if (nElementSize == 0)
    {
        error = CL_IMAGE_FORMAT_NOT_SUPPORTED;
        return nullptr;
    }
    if (pDesc == nullptr)
    {
        error = CL_INVALID_IMAGE_DESCRIPTOR;
        return nullptr;
    }
    ImageLayout layout;
    layout.format = *pFormat;
    if ((error = CheckDescription(*pDesc, nElementSize, pHostPtr, layout)) != CL_SUCCESS)
    {
        return nullptr;
    }
    if (flags == 0)
    {
        flags = CL_MEM_READ_WRITE;
    }
    std::shared_ptr<Storage> pStorage;
    if ((flags & CL_MEM_USE_HOST_PTR) != 0)
    {
        layout = HostLayout(*pDesc, layout);
        pStorage = std::make_shared<Storage>(pHostPtr, layout.slicePitch * layout.Slices());
    }
    else
    {
        pStorage = std::make_shared<Storage>(layout.slicePitch * layout.Slices());
        if ((flags & CL_MEM_COPY_HOST_PTR) != 0)
        {
            CopyRows(static_cast<const std::uint8_t*>(pHostPtr), HostLayout(*pDesc, layout),
                     pStorage->Bytes(), layout);
        }
    }
    void* pKeptHost = (flags & CL_MEM_USE_HOST_PTR) != 0 ? pHostPtr : nullptr;
    return Registry::Publish(std::make_shared<Mem>(pContext, flags, pStorage, layout, pKeptHost));
}

} // namespace

extern "C"
{

    CL_API_ENTRY cl_mem CL_API_CALL clCreateImage(cl_context context, cl_mem_flags flags,
                                                  const cl_image_format* image_format,
                                                  const cl_image_desc* image_desc, void* host_ptr,
                                                  cl_int* errcode_ret)
    {
        return RunCreate<cl_mem>(
            "clCreateImage", errcode_ret,
            [&](cl_int& error)
            { return CreateImage(context, flags, image_format, image_desc, host_ptr, error); });
    }

    CL_API_ENTRY cl_mem CL_API_CALL clCreateImage2D(cl_context context, cl_mem_flags flags,
                                                    const cl_image_format* image_format, size_t image_width,
                                                    size_t image_height, size_t image_row_pitch,
                                                    void* host_ptr, cl_int* errcode_ret)
    {
        return RunCreate<cl_mem>("clCreateImage2D", errcode_ret,
                                 [&](cl_int& error)
                                 {
                                     cl_image_desc desc{};
                                     desc.image_type = CL_MEM_OBJECT_IMAGE2D;
                                     desc.image_width = image_width;
                                     desc.image_height = image_height;
                                     desc.image_row_pitch = image_row_pitch;
                                     return CreateImage(context, flags, image_format, &desc, host_ptr, error);
                                 });
    }

    CL_API_ENTRY cl_mem CL_API_CALL clCreateImage3D(cl_context context, cl_mem_flags flags,
                                                    const cl_image_format* image_format, size_t image_width,
                                                    size_t image_height, size_t image_depth,
                                                    size_t image_row_pitch, size_t image_slice_pitch,
                                                    void* host_ptr, cl_int* errcode_ret)
    {
        return RunCreate<cl_mem>("clCreateImage3D", errcode_ret,
                                 [&](cl_int& error) -> cl_mem
                                 {
                                     if (image_depth < 2)
                                     {
                                         error = CL_INVALID_IMAGE_SIZE;
                                         return nullptr;
                                     }
                                     cl_image_desc desc{};
                                     desc.image_type = CL_MEM_OBJECT_IMAGE3D;
                                     desc.image_width = image_width;
                                     desc.image_height = image_height;
                                     desc.image_depth = image_depth;
                                     desc.image_row_pitch = image_row_pitch;
                                     desc.image_slice_pitch = image_slice_pitch;
                                     return CreateImage(context, flags, image_format, &desc, host_ptr, error);
                                 });
    }

    CL_API_ENTRY cl_int CL_API_CALL clGetImageInfo(cl_mem image, cl_image_info param_name,
                                                   size_t param_value_size, void* param_value,
                                                   size_t* param_value_size_ret)
    {
        return RunEntry("clGetImageInfo",
                        [&]
                        {
                            auto pMem = Registry::Find<Mem>(image);
                            if (pMem == nullptr || !pMem->IsImage())
                            {
                                return CL_INVALID_MEM_OBJECT;
                            }
                            return pMem->AnswerImage(
                                param_name, InfoAnswer(param_value_size, param_value, param_value_size_ret));
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clGetSupportedImageFormats(cl_context context, cl_mem_flags flags,
                                                               cl_mem_object_type image_type,
                                                               cl_uint num_entries,
                                                               cl_image_format* image_formats,
                                                               cl_uint* num_image_formats)
    {
        return RunEntry(
            "clGetSupportedImageFormats",
            [&]
            {
                if (Registry::Find<Context>(context) == nullptr)
                {
                    return CL_INVALID_CONTEXT;
                }
                bool bKnownType =
                    image_type == CL_MEM_OBJECT_IMAGE1D || image_type == CL_MEM_OBJECT_IMAGE1D_ARRAY ||
                    image_type == CL_MEM_OBJECT_IMAGE2D || image_type == CL_MEM_OBJECT_IMAGE2D_ARRAY ||
                    image_type == CL_MEM_OBJECT_IMAGE3D;
                if (!bKnownType ||
                    CheckMemFlags(flags & ~(CL_MEM_USE_HOST_PTR | CL_MEM_COPY_HOST_PTR), nullptr) !=
                        CL_SUCCESS ||
                    (num_entries == 0 && image_formats != nullptr))
                {
                    return CL_INVALID_VALUE;
                }
                const auto& formats = SupportedImageFormats();
                for (cl_uint i = 0; image_formats != nullptr && i < num_entries && i < formats.size(); ++i)
                {
                    image_formats[i] = formats[i];
                }
                if (num_image_formats != nullptr)
                {
                    *num_image_formats = static_cast<cl_uint>(formats.size());
                }
                return CL_SUCCESS;
            });
    }

} // extern "C"
