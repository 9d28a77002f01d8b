/*
 * Turns little-endian file bytes into record fields and back, with a range check ahead of the
 * memory access. The reader fetches its bytes through the view, while the writer checks its own
 * range against the output vector. Both move their position on even after a failure and only clear
 * a flag that is never set again, so a visit over a record runs to its end and the caller asks
 * Ok() once.
 */
#include "CElf/CElfRecords.h"

#include <cstring>
#include <string>

namespace CElfRecords
{

bool ByteView::ReadLE(std::uint64_t offset, unsigned width, std::uint64_t& value) const
{
    if (width == 0 || width > 8 || !Contains(offset, width))
    {
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(m_pBytes) + offset;
    std::uint64_t result = 0;
    // Starts with the last byte on file, the most significant one: bytes 34 12 give 0x12, then
    // 0x1234.
    for (unsigned i = width; i-- > 0;)
    {
        result = (result << 8) | p[i];
    }
    value = result;
    return true;
}

bool ByteView::CopyTo(std::uint64_t offset, std::uint64_t size, std::vector<char>& out) const
{
    if (!Contains(offset, size))
    {
        return false;
    }
    out.insert(out.end(), m_pBytes + offset, m_pBytes + offset + size);
    return true;
}

bool ByteView::ReadString(std::uint64_t offset, std::string& text) const
{
    if (offset >= m_nSize)
    {
        return false;
    }
    const char* pStart = m_pBytes + offset;
    const void* pNul = std::memchr(pStart, '\0', m_nSize - offset);
    if (pNul == nullptr)
    {
        return false;
    }
    text.assign(pStart, static_cast<const char*>(pNul));
    return true;
}

void FieldReader::Bytes(unsigned char* pField, unsigned count)
{
    if (!m_View.Contains(m_nPos, count))
    {
        m_bOk = false;
        std::memset(pField, 0, count);
    }
    else
    {
        for (unsigned i = 0; i < count; ++i)
        {
            std::uint64_t byte = 0;
            m_View.ReadLE(m_nPos + i, 1, byte);
            pField[i] = static_cast<unsigned char>(byte);
        }
    }
    m_nPos += count;
}

void FieldWriter::Put(std::uint64_t value, unsigned width)
{
    // Width 8 is tested first because shifting a 64-bit value by 64 bits is undefined. For width
    // 1, 0x1FF leaves 1 after the shift and is refused.
    const bool fits = width >= 8 || (value >> (8 * width)) == 0;
    if (!fits || !RangeWithin(m_nPos, width, m_Out.size()))
    {
        m_bOk = false;
        m_nPos += width;
        return;
    }
    for (unsigned i = 0; i < width; ++i)
    {
        m_Out[static_cast<std::size_t>(m_nPos + i)] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
    m_nPos += width;
}

void FieldWriter::Bytes(const unsigned char* pField, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
    {
        Put(pField[i], 1);
    }
}

} // namespace CElfRecords
