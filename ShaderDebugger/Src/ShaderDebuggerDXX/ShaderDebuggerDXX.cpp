// The Direct3D 10/11 debugger: the debug run, its commands, the targets of pixel programs and the switch of
// target slots that both platforms share.
#include "ShaderDebuggerDXX.h"

#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerShaderDXX.h"

#include <cstring>

namespace NEB_ShaderDebugger
{

namespace
{

constexpr std::uint32_t g_nFloat4Bytes = 16;
constexpr std::uint32_t g_nByte4Bytes = 4;
// Stream output holds one element per vertex of the replayed draw, up to this many.
constexpr std::uint32_t g_nStreamOutElements = 65536;

// A mask float as the byte a render target's mask would hold (1.0 gives 255).
unsigned char MaskByte(float f)
{
    const double scaled = static_cast<double>(f * 255.0f) + 0.5;
    if (!(scaled > 0.0)) // a NaN that a program wrote is no mask either
    {
        return 0;
    }
    return scaled >= 255.0 ? 255 : static_cast<unsigned char>(scaled);
}

// A temporary shader object for the queries that take container bytes.
template <typename TQuery>
bool WithTemporaryShader(CShaderDebuggerShaderDXX* pShader, TQuery query)
{
    std::unique_ptr<CShaderDebuggerShaderDXX> pOwned(pShader);
    return pOwned != nullptr && query(*pOwned);
}

} // namespace

CShaderDebuggerDXX::CShaderDebuggerDXX(CShaderDebuggerHost* pHost) : CShaderDebuggerByLine(pHost) {}

CShaderDebuggerDXX::~CShaderDebuggerDXX()
{
    m_SwitchedSlots.clear();
    SetCurrentShader(nullptr);
}

CShaderDebuggerShaderDXX* CShaderDebuggerDXX::GetCurrentShader() const
{
    return static_cast<CShaderDebuggerShaderDXX*>(m_pCurrentShader);
}

bool CShaderDebuggerDXX::StartDebugging(const void* pShaderData, std::size_t nShaderSize,
                                        ShaderLinkage* pLinkageData, ShaderUtils::ThreadID* pDimensions,
                                        Mode mode)
{
    if (!CShaderDebuggerBase::StartDebugging(pShaderData, nShaderSize, pLinkageData, pDimensions, mode))
    {
        return false;
    }
    m_pLastTouchedResult = nullptr;
    m_Results.clear();
    m_ValueHistory.clear();
    m_LineJournals.clear();
    SetCurrentShader(CreateShader(pShaderData, nShaderSize));
    CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    if (pShader == nullptr)
    {
        return false;
    }
    ShaderInfo info;
    pShader->GetShaderInfo(info);
    ScaleToThreads(info);
    if (mode == DM_Current)
    {
        mode = DM_Asm;
    }
    if (!pShader->StartDebugging(mode) || !CreateTargetBuffers())
    {
        SetLastError(mode == DM_Source ? info.strDebugErrorSource : info.strDebugErrorAsm);
        DeleteTargetBuffers();
        SetCurrentShader(nullptr);
        return false;
    }
    m_pHost->EnterDebuggingMode(pShaderData, nShaderSize, pLinkageData, pDimensions, mode);
    m_bIsDebugging = true;
    // A run that cannot show its first stop shows nothing: the debugger leaves no half-started state.
    if (!Execute())
    {
        EndDebugging(false);
        return false;
    }
    pShader->PostStep();
    return true;
}

void CShaderDebuggerDXX::EndDebugging(bool bUpdateOriginalBuffers)
{
    if (!m_bIsDebugging)
    {
        return;
    }
    m_pHost->ExitDebuggingMode();
    SetCurrentShader(nullptr);
    DeleteTargetBuffers();
    m_pLastTouchedResult = nullptr;
    m_Results.clear();
    m_ValueHistory.clear();
    m_LineJournals.clear();
    CShaderDebuggerBase::EndDebugging(bUpdateOriginalBuffers);
}

void CShaderDebuggerDXX::ScaleToThreads(const ShaderInfo& info)
{
    if (info.shaderType == ShaderUtils::ST_Compute)
    {
        // Dimensions come as thread-group counts; the result buffers hold one item per thread.
        m_dwWidth *= info.CS.nThreadGroupSize[0];
        m_dwHeight *= info.CS.nThreadGroupSize[1];
        m_dwDepth *= info.CS.nThreadGroupSize[2];
    }
}

bool CShaderDebuggerDXX::GetShaderText(const void* pShaderData, std::size_t nShaderSize,
                                       std::string& strShader, Mode textType)
{
    strShader.clear();
    return WithTemporaryShader(CreateShader(pShaderData, nShaderSize), [&](CShaderDebuggerShaderDXX& shader)
                               { return shader.GetShaderText(strShader, textType); });
}

bool CShaderDebuggerDXX::GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode textType) const
{
    keyWords.clear();
    return GetCurrentShader() != nullptr && GetCurrentShader()->GetShaderKeyWords(keyWords, textType);
}

