// The patched pixel shader of one executable instruction: the application's program up to and including it,
// the capture of the register it writes into two free temporaries, the blocks it stands in closed, and the
// two temporaries written to colour outputs 0 and 1. Built token by token; the device shader is made by the
// host once per instruction and cached.
#include "ShaderDebuggerShaderDX9.h"

#include "DX9Opcodes.h"
#include "DX9RegisterEncoding.h"
#include "ShaderDebuggerDX9.h"
#include "ShaderDebuggerInstructionDX9.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"

#include <string>
#include <vector>

namespace NEB_ShaderDebugger
{
namespace
{

enum : std::uint32_t
{
    OP_MOV = 1,
    OP_ENDLOOP = 29,
    OP_ENDREP = 39,
    OP_ENDIF = 43,
    OP_DEF = 81,
};

constexpr std::uint32_t LENGTH_SHIFT = 24;
constexpr std::uint32_t WRITE_ALL = 0x000F0000u;
constexpr std::uint32_t SWIZZLE_IDENTITY = 0x00E40000u;
constexpr std::uint32_t SWIZZLE_WWWW = 0x00FF0000u;
constexpr std::uint32_t REGISTER_BITS = 0x70001800u | 0x7FFu; // type and number of a parameter token
constexpr std::uint32_t END_TOKEN = 0x0000FFFFu;
constexpr std::uint32_t FLOAT_ONE = 0x3F800000u;

// Appends tokens and remembers whether every one was accepted.
class CPatchWriter
{
public:
    explicit CPatchWriter(IShaderDebugger* pDebugger, std::uint32_t nCapacity)
        : m_Stream(pDebugger, nCapacity)
    {
    }
    void Token(std::uint32_t dwToken) { m_bOk = m_Stream.WriteToken(dwToken) && m_bOk; }
    void Instruction(const CShaderDebuggerInstructionDX9& instruction)
    {
        m_bOk = instruction.WriteInstruction(m_Stream) && m_bOk;
    }
    // mov dst.xyzw, src
    void Move(std::uint32_t dwDest, std::uint32_t dwSrc)
    {
        Token(OP_MOV | (2u << LENGTH_SHIFT));
        Token(dwDest);
        Token(dwSrc);
    }
    // The instruction with its destination's register replaced by temporary nTemp (mask and modifiers kept).
    void Redirected(const CShaderDebuggerInstructionDX9& instruction, std::uint32_t nTemp)
    {
        const std::uint32_t* pTokens = instruction.GetTokens();
        Token(pTokens[0]);
        Token((pTokens[1] & ~REGISTER_BITS) | DestRegister(DX9_REG_TEMP, nTemp, 0));
        for (std::uint32_t i = 2; i < instruction.GetLength(); ++i)
        {
            Token(pTokens[i]);
        }
    }
    bool Ok() const { return m_bOk; }
    std::vector<std::uint32_t> Tokens() const
    {
        const std::uint32_t* pBegin = m_Stream.GetStream();
        return std::vector<std::uint32_t>(pBegin, pBegin + m_Stream.GetTokensWritten());
    }

private:
    DX9OutputTokenStream m_Stream;
    bool m_bOk = true;
};

bool IsOutputWrite(const CShaderDebuggerInstructionDX9& instruction)
{
    if (!instruction.HasDestination() || IsDX9DeclOpcode(instruction.GetOpcode()))
    {
        return false;
    }
    const std::uint32_t type = GetDX9RegisterType(instruction.GetTokens()[1]);
    return type == DX9_REG_COLOROUT || type == DX9_REG_DEPTHOUT;
}

bool SameRegister(std::uint32_t dwTokenA, std::uint32_t dwTokenB)
{
    return GetDX9RegisterType(dwTokenA) == GetDX9RegisterType(dwTokenB) &&
           GetDX9RegisterNumber(dwTokenA) == GetDX9RegisterNumber(dwTokenB);
}

bool OpensBlock(std::uint32_t opcode)
{
    return opcode == DX9_OP_REP || opcode == DX9_OP_LOOP || opcode == DX9_OP_IF || opcode == DX9_OP_IFC;
}

bool ClosesBlock(std::uint32_t opcode)
{
    return opcode == OP_ENDREP || opcode == OP_ENDLOOP || opcode == OP_ENDIF;
}

} // namespace

std::vector<std::uint32_t> CShaderDebuggerShaderDX9::BuildPatchedTokens(std::uint32_t nTarget) const
{
    const DX9Position target = GetPosition(ProgramCounter(nTarget));
    if (!IsShaderDebuggable(DM_Asm) || nTarget >= m_nInstructionCount || !target.bTraced)
    {
        return {};
    }
    const auto* pTokens = static_cast<const std::uint32_t*>(GetShaderData());
    const auto nTokens = static_cast<std::uint32_t>(GetShaderDataSize() / sizeof(std::uint32_t));
    DX9InputTokenStream input(m_pDebugger, pTokens, nTokens);
    CPatchWriter out(m_pDebugger, nTokens + 32);
    CShaderDebuggerInstructionDX9 instruction(m_pDebugger);

    const std::uint32_t F = m_dwFreeConstReg;
    const std::uint32_t T0 = m_dwFreeTempReg0;
    const std::uint32_t T1 = m_dwFreeTempReg1;
    const std::uint32_t dwZero = SrcRegister(DX9_REG_CONST, F, SWIZZLE_WWWW);
    const bool bTracesOutput = GetDX9RegisterType(target.dwDestToken) != DX9_REG_TEMP;

    // Copies one instruction of the program: output writes go to T0 when they write the traced output and
    // are dropped otherwise, so that only the capture reaches the debugger's targets.
    auto copy = [&](bool bRedirectTracedOutput)
    {
        if (!IsOutputWrite(instruction))
        {
            out.Instruction(instruction);
        }
        else if (bRedirectTracedOutput && bTracesOutput &&
                 SameRegister(instruction.GetTokens()[1], target.dwDestToken))
        {
            out.Redirected(instruction, T0);
        }
    };

    std::vector<std::uint32_t> openBlocks;
    std::uint32_t nInstr = 0;
    bool bReachedTarget = false;
    while (!bReachedTarget && instruction.ReadInstruction(input))
    {
        const std::uint32_t opcode = instruction.GetOpcode();
        if (opcode == DX9_OP_END)
        {
            break;
        }
        if (opcode == DX9_OP_COMMENT)
        {
            continue;
        }
        if (opcode == DX9_OP_VERSION || !instruction.IsExecutable())
        {
            out.Instruction(instruction);
            continue;
        }
        if (nInstr == 0)
        {
            // Prologue: c[F] = (1, 1, 1, 0); the captures start at 0, and so does a traced temporary, so
            // that its components that the program never writes read as 0 rather than as nothing.
            out.Token(OP_DEF | (5u << LENGTH_SHIFT));
            out.Token(DestRegister(DX9_REG_CONST, F, WRITE_ALL));
            out.Token(FLOAT_ONE);
            out.Token(FLOAT_ONE);
            out.Token(FLOAT_ONE);
            out.Token(0);
            out.Move(DestRegister(DX9_REG_TEMP, T0, WRITE_ALL), dwZero);
            out.Move(DestRegister(DX9_REG_TEMP, T1, WRITE_ALL), dwZero);
            if (!bTracesOutput)
            {
                out.Move(DestRegister(DX9_REG_TEMP, GetDX9RegisterNumber(target.dwDestToken), WRITE_ALL),
                         dwZero);
            }
        }
        if (OpensBlock(opcode))
        {
            openBlocks.push_back(opcode);
        }
        else if (ClosesBlock(opcode) && !openBlocks.empty())
        {
            openBlocks.pop_back();
        }
        copy(true);
        bReachedTarget = nInstr++ == nTarget;
    }
    if (!bReachedTarget)
    {
        return {};
    }

    // The captures, inside the target's own block.
    const std::uint32_t dwTraced =
        SrcRegister(DX9_REG_TEMP, GetDX9RegisterNumber(target.dwDestToken), SWIZZLE_IDENTITY);
    if (target.bInLoop && !bTracesOutput)
    {
        out.Move(DestRegister(DX9_REG_TEMP, T0, WRITE_ALL), dwTraced);
    }
    out.Move(DestRegister(DX9_REG_TEMP, T1, WRITE_ALL), SrcRegister(DX9_REG_CONST, F, SWIZZLE_IDENTITY));

    // A loop runs to its end, so that the capture holds its last pass; the rest of the outermost open loop
    // is copied with every output write dropped. The blocks outside it are closed at once.
    std::size_t nOutermostLoop = openBlocks.size();
    for (std::size_t i = 0; i < openBlocks.size(); ++i)
    {
        if (openBlocks[i] == DX9_OP_REP || openBlocks[i] == DX9_OP_LOOP)
        {
            nOutermostLoop = i;
            break;
        }
    }
    while (openBlocks.size() > nOutermostLoop && instruction.ReadInstruction(input))
    {
        const std::uint32_t opcode = instruction.GetOpcode();
        if (opcode == DX9_OP_END)
        {
            return {};
        }
        if (opcode == DX9_OP_COMMENT)
        {
            continue;
        }
        if (OpensBlock(opcode))
        {
            openBlocks.push_back(opcode);
        }
        else if (ClosesBlock(opcode))
        {
            openBlocks.pop_back();
        }
        copy(false);
    }
    if (openBlocks.size() > nOutermostLoop)
    {
        return {};
    }
    for (std::size_t i = 0; i < openBlocks.size(); ++i)
    {
        out.Token(OP_ENDIF);
    }

    // Outside every block the traced temporary holds its value right after the target at every pixel that
    // reached it, whichever way the branches went.
    if (!target.bInLoop && !bTracesOutput)
    {
        out.Move(DestRegister(DX9_REG_TEMP, T0, WRITE_ALL), dwTraced);
    }
    out.Move(DestRegister(DX9_REG_COLOROUT, 0, WRITE_ALL), SrcRegister(DX9_REG_TEMP, T0, SWIZZLE_IDENTITY));
    out.Move(DestRegister(DX9_REG_COLOROUT, 1, WRITE_ALL), SrcRegister(DX9_REG_TEMP, T1, SWIZZLE_IDENTITY));
    out.Token(END_TOKEN);
    if (!out.Ok())
    {
        return {};
    }
    return out.Tokens();
}

void* CShaderDebuggerShaderDX9::GetPatchedShader(std::uint32_t nTarget)
{
    CDeviceObjectRef& cached = m_PatchedShaders[nTarget];
    if (cached)
    {
        return cached.Get();
    }
    const std::vector<std::uint32_t> tokens = BuildPatchedTokens(nTarget);
    if (tokens.empty())
    {
        if (IsShaderDebuggable(DM_Asm) && nTarget < m_nInstructionCount &&
            !GetPosition(ProgramCounter(nTarget)).bTraced)
        {
            // The instruction writes no temporary or output register, so there is no value to read.
            SD_LOG(GetHost(), logERROR, "ConvertDestToSrc failed.\n");
        }
        else
        {
            SD_LOG(GetHost(), logERROR, "The shader cannot be patched at instruction %u.\n", nTarget);
        }
        return nullptr;
    }
    if (m_pDebuggerDX9->GetLoggingLevel() > logRAW)
    {
        SD_LOG(GetHost(), logMESSAGE, "ShaderDebugger: Patching shader to instruction %u\n", nTarget);
        std::string strListing;
        if (GetHost()->DisassembleShader(tokens.data(), tokens.size() * sizeof(std::uint32_t), strListing))
        {
            SD_LOG_TEXT(GetHost(), logMESSAGE, strListing);
        }
    }
    if (!GetHost()->CreateShader(GetShaderType(), tokens.data(), 0, cached.Receive()) || !cached)
    {
        SD_LOG(GetHost(), logERROR, "CreatePixelShader failed.\n");
        cached.Reset();
        return nullptr;
    }
    return cached.Get();
}

} // namespace NEB_ShaderDebugger
