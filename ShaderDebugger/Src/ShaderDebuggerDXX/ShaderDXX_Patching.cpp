// The patched program of a stop point: the shader's own code up to the stop, the traced value and the
// execution mask copied into spare temporaries, the open constructs closed, and the stage's outputs written
// before every return. Writes to the application's views are left out everywhere, so that no run of a
// patched program changes the application's data; writes to shared memory and barriers are kept, since the
// values before the stop depend on them.
#include "ShaderDebuggerShaderDXX.h"

#include "DXXOpcodes.h"
#include "DXXPatchWriter.h"
#include "DXXRegisterEncoding.h"
#include "ShaderDebuggerDXX.h"
#include "ShaderDebuggerLog.h"

#include <algorithm>

namespace NEB_ShaderDebugger
{

namespace
{

constexpr std::uint32_t g_nProgramHeaderTokens = 2;

bool IsLoopExitOrReturn(std::uint32_t opcode)
{
    return opcode == DXXOp::Ret;
}

// The operand type of an instruction's first operand (after any extended opcode tokens).
std::uint32_t FirstOperandType(const CShaderDebuggerInstructionDXX& instruction)
{
    std::uint32_t nOffset = 1;
    std::uint32_t token = instruction.GetOpToken();
    while ((token & 0x80000000u) != 0 && nOffset < instruction.GetLength())
    {
        token = instruction.GetTokens()[nOffset++];
    }
    return nOffset < instruction.GetLength() ? (instruction.GetTokens()[nOffset] >> 12) & 0xFF : 0xFFFFFFFFu;
}

} // namespace

std::uint32_t GetOutputKey(const RegisterID& reg)
{
    constexpr std::uint32_t nSpecialOutputs = 0x10000;
    switch (reg.type)
    {
    case RT_OutputDepth:
        return nSpecialOutputs;
    case RT_OutputCoverageMask:
        return nSpecialOutputs + 1;
    default:
        return reg.number;
    }
}

bool CShaderDebuggerShaderDXX::IsDroppedWrite(const CShaderDebuggerInstructionDXX& instruction) const
{
    const DX10OpCodeInfo* pInfo = GetDX10OpCodeInfo(instruction.GetOpCode());
    if (pInfo == nullptr || (pInfo->opClass != OCC_Store && pInfo->opClass != OCC_Atomic))
    {
        return false;
    }
    return FirstOperandType(instruction) == DXXOp::OperandUAV;
}

bool CShaderDebuggerShaderDXX::RedirectOutputs(CShaderDebuggerInstructionDXX& instruction) const
{
    Register reg;
    if (instruction.HasDestReg() && instruction.GetDestRegister(reg) && IsOutputRegister(reg))
    {
        const auto it = m_OutputTempRegisters.find(GetOutputKey(reg.reg));
        if (it == m_OutputTempRegisters.end() ||
            !instruction.SetDestRegister(RegisterID(RT_Temp, it->second, 0, nullptr), reg.mask))
        {
            return false;
        }
    }
    if (instruction.HasDestReg2() && instruction.GetDestRegister2(reg) && IsOutputRegister(reg))
    {
        const auto it = m_OutputTempRegisters.find(GetOutputKey(reg.reg));
        if (it == m_OutputTempRegisters.end() ||
            !instruction.SetDestRegister2(RegisterID(RT_Temp, it->second, 0, nullptr), reg.mask))
        {
            return false;
        }
    }
    return true;
}

void CShaderDebuggerShaderDXX::WriteClears(DXXOutputTokenStream& out, std::uint32_t nFirst,
                                           std::uint32_t nCount) const
{
    for (std::uint32_t i = nFirst; i < nFirst + nCount; ++i)
    {
        DXXPatch::MovImmediate4(out, i, 0xF, 0, 0, 0, 0);
    }
}

void CShaderDebuggerShaderDXX::WritePixelDeclarations(DXXOutputTokenStream& stream)
{
    DXXPatch::DclOutput(stream, GetResultsOutputRegister());
    if (HasTwoDestInstructions())
    {
        DXXPatch::DclOutput(stream, GetResults2OutputRegister());
    }
    DXXPatch::DclOutput(stream, GetExecMaskOutputRegister());
    DXXPatch::DclTemps(stream, GetPatchedTempRegisterCount());
    WriteClears(stream, 0, GetPatchedTempRegisterCount());
}

void CShaderDebuggerShaderDXX::WriteVertexDeclarations(DXXOutputTokenStream& stream)
{
    DXXPatch::DclOutputPosition(stream, GetPatchedPositionRegister());
    WritePixelDeclarations(stream);
}

void CShaderDebuggerShaderDXX::WritePixelOutputs(DXXOutputTokenStream& stream)
{
    DXXPatch::MovToOutput(stream, GetResultsOutputRegister(), GetOutputTempRegister());
    if (HasTwoDestInstructions())
    {
        DXXPatch::MovToOutput(stream, GetResults2OutputRegister(), GetOutputTempRegister2());
    }
    DXXPatch::MovToOutput(stream, GetExecMaskOutputRegister(), GetExecMaskTempRegister());
}

void CShaderDebuggerShaderDXX::WriteVertexOutputs(DXXOutputTokenStream& stream)
{
    // The position needs no move here: the program's own position writes went to it directly.
    WritePixelOutputs(stream);
}

void CShaderDebuggerShaderDXX::WriteInputCapture(DXXOutputTokenStream& stream, const Register& inputReg)
{
    // The mask output is declared and set as well: the debugger reads the mask target of every run to
    // know which items ran it, and every item that runs has its inputs.
    DXXPatch::DclOutput(stream, GetResultsOutputRegister());
    DXXPatch::DclOutput(stream, GetExecMaskOutputRegister());
    DXXPatch::DclTemps(stream, GetPatchedTempRegisterCount());
    WriteClears(stream, GetOutputTempRegister(), 1);
    DXXPatch::MovFromRegister(stream, GetOutputTempRegister(), inputReg.mask, inputReg.reg);
    DXXPatch::MovToOutput(stream, GetResultsOutputRegister(), GetOutputTempRegister());
    DXXPatch::MovImmediateToOutput(stream, GetExecMaskOutputRegister(), DXXOp::FloatOne);
}

void CShaderDebuggerShaderDXX::PatchPixelInputCapture(DXXOutputTokenStream& stream, const Register& inputReg)
{
    WriteInputCapture(stream, inputReg);
    DXXPatch::Ret(stream);
}

void CShaderDebuggerShaderDXX::PatchVertexInputCapture(DXXOutputTokenStream& stream, const Register& inputReg)
{
    // Every output of the stream-output layout is declared and written, so that each slot gets a value; the
    // caller copies the program after this for its position, then writes the outputs.
    WriteVertexDeclarations(stream);
    DXXPatch::MovFromRegister(stream, GetOutputTempRegister(), inputReg.mask, inputReg.reg);
    WriteExecMaskTempReg(stream);
}

bool CShaderDebuggerShaderDXX::WriteStagePrologue(DXXOutputTokenStream& out)
{
    switch (GetShaderType())
    {
    case ShaderUtils::ST_Pixel:
        WritePixelDeclarations(out);
        return true;
    case ShaderUtils::ST_Vertex:
        WriteVertexDeclarations(out);
        return true;
    default:
        return false;
    }
}

bool CShaderDebuggerShaderDXX::WriteStageOutputs(DXXOutputTokenStream& out)
{
    switch (GetShaderType())
    {
    case ShaderUtils::ST_Pixel:
        WritePixelOutputs(out);
        return true;
    case ShaderUtils::ST_Vertex:
        WriteVertexOutputs(out);
        return true;
    default:
        return false;
    }
}

bool CShaderDebuggerShaderDXX::WriteStageInputCapture(DXXOutputTokenStream& out, const Register& inputReg)
{
    switch (GetShaderType())
    {
    case ShaderUtils::ST_Pixel:
        PatchPixelInputCapture(out, inputReg);
        return true;
    default:
        // A vertex capture also copies the program for its position: the patch writes it (PatchProgram).
        return false;
    }
}

bool CShaderDebuggerShaderDXX::InLoop() const
{
    return std::any_of(m_FlowControlStack.begin(), m_FlowControlStack.end(),
                       [this](std::uint32_t nPos)
                       { return m_Instructions[nPos].GetOpCode() == DXXOp::Loop; });
}

const CShaderDebuggerInstructionDXX& CShaderDebuggerShaderDXX::PopFlowControlInstruction()
{
    const std::uint32_t nPos = m_FlowControlStack.back();
    m_FlowControlStack.pop_back();
    return m_Instructions[nPos];
}

const CDXX_Loop* CShaderDebuggerShaderDXX::InnermostTargetLoop(const ProgramCounter& target) const
{
    if (target.m_nPos >= m_Instructions.size())
    {
        return nullptr;
    }
    const auto it = m_FlowControl.find(target.m_nPos);
    const CDXX_FCConstruct* pConstruct = it != m_FlowControl.end() ? it->second : nullptr;
    // A stop is taken right after its instruction ran: at a loop head inside the pass, after an endloop
    // outside the loop.
    if (pConstruct != nullptr && m_Instructions[target.m_nPos].GetOpCode() == DXXOp::EndLoop)
    {
        pConstruct = pConstruct->GetParent();
    }
    for (; pConstruct != nullptr; pConstruct = pConstruct->GetParent())
    {
        if (pConstruct->GetType() == DXX_FC_Loop)
        {
            return const_cast<CDXX_FCConstruct*>(pConstruct)->AsLoop();
        }
    }
    return nullptr;
}

void CShaderDebuggerShaderDXX::WriteLoopHead(DXXOutputTokenStream& out, const CDXX_Loop& loop,
                                             const ProgramCounter& target) const
{
    LoopState state{};
    const bool bGotLoopState = target.GetLoopState(loop.GetStart(), state);
    SD_CHECK_MSG(GetHost(), bGotLoopState, "bGotLoopState");
    const std::uint32_t nPasses = bGotLoopState ? state.nLoopIteration + 1 : 1;
    const std::uint32_t c = loop.GetCountRegister();
    const std::uint32_t k = loop.GetCountComponent();
    // Only the final pass of every enclosing loop limits this one: in the passes before it, the loop runs
    // as the program wants (the counter cannot reach 0 in any real run).
    const CDXX_FCConstruct* pParent = loop.GetParent();
    const CDXX_Loop* pOuter = nullptr;
    for (; pParent != nullptr && pOuter == nullptr; pParent = pParent->GetParent())
    {
        pOuter =
            pParent->GetType() == DXX_FC_Loop ? const_cast<CDXX_FCConstruct*>(pParent)->AsLoop() : nullptr;
    }
    if (pOuter != nullptr)
    {
        DXXPatch::MovCScalar(out, c, k, pOuter->GetCountRegister(), pOuter->GetCountComponent(), 0xFFFFFFFFu,
                             nPasses);
    }
    else
    {
        DXXPatch::MovImmediate1(out, c, k, nPasses);
    }
    DXXPatch::WriteInstruction(out, m_Instructions[loop.GetStart()]);
    // The count is taken at the top of each pass, so that a continue cannot skip it.
    DXXPatch::BreakCZero(out, c, k);
    DXXPatch::AddImmediate(out, c, k, 0xFFFFFFFFu);
}

void CShaderDebuggerShaderDXX::WriteExecMaskTempReg(DXXOutputTokenStream& stream) const
{
    DXXPatch::MovImmediate4(stream, GetExecMaskTempRegister(), 0xF, DXXOp::FloatOne, DXXOp::FloatOne,
                            DXXOp::FloatOne, DXXOp::FloatOne);
}

void CShaderDebuggerShaderDXX::WriteExecMask(DXXOutputTokenStream& out, const ProgramCounter& target) const
{
    const CDXX_Loop* pLoop = InnermostTargetLoop(target);
    if (pLoop == nullptr)
    {
        WriteExecMaskTempReg(out);
        return;
    }
    // Set only in the final pass of every enclosing loop; the innermost counter is 0 exactly then.
    DXXPatch::MovCSetOne(out, GetExecMaskTempRegister(), pLoop->GetCountRegister(),
                         pLoop->GetCountComponent());
}

bool CShaderDebuggerShaderDXX::WriteBeforeTarget(DXXOutputTokenStream& out,
                                                 CShaderDebuggerInstructionDXX instruction) const
{
    const std::uint32_t opcode = instruction.GetOpCode();
    if (IsDroppedWrite(instruction))
    {
        return true;
    }
    if (IsLoopExitOrReturn(opcode))
    {
        const_cast<CShaderDebuggerShaderDXX*>(this)->WriteStageOutputs(out);
        DXXPatch::Ret(out);
        return true;
    }
    return RedirectOutputs(instruction) && DXXPatch::WriteInstruction(out, instruction);
}

bool CShaderDebuggerShaderDXX::PatchFlowControlInstruction(DXXOutputTokenStream& stream,
                                                           std::uint32_t nCurrentInstruction,
                                                           const ProgramCounter& nTargetInstruction,
                                                           const CShaderDebuggerInstructionDXX& instruction)
{
    // The stack keeps the positions of the ifs, elses and loops open at this instruction, outermost first,
    // so that the constructs still open at the stop can be closed after it.
    auto popUntil = [this](std::initializer_list<std::uint32_t> opcodes)
    {
        while (!m_FlowControlStack.empty())
        {
            const std::uint32_t opcode = PopFlowControlInstruction().GetOpCode();
            if (std::find(opcodes.begin(), opcodes.end(), opcode) != opcodes.end())
            {
                return;
            }
        }
    };
    switch (instruction.GetOpCode())
    {
    case DXXOp::If:
        m_FlowControlStack.push_back(nCurrentInstruction);
        break;
    case DXXOp::Else:
        popUntil({DXXOp::If});
        m_FlowControlStack.push_back(nCurrentInstruction);
        break;
    case DXXOp::EndIf:
        popUntil({DXXOp::If, DXXOp::Else});
        break;
    case DXXOp::Loop:
    {
        m_FlowControlStack.push_back(nCurrentInstruction);
        // A loop around the stop runs only up to the stop's pass; any other runs as the program wants.
        const CDXX_Loop* pLoop = GetLoopAt(nCurrentInstruction);
        if (pLoop != nullptr && pLoop->GetStart() <= nTargetInstruction.m_nPos &&
            nTargetInstruction.m_nPos <= pLoop->GetEnd())
        {
            WriteLoopHead(stream, *pLoop, nTargetInstruction);
            return true;
        }
        return DXXPatch::WriteInstruction(stream, instruction);
    }
    case DXXOp::EndLoop:
        popUntil({DXXOp::Loop});
        break;
    case DXXOp::Break:
    case DXXOp::BreakC:
    case DXXOp::Ret:
    // Loop continues pass the analysis: they run as written, the counter being taken at the top of each pass.
    case DXXOp::Continue:
    case DXXOp::ContinueC:
        break;
    default:
        // The switch constructs, calls, labels and conditional returns, which the analysis refuses.
        return false;
    }
    return WriteBeforeTarget(stream, instruction);
}

Register CShaderDebuggerShaderDXX::RedirectedDestination(const Register& destReg) const
{
    if (!IsOutputRegister(destReg))
    {
        return destReg;
    }
    const auto it = m_OutputTempRegisters.find(GetOutputKey(destReg.reg));
    return it != m_OutputTempRegisters.end()
               ? Register(RegisterID(RT_Temp, it->second, 0, nullptr), destReg.mask)
               : destReg;
}

void CShaderDebuggerShaderDXX::WriteTargetCopy(DXXOutputTokenStream& stream, const Register& destReg,
                                               std::uint32_t nOutputTemp) const
{
    // The whole register is copied, whatever components the target wrote; only a plain temporary (an
    // output has become one) can be read back whole.
    const Register redirected = RedirectedDestination(destReg);
    if (redirected.reg.type == RT_Temp)
    {
        DXXPatch::MovFromRegister(stream, nOutputTemp, 0xF, redirected.reg);
    }
}

void CShaderDebuggerShaderDXX::WriteTargetInstruction(DXXOutputTokenStream& stream,
                                                      CShaderDebuggerInstructionDXX instruction,
                                                      const Register& destReg,
                                                      std::uint32_t nOutputTemp) const
{
    RedirectOutputs(instruction);
    DXXPatch::WriteInstruction(stream, instruction);
    WriteTargetCopy(stream, destReg, nOutputTemp);
}

void CShaderDebuggerShaderDXX::WriteTargetInstruction2(DXXOutputTokenStream& stream,
                                                       CShaderDebuggerInstructionDXX instruction,
                                                       const Register& destReg, std::uint32_t nOutputTemp,
                                                       const Register& destReg2,
                                                       std::uint32_t nOutputTemp2) const
{
    RedirectOutputs(instruction);
    DXXPatch::WriteInstruction(stream, instruction);
    WriteTargetCopy(stream, destReg, nOutputTemp);
    WriteTargetCopy(stream, destReg2, nOutputTemp2);
}

void CShaderDebuggerShaderDXX::WriteTarget(DXXOutputTokenStream& out,
                                           const CShaderDebuggerInstructionDXX& instruction,
                                           const ProgramCounter& nTargetInstruction) const
{
    if (IsDroppedWrite(instruction))
    {
        return;
    }
    Register dest;
    Register dest2;
    const bool bDest = instruction.HasDestReg() && instruction.GetDestRegister(dest);
    const bool bDest2 = instruction.HasDestReg2() && instruction.GetDestRegister2(dest2);
    // The analysis recorded what the stop writes; the patch copies those registers out.
    const Register destReg = bDest2 && (!bDest || dest.reg.type == RT_Null) ? dest2
                             : bDest                                        ? dest
                                                                            : g_Reg_NULL;
    SD_CHECK_MSG(GetHost(), destReg == g_Reg_NULL || GetDestRegister(nTargetInstruction) == destReg,
                 "m_RegisterOutput[nTargetInstruction.m_nPos] == destReg");
    if (bDest2 && bDest && dest.reg.type != RT_Null)
    {
        SD_CHECK_MSG(GetHost(), GetDestRegister2(nTargetInstruction) == dest2,
                     "m_RegisterOutput2[nTargetInstruction.m_nPos] == destReg2");
    }
    if (bDest2 && (!bDest || dest.reg.type == RT_Null))
    {
        // With only a second destination, that one is the traced value.
        WriteTargetInstruction(out, instruction, dest2, GetOutputTempRegister());
    }
    else if (bDest2)
    {
        WriteTargetInstruction2(out, instruction, dest, GetOutputTempRegister(), dest2,
                                GetOutputTempRegister2());
    }
    else
    {
        WriteTargetInstruction(out, instruction, bDest ? dest : g_Reg_NULL, GetOutputTempRegister());
    }
}

bool CShaderDebuggerShaderDXX::ReadExecutable(DXXInputTokenStream& in,
                                              CShaderDebuggerInstructionDXX& instruction)
{
    do
    {
        if (!instruction.ReadInstruction(in))
        {
            return false;
        }
    } while (!instruction.IsInstruction());
    return true;
}

bool CShaderDebuggerShaderDXX::RedirectOutputWrites(CShaderDebuggerInstructionDXX& instruction) const
{
    bool bReadable = false;
    bool bLive = false;
    auto redirect =
        [&](Register reg, bool (CShaderDebuggerInstructionDXX::*set)(const RegisterID&, RegisterMask))
    {
        bReadable = true;
        if (!IsOutputRegister(reg))
        {
            bLive = true;
        }
        else if (IsPositionOutput(reg))
        {
            bLive = (instruction.*set)(RegisterID(RT_Output, GetPatchedPositionRegister(), 0, nullptr),
                                       reg.mask) ||
                    bLive;
        }
        else
        {
            (instruction.*set)(RegisterID(RT_Null, 0, 0, nullptr), 0);
        }
    };
    Register reg;
    if (instruction.HasDestReg() && instruction.GetDestRegister(reg))
    {
        redirect(reg, &CShaderDebuggerInstructionDXX::SetDestRegister);
    }
    if (instruction.HasDestReg2() && instruction.GetDestRegister2(reg))
    {
        redirect(reg, &CShaderDebuggerInstructionDXX::SetDestRegister2);
    }
    return bLive || !bReadable;
}

bool CShaderDebuggerShaderDXX::IsPositionOutput(const Register& reg) const
{
    // Only a vertex program that declares a position has one; its other outputs are not the position.
    return GetShaderType() == ShaderUtils::ST_Vertex && m_bWritesPosition && reg.reg.type == RT_Output &&
           reg.reg.number == GetPositionOutputRegister();
}

void CShaderDebuggerShaderDXX::WritePositionWrite(DXXOutputTokenStream& stream,
                                                  const CShaderDebuggerInstructionDXX& instruction) const
{
    if (GetShaderType() != ShaderUtils::ST_Vertex || !m_bWritesPosition ||
        !instruction.WritesToReg(Register(RegisterID(RT_Output, GetPositionOutputRegister(), 0, nullptr), 0)))
    {
        return;
    }
    // The position goes straight to the patched position output, written ahead of the instruction itself,
    // which sends it to its replacement (the traced value of a later stop at the position reads that). This
    // copy writes nothing else: a second destination that is a register of the program would otherwise be
    // written twice, the second time from the value that the first write left (sincos r0, o0, r0).
    CShaderDebuggerInstructionDXX copy = instruction;
    if (!RedirectOutputWrites(copy))
    {
        return;
    }
    Register reg;
    if (copy.HasDestReg() && copy.GetDestRegister(reg) && reg.reg.type != RT_Output)
    {
        copy.SetDestRegister(RegisterID(RT_Null, 0, 0, nullptr), 0);
    }
    if (copy.HasDestReg2() && copy.GetDestRegister2(reg) && reg.reg.type != RT_Output)
    {
        copy.SetDestRegister2(RegisterID(RT_Null, 0, 0, nullptr), 0);
    }
    DXXPatch::WriteInstruction(stream, copy);
}

void CShaderDebuggerShaderDXX::CopyPositionWrites(DXXOutputTokenStream& stream, DXXInputTokenStream& in,
                                                  CShaderDebuggerInstructionDXX& instruction)
{
    // The rest of a vertex program runs as written from the instruction given, so that its position is the
    // program's own: position writes go to the patched position output, writes of its other outputs are
    // dropped. It ends at the return outside every block, which the caller writes with the outputs; a
    // return inside a block writes them first, as before the stop. The constructs open where it starts are
    // those still on the flow-control stack. A loop around the stop still ends after the stop's pass, since
    // the stop's value and mask are those of that pass; a position that the later passes would change is
    // that of the loop so ended.
    //
    // The rest of a loop around the stop also comes before the stop in the loop's next pass: there every
    // instruction is written as before the stop, its outputs kept in their replacements too, so that the
    // stop shows the whole register it writes as the earlier passes left it.
    // The constructs open here, outermost first: whether each is a loop around the stop.
    std::vector<bool> open;
    for (const std::uint32_t nPos : m_FlowControlStack)
    {
        open.push_back(m_Instructions[nPos].GetOpCode() == DXXOp::Loop);
    }
    do
    {
        const std::uint32_t opcode = instruction.GetOpCode();
        if (opcode == DXXOp::Ret && open.empty())
        {
            return;
        }
        if (opcode == DXXOp::If || opcode == DXXOp::Loop)
        {
            open.push_back(false);
        }
        else if ((opcode == DXXOp::EndIf || opcode == DXXOp::EndLoop) && !open.empty())
        {
            open.pop_back();
        }
        const bool bInLoopAroundStop = std::find(open.begin(), open.end(), true) != open.end();
        if (opcode == DXXOp::Loop)
        {
            DXXPatch::WriteInstruction(stream, instruction);
        }
        else if (opcode == DXXOp::Ret || bInLoopAroundStop)
        {
            WritePositionWrite(stream, instruction);
            WriteBeforeTarget(stream, instruction);
        }
        else if (!IsDroppedWrite(instruction))
        {
            CShaderDebuggerInstructionDXX copy = instruction;
            if (RedirectOutputWrites(copy))
            {
                DXXPatch::WriteInstruction(stream, copy);
            }
        }
    } while (ReadExecutable(in, instruction));
}

bool CShaderDebuggerShaderDXX::FinalizeFlowControl(DXXInputTokenStream& in, DXXOutputTokenStream& stream,
                                                   std::uint32_t nTarget)
{
    if (InLoop())
    {
        // The rest of the outermost open loop runs as written, so that later passes are real; what it holds
        // closes with it.
        const auto itLoop = std::find_if(m_FlowControlStack.begin(), m_FlowControlStack.end(),
                                         [this](std::uint32_t nPos)
                                         { return m_Instructions[nPos].GetOpCode() == DXXOp::Loop; });
        const CDXX_Loop* pLoop = GetLoopAt(*itLoop);
        const std::uint32_t nEnd = pLoop != nullptr ? pLoop->GetEnd() : nTarget;
        m_FlowControlStack.erase(itLoop, m_FlowControlStack.end());
        CShaderDebuggerInstructionDXX instruction(m_pDebugger);
        for (std::uint32_t n = nTarget; n < nEnd;)
        {
            if (!ReadExecutable(in, instruction))
            {
                return true;
            }
            ++n;
            SD_CHECK_MSG(GetHost(), m_Instructions[n].GetOpCode() == instruction.GetOpCode(),
                         "m_Instructions[nCurrentInstruction].GetOpCode() == instruction.GetOpCode()");
            if (instruction.GetOpCode() == DXXOp::Loop)
            {
                DXXPatch::WriteInstruction(stream, instruction);
                continue;
            }
            WriteBeforeTarget(stream, instruction);
        }
    }
    while (!m_FlowControlStack.empty())
    {
        const CShaderDebuggerInstructionDXX& instruction = PopFlowControlInstruction();
        SD_LOG(GetHost(), logMESSAGE, "\t%s\n", GetDX10OpCodeName(instruction.GetOpCode()));
        if (instruction.GetOpCode() == DXXOp::If || instruction.GetOpCode() == DXXOp::Else)
        {
            DXXPatch::EndIf(stream);
        }
        else
        {
            SD_CHECK_MSG(GetHost(), false, "Unhandled flow control op");
        }
    }
    return true;
}

bool CShaderDebuggerShaderDXX::PatchProgram(const void* pOriginalChunkHeader, DXXOutputTokenStream& stream,
                                            const ProgramCounter& nTargetInstruction,
                                            const Register& targetInputReg)
{
    const std::vector<std::uint32_t> words = CopyProgramChunk(pOriginalChunkHeader);
    if (!SD_CHECK_MSG(GetHost(), pOriginalChunkHeader != nullptr, "pOriginalChunkHeader") || !m_bAnalyzed ||
        words.empty() ||
        !SD_CHECK_MSG(GetHost(), (words.size() - 2) * 4 == words[3] * sizeof(std::uint32_t),
                      "DECODE_D3D10_SB_TOKENIZED_PROGRAM_LENGTH(pOriginalChunkHeader->dwChunkDataSize) == "
                      "(pSrcHeader->dwTokenCount * sizeof(DWORD))"))
    {
        return false;
    }
    SD_CHECK_MSG(GetHost(), m_FlowControlStack.empty(), "m_FlowControlStack.empty()");
    const bool bInputCapture = targetInputReg != g_Reg_NULL;
    m_FlowControlStack.clear();
    BeginProgramChunk(stream, words);
    DXXInputTokenStream in(m_pDebugger, words.data() + g_nProgramStartWord,
                           words.size() - g_nProgramStartWord);
    CShaderDebuggerInstructionDXX instruction(m_pDebugger);
    std::uint32_t n = 0;
    while (instruction.ReadInstruction(in))
    {
        const std::uint32_t opcode = instruction.GetOpCode();
        if (!instruction.IsInstruction())
        {
            std::uint32_t dwTempCount = 0;
            if (opcode == DXXOp::DclTemps)
            {
                // The analysis read this count; the patch declares its own.
                SD_CHECK_MSG(GetHost(), instruction.ReadToken(dwTempCount),
                             "instruction.ReadToken(dwTempCount)");
            }
            const bool bDropped = opcode == DXXOp::DclTemps ||
                                  (instruction.IsDCLOutput() && !IsDX10UAVDeclarationOpCode(opcode));
            if (!bDropped && !RewriteDeclaration(stream, instruction))
            {
                DXXPatch::WriteInstruction(stream, instruction);
            }
            continue;
        }
        if (n == 0)
        {
            if (bInputCapture && GetShaderType() == ShaderUtils::ST_Vertex)
            {
                // The capture streams the program's own position too.
                PatchVertexInputCapture(stream, targetInputReg);
                CopyPositionWrites(stream, in, instruction);
                WriteVertexOutputs(stream);
                DXXPatch::Ret(stream);
                break;
            }
            if (bInputCapture)
            {
                WriteStageInputCapture(stream, targetInputReg);
                break;
            }
            WriteStagePrologue(stream);
        }
        const bool bTarget = n == nTargetInstruction.m_nPos;
        if (IsDX10FlowControlOpCode(opcode))
        {
            PatchFlowControlInstruction(stream, n, nTargetInstruction, instruction);
        }
        else if (bTarget)
        {
            WritePositionWrite(stream, instruction);
            WriteTarget(stream, instruction, nTargetInstruction);
        }
        else
        {
            WritePositionWrite(stream, instruction);
            WriteBeforeTarget(stream, instruction);
        }
        if (bTarget)
        {
            // The mask of a flow-control stop tells which items went on after it: it is set behind it.
            WriteExecMask(stream, nTargetInstruction);
            if (GetShaderType() == ShaderUtils::ST_Vertex)
            {
                // The copy begins after the stop, whose position write was written with it: run a second
                // time, a stop that reads what it writes (add r0, r0, l(1)) would leave a value the program
                // never had, and a construct's own instruction would open or close it twice.
                if (ReadExecutable(in, instruction))
                {
                    CopyPositionWrites(stream, in, instruction);
                }
            }
            else
            {
                FinalizeFlowControl(in, stream, n);
            }
            WriteStageOutputs(stream);
            DXXPatch::Ret(stream);
            break;
        }
        ++n;
    }
    FinishProgramChunk(stream);
    m_FlowControlStack.clear();
    return true;
}

bool CShaderDebuggerShaderDXX::PatchSHDRChunk(const void* pOriginalChunkHeader, DXXOutputTokenStream& stream,
                                              const ProgramCounter& nTargetInstruction,
                                              const Register& targetInputReg)
{
    return PatchProgram(pOriginalChunkHeader, stream, nTargetInstruction, targetInputReg);
}

bool CShaderDebuggerShaderDXX::PatchShaderCodeChunk(DXXOutputTokenStream& stream,
                                                    const ProgramCounter& target, const Register& inputReg)
{
    return PatchSHDRChunk(m_ShaderObject.GetShaderCodeChunk(), stream, target, inputReg);
}

std::vector<std::uint32_t> CShaderDebuggerShaderDXX::PatchProgramChunk(const ProgramCounter& target,
                                                                       const Register& inputReg)
{
    DXXOutputTokenStream stream(m_pDebugger, m_ShaderObject.GetShaderCodeChunkSize() / 4 + 1);
    if (!PatchShaderCodeChunk(stream, target, inputReg))
    {
        return {};
    }
    return std::vector<std::uint32_t>(stream.GetStream(), stream.GetStream() + stream.GetTokensWritten());
}

std::vector<std::uint32_t> CShaderDebuggerShaderDXX::CopyProgramChunk(const void* pChunkHeader)
{
    const std::uint32_t nChunkSize = D3D10ShaderObject::GetChunkSize(pChunkHeader);
    if (nChunkSize < g_nChunkHeaderSize + g_nProgramHeaderTokens * 4)
    {
        return {};
    }
    std::vector<std::uint32_t> words(nChunkSize / 4);
    std::memcpy(words.data(), pChunkHeader, words.size() * 4);
    return words;
}

void CShaderDebuggerShaderDXX::BeginProgramChunk(DXXOutputTokenStream& out,
                                                 const std::vector<std::uint32_t>& words)
{
    // Tag and version as they were; the sizes are written when the program is complete.
    out.WriteToken(words[0]);
    out.WriteToken(0);
    out.WriteToken(words[2]);
    out.WriteToken(0);
}

void CShaderDebuggerShaderDXX::FinishProgramChunk(DXXOutputTokenStream& out)
{
    const std::uint32_t nProgramTokens = static_cast<std::uint32_t>(out.GetTokensWritten() - 2);
    out.WriteTokenAt(1, nProgramTokens * 4);
    out.WriteTokenAt(3, nProgramTokens);
}

bool CShaderDebuggerShaderDXX::RewriteDeclaration(DXXOutputTokenStream& /*out*/,
                                                  const CShaderDebuggerInstructionDXX& /*instruction*/)
{
    return false;
}

bool CShaderDebuggerShaderDXX::PatchOSGNChunk()
{
    D3D10ShaderObject& patched = m_PatchedShaderObject;
    auto add = [&patched](const char* szName, std::uint32_t nIndex, std::uint32_t nRegister,
                          std::uint32_t nSystemValue)
    {
        D3D10ShaderObject::D3D10_Signature element{};
        element.dwSemanticIndex = nIndex;
        element.dwSystemValueType = nSystemValue;
        element.dwComponentType = 3;
        element.dwRegister = nRegister;
        element.nMask = 0xF;
        return patched.AddOutputSignature(szName, element);
    };
    bool bOk = true;
    switch (GetShaderType())
    {
    case ShaderUtils::ST_Pixel:
        patched.ResetOutputSignature();
        bOk = add("SV_Target", GetResultsOutputRegister(), GetResultsOutputRegister(), 0) &&
              add("SV_Target", GetExecMaskOutputRegister(), GetExecMaskOutputRegister(), 0) &&
              (!HasTwoDestInstructions() ||
               add("SV_Target", GetResults2OutputRegister(), GetResults2OutputRegister(), 0));
        break;
    case ShaderUtils::ST_Vertex:
    {
        // The host streams these out by name: value, mask, second value and position each to a buffer. Every
        // vertex program has the four, so that one stream-output layout serves them all; the debugger binds a
        // second-results buffer for every vertex program, and reads it only when the program writes one.
        constexpr std::uint32_t nSystemValuePosition = 1;
        patched.ResetOutputSignature();
        bOk = add("SV_Position", 0, GetPatchedPositionRegister(), nSystemValuePosition) &&
              add("DBG_OUTPUT", 0, GetResultsOutputRegister(), 0) &&
              add("DBG_EXEC_MASK", 0, GetExecMaskOutputRegister(), 0) &&
              add("DBG_OUTPUT", 1, GetResults2OutputRegister(), 0);
        break;
    }
    case ShaderUtils::ST_Compute:
        // A compute program's results leave through its view; its signature stays as it was.
        return true;
    default:
        SD_CHECK_MSG(GetHost(), false, "Unsupported shader type");
        return true;
    }
    return bOk && patched.RebuildOSGNChunk();
}

bool CShaderDebuggerShaderDXX::PatchResourceDefinitions(D3D10ShaderObject& /*patched*/) const
{
    return true;
}

std::unique_ptr<IBlob> CShaderDebuggerShaderDXX::CreatePatchedContainer(const ProgramCounter& target,
                                                                        const Register& inputReg)
{
    if (!IsShaderDebuggable(DM_Asm))
    {
        return nullptr;
    }
    m_PatchedShaderObject = m_ShaderObject;
    DXXOutputTokenStream stream(m_pDebugger, m_ShaderObject.GetShaderCodeChunkSize() / 4 + 1);
    if (!PatchShaderCodeChunk(stream, target, inputReg))
    {
        return nullptr;
    }
    m_PatchedShaderObject.SetShaderCodeChunk(stream.GetStream());
    if (m_PatchedShaderObject.GetShaderCodeChunk() == nullptr || !PatchOSGNChunk() ||
        !PatchResourceDefinitions(m_PatchedShaderObject))
    {
        SD_LOG(GetHost(), logERROR, "Shader patching failed.\n");
        return nullptr;
    }
    std::unique_ptr<IBlob> pBlob(m_PatchedShaderObject.CreateShaderBlob(
        g_nChunk_RDEF | g_nChunk_ISGN | g_nChunk_OSGN | g_nChunk_ShaderCode | g_nChunk_STAT));
    if (pBlob == nullptr)
    {
        SD_LOG(GetHost(), logERROR, "Shader patching failed.\n");
    }
    return pBlob;
}

} // namespace NEB_ShaderDebugger
