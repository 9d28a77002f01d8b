// Running the stop points of a Direct3D 10/11 shader on the host: each stop binds the debugger's targets and
// the patched program, replays the application's draw or dispatch, reads the targets back and puts back
// exactly what it displaced. A stop that could not be switched does not run and reports failure.
#include "ShaderDebuggerShaderDXX.h"

#include "ShaderUtils/KeyWords/DXXAsmKeyWords.h"
#include "ShaderUtils/KeyWords/HLSLKeyWords.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerDXX.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderTextUtils.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace NEB_ShaderDebugger
{

// Steps through a shader by running patched copies of it and answers questions about lines,
// registers and results on the way. Starting a run arms a one-time capture of the input registers
// and, outside source mode, queues the current instruction in m_ExecuteList. Execute makes the
// capture, then runs the queue or hands over to ExecuteLine. Captures and stops share RunStop,
// which switches, executes, reads back and restores in that order. m_PC_LineNumberMap translates
// between instructions and assembly lines, and m_PatchedPC records which stop the kept device
// shaders belong to.
bool CShaderDebuggerShaderDXX::StartDebugging(Mode mode)
{
    if (!CShaderDebuggerShader::StartDebugging(mode))
    {
        return false;
    }
    m_bReadInputRegisters = true;
    m_ExecMaskHistory.clear();
    if (GetMode() == DM_Source)
    {
        return StartSourceDebugging();
    }
    return UpdateTargetInstruction(true);
}

// Without bClear the stops already queued stay, so a single Execute can run several in the order
// they were added.
bool CShaderDebuggerShaderDXX::UpdateTargetInstruction(bool bClear)
{
    if (bClear)
    {
        m_ExecuteList.clear();
    }
    m_ExecuteList.push_back(m_nCurrentInstruction);
    return true;
}

bool CShaderDebuggerShaderDXX::SetMode(Mode mode)
{
    // DM_Current asks for no change, so it succeeds whatever the state of the run.
    if (mode == DM_Current)
    {
        return true;
    }
    // Positions of a run are instructions or lines from its start to its end.
    const bool bBegun = IsDebugging() && (!m_LineStops.empty() || !m_ExecutedStepHistory.empty());
    if (mode != DM_Asm && mode != DM_Mixed && mode != DM_Source)
    {
        // An unknown mode is kept as unknown, in which the object steps by instructions; a source run that
        // has begun keeps its lines.
        if (!(bBegun && m_Mode == DM_Source))
        {
            m_Mode = DM_Unknown;
        }
        return false;
    }
    // A run that has begun cannot cross between source lines and instructions, since its recorded
    // positions would change meaning. Switching between assembly and mixed stays possible, as both
    // step by instructions.
    if ((mode == DM_Source && !IsShaderDebuggable(DM_Source)) ||
        (bBegun && (mode == DM_Source) != (m_Mode == DM_Source)))
    {
        return false;
    }
    m_Mode = mode;
    return true;
}

Mode CShaderDebuggerShaderDXX::CurrentTextMode() const
{
    // The debugger's mode, not this object's: a shader made only to answer a query is not the one shown.
    return m_pDXXDebugger != nullptr && m_pDXXDebugger->GetMode() == DM_Source ? DM_Source : DM_Asm;
}

bool CShaderDebuggerShaderDXX::GetShaderText(std::string& strText, Mode mode)
{
    strText.clear();
    if (mode == DM_Current)
    {
        mode = CurrentTextMode();
    }
    // Modes other than DM_Asm, DM_Mixed included, get the source text.
    if (mode == DM_Asm)
    {
        return GetHost() != nullptr &&
               GetHost()->DisassembleShader(GetShaderData(), GetShaderDataSize(), strText);
    }
    return m_ShaderObject.GetSource(strText);
}

bool CShaderDebuggerShaderDXX::GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode mode)
{
    keyWords.clear();
    if (mode == DM_Current)
    {
        mode = CurrentTextMode();
    }
    switch (mode)
    {
    case DM_Asm:
        return ShaderUtils::GetDXXAsmKeyWords(keyWords, m_ShaderObject);
    case DM_Source:
        return ShaderUtils::GetHLSLKeyWords(keyWords, m_ShaderObject);
    // Unlike GetShaderText, mixed mode is not treated as source here: it returns false with an
    // empty list.
    default:
        return false;
    }
}

