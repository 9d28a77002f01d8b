#pragma once

// A growable byte buffer with append and write-at-offset, for writers that assemble a binary container piece
// by piece. The buffer grows in steps of 4096 bytes and never shrinks.
//
// Ownership: the bytes outlive the buffer. Whoever takes them with GetBuffer() owns them and releases them
// with free(); the destructor releases nothing.

#include <cstddef>

namespace ZRP_Memory
{

class ZRP_MemoryBuffer
{
public:
    ZRP_MemoryBuffer();
    virtual ~ZRP_MemoryBuffer();
    ZRP_MemoryBuffer(const ZRP_MemoryBuffer&) = delete;
    ZRP_MemoryBuffer& operator=(const ZRP_MemoryBuffer&) = delete;

    // Grows the allocation by `growth` bytes, rounded up to the step. False, keeping the old bytes, when the
    // allocator fails. Bytes gained are zero.
    bool ReAlloc(std::size_t growth);

    // Appends at the position; returns the bytes written (0 for null data or size 0; fewer when the buffer
    // cannot grow).
    std::size_t Write(const void* pData, std::size_t nSize);
    // Writes at `nOffset`, moving the position forward when the write ends past it; returns the bytes
    // written.
    std::size_t WriteAt(std::size_t nOffset, const void* pData, std::size_t nSize);
    // Write one fill byte when the position is odd / fill bytes until it is a multiple of 4; the count
    // written.
    std::size_t PadToWord(char fill);
    std::size_t PadToDoubleWord(char fill);

    char* GetBuffer() const { return m_pBuffer; }
    // The position: the end of the bytes written so far.
    std::size_t GetOffset() const { return m_nOffset; }
    std::size_t GetAllocSize() const { return m_nMemorySize; }

    static constexpr std::size_t m_nDefaultMemoryAllocIncrements = 4096;

private:
    char* m_pBuffer;
    std::size_t m_nOffset;
    std::size_t m_nMemorySize;
    std::size_t m_nMemoryAllocIncrements;
};

} // namespace ZRP_Memory
