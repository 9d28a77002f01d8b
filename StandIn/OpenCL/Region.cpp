/*
 * Turns regions, origins and pitches from an application into byte boxes, then compares and copies
 * them. MakeExtent comes first, because MakeBox subtracts one from the slice count and a zero
 * would wrap. MakeBox refuses a layout whose arithmetic overflows, and BoxFits ties the box to the
 * size of real storage. BoxesOverlap and CopyBox check nothing themselves, so they rely on boxes
 * that have passed those steps.
 */
#include "Region.h"

#include <cstring>

namespace StandIn::CL
{
namespace
{

// a * b + c, or false when it does not fit in a size.
bool MultiplyAdd(size_t a, size_t b, size_t c, size_t& result)
{
    return !__builtin_mul_overflow(a, b, &result) && !__builtin_add_overflow(result, c, &result);
}

} // namespace

bool MakeExtent(const size_t* pRegion, size_t nElementSize, Extent& extent)
{
    if (pRegion == nullptr || pRegion[0] == 0 || pRegion[1] == 0 || pRegion[2] == 0)
    {
        return false;
    }
    extent = {0, pRegion[1], pRegion[2]};
    // Only the first count turns into bytes: a region of {4, 2, 1} with 4-byte elements gives {16,
    // 2, 1}.
    return MultiplyAdd(pRegion[0], nElementSize, 0, extent[0]);
}

bool MakeBox(const Extent& extent, size_t rowPitch, size_t slicePitch, Box& box)
{
    box.rowPitch = rowPitch != 0 ? rowPitch : extent[0];
    size_t nRows = 0;
    if (box.rowPitch < extent[0] || !MultiplyAdd(box.rowPitch, extent[1], 0, nRows))
    {
        return false;
    }
    box.slicePitch = slicePitch != 0 ? slicePitch : nRows;
    size_t nSpan = 0;
    // The last slice's last row must have an address too.
    return box.slicePitch >= nRows && MultiplyAdd(extent[2] - 1, box.slicePitch, nRows, nSpan);
}

bool MakeBox(const size_t* pOrigin, const Extent& extent, size_t rowPitch, size_t slicePitch, Box& box)
{
    if (pOrigin == nullptr || !MakeBox(extent, rowPitch, slicePitch, box) ||
        (slicePitch != 0 && rowPitch != 0 && slicePitch % box.rowPitch != 0))
    {
        return false;
    }
    size_t nRowStart = 0;
    // With an origin of {8, 2, 1}, a row pitch of 64 and a slice pitch of 256, the offset is 256 +
    // 128 + 8 = 392.
    return MultiplyAdd(pOrigin[2], box.slicePitch, 0, nRowStart) &&
           MultiplyAdd(pOrigin[1], box.rowPitch, nRowStart, nRowStart) &&
           MultiplyAdd(pOrigin[0], 1, nRowStart, box.offset);
}

bool BoxFits(const Box& box, const Extent& extent, size_t nSize)
{
    // The offset is tested first so that the subtraction cannot wrap, and no sum is formed that
    // could overflow.
    return box.offset <= nSize && box.Span(extent) <= nSize - box.offset;
}

bool BoxesOverlap(std::uint64_t sourceBase, const Box& source, std::uint64_t destBase, const Box& dest,
                  const Extent& extent)
{
    const std::uint64_t a = sourceBase + source.offset;
    const std::uint64_t b = destBase + dest.offset;
    return a < b + dest.Span(extent) && b < a + source.Span(extent);
}

void CopyBox(const std::uint8_t* pSource, const Box& source, std::uint8_t* pDest, const Box& dest,
             const Extent& extent)
{
    for (size_t z = 0; z < extent[2]; ++z)
    {
        for (size_t y = 0; y < extent[1]; ++y)
        {
            std::memmove(pDest + dest.offset + z * dest.slicePitch + y * dest.rowPitch,
                         pSource + source.offset + z * source.slicePitch + y * source.rowPitch, extent[0]);
        }
    }
}

} // namespace StandIn::CL
