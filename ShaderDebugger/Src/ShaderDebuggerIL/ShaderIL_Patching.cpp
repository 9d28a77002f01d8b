// Patched-kernel generation: the kernel's own IL up to the stop point, with every enclosing loop cut after
// the stop point's iteration, the capture at the stop point, the rest of every open loop and switch, the
// stores of the results, and the later functions.
//
// Loop counters. Before a whileloop that encloses the stop point its counter is loaded with the iteration
// limit when every enclosing loop stands at its target iteration (its counter is 0), else with all ones, so
// that inner loops run freely in earlier outer passes. At the top of each pass the loop is left when the
// counter is 0 and the counter is decremented: it is 0 exactly in the target pass. The capture runs only when
// every enclosing counter is 0, so a work-item is active exactly when it reaches the stop point there.
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"
#include "ShaderIL_Roles.h"

#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerUtilsIL.h"

#include <algorithm>

namespace NEB_ShaderDebugger
{

namespace
{
using namespace ILRoles;

bool IsOneOf(ILOpCode op, std::initializer_list<ILOpCode> ops)
{
    return std::find(ops.begin(), ops.end(), op) != ops.end();
}

bool IsIf(ILOpCode op)
{
    return IsOneOf(op, {IL_OP_IFC, IL_OP_IFNZ, IL_OP_IF_LOGICALZ, IL_OP_IF_LOGICALNZ});
}

bool IsReturn(ILOpCode op)
{
    return IsOneOf(op, {IL_OP_RET, IL_OP_RET_DYN, IL_OP_RET_LOGICALZ, IL_OP_RET_LOGICALNZ});
}
} // namespace

struct CShaderDebuggerShaderIL::PatchWalk
{
    CInputTokenStream<IL>& src;
    COutputTokenStream<IL>& dest;
    const ProgramCounter& target;

    PatchWalk(CInputTokenStream<IL>& s, COutputTokenStream<IL>& d, const ProgramCounter& t)
        : src(s), dest(d), target(t)
    {
    }

