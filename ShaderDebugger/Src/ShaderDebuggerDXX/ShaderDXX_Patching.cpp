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

bool CShaderDebuggerShaderDXX::WriteStagePrologue(DXXOutputTokenStream& out)
{
    if (GetShaderType() != ShaderUtils::ST_Pixel)
    {
        return false;
    }
    DXXPatch::DclOutput(out, GetResultsOutputRegister());
    if (HasTwoDestInstructions())
    {
        DXXPatch::DclOutput(out, GetResults2OutputRegister());
    }
    DXXPatch::DclOutput(out, GetExecMaskOutputRegister());
    DXXPatch::DclTemps(out, GetPatchedTempRegisterCount());
    WriteClears(out, 0, GetPatchedTempRegisterCount());
    return true;
}

bool CShaderDebuggerShaderDXX::WriteStageOutputs(DXXOutputTokenStream& out)
{
    if (GetShaderType() != ShaderUtils::ST_Pixel)
    {
        return false;
    }
    DXXPatch::MovToOutput(out, GetResultsOutputRegister(), GetOutputTempRegister());
    if (HasTwoDestInstructions())
    {
        DXXPatch::MovToOutput(out, GetResults2OutputRegister(), GetOutputTempRegister2());
    }
    DXXPatch::MovToOutput(out, GetExecMaskOutputRegister(), GetExecMaskTempRegister());
    return true;
}

