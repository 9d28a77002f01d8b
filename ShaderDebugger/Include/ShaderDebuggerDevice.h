// The device interface: one object per platform device, implemented per platform. Debuggers
// never see it; they call their host, which passes the device operations on.
#pragma once

#include "ShaderDebuggerTypes.h"

#include <cstddef>
#include <string>

namespace NEB_ShaderDebugger
{

class CShaderDebuggerHost;
class CShaderDebuggerDeviceBuffer;

class CShaderDebuggerDevice
{
public:
    // Keeps the opaque platform handle (the device objects of this system pass null); no host yet.
    explicit CShaderDebuggerDevice(void* pDevice) : m_pDevice(pDevice) {}
    virtual ~CShaderDebuggerDevice() = default;
    CShaderDebuggerDevice(const CShaderDebuggerDevice&) = delete;
    CShaderDebuggerDevice& operator=(const CShaderDebuggerDevice&) = delete;

    // Prepares for and ends a debug session.
    virtual bool EnterDebuggingMode() = 0;
    virtual bool ExitDebuggingMode() = 0;
    // The description of a bound buffer; index -1 describes the debugger's result targets.
    virtual bool GetDeviceBufferDesc(ShaderUtils::ShaderType shaderType, int nDeviceBufferIndex,
                                     ShaderUtils::BufferDesc& bufferDesc) = 0;
    // A new device buffer for the description, owned by the caller; null on failure.
    virtual CShaderDebuggerDeviceBuffer* CreateDeviceBuffer(const ShaderUtils::BufferDesc& bufferDesc) = 0;
    // The number of buffers bound to the original shader (for OpenCL: the kernel's arguments).
    virtual unsigned int GetNumDeviceBuffers(ShaderUtils::ShaderType shaderType) const = 0;
    // A device buffer for a buffer bound to the original shader, owned by the caller; null when none.
    virtual CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType shaderType,
                                                         std::string strDeviceBuffer) = 0;
    virtual CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType shaderType,
                                                         unsigned int nDeviceBufferIndex) = 0;
    // Binds a buffer to the patched shader.
    virtual bool SetDeviceBuffer(ShaderUtils::ShaderType shaderType, std::string strDeviceBuffer,
                                 CShaderDebuggerDeviceBuffer* pDeviceBuffer) = 0;
    virtual bool SetDeviceBuffer(ShaderUtils::ShaderType shaderType, unsigned int nDeviceBufferIndex,
                                 CShaderDebuggerDeviceBuffer* pDeviceBuffer) = 0;
    virtual bool CreateShader(ShaderUtils::ShaderType shaderType, const void* pShaderData,
                              std::size_t nShaderSize, void** ppShader) = 0;
    // Makes the shader data the current patched shader.
    virtual bool SetShader(ShaderUtils::ShaderType shaderType, const void* pShader,
                           std::size_t nShaderSize) = 0;
    virtual void* GetShader(ShaderUtils::ShaderType shaderType) = 0;
    virtual std::string GetShaderFunctionName(ShaderUtils::ShaderType shaderType) const = 0;
    // Shader binary to text.
    virtual bool DisassembleShader(const void* pShaderData, std::size_t nShaderSize,
                                   std::string& strShader) = 0;

    void* GetDevice() const { return m_pDevice; }
    CShaderDebuggerHost* GetHost() const { return m_pHost; }
    void SetHost(CShaderDebuggerHost* pHost) { m_pHost = pHost; }

protected:
    CShaderDebuggerHost* m_pHost = nullptr; // the owning host, set by its constructor; not owned
    void* m_pDevice;                        // platform device handle
};

} // namespace NEB_ShaderDebugger
