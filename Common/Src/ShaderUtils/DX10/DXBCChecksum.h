// The checksum that a Direct3D runtime verifies before it accepts a shader container: the MD5 compression
// function over every byte after the checksum field, closed by a final block of the container format's own
// (the bit count comes first, not last).
#pragma once

#include <cstdint>

// The state of the compression, laid out like the reference MD5 context.
struct md5Ctx
{
    std::uint32_t i[2];      // bit count, low and high word
    std::uint32_t buf[4];    // state words
    std::uint8_t in[64];     // the block being filled
    std::uint8_t digest[16]; // unused by the container checksum
};

// Writes the four checksum words of the `nTotalSize` bytes at `pContainer` (little-endian, as they stand in
// bytes 4-19 of a container) to `pChecksum`. The first 20 bytes (magic and checksum) take no part, so the
// output may be the container's own checksum field. False, output untouched, for a null pointer or a size
// below 20.
bool ComputeDXBCChecksum(const void* pContainer, std::uint32_t nTotalSize, std::uint8_t* pChecksum);
