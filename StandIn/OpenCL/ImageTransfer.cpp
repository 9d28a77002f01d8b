#include "Transfer.h"

#include <cstring>
#include <utility>

using namespace StandIn::CL;

namespace
{

// The region must lie inside the image, and name one row for a 1D image and one slice for a 2D one. Gives
// the region's extent in bytes.
bool RegionFits(const ImageLayout& layout, const size_t* pOrigin, const size_t* pRegion, Extent& extent)
{
    if (pOrigin == nullptr || !MakeExtent(pRegion, layout.nElementSize, extent))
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

cl_int ReadWriteImage(const char* pEntry, bool bRead, cl_command_queue command_queue, cl_mem image,
                      cl_bool blocking, const size_t* origin, const size_t* region, size_t row_pitch,
                      size_t slice_pitch, void* ptr, cl_uint num_events, const cl_event* wait_list,
                      cl_event* event)
{
    return RunCommand(pEntry, command_queue, num_events, wait_list, ImageOf(image),
                      [&](CommandSetup& setup, const std::shared_ptr<Mem>& pMem)
                      {
                          const ImageLayout& layout = pMem->Layout();
                          Extent extent;
                          Box host;
                          if (ptr == nullptr || !RegionFits(layout, origin, region, extent) ||
                              !MakeBox(extent, row_pitch, slice_pitch, host))
                          {
                              return CL_INVALID_VALUE;
                          }
                          return SubmitHostCopy(setup, bRead ? CL_COMMAND_READ_IMAGE : CL_COMMAND_WRITE_IMAGE,
                                                bRead, pMem, layout.At(origin),
                                                static_cast<std::uint8_t*>(ptr), host, extent,
                                                blocking == CL_TRUE, event);
                      });
}

// Where the texels of an image's region lie in a buffer that holds them packed from `nOffset`; false when
// they do not fit in the buffer.
bool PackedBox(const Mem& buffer, size_t nOffset, const Extent& extent, Box& box)
{
    if (!MakeBox(extent, 0, 0, box))
    {
        return false;
    }
    box.offset = nOffset;
    return BoxFits(box, extent, buffer.Size());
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
        return RunCommand(
            "clEnqueueCopyImage", command_queue, num_events_in_wait_list, event_wait_list, ImageOf(src_image),
            ImageOf(dst_image),
            [&](CommandSetup& setup, const std::shared_ptr<Mem>& pSource, const std::shared_ptr<Mem>& pDest)
            {
                const ImageLayout& source = pSource->Layout();
                const ImageLayout& dest = pDest->Layout();
                if (!SameFormat(source.format, dest.format))
                {
                    return CL_IMAGE_FORMAT_MISMATCH;
                }
                Extent extent;
                if (!RegionFits(source, src_origin, region, extent) ||
                    !RegionFits(dest, dst_origin, region, extent))
                {
                    return CL_INVALID_VALUE;
                }
                return SubmitCopy(setup, CL_COMMAND_COPY_IMAGE, pSource, source.At(src_origin), pDest,
                                  dest.At(dst_origin), extent, event);
            });
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueFillImage(cl_command_queue command_queue, cl_mem image,
                                                       const void* fill_color, const size_t* origin,
                                                       const size_t* region, cl_uint num_events_in_wait_list,
                                                       const cl_event* event_wait_list, cl_event* event)
    {
        return RunCommand("clEnqueueFillImage", command_queue, num_events_in_wait_list, event_wait_list,
                          ImageOf(image),
                          [&](CommandSetup& setup, const std::shared_ptr<Mem>& pMem)
                          {
                              const ImageLayout& layout = pMem->Layout();
                              Extent extent;
                              if (fill_color == nullptr || !RegionFits(layout, origin, region, extent))
                              {
                                  return CL_INVALID_VALUE;
                              }
                              std::vector<std::uint8_t> texel(layout.nElementSize);
                              EncodeFillColor(layout.format, fill_color, texel.data());
                              const Box place = layout.At(origin);
                              return setup.Submit(
                                  CL_COMMAND_FILL_IMAGE,
                                  [pMem, texel, place, extent]
                                  {
                                      for (size_t z = 0; z < extent[2]; ++z)
                                      {
                                          for (size_t y = 0; y < extent[1]; ++y)
                                          {
                                              std::uint8_t* pRow = pMem->Bytes() + place.offset +
                                                                   z * place.slicePitch + y * place.rowPitch;
                                              for (size_t x = 0; x < extent[0]; x += texel.size())
                                              {
                                                  std::memcpy(pRow + x, texel.data(), texel.size());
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
        return RunCommand(
            "clEnqueueCopyImageToBuffer", command_queue, num_events_in_wait_list, event_wait_list,
            ImageOf(src_image), BufferOf(dst_buffer),
            [&](CommandSetup& setup, const std::shared_ptr<Mem>& pImage, const std::shared_ptr<Mem>& pBuffer)
            {
                const ImageLayout& layout = pImage->Layout();
                Extent extent;
                Box packed;
                if (!RegionFits(layout, src_origin, region, extent) ||
                    !PackedBox(*pBuffer, dst_offset, extent, packed))
                {
                    return CL_INVALID_VALUE;
                }
                return SubmitCopy(setup, CL_COMMAND_COPY_IMAGE_TO_BUFFER, pImage, layout.At(src_origin),
                                  pBuffer, packed, extent, event);
            });
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueCopyBufferToImage(
        cl_command_queue command_queue, cl_mem src_buffer, cl_mem dst_image, size_t src_offset,
        const size_t* dst_origin, const size_t* region, cl_uint num_events_in_wait_list,
        const cl_event* event_wait_list, cl_event* event)
    {
        return RunCommand(
            "clEnqueueCopyBufferToImage", command_queue, num_events_in_wait_list, event_wait_list,
            BufferOf(src_buffer), ImageOf(dst_image),
            [&](CommandSetup& setup, const std::shared_ptr<Mem>& pBuffer, const std::shared_ptr<Mem>& pImage)
            {
                const ImageLayout& layout = pImage->Layout();
                Extent extent;
                Box packed;
                if (!RegionFits(layout, dst_origin, region, extent) ||
                    !PackedBox(*pBuffer, src_offset, extent, packed))
                {
                    return CL_INVALID_VALUE;
                }
                return SubmitCopy(setup, CL_COMMAND_COPY_BUFFER_TO_IMAGE, pBuffer, packed, pImage,
                                  layout.At(dst_origin), extent, event);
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
                std::shared_ptr<Mem> pMem;
                if ((error = setup.Prepare(command_queue, num_events_in_wait_list, event_wait_list,
                                           ImageOf(image), pMem)) != CL_SUCCESS)
                {
                    return nullptr;
                }
                const ImageLayout& layout = pMem->Layout();
                const MapRequest request = ReadMapFlags(map_flags);
                bool bNeedsSlicePitch = layout.Slices() > 1 || layout.type == CL_MEM_OBJECT_IMAGE1D_ARRAY ||
                                        layout.type == CL_MEM_OBJECT_IMAGE2D_ARRAY;
                Extent extent;
                if (!request.bValid || !RegionFits(layout, origin, region, extent) ||
                    image_row_pitch == nullptr || (bNeedsSlicePitch && image_slice_pitch == nullptr))
                {
                    error = CL_INVALID_VALUE;
                    return nullptr;
                }
                void* pMapped = SubmitMap(setup, CL_COMMAND_MAP_IMAGE, pMem, request, layout.At(origin),
                                          extent, blocking_map == CL_TRUE, event, error);
                if (pMapped != nullptr)
                {
                    *image_row_pitch = layout.rowPitch;
                    if (image_slice_pitch != nullptr)
                    {
                        *image_slice_pitch = bNeedsSlicePitch ? layout.slicePitch : 0;
                    }
                }
                return pMapped;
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
                            Mapping mapping;
                            if (mapped_ptr == nullptr || !pMem->TakeMapping(mapped_ptr, mapping))
                            {
                                return CL_INVALID_VALUE;
                            }
                            return SubmitUnmap(setup, pMem, std::move(mapping), event);
                        });
    }

} // extern "C"
