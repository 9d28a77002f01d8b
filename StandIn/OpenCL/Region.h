#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace StandIn::CL
{

// The size of a transfer in bytes and lines: bytes of a row, rows, slices.
using Extent = std::array<size_t, 3>;

// Where a transfer lies in some bytes (a buffer, an image's storage, host memory, a mapping's block): the
// offset of its first byte and how far apart its rows and slices start.
struct Box
{
    size_t offset = 0;
    size_t rowPitch = 0;
    size_t slicePitch = 0;

    // One past the last byte that `extent` touches, counted from the box's first byte. The box must have
    // been checked (MakeBox, BoxFits) so that this does not wrap.
    size_t Span(const Extent& extent) const
    {
        return (extent[2] - 1) * slicePitch + (extent[1] - 1) * rowPitch + extent[0];
    }
};

// The extent of `region` (an array of three that may be null) when no count is zero.
bool MakeExtent(const size_t* pRegion, size_t nElementSize, Extent& extent);

// A box that the application lays out: zero pitches mean tightly packed. False when a row pitch is shorter
// than a row, a slice pitch shorter than its rows, or the box's bytes would not fit in an address.
bool MakeBox(const Extent& extent, size_t rowPitch, size_t slicePitch, Box& box);

// The same placed at a byte origin (x in bytes, then rows and slices) given as an array of three; a slice
// pitch given with a row pitch must also be a multiple of it.
bool MakeBox(const size_t* pOrigin, const Extent& extent, size_t rowPitch, size_t slicePitch, Box& box);

// Whether `extent` at `box` lies inside `nSize` bytes.
bool BoxFits(const Box& box, const Extent& extent, size_t nSize);

// Whether two checked boxes in one address space share a byte; `sourceBase` and `destBase` are the
// addresses that their offsets count from.
bool BoxesOverlap(std::uint64_t sourceBase, const Box& source, std::uint64_t destBase, const Box& dest,
                  const Extent& extent);

// Copies `extent` row by row from one box to another.
void CopyBox(const std::uint8_t* pSource, const Box& source, std::uint8_t* pDest, const Box& dest,
             const Extent& extent);

} // namespace StandIn::CL
