// A device and host for engine tests that really run every kernel: patched kernels, the dump kernel and the
// undebugged kernel are built and launched on the stand-in IL machine. Kernels are bare IL text; argument i
// takes cb1 entry i (a buffer's 32-bit address in x, or a value's bytes), so a kernel declares cb1 with one
// entry per argument. The debugger's three arguments follow as the runtime would lay them out.
#pragma once

#include "ShaderDebuggerDevice.h"
#include "ShaderDebuggerDeviceBuffer.h"
#include "ShaderDebuggerHost.h"

#include "Machine/Machine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ILEngineTest
{
using namespace NEB_ShaderDebugger;

// One memory object: its device address and bytes.
struct Memory
{
    std::uint64_t address = 0;
    std::vector<std::byte> bytes;
};

struct Argument
{
    ShaderUtils::BufferType type = ShaderUtils::BT_Buffer; // BT_Buffer, BT_Value or BT_LocalBuffer
    std::shared_ptr<Memory> memory;                        // buffers: the application's memory object
    std::vector<std::byte> value;                          // values: their bytes
};

struct Dispatch
{
    std::uint32_t dimensions = 1;
    std::array<std::uint32_t, 3> globalSize{1, 1, 1};
    std::array<std::uint32_t, 3> localSize{1, 1, 1};
    std::array<std::uint32_t, 3> globalOffset{0, 0, 0};
};

// A one-dimensional dispatch of `nItems` work-items in groups of `nGroup`.
inline Dispatch LinearDispatch(std::uint32_t nItems, std::uint32_t nGroup)
{
    Dispatch dispatch;
    dispatch.globalSize = {nItems, 1, 1};
    dispatch.localSize = {nGroup, 1, 1};
    return dispatch;
}

class CILTestDevice;

class CILTestDeviceBuffer : public CShaderDebuggerDeviceBuffer
{
public:
    CILTestDeviceBuffer(CShaderDebuggerHost* pHost, CILTestDevice& device)
        : CShaderDebuggerDeviceBuffer(pHost), m_Device(device)
    {
    }
    // Wraps an existing memory object (an application argument).
    CILTestDeviceBuffer(CShaderDebuggerHost* pHost, CILTestDevice& device,
                        const ShaderUtils::BufferDesc& desc, std::shared_ptr<Memory> memory,
                        std::vector<std::byte> value);
    bool Create(const ShaderUtils::BufferDesc& bufferDesc) override;
    CShaderDebuggerBuffer* GetDataBuffer(CShaderDebuggerBuffer* pDataBuffer) override;
    const void* GetDeviceBuffer() const override { return &m_pHandle; }
    bool Clear() override;
    bool DumpBuffer(const std::string& strFilePath) const override
    {
        return DumpBufferToNothing(strFilePath);
    }
    bool UpdateData(void* pData, std::size_t nBufferSize) override;

    const std::shared_ptr<Memory>& GetMemory() const { return m_Memory; }
    const std::vector<std::byte>& GetValue() const { return m_Value; }

private:
    CILTestDevice& m_Device;
    std::shared_ptr<Memory> m_Memory;
    std::vector<std::byte> m_Value;
    const void* m_pHandle = nullptr; // the memory object's identity, as a runtime handle would be
};

class CILTestDevice : public CShaderDebuggerDevice
{
public:
    CILTestDevice(std::vector<Argument> arguments, Dispatch dispatch);

    bool EnterDebuggingMode() override { return true; }
    bool ExitDebuggingMode() override { return true; }
    bool GetDeviceBufferDesc(ShaderUtils::ShaderType, int nIndex, ShaderUtils::BufferDesc& desc) override;
    CShaderDebuggerDeviceBuffer* CreateDeviceBuffer(const ShaderUtils::BufferDesc& desc) override;
    unsigned int GetNumDeviceBuffers(ShaderUtils::ShaderType) const override
    {
        return static_cast<unsigned int>(m_Arguments.size());
    }
    CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType, std::string) override
    {
        return nullptr;
    }
    CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType, unsigned int nIndex) override;
    bool SetDeviceBuffer(ShaderUtils::ShaderType, std::string, CShaderDebuggerDeviceBuffer*) override
    {
        return false;
    }
    bool SetDeviceBuffer(ShaderUtils::ShaderType, unsigned int nIndex,
                         CShaderDebuggerDeviceBuffer* pBuffer) override;
    bool CreateShader(ShaderUtils::ShaderType, const void*, std::size_t, void**) override { return false; }
    bool SetShader(ShaderUtils::ShaderType, const void* pShader, std::size_t nShaderSize) override;
    void* GetShader(ShaderUtils::ShaderType) override { return nullptr; }
    std::string GetShaderFunctionName(ShaderUtils::ShaderType) const override { return m_strKernelName; }
    void SetKernelName(const std::string& strName) { m_strKernelName = strName; }
    // The bytes handed to the device last (a kernel image or bare IL).
    const std::vector<char>& InstalledImage() const { return m_InstalledImage; }
    bool DisassembleShader(const void* pShaderData, std::size_t nShaderSize, std::string& strShader) override;

    // Launches the installed program with the bound arguments; false when the build or launch failed.
    bool Launch();
    // Runs the kernel itself, undebugged, on the application's memory objects.
    bool RunUndebugged(const std::vector<StandIn::Machine::Token>& tokens);

    std::uint64_t NewAddress(std::size_t nBytes);
    const std::vector<Argument>& GetArguments() const { return m_Arguments; }
    std::size_t GetBuildCount() const { return m_nBuilds; }
    std::size_t GetLaunchCount() const { return m_nLaunches; }
    const std::string& GetLastLog() const { return m_strLastLog; }
    // The text of the kernel installed last.
    std::string InstalledText() const { return StandIn::Machine::Disassemble(m_InstalledTokens).text; }
    // Makes the next launches fail (a failing runtime).
    void FailLaunchesAfter(std::size_t nLaunches) { m_nFailAfter = nLaunches; }
    // Makes the description of argument nIndex fail when asked for (the runtime cannot tell its size); the
    // argument itself can still be read and bound.
    void FailDescriptionOfArgument(int nIndex) { m_nFailingDescription = nIndex; }

