// A host for the Direct3D 10 and 11 debuggers on a real Direct3D 11 device. The application's side (its
// shaders, views, targets and the draw or dispatch to replay) is set up by the caller on the device's
// immediate context; the host then answers the debuggers' device operations on that context.
//
// Device shaders are handed out as the platform's reference-counted objects (one reference for the caller);
// device buffers wrap either a target the debugger made (which can be read back) or the view bound at a slot
// (which the host only binds again). Bindings belong to the context: a wrapper's destruction does not undo
// them.
#pragma once

#include "ShaderDebuggerDevice.h"
#include "ShaderDebuggerHost.h"

#include <d3d11.h>
#include <wrl/client.h>

#include <functional>
#include <string>
#include <vector>

namespace D3D11Host
{

using Microsoft::WRL::ComPtr;
namespace SD = NEB_ShaderDebugger;

class CD3D11DeviceBuffer;

class CD3D11Device : public SD::CShaderDebuggerDevice
{
public:
    CD3D11Device(ID3D11Device* pDevice, ID3D11DeviceContext* pContext);

    bool EnterDebuggingMode() override { return true; }
    bool ExitDebuggingMode() override { return true; }
    // Index -1 (or 0) of the pixel stage: the render target at slot 0.
    bool GetDeviceBufferDesc(ShaderUtils::ShaderType shaderType, int nDeviceBufferIndex,
                             ShaderUtils::BufferDesc& bufferDesc) override;
    SD::CShaderDebuggerDeviceBuffer* CreateDeviceBuffer(const ShaderUtils::BufferDesc& bufferDesc) override;
    unsigned int GetNumDeviceBuffers(ShaderUtils::ShaderType) const override { return 0; }
    SD::CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType, std::string) override
    {
        return nullptr;
    }
    // Pixel stage: render-target slots, or the view in a slot without one; compute stage: unordered-access
    // slots; vertex stage: stream-output slots. Null when nothing is bound.
    SD::CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType shaderType,
                                                     unsigned int nDeviceBufferIndex) override;
    bool SetDeviceBuffer(ShaderUtils::ShaderType, std::string, SD::CShaderDebuggerDeviceBuffer*) override
    {
        return false;
    }
    bool SetDeviceBuffer(ShaderUtils::ShaderType shaderType, unsigned int nDeviceBufferIndex,
                         SD::CShaderDebuggerDeviceBuffer* pDeviceBuffer) override;
    // ST_Geometry_SO makes, from a patched vertex program, a geometry shader that streams its outputs by
    // semantic (DBG_OUTPUT 0, DBG_EXEC_MASK, DBG_OUTPUT 1, SV_Position to slots 0 to 3) and rasterises
    // nothing.
    bool CreateShader(ShaderUtils::ShaderType shaderType, const void* pShaderData, std::size_t nShaderSize,
                      void** ppShader) override;
    bool SetShader(ShaderUtils::ShaderType shaderType, const void* pShader, std::size_t nShaderSize) override;
    void* GetShader(ShaderUtils::ShaderType shaderType) override;
    std::string GetShaderFunctionName(ShaderUtils::ShaderType) const override { return std::string(); }
    bool DisassembleShader(const void* pShaderData, std::size_t nShaderSize, std::string& strShader) override;

    ID3D11Device* GetD3DDevice() const { return m_pDevice.Get(); }
    ID3D11DeviceContext* GetContext() const { return m_pContext.Get(); }
    // Whether a buffer of the debugger is bound for stream output.
    bool IsStreamingDebugOutput() const { return m_nDebuggerStreamOutSlots != 0; }

private:
    bool SetStreamOutTarget(UINT nSlot, const CD3D11DeviceBuffer* pBuffer);
    bool SetPixelTarget(UINT nSlot, ID3D11RenderTargetView* pView);
    bool SetPixelView(UINT nSlot, ID3D11UnorderedAccessView* pView);

    ComPtr<ID3D11Device> m_pDevice;
    ComPtr<ID3D11DeviceContext> m_pContext;
    std::uint32_t m_nDebuggerStreamOutSlots = 0; // bit per stream-output slot
};

class CD3D11Host : public SD::CShaderDebuggerHost
{
public:
    // The application's draw or dispatch, replayed by ExecuteShader with whatever is bound then.
    using Replay = std::function<void(ID3D11DeviceContext*)>;

    // Creates a hardware device (Wine's on a software rasteriser); IsValid tells whether it worked.
    CD3D11Host();

    bool IsValid() const { return GetD3DDevice() != nullptr; }
    ID3D11Device* GetD3DDevice() const;
    ID3D11DeviceContext* GetContext() const;
    void SetReplay(Replay replay) { m_Replay = std::move(replay); }

    // Replays the application's command without blending (as points while the debugger streams a vertex
    // program's outputs), then waits for it. False without a command.
    bool ExecuteShader() override;
    void LogMessage(SD::LogType type, const std::string& strMessage) override;
    const std::vector<std::string>& GetLog() const { return m_vstrLog; }

private:
    Replay m_Replay;
    std::vector<std::string> m_vstrLog;
};

// The bytes of a buffer or 2-D texture, rows packed, read through a staging copy; empty when it cannot be
// read. The tests compare the application's data with it.
std::vector<unsigned char> ReadResource(ID3D11Device* pDevice, ID3D11DeviceContext* pContext,
                                        ID3D11Resource* pResource);

} // namespace D3D11Host