    InstructionNumber n = 0;
    std::vector<InstructionNumber> stack; // open if, else, while and switch instructions, innermost last
    bool bInOutlineMacro = false;
    bool bOutlineMacroEncountered = false;
    std::string strKernelName;
};

bool CShaderDebuggerShaderIL::PatchILTokens(const ProgramCounter& target,
                                            const std::vector<Register>& vTargetRegs,
                                            std::vector<IL>& vTokens)
{
    if (m_KernelTokens.empty())
    {
        return false;
    }
    CInputTokenStream<IL> src(m_pDebugger, m_KernelTokens.data(), m_KernelTokens.size());
    COutputTokenStream<IL> dest(m_pDebugger, m_KernelTokens.size() * 2);
    if (!PatchIL(src, dest, target, vTargetRegs))
    {
        return false;
    }
    vTokens.assign(dest.GetStream(), dest.GetStream() + dest.GetTokensWritten());
    return true;
}

bool CShaderDebuggerShaderIL::PatchIL(CInputTokenStream<IL>& src, COutputTokenStream<IL>& dest,
                                      const ProgramCounter& target, const std::vector<Register>& vTargetRegs)
{
    // The input-capture kernel belongs to shaders with declared inputs, which a kernel never has.
    if (target == g_PC_NULL || target.m_nPos >= m_nInstructionCount || vTargetRegs.empty())
    {
        return false;
    }
    IL token = 0;
    if (src.PeekToken(token) && (token & 0xFFFF) == IL_OP_MACRODEF && !CopyMacros(src, dest))
    {
        return false;
    }
    IL header[2] = {};
    if (!src.ReadTokens(header, 2))
    {
        return false;
    }
    dest.WriteToken(header[0]);
    dest.WriteToken(header[1]);

    PatchWalk walk(src, dest, target);
    walk.strKernelName =
        GetHost() != nullptr ? GetHost()->GetShaderFunctionName(GetShaderType()) : std::string();
    CShaderDebuggerInstructionIL instruction(m_pDebugger);
    while (instruction.ReadInstruction(src))
    {
        if (!instruction.IsInstruction())
        {
            const ILOpCode op = instruction.GetOpCode();
            if (instruction.IsDCL())
            {
                PatchDeclaration(walk, instruction);
            }
            else if (op == IL_OP_COMMENT)
            {
                instruction.WriteInstruction(dest);
            }
            else if (op == IL_OP_MACRODEF)
            {
                if (!PatchMacroDefinition(walk, instruction))
                {
                    return false;
                }
            }
            else if (op == IL_OP_MACROEND)
            {
                instruction.WriteInstruction(dest);
                walk.bInOutlineMacro = false;
            }
            continue;
        }
        if (!SD_CHECK(GetHost(), walk.n < m_nInstructionCount &&
                                     m_Instructions[walk.n].GetOpCode() == instruction.GetOpCode()))
        {
            return false;
        }
        if (walk.n == 0)
        {
            InitResourcesAndRegisters(dest, true, target);
        }
        if (walk.n == target.m_nPos)
        {
            return FinishAtTarget(walk, instruction, vTargetRegs);
        }
        if (instruction.IsFlowControlOp())
        {
            if (!PatchFlowControlInstruction(walk, instruction))
            {
                return false;
            }
        }
        else if (!CopyOne(walk, instruction, false))
        {
            return false;
        }
        ++walk.n;
    }
    return false;
}

bool CShaderDebuggerShaderIL::PatchDeclaration(PatchWalk& walk,
                                               const CShaderDebuggerInstructionIL& instruction)
{
    const ILOpCode op = instruction.GetOpCode();
    if (op == IL_DCL_OUTPUT)
    {
        return true;
    }
    if (GetShaderType() == ShaderUtils::ST_Compute)
    {
        // cb0, cb1 and the debugger's UAVs are declared anew by the prologue; everything else stays.
        if (op == IL_DCL_CONST_BUFFER)
        {
            const std::uint32_t nBuffer = instruction.GetSrcRegister(0).reg.number;
            if (nBuffer == OCL_RUNTIME_ABI_CONSTANT_BUFFER || nBuffer == OCL_KERNEL_ABI_CONSTANT_BUFFER)
            {
                return true;
            }
        }
        const std::uint32_t nId = (instruction.GetOpToken() >> 16) & 0x3FFF;
        if (!m_bVarnholm && ((op == IL_OP_DCL_RAW_UAV && nId == m_nRawUAVNum) ||
                             (op == IL_OP_DCL_ARENA_UAV && nId == g_ArenaUAV)))
        {
            return true;
        }
    }
    instruction.WriteInstruction(walk.dest);
    return true;
}

bool CShaderDebuggerShaderIL::PatchMacroDefinition(PatchWalk& walk,
                                                   const CShaderDebuggerInstructionIL& instruction)
{
    instruction.WriteInstruction(walk.dest);
    const std::uint32_t nLabel = (instruction.GetOpToken() >> 16) & 0x3FFF;
    const bool bOutline =
        m_OutlineMacroLabel != 0 && nLabel == m_OutlineMacroLabel && !walk.bOutlineMacroEncountered;
    if (!bOutline)
    {
        // An ordinary macro is copied whole.
        CShaderDebuggerInstructionIL body(m_pDebugger);
        bool bEnded = false;
        while (!bEnded && body.ReadInstruction(walk.src))
        {
            body.WriteInstruction(walk.dest);
            bEnded = body.GetOpCode() == IL_OP_MACROEND;
        }
        return bEnded;
    }
    walk.bInOutlineMacro = true;
    walk.bOutlineMacroEncountered = true;
    // The kernel body's macro has its own scope: the debugger's literals and temps are set up again.
    WriteFollowingComment(walk.src, walk.dest);
    WriteDebuggerNumericLiteralDeclarations(walk.dest);
    WriteDebuggerLoopLiteralDeclarations(walk.dest, walk.target);
    WriteZeroedTemps(walk.dest);
    return true;
}

bool CShaderDebuggerShaderIL::CopyOne(PatchWalk& walk, CShaderDebuggerInstructionIL& instruction,
                                      bool bAddOutputsBeforeReturn)
{
    if (WritesOutput(walk, instruction))
    {
        return true;
    }
    if (bAddOutputsBeforeReturn && IsReturn(instruction.GetOpCode()))
    {
        // A work-item that leaves here after the stop point still delivers its capture.
        WriteOutputs(walk.dest);
    }
    return instruction.WriteInstruction(walk.dest);
}

bool CShaderDebuggerShaderIL::WritesOutput(const PatchWalk& walk,
                                           const CShaderDebuggerInstructionIL& instruction) const
{
    // The analysis decoded every destination once; decoding it again for each copied instruction showed in
    // the cost of every stop.
    if (walk.n < m_Instructions.size() && m_Instructions[walk.n].GetOpCode() == instruction.GetOpCode())
    {
        return m_OutputWriters.count(walk.n) != 0;
    }
    Register dest;
    return instruction.HasDestReg() && instruction.GetDestRegister(dest) && dest.reg.type == RT_Output;
}

void CShaderDebuggerShaderIL::WriteLoopCounterStart(PatchWalk& walk, const CIL_Loop& loop,
                                                    std::size_t nStateIndex)
{
    const Register counter(RegisterID(RT_Temp, loop.GetCountRegister(), 0), loop.GetCountComponent());
    const Register limit(RegisterID(RT_LITERAL, loop.GetLiteralRegister(), 0), loop.GetCountComponent());
    MovDestSrc(walk.dest, counter, limit);
    if (nStateIndex == 0)
    {
        return;
    }
    // An outer loop before its target pass lets this one run as the kernel does. The enclosing loop alone
    // tells: it stands at its target pass only when every loop around it does, since a loop that runs freely
    // never counts down to 0. Testing every outer loop made the patched kernel grow with the square of the
    // nesting.
    const CIL_Loop* pOuter = EnclosingTargetLoop(walk.target, nStateIndex);
    if (!SD_CHECK(GetHost(), pOuter != nullptr))
    {
        return;
    }
    WriteIf(walk.dest, IL_OP_IF_LOGICALNZ,
            Register(RegisterID(RT_Temp, pOuter->GetCountRegister(), 0), pOuter->GetCountComponent()));
    MovDestSrc(walk.dest, counter, Literal(LR_MinusOne, loop.GetCountComponent()));
    WriteInstruction(walk.dest, IL_OP_ENDIF);
}

const CIL_Loop* CShaderDebuggerShaderIL::EnclosingTargetLoop(const ProgramCounter& target,
                                                             std::size_t nStateIndex) const
{
    while (nStateIndex > 0)
    {
        --nStateIndex;
        auto it = m_FlowControl.find(target.m_LoopStack[nStateIndex].nLoopStart);
        const CIL_Loop* pLoop = it == m_FlowControl.end() ? nullptr : CIL_FCConstruct::AsLoop(it->second);
        if (pLoop != nullptr && pLoop->IsInsideLoop(target.m_nPos))
        {
            return pLoop;
        }
    }
    return nullptr;
}

bool CShaderDebuggerShaderIL::PatchFlowControlInstruction(PatchWalk& walk,
                                                          const CShaderDebuggerInstructionIL& instruction)
{
    const ILOpCode op = instruction.GetOpCode();
    auto popUntil = [&walk, this](std::initializer_list<ILOpCode> ops)
    {
        while (!walk.stack.empty())
        {
            const ILOpCode popped = m_Instructions[walk.stack.back()].GetOpCode();
            walk.stack.pop_back();
            if (IsOneOf(popped, ops))
            {
                return;
            }
        }
    };
    const CIL_Loop* pLoop = nullptr;
    std::size_t nStateIndex = 0;
    if (IsIf(op) || op == IL_OP_SWITCH)
    {
        walk.stack.push_back(walk.n);
    }
    else if (op == IL_OP_ELSE)
    {
        popUntil({IL_OP_IFC, IL_OP_IFNZ, IL_OP_IF_LOGICALZ, IL_OP_IF_LOGICALNZ});
        walk.stack.push_back(walk.n);
    }
    else if (op == IL_OP_ENDIF)
    {
        popUntil({IL_OP_IFC, IL_OP_IFNZ, IL_OP_IF_LOGICALZ, IL_OP_IF_LOGICALNZ, IL_OP_ELSE});
    }
    else if (op == IL_OP_ENDLOOP)
    {
        popUntil({IL_OP_WHILE});
    }
    else if (op == IL_OP_ENDSWITCH)
    {
        popUntil({IL_OP_SWITCH});
    }
    else if (op == IL_OP_WHILE)
    {
        walk.stack.push_back(walk.n);
        auto it = m_FlowControl.find(walk.n);
        pLoop = it == m_FlowControl.end() ? nullptr : CIL_FCConstruct::AsLoop(it->second);
        if (!SD_CHECK_MSG(GetHost(), pLoop != nullptr, "pLoop != NULL"))
        {
            return false;
        }
        const auto& states = walk.target.m_LoopStack;
        auto state = std::find_if(states.begin(), states.end(),
                                  [&](const LoopState& s) { return s.nLoopStart == walk.n; });
        if (state == states.end() || !pLoop->IsInsideLoop(walk.target.m_nPos))
        {
            pLoop = nullptr;
        }
        else
        {
            nStateIndex = static_cast<std::size_t>(state - states.begin());
            WriteLoopCounterStart(walk, *pLoop, nStateIndex);
        }
    }
    if (!instruction.WriteInstruction(walk.dest))
    {
        return false;
    }
    if (op == IL_OP_FUNC)
    {
        WriteFollowingComment(walk.src, walk.dest);
    }
    if (pLoop != nullptr)
    {
        const Register counter(RegisterID(RT_Temp, pLoop->GetCountRegister(), 0), pLoop->GetCountComponent());
        WriteIf(walk.dest, IL_OP_BREAK_LOGICALZ, counter);
        IAddDestSrcSrc(walk.dest, counter, counter, Literal(LR_MinusOne, pLoop->GetCountComponent()));
    }
    return true;
}

void CShaderDebuggerShaderIL::WriteCaptureAtTarget(PatchWalk& walk, const std::vector<Register>& vTargetRegs)
{
    // Only in the pass where every enclosing loop stands at its target iteration, which the innermost one
    // tells alone (see WriteLoopCounterStart).
    const CIL_Loop* pLoop = EnclosingTargetLoop(walk.target, walk.target.m_LoopStack.size());
    if (pLoop != nullptr)
    {
        WriteIf(walk.dest, IL_OP_IF_LOGICALZ,
                Register(RegisterID(RT_Temp, pLoop->GetCountRegister(), 0), pLoop->GetCountComponent()));
    }
    WriteRegsToOutputTempReg(walk.dest, vTargetRegs);
    MovDestSrc(walk.dest, Temp(TR_ExecMask), Literal(LR_One));
    if (pLoop != nullptr)
    {
        WriteInstruction(walk.dest, IL_OP_ENDIF);
    }
}

bool CShaderDebuggerShaderIL::FinishAtTarget(PatchWalk& walk, const CShaderDebuggerInstructionIL& target,
                                             const std::vector<Register>& vTargetRegs)
{
    const ILOpCode op = target.GetOpCode();
    const bool bReturn = IsReturn(op);
    const bool bFunctionEnd = op == IL_OP_ENDFUNC || op == IL_OP_ENDMAIN || op == IL_OP_END;
    if (op == IL_OP_SWITCH || bReturn || bFunctionEnd)
    {
        // These write nothing the user can see: the stop shows the state on arrival.
        WriteCaptureAtTarget(walk, vTargetRegs);
        if (op == IL_OP_SWITCH && !PatchFlowControlInstruction(walk, target))
        {
            return false;
        }
    }
    else
    {
        // The target is written exactly once, whether it writes a register, memory or nothing.
        if (target.IsFlowControlOp())
        {
            if (!PatchFlowControlInstruction(walk, target))
            {
                return false;
            }
        }
        else if (!target.WriteInstruction(walk.dest))
        {
            return false;
        }
        WriteFollowingComment(walk.src, walk.dest);
        WriteCaptureAtTarget(walk, vTargetRegs);
    }
    if (bReturn && !walk.stack.empty())
    {
        // A return inside a construct stays in place; the work-items it releases store their capture first.
        WriteOutputs(walk.dest);
        target.WriteInstruction(walk.dest);
    }
    if (!CopyRestOfOpenConstructs(walk))
    {
        return false;
    }
    WriteOutputs(walk.dest);
    WriteInstruction(walk.dest, IL_OP_RET_DYN);
    if (bFunctionEnd && op != IL_OP_END)
    {
        target.WriteInstruction(walk.dest);
        ++walk.n;
        return FinalizeFunctions(walk);
    }
    if (op == IL_OP_END)
    {
        target.WriteInstruction(walk.dest);
        return true;
    }
    ++walk.n;
    return FinalizeFunctions(walk);
}

bool CShaderDebuggerShaderIL::CopyRestOfOpenConstructs(PatchWalk& walk)
{
    // The rest of every open loop and switch is the kernel's own code; the ifs inside them close there.
    const auto firstRepeating = std::find_if(walk.stack.begin(), walk.stack.end(),
                                             [this](InstructionNumber n)
                                             {
                                                 const ILOpCode op = m_Instructions[n].GetOpCode();
                                                 return op == IL_OP_WHILE || op == IL_OP_SWITCH;
                                             });
    const std::size_t nKeep = static_cast<std::size_t>(firstRepeating - walk.stack.begin());
    std::size_t nDepth = walk.stack.size() - nKeep;
    CShaderDebuggerInstructionIL instruction(m_pDebugger);
    while (nDepth > 0 && instruction.ReadInstruction(walk.src))
    {
        if (!instruction.IsInstruction())
        {
            if (instruction.GetOpCode() == IL_OP_COMMENT || instruction.IsDCL())
            {
                instruction.WriteInstruction(walk.dest);
            }
            continue;
        }
        const ILOpCode op = instruction.GetOpCode();
        if (IsIf(op) || op == IL_OP_WHILE || op == IL_OP_SWITCH)
        {
            ++nDepth;
        }
        else if (op == IL_OP_ENDIF || op == IL_OP_ENDLOOP || op == IL_OP_ENDSWITCH)
        {
            --nDepth;
        }
        if (!CopyOne(walk, instruction, true))
        {
            return false;
        }
        ++walk.n;
    }
    if (nDepth > 0)
    {
        return false;
    }
    // What is left open is ifs outside every loop and switch: they close here.
    for (std::size_t i = 0; i < nKeep; ++i)
    {
        WriteInstruction(walk.dest, IL_OP_ENDIF);
    }
    walk.stack.clear();
    return true;
}

bool CShaderDebuggerShaderIL::FinalizeFunctions(PatchWalk& walk)
{
    // The rest of the current function is dropped up to its end; every later function is copied.
    CShaderDebuggerInstructionIL instruction(m_pDebugger);
    bool bEndOfFunction = walk.n > 0 && walk.n - 1 < m_nInstructionCount &&
                          (m_Instructions[walk.n - 1].GetOpCode() == IL_OP_ENDFUNC ||
                           m_Instructions[walk.n - 1].GetOpCode() == IL_OP_ENDMAIN);
    while (!bEndOfFunction && instruction.ReadInstruction(walk.src))
    {
        const ILOpCode op = instruction.GetOpCode();
        if (op == IL_OP_END)
        {
            instruction.WriteInstruction(walk.dest);
            return true;
        }
        if (op == IL_OP_ENDMAIN || op == IL_OP_ENDFUNC || op == IL_OP_MACROEND)
        {
            instruction.WriteInstruction(walk.dest);
            bEndOfFunction = true;
        }
    }
    if (!bEndOfFunction)
    {
        return false;
    }
    while (instruction.ReadInstruction(walk.src))
    {
        const ILOpCode op = instruction.GetOpCode();
        if (op == IL_DCL_OUTPUT)
        {
            continue;
        }
        if (instruction.IsDCL() && !PatchDeclaration(walk, instruction))
        {
            return false;
        }
        if (!instruction.IsDCL())
        {
            instruction.WriteInstruction(walk.dest);
        }
        if (op == IL_OP_END)
        {
            return true;
        }
    }
    return false;
}

} // namespace NEB_ShaderDebugger