private:
    struct Bound
    {
        std::shared_ptr<Memory> memory;
        std::vector<std::byte> value;
    };
    bool DescribeArgument(int nIndex, ShaderUtils::BufferDesc& desc) const;
    bool LaunchWith(const StandIn::Machine::Program& program, const std::map<unsigned int, Bound>& bound,
                    bool bWithDebuggerArguments);

    std::vector<Argument> m_Arguments;
    Dispatch m_Dispatch;
    std::map<unsigned int, Bound> m_Bound;
    std::shared_ptr<const StandIn::Machine::Program> m_pProgram;
    std::vector<StandIn::Machine::Token> m_InstalledTokens;
    std::vector<char> m_InstalledImage;
    std::string m_strKernelName = "main";
    std::uint64_t m_nNextAddress = 0x10000;
    std::size_t m_nBuilds = 0;
    std::size_t m_nLaunches = 0;
    std::size_t m_nFailAfter = ~std::size_t(0);
    int m_nFailingDescription = -1;
    std::string m_strLastLog;
};

class CILTestHost : public CShaderDebuggerHost
{
public:
    explicit CILTestHost(CILTestDevice* pDevice) : CShaderDebuggerHost(pDevice), m_pTestDevice(pDevice) {}
    bool ExecuteShader() override { return m_pTestDevice->Launch(); }
    void LogMessage(LogType, const std::string& strMessage) override { m_vLines.push_back(strMessage); }
    void GetDeviceName(std::string& strDeviceName) override { strDeviceName = m_strDeviceName; }
    void SetDeviceName(const std::string& strName) { m_strDeviceName = strName; }
    CILTestDevice& Device() { return *m_pTestDevice; }
    const std::vector<std::string>& Lines() const { return m_vLines; }

private:
    CILTestDevice* m_pTestDevice; // owned by the base
    std::vector<std::string> m_vLines;
    std::string m_strDeviceName = "Varnholm";
};

// Helpers for building arguments.
// A memory object holding the words; the device gives it an address.
std::shared_ptr<Memory> MakeMemory(const std::vector<std::uint32_t>& words);
Argument BufferArgument(const std::vector<std::uint32_t>& words);
Argument ValueArgument(std::uint32_t value);
std::vector<std::uint32_t> WordsOf(const Memory& memory);

} // namespace ILEngineTest
