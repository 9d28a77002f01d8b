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

constexpr std::uint32_t g_nFloat4Bytes = 16;
constexpr std::uint32_t g_nMaskBytes = 4;
constexpr std::uint32_t g_nCounterBytes = 4;

} // namespace

CShaderDebuggerDX11::CShaderDebuggerDX11(CShaderDebuggerHost* pHost) : CShaderDebuggerDXX(pHost) {}

CShaderDebuggerDX11::~CShaderDebuggerDX11()
{
    EndDebugging(false);
}

CShaderDebuggerShaderDXX* CShaderDebuggerDX11::CreateShader(const void* pShaderData, std::size_t nShaderSize)
{
    return new (std::nothrow) CShaderDebuggerShaderDX11(this, pShaderData, nShaderSize);
}

CShaderDebuggerShaderDX11* CShaderDebuggerDX11::GetShaderDX11() const
{
    return static_cast<CShaderDebuggerShaderDX11*>(GetCurrentShader());
}

bool CShaderDebuggerDX11::CreateTargetBuffers()
{
    switch (GetShaderType())
    {
    case ShaderUtils::ST_Pixel:
        return CreateRenderTargetBuffers();
    case ShaderUtils::ST_Vertex:
        return CreateStreamOutTargetBuffers();
    case ShaderUtils::ST_Compute:
        return CreateComputeTargetBuffers();
    default:
        return false;
    }
}

bool CShaderDebuggerDX11::CreateComputeTargetBuffers()
{
    if (m_pSwitchedTarget[SD_Results] != nullptr)
    {
        return true;
    }
    m_dwDepth = std::max<std::uint32_t>(m_dwDepth, 1);
    m_dwArraySize = std::max<std::uint32_t>(m_dwArraySize, 1);
    ShaderUtils::BufferDesc desc{};
    desc.m_Type = ShaderUtils::BT_Buffer;
    desc.m_Format = ShaderUtils::BF_RAW;
    desc.m_Usage = ShaderUtils::BU_Results;
    desc.m_ShaderType = ShaderUtils::ST_Compute;
    desc.m_nWidth = m_dwWidth;
    desc.m_nHeight = m_dwHeight;
    desc.m_nDepth = m_dwDepth;
    desc.m_nArraySize = m_dwArraySize;
    desc.m_nSize = static_cast<std::size_t>(GetShaderDX11()->GetComputeResultsSize(
        std::uint64_t{m_dwWidth} * m_dwHeight * m_dwDepth * m_dwArraySize));
    m_BufferType = ShaderUtils::BT_Buffer;
    if (desc.m_nSize == 0)
    {
        return false;
    }
    m_pSwitchedTarget[SD_Results].reset(m_pHost->CreateDeviceBuffer(desc));
    return m_pSwitchedTarget[SD_Results] != nullptr;
}

bool CShaderDebuggerDX11::SwitchTargetBuffers()
{
    if (IsProfiling())
    {
        return GetShaderDX11() != nullptr &&
               SwitchSlot(SD_Results, GetShaderType(), GetShaderDX11()->GetProfilingRegister());
    }
    switch (GetShaderType())
    {
    case ShaderUtils::ST_Pixel:
    case ShaderUtils::ST_Vertex:
        return SwitchDrawTargets();
    case ShaderUtils::ST_Compute:
        return GetCurrentShader() != nullptr && SwitchSlot(SD_Results, ShaderUtils::ST_Compute,
                                                           GetCurrentShader()->GetResultsOutputRegister());
    default:
        return false;
    }
}

bool CShaderDebuggerDX11::RestoreTargetBuffers()
{
    return RestoreSlots(GetShaderType());
}

bool CShaderDebuggerDX11::CreateProfilingBuffer(std::uint32_t nCounters)
{
    ShaderUtils::BufferDesc desc{};
    desc.m_Type = ShaderUtils::BT_Buffer;
    desc.m_Format = ShaderUtils::BF_RAW;
    desc.m_Usage = ShaderUtils::BU_Results;
    desc.m_ShaderType = GetShaderType();
    desc.m_nWidth = nCounters;
    desc.m_nHeight = 1;
    desc.m_nDepth = 1;
    desc.m_nArraySize = 1;
    desc.m_nSize = std::size_t{nCounters} * g_nCounterBytes;
    m_BufferType = ShaderUtils::BT_Buffer;
    m_pSwitchedTarget[SD_Results].reset(nCounters != 0 ? m_pHost->CreateDeviceBuffer(desc) : nullptr);
    return m_pSwitchedTarget[SD_Results] != nullptr;
}

