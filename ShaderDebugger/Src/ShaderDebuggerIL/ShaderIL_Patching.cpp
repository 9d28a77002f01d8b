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
#include "ShaderDebuggerPerfMarker.h"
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
                                      ProgramCounter nTargetInstruction,
                                      const std::vector<Register>& vTargetRegs)
{
    ShaderDebuggerPerfMarker marker("PatchIL", nullptr);
    if (!SD_CHECK_MSG(GetHost(), nTargetInstruction != g_PC_NULL || !vTargetRegs.empty(),
                      "nTargetInstruction != g_PC_NULL || !vTargetRegs.empty()"))
    {
        return false;
    }
    const bool bCaptureInputs = nTargetInstruction == g_PC_NULL;
    // A stop beyond the last instruction would give a kernel without a capture: a failure, not a kernel.
    if (vTargetRegs.empty() || (!bCaptureInputs && nTargetInstruction.m_nPos >= m_nInstructionCount))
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
    if (!SD_CHECK_MSG(GetHost(), m_FlowControlStack.empty(), "m_FlowControlStack.empty()"))
    {
        // What a walk cut short left open belongs to no construct of this patch.
        m_FlowControlStack.clear();
    }

    PatchWalk walk(src, dest, nTargetInstruction);
    walk.strKernelName =
        GetHost() != nullptr ? GetHost()->GetShaderFunctionName(GetShaderType()) : std::string();
    CShaderDebuggerInstructionIL instruction(m_pDebugger);
    while (instruction.ReadInstruction(src))
    {
        if (!instruction.IsInstruction())
        {
            if (!PatchNonInstruction(walk, instruction))
            {
                return false;
            }
            continue;
        }
        if (!SD_CHECK_MSG(GetHost(),
                          walk.n < m_nInstructionCount &&
                              m_Instructions[walk.n].GetOpCode() == instruction.GetOpCode(),
                          "m_Instructions[nCurrentInstruction].GetOpCode() == instruction.GetOpCode()"))
        {
            return false;
        }
        if (walk.n == 0 && bCaptureInputs)
        {
            return WriteInputCaptureKernel(walk, vTargetRegs);
        }
        if (walk.n == 0)
        {
            InitResourcesAndRegisters(dest, true, nTargetInstruction);
            // The main program has no func line after which its declarations would be written.
            WriteDecls(dest, 0);
        }
        if (walk.n == nTargetInstruction.m_nPos)
        {
            return FinishAtTarget(walk, instruction, vTargetRegs);
        }
        // A kernel written on after a failed instruction would run something else than the kernel.
        if (instruction.IsFlowControlOp() && !PatchFlowControlInstruction(walk, instruction))
        {
            SD_CHECK_MSG(GetHost(), false,
                         "PatchFlowControlInstruction( src, dest, nCurrentInstruction, nTargetInstruction, "
                         "instruction )");
            return false;
        }
        if (!instruction.IsFlowControlOp() && !CopyOne(walk, instruction, false))
        {
            return false;
        }
        ++walk.n;
    }
    return false;
}

bool CShaderDebuggerShaderIL::PatchNonInstruction(PatchWalk& walk,
                                                  const CShaderDebuggerInstructionIL& instruction)
{
    const ILOpCode op = instruction.GetOpCode();
    if (instruction.IsDCL())
    {
        return PatchDeclaration(walk, instruction);
    }
    if (op == IL_OP_COMMENT)
    {
        return instruction.WriteInstruction(walk.dest);
    }
    if (op == IL_OP_MACRODEF)
    {
        return PatchMacroDefinition(walk, instruction);
    }
    if (op == IL_OP_MACROEND)
    {
        walk.bInOutlineMacro = false;
        return instruction.WriteInstruction(walk.dest);
    }
    return true;
}

bool CShaderDebuggerShaderIL::WriteInputCaptureKernel(PatchWalk& walk,
                                                      const std::vector<Register>& vTargetRegs)
{
    CopyInputRegs(walk.dest, vTargetRegs);
    WriteExecMaskTempReg(walk.dest, true);
    WriteOutputs(walk.dest, 0);
    WriteInstruction(walk.dest, IL_OP_RET_DYN);
    WriteInstruction(walk.dest, IL_OP_END);
    return true;
}