bool CShaderDebuggerShaderDXX::WriteStageInputCapture(DXXOutputTokenStream& out, const Register& inputReg)
{
    if (GetShaderType() != ShaderUtils::ST_Pixel)
    {
        return false;
    }
    DXXPatch::DclOutput(out, GetResultsOutputRegister());
    DXXPatch::DclOutput(out, GetExecMaskOutputRegister());
    DXXPatch::DclTemps(out, GetPatchedTempRegisterCount());
    WriteClears(out, GetOutputTempRegister(), 1);
    DXXPatch::MovFromRegister(out, GetOutputTempRegister(), inputReg.mask, inputReg.reg);
    DXXPatch::MovToOutput(out, GetResultsOutputRegister(), GetOutputTempRegister());
    DXXPatch::MovImmediateToOutput(out, GetExecMaskOutputRegister(), DXXOp::FloatOne);
    DXXPatch::Ret(out);
    return true;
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
    const std::uint32_t nPasses = target.GetLoopState(loop.GetStart(), state) ? state.nLoopIteration + 1 : 1;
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

void CShaderDebuggerShaderDXX::WriteExecMask(DXXOutputTokenStream& out, const ProgramCounter& target) const
{
    const CDXX_Loop* pLoop = InnermostTargetLoop(target);
    if (pLoop == nullptr)
    {
        DXXPatch::MovImmediate4(out, GetExecMaskTempRegister(), 0xF, DXXOp::FloatOne, DXXOp::FloatOne,
                                DXXOp::FloatOne, DXXOp::FloatOne);
        return;
    }
    // Set only in the final pass of every enclosing loop; the innermost counter is 0 exactly then.
    DXXPatch::MovCSetOne(out, GetExecMaskTempRegister(), pLoop->GetCountRegister(),
                         pLoop->GetCountComponent());
}

bool CShaderDebuggerShaderDXX::WriteBeforeTarget(DXXOutputTokenStream& out,
                                                 CShaderDebuggerInstructionDXX instruction,
                                                 const ProgramCounter& /*target*/) const
{
    const std::uint32_t opcode = instruction.GetOpCode();
    if (opcode == DXXOp::Loop)
    {
        return true; // written by the caller, which knows the position
    }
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

void CShaderDebuggerShaderDXX::WriteTarget(DXXOutputTokenStream& out,
                                           CShaderDebuggerInstructionDXX instruction,
                                           const ProgramCounter& target) const
{
    if (instruction.GetOpCode() == DXXOp::Loop)
    {
        // The head of the pass that the stop names: the loop is limited to that pass.
        WriteLoopHead(out, *GetLoopAt(target.m_nPos), target);
    }
    else if (IsDX10FlowControlOpCode(instruction.GetOpCode()))
    {
        // The mask of a flow-control stop tells which items went on after it: it is set behind it.
        WriteBeforeTarget(out, instruction, target);
    }
    else if (!IsDroppedWrite(instruction))
    {
        RedirectOutputs(instruction);
        DXXPatch::WriteInstruction(out, instruction);
        Register dest;
        const bool bDest = instruction.HasDestReg() && instruction.GetDestRegister(dest);
        if (bDest && dest.reg.type == RT_Temp)
        {
            DXXPatch::MovFromRegister(out, GetOutputTempRegister(), 0xF, dest.reg);
        }
        Register dest2;
        if (instruction.HasDestReg2() && instruction.GetDestRegister2(dest2) && dest2.reg.type == RT_Temp)
        {
            // With only a second destination, that one is the traced value.
            const bool bOnlySecond = !bDest || dest.reg.type == RT_Null;
            DXXPatch::MovFromRegister(out, bOnlySecond ? GetOutputTempRegister() : GetOutputTempRegister2(),
                                      0xF, dest2.reg);
        }
    }
    WriteExecMask(out, target);
}

void CShaderDebuggerShaderDXX::WriteAfterTarget(DXXOutputTokenStream& out, DXXInputTokenStream& in,
                                                std::uint32_t nTarget) const
{
    // The constructs still open after the stop's instruction ran, innermost first: an endif or endloop
    // has closed its own.
    std::vector<const CDXX_FCConstruct*> open;
    const auto it = m_FlowControl.find(nTarget);
    const CDXX_FCConstruct* pConstruct = it != m_FlowControl.end() ? it->second : nullptr;
    const std::uint32_t opcode = m_Instructions[nTarget].GetOpCode();
    if (pConstruct != nullptr && (opcode == DXXOp::EndIf || opcode == DXXOp::EndLoop))
    {
        pConstruct = pConstruct->GetParent();
    }
    for (; pConstruct != nullptr; pConstruct = pConstruct->GetParent())
    {
        open.push_back(pConstruct);
    }
    std::size_t nOutermostLoop = open.size();
    for (std::size_t i = 0; i < open.size(); ++i)
    {
        if (open[i]->GetType() == DXX_FC_Loop)
        {
            nOutermostLoop = i;
        }
    }
    std::size_t nClosedUpTo = 0;
    if (nOutermostLoop < open.size())
    {
        // The rest of the outermost open loop runs as written, so that later passes are real.
        const std::uint32_t nEnd = const_cast<CDXX_FCConstruct*>(open[nOutermostLoop])->AsLoop()->GetEnd();
        CShaderDebuggerInstructionDXX instruction(m_pDebugger);
        std::uint32_t n = nTarget;
        while (n < nEnd)
        {
            do
            {
                if (!instruction.ReadInstruction(in))
                {
                    return;
                }
            } while (!instruction.IsInstruction());
            ++n;
            if (instruction.GetOpCode() == DXXOp::Loop)
            {
                DXXPatch::WriteInstruction(out, instruction);
                continue;
            }
            WriteBeforeTarget(out, instruction, ProgramCounter(n));
        }
        nClosedUpTo = nOutermostLoop + 1;
    }
    for (std::size_t i = nClosedUpTo; i < open.size(); ++i)
    {
        if (open[i]->GetType() == DXX_FC_IfElseEndif)
        {
            DXXPatch::EndIf(out);
        }
    }
}

std::vector<std::uint32_t> CShaderDebuggerShaderDXX::PatchProgramChunk(const ProgramCounter& target,
                                                                       const Register& inputReg)
{
    const void* pChunk = m_ShaderObject.GetShaderCodeChunk();
    const std::uint32_t nChunkSize = D3D10ShaderObject::GetChunkSize(pChunk);
    if (!m_bAnalyzed || nChunkSize < g_nChunkHeaderSize + g_nProgramHeaderTokens * 4)
    {
        return {};
    }
    std::vector<std::uint32_t> words(nChunkSize / 4);
    std::memcpy(words.data(), pChunk, words.size() * 4);
    const bool bInputCapture = inputReg != g_Reg_NULL;

    DXXOutputTokenStream out(m_pDebugger, words.size() * 2);
    out.WriteToken(words[0]);
    out.WriteToken(0);
    out.WriteToken(words[2]);
    out.WriteToken(0);
    DXXInputTokenStream in(m_pDebugger, words.data() + 4, words.size() - 4);
    CShaderDebuggerInstructionDXX instruction(m_pDebugger);
    std::uint32_t n = 0;
    bool bDone = false;
    while (!bDone && instruction.ReadInstruction(in))
    {
        const std::uint32_t opcode = instruction.GetOpCode();
        if (!instruction.IsInstruction())
        {
            const bool bDropped = opcode == DXXOp::DclTemps ||
                                  (instruction.IsDCLOutput() && !IsDX10UAVDeclarationOpCode(opcode));
            if (!bDropped && !RewriteDeclaration(out, instruction))
            {
                DXXPatch::WriteInstruction(out, instruction);
            }
            continue;
        }
        if (n == 0)
        {
            if (bInputCapture)
            {
                WriteStageInputCapture(out, inputReg);
                break;
            }
            WriteStagePrologue(out);
        }
        if (n == target.m_nPos)
        {
            WriteTarget(out, instruction, target);
            WriteAfterTarget(out, in, n);
            WriteStageOutputs(out);
            DXXPatch::Ret(out);
            bDone = true;
            continue;
        }
        const CDXX_Loop* pLoop = opcode == DXXOp::Loop ? GetLoopAt(n) : nullptr;
        if (pLoop != nullptr && pLoop->GetStart() < target.m_nPos && target.m_nPos <= pLoop->GetEnd())
        {
            WriteLoopHead(out, *pLoop, target);
        }
        else if (opcode == DXXOp::Loop)
        {
            DXXPatch::WriteInstruction(out, instruction);
        }
        else
        {
            WriteBeforeTarget(out, instruction, target);
        }
        ++n;
    }
    std::vector<std::uint32_t> chunk(out.GetStream(), out.GetStream() + out.GetTokensWritten());
    const std::uint32_t nProgramTokens = static_cast<std::uint32_t>(chunk.size() - 2);
    chunk[1] = nProgramTokens * 4;
    chunk[3] = nProgramTokens;
    return chunk;
}

bool CShaderDebuggerShaderDXX::RewriteDeclaration(DXXOutputTokenStream& /*out*/,
                                                  const CShaderDebuggerInstructionDXX& /*instruction*/)
{
    return false;
}

bool CShaderDebuggerShaderDXX::PatchOutputSignature(D3D10ShaderObject& patched) const
{
    if (GetShaderType() != ShaderUtils::ST_Pixel)
    {
        return true;
    }
    patched.ResetOutputSignature();
    auto add = [&patched](std::uint32_t nRegister)
    {
        D3D10ShaderObject::D3D10_Signature element{};
        element.dwSemanticIndex = nRegister;
        element.dwComponentType = 3;
        element.dwRegister = nRegister;
        element.nMask = 0xF;
        return patched.AddOutputSignature("SV_Target", element);
    };
    bool bOk = add(GetResultsOutputRegister()) && add(GetExecMaskOutputRegister());
    if (HasTwoDestInstructions())
    {
        bOk = bOk && add(GetResults2OutputRegister());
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
    const std::vector<std::uint32_t> chunk = PatchProgramChunk(target, inputReg);
    if (chunk.empty())
    {
        return nullptr;
    }
    D3D10ShaderObject patched(m_ShaderObject);
    patched.SetShaderCodeChunk(chunk.data());
    if (patched.GetShaderCodeChunk() == nullptr || !PatchOutputSignature(patched) ||
        !PatchResourceDefinitions(patched))
    {
        SD_LOG(GetHost(), logERROR, "Shader patching failed.\n");
        return nullptr;
    }
    std::unique_ptr<IBlob> pBlob(patched.CreateShaderBlob(g_nChunk_RDEF | g_nChunk_ISGN | g_nChunk_OSGN |
                                                          g_nChunk_ShaderCode | g_nChunk_STAT));
    if (pBlob == nullptr)
    {
        SD_LOG(GetHost(), logERROR, "Shader patching failed.\n");
    }
    return pBlob;
}

} // namespace NEB_ShaderDebugger