InstructionNumber CShaderDebuggerShaderDXX::GetInstruction(LineNumber nLine)
{
    // Lines that hold no executable instruction, such as declarations, have no entry and give
    // g_Inst_NULL.
    const auto it = m_PC_LineNumberMap.right.find(nLine);
    return it != m_PC_LineNumberMap.right.end() ? it->second : g_Inst_NULL;
}

LineNumber CShaderDebuggerShaderDXX::GetLine(InstructionNumber nInstruction)
{
    const auto it = m_PC_LineNumberMap.left.find(nInstruction);
    return it != m_PC_LineNumberMap.left.end() ? it->second : g_INVALID_LINE_NUMBER;
}

LineNumber CShaderDebuggerShaderDXX::GetCurrentLine()
{
    // In source mode the position is already a line number; otherwise it is an instruction index
    // that has to go through the map.
    return GetMode() == DM_Source ? m_nCurrentLine.m_nPos : GetLine(m_nCurrentInstruction.m_nPos);
}

LineNumber CShaderDebuggerShaderDXX::GetNextLine()
{
    return GetMode() == DM_Source ? m_nNextLine.m_nPos : GetLine(m_nNextInstruction.m_nPos);
}

LineNumber CShaderDebuggerShaderDXX::GetPreviousLine()
{
    if (GetMode() == DM_Source)
    {
        // The first executable line of the source text after the current one, or the current one.
        std::string strSource;
        LineNumber nLine = GetCurrentLine();
        if (m_ShaderObject.GetSource(strSource) && GetNextExecutableLine(nLine, strSource, GetCurrentLine()))
        {
            return nLine;
        }
        return GetCurrentLine();
    }
    // At instruction 0 the subtraction yields a position that no instruction has, so the lookup
    // ends in g_INVALID_LINE_NUMBER.
    return GetLine(m_nCurrentInstruction.m_nPos - 1);
}

LineNumber CShaderDebuggerShaderDXX::GetNearestLine(LineNumber nLine, LineNumber range)
{
    if (GetMode() == DM_Source)
    {
        return GetNearestSourceLine(nLine, range);
    }
    const auto it = m_PC_LineNumberMap.right.lower_bound(nLine);
    if (it == m_PC_LineNumberMap.right.end() || it->first - nLine > range)
    {
        return g_INVALID_LINE_NUMBER;
    }
    return it->first;
}

Register CShaderDebuggerShaderDXX::GetDestRegister(const ProgramCounter& pc) const
{
    // An instruction that writes no register has no entry and yields g_Reg_NULL.
    const auto it = m_RegisterOutput.find(pc.m_nPos);
    return it != m_RegisterOutput.end() ? it->second : g_Reg_NULL;
}

Register CShaderDebuggerShaderDXX::GetDestRegister2(const ProgramCounter& pc) const
{
    const auto it = m_RegisterOutput2.find(pc.m_nPos);
    return it != m_RegisterOutput2.end() ? it->second : g_Reg_NULL;
}

Register CShaderDebuggerShaderDXX::GetCurrentRegister() const
{
    return GetDestRegister(m_nCurrentInstruction);
}

Register CShaderDebuggerShaderDXX::GetCurrentRegister2() const
{
    return GetDestRegister2(m_nCurrentInstruction);
}

Register CShaderDebuggerShaderDXX::GetSrcRegister(const ProgramCounter& pc, std::uint32_t nIndex) const
{
    Register reg;
    // The bounds test comes first so that the instruction list is not indexed past its end.
    if (pc.m_nPos >= m_Instructions.size() || !m_Instructions[pc.m_nPos].GetSrcRegister(nIndex, reg))
    {
        return g_Reg_NULL;
    }
    return reg;
}

std::uint32_t CShaderDebuggerShaderDXX::GetRegisterDataType(const ProgramCounter& pc,
                                                            const Register& reg) const
{
    if (pc.m_nPos >= m_Instructions.size())
    {
        return RES_Unknown;
    }
    const std::uint32_t type = m_Instructions[pc.m_nPos].GetResultType();
    // RES_ResourceReturnType is a marker rather than a final type: it sends the question on to the
    // resource. Other types are returned as they are.
    if (type != RES_ResourceReturnType)
    {
        return type;
    }
    // A load's result is typed by the resource it reads (source 1), not by its destination.
    const Register resource = GetSrcRegister(pc, 1);
    switch (m_ShaderObject.GetResourceReturnType(resource.reg.number))
    {
    case 3:
        return RES_SInt;
    case 4:
        return RES_UInt;
    default:
        (void)reg;
        return RES_Float;
    }
}

