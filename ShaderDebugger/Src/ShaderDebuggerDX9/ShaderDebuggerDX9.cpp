// The Direct3D 9 debugger's run: start and end, the moves, and the questions a front end asks.
#include "ShaderDebuggerDX9.h"

#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerMessages.h"
#include "ShaderDebuggerShaderDX9.h"
#include "ShaderDebuggerVariables.h"

#include <new>

namespace NEB_ShaderDebugger
{
namespace
{

// The flag that the patched shaders write for a pixel that ran the traced instruction.
constexpr float s_fExecutedFlag[4] = {1.0f, 1.0f, 1.0f, 0.0f};

// Whether the register has a value at the pixel: a register whose only step did not run there was never
// written there, and what its capture holds is no value of the program's.
bool EverWritten(const CShaderDebuggerResult& result, const ShaderUtils::ThreadID& thread)
{
    // After several steps, a clear flag says only that the newest one missed this pixel; an
    // earlier one may have written it, and UpdateResult keeps that value. So the mask can rule out
    // a register only when it has a single step. A result without a mask counts as written.
    if (result.GetStepCount() > 1 || result.GetExecMask() == nullptr)
    {
        return true;
    }
    float fFlag[4] = {};
    return result.GetExecMask()->GetThreadValue(fFlag, thread) && fFlag[0] == s_fExecutedFlag[0];
}

} // namespace

CShaderDebuggerDX9::CShaderDebuggerDX9(CShaderDebuggerHost* pHost) : CShaderDebuggerByLine(pHost) {}

CShaderDebuggerDX9::~CShaderDebuggerDX9()
{
    // EndDebugging needs an open run, hence the test first. Called from a destructor, it resolves
    // to this class's version, whatever a derived class overrides.
    if (!SD_CHECK(m_pHost, !m_bIsDebugging))
    {
        EndDebugging(false);
    }
    // After EndDebugging this finds no slot switched and no target left. It matters for targets
    // that still exist although no run is open.
    DeleteTargetBuffers();
}

CShaderDebuggerShaderDX9* CShaderDebuggerDX9::Shader() const
{
    // The cast relies on StartDebugging installing no other type of shader. A null current shader
    // stays null, which the position getters below test for.
    return static_cast<CShaderDebuggerShaderDX9*>(GetCurrentShader());
}

bool CShaderDebuggerDX9::StartDebugging(const void* pShaderData, std::size_t nShaderSize,
                                        ShaderLinkage* pLinkageData, ShaderUtils::ThreadID* pDimensions,
                                        Mode mode)
{
    if (!CShaderDebuggerBase::StartDebugging(pShaderData, nShaderSize, pLinkageData, pDimensions, mode))
    {
        return false;
    }
    // Cleared before the map, because it points at an object that m_Results owns.
    m_pLastTouchedResult = nullptr;
    // A new run shows nothing of an earlier one: its results would pass for this run's values.
    m_Results.clear();
    m_bResultsValid = false;

    auto* pShader = new (std::nothrow) CShaderDebuggerShaderDX9(this, pShaderData, nShaderSize);
    if (!SD_CHECK_MSG(m_pHost, pShader != nullptr, "m_pCurrentShader"))
    {
        return false;
    }
    SetCurrentShader(pShader);
    // DM_Current is resolved here, so that the shader object and the host are both given the
    // debugger's actual mode.
    if (mode == DM_Current)
    {
        mode = GetMode();
    }
    if (!pShader->StartDebugging(mode))
    {
        // The reason has to be read before SetCurrentShader(nullptr), which gives up the object
        // that pShader points to.
        ShaderInfo info;
        pShader->GetShaderInfo(info);
        SetLastError(info.strDebugErrorAsm.empty() ? std::string(ES_CanNotDebug_InvalidShader)
                                                   : info.strDebugErrorAsm);
        SetCurrentShader(nullptr);
        return false;
    }
    m_pHost->EnterDebuggingMode(pShaderData, nShaderSize, pLinkageData, pDimensions, mode);
    m_bIsDebugging = true;
    // A failed first capture does not undo the start: the run stays open, and m_bResultsValid
    // keeps the value queries at null until a later command succeeds.
    Execute();
    return true;
}

void CShaderDebuggerDX9::EndDebugging(bool bUpdateOriginalBuffers)
{
    if (!SD_CHECK(m_pHost, m_bIsDebugging))
    {
        return;
    }
    m_pHost->ExitDebuggingMode();
    SetCurrentShader(nullptr);
    DeleteTargetBuffers();
    // The results stay in the map, but none counts as last touched any more: VID_LastTouched and
    // GetExecutionMaskBuffer now give null, while a lookup by name can still find its buffer.
    m_pLastTouchedResult = nullptr;
    CShaderDebuggerBase::EndDebugging(bUpdateOriginalBuffers);
}

bool CShaderDebuggerDX9::GetShaderText(const void* pShaderData, std::size_t nShaderSize,
                                       std::string& strShader, Mode textType)
{
    strShader.clear();
    CShaderDebuggerShaderDX9 shader(this, pShaderData, nShaderSize);
    return shader.GetShaderText(strShader, textType);
}

bool CShaderDebuggerDX9::GetShaderKeyWords(const void* pShaderData, std::size_t nShaderSize,
                                           ShaderUtils::KeyWordsList& keyWords, Mode textType)
{
    keyWords.clear();
    CShaderDebuggerShaderDX9 shader(this, pShaderData, nShaderSize);
    return shader.GetShaderKeyWords(keyWords, textType);
}

bool CShaderDebuggerDX9::GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode textType) const
{
    keyWords.clear();
    return Shader() != nullptr && Shader()->GetShaderKeyWords(keyWords, textType);
}

