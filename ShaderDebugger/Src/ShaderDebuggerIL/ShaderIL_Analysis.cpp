// Kernel analysis, its opening and its walk: where the IL and the metadata come from, the IL header, and the
// reading of every item of the IL in order, which hands instructions and declarations to the files of their
// own concern (ShaderIL_AnalysisInstructions.cpp, ShaderIL_AnalysisDeclarations.cpp) and finishes with the
// reservation of the debugger's registers (ShaderIL_Reservation.cpp).
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"
#include "ShaderIL_AnalysisWalk.h"

#include "DeviceNames.h"
#include "ElfUtils.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerMessages.h"
#include "ShaderDebuggerPerfMarker.h"

#include <cstring>

namespace NEB_ShaderDebugger
{

namespace
{
using namespace ILAnalysis;
constexpr std::uint32_t g_Unset = 0xFFFFFFFFu;
constexpr std::uint32_t g_LanguageReservedBits = ~0xFFu;

ShaderUtils::ShaderType ShaderTypeOf(std::uint32_t ilType)
{
    constexpr ShaderUtils::ShaderType table[] = {ShaderUtils::ST_Vertex,   ShaderUtils::ST_Pixel,
                                                 ShaderUtils::ST_Geometry, ShaderUtils::ST_Compute,
                                                 ShaderUtils::ST_Hull,     ShaderUtils::ST_Domain};
    return ilType < std::size(table) ? table[ilType] : ShaderUtils::ST_Unknown;
}

// Reads one macro's lines up to and with its end, handing each to `onLine`; false when the stream ends first.
template <class OnLine>
bool ReadMacroBody(CInputTokenStream<unsigned int>& src, CShaderDebuggerInstructionIL& instruction,
                   OnLine onLine)
{
    while (instruction.ReadInstruction(src))
    {
        onLine(instruction);
        if (instruction.GetOpCode() == IL_OP_MACROEND)
        {
            return true;
        }
    }
    return false;
}

// Reads a run of macro definitions, the first of which has begun, handing each line to `onLine`.
template <class OnLine>
bool ReadMacros(CInputTokenStream<unsigned int>& src, CShaderDebuggerInstructionIL& instruction,
                OnLine onLine)
{
    unsigned int next = 0;
    do
    {
        if (!ReadMacroBody(src, instruction, onLine))
        {
            return false;
        }
    } while (src.PeekToken(next) && OpOf(next) == IL_OP_MACRODEF);
    return true;
}
} // namespace

CShaderDebuggerShaderIL::CShaderDebuggerShaderIL(CShaderDebuggerIL* pDebugger, const void* pShaderData,
                                                 std::size_t nShaderSize)
    : CShaderDebuggerShader(pDebugger, pShaderData, nShaderSize), m_pDebugger(pDebugger),
      m_PatchedPC(g_PC_NULL)
{
    if (GetHost() != nullptr)
    {
        GetHost()->GetDeviceName(m_DeviceName);
    }
    const bool bRet = AnalyzeShader();
    SD_CHECK(GetHost(), bRet);
    m_lastGlobalStore = ProgramCounter(0);
}

CShaderDebuggerShaderIL::~CShaderDebuggerShaderIL()
{
    SD_SAFE_FREE(m_pPatchedShader);
}

bool CShaderDebuggerShaderIL::Refuse(const std::string& strMessage, bool bSetLastError)
{
    m_ShaderInfo.strDebugErrorAsm = strMessage;
    m_ShaderInfo.strDebugErrorMixed = strMessage;
    m_ShaderInfo.strDebugErrorSource = strMessage;
    SD_LOG_TEXT(GetHost(), logERROR, strMessage);
    if (bSetLastError && GetHost() != nullptr)
    {
        GetHost()->SetLastError(strMessage);
    }
    return false;
}

void CShaderDebuggerShaderIL::ResetAnalysis()
{
    m_nVersion = 0;
    m_nInstructionCount = 0;
    m_nEndOfShader = 0;
    m_OutlineMacroLabel = 0;
    m_Instructions.clear();
    m_FlowControl.clear();
    m_FunctionScope.clear();
    m_FunctionInstruction.clear();
    m_vTempRegisterUsed.assign(NUM_IL_REGISTER_INDICES, false);
    m_vLiteralRegisterUsed.assign(NUM_IL_REGISTER_INDICES, false);
    m_nTempRegisterCount = m_nPatchedTempRegisterCount = 0;
    m_nLiteralRegisterCount = m_nPatchedLiteralRegisterCount = 0;
    m_nPatchedTempRegisters.clear();
    m_qUnusedLiteralRegs.clear();
    m_nRuntimeABIConstantBufferSize = m_nKernelABIConstantBufferSize = g_Unset;
    m_nRawUAVNum = m_nResultsUAVNum = m_nExecMaskUAVNum = g_Unset;
    std::fill(std::begin(m_nTempRegisters), std::end(m_nTempRegisters), 0u);
    std::fill(std::begin(m_nLiteralRegisters), std::end(m_nLiteralRegisters), 0u);
    m_nResultsOutputRegIndex = 0;
    m_nExecMaskOutputRegIndex = 1;
    m_UAVNums.clear();
    m_PrivateUAVNums.clear();
    m_maxThreadPerGroup.clear();
    m_numThreadPerGroup.clear();
    m_nCurrentInstruction = ProgramCounter(0);
}

std::vector<char> CShaderDebuggerShaderIL::ShaderDataBytes() const
{
    const char* pBytes = static_cast<const char*>(CShaderDebuggerShader::GetShaderData());
    return pBytes == nullptr ? std::vector<char>() : std::vector<char>(pBytes, pBytes + GetShaderDataSize());
}

bool CShaderDebuggerShaderIL::LoadShaderIL(std::vector<IL>& vTokens, bool& bIsElf, std::string* pMetadata)
{
    if (GetShaderData() == nullptr || GetShaderDataSize() == 0)
    {
        return false;
    }
    const std::vector<char> image = ShaderDataBytes();
    bIsElf = NEB_ElfUtils::ExtractBinaryILFromElf(image, vTokens);
    if (bIsElf)
    {
        const std::string strKernel =
            GetHost() != nullptr ? GetHost()->GetShaderFunctionName(ShaderUtils::ST_Compute) : std::string();
        return pMetadata == nullptr || NEB_ElfUtils::ExtractMetadataFromElf(image, strKernel, pMetadata);
    }
    // Bare IL shorter than one token is no kernel.
    vTokens.resize(GetShaderDataSize() / sizeof(IL));
    if (vTokens.empty())
    {
        return false;
    }
    std::memcpy(vTokens.data(), GetShaderData(), vTokens.size() * sizeof(IL));
    return true;
}

void CShaderDebuggerShaderIL::LogShaderListing(const std::vector<IL>& vTokens)
{
    if (GetHost() == nullptr || GetHost()->GetLoggingLevel() <= logTRACE)
    {
        return;
    }
    std::string strText;
    if (GetHost()->DisassembleShader(vTokens.data(), vTokens.size() * sizeof(IL), strText))
    {
        SD_LOG_TEXT(GetHost(), logVERBOSE, "Analyzing shader\n" + EscapePercent(strText));
    }
}

bool CShaderDebuggerShaderIL::AnalyzeShader()
{
    ShaderDebuggerPerfMarker marker("AnalyzeShader", nullptr);
    InitShaderInfo();
    ResetAnalysis();
    std::vector<IL> vTokens;
    bool bIsElf = false;
    std::string strMetadata;
    if (!LoadShaderIL(vTokens, bIsElf, &strMetadata) || vTokens.empty())
    {
        return false;
    }
    // Every patched kernel starts from these tokens: taking them out of the image again at each stop
    // cost a copy and a parse of the whole image.
    m_KernelTokens = vTokens;
    m_bKernelIsImage = bIsElf;
    if (bIsElf && !AnalyzeMetadata(strMetadata))
    {
        return false;
    }
    if (!bIsElf)
    {
        // Bare IL names no device: the family is that of the device the host runs it on.
        m_bVarnholm = !DeviceNames::IsOlderFamilyDeviceName(m_DeviceName);
    }
    LogShaderListing(vTokens);
    m_ShaderInfo.textModes = DM_Asm;
    SetMode(DM_Asm);

    CInputTokenStream<IL> src(m_pDebugger, vTokens.data(), vTokens.size());
    AnalysisWalk walk;
    if (!ReadHeader(src, walk.nLineNumber))
    {
        return false;
    }
    m_InputRegisters.clear();
    m_OutputRegMasks.clear();
    walk.strKernelName =
        GetHost() != nullptr ? GetHost()->GetShaderFunctionName(GetShaderType()) : std::string();
    if (!WalkShader(src, walk))
    {
        return false;
    }
    if (GetShaderType() == ShaderUtils::ST_Compute && !bIsElf && m_nKernelABIConstantBufferSize == g_Unset)
    {
        // Bare IL has no metadata: the kernel's own declaration of cb1 gives the argument buffer's size.
        m_nKernelABIConstantBufferSize = m_KernelABIFromDeclaration;
    }
    if (!AnalyzeAfterWalk() || !ReserveRegisters(walk.nMaxLoopDepth) || !ChooseUAVs())
    {
        return false;
    }
    SummariseFunctions();
    m_PC_LineNumberMap = walk.lineNumberMap;
    m_ShaderInfo.debugModes |= DM_Asm;
    LogInstructionTable();
    return true;
}

bool CShaderDebuggerShaderIL::ReadHeader(CInputTokenStream<IL>& src, std::uint32_t& nLineNumber)
{
    nLineNumber = 0;
    IL token = 0;
    if (src.PeekToken(token) && OpOf(token) == IL_OP_MACRODEF && !SkipMacros(src, nLineNumber))
    {
        return Refuse(ES_CanNotDebug_InvalidShader, false);
    }
    IL language = 0;
    IL version = 0;
    if (!src.ReadToken(language) || (language & g_LanguageReservedBits) != 0)
    {
        return Refuse(ES_CanNotDebug_InvalidShader, false);
    }
    if (!src.ReadToken(version))
    {
        return Refuse(ES_CanNotDebug_InvalidShader, false);
    }
    m_nVersion = ((version >> 8) & 0xFF) * 256 + (version & 0xFF);
    const ShaderUtils::ShaderType type = ShaderTypeOf((version >> 16) & 0xFF);
    if (m_nVersion == 0 || type == ShaderUtils::ST_Unknown)
    {
        return Refuse(ES_CanNotDebug_InvalidShader, false);
    }
    m_ShaderInfo.shaderType = type;
    m_ShaderInfo.versionMajor = (version >> 8) & 0xFF;
    m_ShaderInfo.versionMinor = version & 0xFF;
    return true;
}

bool CShaderDebuggerShaderIL::WalkShader(CInputTokenStream<IL>& src, AnalysisWalk& walk)
{
    CShaderDebuggerInstructionIL instruction(m_pDebugger);
    // The header is one line; each item after it is one line more.
    while (!walk.bEndEncountered && instruction.ReadInstruction(src))
    {
        ++walk.nLineNumber;
        bool bOk = true;
        if (instruction.IsInstruction())
        {
            bOk = WalkInstruction(walk, instruction);
        }
        else if (instruction.IsDCL())
        {
            bOk = AnalyzeDeclaration(instruction, walk.nCurrentFunction);
        }
        else if (instruction.GetOpCode() == IL_OP_MACROEND)
        {
            SD_CHECK_MSG(GetHost(), walk.bInOutlineMacro, "bInOutlineMacro");
            walk.bInOutlineMacro = false;
        }
        else if (instruction.GetOpCode() == IL_OP_MACRODEF)
        {
            bOk = WalkMacroDefinition(src, walk, instruction);
        }
        if (!bOk)
        {
            return false;
        }
    }
    // Every call must name a function of the kernel: the patched kernel could not be built otherwise.
    for (std::uint32_t nLabel : walk.calledLabels)
    {
        if (!SD_CHECK_MSG(GetHost(), m_FunctionInstruction.count(nLabel) != 0,
                          "call of an undefined function"))
        {
            return Refuse(ES_CanNotDebug_InvalidShader, false);
        }
    }
    return SD_CHECK_MSG(GetHost(), walk.bEndEncountered, "bEndEncountered");
}

bool CShaderDebuggerShaderIL::WalkMacroDefinition(CInputTokenStream<IL>& src, AnalysisWalk& walk,
                                                  const CShaderDebuggerInstructionIL& instruction)
{
    constexpr IL g_MacroHasCommentBit = 0x10000;
    if (!SD_CHECK_MSG(GetHost(), !walk.bInFunction, "!bInFunction") ||
        !SD_CHECK_MSG(GetHost(), !walk.bInOutlineMacro, "!bInOutlineMacro"))
    {
        return false;
    }
    std::string strComment;
    bool bOutline = (instruction.GetToken(1) & g_MacroHasCommentBit) != 0 &&
                    PeekFollowingComment(src, strComment) && strComment == walk.strKernelName;
    if (bOutline && !SD_CHECK_MSG(GetHost(), !walk.bOutlineMacroEncountered,
                                  "!( bInOutlineMacro && bOutlineMacroEncountered )"))
    {
        bOutline = false;
    }
    const std::uint32_t nLabel = MacroLabel(instruction.GetOpToken());
    // A label of 0 cannot name the kernel body: 0 stands for "no outline macro".
    if (bOutline && nLabel != 0)
    {
        walk.bInOutlineMacro = true;
        walk.bOutlineMacroEncountered = true;
        m_OutlineMacroLabel = nLabel;
        return true;
    }
    // The definition line was read; its body and the definitions right after it are skipped. A stream cut
    // inside them is no kernel.
    std::uint32_t nMacroLines = 0;
    if (!SkipMacros(src, nMacroLines))
    {
        return Refuse(ES_CanNotDebug_InvalidShader, false);
    }
    walk.nLineNumber += nMacroLines;
    return true;
}

bool CShaderDebuggerShaderIL::SkipMacros(CInputTokenStream<IL>& src, std::uint32_t& nNumMacroLines)
{
    nNumMacroLines = 0;
    CShaderDebuggerInstructionIL instruction(m_pDebugger);
    return ReadMacros(src, instruction,
                      [&nNumMacroLines](const CShaderDebuggerInstructionIL&) { ++nNumMacroLines; });
}

bool CShaderDebuggerShaderIL::CopyMacros(CInputTokenStream<IL>& src, COutputTokenStream<IL>& dest)
{
    CShaderDebuggerInstructionIL instruction(m_pDebugger);
    return ReadMacros(src, instruction,
                      [&dest](const CShaderDebuggerInstructionIL& line) { line.WriteInstruction(dest); });
}

} // namespace NEB_ShaderDebugger
