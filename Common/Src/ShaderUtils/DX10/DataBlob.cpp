/*
 * Backs shader container buffers with heap memory: both factories go through Allocate, which frees
 * the old bytes first, so pointers taken earlier are dead after it.
 */
#include "ShaderUtils/DX10/DataBlob.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

std::uint32_t CDataBlob::Release()
{
    std::free(m_pData);
    m_pData = nullptr;
    m_nSize = 0;
    return 0;
}

void* CDataBlob::Allocate(std::uint64_t nSize)
{
    Release();
    // Where size_t has 32 bits the cast below would cut a larger size short, so such a request
    // fails instead.
    if (nSize > SIZE_MAX)
    {
        return nullptr;
    }
    // malloc(0) may give null; a blob of no bytes still needs a pointer that says it was made.
    m_pData = std::malloc(nSize != 0 ? static_cast<std::size_t>(nSize) : 1);
    if (m_pData != nullptr)
    {
        m_nSize = nSize;
    }
    return m_pData;
}

CDataBlob* CreateDataBlob(std::uint64_t nSize)
{
    std::unique_ptr<CDataBlob> pBlob(new (std::nothrow) CDataBlob());
    if (pBlob == nullptr || pBlob->Allocate(nSize) == nullptr)
    {
        return nullptr;
    }
    // Until here unique_ptr deletes the blob on the failure path; now the caller owns it.
    return pBlob.release();
}

CDataBlob* CreateDataBlob(const void* pData, std::uint64_t nSize)
{
    CDataBlob* pBlob = CreateDataBlob(nSize);
    if (pBlob != nullptr && pData != nullptr && nSize != 0)
    {
        std::memcpy(pBlob->GetBufferPointer(), pData, static_cast<std::size_t>(nSize));
    }
    return pBlob;
}
