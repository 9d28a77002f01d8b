/*
 * Simulates the device with shared surfaces and counted shader pointers. A CSurfaceRef shares its
 * Surface with the slot it came from or is bound to, so a draw, a clear and a read-back all reach
 * the same floats, and deleting the wrapper leaves a bound surface alive. A draw writes into
 * whatever slots 0 and 1 hold at that moment, so targets must be bound before ExecuteShader and
 * read after it. The operations compare m_Fail with their own failure on each call, so an injected
 * failure lasts until the test changes m_Fail.
 */
#include "RecordingD3D9Host.h"

#include <algorithm>

namespace D3D9Test
{

CSurfaceRef::CSurfaceRef(CRecordingHost* pHost, std::shared_ptr<Surface> pSurface)
    : CShaderDebuggerDeviceBuffer(pHost), m_pRecHost(pHost), m_pSurface(std::move(pSurface))
{
    m_Desc.m_Type = ShaderUtils::BT_Texture_2D;
    // Float format because a Surface stores four floats per pixel, although GetDeviceBufferDesc
    // reports slot 0 as RGBA_8.
    m_Desc.m_Format = ShaderUtils::BF_RGBA_32F;
    m_Desc.m_nWidth = m_pSurface->nWidth;
    m_Desc.m_nHeight = m_pSurface->nHeight;
    m_Desc.m_nDepth = 1;
    m_Desc.m_nArraySize = 1;
}

CShaderDebuggerBuffer* CSurfaceRef::GetDataBuffer(CShaderDebuggerBuffer*)
{
    if (m_pRecHost->Injected(Fail::ReadBack))
    {
        return nullptr;
    }
    ShaderUtils::BufferDesc desc = m_Desc;
    if (m_pRecHost->Injected(Fail::ReadBackSize))
    {
        // A 4 x 2 surface is then described as 4 x 1, a size that disagrees with the target while
        // the pointer still covers the data.
        desc.m_nHeight = 1;
    }
    auto* pBuffer = new CShaderDebuggerBuffer(m_pRecHost);
    pBuffer->Create(desc, m_pSurface->data.data());
    return pBuffer;
}

bool CSurfaceRef::Clear()
{
    if (m_pRecHost->Injected(Fail::Clear))
    {
        return false;
    }
    std::fill(m_pSurface->data.begin(), m_pSurface->data.end(), 0.0f);
    return true;
}

namespace
{

std::shared_ptr<Surface> MakeSurface(int nId, std::uint32_t nWidth, std::uint32_t nHeight, float fFill)
{
    auto pSurface = std::make_shared<Surface>();
    pSurface->nId = nId;
    pSurface->nWidth = nWidth;
    pSurface->nHeight = nHeight;
    // Four floats per pixel: a 4 x 2 surface holds 32.
    pSurface->data.assign(std::size_t{nWidth} * nHeight * 4, fFill);
    return pSurface;
}

} // namespace

CRecordingHost::CRecordingHost() : CShaderDebuggerHost(new QuillonTest::CRefusingDevice(true, "main"))
{
    // Slots 1 and 3 stay empty, so SlotIds starts as 1, 0, 3, 0. Created surfaces count from 100
    // and cannot be mistaken for these.
    m_Slots[0] = MakeSurface(1, WIDTH, HEIGHT, 0.25f);
    m_Slots[2] = MakeSurface(3, WIDTH, HEIGHT, 0.75f);
    m_pApplicationShader = std::make_unique<CFakeShader>(std::vector<std::uint32_t>{});
    // The shader's initial count of 1 stands for this binding; SetShader releases it when another
    // shader is bound.
    m_pBoundShader = m_pApplicationShader.get();
}

CRecordingHost::~CRecordingHost()
{
    // The debugger goes first: it releases the shaders it holds before they are freed here.
    delete m_pDebugger;
    m_pDebugger = nullptr;
}

bool CRecordingHost::GetDeviceBufferDesc(ShaderUtils::ShaderType, int nIndex, ShaderUtils::BufferDesc& desc)
{
    // Target 0 alone has a description, and an empty slot 0 has none.
    if (Injected(Fail::GetDesc) || nIndex != 0 || !m_Slots[0])
    {
        return false;
    }
    desc = ShaderUtils::BufferDesc{};
    desc.m_Type = ShaderUtils::BT_Texture_2D;
    desc.m_Format = ShaderUtils::BF_RGBA_8;
    desc.m_nWidth = WIDTH;
    desc.m_nHeight = HEIGHT;
    desc.m_nDepth = 1;
    desc.m_nArraySize = 1;
    return true;
}

CShaderDebuggerDeviceBuffer* CRecordingHost::CreateDeviceBuffer(const ShaderUtils::BufferDesc& desc)
{
    if (Injected(Fail::CreateBuffer))
    {
        return nullptr;
    }
    return new CSurfaceRef(this, MakeSurface(m_nNextSurface++, desc.m_nWidth, desc.m_nHeight, 0.0f));
}

CShaderDebuggerDeviceBuffer* CRecordingHost::GetDeviceBuffer(ShaderUtils::ShaderType, unsigned int nIndex)
{
    if (Injected(Fail::GetBuffer) || nIndex >= m_Slots.size() || !m_Slots[nIndex])
    {
        return nullptr;
    }
    return new CSurfaceRef(this, m_Slots[nIndex]);
}

// A null buffer empties the slot. Otherwise the slot takes a share of the wrapper's surface, and
// the cast requires that the buffer is a CSurfaceRef.
bool CRecordingHost::SetDeviceBuffer(ShaderUtils::ShaderType, unsigned int nIndex,
                                     CShaderDebuggerDeviceBuffer* pBuffer)
{
    if (nIndex >= m_Slots.size())
    {
        return false;
    }
    // A failing bind still binds the debugger's targets, so that only a full restore gives the
    // application its state back.
    m_Slots[nIndex] = pBuffer != nullptr ? static_cast<CSurfaceRef*>(pBuffer)->GetSurface() : nullptr;
    return !Injected(Fail::SetBuffer);
}

bool CRecordingHost::CreateShader(ShaderUtils::ShaderType, const void* pData, std::size_t nSize,
                                  void** ppShader)
{
    // The size must be 0, because the token stream marks its own end.
    if (Injected(Fail::CreateShader) || nSize != 0 || pData == nullptr)
    {
        return false;
    }
    const auto* pTokens = static_cast<const std::uint32_t*>(pData);
    std::size_t nTokens = 0;
    while (pTokens[nTokens] != 0x0000FFFFu)
    {
        ++nTokens;
    }
    // The end token is kept: a version token followed by the end gives nTokens 1 and a copy of
    // two. m_Created owns the shader for the host's lifetime, so a test can still read its count
    // after the last Release.
    m_Created.push_back(
        std::make_unique<CFakeShader>(std::vector<std::uint32_t>(pTokens, pTokens + nTokens + 1)));
    *ppShader = static_cast<IDXXDeviceObject*>(m_Created.back().get());
    return true;
}

bool CRecordingHost::SetShader(ShaderUtils::ShaderType, const void* pShader, std::size_t)
{
    // The pointer was handed out as an IDXXDeviceObject, so it must return through that type
    // before the downcast.
    auto* pNew = static_cast<CFakeShader*>(static_cast<IDXXDeviceObject*>(const_cast<void*>(pShader)));
    if (pNew != nullptr)
    {
        // Taking the new reference first keeps the count above zero when the bound shader is bound
        // again: 1, 2, 1.
        pNew->AddRef();
    }
    if (m_pBoundShader != nullptr)
    {
        m_pBoundShader->Release();
    }
    m_pBoundShader = pNew;
    return !Injected(Fail::SetShader);
}

void* CRecordingHost::GetShader(ShaderUtils::ShaderType)
{
    if (m_pBoundShader == nullptr)
    {
        return nullptr;
    }
    // The caller receives a reference of its own and has to release it.
    m_pBoundShader->AddRef();
    return static_cast<IDXXDeviceObject*>(m_pBoundShader);
}

bool CRecordingHost::ExecuteShader()
{
    // A failed draw writes nothing and takes no draw number.
    if (Injected(Fail::Execute))
    {
        return false;
    }
    ++m_nDraws;
    const auto itWidth = m_FlagWidthOfDraw.find(m_nDraws);
    const std::uint32_t nFlagWidth = itWidth != m_FlagWidthOfDraw.end() ? itWidth->second : m_nFlagWidth;
    for (std::uint32_t y = 0; y < HEIGHT; ++y)
    {
        for (std::uint32_t x = 0; x < WIDTH; ++x)
        {
            // Pixel (3, 1) gives (1 * 4 + 3) * 4 = 28, the last pixel of 32 floats. Bound surfaces
            // must therefore be at least WIDTH x HEIGHT.
            const std::size_t i = (std::size_t{y} * WIDTH + x) * 4;
            if (m_Slots[0])
            {
                const float value[4] = {static_cast<float>(m_nDraws), static_cast<float>(x),
                                        static_cast<float>(y), 0.0f};
                std::copy(value, value + 4, m_Slots[0]->data.begin() + static_cast<std::ptrdiff_t>(i));
            }
            // With width 2, x 0 and 1 are flagged in both rows. Other pixels keep their old
            // contents, so flags from an earlier draw remain until the target is cleared.
            if (m_Slots[1] && x < nFlagWidth)
            {
                const float flag[4] = {1.0f, 1.0f, 1.0f, 0.0f};
                std::copy(flag, flag + 4, m_Slots[1]->data.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    return true;
}

} // namespace D3D9Test
