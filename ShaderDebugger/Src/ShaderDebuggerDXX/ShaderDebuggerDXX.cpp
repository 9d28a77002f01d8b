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

// One item of a results target is four 32-bit floats. The same 16 bytes are the stride at which
// the streamed mask is read back.
constexpr std::uint32_t g_nFloat4Bytes = 16;
// One item of a byte mask, four 8-bit channels.
constexpr std::uint32_t g_nByte4Bytes = 4;
// Stream output holds one element per vertex of the replayed draw, up to this many.
constexpr std::uint32_t g_nStreamOutElements = 65536;

// A mask float as the byte a render target's mask would hold (1.0 gives 255).
unsigned char MaskByte(float f)
{
    // The added half makes the later truncation round to the nearest byte: 0.5 gives 127.5 + 0.5 =
    // 128.
    const double scaled = static_cast<double>(f * 255.0f) + 0.5;
    // The test is negated because every comparison with a NaN is false, so a NaN takes this
    // branch. Negative values do as well: -1.0 gives -254.5.
    if (!(scaled > 0.0)) // a NaN that a program wrote is no mask either
    {
        return 0;
    }
    // The upper bound is tested before the cast, since converting a floating value that does not
    // fit an unsigned char is undefined. 2.0 gives 510.5 and so 255.
    return scaled >= 255.0 ? 255 : static_cast<unsigned char>(scaled);
}

// A temporary shader object for the queries that take container bytes.
template <typename TQuery>
bool WithTemporaryShader(CShaderDebuggerShaderDXX* pShader, TQuery query)
{
    // Takes ownership of the raw pointer, so the shader object is gone when the query returns. A
    // null pointer gives false without calling the query.
    std::unique_ptr<CShaderDebuggerShaderDXX> pOwned(pShader);
    return pOwned != nullptr && query(*pOwned);
}

} // namespace

CShaderDebuggerDXX::CShaderDebuggerDXX(CShaderDebuggerHost* pHost) : CShaderDebuggerByLine(pHost) {}

CShaderDebuggerDXX::~CShaderDebuggerDXX()
{
    // This may still call the host to give back switched slots, so the host has to outlive the
    // debugger whenever a switch is pending.
    DeleteTargetBuffers();
    SetCurrentShader(nullptr);
}

CShaderDebuggerShaderDXX* CShaderDebuggerDXX::GetCurrentShader() const
{
    // The cast is unchecked. It relies on StartDebugging storing only what CreateShader returned,
    // or null, and null stays null.
    return static_cast<CShaderDebuggerShaderDXX*>(m_pCurrentShader);
}

bool CShaderDebuggerDXX::StartDebugging(const void* pShaderData, std::size_t nShaderSize,
                                        ShaderLinkage* pLinkageData, ShaderUtils::ThreadID* pDimensions,
                                        Mode mode)
{
    // The session check stands first, so a start during a running session is refused before the
    // base class or any result is touched.
    if (!SD_CHECK_MSG(m_pHost, !m_bIsDebugging, "!m_bIsDebugging") ||
        !CShaderDebuggerBase::StartDebugging(pShaderData, nShaderSize, pLinkageData, pDimensions, mode))
    {
        return false;
    }
    // EndDebugging clears the same state but returns at once when no session is active, so a start
    // does not rely on it.
    m_pLastTouchedResult = nullptr;
    m_Results.clear();
    m_ValueHistory.clear();
    m_UncapturedResults.clear();
    m_LineJournals.clear();
    SetCurrentShader(CreateShader(pShaderData, nShaderSize));
    CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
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
    // Needs the shader type and thread-group size that the analysis has just put into info.
    ScaleToThreads(info);
    if (mode == DM_Current)
    {
        mode = GetMode(); // the mode the analysis chose for the shader
    }
    // The shader must accept the mode before targets are made, and it must already be the current
    // shader, because the creation of render targets asks it whether it has instructions with two
    // destinations.
    if (!pShader->StartDebugging(mode) || !CreateTargetBuffers())
    {
        SetLastError(mode == DM_Source ? info.strDebugErrorSource : info.strDebugErrorAsm);
        // Target creation goes on after a failure, so some targets may exist here and have to be
        // released.
        DeleteTargetBuffers();
        SetCurrentShader(nullptr);
        return false;
    }
    m_pHost->EnterDebuggingMode(pShaderData, nShaderSize, pLinkageData, pDimensions, mode);
    // Set before the first run, because EndDebugging does nothing while the flag is false; the
    // failure path below needs it to leave the host's debugging mode again.
    m_bIsDebugging = true;
    // A run that cannot show its first stop shows nothing: the debugger leaves no half-started state.
    if (!Execute())
    {
        EndDebugging(false);
        return false;
    }
    // Chooses the stop that the first Step will go to. The result is ignored: PostStepAsm gives
    // false at the last instruction, and a shader with nothing after its first stop has still
    // started.
    pShader->PostStep();
    return true;
}