bool CShaderDebuggerDX9::GetShaderInfo(const void* pShaderData, std::size_t nShaderSize,
                                       ShaderInfo& shaderInfo)
{
    shaderInfo = ShaderInfo();
    CShaderDebuggerShaderDX9 shader(this, pShaderData, nShaderSize);
    return shader.GetShaderInfo(shaderInfo);
}

bool CShaderDebuggerDX9::Execute()
{
    if (!SD_CHECK(m_pHost, m_pHost) || !SD_CHECK(m_pHost, GetCurrentShader()))
    {
        return false;
    }
    // Nothing is drawn when the targets cannot be switched in: the draws would write the application's.
    bool bOk = SwitchTargetBuffers();
    bOk = bOk && Shader()->Execute(true);
    // Runs after a failed switch or draw too, since SwitchTargetBuffers may have bound some slots
    // before it failed. Slots that were never marked are not rebound; their saved wrappers are
    // just dropped.
    const bool bRestored = RestoreTargetBuffers();
    m_bResultsValid = bOk && bRestored;
    return m_bResultsValid;
}

// The debugger's targets are switched in, so that the patched shader's two outputs never land in the
// application's targets: their contents must end as the application left them.
bool CShaderDebuggerDX9::Draw()
{
    if (!SD_CHECK(m_pHost, m_pHost) || !SD_CHECK(m_pHost, GetCurrentShader()))
    {
        return false;
    }
    bool bOk = SwitchTargetBuffers();
    // The short circuit keeps the clear and the draw from running unless the debugger's targets
    // are bound.
    bOk = bOk && ClearTargetBuffers() && Shader()->Draw();
    const bool bRestored = RestoreTargetBuffers();
    // m_bResultsValid is left alone: a redraw reads nothing back, so its failure does not hide the
    // values of the last command.
    return bOk && bRestored;
}

