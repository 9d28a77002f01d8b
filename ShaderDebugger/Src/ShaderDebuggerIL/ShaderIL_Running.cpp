// Running to a breakpoint. The walk moves through the instruction flow without running anything where it
// can: plain instructions are walked, a flow-control block that no breakpoint, jump or called function
// makes interesting is passed whole, and a call whose functions hold no breakpoint is passed to its return.
// Only the other flow-control instructions are stepped for real, after the registers written on the way
// were captured where the walk stands; at the stop every register written since is captured in one stop.
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"

#include "ShaderUtils/IL/ILShaderUtils.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerUtilsIL.h"

namespace NEB_ShaderDebugger
{

bool CShaderDebuggerShaderIL::Run()
{
    BeginMove();
    return RunAsm();
}

bool CShaderDebuggerShaderIL::KeepRegister(const Register& reg) const
{
    return !m_pDebugger->GetEnableTrackingVariables() ||
           m_pDebugger->GetTrackingVariables().count(ShaderDebuggerUtilsIL::GetILRegisterName(reg, false)) !=
               0;
}

bool CShaderDebuggerShaderIL::HasBreakpointInFlowControlBlock(const CIL_FCConstruct* pConstruct,
                                                              InstructionNumber n) const
{
    if (pConstruct == nullptr)
    {
        return true;
    }
    if (const CIL_Loop* pLoop = CIL_FCConstruct::AsLoop(pConstruct))
    {
        SD_CHECK_MSG(GetHost(), n == pLoop->GetStart() || n == pLoop->GetEnd(), "Not at while or endloop");
        return m_pDebugger->HasBreakPointInInstructionRange(pLoop->GetStart(), pLoop->GetEnd());
    }
    if (const CIL_Switch* pSwitch = CIL_FCConstruct::AsSwitch(pConstruct))
    {
        if (n == pSwitch->GetStart())
        {
            return m_pDebugger->HasBreakPointInInstructionRange(n, pSwitch->GetEnd());
        }
        SD_CHECK_MSG(GetHost(), n == pSwitch->GetEnd(), "Not at switch or endswitch");
        return false;
    }
    const CIL_IfElseEndif* pIf = CIL_FCConstruct::AsIfElseEndif(pConstruct);
    if (pIf == nullptr)
    {
        SD_CHECK_MSG(GetHost(), false, "Bad flow control type");
        return true;
    }
    if (n == pIf->GetIf())
    {
        return m_pDebugger->HasBreakPointInInstructionRange(n, pIf->GetElse());
    }
    if (pIf->HasElse() && n == pIf->GetElse())
    {
        return m_pDebugger->HasBreakPointInInstructionRange(n, pIf->GetEndIf());
    }
    SD_CHECK_MSG(GetHost(), n == pIf->GetEndIf(), "Not at if, else or endif");
    return false;
}

bool CShaderDebuggerShaderIL::FunctionsHoldBreakpoint(const std::set<std::uint32_t>& functions) const
{
    LineNumberSet breakpoints;
    m_pDebugger->GetBreakPointsAsLineNumbers(&breakpoints);
    for (std::uint32_t nLabel : functions)
    {
        auto start = m_FunctionInstruction.find(nLabel);
        auto end = m_FunctionEnd.find(nLabel);
        if (start == m_FunctionInstruction.end() || end == m_FunctionEnd.end())
        {
            return true;
        }
        const LineNumber nFirst = GetLineOf(start->second);
        const LineNumber nLast = GetLineOf(end->second);
        auto it = breakpoints.lower_bound(nFirst);
        if (it != breakpoints.end() && *it <= nLast)
        {
            return true;
        }
    }
    return false;
}

bool CShaderDebuggerShaderIL::MustStepBlock(const CIL_FCConstruct* pConstruct, InstructionNumber n) const
{
    if (pConstruct == nullptr || m_LeftByJump.count(pConstruct) != 0 ||
        HasBreakpointInFlowControlBlock(pConstruct, n))
    {
        return true;
    }
    auto callees = m_ConstructCallees.find(pConstruct);
    return callees != m_ConstructCallees.end() && FunctionsHoldBreakpoint(callees->second);
}

void CShaderDebuggerShaderIL::AddFunctionRegisters(const std::set<std::uint32_t>& functions,
                                                   RegPCMap& written)
{
    for (std::uint32_t nLabel : functions)
    {
        auto regs = m_FunctionRegisters.find(nLabel);
        if (regs == m_FunctionRegisters.end())
        {
            continue;
        }
        for (const Register& reg : regs->second)
        {
            written[reg] = m_nCurrentInstruction;
        }
    }
}

bool CShaderDebuggerShaderIL::PassBlock(const CIL_FCConstruct* pConstruct, InstructionNumber n,
                                        RegPCMap& written)
{
    std::vector<Register> regs;
    InstructionNumber nLast = n;
    if (const CIL_Loop* pLoop = CIL_FCConstruct::AsLoop(pConstruct))
    {
        nLast = pLoop->GetEnd();
        if (n == pLoop->GetStart())
        {
            regs = pLoop->GetRegisters();
            // The walk entered the loop on its whileloop; passing it leaves the loop.
            std::vector<LoopState>& states = m_nNextInstruction.m_LoopStack;
            if (!states.empty() && states.back().nLoopStart == pLoop->GetStart())
            {
                states.pop_back();
            }
        }
    }
    else if (const CIL_Switch* pSwitch = CIL_FCConstruct::AsSwitch(pConstruct))
    {
        nLast = pSwitch->GetEnd();
        if (n == pSwitch->GetStart())
        {
            regs = pSwitch->GetRegisters();
        }
    }
    else
    {
        const CIL_IfElseEndif* pIf = CIL_FCConstruct::AsIfElseEndif(pConstruct);
        nLast = pIf->GetEndIf();
        if (n == pIf->GetIf())
        {
            regs = pIf->GetRegistersInIf();
            if (pIf->HasElse() && HasBreakpointInFlowControlBlock(pIf, pIf->GetElse()))
            {
                // The else part holds a breakpoint: the walk goes on into it from the if part's end, where
                // only the if part's work-items are active; what was written before the if is read here.
                if (!RetrieveRegisters(written, false))
                {
                    m_bLastMoveFailed = true;
                    return false;
                }
                written.clear();
                nLast = pIf->GetElse() - 1;
            }
            else
            {
                const std::vector<Register> elseRegs = pIf->GetRegistersInElse();
                regs.insert(regs.end(), elseRegs.begin(), elseRegs.end());
            }
        }
        else if (pIf->HasElse() && n == pIf->GetElse())
        {
            regs = pIf->GetRegistersInElse();
        }
    }
    m_nNextInstruction.m_nPos = nLast;
    m_nCurrentInstruction = m_nNextInstruction;
    PushHistory(m_nCurrentInstruction);
    for (const Register& reg : regs)
    {
        written[reg] = m_nCurrentInstruction;
    }
    auto callees = m_ConstructCallees.find(pConstruct);
    if (callees != m_ConstructCallees.end())
    {
        AddFunctionRegisters(callees->second, written);
    }
    if (pConstruct->GetGlobalStoreFlag())
    {
        m_lastGlobalStore = m_nCurrentInstruction;
    }
    return UpdateNextInst();
}

bool CShaderDebuggerShaderIL::PassCall(RegPCMap& written)
{
    // The walk stands on a function's first instruction with the call on the call stack.
    const std::uint32_t nLabel = m_Instructions[m_nNextInstruction.m_nPos].GetToken(1);
    std::set<std::uint32_t> functions{nLabel};
    auto callees = m_FunctionCallees.find(nLabel);
    if (callees != m_FunctionCallees.end())
    {
        functions.insert(callees->second.begin(), callees->second.end());
    }
    m_nNextInstruction = m_CallStack.front();
    m_CallStack.pop_front();
    m_nCurrentInstruction = m_nNextInstruction;
    PushHistory(m_nCurrentInstruction);
    AddFunctionRegisters(functions, written);
    m_lastGlobalStore = m_nCurrentInstruction;
    return UpdateNextInst();
}

bool CShaderDebuggerShaderIL::RetrieveRegisters(const RegPCMap& written, bool bGetExecMask)
{
    PatchPoint patchPoint(m_nCurrentInstruction);
    for (const auto& entry : written)
    {
        if (KeepRegister(entry.first))
        {
            patchPoint.m_registers.push_back(entry.first);
        }
        else
        {
            m_StaleRegisters.insert(entry.first);
        }
    }
    if (bGetExecMask && patchPoint.m_registers.empty())
    {
        patchPoint.m_registers.push_back(g_Reg_NULL);
    }
    if (patchPoint.m_registers.empty())
    {
        return true;
    }
    m_ExecuteList.clear();
    m_ExecuteList.push_back(patchPoint);
    const bool bOk = m_pDebugger->DoExecute(false);
    m_ExecuteList.clear();
    return bOk;
}

namespace
{
bool IsIfOp(ILOpCode op)
{
    return op == IL_OP_IFC || op == IL_OP_IFNZ || op == IL_OP_IF_LOGICALZ || op == IL_OP_IF_LOGICALNZ;
}
} // namespace

bool CShaderDebuggerShaderIL::FindPathIntoBlocks(std::vector<ProgramCounter>& path) const
{
    // From the next instruction through ifs, whileloops and plain instructions only, up to the first line
    // with a breakpoint: every block on the way holds it.
    ProgramCounter pc = m_nNextInstruction;
    std::size_t nOpeners = 0;
    for (InstructionNumber n = pc.m_nPos;;)
    {
        path.push_back(pc);
        const ILOpCode opWalked = m_Instructions[n].GetOpCode();
        nOpeners += IsIfOp(opWalked) || opWalked == IL_OP_WHILE ? 1u : 0u;
        if (++n >= m_nEndOfShader)
        {
            return false;
        }
        const CShaderDebuggerInstructionIL& instruction = m_Instructions[n];
        const ILOpCode op = instruction.GetOpCode();
        const bool bOpener = IsIfOp(op) || op == IL_OP_WHILE;
        if (instruction.IsFlowControlOp() && !bOpener)
        {
            return false;
        }
        pc.m_nPos = n;
        if (op == IL_OP_WHILE)
        {
            auto it = m_FlowControl.find(n);
            const CIL_Loop* pLoop = it == m_FlowControl.end() ? nullptr : CIL_FCConstruct::AsLoop(it->second);
            if (pLoop == nullptr)
            {
                return false;
            }
            pc.AddLoop(pLoop->GetStart(), pLoop->GetEnd());
        }
        if (m_pDebugger->HasBreakPointAtLineNumber(GetLineOf(n)))
        {
            // Entering blocks one run at a time costs as much for one block.
            return nOpeners >= 2;
        }
    }
}

bool CShaderDebuggerShaderIL::RunIntoBlocks(RegPCMap& written, bool& bEntered, bool& bProbeIsLastCapture)
{
    bEntered = false;
    std::vector<ProgramCounter> path;
    if (!FindPathIntoBlocks(path))
    {
        return true;
    }
    // Whether any work-item reaches the end of the path in this pass: then each block on it was entered, and
    // the walk would have gone the same way stepping each one.
    const ProgramCounter last = path.back();
    m_ExecuteList.assign(1, PatchPoint(last, g_Reg_NULL));
    const bool bProbed = m_pDebugger->DoExecute(false);
    m_ExecuteList.clear();
    if (!bProbed)
    {
        m_bLastMoveFailed = true;
        return false;
    }
    auto count = m_ExecMaskHistory.find(last);
    if (count == m_ExecMaskHistory.end() || count->second == 0)
    {
        // Nobody got there: the probe is no stop of the session.
        m_pDebugger->WithdrawCapturesAt(last);
        return true;
    }
    bProbeIsLastCapture = true;
    for (const ProgramCounter& pc : path)
    {
        const CShaderDebuggerInstructionIL& instruction = m_Instructions[pc.m_nPos];
        if (instruction.IsFlowControlOp() && !written.empty())
        {
            bProbeIsLastCapture = false;
            // As stepping would: what was written before a block is read where the walk stands, for every
            // work-item that is still there, also those that do not enter it.
            if (!RetrieveRegisters(written, false))
            {
                m_bLastMoveFailed = true;
                return false;
            }
            written.clear();
        }
        m_nCurrentInstruction = pc;
        PushHistory(pc);
        if (instruction.IsFlowControlOp())
        {
            continue;
        }
        if (ILShaderUtils::IsGlobalStore(instruction.GetOpCode()))
        {
            m_lastGlobalStore = pc;
        }
        const Register dest = GetCurrentRegister();
        if (dest != g_Reg_NULL)
        {
            written[dest] = pc;
        }
    }
    bEntered = true;
    return PostStepAsm();
}

bool CShaderDebuggerShaderIL::RunIntoBlocksOrStep(RegPCMap& written, bool& bNext, bool& bEnterBlocksAtOnce,
                                                  bool& bProbeIsLastCapture)
{
    bool bEntered = false;
    const bool bOk = RunIntoBlocks(written, bEntered, bProbeIsLastCapture);
    if (!bOk && m_bLastMoveFailed)
    {
        return false;
    }
    if (!bEntered)
    {
        bEnterBlocksAtOnce = false;
        return false;
    }
    bNext = bOk;
    return true;
}

bool CShaderDebuggerShaderIL::RunAsm()
{
    // The entry call at position 0 is a next instruction like any other: after the kernel function returns,
    // running on executes it, and with it the whole kernel.
    if (m_nNextInstruction == m_nCurrentInstruction || m_nNextInstruction.m_nPos >= m_nEndOfShader)
    {
        return false;
    }
    RegPCMap written;
    bool bNext = true;
    bool bLastMoveWasStep = false;
    // Until it once finds the breakpoint unreached, the walk enters nested blocks that hold it in one run.
    bool bEnterBlocksAtOnce = true;
    bool bProbeIsLastCapture = false;
    do
    {
        const InstructionNumber nPos = m_nNextInstruction.m_nPos;
        const CShaderDebuggerInstructionIL& instruction = m_Instructions[nPos];
        const ILOpCode op = instruction.GetOpCode();
        bLastMoveWasStep = false;
        if (instruction.IsFlowControlOp())
        {
            auto it = m_FlowControl.find(nPos);
            const CIL_FCConstruct* pConstruct = it == m_FlowControl.end() ? nullptr : it->second;
            const bool bEnteredByCall = op == IL_OP_FUNC && !m_CallStack.empty() &&
                                        m_Instructions[m_CallStack.front().m_nPos].GetOpCode() == IL_OP_CALL;
            std::set<std::uint32_t> called;
            if (bEnteredByCall)
            {
                called.insert(instruction.GetToken(1));
                auto callees = m_FunctionCallees.find(instruction.GetToken(1));
                if (callees != m_FunctionCallees.end())
                {
                    called.insert(callees->second.begin(), callees->second.end());
                }
            }
            if (ILShaderUtils::IsFlowControlBlockOp(op) && !MustStepBlock(pConstruct, nPos))
            {
                bNext = PassBlock(pConstruct, nPos, written);
            }
            else if (bEnteredByCall && !FunctionsHoldBreakpoint(called))
            {
                bNext = PassCall(written);
            }
            else if (bEnterBlocksAtOnce && (IsIfOp(op) || op == IL_OP_WHILE) &&
                     RunIntoBlocksOrStep(written, bNext, bEnterBlocksAtOnce, bProbeIsLastCapture))
            {
                // The probe shows the stop's mask unless registers were read after it.
                bLastMoveWasStep = bProbeIsLastCapture;
            }
            else
            {
                if (m_bLastMoveFailed)
                {
                    return false;
                }
                // The registers written so far are captured where the walk stands, for every work-item.
                if (!RetrieveRegisters(written, false))
                {
                    m_bLastMoveFailed = true;
                    return false;
                }
                written.clear();
                if (!StepAsm())
                {
                    return false;
                }
                if (!m_pDebugger->DoExecute(true))
                {
                    m_bLastMoveFailed = true;
                    return false;
                }
                bNext = PostStepAsm();
                bLastMoveWasStep = true;
            }
        }
        else
        {
            m_nCurrentInstruction = m_nNextInstruction;
            if (ILShaderUtils::IsGlobalStore(op))
            {
                m_lastGlobalStore = m_nCurrentInstruction;
            }
            const Register dest = GetCurrentRegister();
            if (dest != g_Reg_NULL)
            {
                written[dest] = m_nCurrentInstruction;
            }
            PushHistory(m_nCurrentInstruction);
            bNext = UpdateNextInst();
        }
    } while (bNext && !m_pDebugger->HasBreakPointAtLineNumber(GetNextLine()) &&
             m_nNextInstruction.m_nPos < m_nEndOfShader);

    // The stop: every register written since the last capture, and the current one's, in one stop point.
    m_PendingNext = bNext;
    m_ExecuteList.clear();
    if (bLastMoveWasStep && written.empty())
    {
        return true;
    }
    const Register dest = GetCurrentRegister();
    if (dest != g_Reg_NULL)
    {
        written[dest] = m_nCurrentInstruction;
    }
    PatchPoint patchPoint(m_nCurrentInstruction);
    for (const auto& entry : written)
    {
        if (KeepRegister(entry.first))
        {
            patchPoint.m_registers.push_back(entry.first);
        }
        else
        {
            m_StaleRegisters.insert(entry.first);
        }
    }
    if (patchPoint.m_registers.empty())
    {
        patchPoint.m_registers.push_back(g_Reg_NULL);
    }
    m_ExecuteList.push_back(patchPoint);
    return true;
}

} // namespace NEB_ShaderDebugger
