/*
 * Implements the device and host objects through which a shader debugger works on a Direct3D 11
 * immediate context. The device object turns slot-based requests into context calls: it describes,
 * creates, wraps and binds buffers, and it creates, binds and disassembles shaders. The host
 * object replays the application's command on the same context, so whatever shaders and buffers
 * were bound beforehand take part in that replay. A bit mask of stream-output slots links the two:
 * binding a buffer there updates it, and the replay reads it to choose the primitive topology. If
 * no Direct3D device could be created, both objects still exist and their operations report
 * failure.
 */
#include "D3D11Host.h"

#include "D3D11DeviceBuffer.h"

#include <d3dcompiler.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace D3D11Host
{

namespace
{

// Sizes the arrays for pixel-stage render targets and also for pixel-stage unordered-access views,
// because Direct3D 11 numbers both kinds in one shared slot space.
constexpr UINT g_nRenderTargetSlots = D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT;
constexpr UINT g_nStreamOutSlots = D3D11_SO_BUFFER_SLOT_COUNT;
constexpr UINT g_nFloat4Bytes = 16;

// Where the stream-output shader sends each output of a patched vertex program, by its semantic: the
// stream-output slot is the debugger's target index.
struct StreamOutRoute
{
    // Has to equal the name in the shader's output signature, which is compared as a string
    // together with nIndex.
    const char* szSemantic;
    UINT nIndex;
    BYTE nSlot;
};
// Each pair of semantic and index occurs once, so an output matches one route at most. DBG_OUTPUT
// appears twice and is told apart by its index: 0 goes to slot 0, 1 to slot 2.
constexpr StreamOutRoute g_StreamOutRoutes[] = {
    {"DBG_OUTPUT", 0, 0}, {"DBG_EXEC_MASK", 0, 1}, {"DBG_OUTPUT", 1, 2}, {"SV_Position", 0, 3}};

// The output elements (semantic name and index) of a shader container, read bounds-checked; empty when the
// container has no readable output signature.
struct OutputElement
{
    std::string strSemantic;
    UINT nIndex = 0;
};

// Walks the container's chunk table, picks the chunks tagged as output signature and reads the
// name and index of each element. Every offset comes from the data itself, so each read goes
// through the checked word helper.
std::vector<OutputElement> ReadOutputSignature(const void* pData, std::size_t nSize)
{
    const auto* pBytes = static_cast<const unsigned char*>(pData);
    // Reads four bytes at a byte offset and reports whether they lie inside the data. It leaves n
    // untouched on failure.
    auto word = [&](std::size_t nAt, std::uint32_t& n)
    {
        // Comparing by subtraction, after nAt is known not to exceed nSize, cannot wrap as nAt + 4
        // could. With nSize 32, offset 28 passes and offset 29 fails.
        if (nAt > nSize || nSize - nAt < 4)
        {
            return false;
        }
        // memcpy is used because an offset taken from the data need not be aligned for a 32-bit
        // read.
        std::memcpy(&n, pBytes + nAt, 4);
        return true;
    };
    // The chunk count sits at byte 28 and the table of chunk offsets follows directly, so the
    // offset of chunk 2 is read at 28 + 4 + 8 = 40.
    constexpr std::size_t nChunkCountAt = 28;
    // The tag's four letters as one little-endian word: the bytes 4F 53 47 4E spell OSGN in the
    // data.
    constexpr std::uint32_t nTagOSGN = 0x4E47534F;
    constexpr std::size_t nElementBytes = 24;
    std::vector<OutputElement> elements;
    std::uint32_t nChunks = 0;
    if (!word(nChunkCountAt, nChunks))
    {
        return elements;
    }
    for (std::uint32_t c = 0; c < nChunks; ++c)
    {
        std::uint32_t nChunkAt = 0;
        std::uint32_t nTag = 0;
        std::uint32_t nChunkSize = 0;
        std::uint32_t nCount = 0;
        // A chunk with another tag or an unreadable header is passed over, and the search goes on
        // with the next one. The count is the first word of the chunk's data, after tag and size.
        if (!word(nChunkCountAt + 4 + 4 * std::size_t{c}, nChunkAt) || !word(nChunkAt, nTag) ||
            nTag != nTagOSGN || !word(nChunkAt + 4, nChunkSize) || !word(nChunkAt + 8, nCount))
        {
            continue;
        }
        const std::size_t nDataAt = nChunkAt + 8;
        // The end is clamped to the container, so a chunk size that is too large cannot carry the
        // name lookup past the data.
        const std::size_t nDataEnd = std::min<std::size_t>(nSize, nDataAt + nChunkSize);
        for (std::uint32_t e = 0; e < nCount; ++e)
        {
            // The elements start after two words of chunk data. For a chunk at 100 the data starts
            // at 108, element 0 at 116 and element 1 at 140.
            const std::size_t nAt = nDataAt + 8 + nElementBytes * e;
            std::uint32_t nNameAt = 0;
            OutputElement element;
            // Name offsets count from the start of the chunk's data, not from the element. The
            // checked reads also end the loop when nCount promises more elements than the data
            // holds.
            if (!word(nAt, nNameAt) || !word(nAt + 4, element.nIndex) || nDataAt + nNameAt >= nDataEnd)
            {
                // One bad element discards all those read so far, so a caller does not get a
                // partial signature.
                return {};
            }
            const char* pName = reinterpret_cast<const char*>(pBytes + nDataAt + nNameAt);
            // The length is limited to the rest of the chunk, so a name without a terminating zero
            // stops at the chunk's end.
            element.strSemantic.assign(pName, strnlen(pName, nDataEnd - (nDataAt + nNameAt)));
            elements.push_back(element);
        }
    }
    return elements;
}

// The stream-output declaration of a patched vertex program: each routed output, four floats, to its slot.
bool MakeStreamOutDeclaration(const void* pData, std::size_t nSize,
                              std::vector<D3D11_SO_DECLARATION_ENTRY>& entries,
                              std::vector<std::string>& names)
{
    const std::vector<OutputElement> elements = ReadOutputSignature(pData, nSize);
    names.clear();
    names.reserve(elements.size());
    entries.clear();
    for (const OutputElement& element : elements)
    {
        for (const StreamOutRoute& route : g_StreamOutRoutes)
        {
            if (element.strSemantic == route.szSemantic && element.nIndex == route.nIndex)
            {
                names.push_back(element.strSemantic);
                // Zero initialisation leaves stream 0 and start component 0, so the four
                // components are taken from the first one on.
                D3D11_SO_DECLARATION_ENTRY entry{};
                entry.SemanticIndex = element.nIndex;
                entry.ComponentCount = 4;
                entry.OutputSlot = route.nSlot;
                entries.push_back(entry);
            }
        }
    }
    // The name pointers are taken after the last push_back, because growth of the vector may move
    // the strings and leave earlier c_str pointers dangling. Entry i and name i were pushed
    // together, so their indices agree.
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        entries[i].SemanticName = names[i].c_str();
    }
    return !entries.empty();
}

// Asks for feature level 11_0 alone, so there is no fallback to a lower level. The result is not
// null even on failure: it is then a device object without a Direct3D device. The new object takes
// its own references before the local ComPtrs release theirs.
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

// Gives null both for a null pointer and for a buffer of another class, so a caller that treats
// null as "unbind" has to test the original pointer as well.
CD3D11DeviceBuffer* AsHostBuffer(SD::CShaderDebuggerDeviceBuffer* pBuffer)
{
    return dynamic_cast<CD3D11DeviceBuffer*>(pBuffer);
}

} // namespace

