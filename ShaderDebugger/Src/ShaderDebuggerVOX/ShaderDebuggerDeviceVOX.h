#pragma once

#include "DynamicLibraryModule/VOXInterface.h"
#include "ShaderDebuggerDevice.h"

namespace NEB_ShaderDebugger
{

// A device back end on the low-level compute runtime: one runtime device with a context and an original
// module already loaded in it. It rebuilds the patched kernel from binary IL with the runtime's IL compiler,
// loads it as a second module, and binds device buffers to the patched module's named resources. The
// original module's bindings come from the binding registry (VOXBindings.h), recorded by the creator.
// No host of the system creates this device. Failures are logged and reported as false, 0 or null.
class CShaderDebuggerDeviceVOX : public CShaderDebuggerDevice
{
public:
    CShaderDebuggerDeviceVOX(VOXdevice device, VOXcontext context, VOXmodule originalModule);
    // Unloads the patched module; the original module and the context stay.
    ~CShaderDebuggerDeviceVOX() override;

    bool EnterDebuggingMode() override;
    bool ExitDebuggingMode() override;
    // A fixed 256 x 256 2-D description of 16-byte points, whatever the index.
    bool GetDeviceBufferDesc(ShaderUtils::ShaderType shaderType, int nDeviceBufferIndex,
                             ShaderUtils::BufferDesc& bufferDesc) override;
    CShaderDebuggerDeviceBuffer* CreateDeviceBuffer(const ShaderUtils::BufferDesc& bufferDesc) override;
    // The number of names recorded for the original module.
    unsigned int GetNumDeviceBuffers(ShaderUtils::ShaderType shaderType) const override;
    // Wrappers of the original module's bound resources, by name or by the index of the name in ascending
    // order; the caller owns them.
    CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType shaderType,
                                                 std::string strDeviceBuffer) override;
    CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType shaderType,
                                                 unsigned int nDeviceBufferIndex) override;
    // Binds a low-level-runtime buffer to that name in the patched module.
    bool SetDeviceBuffer(ShaderUtils::ShaderType shaderType, std::string strDeviceBuffer,
                         CShaderDebuggerDeviceBuffer* pDeviceBuffer) override;
    bool SetDeviceBuffer(ShaderUtils::ShaderType shaderType, unsigned int nDeviceBufferIndex,
                         CShaderDebuggerDeviceBuffer* pDeviceBuffer) override;
    bool CreateShader(ShaderUtils::ShaderType shaderType, const void* pShaderData, std::size_t nShaderSize,
                      void** ppShader) override;
    // Compiles, links and loads binary IL as the new patched module and looks up its entry "main". Whatever
    // this call built is released when a later step fails.
    bool SetShader(ShaderUtils::ShaderType shaderType, const void* pShader, std::size_t nShaderSize) override;
    void* GetShader(ShaderUtils::ShaderType shaderType) override;
    std::string GetShaderFunctionName(ShaderUtils::ShaderType shaderType) const override;
    bool DisassembleShader(const void* pShaderData, std::size_t nShaderSize, std::string& strShader) override;

    virtual VOXfunc GetShaderEntry() const { return m_KernelEntry; }

private:
    bool UnloadPatchedModule();
    bool NameAt(unsigned int nIndex, std::string& strName) const;
    bool Bind(const std::string& strName, CShaderDebuggerDeviceBuffer* pDeviceBuffer);

    VOXdevice m_VoxDevice;
    VOXcontext m_VoxContext;
    VOXmodule m_OriginalVoxModule;
    VOXmodule m_PatchedVoxModule = 0;
    VOXfunc m_KernelEntry = 0;
};

} // namespace NEB_ShaderDebugger