// Shared body of the four moves. The position and the execute list are noted before the move,
// because its return value alone does not tell whether there is something to capture.
bool CShaderDebuggerDX9::MoveAndExecute(bool (CShaderDebuggerShaderDX9::*move)())
{
    if (Shader() == nullptr)
    {
        return false;
    }
    const std::deque<ProgramCounter> before = Shader()->GetExecuteList();
    const InstructionNumber nBefore = Shader()->GetCurrentInstruction().m_nPos;
    const bool bMoved = (Shader()->*move)();
    // Example: a move from position 3 that returns false at position 9 still gets its capture, and
    // the caller gets false. If it returns false with position and list unchanged, nothing is
    // drawn and the earlier results stay valid.
    if (!bMoved && Shader()->GetCurrentInstruction().m_nPos == nBefore &&
        Shader()->GetExecuteList() == before)
    {
        return false;
    }
    // Called separately, because `bMoved && Execute()` would skip the capture after a move that
    // advanced but returned false.
    const bool bExecuted = Execute();
    return bMoved && bExecuted;
}

bool CShaderDebuggerDX9::Step()
{
    return MoveAndExecute(&CShaderDebuggerShaderDX9::Step);
}

bool CShaderDebuggerDX9::Back()
{
    return MoveAndExecute(&CShaderDebuggerShaderDX9::Back);
}

bool CShaderDebuggerDX9::Run()
{
    return MoveAndExecute(&CShaderDebuggerShaderDX9::Run);
}

bool CShaderDebuggerDX9::RunBack()
{
    return MoveAndExecute(&CShaderDebuggerShaderDX9::RunBack);
}

LineNumber CShaderDebuggerDX9::GetCurrentLine() const
{
    return Shader() != nullptr ? Shader()->GetCurrentLine() : g_INVALID_LINE_NUMBER;
}

LineNumber CShaderDebuggerDX9::GetNextLine() const
{
    return Shader() != nullptr ? Shader()->GetNextLine() : g_INVALID_LINE_NUMBER;
}

LineNumber CShaderDebuggerDX9::GetPreviousLine() const
{
    return Shader() != nullptr ? Shader()->GetPreviousLine() : g_INVALID_LINE_NUMBER;
}

ProgramCounter CShaderDebuggerDX9::GetCurrentInstruction() const
{
    return Shader() != nullptr ? Shader()->GetCurrentInstruction() : ProgramCounter(g_Inst_NULL);
}

CShaderDebuggerVariables* CShaderDebuggerDX9::GetVariables(ShaderUtils::ThreadID& threadID)
{
    if (!m_bResultsValid)
    {
        return nullptr;
    }
    // The pixel chosen here is handed back to the caller.
    ShaderUtils::ThreadID& thread = threadID;
    // One negative coordinate is enough to discard both. The current thread may be negative as
    // well, and then the loop below searches for a pixel.
    if (thread.x < 0 || thread.y < 0)
    {
        thread = GetCurrentThread();
    }
    auto* pVariables = new (std::nothrow) CShaderDebuggerVariables();
    if (pVariables == nullptr)
    {
        return nullptr;
    }
    // The pixel is chosen before any value is read, so that every register is read at the same one.
    for (const auto& entry : m_Results)
    {
        // Ends the search once a pixel is known, and skips it when the caller or the current
        // thread supplied one. Results are tried in string order of their names, so "r10" comes
        // before "r2"; one whose mask has no matching pixel passes the search on to the next.
        if (thread.x >= 0 && thread.y >= 0)
        {
            break;
        }
        // An empty result (asked for by name, never written) has no mask to search.
        if (entry.second && entry.second->GetExecMask() != nullptr)
        {
            const ShaderUtils::ThreadID found = entry.second->GetExecMask()->FindThread(s_fExecutedFlag, -1);
            if (found.x >= 0 && found.y >= 0)
            {
                thread = found;
                SetCurrentThread(thread);
            }
        }
    }
    const InstructionNumber nCurrent = GetCurrentInstruction().m_nPos;
    for (const auto& entry : m_Results)
    {
        // An entry is null after DeleteResult, and has no buffer when it was only asked for by
        // name.
        const CShaderDebuggerResult* pResult = entry.second.get();
        if (pResult == nullptr || pResult->GetResult() == nullptr)
        {
            continue;
        }
        // A result last written at position 7 while the debugger stands at 4 would show a value
        // from the future, so it is logged and left out.
        if (!SD_CHECK(m_pHost, pResult->GetLastStep().m_nPos <= GetCurrentInstruction().m_nPos))
        {
            continue;
        }
        if (!EverWritten(*pResult, thread))
        {
            continue;
        }
        float fValue[4];
        if (!pResult->GetResult()->GetThreadValue(fValue, thread))
        {
            continue;
        }
        // Only a write by the current instruction counts as a change: at position 7, a register
        // last written at 7 reports its changed mask, and one last written at 5 reports 0.
        const RegisterMask changed =
            pResult->GetLastStep().m_nPos == nCurrent ? pResult->GetChangedMask() : 0;
        // Every component is typed as float because the values come from targets in the
        // BF_RGBA_32F format.
        const ShaderUtils::DataType types[4] = {ShaderUtils::DT_Float32, ShaderUtils::DT_Float32,
                                                ShaderUtils::DT_Float32, ShaderUtils::DT_Float32};
        pVariables->AddRegister(entry.first, changed, pResult->GetComponentCount(), fValue, types);
    }
    pVariables->SetThreadID(thread);
    pVariables->SetWidth(GetBufferWidth());
    pVariables->SetHeight(GetBufferHeight());
    pVariables->Sort();
    return pVariables;
}