bool CShaderDebuggerDXX::GetShaderKeyWords(const void* pShaderData, std::size_t nShaderSize,
                                           ShaderUtils::KeyWordsList& keyWords, Mode textType)
{
    keyWords.clear();
    return WithTemporaryShader(CreateShader(pShaderData, nShaderSize), [&](CShaderDebuggerShaderDXX& shader)
                               { return shader.GetShaderKeyWords(keyWords, textType); });
}

bool CShaderDebuggerDXX::GetShaderInfo(const void* pShaderData, std::size_t nShaderSize,
                                       ShaderInfo& shaderInfo)
{
    shaderInfo = ShaderInfo();
    return WithTemporaryShader(CreateShader(pShaderData, nShaderSize), [&](CShaderDebuggerShaderDXX& shader)
                               { return shader.GetShaderInfo(shaderInfo); });
}

bool CShaderDebuggerDXX::DoExecute(bool bUpdateHistory)
{
    if (!SD_CHECK(m_pHost, m_pHost != nullptr) || GetCurrentShader() == nullptr)
    {
        return false;
    }
    return GetCurrentShader()->Execute(bUpdateHistory);
}

bool CShaderDebuggerDXX::Execute()
{
    return DoExecute(true);
}

bool CShaderDebuggerDXX::Draw()
{
    return m_pHost != nullptr && GetCurrentShader() != nullptr && GetCurrentShader()->Draw();
}

bool CShaderDebuggerDXX::Step()
{
    CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    return pShader != nullptr && pShader->Step() && Execute() && pShader->PostStep();
}

bool CShaderDebuggerDXX::Back()
{
    CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    return pShader != nullptr && pShader->Back() && DoExecute(false) && pShader->PostBack();
}

bool CShaderDebuggerDXX::Run()
{
    CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    return pShader != nullptr && pShader->Run() && Execute() && pShader->PostStep();
}

bool CShaderDebuggerDXX::RunBack()
{
    CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    return pShader != nullptr && pShader->RunBack() && DoExecute(false) && pShader->PostBack();
}

LineNumber CShaderDebuggerDXX::GetCurrentLine() const
{
    return GetCurrentShader() != nullptr ? GetCurrentShader()->GetCurrentLine() : 0;
}

LineNumber CShaderDebuggerDXX::GetNextLine() const
{
    return GetCurrentShader() != nullptr ? GetCurrentShader()->GetNextLine() : 0;
}

LineNumber CShaderDebuggerDXX::GetPreviousLine() const
{
    return GetCurrentShader() != nullptr ? GetCurrentShader()->GetPreviousLine() : 0;
}

ProgramCounter CShaderDebuggerDXX::GetCurrentInstruction() const
{
    return GetCurrentShader() != nullptr ? GetCurrentShader()->GetCurrentInstruction() : ProgramCounter(0);
}

