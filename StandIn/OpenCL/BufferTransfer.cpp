#include "Command.h"

#include <array>
#include <cstring>

using namespace StandIn::CL;

namespace
{

bool RangeFits(const Mem& mem, size_t nOffset, size_t nSize)
{
    return nOffset <= mem.Size() && nSize <= mem.Size() - nOffset;
}

// A rectangle of a buffer as OpenCL describes it: origin in bytes, rows and slices with pitches; zero
// pitches mean tightly packed.
struct Rect
{
    size_t origin[3];
    size_t rowPitch;
    size_t slicePitch;

    size_t Offset() const { return origin[2] * slicePitch + origin[1] * rowPitch + origin[0]; }
};

bool MakeRect(const size_t* pOrigin, const size_t* pRegion, size_t rowPitch, size_t slicePitch, Rect& rect)
{
    rect.rowPitch = rowPitch != 0 ? rowPitch : pRegion[0];
    rect.slicePitch = slicePitch != 0 ? slicePitch : rect.rowPitch * pRegion[1];
    std::memcpy(rect.origin, pOrigin, sizeof(rect.origin));
    return rect.rowPitch >= pRegion[0] && rect.slicePitch >= rect.rowPitch * pRegion[1] &&
           (slicePitch == 0 || rowPitch == 0 || slicePitch % rect.rowPitch == 0);
}

// The last byte a rectangle touches, plus one.
size_t RectEnd(const Rect& rect, const size_t* pRegion)
{
    return rect.Offset() + (pRegion[2] - 1) * rect.slicePitch + (pRegion[1] - 1) * rect.rowPitch + pRegion[0];
}

void CopyRect(const std::uint8_t* pSource, const Rect& source, std::uint8_t* pDest, const Rect& dest,
              const size_t* pRegion)
{
    for (size_t z = 0; z < pRegion[2]; ++z)
    {
        for (size_t y = 0; y < pRegion[1]; ++y)
        {
            std::memmove(pDest + dest.Offset() + z * dest.slicePitch + y * dest.rowPitch,
                         pSource + source.Offset() + z * source.slicePitch + y * source.rowPitch, pRegion[0]);
        }
    }
}

bool RegionValid(const size_t* pRegion)
{
    return pRegion != nullptr && pRegion[0] != 0 && pRegion[1] != 0 && pRegion[2] != 0;
}

cl_int ReadWriteBuffer(const char* pEntry, bool bRead, cl_command_queue command_queue, cl_mem buffer,
                       cl_bool blocking, size_t offset, size_t size, void* ptr, cl_uint num_events,
                       const cl_event* wait_list, cl_event* event)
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
                        auto pMem = setup.FindMem(buffer, error);
                        if (pMem == nullptr)
                        {
                            return error;
                        }
                        if (pMem->IsImage())
                        {
                            return CL_INVALID_MEM_OBJECT;
                        }
                        if (ptr == nullptr || size == 0 || !RangeFits(*pMem, offset, size))
                        {
                            return CL_INVALID_VALUE;
                        }
                        if (bRead ? !pMem->HostMayRead() : !pMem->HostMayWrite())
                        {
                            return CL_INVALID_OPERATION;
                        }
                        auto* pHost = static_cast<std::uint8_t*>(ptr);
                        return setup.Submit(
                            bRead ? CL_COMMAND_READ_BUFFER : CL_COMMAND_WRITE_BUFFER,
                            [pMem, pHost, offset, size, bRead]
                            {
                                if (bRead)
                                {
                                    std::memmove(pHost, pMem->Bytes() + offset, size);
                                }
                                else
                                {
                                    std::memmove(pMem->Bytes() + offset, pHost, size);
                                }
                                return CL_SUCCESS;
                            },
                            blocking == CL_TRUE, event);
                    });
}