void CShaderDebuggerShaderDXX::UpdateExecMaskHistory(const ProgramCounter& pc,
                                                     const CShaderDebuggerBuffer* pExecMask)
{
    if (!SD_CHECK_MSG(GetHost(), pExecMask != nullptr, "pExecMask != NULL"))
    {
        return;
    }
    // A dispatch with depth has a slice of the mask per z: items of every slice decide the blocks taken.
    m_ExecMaskHistory[pc] = pExecMask->GetTotalActiveItemCount();
}

std::uint64_t CShaderDebuggerShaderDXX::GetActiveCount(const ProgramCounter& pc) const
{
    const auto it = m_ExecMaskHistory.find(pc);
    // Zero can mean that the stop ran with no active items or that it has not been recorded at
    // all.
    return it != m_ExecMaskHistory.end() ? it->second : 0;
}

// The caller receives the new device shader and has to release it. The disassembly is only for the
// log, and its failure does not prevent the creation.
IDXXDeviceObject* CShaderDebuggerShaderDXX::CreateDeviceShader(IBlob* pContainer,
                                                               ShaderUtils::ShaderType type)
{
    if (pContainer == nullptr || GetHost() == nullptr)
    {
        return nullptr;
    }
    std::string strText;
    if (GetHost()->DisassembleShader(pContainer->GetBufferPointer(), pContainer->GetBufferSize(), strText))
    {
        SD_LOG_TEXT(GetHost(), logVERBOSE, strText);
    }
    void* pShader = nullptr;
    if (!GetHost()->CreateShader(type, pContainer->GetBufferPointer(), pContainer->GetBufferSize(),
                                 &pShader) ||
        pShader == nullptr)
    {
        // The host may report failure and still have handed out an object, so that object is
        // released before nullptr is returned.
        IDXXDeviceObject* pCreated = static_cast<IDXXDeviceObject*>(pShader);
        SD_RELEASE(pCreated);
        SD_LOG(GetHost(), logERROR, "CreateShader failed.\n");
        return nullptr;
    }
    return static_cast<IDXXDeviceObject*>(pShader);
}

IDXXDeviceObject*
CShaderDebuggerShaderDXX::CreatePatchedDeviceShader(const ProgramCounter& nTargetInstruction,
                                                    const Register& targetInputReg)
{
    // One of the two targets must be given: an instruction for a stop, or a register for an input
    // capture.
    if (!SD_CHECK_MSG(GetHost(), nTargetInstruction != g_PC_NULL || targetInputReg != g_Reg_NULL,
                      "nTargetInstruction != g_PC_NULL || targetInputReg != g_Reg_NULL"))
    {
        return nullptr;
    }
    char szTemp[256];
    std::snprintf(szTemp, sizeof(szTemp), "Patching shader to %i\n",
                  static_cast<int>(nTargetInstruction.m_nPos));
    SD_LOG_TEXT(GetHost(), logVERBOSE, szTemp);
    // The patched container is needed only while the device shader is being created and is freed
    // when this method returns.
    const std::unique_ptr<IBlob> pPatchedShaderObject =
        CreatePatchedContainer(nTargetInstruction, targetInputReg);
    if (!SD_CHECK_MSG(GetHost(), pPatchedShaderObject != nullptr, "pPatchedShaderObject != NULL"))
    {
        return nullptr;
    }
    return CreateDeviceShader(pPatchedShaderObject.get(), GetShaderType());
}

// Works from m_PatchedShaderObject rather than the application's program, so patching has to come
// first. SwitchPatchedStages asks for this shader only when it already holds a patched one.
IDXXDeviceObject* CShaderDebuggerShaderDXX::CreateStreamOutShader()
{
    const std::unique_ptr<IBlob> pPatchedShaderObject(m_PatchedShaderObject.CreateShaderBlob(
        g_nChunk_RDEF | g_nChunk_ISGN | g_nChunk_OSGN | g_nChunk_ShaderCode | g_nChunk_STAT));
    if (!SD_CHECK_MSG(GetHost(), pPatchedShaderObject != nullptr, "pPatchedShaderObject != NULL"))
    {
        return nullptr;
    }
    return CreateDeviceShader(pPatchedShaderObject.get(), ShaderUtils::ST_Geometry_SO);
}