bool CShaderDebuggerDXX::AddBreakPointAtLineNumber(LineNumber nLineNumber, LineNumber lookAhead,
                                                   LineNumber* pOutputLine)
{
    if (GetCurrentShader() == nullptr)
    {
        return false;
    }
    const LineNumber nLine = GetCurrentShader()->GetNearestLine(nLineNumber, g_INVALID_LINE_NUMBER);
    if (pOutputLine != nullptr)
    {
        *pOutputLine = nLine;
    }
    if (nLine == g_INVALID_LINE_NUMBER || (lookAhead == 0 && nLine != nLineNumber))
    {
        return false;
    }
    return CShaderDebuggerBase::AddBreakPointAtLineNumber(nLine, lookAhead, pOutputLine);
}

bool CShaderDebuggerDXX::ToggleBreakPointAtLineNumber(LineNumber nLineNumber, bool bSnapToNearestLine)
{
    if (GetCurrentShader() == nullptr)
    {
        return false;
    }
    const LineNumber nLine = GetCurrentShader()->GetNearestLine(nLineNumber, g_INVALID_LINE_NUMBER);
    if (nLine == g_INVALID_LINE_NUMBER || (!bSnapToNearestLine && nLine != nLineNumber))
    {
        return false;
    }
    if (m_Breakpoints.erase(nLine) != 0)
    {
        return true;
    }
    if (nLine != nLineNumber)
    {
        return false;
    }
    m_Breakpoints.insert(nLine);
    return true;
}

// ---- Targets ----

bool CShaderDebuggerDXX::CreateRenderTargetBuffers()
{
    ShaderUtils::BufferDesc desc{};
    if (!m_pHost->GetDeviceBufferDesc(ShaderUtils::ST_Pixel, -1, desc))
    {
        SD_LOG(m_pHost, logERROR, "ShaderDebugger can not get render target description.\n");
        return false;
    }
    m_dwWidth = desc.m_nWidth;
    m_dwHeight = desc.m_nHeight;
    m_dwDepth = std::max<std::uint32_t>(desc.m_nDepth, 1);
    m_dwArraySize = std::max<std::uint32_t>(desc.m_nArraySize, 1);
    m_BufferType = desc.m_Type;
    struct Row
    {
        TargetIndex index;
        ShaderUtils::BufferFormat format;
        ShaderUtils::BufferUsage usage;
        std::uint32_t nBytes;
    };
    constexpr Row rows[] = {{SD_Results, ShaderUtils::BF_RGBA_32F, ShaderUtils::BU_Results, g_nFloat4Bytes},
                            {SD_DrawMask, ShaderUtils::BF_RGBA_8, ShaderUtils::BU_ExecMask, g_nByte4Bytes},
                            {SD_Results2, ShaderUtils::BF_RGBA_32F, ShaderUtils::BU_Results, g_nFloat4Bytes}};
    for (const Row& row : rows)
    {
        if (row.index == SD_Results2 && !GetCurrentShader()->HasTwoDestInstructions())
        {
            continue;
        }
        ShaderUtils::BufferDesc target = desc;
        target.m_nPitch = 0;
        target.m_Format = row.format;
        target.m_Usage = row.usage;
        target.m_nSize = std::size_t{m_dwWidth} * m_dwHeight * m_dwDepth * m_dwArraySize * row.nBytes;
        m_pSwitchedTarget[row.index].reset(m_pHost->CreateDeviceBuffer(target));
        if (m_pSwitchedTarget[row.index] == nullptr)
        {
            return false;
        }
    }
    return true;
}

void CShaderDebuggerDXX::DeleteTargetBuffers()
{
    RestoreSlots(ShaderUtils::ST_Unknown);
    for (auto& pTarget : m_pSwitchedTarget)
    {
        pTarget.reset();
    }
}

