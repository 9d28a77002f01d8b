#include "Transfer.h"

#include <cstring>

using namespace StandIn::CL;

namespace
{

// A range of a buffer as a box of one row.
Box RangeBox(size_t nOffset, size_t nSize)
{
    return {nOffset, nSize, nSize};
}

cl_int ReadWriteBuffer(const char* pEntry, bool bRead, cl_command_queue command_queue, cl_mem buffer,
                       cl_bool blocking, size_t offset, size_t size, void* ptr, cl_uint num_events,
                       const cl_event* wait_list, cl_event* event)
{
    return RunCommand(pEntry, command_queue, num_events, wait_list, BufferOf(buffer),
                      [&](CommandSetup& setup, const std::shared_ptr<Mem>& pMem)
                      {
                          const Extent extent{size, 1, 1};
                          const Box device = RangeBox(offset, size);
                          if (ptr == nullptr || size == 0 || !BoxFits(device, extent, pMem->Size()))
                          {
                              return CL_INVALID_VALUE;
                          }
                          return SubmitHostCopy(setup,
                                                bRead ? CL_COMMAND_READ_BUFFER : CL_COMMAND_WRITE_BUFFER,
                                                bRead, pMem, device, static_cast<std::uint8_t*>(ptr),
                                                RangeBox(0, size), extent, blocking == CL_TRUE, event);
                      });
}

cl_int ReadWriteBufferRect(const char* pEntry, bool bRead, cl_command_queue command_queue, cl_mem buffer,
                           cl_bool blocking, const size_t* buffer_origin, const size_t* host_origin,
                           const size_t* region, size_t buffer_row_pitch, size_t buffer_slice_pitch,
                           size_t host_row_pitch, size_t host_slice_pitch, void* ptr, cl_uint num_events,
                           const cl_event* wait_list, cl_event* event)
{
    return RunCommand(pEntry, command_queue, num_events, wait_list, BufferOf(buffer),
                      [&](CommandSetup& setup, const std::shared_ptr<Mem>& pMem)
                      {
                          Extent extent;
                          Box device, host;
                          if (ptr == nullptr || !MakeExtent(region, 1, extent) ||
                              !MakeBox(buffer_origin, extent, buffer_row_pitch, buffer_slice_pitch, device) ||
                              !MakeBox(host_origin, extent, host_row_pitch, host_slice_pitch, host) ||
                              !BoxFits(device, extent, pMem->Size()))
                          {
                              return CL_INVALID_VALUE;
                          }
                          return SubmitHostCopy(
                              setup, bRead ? CL_COMMAND_READ_BUFFER_RECT : CL_COMMAND_WRITE_BUFFER_RECT,
                              bRead, pMem, device, static_cast<std::uint8_t*>(ptr), host, extent,
                              blocking == CL_TRUE, event);
                      });
}

// A copy between two buffers: both boxes must lie inside their buffers, and two places in one storage that
// overlap cannot be copied, as OpenCL requires.
cl_int SubmitBufferCopy(CommandSetup& setup, cl_command_type type, const std::shared_ptr<Mem>& pSource,
                        const Box& source, const std::shared_ptr<Mem>& pDest, const Box& dest,
                        const Extent& extent, cl_event* pEventOut)
{
    if (!BoxFits(source, extent, pSource->Size()) || !BoxFits(dest, extent, pDest->Size()))
    {
        return CL_INVALID_VALUE;
    }
    if (pSource->GetStorage() == pDest->GetStorage() &&
        BoxesOverlap(pSource->DeviceAddress(), source, pDest->DeviceAddress(), dest, extent))
    {
        return CL_MEM_COPY_OVERLAP;
    }
    return SubmitCopy(setup, type, pSource, source, pDest, dest, extent, pEventOut);
}

} // namespace