void CShaderDebuggerDXX::EndDebugging(bool bUpdateOriginalBuffers)
{
    // Makes a repeated call harmless and keeps ExitDebuggingMode paired with the
    // EnterDebuggingMode of a start.
    if (!m_bIsDebugging)
    {
        return;
    }
    m_pHost->ExitDebuggingMode();
    SetCurrentShader(nullptr);
    DeleteTargetBuffers();
    m_pLastTouchedResult = nullptr;
    // Checks what DeleteTargetBuffers should have left behind: neither a target of the debugger
    // nor a saved buffer of the host is still held.
    for (std::size_t i = 0; i < m_pSwitchedRenderTarget.size(); ++i)
    {
        SD_CHECK_MSG(m_pHost, m_pOriginalRenderTarget[i] == nullptr, "m_pOriginalRenderTarget[i] == NULL");
        SD_CHECK_MSG(m_pHost, m_pSwitchedRenderTarget[i] == nullptr, "m_pSwitchedRenderTarget[i] == NULL");
    }
    m_Results.clear();
    m_ValueHistory.clear();
    m_UncapturedResults.clear();
    m_LineJournals.clear();
    CShaderDebuggerBase::EndDebugging(bUpdateOriginalBuffers);
}

void CShaderDebuggerDXX::ScaleToThreads(const ShaderInfo& info)
{
    // Other shader types keep their dimensions. For example, a dispatch of 4 x 2 x 1 groups with a
    // group size of 8 x 8 x 1 becomes 32 x 16 x 1 items.
    if (info.shaderType == ShaderUtils::ST_Compute)
    {
        // Dimensions come as thread-group counts; the result buffers hold one item per thread.
        m_dwWidth *= info.CS.nThreadGroupSize[0];
        m_dwHeight *= info.CS.nThreadGroupSize[1];
        m_dwDepth *= info.CS.nThreadGroupSize[2];
        // A dispatch has no sub-resources: its results hold one item per thread, in the layout that the
        // patched program stores them in, whatever sub-resource count the caller gave.
        m_dwArraySize = 1;
    }
}

bool CShaderDebuggerDXX::GetShaderText(const void* pShaderData, std::size_t nShaderSize,
                                       std::string& strShader, Mode textType)
{
    // Cleared first, so a failed query leaves an empty text and not the caller's old one.
    strShader.clear();
    // The query goes to a shader object of its own and not to m_pCurrentShader, so it does not
    // depend on a debugging session.
    return WithTemporaryShader(CreateShader(pShaderData, nShaderSize), [&](CShaderDebuggerShaderDXX& shader)
                               { return shader.GetShaderText(strShader, textType); });
}

