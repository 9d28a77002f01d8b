// Kernel analysis: where the IL and metadata come from, the walk over every item of the IL, and the
// registers and UAVs reserved for the debugger.
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"

#include "CLMetadata.h"
#include "DeviceNames.h"
#include "ElfUtils.h"
#include "ILFormatDecode.h"
#include "ShaderUtils/IL/ILShaderUtils.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerMessages.h"
#include "ShaderDebuggerUtilsIL.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace NEB_ShaderDebugger
{

namespace
{
constexpr std::uint32_t g_Unset = 0xFFFFFFFFu;
constexpr std::uint32_t g_MacroLabelShift = 16;
constexpr std::uint32_t g_MacroLabelMask = 0x3FFF;
constexpr std::uint32_t g_MacroHasCommentBit = 0x10000;
constexpr std::uint32_t g_DefaultRawUAV = 11;
constexpr std::uint32_t g_FirstResultUAV = 12;
constexpr std::uint32_t g_LastUAV = 32;
constexpr std::uint32_t g_DebuggerRegisters = 5;
// How far back the analysis looks for the computation of a register index.
constexpr std::uint32_t g_MaxIndexStepsBack = 100;

ILOpCode OpOf(IL token)
{
    return static_cast<ILOpCode>(token & 0xFFFF);
}

std::uint32_t MacroLabel(IL opToken)
{
    return (opToken >> g_MacroLabelShift) & g_MacroLabelMask;
}

bool IsOneOf(ILOpCode op, std::initializer_list<ILOpCode> ops)
{
    return std::find(ops.begin(), ops.end(), op) != ops.end();
}

ShaderUtils::ShaderType ShaderTypeOf(std::uint32_t ilType)
{
    constexpr ShaderUtils::ShaderType table[] = {ShaderUtils::ST_Vertex,   ShaderUtils::ST_Pixel,
                                                 ShaderUtils::ST_Geometry, ShaderUtils::ST_Compute,
                                                 ShaderUtils::ST_Hull,     ShaderUtils::ST_Domain};
    return ilType < std::size(table) ? table[ilType] : ShaderUtils::ST_Unknown;
}

// The walk's state over one kernel.
struct AnalysisWalk
{
    std::deque<CIL_FCConstruct*> FCStack; // innermost at the front
    std::uint32_t nLoopDepth = 0;
    std::uint32_t nMaxLoopDepth = 0;
    bool bEndEncountered = false;
    bool bEndMainEncountered = false;
    bool bInFunction = true;
    bool bInOutlineMacro = false;
    bool bOutlineMacroEncountered = false;
    std::uint32_t nCurrentFunction = 0;
    std::set<std::uint32_t> calledLabels;
};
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

bool CShaderDebuggerShaderIL::LoadShaderIL(std::vector<IL>& vTokens, bool& bIsElf, std::string* pMetadata)
{
    if (GetShaderData() == nullptr || GetShaderDataSize() == 0)
    {
        return false;
    }
    const char* pBytes = static_cast<const char*>(GetShaderData());
    const std::vector<char> image(pBytes, pBytes + GetShaderDataSize());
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

bool CShaderDebuggerShaderIL::AnalyzeMetadata(const std::string& strMetadata)
{
    CCLMetadata metadata;
    if (!metadata.FromString(strMetadata))
    {
        return false;
    }
    const std::string strDevice = metadata.GetDeviceName();
    if (DeviceNames::IsOldestDeviceCodeName(strDevice))
    {
        m_bVarnholm = false;
        return false;
    }
    m_bVarnholm = !DeviceNames::IsOlderFamilyCodeName(strDevice);
    if (m_DeviceName.empty())
    {
        m_DeviceName = strDevice;
        if (!m_DeviceName.empty() && m_DeviceName[0] >= 'a' && m_DeviceName[0] <= 'z')
        {
            m_DeviceName[0] = static_cast<char>(m_DeviceName[0] - 'a' + 'A');
        }
    }
    m_b64BitAddressSpace = metadata.Uses64BitABI();
    const unsigned int nBufOffset = metadata.GetNextConstantBufferOffset();
    if (!SD_CHECK(GetHost(), (nBufOffset & 15) == 0))
    {
        return false;
    }
    m_nKernelABIConstantBufferSize = nBufOffset / 16;
    for (const CCLMetadataEntry* pEntry : metadata.GetEntries())
    {
        const auto* pSampler = dynamic_cast<const CCLMetadataSamplerEntry*>(pEntry);
        if (pSampler != nullptr)
        {
            m_Samplers.insert(pSampler->GetId());
        }
    }
    return true;
}

bool CShaderDebuggerShaderIL::SkipMacros(CInputTokenStream<IL>& src, std::uint32_t& nNumMacroLines)
{
    nNumMacroLines = 0;
    CShaderDebuggerInstructionIL instruction(m_pDebugger);
    IL next = 0;
    do
    {
        // A stream cut inside a macro ends the skip; the walk then finds no end.
        bool bEnded = false;
        while (!bEnded && instruction.ReadInstruction(src))
        {
            ++nNumMacroLines;
            bEnded = instruction.GetOpCode() == IL_OP_MACROEND;
        }
        if (!bEnded)
        {
            return false;
        }
    } while (src.PeekToken(next) && OpOf(next) == IL_OP_MACRODEF);
    return true;
}

bool CShaderDebuggerShaderIL::CopyMacros(CInputTokenStream<IL>& src, COutputTokenStream<IL>& dest)
{
    CShaderDebuggerInstructionIL instruction(m_pDebugger);
    IL next = 0;
    do
    {
        bool bEnded = false;
        while (!bEnded && instruction.ReadInstruction(src))
        {
            instruction.WriteInstruction(dest);
            bEnded = instruction.GetOpCode() == IL_OP_MACROEND;
        }
        if (!bEnded)
        {
            return false;
        }
    } while (src.PeekToken(next) && OpOf(next) == IL_OP_MACRODEF);
    return true;
}

bool CShaderDebuggerShaderIL::ReadHeader(CInputTokenStream<IL>& src, std::uint32_t& nLineNumber)
{
    nLineNumber = 0;
    IL token = 0;
    if (src.PeekToken(token) && OpOf(token) == IL_OP_MACRODEF)
    {
        if (!SkipMacros(src, nLineNumber))
        {
            return Refuse(ES_CanNotDebug_InvalidShader, false);
        }
    }
    IL language = 0;
    IL version = 0;
    if (!src.ReadToken(language) || !src.ReadToken(version))
    {
        return Refuse(ES_CanNotDebug_InvalidShader, false);
    }
    if ((language & ~0xFFu) != 0)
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

bool CShaderDebuggerShaderIL::AnalyzeShader()
{
    InitShaderInfo();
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
    m_ShaderInfo.textModes = DM_Asm;
    m_vTempRegisterUsed.assign(NUM_IL_REGISTER_INDICES, false);
    m_vLiteralRegisterUsed.assign(NUM_IL_REGISTER_INDICES, false);

    CInputTokenStream<IL> src(m_pDebugger, vTokens.data(), vTokens.size());
    std::uint32_t nLineNumber = 0;
    if (!ReadHeader(src, nLineNumber))
    {
        return false;
    }
    const bool bCompute = GetShaderType() == ShaderUtils::ST_Compute;
    PC_LineNumberMap lineNumberMap;
    AnalysisWalk walk;
    const std::string strKernelName =
        GetHost() != nullptr ? GetHost()->GetShaderFunctionName(GetShaderType()) : std::string();
    CShaderDebuggerInstructionIL instruction(m_pDebugger);
    while (!walk.bEndEncountered && instruction.ReadInstruction(src))
    {
        ++nLineNumber;
        if (instruction.IsInstruction())
        {
            const InstructionNumber n = m_nInstructionCount;
            const ILOpCode op = instruction.GetOpCode();
            m_Instructions.push_back(instruction);
            if (walk.bInOutlineMacro)
            {
                m_OutlineMacroLast = n;
            }
            if (walk.bInOutlineMacro && m_OutlineMacroLabel != 0 &&
                m_FunctionInstruction.count(m_OutlineMacroLabel) == 0)
            {
                m_FunctionInstruction[m_OutlineMacroLabel] = n;
            }
            CIL_FCConstruct* pInnermost = walk.FCStack.empty() ? nullptr : walk.FCStack.front();
            CIL_FCConstruct* pEntry = pInnermost;
            CIL_FCConstruct* pOpen = pInnermost;
            bool bScope = true;
            auto openConstruct = [&](std::unique_ptr<CIL_FCConstruct> pNew)
            {
                CIL_FCConstruct* p = pNew.get();
                m_Constructs.push_back(std::move(pNew));
                walk.FCStack.push_front(p);
                pEntry = p;
                pOpen = p;
            };
            auto innermostOf = [&](FC_Type type) -> CIL_FCConstruct*
            {
                if (walk.FCStack.empty() || walk.FCStack.front()->GetType() != type)
                {
                    return nullptr;
                }
                return walk.FCStack.front();
            };
            if (IsOneOf(op, {IL_OP_IFC, IL_OP_IFNZ, IL_OP_IF_LOGICALNZ, IL_OP_IF_LOGICALZ}))
            {
                openConstruct(std::make_unique<CIL_IfElseEndif>(pInnermost, n));
            }
            else if (op == IL_OP_ELSE || op == IL_OP_ENDIF)
            {
                CIL_IfElseEndif* pIf = CIL_FCConstruct::AsIfElseEndif(innermostOf(FC_IfElseEndif));
                if (!SD_CHECK(GetHost(), pIf != nullptr))
                {
                    return Refuse(ES_CanNotDebug_InvalidShader, false);
                }
                pEntry = pIf;
                pOpen = pIf;
                if (op == IL_OP_ELSE)
                {
                    pIf->SetElse(n);
                }
                else
                {
                    pIf->SetEndIf(n);
                    walk.FCStack.pop_front();
                    pOpen = pIf->GetParent();
                }
            }
            else if (op == IL_OP_LOOP)
            {
                char szMessage[256];
                std::snprintf(szMessage, sizeof(szMessage), ES_CanNotDebug_UnsupportedOp,
                              ILShaderUtils::GetOpCodeName(op));
                return Refuse(szMessage, true);
            }
            else if (op == IL_OP_WHILE)
            {
                openConstruct(std::make_unique<CIL_Loop>(pInnermost, n));
                walk.nMaxLoopDepth = std::max(walk.nMaxLoopDepth, ++walk.nLoopDepth);
            }
            else if (op == IL_OP_ENDLOOP)
            {
                CIL_Loop* pLoop = CIL_FCConstruct::AsLoop(innermostOf(FC_Loop));
                if (!SD_CHECK(GetHost(), pLoop != nullptr))
                {
                    return Refuse(ES_CanNotDebug_InvalidShader, false);
                }
                pLoop->SetEnd(n);
                walk.FCStack.pop_front();
                --walk.nLoopDepth;
                pEntry = pLoop;
                pOpen = pLoop->GetParent();
            }
            else if (op == IL_OP_SWITCH)
            {
                openConstruct(std::make_unique<CIL_Switch>(pInnermost, n));
            }
            else if (IsOneOf(op, {IL_OP_ENDSWITCH, IL_OP_CASE, IL_OP_DEFAULT}))
            {
                CIL_Switch* pSwitch = CIL_FCConstruct::AsSwitch(innermostOf(FC_Switch));
                if (!SD_CHECK(GetHost(), pSwitch != nullptr))
                {
                    return Refuse(ES_CanNotDebug_InvalidShader, false);
                }
                pEntry = pSwitch;
                pOpen = pSwitch;
                if (op == IL_OP_ENDSWITCH)
                {
                    pSwitch->SetEnd(n);
                    walk.FCStack.pop_front();
                    pOpen = pSwitch->GetParent();
                }
                else
                {
                    pSwitch->AddCase(n);
                }
            }
            else if (IsOneOf(op, {IL_OP_BREAK, IL_OP_BREAKC, IL_OP_BREAK_LOGICALNZ, IL_OP_BREAK_LOGICALZ,
                                  IL_OP_CONTINUE, IL_OP_CONTINUEC, IL_OP_CONTINUE_LOGICALNZ,
                                  IL_OP_CONTINUE_LOGICALZ}))
            {
                const bool bBreak =
                    IsOneOf(op, {IL_OP_BREAK, IL_OP_BREAKC, IL_OP_BREAK_LOGICALNZ, IL_OP_BREAK_LOGICALZ});
                // Every construct inside the loop (or, for a break, the switch) it leaves is left by a jump.
                // The target itself is not: passed whole, it is left at its end like any other.
                bool bTargetFound = false;
                for (CIL_FCConstruct* p : walk.FCStack)
                {
                    if (p->GetType() == FC_Loop || (bBreak && p->GetType() == FC_Switch))
                    {
                        if (bBreak && p->GetType() == FC_Switch)
                        {
                            CIL_FCConstruct::AsSwitch(p)->AddBreak(n);
                            pEntry = p;
                        }
                        bTargetFound = true;
                        break;
                    }
                    m_LeftByJump.insert(p);
                }
                if (!SD_CHECK(GetHost(), bTargetFound))
                {
                    return Refuse(ES_CanNotDebug_InvalidShader, false);
                }
            }
            else if (IsOneOf(op, {IL_OP_CALL, IL_OP_CALLNZ, IL_OP_CALL_LOGICALNZ, IL_OP_CALL_LOGICALZ}))
            {
                const std::uint32_t nLabel = instruction.GetToken(1);
                walk.calledLabels.insert(nLabel);
                for (CIL_FCConstruct* p : walk.FCStack)
                {
                    m_ConstructCallees[p].insert(nLabel);
                }
                m_FunctionCallees[walk.nCurrentFunction].insert(nLabel);
            }
            else if (op == IL_OP_END || op == IL_OP_ENDMAIN)
            {
                if (!SD_CHECK(GetHost(), walk.FCStack.empty()))
                {
                    return Refuse(ES_CanNotDebug_InvalidShader, false);
                }
                pEntry = nullptr;
                pOpen = nullptr;
                walk.bEndEncountered = op == IL_OP_END;
                bScope = op == IL_OP_ENDMAIN;
                if (op == IL_OP_ENDMAIN)
                {
                    walk.bEndMainEncountered = true;
                    walk.bInFunction = false;
                    m_FunctionEnd[0] = n;
                }
            }
            else if (op == IL_OP_FUNC)
            {
                if (!SD_CHECK(GetHost(),
                              !walk.bInFunction && !walk.bInOutlineMacro && walk.bEndMainEncountered))
                {
                    return Refuse(ES_CanNotDebug_InvalidShader, false);
                }
                walk.bInFunction = true;
                walk.nCurrentFunction = instruction.GetToken(1);
                m_FunctionInstruction[walk.nCurrentFunction] = n;
                pEntry = nullptr;
                pOpen = nullptr;
            }
            else if (op == IL_OP_ENDFUNC)
            {
                if (!SD_CHECK(GetHost(), walk.FCStack.empty()))
                {
                    return Refuse(ES_CanNotDebug_InvalidShader, false);
                }
                walk.bInFunction = false;
                m_FunctionEnd[walk.nCurrentFunction] = n;
                pEntry = nullptr;
                pOpen = nullptr;
            }
            else if (IsOneOf(op, {IL_OP_RET, IL_OP_RET_DYN, IL_OP_RET_LOGICALNZ, IL_OP_RET_LOGICALZ}))
            {
                if (!SD_CHECK(GetHost(), walk.bInFunction || walk.bInOutlineMacro))
                {
                    return Refuse(ES_CanNotDebug_InvalidShader, false);
                }
                for (CIL_FCConstruct* p : walk.FCStack)
                {
                    m_LeftByJump.insert(p);
                }
            }
            else if (IsOneOf(op, {IL_OP_CUT, IL_OP_EMIT, IL_OP_EMIT_THEN_CUT, IL_OP_CUT_STREAM,
                                  IL_OP_EMIT_STREAM, IL_OP_EMIT_THEN_CUT_STREAM, IL_OP_HS_CP_PHASE,
                                  IL_OP_HS_FORK_PHASE, IL_OP_HS_JOIN_PHASE, IL_OP_ENDPHASE}) ||
                     ILShaderUtils::IsReadAtomicOp(op))
            {
                char szMessage[256];
                std::snprintf(szMessage, sizeof(szMessage), ES_CanNotDebug_UnsupportedOp,
                              ILShaderUtils::GetOpCodeName(op));
                return Refuse(szMessage, true);
            }
            if (ILShaderUtils::IsGlobalStore(op) || ILShaderUtils::IsGlobalAtomicOp(op))
            {
                m_GlobalWrites.insert(n);
                for (CIL_FCConstruct* p : walk.FCStack)
                {
                    p->SetGlobalStoreFlag();
                }
            }
            if (pEntry != nullptr)
            {
                m_FlowControl[n] = pEntry;
            }
            if (pOpen != nullptr)
            {
                m_OpenConstruct[n] = pOpen;
            }
            if (bScope)
            {
                m_FunctionScope[n] = walk.nCurrentFunction;
            }
            if (!AnalyzeInstruction(instruction, nLineNumber))
            {
                return false;
            }
            // The constructs record what they contain, so the walk's stack is consulted here.
            const Register reg = m_RegisterOutput.count(n) != 0 ? m_RegisterOutput[n] : g_Reg_NULL;
            if (reg != g_Reg_NULL)
            {
                m_FunctionRegisters[walk.nCurrentFunction].push_back(reg);
                for (CIL_FCConstruct* p : walk.FCStack)
                {
                    if (p->GetType() == FC_Loop)
                    {
                        CIL_FCConstruct::AsLoop(p)->AddRegister(reg);
                    }
                    else if (p->GetType() == FC_Switch)
                    {
                        CIL_FCConstruct::AsSwitch(p)->AddRegister(reg);
                    }
                    else if (CIL_FCConstruct::AsIfElseEndif(p)->HasElse())
                    {
                        CIL_FCConstruct::AsIfElseEndif(p)->AddRegisterInElse(reg);
                    }
                    else
                    {
                        CIL_FCConstruct::AsIfElseEndif(p)->AddRegisterInIf(reg);
                    }
                }
            }
            lineNumberMap.left[n] = nLineNumber;
            lineNumberMap.right[nLineNumber] = n;
            ++m_nInstructionCount;
        }
        else if (instruction.IsDCL())
        {
            if (!AnalyzeDeclaration(instruction, walk.nCurrentFunction))
            {
                return false;
            }
        }
        else if (instruction.GetOpCode() == IL_OP_MACROEND)
        {
            SD_CHECK(GetHost(), walk.bInOutlineMacro);
            walk.bInOutlineMacro = false;
        }
        else if (instruction.GetOpCode() == IL_OP_MACRODEF)
        {
            if (!SD_CHECK(GetHost(), !walk.bInFunction) || !SD_CHECK(GetHost(), !walk.bInOutlineMacro))
            {
                return false;
            }
            std::string strComment;
            const bool bOutline = (instruction.GetToken(1) & g_MacroHasCommentBit) != 0 &&
                                  PeekFollowingComment(src, strComment) && strComment == strKernelName &&
                                  SD_CHECK(GetHost(), !walk.bOutlineMacroEncountered);
            const std::uint32_t nLabel = MacroLabel(instruction.GetOpToken());
            if (bOutline && nLabel != 0)
            {
                walk.bInOutlineMacro = true;
                walk.bOutlineMacroEncountered = true;
                m_OutlineMacroLabel = nLabel;
            }
            else
            {
                // The definition line was read; its body is skipped. A stream cut inside it is no kernel.
                std::uint32_t nMacroLines = 0;
                CShaderDebuggerInstructionIL body(m_pDebugger);
                bool bEnded = false;
                while (!bEnded && body.ReadInstruction(src))
                {
                    ++nMacroLines;
                    bEnded = body.GetOpCode() == IL_OP_MACROEND;
                }
                if (!bEnded)
                {
                    return Refuse(ES_CanNotDebug_InvalidShader, false);
                }
                nLineNumber += nMacroLines;
            }
        }
    }
    // Every call must name a function of the kernel.
    for (std::uint32_t nLabel : walk.calledLabels)
    {
        if (!SD_CHECK_MSG(GetHost(), m_FunctionInstruction.count(nLabel) != 0,
                          "call of an undefined function"))
        {
            return Refuse(ES_CanNotDebug_InvalidShader, false);
        }
    }
    if (!SD_CHECK(GetHost(), walk.bEndEncountered))
    {
        return false;
    }
    if (bCompute && !bIsElf && m_nKernelABIConstantBufferSize == g_Unset &&
        m_KernelABIFromDeclaration != g_Unset)
    {
        m_nKernelABIConstantBufferSize = m_KernelABIFromDeclaration;
    }
    if (!AnalyzeAfterWalk() || !ReserveRegisters(walk.nMaxLoopDepth) || !ChooseUAVs())
    {
        return false;
    }
    SummariseFunctions();
    m_PC_LineNumberMap = lineNumberMap;
    m_ShaderInfo.debugModes |= DM_Asm;
    return true;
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
    if (!instruction.HasDestReg() || !instruction.GetDestRegister(reg) || reg.reg.type == RT_Unknown)
    {
        return g_Reg_NULL;
    }
    if (reg.reg.type == RT_GENERIC_MEM)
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
    // Internal temps have no number of their own and are not the kernel's.
    Register dest;
    const bool bHasDest = instruction.HasDestReg() && instruction.GetDestRegister(dest);
    if (bHasDest && dest.reg.type == RT_Temp && dest.reg.number < NUM_IL_REGISTER_INDICES)
    {
        m_vTempRegisterUsed[dest.reg.number] = true;
    }
    if (bHasDest && dest.reg.type == RT_Output)
    {
        m_OutputWriters.insert(n);
    }
    for (std::uint32_t i = 0; i < instruction.GetSrcRegCount(); ++i)
    {
        const Register src = instruction.GetSrcRegister(i);
        if (src.reg.type == RT_Temp && src.reg.number < NUM_IL_REGISTER_INDICES)
        {
            m_vTempRegisterUsed[src.reg.number] = true;
        }
        if (src.reg.pIndexRegister != nullptr && src.reg.pIndexRegister->reg.type == RT_Temp &&
            src.reg.pIndexRegister->reg.number < NUM_IL_REGISTER_INDICES)
        {
            m_vTempRegisterUsed[src.reg.pIndexRegister->reg.number] = true;
        }
    }
    return true;
}

bool CShaderDebuggerShaderIL::AnalyzeDeclaration(const CShaderDebuggerInstructionIL& instruction,
                                                 std::uint32_t nFunction)
{
    const ILOpCode op = instruction.GetOpCode();
    const bool bCompute = GetShaderType() == ShaderUtils::ST_Compute;
    Declarations& decls = m_DeclsFuncScopeMap[nFunction];
    const IL opToken = instruction.GetOpToken();
    const auto* pUav = reinterpret_cast<const IL_DclTypedUavOpCode*>(&opToken);
    switch (op)
    {
    case IL_DCL_LITERAL:
    {
        const Register lit = instruction.GetSrcRegister(0);
        if (!SD_CHECK(GetHost(), instruction.GetSrcRegCount() == 1 && lit.reg.type == RT_LITERAL &&
                                     lit.reg.number < NUM_IL_REGISTER_INDICES &&
                                     instruction.GetLength() >= 6))
        {
            return false;
        }
        m_vLiteralRegisterUsed[lit.reg.number] = true;
        m_vLiteralRegisterValues[lit.reg.number] = Vec4{instruction.GetToken(2), instruction.GetToken(3),
                                                        instruction.GetToken(4), instruction.GetToken(5)};
        return true;
    }
    case IL_DCL_RESOURCE:
        decls.m_Resources.push_back(instruction);
        return true;
    case IL_DCL_INDEXED_TEMP_ARRAY:
        decls.m_IndexedTempRegisterSizes[instruction.GetSrcRegister(0).reg.number] = instruction.GetToken(2);
        return true;
    case IL_OP_DCL_UAV:
        decls.m_UAVs.push_back(instruction);
        return true;
    case IL_OP_DCL_TYPELESS_UAV:
    case IL_OP_DCL_TYPED_UAV:
    {
        if (op == IL_OP_DCL_TYPELESS_UAV && !SD_CHECK(GetHost(), instruction.GetLength() == 3))
        {
            return false;
        }
        decls.m_UAVs.push_back(instruction);
        const std::uint32_t nId = ILFormatDecode::GetTypedUavId(pUav);
        m_UAVNums.insert(nId);
        if (ILFormatDecode::GetUavAccessType(pUav) == IL_UAV_ACCESS_TYPE_PRIVATE)
        {
            m_PrivateUAVNums.insert(nId);
            const std::uint32_t nSize = instruction.GetToken(2);
            decls.m_PrivateUAVSizes[nId] = op == IL_OP_DCL_TYPELESS_UAV ? (nSize + 15) / 16 * 16 : nSize;
        }
        return true;
    }
    default:
        break;
    }
    if (!bCompute)
    {
        return true;
    }
    switch (op)
    {
    case IL_DCL_MAX_THREAD_PER_GROUP:
        if (!SD_CHECK(GetHost(), instruction.GetLength() == 2) ||
            !SD_CHECK(GetHost(), m_maxThreadPerGroup.find(nFunction) == m_maxThreadPerGroup.end()))
        {
            return false;
        }
        m_maxThreadPerGroup[nFunction] = static_cast<std::int32_t>(instruction.GetToken(1));
        return true;
    case IL_OP_DCL_NUM_THREAD_PER_GROUP:
        if (!SD_CHECK(GetHost(), instruction.GetLength() == 4) ||
            !SD_CHECK(GetHost(), m_numThreadPerGroup.find(nFunction) == m_numThreadPerGroup.end()))
        {
            return false;
        }
        m_numThreadPerGroup[nFunction] = ShaderUtils::ThreadID(
            ShaderUtils::TID_3D, std::int32_t(instruction.GetToken(1)), std::int32_t(instruction.GetToken(2)),
            std::int32_t(instruction.GetToken(3)), 0);
        return true;
    case IL_DCL_CONST_BUFFER:
    {
        const Register cb = instruction.GetSrcRegister(0);
        if (!SD_CHECK(GetHost(), instruction.GetSrcRegCount() == 1 && cb.reg.type == RT_CONST_BUFF))
        {
            return false;
        }
        if (cb.reg.number == OCL_RUNTIME_ABI_CONSTANT_BUFFER)
        {
            if (!SD_CHECK(GetHost(), instruction.GetLength() == 3))
            {
                return false;
            }
            m_nRuntimeABIConstantBufferSize = instruction.GetToken(2);
        }
        else if (cb.reg.number == OCL_KERNEL_ABI_CONSTANT_BUFFER)
        {
            // Without metadata (bare IL) the kernel's own declaration gives the argument buffer's size.
            m_KernelABIFromDeclaration = instruction.GetToken(2);
        }
        else
        {
            decls.m_ConstantBufferSizes[cb.reg.number] = instruction.GetToken(2);
        }
        return true;
    }
    case IL_OP_DCL_RAW_UAV:
    {
        if (!SD_CHECK(GetHost(), instruction.GetLength() == 1))
        {
            return false;
        }
        const std::uint32_t nRawUAVNum = (opToken >> 16) & 0x3FFF;
        if (!SD_CHECK(GetHost(), m_nRawUAVNum == g_Unset || nRawUAVNum == m_nRawUAVNum))
        {
            return false;
        }
        m_nRawUAVNum = nRawUAVNum;
        return true;
    }
    default:
        return true;
    }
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

bool CShaderDebuggerShaderIL::AnalyzeAfterWalk()
{
    if (GetShaderType() != ShaderUtils::ST_Compute)
    {
        m_nEndOfShader = m_nInstructionCount == 0 ? 0 : m_nInstructionCount - 1;
        return m_nInstructionCount != 0;
    }
    const bool bComplete = (!m_maxThreadPerGroup.empty() || !m_numThreadPerGroup.empty()) &&
                           m_nRuntimeABIConstantBufferSize != g_Unset &&
                           m_nKernelABIConstantBufferSize != g_Unset;
    if (!SD_CHECK_MSG(GetHost(), bComplete,
                      "GetShaderType() != ST_Compute || ( ( !m_maxThreadPerGroup.empty() || "
                      "!m_numThreadPerGroup.empty() ) && m_nRuntimeABIConstantBufferSize != "
                      "numeric_limits<unsigned int>::max() && m_nKernelABIConstantBufferSize != "
                      "numeric_limits<unsigned int>::max() )"))
    {
        return false;
    }
    // A larger argument buffer comes from a damaged declaration or metadata.
    if (m_nKernelABIConstantBufferSize > MAX_KERNEL_ABI_ENTRIES)
    {
        return Refuse(ES_CanNotDebug_InvalidShader, false);
    }
    if (!m_bVarnholm && m_nRawUAVNum == g_Unset)
    {
        SD_LOG(GetHost(), logWARNING, "No raw UAV declared. Using UAV 11.");
        m_nRawUAVNum = g_DefaultRawUAV;
    }
    m_nEndOfShader = m_nInstructionCount - 1;
    return true;
}

bool CShaderDebuggerShaderIL::ReserveRegisters(std::uint32_t nMaxLoopDepth)
{
    std::deque<std::uint32_t> qUnusedTempRegs;
    for (std::uint32_t i = 0; i < NUM_IL_REGISTER_INDICES; ++i)
    {
        if (m_vTempRegisterUsed[i])
        {
            ++m_nTempRegisterCount;
        }
        else
        {
            qUnusedTempRegs.push_back(i);
        }
        if (m_vLiteralRegisterUsed[i])
        {
            ++m_nLiteralRegisterCount;
        }
        else
        {
            m_qUnusedLiteralRegs.push_back(i);
        }
    }
    const std::uint32_t nLoopTempRegisterCount = (nMaxLoopDepth + 3) / 4;
    m_nPatchedTempRegisterCount = m_nTempRegisterCount + nLoopTempRegisterCount + g_DebuggerRegisters;
    m_nPatchedLiteralRegisterCount = m_nLiteralRegisterCount + nLoopTempRegisterCount + g_DebuggerRegisters;
    if (m_nPatchedTempRegisterCount > NUM_IL_REGISTER_INDICES ||
        m_nPatchedLiteralRegisterCount > NUM_IL_REGISTER_INDICES)
    {
        return Refuse(ES_CanNotDebug_InsufficientFreeTempRegisters, false);
    }
    for (std::uint32_t i = 0; i < g_DebuggerRegisters; ++i)
    {
        m_nLiteralRegisters[i] = m_qUnusedLiteralRegs.front();
        m_qUnusedLiteralRegs.pop_front();
        m_nTempRegisters[i] = qUnusedTempRegs.front();
        qUnusedTempRegs.pop_front();
        m_nPatchedTempRegisters.push_back(m_nTempRegisters[i]);
    }
    std::vector<std::uint32_t> vLoopTempRegs;
    std::vector<std::uint32_t> vLoopLiteralRegs;
    for (std::uint32_t g = 0; g < nLoopTempRegisterCount; ++g)
    {
        vLoopTempRegs.push_back(qUnusedTempRegs.front());
        m_nPatchedTempRegisters.push_back(qUnusedTempRegs.front());
        qUnusedTempRegs.pop_front();
        vLoopLiteralRegs.push_back(m_qUnusedLiteralRegs.front());
        m_qUnusedLiteralRegs.pop_front();
    }
    for (auto& entry : m_FlowControl)
    {
        CIL_Loop* pLoop = CIL_FCConstruct::AsLoop(entry.second);
        if (pLoop == nullptr)
        {
            continue;
        }
        const std::uint32_t nLoopDepth = pLoop->GetLoopDepth() - 1;
        if (!SD_CHECK(GetHost(), nLoopDepth / 4 < vLoopTempRegs.size()))
        {
            return false;
        }
        pLoop->SetCountRegister(vLoopTempRegs[nLoopDepth / 4]);
        pLoop->SetCountComponent(static_cast<Component>(GetComponent(nLoopDepth % 4)));
        pLoop->SetLiteralRegister(vLoopLiteralRegs[nLoopDepth / 4]);
    }
    return true;
}

bool CShaderDebuggerShaderIL::ChooseUAVs()
{
    std::uint32_t nUAVNum = g_FirstResultUAV;
    while (m_UAVNums.count(nUAVNum) != 0 && nUAVNum < g_LastUAV)
    {
        ++nUAVNum;
    }
    m_nResultsUAVNum = nUAVNum;
    ++nUAVNum;
    while (m_UAVNums.count(nUAVNum) != 0 && nUAVNum < g_LastUAV)
    {
        ++nUAVNum;
    }
    if (nUAVNum > g_LastUAV)
    {
        SD_LOG(GetHost(), logERROR, "%s", ES_CanNotDebug_InsufficientFreeUAVs);
        return false;
    }
    m_nExecMaskUAVNum = nUAVNum;
    return true;
}

void CShaderDebuggerShaderIL::SummariseFunctions()
{
    // Callees transitively: a breakpoint or a written register in any of them belongs to the call.
    auto closure = [this](std::set<std::uint32_t> labels)
    {
        std::deque<std::uint32_t> todo(labels.begin(), labels.end());
        while (!todo.empty())
        {
            const std::uint32_t nLabel = todo.front();
            todo.pop_front();
            for (std::uint32_t nCallee : m_FunctionCallees[nLabel])
            {
                if (labels.insert(nCallee).second)
                {
                    todo.push_back(nCallee);
                }
            }
        }
        return labels;
    };
    for (auto& entry : m_FunctionCallees)
    {
        entry.second = closure(entry.second);
    }
    for (auto& entry : m_ConstructCallees)
    {
        entry.second = closure(entry.second);
    }
}

} // namespace NEB_ShaderDebugger
