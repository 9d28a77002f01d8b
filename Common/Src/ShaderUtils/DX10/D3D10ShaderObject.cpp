// The container itself: its chunk store, reading a container into it and writing one from it.
#include "ShaderUtils/DX10/D3D10ShaderObject.h"

#include "ShaderUtils/DX10/DXBCChecksum.h"
#include "ShaderUtils/DX10/DebugOutput.h"

#include <cstdio>
#include <cstring>
#include <new>

using ShaderUtils::ByteView;

namespace
{

// Byte positions in the 32-byte container header. The checksum takes the 16 bytes from 4 to 19,
// right before the version word, and the table of chunk offsets starts at byte 32, after the chunk
// count.
constexpr std::uint32_t g_nChecksumOffset = 4;
constexpr std::uint32_t g_nVersionOffset = 20;
constexpr std::uint32_t g_nTotalSizeOffset = 24;
constexpr std::uint32_t g_nChunkCountOffset = 28;
constexpr std::uint32_t g_nContainerVersion = 1;

// Prints the checksum as four 32-bit numbers, not as a byte string, so the digits of each word run
// from its last byte to its first: stored bytes 01 02 03 04 appear as 04030201.
std::string FormatHash(const ByteView& container)
{
    std::uint32_t words[4] = {};
    container.ReadU32s(g_nChecksumOffset, words, 4);
    char szHash[33];
    std::snprintf(szHash, sizeof(szHash), "%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
    return szHash;
}

void ReportUnknownChunk(std::uint32_t nFourCC)
{
    char szFourCC[5];
    ShaderUtils::StoreU32(reinterpret_cast<std::uint8_t*>(szFourCC), nFourCC);
    szFourCC[4] = 0;
    // A tag byte may be zero or a control character; the text is data and is never used as a format.
    char szTemp[256];
    std::snprintf(szTemp, sizeof(szTemp), "Unknown ChunkType - %s\n", szFourCC);
    ShaderUtils::WriteDebugOutput(szTemp);
}

} // namespace

// Clear, FindChunkKind and CreateShaderBlob all walk this table, so a kind without a row is
// neither released by Clear, recognised on reading nor written. Moving a row changes the chunk
// order of written containers.
const D3D10ShaderObject::ChunkKind D3D10ShaderObject::s_ChunkKinds[] = {
    {g_nFourCC_Aon9, g_nChunk_Aon9, &D3D10ShaderObject::m_pAon9Chunk, &D3D10ShaderObject::ParseAon9Chunk},
    {g_nFourCC_RDEF, g_nChunk_RDEF, &D3D10ShaderObject::m_pRDEFChunk, &D3D10ShaderObject::ParseRDEFChunk},
    {g_nFourCC_ISGN, g_nChunk_ISGN, &D3D10ShaderObject::m_pISGNChunk, &D3D10ShaderObject::ParseISGNChunk},
    {g_nFourCC_OSGN, g_nChunk_OSGN, &D3D10ShaderObject::m_pOSGNChunk, &D3D10ShaderObject::ParseOSGNChunk},
    // Only one of the two program kinds is ever held, so both share the program's selection bit.
    {g_nFourCC_SHEX, g_nChunk_ShaderCode, &D3D10ShaderObject::m_pSHEXChunk,
     &D3D10ShaderObject::ParseSHEXChunk},
    {g_nFourCC_SHDR, g_nChunk_ShaderCode, &D3D10ShaderObject::m_pSHDRChunk,
     &D3D10ShaderObject::ParseSHDRChunk},
    {g_nFourCC_STAT, g_nChunk_STAT, &D3D10ShaderObject::m_pSTATChunk, &D3D10ShaderObject::ParseSTATChunk},
    {g_nFourCC_SDBG, g_nChunk_SDBG, &D3D10ShaderObject::m_pSDBGChunk, &D3D10ShaderObject::ParseSDBGChunk},
    {g_nFourCC_SFI0, g_nChunk_SFI0, &D3D10ShaderObject::m_pSFI0Chunk, &D3D10ShaderObject::ParseSFI0Chunk},
    {g_nFourCC_IFCE, g_nChunk_IFCE, &D3D10ShaderObject::m_pIFCEChunk, &D3D10ShaderObject::ParseIFCEChunk},
    {g_nFourCC_PCSG, g_nChunk_PCSG, &D3D10ShaderObject::m_pPCSGChunk, &D3D10ShaderObject::ParsePCSGChunk},
    {g_nFourCC_OSG5, g_nChunk_OSG5, &D3D10ShaderObject::m_pOSG5Chunk, &D3D10ShaderObject::ParseOSG5Chunk},
};

const D3D10ShaderObject::ChunkKind* D3D10ShaderObject::FindChunkKind(std::uint32_t nFourCC)
{
    for (const ChunkKind& kind : s_ChunkKinds)
    {
        if (kind.nFourCC == nFourCC)
        {
            return &kind;
        }
    }
    return nullptr;
}

D3D10ShaderObject::D3D10ShaderObject()
{
    Init();
}

D3D10ShaderObject::D3D10ShaderObject(const void* pShaderData, std::uint64_t nShaderDataSize)
{
    Init();
    ParseShaderData(pShaderData, nShaderDataSize);
}

D3D10ShaderObject::D3D10ShaderObject(IBlob* pShaderBlob)
{
    Init();
    ParseShaderData(pShaderBlob);
}

D3D10ShaderObject::D3D10ShaderObject(const D3D10ShaderObject& other)
{
    Init();
    CopyFrom(other);
}

D3D10ShaderObject& D3D10ShaderObject::operator=(const D3D10ShaderObject& other)
{
    // Without this test, assigning an object to itself would release its chunks before they could
    // be copied.
    if (this != &other)
    {
        Clear();
        Init();
        CopyFrom(other);
    }
    return *this;
}

D3D10ShaderObject::~D3D10ShaderObject() = default;

// Each setter copies the bytes and parses them again, so the tables are rebuilt from the chunks
// instead of being copied. The hash is carried over as text. A kind that the other object lacks
// arrives as null and stays absent.
void D3D10ShaderObject::CopyFrom(const D3D10ShaderObject& other)
{
    m_strHash = other.GetHash();
    SetRDEFChunk(other.GetRDEFChunk());
    SetISGNChunk(other.GetISGNChunk());
    SetOSGNChunk(other.GetOSGNChunk());
    SetShaderCodeChunk(other.GetShaderCodeChunk());
    SetSTATChunk(other.GetSTATChunk());
    SetSDBGChunk(other.GetSDBGChunk());
    SetAon9Chunk(other.GetAon9Chunk());
    SetSFI0Chunk(other.GetSFI0Chunk());
    SetIFCEChunk(other.GetIFCEChunk());
    SetPCSGChunk(other.GetPCSGChunk());
    SetOSG5Chunk(other.GetOSG5Chunk());
}

// A fresh object holds nothing, so emptying it frees nothing; one that holds chunks releases them here
// rather than losing them.
void D3D10ShaderObject::Init()
{
    m_strHash.clear();
    Clear();
}

D3D10ShaderObject::CShaderChunk::CShaderChunk(const void* pChunk) : m_pChunk(CopyChunk(pChunk)) {}

// Each wrapper gets its own block, because every destructor frees the one it holds.
D3D10ShaderObject::CShaderChunk::CShaderChunk(const CShaderChunk& other) : m_pChunk(CopyChunk(other.m_pChunk))
{
}

D3D10ShaderObject::CShaderChunk& D3D10ShaderObject::CShaderChunk::operator=(const CShaderChunk& other)
{
    // Freeing comes before copying, so self-assignment would otherwise read a released block. When
    // the copy cannot be made, the wrapper ends up empty and its former chunk is gone.
    if (this != &other)
    {
        std::free(m_pChunk);
        m_pChunk = CopyChunk(other.m_pChunk);
    }
    return *this;
}

D3D10ShaderObject::CShaderChunk::~CShaderChunk()
{
    std::free(m_pChunk);
}

void D3D10ShaderObject::Clear()
{
    for (const ChunkKind& kind : s_ChunkKinds)
    {
        (this->*kind.pHeld).reset();
    }
    // Only these kinds have parsed tables. Aon9, SFI0, IFCE, PCSG and OSG5 are kept as plain
    // bytes, so releasing their copies is enough.
    ResetRDEF();
    ResetInputSignature();
    ResetOutputSignature();
    ResetShaderCode();
    ResetStatistics();
    ResetDebugInfo();
}

std::uint32_t D3D10ShaderObject::GetChunkSize(const void* pChunk)
{
    if (pChunk == nullptr)
    {
        return 0;
    }
    const std::uint32_t nDataSize = ByteView::LoadU32(static_cast<const std::uint8_t*>(pChunk) + 4);
    // Keeps the sum from wrapping: a data size of 0xFFFFFFFC plus 8 would come out as 4. The
    // largest size accepted is 0xFFFFFFF7, which gives 0xFFFFFFFF.
    if (nDataSize > UINT32_MAX - g_nChunkHeaderSize)
    {
        return 0;
    }
    return nDataSize + g_nChunkHeaderSize;
}

void* D3D10ShaderObject::CopyChunk(const void* pChunk)
{
    const std::uint32_t nSize = GetChunkSize(pChunk);
    // Zero stands for both a null pointer and a size word too large for 32 bits; a chunk with no
    // data still has size 8 and is copied.
    if (nSize == 0)
    {
        return nullptr;
    }
    void* pCopy = std::malloc(nSize);
    if (pCopy != nullptr)
    {
        std::memcpy(pCopy, pChunk, nSize);
    }
    return pCopy;
}

ByteView D3D10ShaderObject::ChunkData(const ChunkCopy& chunk)
{
    if (chunk == nullptr)
    {
        return ByteView();
    }
    // A copy made by CopyChunk has a size of at least 8, so the subtraction cannot wrap; a chunk
    // that is only a header gives an empty view.
    return ByteView(chunk.get() + g_nChunkHeaderSize, GetChunkSize(chunk.get()) - g_nChunkHeaderSize);
}

// The copy is installed before parsing because the parsers take no argument and read the held
// member. On a refusal the parser runs a second time with nothing held, so that entries from the
// refused chunk do not stay in the tables.
bool D3D10ShaderObject::StoreChunk(const ChunkKind& kind, ChunkCopy copy)
{
    ChunkCopy& held = this->*kind.pHeld;
    held = std::move(copy);
    if ((this->*kind.pParse)())
    {
        return true;
    }
    // A chunk that its parser finds unsound (counts or offsets outside itself, a later shader model) is
    // refused: it is not kept, so that nothing later reads it or writes it back. The rest of the container
    // stands.
    held.reset();
    (this->*kind.pParse)();
    // Removing a kind can also end here: ParseSFI0Chunk, for one, reports false when nothing is
    // held. False therefore means that the kind is absent, not necessarily that a chunk was
    // malformed.
    return false;
}

// The tag must be one listed in s_ChunkKinds, since the lookup result is dereferenced directly.
// ReadChunk looks the tag up itself before it calls this.
bool D3D10ShaderObject::StoreChunk(std::uint32_t nFourCC, const void* pChunk)
{
    // The copy is made before anything is released: the chunk may be one this object holds.
    return StoreChunk(*FindChunkKind(nFourCC), ChunkCopy(static_cast<std::uint8_t*>(CopyChunk(pChunk))));
}

bool D3D10ShaderObject::SetRDEFChunk(const void* pChunk)
{
    return StoreChunk(g_nFourCC_RDEF, pChunk);
}

// The outcome is not passed on here; a caller can tell a refused chunk by GetISGNChunk returning
// null afterwards.
void D3D10ShaderObject::SetISGNChunk(const void* pChunk)
{
    StoreChunk(g_nFourCC_ISGN, pChunk);
}

void D3D10ShaderObject::SetOSGNChunk(const void* pChunk)
{
    StoreChunk(g_nFourCC_OSGN, pChunk);
}

// StoreChunk replaces only the kind it is given, so both programs are dropped first; otherwise a
// held SHEX would keep hiding a newly set SHDR in GetShaderCodeChunk. If the copy or the parse
// fails, the object is left without a program.
void D3D10ShaderObject::StoreProgram(std::uint32_t nFourCC, const void* pChunk)
{
    ChunkCopy copy(static_cast<std::uint8_t*>(CopyChunk(pChunk)));
    m_pSHDRChunk.reset();
    m_pSHEXChunk.reset();
    StoreChunk(*FindChunkKind(nFourCC), std::move(copy));
}

void D3D10ShaderObject::SetSHDRChunk(const void* pChunk)
{
    StoreProgram(g_nFourCC_SHDR, pChunk);
}

void D3D10ShaderObject::SetSHEXChunk(const void* pChunk)
{
    StoreProgram(g_nFourCC_SHEX, pChunk);
}

void D3D10ShaderObject::SetShaderCodeChunk(const void* pChunk)
{
    // A null pointer yields tag 0, which matches neither program kind, and so takes the path that
    // removes the program.
    const std::uint32_t nFourCC =
        pChunk != nullptr ? ByteView::LoadU32(static_cast<const std::uint8_t*>(pChunk)) : 0;
    if (nFourCC == g_nFourCC_SHDR || nFourCC == g_nFourCC_SHEX)
    {
        StoreProgram(nFourCC, pChunk);
        return;
    }
    m_pSHDRChunk.reset();
    m_pSHEXChunk.reset();
    // No parser runs on this path, so the program's tables have to be emptied explicitly.
    ResetShaderCode();
}

void D3D10ShaderObject::SetSTATChunk(const void* pChunk)
{
    StoreChunk(g_nFourCC_STAT, pChunk);
}

void D3D10ShaderObject::SetSDBGChunk(const void* pChunk)
{
    StoreChunk(g_nFourCC_SDBG, pChunk);
}

void D3D10ShaderObject::SetAon9Chunk(const void* pChunk)
{
    StoreChunk(g_nFourCC_Aon9, pChunk);
}

void D3D10ShaderObject::SetSFI0Chunk(const void* pChunk)
{
    StoreChunk(g_nFourCC_SFI0, pChunk);
}

void D3D10ShaderObject::SetIFCEChunk(const void* pChunk)
{
    StoreChunk(g_nFourCC_IFCE, pChunk);
}

void D3D10ShaderObject::SetPCSGChunk(const void* pChunk)
{
    StoreChunk(g_nFourCC_PCSG, pChunk);
}

void D3D10ShaderObject::SetOSG5Chunk(const void* pChunk)
{
    StoreChunk(g_nFourCC_OSG5, pChunk);
}

const void* D3D10ShaderObject::GetShaderCodeChunk() const
{
    return m_pSHEXChunk != nullptr ? m_pSHEXChunk.get() : m_pSHDRChunk.get();
}

bool D3D10ShaderObject::IsValid() const
{
    return m_pISGNChunk != nullptr && GetShaderCodeChunk() != nullptr;
}

bool D3D10ShaderObject::ParseShaderData(IBlob* pShaderBlob)
{
    if (pShaderBlob == nullptr)
    {
        return false;
    }
    return ParseShaderData(pShaderBlob->GetBufferPointer(), pShaderBlob->GetBufferSize());
}

bool D3D10ShaderObject::ParseShaderData(const void* pShaderData, std::uint64_t nShaderDataSize)
{
    Clear();
    if (pShaderData == nullptr || nShaderDataSize == 0)
    {
        return false;
    }
    const ByteView given(pShaderData, nShaderDataSize);
    std::uint32_t nTotalSize = 0;
    // The size must cover at least the header and at most the bytes given: with 100 bytes passed,
    // a stated size of 80 is accepted, 120 or 31 refused. The lower bound is what lets the later
    // reads of checksum and chunk count go without a test of their own.
    if (!given.ReadU32(g_nTotalSizeOffset, nTotalSize) || nTotalSize < g_nDXBCHeaderSize ||
        nTotalSize > nShaderDataSize)
    {
        return false;
    }
    // The container ends where its header says; bytes the caller passes beyond it are not part of it.
    const ByteView container(pShaderData, nTotalSize);
    // Set before the chunk table is checked, and Clear does not touch it, so a container refused
    // for its table still leaves its hash behind.
    m_strHash = FormatHash(container);
    if (!ReadChunkTable(container))
    {
        Clear();
        return false;
    }
    // False at this point differs from the refusals above: the chunks that were read stay held,
    // for example when only the input signature is missing.
    return IsValid();
}

bool D3D10ShaderObject::ReadChunkTable(const ByteView& container)
{
    std::uint32_t nChunks = 0;
    container.ReadU32(g_nChunkCountOffset, nChunks);
    // The whole offset table must fit before any entry is used: a 40-byte container has room for
    // two entries, so a count of 3 is refused. A bad chunk behind a good entry does not change the
    // result.
    if (!container.ContainsRecords(g_nDXBCHeaderSize, nChunks, 4))
    {
        return false;
    }
    for (std::uint32_t i = 0; i < nChunks; ++i)
    {
        ReadChunk(container, i);
    }
    return true;
}

void D3D10ShaderObject::ReadChunk(const ByteView& container, std::uint32_t nIndex)
{
    std::uint32_t nOffset = 0;
    std::uint32_t nFourCC = 0;
    std::uint32_t nDataSize = 0;
    container.ReadU32(g_nDXBCHeaderSize + 4 * std::uint64_t(nIndex), nOffset);
    // The offset is widened before adding, since 0xFFFFFFFC + 4 would wrap to 0 in 32 bits and
    // read the container's own tag as a data size.
    if (!container.ReadU32(nOffset, nFourCC) || !container.ReadU32(std::uint64_t(nOffset) + 4, nDataSize) ||
        !container.Contains(std::uint64_t(nOffset) + g_nChunkHeaderSize, nDataSize))
    {
        return;
    }
    // Points into the caller's bytes. The check above is what meets CopyChunk's need for as many
    // bytes as the size word says.
    const void* pChunk = container.Data() + nOffset;
    const ChunkKind* pKind = FindChunkKind(nFourCC);
    if (pKind == nullptr)
    {
        ReportUnknownChunk(nFourCC);
        return;
    }
    // Both program kinds carry this bit, and they must go through StoreProgram so that the other
    // kind is dropped too.
    if (pKind->nMaskBit == g_nChunk_ShaderCode)
    {
        // A later program of either kind replaces an earlier one.
        StoreProgram(nFourCC, pChunk);
        return;
    }
    // When a kind occurs more than once, the last one counts, even if it is refused: the earlier
    // copy has been replaced by then and the kind ends up absent.
    StoreChunk(nFourCC, pChunk);
}

// Works in two passes: the first picks the chunks and adds up the size, the second fills a blob of
// exactly that size. Validity is judged on what the object holds, not on the mask, so a mask that
// leaves out the program still produces a container.
IBlob* D3D10ShaderObject::CreateShaderBlob(std::uint32_t nChunkMask) const
{
    if (!IsValid())
    {
        return nullptr;
    }
    std::vector<const std::uint8_t*> chunks;
    std::uint64_t nTotal = g_nDXBCHeaderSize;
    for (const ChunkKind& kind : s_ChunkKinds)
    {
        const ChunkCopy& held = this->*kind.pHeld;
        if ((nChunkMask & kind.nMaskBit) != 0 && held != nullptr)
        {
            chunks.push_back(held.get());
            // Each chunk costs its own size plus a 4-byte table entry. Chunks of 20 and 60 bytes
            // give 32 + 24 + 64 = 120. The sum is kept in 64 bits so that the test below can see
            // it exceed 32.
            nTotal += 4 + std::uint64_t(GetChunkSize(held.get()));
        }
    }
    if (nTotal > UINT32_MAX)
    {
        return nullptr;
    }
    CDataBlob* pBlob = CreateDataBlob(nTotal);
    if (pBlob == nullptr)
    {
        return nullptr;
    }
    std::uint8_t* p = static_cast<std::uint8_t*>(pBlob->GetBufferPointer());
    std::memset(p, 0, g_nDXBCHeaderSize);
    ShaderUtils::StoreU32(p, g_nFourCC_DXBC);
    ShaderUtils::StoreU32(p + g_nVersionOffset, g_nContainerVersion);
    ShaderUtils::StoreU32(p + g_nTotalSizeOffset, static_cast<std::uint32_t>(nTotal));
    ShaderUtils::StoreU32(p + g_nChunkCountOffset, static_cast<std::uint32_t>(chunks.size()));
    // The first chunk follows the table directly: with two chunks at 32 + 8 = 40. If that one has
    // 20 bytes, the second starts at 60.
    std::uint32_t nOffset = g_nDXBCHeaderSize + 4 * static_cast<std::uint32_t>(chunks.size());
    for (std::size_t i = 0; i < chunks.size(); ++i)
    {
        const std::uint32_t nSize = GetChunkSize(chunks[i]);
        ShaderUtils::StoreU32(p + g_nDXBCHeaderSize + 4 * i, nOffset);
        std::memcpy(p + nOffset, chunks[i], nSize);
        // Chunks are packed without gaps, so the last one ends exactly at nTotal.
        nOffset += nSize;
    }
    // Has to come last, because the checksum depends on the finished bytes; the result fills the
    // field that was zeroed above.
    ComputeDXBCChecksum(p, static_cast<std::uint32_t>(nTotal), p + g_nChecksumOffset);
    return pBlob;
}