cl_int ReadWriteBufferRect(const char* pEntry, bool bRead, cl_command_queue command_queue, cl_mem buffer,
                           cl_bool blocking, const size_t* buffer_origin, const size_t* host_origin,
                           const size_t* region, size_t buffer_row_pitch, size_t buffer_slice_pitch,
                           size_t host_row_pitch, size_t host_slice_pitch, void* ptr, cl_uint num_events,
                           const cl_event* wait_list, cl_event* event)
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
                        auto pMem = setup.FindMem(buffer, error);
                        if (pMem == nullptr)
                        {
                            return error;
                        }
                        if (pMem->IsImage())
                        {
                            return CL_INVALID_MEM_OBJECT;
                        }
                        Rect device, host;
                        if (ptr == nullptr || buffer_origin == nullptr || host_origin == nullptr ||
                            !RegionValid(region) ||
                            !MakeRect(buffer_origin, region, buffer_row_pitch, buffer_slice_pitch, device) ||
                            !MakeRect(host_origin, region, host_row_pitch, host_slice_pitch, host) ||
                            RectEnd(device, region) > pMem->Size())
                        {
                            return CL_INVALID_VALUE;
                        }
                        if (bRead ? !pMem->HostMayRead() : !pMem->HostMayWrite())
                        {
                            return CL_INVALID_OPERATION;
                        }
                        auto* pHost = static_cast<std::uint8_t*>(ptr);
                        std::array<size_t, 3> extent{region[0], region[1], region[2]};
                        return setup.Submit(
                            bRead ? CL_COMMAND_READ_BUFFER_RECT : CL_COMMAND_WRITE_BUFFER_RECT,
                            [pMem, pHost, device, host, extent, bRead]
                            {
                                if (bRead)
                                {
                                    CopyRect(pMem->Bytes(), device, pHost, host, extent.data());
                                }
                                else
                                {
                                    CopyRect(pHost, host, pMem->Bytes(), device, extent.data());
                                }
                                return CL_SUCCESS;
                            },
                            blocking == CL_TRUE, event);
                    });
}

