// Stop-point execution: the session's start with the constant-buffer dump, and the runs of the queued stop
// points, one per captured register, through the engine and its host.
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"

#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerUtilsIL.h"
#include "ShaderTextUtils.h"

#include <algorithm>

namespace NEB_ShaderDebugger
{

// The base class starts first, then the state of an earlier session is emptied, the constant
// buffers are dumped, and the first stop is queued. Nothing has run for that stop yet; Execute
// does that.
bool CShaderDebuggerShaderIL::StartDebugging(Mode mode)
{
    if (!CShaderDebuggerShader::StartDebugging(mode))
    {
        return false;
    }
    m_ExecMaskHistory.clear();
    m_ExecuteList.clear();
    m_CallStackHistory.clear();
    m_StaleRegisters.clear();
    m_CapturedRegisters.clear();
    m_lastGlobalStore = ProgramCounter(0);
    m_bRanWholeKernel = false;
    m_PendingNext.reset();
    // Arms ReadInputRegisters, which the first Execute of the session runs before its stop points.
    m_bReadInputRegisters = true;
    if (!DumpKernelABIConstantBuffer())
    {
        SD_CHECK_MSG(GetHost(), false, "didDumpCB");
        // A failed dump must not leave the session marked as running.
        m_bIsDebugging = false;
        return false;
    }
    // An entry call in the main program leads straight into the kernel function.
    if (m_Instructions[0].GetOpCode() == IL_OP_CALL)
    {
        // Token 1 of the call is the key of the called function. If it is unknown, the session
        // simply starts at the call instruction itself.
        auto it = m_FunctionInstruction.find(m_Instructions[0].GetToken(1));
        if (it != m_FunctionInstruction.end())
        {
            // The call becomes the caller entry, so inside the kernel function the stack already
            // has depth 1. That is why IsFullStop accepts one entry.
            m_CallStack.push_front(m_nCurrentInstruction);
            m_nCurrentInstruction = ProgramCounter(it->second);
            m_nNextInstruction = m_nCurrentInstruction;
        }
    }
    // The list was emptied above, so the first stop is the single entry without a further clear.
    return UpdateTargetInstruction(false);
}

void CShaderDebuggerShaderIL::EndDebugging()
{
    CShaderDebuggerShader::EndDebugging();
    m_bHasBeenExecuted = false;
}

bool CShaderDebuggerShaderIL::DumpKernelABIConstantBuffer()
{
    // The dump replaces the installed image: whatever the cache held is no longer in the device.
    m_PatchedPC = g_PC_NULL;
    // A null counter with an empty list matches no later request, since both callers of
    // SwitchShader pass at least one register. The next request therefore builds anew, and
    // SwitchShader frees the old image then.
    m_PatchedRegs.clear();
    m_bPatchedShaderInstalled = false;
    IL* pImage = nullptr;
    std::size_t nImageSize = 0;
    if (!CreateCBDumpShader(&pImage, &nImageSize))
    {
        SD_LOG(GetHost(), logERROR, "Failed to create cb1 dump kernel.");
        return false;
    }
    const char* szFailure = RunCBDumpShader(pImage, nImageSize);
    // The host built its program from the image; the dump kernel stays installed until the next switch.
    SD_SAFE_FREE(pImage);
    if (szFailure != nullptr)
    {
        SD_LOG_TEXT(GetHost(), logERROR, szFailure);
        return false;
    }
    return true;
}

// Returns null on success and otherwise the text to log. The steps depend on their order: the
// kernel and its buffers must be in place before the run, and the results are fetched only after
// it. The image stays owned by the caller, which frees it on either outcome.
const char* CShaderDebuggerShaderIL::RunCBDumpShader(IL* pImage, std::size_t nImageSize)
{
    if (!SwitchShaderToPatchedShader(pImage, nImageSize))
    {
        return "Failed to switch to cb1 dump kernel.";
    }
    if (!m_pDebugger->SwitchTargetBuffers())
    {
        return "Failed to switch target buffer.";
    }
    if (!m_pDebugger->SetRegisterSelectorValue(0))
    {
        return "Failed to set register selector value";
    }
    if (!m_pDebugger->BindCBDumpBuffer())
    {
        return "Failed to bind cbdump device buffer.";
    }
    if (!GetHost()->ExecuteShader())
    {
        return "Failed to execute cb1 dump kernel.";
    }
    if (!m_pDebugger->UpdateCBDumpBuffer())
    {
        return "Failed to update CBDump buffer.";
    }
    return nullptr;
}

// Queues the current instruction together with its destination registers. Without the clear, the
// new point is appended and Execute runs it after those already queued.
bool CShaderDebuggerShaderIL::UpdateTargetInstruction(bool bClearExecuteList)
{
    if (bClearExecuteList)
    {
        m_ExecuteList.clear();
    }
    m_ExecuteList.emplace_back(m_nCurrentInstruction, GetDestRegister(m_nCurrentInstruction));
    return true;
}

void CShaderDebuggerShaderIL::UpdateExecMaskHistory(const ProgramCounter& pc,
                                                    const CShaderDebuggerBuffer* pExecMask)
{
    if (pExecMask == nullptr)
    {
        return;
    }
    // Every plane of a 3-D dispatch counts.
    RecordActiveCount(pc, pExecMask->GetTotalActiveItemCount());
}

void CShaderDebuggerShaderIL::RecordActiveCount(const ProgramCounter& pc, std::size_t nActiveItems)
{
    // One count is kept for each program counter; a later count for an equal one replaces the
    // earlier.
    m_ExecMaskHistory[pc] = nActiveItems;
}

bool CShaderDebuggerShaderIL::Draw()
{
    SD_CHECK_MSG(GetHost(), false, "draw?? doesn't have meaning");
    return false;
}

// Runs the queued stop points in order and keeps going after a failure, so the result is true only
// if the inputs and each point succeeded. The list is not emptied here; executing again without
// clearing it repeats the same points.
bool CShaderDebuggerShaderIL::Execute(bool bUpdateHistory)
{
    if (bUpdateHistory && !m_ExecuteList.empty())
    {
        // Stale registers join only the last point in the queue, and only when history is updated,
        // so a plain rerun reads just what was queued.
        AddStaleRegisters(m_ExecuteList.back());
    }
    bool bOk = ReadInputRegisters();
    for (const PatchPoint& patchPoint : m_ExecuteList)
    {
        for (const Register& reg : patchPoint.m_registers)
        {
            // Noted before the run, because the instruction writes the register whether or not its
            // value is being watched.
            NoteUntracked(reg);
        }
        const bool bRan = ExecutePatchPoint(patchPoint, bUpdateHistory);
        if (bRan && bUpdateHistory && IsFullStop(patchPoint.m_pc))
        {
            // Every work-item still alive was active here: what was read is current for all of them.
            std::erase_if(m_StaleRegisters, [this](const Register& reg) { return KeepRegister(reg); });
        }
        bOk = bRan && bOk;
    }
    return bOk;
}

// Reads the kernel's input registers once per session, in a patched kernel of their own built with
// the null program counter instead of a stop.
bool CShaderDebuggerShaderIL::ReadInputRegisters()
{
    if (!m_bReadInputRegisters)
    {
        return true;
    }
    // Cleared before the work starts, so a failed read is not repeated at each later stop.
    m_bReadInputRegisters = false;
    if (m_InputRegisters.empty())
    {
        return true;
    }
    std::vector<Register> vInputs;
    for (const auto& [id, mask] : m_InputRegisters)
    {
        vInputs.emplace_back(id, mask);
    }
    bool bOk = true;
    if (!SwitchShader(g_PC_NULL, vInputs))
    {
        SD_LOG(GetHost(), logERROR, "Failed to switch shader");
        bOk = false;
    }
    for (std::uint32_t i = 0; bOk && i < vInputs.size(); ++i)
    {
        // The position in vInputs doubles as the selector, so the vector must keep the order in
        // which it was given to SwitchShader. The loop ends at the first failure.
        bOk = RunInputRegister(vInputs[i], i) && bOk;
    }
    // The input kernel is not needed again, so its image and cache key are released at once, also
    // when the switch failed.
    RestoreShader(true);
    return bOk;
}

// Makes one run of the installed kernel. The selector is the index of the wanted register in the
// list the kernel was patched for, so one image serves as many runs as there are registers. On
// success the caller reads the results and then restores the target buffers.
bool CShaderDebuggerShaderIL::ExecuteSelected(std::uint32_t nSelector)
{
    // A run that cannot be set up completely is not made: its results would not be this stop's.
    if (!m_pDebugger->SwitchTargetBuffers())
    {
        SD_LOG(GetHost(), logERROR, "Failed to switch buffers");
        return false;
    }
    if (!m_pDebugger->SetRegisterSelectorValue(nSelector))
    {
        SD_LOG(GetHost(), logERROR, "Failed to set register selector value");
        return false;
    }
    if (!GetHost()->ExecuteShader())
    {
        SD_LOG(GetHost(), logERROR, "Failed to execute shader");
        return false;
    }
    m_bHasBeenExecuted = true;
    return true;
}

bool CShaderDebuggerShaderIL::RunInputRegister(const Register& reg, std::uint32_t nSelector)
{
    if (!ExecuteSelected(nSelector))
    {
        return false;
    }
    const bool bRead = m_pDebugger->UpdateResults(reg);
    // Comes after UpdateResults, since the results are read while the target buffers of the run
    // are still switched in.
    m_pDebugger->RestoreTargetBuffers();
    return bRead;
}

// Remembers a register that is about to be written while it is not watched. The null register
// stands for no destination and is left out.
void CShaderDebuggerShaderIL::NoteUntracked(const Register& reg)
{
    if (reg != g_Reg_NULL && !KeepRegister(reg))
    {
        m_StaleRegisters.insert(reg);
    }
}

void CShaderDebuggerShaderIL::AddStaleRegisters(PatchPoint& patchPoint) const
{
    // A register written while it was not tracked shows old values: once it is watched again it is read at
    // every stop, until a stop where every work-item still alive is active has read it.
    for (const Register& reg : m_StaleRegisters)
    {
        // The search avoids a second run for a register that the stop already captures as its own
        // destination.
        if (KeepRegister(reg) && std::find(patchPoint.m_registers.begin(), patchPoint.m_registers.end(),
                                           reg) == patchPoint.m_registers.end())
        {
            patchPoint.m_registers.push_back(reg);
        }
    }
}

// Stale registers that are not watched do not count, since AddStaleRegisters would not read them
// either.
bool CShaderDebuggerShaderIL::HasStaleWatchedRegisters() const
{
    return std::any_of(m_StaleRegisters.begin(), m_StaleRegisters.end(),
                       [this](const Register& reg) { return KeepRegister(reg); });
}

// A full stop lies outside any open construct and any loop, and no deeper than the function
// entered from the main program. Inside a branch, some work-items may be inactive and their values
// would remain old.
bool CShaderDebuggerShaderIL::IsFullStop(const ProgramCounter& pc) const
{
    return InnermostOpenConstruct(pc.m_nPos) == nullptr && pc.m_LoopStack.empty() && m_CallStack.size() <= 1;
}

// Builds or reuses one patched kernel for the stop and runs it once for each register. A failed
// register makes the result false but does not keep the others from being captured.
bool CShaderDebuggerShaderIL::ExecutePatchPoint(const PatchPoint& patchPoint, bool bUpdateHistory)
{
    if (!SD_CHECK(GetHost(), !patchPoint.m_registers.empty()))
    {
        return false;
    }
    bool bOk = true;
    std::deque<Register> expanded;
    // A failed expansion may still have delivered some registers. They are run and shown, while
    // bOk stays false and keeps the stop out of the history.
    if (!ExpandIndexedRegisters(patchPoint.m_pc, patchPoint.m_registers, expanded))
    {
        SD_LOG(GetHost(), logERROR, "Failed to expanded indexed registers");
        bOk = false;
    }
    const std::vector<Register> vTargetRegs(expanded.begin(), expanded.end());
    if (vTargetRegs.empty() || !SwitchShader(patchPoint.m_pc, vTargetRegs))
    {
        SD_LOG(GetHost(), logERROR, "Failed to switch shader");
        return false;
    }
    for (std::uint32_t i = 0; i < vTargetRegs.size(); ++i)
    {
        // RunRegister stands before bOk in the condition; the other way round, the first failure
        // would skip all remaining registers.
        bOk = RunRegister(patchPoint.m_pc, vTargetRegs[i], i) && bOk;
    }
    // Without a forced release the image and its key stay cached, so running the same stop with
    // the same registers again needs no new build.
    RestoreShader(false);
    if (bOk && bUpdateHistory)
    {
        PushHistory(patchPoint.m_pc);
    }
    return bOk;
}

bool CShaderDebuggerShaderIL::RunRegister(const ProgramCounter& pc, const Register& reg,
                                          std::uint32_t nSelector)
{
    if (!ExecuteSelected(nSelector))
    {
        return false;
    }
    // Null registers and private UAV accesses are run and read back but not listed as captured.
    // For the others, a later capture under the same name replaces the earlier one.
    if (reg != g_Reg_NULL && reg.reg.type != RT_PrivateUAVAccess)
    {
        m_CapturedRegisters[ShaderDebuggerUtilsIL::GetILRegisterName(reg, true)] = reg;
    }
    m_bLastRunAtTopLevel = pc.m_LoopStack.empty() && m_CallStack.empty();
    // Every run works on fresh copies and may store: what a user reads of memory must be read again.
    m_pDebugger->SetGlobalResultDirtyFlag(pc);
    const bool bRead = m_pDebugger->UpdateResults(pc, reg);
    m_pDebugger->RestoreTargetBuffers();
    if (!bRead)
    {
        SD_LOG(GetHost(), logERROR, "Failed to read back results");
    }
    return bRead;
}

CShaderDebuggerShaderIL::IL*
CShaderDebuggerShaderIL::GetPatchedShader(const ProgramCounter& nTargetInstruction,
                                          const std::vector<Register>& vTargetRegs)
{
    // Both parts of the key must match, including the order of the registers, because that order
    // gives the selector values. After a failed build the cached pointer is null, so a repeated
    // request returns null at once.
    if (nTargetInstruction == m_PatchedPC && vTargetRegs == m_PatchedRegs)
    {
        return m_pPatchedShader;
    }
    // The key is recorded first: a build that fails is not tried again for the same key.
    m_PatchedPC = nTargetInstruction;
    m_PatchedRegs = vTargetRegs;
    m_bPatchedShaderInstalled = false;
    return const_cast<IL*>(CreatePatchedShader(nTargetInstruction, vTargetRegs));
}

bool CShaderDebuggerShaderIL::SwitchShader(const ProgramCounter& pc, const std::vector<Register>& vRegs)
{
    IL* pPatched = GetPatchedShader(pc, vRegs);
    // A different pointer means that a build took place. The old image is freed only now, and a
    // failed build puts null in its place, which SwitchShaderToPatchedShader then refuses.
    if (pPatched != m_pPatchedShader)
    {
        SD_SAFE_FREE(m_pPatchedShader);
        m_pPatchedShader = pPatched;
    }
    // The image that a switch installed stays installed after the runs: installing it again would have the
    // device build the same program once more.
    if (m_bPatchedShaderInstalled && m_pPatchedShader != nullptr)
    {
        return true;
    }
    m_bPatchedShaderInstalled = SwitchShaderToPatchedShader(m_pPatchedShader, m_nPatchedShaderSize);
    return m_bPatchedShaderInstalled;
}

bool CShaderDebuggerShaderIL::SwitchShaderToPatchedShader(IL* pPatchedShader, std::size_t nPatchedShaderSize)
{
    return pPatchedShader != nullptr &&
           GetHost()->SetShader(GetShaderType(), pPatchedShader, nPatchedShaderSize);
}

// Does nothing unless a release is forced. Then the image, size, key and installed flag are reset
// together, so that no key is left pointing at a freed image.
bool CShaderDebuggerShaderIL::RestoreShader(bool bForceShaderRelease)
{
    if (bForceShaderRelease)
    {
        SD_SAFE_FREE(m_pPatchedShader);
        m_nPatchedShaderSize = 0;
        m_PatchedPC = g_PC_NULL;
        m_PatchedRegs.clear();
        m_bPatchedShaderInstalled = false;
    }
    return true;
}

// Turns registers addressed through an index register into one entry per element, since the
// element that will be used is not known beforehand. Null, unindexed and directly indexed
// registers pass through in their order, and the expanded elements follow after them.
bool CShaderDebuggerShaderIL::ExpandIndexedRegisters(const ProgramCounter& pc,
                                                     const std::deque<Register>& registers,
                                                     std::deque<Register>& newRegisters)
{
    std::set<Register> toExpand;
    for (const Register& reg : registers)
    {
        if (reg == g_Reg_NULL || !IsRegTypeIndexed(reg.reg.type))
        {
            newRegisters.push_back(reg);
            continue;
        }
        if (reg.reg.type != RT_IndexableTemp && reg.reg.type != RT_PrivateUAVAccess)
        {
            SD_CHECK_MSG(GetHost(), false,
                         "reg->reg.type == RT_IndexableTemp || reg->reg.type == RT_PrivateUAVAccess");
            continue;
        }
        if (reg.reg.pIndexRegister == nullptr)
        {
            newRegisters.push_back(reg);
            continue;
        }
        // Index and mask are normalised, so two accesses to the same array through different index
        // registers collapse into one set entry and the array is expanded once.
        toExpand.insert(Register(RegisterID(reg.reg.type, reg.reg.number, 0), COMP_All));
    }
    for (const Register& reg : toExpand)
    {
        // The declaration is in the stop's function or in one of its callers.
        std::uint32_t nSize = 0;
        bool bFound = false;
        // The stop's own function is searched first, then the callers from the front of the call
        // stack; the first declaration found gives the size.
        std::vector<InstructionNumber> scopes{pc.m_nPos};
        for (const ProgramCounter& caller : m_CallStack)
        {
            scopes.push_back(caller.m_nPos);
        }
        for (InstructionNumber n : scopes)
        {
            auto scope = m_FunctionScope.find(n);
            auto decls = scope == m_FunctionScope.end() ? m_DeclsFuncScopeMap.end()
                                                        : m_DeclsFuncScopeMap.find(scope->second);
            if (decls == m_DeclsFuncScopeMap.end())
            {
                continue;
            }
            const auto& sizes = reg.reg.type == RT_IndexableTemp ? decls->second.m_IndexedTempRegisterSizes
                                                                 : decls->second.m_PrivateUAVSizes;
            auto size = sizes.find(reg.reg.number);
            if (size != sizes.end())
            {
                nSize = size->second;
                bFound = true;
                break;
            }
        }
        if (!bFound)
        {
            // A private UAV declared in another function's scope still has one size for the whole kernel.
            for (const auto& decls : m_DeclsFuncScopeMap)
            {
                const auto& sizes = reg.reg.type == RT_IndexableTemp ? decls.second.m_IndexedTempRegisterSizes
                                                                     : decls.second.m_PrivateUAVSizes;
                auto size = sizes.find(reg.reg.number);
                if (size != sizes.end())
                {
                    nSize = size->second;
                    bFound = true;
                    break;
                }
            }
        }
        if (!bFound)
        {
            SD_CHECK_MSG(GetHost(), false, "Indexed reg decl not found in call stack");
            return false;
        }
        // Indexable temps are counted in elements, private UAVs in bytes. A temp array of size 3
        // gives the indices 0, 1 and 2; a private UAV gives byte offsets that are multiples of
        // PRIVATE_SLOT_BYTES.
        const std::uint32_t nStep = reg.reg.type == RT_IndexableTemp ? 1 : PRIVATE_SLOT_BYTES;
        // Each element costs a run of the kernel, so the number is limited. Exactly
        // MAX_EXPANDED_ELEMENTS is still accepted, and one more ends the expansion with false.
        if (nSize / nStep > MAX_EXPANDED_ELEMENTS)
        {
            SD_LOG(GetHost(), logERROR, "Indexed register %u has too many elements to show.\n",
                   reg.reg.number);
            return false;
        }
        for (std::uint32_t nIndex = 0; nIndex < nSize; nIndex += nStep)
        {
            // The copy has the full mask and a fixed index, so each element is captured with all
            // its components.
            Register element = reg;
            element.reg.index = nIndex;
            newRegisters.push_back(element);
        }
    }
    return true;
}

} // namespace NEB_ShaderDebugger