CShaderDebuggerBuffer* CShaderDebuggerDX9::GetRegisterResultsBuffer(VariableID& variableID)
{
    if (!m_bResultsValid)
    {
        return nullptr;
    }
    if (variableID.type == VID_LastTouched)
    {
        return m_pLastTouchedResult != nullptr ? m_pLastTouchedResult->GetResult() : nullptr;
    }
    if (variableID.type == VID_ByName)
    {
        // GetResult creates a missing entry, so this check fails only when the allocation did, not
        // for an unknown name.
        const CShaderDebuggerResult* pResult = GetResult(variableID.strName);
        return SD_CHECK(m_pHost, pResult) ? pResult->GetResult() : nullptr;
    }
    return nullptr;
}

CShaderDebuggerBuffer* CShaderDebuggerDX9::GetExecutionMaskBuffer() const
{
    if (!m_bResultsValid || m_pLastTouchedResult == nullptr)
    {
        return nullptr;
    }
    return m_pLastTouchedResult->GetExecMask();
}

CShaderDebuggerResult* CShaderDebuggerDX9::GetResult(const std::string& strName)
{
    // The reference is to the map's own slot: operator[] adds a null one for a new name, and a
    // slot emptied by DeleteResult is filled again the same way. If the allocation fails the slot
    // stays null, which GetVariables skips.
    std::unique_ptr<CShaderDebuggerResult>& pResult = m_Results[strName];
    if (!pResult)
    {
        pResult.reset(new (std::nothrow) CShaderDebuggerResult(m_pHost, strName));
    }
    return pResult.get();
}

CShaderDebuggerResult* CShaderDebuggerDX9::FindResult(const std::string& strName) const
{
    // Uses find, as operator[] would insert an entry and could not be called from a const method.
    // A missing name and an emptied entry both give null.
    const auto it = m_Results.find(strName);
    return it != m_Results.end() ? it->second.get() : nullptr;
}

void CShaderDebuggerDX9::DeleteResult(const std::string& strName)
{
    const auto it = m_Results.find(strName);
    if (it == m_Results.end())
    {
        return;
    }
    // Compared and cleared while the object still exists; otherwise the value and mask queries
    // would follow a dangling pointer after the reset.
    if (m_pLastTouchedResult == it->second.get())
    {
        m_pLastTouchedResult = nullptr;
    }
    it->second.reset();
}

} // namespace NEB_ShaderDebugger
