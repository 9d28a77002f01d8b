// Construction and the one-time analysis of a Direct3D 9 pixel shader: positions of the executable
// instructions and the registers they write, the block structure, the registers the patched shaders may use,
// and the refusal of what they cannot patch faithfully.
#include "ShaderDebuggerShaderDX9.h"

#include "DX9Opcodes.h"
#include "DX9RegisterEncoding.h"
#include "ShaderDebuggerDX9.h"
#include "ShaderDebuggerInstructionDX9.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerMessages.h"
#include "ShaderTextUtils.h"

#include <array>
#include <cstdio>
#include <vector>

namespace NEB_ShaderDebugger
{
namespace
{

constexpr std::uint32_t PIXEL_SHADER_KIND = 0xFFFF;
constexpr std::uint32_t VERTEX_SHADER_KIND = 0xFFFE;
constexpr std::uint16_t FIRST_PATCHABLE_VERSION = 0x0200;
constexpr std::uint32_t RELATIVE_ADDRESS_BIT = 0x00002000u;

constexpr const char* s_szOldVersion = "Pixel shaders before version 2.0 are not supported.";
constexpr const char* s_szSubroutines = "Subroutines are not supported.";
constexpr const char* s_szNoFreeConstant = "There are insufficient free constant registers.";

// Opcodes that open, turn or close a block, and the subroutine opcodes.
enum : std::uint32_t
{
    OP_RET = 28,
    OP_ENDLOOP = 29,
    OP_ENDREP = 39,
    OP_ELSE = 42,
    OP_ENDIF = 43,
};

struct MatrixRow
{
    std::uint32_t opcode;
    std::uint32_t nRows; // constant rows that source 1 reads
};

// The matrix instructions read consecutive constants through their second source.
constexpr std::array<MatrixRow, 5> s_MatrixRows = {{{20, 4}, {21, 3}, {22, 4}, {23, 3}, {24, 2}}};

std::uint32_t RowsRead(std::uint32_t opcode, std::uint32_t nSource)
{
    for (const MatrixRow& row : s_MatrixRows)
    {
        if (row.opcode == opcode && nSource == 1)
        {
            return row.nRows;
        }
    }
    return 1;
}

// The float constants a pixel shader of a version may read.
std::uint32_t FloatConstantCount(std::uint16_t wVersion)
{
    return wVersion >= 0x0300 ? 224u : 32u;
}

bool IsSubroutineOpcode(std::uint32_t opcode)
{
    return opcode == DX9_OP_CALL || opcode == DX9_OP_CALLNZ || opcode == DX9_OP_LABEL || opcode == OP_RET;
}

// The block structure seen so far; false when an instruction closes or turns a block that is not open.
class CBlockTracker
{
public:
    bool Apply(std::uint32_t opcode)
    {
        switch (opcode)
        {
        case DX9_OP_REP:
        case DX9_OP_LOOP:
        case DX9_OP_IF:
        case DX9_OP_IFC:
            m_Open.push_back(opcode);
            return true;
        case OP_ELSE:
            if (m_Open.empty() || (m_Open.back() != DX9_OP_IF && m_Open.back() != DX9_OP_IFC))
            {
                return false;
            }
            m_Open.back() = OP_ELSE;
            return true;
        case OP_ENDIF:
            return Close({DX9_OP_IF, DX9_OP_IFC, OP_ELSE});
        case OP_ENDREP:
            return Close({DX9_OP_REP, DX9_OP_REP, DX9_OP_REP});
        case OP_ENDLOOP:
            return Close({DX9_OP_LOOP, DX9_OP_LOOP, DX9_OP_LOOP});
        default:
            return true;
        }
    }
    bool InLoop() const
    {
        for (std::uint32_t opcode : m_Open)
        {
            if (opcode == DX9_OP_REP || opcode == DX9_OP_LOOP)
            {
                return true;
            }
        }
        return false;
    }
    bool Balanced() const { return m_Open.empty(); }

private:
    bool Close(const std::array<std::uint32_t, 3>& openers)
    {
        if (m_Open.empty())
        {
            return false;
        }
        const std::uint32_t top = m_Open.back();
        if (top != openers[0] && top != openers[1] && top != openers[2])
        {
            return false;
        }
        m_Open.pop_back();
        return true;
    }

