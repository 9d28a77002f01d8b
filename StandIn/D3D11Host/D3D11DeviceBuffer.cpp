/*
 * Backs the debugger's buffers with Direct3D 11 resources, either created from a description or
 * taken from the application's bindings. Create and the Wrap methods fill m_pResource, the
 * matching view or stream-output pointer and, where they can, m_Desc; the remaining methods choose
 * their action by which pointer is set. Reading back goes through ReadResource, which copies the
 * resource to a staging twin and packs its rows before GetDataBuffer hands the bytes to a debugger
 * buffer. One of the setup methods must therefore run before the contents can be read, cleared or
 * updated.
 */
#include "D3D11DeviceBuffer.h"

#include "ShaderDebuggerBuffer.h"

#include <cstring>

namespace D3D11Host
{

namespace
{

// Both four-float formats share one DXGI format, so the mapping cannot be fully reversed:
// FromDXGIFormat gives BF_RGBA_32F for either.
DXGI_FORMAT ToDXGIFormat(ShaderUtils::BufferFormat format)
{
    switch (format)
    {
    case ShaderUtils::BF_RGBA_32F:
    case ShaderUtils::BF_XYZW_32F:
        return DXGI_FORMAT_R32G32B32A32_FLOAT;
    case ShaderUtils::BF_RGBA_8:
        return DXGI_FORMAT_R8G8B8A8_UNORM;
    default:
        return DXGI_FORMAT_UNKNOWN;
    }
}

ShaderUtils::BufferFormat FromDXGIFormat(DXGI_FORMAT format)
{
    switch (format)
    {
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        return ShaderUtils::BF_RGBA_32F;
    case DXGI_FORMAT_R8G8B8A8_UNORM:
        return ShaderUtils::BF_RGBA_8;
    default:
        return ShaderUtils::BF_Unknown;
    }
}

} // namespace

// Returns the contents with no padding between rows, or an empty vector when the resource is
// neither a buffer nor a 2D texture, or when the staging copy cannot be created or mapped.
std::vector<unsigned char> ReadResource(ID3D11Device* pDevice, ID3D11DeviceContext* pContext,
                                        ID3D11Resource* pResource)
{
    std::vector<unsigned char> bytes;
    ComPtr<ID3D11Buffer> pBuffer;
    ComPtr<ID3D11Texture2D> pTexture;
    ComPtr<ID3D11Resource> pStaging;
    std::uint32_t nRowBytes = 0;
    // A buffer is treated as a single row, so the copy loop below serves both kinds of resource.
    std::uint32_t nRows = 1;
    if (SUCCEEDED(pResource->QueryInterface(__uuidof(ID3D11Buffer), &pBuffer)))
    {
        D3D11_BUFFER_DESC desc;
        pBuffer->GetDesc(&desc);
        // The CPU cannot map a default-usage resource for reading, hence the staging twin. Size
        // and format stay as they are because CopyResource needs matching resources, while the
        // bind flags must go because a staging resource may not have any.
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        desc.MiscFlags = 0;
        ComPtr<ID3D11Buffer> pCopy;
        if (FAILED(pDevice->CreateBuffer(&desc, nullptr, &pCopy)))
        {
            return bytes;
        }
        // This second reference keeps the staging resource alive after pCopy leaves its scope.
        pStaging = pCopy;
        nRowBytes = desc.ByteWidth;
    }
    else if (SUCCEEDED(pResource->QueryInterface(__uuidof(ID3D11Texture2D), &pTexture)))
    {
        D3D11_TEXTURE2D_DESC desc;
        pTexture->GetDesc(&desc);
        const std::uint32_t nPixelBytes = desc.Format == DXGI_FORMAT_R32G32B32A32_FLOAT ? 16 : 4;
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        desc.MiscFlags = 0;
        ComPtr<ID3D11Texture2D> pCopy;
        if (FAILED(pDevice->CreateTexture2D(&desc, nullptr, &pCopy)))
        {
            return bytes;
        }
        pStaging = pCopy;
        nRowBytes = desc.Width * nPixelBytes;
        nRows = desc.Height;
    }
    else
    {
        return bytes;
    }
    pContext->CopyResource(pStaging.Get(), pResource);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // Mapping without the do-not-wait flag blocks until the GPU has finished the copy, so the
    // bytes read are the current ones.
    if (FAILED(pContext->Map(pStaging.Get(), 0, D3D11_MAP_READ, 0, &mapped)))
    {
        return bytes;
    }
    bytes.resize(std::size_t{nRowBytes} * nRows);
    for (std::uint32_t y = 0; y < nRows; ++y)
    {
        // The driver may pad rows, so source and destination advance by different steps. With 100
        // pixels of 4 bytes and a RowPitch of 512, row 2 is read at offset 1024 and written at
        // 800.
        std::memcpy(bytes.data() + std::size_t{y} * nRowBytes,
                    static_cast<const unsigned char*>(mapped.pData) + std::size_t{y} * mapped.RowPitch,
                    nRowBytes);
    }
    pContext->Unmap(pStaging.Get(), 0);
    return bytes;
}

CD3D11DeviceBuffer::CD3D11DeviceBuffer(SD::CShaderDebuggerHost* pHost, ID3D11Device* pDevice,
                                       ID3D11DeviceContext* pContext)
    : CShaderDebuggerDeviceBuffer(pHost), m_pDevice(pDevice), m_pContext(pContext)
{
}

// Chooses the kind of resource from type and format: four-float XYZW buffers become stream-output
// targets, BF_RAW buffers get an unordered-access view, and what remains is tried as a 2D render
// target.
bool CD3D11DeviceBuffer::Create(const ShaderUtils::BufferDesc& bufferDesc)
{
    m_Desc = bufferDesc;
    // The Wrap methods leave this flag alone, which is how IsDebuggerTarget tells the two origins
    // apart.
    m_bDebuggerTarget = true;
    // This test has to precede the texture path, since ToDXGIFormat accepts BF_XYZW_32F as well
    // and would lead to a render target.
    if (bufferDesc.m_Type == ShaderUtils::BT_Buffer && bufferDesc.m_Format == ShaderUtils::BF_XYZW_32F)
    {
        D3D11_BUFFER_DESC desc{};
        desc.ByteWidth = static_cast<UINT>(bufferDesc.m_nSize);
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_STREAM_OUTPUT;
        if (desc.ByteWidth == 0 || FAILED(m_pDevice->CreateBuffer(&desc, nullptr, &m_pStreamOut)))
        {
            return false;
        }
        m_pResource = m_pStreamOut;
        return true;
    }
    if (bufferDesc.m_Type == ShaderUtils::BT_Buffer && bufferDesc.m_Format == ShaderUtils::BF_RAW)
    {
        D3D11_BUFFER_DESC desc{};
        // Raw views address whole 32-bit words, so the size is rounded up to a multiple of 4: 10
        // bytes become 12, seen by the view as 3 elements. m_Desc keeps the requested 10.
        desc.ByteWidth = static_cast<UINT>((bufferDesc.m_nSize + 3) / 4 * 4);
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_UNORDERED_ACCESS;
        desc.MiscFlags = D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS;
        ComPtr<ID3D11Buffer> pBuffer;
        if (desc.ByteWidth == 0 || FAILED(m_pDevice->CreateBuffer(&desc, nullptr, &pBuffer)))
        {
            return false;
        }
        D3D11_UNORDERED_ACCESS_VIEW_DESC view{};
        // Direct3D accepts a raw view only with this typeless format, the raw flag on the view and
        // the raw-views flag on the buffer together.
        view.Format = DXGI_FORMAT_R32_TYPELESS;
        view.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
        view.Buffer.NumElements = desc.ByteWidth / 4;
        view.Buffer.Flags = D3D11_BUFFER_UAV_FLAG_RAW;
        m_pResource = pBuffer;
        return SUCCEEDED(m_pDevice->CreateUnorderedAccessView(pBuffer.Get(), &view, &m_pUAV));
    }
    const DXGI_FORMAT format = ToDXGIFormat(bufferDesc.m_Format);
    if (format == DXGI_FORMAT_UNKNOWN || bufferDesc.m_nWidth == 0 || bufferDesc.m_nHeight == 0)
    {
        return false;
    }
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = bufferDesc.m_nWidth;
    desc.Height = bufferDesc.m_nHeight;
    // One level is asked for explicitly, because 0 would allocate a full mip chain.
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_RENDER_TARGET;
    ComPtr<ID3D11Texture2D> pTexture;
    if (FAILED(m_pDevice->CreateTexture2D(&desc, nullptr, &pTexture)))
    {
        return false;
    }
    m_pResource = pTexture;
    return SUCCEEDED(m_pDevice->CreateRenderTargetView(pTexture.Get(), nullptr, &m_pRTV));
}

// The view must not be null, as its resource is fetched through it. Assigning to the ComPtr adds a
// reference, and GetResource returns another one for m_pResource. When the resource is not a 2D
// texture, m_Desc stays as it was.
void CD3D11DeviceBuffer::WrapRenderTarget(ID3D11RenderTargetView* pView)
{
    m_pRTV = pView;
    m_pRTV->GetResource(&m_pResource);
    ComPtr<ID3D11Texture2D> pTexture;
    if (SUCCEEDED(m_pResource.As(&pTexture)))
    {
        D3D11_TEXTURE2D_DESC desc;
        pTexture->GetDesc(&desc);
        m_Desc = ShaderUtils::BufferDesc{};
        m_Desc.m_Type = ShaderUtils::BT_Texture_2D;
        m_Desc.m_Format = FromDXGIFormat(desc.Format);
        m_Desc.m_ShaderType = ShaderUtils::ST_Pixel;
        m_Desc.m_nWidth = desc.Width;
        m_Desc.m_nHeight = desc.Height;
        m_Desc.m_nDepth = 1;
        m_Desc.m_nArraySize = 1;
        m_Desc.m_nSampleCount = desc.SampleDesc.Count;
    }
}

void CD3D11DeviceBuffer::WrapUnorderedAccess(ID3D11UnorderedAccessView* pView)
{
    m_pUAV = pView;
    m_pUAV->GetResource(&m_pResource);
    m_Desc = ShaderUtils::BufferDesc{};
    m_Desc.m_Type = ShaderUtils::BT_Buffer;
    m_Desc.m_Format = ShaderUtils::BF_RAW;
    m_Desc.m_ShaderType = ShaderUtils::ST_Compute;
}

void CD3D11DeviceBuffer::WrapStreamOut(ID3D11Buffer* pBuffer)
{
    m_pStreamOut = pBuffer;
    m_pResource = pBuffer;
    D3D11_BUFFER_DESC desc;
    pBuffer->GetDesc(&desc);
    m_Desc = ShaderUtils::BufferDesc{};
    m_Desc.m_Type = ShaderUtils::BT_Buffer;
    m_Desc.m_Format = ShaderUtils::BF_XYZW_32F;
    m_Desc.m_ShaderType = ShaderUtils::ST_Vertex;
    // One element is four floats, 16 bytes, so a buffer of 160 bytes is described as 10 elements
    // in a single row.
    m_Desc.m_nWidth = desc.ByteWidth / 16;
    m_Desc.m_nHeight = 1;
    m_Desc.m_nSize = desc.ByteWidth;
}

// A buffer passed in is filled and returned; otherwise a new one is allocated, and the caller
// receives it as a raw pointer. Null means there is no resource, nothing could be read or the
// debugger buffer refused the data.
SD::CShaderDebuggerBuffer* CD3D11DeviceBuffer::GetDataBuffer(SD::CShaderDebuggerBuffer* pDataBuffer)
{
    if (m_pResource == nullptr)
    {
        return nullptr;
    }
    const std::vector<unsigned char> bytes =
        ReadResource(m_pDevice.Get(), m_pContext.Get(), m_pResource.Get());
    if (bytes.empty())
    {
        return nullptr;
    }
    ShaderUtils::BufferDesc desc = m_Desc;
    // ReadResource has already removed the row padding, so no pitch from the original description
    // may be carried over.
    desc.m_nPitch = 0;
    desc.m_nDepth = std::max<std::uint32_t>(desc.m_nDepth, 1);
    desc.m_nArraySize = std::max<std::uint32_t>(desc.m_nArraySize, 1);
    if (desc.m_Format == ShaderUtils::BF_RAW)
    {
        // Drops the bytes added by rounding in Create: a request for 10 bytes reads back 12 and
        // reports 10. The minimum also keeps the size within the bytes actually read.
        desc.m_nSize = std::min(desc.m_nSize, bytes.size());
    }
    SD::CShaderDebuggerBuffer* pBuffer =
        pDataBuffer != nullptr ? pDataBuffer : new SD::CShaderDebuggerBuffer(GetHost());
    if (!pBuffer->Create(desc, bytes.data()))
    {
        // Only a buffer allocated here is deleted on failure; one supplied by the caller remains
        // the caller's.
        if (pBuffer != pDataBuffer)
        {
            delete pBuffer;
        }
        return nullptr;
    }
    return pBuffer;
}

// The untyped pointer may be a render target view, an unordered-access view or a stream-output
// buffer, tried in that order, and null when none is set. No reference is added, so it is valid
// only as long as something still holds the object.
const void* CD3D11DeviceBuffer::GetDeviceBuffer() const
{
    if (m_pRTV != nullptr)
    {
        return m_pRTV.Get();
    }
    return m_pUAV != nullptr ? static_cast<const void*>(m_pUAV.Get())
                             : static_cast<const void*>(m_pStreamOut.Get());
}

bool CD3D11DeviceBuffer::Clear()
{
    if (m_pRTV != nullptr)
    {
        const float zero[4] = {0, 0, 0, 0};
        m_pContext->ClearRenderTargetView(m_pRTV.Get(), zero);
        return true;
    }
    if (m_pUAV != nullptr)
    {
        const UINT zero[4] = {0, 0, 0, 0};
        // The integer clear writes the bit pattern unconverted, which suits a raw view.
        m_pContext->ClearUnorderedAccessViewUint(m_pUAV.Get(), zero);
        return true;
    }
    if (m_pStreamOut != nullptr)
    {
        // A stream-output buffer has no view to clear through; it is overwritten with zeros.
        const std::vector<unsigned char> zeros(m_Desc.m_nSize, 0);
        // A null box replaces the whole buffer, so the zeros have to cover its full byte width;
        // Create and WrapStreamOut both record that size in m_Desc.
        m_pContext->UpdateSubresource(m_pStreamOut.Get(), 0, nullptr, zeros.data(), 0, 0);
        return true;
    }
    return false;
}

bool CD3D11DeviceBuffer::UpdateData(void* pData, std::size_t /*nBufferSize*/)
{
    if (m_pResource == nullptr || pData == nullptr)
    {
        return false;
    }
    m_pContext->UpdateSubresource(m_pResource.Get(), 0, nullptr, pData, 0, 0);
    return true;
}

} // namespace D3D11Host
