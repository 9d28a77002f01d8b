// Construction and the one-time analysis of a Direct3D 9 pixel shader: the executable instructions and the
// registers they write, the loops and their counters, the registers the patched shaders may use, and the
// refusal of what they cannot patch faithfully.
#include "ShaderDebuggerShaderDX9.h"

#include "DX9Opcodes.h"
#include "DX9RegisterEncoding.h"
#include "ShaderDebuggerDX9.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerInstructionDX9.h"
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

// These two values are compared with the upper 16 bits of the stream's first token; the lower 16
// bits hold the version. 0xFFFF0300 splits into kind 0xFFFF and version 0x0300, which is major 3,
// minor 0.
constexpr std::uint32_t PIXEL_SHADER_KIND = 0xFFFF;
constexpr std::uint32_t VERTEX_SHADER_KIND = 0xFFFE;
constexpr std::uint16_t FIRST_PATCHABLE_VERSION = 0x0200;
// Marks a register slot that got no register. AnalyzeShader refuses the shader when a temporary
// has this value, while WritePrologue just skips a loop whose integer constant has it.
constexpr std::uint32_t NO_REGISTER = 0xFFFF;
// Stands in dwIterations for an integer constant that is read without a known count. It must not
// be 0, because AssignPatchRegisters takes 0 to mean that the register is free.
constexpr std::uint32_t READ_BUT_NOT_DEFINED = 0xFFFF;

constexpr const char* s_szOldVersion = "Pixel shaders before version 2.0 are not supported.";
constexpr const char* s_szSubroutines = "Subroutines are not supported.";
constexpr const char* s_szNoFreeConstant = "There are insufficient free constant registers.";

struct MatrixRow
{
    std::uint32_t opcode;
    std::uint32_t nRows; // constant rows that source 1 reads
};

// The matrix instructions read consecutive constants through their second source.
constexpr std::array<MatrixRow, 5> s_MatrixRows = {{{20, 4}, {21, 3}, {22, 4}, {23, 3}, {24, 2}}};

// Gives how many consecutive constants one source operand touches. Opcode 20 with c4 as source 1
// reads c4 to c7, so the result is 4; source 0 of the same instruction, or a source of an opcode
// outside the table, counts as 1.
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

// The float constants a pixel shader of a version may read: a free constant beyond them cannot be defined.
std::uint32_t FloatConstantCount(std::uint16_t wVersion)
{
    return wVersion >= 0x0300 ? 224u : 32u;
}

// A patched shader is the program copied in stream order up to the target. A call leaves that
// order, so the position of an instruction in the stream would no longer tell what has run before
// it.
bool IsSubroutineOpcode(std::uint32_t opcode)
{
    return opcode == DX9_OP_CALL || opcode == DX9_OP_CALLNZ || opcode == DX9_OP_LABEL || opcode == DX9_OP_RET;
}

// The block structure seen so far; false when an instruction closes or turns a block that is not open, so
// that a shader the patcher could not close is refused.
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
        case DX9_OP_ELSE:
            if (m_Open.empty() || (m_Open.back() != DX9_OP_IF && m_Open.back() != DX9_OP_IFC))
            {
                return false;
            }
            // Replacing the opener rather than pushing keeps one entry per block, so one endif
            // closes both branches. It also makes a second else fail, as the top is then neither
            // if nor ifc.
            m_Open.back() = DX9_OP_ELSE;
            return true;
        case DX9_OP_ENDIF:
            return Close({DX9_OP_IF, DX9_OP_IFC, DX9_OP_ELSE});
        case DX9_OP_ENDREP:
            // Close takes exactly three openers, so a block with a single possible opener repeats
            // it.
            return Close({DX9_OP_REP, DX9_OP_REP, DX9_OP_REP});
        case DX9_OP_ENDLOOP:
            return Close({DX9_OP_LOOP, DX9_OP_LOOP, DX9_OP_LOOP});
        default:
            return true;
        }
    }
    bool Nested() const { return !m_Open.empty(); }

