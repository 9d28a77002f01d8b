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

namespace
{

bool IsDrawStage(ShaderUtils::ShaderType type)
{
    return type == ShaderUtils::ST_Pixel || type == ShaderUtils::ST_Vertex;
}

} // namespace

void CShaderDebuggerShaderDXX::WriteOutputDeclarations(DXXOutputTokenStream& out) const
{
    if (GetShaderType() == ShaderUtils::ST_Vertex)
    {
        DXXPatch::DclOutputPosition(out, GetPatchedPositionRegister());
    }
    DXXPatch::DclOutput(out, GetResultsOutputRegister());
    if (HasTwoDestInstructions())
    {
        DXXPatch::DclOutput(out, GetResults2OutputRegister());
    }
    DXXPatch::DclOutput(out, GetExecMaskOutputRegister());
}

bool CShaderDebuggerShaderDXX::WriteStagePrologue(DXXOutputTokenStream& out)
{
    if (!IsDrawStage(GetShaderType()))
    {
        return false;
    }
    WriteOutputDeclarations(out);
    DXXPatch::DclTemps(out, GetPatchedTempRegisterCount());
    WriteClears(out, 0, GetPatchedTempRegisterCount());
    return true;
}

bool CShaderDebuggerShaderDXX::WriteStageOutputs(DXXOutputTokenStream& out)
{
    if (!IsDrawStage(GetShaderType()))
    {
        return false;
    }
    DXXPatch::MovToOutput(out, GetResultsOutputRegister(), GetOutputTempRegister());
    if (HasTwoDestInstructions())
    {
        DXXPatch::MovToOutput(out, GetResults2OutputRegister(), GetOutputTempRegister2());
    }
    DXXPatch::MovToOutput(out, GetExecMaskOutputRegister(), GetExecMaskTempRegister());
    if (GetShaderType() == ShaderUtils::ST_Vertex)
    {
        // The program's own position, from the temporary that took its writes; a program without one
        // streams zeros there.
        const auto it = m_OutputTempRegisters.find(m_nPositionOutputRegister);
        if (m_bWritesPosition && it != m_OutputTempRegisters.end())
        {
            DXXPatch::MovToOutput(out, GetPatchedPositionRegister(), it->second);
        }
        else
        {
            DXXPatch::MovImmediateToOutput(out, GetPatchedPositionRegister(), 0);
        }
    }
    return true;
}

bool CShaderDebuggerShaderDXX::WriteStageInputCapture(DXXOutputTokenStream& out, const Register& inputReg)
{
    if (GetShaderType() == ShaderUtils::ST_Vertex)
    {
        // Every declared output is written, so that each stream-output slot gets a value.
        WriteStagePrologue(out);
        DXXPatch::MovFromRegister(out, GetOutputTempRegister(), inputReg.mask, inputReg.reg);
        DXXPatch::MovImmediate4(out, GetExecMaskTempRegister(), 0xF, DXXOp::FloatOne, DXXOp::FloatOne,
                                DXXOp::FloatOne, DXXOp::FloatOne);
        WriteStageOutputs(out);
        DXXPatch::Ret(out);
        return true;
    }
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

void CShaderDebuggerShaderDXX::CopyRestOfProgram(DXXOutputTokenStream& out, DXXInputTokenStream& in,
                                                 std::uint32_t nTarget) const
{
    // The rest of a vertex program runs as written (its loops limited as before the stop), so that its
    // position is the program's own; it ends at the return outside every block, which the caller writes
    // with the outputs.
    CShaderDebuggerInstructionDXX instruction(m_pDebugger);
    for (std::uint32_t n = nTarget + 1; n < m_Instructions.size(); ++n)
    {
        do
        {
            if (!instruction.ReadInstruction(in))
            {
                return;
            }
        } while (!instruction.IsInstruction());
        const std::uint32_t opcode = instruction.GetOpCode();
        const auto it = m_FlowControl.find(n);
        if (opcode == DXXOp::Ret && (it == m_FlowControl.end() || it->second == nullptr))
        {
            return;
        }
        if (opcode == DXXOp::Loop)
        {
            DXXPatch::WriteInstruction(out, instruction);
            continue;
        }
        WriteBeforeTarget(out, instruction, ProgramCounter(n));
    }
}

void CShaderDebuggerShaderDXX::WriteAfterTarget(DXXOutputTokenStream& out, DXXInputTokenStream& in,
                                                std::uint32_t nTarget) const
{
    if (GetShaderType() == ShaderUtils::ST_Vertex)
    {
        CopyRestOfProgram(out, in, nTarget);
        return;
    }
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
    const std::vector<std::uint32_t> words = CopyProgramChunk();
    if (!m_bAnalyzed || words.empty())
    {
        return {};
    }
    const bool bInputCapture = inputReg != g_Reg_NULL;

    DXXOutputTokenStream out(m_pDebugger, words.size() * 2);
    BeginProgramChunk(out, words);
    DXXInputTokenStream in(m_pDebugger, words.data() + g_nProgramStartWord,
                           words.size() - g_nProgramStartWord);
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
    return FinishProgramChunk(out);
}

std::vector<std::uint32_t> CShaderDebuggerShaderDXX::CopyProgramChunk() const
{
    const void* pChunk = m_ShaderObject.GetShaderCodeChunk();
    const std::uint32_t nChunkSize = D3D10ShaderObject::GetChunkSize(pChunk);
    if (nChunkSize < g_nChunkHeaderSize + g_nProgramHeaderTokens * 4)
    {
        return {};
    }
    std::vector<std::uint32_t> words(nChunkSize / 4);
    std::memcpy(words.data(), pChunk, words.size() * 4);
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

std::vector<std::uint32_t> CShaderDebuggerShaderDXX::FinishProgramChunk(const DXXOutputTokenStream& out)
{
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
    if (!IsDrawStage(GetShaderType()))
    {
        return true;
    }
    patched.ResetOutputSignature();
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
    const bool bTwo = HasTwoDestInstructions();
    bool bOk = true;
    if (GetShaderType() == ShaderUtils::ST_Vertex)
    {
        // The host streams these out by name: value, mask, second value and position each to a buffer.
        constexpr std::uint32_t nSystemValuePosition = 1;
        bOk = add("SV_Position", 0, GetPatchedPositionRegister(), nSystemValuePosition) &&
              add("DBG_OUTPUT", 0, GetResultsOutputRegister(), 0) &&
              add("DBG_EXEC_MASK", 0, GetExecMaskOutputRegister(), 0) &&
              (!bTwo || add("DBG_OUTPUT", 1, GetResults2OutputRegister(), 0));
    }
    else
    {
        bOk = add("SV_Target", GetResultsOutputRegister(), GetResultsOutputRegister(), 0) &&
              add("SV_Target", GetExecMaskOutputRegister(), GetExecMaskOutputRegister(), 0) &&
              (!bTwo || add("SV_Target", GetResults2OutputRegister(), GetResults2OutputRegister(), 0));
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
