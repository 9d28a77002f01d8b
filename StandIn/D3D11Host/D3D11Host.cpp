#include "D3D11Host.h"

#include "D3D11DeviceBuffer.h"

#include <d3dcompiler.h>

#include <memory>

namespace D3D11Host
{

namespace
{

constexpr UINT g_nRenderTargetSlots = D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT;

CD3D11Device* MakeDevice()
{
    ComPtr<ID3D11Device> pDevice;
    ComPtr<ID3D11DeviceContext> pContext;
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1, D3D11_SDK_VERSION,
                                 &pDevice, nullptr, &pContext)))
    {
        return new CD3D11Device(nullptr, nullptr);
    }
    return new CD3D11Device(pDevice.Get(), pContext.Get());
}

CD3D11DeviceBuffer* AsHostBuffer(SD::CShaderDebuggerDeviceBuffer* pBuffer)
{
    return dynamic_cast<CD3D11DeviceBuffer*>(pBuffer);
}

} // namespace

CD3D11Device::CD3D11Device(ID3D11Device* pDevice, ID3D11DeviceContext* pContext)
    : CShaderDebuggerDevice(nullptr), m_pDevice(pDevice), m_pContext(pContext)
{
}

bool CD3D11Device::GetDeviceBufferDesc(ShaderUtils::ShaderType shaderType, int nDeviceBufferIndex,
                                       ShaderUtils::BufferDesc& bufferDesc)
{
    if (m_pContext == nullptr || shaderType != ShaderUtils::ST_Pixel || nDeviceBufferIndex > 0)
    {
        return false;
    }
    ComPtr<ID3D11RenderTargetView> pView;
    m_pContext->OMGetRenderTargets(1, &pView, nullptr);
    if (pView == nullptr)
    {
        return false;
    }
    CD3D11DeviceBuffer wrapper(GetHost(), m_pDevice.Get(), m_pContext.Get());
    wrapper.WrapRenderTarget(pView.Get());
    wrapper.GetDeviceBufferDesc(&bufferDesc);
    bufferDesc.m_Format = ShaderUtils::BF_RGBA_32F;
    bufferDesc.m_nSampleCount = 1;
    return true;
}

SD::CShaderDebuggerDeviceBuffer* CD3D11Device::CreateDeviceBuffer(const ShaderUtils::BufferDesc& bufferDesc)
{
    if (m_pDevice == nullptr)
    {
        return nullptr;
    }
    auto pBuffer = std::make_unique<CD3D11DeviceBuffer>(GetHost(), m_pDevice.Get(), m_pContext.Get());
    return pBuffer->Create(bufferDesc) ? pBuffer.release() : nullptr;
}

SD::CShaderDebuggerDeviceBuffer* CD3D11Device::GetDeviceBuffer(ShaderUtils::ShaderType shaderType,
                                                               unsigned int nDeviceBufferIndex)
{
    if (m_pContext == nullptr)
    {
        return nullptr;
    }
    auto pBuffer = std::make_unique<CD3D11DeviceBuffer>(GetHost(), m_pDevice.Get(), m_pContext.Get());
    if (shaderType == ShaderUtils::ST_Pixel && nDeviceBufferIndex < g_nRenderTargetSlots)
    {
        ComPtr<ID3D11RenderTargetView> pViews[g_nRenderTargetSlots];
        m_pContext->OMGetRenderTargets(g_nRenderTargetSlots, pViews[0].GetAddressOf(), nullptr);
        if (pViews[nDeviceBufferIndex] == nullptr)
        {
            return nullptr;
        }
        pBuffer->WrapRenderTarget(pViews[nDeviceBufferIndex].Get());
        return pBuffer.release();
    }
    if (shaderType == ShaderUtils::ST_Compute && nDeviceBufferIndex < D3D11_1_UAV_SLOT_COUNT)
    {
        ComPtr<ID3D11UnorderedAccessView> pView;
        m_pContext->CSGetUnorderedAccessViews(nDeviceBufferIndex, 1, &pView);
        if (pView == nullptr)
        {
            return nullptr;
        }
        pBuffer->WrapUnorderedAccess(pView.Get());
        return pBuffer.release();
    }
    return nullptr;
}

bool CD3D11Device::SetDeviceBuffer(ShaderUtils::ShaderType shaderType, unsigned int nDeviceBufferIndex,
                                   SD::CShaderDebuggerDeviceBuffer* pDeviceBuffer)
{
    if (m_pContext == nullptr)
    {
        return false;
    }
    const CD3D11DeviceBuffer* pBuffer = AsHostBuffer(pDeviceBuffer);
    if (pDeviceBuffer != nullptr && pBuffer == nullptr)
    {
        return false;
    }
    if (shaderType == ShaderUtils::ST_Pixel && nDeviceBufferIndex < g_nRenderTargetSlots)
    {
        ComPtr<ID3D11RenderTargetView> pViews[g_nRenderTargetSlots];
        ComPtr<ID3D11DepthStencilView> pDepth;
        m_pContext->OMGetRenderTargets(g_nRenderTargetSlots, pViews[0].GetAddressOf(), &pDepth);
        pViews[nDeviceBufferIndex] = pBuffer != nullptr ? pBuffer->GetRenderTargetView() : nullptr;
        if (pBuffer != nullptr && pViews[nDeviceBufferIndex] == nullptr)
        {
            return false;
        }
        ID3D11RenderTargetView* pRaw[g_nRenderTargetSlots];
        for (UINT i = 0; i < g_nRenderTargetSlots; ++i)
        {
            pRaw[i] = pViews[i].Get();
        }
        m_pContext->OMSetRenderTargets(g_nRenderTargetSlots, pRaw, pDepth.Get());
        return true;
    }
    if (shaderType == ShaderUtils::ST_Compute && nDeviceBufferIndex < D3D11_1_UAV_SLOT_COUNT)
    {
        ID3D11UnorderedAccessView* pView = pBuffer != nullptr ? pBuffer->GetUnorderedAccessView() : nullptr;
        if (pBuffer != nullptr && pView == nullptr)
        {
            return false;
        }
        m_pContext->CSSetUnorderedAccessViews(nDeviceBufferIndex, 1, &pView, nullptr);
        return true;
    }
    return false;
}

