// A host for fuzz targets that analyse and patch without running anything: it keeps no log line (the base
// host writes none) and its device refuses every device operation, so nothing reaches a disk or a runtime.
// It names the kernel being debugged FUZZ_KERNEL_NAME, which the seed images hold, so that the analysis of
// an image finds that kernel's metadata.
#pragma once

#include "ShaderDebuggerDevice.h"
#include "ShaderDebuggerHost.h"

#include <string>

namespace QuillonFuzz
{
using namespace NEB_ShaderDebugger;

inline constexpr const char* FUZZ_KERNEL_NAME = "alpha";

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
    std::string GetShaderFunctionName(ShaderUtils::ShaderType) const override { return FUZZ_KERNEL_NAME; }
    bool DisassembleShader(const void*, std::size_t, std::string&) override { return false; }
};

class CSilentHost : public CShaderDebuggerHost
{
public:
    CSilentHost() : CShaderDebuggerHost(new CRefusingDevice()) {}
    bool ExecuteShader() override { return false; }
};

// One host with one registered debugger for the whole process: the debugger owns no per-input state that the
// targets use, and making it once keeps each input cheap. Never destroyed.
template <typename Debugger>
Debugger* ProcessDebugger()
{
    static Debugger* s_pDebugger = []
    {
        auto* pHost = new CSilentHost();
        auto* pDebugger = new Debugger(pHost);
        pHost->RegisterDebugger(pDebugger);
        return pDebugger;
    }();
    return s_pDebugger;
}

} // namespace QuillonFuzz