private:
    // Pops the innermost block only if it is one of the given openers. On a mismatch the stack
    // stays as it was and the caller refuses the shader, so crossed blocks such as rep, if, endrep
    // do not pass.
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

} // namespace

// The analysis's working state: one usage flag per float constant, the defi values per integer constant,
// the open loops, the block structure and the listing line.
struct CShaderDebuggerShaderDX9::AnalysisState
{
    std::vector<bool> bConstUsed = std::vector<bool>(D3DPS_CONSTREG_MAX_SW_DX9, false);
    std::vector<std::uint32_t> dwIterations = std::vector<std::uint32_t>(D3DPS_CONSTINTREG_MAX_SW_DX9, 0);
    std::vector<std::uint32_t> dwInitialValue = std::vector<std::uint32_t>(D3DPS_CONSTINTREG_MAX_SW_DX9, 0);
    std::vector<std::uint32_t> dwStep = std::vector<std::uint32_t>(D3DPS_CONSTINTREG_MAX_SW_DX9, 0);
    std::vector<DX9Loop*> loopStack;
    CBlockTracker blocks;
    // Lines counted so far, without comments: the version token and the instructions that are not
    // executable each add one. The value at the first executable instruction becomes m_nFirstLine.
    std::uint32_t nLine = 0;
    bool bFirstExecutableSeen = false;
    bool bEnded = false;
    std::string strRefusal;

    // Marks nCount constants from nFirst on, cut off at the end of the table. Comparing c - nFirst
    // with the count, instead of computing nFirst + nCount, keeps a huge count from overflowing; a
    // start past the table marks nothing.
    void MarkConstants(std::uint32_t nFirst, std::uint32_t nCount)
    {
        for (std::uint32_t c = nFirst; c < D3DPS_CONSTREG_MAX_SW_DX9 && c - nFirst < nCount; ++c)
        {
            bConstUsed[c] = true;
        }
    }
};

CShaderDebuggerShaderDX9::CShaderDebuggerShaderDX9(CShaderDebuggerDX9* pDebugger, const void* pTokens,
                                                   std::size_t nSize)
    : CShaderDebuggerShader(pDebugger, pTokens, nSize), m_pDebuggerDX9(pDebugger)
{
    // A refused shader does not stop construction: the object stays usable for queries, with
    // debugModes at 0 and the reason in strDebugErrorAsm.
    if (!SD_CHECK_MSG(GetHost(), AnalyzeShader(), "AnalyzeShader()"))
    {
        SD_LOG_TEXT(GetHost(), logERROR, m_ShaderInfo.strDebugErrorAsm);
    }
    m_dwCurrentLine = 0;
    // WritePrologue writes this as the first value, the iteration count, of the defi it adds for
    // each loop.
    m_nLoopIteration = 1;
}

CShaderDebuggerShaderDX9::~CShaderDebuggerShaderDX9()
{
    // A switch still in force puts the application's shader back before its reference goes.
    RestoreShader();
    // An entry can be null: GetPatchedShader creates the map slot before it tries to create the
    // shader, and a failure leaves the slot empty.
    for (auto& entry : m_PatchedShaders)
    {
        SD_SAFE_RELEASE(GetHost(), entry.second);
    }
}

