// Stepping forward and back. The next instruction follows from the current one: calls and returns go
// through the call stack, loops carry their iteration on the program counter, and the direction of every
// branch comes from how many work-items the last run found active at the flow-control instruction.
//
// One rule decides where the work-items go that a flow-control instruction leaves with none active, and
// where an unconditional break, continue or return goes: to the next rejoin point of the innermost open
// construct. For an if that is its else or endif; for a switch the next case or endswitch; for a loop its
// whileloop with the next iteration, where a count of 0 goes on to the endloop and drops the loop state;
// outside every construct, the return from the function.
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"

#include "ShaderUtils/IL/ILShaderUtils.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerUtilsIL.h"

#include <algorithm>

namespace NEB_ShaderDebugger
{

namespace
{
bool IsOneOf(ILOpCode op, std::initializer_list<ILOpCode> ops)
{
    return std::find(ops.begin(), ops.end(), op) != ops.end();
}
} // namespace

bool CShaderDebuggerShaderIL::Step()
{
    BeginMove();
    return StepAsm();
}

void CShaderDebuggerShaderIL::BeginMove()
{
    m_bLastMoveFailed = false;
    // A next instruction that a run computed belongs to that run's own PostStep; when its capture failed,
    // the PostStep never came, and the next one must compute the next instruction anew.
    m_PendingNext.reset();
}

bool CShaderDebuggerShaderIL::PostStep()
{
    if (m_PendingNext.has_value())
    {
        // A run already computed the next instruction for this move; computing it again would repeat its
        // call-stack push or pop.
        const bool bNext = *m_PendingNext;
        m_PendingNext.reset();
        return NoteEnd(bNext);
    }
    return NoteEnd(PostStepAsm());
}

bool CShaderDebuggerShaderIL::NoteEnd(bool bNext)
{
    if (!bNext)
    {
        m_bRanWholeKernel = m_bLastRunAtTopLevel;
    }
    return bNext;
}

void CShaderDebuggerShaderIL::PushHistory(const ProgramCounter& pc)
{
    if (!m_ExecutedStepHistory.empty() && m_ExecutedStepHistory.top() == pc)
    {
        return;
    }
    m_ExecutedStepHistory.push(pc);
    m_CallStackHistory.push_back(m_CallStack);
}

bool CShaderDebuggerShaderIL::StepAsm()
{
    if (m_nNextInstruction == m_nCurrentInstruction || m_nNextInstruction.m_nPos >= m_nEndOfShader)
    {
        return false;
    }
    m_nCurrentInstruction = m_nNextInstruction;
    const CShaderDebuggerInstructionIL& instruction = m_Instructions[m_nCurrentInstruction.m_nPos];
    const Register dest = GetCurrentRegister();
    // A step that changes nothing watched reuses the last run's mask; a write to memory always runs.
    const bool bWatched =
        dest != g_Reg_NULL && (!m_pDebugger->GetEnableTrackingVariables() ||
                               m_pDebugger->GetTrackingVariables().count(
                                   ShaderDebuggerUtilsIL::GetILRegisterName(dest, false)) != 0);
    // A register written while it was not tracked and watched now must be read again: a step that runs
    // nothing would go on showing its old values.
    const bool bFast = m_bHasBeenExecuted && !instruction.IsFlowControlOp() && !bWatched &&
                       m_GlobalWrites.count(m_nCurrentInstruction.m_nPos) == 0 && !HasStaleWatchedRegisters();
    if (!bFast)
    {
        return UpdateTargetInstruction(true);
    }
    m_ExecuteList.clear();
    NoteUntracked(dest);
    CShaderDebuggerBuffer* pExecMask = nullptr;
    if (!m_pDebugger->RetrieveExecMaskBuffer(pExecMask))
    {
        delete pExecMask;
        return UpdateTargetInstruction(true);
    }
    UpdateExecMaskHistory(m_nCurrentInstruction, pExecMask);
    delete pExecMask;
    PushHistory(m_nCurrentInstruction);
    return true;
}

const CIL_FCConstruct* CShaderDebuggerShaderIL::InnermostOpenConstruct(InstructionNumber n) const
{
    auto it = m_OpenConstruct.find(n);
    return it == m_OpenConstruct.end() ? nullptr : it->second;
}

bool CShaderDebuggerShaderIL::IsUnconditionalLeave(ILOpCode op) const
{
    return IsOneOf(op, {IL_OP_BREAK, IL_OP_CONTINUE, IL_OP_RET, IL_OP_RET_DYN});
}

bool CShaderDebuggerShaderIL::ReturnFromFunction()
{
    if (m_CallStack.empty())
    {
        return false;
    }
    m_nNextInstruction = m_CallStack.front();
    m_CallStack.pop_front();
    return true;
}

bool CShaderDebuggerShaderIL::GoToRejoinPoint(const CIL_FCConstruct* pConstruct, InstructionNumber nFrom)
{
    if (pConstruct == nullptr)
    {
        return ReturnFromFunction();
    }
    if (const CIL_IfElseEndif* pIf = CIL_FCConstruct::AsIfElseEndif(pConstruct))
    {
        m_nNextInstruction.m_nPos = nFrom < pIf->GetElse() ? pIf->GetElse() : pIf->GetEndIf();
        return true;
    }
    if (const CIL_Switch* pSwitch = CIL_FCConstruct::AsSwitch(pConstruct))
    {
        m_nNextInstruction.m_nPos = pSwitch->GetNextCase(nFrom);
        return true;
    }
    const CIL_Loop* pLoop = CIL_FCConstruct::AsLoop(pConstruct);
    std::vector<LoopState>& states = m_nNextInstruction.m_LoopStack;
    const bool bHasState = !states.empty() && states.back().nLoopStart == pLoop->GetStart();
    if (nFrom == pLoop->GetStart())
    {
        // No work-item is left in the loop.
        m_nNextInstruction.m_nPos = pLoop->GetEnd();
        if (bHasState)
        {
            states.pop_back();
        }
        return true;
    }
    m_nNextInstruction.m_nPos = pLoop->GetStart();
    if (bHasState)
    {
        ++states.back().nLoopIteration;
    }
    return true;
}

bool CShaderDebuggerShaderIL::PostStepAsm()
{
    const ProgramCounter current = m_nCurrentInstruction;
    if (current.m_nPos >= m_nEndOfShader)
    {
        return false;
    }
    m_nNextInstruction = current;
    const CShaderDebuggerInstructionIL& instruction = m_Instructions[current.m_nPos];
    const ILOpCode op = instruction.GetOpCode();
    auto count = m_ExecMaskHistory.find(current);
    const bool bNoneActive = count == m_ExecMaskHistory.end() || count->second == 0;
    const bool bCounted = instruction.IsFlowControlOp() && op != IL_OP_SWITCH && op != IL_OP_FUNC;
    if (IsUnconditionalLeave(op) || (bCounted && bNoneActive))
    {
        return GoToRejoinPoint(InnermostOpenConstruct(current.m_nPos), current.m_nPos);
    }
    return UpdateNextInst();
}

bool CShaderDebuggerShaderIL::UpdateNextInst()
{
    // The outline macro has no return of its own: after its last instruction the call returns.
    if (m_OutlineMacroLabel != 0 && m_nNextInstruction.m_nPos == m_OutlineMacroLast && !m_CallStack.empty())
    {
        return ReturnFromFunction();
    }
    const InstructionNumber nPos = m_nNextInstruction.m_nPos + 1;
    if (nPos >= m_nInstructionCount)
    {
        return false;
    }
    m_nNextInstruction.m_nPos = nPos;
    const CShaderDebuggerInstructionIL& next = m_Instructions[nPos];
    const ILOpCode op = next.GetOpCode();
    switch (op)
    {
    case IL_OP_CALL:
    {
        auto it = m_FunctionInstruction.find(next.GetToken(1));
        if (it == m_FunctionInstruction.end())
        {
            return false;
        }
        m_CallStack.push_front(m_nNextInstruction);
        m_nNextInstruction = ProgramCounter(it->second);
        return true;
    }
    case IL_OP_CALLNZ:
    case IL_OP_CALL_LOGICALZ:
    case IL_OP_CALL_LOGICALNZ:
        SD_CHECK_MSG(GetHost(), false, "Conditional calls are unsupported");
        return true;
    case IL_OP_ENDLOOP:
        if (!m_nNextInstruction.m_LoopStack.empty())
        {
            ++m_nNextInstruction.m_LoopStack.back().nLoopIteration;
            m_nNextInstruction.m_nPos = m_nNextInstruction.m_LoopStack.back().nLoopStart;
        }
        return true;
    case IL_OP_ENDFUNC:
        return ReturnFromFunction();
    case IL_OP_END:
    case IL_OP_ENDMAIN:
        return false;
    case IL_OP_WHILE:
    {
        auto it = m_FlowControl.find(nPos);
        const CIL_Loop* pLoop = it == m_FlowControl.end() ? nullptr : CIL_FCConstruct::AsLoop(it->second);
        if (pLoop != nullptr)
        {
            m_nNextInstruction.AddLoop(pLoop->GetStart(), pLoop->GetEnd());
        }
        return true;
    }
    case IL_OP_RET_LOGICALZ:
    case IL_OP_RET_LOGICALNZ:
        SD_CHECK_MSG(GetHost(), false, "Conditional returns are unsupported");
        return true;
    case IL_OP_MACROCALL:
    {
        const std::uint32_t nLabel = (next.GetOpToken() >> 16) & 0x3FFF;
        auto it = m_FunctionInstruction.find(nLabel);
        if (m_OutlineMacroLabel != 0 && nLabel == m_OutlineMacroLabel && it != m_FunctionInstruction.end())
        {
            m_CallStack.push_front(m_nNextInstruction);
            m_nNextInstruction = ProgramCounter(it->second);
        }
        return true;
    }
    default:
        if (ILShaderUtils::IsGlobalStore(op))
        {
            m_lastGlobalStore = m_nNextInstruction;
        }
        return true;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Back

bool CShaderDebuggerShaderIL::Back()
{
    BeginMove();
    return BackAsm();
}

bool CShaderDebuggerShaderIL::RunBack()
{
    BeginMove();
    return RunBackAsm();
}

bool CShaderDebuggerShaderIL::PostBack()
{
    return PostBackAsm();
}

bool CShaderDebuggerShaderIL::PostBackAsm()
{
    return !m_ExecutedStepHistory.empty();
}

bool CShaderDebuggerShaderIL::StepBackOnce()
{
    m_nNextInstruction = m_nCurrentInstruction;
    m_ExecutedStepHistory.pop();
    m_CallStackHistory.pop_back();
    m_nCurrentInstruction = m_ExecutedStepHistory.top();
    // The call stack is the one that held when that step was taken.
    m_CallStack = m_CallStackHistory.back();
    m_PendingNext.reset();
    return true;
}

void CShaderDebuggerShaderIL::WithdrawCapturesOfUndoneStep(std::set<std::string>& withdrawn)
{
    // Every capture that the undone step made goes, not only that of its destination register: the stop of
    // a continue captured every register written on the way there.
    const ProgramCounter& undone = m_nNextInstruction;
    CheckUndoneCapture();
    std::vector<std::string> emptied;
    for (const auto& [strName, pResult] : m_pDebugger->GetResults())
    {
        if (pResult == nullptr || pResult->GetLastStep() != undone)
        {
            continue;
        }
        if (pResult->PopLastStep() == g_PC_NULL)
        {
            emptied.push_back(strName);
            continue;
        }
        withdrawn.insert(strName);
    }
    for (const std::string& strName : emptied)
    {
        withdrawn.erase(strName);
        m_pDebugger->EraseResult(strName);
    }
    if (!emptied.empty())
    {
        m_pDebugger->FindLastResult(m_nCurrentInstruction);
    }
}

void CShaderDebuggerShaderIL::CheckUndoneCapture() const
{
    // A step that ran captured its destination register with the rest. A fast step or a continue's walk
    // captured nothing at the undone instruction, and then nothing is expected.
    const Register reg = GetDestRegister(m_nNextInstruction);
    if (reg.mask == 0 || !KeepRegister(reg) || reg.reg.type == RT_PrivateUAVAccess)
    {
        return;
    }
    const auto& results = m_pDebugger->GetResults();
    const bool bCapturedThere =
        std::any_of(results.begin(), results.end(),
                    [this](const auto& entry)
                    { return entry.second != nullptr && entry.second->GetLastStep() == m_nNextInstruction; });
    const CShaderDebuggerResult* pResult = m_pDebugger->FindResult(reg);
    if (bCapturedThere && pResult != nullptr)
    {
        SD_CHECK_MSG(GetHost(), pResult->GetLastStep().m_nPos == m_nNextInstruction.m_nPos,
                     "pResult->GetLastStep().m_nPos == m_nNextInstruction.m_nPos");
    }
}

bool CShaderDebuggerShaderIL::IsWholeDispatchActive(const ProgramCounter& pc) const
{
    const std::uint64_t nItems = std::uint64_t(m_pDebugger->GetBufferWidth()) *
                                 std::max(m_pDebugger->GetBufferHeight(), 1u) *
                                 std::max(m_pDebugger->GetBufferDepth(), 1u);
    auto count = m_ExecMaskHistory.find(pc);
    return count != m_ExecMaskHistory.end() && nItems != 0 && count->second >= nItems;
}

void CShaderDebuggerShaderIL::QueueReplay(const std::string& strName, std::deque<PatchPoint>& replay)
{
    CShaderDebuggerResult* pResult = m_pDebugger->FindResult(m_pDebugger->GetResults(), strName);
    auto captured = m_CapturedRegisters.find(strName);
    // A register that is not read again keeps the values it shows (an untracked one, a private-memory slot,
    // which several differently placed writes fill).
    if (pResult == nullptr || captured == m_CapturedRegisters.end() || !KeepRegister(captured->second))
    {
        return;
    }
    // The values merged under each capture's mask cannot be taken apart again: the remaining captures are
    // made anew, oldest first, from the newest one at which every work-item was active, which replaced all
    // values. Work-items inactive at the last of them then show what they had there, not the undone values.
    std::vector<CShaderDebuggerResult::ExecutedStep> steps;
    while (pResult->GetStepCount() != 0)
    {
        const ProgramCounter pc = pResult->GetLastStep();
        steps.push_back({pc, pResult->GetChangedMask()});
        if (IsWholeDispatchActive(pc))
        {
            break;
        }
        pResult->PopLastStep();
    }
    if (pResult->GetStepCount() == 0)
    {
        // No capture replaced every value: the first one made is made again on a result of its own.
        m_pDebugger->EraseResult(strName);
    }
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
    {
        Register reg = captured->second;
        reg.mask = step->mask;
        replay.emplace_back(step->programCounter, reg);
    }
}

bool CShaderDebuggerShaderIL::ReReadWithdrawn(const std::set<std::string>& withdrawn)
{
    std::deque<PatchPoint> replay;
    for (const std::string& strName : withdrawn)
    {
        QueueReplay(strName, replay);
    }
    if (replay.empty())
    {
        return true;
    }
    m_ExecuteList = std::move(replay);
    // The earlier stops are run again without entering the step history. A re-read that fails leaves the
    // register showing the undone capture: the caller must hear of a failure, not of the history's start.
    if (!m_pDebugger->DoExecute(false))
    {
        m_bLastMoveFailed = true;
        return false;
    }
    return true;
}

void CShaderDebuggerShaderIL::UndoStep(std::set<std::string>& withdrawn)
{
    StepBackOnce();
    WithdrawCapturesOfUndoneStep(withdrawn);
    if (GetDestRegister(m_nNextInstruction).mask == 0)
    {
        m_pDebugger->FindLastResult(m_nCurrentInstruction);
    }
}

bool CShaderDebuggerShaderIL::BackAsm()
{
    if (m_ExecutedStepHistory.size() < 2)
    {
        return false;
    }
    std::set<std::string> withdrawn;
    UndoStep(withdrawn);
    const bool bReRead = ReReadWithdrawn(withdrawn);
    return UpdateTargetInstruction(true) && bReRead;
}

bool CShaderDebuggerShaderIL::RunBackAsm()
{
    if (m_ExecutedStepHistory.size() < 2 || m_nCurrentInstruction.m_nPos == 0)
    {
        return false;
    }
    std::set<std::string> withdrawn;
    while (m_ExecutedStepHistory.size() >= 2 && m_nCurrentInstruction.m_nPos != 0)
    {
        UndoStep(withdrawn);
        if (m_pDebugger->HasBreakPointAtLineNumber(GetNextLine()))
        {
            break;
        }
    }
    const bool bReRead = ReReadWithdrawn(withdrawn) && PostBackAsm();
    return UpdateTargetInstruction(true) && bReRead;
}

} // namespace NEB_ShaderDebugger
