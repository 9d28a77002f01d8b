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
    m_bLastMoveFailed = false;
    return StepAsm();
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
    const bool bFast = m_bHasBeenExecuted && !instruction.IsFlowControlOp() && !bWatched &&
                       m_GlobalWrites.count(m_nCurrentInstruction.m_nPos) == 0;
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
    m_bLastMoveFailed = false;
    return BackAsm();
}

bool CShaderDebuggerShaderIL::RunBack()
{
    m_bLastMoveFailed = false;
    return RunBackAsm();
}

bool CShaderDebuggerShaderIL::PostBack()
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

bool CShaderDebuggerShaderIL::WithdrawStep(const Register& reg, std::map<Register, ProgramCounter>& withdrawn)
{
    CShaderDebuggerResult* pResult = m_pDebugger->FindResult(reg);
    if (pResult == nullptr)
    {
        return true;
    }
    // Only a capture that the undone step made is withdrawn.
    if (pResult->GetLastStep() != m_nNextInstruction)
    {
        return true;
    }
    const ProgramCounter earlier = pResult->PopLastStep();
    Register key = reg;
    key.mask = 0;
    if (earlier == g_PC_NULL)
    {
        withdrawn.erase(key);
        m_pDebugger->EraseResult(reg);
        m_pDebugger->FindLastResult(m_nCurrentInstruction);
        return true;
    }
    // Where the register's newest remaining capture was taken; a later withdrawal of the same register
    // moves it further back.
    withdrawn[key] = earlier;
    return true;
}

bool CShaderDebuggerShaderIL::ReReadWithdrawn(const std::map<Register, ProgramCounter>& withdrawn)
{
    if (withdrawn.empty())
    {
        return true;
    }
    m_ExecuteList.clear();
    for (const auto& entry : withdrawn)
    {
        m_ExecuteList.emplace_back(entry.second, entry.first);
    }
    // The earlier stops are run again without entering the step history. A re-read that fails leaves the
    // register showing the undone capture: the caller must hear of a failure, not of the history's start.
    if (!m_pDebugger->DoExecute(false))
    {
        m_bLastMoveFailed = true;
        return false;
    }
    return true;
}

bool CShaderDebuggerShaderIL::BackAsm()
{
    if (m_ExecutedStepHistory.size() < 2)
    {
        return false;
    }
    StepBackOnce();
    std::map<Register, ProgramCounter> withdrawn;
    const Register undone = GetDestRegister(m_nNextInstruction);
    if (undone != g_Reg_NULL)
    {
        WithdrawStep(undone, withdrawn);
    }
    else
    {
        m_pDebugger->FindLastResult(m_nCurrentInstruction);
    }
    const bool bReRead = ReReadWithdrawn(withdrawn);
    return UpdateTargetInstruction(true) && bReRead;
}

bool CShaderDebuggerShaderIL::RunBackAsm()
{
    if (m_ExecutedStepHistory.size() < 2 || m_nCurrentInstruction.m_nPos == 0)
    {
        return false;
    }
    std::map<Register, ProgramCounter> withdrawn;
    while (m_ExecutedStepHistory.size() >= 2 && m_nCurrentInstruction.m_nPos != 0)
    {
        StepBackOnce();
        const Register undone = GetDestRegister(m_nNextInstruction);
        if (undone != g_Reg_NULL)
        {
            WithdrawStep(undone, withdrawn);
        }
        else
        {
            m_pDebugger->FindLastResult(m_nCurrentInstruction);
        }
        if (m_pDebugger->HasBreakPointAtLineNumber(GetNextLine()))
        {
            break;
        }
    }
    const bool bReRead = ReReadWithdrawn(withdrawn);
    return UpdateTargetInstruction(true) && bReRead;
}

} // namespace NEB_ShaderDebugger