// Returns false in every case so that a caller can refuse and leave in one statement. Clearing
// debugModes matters as much as the text, since it withdraws the assembly mode; the version fields
// already read are kept.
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
    // The hash is the object's address as 16 hex digits, not a digest of the tokens: two objects
    // made from the same shader differ, and an address can come back after an object is destroyed.
    std::snprintf(szHash, sizeof(szHash), "%016llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    m_ShaderInfo.strHash = szHash;
    m_nInstructionCount = m_nLastInstruction = m_nFirstLine = 0;
    m_dwFreeConstReg = m_dwUsedTempMask = m_nInputs = m_dwShaderKind = 0;
    m_wVersion = 0;
    m_nCurrentInstruction = ProgramCounter(0);
    m_Loops.clear();
    m_RegisterOutput.clear();
    m_NestedPositions.clear();

    std::string strDisassembly;
    GetHost()->DisassembleShader(GetShaderData(), GetShaderDataSize(), strDisassembly);
    // At least one whole token must be there, because ReadInstructions reads the version from
    // pTokens[0] before any stream guards the bounds.
    if (!SD_CHECK_MSG(GetHost(), GetShaderData() != nullptr, "pdwSourceToken != NULL") ||
        GetShaderDataSize() < sizeof(std::uint32_t))
    {
        return Refuse(ES_CanNotDebug_InvalidShader);
    }

    AnalysisState state;
    if (!ReadInstructions(state))
    {
        return Refuse(state.strRefusal);
    }
    // Registers are chosen only after the whole stream is read. An instruction near the end may
    // still use a constant or temporary that looked free earlier, and the patched shader would
    // then overwrite it.
    AssignPatchRegisters(state);
    FindFreeRegisters(state);
    // Adds the header lines of the host's listing to the lines counted from the tokens, so that
    // m_nFirstLine refers to the disassembly text.
    m_nFirstLine += CountPreambleLines(strDisassembly.c_str());
    m_dwCurrentLine = m_nFirstLine;
    // Cannot wrap below 0, since ReadInstructions fails when it has counted no executable
    // instruction.
    m_nLastInstruction = m_nInstructionCount - 1;
    LogAnalysis();

    // The free constant must also be one that this shader version can address. If a 2.0 shader
    // uses c0 to c31, the search yields c32, which is not below 32, and the shader is refused.
    // These checks follow LogAnalysis, so such a shader is still logged.
    if (m_dwFreeConstReg >= FloatConstantCount(m_wVersion))
    {
        return Refuse(s_szNoFreeConstant);
    }
    if (m_dwFreeTempReg0 == NO_REGISTER || m_dwFreeTempReg1 == NO_REGISTER)
    {
        return Refuse(ES_CanNotDebug_InsufficientFreeTempRegisters);
    }
    m_ShaderInfo.debugModes = DM_Asm;
    return true;
}

// Reads the stream instruction by instruction up to its end token. False, with the reason in
// state.strRefusal, for what the patcher could not patch faithfully: refused here, so that no patched
// shader of a stop shows a wrong value.
bool CShaderDebuggerShaderDX9::ReadInstructions(AnalysisState& state)
{
    const auto* pTokens = static_cast<const std::uint32_t*>(GetShaderData());
    const auto nTokens = static_cast<std::uint32_t>(GetShaderDataSize() / sizeof(std::uint32_t));
    // The default reason for each plain return false below, and for those in AnalyzeInstruction; a
    // more specific refusal overwrites it.
    state.strRefusal = ES_CanNotDebug_InvalidShader;
    m_dwShaderKind = pTokens[0] >> 16;
    m_wVersion = static_cast<std::uint16_t>(pTokens[0] & 0xFFFF);
    if (m_dwShaderKind == VERTEX_SHADER_KIND)
    {
        state.strRefusal = ES_CanNotDebug_VertexShader;
        return false;
    }
    if (m_dwShaderKind != PIXEL_SHADER_KIND)
    {
        return false; // a stream without a version token
    }
    // Filled in before the version check, so that a shader refused for its age still reports its
    // version and type.
    m_ShaderInfo.versionMajor = m_wVersion >> 8;
    m_ShaderInfo.versionMinor = m_wVersion & 0xFF;
    m_ShaderInfo.textModes = DM_Asm;
    m_ShaderInfo.shaderType = ShaderUtils::ST_Pixel;
    if (m_wVersion < FIRST_PATCHABLE_VERSION)
    {
        state.strRefusal = s_szOldVersion;
        return false;
    }

    DX9InputTokenStream stream(m_pDebugger, pTokens, nTokens);
    CShaderDebuggerInstructionDX9 instruction(m_pDebugger);
    while (instruction.ReadInstruction(stream))
    {
        if (instruction.GetOpcode() == DX9_OP_END)
        {
            // Tells a proper end token from a stream that simply ran out, since both leave the
            // loop.
            state.bEnded = true;
            break;
        }
        if (!AnalyzeInstruction(instruction, state))
        {
            return false;
        }
    }
    // A cut, unterminated, unbalanced or empty program.
    return state.bEnded && !state.blocks.Nested() && m_nInstructionCount != 0;
}

