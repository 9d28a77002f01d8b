#include "ShaderUtils/DX10/DXBCChecksum.h"

#include "ShaderUtils/DX10/ByteView.h"

#include <cstring>

namespace
{

constexpr std::uint32_t g_nSkippedHeaderBytes = 20; // magic and checksum
constexpr std::uint32_t g_nBlockBytes = 64;
constexpr std::uint32_t g_nLastBlockRoom = 56; // bytes of a final block that leave room for the bit count

// RFC 1321's initial state; a seed shifts each word by its own step, and the container checksum uses 0.
constexpr std::uint32_t g_InitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
constexpr std::uint32_t g_SeedSteps[4] = {0x1u, 0x3u, 0x5u, 0x7u};

// Per-round shift amounts and sine constants of RFC 1321.
constexpr std::uint32_t g_Shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr std::uint32_t g_Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

std::uint32_t RotateLeft(std::uint32_t x, std::uint32_t n)
{
    return (x << n) | (x >> (32 - n));
}

void Compress(std::uint32_t state[4], const std::uint8_t block[64])
{
    std::uint32_t words[16] = {};
    for (std::uint32_t k = 0; k < 16; ++k)
    {
        words[k] = ShaderUtils::ByteView::LoadU32(block + std::size_t{4} * k);
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (std::uint32_t k = 0; k < 64; ++k)
    {
        std::uint32_t f = 0;
        std::uint32_t g = 0;
        switch (k / 16)
        {
        case 0:
            f = (b & c) | (~b & d);
            g = k;
            break;
        case 1:
            f = (d & b) | (~d & c);
            g = (5 * k + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            g = (3 * k + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            g = (7 * k) % 16;
            break;
        }
        const std::uint32_t rotated = RotateLeft(a + f + g_Sines[k] + words[g], g_Shifts[k]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5Init(md5Ctx& ctx, std::uint32_t nSeed)
{
    std::memset(&ctx, 0, sizeof(ctx));
    for (int k = 0; k < 4; ++k)
    {
        ctx.buf[k] = g_InitialState[k] + nSeed * g_SeedSteps[k];
    }
}

std::uint32_t BlockFill(const md5Ctx& ctx)
{
    return (ctx.i[0] >> 3) % g_nBlockBytes;
}

// Byte by byte into the block, one compression per full block.
void MD5Update(md5Ctx& ctx, const std::uint8_t* p, std::uint32_t n)
{
    for (std::uint32_t k = 0; k < n; ++k)
    {
        const std::uint32_t fill = BlockFill(ctx);
        ctx.in[fill] = p[k];
        ctx.i[0] += 8;
        if (ctx.i[0] < 8)
        {
            ++ctx.i[1];
        }
        if (fill + 1 == g_nBlockBytes)
        {
            Compress(ctx.buf, ctx.in);
        }
    }
}

void CompressFinalBlock(md5Ctx& ctx, const std::uint8_t* pRest, std::uint32_t nRest, std::uint32_t nBits)
{
    const std::uint32_t lastWord = (nBits >> 2) | 1;
    if (nRest < g_nLastBlockRoom)
    {
        std::uint8_t bits[4];
        ShaderUtils::StoreU32(bits, nBits);
        MD5Update(ctx, bits, 4);
        MD5Update(ctx, pRest, nRest);
        std::memset(ctx.in + 4 + nRest, 0, g_nBlockBytes - 4 - nRest);
        ctx.in[4 + nRest] = 0x80;
        ShaderUtils::StoreU32(ctx.in + 60, lastWord);
        Compress(ctx.buf, ctx.in);
        return;
    }
    std::uint8_t padding[g_nBlockBytes] = {0x80};
    MD5Update(ctx, pRest, nRest);
    MD5Update(ctx, padding, g_nBlockBytes - nRest);
    std::uint8_t block[g_nBlockBytes] = {};
    ShaderUtils::StoreU32(block, nBits);
    ShaderUtils::StoreU32(block + 60, lastWord);
    Compress(ctx.buf, block);
}

} // namespace

bool ComputeDXBCChecksum(const void* pContainer, std::uint32_t nTotalSize, std::uint8_t* pChecksum)
{
    if (pContainer == nullptr || pChecksum == nullptr || nTotalSize < g_nSkippedHeaderBytes)
    {
        return false;
    }
    const std::uint8_t* p = static_cast<const std::uint8_t*>(pContainer) + g_nSkippedHeaderBytes;
    const std::uint32_t n = nTotalSize - g_nSkippedHeaderBytes;
    const std::uint32_t nBits = n * 8;
    const std::uint32_t nRest = n % g_nBlockBytes;

    md5Ctx ctx;
    MD5Init(ctx, 0);
    MD5Update(ctx, p, n - nRest);
    CompressFinalBlock(ctx, p + (n - nRest), nRest, nBits);

    for (std::size_t k = 0; k < 4; ++k)
    {
        ShaderUtils::StoreU32(pChecksum + 4 * k, ctx.buf[k]);
    }
    return true;
}
