// A Direct3D 9 host that keeps its device state in memory and records what the debugger asks of it: four
// render-target slots, one bound pixel shader, reference-counted shader objects, targets with contents, and
// a failure to inject at any operation. Its draw writes a pattern that tells which draw wrote a pixel:
// colour output 0 gets (draw number, x, y, patched position) and output 1 the executed flag at every pixel
// whose x is below the shader's flag width. It runs nothing; the Wine tests run real shaders.
#pragma once

#include "DXXDeviceObject.h"
#include "RefusingDevice.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerDeviceBuffer.h"
#include "ShaderDebuggerHost.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace D3D9Test
{

using namespace NEB_ShaderDebugger;

// A reference-counted shader object with the platform's three leading slots.
class CFakeShader : public IDXXDeviceObject
{
public:
    explicit CFakeShader(std::vector<std::uint32_t> tokens) : m_Tokens(std::move(tokens)) {}
    virtual ~CFakeShader() = default;
    std::int32_t QueryInterface(const void*, void**) override { return -1; }
    std::uint32_t AddRef() override { return ++m_nRefs; }
    std::uint32_t Release() override { return --m_nRefs; }
    std::uint32_t Refs() const { return m_nRefs; }
    const std::vector<std::uint32_t>& Tokens() const { return m_Tokens; }

private:
    std::vector<std::uint32_t> m_Tokens;
    std::uint32_t m_nRefs = 1;
};

// The failures a test can inject.
enum class Fail
{
    None,
    GetDesc,
    CreateBuffer,
    GetBuffer,
    SetBuffer,
    CreateShader,
    SetShader,
    Execute,
    ReadBack,
    ReadBackSize,
    Clear
};

// One render target: an id, its size and four floats per pixel.
struct Surface
{
    int nId = 0;
    std::uint32_t nWidth = 0;
    std::uint32_t nHeight = 0;
    std::vector<float> data;
};

class CRecordingHost;

// A wrapper the debugger owns: it names a surface, never owns it.
class CSurfaceRef : public CShaderDebuggerDeviceBuffer
{
public:
    CSurfaceRef(CRecordingHost* pHost, std::shared_ptr<Surface> pSurface);
    bool Create(const ShaderUtils::BufferDesc&) override { return true; }
    CShaderDebuggerBuffer* GetDataBuffer(CShaderDebuggerBuffer* pDataBuffer) override;
    const void* GetDeviceBuffer() const override { return m_pSurface.get(); }
    bool Clear() override;
    bool DumpBuffer(const std::string& strFilePath) const override
    {
        return DumpBufferToNothing(strFilePath);
    }
    bool UpdateData(void*, std::size_t) override { return false; }
    const std::shared_ptr<Surface>& GetSurface() const { return m_pSurface; }

private:
    CRecordingHost* m_pRecHost;
    std::shared_ptr<Surface> m_pSurface;
};

class CRecordingHost : public CShaderDebuggerHost
{
public:
    static constexpr std::uint32_t WIDTH = 4;
    static constexpr std::uint32_t HEIGHT = 2;

    CRecordingHost();
    ~CRecordingHost() override;

    bool EnterDebuggingMode(const void*, std::size_t, ShaderLinkage*, ShaderUtils::ThreadID*, Mode) override
    {
        ++m_nEnterCalls;
        return true;
    }
    bool ExitDebuggingMode() override { return true; }
    bool ExecuteShader() override;
    bool GetDeviceBufferDesc(ShaderUtils::ShaderType, int nIndex, ShaderUtils::BufferDesc& desc) override;
    CShaderDebuggerDeviceBuffer* CreateDeviceBuffer(const ShaderUtils::BufferDesc& desc) override;
    CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType, unsigned int nIndex) override;
    bool SetDeviceBuffer(ShaderUtils::ShaderType, unsigned int nIndex,
                         CShaderDebuggerDeviceBuffer* pBuffer) override;
    bool CreateShader(ShaderUtils::ShaderType, const void* pData, std::size_t nSize,
                      void** ppShader) override;
    bool SetShader(ShaderUtils::ShaderType, const void* pShader, std::size_t) override;
    void* GetShader(ShaderUtils::ShaderType) override;
    bool DisassembleShader(const void*, std::size_t, std::string&) override { return false; }
    void LogMessage(LogType, const std::string& strMessage) override { m_Log.push_back(strMessage); }

    bool Injected(Fail fail) const { return m_Fail == fail; }

    // The application's state.
    std::array<std::shared_ptr<Surface>, 4> m_Slots;
    CFakeShader* m_pBoundShader = nullptr;
    std::unique_ptr<CFakeShader> m_pApplicationShader;
    std::vector<std::unique_ptr<CFakeShader>> m_Created;
    Fail m_Fail = Fail::None;
    int m_nEnterCalls = 0;
    int m_nDraws = 0;
    std::uint32_t m_nFlagWidth = 2;                 // pixels with x below it ran the traced instruction
    std::map<int, std::uint32_t> m_FlagWidthOfDraw; // by draw number (from 1), in place of m_nFlagWidth
    std::vector<std::string> m_Log;
    int m_nNextSurface = 100;
};

// A surface's contents as the application sees them.
inline std::vector<int> SlotIds(const CRecordingHost& host)
{
    std::vector<int> ids;
    for (const auto& pSlot : host.m_Slots)
    {
        ids.push_back(pSlot ? pSlot->nId : 0);
    }
    return ids;
}

} // namespace D3D9Test
