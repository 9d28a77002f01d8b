// The patched pixel shader of one executable instruction: the application's program up to and including it,
// the capture of the register it writes into two free temporaries, the blocks it stands in closed, and the
// two temporaries written to colour outputs 0 and 1. Written token by token; the device shader is made by
// the host once per instruction and cached.
#include "ShaderDebuggerShaderDX9.h"

#include "DX9Opcodes.h"
#include "DX9RegisterEncoding.h"
#include "ShaderDebuggerDX9.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerInstructionDX9.h"
#include "ShaderDebuggerLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace NEB_ShaderDebugger
{
namespace
{

constexpr std::uint32_t WRITE_ALL = 0x000F0000u;
constexpr std::uint32_t SWIZZLE_IDENTITY = 0x00E40000u;
constexpr std::uint32_t SWIZZLE_WWWW = 0x00FF0000u;
constexpr std::uint32_t REGISTER_BITS = 0x70001800u | 0x7FFu; // type and number of a parameter token
constexpr std::uint32_t CURRENT_INSTRUCTION = 0xFFFF;
constexpr std::uint32_t NO_REGISTER = 0xFFFF;
constexpr std::uint32_t DEF_LENGTH = 5;
constexpr std::uint32_t MOV_LENGTH = 2;

std::uint32_t FloatBits(float f)
{
    std::uint32_t dwBits = 0;
    std::memcpy(&dwBits, &f, sizeof(dwBits));
    return dwBits;
}

bool IsOutput(const Register& reg)
{
    return reg.reg.type == RT_Output || reg.reg.type == RT_OutputDepth;
}

bool IsLoopRecord(std::uint32_t opcode)
{
    return opcode == DX9_OP_REP || opcode == DX9_OP_LOOP;
}

bool IsIfRecord(std::uint32_t opcode)
{
    return opcode == DX9_OP_IF || opcode == DX9_OP_IFC || opcode == DX9_OP_ELSE;
}

bool OpensBlock(std::uint32_t opcode)
{
    return opcode == DX9_OP_REP || opcode == DX9_OP_LOOP || opcode == DX9_OP_IF || opcode == DX9_OP_IFC;
}

bool ClosesBlock(std::uint32_t opcode)
{
    return opcode == DX9_OP_ENDREP || opcode == DX9_OP_ENDLOOP || opcode == DX9_OP_ENDIF;
}

// Pops records up to and including the nearest one whose opcode `matches`; gives that record, or false when
// the stack held none.
template <typename Match>
bool PopUpTo(std::deque<DX9FlowControlInstruction>& stack, Match matches, DX9FlowControlInstruction& found)
{
    while (!stack.empty())
    {
        found = stack.back();
        stack.pop_back();
        if (matches(found.dwOpcode))
        {
            return true;
        }
    }
    return false;
}

} // namespace

bool CShaderDebuggerShaderDX9::WriteInstruction(COutputTokenStream<std::uint32_t>& stream,
                                                std::uint32_t opCode, std::uint32_t dwLength) const
{
    return SD_CHECK(GetHost(), stream.WriteToken(opCode | (dwLength << D3DSI_INSTLENGTH_SHIFT)));
}

bool CShaderDebuggerShaderDX9::WriteDestReg(COutputTokenStream<std::uint32_t>& stream, std::uint32_t type,
                                            std::uint32_t index, std::uint32_t dwMask) const
{
    return SD_CHECK(GetHost(), stream.WriteToken(DestRegister(type, index, dwMask)));
}

bool CShaderDebuggerShaderDX9::WriteSrcReg(COutputTokenStream<std::uint32_t>& stream, std::uint32_t type,
                                           std::uint32_t index, std::uint32_t dwSwizzle) const
{
    return SD_CHECK(GetHost(), stream.WriteToken(SrcRegister(type, index, dwSwizzle)));
}

bool CShaderDebuggerShaderDX9::WriteConstReg(COutputTokenStream<std::uint32_t>& stream, std::uint32_t index,
                                             float x, float y, float z, float w) const
{
    bool bOk = WriteDestReg(stream, DX9_REG_CONST, index, WRITE_ALL);
    bOk =
        bOk && SD_CHECK_MSG(GetHost(), stream.WriteToken(FloatBits(x)), "stream.WriteToken(*((DWORD*) &x))");
    bOk =
        bOk && SD_CHECK_MSG(GetHost(), stream.WriteToken(FloatBits(y)), "stream.WriteToken(*((DWORD*) &y))");
    bOk =
        bOk && SD_CHECK_MSG(GetHost(), stream.WriteToken(FloatBits(z)), "stream.WriteToken(*((DWORD*) &z))");
    return bOk &&
           SD_CHECK_MSG(GetHost(), stream.WriteToken(FloatBits(w)), "stream.WriteToken(*((DWORD*) &w))");
}

bool CShaderDebuggerShaderDX9::WriteConstIntReg(COutputTokenStream<std::uint32_t>& stream,
                                                std::uint32_t index, std::uint32_t x, std::uint32_t y,
                                                std::uint32_t z, std::uint32_t w) const
{
    bool bOk = WriteDestReg(stream, DX9_REG_CONSTINT, index, WRITE_ALL);
    bOk = bOk && SD_CHECK(GetHost(), stream.WriteToken(x));
    bOk = bOk && SD_CHECK(GetHost(), stream.WriteToken(y));
    bOk = bOk && SD_CHECK(GetHost(), stream.WriteToken(z));
    return bOk && SD_CHECK(GetHost(), stream.WriteToken(w));
}

bool CShaderDebuggerShaderDX9::WriteMove(COutputTokenStream<std::uint32_t>& stream, std::uint32_t dwDest,
                                         std::uint32_t dwSrc) const
{
    return WriteInstruction(stream, DX9_OP_MOV, MOV_LENGTH) &&
           SD_CHECK(GetHost(), stream.WriteToken(dwDest)) && SD_CHECK(GetHost(), stream.WriteToken(dwSrc));
}

std::vector<std::uint32_t> CShaderDebuggerShaderDX9::BuildPatchedTokens(std::uint32_t nTargetInstruction)
{
    DX9OutputTokenStream stream(m_pDebugger,
                                static_cast<std::uint32_t>(GetShaderDataSize() / sizeof(std::uint32_t)) + 1);
    Register destReg;
    if (!WritePatchedShader(nTargetInstruction, stream, destReg))
    {
        return {};
    }
    return std::vector<std::uint32_t>(stream.GetStream(), stream.GetStream() + stream.GetTokensWritten());
}

IDirect3DPixelShader9* CShaderDebuggerShaderDX9::GetPatchedShader(const ProgramCounter& pc)
{
    const ProgramCounter nTargetInstruction(pc.m_nPos == CURRENT_INSTRUCTION ? m_nCurrentInstruction.m_nPos
                                                                             : pc.m_nPos);
    IDirect3DPixelShader9*& pShader = m_PatchedShaders[nTargetInstruction.m_nPos];
    if (pShader != nullptr)
    {
        return pShader;
    }
    Register destReg;
    pShader = CreatePatchedShader(nTargetInstruction.m_nPos, &destReg);
    if (pShader != nullptr)
    {
        SD_CHECK(GetHost(), m_RegisterOutput[nTargetInstruction.m_nPos] == destReg);
    }
    return pShader;
}

IDirect3DPixelShader9* CShaderDebuggerShaderDX9::CreatePatchedShader(std::uint32_t nTargetInstruction,
                                                                     Register* pDestReg)
{
    DX9OutputTokenStream stream(m_pDebugger,
                                static_cast<std::uint32_t>(GetShaderDataSize() / sizeof(std::uint32_t)) + 1);
    Register destReg;
    if (!WritePatchedShader(nTargetInstruction, stream, destReg))
    {
        return nullptr;
    }
    if (pDestReg != nullptr)
    {
        *pDestReg = destReg;
    }
    if (m_pDebuggerDX9->GetLoggingLevel() > logRAW)
    {
        char szLine[256];
        std::snprintf(szLine, sizeof(szLine), "ShaderDebugger: Patching shader to instruction %i\n",
                      static_cast<int>(nTargetInstruction));
        SD_LOG_TEXT(GetHost(), logMESSAGE, szLine);
        // The listing is asked for with the stream's size, which a host need not find by walking the tokens.
        std::string strListing;
        if (GetHost()->DisassembleShader(stream.GetStream(),
                                         stream.GetTokensWritten() * sizeof(std::uint32_t), strListing))
        {
            SD_LOG_TEXT(GetHost(), logMESSAGE, strListing);
        }
    }
    void* pCreated = nullptr;
    if (!GetHost()->CreateShader(GetShaderType(), stream.GetStream(), 0, &pCreated) || pCreated == nullptr)
    {
        SD_LOG(GetHost(), logERROR, "CreatePixelShader failed.\n");
        return nullptr;
    }
    return static_cast<IDirect3DPixelShader9*>(pCreated);
}

bool CShaderDebuggerShaderDX9::WritePatchedShader(std::uint32_t nTargetInstruction,
                                                  COutputTokenStream<std::uint32_t>& stream,
                                                  Register& destReg)
{
    if (!IsShaderDebuggable(GetMode()) || nTargetInstruction >= m_nInstructionCount ||
        !SD_CHECK_MSG(GetHost(), GetShaderData() != nullptr, "pdwSourceToken != NULL"))
    {
        return false;
    }
    const auto* pTokens = static_cast<const std::uint32_t*>(GetShaderData());
    DX9InputTokenStream input(m_pDebugger, pTokens,
                              static_cast<std::uint32_t>(GetShaderDataSize() / sizeof(std::uint32_t)));
    m_FlowControlStack.clear();
    const Register target = m_RegisterOutput[nTargetInstruction];
    const Register tracedOutput = IsOutput(target) ? target : Register();

    CShaderDebuggerInstructionDX9 instruction(m_pDebugger);
    bool bOk = true;
    bool bFirstInstruction = true;
    std::int64_t nInstr = 0;
    while (nInstr <= static_cast<std::int64_t>(nTargetInstruction))
    {
        if (!instruction.ReadInstruction(input) || instruction.GetOpcode() == DX9_OP_END)
        {
            return false; // the analysis counted more instructions than the stream holds
        }
        if (instruction.GetOpcode() == DX9_OP_VERSION)
        {
            bOk = instruction.WriteInstruction(stream) && bOk;
            continue;
        }
        if (instruction.GetOpcode() == DX9_OP_COMMENT)
        {
            continue; // comments are never copied
        }
        HandleFlowControl(stream, instruction);
        if (instruction.IsExecutable())
        {
            ++nInstr;
            if (bFirstInstruction)
            {
                bFirstInstruction = false;
                bOk = WritePrologue(stream, target) && bOk;
            }
        }
        // No execution-flag reset follows a loop or rep: a loop's body is walked once, so the flag marks the
        // pixels that ran the target in any pass, as the value is that of the last pass in which it ran.
        bOk = WriteBodyInstruction(stream, instruction, tracedOutput, true) && bOk;
    }

    std::uint32_t dwTracedSrc = 0;
    if (!ConvertDestToSrc(instruction, dwTracedSrc))
    {
        SD_LOG(GetHost(), logERROR, "ConvertDestToSrc failed.\n");
        return false;
    }
    SD_CHECK_MSG(GetHost(), instruction.GetDestRegister(destReg), "instruction.GetDestRegister(destReg)");
    // The instruction object goes on to read the rest of the stream that the epilogue copies.
    return WriteEpilogue(stream, input, instruction, dwTracedSrc, tracedOutput) && bOk;
}

bool CShaderDebuggerShaderDX9::WritePrologue(COutputTokenStream<std::uint32_t>& stream,
                                             const Register& target) const
{
    const std::uint32_t F = m_dwFreeConstReg;
    bool bOk =
        WriteInstruction(stream, DX9_OP_DEF, DEF_LENGTH) && WriteConstReg(stream, F, 1.0f, 1.0f, 1.0f, 0.0f);
    for (const auto& entry : m_Loops)
    {
        const DX9Loop& loop = entry.second;
        if (loop.dwPatchConstIntReg == NO_REGISTER)
        {
            continue; // no integer constant was free for it
        }
        bOk = bOk && WriteInstruction(stream, DX9_OP_DEFI, DEF_LENGTH) &&
              WriteConstIntReg(stream, loop.dwPatchConstIntReg, m_nLoopIteration, loop.dwInitialValue,
                               loop.dwStep, 0);
    }
    const std::uint32_t dwZero = SrcRegister(DX9_REG_CONST, F, SWIZZLE_WWWW);
    bOk = bOk && WriteMove(stream, DestRegister(DX9_REG_TEMP, m_dwFreeTempReg0, WRITE_ALL), dwZero);
    bOk = bOk && WriteMove(stream, DestRegister(DX9_REG_TEMP, m_dwFreeTempReg1, WRITE_ALL), dwZero);
    if (target.reg.type == RT_Temp)
    {
        // The traced temporary starts at 0, so that its components that the program never writes read as 0
        // rather than as nothing (which the device may refuse to read at all).
        bOk = bOk && WriteMove(stream, DestRegister(DX9_REG_TEMP, target.reg.number, WRITE_ALL), dwZero);
    }
    return bOk;
}

bool CShaderDebuggerShaderDX9::WriteBodyInstruction(COutputTokenStream<std::uint32_t>& stream,
                                                    const CShaderDebuggerInstructionDX9& instruction,
                                                    const Register& tracedOutput, bool bBeforeTarget) const
{
    Register dest;
    const bool bOutputWrite = instruction.HasDestination() && !IsDX9DeclOpcode(instruction.GetOpcode()) &&
                              instruction.GetDestRegister(dest) && IsOutput(dest);
    if (!bOutputWrite)
    {
        return instruction.WriteInstruction(stream);
    }
    // The traced output's writes up to the target go into the capture temporary; every other output write is
    // dropped, so that the debugger's two targets receive only the capture.
    if (!bBeforeTarget || !IsOutput(tracedOutput) || !(dest.reg == tracedOutput.reg))
    {
        return true;
    }
    const std::uint32_t* pTokens = instruction.GetTokens();
    bool bOk = SD_CHECK(GetHost(), stream.WriteToken(pTokens[0]));
    bOk = bOk && SD_CHECK(GetHost(), stream.WriteToken((pTokens[1] & ~REGISTER_BITS) |
                                                       DestRegister(DX9_REG_TEMP, m_dwFreeTempReg0, 0)));
    for (std::uint32_t i = 2; bOk && i < instruction.GetLength(); ++i)
    {
        bOk = SD_CHECK(GetHost(), stream.WriteToken(pTokens[i]));
    }
    return bOk;
}

bool CShaderDebuggerShaderDX9::WriteEpilogue(COutputTokenStream<std::uint32_t>& stream,
                                             CInputTokenStream<std::uint32_t>& input,
                                             CShaderDebuggerInstructionDX9& instruction,
                                             std::uint32_t dwTracedSrc, const Register& tracedOutput)
{
    const std::uint32_t T0 = m_dwFreeTempReg0;
    const std::uint32_t T1 = m_dwFreeTempReg1;
    const std::uint32_t dwCapture = SrcRegister(DX9_REG_TEMP, T0, SWIZZLE_IDENTITY);
    bool bOk = true;
    if (dwTracedSrc != dwCapture) // a traced output was written into the capture itself
    {
        bOk = WriteMove(stream, DestRegister(DX9_REG_TEMP, T0, WRITE_ALL), dwTracedSrc);
    }
    bOk = bOk && WriteMove(stream, DestRegister(DX9_REG_TEMP, T1, WRITE_ALL),
                           SrcRegister(DX9_REG_CONST, m_dwFreeConstReg, SWIZZLE_IDENTITY));
    bOk = bOk && CloseFlowControl(input, stream, instruction, tracedOutput);
    bOk = bOk && WriteMove(stream, DestRegister(DX9_REG_COLOROUT, 0, WRITE_ALL), dwCapture);
    bOk = bOk && WriteMove(stream, DestRegister(DX9_REG_COLOROUT, 1, WRITE_ALL),
                           SrcRegister(DX9_REG_TEMP, T1, SWIZZLE_IDENTITY));
    return bOk && WriteInstruction(stream, DX9_OP_END, 0);
}

void CShaderDebuggerShaderDX9::HandleFlowControl(COutputTokenStream<std::uint32_t>& /*stream*/,
                                                 CShaderDebuggerInstructionDX9& instruction)
{
    const std::uint32_t opcode = instruction.GetOpcode();
    DX9FlowControlInstruction record;
    switch (opcode)
    {
    case DX9_OP_REP:
    case DX9_OP_LOOP: // followed too, so that a target inside a loop block is closed like one in a rep
    case DX9_OP_IF:
    case DX9_OP_IFC:
        record.dwOpcode = opcode;
        record.nSrcParams = 1;
        instruction.ReadToken(record.dwSrcParam[0]);
        m_FlowControlStack.push_back(record);
        break;
    case DX9_OP_ENDREP:
        PopUpTo(
            m_FlowControlStack, [](std::uint32_t op) { return op == DX9_OP_REP; }, record);
        break;
    case DX9_OP_ENDLOOP:
        PopUpTo(
            m_FlowControlStack, [](std::uint32_t op) { return op == DX9_OP_LOOP; }, record);
        break;
    case DX9_OP_ELSE:
        if (PopUpTo(
                m_FlowControlStack, [](std::uint32_t op) { return op == DX9_OP_IF || op == DX9_OP_IFC; },
                record))
        {
            record.dwOpcode = DX9_OP_ELSE;
            m_FlowControlStack.push_back(record);
        }
        break;
    case DX9_OP_ENDIF:
        PopUpTo(m_FlowControlStack, IsIfRecord, record);
        break;
    default:
        break;
    }
}

bool CShaderDebuggerShaderDX9::PopFlowControl(DX9FlowControlInstruction& record)
{
    if (m_FlowControlStack.empty())
    {
        return false;
    }
    record = m_FlowControlStack.back();
    m_FlowControlStack.pop_back();
    return true;
}

// Closes the blocks that stand open after the target, innermost first. A loop runs to its end, so that the
// capture holds its last pass: the rest of its body is copied, and with it the blocks inside it, whose
// records are only counted so that the copy passes their ends. A block outside every loop gets its endif.
bool CShaderDebuggerShaderDX9::CloseFlowControl(CInputTokenStream<std::uint32_t>& input,
                                                COutputTokenStream<std::uint32_t>& stream,
                                                CShaderDebuggerInstructionDX9& instruction,
                                                const Register& tracedOutput)
{
    std::uint32_t nInnerBlocks = 0;
    DX9FlowControlInstruction record;
    while (PopFlowControl(record))
    {
        if (IsLoopRecord(record.dwOpcode))
        {
            if (!CopyRestOfLoop(input, stream, instruction, nInnerBlocks, tracedOutput))
            {
                return false;
            }
            nInnerBlocks = 0;
            continue;
        }
        const bool bInsideLoop =
            std::any_of(m_FlowControlStack.begin(), m_FlowControlStack.end(),
                        [](const DX9FlowControlInstruction& open) { return IsLoopRecord(open.dwOpcode); });
        if (bInsideLoop)
        {
            ++nInnerBlocks;
        }
        else if (!WriteInstruction(stream, DX9_OP_ENDIF, 0))
        {
            return false;
        }
    }
    return true;
}

// Copies instructions up to and including the end of the loop, past nInnerBlocks ends of blocks that were
// open inside it; comments and output writes are dropped. False when the stream ends first.
bool CShaderDebuggerShaderDX9::CopyRestOfLoop(CInputTokenStream<std::uint32_t>& input,
                                              COutputTokenStream<std::uint32_t>& stream,
                                              CShaderDebuggerInstructionDX9& instruction,
                                              std::uint32_t nInnerBlocks, const Register& tracedOutput)
{
    std::uint32_t nDepth = nInnerBlocks;
    while (instruction.ReadInstruction(input) && instruction.GetOpcode() != DX9_OP_END)
    {
        const std::uint32_t opcode = instruction.GetOpcode();
        if (opcode == DX9_OP_COMMENT)
        {
            continue;
        }
        if (!WriteBodyInstruction(stream, instruction, tracedOutput, false))
        {
            return false;
        }
        if (OpensBlock(opcode))
        {
            ++nDepth;
        }
        else if (ClosesBlock(opcode))
        {
            if (nDepth == 0)
            {
                return true;
            }
            --nDepth;
        }
    }
    return false;
}

bool CShaderDebuggerShaderDX9::ConvertDestToSrc(const CShaderDebuggerInstructionDX9& instruction,
                                                std::uint32_t& dwToken) const
{
    Register destReg;
    if (!SD_CHECK_MSG(GetHost(), instruction.GetDestRegister(destReg),
                      "instruction.GetDestRegister(destReg)"))
    {
        return false;
    }
    if (destReg.reg.type == RT_Temp)
    {
        dwToken = SrcRegister(DX9_REG_TEMP, destReg.reg.number, SWIZZLE_IDENTITY);
        return true;
    }
    if (IsOutput(destReg))
    {
        // The traced output's write went into the capture temporary itself: reading the instruction's first
        // source would be right only for a plain move.
        dwToken = SrcRegister(DX9_REG_TEMP, m_dwFreeTempReg0, SWIZZLE_IDENTITY);
        return true;
    }
    return false;
}

} // namespace NEB_ShaderDebugger