bool CShaderDebuggerDXX::GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode textType) const
{
    keyWords.clear();
    // This overload asks the shader being debugged; without one the list stays empty and the
    // result is false.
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

// Execute passes true for stops reached by going forward. Back, RunBack and the captures inside
// RunAsm pass false, because they have already brought the step history up to date themselves.
bool CShaderDebuggerDXX::DoExecute(bool bUpdateHistory)
{
    if (!SD_CHECK_MSG(m_pHost, m_pHost != nullptr, "m_pHost") ||
        !SD_CHECK_MSG(m_pHost, GetCurrentShader() != nullptr, "GetCurrentShader()"))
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
    return SD_CHECK_MSG(m_pHost, m_pHost != nullptr, "m_pHost") &&
           SD_CHECK_MSG(m_pHost, GetCurrentShader() != nullptr, "GetCurrentShader()") &&
           GetCurrentShader()->Draw();
}

bool CShaderDebuggerDXX::Step()
{
    CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    // The order is fixed: Step makes the chosen stop current, Execute runs it, and PostStep uses
    // the number of items active in that run to choose the following stop. A failure ends the
    // chain, so no next stop is chosen from a run that did not happen.
    return pShader != nullptr && pShader->Step() && Execute() && pShader->PostStep();
}

bool CShaderDebuggerDXX::Back()
{
    CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    // Back has to come before the run: in assembly mode it pops the undone stop and lists the
    // earlier writes that must be captured again.
    return pShader != nullptr && pShader->Back() && DoExecute(false) && pShader->PostBack();
}

bool CShaderDebuggerDXX::Run()
{
    CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    // PostStepAsm starts over from the current stop, so calling it after RunAsm, which has already
    // chosen a next stop, does not advance twice.
    return pShader != nullptr && pShader->Run() && Execute() && pShader->PostStep();
}

bool CShaderDebuggerDXX::RunBack()
{
    CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    // RunBackAsm runs a stop only before stepping back from it, so the stop where it ends is left
    // for this DoExecute.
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
    // Without a shader this is position 0, which by itself cannot be told from a stop at the first
    // instruction.
    return GetCurrentShader() != nullptr ? GetCurrentShader()->GetCurrentInstruction() : ProgramCounter(0);
}

bool CShaderDebuggerDXX::AddBreakPointAtLineNumber(LineNumber nLineNumber, LineNumber lookAhead,
                                                   LineNumber* pOutputLine)
{
    if (GetCurrentShader() == nullptr)
    {
        return false;
    }
    // A breakpoint can only sit on a line the shader knows, so the request is moved to the nearest
    // such line before anything else is decided.
    const LineNumber nLine = GetCurrentShader()->GetNearestLine(nLineNumber, g_INVALID_LINE_NUMBER);
    // Written before the refusal below, so a caller learns the nearest line even when no
    // breakpoint is set.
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
    // Without snapping only the exact line is accepted.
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
    // The host's render target decides the dimensions, replacing those given to StartDebugging, so
    // that results have one item per pixel of it.
    m_dwWidth = desc.m_nWidth;
    m_dwHeight = desc.m_nHeight;
    // A depth or array size reported as 0 counts as 1; otherwise the byte size computed below
    // would be 0.
    m_dwDepth = std::max<std::uint32_t>(desc.m_nDepth, 1);
    m_dwArraySize = std::max<std::uint32_t>(desc.m_nArraySize, 1);
    m_BufferType = desc.m_Type;
    struct Row
    {
        TargetIndex index;
        ShaderUtils::BufferFormat format;
        ShaderUtils::BufferUsage usage;
        std::uint32_t nBytes;
        const char* szCheck;
    };
    // Format and byte count in a row must agree, since the target's size is computed from the byte
    // count alone.
    constexpr Row rows[] = {{SD_Results, ShaderUtils::BF_RGBA_32F, ShaderUtils::BU_Results, g_nFloat4Bytes,
                             "m_pSwitchedRenderTarget[SD_Results]"},
                            {SD_DrawMask, ShaderUtils::BF_RGBA_8, ShaderUtils::BU_ExecMask, g_nByte4Bytes,
                             "m_pSwitchedRenderTarget[SD_DrawMask]"},
                            {SD_Results2, ShaderUtils::BF_RGBA_32F, ShaderUtils::BU_Results, g_nFloat4Bytes,
                             "m_pSwitchedRenderTarget[SD_Results2]"}};
    bool bOk = true;
    for (const Row& row : rows)
    {
        TargetPtr& pTarget = m_pSwitchedRenderTarget[row.index];
        // Targets that exist are kept. The second results target is made only for a shader that
        // has instructions with two destinations; the switch and the read-back accept its absence
        // otherwise.
        if (pTarget != nullptr || (row.index == SD_Results2 && !GetCurrentShader()->HasTwoDestInstructions()))
        {
            continue;
        }
        ShaderUtils::BufferDesc target = desc;
        target.m_nPitch = 0;
        target.m_Format = row.format;
        target.m_Usage = row.usage;
        // The first factor is widened so that the product is computed in std::size_t: 16384 x
        // 16384 items of 16 bytes are 4294967296 bytes, one more than 32 bits can hold. A 1920 x
        // 1080 target needs 33177600 bytes for results and 8294400 for the mask.
        target.m_nSize = std::size_t{m_dwWidth} * m_dwHeight * m_dwDepth * m_dwArraySize * row.nBytes;
        pTarget.reset(m_pHost->CreateDeviceBuffer(target));
        // The check stands before bOk, so each failed creation is reported and the loop still
        // tries the remaining rows.
        bOk = SD_CHECK_MSG(m_pHost, pTarget != nullptr, row.szCheck) && bOk;
    }
    return bOk;
}

bool CShaderDebuggerDXX::CreateStreamOutTargetBuffers()
{
    ShaderUtils::BufferDesc desc{};
    desc.m_ShaderType = GetShaderType();
    desc.m_Type = ShaderUtils::BT_Buffer;
    // All four buffers share this format, the mask included, which is why the read-back has to
    // turn the streamed mask into bytes.
    desc.m_Format = ShaderUtils::BF_XYZW_32F;
    desc.m_nWidth = g_nStreamOutElements;
    desc.m_nHeight = 1;
    desc.m_nDepth = 1;
    desc.m_nArraySize = 1;
    // 65536 elements of 16 bytes are 1048576 bytes per buffer.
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
        const char* szCheck;
    };
    // Unlike the render targets, the second results buffer is made for every shader, whether or
    // not it has instructions with two destinations.
    constexpr Row rows[] = {
        {SD_Position, ShaderUtils::BU_Results, "m_pSwitchedStreamOutBuffer[SD_Position]"},
        {SD_Results, ShaderUtils::BU_Results, "m_pSwitchedStreamOutBuffer[SD_Results]"},
        {SD_DrawMask, ShaderUtils::BU_ExecMask, "m_pSwitchedStreamOutBuffer[SD_DrawMask]"},
        {SD_Results2, ShaderUtils::BU_Results, "m_pSwitchedStreamOutBuffer[SD_Results2]"}};
    bool bOk = true;
    for (const Row& row : rows)
    {
        TargetPtr& pTarget = m_pSwitchedStreamOutBuffer[row.index];
        if (pTarget != nullptr)
        {
            continue;
        }
        // One description serves all rows; only the usage differs between them.
        desc.m_Usage = row.usage;
        pTarget.reset(m_pHost->CreateDeviceBuffer(desc));
        bOk = SD_CHECK_MSG(m_pHost, pTarget != nullptr, row.szCheck) && bOk;
    }
    return bOk;
}