// The ComPtr members add their own references, and either pointer may be null, which the methods
// test before they use it.
CD3D11Device::CD3D11Device(ID3D11Device* pDevice, ID3D11DeviceContext* pContext)
    : CShaderDebuggerDevice(nullptr), m_pDevice(pDevice), m_pContext(pContext)
{
}

bool CD3D11Device::GetDeviceBufferDesc(ShaderUtils::ShaderType shaderType, int nDeviceBufferIndex,
                                       ShaderUtils::BufferDesc& bufferDesc)
{
    // Any index above 0 is refused, while negative ones pass and mean slot 0.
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
    // A temporary wrapper works out the description of the view. It goes away on return, and the
    // binding on the context stays as it was.
    CD3D11DeviceBuffer wrapper(GetHost(), m_pDevice.Get(), m_pContext.Get());
    wrapper.WrapRenderTarget(pView.Get());
    wrapper.GetDeviceBufferDesc(&bufferDesc);
    // Format and sample count are overwritten whatever the bound target has. A buffer created from
    // this description therefore holds four unclamped floats per pixel, one sample each, at the
    // size the wrapper reported.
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
    // If Create fails, the unique_ptr deletes the buffer; on success release hands it to the
    // caller, who then owns it.
    return pBuffer->Create(bufferDesc) ? pBuffer.release() : nullptr;
}

