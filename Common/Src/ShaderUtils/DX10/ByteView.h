// A read-only, bounds-checked window on bytes that came from outside (a shader container, one of its
// chunks). Every read names an offset and a length; a read that does not fit, or whose offset plus length
// wraps around, fails and leaves its output untouched. Integers are little-endian whatever the host is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace ShaderUtils
{

class ByteView
{
public:
    ByteView() = default;
    // The view does not own the bytes: they must outlive it.
    ByteView(const void* pData, std::uint64_t nSize)
        : m_pData(static_cast<const std::uint8_t*>(pData)), m_nSize(pData != nullptr ? nSize : 0)
    {
    }

    const std::uint8_t* Data() const { return m_pData; }
    std::uint64_t Size() const { return m_nSize; }

    // True when [offset, offset + length) lies inside the view.
    bool Contains(std::uint64_t nOffset, std::uint64_t nLength) const
    {
        return nOffset <= m_nSize && nLength <= m_nSize - nOffset;
    }

    // True when `nCount` records of `nRecordSize` bytes starting at `nOffset` lie inside the view.
    bool ContainsRecords(std::uint64_t nOffset, std::uint64_t nCount, std::uint64_t nRecordSize) const
    {
        if (nRecordSize != 0 && nCount > m_nSize / nRecordSize)
        {
            return false;
        }
        return Contains(nOffset, nCount * nRecordSize);
    }

    // The part [offset, offset + length), or nothing when it does not fit.
    std::optional<ByteView> Sub(std::uint64_t nOffset, std::uint64_t nLength) const
    {
        if (!Contains(nOffset, nLength))
        {
            return std::nullopt;
        }
        return ByteView(m_pData + nOffset, nLength);
    }

    // The part from `nOffset` to the end, or nothing when the offset lies beyond the end.
    std::optional<ByteView> From(std::uint64_t nOffset) const
    {
        if (nOffset > m_nSize)
        {
            return std::nullopt;
        }
        return ByteView(m_pData + nOffset, m_nSize - nOffset);
    }

    bool ReadU8(std::uint64_t nOffset, std::uint8_t& nValue) const
    {
        if (!Contains(nOffset, 1))
        {
            return false;
        }
        nValue = m_pData[nOffset];
        return true;
    }

    bool ReadU16(std::uint64_t nOffset, std::uint16_t& nValue) const
    {
        if (!Contains(nOffset, 2))
        {
            return false;
        }
        nValue = static_cast<std::uint16_t>(m_pData[nOffset] | (m_pData[nOffset + 1] << 8));
        return true;
    }

    bool ReadU32(std::uint64_t nOffset, std::uint32_t& nValue) const
    {
        if (!Contains(nOffset, 4))
        {
            return false;
        }
        nValue = LoadU32(m_pData + nOffset);
        return true;
    }

    // Reads `nCount` consecutive 32-bit words; all or nothing.
    bool ReadU32s(std::uint64_t nOffset, std::uint32_t* pValues, std::size_t nCount) const
    {
        if (!ContainsRecords(nOffset, nCount, 4))
        {
            return false;
        }
        for (std::size_t i = 0; i < nCount; ++i)
        {
            pValues[i] = LoadU32(m_pData + nOffset + 4 * i);
        }
        return true;
    }

    // The zero-terminated text at `nOffset`; false when no terminator lies inside the view.
    bool ReadCString(std::uint64_t nOffset, std::string& strText) const
    {
        if (nOffset >= m_nSize)
        {
            return false;
        }
        const void* pEnd = std::memchr(m_pData + nOffset, 0, static_cast<std::size_t>(m_nSize - nOffset));
        if (pEnd == nullptr)
        {
            return false;
        }
        const char* pStart = reinterpret_cast<const char*>(m_pData + nOffset);
        strText.assign(pStart, static_cast<const char*>(pEnd));
        return true;
    }

    // Exactly `nLength` bytes at `nOffset` as text (they may hold zeros).
    bool ReadText(std::uint64_t nOffset, std::uint64_t nLength, std::string& strText) const
    {
        if (!Contains(nOffset, nLength))
        {
            return false;
        }
        strText.assign(reinterpret_cast<const char*>(m_pData + nOffset), nLength);
        return true;
    }

    static std::uint32_t LoadU32(const std::uint8_t* p)
    {
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }

private:
    const std::uint8_t* m_pData = nullptr;
    std::uint64_t m_nSize = 0;
};

// Stores `nValue` little-endian into four bytes.
inline void StoreU32(std::uint8_t* p, std::uint32_t nValue)
{
    p[0] = static_cast<std::uint8_t>(nValue);
    p[1] = static_cast<std::uint8_t>(nValue >> 8);
    p[2] = static_cast<std::uint8_t>(nValue >> 16);
    p[3] = static_cast<std::uint8_t>(nValue >> 24);
}

} // namespace ShaderUtils