void CShaderDebuggerDXX::DeleteTargetBuffers()
{
    // A switch that was never restored (a run cut short) still gives the host its own buffers back.
    RestoreSwitchedTargets();
    // Has to follow the restore, which reads the saved buffers through pointers into these arrays.
    for (std::size_t i = 0; i < m_pSwitchedRenderTarget.size(); ++i)
    {
        m_pOriginalRenderTarget[i].reset();
        m_pSwitchedRenderTarget[i].reset();
    }
    for (std::size_t i = 0; i < m_pSwitchedStreamOutBuffer.size(); ++i)
    {
        m_pOriginalStreamOutBuffer[i].reset();
        m_pSwitchedStreamOutBuffer[i].reset();
    }
}

bool CShaderDebuggerDXX::SwitchTarget(const TargetPtr& pSwitched, TargetPtr& pOriginal,
                                      ShaderUtils::ShaderType type, std::uint32_t nSlot)
{
    if (pSwitched == nullptr)
    {
        return false;
    }
    // The host's buffer is fetched before the slot is overwritten. If the host gives null, null is
    // what the restore sets again.
    pOriginal.reset(m_pHost->GetDeviceBuffer(type, nSlot));
    // Recorded before the clear and the bind, so that a failure of either is still undone by the
    // restore. The entry keeps the address of pOriginal, which must therefore stay in place until
    // then; the callers pass elements of member arrays.
    m_SwitchedSlots.push_back({type, nSlot, &pOriginal});
    // Cleared, so that an item that never reaches the stop shows no value of an earlier run.
    return pSwitched->Clear() && m_pHost->SetDeviceBuffer(type, nSlot, pSwitched.get());
}

