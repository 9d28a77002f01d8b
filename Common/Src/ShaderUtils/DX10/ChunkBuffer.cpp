/*
 * Lays out chunk bytes in a growing memory buffer, patches words already written and hands out a
 * heap copy. A write that falls short sets m_bFailed, which nothing here clears, so later writes
 * cannot hide it and CopyBytes then yields null.
 */
#include "ShaderUtils/DX10/ChunkBuffer.h"

#include "ShaderUtils/DX10/ByteView.h"

#include <cstring>

namespace ShaderUtils
{

void ChunkBuffer::Write(const void* pData, std::uint64_t nSize)
{
    if (nSize == 0)
    {
        return;
    }
    if (nSize > SIZE_MAX || m_Buffer.Write(pData, static_cast<std::size_t>(nSize)) != nSize)
    {
        m_bFailed = true;
    }
}

void ChunkBuffer::WriteU32(std::uint32_t nValue)
{
    std::uint8_t bytes[4];
    StoreU32(bytes, nValue);
    Write(bytes, 4);
}

void ChunkBuffer::WriteU32At(std::uint64_t nPosition, std::uint32_t nValue)
{
    std::uint8_t bytes[4];
    StoreU32(bytes, nValue);
    if (nPosition + 4 > Position() || m_Buffer.WriteAt(static_cast<std::size_t>(nPosition), bytes, 4) != 4)
    {
        m_bFailed = true;
    }
}

void ChunkBuffer::PadToDoubleWord()
{
    // The outer modulo turns a full step into none: position 6 gives (4 - 2) % 4 = 2, position 8
    // gives 4 % 4 = 0.
    const std::uint64_t nMissing = (4 - Position() % 4) % 4;
    if (m_Buffer.PadToDoubleWord(g_nChunkFillByte) != nMissing)
    {
        m_bFailed = true;
    }
}

void* ChunkBuffer::CopyBytes() const
{
    if (m_bFailed || Position() == 0)
    {
        return nullptr;
    }
    void* pCopy = std::malloc(Position());
    if (pCopy != nullptr)
    {
        std::memcpy(pCopy, m_Buffer.GetBuffer(), Position());
    }
    return pCopy;
}

} // namespace ShaderUtils
