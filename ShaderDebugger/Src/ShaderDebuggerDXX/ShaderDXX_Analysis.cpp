// The analysis of a Direct3D 10/11 program: which instructions are executable, what each writes, the
// flow-control constructs and the spare registers that patched programs use.
#include "ShaderDebuggerShaderDXX.h"

#include "DXXOpcodes.h"
#include "DXXRegisterEncoding.h"
#include "ShaderDebuggerDXX.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerMessages.h"
#include "ShaderTextUtils.h"

#include <algorithm>
#include <cstdio>

namespace NEB_ShaderDebugger
{

namespace
{

// Turns the program chunk of a shader container into the tables that patching and stepping work
// from, and refuses programs the patch cannot handle. BeginAnalysis resets the state and parses
// the container, so it must run before AnalyzeSHDRChunk, which handles declarations itself and
// passes executable instructions to AnalyzeInstruction. An instruction's index is the common key
// of m_Instructions, m_RegisterOutput and m_FlowControl. Spare temporaries are numbered only after
// the whole program has been read, because their number depends on its outputs, its loop depth and
// its two-destination instructions.
constexpr std::uint32_t g_nProgramHeaderTokens = 2;
// Temporaries every patch needs whatever the program holds: the traced value and the execution mask.
constexpr std::uint32_t g_nTempsNeeded = 2;

// Program types of the version token (bits 16-31).
constexpr ShaderUtils::ShaderType g_ProgramTypes[] = {ShaderUtils::ST_Pixel,    ShaderUtils::ST_Vertex,
                                                      ShaderUtils::ST_Geometry, ShaderUtils::ST_Hull,
                                                      ShaderUtils::ST_Domain,   ShaderUtils::ST_Compute};

// Opcodes the patch cannot follow; the analysis refuses a program that holds one.
constexpr std::uint32_t g_UnsupportedOpcodes[] = {
    DXXOp::Switch,  DXXOp::EndSwitch, DXXOp::Call, DXXOp::CallC,       DXXOp::Case,  DXXOp::Cut,
    DXXOp::Default, DXXOp::Discard,   DXXOp::Emit, DXXOp::EmitThenCut, DXXOp::Label, DXXOp::RetC};

// Whether the instruction's first operand is indexed through a register (index representation not a plain
// immediate).
bool IsFirstOperandRelative(const CShaderDebuggerInstructionDXX& instruction)
{
    // The top bit of a token says that an extended token follows. Without extensions the operand
    // is token 1; with one extended token it is token 2. The length test stops a chain that runs
    // to the end of the instruction.
    std::uint32_t nOffset = 1;
    std::uint32_t token = instruction.GetOpToken();
    while ((token & 0x80000000u) != 0 && nOffset < instruction.GetLength())
    {
        token = instruction.GetTokens()[nOffset++];
    }
    constexpr std::uint32_t nIndexRepresentationShift = 22;
    return nOffset < instruction.GetLength() &&
           ((instruction.GetTokens()[nOffset] >> nIndexRepresentationShift) & 0x7) != 0;
}

// A dcl_output_siv of the position: its last token is the system-value name.
bool IsPositionDeclaration(const CShaderDebuggerInstructionDXX& instruction)
{
    constexpr std::uint32_t nSystemValuePosition = 1;
    // The four tokens are the opcode, the operand, its register index and the system-value name,
    // so a shorter declaration has no name to read.
    return instruction.GetOpCode() == DXXOp::DclOutputSIV && instruction.GetLength() >= 4 &&
           instruction.GetTokens()[instruction.GetLength() - 1] == nSystemValuePosition;
}

// The format must take exactly one string, the opcode's name. A message longer than the buffer is
// cut at 255 characters.
std::string FormatOpMessage(const char* szFormat, std::uint32_t opcode)
{
    char szText[256];
    std::snprintf(szText, sizeof(szText), szFormat, GetDX10OpCodeName(opcode));
    return szText;
}

} // namespace

CShaderDebuggerShaderDXX::CShaderDebuggerShaderDXX(CShaderDebuggerDXX* pDebugger, const void* pData,
                                                   std::size_t nSize)
    : CShaderDebuggerShader(pDebugger, pData, nSize), m_pDXXDebugger(pDebugger),
      m_HLSLInstrumentation(pDebugger)
{
}

// The subclasses put back and release their device shaders in their own destructors.
CShaderDebuggerShaderDXX::~CShaderDebuggerShaderDXX() = default;

// Stores one message for all three views and withdraws every debug mode. The result is false in
// every case, so a caller can refuse and leave in one return statement.
bool CShaderDebuggerShaderDXX::Refuse(const std::string& strMessage)
{
    SD_LOG_TEXT(GetHost(), logERROR, strMessage);
    m_ShaderInfo.strDebugErrorSource = strMessage;
    m_ShaderInfo.strDebugErrorMixed = strMessage;
    m_ShaderInfo.strDebugErrorAsm = strMessage;
    m_ShaderInfo.debugModes = 0;
    return false;
}

bool CShaderDebuggerShaderDXX::BeginAnalysis()
{
    InitShaderInfo();
    m_bAnalyzed = false;
    m_nCurrentInstruction = ProgramCounter(0);
    m_nInstructionCount = 0;
    m_nLastInstruction = 0;
    m_nTempRegisterCount = 0;
    m_nPatchedTempRegisterCount = 0;
    m_nOutputTempRegisters[0] = 0;
    m_nOutputTempRegisters[1] = 0;
    m_nExecMaskTempRegister = 0;
    m_bHasTwoDestInstructions = false;
    // Starting layout: results in outputs 0 and 2, the execution mask in 1 and a vertex position
    // in 3. AssignOutputRegisters sets these again once the program type is known.
    m_nResultsOutputRegisters[0] = 0;
    m_nResultsOutputRegisters[1] = 2;
    m_nExecMaskOutputRegister = 1;
    m_nPositionOutputRegister = 0;
    m_nPatchedPositionRegister = 3;
    m_FlowControl.clear();
    if (GetShaderData() == nullptr || !m_ShaderObject.ParseShaderData(GetShaderData(), GetShaderDataSize()))
    {
        return Refuse(ES_CanNotDebug_InvalidShader);
    }
    std::string strText;
    // Disassembly is optional here. If the host gives none, the analysis goes on and no new text
    // is stored.
    if (GetHost() != nullptr && GetHost()->DisassembleShader(GetShaderData(), GetShaderDataSize(), strText))
    {
        SD_LOG(GetHost(), logVERBOSE, "Analyzing shader\n%s", strText.c_str());
        m_ShaderObject.SetDisassembly(strText);
    }
    // Set before the down-level refusal below. Refuse clears debugModes but not textModes, so the
    // text modes of a refused shader stay in place.
    m_ShaderInfo.textModes = DM_Asm;
    m_ShaderInfo.strHash = m_ShaderObject.GetHash();
    SetMode(DM_Asm);
    if (m_ShaderObject.GetAon9Chunk() != nullptr)
    {
        return Refuse("Shaders with SM2 down-level support not supported by the ShaderDebugger.\n");
    }
    // This is only a starting value. With 0 in the statistics a dcl_temps of 5 raises it to 5,
    // while a declaration smaller than the statistic does not lower it.
    m_nTempRegisterCount = m_ShaderObject.GetStatistics()[1];
    return true;
}

bool CShaderDebuggerShaderDXX::FinishAnalysis()
{
    // Assembly stepping is offered before the source analysis runs, and the result of this method
    // does not depend on how AnalyzeSource fares.
    m_ShaderInfo.debugModes = DM_Asm;
    m_bAnalyzed = true;
    AnalyzeSource();
    return true;
}

bool CShaderDebuggerShaderDXX::IsStageSupported(ShaderUtils::ShaderType type, std::string& strRefusal) const
{
    switch (type)
    {
    case ShaderUtils::ST_Pixel:
    case ShaderUtils::ST_Vertex:
        return true;
    case ShaderUtils::ST_Geometry:
        strRefusal = ES_CanNotDebug_GeometryShader;
        return false;
    case ShaderUtils::ST_Hull:
        strRefusal = ES_CanNotDebug_HullShader;
        return false;
    case ShaderUtils::ST_Domain:
        strRefusal = ES_CanNotDebug_DomainShader;
        return false;
    // Compute programs land here together with unknown types, so this implementation accepts
    // neither.
    default:
        strRefusal = ES_CanNotDebug_InvalidShader;
        return false;
    }
}

bool CShaderDebuggerShaderDXX::AnalyzeSHDRChunk(const void* pChunkHeader)
{
    const std::uint32_t nChunkSize = D3D10ShaderObject::GetChunkSize(pChunkHeader);
    // The chunk size includes the chunk header. The test guarantees that the version and
    // token-count words read below exist.
    if (nChunkSize < g_nChunkHeaderSize + g_nProgramHeaderTokens * 4)
    {
        return Refuse(ES_CanNotDebug_InvalidShader);
    }
    // The program is copied into 32-bit words, so it is not read through a pointer that may be
    // unaligned. The division drops up to three odd bytes at the end.
    std::vector<std::uint32_t> words((nChunkSize - g_nChunkHeaderSize) / 4);
    std::memcpy(words.data(), static_cast<const std::uint8_t*>(pChunkHeader) + g_nChunkHeaderSize,
                words.size() * 4);
    const std::uint32_t nVersion = words[0];
    const std::uint32_t nTokenCount = words[1];
    // A version token of 0x00010050 gives major version 5, minor version 0 and program type 1,
    // which is the vertex entry of g_ProgramTypes.
    m_ShaderInfo.versionMajor = (nVersion >> 4) & 0xF;
    m_ShaderInfo.versionMinor = nVersion & 0xF;
    const std::uint32_t nProgramType = nVersion >> 16;
    // The program type comes from the container, so it is checked against the table size before it
    // is used as an index.
    m_ShaderInfo.shaderType =
        nProgramType < std::size(g_ProgramTypes) ? g_ProgramTypes[nProgramType] : ShaderUtils::ST_Unknown;
    std::string strRefusal;
    if (!IsStageSupported(m_ShaderInfo.shaderType, strRefusal))
    {
        return Refuse(strRefusal);
    }
    // A program cut short or padded is not one the patch can rewrite.
    if (!SD_CHECK_MSG(GetHost(), nTokenCount == words.size(),
                      "pChunkHeader->dwChunkDataSize == pSHDRHeader->dwTokenCount * sizeof(DWORD)") ||
        nTokenCount <= g_nProgramHeaderTokens)
    {
        return Refuse(ES_CanNotDebug_InvalidShader);
    }

    m_Instructions.clear();
    m_nInstructionCount = 0;
    m_RegisterOutput.clear();
    m_RegisterOutput2.clear();
    m_InputRegisters.clear();
    m_OutputRegMasks.clear();
    m_OutputTempRegisters.clear();
    // m_FlowControl holds plain pointers to objects that m_Constructs owns, so both are emptied
    // together.
    m_FlowControl.clear();
    m_Constructs.clear();
    m_bHasTwoDestInstructions = false;
    m_bDeclaresThreadID = false;
    m_bWritesPosition = false;
    // The layout depends on the shader type, so this has to follow the decoding of the version
    // token.
    AssignOutputRegisters(pChunkHeader);

    DXXInputTokenStream in(m_pDebugger, words.data() + g_nProgramHeaderTokens,
                           nTokenCount - g_nProgramHeaderTokens);
    CShaderDebuggerInstructionDXX instruction(m_pDebugger);
    // Stack of the blocks not yet closed, innermost last. Its pointers stay valid while
    // m_Constructs grows, because every construct is a separate allocation that the vector only
    // refers to.
    std::vector<CDXX_FCConstruct*> open;
    std::uint32_t nDeclarationLines = 0;
    std::uint32_t nLoopDepth = 0;
    std::uint32_t nMaxLoopDepth = 0;
    while (in.GetTokensLeft() > 0)
    {
        if (!instruction.ReadInstruction(in))
        {
            return Refuse(ES_CanNotDebug_InvalidShader);
        }
        // The table counts an opcode that it does not know as executable; but nothing is known of its
        // operands or its effect, so no patch could trace or replay it: the shader is refused.
        if (GetDX10OpCodeInfo(instruction.GetOpCode()) == nullptr)
        {
            return Refuse(FormatOpMessage(ES_CanNotDebug_UnsupportedOp, instruction.GetOpCode()));
        }
        if (!instruction.IsInstruction())
        {
            // Only declarations ahead of the first executable instruction count, since the number
            // tells the line map where the instructions begin.
            if (m_Instructions.empty())
            {
                ++nDeclarationLines;
            }
            if (instruction.GetOpCode() == DXXOp::DclTemps)
            {
                std::uint32_t dwTempCount = 0;
                // Two tokens are the opcode and the count. Another length means the count cannot
                // be relied on to be the second token.
                if (instruction.GetLength() != 2 ||
                    !SD_CHECK_MSG(GetHost(), instruction.ReadToken(dwTempCount),
                                  "instruction.ReadToken(dwTempCount)"))
                {
                    SD_LOG(GetHost(), logERROR,
                           "D3D10 Shader Patcher expects all DCL_TEMPS instructions to have "
                           "instruction length == 2.\n");
                    return Refuse(ES_CanNotDebug_InvalidShader);
                }
                // Compared without adding, so that a count read from the container cannot wrap.
                if (!SD_CHECK_MSG(GetHost(), dwTempCount <= DXXOp::MaxTemps - g_nTempsNeeded,
                                  "dwTempCount + TEMPS_NEEDED <= D3D10_COMMONSHADER_TEMP_REGISTER_COUNT"))
                {
                    return Refuse(ES_CanNotDebug_InsufficientFreeTempRegisters);
                }
                // A stripped container has no statistics; the declaration is what the program really uses.
                m_nTempRegisterCount = std::max(m_nTempRegisterCount, dwTempCount);
                continue;
            }
            Register reg;
            if (instruction.GetOpCode() == DXXOp::CustomData || !instruction.GetDestRegister(reg))
            {
                // Custom data and declarations that name no register leave nothing to record.
                continue;
            }
            if (instruction.IsDCLOutput())
            {
                m_OutputRegMasks[GetOutputKey(reg.reg)] = reg.mask;
                if (GetShaderType() == ShaderUtils::ST_Pixel)
                {
                    m_ShaderInfo.PS.bOutputsColor |= reg.reg.type == RT_Output;
                    m_ShaderInfo.PS.bOutputsDepth |= reg.reg.type == RT_OutputDepth;
                    m_ShaderInfo.PS.bOutputsCoverageMask |= reg.reg.type == RT_OutputCoverageMask;
                }
                if (GetShaderType() == ShaderUtils::ST_Vertex && IsPositionDeclaration(instruction))
                {
                    m_nPositionOutputRegister = reg.reg.number;
                    m_bWritesPosition = true;
                    m_ShaderInfo.VS.bOutputsPosition = true;
                    m_ShaderInfo.VS.nPositionReg = reg.reg.number;
                }
            }
            else if (instruction.IsDCLInput() && reg.reg.type != RT_Unknown && reg.reg.type != RT_Null)
            {
                // Masks are joined, because one input register can be declared in parts: v1.xy
                // followed by v1.zw leaves one entry covering all four components. Execute later
                // captures one register per entry.
                m_InputRegisters[reg.reg] |= reg.mask;
                m_bDeclaresThreadID = m_bDeclaresThreadID || reg.reg.type == RT_ThreadID;
            }
            continue;
        }
        if (!AnalyzeInstruction(instruction, open, nLoopDepth, nMaxLoopDepth))
        {
            // AnalyzeInstruction has already stored its message through Refuse, so none is set
            // here.
            return false;
        }
    }
    // The test keeps an empty program from wrapping 0 - 1 to the largest index.
    m_nLastInstruction = m_nInstructionCount > 0 ? m_nInstructionCount - 1 : 0;
    // Every block must close, and the program must end in a return, or the patch would be unbalanced.
    if (m_Instructions.empty() || !open.empty() || m_Instructions.back().GetOpCode() != DXXOp::Ret)
    {
        return Refuse(ES_CanNotDebug_InvalidShader);
    }
    // Compared without adding, so that a count read from the container cannot wrap.
    if (m_nTempRegisterCount > DXXOp::MaxTemps - g_nTempsNeeded)
    {
        return Refuse(ES_CanNotDebug_InsufficientFreeTempRegisters);
    }
    // New temporaries follow the program's own. With 5 temporaries, no two-destination
    // instruction, 2 outputs, loops nested 2 deep and no stage registers, the traced value gets 5,
    // the mask 6, the outputs 7 and 8 and the loop counters 9, for a patched count of 10.
    AllocateSpareRegisters(nMaxLoopDepth);
    std::uint32_t nNext = m_nExecMaskTempRegister + 1;
    // A stage that needs temporaries of its own must advance nNext past them, or the output
    // replacements below would get the same numbers.
    if (!AllocateStageRegisters(nNext))
    {
        return Refuse(ES_CanNotDebug_InsufficientFreeUAVs);
    }
    for (auto& [nOutput, mask] : m_OutputRegMasks)
    {
        m_OutputTempRegisters[nOutput] = nNext++;
    }
    m_nLoopCounterBase = nNext;
    // Four counters share one register, rounded up: depth 4 needs one register and depth 5 needs
    // two.
    nNext += (nMaxLoopDepth + 3) / 4;
    m_nPatchedTempRegisterCount = nNext;
    // The patch is refused only when the temporaries it really declares do not fit.
    if (m_nPatchedTempRegisterCount > DXXOp::MaxTemps)
    {
        return Refuse(ES_CanNotDebug_InsufficientFreeTempRegisters);
    }
    for (const auto& pConstruct : m_Constructs)
    {
        if (CDXX_Loop* pLoop = pConstruct->AsLoop())
        {
            // Loop depth counts from 1. A loop at depth 6 has d = 5 and gets the second counter
            // register, component 1. Loops at equal depth share a component, which works because
            // neither can be inside the other.
            const std::uint32_t d = pLoop->GetLoopDepth() - 1;
            pLoop->SetCountRegister(m_nLoopCounterBase + d / 4);
            pLoop->SetCountComponent(d % 4);
        }
    }
    std::string strText = m_ShaderObject.GetDisassembly();
    // The first instruction comes after the leading declarations: with 6 of them, 7 is passed.
    CreateInstructionToLineNumberMap(strText, nDeclarationLines + 1, m_PC_LineNumberMap);
    return true;
}

// Checks one executable instruction and files it under its index. The open stack and the loop
// depth carry over from call to call, so instructions must arrive in program order. A refused
// instruction is not appended or counted.
bool CShaderDebuggerShaderDXX::AnalyzeInstruction(const CShaderDebuggerInstructionDXX& instruction,
                                                  std::vector<CDXX_FCConstruct*>& open,
                                                  std::uint32_t& nLoopDepth, std::uint32_t& nMaxLoopDepth)
{
    const std::uint32_t opcode = instruction.GetOpCode();
    if (std::find(std::begin(g_UnsupportedOpcodes), std::end(g_UnsupportedOpcodes), opcode) !=
        std::end(g_UnsupportedOpcodes))
    {
        return Refuse(FormatOpMessage(ES_CanNotDebug_UnsupportedOp, opcode));
    }
    if (opcode == DXXOp::FCall)
    {
        return Refuse(ES_CanNotDebug_DynamicLinkage);
    }
    // The immediate atomics form one contiguous opcode range, so two comparisons cover them all.
    if (opcode >= DXXOp::ImmAtomicFirst && opcode <= DXXOp::ImmAtomicLast)
    {
        return Refuse(FormatOpMessage(ES_CanNotDebug_AtomicOps, opcode));
    }
    // Equals the index the instruction will get in m_Instructions, since the list and the counter
    // advance together at the end.
    const std::uint32_t nPos = m_nInstructionCount;
    Register dest;
    Register dest2;
    const bool bDest = instruction.HasDestReg() && instruction.GetDestRegister(dest);
    const bool bDest2 = instruction.HasDestReg2() && instruction.GetDestRegister2(dest2);
    // An output written through a relative index cannot be redirected to one replacement temporary.
    if ((bDest && IsOutputRegister(dest) &&
         (dest.reg.pIndexRegister != nullptr || IsFirstOperandRelative(instruction))) ||
        (bDest2 && IsOutputRegister(dest2) && dest2.reg.pIndexRegister != nullptr))
    {
        return Refuse(FormatOpMessage(ES_CanNotDebug_UnsupportedOp, opcode));
    }
    if (bDest)
    {
        m_RegisterOutput[nPos] = dest;
        if (bDest2)
        {
            m_RegisterOutput2[nPos] = dest2;
            m_bHasTwoDestInstructions = true;
        }
    }
    else if (bDest2)
    {
        // When only the second destination is a register, it is filed as the first, so a lookup
        // through GetDestRegister still finds it.
        m_RegisterOutput[nPos] = dest2;
    }

    CDXX_FCConstruct* pTop = open.empty() ? nullptr : open.back();
    // By default an instruction belongs to the block around it, or to nullptr at top level. If and
    // Loop replace this with the construct they open, so opener and closer both lead to the same
    // object.
    m_FlowControl[nPos] = pTop;
    switch (opcode)
    {
    case DXXOp::If:
        m_Constructs.push_back(std::make_unique<CDXX_IfElseEndif>(pTop, nPos));
        m_FlowControl[nPos] = m_Constructs.back().get();
        open.push_back(m_Constructs.back().get());
        break;
    case DXXOp::Else:
    case DXXOp::EndIf:
    {
        SD_CHECK_MSG(GetHost(), !open.empty(), "!FCStack.empty()");
        CDXX_IfElseEndif* pIf = pTop != nullptr ? pTop->AsIfElseEndif() : nullptr;
        // Refuses an else or endif with no open if, one whose innermost open block is a loop, and
        // a second else in the same if.
        if (pIf == nullptr || (opcode == DXXOp::Else && pIf->GetElse() != g_INVALID_LINE_NUMBER))
        {
            return Refuse(ES_CanNotDebug_InvalidShader);
        }
        (opcode == DXXOp::Else) ? pIf->SetElse(nPos) : pIf->SetEndIf(nPos);
        // Else leaves the block open; only EndIf closes it.
        if (opcode == DXXOp::EndIf)
        {
            open.pop_back();
        }
        break;
    }
    case DXXOp::Loop:
        m_Constructs.push_back(std::make_unique<CDXX_Loop>(pTop, nPos));
        m_FlowControl[nPos] = m_Constructs.back().get();
        open.push_back(m_Constructs.back().get());
        // Only loops add depth: a loop inside an if inside another loop is at depth 2. The maximum
        // decides how many counter registers are reserved.
        nMaxLoopDepth = std::max(nMaxLoopDepth, ++nLoopDepth);
        break;
    case DXXOp::EndLoop:
    {
        SD_CHECK_MSG(GetHost(), !open.empty(), "!FCStack.empty()");
        CDXX_Loop* pLoop = pTop != nullptr ? pTop->AsLoop() : nullptr;
        // An endloop must close the innermost block, so one that arrives while an if is still open
        // is refused.
        if (pLoop == nullptr)
        {
            return Refuse(ES_CanNotDebug_InvalidShader);
        }
        pLoop->SetEnd(nPos);
        open.pop_back();
        --nLoopDepth;
        break;
    }
    case DXXOp::Break:
    case DXXOp::BreakC:
    case DXXOp::Continue:
    case DXXOp::ContinueC:
    {
        // A loop exit outside every loop is not a program the runtime would run.
        bool bInLoop = false;
        // The search climbs through all enclosing blocks, because a break usually sits in an if
        // within the loop and the innermost block alone would not show the loop.
        for (const CDXX_FCConstruct* p = pTop; p != nullptr && !bInLoop; p = p->GetParent())
        {
            bInLoop = p->GetType() == DXX_FC_Loop;
        }
        if (!bInLoop)
        {
            return Refuse(ES_CanNotDebug_InvalidShader);
        }
        break;
    }
    default:
        break;
    }
    // A copy is stored, as the caller reads the next instruction into the same object.
    m_Instructions.push_back(instruction);
    ++m_nInstructionCount;
    return true;
}

void CShaderDebuggerShaderDXX::AssignOutputRegisters(const void* pChunk)
{
    // A shader-model-4 vertex program keeps output 0 for the position, as its own programs do; every
    // other program takes the patch's outputs from 0 and puts a vertex position after them.
    constexpr std::uint32_t nTagSHDR = 0x52444853;
    std::uint32_t nTag = 0;
    std::memcpy(&nTag, pChunk, sizeof(nTag));
    // Shader model 5 programs carry a different chunk tag, so a vertex program of that model gets
    // the general layout. The shader model 4 layout is position 0, first result 1, mask 2 and
    // second result 3.
    const bool bShaderModel4Vertex = GetShaderType() == ShaderUtils::ST_Vertex && nTag == nTagSHDR;
    m_nResultsOutputRegisters[0] = bShaderModel4Vertex ? 1 : 0;
    m_nExecMaskOutputRegister = bShaderModel4Vertex ? 2 : 1;
    m_nResultsOutputRegisters[1] = bShaderModel4Vertex ? 3 : 2;
    m_nPatchedPositionRegister = bShaderModel4Vertex ? 0 : 3;
}

void CShaderDebuggerShaderDXX::AllocateSpareRegisters(std::uint32_t /*nMaxLoopDepth*/)
{
    std::uint32_t n = m_nTempRegisterCount;
    m_nOutputTempRegisters[0] = n++;
    // Zero here means no second register, but it is also a valid register number, so
    // m_bHasTwoDestInstructions has to be consulted before the entry is used.
    m_nOutputTempRegisters[1] = m_bHasTwoDestInstructions ? n++ : 0;
    m_nExecMaskTempRegister = n++;
}

// This implementation reserves nothing and leaves the next free temporary where it was.
bool CShaderDebuggerShaderDXX::AllocateStageRegisters(std::uint32_t& /*nNextTemp*/)
{
    return true;
}

const CDXX_Loop* CShaderDebuggerShaderDXX::GetLoopAt(std::uint32_t nPos) const
{
    const auto it = m_FlowControl.find(nPos);
    if (it == m_FlowControl.end() || it->second == nullptr || nPos >= m_Instructions.size())
    {
        return nullptr;
    }
    // Instructions inside a loop also lead to its construct through m_FlowControl. The opcode test
    // limits the answer to the loop and endloop instructions themselves.
    const std::uint32_t opcode = m_Instructions[nPos].GetOpCode();
    if (opcode != DXXOp::Loop && opcode != DXXOp::EndLoop)
    {
        return nullptr;
    }
    return it->second->AsLoop();
}

} // namespace NEB_ShaderDebugger