bool CShaderDebuggerDXX::RestoreSwitchedTargets()
{
    // Only the slots that the switch bound are set again, so that every other binding stays as the
    // application left it; a restore the host refuses makes the command fail rather than pass unseen.
    bool bOk = true;
    // Goes backwards, so that if one slot was switched more than once, the buffer saved first is
    // bound last and remains.
    for (auto it = m_SwitchedSlots.rbegin(); it != m_SwitchedSlots.rend(); ++it)
    {
        // The host is called before bOk is looked at, so one refused slot does not keep the others
        // from being restored.
        bOk = m_pHost->SetDeviceBuffer(it->type, it->nSlot, it->pOriginal->get()) && bOk;
        it->pOriginal->reset();
    }
    // With the list empty, a further restore, such as the one in DeleteTargetBuffers, does
    // nothing.
    m_SwitchedSlots.clear();
    return bOk;
}

bool CShaderDebuggerDXX::SwitchRenderTargets()
{
    const CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    // These checks report each missing item; the condition after them decides whether to go on.
    SD_CHECK_MSG(m_pHost, pShader != nullptr, "GetCurrentShader() != NULL");
    SD_CHECK_MSG(m_pHost, m_pSwitchedRenderTarget[SD_Results] != nullptr,
                 "m_pSwitchedRenderTarget[SD_Results]");
    SD_CHECK_MSG(m_pHost, m_pSwitchedRenderTarget[SD_DrawMask] != nullptr,
                 "m_pSwitchedRenderTarget[SD_DrawMask]");
    if (pShader == nullptr || m_pSwitchedRenderTarget[SD_Results] == nullptr ||
        m_pSwitchedRenderTarget[SD_DrawMask] == nullptr)
    {
        return false;
    }
    // Reported without stopping the switch. A missing second target makes RetrieveResultsBuffers
    // fail later for such a shader.
    SD_CHECK_MSG(m_pHost,
                 m_pSwitchedRenderTarget[SD_Results2] != nullptr || !pShader->HasTwoDestInstructions(),
                 "m_pSwitchedRenderTarget[SD_Results2] || !GetCurrentShader()->HasTwoDestInstructions()");
    constexpr ShaderUtils::ShaderType type = ShaderUtils::ST_Pixel;
    // The slots are the output registers the shader names for its patched outputs. If the first
    // switch fails the second is not tried, and whatever was recorded waits for
    // RestoreSwitchedTargets.
    bool bOk = SwitchTarget(m_pSwitchedRenderTarget[SD_Results], m_pOriginalRenderTarget[SD_Results], type,
                            pShader->GetResultsOutputRegister()) &&
               SwitchTarget(m_pSwitchedRenderTarget[SD_DrawMask], m_pOriginalRenderTarget[SD_DrawMask], type,
                            pShader->GetExecMaskOutputRegister());
    if (bOk && m_pSwitchedRenderTarget[SD_Results2] != nullptr)
    {
        bOk = SwitchTarget(m_pSwitchedRenderTarget[SD_Results2], m_pOriginalRenderTarget[SD_Results2], type,
                           pShader->GetResults2OutputRegister());
    }
    return bOk;
}