// Finds what the context has bound at the slot and returns a new wrapper around it, owned by the
// caller.
SD::CShaderDebuggerDeviceBuffer* CD3D11Device::GetDeviceBuffer(ShaderUtils::ShaderType shaderType,
                                                               unsigned int nDeviceBufferIndex)
{
    if (m_pContext == nullptr)
    {
        return nullptr;
    }
    // Made before the slot is examined; the paths that return null let the unique_ptr delete it
    // again.
    auto pBuffer = std::make_unique<CD3D11DeviceBuffer>(GetHost(), m_pDevice.Get(), m_pContext.Get());
    if (shaderType == ShaderUtils::ST_Pixel && nDeviceBufferIndex < g_nRenderTargetSlots)
    {
        ComPtr<ID3D11RenderTargetView> pViews[g_nRenderTargetSlots];
        ComPtr<ID3D11UnorderedAccessView> pUAVs[g_nRenderTargetSlots];
        // A ComPtr holds nothing but its pointer, so the array can be filled as an array of raw
        // pointers. The context adds a reference to each view it returns, and the ComPtrs drop
        // these on leaving the block.
        m_pContext->OMGetRenderTargetsAndUnorderedAccessViews(g_nRenderTargetSlots, pViews[0].GetAddressOf(),
                                                              nullptr, 0, g_nRenderTargetSlots,
                                                              pUAVs[0].GetAddressOf());
        // The render target is tried first; the unordered-access view of the slot counts when
        // there is no render target.
        if (pViews[nDeviceBufferIndex] != nullptr)
        {
            pBuffer->WrapRenderTarget(pViews[nDeviceBufferIndex].Get());
            return pBuffer.release();
        }
        if (pUAVs[nDeviceBufferIndex] != nullptr)
        {
            pBuffer->WrapUnorderedAccess(pUAVs[nDeviceBufferIndex].Get());
            return pBuffer.release();
        }
        return nullptr;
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
    if (shaderType == ShaderUtils::ST_Vertex && nDeviceBufferIndex < g_nStreamOutSlots)
    {
        ComPtr<ID3D11Buffer> pTargets[g_nStreamOutSlots];
        // SOGetTargets has no start slot, so all slots are fetched to get at one.
        m_pContext->SOGetTargets(g_nStreamOutSlots, pTargets[0].GetAddressOf());
        if (pTargets[nDeviceBufferIndex] == nullptr)
        {
            return nullptr;
        }
        pBuffer->WrapStreamOut(pTargets[nDeviceBufferIndex].Get());
        return pBuffer.release();
    }
    return nullptr;
}

// Binds a buffer at a slot, or empties the slot when pDeviceBuffer is null. The stage decides
// which kind of view the buffer must offer, and a buffer without it is refused before the context
// changes.
bool CD3D11Device::SetDeviceBuffer(ShaderUtils::ShaderType shaderType, unsigned int nDeviceBufferIndex,
                                   SD::CShaderDebuggerDeviceBuffer* pDeviceBuffer)
{
    if (m_pContext == nullptr)
    {
        return false;
    }
    const CD3D11DeviceBuffer* pBuffer = AsHostBuffer(pDeviceBuffer);
    // Without this test a buffer of another class would look like null and empty the slot.
    if (pDeviceBuffer != nullptr && pBuffer == nullptr)
    {
        return false;
    }
    if (shaderType == ShaderUtils::ST_Pixel && nDeviceBufferIndex < g_nRenderTargetSlots)
    {
        // A raw buffer at the pixel stage is a view in the slot; an empty slot has neither kind.
        if (pBuffer != nullptr && pBuffer->GetRenderTargetView() != nullptr)
        {
            return SetPixelTarget(nDeviceBufferIndex, pBuffer->GetRenderTargetView());
        }
        if (pBuffer != nullptr)
        {
            return pBuffer->GetUnorderedAccessView() != nullptr &&
                   SetPixelView(nDeviceBufferIndex, pBuffer->GetUnorderedAccessView());
        }
        // A null buffer does not tell which kind was bound, so both are cleared. SetPixelTarget
        // returns true on each call, so the second step runs too.
        return SetPixelTarget(nDeviceBufferIndex, nullptr) && SetPixelView(nDeviceBufferIndex, nullptr);
    }
    if (shaderType == ShaderUtils::ST_Compute && nDeviceBufferIndex < D3D11_1_UAV_SLOT_COUNT)
    {
        ID3D11UnorderedAccessView* pView = pBuffer != nullptr ? pBuffer->GetUnorderedAccessView() : nullptr;
        // A buffer without an unordered-access view is an error here, whereas a null buffer goes
        // on with a null view and unbinds the slot.
        if (pBuffer != nullptr && pView == nullptr)
        {
            return false;
        }
        m_pContext->CSSetUnorderedAccessViews(nDeviceBufferIndex, 1, &pView, nullptr);
        return true;
    }
    if (shaderType == ShaderUtils::ST_Vertex && nDeviceBufferIndex < g_nStreamOutSlots)
    {
        return SetStreamOutTarget(nDeviceBufferIndex, pBuffer);
    }
    return false;
}

// Changes one render target by reading the whole set, replacing one entry and setting it again,
// because Direct3D replaces all targets and the depth view in one call. The depth view is passed
// back for that reason; leaving it out would unbind it.
bool CD3D11Device::SetPixelTarget(UINT nSlot, ID3D11RenderTargetView* pView)
{
    ComPtr<ID3D11RenderTargetView> pViews[g_nRenderTargetSlots];
    ComPtr<ID3D11DepthStencilView> pDepth;
    m_pContext->OMGetRenderTargets(g_nRenderTargetSlots, pViews[0].GetAddressOf(), &pDepth);
    // The assignment takes a reference to the new view and drops the one to the old view, so all
    // the pointers copied below stay alive until the set call.
    pViews[nSlot] = pView;
    ID3D11RenderTargetView* pRaw[g_nRenderTargetSlots];
    for (UINT i = 0; i < g_nRenderTargetSlots; ++i)
    {
        pRaw[i] = pViews[i].Get();
    }
    // The views of the pixel stage stay as they are.
    m_pContext->OMSetRenderTargetsAndUnorderedAccessViews(
        g_nRenderTargetSlots, pRaw, pDepth.Get(), 0, D3D11_KEEP_UNORDERED_ACCESS_VIEWS, nullptr, nullptr);
    return true;
}

// Counterpart of SetPixelTarget for unordered-access views: reads the current set, replaces one
// entry and binds the result while render targets and depth view are kept.
bool CD3D11Device::SetPixelView(UINT nSlot, ID3D11UnorderedAccessView* pView)
{
    ComPtr<ID3D11UnorderedAccessView> pViews[g_nRenderTargetSlots];
    m_pContext->OMGetRenderTargetsAndUnorderedAccessViews(0, nullptr, nullptr, 0, g_nRenderTargetSlots,
                                                          pViews[0].GetAddressOf());
    pViews[nSlot] = pView;
    // The views are set as one range from the lowest bound one, above the render targets below it.
    UINT nFirst = 0;
    while (nFirst < g_nRenderTargetSlots && pViews[nFirst] == nullptr)
    {
        ++nFirst;
    }
    ID3D11UnorderedAccessView* pRaw[g_nRenderTargetSlots] = {};
    for (UINT i = nFirst; i < g_nRenderTargetSlots; ++i)
    {
        // Shifts the range to the front of the array, since the call expects its first element to
        // belong to the start slot. With views in slots 2 and 5, nFirst is 2, and they land in
        // elements 0 and 3 of a range of six.
        pRaw[i - nFirst] = pViews[i].Get();
    }
    // When no view is left, nFirst has reached the slot count and nCount is 0. The call then gets
    // start slot 0 with an empty range, which unbinds the views.
    const UINT nCount = g_nRenderTargetSlots - nFirst;
    m_pContext->OMSetRenderTargetsAndUnorderedAccessViews(D3D11_KEEP_RENDER_TARGETS_AND_DEPTH_STENCIL,
                                                          nullptr, nullptr, nCount != 0 ? nFirst : 0, nCount,
                                                          pRaw, nullptr);
    return true;
}

// Rebinds all stream-output slots with one of them changed, and records whether that slot now
// holds a buffer of the debugger. ExecuteShader depends on this record through
// IsStreamingDebugOutput.
bool CD3D11Device::SetStreamOutTarget(UINT nSlot, const CD3D11DeviceBuffer* pBuffer)
{
    if (pBuffer != nullptr && pBuffer->GetStreamOutBuffer() == nullptr)
    {
        return false;
    }
    ComPtr<ID3D11Buffer> pTargets[g_nStreamOutSlots];
    m_pContext->SOGetTargets(g_nStreamOutSlots, pTargets[0].GetAddressOf());
    pTargets[nSlot] = pBuffer != nullptr ? pBuffer->GetStreamOutBuffer() : nullptr;
    const bool bDebugger = pBuffer != nullptr && pBuffer->IsDebuggerTarget();
    // Sets or clears the slot's bit. From mask 0001, a debugger buffer at slot 2 gives 0101; an
    // application buffer or null at slot 0 then gives 0100.
    m_nDebuggerStreamOutSlots = bDebugger ? (m_nDebuggerStreamOutSlots | (1u << nSlot))
                                          : (m_nDebuggerStreamOutSlots & ~(1u << nSlot));
    // The debugger's buffers take every replay from their start; the application's go on where they were.
    ID3D11Buffer* pRaw[g_nStreamOutSlots];
    UINT offsets[g_nStreamOutSlots];
    for (UINT i = 0; i < g_nStreamOutSlots; ++i)
    {
        pRaw[i] = pTargets[i].Get();
        // Offset 0 writes from the start of the buffer and -1 appends after the last write. As
        // every slot is set again, binding one slot also rewinds the debugger's buffers in the
        // others.
        offsets[i] = (m_nDebuggerStreamOutSlots & (1u << i)) != 0 ? 0 : UINT(-1);
    }
    m_pContext->SOSetTargets(g_nStreamOutSlots, pRaw, offsets);
    return true;
}

// Creates the shader object for the stage and returns it through ppShader, with the reference held
// by the caller. The output is nulled before creation, so after a failed create call there is no
// stale pointer in it.
bool CD3D11Device::CreateShader(ShaderUtils::ShaderType shaderType, const void* pShaderData,
                                std::size_t nShaderSize, void** ppShader)
{
    if (m_pDevice == nullptr || ppShader == nullptr || pShaderData == nullptr || nShaderSize == 0)
    {
        return false;
    }
    *ppShader = nullptr;
    // Stays in place for a shader type without a case, which makes the final test return false.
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
    case ShaderUtils::ST_Geometry_SO:
    {
        // Nothing is rasterised: the patched vertex program's outputs only stream out.
        std::vector<D3D11_SO_DECLARATION_ENTRY> entries;
        // Has to live until the create call below returns, because the entries point to these
        // strings.
        std::vector<std::string> names;
        if (!MakeStreamOutDeclaration(pShaderData, nShaderSize, entries, names))
        {
            return false;
        }
        UINT strides[g_nStreamOutSlots];
        // Each slot receives a single output of four floats, so one vertex takes 16 bytes in each
        // buffer.
        std::fill(std::begin(strides), std::end(strides), g_nFloat4Bytes);
        // Direct3D accepts vertex shader bytecode here and then builds a pass-through geometry
        // shader that streams the vertex outputs.
        hr = m_pDevice->CreateGeometryShaderWithStreamOutput(
            pShaderData, nShaderSize, entries.data(), static_cast<UINT>(entries.size()), strides,
            g_nStreamOutSlots, D3D11_SO_NO_RASTERIZED_STREAM, nullptr,
            reinterpret_cast<ID3D11GeometryShader**>(ppShader));
        break;
    }
    default:
        break;
    }
    return SUCCEEDED(hr) && *ppShader != nullptr;
}

