// Moving through a Direct3D 10/11 shader in assembly mode. A step only chooses the next stop; which blocks
// and loop passes are entered is decided from how many items were active right after each flow-control
// instruction ran. A stop on a loop head is the top of one pass: when no item is active there, the loop is
// left.
#include "ShaderDebuggerShaderDXX.h"

#include "DX10OpCodeTable.h"
#include "DXXOpcodes.h"
#include "DXXRegisterEncoding.h"
#include "ShaderDebuggerDXX.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerResult.h"

#include <algorithm>

namespace NEB_ShaderDebugger
{

namespace
{

// A run passes at most this many stops: a host whose masks never let a loop end cannot hang the caller.
constexpr std::uint32_t g_nRunStopLimit = 1u << 16;

void PopLoop(ProgramCounter& pc)
{
    if (!pc.m_LoopStack.empty())
    {
        pc.m_LoopStack.pop_back();
    }
}

} // namespace

bool CShaderDebuggerShaderDXX::Step()
{
    return GetMode() == DM_Source ? StepHLSL() : StepAsm();
}

bool CShaderDebuggerShaderDXX::StepAsm()
{
    if (m_Instructions.empty() || m_nNextInstruction == m_nCurrentInstruction ||
        m_nNextInstruction.m_nPos + 1 >= m_Instructions.size())
    {
        return false;
    }
    m_nCurrentInstruction = m_nNextInstruction;
    UpdateTargetInstruction(true);
    return true;
}

std::uint64_t CShaderDebuggerShaderDXX::ActiveCountAt(std::uint32_t nPos, const ProgramCounter& loops,
                                                      bool& bKnown) const
{
    ProgramCounter pc(nPos);
    pc.m_LoopStack = loops.m_LoopStack;
    const auto it = m_ExecMaskHistory.find(pc);
    bKnown = it != m_ExecMaskHistory.end();
    return bKnown ? it->second : 0;
}

bool CShaderDebuggerShaderDXX::LeaveBlockAfterExit(std::uint32_t c)
{
    const bool bBreak =
        m_Instructions[c].GetOpCode() == DXXOp::Break || m_Instructions[c].GetOpCode() == DXXOp::BreakC;
    for (const CDXX_FCConstruct* p = m_FlowControl[c]; p != nullptr; p = p->GetParent())
    {
        if (p->GetType() == DXX_FC_Loop)
        {
            const CDXX_Loop* pLoop = const_cast<CDXX_FCConstruct*>(p)->AsLoop();
            if (bBreak)
            {
                // Every item left the loop.
                m_nNextInstruction.m_nPos = pLoop->GetEnd() + 1;
                PopLoop(m_nNextInstruction);
            }
            else
            {
                // Every item went on with the next pass: the loop's end begins it, as when items reach it.
                m_nNextInstruction.m_nPos = pLoop->GetEnd();
                EnterOrRepeatLoops();
            }
            return true;
        }
        const CDXX_IfElseEndif* pIf = const_cast<CDXX_FCConstruct*>(p)->AsIfElseEndif();
        if (pIf == nullptr)
        {
            return false;
        }
        bool bKnownBefore = false;
        bool bKnownAt = false;
        const std::uint64_t nBefore =
            pIf->GetIf() > 0 ? ActiveCountAt(pIf->GetIf() - 1, m_nCurrentInstruction, bKnownBefore) : 0;
        const std::uint64_t nAt = ActiveCountAt(pIf->GetIf(), m_nCurrentInstruction, bKnownAt);
        if (!bKnownBefore || !bKnownAt || nBefore != nAt)
        {
            // Some items did not take this branch: go on with the other one, or after the block.
            const bool bInElse = pIf->GetElse() != g_INVALID_LINE_NUMBER && c > pIf->GetElse();
            m_nNextInstruction.m_nPos = bInElse ? pIf->GetEndIf() : pIf->GetElseOrEndIf();
            return true;
        }
    }
    return false;
}

void CShaderDebuggerShaderDXX::EnterOrRepeatLoops()
{
    // The end of a pass goes back to the loop's head with the next pass; a head reached from before the loop
    // enters it with pass 0.
    while (m_nNextInstruction.m_nPos < m_Instructions.size() &&
           m_Instructions[m_nNextInstruction.m_nPos].GetOpCode() == DXXOp::EndLoop)
    {
        const CDXX_Loop* pLoop = GetLoopAt(m_nNextInstruction.m_nPos);
        if (pLoop == nullptr || m_nNextInstruction.m_LoopStack.empty())
        {
            ++m_nNextInstruction.m_nPos;
            continue;
        }
        ++m_nNextInstruction.m_LoopStack.back().nLoopIteration;
        m_nNextInstruction.m_nPos = pLoop->GetStart();
        return;
    }
    if (m_nNextInstruction.m_nPos < m_Instructions.size() &&
        m_Instructions[m_nNextInstruction.m_nPos].GetOpCode() == DXXOp::Loop)
    {
        const CDXX_Loop* pLoop = GetLoopAt(m_nNextInstruction.m_nPos);
        SD_CHECK_MSG(GetHost(), pLoop != nullptr, "pLoop != NULL");
        SD_CHECK_MSG(GetHost(), pLoop == nullptr || pLoop->GetStart() == m_nNextInstruction.m_nPos,
                     "pLoop->GetStart() == m_nNextInstruction.m_nPos");
        const bool bRepeat = !m_nNextInstruction.m_LoopStack.empty() &&
                             m_nNextInstruction.m_LoopStack.back().nLoopStart == m_nNextInstruction.m_nPos;
        if (pLoop != nullptr && !bRepeat)
        {
            m_nNextInstruction.AddLoop(pLoop->GetStart(), pLoop->GetEnd());
        }
    }
}

void CShaderDebuggerShaderDXX::SequentialSuccessor(std::uint32_t c)
{
    m_nNextInstruction.m_nPos = c + 1;
    EnterOrRepeatLoops();
}

bool CShaderDebuggerShaderDXX::PostStep()
{
    return GetMode() == DM_Source ? PostStepHLSL() : PostStepAsm();
}

bool CShaderDebuggerShaderDXX::PostStepAsm()
{
    const std::uint32_t c = m_nCurrentInstruction.m_nPos;
    if (c + 1 >= m_Instructions.size())
    {
        return false;
    }
    m_nNextInstruction = m_nCurrentInstruction;
    const std::uint64_t nActive = GetActiveCount(m_nCurrentInstruction);
    const std::uint32_t opcode = m_Instructions[c].GetOpCode();
    if (nActive == 0)
    {
        const CDXX_FCConstruct* pConstruct = m_FlowControl[c];
        switch (opcode)
        {
        case DXXOp::If:
            m_nNextInstruction.m_nPos =
                const_cast<CDXX_FCConstruct*>(pConstruct)->AsIfElseEndif()->GetElseOrEndIf();
            return true;
        case DXXOp::Else:
            m_nNextInstruction.m_nPos =
                const_cast<CDXX_FCConstruct*>(pConstruct)->AsIfElseEndif()->GetEndIf();
            return true;
        case DXXOp::Loop:
            // No item began this pass: the loop is over.
            m_nNextInstruction.m_nPos = const_cast<CDXX_FCConstruct*>(pConstruct)->AsLoop()->GetEnd() + 1;
            PopLoop(m_nNextInstruction);
            EnterOrRepeatLoops();
            return true;
        case DXXOp::Break:
        case DXXOp::BreakC:
        case DXXOp::Continue:
        case DXXOp::ContinueC:
            if (LeaveBlockAfterExit(c))
            {
                EnterOrRepeatLoops();
                return true;
            }
            break;
        case DXXOp::Ret:
            // Every item returned: go on after the block, where other items may still run.
            if (pConstruct != nullptr && pConstruct->GetType() == DXX_FC_IfElseEndif)
            {
                const CDXX_IfElseEndif* pIf = const_cast<CDXX_FCConstruct*>(pConstruct)->AsIfElseEndif();
                const bool bInElse = pIf->GetElse() != g_INVALID_LINE_NUMBER && c > pIf->GetElse();
                m_nNextInstruction.m_nPos = bInElse ? pIf->GetEndIf() : pIf->GetElseOrEndIf();
                return true;
            }
            break;
        default:
            break;
        }
    }
    SequentialSuccessor(c);
    return true;
}

bool CShaderDebuggerShaderDXX::Back()
{
    return GetMode() == DM_Source ? BackHLSL() : BackAsm();
}

bool CShaderDebuggerShaderDXX::BackAsm()
{
    if (m_ExecutedStepHistory.size() < 2)
    {
        return false;
    }
    m_nNextInstruction = m_nCurrentInstruction;
    const ProgramCounter undone = m_ExecutedStepHistory.top();
    m_ExecutedStepHistory.pop();
    m_nCurrentInstruction = m_ExecutedStepHistory.top();
    // The registers the undone instruction wrote show again what they showed before it; a write before it
    // that a run passed without capturing is captured again, before the current stop.
    m_ExecuteList.clear();
    for (const Register& reg : {GetDestRegister(undone), GetDestRegister2(undone)})
    {
        const ProgramCounter earlier =
            reg.mask != 0 ? m_pDXXDebugger->UndoResultStep(reg, undone) : g_PC_NULL;
        if (earlier != g_PC_NULL && earlier != m_nCurrentInstruction)
        {
            m_ExecuteList.push_back(earlier);
        }
    }
    UpdateTargetInstruction(false);
    m_pDXXDebugger->FindLastResult(m_nCurrentInstruction);
    return true;
}

bool CShaderDebuggerShaderDXX::PostBack()
{
    return GetMode() == DM_Source ? PostBackHLSL() : PostBackAsm();
}

bool CShaderDebuggerShaderDXX::PostBackAsm()
{
    return !m_ExecutedStepHistory.empty();
}

bool CShaderDebuggerShaderDXX::Run()
{
    return GetMode() == DM_Source ? RunHLSL() : RunAsm();
}

void CShaderDebuggerShaderDXX::BeginRunSegment(RunSegment& segment) const
{
    segment.current = m_nCurrentInstruction;
    segment.next = m_nNextInstruction;
    segment.nHistory = m_ExecutedStepHistory.size();
    segment.writes.clear();
    segment.pending.clear();
    segment.bCurrentRan = true;
}

bool CShaderDebuggerShaderDXX::CaptureRunWrites(RunSegment& segment)
{
    // Each register at its last write, then the current stop, so that the last result touched is its own.
    m_ExecuteList.clear();
    bool bCurrentPending = false;
    for (const auto& [strName, pc] : segment.pending)
    {
        if (pc == m_nCurrentInstruction)
        {
            bCurrentPending = true;
        }
        else if (std::find(m_ExecuteList.begin(), m_ExecuteList.end(), pc) == m_ExecuteList.end())
        {
            // A stop with two destinations is the last write of both: one run captures the two.
            m_ExecuteList.push_back(pc);
        }
    }
    if (bCurrentPending || !segment.bCurrentRan)
    {
        // Also a stop without a register of its own: the choice of the branch after it needs its count.
        m_ExecuteList.push_back(m_nCurrentInstruction);
    }
    const bool bOk = m_ExecuteList.empty() || m_pDXXDebugger->DoExecute(false);
    m_ExecuteList.clear();
    if (!bOk)
    {
        // No value of the segment is shown: its records are undone and the run stands where it last ran a
        // stop, showing what it showed there.
        for (auto it = segment.writes.rbegin(); it != segment.writes.rend(); ++it)
        {
            m_pDXXDebugger->UndoResultStep(it->first, it->second);
        }
        while (m_ExecutedStepHistory.size() > segment.nHistory)
        {
            m_ExecutedStepHistory.pop();
        }
        m_nCurrentInstruction = segment.current;
        m_nNextInstruction = segment.next;
    }
    BeginRunSegment(segment);
    return bOk;
}

bool CShaderDebuggerShaderDXX::RecordStraightStop(RunSegment& segment, const ProgramCounter& next)
{
    const Register regs[] = {GetDestRegister(next), GetDestRegister2(next)};
    // A stop with two destinations captures both whenever it runs. Before one of its registers is
    // written again, its writes are captured, so that no run shows the other register's earlier value
    // in place of the later write, nor adds that earlier write to its steps again.
    const bool bOverwritesTwoDestStop = std::any_of(
        std::begin(regs), std::end(regs),
        [&](const Register& reg)
        {
            const auto it = segment.pending.find(GetDXXRegisterName(reg.reg));
            return reg.mask != 0 && it != segment.pending.end() && GetDestRegister2(it->second).mask != 0;
        });
    if (bOverwritesTwoDestStop && !CaptureRunWrites(segment))
    {
        return false;
    }
    m_nCurrentInstruction = next;
    for (const Register& reg : regs)
    {
        // Two destinations in one register are one step of it.
        const bool bSecondOfSame = &reg == &regs[1] && regs[0].mask != 0 && regs[0].reg == reg.reg;
        if (reg.mask != 0 && !bSecondOfSame && m_pDXXDebugger->RecordUncapturedStep(reg, next))
        {
            segment.pending[GetDXXRegisterName(reg.reg)] = next;
            segment.writes.emplace_back(reg, next);
        }
    }
    if (m_ExecutedStepHistory.empty() || m_ExecutedStepHistory.top() != next)
    {
        m_ExecutedStepHistory.push(next);
    }
    SequentialSuccessor(next.m_nPos);
    segment.bCurrentRan = false;
    return true;
}

bool CShaderDebuggerShaderDXX::RunAsm()
{
    if (m_Instructions.empty() || m_nNextInstruction == m_nCurrentInstruction ||
        m_nNextInstruction.m_nPos + 1 >= m_Instructions.size())
    {
        return false;
    }
    // Straight-line stops are only recorded, and each register they write (both, for a stop with two
    // destinations) is captured once, at its last write before the next flow-control instruction or the end
    // of the run; flow control runs on its own, its post-step choosing the branch. Going back over a write
    // that was not captured captures the write before it again. The run ends with a breakpoint's line as the
    // next line, or at the last stop; the stop at the next position runs first, so a run begun before a
    // breakpoint goes past it.
    const bool bRecord = GetMode() == DM_Asm;
    RunSegment segment;
    BeginRunSegment(segment);
    bool bOk = true;
    for (std::uint32_t nStops = 0; bOk; ++nStops)
    {
        const ProgramCounter next = m_nNextInstruction;
        const bool bStraight = bRecord && !IsDX10FlowControlOpCode(m_Instructions[next.m_nPos].GetOpCode());
        if (nStops == g_nRunStopLimit)
        {
            bOk = false;
        }
        else if (bStraight)
        {
            if (!RecordStraightStop(segment, next))
            {
                bOk = false;
                break;
            }
        }
        else
        {
            bOk = CaptureRunWrites(segment) && StepAsm() && m_pDXXDebugger->Execute() && PostStepAsm();
            BeginRunSegment(segment);
        }
        if (m_pDXXDebugger->HasBreakPointAtLineNumber(GetNextLine()) ||
            m_nNextInstruction == m_nCurrentInstruction ||
            m_nNextInstruction.m_nPos + 1 >= m_Instructions.size())
        {
            break;
        }
    }
    // Where the run stopped has been captured: the debugger's own run has nothing left to run.
    return CaptureRunWrites(segment) && bOk;
}

bool CShaderDebuggerShaderDXX::RunBack()
{
    return GetMode() == DM_Source ? RunBackHLSL() : RunBackAsm();
}

bool CShaderDebuggerShaderDXX::RunBackAsm()
{
    if (!BackAsm())
    {
        return false;
    }
    // The run back ends when the line it just stepped back over has a breakpoint.
    while (!m_pDXXDebugger->HasBreakPointAtLineNumber(GetNextLine()) && m_ExecutedStepHistory.size() >= 2)
    {
        if (!m_pDXXDebugger->DoExecute(false) || !BackAsm())
        {
            return false;
        }
    }
    return true;
}

} // namespace NEB_ShaderDebugger