bool CShaderDebuggerDXX::SwitchSlot(std::uint32_t nIndex, ShaderUtils::ShaderType type, std::uint32_t nSlot)
{
    CShaderDebuggerDeviceBuffer* pTarget = m_pSwitchedTarget[nIndex].get();
    if (pTarget == nullptr)
    {
        return false;
    }
    SwitchedSlot switched;
    switched.type = type;
    switched.nSlot = nSlot;
    switched.pOriginal.reset(m_pHost->GetDeviceBuffer(type, nSlot));
    m_SwitchedSlots.push_back(std::move(switched));
    return pTarget->Clear() && m_pHost->SetDeviceBuffer(type, nSlot, pTarget);
}

bool CShaderDebuggerDXX::RestoreSlots(ShaderUtils::ShaderType /*type*/)
{
    bool bOk = true;
    for (auto it = m_SwitchedSlots.rbegin(); it != m_SwitchedSlots.rend(); ++it)
    {
        bOk = m_pHost->SetDeviceBuffer(it->type, it->nSlot, it->pOriginal.get()) && bOk;
    }
    m_SwitchedSlots.clear();
    return bOk;
}

bool CShaderDebuggerDXX::CreateStreamOutTargetBuffers()
{
    ShaderUtils::BufferDesc desc{};
    desc.m_ShaderType = GetShaderType();
    desc.m_Type = ShaderUtils::BT_Buffer;
    desc.m_Format = ShaderUtils::BF_XYZW_32F;
    desc.m_nWidth = g_nStreamOutElements;
    desc.m_nHeight = 1;
    desc.m_nDepth = 1;
    desc.m_nArraySize = 1;
    desc.m_nSize = std::size_t{g_nStreamOutElements} * g_nFloat4Bytes;
    m_dwWidth = desc.m_nWidth;
    m_dwHeight = 1;
    m_dwDepth = 1;
    m_dwArraySize = 1;
    m_BufferType = ShaderUtils::BT_Buffer;
    struct Row
    {
        TargetIndex index;
        ShaderUtils::BufferUsage usage;
    };
    constexpr Row rows[] = {{SD_Position, ShaderUtils::BU_Results},
                            {SD_Results, ShaderUtils::BU_Results},
                            {SD_DrawMask, ShaderUtils::BU_ExecMask},
                            {SD_Results2, ShaderUtils::BU_Results}};
    for (const Row& row : rows)
    {
        if (row.index == SD_Results2 && !GetCurrentShader()->HasTwoDestInstructions())
        {
            continue;
        }
        desc.m_Usage = row.usage;
        m_pSwitchedTarget[row.index].reset(m_pHost->CreateDeviceBuffer(desc));
        if (m_pSwitchedTarget[row.index] == nullptr)
        {
            return false;
        }
    }
    return true;
}

bool CShaderDebuggerDXX::SwitchRenderTargets()
{
    const CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    if (pShader == nullptr)
    {
        return false;
    }
    bool bOk = SwitchSlot(SD_Results, ShaderUtils::ST_Pixel, pShader->GetResultsOutputRegister()) &&
               SwitchSlot(SD_DrawMask, ShaderUtils::ST_Pixel, pShader->GetExecMaskOutputRegister());
    if (bOk && pShader->HasTwoDestInstructions())
    {
        bOk = SwitchSlot(SD_Results2, ShaderUtils::ST_Pixel, pShader->GetResults2OutputRegister());
    }
    return bOk;
}

bool CShaderDebuggerDXX::SwitchStreamOutTargets()
{
    const CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    if (pShader == nullptr)
    {
        return false;
    }
    // The host streams each patched output to the slot of its target index.
    bool bOk = SwitchSlot(SD_Position, ShaderUtils::ST_Vertex, SD_Position) &&
               SwitchSlot(SD_Results, ShaderUtils::ST_Vertex, SD_Results) &&
               SwitchSlot(SD_DrawMask, ShaderUtils::ST_Vertex, SD_DrawMask);
    if (bOk && pShader->HasTwoDestInstructions())
    {
        bOk = SwitchSlot(SD_Results2, ShaderUtils::ST_Vertex, SD_Results2);
    }
    return bOk;
}