// Binds a shader object, or unbinds the stage when pShader is null. The casts from void* check
// nothing, so pShader must be an object of the given stage. A shader created as ST_Geometry_SO is
// bound as ST_Geometry, since the former has no case here.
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
    case ShaderUtils::ST_Geometry:
        m_pContext->GSSetShader(static_cast<ID3D11GeometryShader*>(p), nullptr, 0);
        return true;
    default:
        return false;
    }
}

// The context's getters add a reference, so the caller must release the shader it gets. Null can
// mean an empty stage, a type without a case or a host without a device.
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
    case ShaderUtils::ST_Geometry:
    {
        ID3D11GeometryShader* pShader = nullptr;
        m_pContext->GSGetShader(&pShader, nullptr, nullptr);
        return pShader;
    }
    default:
        return nullptr;
    }
}

bool CD3D11Device::DisassembleShader(const void* pShaderData, std::size_t nShaderSize, std::string& strShader)
{
    // Cleared first, so a failed call leaves an empty string and no earlier text.
    strShader.clear();
    ComPtr<ID3DBlob> pText;
    if (pShaderData == nullptr || nShaderSize == 0 ||
        FAILED(D3DDisassemble(pShaderData, nShaderSize, 0, nullptr, &pText)) || pText == nullptr)
    {
        return false;
    }
    const char* pChars = static_cast<const char*>(pText->GetBufferPointer());
    std::size_t nChars = pText->GetBufferSize();
    // The blob's size may count terminating zeros, which would otherwise become part of the
    // string: "ret" plus one zero has size 4 and is stored with length 3.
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
    // The static cast holds because the constructor passes the base class a CD3D11Device and
    // nothing else, even when device creation failed.
    return static_cast<CD3D11Device*>(m_pDevice)->GetD3DDevice();
}

