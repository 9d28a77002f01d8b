/*
 * Runs debug and profile passes by switching a results target into the pipeline, replaying the
 * application's draw or dispatch and reading the target back. Pixel programs write to render
 * targets, the geometry stages to stream output, and compute programs to a packed raw buffer that
 * is split into value and mask buffers after the read-back. A profile puts its counters into the
 * same SD_Results entry that the packed buffer uses, so it refuses to start during a debug run.
 * While a profile runs, m_bIsProfiling steers the switching code to the counters' view slot.
 * Switching comes before the replay and restoring after it, also when the replay fails.
 */
#include "ShaderDebuggerDX11.h"

#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerMessages.h"
#include "ShaderDebuggerShaderDX11.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace NEB_ShaderDebugger
{

namespace
{

// These sizes describe the packed compute layout and must agree with what the shader object's
// WriteComputeStores emits: one or two blocks of 16 bytes per item, then one block of 4 bytes per
// item.
constexpr std::uint32_t g_nFloat4Bytes = 16;
constexpr std::uint32_t g_nMaskBytes = 4;
constexpr std::uint32_t g_nCounterBytes = 4;

} // namespace

CShaderDebuggerDX11::CShaderDebuggerDX11(CShaderDebuggerHost* pHost) : CShaderDebuggerDXX(pHost) {}

// A virtual call that EndDebugging makes from here still reaches this class's overrides; from the
// base destructor it no longer would.
CShaderDebuggerDX11::~CShaderDebuggerDX11()
{
    SD_CHECK_MSG(m_pHost, !m_bIsDebugging, "!m_bIsDebugging");
    EndDebugging(false);
}

bool CShaderDebuggerDX11::StartDebugging(const void* pShaderData, std::size_t nShaderSize,
                                         ShaderLinkage* pLinkageData, ShaderUtils::ThreadID* pDimensions,
                                         Mode mode)
{
    SD_CHECK_MSG(m_pHost, !m_bIsDebugging, "!m_bIsDebugging");
    return CShaderDebuggerDXX::StartDebugging(pShaderData, nShaderSize, pLinkageData, pDimensions, mode);
}

CShaderDebuggerShaderDXX* CShaderDebuggerDX11::CreateShader(const void* pShaderData, std::size_t nShaderSize)
{
    // With nothrow, a failed allocation comes back as null instead of an exception, and Profile
    // tests for that null.
    return new (std::nothrow) CShaderDebuggerShaderDX11(this, pShaderData, nShaderSize);
}

CShaderDebuggerShaderDX11* CShaderDebuggerDX11::GetCurrentShader() const
{
    // The downcast relies on CreateShader making this platform's shader objects; a null pointer
    // stays null through it.
    return static_cast<CShaderDebuggerShaderDX11*>(CShaderDebuggerDXX::GetCurrentShader());
}

bool CShaderDebuggerDX11::CreateTargetBuffers()
{
    switch (GetShaderType())
    {
    case ShaderUtils::ST_Pixel:
        return CreateRenderTargetBuffers();
    case ShaderUtils::ST_Vertex:
    case ShaderUtils::ST_Geometry:
    case ShaderUtils::ST_Hull:
    case ShaderUtils::ST_Domain:
        return CreateStreamOutTargetBuffers();
    case ShaderUtils::ST_Compute:
        return CreateComputeTargetBuffers();
    default:
        // The analysis refuses every other stage before its targets are asked for; none are made.
        SD_CHECK_MSG(m_pHost, false, "!\"GetShaderType()\"");
        return true;
    }
}

bool CShaderDebuggerDX11::CreateComputeTargetBuffers()
{
    TargetPtr& pPacked = m_pSwitchedRenderTarget[SD_Results];
    // A buffer already made is kept without comparing sizes, so new dimensions, or a change
    // between one and two traced values, need the targets deleted first.
    if (pPacked != nullptr)
    {
        return true;
    }
    // A depth or array size of 0 would turn the item product into 0, so both count as at least 1.
    // A dispatch of 64 x 64 with both at 0 thus has 4096 items. Width and height are not raised:
    // if either is 0, the size is 0 and the method returns false below.
    m_dwDepth = std::max<std::uint32_t>(m_dwDepth, 1);
    m_dwArraySize = std::max<std::uint32_t>(m_dwArraySize, 1);
    ShaderUtils::BufferDesc desc{};
    desc.m_Type = ShaderUtils::BT_Buffer;
    desc.m_Format = ShaderUtils::BF_RAW;
    desc.m_Usage = ShaderUtils::BU_Results;
    desc.m_ShaderType = GetShaderType();
    desc.m_nWidth = m_dwWidth;
    desc.m_nHeight = m_dwHeight;
    desc.m_nDepth = m_dwDepth;
    desc.m_nArraySize = m_dwArraySize;
    // Widening the first factor makes the whole product 64-bit. 4096 items take 81920 bytes with
    // one traced value and 147456 with two.
    desc.m_nSize = static_cast<std::size_t>(GetCurrentShader()->GetComputeResultsSize(
        std::uint64_t{m_dwWidth} * m_dwHeight * m_dwDepth * m_dwArraySize));
    m_BufferType = ShaderUtils::BT_Buffer;
    if (desc.m_nSize == 0)
    {
        return false;
    }
    pPacked.reset(m_pHost->CreateDeviceBuffer(desc));
    return SD_CHECK_MSG(m_pHost, pPacked != nullptr, "m_pSwitchedRenderTarget[SD_Results]");
}

bool CShaderDebuggerDX11::SwitchTargetBuffers()
{
    if (IsProfiling() || GetShaderType() == ShaderUtils::ST_Compute)
    {
        // The counters' target or the packed buffer, at the view slot that the shader object chose.
        const CShaderDebuggerShaderDX11* pShader = GetCurrentShader();
        // SD_CHECK_MSG hands back its condition; ignored as here, it only reports, and the test
        // for null below does the refusing.
        SD_CHECK_MSG(m_pHost, pShader != nullptr, "GetCurrentShader() != NULL");
        SD_CHECK_MSG(m_pHost, m_pSwitchedRenderTarget[SD_Results] != nullptr,
                     "m_pSwitchedRenderTarget[SD_Results]");
        if (pShader == nullptr)
        {
            return false;
        }
        // The counting program and the traced compute program write to views at separately chosen
        // registers, so the slot has to follow the mode.
        const std::uint32_t nSlot =
            IsProfiling() ? pShader->GetProfilingRegister() : pShader->GetResultsOutputRegister();
        return SwitchTarget(m_pSwitchedRenderTarget[SD_Results], m_pOriginalRenderTarget[SD_Results],
                            GetShaderType(), nSlot);
    }
    switch (GetShaderType())
    {
    case ShaderUtils::ST_Pixel:
        return SwitchRenderTargets();
    case ShaderUtils::ST_Vertex:
        return SwitchStreamOutTargets();
    default:
        SD_CHECK_MSG(m_pHost, false, "Shader type not implemented");
        return false;
    }
}

bool CShaderDebuggerDX11::RestoreTargetBuffers()
{
    const ShaderUtils::ShaderType type = GetShaderType();
    if (!IsProfiling() && type != ShaderUtils::ST_Pixel && type != ShaderUtils::ST_Vertex &&
        type != ShaderUtils::ST_Compute)
    {
        // An unsupported stage is only reported here. The restore still runs, so bindings that
        // were switched are not left in place because of it.
        SD_CHECK_MSG(m_pHost, false, "Shader type not implemented");
    }
    return RestoreSwitchedTargets();
}

bool CShaderDebuggerDX11::CreateProfilingBuffer(std::uint32_t nCounters)
{
    ShaderUtils::BufferDesc desc{};
    desc.m_Type = ShaderUtils::BT_Buffer;
    desc.m_Format = ShaderUtils::BF_RAW;
    desc.m_Usage = ShaderUtils::BU_Results;
    desc.m_ShaderType = GetShaderType();
    // The counters form a row of nCounters x 1 x 1 items, one 4-byte word each: 50 counters make
    // 200 bytes. The read-back is checked against this geometry.
    desc.m_nWidth = nCounters;
    desc.m_nHeight = 1;
    desc.m_nDepth = 1;
    desc.m_nArraySize = 1;
    desc.m_nSize = std::size_t{nCounters} * g_nCounterBytes;
    m_BufferType = ShaderUtils::BT_Buffer;
    // A program without counters has nothing to count into.
    m_pSwitchedRenderTarget[SD_Results].reset(nCounters != 0 ? m_pHost->CreateDeviceBuffer(desc) : nullptr);
    // With no counters the target is null, so this reports and returns false, and RunProfile ends
    // before any replay.
    return SD_CHECK_MSG(m_pHost, m_pSwitchedRenderTarget[SD_Results] != nullptr,
                        "m_pSwitchedRenderTarget[SD_Results]");
}

bool CShaderDebuggerDX11::GetProfilingData(CShaderDebuggerBuffer** ppData)
{
    // Checked against the target's geometry: a short read-back holds no counters that could be shown.
    *ppData = ReadTarget(m_pSwitchedRenderTarget[SD_Results]);
    return *ppData != nullptr;
}

void CShaderDebuggerDX11::DeleteProfilingBuffer()
{
    // The counters sit in the same array as the debug targets, so the common deletion covers them.
    DeleteTargetBuffers();
}

bool CShaderDebuggerDX11::RunProfile(std::uint32_t& nCounters)
{
    CShaderDebuggerShaderDX11* pShader = GetCurrentShader();
    // The order matters: attaching fills in nCounters, which then sizes the buffer. The detach
    // below runs whichever of the two steps failed.
    if (!pShader->AttachProfilePatchedShader(nCounters) || !CreateProfilingBuffer(nCounters))
    {
        pShader->DetachProfilePatchedShader();
        return false;
    }
    // The counting program runs only with the counters at its view slot, or it would add into the
    // application's view there; what was switched is put back in any case.
    const bool bSwitched = SwitchTargetBuffers();
    const bool bRan = bSwitched && m_pHost->ExecuteShader();
    // This must run while m_bIsProfiling is still set, because RestoreTargetBuffers uses it to
    // accept the stage; Profile clears the flag only after this method has returned.
    const bool bRestored = RestoreTargetBuffers();
    pShader->DetachProfilePatchedShader();
    // The counters are read back once the replay was tried, also when it failed: the result says whether
    // they are those of a whole run.
    CShaderDebuggerBuffer* pData = nullptr;
    const bool bRead = bSwitched && GetProfilingData(&pData);
    m_pProfilingData.reset(pData);
    return bRan && bRestored && bRead;
}

bool CShaderDebuggerDX11::Profile(const void* pShaderData, std::size_t nShaderSize, ProfileResults& results,
                                  ShaderLinkage* /*pLinkageData*/, ShaderUtils::ThreadID* pDimensions,
                                  Mode /*mode*/)
{
    results.clear();
    // A debug run's shader, targets and bindings are not the profile's to replace.
    if (!SD_CHECK_MSG(m_pHost, !m_bIsDebugging, "!m_bIsDebugging") || m_pHost == nullptr)
    {
        return false;
    }
    // Missing dimensions are taken as all zeros.
    const ShaderUtils::ThreadID none{};
    const ShaderUtils::ThreadID& dimensions = pDimensions != nullptr ? *pDimensions : none;
    m_dwWidth = dimensions.x;
    m_dwHeight = dimensions.y;
    m_dwDepth = dimensions.z;
    m_dwArraySize = dimensions.nSubResource;
    SetCurrentShader(CreateShader(pShaderData, nShaderSize));
    CShaderDebuggerShaderDX11* pShader = GetCurrentShader();
    if (!SD_CHECK_MSG(m_pHost, pShader != nullptr, "m_pCurrentShader"))
    {
        return false;
    }
    ShaderInfo info;
    if (!pShader->GetShaderInfo(info))
    {
        SetCurrentShader(nullptr);
        return false;
    }
    // A refusal is noted here rather than returned at once, so that an unsupported stage and an
    // unsupported program share one exit that logs the text, sets the last error and drops the
    // shader.
    const char* szRefusal = nullptr;
    switch (info.shaderType)
    {
    case ShaderUtils::ST_Pixel:
    case ShaderUtils::ST_Compute:
        ScaleToThreads(info);
        break;
    case ShaderUtils::ST_Vertex:
        szRefusal = ES_CanNotProfile_VertexShader;
        break;
    case ShaderUtils::ST_Geometry:
        szRefusal = ES_CanNotProfile_GeometryShader;
        break;
    case ShaderUtils::ST_Hull:
        szRefusal = ES_CanNotProfile_HullShader;
        break;
    case ShaderUtils::ST_Domain:
        szRefusal = ES_CanNotProfile_DomainShader;
        break;
    default:
        szRefusal = ES_CanNotProfile_UnknownShader;
        break;
    }
    // The counters count the program's instructions, whichever way the shader is shown.
    if (szRefusal != nullptr || !pShader->IsProfilingSupported(DM_Asm))
    {
        // A stage refusal has its own text; otherwise the reason is the one recorded for the
        // assembly mode in the shader's info.
        const std::string strRefusal = szRefusal != nullptr ? szRefusal : info.strDebugErrorAsm;
        SD_LOG_TEXT(m_pHost, logERROR, strRefusal);
        SetLastError(strRefusal);
        SetCurrentShader(nullptr);
        return false;
    }
    m_bIsProfiling = true;
    // RunProfile can return before it replaces this pointer. Without the reset, the counters of an
    // earlier profile would then be taken for this one's.
    m_pProfilingData.reset();
    std::uint32_t nCounters = 0;
    const bool bOk = RunProfile(nCounters);
    // The target can go now, since RunProfile has already copied its contents into
    // m_pProfilingData.
    DeleteProfilingBuffer();
    m_bIsProfiling = false;
    // Whatever counters came back are given, those of a failed replay too (with false); a read-back too
    // short to hold every counter gives none, since it cannot say which ones it lost.
    if (m_pProfilingData != nullptr &&
        m_pProfilingData->GetSize() >= std::size_t{nCounters} * g_nCounterBytes)
    {
        const auto* pWords = static_cast<const unsigned char*>(m_pProfilingData->GetData());
        for (std::uint32_t i = 0; i < nCounters; ++i)
        {
            std::uint32_t nCount = 0;
            // The data is only known as bytes, so each word is copied out rather than read through
            // a cast pointer, which would assume alignment. The counter's index becomes the key in
            // the results.
            std::memcpy(&nCount, pWords + std::size_t{i} * g_nCounterBytes, sizeof(nCount));
            results[i] = nCount;
        }
    }
    if (!bOk)
    {
        SetCurrentShader(nullptr); // a failed run leaves no shader to debug or profile again
        return false;
    }
    return true;
}

bool CShaderDebuggerDX11::RetrieveResultsBuffers(CShaderDebuggerBuffer*& pResultBuffer,
                                                 CShaderDebuggerBuffer*& pResultBuffer2,
                                                 CShaderDebuggerBuffer*& pExecMaskBuffer)
{
    // Cleared first, so the early exits of the compute path hand back nulls. Buffers set later
    // belong to the caller, also after a false result: one part may fail while another was made.
    pResultBuffer = pResultBuffer2 = pExecMaskBuffer = nullptr;
    if (GetShaderType() != ShaderUtils::ST_Compute)
    {
        return CShaderDebuggerDXX::RetrieveResultsBuffers(pResultBuffer, pResultBuffer2, pExecMaskBuffer);
    }
    const CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    if (!SD_CHECK_MSG(m_pHost, pShader != nullptr, "pShader != NULL") ||
        m_pSwitchedRenderTarget[SD_Results] == nullptr)
    {
        return false;
    }
    const std::unique_ptr<CShaderDebuggerBuffer> pPackedBuffer(
        ReadTarget(m_pSwitchedRenderTarget[SD_Results]));
    if (!SD_CHECK_MSG(m_pHost, pPackedBuffer != nullptr, "pPackedBuffer"))
    {
        return false;
    }
    ShaderUtils::BufferDesc desc = pPackedBuffer->GetDesc();
    // The first factor is size_t, so the product is formed in that width. Depth and array size
    // again count as at least 1.
    const std::size_t nItems = std::size_t{desc.m_nWidth} * desc.m_nHeight *
                               std::max<std::uint32_t>(desc.m_nDepth, 1) *
                               std::max<std::uint32_t>(desc.m_nArraySize, 1);
    const bool bTwo = pShader->HasTwoDestInstructions();
    // For 8 x 8 items with one value, 64 * 20 = 1280 bytes are needed; with two values, 64 * 36 =
    // 2304, where the first value fills bytes 0 to 1023, the second 1024 to 2047 and the mask the
    // rest. A shorter buffer would let the reads below run past its end.
    if (pPackedBuffer->GetSize() < nItems * (g_nFloat4Bytes * (bTwo ? 2 : 1) + g_nMaskBytes))
    {
        return false;
    }
    const auto* pRead = static_cast<const unsigned char*>(pPackedBuffer->GetData());
    desc.m_Type = desc.m_nDepth > 1 ? ShaderUtils::BT_Texture_3D : ShaderUtils::BT_Texture_2D;
    // Pitch and size were those of the whole packed buffer and do not fit a single part of it.
    desc.m_nPitch = 0;
    desc.m_nSize = 0;
    // One part of the packed buffer as a value buffer; null when it cannot be made.
    auto unpackValues = [&]() -> CShaderDebuggerBuffer*
    {
        desc.m_Format = ShaderUtils::BF_RGBA_32F;
        auto pBuffer = std::make_unique<CShaderDebuggerBuffer>(m_pHost);
        // Every slice of a dispatch with depth, not only the first (-1: through the last).
        const bool bOk = pBuffer->Create(desc, nullptr) && pBuffer->UpdateData(pRead, 0, 0, -1);
        // The read position moves on even when this part failed, so the next one is still taken
        // from its own place. The calls must therefore follow the packed order: value, second
        // value, mask.
        pRead += nItems * g_nFloat4Bytes;
        return bOk ? pBuffer.release() : nullptr;
    };
    pResultBuffer = unpackValues();
    SD_CHECK_MSG(m_pHost, pResultBuffer != nullptr, "pResultBuffer");
    if (bTwo)
    {
        pResultBuffer2 = unpackValues();
        SD_CHECK_MSG(m_pHost, pResultBuffer2 != nullptr, "pResultBuffer2");
    }
    // By now pRead stands behind one or two value blocks, at the first mask entry; entries follow
    // each other every 4 bytes.
    pExecMaskBuffer = MaskFromFloats(m_pHost, desc, pRead, g_nMaskBytes, nItems).release();
    SD_CHECK_MSG(m_pHost, pExecMaskBuffer != nullptr, "pExecMaskBuffer");
    return pResultBuffer != nullptr && pExecMaskBuffer != nullptr && (!bTwo || pResultBuffer2 != nullptr);
}

} // namespace NEB_ShaderDebugger
