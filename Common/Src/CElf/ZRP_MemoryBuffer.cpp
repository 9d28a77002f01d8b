#include "CElf/ZRP_MemoryBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ZRP_Memory
{

ZRP_MemoryBuffer::ZRP_MemoryBuffer()
    : m_pBuffer(nullptr), m_nOffset(0), m_nMemorySize(0),
      m_nMemoryAllocIncrements(m_nDefaultMemoryAllocIncrements)
{
}

ZRP_MemoryBuffer::~ZRP_MemoryBuffer() = default;

bool ZRP_MemoryBuffer::ReAlloc(std::size_t growth)
{
    const std::size_t step = m_nMemoryAllocIncrements;
    const std::size_t limit = std::numeric_limits<std::size_t>::max() - (step - 1);
    if (growth > limit - m_nMemorySize)
    {
        return false;
    }
    const std::size_t newSize = (m_nMemorySize + growth + step - 1) / step * step;
    char* pGrown = static_cast<char*>(std::realloc(m_pBuffer, newSize));
    if (pGrown == nullptr)
    {
        return false;
    }
    // A gap left by WriteAt would otherwise carry whatever the allocator held into the written container.
    std::memset(pGrown + m_nMemorySize, 0, newSize - m_nMemorySize);
    m_pBuffer = pGrown;
    m_nMemorySize = newSize;
    return true;
}

std::size_t ZRP_MemoryBuffer::Write(const void* pData, std::size_t nSize)
{
    if (pData == nullptr || nSize == 0)
    {
        return 0;
    }
    if (nSize > m_nMemorySize - m_nOffset)
    {
        ReAlloc(nSize);
    }
    const std::size_t count = std::min(nSize, m_nMemorySize - m_nOffset);
    if (count != 0)
    {
        std::memcpy(m_pBuffer + m_nOffset, pData, count);
    }
    m_nOffset += count;
    return count;
}

std::size_t ZRP_MemoryBuffer::WriteAt(std::size_t nOffset, const void* pData, std::size_t nSize)
{
    if (pData == nullptr || nSize == 0 || nSize > std::numeric_limits<std::size_t>::max() - nOffset)
    {
        return 0;
    }
    const std::size_t end = nOffset + nSize;
    if (m_nMemorySize < end)
    {
        ReAlloc(end);
    }
    const std::size_t count = nOffset >= m_nMemorySize ? 0 : std::min(nSize, m_nMemorySize - nOffset);
    if (count != 0)
    {
        std::memcpy(m_pBuffer + nOffset, pData, count);
        m_nOffset = std::max(m_nOffset, nOffset + count);
    }
    return count;
}

std::size_t ZRP_MemoryBuffer::PadToWord(char fill)
{
    return (m_nOffset % 2 != 0) ? Write(&fill, 1) : 0;
}

std::size_t ZRP_MemoryBuffer::PadToDoubleWord(char fill)
{
    std::size_t written = 0;
    while (m_nOffset % 4 != 0)
    {
        if (Write(&fill, 1) != 1)
        {
            break;
        }
        ++written;
    }
    return written;
}

} // namespace ZRP_Memory
