#pragma once

#include "DynamicLibraryModule/VOXInterface.h"
#include "ShaderDebuggerDeviceBuffer.h"

namespace NEB_ShaderDebugger
{

class CShaderDebuggerBuffer;

// One local resource of a low-level-runtime device and the context memory handle through which a module
// sees it. A fresh object allocates and owns both; a wrapper of a resource that the original module had
// bound owns nothing and never releases. Failures are logged and reported as false or null.
class CShaderDebuggerDeviceBufferVOX : public CShaderDebuggerDeviceBuffer
{
public:
    CShaderDebuggerDeviceBufferVOX(CShaderDebuggerHost* pHost, VOXdevice device, VOXcontext context);
    CShaderDebuggerDeviceBufferVOX(CShaderDebuggerHost* pHost, VOXdevice device, VOXcontext context,
                                   VOXresource resource, VOXmem mem);
    ~CShaderDebuggerDeviceBufferVOX() override;

    // Allocates a 1-D (textures, and buffers of m_nSize elements) or 2-D resource of the format, gets its
    // memory handle and fills it with the clear pattern. A failure releases what this call allocated.
    bool Create(const ShaderUtils::BufferDesc& bufferDesc) override;
    // Reads the resource into pDataBuffer, or into a new result buffer made from the description (the
    // caller's). Rows are copied with the runtime's pitch in the resource's own elements, and never beyond
    // the mapped resource.
    CShaderDebuggerBuffer* GetDataBuffer(CShaderDebuggerBuffer* pDataBuffer) override;
    // A pointer to the resource handle.
    const void* GetDeviceBuffer() const override;
    // Fills the resource with the byte 0xAA, so that what a kernel left unwritten shows.
    bool Clear() override;
    bool DumpBuffer(const std::string& strFilePath) const override;
    // Not available on this runtime: false.
    bool UpdateData(void* pData, std::size_t nBufferSize) override;

    virtual bool Destroy();
    virtual VOXmem GetVoxMem() const { return m_VoxMem; }

private:
    // Map and unmap the resource; a failure logs `szFailure`, the calling operation's whole error line.
    bool MapResource(void*& pMapped, VOXuint& nPitch, const char* szFailure);
    bool UnmapResource(const char* szFailure);

    VOXdevice m_VoxDevice;
    VOXcontext m_VoxContext;
    bool m_bManageMemory = false;
    VOXresource m_VoxResource = 0;
    VOXmem m_VoxMem = 0;
};

} // namespace NEB_ShaderDebugger