// Handles one instruction. m_nInstructionCount is raised last, so throughout the call and in the
// helpers it is the zero-based position of the current instruction, the same numbering that
// WritePatchedShader uses for its target.
bool CShaderDebuggerShaderDX9::AnalyzeInstruction(const CShaderDebuggerInstructionDX9& instruction,
                                                  AnalysisState& state)
{
    const std::uint32_t opcode = instruction.GetOpcode();
    if (opcode == DX9_OP_VERSION)
    {
        m_dwShaderKind = instruction.GetInstructionToken() >> 16;
        m_wVersion = static_cast<std::uint16_t>(instruction.GetInstructionToken() & 0xFFFF);
        ++state.nLine;
        return true;
    }
    if (opcode == DX9_OP_COMMENT)
    {
        return true;
    }
    if (IsSubroutineOpcode(opcode))
    {
        state.strRefusal = s_szSubroutines;
        return false;
    }
    if (!state.blocks.Apply(opcode))
    {
        return false;
    }

    if (opcode == DX9_OP_DCL)
    {
        Register reg;
        // Input and resource declarations are counted here and do not pass through
        // AnalyzeDestination, so a declared register is not taken for a written one.
        if (instruction.GetDestRegister(reg) && (reg.reg.type == RT_Input || reg.reg.type == RT_Resource))
        {
            ++m_nInputs;
        }
    }
    else if (instruction.HasDestination())
    {
        AnalyzeDestination(instruction, state);
    }
    // Sources come before the loop record: a loop on an integer constant without a defi then finds
    // READ_BUT_NOT_DEFINED as its count instead of 0.
    AnalyzeSources(instruction, state);
    AnalyzeLoop(instruction, state);

    if (!instruction.IsExecutable())
    {
        ++state.nLine;
        return true;
    }
    if (!state.bFirstExecutableSeen)
    {
        state.bFirstExecutableSeen = true;
        m_nFirstLine = state.nLine;
    }
    // Apply has already run, so an opener counts as nested and the end of the outermost block does
    // not: a block opened at position 3 and closed at 5 records 3 and 4.
    if (state.blocks.Nested())
    {
        m_NestedPositions.insert(m_nInstructionCount);
    }
    ++m_nInstructionCount;
    return true;
}