bool CShaderDebuggerShaderDXX::SwitchStage(ShaderUtils::ShaderType type, IDXXDeviceObject* pShader,
                                           IDXXDeviceObject*& pOriginal, bool& bSwitched)
{
    if (GetHost() == nullptr)
    {
        return false;
    }
    // The bound shader is saved on the first switch only. A second switch before the restore would
    // otherwise save the debugger's own shader as the original.
    if (!bSwitched)
    {
        // From here on the stage is the debugger's, whatever the host answers: the restore puts back what
        // was bound, an empty stage included.
        pOriginal = static_cast<IDXXDeviceObject*>(GetHost()->GetShader(type));
        bSwitched = true;
    }
    return GetHost()->SetShader(type, pShader, 0);
}

bool CShaderDebuggerShaderDXX::RestoreStage(ShaderUtils::ShaderType type, IDXXDeviceObject*& pOriginal,
                                            bool& bSwitched)
{
    // A stage that was not switched counts as restored, so callers can restore without tracking
    // how far the switching got.
    if (!bSwitched)
    {
        return true;
    }
    bSwitched = false;
    const bool bOk = GetHost() != nullptr && GetHost()->SetShader(type, pOriginal, 0);
    // The reference held since SwitchStage is dropped only after the original has been handed back
    // to the host.
    SD_RELEASE(pOriginal);
    return bOk;
}

IDXXDeviceObject* CShaderDebuggerShaderDXX::PatchedShaderForPC(const ProgramCounter& pc,
                                                               IDXXDeviceObject*& pPatchedShader,
                                                               IDXXDeviceObject*& pStreamOutShader)
{
    // Running the same stop again reuses its shader. The null test matters because m_PatchedPC is
    // set even when the creation that follows it fails.
    if (pPatchedShader != nullptr && pc == m_PatchedPC)
    {
        return pPatchedShader;
    }
    ReleasePatchedShaders(pPatchedShader, pStreamOutShader);
    // Must follow the release, which resets m_PatchedPC to g_PC_NULL. The new shader is only
    // returned, so the caller has to store it for the next call to find it.
    m_PatchedPC = pc;
    return CreatePatchedDeviceShader(pc, g_Reg_NULL);
}

void CShaderDebuggerShaderDXX::ReleasePatchedShaders(IDXXDeviceObject*& pPatchedShader,
                                                     IDXXDeviceObject*& pStreamOutShader)
{
    SD_SAFE_RELEASE(GetHost(), pPatchedShader);
    // The stream-out shader was built from the same patched program, so it goes out of date
    // together with the patched shader.
    SD_SAFE_RELEASE(GetHost(), pStreamOutShader);
    m_PatchedPC = g_PC_NULL;
}

bool CShaderDebuggerShaderDXX::SwitchPatchedStages(IDXXDeviceObject* pPatchedShader,
                                                   IDXXDeviceObject*& pStreamOutShader, SwitchedStage& stage,
                                                   SwitchedStage& geometryStage)
{
    if (pPatchedShader == nullptr)
    {
        return false;
    }
    const bool bOk = SwitchStage(GetShaderType(), pPatchedShader, stage.pOriginal, stage.bSwitched);
    SD_CHECK_MSG(GetHost(), stage.pOriginal != nullptr, "m_pOriginalShader");
    // Pixel programs are done after one stage. A vertex program also needs the stream-out shader
    // bound to the geometry stage.
    if (!bOk || GetShaderType() != ShaderUtils::ST_Vertex)
    {
        return bOk;
    }
    // Created on first use and kept in the caller's variable, so repeated runs of one stop do not
    // build it again.
    if (pStreamOutShader == nullptr)
    {
        pStreamOutShader = CreateStreamOutShader();
    }
    // If this fails, the vertex stage is already switched, so the caller has to restore both
    // stages even after a false result.
    return pStreamOutShader != nullptr && SwitchStage(ShaderUtils::ST_Geometry, pStreamOutShader,
                                                      geometryStage.pOriginal, geometryStage.bSwitched);
}