// Two ranges of one storage that overlap cannot be copied, as OpenCL requires.
bool Overlap(const Mem& source, size_t nSourceOffset, const Mem& dest, size_t nDestOffset, size_t nSize)
{
    if (source.GetStorage() != dest.GetStorage())
    {
        return false;
    }
    std::uint64_t a = source.DeviceAddress() + nSourceOffset;
    std::uint64_t b = dest.DeviceAddress() + nDestOffset;
    return a < b + nSize && b < a + nSize;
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
        return RunEntry(
            "clEnqueueCopyBuffer",
            [&]
            {
                CommandSetup setup;
                cl_int error = setup.Prepare(command_queue, num_events_in_wait_list, event_wait_list);
                if (error != CL_SUCCESS)
                {
                    return error;
                }
                auto pSource = setup.FindMem(src_buffer, error);
                auto pDest = pSource ? setup.FindMem(dst_buffer, error) : nullptr;
                if (pDest == nullptr)
                {
                    return error;
                }
                if (pSource->IsImage() || pDest->IsImage())
                {
                    return CL_INVALID_MEM_OBJECT;
                }
                if (size == 0 || !RangeFits(*pSource, src_offset, size) ||
                    !RangeFits(*pDest, dst_offset, size))
                {
                    return CL_INVALID_VALUE;
                }
                if (Overlap(*pSource, src_offset, *pDest, dst_offset, size))
                {
                    return CL_MEM_COPY_OVERLAP;
                }
                return setup.Submit(
                    CL_COMMAND_COPY_BUFFER,
                    [pSource, pDest, src_offset, dst_offset, size]
                    {
                        std::memmove(pDest->Bytes() + dst_offset, pSource->Bytes() + src_offset, size);
                        return CL_SUCCESS;
                    },
                    false, event);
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
        return RunEntry(
            "clEnqueueCopyBufferRect",
            [&]
            {
                CommandSetup setup;
                cl_int error = setup.Prepare(command_queue, num_events_in_wait_list, event_wait_list);
                if (error != CL_SUCCESS)
                {
                    return error;
                }
                auto pSource = setup.FindMem(src_buffer, error);
                auto pDest = pSource ? setup.FindMem(dst_buffer, error) : nullptr;
                if (pDest == nullptr)
                {
                    return error;
                }
                if (pSource->IsImage() || pDest->IsImage())
                {
                    return CL_INVALID_MEM_OBJECT;
                }
                Rect source, dest;
                if (src_origin == nullptr || dst_origin == nullptr || !RegionValid(region) ||
                    !MakeRect(src_origin, region, src_row_pitch, src_slice_pitch, source) ||
                    !MakeRect(dst_origin, region, dst_row_pitch, dst_slice_pitch, dest) ||
                    RectEnd(source, region) > pSource->Size() || RectEnd(dest, region) > pDest->Size())
                {
                    return CL_INVALID_VALUE;
                }
                if (pSource->GetStorage() == pDest->GetStorage())
                {
                    size_t a = pSource->DeviceAddress() + source.Offset();
                    size_t b = pDest->DeviceAddress() + dest.Offset();
                    if (a < b + RectEnd(dest, region) - dest.Offset() &&
                        b < a + RectEnd(source, region) - source.Offset())
                    {
                        return CL_MEM_COPY_OVERLAP;
                    }
                }
                std::array<size_t, 3> extent{region[0], region[1], region[2]};
                return setup.Submit(
                    CL_COMMAND_COPY_BUFFER_RECT,
                    [pSource, pDest, source, dest, extent]
                    {
                        CopyRect(pSource->Bytes(), source, pDest->Bytes(), dest, extent.data());
                        return CL_SUCCESS;
                    },
                    false, event);
            });
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueFillBuffer(cl_command_queue command_queue, cl_mem buffer,
                                                        const void* pattern, size_t pattern_size,
                                                        size_t offset, size_t size,
                                                        cl_uint num_events_in_wait_list,
                                                        const cl_event* event_wait_list, cl_event* event)
    {
        return RunEntry(
            "clEnqueueFillBuffer",
            [&]
            {
                CommandSetup setup;
                cl_int error = setup.Prepare(command_queue, num_events_in_wait_list, event_wait_list);
                if (error != CL_SUCCESS)
                {
                    return error;
                }
                auto pMem = setup.FindMem(buffer, error);
                if (pMem == nullptr)
                {
                    return error;
                }
                if (pMem->IsImage())
                {
                    return CL_INVALID_MEM_OBJECT;
                }
                bool bPatternSize =
                    pattern_size != 0 && pattern_size <= 128 && (pattern_size & (pattern_size - 1)) == 0;
                if (pattern == nullptr || !bPatternSize || offset % pattern_size != 0 ||
                    size % pattern_size != 0 || !RangeFits(*pMem, offset, size))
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
        return RunCreate<void*>(
            "clEnqueueMapBuffer", errcode_ret,
            [&](cl_int& error) -> void*
            {
                CommandSetup setup;
                if ((error = setup.Prepare(command_queue, num_events_in_wait_list, event_wait_list)) !=
                    CL_SUCCESS)
                {
                    return nullptr;
                }
                auto pMem = setup.FindMem(buffer, error);
                if (pMem == nullptr)
                {
                    return nullptr;
                }
                if (pMem->IsImage())
                {
                    error = CL_INVALID_MEM_OBJECT;
                    return nullptr;
                }
                constexpr cl_map_flags nKnown = CL_MAP_READ | CL_MAP_WRITE | CL_MAP_WRITE_INVALIDATE_REGION;
                bool bInvalidate = (map_flags & CL_MAP_WRITE_INVALIDATE_REGION) != 0;
                if ((map_flags & ~nKnown) != 0 ||
                    (bInvalidate && (map_flags & (CL_MAP_READ | CL_MAP_WRITE)) != 0) || size == 0 ||
                    !RangeFits(*pMem, offset, size))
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
                mapping.offset = offset;
                mapping.region[0] = size;
                std::uint8_t* pMapped;
                if (pMem->UsesHostPointer())
                {
                    pMapped = static_cast<std::uint8_t*>(pMem->HostPointer()) + offset;
                }
                else
                {
                    // A block of exactly the mapped size, so that an access beyond the region is caught.
                    mapping.block.reset(new std::uint8_t[size]);
                    pMapped = mapping.block.get();
                }
                bool bFill = !pMem->UsesHostPointer() && !bInvalidate;
                pMem->AddMapping(pMapped, std::move(mapping));
                error = setup.Submit(
                    CL_COMMAND_MAP_BUFFER,
                    [pMem, pMapped, offset, size, bFill]
                    {
                        if (bFill)
                        {
                            std::memcpy(pMapped, pMem->Bytes() + offset, size);
                        }
                        return CL_SUCCESS;
                    },
                    blocking_map == CL_TRUE, event);
                return error == CL_SUCCESS ? pMapped : nullptr;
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