bool CShaderDebuggerDXX::SwitchDrawTargets()
{
    switch (GetShaderType())
    {
    case ShaderUtils::ST_Pixel:
        return SwitchRenderTargets();
    case ShaderUtils::ST_Vertex:
        return SwitchStreamOutTargets();
    default:
        return false;
    }
}

std::unique_ptr<CShaderDebuggerBuffer>
CShaderDebuggerDXX::MaskFromFloats(CShaderDebuggerHost* pHost, ShaderUtils::BufferDesc desc,
                                   const unsigned char* pFloats, std::size_t nStride, std::size_t nItems)
{
    desc.m_Format = ShaderUtils::BF_RGBA_8;
    desc.m_Usage = ShaderUtils::BU_ExecMask;
    desc.m_nPitch = 0;
    desc.m_nSize = 0;
    auto pMask = std::make_unique<CShaderDebuggerBuffer>(pHost);
    if (!pMask->Create(desc, nullptr) || pMask->GetSize() < nItems * g_nByte4Bytes)
    {
        return nullptr;
    }
    auto* pBytes = static_cast<unsigned char*>(pMask->GetData());
    for (std::size_t i = 0; i < nItems; ++i)
    {
        float f = 0;
        std::memcpy(&f, pFloats + i * nStride, sizeof(f));
        std::memset(pBytes + i * g_nByte4Bytes, MaskByte(f), g_nByte4Bytes);
    }
    return pMask;
}

bool CShaderDebuggerDXX::ReadTarget(std::uint32_t nIndex,
                                    std::unique_ptr<CShaderDebuggerBuffer>& pBuffer) const
{
    const CShaderDebuggerDeviceBuffer* pTarget = m_pSwitchedTarget[nIndex].get();
    if (pTarget == nullptr)
    {
        return false;
    }
    ShaderUtils::BufferDesc desc{};
    pTarget->GetDeviceBufferDesc(&desc);
    pBuffer.reset(const_cast<CShaderDebuggerDeviceBuffer*>(pTarget)->GetDataBuffer(nullptr));
    // A read-back that does not have the target's shape would be read beyond its end or misplaced.
    const bool bFits = pBuffer != nullptr && pBuffer->GetData() != nullptr &&
                       pBuffer->GetWidth() == desc.m_nWidth && pBuffer->GetHeight() == desc.m_nHeight &&
                       pBuffer->GetFormat() == desc.m_Format && pBuffer->GetSize() >= desc.m_nSize;
    if (!bFits)
    {
        pBuffer.reset();
    }
    return bFits;
}

bool CShaderDebuggerDXX::RetrieveResultsBuffers(ReadBack& readBack)
{
    const CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    if (pShader == nullptr ||
        (GetShaderType() != ShaderUtils::ST_Pixel && GetShaderType() != ShaderUtils::ST_Vertex))
    {
        return false;
    }
    if (!ReadTarget(SD_Results, readBack.pResults) || !ReadTarget(SD_DrawMask, readBack.pExecMask))
    {
        return false;
    }
    if (pShader->HasTwoDestInstructions() && !ReadTarget(SD_Results2, readBack.pResults2))
    {
        return false;
    }
    if (GetShaderType() == ShaderUtils::ST_Vertex)
    {
        // The streamed mask is four floats per vertex; the results keep mask bytes.
        const std::unique_ptr<CShaderDebuggerBuffer> pFloats = std::move(readBack.pExecMask);
        readBack.pExecMask =
            MaskFromFloats(m_pHost, pFloats->GetDesc(), static_cast<const unsigned char*>(pFloats->GetData()),
                           g_nFloat4Bytes, pFloats->GetItemCount());
    }
    return readBack.pExecMask != nullptr;
}

} // namespace NEB_ShaderDebugger
