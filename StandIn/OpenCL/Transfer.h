#pragma once

#include "Command.h"
#include "Region.h"

#include <memory>

namespace StandIn::CL
{

// What the transfers of buffers and images share once their arguments have become checked boxes.

// CL_SUCCESS when the object's host-access flags allow what the host does, else CL_INVALID_OPERATION.
cl_int CheckHostAccess(const Mem& mem, bool bReads, bool bWrites);

// Queues a copy between `extent` at `device` in the object and at `host` in the application's bytes, to
// the host when `bRead`, after checking the host access. `pHost` must outlive the command, as OpenCL asks.
cl_int SubmitHostCopy(CommandSetup& setup, cl_command_type type, bool bRead, const std::shared_ptr<Mem>& pMem,
                      const Box& device, std::uint8_t* pHost, const Box& host, const Extent& extent,
                      bool bBlocking, cl_event* pEventOut);

// Queues a copy of `extent` from one object to another; a copy never blocks.
cl_int SubmitCopy(CommandSetup& setup, cl_command_type type, const std::shared_ptr<Mem>& pSource,
                  const Box& source, const std::shared_ptr<Mem>& pDest, const Box& dest, const Extent& extent,
                  cl_event* pEventOut);

// What a map asks for, by its flags: none means reading.
struct MapRequest
{
    cl_map_flags flags;
    bool bValid; // known flags only, and an invalidation that neither reads nor writes
    bool bReads;
    bool bWrites;
    bool bInvalidates;
};
MapRequest ReadMapFlags(cl_map_flags flags);

// Maps `extent` at `place` of the object after checking the host access: the application gets its own
// bytes when the object uses them, and otherwise a block that keeps the object's pitches and ends with the
// region's last byte, so that a reader who ignores the pitch, or reads past the region, is caught. The
// command fills the block unless the map invalidates the region. The mapped pointer, or null with `error`.
void* SubmitMap(CommandSetup& setup, cl_command_type type, const std::shared_ptr<Mem>& pMem,
                const MapRequest& request, const Box& place, const Extent& extent, bool bBlocking,
                cl_event* pEventOut, cl_int& error);

// Queues the end of a mapping: a block that the map may write to goes back to its place in the object.
cl_int SubmitUnmap(CommandSetup& setup, const std::shared_ptr<Mem>& pMem, Mapping mapping,
                   cl_event* pEventOut);

} // namespace StandIn::CL