bool CShaderDebuggerDX11::RunProfile(std::uint32_t& nCounters,
                                     std::unique_ptr<CShaderDebuggerBuffer>& pCounters)
{
    CShaderDebuggerShaderDX11* pShader = GetShaderDX11();
    // Each step runs only when the one before it succeeded; what was switched is put back in any case.
    const bool bOk = pShader->AttachProfilingShader(nCounters) && CreateProfilingBuffer(nCounters) &&
                     SwitchTargetBuffers() && m_pHost->ExecuteShader() && ReadTarget(SD_Results, pCounters);
    const bool bRestored = RestoreTargetBuffers();
    pShader->DetachProfilingShader();
    DeleteTargetBuffers();
    return bOk && bRestored;
}

bool CShaderDebuggerDX11::Profile(const void* pShaderData, std::size_t nShaderSize, ProfileResults& results,
                                  ShaderLinkage* /*pLinkageData*/, ShaderUtils::ThreadID* pDimensions,
                                  Mode /*mode*/)
{
    results.clear();
    if (m_bIsDebugging || m_pHost == nullptr)
    {
        return false;
    }
    const ShaderUtils::ThreadID none{};
    const ShaderUtils::ThreadID& dimensions = pDimensions != nullptr ? *pDimensions : none;
    m_dwWidth = dimensions.x;
    m_dwHeight = dimensions.y;
    m_dwDepth = dimensions.z;
    m_dwArraySize = dimensions.nSubResource;
    SetCurrentShader(CreateShader(pShaderData, nShaderSize));
    CShaderDebuggerShaderDX11* pShader = GetShaderDX11();
    if (pShader == nullptr)
    {
        return false;
    }
    ShaderInfo info;
    pShader->GetShaderInfo(info);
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
    if (szRefusal != nullptr || !pShader->CanProfile())
    {
        const std::string strRefusal = szRefusal != nullptr ? szRefusal : info.strDebugErrorAsm;
        SD_LOG_TEXT(m_pHost, logERROR, strRefusal);
        SetLastError(strRefusal);
        SetCurrentShader(nullptr);
        return false;
    }
    m_bIsProfiling = true;
    std::uint32_t nCounters = 0;
    std::unique_ptr<CShaderDebuggerBuffer> pCounters;
    const bool bOk = RunProfile(nCounters, pCounters);
    m_bIsProfiling = false;
    // A run that failed counted nothing that could be shown.
    if (!bOk || pCounters == nullptr || pCounters->GetSize() < std::size_t{nCounters} * g_nCounterBytes)
    {
        return false;
    }
    const auto* pWords = static_cast<const unsigned char*>(pCounters->GetData());
    for (std::uint32_t i = 0; i < nCounters; ++i)
    {
        std::uint32_t nCount = 0;
        std::memcpy(&nCount, pWords + std::size_t{i} * g_nCounterBytes, sizeof(nCount));
        results[i] = nCount;
    }
    return true;
}

bool CShaderDebuggerDX11::RetrieveResultsBuffers(ReadBack& readBack)
{
    if (GetShaderType() != ShaderUtils::ST_Compute)
    {
        return CShaderDebuggerDXX::RetrieveResultsBuffers(readBack);
    }
    std::unique_ptr<CShaderDebuggerBuffer> pPacked;
    if (GetCurrentShader() == nullptr || !ReadTarget(SD_Results, pPacked))
    {
        return false;
    }
    ShaderUtils::BufferDesc desc = pPacked->GetDesc();
    const std::size_t nItems = std::size_t{desc.m_nWidth} * desc.m_nHeight *
                               std::max<std::uint32_t>(desc.m_nDepth, 1) *
                               std::max<std::uint32_t>(desc.m_nArraySize, 1);
    const bool bTwo = GetCurrentShader()->HasTwoDestInstructions();
    if (pPacked->GetSize() < nItems * (g_nFloat4Bytes * (bTwo ? 2 : 1) + g_nMaskBytes))
    {
        return false;
    }
    const auto* pRead = static_cast<const unsigned char*>(pPacked->GetData());
    desc.m_Type = desc.m_nDepth > 1 ? ShaderUtils::BT_Texture_3D : ShaderUtils::BT_Texture_2D;
    desc.m_nPitch = 0;
    desc.m_nSize = 0;
    auto makeValues = [&](std::unique_ptr<CShaderDebuggerBuffer>& pBuffer)
    {
        desc.m_Format = ShaderUtils::BF_RGBA_32F;
        pBuffer = std::make_unique<CShaderDebuggerBuffer>(m_pHost);
        // Every slice of a dispatch with depth, not only the first (-1: through the last).
        const bool bOk = pBuffer->Create(desc, nullptr) && pBuffer->UpdateData(pRead, 0, 0, -1);
        pRead += nItems * g_nFloat4Bytes;
        return bOk;
    };
    if (!makeValues(readBack.pResults) || (bTwo && !makeValues(readBack.pResults2)))
    {
        return false;
    }
    readBack.pExecMask = MaskFromFloats(m_pHost, desc, pRead, g_nMaskBytes, nItems);
    return readBack.pExecMask != nullptr;
}

} // namespace NEB_ShaderDebugger