bool CShaderDebuggerDXX::SwitchStreamOutTargets()
{
    const CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    SD_CHECK_MSG(m_pHost, pShader != nullptr, "GetCurrentShader() != NULL");
    SD_CHECK_MSG(m_pHost, m_pSwitchedStreamOutBuffer[SD_Position] != nullptr,
                 "m_pSwitchedStreamOutBuffer[SD_Position]");
    SD_CHECK_MSG(m_pHost, m_pSwitchedStreamOutBuffer[SD_Results] != nullptr,
                 "m_pSwitchedStreamOutBuffer[SD_Results]");
    SD_CHECK_MSG(m_pHost, m_pSwitchedStreamOutBuffer[SD_DrawMask] != nullptr,
                 "m_pSwitchedStreamOutBuffer[SD_DrawMask]");
    if (pShader == nullptr || m_pSwitchedStreamOutBuffer[SD_Position] == nullptr ||
        m_pSwitchedStreamOutBuffer[SD_Results] == nullptr ||
        m_pSwitchedStreamOutBuffer[SD_DrawMask] == nullptr)
    {
        return false;
    }
    SD_CHECK_MSG(m_pHost,
                 m_pSwitchedStreamOutBuffer[SD_Results2] != nullptr || !pShader->HasTwoDestInstructions(),
                 "m_pSwitchedStreamOutBuffer[SD_Results2] || !GetCurrentShader()->HasTwoDestInstructions()");
    // The host streams each patched output to the slot of its target index.
    constexpr ShaderUtils::ShaderType type = ShaderUtils::ST_Vertex;
    bool bOk = true;
    for (const TargetIndex index : {SD_Position, SD_Results, SD_DrawMask})
    {
        // After the first failure no further slot is switched; those already recorded are left to
        // the restore.
        bOk = bOk &&
              SwitchTarget(m_pSwitchedStreamOutBuffer[index], m_pOriginalStreamOutBuffer[index], type, index);
    }
    if (bOk && m_pSwitchedStreamOutBuffer[SD_Results2] != nullptr)
    {
        bOk = SwitchTarget(m_pSwitchedStreamOutBuffer[SD_Results2], m_pOriginalStreamOutBuffer[SD_Results2],
                           type, SD_Results2);
    }
    return bOk;
}

std::unique_ptr<CShaderDebuggerBuffer>
CShaderDebuggerDXX::MaskFromFloats(CShaderDebuggerHost* pHost, ShaderUtils::BufferDesc desc,
                                   const unsigned char* pFloats, std::size_t nStride, std::size_t nItems)
{
    // The description is a copy of the source's. Its pitch and size were for the source's items
    // and do not fit items of four bytes, so both are zeroed with the change of format.
    desc.m_Format = ShaderUtils::BF_RGBA_8;
    desc.m_Usage = ShaderUtils::BU_ExecMask;
    desc.m_nPitch = 0;
    desc.m_nSize = 0;
    auto pMask = std::make_unique<CShaderDebuggerBuffer>(pHost);
    // The loop below writes four bytes per item, so a mask smaller than that is refused here.
    if (!pMask->Create(desc, nullptr) || pMask->GetSize() < nItems * g_nByte4Bytes)
    {
        return nullptr;
    }
    auto* pBytes = static_cast<unsigned char*>(pMask->GetData());
    for (std::size_t i = 0; i < nItems; ++i)
    {
        float f = 0;
        // Only the first float of each stride counts. Copying it avoids any demand on the
        // alignment of pFloats.
        std::memcpy(&f, pFloats + i * nStride, sizeof(f));
        // All four channels get the same byte, so a float of 1.0 becomes 255 in each. With a
        // stride of 16, item 3 is read at byte 48 and written at byte 12.
        std::memset(pBytes + i * g_nByte4Bytes, MaskByte(f), g_nByte4Bytes);
    }
    return pMask;
}

// The caller owns the buffer returned. Null means there is no target or its read-back did not fit,
// and an unfit buffer is freed here.
CShaderDebuggerBuffer* CShaderDebuggerDXX::ReadTarget(const TargetPtr& pTarget) const
{
    if (pTarget == nullptr)
    {
        return nullptr;
    }
    ShaderUtils::BufferDesc desc{};
    pTarget->GetDeviceBufferDesc(&desc);
    std::unique_ptr<CShaderDebuggerBuffer> pBuffer(pTarget->GetDataBuffer(nullptr));
    // A read-back that does not have the target's shape would be read beyond its end or misplaced.
    const bool bFits = pBuffer != nullptr && pBuffer->GetData() != nullptr &&
                       pBuffer->GetWidth() == desc.m_nWidth && pBuffer->GetHeight() == desc.m_nHeight &&
                       pBuffer->GetFormat() == desc.m_Format && pBuffer->GetSize() >= desc.m_nSize;
    return bFits ? pBuffer.release() : nullptr;
}

