// The device-buffer interface: one object per buffer, texture or argument value on the device,
// with its description, implemented per platform.
#pragma once

#include "ShaderDebuggerTypes.h"

#include <cstddef>
#include <string>

namespace NEB_ShaderDebugger
{

class CShaderDebuggerHost;
class CShaderDebuggerBuffer;

class CShaderDebuggerDeviceBuffer
{
public:
    // Keeps the host (not owned); every field of the description is zero.
    explicit CShaderDebuggerDeviceBuffer(CShaderDebuggerHost* pHost) : m_pHost(pHost) {}
    virtual ~CShaderDebuggerDeviceBuffer() = default;
    CShaderDebuggerDeviceBuffer(const CShaderDebuggerDeviceBuffer&) = delete;
    CShaderDebuggerDeviceBuffer& operator=(const CShaderDebuggerDeviceBuffer&) = delete;

    // Allocates the device object for a description and records the description.
    virtual bool Create(const ShaderUtils::BufferDesc& bufferDesc) = 0;
    // Reads the device contents into pDataBuffer, or, when it is null, into a new buffer that then belongs
    // to the caller; returns that buffer, null on failure.
    virtual CShaderDebuggerBuffer* GetDataBuffer(CShaderDebuggerBuffer* pDataBuffer) = 0;
    // The value handed to the device when the buffer is bound.
    virtual const void* GetDeviceBuffer() const = 0;
    // Fills the device contents with zeros.
    virtual bool Clear() = 0;
    // Opens the named file for writing (creating or truncating it) and closes it; writes nothing. True when
    // the file could be opened (see DumpBufferToNothing).
    virtual bool DumpBuffer(const std::string& strFilePath) const = 0;
    virtual bool UpdateData(void* pData, std::size_t nBufferSize) = 0;

    // Copies the description into *pDesc; does nothing for null.
    void GetDeviceBufferDesc(ShaderUtils::BufferDesc* pDesc) const
    {
        if (pDesc != nullptr)
        {
            *pDesc = m_Desc;
        }
    }
    ShaderUtils::BufferFormat GetBufferFormat() const { return m_Desc.m_Format; }
    ShaderUtils::BufferType GetBufferType() const { return m_Desc.m_Type; }
    ShaderUtils::BufferUsage GetBufferUsage() const { return m_Desc.m_Usage; }
    ShaderUtils::ShaderType GetBufferShaderType() const { return m_Desc.m_ShaderType; }
    CShaderDebuggerHost* GetHost() const { return m_pHost; }

    // What every platform's DumpBuffer does: open the file for writing, close it, write nothing.
    static bool DumpBufferToNothing(const std::string& strFilePath);

protected:
    CShaderDebuggerHost* m_pHost;
    ShaderUtils::BufferDesc m_Desc{};
};

} // namespace NEB_ShaderDebugger
