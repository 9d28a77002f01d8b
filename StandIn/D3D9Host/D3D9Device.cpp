// The device object and device buffers of the Direct3D 9 host.
#include "D3D9Host.h"

#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerDevice.h"
#include "ShaderDebuggerDeviceBuffer.h"

#include <cstring>
#include <utility>

namespace D3D9Host
{
namespace
{

// One reference to a COM object, released on destruction.
template <typename T>
class CComRef
{
public:
    CComRef() = default;
    // Takes over a reference that the caller already holds; it does not add one.
    explicit CComRef(T* p) : m_p(p) {}
    // A copy would hold the same pointer without a reference of its own, and the object would be
    // released twice.
    CComRef(const CComRef&) = delete;
    CComRef& operator=(const CComRef&) = delete;
    ~CComRef() { Reset(); }
    void Reset()
    {
        if (m_p != nullptr)
        {
            // The member is cleared before Release runs, so a second Reset finds null and does
            // nothing.
            std::exchange(m_p, nullptr)->Release();
        }
    }
    // For calls that return an object through an out parameter. The old reference is dropped
    // first, since the call overwrites the pointer.
    T** Receive()
    {
        Reset();
        return &m_p;
    }
    T* Get() const { return m_p; }
    // Gives the reference away without releasing it; the receiver has to release it.
    T* Detach() { return std::exchange(m_p, nullptr); }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

struct FormatRow
{
    D3DFORMAT d3dFormat;
    ShaderUtils::BufferFormat format;
};

// Both directions read this table.
constexpr FormatRow s_Formats[] = {
    {D3DFMT_A32B32G32R32F, ShaderUtils::BF_RGBA_32F},
    {D3DFMT_A16B16G16R16, ShaderUtils::BF_RGBA_16},
    {D3DFMT_A8R8G8B8, ShaderUtils::BF_RGBA_8},
    {D3DFMT_R32F, ShaderUtils::BF_R_32},
};

// A format missing from the table becomes BF_Unknown, so such a surface can still be described and
// bound, but GetDataBuffer will not read it.
ShaderUtils::BufferFormat ToBufferFormat(D3DFORMAT d3dFormat)
{
    for (const FormatRow& row : s_Formats)
    {
        if (row.d3dFormat == d3dFormat)
        {
            return row.format;
        }
    }
    return ShaderUtils::BF_Unknown;
}

// The reverse lookup; CreateDeviceBuffer takes D3DFMT_UNKNOWN as the sign to refuse the request.
D3DFORMAT ToD3DFormat(ShaderUtils::BufferFormat format)
{
    for (const FormatRow& row : s_Formats)
    {
        if (row.format == format)
        {
            return row.d3dFormat;
        }
    }
    return D3DFMT_UNKNOWN;
}

// Size and format come from the surface, while the other fields are fixed values for a plain 2-D
// pixel target. The surface must not be null.
ShaderUtils::BufferDesc DescribeSurface(IDirect3DSurface9* pSurface)
{
    D3DSURFACE_DESC d3dDesc{};
    pSurface->GetDesc(&d3dDesc);
    ShaderUtils::BufferDesc desc{};
    desc.m_Type = ShaderUtils::BT_Texture_2D;
    desc.m_Format = ToBufferFormat(d3dDesc.Format);
    desc.m_ShaderType = ShaderUtils::ST_Pixel;
    desc.m_nWidth = d3dDesc.Width;
    desc.m_nHeight = d3dDesc.Height;
    desc.m_nDepth = 1;
    desc.m_nArraySize = 1;
    desc.m_nSampleCount = 1;
    return desc;
}

// A render-target surface: one reference held.
class CD3D9RenderTarget : public CShaderDebuggerDeviceBuffer
{
public:
    // Takes over the caller's reference to the surface, which is why callers pass it with Detach.
    // The surface must not be null, as it is described at once.
    CD3D9RenderTarget(CShaderDebuggerHost* pHost, IDirect3DDevice9* pDevice, IDirect3DSurface9* pSurface)
        : CShaderDebuggerDeviceBuffer(pHost), m_pDevice(pDevice), m_pSurface(pSurface)
    {
        m_Desc = DescribeSurface(pSurface);
    }
    // The surface arrives through the constructor, so there is nothing to create later.
    bool Create(const ShaderUtils::BufferDesc&) override { return false; }
    const void* GetDeviceBuffer() const override { return m_pSurface.Get(); }
    // A null rectangle fills the whole surface, and colour 0 sets all four channels to zero.
    bool Clear() override { return SUCCEEDED(m_pDevice->ColorFill(m_pSurface.Get(), nullptr, 0)); }
    bool DumpBuffer(const std::string& strFilePath) const override
    {
        return DumpBufferToNothing(strFilePath);
    }
    bool UpdateData(void*, std::size_t) override { return false; }