bool CShaderDebuggerDXX::RetrieveResultsBuffers(CShaderDebuggerBuffer*& pResultBuffer,
                                                CShaderDebuggerBuffer*& pResultBuffer2,
                                                CShaderDebuggerBuffer*& pExecMaskBuffer)
{
    // Nulled first, so every early return leaves defined values. The caller owns whatever is set,
    // also when the result is false, since one buffer may have been read before another failed.
    pResultBuffer = pResultBuffer2 = pExecMaskBuffer = nullptr;
    const CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    if (!SD_CHECK_MSG(m_pHost, pShader != nullptr, "pShader != NULL"))
    {
        return false;
    }
    // Null stands for the render targets of a pixel shader, otherwise this is the set of
    // stream-output buffers. It also tells below whether the mask needs conversion.
    const std::array<TargetPtr, 4>* pStreamOut = nullptr;
    switch (GetShaderType())
    {
    case ShaderUtils::ST_Pixel:
        break;
    case ShaderUtils::ST_Vertex:
        pStreamOut = &m_pSwitchedStreamOutBuffer;
        break;
    default:
        SD_CHECK_MSG(m_pHost, false, "Shader type not implemented");
        return false;
    }
    const TargetPtr& pResults =
        pStreamOut != nullptr ? (*pStreamOut)[SD_Results] : m_pSwitchedRenderTarget[SD_Results];
    const TargetPtr& pMask =
        pStreamOut != nullptr ? (*pStreamOut)[SD_DrawMask] : m_pSwitchedRenderTarget[SD_DrawMask];
    const TargetPtr& pResults2 =
        pStreamOut != nullptr ? (*pStreamOut)[SD_Results2] : m_pSwitchedRenderTarget[SD_Results2];
    if (pResults != nullptr)
    {
        pResultBuffer = ReadTarget(pResults);
        SD_CHECK_MSG(m_pHost, pResultBuffer != nullptr, "pResultBuffer");
    }
    if (pMask != nullptr)
    {
        // Held by a smart pointer because the conversion replaces it: the new mask is built from
        // the old data before the assignment frees the old buffer.
        std::unique_ptr<CShaderDebuggerBuffer> pRead(ReadTarget(pMask));
        if (pRead != nullptr && pStreamOut != nullptr)
        {
            // The streamed mask is four floats per vertex; the results keep mask bytes.
            pRead =
                MaskFromFloats(m_pHost, pRead->GetDesc(), static_cast<const unsigned char*>(pRead->GetData()),
                               g_nFloat4Bytes, pRead->GetItemCount());
        }
        pExecMaskBuffer = pRead.release();
        SD_CHECK_MSG(m_pHost, pExecMaskBuffer != nullptr, "pExecMaskBuffer");
    }
    // A streamed second buffer is read even for a shader without two-destination instructions; in
    // that case a failed read is reported but does not change the result.
    if (pResults2 != nullptr && (pShader->HasTwoDestInstructions() || pStreamOut != nullptr))
    {
        pResultBuffer2 = ReadTarget(pResults2);
        SD_CHECK_MSG(m_pHost, pResultBuffer2 != nullptr, "pResultBuffer2");
    }
    // A two-destination shader's second values are part of every stop's read-back.
    const bool bSecondMissing = pShader->HasTwoDestInstructions() && pResultBuffer2 == nullptr;
    return pResultBuffer != nullptr && pExecMaskBuffer != nullptr && !bSecondMissing;
}

bool CShaderDebuggerDXX::RetrieveResultsBuffers(ReadBack& readBack)
{
    CShaderDebuggerBuffer* pResultBuffer = nullptr;
    CShaderDebuggerBuffer* pResultBuffer2 = nullptr;
    CShaderDebuggerBuffer* pExecMaskBuffer = nullptr;
    const bool bOk = RetrieveResultsBuffers(pResultBuffer, pResultBuffer2, pExecMaskBuffer);
    // Ownership is taken before the result is returned, so buffers from a partly failed read-back
    // are freed along with readBack.
    readBack.pResults.reset(pResultBuffer);
    readBack.pResults2.reset(pResultBuffer2);
    readBack.pExecMask.reset(pExecMaskBuffer);
    return bOk;
}

} // namespace NEB_ShaderDebugger