bool CD3D11Device::CreateShader(ShaderUtils::ShaderType shaderType, const void* pShaderData,
                                std::size_t nShaderSize, void** ppShader)
{
    if (m_pDevice == nullptr || ppShader == nullptr || pShaderData == nullptr || nShaderSize == 0)
    {
        return false;
    }
    *ppShader = nullptr;
    HRESULT hr = E_INVALIDARG;
    switch (shaderType)
    {
    case ShaderUtils::ST_Pixel:
        hr = m_pDevice->CreatePixelShader(pShaderData, nShaderSize, nullptr,
                                          reinterpret_cast<ID3D11PixelShader**>(ppShader));
        break;
    case ShaderUtils::ST_Compute:
        hr = m_pDevice->CreateComputeShader(pShaderData, nShaderSize, nullptr,
                                            reinterpret_cast<ID3D11ComputeShader**>(ppShader));
        break;
    case ShaderUtils::ST_Vertex:
        hr = m_pDevice->CreateVertexShader(pShaderData, nShaderSize, nullptr,
                                           reinterpret_cast<ID3D11VertexShader**>(ppShader));
        break;
    default:
        break;
    }
    return SUCCEEDED(hr) && *ppShader != nullptr;
}

bool CD3D11Device::SetShader(ShaderUtils::ShaderType shaderType, const void* pShader,
                             std::size_t /*nShaderSize*/)
{
    if (m_pContext == nullptr)
    {
        return false;
    }
    void* p = const_cast<void*>(pShader);
    switch (shaderType)
    {
    case ShaderUtils::ST_Pixel:
        m_pContext->PSSetShader(static_cast<ID3D11PixelShader*>(p), nullptr, 0);
        return true;
    case ShaderUtils::ST_Compute:
        m_pContext->CSSetShader(static_cast<ID3D11ComputeShader*>(p), nullptr, 0);
        return true;
    case ShaderUtils::ST_Vertex:
        m_pContext->VSSetShader(static_cast<ID3D11VertexShader*>(p), nullptr, 0);
        return true;
    default:
        return false;
    }
}

void* CD3D11Device::GetShader(ShaderUtils::ShaderType shaderType)
{
    if (m_pContext == nullptr)
    {
        return nullptr;
    }
    switch (shaderType)
    {
    case ShaderUtils::ST_Pixel:
    {
        ID3D11PixelShader* pShader = nullptr;
        m_pContext->PSGetShader(&pShader, nullptr, nullptr);
        return pShader;
    }
    case ShaderUtils::ST_Compute:
    {
        ID3D11ComputeShader* pShader = nullptr;
        m_pContext->CSGetShader(&pShader, nullptr, nullptr);
        return pShader;
    }
    case ShaderUtils::ST_Vertex:
    {
        ID3D11VertexShader* pShader = nullptr;
        m_pContext->VSGetShader(&pShader, nullptr, nullptr);
        return pShader;
    }
    default:
        return nullptr;
    }
}

bool CD3D11Device::DisassembleShader(const void* pShaderData, std::size_t nShaderSize, std::string& strShader)
{
    strShader.clear();
    ComPtr<ID3DBlob> pText;
    if (pShaderData == nullptr || nShaderSize == 0 ||
        FAILED(D3DDisassemble(pShaderData, nShaderSize, 0, nullptr, &pText)) || pText == nullptr)
    {
        return false;
    }
    const char* pChars = static_cast<const char*>(pText->GetBufferPointer());
    std::size_t nChars = pText->GetBufferSize();
    while (nChars > 0 && pChars[nChars - 1] == '\0')
    {
        --nChars;
    }
    strShader.assign(pChars, nChars);
    return true;
}

CD3D11Host::CD3D11Host() : CShaderDebuggerHost(MakeDevice()) {}

ID3D11Device* CD3D11Host::GetD3DDevice() const
{
    return static_cast<CD3D11Device*>(m_pDevice)->GetD3DDevice();
}

ID3D11DeviceContext* CD3D11Host::GetContext() const
{
    return static_cast<CD3D11Device*>(m_pDevice)->GetContext();
}

bool CD3D11Host::ExecuteShader()
{
    ID3D11DeviceContext* pContext = GetContext();
    if (pContext == nullptr || !m_Replay)
    {
        return false;
    }
    // Patched draws write values, not colours: no blending, whatever the application set.
    ComPtr<ID3D11BlendState> pBlend;
    float factor[4];
    UINT nSampleMask = 0;
    pContext->OMGetBlendState(&pBlend, factor, &nSampleMask);
    pContext->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
    m_Replay(pContext);
    pContext->OMSetBlendState(pBlend.Get(), factor, nSampleMask);
    pContext->Flush();
    return true;
}

void CD3D11Host::LogMessage(SD::LogType /*type*/, const std::string& strMessage)
{
    m_vstrLog.push_back(strMessage);
}

} // namespace D3D11Host
