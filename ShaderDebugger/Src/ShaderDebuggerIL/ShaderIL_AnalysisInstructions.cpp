// Kernel analysis, what the walk does with each instruction: its number and line, the flow-control construct
// it opens, continues, closes or lies in, the function it belongs to, the register it writes and the
// registers each enclosing construct writes, and the temps the kernel uses.
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"
#include "ShaderIL_AnalysisWalk.h"

#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerMessages.h"
#include "ShaderUtils/IL/ILShaderUtils.h"

#include <cstdio>
#include <new>

namespace NEB_ShaderDebugger
{

namespace
{
using namespace ILAnalysis;
// How far back the analysis looks for the computation of a register index.
constexpr std::uint32_t g_MaxIndexStepsBack = 100;

bool IsIf(ILOpCode op)
{
    return IsOneOf(op, {IL_OP_IFC, IL_OP_IFNZ, IL_OP_IF_LOGICALNZ, IL_OP_IF_LOGICALZ});
}

bool IsBreak(ILOpCode op)
{
    return IsOneOf(op, {IL_OP_BREAK, IL_OP_BREAKC, IL_OP_BREAK_LOGICALNZ, IL_OP_BREAK_LOGICALZ});
}

bool IsContinue(ILOpCode op)
{
    return IsOneOf(op, {IL_OP_CONTINUE, IL_OP_CONTINUEC, IL_OP_CONTINUE_LOGICALNZ, IL_OP_CONTINUE_LOGICALZ});
}

bool IsCall(ILOpCode op)
{
    return IsOneOf(op, {IL_OP_CALL, IL_OP_CALLNZ, IL_OP_CALL_LOGICALNZ, IL_OP_CALL_LOGICALZ});
}

bool IsReturn(ILOpCode op)
{
    return IsOneOf(op, {IL_OP_RET, IL_OP_RET_DYN, IL_OP_RET_LOGICALNZ, IL_OP_RET_LOGICALZ});
}

bool IsGeometryOrHullOp(ILOpCode op)
{
    return IsOneOf(op, {IL_OP_CUT, IL_OP_EMIT, IL_OP_EMIT_THEN_CUT, IL_OP_CUT_STREAM, IL_OP_EMIT_STREAM,
                        IL_OP_EMIT_THEN_CUT_STREAM, IL_OP_HS_CP_PHASE, IL_OP_HS_FORK_PHASE,
                        IL_OP_HS_JOIN_PHASE, IL_OP_ENDPHASE});
}

// The function a call names. A conditional call has its condition first: the label is its last token.
std::uint32_t CalledLabel(const CShaderDebuggerInstructionIL& call)
{
    return call.GetToken(call.GetLength() - 1);
}
} // namespace

bool CShaderDebuggerShaderIL::WalkInstruction(AnalysisWalk& walk,
                                              const CShaderDebuggerInstructionIL& instruction)
{
    const InstructionNumber n = m_nInstructionCount;
    m_Instructions.push_back(instruction);
    if (walk.bInOutlineMacro)
    {
        m_OutlineMacroLast = n;
        if (SD_CHECK_MSG(GetHost(), 0 != m_OutlineMacroLabel, "0 != m_OutlineMacroLabel") &&
            m_FunctionInstruction.count(m_OutlineMacroLabel) == 0)
        {
            m_FunctionInstruction[m_OutlineMacroLabel] = n;
        }
    }
    InstructionPlace place;
    place.pEntry = place.pOpen = walk.FCStack.empty() ? nullptr : walk.FCStack.front();
    if (!ClassifyInstruction(walk, instruction, place))
    {
        return false;
    }
    if (place.pEntry != nullptr)
    {
        m_FlowControl[n] = place.pEntry;
    }
    if (place.pOpen != nullptr)
    {
        m_OpenConstruct[n] = place.pOpen;
    }
    if (place.bScope)
    {
        m_FunctionScope[n] = walk.nCurrentFunction;
    }
    if (!AnalyzeInstruction(instruction, walk.nLineNumber) || !RecordConstructRegisters(walk, n))
    {
        return false;
    }
    walk.lineNumberMap.left[n] = walk.nLineNumber;
    walk.lineNumberMap.right[walk.nLineNumber] = n;
    ++m_nInstructionCount;
    return true;
}

bool CShaderDebuggerShaderIL::ClassifyInstruction(AnalysisWalk& walk,
                                                  const CShaderDebuggerInstructionIL& instruction,
                                                  InstructionPlace& place)
{
    const ILOpCode op = instruction.GetOpCode();
    const InstructionNumber n = m_nInstructionCount;
    CIL_FCConstruct* pInnermost = place.pEntry;
    if (IsIf(op))
    {
        if (!OpenConstruct(
                walk, std::unique_ptr<CIL_FCConstruct>(new (std::nothrow) CIL_IfElseEndif(pInnermost, n)),
                place))
        {
            return false;
        }
        return true;
    }
    if (op == IL_OP_ELSE || op == IL_OP_ENDIF)
    {
        return ClassifyIfPart(walk, op, n, place);
    }
    if (op == IL_OP_WHILE)
    {
        if (!OpenConstruct(walk, std::unique_ptr<CIL_FCConstruct>(new (std::nothrow) CIL_Loop(pInnermost, n)),
                           place))
        {
            return false;
        }
        walk.nMaxLoopDepth = std::max(walk.nMaxLoopDepth, ++walk.nLoopDepth);
        return true;
    }
    if (op == IL_OP_ENDLOOP)
    {
        return ClassifyLoopEnd(walk, n, place);
    }
    if (op == IL_OP_SWITCH)
    {
        if (!OpenConstruct(
                walk, std::unique_ptr<CIL_FCConstruct>(new (std::nothrow) CIL_Switch(pInnermost, n)), place))
        {
            return false;
        }
        return true;
    }
    if (IsOneOf(op, {IL_OP_ENDSWITCH, IL_OP_CASE, IL_OP_DEFAULT}))
    {
        return ClassifySwitchPart(walk, op, n, place);
    }
    if (IsBreak(op) || IsContinue(op))
    {
        return ClassifyJump(walk, op, n, place);
    }
    if (IsCall(op))
    {
        const std::uint32_t nLabel = CalledLabel(instruction);
        walk.calledLabels.insert(nLabel);
        for (CIL_FCConstruct* p : walk.FCStack)
        {
            m_ConstructCallees[p].insert(nLabel);
        }
        m_FunctionCallees[walk.nCurrentFunction].insert(nLabel);
        return true;
    }
    if (IsOneOf(op, {IL_OP_END, IL_OP_ENDMAIN, IL_OP_FUNC, IL_OP_ENDFUNC}) || IsReturn(op))
    {
        return ClassifyBodyBoundary(walk, instruction, place);
    }
    if (op == IL_OP_LOOP || IsGeometryOrHullOp(op) || ILShaderUtils::IsReadAtomicOp(op))
    {
        return RefuseUnsupported(op);
    }
    if (ILShaderUtils::IsGlobalStore(op) || ILShaderUtils::IsGlobalAtomicOp(op))
    {
        // Atomics that return nothing write global memory as well: a run must not pass them unseen.
        m_GlobalWrites.insert(n);
        if (!walk.FCStack.empty())
        {
            walk.FCStack.front()->SetGlobalStoreFlag();
        }
    }
    return true;
}

bool CShaderDebuggerShaderIL::OpenConstruct(AnalysisWalk& walk, std::unique_ptr<CIL_FCConstruct> pConstruct,
                                            InstructionPlace& place)
{
    if (pConstruct == nullptr)
    {
        return Refuse(ES_CanNotDebug_OutOfMemory, true);
    }
    place.pEntry = place.pOpen = pConstruct.get();
    walk.FCStack.push_front(pConstruct.get());
    m_Constructs.push_back(std::move(pConstruct));
    return true;
}

CIL_FCConstruct* CShaderDebuggerShaderIL::InnermostConstruct(const AnalysisWalk& walk)
{
    return SD_CHECK_MSG(GetHost(), !walk.FCStack.empty(), "!FCStack.empty()") ? walk.FCStack.front()
                                                                              : nullptr;
}

bool CShaderDebuggerShaderIL::ClassifyIfPart(AnalysisWalk& walk, ILOpCode op, InstructionNumber n,
                                             InstructionPlace& place)
{
    CIL_IfElseEndif* pIf = CIL_FCConstruct::AsIfElseEndif(InnermostConstruct(walk));
    if (!SD_CHECK(GetHost(), pIf))
    {
        return Refuse(ES_CanNotDebug_InvalidShader, false);
    }
    place.pEntry = place.pOpen = pIf;
    if (op == IL_OP_ELSE)
    {
        pIf->SetElse(n);
        return true;
    }
    pIf->SetEndIf(n);
    walk.FCStack.pop_front();
    place.pOpen = pIf->GetParent();
    return true;
}

bool CShaderDebuggerShaderIL::ClassifyLoopEnd(AnalysisWalk& walk, InstructionNumber n,
                                              InstructionPlace& place)
{
    CIL_Loop* pLoop = CIL_FCConstruct::AsLoop(InnermostConstruct(walk));
    if (!SD_CHECK(GetHost(), pLoop))
    {
        return Refuse(ES_CanNotDebug_InvalidShader, false);
    }
    pLoop->SetEnd(n);
    walk.FCStack.pop_front();
    --walk.nLoopDepth;
    place.pEntry = pLoop;
    place.pOpen = pLoop->GetParent();
    return true;
}

bool CShaderDebuggerShaderIL::ClassifySwitchPart(AnalysisWalk& walk, ILOpCode op, InstructionNumber n,
                                                 InstructionPlace& place)
{
    CIL_Switch* pSwitch = CIL_FCConstruct::AsSwitch(InnermostConstruct(walk));
    if (!SD_CHECK(GetHost(), pSwitch))
    {
        return Refuse(ES_CanNotDebug_InvalidShader, false);
    }
    place.pEntry = place.pOpen = pSwitch;
    if (op != IL_OP_ENDSWITCH)
    {
        pSwitch->AddCase(n);
        return true;
    }
    pSwitch->SetEnd(n);
    walk.FCStack.pop_front();
    place.pOpen = pSwitch->GetParent();
    return true;
}

bool CShaderDebuggerShaderIL::ClassifyJump(AnalysisWalk& walk, ILOpCode op, InstructionNumber n,
                                           InstructionPlace& place)
{
    if (!SD_CHECK_MSG(GetHost(), !walk.FCStack.empty(), "!FCStack.empty()"))
    {
        return Refuse(ES_CanNotDebug_InvalidShader, false);
    }
    const bool bBreak = IsBreak(op);
    // Every construct inside the loop (or, for a break, the switch) that it leaves is left by a jump. The
    // target itself is not: passed whole, it is left at its end like any other.
    for (CIL_FCConstruct* p : walk.FCStack)
    {
        if (bBreak && p->GetType() == FC_Switch)
        {
            CIL_FCConstruct::AsSwitch(p)->AddBreak(n);
            place.pEntry = p;
            return true;
        }
        if (p->GetType() == FC_Loop)
        {
            return true;
        }
        m_LeftByJump.insert(p);
    }
    // A jump with no loop or switch to leave has nowhere to go.
    SD_CHECK_MSG(GetHost(), false, bBreak ? "break outside a loop or switch" : "continue outside a loop");
    return Refuse(ES_CanNotDebug_InvalidShader, false);
}

bool CShaderDebuggerShaderIL::ClassifyBodyBoundary(AnalysisWalk& walk,
                                                   const CShaderDebuggerInstructionIL& instruction,
                                                   InstructionPlace& place)
{
    const ILOpCode op = instruction.GetOpCode();
    const InstructionNumber n = m_nInstructionCount;
    if (IsReturn(op))
    {
        if (!SD_CHECK_MSG(GetHost(), walk.bInFunction || walk.bInOutlineMacro,
                          "bInFunction || bInOutlineMacro"))
        {
            return Refuse(ES_CanNotDebug_InvalidShader, false);
        }
        m_LeftByJump.insert(walk.FCStack.begin(), walk.FCStack.end());
        return true;
    }
    place.pEntry = place.pOpen = nullptr;
    if (op == IL_OP_FUNC)
    {
        if (!SD_CHECK_MSG(GetHost(), !walk.bInFunction, "!bInFunction") ||
            !SD_CHECK_MSG(GetHost(), !walk.bInOutlineMacro, "!bInOutlineMacro") ||
            !SD_CHECK_MSG(GetHost(), walk.bEndMainEncountered, "bEndMainEncountered"))
        {
            return Refuse(ES_CanNotDebug_InvalidShader, false);
        }
        walk.bInFunction = true;
        walk.nCurrentFunction = instruction.GetToken(1);
        m_FunctionInstruction[walk.nCurrentFunction] = n;
        return true;
    }
    if (!SD_CHECK_MSG(GetHost(), walk.FCStack.empty(), "FCStack.empty()"))
    {
        return Refuse(ES_CanNotDebug_InvalidShader, false);
    }
    if (op == IL_OP_END)
    {
        walk.bEndEncountered = true;
        place.bScope = false;
        return true;
    }
    if (op == IL_OP_ENDMAIN)
    {
        walk.bEndMainEncountered = true;
    }
    walk.bInFunction = false;
    m_FunctionEnd[walk.nCurrentFunction] = n;
    return true;
}

bool CShaderDebuggerShaderIL::RefuseUnsupported(ILOpCode op)
{
    char szMessage[256];
    std::snprintf(szMessage, sizeof(szMessage), ES_CanNotDebug_UnsupportedOp,
                  ILShaderUtils::GetOpCodeName(op));
    return Refuse(szMessage, true);
}

Register CShaderDebuggerShaderIL::DestinationOf(const CShaderDebuggerInstructionIL& instruction) const
{
    if (IsPrivateUAVWrite(instruction))
    {
        Register reg;
        reg.reg.type = RT_PrivateUAVAccess;
        reg.reg.number = (instruction.GetOpToken() >> 16) & 0x3FF;
        reg.reg.index = 0;
        // The address is seldom known before the run: every slot is captured, which is always right.
        Register address = instruction.GetSrcRegister(0);
        address.mask = COMP_x;
        reg.reg.pIndexRegister = new Register(address);
        reg.mask = COMP_All;
        return reg;
    }
    Register reg;
    if (!instruction.HasDestReg() || !instruction.GetDestRegister(reg) || reg.reg.type == RT_Unknown ||
        reg.reg.type == RT_GENERIC_MEM)
    {
        return g_Reg_NULL;
    }
    return reg;
}

bool CShaderDebuggerShaderIL::AnalyzeInstruction(const CShaderDebuggerInstructionIL& instruction,
                                                 std::uint32_t nLineNumber)
{
    const InstructionNumber n = m_nInstructionCount;
    Register reg = DestinationOf(instruction);
    if (reg.reg.type == RT_IndexableTemp && reg.reg.pIndexRegister != nullptr &&
        !ResolveIndexRegisterToConstant(reg, n, g_MaxIndexStepsBack))
    {
        SD_LOG(GetHost(), logWARNING,
               "Indexed temp could not be resolved on line %u, instruction %u. Performance may be slow.",
               static_cast<unsigned>(nLineNumber), static_cast<unsigned>(n));
    }
    if (reg != g_Reg_NULL)
    {
        m_RegisterOutput[n] = reg;
    }
    Register dest;
    if (instruction.HasDestReg() && instruction.GetDestRegister(dest) && dest.reg.type == RT_Output)
    {
        m_OutputWriters.insert(n);
    }
    MarkTempRegisters(instruction);
    return true;
}

void CShaderDebuggerShaderIL::MarkTempRegisters(const CShaderDebuggerInstructionIL& instruction)
{
    // Every temp the kernel names counts as used, read ones too: a temp read before any write must not
    // become one of the debugger's, whose values the kernel would then read. Internal temps have no number
    // of their own and are not the kernel's.
    auto mark = [this](const Register& reg)
    {
        if (reg.reg.type == RT_Temp && reg.reg.number < NUM_IL_REGISTER_INDICES)
        {
            m_vTempRegisterUsed[reg.reg.number] = true;
        }
    };
    Register dest;
    if (instruction.HasDestReg() && instruction.GetDestRegister(dest))
    {
        mark(dest);
    }
    for (std::uint32_t i = 0; i < instruction.GetSrcRegCount(); ++i)
    {
        const Register src = instruction.GetSrcRegister(i);
        if (src.reg.type == RT_Temp && src.reg.number < NUM_IL_REGISTER_INDICES)
        {
            SD_CHECK_MSG(GetHost(), m_vTempRegisterUsed[src.reg.number],
                         "m_vTempRegisterUsed[ instruction.GetSrcRegister( i ).reg.number ] == true");
        }
        mark(src);
        if (src.reg.pIndexRegister != nullptr)
        {
            mark(*src.reg.pIndexRegister);
        }
    }
}

bool CShaderDebuggerShaderIL::RecordConstructRegisters(const AnalysisWalk& walk, InstructionNumber n)
{
    auto it = m_RegisterOutput.find(n);
    if (it == m_RegisterOutput.end())
    {
        return true;
    }
    const Register& reg = it->second;
    m_FunctionRegisters[walk.nCurrentFunction].push_back(reg);
    for (CIL_FCConstruct* p : walk.FCStack)
    {
        if (CIL_Loop* pLoop = CIL_FCConstruct::AsLoop(p))
        {
            pLoop->AddRegister(reg);
        }
        else if (CIL_Switch* pSwitch = CIL_FCConstruct::AsSwitch(p))
        {
            pSwitch->AddRegister(reg);
        }
        else if (CIL_IfElseEndif* pIf = CIL_FCConstruct::AsIfElseEndif(p))
        {
            if (pIf->IsInElse(n))
            {
                pIf->AddRegisterInElse(reg);
                continue;
            }
            SD_CHECK_MSG(GetHost(), pIf->IsInIf(n), "Should be in either if or else branch");
            pIf->AddRegisterInIf(reg);
        }
        else if (!SD_CHECK_MSG(GetHost(), false, "Bad flow control type"))
        {
            return false;
        }
    }
    return true;
}

bool CShaderDebuggerShaderIL::IsPrivateUAVWrite(const CShaderDebuggerInstructionIL& instruction) const
{
    const ILOpCode op = instruction.GetOpCode();
    if (op != IL_OP_UAV_RAW_STORE && op != IL_OP_UAV_BYTE_STORE && op != IL_OP_UAV_SHORT_STORE)
    {
        return false;
    }
    return m_PrivateUAVNums.count((instruction.GetOpToken() >> 16) & 0x3FF) != 0;
}

} // namespace NEB_ShaderDebugger