    std::vector<std::uint32_t> m_Open;
};

// The position after the instruction token, the destination and the predicate, where sources begin.
std::uint32_t FirstSourceToken(const CShaderDebuggerInstructionDX9& instruction)
{
    std::uint32_t nPos = 1;
    if (instruction.HasDestination())
    {
        const bool bRelative =
            instruction.GetLength() > 1 && (instruction.GetTokens()[1] & RELATIVE_ADDRESS_BIT) != 0;
        nPos += bRelative ? 2 : 1;
    }
    return nPos + (instruction.IsPredicated() ? 1 : 0);
}

// The destination as the debugger names it: depth output is its own register, not output 0.
Register TracedRegister(const CShaderDebuggerInstructionDX9& instruction, std::uint32_t dwToken)
{
    Register reg;
    if (!instruction.GetDestRegister(reg))
    {
        return Register();
    }
    if (GetDX9RegisterType(dwToken) == DX9_REG_DEPTHOUT)
    {
        reg.reg.type = RT_OutputDepth;
        reg.reg.number = 0;
    }
    return reg;
}

bool IsTracedType(std::uint32_t dx9Type)
{
    return dx9Type == DX9_REG_TEMP || dx9Type == DX9_REG_COLOROUT || dx9Type == DX9_REG_DEPTHOUT;
}

} // namespace

CShaderDebuggerShaderDX9::CShaderDebuggerShaderDX9(CShaderDebuggerDX9* pDebugger, const void* pTokens,
                                                   std::size_t nSize)
    : CShaderDebuggerShader(pDebugger, pTokens, nSize), m_pDebuggerDX9(pDebugger)
{
    if (!AnalyzeShader())
    {
        SD_LOG_TEXT(GetHost(), logERROR, m_ShaderInfo.strDebugErrorAsm);
    }
}

CShaderDebuggerShaderDX9::~CShaderDebuggerShaderDX9()
{
    // A switch still in force puts the application's shader back before its reference goes.
    RestoreShader();
}

bool CShaderDebuggerShaderDX9::Refuse(const std::string& strReason)
{
    m_ShaderInfo.strDebugErrorAsm = strReason;
    m_ShaderInfo.debugModes = 0;
    return false;
}

bool CShaderDebuggerShaderDX9::AnalyzeShader()
{
    InitShaderInfo();
    char szHash[32];
    std::snprintf(szHash, sizeof(szHash), "%016llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    m_ShaderInfo.strHash = szHash;
    m_Positions.clear();

    const std::size_t nTokens = GetShaderDataSize() / sizeof(std::uint32_t);
    if (GetShaderData() == nullptr || nTokens == 0)
    {
        return Refuse(ES_CanNotDebug_InvalidShader);
    }
    const auto* pTokens = static_cast<const std::uint32_t*>(GetShaderData());
    m_dwShaderKind = pTokens[0] >> 16;
    m_wVersion = static_cast<std::uint16_t>(pTokens[0] & 0xFFFF);
    if (m_dwShaderKind == VERTEX_SHADER_KIND)
    {
        return Refuse(ES_CanNotDebug_VertexShader);
    }
    if (m_dwShaderKind != PIXEL_SHADER_KIND)
    {
        return Refuse(ES_CanNotDebug_InvalidShader);
    }
    m_ShaderInfo.versionMajor = m_wVersion >> 8;
    m_ShaderInfo.versionMinor = m_wVersion & 0xFF;
    m_ShaderInfo.textModes = DM_Asm;
    m_ShaderInfo.shaderType = ShaderUtils::ST_Pixel;
    if (m_wVersion < FIRST_PATCHABLE_VERSION)
    {
        return Refuse(s_szOldVersion);
    }

    std::string strDisassembly;
    GetHost()->DisassembleShader(GetShaderData(), GetShaderDataSize(), strDisassembly);

    const std::uint32_t nConstants = FloatConstantCount(m_wVersion);
    std::vector<bool> constantUsed(nConstants, false);
    auto markConstants = [&](std::uint32_t nFirst, std::uint32_t nCount)
    {
        for (std::uint32_t c = nFirst; c < nConstants && c - nFirst < nCount; ++c)
        {
            constantUsed[c] = true;
        }
    };

    DX9InputTokenStream stream(m_pDebugger, pTokens, static_cast<std::uint32_t>(nTokens));
    CShaderDebuggerInstructionDX9 instruction(m_pDebugger);
    CBlockTracker blocks;
    std::uint32_t nLine = 0;
    bool bEnded = false;
    bool bSeenExecutable = false;
    while (instruction.ReadInstruction(stream))
    {
        const std::uint32_t opcode = instruction.GetOpcode();
        if (opcode == DX9_OP_END)
        {
            bEnded = true;
            break;
        }
        if (opcode == DX9_OP_VERSION)
        {
            ++nLine;
            continue;
        }
        if (opcode == DX9_OP_COMMENT)
        {
            continue;
        }
        if (IsSubroutineOpcode(opcode))
        {
            return Refuse(s_szSubroutines);
        }
        if (!blocks.Apply(opcode))
        {
            return Refuse(ES_CanNotDebug_InvalidShader);
        }

        if (opcode == DX9_OP_DEF)
        {
            Register reg;
            if (instruction.GetDestRegister(reg) && reg.reg.type == RT_Constant)
            {
                markConstants(reg.reg.number, 1);
            }
        }
        else if (opcode == DX9_OP_DCL)
        {
            Register reg;
            if (instruction.GetDestRegister(reg) && (reg.reg.type == RT_Input || reg.reg.type == RT_Resource))
            {
                ++m_nInputs;
            }
        }
        else if (!IsDX9DeclOpcode(opcode))
        {
            // Sources: the literal values of def, defi and defb are not registers and were skipped above.
            std::uint32_t nSource = 0;
            for (std::uint32_t nPos = FirstSourceToken(instruction); nPos < instruction.GetLength();
                 ++nSource)
            {
                const std::uint32_t dwToken = instruction.GetTokens()[nPos];
                const bool bRelative = (dwToken & RELATIVE_ADDRESS_BIT) != 0;
                if (GetDX9RegisterType(dwToken) == DX9_REG_CONST)
                {
                    // A relatively addressed constant may be any row from its base on.
                    markConstants(GetDX9RegisterNumber(dwToken),
                                  bRelative ? nConstants : RowsRead(opcode, nSource));
                }
                nPos += bRelative ? 2 : 1;
            }
        }

        if (instruction.HasDestination() && !IsDX9DeclOpcode(opcode))
        {
            const std::uint32_t dwDest = instruction.GetTokens()[1];
            if (GetDX9RegisterType(dwDest) == DX9_REG_TEMP)
            {
                m_dwUsedTempMask |= 1u << (GetDX9RegisterNumber(dwDest) % 32);
            }
        }

        if (!instruction.IsExecutable())
        {
            ++nLine;
            continue;
        }
        if (!bSeenExecutable)
        {
            bSeenExecutable = true;
            m_nFirstLine = nLine;
        }
        DX9Position position;
        position.bInLoop = blocks.InLoop();
        if (instruction.HasDestination())
        {
            position.dwDestToken = instruction.GetTokens()[1];
            position.bTraced = IsTracedType(GetDX9RegisterType(position.dwDestToken));
            if (position.bTraced)
            {
                position.dest = TracedRegister(instruction, position.dwDestToken);
            }
        }
        m_Positions[m_nInstructionCount++] = position;
    }
    if (!bEnded || !blocks.Balanced() || m_nInstructionCount == 0)
    {
        return Refuse(ES_CanNotDebug_InvalidShader);
    }

    m_dwFreeConstReg = nConstants;
    for (std::uint32_t c = 0; c < nConstants; ++c)
    {
        if (!constantUsed[c])
        {
            m_dwFreeConstReg = c;
            break;
        }
    }
    const int nTemps = GetDX9TempRegisterCount(m_wVersion);
    for (int t = 0; t < nTemps && m_dwFreeTempReg1 == 0xFFFF; ++t)
    {
        if ((m_dwUsedTempMask & (1u << t)) == 0)
        {
            (m_dwFreeTempReg0 == 0xFFFF ? m_dwFreeTempReg0 : m_dwFreeTempReg1) =
                static_cast<std::uint32_t>(t);
        }
    }

    m_nFirstLine += CountPreambleLines(strDisassembly.c_str());
    m_dwCurrentLine = m_nFirstLine;
    m_nLastInstruction = m_nInstructionCount - 1;
    if (m_pDebuggerDX9->GetLoggingLevel() >= logRAW)
    {
        SD_LOG(GetHost(), logMESSAGE, "ShaderDebugger: Analyzed shader\n");
        SD_LOG(GetHost(), logMESSAGE, "First Line = %u, Instruction Count = %u, Inputs = %u\n", m_nFirstLine,
               m_nInstructionCount, m_nInputs);
        if (!strDisassembly.empty())
        {
            SD_LOG_TEXT(GetHost(), logMESSAGE, strDisassembly);
        }
    }

    if (m_dwFreeConstReg >= nConstants)
    {
        return Refuse(s_szNoFreeConstant);
    }
    if (m_dwFreeTempReg1 == 0xFFFF)
    {
        return Refuse(ES_CanNotDebug_InsufficientFreeTempRegisters);
    }
    m_ShaderInfo.debugModes = DM_Asm;
    return true;
}

DX9Position CShaderDebuggerShaderDX9::GetPosition(const ProgramCounter& pc) const
{
    const auto it = m_Positions.find(pc.m_nPos);
    return it != m_Positions.end() ? it->second : DX9Position();
}

} // namespace NEB_ShaderDebugger