void CShaderDebuggerShaderDX9::AnalyzeDestination(const CShaderDebuggerInstructionDX9& instruction,
                                                  AnalysisState& state)
{
    Register destReg;
    if (!SD_CHECK_MSG(GetHost(), instruction.GetDestRegister(destReg),
                      "instruction.GetDestRegister(destReg)"))
    {
        return;
    }
    if (instruction.IsExecutable())
    {
        // WritePatchedShader looks the target up here to decide whether it traces a temporary or
        // an output. Instructions without a destination get no entry.
        m_RegisterOutput[m_nInstructionCount] = destReg;
    }
    switch (instruction.GetOpcode())
    {
    case DX9_OP_DEFI:
        if (SD_CHECK_MSG(GetHost(), destReg.reg.number < D3DPS_CONSTINTREG_MAX_SW_DX9,
                         "destReg.reg.number < D3DPS_CONSTINTREG_MAX_SW_DX9"))
        {
            // For defi i0, 4, 1, 2, 0 this stores 4 iterations, initial value 1 and step 2. The
            // fourth value is not kept; WritePrologue writes 0 in its place.
            instruction.GetSrcParam(0, state.dwIterations[destReg.reg.number]);
            instruction.GetSrcParam(1, state.dwInitialValue[destReg.reg.number]);
            instruction.GetSrcParam(2, state.dwStep[destReg.reg.number]);
        }
        break;
    case DX9_OP_DEF:
        if (SD_CHECK_MSG(GetHost(), destReg.reg.number < D3DPS_CONSTREG_MAX_SW_DX9,
                         "destReg.reg.number < D3DPS_CONSTREG_MAX_SW_DX9"))
        {
            state.MarkConstants(destReg.reg.number, 1);
        }
        break;
    default:
        if (destReg.reg.type == RT_Temp)
        {
            // The remainder keeps the shift within the 32 bits of the mask.
            m_dwUsedTempMask |= 1u << (destReg.reg.number % 32);
        }
        break;
    }
}

void CShaderDebuggerShaderDX9::AnalyzeSources(const CShaderDebuggerInstructionDX9& instruction,
                                              AnalysisState& state)
{
    // The "sources" of the declarations are literal values and a usage token, which name no register: read
    // as registers they would mark constants that the shader never reads.
    if (IsDX9DeclOpcode(instruction.GetOpcode()))
    {
        return;
    }
    for (std::uint32_t i = 0; i < instruction.GetNumSrcParams(); ++i)
    {
        Register reg;
        if (!SD_CHECK_MSG(GetHost(), instruction.GetSrcRegister(i, reg),
                          "instruction.GetSrcRegister(i, reg)"))
        {
            continue;
        }
        if (reg.reg.type == RT_Constant)
        {
            // A relatively addressed constant may be any row from its base on; a matrix reads several rows.
            state.MarkConstants(reg.reg.number, instruction.IsSrcRelative(i)
                                                    ? D3DPS_CONSTREG_MAX_SW_DX9
                                                    : RowsRead(instruction.GetOpcode(), i));
        }
        else if (reg.reg.type == RT_ConstantInt && reg.reg.number < D3DPS_CONSTINTREG_MAX_SW_DX9 &&
                 state.dwIterations[reg.reg.number] == 0)
        {
            // Reached only while the count is 0, so a count from an earlier defi is kept. The mark
            // also keeps AssignPatchRegisters from handing out a register whose value the
            // application sets.
            state.dwIterations[reg.reg.number] = READ_BUT_NOT_DEFINED;
        }
    }
}

void CShaderDebuggerShaderDX9::AnalyzeLoop(const CShaderDebuggerInstructionDX9& instruction,
                                           AnalysisState& state)
{
    const std::uint32_t opcode = instruction.GetOpcode();
    if (opcode == DX9_OP_LOOP || opcode == DX9_OP_REP)
    {
        // loop aL, i<n> counts with its second source, rep i<n> with its only one.
        Register counter;
        instruction.GetSrcRegister(opcode == DX9_OP_LOOP ? 1 : 0, counter);
        DX9Loop loop;
        loop.start = ProgramCounter(m_nInstructionCount);
        loop.end = ProgramCounter(0);
        loop.dwLoopConstIntReg = counter.reg.number;
        loop.dwPatchConstIntReg = NO_REGISTER;
        if (counter.reg.number < D3DPS_CONSTINTREG_MAX_SW_DX9)
        {
            loop.dwIterations = state.dwIterations[counter.reg.number];
            loop.dwInitialValue = state.dwInitialValue[counter.reg.number];
            loop.dwStep = state.dwStep[counter.reg.number];
        }
        // The stack points at the stored record, not at the local copy, so that the matching end
        // can fill in its position later. This relies on the map keeping its elements in place
        // while inner loops are inserted.
        DX9Loop& stored = m_Loops[m_nInstructionCount] = loop;
        state.loopStack.push_back(&stored);
    }
    else if (opcode == DX9_OP_ENDLOOP || opcode == DX9_OP_ENDREP)
    {
        const std::vector<DX9Loop*>& loopStack = state.loopStack;
        if (!SD_CHECK(GetHost(), !loopStack.empty()))
        {
            return;
        }
        // The innermost open loop is the one that ends. The block tracker has already refused an
        // end that does not match its opener.
        state.loopStack.back()->end = ProgramCounter(m_nInstructionCount);
        state.loopStack.pop_back();
    }
}