    // Copies the surface to system memory, packs its rows and returns them in a new buffer that
    // the caller owns. An existing pDataBuffer is not refilled: passing one gives null.
    CShaderDebuggerBuffer* GetDataBuffer(CShaderDebuggerBuffer* pDataBuffer) override
    {
        // Four floats of four bytes make 16 bytes per pixel. Any other format yields 0 and is
        // refused below.
        const std::size_t nPoint = m_Desc.m_Format == ShaderUtils::BF_RGBA_32F ? 16 : 0;
        if (pDataBuffer != nullptr || nPoint == 0)
        {
            return nullptr;
        }
        D3DSURFACE_DESC d3dDesc{};
        m_pSurface->GetDesc(&d3dDesc);
        CComRef<IDirect3DSurface9> pCopy;
        // GetRenderTargetData needs a system-memory surface of the same size and format as its
        // destination. CComRef releases this copy on every return path.
        if (FAILED(m_pDevice->CreateOffscreenPlainSurface(d3dDesc.Width, d3dDesc.Height, d3dDesc.Format,
                                                          D3DPOOL_SYSTEMMEM, pCopy.Receive(), nullptr)) ||
            FAILED(m_pDevice->GetRenderTargetData(m_pSurface.Get(), pCopy.Get())))
        {
            return nullptr;
        }
        D3DLOCKED_RECT locked{};
        if (FAILED(pCopy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        {
            return nullptr;
        }
        // A locked row may be longer than its pixels, so rows are copied one by one. At width 3 a
        // row has 48 bytes; with a pitch of 64, row 2 is read at offset 128 and written at 96.
        const std::size_t nRow = nPoint * d3dDesc.Width;
        std::vector<unsigned char> packed(nRow * d3dDesc.Height);
        for (UINT y = 0; y < d3dDesc.Height; ++y)
        {
            std::memcpy(packed.data() + nRow * y,
                        static_cast<const unsigned char*>(locked.pBits) + locked.Pitch * y, nRow);
        }
        // The pixels are in the vector by now, so the lock can go before the buffer is built.
        pCopy->UnlockRect();
        auto* pBuffer = new CShaderDebuggerBuffer(m_pHost);
        if (!pBuffer->Create(m_Desc, packed.data()))
        {
            // Ownership passes to the caller on success alone, so a buffer that could not be
            // filled is deleted here.
            delete pBuffer;
            return nullptr;
        }
        return pBuffer;
    }

private:
    // CD3D9Device holds the reference that keeps this pointer valid, so a buffer must not be used
    // after that object is gone.
    IDirect3DDevice9* m_pDevice; // not owned
    CComRef<IDirect3DSurface9> m_pSurface;
};

class CD3D9Device : public CShaderDebuggerDevice
{
public:
    explicit CD3D9Device(IDirect3DDevice9* pDevice) : CShaderDebuggerDevice(pDevice), m_pD3D(pDevice)
    {
        // This reference is given back in the destructor and keeps the Direct3D device alive in
        // between. The pointer must not be null.
        m_pD3D->AddRef();
    }
    ~CD3D9Device() override { m_pD3D->Release(); }

    bool EnterDebuggingMode() override { return true; }
    bool ExitDebuggingMode() override { return true; }

    bool GetDeviceBufferDesc(ShaderUtils::ShaderType, int nIndex, ShaderUtils::BufferDesc& desc) override
    {
        CComRef<IDirect3DSurface9> pSurface;
        // Negative indices are refused before the cast, which would turn -1 into a huge slot
        // number. The shader type is ignored, as the slots are render targets.
        if (nIndex < 0 || FAILED(m_pD3D->GetRenderTarget(static_cast<DWORD>(nIndex), pSurface.Receive())) ||
            !pSurface)
        {
            return false;
        }
        desc = DescribeSurface(pSurface.Get());
        return true;
    }
    // Creates a render target without multisampling in the described size and format, and wraps it
    // for the caller to own.
    CShaderDebuggerDeviceBuffer* CreateDeviceBuffer(const ShaderUtils::BufferDesc& desc) override
    {
        CComRef<IDirect3DSurface9> pSurface;
        const D3DFORMAT format = ToD3DFormat(desc.m_Format);
        if (format == D3DFMT_UNKNOWN ||
            FAILED(m_pD3D->CreateRenderTarget(desc.m_nWidth, desc.m_nHeight, format, D3DMULTISAMPLE_NONE, 0,
                                              FALSE, pSurface.Receive(), nullptr)))
        {
            return nullptr;
        }
        // Detach moves the single reference into the wrapper; with Get, both would release it.
        return new CD3D9RenderTarget(m_pHost, m_pD3D, pSurface.Detach());
    }
    unsigned int GetNumDeviceBuffers(ShaderUtils::ShaderType) const override { return 4; }
    CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType, std::string) override
    {
        return nullptr;
    }
    CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType, unsigned int nIndex) override
    {
        CComRef<IDirect3DSurface9> pSurface;
        if (FAILED(m_pD3D->GetRenderTarget(nIndex, pSurface.Receive())) || !pSurface)
        {
            return nullptr;
        }
        // GetRenderTarget has added a reference to the bound surface, and the wrapper takes it
        // over. The binding itself does not change.
        return new CD3D9RenderTarget(m_pHost, m_pD3D, pSurface.Detach());
    }
    bool SetDeviceBuffer(ShaderUtils::ShaderType, std::string, CShaderDebuggerDeviceBuffer*) override
    {
        return false;
    }
    // Binds the buffer's surface at the slot, or unbinds the slot when pBuffer is null. Direct3D 9
    // does not accept null for slot 0, so that call returns false.
    bool SetDeviceBuffer(ShaderUtils::ShaderType, unsigned int nIndex,
                         CShaderDebuggerDeviceBuffer* pBuffer) override
    {
        // GetDeviceBuffer returns an untyped pointer and the cast checks nothing, so the buffer
        // has to be one whose pointer is a Direct3D 9 surface.
        auto* pSurface = pBuffer != nullptr
                             ? static_cast<IDirect3DSurface9*>(const_cast<void*>(pBuffer->GetDeviceBuffer()))
                             : nullptr;
        // Binding target 0 resets the viewport; the application's stays.
        D3DVIEWPORT9 viewport{};
        m_pD3D->GetViewport(&viewport);
        // The result is kept first, so the return value speaks for the binding alone and the
        // viewport is put back even if binding failed.
        const bool bOk = SUCCEEDED(m_pD3D->SetRenderTarget(nIndex, pSurface));
        m_pD3D->SetViewport(&viewport);
        return bOk;
    }
    bool CreateShader(ShaderUtils::ShaderType type, const void* pData, std::size_t nSize,
                      void** ppShader) override
    {
        // The size has to be 0: Direct3D 9 takes shader code as a token stream that ends with its
        // own end token, and CreatePixelShader has no size parameter.
        if (type != ShaderUtils::ST_Pixel || nSize != 0 || pData == nullptr || ppShader == nullptr)
        {
            return false;
        }
        IDirect3DPixelShader9* pShader = nullptr;
        if (FAILED(m_pD3D->CreatePixelShader(static_cast<const DWORD*>(pData), &pShader)))
        {
            return false;
        }
        *ppShader = pShader;
        return true;
    }
    // A null shader unbinds the pixel shader. Types other than ST_Pixel are refused without
    // touching the device.
    bool SetShader(ShaderUtils::ShaderType type, const void* pShader, std::size_t) override
    {
        return type == ShaderUtils::ST_Pixel &&
               SUCCEEDED(
                   m_pD3D->SetPixelShader(static_cast<IDirect3DPixelShader9*>(const_cast<void*>(pShader))));
    }
    void* GetShader(ShaderUtils::ShaderType type) override
    {
        // GetPixelShader adds a reference, which the caller has to release. The pointer stays null
        // when no shader is bound.
        IDirect3DPixelShader9* pShader = nullptr;
        if (type != ShaderUtils::ST_Pixel || FAILED(m_pD3D->GetPixelShader(&pShader)))
        {
            return nullptr;
        }
        return pShader;
    }
    std::string GetShaderFunctionName(ShaderUtils::ShaderType) const override { return "main"; }
    bool DisassembleShader(const void* pData, std::size_t nSize, std::string& strText) override
    {
        return DisassembleTokens(pData, nSize, strText);
    }

private:
    // Holds one reference, taken in the constructor and released in the destructor.
    IDirect3DDevice9* m_pD3D;
};

// The render states a replayed draw needs, with their values during the draw.
struct StateRow
{
    D3DRENDERSTATETYPE state;
    DWORD dwValue;
};

// Blending, alpha test, fog and sRGB conversion would change or drop the values a patched shader
// writes. Depth and stencil writes are off, so a replay leaves that surface as it found it, while
// the depth test keeps the application's setting. 0xF enables all four colour channels.
constexpr StateRow s_ReplayStates[] = {
    {D3DRS_ALPHABLENDENABLE, FALSE},     {D3DRS_ALPHATESTENABLE, FALSE}, {D3DRS_FOGENABLE, FALSE},
    {D3DRS_SRGBWRITEENABLE, FALSE},      {D3DRS_ZWRITEENABLE, FALSE},    {D3DRS_STENCILWRITEMASK, 0},
    {D3DRS_TWOSIDEDSTENCILMODE, FALSE},  {D3DRS_COLORWRITEENABLE, 0xF},  {D3DRS_COLORWRITEENABLE1, 0xF},
    {D3DRS_MULTISAMPLEANTIALIAS, FALSE},
};

} // namespace

CD3D9Host::CD3D9Host(IDirect3DDevice9* pDevice, Replay replay)
    : CShaderDebuggerHost(new CD3D9Device(pDevice)), m_pDevice(pDevice), m_Replay(std::move(replay))
{
}

// Saves each listed state and overrides it, runs the replay, then writes the saved values back.
// The return value is the replay's own.
bool CD3D9Host::ExecuteShader()
{
    // Has one element per table row, and both loops use the same index, so each value returns to
    // the state it came from.
    DWORD saved[sizeof(s_ReplayStates) / sizeof(s_ReplayStates[0])] = {};
    for (std::size_t i = 0; i < sizeof(s_ReplayStates) / sizeof(s_ReplayStates[0]); ++i)
    {
        m_pDevice->GetRenderState(s_ReplayStates[i].state, &saved[i]);
        m_pDevice->SetRenderState(s_ReplayStates[i].state, s_ReplayStates[i].dwValue);
    }
    // An empty replay counts as not drawn, yet the code goes on, so the states are restored in
    // that case too.
    const bool bDrawn = m_Replay && m_Replay(m_pDevice);
    for (std::size_t i = 0; i < sizeof(s_ReplayStates) / sizeof(s_ReplayStates[0]); ++i)
    {
        m_pDevice->SetRenderState(s_ReplayStates[i].state, saved[i]);
    }
    return bDrawn;
}

void CD3D9Host::LogMessage(LogType, const std::string& strMessage)
{
    // Keeps the text in order of arrival; the type is not stored.
    m_Log.push_back(strMessage);
}

} // namespace D3D9Host