bool CShaderDebuggerShaderIL::IsDeclarationDeclaredAnew(const CShaderDebuggerInstructionIL& instruction,
                                                        bool bInPatchedFunction) const
{
    const ILOpCode op = instruction.GetOpCode();
    if (op == IL_DCL_OUTPUT)
    {
        return true;
    }
    if (GetShaderType() != ShaderUtils::ST_Compute)
    {
        return false;
    }
    if (op == IL_DCL_CONST_BUFFER)
    {
        // cb0 and cb1 come with the prologue; the other buffers of a patched function with its declarations.
        const std::uint32_t nBuffer = instruction.GetSrcRegister(0).reg.number;
        return bInPatchedFunction || nBuffer == OCL_RUNTIME_ABI_CONSTANT_BUFFER ||
               nBuffer == OCL_KERNEL_ABI_CONSTANT_BUFFER;
    }
    if (bInPatchedFunction &&
        IsOneOf(op, {IL_DCL_RESOURCE, IL_OP_DCL_UAV, IL_OP_DCL_TYPELESS_UAV, IL_OP_DCL_TYPED_UAV}))
    {
        return true;
    }
    // The raw UAV and the arena view are the prologue's only on the older family. On the newer family the
    // prologue declares neither, so the kernel's own declarations stay.
    const std::uint32_t nId = (instruction.GetOpToken() >> 16) & 0x3FFF;
    return !m_bVarnholm && ((op == IL_OP_DCL_RAW_UAV && nId == m_nRawUAVNum) ||
                            (op == IL_OP_DCL_ARENA_UAV && nId == g_ArenaUAV));
}

bool CShaderDebuggerShaderIL::PatchDeclaration(PatchWalk& walk,
                                               const CShaderDebuggerInstructionIL& instruction)
{
    return IsDeclarationDeclaredAnew(instruction, true) || instruction.WriteInstruction(walk.dest);
}