extern "C"
{

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueReadBuffer(cl_command_queue command_queue, cl_mem buffer,
                                                        cl_bool blocking_read, size_t offset, size_t size,
                                                        void* ptr, cl_uint num_events_in_wait_list,
                                                        const cl_event* event_wait_list, cl_event* event)
    {
        return ReadWriteBuffer("clEnqueueReadBuffer", true, command_queue, buffer, blocking_read, offset,
                               size, ptr, num_events_in_wait_list, event_wait_list, event);
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueWriteBuffer(cl_command_queue command_queue, cl_mem buffer,
                                                         cl_bool blocking_write, size_t offset, size_t size,
                                                         const void* ptr, cl_uint num_events_in_wait_list,
                                                         const cl_event* event_wait_list, cl_event* event)
    {
        return ReadWriteBuffer("clEnqueueWriteBuffer", false, command_queue, buffer, blocking_write, offset,
                               size, const_cast<void*>(ptr), num_events_in_wait_list, event_wait_list, event);
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueReadBufferRect(
        cl_command_queue command_queue, cl_mem buffer, cl_bool blocking_read, const size_t* buffer_origin,
        const size_t* host_origin, const size_t* region, size_t buffer_row_pitch, size_t buffer_slice_pitch,
        size_t host_row_pitch, size_t host_slice_pitch, void* ptr, cl_uint num_events_in_wait_list,
        const cl_event* event_wait_list, cl_event* event)
    {
        return ReadWriteBufferRect("clEnqueueReadBufferRect", true, command_queue, buffer, blocking_read,
                                   buffer_origin, host_origin, region, buffer_row_pitch, buffer_slice_pitch,
                                   host_row_pitch, host_slice_pitch, ptr, num_events_in_wait_list,
                                   event_wait_list, event);
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueWriteBufferRect(
        cl_command_queue command_queue, cl_mem buffer, cl_bool blocking_write, const size_t* buffer_origin,
        const size_t* host_origin, const size_t* region, size_t buffer_row_pitch, size_t buffer_slice_pitch,
        size_t host_row_pitch, size_t host_slice_pitch, const void* ptr, cl_uint num_events_in_wait_list,
        const cl_event* event_wait_list, cl_event* event)
    {
        return ReadWriteBufferRect("clEnqueueWriteBufferRect", false, command_queue, buffer, blocking_write,
                                   buffer_origin, host_origin, region, buffer_row_pitch, buffer_slice_pitch,
                                   host_row_pitch, host_slice_pitch, const_cast<void*>(ptr),
                                   num_events_in_wait_list, event_wait_list, event);
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueCopyBuffer(cl_command_queue command_queue, cl_mem src_buffer,
                                                        cl_mem dst_buffer, size_t src_offset,
                                                        size_t dst_offset, size_t size,
                                                        cl_uint num_events_in_wait_list,
                                                        const cl_event* event_wait_list, cl_event* event)
    {
        return RunCommand(
            "clEnqueueCopyBuffer", command_queue, num_events_in_wait_list, event_wait_list,
            BufferOf(src_buffer), BufferOf(dst_buffer),
            [&](CommandSetup& setup, const std::shared_ptr<Mem>& pSource, const std::shared_ptr<Mem>& pDest)
            {
                if (size == 0)
                {
                    return CL_INVALID_VALUE;
                }
                return SubmitBufferCopy(setup, CL_COMMAND_COPY_BUFFER, pSource, RangeBox(src_offset, size),
                                        pDest, RangeBox(dst_offset, size), {size, 1, 1}, event);
            });
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueCopyBufferRect(cl_command_queue command_queue, cl_mem src_buffer,
                                                            cl_mem dst_buffer, const size_t* src_origin,
                                                            const size_t* dst_origin, const size_t* region,
                                                            size_t src_row_pitch, size_t src_slice_pitch,
                                                            size_t dst_row_pitch, size_t dst_slice_pitch,
                                                            cl_uint num_events_in_wait_list,
                                                            const cl_event* event_wait_list, cl_event* event)
    {
        return RunCommand(
            "clEnqueueCopyBufferRect", command_queue, num_events_in_wait_list, event_wait_list,
            BufferOf(src_buffer), BufferOf(dst_buffer),
            [&](CommandSetup& setup, const std::shared_ptr<Mem>& pSource, const std::shared_ptr<Mem>& pDest)
            {
                Extent extent;
                Box source, dest;
                if (!MakeExtent(region, 1, extent) ||
                    !MakeBox(src_origin, extent, src_row_pitch, src_slice_pitch, source) ||
                    !MakeBox(dst_origin, extent, dst_row_pitch, dst_slice_pitch, dest))
                {
                    return CL_INVALID_VALUE;
                }
                return SubmitBufferCopy(setup, CL_COMMAND_COPY_BUFFER_RECT, pSource, source, pDest, dest,
                                        extent, event);
            });
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueFillBuffer(cl_command_queue command_queue, cl_mem buffer,
                                                        const void* pattern, size_t pattern_size,
                                                        size_t offset, size_t size,
                                                        cl_uint num_events_in_wait_list,
                                                        const cl_event* event_wait_list, cl_event* event)
    {
        return RunCommand(
            "clEnqueueFillBuffer", command_queue, num_events_in_wait_list, event_wait_list, BufferOf(buffer),
            [&](CommandSetup& setup, const std::shared_ptr<Mem>& pMem)
            {
                bool bPatternSize =
                    pattern_size != 0 && pattern_size <= 128 && (pattern_size & (pattern_size - 1)) == 0;
                if (pattern == nullptr || !bPatternSize || offset % pattern_size != 0 ||
                    size % pattern_size != 0 || !BoxFits(RangeBox(offset, size), {size, 1, 1}, pMem->Size()))
                {
                    return CL_INVALID_VALUE;
                }
                std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(pattern),
                                               static_cast<const std::uint8_t*>(pattern) + pattern_size);
                return setup.Submit(
                    CL_COMMAND_FILL_BUFFER,
                    [pMem, copy, offset, size]
                    {
                        for (size_t at = 0; at < size; at += copy.size())
                        {
                            std::memcpy(pMem->Bytes() + offset + at, copy.data(), copy.size());
                        }
                        return CL_SUCCESS;
                    },
                    false, event);
            });
    }

    CL_API_ENTRY void* CL_API_CALL clEnqueueMapBuffer(cl_command_queue command_queue, cl_mem buffer,
                                                      cl_bool blocking_map, cl_map_flags map_flags,
                                                      size_t offset, size_t size,
                                                      cl_uint num_events_in_wait_list,
                                                      const cl_event* event_wait_list, cl_event* event,
                                                      cl_int* errcode_ret)
    {
        return RunCreate<void*>("clEnqueueMapBuffer", errcode_ret,
                                [&](cl_int& error) -> void*
                                {
                                    CommandSetup setup;
                                    std::shared_ptr<Mem> pMem;
                                    if ((error = setup.Prepare(command_queue, num_events_in_wait_list,
                                                               event_wait_list, BufferOf(buffer), pMem)) !=
                                        CL_SUCCESS)
                                    {
                                        return nullptr;
                                    }
                                    const MapRequest request = ReadMapFlags(map_flags);
                                    const Extent extent{size, 1, 1};
                                    const Box place = RangeBox(offset, size);
                                    if (!request.bValid || size == 0 || !BoxFits(place, extent, pMem->Size()))
                                    {
                                        error = CL_INVALID_VALUE;
                                        return nullptr;
                                    }
                                    return SubmitMap(setup, CL_COMMAND_MAP_BUFFER, pMem, request, place,
                                                     extent, blocking_map == CL_TRUE, event, error);
                                });
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueMigrateMemObjects(
        cl_command_queue command_queue, cl_uint num_mem_objects, const cl_mem* mem_objects,
        cl_mem_migration_flags flags, cl_uint num_events_in_wait_list, const cl_event* event_wait_list,
        cl_event* event)
    {
        return RunEntry(
            "clEnqueueMigrateMemObjects",
            [&]
            {
                CommandSetup setup;
                cl_int error = setup.Prepare(command_queue, num_events_in_wait_list, event_wait_list);
                if (error != CL_SUCCESS)
                {
                    return error;
                }
                if (num_mem_objects == 0 || mem_objects == nullptr ||
                    (flags & ~(CL_MIGRATE_MEM_OBJECT_HOST | CL_MIGRATE_MEM_OBJECT_CONTENT_UNDEFINED)) != 0)
                {
                    return CL_INVALID_VALUE;
                }
                for (cl_uint i = 0; i < num_mem_objects; ++i)
                {
                    if (setup.FindMem(mem_objects[i], error) == nullptr)
                    {
                        return error;
                    }
                }
                // One memory serves host and device alike: there is nothing to move.
                return setup.Submit(CL_COMMAND_MIGRATE_MEM_OBJECTS, nullptr, false, event);
            });
    }

} // extern "C"
