// A device for hosts that run nothing: it has no buffers and no shaders, refuses every operation on them, and
// answers only the mode switches (as it is told) and the name of the function being debugged. Tests derive
// from it to record or count what the debugger asks.
#pragma once

#include "ShaderDebuggerDevice.h"

#include <string>
#include <utility>

namespace QuillonTest
{

class CRefusingDevice : public NEB_ShaderDebugger::CShaderDebuggerDevice
{
public:
    CRefusingDevice(bool bSwitchesMode, std::string strFunctionName)
        : CShaderDebuggerDevice(nullptr), m_bSwitchesMode(bSwitchesMode),
          m_strFunctionName(std::move(strFunctionName))
    {
    }

    bool EnterDebuggingMode() override { return m_bSwitchesMode; }
    bool ExitDebuggingMode() override { return m_bSwitchesMode; }
    bool GetDeviceBufferDesc(ShaderUtils::ShaderType, int, ShaderUtils::BufferDesc&) override
    {
        return false;
    }
    NEB_ShaderDebugger::CShaderDebuggerDeviceBuffer*
    CreateDeviceBuffer(const ShaderUtils::BufferDesc&) override
    {
        return nullptr;
    }
    unsigned int GetNumDeviceBuffers(ShaderUtils::ShaderType) const override { return 0; }
    NEB_ShaderDebugger::CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType,
                                                                     std::string) override
    {
        return nullptr;
    }
    NEB_ShaderDebugger::CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType,
                                                                     unsigned int) override
    {
        return nullptr;
    }
    bool SetDeviceBuffer(ShaderUtils::ShaderType, std::string,
                         NEB_ShaderDebugger::CShaderDebuggerDeviceBuffer*) override
    {
        return false;
    }
    bool SetDeviceBuffer(ShaderUtils::ShaderType, unsigned int,
                         NEB_ShaderDebugger::CShaderDebuggerDeviceBuffer*) override
    {
        return false;
    }
    bool CreateShader(ShaderUtils::ShaderType, const void*, std::size_t, void**) override { return false; }
    bool SetShader(ShaderUtils::ShaderType, const void*, std::size_t) override { return false; }
    void* GetShader(ShaderUtils::ShaderType) override { return nullptr; }
    std::string GetShaderFunctionName(ShaderUtils::ShaderType) const override { return m_strFunctionName; }
    bool DisassembleShader(const void*, std::size_t, std::string&) override { return false; }

private:
    bool m_bSwitchesMode;
    std::string m_strFunctionName;
};

} // namespace QuillonTest
