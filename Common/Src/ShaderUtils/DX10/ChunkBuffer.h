// The byte buffer in which a chunk writer lays out a new chunk, and the packer that writes each distinct
// name or type once. The buffer remembers whether any write fell short (memory exhausted), so that a writer
// checks once at the end, and it releases its bytes whatever path the writer leaves by.
#pragma once

#include "CElf/ZRP_MemoryBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace ShaderUtils
{

// The fill byte of every alignment step.
inline constexpr char g_nChunkFillByte = static_cast<char>(0xAB);

class ChunkBuffer
{
public:
    ChunkBuffer() = default;
    ChunkBuffer(const ChunkBuffer&) = delete;
    ChunkBuffer& operator=(const ChunkBuffer&) = delete;
    ~ChunkBuffer() { std::free(m_Buffer.GetBuffer()); }

    void Write(const void* pData, std::uint64_t nSize);
    void WriteU32(std::uint32_t nValue);
    // Overwrites one 32-bit word that was written before (an offset or size field filled in later).
    void WriteU32At(std::uint64_t nPosition, std::uint32_t nValue);
    void PadToDoubleWord();

    std::uint64_t Position() const { return m_Buffer.GetOffset(); }
    bool Failed() const { return m_bFailed; }
    // A heap copy (malloc, owned by the caller) of the bytes written; null when a write failed or memory is
    // short.
    void* CopyBytes() const;

private:
    ZRP_Memory::ZRP_MemoryBuffer m_Buffer;
    bool m_bFailed = false;
};

// Writes each distinct item once and tells where it went. Items are strings (written with their NUL) or
// anything with a `bytes` array (type records); they are compared by value.
template <typename Item>
class CDataPacker
{
public:
    // `nBase`: the bytes in the buffer before the chunk data (the 8-byte chunk header), so that offsets come
    // out relative to the data. `nRecordSize`, when not 0, writes only that many leading bytes of a record
    // (a format whose records are shorter than the held ones).
    explicit CDataPacker(std::uint64_t nBase, std::uint64_t nRecordSize = 0)
        : m_nBase(nBase), m_nRecordSize(nRecordSize)
    {
    }

    // Appends the item unless it was written before; the number of bytes written.
    std::uint64_t Add(const Item& item, ChunkBuffer& buffer)
    {
        if (m_bWritten[item])
        {
            return 0;
        }
        m_Positions[item] = buffer.Position();
        const std::uint64_t nSize = m_nRecordSize != 0 ? std::min(m_nRecordSize, Size(item)) : Size(item);
        buffer.Write(Data(item), nSize);
        m_bWritten[item] = true;
        return nSize;
    }

    // The item's offset from the chunk data; 0 when it was not written.
    std::uint64_t GetOffset(const Item& item) const
    {
        const auto it = m_Positions.find(item);
        return it != m_Positions.end() ? it->second - m_nBase : 0;
    }

private:
    static const void* Data(const std::string& s) { return s.c_str(); }
    static std::uint64_t Size(const std::string& s) { return s.size() + 1; }
    template <typename T>
    static const void* Data(const T& t)
    {
        return t.bytes.data();
    }
    template <typename T>
    static std::uint64_t Size(const T& t)
    {
        return t.bytes.size();
    }

    std::uint64_t m_nBase;
    std::uint64_t m_nRecordSize;
    std::map<Item, std::uint64_t> m_Positions;
    std::map<Item, bool> m_bWritten;
};

} // namespace ShaderUtils
