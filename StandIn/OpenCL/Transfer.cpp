/*
 * Turns checked boxes into queued commands for copying, mapping and unmapping. Each function hands
 * CommandSetup a lambda that holds its boxes by value and its memory objects by shared pointer, so
 * the bytes move when the command runs and the objects live until then. Host access is checked
 * before a host copy or a map is queued. A mapping made by SubmitMap carries the flags, place and
 * block that SubmitUnmap needs to write changes back.
 */
#include "Transfer.h"

#include <utility>

namespace StandIn::CL
{

cl_int CheckHostAccess(const Mem& mem, bool bReads, bool bWrites)
{
    return (bReads && !mem.HostMayRead()) || (bWrites && !mem.HostMayWrite()) ? CL_INVALID_OPERATION
                                                                              : CL_SUCCESS;
}

cl_int SubmitHostCopy(CommandSetup& setup, cl_command_type type, bool bRead, const std::shared_ptr<Mem>& pMem,
                      const Box& device, std::uint8_t* pHost, const Box& host, const Extent& extent,
                      bool bBlocking, cl_event* pEventOut)
{
    if (cl_int error = CheckHostAccess(*pMem, bRead, !bRead); error != CL_SUCCESS)
    {
        return error;
    }
    return setup.Submit(
        type,
        [pMem, device, pHost, host, extent, bRead]
        {
            if (bRead)
            {
                CopyBox(pMem->Bytes(), device, pHost, host, extent);
            }
            else
            {
                CopyBox(pHost, host, pMem->Bytes(), device, extent);
            }
            return CL_SUCCESS;
        },
        bBlocking, pEventOut);
}

// Makes no host access check, because the host touches neither object here.
cl_int SubmitCopy(CommandSetup& setup, cl_command_type type, const std::shared_ptr<Mem>& pSource,
                  const Box& source, const std::shared_ptr<Mem>& pDest, const Box& dest, const Extent& extent,
                  cl_event* pEventOut)
{
    return setup.Submit(
        type,
        [pSource, source, pDest, dest, extent]
        {
            CopyBox(pSource->Bytes(), source, pDest->Bytes(), dest, extent);
            return CL_SUCCESS;
        },
        false, pEventOut);
}

MapRequest ReadMapFlags(cl_map_flags flags)
{
    constexpr cl_map_flags nKnown = CL_MAP_READ | CL_MAP_WRITE | CL_MAP_WRITE_INVALIDATE_REGION;
    MapRequest request{};
    // Reading is filled in as the default before bReads is derived, so flags of 0 give a map that
    // reads.
    request.flags = flags == 0 ? CL_MAP_READ : flags;
    request.bInvalidates = (flags & CL_MAP_WRITE_INVALIDATE_REGION) != 0;
    // Only records the verdict: SubmitMap does not look at it, so the caller has to. Invalidation
    // together with CL_MAP_WRITE is not valid, although invalidation alone counts as writing.
    request.bValid =
        (flags & ~nKnown) == 0 && !(request.bInvalidates && (flags & (CL_MAP_READ | CL_MAP_WRITE)) != 0);
    request.bReads = (request.flags & CL_MAP_READ) != 0;
    request.bWrites = (flags & (CL_MAP_WRITE | CL_MAP_WRITE_INVALIDATE_REGION)) != 0;
    return request;
}

void* SubmitMap(CommandSetup& setup, cl_command_type type, const std::shared_ptr<Mem>& pMem,
                const MapRequest& request, const Box& place, const Extent& extent, bool bBlocking,
                cl_event* pEventOut, cl_int& error)
{
    if ((error = CheckHostAccess(*pMem, request.bReads, request.bWrites)) != CL_SUCCESS)
    {
        return nullptr;
    }
    Mapping mapping;
    mapping.flags = request.flags;
    mapping.place = place;
    mapping.extent = extent;
    // The block begins at the region's first byte, hence offset zero with unchanged pitches.
    const Box block{0, place.rowPitch, place.slicePitch};
    std::uint8_t* pMapped;
    if (pMem->UsesHostPointer())
    {
        pMapped = static_cast<std::uint8_t*>(pMem->HostPointer()) + place.offset;
    }
    else
    {
        // For two rows of 16 bytes at a pitch of 64 this is 64 + 16 = 80 bytes, not 128. The bytes
        // start out unset, and stay so when the map invalidates the region.
        mapping.block.reset(new std::uint8_t[place.Span(extent)]);
        pMapped = mapping.block.get();
    }
    const bool bFill = !pMem->UsesHostPointer() && !request.bInvalidates;
    pMem->AddMapping(pMapped, std::move(mapping));
    error = setup.Submit(
        type,
        [pMem, pMapped, place, block, extent, bFill]
        {
            if (bFill)
            {
                CopyBox(pMem->Bytes(), place, pMapped, block, extent);
            }
            return CL_SUCCESS;
        },
        bBlocking, pEventOut);
    return error == CL_SUCCESS ? pMapped : nullptr;
}

cl_int SubmitUnmap(CommandSetup& setup, const std::shared_ptr<Mem>& pMem, Mapping mapping,
                   cl_event* pEventOut)
{
    // Worked out before the mapping is moved from. A mapping without a block used the
    // application's own bytes, so there is nothing to copy back.
    const bool bWriteBack =
        mapping.block != nullptr && (mapping.flags & (CL_MAP_WRITE | CL_MAP_WRITE_INVALIDATE_REGION)) != 0;
    // The lambda shares ownership, which keeps the block alive until the command has copied from
    // it.
    auto pMapping = std::make_shared<Mapping>(std::move(mapping));
    return setup.Submit(
        CL_COMMAND_UNMAP_MEM_OBJECT,
        [pMem, pMapping, bWriteBack]
        {
            if (bWriteBack)
            {
                const Box block{0, pMapping->place.rowPitch, pMapping->place.slicePitch};
                CopyBox(pMapping->block.get(), block, pMem->Bytes(), pMapping->place, pMapping->extent);
            }
            return CL_SUCCESS;
        },
        false, pEventOut);
}

} // namespace StandIn::CL
