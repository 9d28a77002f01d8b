#include "Command.h"

#include <array>
#include <cstring>

using namespace StandIn::CL;

namespace
{

using Extent = std::array<size_t, 3>;

Extent ToExtent(const size_t* p)
{
    return {p[0], p[1], p[2]};
}

// The region must lie inside the image, and name one row for a 1D image and one slice for a 2D one.
bool RegionFits(const ImageLayout& layout, const size_t* pOrigin, const size_t* pRegion)
{
    if (pOrigin == nullptr || pRegion == nullptr || pRegion[0] == 0 || pRegion[1] == 0 || pRegion[2] == 0)
    {
        return false;
    }
    size_t limits[3] = {layout.width, layout.Rows(), layout.Slices()};
    for (int i = 0; i < 3; ++i)
    {
        if (pOrigin[i] > limits[i] || pRegion[i] > limits[i] - pOrigin[i])
        {
            return false;
        }
    }
    return true;
}

// Copies a region of texels between two layouts (an image and host memory, two images, a mapping block).
void CopyTexels(const std::uint8_t* pSource, size_t sourceRowPitch, size_t sourceSlicePitch,
                std::uint8_t* pDest, size_t destRowPitch, size_t destSlicePitch, size_t nRowBytes,
                const Extent& region)
{
    for (size_t z = 0; z < region[2]; ++z)
    {
        for (size_t y = 0; y < region[1]; ++y)
        {
            std::memmove(pDest + z * destSlicePitch + y * destRowPitch,
                         pSource + z * sourceSlicePitch + y * sourceRowPitch, nRowBytes);
        }
    }
}

cl_int ReadWriteImage(const char* pEntry, bool bRead, cl_command_queue command_queue, cl_mem image,
                      cl_bool blocking, const size_t* origin, const size_t* region, size_t row_pitch,
                      size_t slice_pitch, void* ptr, cl_uint num_events, const cl_event* wait_list,
                      cl_event* event)
{
    return RunEntry(pEntry,
                    [&]
                    {
                        CommandSetup setup;
                        cl_int error = setup.Prepare(command_queue, num_events, wait_list);
                        if (error != CL_SUCCESS)
                        {
                            return error;
                        }
                        auto pMem = setup.FindMem(image, error);
                        if (pMem == nullptr)
                        {
                            return error;
                        }
                        if (!pMem->IsImage())
                        {
                            return CL_INVALID_MEM_OBJECT;
                        }
                        const ImageLayout& layout = pMem->Layout();
                        if (ptr == nullptr || !RegionFits(layout, origin, region))
                        {
                            return CL_INVALID_VALUE;
                        }
                        size_t nRowBytes = region[0] * layout.nElementSize;
                        size_t hostRow = row_pitch != 0 ? row_pitch : nRowBytes;
                        size_t hostSlice = slice_pitch != 0 ? slice_pitch : hostRow * region[1];
                        if (hostRow < nRowBytes || hostSlice < hostRow * region[1])
                        {
                            return CL_INVALID_VALUE;
                        }
                        if (bRead ? !pMem->HostMayRead() : !pMem->HostMayWrite())
                        {
                            return CL_INVALID_OPERATION;
                        }
                        auto* pHost = static_cast<std::uint8_t*>(ptr);
                        size_t nOffset = layout.Offset(origin);
                        Extent extent = ToExtent(region);
                        return setup.Submit(
                            bRead ? CL_COMMAND_READ_IMAGE : CL_COMMAND_WRITE_IMAGE,
                            [=]
                            {
                                std::uint8_t* pImage = pMem->Bytes() + nOffset;
                                if (bRead)
                                {
                                    CopyTexels(pImage, layout.rowPitch, layout.slicePitch, pHost, hostRow,
                                               hostSlice, nRowBytes, extent);
                                }
                                else
                                {
                                    CopyTexels(pHost, hostRow, hostSlice, pImage, layout.rowPitch,
                                               layout.slicePitch, nRowBytes, extent);
                                }
                                return CL_SUCCESS;
                            },
                            blocking == CL_TRUE, event);
                    });
}

bool SameFormat(const cl_image_format& a, const cl_image_format& b)
{
    return a.image_channel_order == b.image_channel_order &&
           a.image_channel_data_type == b.image_channel_data_type;
}

} // namespace

