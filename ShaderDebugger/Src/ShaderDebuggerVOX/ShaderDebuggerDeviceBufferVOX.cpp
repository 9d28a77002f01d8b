/*
 * Keeps a shader debugger buffer in VOX device memory and copies its contents to host buffers, on
 * platforms other than Windows. Create allocates a resource, gets its memory handle for the
 * context and fills it with a pattern; GetDataBuffer maps the resource and copies it out row by
 * row. Both Clear and GetDataBuffer go through MapResource and UnmapResource, and each successful
 * map has to be followed by an unmap. m_bManageMemory decides whether Destroy releases the
 * handles, so wrapped handles stay with their owner.
 */
#if !defined(_WIN32)
#include "ShaderDebuggerDeviceBufferVOX.h"

#include "CLDispatchTable.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerLog.h"
#include "VOXCall.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace NEB_ShaderDebugger
{

using namespace ShaderUtils;

namespace
{

// Written to each byte, so a cleared 4-byte element reads 0xAAAAAAAA and not zero.
constexpr unsigned char s_ClearPattern = 0xAA;
// The error lines of mapping and unmapping, as each operation logs them.
struct MappingTexts
{
    const char* szMap;
    const char* szUnmap;
};
constexpr MappingTexts s_GetDataBufferTexts = {
    "CShaderDebuggerDeviceBufferVOX::GetDataBuffer() failed. voxResMap failed.\n",
    "CShaderDebuggerDeviceBufferVOX::GetDataBuffer() failed. voxResUnmap failed.\n"};
constexpr MappingTexts s_ClearTexts = {
    "CShaderDebuggerDeviceBufferVOX::Clear() failed. voxResMap failed.\n",
    "CShaderDebuggerDeviceBufferVOX::Clear() failed. voxResUnmap failed.\n"};

// Ties a buffer format to its device format. nElementSize is in bytes and has to match voxFormat,
// because map sizes are computed from it: four 32-bit floats make 16.
struct VoxFormatInfo
{
    BufferFormat format;
    VOXformat voxFormat;
    std::size_t nElementSize;
};
constexpr VoxFormatInfo s_VoxFormats[] = {
    {BF_RGBA_32F, VOX_FORMAT_FLOAT32_4, 16}, {BF_XYZW_32F, VOX_FORMAT_FLOAT32_4, 16},
    {BF_RGBA_8, VOX_FORMAT_UNORM_INT8_4, 4}, {BF_R_32, VOX_FORMAT_UNORM_INT32_1, 4},
    {BF_R_8, VOX_FORMAT_UNORM_INT8_1, 1},
};

// Returns null for a format outside the table. Create and Clear then fail, while GetDataBuffer
// falls back to the target's point size.
const VoxFormatInfo* FindVoxFormat(BufferFormat format)
{
    for (const VoxFormatInfo& info : s_VoxFormats)
    {
        if (info.format == format)
        {
            return &info;
        }
    }
    return nullptr;
}

// The rows of a resource of this description: 1-D resources have one.
std::size_t RowsOf(const BufferDesc& desc)
{
    // A 2-D description with height 0 still counts as one row.
    return desc.m_Type == BT_Texture_2D ? std::max<std::size_t>(desc.m_nHeight, 1) : 1;
}

} // namespace

CShaderDebuggerDeviceBufferVOX::CShaderDebuggerDeviceBufferVOX(CShaderDebuggerHost* pHost, VOXdevice device,
                                                               VOXcontext context)
    : CShaderDebuggerDeviceBuffer(pHost), m_VoxDevice(device), m_VoxContext(context)
{
}

// Wraps handles made elsewhere. It does not set m_bManageMemory, which Create alone turns on.
CShaderDebuggerDeviceBufferVOX::CShaderDebuggerDeviceBufferVOX(CShaderDebuggerHost* pHost, VOXdevice device,
                                                               VOXcontext context, VOXresource resource,
                                                               VOXmem mem)
    : CShaderDebuggerDeviceBuffer(pHost), m_VoxDevice(device), m_VoxContext(context), m_VoxResource(resource),
      m_VoxMem(mem)
{
}

CShaderDebuggerDeviceBufferVOX::~CShaderDebuggerDeviceBufferVOX()
{
    // Naming the class binds the call statically, which is also what a virtual call from a
    // destructor would reach.
    CShaderDebuggerDeviceBufferVOX::Destroy();
}

bool CShaderDebuggerDeviceBufferVOX::Create(const ShaderUtils::BufferDesc& bufferDesc)
{
    Destroy();
    m_Desc = bufferDesc;
    const VoxFormatInfo* pFormat = FindVoxFormat(m_Desc.m_Format);
    if (!SD_CHECK_MSG(m_pHost, pFormat != nullptr, "Unsupported VOX buffer format"))
    {
        return false;
    }
    // Set before anything is allocated, so that Destroy will release whatever the steps below
    // obtain; handles that are still zero are skipped there.
    m_bManageMemory = true;
    VOXresult result = VOX_RESULT_ERROR;
    switch (m_Desc.m_Type)
    {
    case BT_Texture_1D:
        result = VoxCall(g_VOXRTDispatchTable.ResAllocLocal1D, &m_VoxResource, m_VoxDevice,
                         VOXuint(m_Desc.m_nWidth), pFormat->voxFormat, VOXuint(0));
        break;
    case BT_Texture_2D:
        result = VoxCall(g_VOXRTDispatchTable.ResAllocLocal2D, &m_VoxResource, m_VoxDevice,
                         VOXuint(m_Desc.m_nWidth), VOXuint(m_Desc.m_nHeight), pFormat->voxFormat, VOXuint(0));
        break;
    case BT_Buffer:
        // A plain buffer is a 1-D resource whose width is m_nSize rather than m_nWidth.
        result = VoxCall(g_VOXRTDispatchTable.ResAllocLocal1D, &m_VoxResource, m_VoxDevice,
                         VOXuint(m_Desc.m_nSize), pFormat->voxFormat, VOXuint(0));
        break;
    default:
        SD_CHECK_MSG(m_pHost, false, "Unsupported VOX buffer type");
        return false;
    }
    if (!SD_CHECK_MSG(m_pHost, result == VOX_RESULT_OK, "Could not allocate VOX resource"))
    {
        // Zero marks "no resource", so a later Destroy does not try to free a handle that was
        // never allocated.
        m_VoxResource = 0;
        return false;
    }
    if (!SD_CHECK_MSG(m_pHost,
                      VoxCall(g_VOXRTDispatchTable.CtxGetMem, &m_VoxMem, m_VoxContext, m_VoxResource) ==
                          VOX_RESULT_OK,
                      "Could not get VOX context memory"))
    {
        // The resource of this call goes again: a failed Create leaves nothing allocated.
        m_VoxMem = 0;
        VoxCall(g_VOXRTDispatchTable.ResFree, m_VoxResource);
        m_VoxResource = 0;
        return false;
    }
    // The new memory has to be filled as well for Create to succeed.
    return Clear();
}

// Releases the context's memory handle before the resource it was obtained from. Each handle is
// zeroed once it is gone and the flag falls last, so a call after a failure resumes at the step
// that failed.
bool CShaderDebuggerDeviceBufferVOX::Destroy()
{
    if (!m_bManageMemory)
    {
        return true;
    }
    if (m_VoxMem != 0)
    {
        if (!SD_CHECK_MSG(
                m_pHost, VoxCall(g_VOXRTDispatchTable.CtxReleaseMem, m_VoxContext, m_VoxMem) == VOX_RESULT_OK,
                "Could not release VOX memory"))
        {
            return false;
        }
        m_VoxMem = 0;
    }
    if (m_VoxResource != 0)
    {
        if (!SD_CHECK_MSG(m_pHost, VoxCall(g_VOXRTDispatchTable.ResFree, m_VoxResource) == VOX_RESULT_OK,
                          "Could not free VOX resource"))
        {
            return false;
        }
        m_VoxResource = 0;
    }
    m_bManageMemory = false;
    return true;
}

// Fills the caller's buffer and returns it, or makes one from m_Desc when given null, which the
// caller then owns. On failure it returns null: a buffer made here is freed by pCreated, and one
// passed in stays with the caller.
CShaderDebuggerBuffer* CShaderDebuggerDeviceBufferVOX::GetDataBuffer(CShaderDebuggerBuffer* pDataBuffer)
{
    if (!SD_CHECK_MSG(m_pHost, m_VoxDevice != 0, "m_VoxDevice"))
    {
        return nullptr;
    }
    std::unique_ptr<CShaderDebuggerBuffer> pCreated;
    if (pDataBuffer == nullptr)
    {
        pCreated.reset(new (std::nothrow) CShaderDebuggerBuffer(m_pHost));
        if (!SD_CHECK_MSG(m_pHost, pCreated != nullptr, "pDataBuffer != NULL"))
        {
            SD_LOG_TEXT(m_pHost, logERROR,
                        "CShaderDebuggerDeviceBufferVOX::GetDataBuffer() failed. pDataBuffer == NULL\n");
            return nullptr;
        }
        if (!SD_CHECK_MSG(m_pHost, pCreated->Create(m_Desc, nullptr), "pDataBuffer->Create failed"))
        {
            SD_LOG_TEXT(
                m_pHost, logERROR,
                "CShaderDebuggerDeviceBufferVOX::GetDataBuffer() failed. pDataBuffer->Create failed.\n");
            return nullptr;
        }
        pDataBuffer = pCreated.get();
    }
    void* pMapped = nullptr;
    VOXuint nPitch = 0;
    if (!MapResource(pMapped, nPitch, s_GetDataBufferTexts.szMap))
    {
        return nullptr;
    }
    // The mapped resource holds rows of `nPitch` of its own elements, whatever format the result buffer has;
    // only a wrapper, which knows nothing of its resource, counts them with the result buffer's point size.
    // The copy stays inside both sides.
    const VoxFormatInfo* pFormat = FindVoxFormat(m_Desc.m_Format);
    const std::size_t nElementSize = pFormat != nullptr ? pFormat->nElementSize : pDataBuffer->GetPointSize();
    // The pitch counts elements, not bytes, and can exceed the width: a pitch of 64 with 16-byte
    // elements gives rows of 1024 bytes.
    const std::size_t nSourceRow = std::size_t(nPitch) * nElementSize;
    const std::size_t nSourceRows = RowsOf(m_Desc);
    const std::size_t nTargetRows = std::max<std::size_t>(pDataBuffer->GetHeight(), 1);
    // Derived from the sub-resource size, so it includes the target's own row layout: 3200 bytes
    // over 4 rows give 800. A buffer without sub-resources gets 0, and nothing is copied.
    const std::size_t nTargetRow =
        pDataBuffer->GetSubResourceCount() != 0 ? pDataBuffer->GetSubResourceSize() / nTargetRows : 0;
    auto* pTarget = static_cast<std::uint8_t*>(pDataBuffer->GetData());
    // Each side advances by its own row size while the smaller one is copied: source rows of 1024
    // bytes and target rows of 800 copy 800. A null target skips the loop but still reaches the
    // unmap below.
    for (std::size_t r = 0; r < std::min(nSourceRows, nTargetRows) && pTarget != nullptr; ++r)
    {
        std::memcpy(pTarget + r * nTargetRow, static_cast<const std::uint8_t*>(pMapped) + r * nSourceRow,
                    std::min(nSourceRow, nTargetRow));
    }
    // A failed unmap fails the whole call, although a buffer passed in has already been
    // overwritten by then.
    if (!UnmapResource(s_GetDataBufferTexts.szUnmap))
    {
        return nullptr;
    }
    // A buffer made here passes to the caller.
    return pCreated != nullptr ? pCreated.release() : pDataBuffer;
}

bool CShaderDebuggerDeviceBufferVOX::Clear()
{
    if (!SD_CHECK_MSG(m_pHost, m_VoxDevice != 0, "m_VoxDevice"))
    {
        return false;
    }
    // No host buffer is at hand here to lend an element size, so an unknown format has to fail
    // before the mapping.
    const VoxFormatInfo* pFormat = FindVoxFormat(m_Desc.m_Format);
    if (!SD_CHECK_MSG(m_pHost, pFormat != nullptr, "Unsupported VOX buffer format"))
    {
        return false;
    }
    void* pMapped = nullptr;
    VOXuint nPitch = 0;
    if (!MapResource(pMapped, nPitch, s_ClearTexts.szMap))
    {
        return false;
    }
    // Covers whole rows, padding included: pitch 64, 4-byte elements and 32 rows make 8192 bytes.
    std::memset(pMapped, s_ClearPattern, std::size_t(nPitch) * pFormat->nElementSize * RowsOf(m_Desc));
    return UnmapResource(s_ClearTexts.szUnmap);
}

// Treats a null address as a failure even when the call reports success, so callers can use
// pMapped unchecked after true. szFailure is the caller's own error line, logged in addition to
// the check's message.
bool CShaderDebuggerDeviceBufferVOX::MapResource(void*& pMapped, VOXuint& nPitch, const char* szFailure)
{
    if (!SD_CHECK_MSG(m_pHost,
                      VoxCall(g_VOXRTDispatchTable.ResMap, &pMapped, &nPitch, m_VoxResource, VOXuint(0)) ==
                              VOX_RESULT_OK &&
                          pMapped != nullptr,
                      "voxResMap failed"))
    {
        SD_LOG_TEXT(m_pHost, logERROR, szFailure);
        return false;
    }
    return true;
}

bool CShaderDebuggerDeviceBufferVOX::UnmapResource(const char* szFailure)
{
    if (!SD_CHECK_MSG(m_pHost, VoxCall(g_VOXRTDispatchTable.ResUnmap, m_VoxResource) == VOX_RESULT_OK,
                      "voxResUnmap failed"))
    {
        SD_LOG_TEXT(m_pHost, logERROR, szFailure);
        return false;
    }
    return true;
}

// Gives the address of the handle member, not the handle itself. The pointer is valid as long as
// this object lives, and what it points to changes with Create and Destroy.
const void* CShaderDebuggerDeviceBufferVOX::GetDeviceBuffer() const
{
    return &m_VoxResource;
}

bool CShaderDebuggerDeviceBufferVOX::DumpBuffer(const std::string& strFilePath) const
{
    return DumpBufferToNothing(strFilePath);
}

bool CShaderDebuggerDeviceBufferVOX::UpdateData(void*, std::size_t)
{
    SD_CHECK_MSG(m_pHost, false, "Not implemented");
    return false;
}

} // namespace NEB_ShaderDebugger
#endif