ID3D11DeviceContext* CD3D11Host::GetContext() const
{
    return static_cast<CD3D11Device*>(m_pDevice)->GetContext();
}

// Saves blend state and topology, overrides them, replays the command and puts them back. Shaders
// and targets are not touched, so they have to be bound before the call.
bool CD3D11Host::ExecuteShader()
{
    ID3D11DeviceContext* pContext = GetContext();
    // Tested before any state changes, so a refused call leaves the context as it was.
    if (pContext == nullptr || !m_Replay)
    {
        return false;
    }
    // Patched draws write values, not colours: no blending, whatever the application set.
    ComPtr<ID3D11BlendState> pBlend;
    float factor[4];
    UINT nSampleMask = 0;
    pContext->OMGetBlendState(&pBlend, factor, &nSampleMask);
    // A null blend state selects the default with blending off, and the full mask lets every
    // sample be written.
    pContext->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
    // A patched vertex program streams one element per vertex that the draw runs: as points, no vertex is
    // repeated or dropped by the primitive assembly.
    const bool bStreaming = static_cast<CD3D11Device*>(m_pDevice)->IsStreamingDebugOutput();
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    pContext->IAGetPrimitiveTopology(&topology);
    if (bStreaming)
    {
        pContext->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    }
    // The command runs on the same context, so it must not set blend state or topology itself, or
    // it would undo the overrides above.
    m_Replay(pContext);
    pContext->IASetPrimitiveTopology(topology);
    pContext->OMSetBlendState(pBlend.Get(), factor, nSampleMask);
    // Submits the queued commands to the GPU without waiting for them to finish.
    pContext->Flush();
    return true;
}

void CD3D11Host::LogMessage(SD::LogType /*type*/, const std::string& strMessage)
{
    // The type is dropped; messages are kept in the order in which they arrive.
    m_vstrLog.push_back(strMessage);
}

} // namespace D3D11Host