extern "C"
{

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueReadImage(cl_command_queue command_queue, cl_mem image,
                                                       cl_bool blocking_read, const size_t* origin,
                                                       const size_t* region, size_t row_pitch,
                                                       size_t slice_pitch, void* ptr,
                                                       cl_uint num_events_in_wait_list,
                                                       const cl_event* event_wait_list, cl_event* event)
    {
        return ReadWriteImage("clEnqueueReadImage", true, command_queue, image, blocking_read, origin, region,
                              row_pitch, slice_pitch, ptr, num_events_in_wait_list, event_wait_list, event);
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueWriteImage(cl_command_queue command_queue, cl_mem image,
                                                        cl_bool blocking_write, const size_t* origin,
                                                        const size_t* region, size_t input_row_pitch,
                                                        size_t input_slice_pitch, const void* ptr,
                                                        cl_uint num_events_in_wait_list,
                                                        const cl_event* event_wait_list, cl_event* event)
    {
        return ReadWriteImage("clEnqueueWriteImage", false, command_queue, image, blocking_write, origin,
                              region, input_row_pitch, input_slice_pitch, const_cast<void*>(ptr),
                              num_events_in_wait_list, event_wait_list, event);
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueCopyImage(cl_command_queue command_queue, cl_mem src_image,
                                                       cl_mem dst_image, const size_t* src_origin,
                                                       const size_t* dst_origin, const size_t* region,
                                                       cl_uint num_events_in_wait_list,
                                                       const cl_event* event_wait_list, cl_event* event)
    {
        return RunEntry("clEnqueueCopyImage",
                        [&]
                        {
                            CommandSetup setup;
                            cl_int error =
                                setup.Prepare(command_queue, num_events_in_wait_list, event_wait_list);
                            if (error != CL_SUCCESS)
                            {
                                return error;
                            }
                            auto pSource = setup.FindMem(src_image, error);
                            auto pDest = pSource ? setup.FindMem(dst_image, error) : nullptr;
                            if (pDest == nullptr)
                            {
                                return error;
                            }
                            if (!pSource->IsImage() || !pDest->IsImage())
                            {
                                return CL_INVALID_MEM_OBJECT;
                            }
                            if (!SameFormat(pSource->Layout().format, pDest->Layout().format))
                            {
                                return CL_IMAGE_FORMAT_MISMATCH;
                            }
                            if (!RegionFits(pSource->Layout(), src_origin, region) ||
                                !RegionFits(pDest->Layout(), dst_origin, region))
                            {
                                return CL_INVALID_VALUE;
                            }
                            ImageLayout source = pSource->Layout();
                            ImageLayout dest = pDest->Layout();
                            size_t nSourceOffset = source.Offset(src_origin);
                            size_t nDestOffset = dest.Offset(dst_origin);
                            Extent extent = ToExtent(region);
                            return setup.Submit(
                                CL_COMMAND_COPY_IMAGE,
                                [=]
                                {
                                    CopyTexels(pSource->Bytes() + nSourceOffset, source.rowPitch,
                                               source.slicePitch, pDest->Bytes() + nDestOffset, dest.rowPitch,
                                               dest.slicePitch, extent[0] * source.nElementSize, extent);
                                    return CL_SUCCESS;
                                },
                                false, event);
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueFillImage(cl_command_queue command_queue, cl_mem image,
                                                       const void* fill_color, const size_t* origin,
                                                       const size_t* region, cl_uint num_events_in_wait_list,
                                                       const cl_event* event_wait_list, cl_event* event)
    {
        return RunEntry(
            "clEnqueueFillImage",
            [&]
            {
                CommandSetup setup;
                cl_int error = setup.Prepare(command_queue, num_events_in_wait_list, event_wait_list);
                if (error != CL_SUCCESS)
                {
                    return error;
                }
                auto pMem = setup.FindMem(image, error);
                if (pMem == nullptr)
                {
                    return error;
                }
                if (!pMem->IsImage())
                {
                    return CL_INVALID_MEM_OBJECT;
                }
                const ImageLayout& layout = pMem->Layout();
                if (fill_color == nullptr || !RegionFits(layout, origin, region))
                {
                    return CL_INVALID_VALUE;
                }
                std::vector<std::uint8_t> texel(layout.nElementSize);
                EncodeFillColor(layout.format, fill_color, texel.data());
                size_t nOffset = layout.Offset(origin);
                Extent extent = ToExtent(region);
                return setup.Submit(
                    CL_COMMAND_FILL_IMAGE,
                    [=]
                    {
                        for (size_t z = 0; z < extent[2]; ++z)
                        {
                            for (size_t y = 0; y < extent[1]; ++y)
                            {
                                std::uint8_t* pRow =
                                    pMem->Bytes() + nOffset + z * layout.slicePitch + y * layout.rowPitch;
                                for (size_t x = 0; x < extent[0]; ++x)
                                {
                                    std::memcpy(pRow + x * texel.size(), texel.data(), texel.size());
                                }
                            }
                        }
                        return CL_SUCCESS;
                    },
                    false, event);
            });
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueCopyImageToBuffer(
        cl_command_queue command_queue, cl_mem src_image, cl_mem dst_buffer, const size_t* src_origin,
        const size_t* region, size_t dst_offset, cl_uint num_events_in_wait_list,
        const cl_event* event_wait_list, cl_event* event)
    {
        return RunEntry("clEnqueueCopyImageToBuffer",
                        [&]
                        {
                            CommandSetup setup;
                            cl_int error =
                                setup.Prepare(command_queue, num_events_in_wait_list, event_wait_list);
                            if (error != CL_SUCCESS)
                            {
                                return error;
                            }
                            auto pImage = setup.FindMem(src_image, error);
                            auto pBuffer = pImage ? setup.FindMem(dst_buffer, error) : nullptr;
                            if (pBuffer == nullptr)
                            {
                                return error;
                            }
                            if (!pImage->IsImage() || pBuffer->IsImage())
                            {
                                return CL_INVALID_MEM_OBJECT;
                            }
                            const ImageLayout& layout = pImage->Layout();
                            if (!RegionFits(layout, src_origin, region))
                            {
                                return CL_INVALID_VALUE;
                            }
                            size_t nRowBytes = region[0] * layout.nElementSize;
                            size_t nBytes = nRowBytes * region[1] * region[2];
                            if (dst_offset > pBuffer->Size() || nBytes > pBuffer->Size() - dst_offset)
                            {
                                return CL_INVALID_VALUE;
                            }
                            size_t nOffset = layout.Offset(src_origin);
                            Extent extent = ToExtent(region);
                            return setup.Submit(
                                CL_COMMAND_COPY_IMAGE_TO_BUFFER,
                                [=]
                                {
                                    CopyTexels(pImage->Bytes() + nOffset, layout.rowPitch, layout.slicePitch,
                                               pBuffer->Bytes() + dst_offset, nRowBytes,
                                               nRowBytes * extent[1], nRowBytes, extent);
                                    return CL_SUCCESS;
                                },
                                false, event);
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueCopyBufferToImage(
        cl_command_queue command_queue, cl_mem src_buffer, cl_mem dst_image, size_t src_offset,
        const size_t* dst_origin, const size_t* region, cl_uint num_events_in_wait_list,
        const cl_event* event_wait_list, cl_event* event)
    {
        return RunEntry("clEnqueueCopyBufferToImage",
                        [&]
                        {
                            CommandSetup setup;
                            cl_int error =
                                setup.Prepare(command_queue, num_events_in_wait_list, event_wait_list);
                            if (error != CL_SUCCESS)
                            {
                                return error;
                            }
                            auto pBuffer = setup.FindMem(src_buffer, error);
                            auto pImage = pBuffer ? setup.FindMem(dst_image, error) : nullptr;
                            if (pImage == nullptr)
                            {
                                return error;
                            }
                            if (!pImage->IsImage() || pBuffer->IsImage())
                            {
                                return CL_INVALID_MEM_OBJECT;
                            }
                            const ImageLayout& layout = pImage->Layout();
                            if (!RegionFits(layout, dst_origin, region))
                            {
                                return CL_INVALID_VALUE;
                            }
                            size_t nRowBytes = region[0] * layout.nElementSize;
                            size_t nBytes = nRowBytes * region[1] * region[2];
                            if (src_offset > pBuffer->Size() || nBytes > pBuffer->Size() - src_offset)
                            {
                                return CL_INVALID_VALUE;
                            }
                            size_t nOffset = layout.Offset(dst_origin);
                            Extent extent = ToExtent(region);
                            return setup.Submit(
                                CL_COMMAND_COPY_BUFFER_TO_IMAGE,
                                [=]
                                {
                                    CopyTexels(pBuffer->Bytes() + src_offset, nRowBytes,
                                               nRowBytes * extent[1], pImage->Bytes() + nOffset,
                                               layout.rowPitch, layout.slicePitch, nRowBytes, extent);
                                    return CL_SUCCESS;
                                },
                                false, event);
                        });
    }

    CL_API_ENTRY void* CL_API_CALL clEnqueueMapImage(cl_command_queue command_queue, cl_mem image,
                                                     cl_bool blocking_map, cl_map_flags map_flags,
                                                     const size_t* origin, const size_t* region,
                                                     size_t* image_row_pitch, size_t* image_slice_pitch,
                                                     cl_uint num_events_in_wait_list,
                                                     const cl_event* event_wait_list, cl_event* event,
                                                     cl_int* errcode_ret)
    {
        return RunCreate<void*>(
            "clEnqueueMapImage", errcode_ret,
            [&](cl_int& error) -> void*
            {
                CommandSetup setup;
                if ((error = setup.Prepare(command_queue, num_events_in_wait_list, event_wait_list)) !=
                    CL_SUCCESS)
                {
                    return nullptr;
                }
                auto pMem = setup.FindMem(image, error);
                if (pMem == nullptr)
                {
                    return nullptr;
                }
                if (!pMem->IsImage())
                {
                    error = CL_INVALID_MEM_OBJECT;
                    return nullptr;
                }
                const ImageLayout& layout = pMem->Layout();
                constexpr cl_map_flags nKnown = CL_MAP_READ | CL_MAP_WRITE | CL_MAP_WRITE_INVALIDATE_REGION;
                bool bInvalidate = (map_flags & CL_MAP_WRITE_INVALIDATE_REGION) != 0;
                bool bNeedsSlicePitch = layout.Slices() > 1 || layout.type == CL_MEM_OBJECT_IMAGE1D_ARRAY ||
                                        layout.type == CL_MEM_OBJECT_IMAGE2D_ARRAY;
                if ((map_flags & ~nKnown) != 0 ||
                    (bInvalidate && (map_flags & (CL_MAP_READ | CL_MAP_WRITE)) != 0) ||
                    !RegionFits(layout, origin, region) || image_row_pitch == nullptr ||
                    (bNeedsSlicePitch && image_slice_pitch == nullptr))
                {
                    error = CL_INVALID_VALUE;
                    return nullptr;
                }
                bool bReads = (map_flags & CL_MAP_READ) != 0 || map_flags == 0;
                bool bWrites = (map_flags & (CL_MAP_WRITE | CL_MAP_WRITE_INVALIDATE_REGION)) != 0;
                if ((bReads && !pMem->HostMayRead()) || (bWrites && !pMem->HostMayWrite()))
                {
                    error = CL_INVALID_OPERATION;
                    return nullptr;
                }
                Mapping mapping;
                mapping.flags = map_flags == 0 ? CL_MAP_READ : map_flags;
                std::memcpy(mapping.origin, origin, sizeof(mapping.origin));
                std::memcpy(mapping.region, region, sizeof(mapping.region));
                // The block keeps the image's pitches and ends with the region's last texel, so that a reader
                // who ignores the pitch, or reads past the region, is caught.
                mapping.rowPitch = layout.rowPitch;
                mapping.slicePitch = layout.slicePitch;
                size_t nRowBytes = region[0] * layout.nElementSize;
                size_t nBlock =
                    (region[2] - 1) * layout.slicePitch + (region[1] - 1) * layout.rowPitch + nRowBytes;
                std::uint8_t* pMapped;
                size_t nOffset = layout.Offset(origin);
                if (pMem->UsesHostPointer())
                {
                    pMapped = static_cast<std::uint8_t*>(pMem->HostPointer()) + nOffset;
                }
                else
                {
                    mapping.block.reset(new std::uint8_t[nBlock]);
                    pMapped = mapping.block.get();
                }
                *image_row_pitch = layout.rowPitch;
                if (image_slice_pitch != nullptr)
                {
                    *image_slice_pitch = bNeedsSlicePitch ? layout.slicePitch : 0;
                }
                bool bFill = !pMem->UsesHostPointer() && !bInvalidate;
                pMem->AddMapping(pMapped, std::move(mapping));
                Extent extent = ToExtent(region);
                error = setup.Submit(
                    CL_COMMAND_MAP_IMAGE,
                    [=]
                    {
                        if (bFill)
                        {
                            CopyTexels(pMem->Bytes() + nOffset, layout.rowPitch, layout.slicePitch, pMapped,
                                       layout.rowPitch, layout.slicePitch, nRowBytes, extent);
                        }
                        return CL_SUCCESS;
                    },
                    blocking_map == CL_TRUE, event);
                return error == CL_SUCCESS ? pMapped : nullptr;
            });
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueUnmapMemObject(cl_command_queue command_queue, cl_mem memobj,
                                                            void* mapped_ptr, cl_uint num_events_in_wait_list,
                                                            const cl_event* event_wait_list, cl_event* event)
    {
        return RunEntry("clEnqueueUnmapMemObject",
                        [&]
                        {
                            CommandSetup setup;
                            cl_int error =
                                setup.Prepare(command_queue, num_events_in_wait_list, event_wait_list);
                            if (error != CL_SUCCESS)
                            {
                                return error;
                            }
                            auto pMem = setup.FindMem(memobj, error);
                            if (pMem == nullptr)
                            {
                                return error;
                            }
                            auto pMapping = std::make_shared<Mapping>();
                            if (mapped_ptr == nullptr || !pMem->TakeMapping(mapped_ptr, *pMapping))
                            {
                                return CL_INVALID_VALUE;
                            }
                            bool bWriteBack =
                                pMapping->block != nullptr &&
                                (pMapping->flags & (CL_MAP_WRITE | CL_MAP_WRITE_INVALIDATE_REGION)) != 0;
                            return setup.Submit(
                                CL_COMMAND_UNMAP_MEM_OBJECT,
                                [pMem, pMapping, bWriteBack]
                                {
                                    if (!bWriteBack)
                                    {
                                        return CL_SUCCESS;
                                    }
                                    const Mapping& mapping = *pMapping;
                                    if (!pMem->IsImage())
                                    {
                                        std::memcpy(pMem->Bytes() + mapping.offset, mapping.block.get(),
                                                    mapping.region[0]);
                                        return CL_SUCCESS;
                                    }
                                    const ImageLayout& layout = pMem->Layout();
                                    CopyTexels(mapping.block.get(), mapping.rowPitch, mapping.slicePitch,
                                               pMem->Bytes() + layout.Offset(mapping.origin), layout.rowPitch,
                                               layout.slicePitch, mapping.region[0] * layout.nElementSize,
                                               ToExtent(mapping.region));
                                    return CL_SUCCESS;
                                },
                                false, event);
                        });
    }

} // extern "C"
