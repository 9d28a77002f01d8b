// The byte buffers in which finished shader containers are handed to callers.
#pragma once

#include <cstdint>

// An owned byte buffer. Whoever receives one deletes it (through the virtual destructor).
class IBlob
{
public:
    virtual ~IBlob() = default;
    // Frees the bytes; the blob object itself lives on, empty. Returns 0.
    virtual std::uint32_t Release() = 0;
    virtual void* GetBufferPointer() = 0;
    virtual std::uint64_t GetBufferSize() = 0;
};

// A blob whose bytes come from the C heap.
class CDataBlob : public IBlob
{
public:
    CDataBlob() = default;
    CDataBlob(const CDataBlob&) = delete;
    CDataBlob& operator=(const CDataBlob&) = delete;
    ~CDataBlob() override { CDataBlob::Release(); }

    std::uint32_t Release() override;
    void* GetBufferPointer() override { return m_pData; }
    std::uint64_t GetBufferSize() override { return m_nSize; }

    // Replaces the bytes by `nSize` new ones (contents undefined). Null, and an empty blob, when the
    // allocation fails.
    void* Allocate(std::uint64_t nSize);

private:
    void* m_pData = nullptr;
    std::uint64_t m_nSize = 0;
};

// A new blob of `nSize` bytes (contents undefined), owned by the caller; null when memory is short.
CDataBlob* CreateDataBlob(std::uint64_t nSize);
// The same, holding a copy of the `nSize` bytes at `pData` (left undefined when `pData` is null).
CDataBlob* CreateDataBlob(const void* pData, std::uint64_t nSize);