bool CShaderDebuggerShaderIL::PatchMacroDefinition(PatchWalk& walk,
                                                   const CShaderDebuggerInstructionIL& instruction)
{
    constexpr IL g_MacroHasCommentBit = 0x10000;
    instruction.WriteInstruction(walk.dest);
    if (!SD_CHECK_MSG(GetHost(), !walk.bInOutlineMacro, "!bInOutlineMacro"))
    {
        return false;
    }
    std::string strComment;
    bool bOutline = (instruction.GetToken(1) & g_MacroHasCommentBit) != 0 &&
                    PeekFollowingComment(walk.src, strComment) && strComment == walk.strKernelName;
    if (bOutline && !SD_CHECK_MSG(GetHost(), !walk.bOutlineMacroEncountered,
                                  "!( bInOutlineMacro && bOutlineMacroEncountered )"))
    {
        bOutline = false;
    }
    const std::uint32_t label = (instruction.GetOpToken() >> 16) & 0x3FFF;
    // Only the macro that the analysis took as the kernel body holds instructions it numbered.
    if (bOutline && (m_OutlineMacroLabel == 0 ||
                     !SD_CHECK_MSG(GetHost(), m_OutlineMacroLabel == label, "m_OutlineMacroLabel == label")))
    {
        bOutline = false;
    }
    if (!bOutline)
    {
        // An ordinary macro is copied whole, with the definitions right after it.
        return CopyMacros(walk.src, walk.dest);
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
        WriteResultStores(walk.dest);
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
    MovDestSrc(walk.dest, counter, LiteralRegister(GetLiteralRegisterMinus1(), loop.GetCountComponent()));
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
    const CIL_Loop* pLoop = nullptr;
    std::size_t nStateIndex = 0;
    if (IsIf(op) || op == IL_OP_SWITCH)
    {
        m_FlowControlStack.push_back(walk.n);
    }
    else if (op == IL_OP_ELSE)
    {
        PopFlowControlUntil({IL_OP_IFC, IL_OP_IFNZ, IL_OP_IF_LOGICALZ, IL_OP_IF_LOGICALNZ});
        m_FlowControlStack.push_back(walk.n);
    }
    else if (op == IL_OP_ENDIF)
    {
        PopFlowControlUntil({IL_OP_IFC, IL_OP_IFNZ, IL_OP_IF_LOGICALZ, IL_OP_IF_LOGICALNZ, IL_OP_ELSE});
    }
    else if (op == IL_OP_ENDLOOP)
    {
        PopFlowControlUntil({IL_OP_WHILE});
    }
    else if (op == IL_OP_ENDSWITCH)
    {
        PopFlowControlUntil({IL_OP_SWITCH});
    }
    else if (op == IL_OP_LOOP)
    {
        // The analysis refuses loop; anything else here has no patched form.
        SD_CHECK_MSG(GetHost(), false, "Unrecognized flow control instruction");
        return false;
    }
    else if (op == IL_OP_WHILE)
    {
        m_FlowControlStack.push_back(walk.n);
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
    IL nextOpcode = 0;
    if (op == IL_OP_FUNC &&
        SD_CHECK_MSG(GetHost(), walk.src.PeekToken(nextOpcode), "src.PeekToken( nextOpcode )"))
    {
        WriteFollowingComment(walk.src, walk.dest);
    }
    if (pLoop != nullptr)
    {
        const Register counter(RegisterID(RT_Temp, pLoop->GetCountRegister(), 0), pLoop->GetCountComponent());
        WriteIf(walk.dest, IL_OP_BREAK_LOGICALZ, counter);
        IAddDestSrcSrc(walk.dest, counter, counter,
                       LiteralRegister(GetLiteralRegisterMinus1(), pLoop->GetCountComponent()));
    }
    return true;
}

bool CShaderDebuggerShaderIL::WriteFunctionHeader(PatchWalk& walk)
{
    IL nextOpcode = 0;
    if (SD_CHECK_MSG(GetHost(), walk.src.PeekToken(nextOpcode), "src.PeekToken( nextOpcode )"))
    {
        WriteFollowingComment(walk.src, walk.dest);
    }
    auto it = m_FunctionScope.find(walk.n);
    if (!SD_CHECK_MSG(GetHost(), it != m_FunctionScope.end(), "it != m_FunctionScope.end()"))
    {
        return false;
    }
    WriteDecls(walk.dest, it->second);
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
    WriteExecMaskTempReg(walk.dest, true);
    if (pLoop != nullptr)
    {
        WriteInstruction(walk.dest, IL_OP_ENDIF);
    }
}

bool CShaderDebuggerShaderIL::WriteTargetInstruction(PatchWalk& walk,
                                                     const CShaderDebuggerInstructionIL& target)
{
    Register destReg;
    if (IsPrivateUAVWrite(target) || !target.HasDestReg() || !target.GetDestRegister(destReg))
    {
        return target.WriteInstruction(walk.dest);
    }
    auto recorded = m_RegisterOutput.find(walk.target.m_nPos);
    if (recorded != m_RegisterOutput.end())
    {
        SD_CHECK_MSG(GetHost(), recorded->second.mask == destReg.mask,
                     "m_RegisterOutput[nTargetInstruction.m_nPos].mask == destReg.mask");
        SD_CHECK_MSG(GetHost(), recorded->second.reg.type == destReg.reg.type,
                     "m_RegisterOutput[nTargetInstruction.m_nPos].reg.type == destReg.reg.type");
        SD_CHECK_MSG(GetHost(), recorded->second.reg.number == destReg.reg.number,
                     "m_RegisterOutput[nTargetInstruction.m_nPos].reg.number == destReg.reg.number");
    }
    if (destReg.reg.type != RT_Output)
    {
        return target.WriteInstruction(walk.dest);
    }
    // An output register is the debugger's own in a patched kernel: the value goes to the output temp.
    SD_CHECK_MSG(GetHost(), false, "This won't work if doing a continue. Needs fixing in future.");
    CShaderDebuggerInstructionIL redirected = target;
    redirected.SetDestRegister(RegisterID(RT_Temp, GetOutputTempRegister(), 0));
    return redirected.WriteInstruction(walk.dest);
}

bool CShaderDebuggerShaderIL::FinishAtTarget(PatchWalk& walk, const CShaderDebuggerInstructionIL& target,
                                             const std::vector<Register>& vTargetRegs)
{
    const ILOpCode op = target.GetOpCode();
    const bool bReturn = IsReturn(op);
    const bool bFunctionEnd = op == IL_OP_ENDFUNC || op == IL_OP_ENDMAIN || op == IL_OP_END;
    // A switch and a break out of one are captured where they stand, like any other stop, and not later
    // while the switch is closed: past its endswitch, or past the next case label, the active work-items are
    // those that leave the switch or take the next case, not those at the stop, and no register would be
    // captured, so the stop would show other work-items with the values of an earlier stop.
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
        const bool bWritten = target.IsFlowControlOp() ? PatchFlowControlInstruction(walk, target)
                                                       : WriteTargetInstruction(walk, target);
        if (!bWritten)
        {
            return false;
        }
        WriteFollowingComment(walk.src, walk.dest);
        WriteCaptureAtTarget(walk, vTargetRegs);
    }
    if (bReturn && !m_FlowControlStack.empty())
    {
        // A return inside a construct stays in place; the work-items it releases store their capture first.
        WriteResultStores(walk.dest);
        target.WriteInstruction(walk.dest);
    }
    if (!FinalizeFlowControl(walk))
    {
        return false;
    }
    WriteOutputs(walk.dest, walk.target.m_nPos);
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

const CShaderDebuggerInstructionIL& CShaderDebuggerShaderIL::PopFlowControlInstruction()
{
    const InstructionNumber n = m_FlowControlStack.back();
    m_FlowControlStack.pop_back();
    return m_Instructions[n];
}

void CShaderDebuggerShaderIL::PopFlowControlUntil(std::initializer_list<ILOpCode> ops)
{
    while (!m_FlowControlStack.empty())
    {
        if (IsOneOf(PopFlowControlInstruction().GetOpCode(), ops))
        {
            return;
        }
    }
}

bool CShaderDebuggerShaderIL::InLoop() const
{
    return std::any_of(m_FlowControlStack.begin(), m_FlowControlStack.end(),
                       [this](InstructionNumber n) { return m_Instructions[n].GetOpCode() == IL_OP_WHILE; });
}

bool CShaderDebuggerShaderIL::InSwitch() const
{
    return std::any_of(m_FlowControlStack.begin(), m_FlowControlStack.end(),
                       [this](InstructionNumber n) { return m_Instructions[n].GetOpCode() == IL_OP_SWITCH; });
}

bool CShaderDebuggerShaderIL::FinalizeFlowControl(PatchWalk& walk)
{
    // The rest of every open loop and switch is the kernel's own code, copied through its end: the capture
    // at the stop point runs again in every pass until the loop counters end the loops. The constructs
    // inside them close in the copied text; the ifs outside them close here.
    std::size_t nDepth = 0;
    while (InLoop() || InSwitch())
    {
        SD_LOG(GetHost(), logMESSAGE, "\t%s\n", PopFlowControlInstruction().GetOpCodeName());
        ++nDepth;
    }
    if (!CopyRestOfConstructs(walk, nDepth))
    {
        return false;
    }
    while (!m_FlowControlStack.empty())
    {
        const CShaderDebuggerInstructionIL& open = PopFlowControlInstruction();
        SD_LOG(GetHost(), logMESSAGE, "\t%s\n", open.GetOpCodeName());
        const ILOpCode op = open.GetOpCode();
        if (IsIf(op) || op == IL_OP_ELSE)
        {
            WriteInstruction(walk.dest, IL_OP_ENDIF);
        }
        else
        {
            SD_CHECK_MSG(GetHost(), false, "Unhandled flow control op");
        }
    }
    return true;
}

bool CShaderDebuggerShaderIL::CopyRestOfConstructs(PatchWalk& walk, std::size_t nDepth)
{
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
    return nDepth == 0;
}

bool CShaderDebuggerShaderIL::FinalizeFunctions(PatchWalk& walk)
{
    // The rest of the current function is dropped up to its end; every later function is copied.
    CShaderDebuggerInstructionIL instruction(m_pDebugger);
    bool bEndOfFunctionEncountered = walk.n > 0 && walk.n - 1 < m_nInstructionCount &&
                                     (m_Instructions[walk.n - 1].GetOpCode() == IL_OP_ENDFUNC ||
                                      m_Instructions[walk.n - 1].GetOpCode() == IL_OP_ENDMAIN);
    while (!bEndOfFunctionEncountered && instruction.ReadInstruction(walk.src))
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
            bEndOfFunctionEncountered = true;
        }
    }
    if (!SD_CHECK_MSG(GetHost(), bEndOfFunctionEncountered, "bEndOfFunctionEncountered"))
    {
        return false;
    }
    while (instruction.ReadInstruction(walk.src))
    {
        const ILOpCode op = instruction.GetOpCode();
        // Later functions keep their declarations where they are.
        if (!instruction.IsDCL() || !IsDeclarationDeclaredAnew(instruction, false))
        {
            instruction.WriteInstruction(walk.dest);
        }
        if (op == IL_OP_END)
        {
            return true;
        }
    }
    return SD_CHECK_MSG(GetHost(), false, "No END encounter before end of shader stream");
}

} // namespace NEB_ShaderDebugger
