// A host for decoding tests: it records every framework log line that reaches it, so a test can see what a
// refused instruction reported. Its device refuses everything; decoding never reaches it.
#pragma once

#include "ShaderDebuggerDevice.h"
#include "ShaderDebuggerHost.h"

#include <string>
#include <vector>

namespace ILDecodingTest
{
using namespace NEB_ShaderDebugger;

class CRefusingDevice : public CShaderDebuggerDevice
{
public:
    CRefusingDevice() : CShaderDebuggerDevice(nullptr) {}
    bool EnterDebuggingMode() override { return false; }
    bool ExitDebuggingMode() override { return false; }
    bool GetDeviceBufferDesc(ShaderUtils::ShaderType, int, ShaderUtils::BufferDesc&) override
    {
        return false;
    }
    CShaderDebuggerDeviceBuffer* CreateDeviceBuffer(const ShaderUtils::BufferDesc&) override
    {
        return nullptr;
    }
    unsigned int GetNumDeviceBuffers(ShaderUtils::ShaderType) const override { return 0; }
    CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType, std::string) override
    {
        return nullptr;
    }
    CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType, unsigned int) override
    {
        return nullptr;
    }
    bool SetDeviceBuffer(ShaderUtils::ShaderType, std::string, CShaderDebuggerDeviceBuffer*) override
    {
        return false;
    }
    bool SetDeviceBuffer(ShaderUtils::ShaderType, unsigned int, CShaderDebuggerDeviceBuffer*) override
    {
        return false;
    }
    bool CreateShader(ShaderUtils::ShaderType, const void*, std::size_t, void**) override { return false; }
    bool SetShader(ShaderUtils::ShaderType, const void*, std::size_t) override { return false; }
    void* GetShader(ShaderUtils::ShaderType) override { return nullptr; }
    std::string GetShaderFunctionName(ShaderUtils::ShaderType) const override { return std::string(); }
    bool DisassembleShader(const void*, std::size_t, std::string&) override { return false; }
};

class CLogRecordingHost : public CShaderDebuggerHost
{
public:
    CLogRecordingHost() : CShaderDebuggerHost(new CRefusingDevice()) {}

    bool ExecuteShader() override { return false; }
    void LogMessage(LogType, const std::string& strMessage) override { m_vLines.push_back(strMessage); }

    // The lines logged since the last call, and forgets them.
    std::vector<std::string> TakeLines()
    {
        std::vector<std::string> lines;
        lines.swap(m_vLines);
        return lines;
    }

private:
    std::vector<std::string> m_vLines;
};

// The line that a failed framework check with this text writes.
inline std::string AssertLine(const std::string& strCheck)
{
    return "Assert:   " + strCheck;
}
} // namespace ILDecodingTest