// Each loop gets an integer constant of its own for the patched shaders' defi: the first ones that the
// shader neither defines nor reads.
void CShaderDebuggerShaderDX9::AssignPatchRegisters(const AnalysisState& state)
{
    std::uint32_t dwConstIntReg = 0;
    for (auto& entry : m_Loops)
    {
        // dwConstIntReg carries on from loop to loop, so no two loops share a register. With i0
        // and i2 taken, the first loop gets i1 and the second i3. Once the registers run out, the
        // remaining loops keep NO_REGISTER.
        while (dwConstIntReg < D3DPS_CONSTINTREG_MAX_SW_DX9 && state.dwIterations[dwConstIntReg] != 0)
        {
            ++dwConstIntReg;
        }
        if (!SD_CHECK(GetHost(), dwConstIntReg < D3DPS_CONSTINTREG_MAX_SW_DX9))
        {
            continue;
        }
        entry.second.dwPatchConstIntReg = dwConstIntReg++;
    }
}

void CShaderDebuggerShaderDX9::FindFreeRegisters(const AnalysisState& state)
{
    // This value, one past the last constant, remains if the whole table is in use.
    m_dwFreeConstReg = D3DPS_CONSTREG_MAX_SW_DX9;
    for (std::uint32_t c = 0; c < D3DPS_CONSTREG_MAX_SW_DX9; ++c)
    {
        if (!state.bConstUsed[c])
        {
            m_dwFreeConstReg = c;
            break;
        }
    }
    m_dwFreeTempReg0 = m_dwFreeTempReg1 = NO_REGISTER;
    const int nTemps = GetDX9TempRegisterCount(m_wVersion);
    for (int t = 0; t < nTemps; ++t)
    {
        // Takes the two lowest temporaries whose bit is clear. With r0, r1 and r3 written the mask
        // is 0xB, which gives r2 and r4 if the version has that many; with one free,
        // m_dwFreeTempReg1 stays NO_REGISTER.
        if ((m_dwUsedTempMask & (1u << t)) != 0)
        {
            continue;
        }
        if (m_dwFreeTempReg0 == NO_REGISTER)
        {
            m_dwFreeTempReg0 = static_cast<std::uint32_t>(t);
        }
        else
        {
            m_dwFreeTempReg1 = static_cast<std::uint32_t>(t);
            break;
        }
    }
}

void CShaderDebuggerShaderDX9::LogAnalysis()
{
    // Leaving early also saves a second disassembly, which is needed just for the log.
    if (m_pDebuggerDX9->GetLoggingLevel() < logRAW)
    {
        return;
    }
    SD_LOG(GetHost(), logMESSAGE, "ShaderDebugger: Analyzed shader\n");
    char szLine[256];
    std::snprintf(szLine, sizeof(szLine), "First Line = %i, Instruction Count = %i, Inputs = %i\n",
                  static_cast<int>(m_nFirstLine), static_cast<int>(m_nInstructionCount),
                  static_cast<int>(m_nInputs));
    SD_LOG_TEXT(GetHost(), logMESSAGE, szLine);
    std::string strListing;
    if (GetHost()->DisassembleShader(GetShaderData(), GetShaderDataSize(), strListing) && !strListing.empty())
    {
        SD_LOG_TEXT(GetHost(), logMESSAGE, strListing);
    }
}

} // namespace NEB_ShaderDebugger