// A null pPC selects an input capture of inputReg; otherwise inputReg is ignored and the stop at
// pPC runs. The caller supplies the text for a failed switch, since the two cases switch
// differently.
bool CShaderDebuggerShaderDXX::RunStop(const ProgramCounter* pPC, const Register& inputReg,
                                       const char* szSwitchCheck)
{
    CShaderDebuggerHost* pHost = GetHost();
    bool bOk = pHost != nullptr && m_pDXXDebugger->SwitchTargetBuffers();
    if (bOk)
    {
        bOk =
            SD_CHECK_MSG(pHost, pPC != nullptr ? SwitchShader(*pPC) : SwitchShader(inputReg), szSwitchCheck);
    }
    // From here each step runs only if those before it succeeded, so results are not read back
    // from a draw that did not happen.
    bOk = bOk && pHost->ExecuteShader();
    bOk = bOk &&
          (pPC != nullptr ? m_pDXXDebugger->UpdateResults(*pPC) : m_pDXXDebugger->UpdateResults(inputReg));
    // An input capture is no stop's: its program is dropped with the restore.
    const bool bShaderRestored = SD_CHECK_MSG(pHost, RestoreShader(pPC == nullptr),
                                              pPC == nullptr ? "RestoreShader(true)" : "RestoreShader()");
    // Both restores run whatever happened above, even if the first of them fails. A failed restore
    // makes the whole stop fail.
    const bool bTargetsRestored = m_pDXXDebugger->RestoreTargetBuffers();
    return bOk && bShaderRestored && bTargetsRestored;
}

bool CShaderDebuggerShaderDXX::Execute(bool bUpdateHistory)
{
    bool bOk = true;
    if (m_bReadInputRegisters)
    {
        // Cleared before the captures run, so they are attempted once per StartDebugging and a
        // failed one is not repeated by the next Execute.
        m_bReadInputRegisters = false;
        for (const auto& [id, mask] : m_InputRegisters)
        {
            // RunStop stands to the left of the && so that one failed register does not keep the
            // remaining ones from being captured. The loop over the stops below works the same
            // way.
            bOk = RunStop(nullptr, Register(id, mask), "SwitchShader(inputReg)") && bOk;
        }
    }
    if (GetMode() == DM_Source)
    {
        // The lines are executed even if an input capture failed; the failure still shows in the
        // result.
        return ExecuteLine() && bOk;
    }
    for (const ProgramCounter& pc : m_ExecuteList)
    {
        bOk = RunStop(&pc, g_Reg_NULL, "SwitchShader(*pc)") && bOk;
    }
    // The queue may hold only other instructions, and then the current one did not run and must
    // not enter the history.
    const bool bRanCurrent =
        std::find(m_ExecuteList.begin(), m_ExecuteList.end(), m_nCurrentInstruction) != m_ExecuteList.end();
    // Only an assembly run keeps a history of instructions to go back over.
    if (bUpdateHistory && bRanCurrent && GetMode() == DM_Asm &&
        (m_ExecutedStepHistory.empty() || m_ExecutedStepHistory.top() != m_nCurrentInstruction))
    {
        // Running one stop repeatedly leaves a single entry: with instruction 3 on top, another
        // run of 3 pushes nothing.
        m_ExecutedStepHistory.push(m_nCurrentInstruction);
    }
    return bOk;
}

bool CShaderDebuggerShaderDXX::Draw()
{
    // The patched program of the current stop draws into the application's own targets, for the front end
    // to look at; nothing is read back or recorded.
    // A draw whose patched program could not be bound does not run: it would report the application's own
    // draw as the patched one.
    const bool bSwitched =
        SD_CHECK_MSG(GetHost(), GetHost() != nullptr && SwitchShader(GetCurrentInstruction()),
                     "SwitchShader(GetCurrentInstruction())");
    // A successful switch implies a host, so GetHost() can be used here without another test.
    const bool bExecuted = bSwitched && GetHost()->ExecuteShader();
    // Runs even when the switch failed, because a stage may have been taken over before the
    // failure. Passing false, as a stop does in RunStop, does not ask for the patched program to
    // be dropped.
    SD_CHECK_MSG(GetHost(), RestoreShader(false), "RestoreShader()");
    return bExecuted;
}

} // namespace NEB_ShaderDebugger
