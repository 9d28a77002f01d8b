// The host's device buffers: a target the debugger asked for (created here and readable), or the view that
// the application bound at a slot (held by one reference and bound again as it is).
#pragma once

#include "D3D11Host.h"
#include "ShaderDebuggerDeviceBuffer.h"

namespace D3D11Host
{

class CD3D11DeviceBuffer : public SD::CShaderDebuggerDeviceBuffer
{
public:
    CD3D11DeviceBuffer(SD::CShaderDebuggerHost* pHost, ID3D11Device* pDevice, ID3D11DeviceContext* pContext);

    // Render targets for texture descriptions (four floats or four bytes per pixel), raw unordered-access
    // buffers for BF_RAW buffers, stream-output buffers for buffers of four floats; false for anything
    // else.
    bool Create(const ShaderUtils::BufferDesc& bufferDesc) override;
    // The contents, rows packed, in a new buffer of the description (or in pDataBuffer); null when the
    // resource cannot be read.
    SD::CShaderDebuggerBuffer* GetDataBuffer(SD::CShaderDebuggerBuffer* pDataBuffer) override;
    const void* GetDeviceBuffer() const override;
    bool Clear() override;
    bool DumpBuffer(const std::string& strFilePath) const override
    {
        return DumpBufferToNothing(strFilePath);
    }
    bool UpdateData(void* pData, std::size_t nBufferSize) override;

    // Wrappers of the application's bindings; they take a reference of their own.
    void WrapRenderTarget(ID3D11RenderTargetView* pView);
    void WrapUnorderedAccess(ID3D11UnorderedAccessView* pView);
    void WrapStreamOut(ID3D11Buffer* pBuffer);

    ID3D11RenderTargetView* GetRenderTargetView() const { return m_pRTV.Get(); }
    ID3D11UnorderedAccessView* GetUnorderedAccessView() const { return m_pUAV.Get(); }
    ID3D11Buffer* GetStreamOutBuffer() const { return m_pStreamOut.Get(); }
    // Whether the host made this buffer for the debugger (rather than wrapping the application's).
    bool IsDebuggerTarget() const { return m_bDebuggerTarget; }

private:
    ComPtr<ID3D11Device> m_pDevice;
    ComPtr<ID3D11DeviceContext> m_pContext;
    ComPtr<ID3D11Resource> m_pResource;
    ComPtr<ID3D11RenderTargetView> m_pRTV;
    ComPtr<ID3D11UnorderedAccessView> m_pUAV;
    ComPtr<ID3D11Buffer> m_pStreamOut;
    bool m_bDebuggerTarget = false;
};

} // namespace D3D11Host
