// Kernel analysis, the pass after the walk: the checks that need the whole kernel, the debugger's own temps
// and literals, a loop counter for every loop, and the UAVs of the two result buffers.
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"

#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerMessages.h"

#include <cstdio>

namespace NEB_ShaderDebugger
{

namespace
{
constexpr std::uint32_t g_Unset = 0xFFFFFFFFu;
constexpr std::uint32_t g_DefaultRawUAV = 11;
constexpr std::uint32_t g_FirstResultUAV = 12;
constexpr std::uint32_t g_LastUAV = 32;
constexpr std::uint32_t g_DebuggerRegisters = 5;
constexpr std::uint32_t g_LoopsPerCounter = 4;

// The size of array `nNumber` in the given sizes of every function: that of `nFunction` when it declares
// the array, else the largest; 0 when no function declares it.
std::uint32_t DeclaredSize(const CShaderDebuggerShaderIL::DeclsFuncScopeMap& decls, std::uint32_t nFunction,
                           std::uint32_t nNumber, bool bPrivate)
{
    auto sizesOf = [bPrivate](const CShaderDebuggerShaderIL::Declarations& d) -> const auto&
    {
        return bPrivate ? d.m_PrivateUAVSizes : d.m_IndexedTempRegisterSizes;
    };
    auto own = decls.find(nFunction);
    if (own != decls.end() && sizesOf(own->second).count(nNumber) != 0)
    {
        return sizesOf(own->second).at(nNumber);
    }
    std::uint32_t nLargest = 0;
    for (const auto& entry : decls)
    {
        auto size = sizesOf(entry.second).find(nNumber);
        if (size != sizesOf(entry.second).end())
        {
            nLargest = std::max(nLargest, size->second);
        }
    }
    return nLargest;
}
} // namespace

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
        // The check's text names members; the front end and the session log get what the kernel lacks.
        return Refuse(MissingKernelDeclaration(), true);
    }
    // A larger argument buffer comes from a damaged declaration or metadata.
    if (m_nKernelABIConstantBufferSize > MAX_KERNEL_ABI_ENTRIES)
    {
        return Refuse(ES_CanNotDebug_InvalidShader, false);
    }
    if (!RefuseArraysTooLargeToShow())
    {
        return false;
    }
    if (!m_bVarnholm && m_nRawUAVNum == g_Unset)
    {
        SD_LOG(GetHost(), logWARNING, "No raw UAV declared. Using UAV 11.");
        m_nRawUAVNum = g_DefaultRawUAV;
    }
    m_nEndOfShader = m_nInstructionCount - 1;
    return true;
}

std::string CShaderDebuggerShaderIL::MissingKernelDeclaration() const
{
    if (m_maxThreadPerGroup.empty() && m_numThreadPerGroup.empty())
    {
        return "The kernel declares no work-group size (dcl_max_thread_per_group or "
               "dcl_num_thread_per_group), "
               "which the debugger needs to run it.";
    }
    if (m_nRuntimeABIConstantBufferSize == g_Unset)
    {
        return "The kernel declares no runtime constant buffer (dcl_cb cb0), which the debugger needs to "
               "find "
               "each work-item.";
    }
    return "The kernel has no argument layout (its metadata or a dcl_cb cb1 declaration), which the debugger "
           "needs to read its arguments.";
}

bool CShaderDebuggerShaderIL::RefuseArraysTooLargeToShow()
{
    // A write through an index known only at run time captures every element of its array, one run each;
    // a larger array is refused here rather than failing the step that reaches the write.
    for (const auto& [n, reg] : m_RegisterOutput)
    {
        const bool bPrivate = reg.reg.type == RT_PrivateUAVAccess;
        if (reg.reg.pIndexRegister == nullptr || (!bPrivate && reg.reg.type != RT_IndexableTemp))
        {
            continue;
        }
        auto scope = m_FunctionScope.find(n);
        const std::uint32_t nSize =
            DeclaredSize(m_DeclsFuncScopeMap, scope == m_FunctionScope.end() ? 0 : scope->second,
                         reg.reg.number, bPrivate);
        const std::uint32_t nElements = bPrivate ? nSize / PRIVATE_SLOT_BYTES : nSize;
        if (nElements > MAX_EXPANDED_ELEMENTS)
        {
            char szMessage[256];
            std::snprintf(
                szMessage, sizeof(szMessage),
                "The kernel writes %s%u through an index known only when it runs, and its %u elements "
                "are more than the %u that can be shown.",
                bPrivate ? "the private memory of UAV " : "the indexed temp array x", reg.reg.number,
                nElements, MAX_EXPANDED_ELEMENTS);
            return Refuse(szMessage, true);
        }
    }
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
    const std::uint32_t nLoopTempRegisterCount = (nMaxLoopDepth + g_LoopsPerCounter - 1) / g_LoopsPerCounter;
    m_nPatchedTempRegisterCount = m_nTempRegisterCount + nLoopTempRegisterCount + g_DebuggerRegisters;
    m_nPatchedLiteralRegisterCount = m_nLiteralRegisterCount + nLoopTempRegisterCount + g_DebuggerRegisters;
    if (!SD_CHECK_MSG(GetHost(), m_nPatchedTempRegisterCount <= NUM_IL_REGISTER_INDICES,
                      "m_nPatchedTempRegisterCount <= NUM_IL_REGISTER_INDICES") ||
        !SD_CHECK_MSG(GetHost(), m_nPatchedLiteralRegisterCount <= NUM_IL_REGISTER_INDICES,
                      "m_nPatchedLiteralRegisterCount <= NUM_IL_REGISTER_INDICES"))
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
    return AssignLoopCounters(vLoopTempRegs, vLoopLiteralRegs);
}

bool CShaderDebuggerShaderIL::AssignLoopCounters(const std::vector<std::uint32_t>& vLoopTempRegs,
                                                 const std::vector<std::uint32_t>& vLoopLiteralRegs)
{
    // Loops nested 1 to 4 deep count in components x to w of the first loop temp, 5 to 8 in the second, ...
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
        pLoop->SetCountRegister(vLoopTempRegs[nLoopDepth / g_LoopsPerCounter]);
        pLoop->SetCountComponent(static_cast<Component>(GetComponent(nLoopDepth % g_LoopsPerCounter)));
        pLoop->SetLiteralRegister(vLoopLiteralRegs[nLoopDepth / g_LoopsPerCounter]);
    }
    return true;
}

bool CShaderDebuggerShaderIL::ChooseUAVs()
{
    // Every id the kernel declares is taken, its raw UAV's too: on the newer family the kernel keeps its
    // raw UAV in the patched kernel, which would otherwise declare that id a second time.
    auto taken = [this](std::uint32_t nId) { return m_UAVNums.count(nId) != 0 || nId == m_nRawUAVNum; };
    std::uint32_t nUAVNum = g_FirstResultUAV;
    while (taken(nUAVNum) && nUAVNum < g_LastUAV)
    {
        ++nUAVNum;
    }
    m_nResultsUAVNum = nUAVNum;
    ++nUAVNum;
    while (taken(nUAVNum) && nUAVNum < g_LastUAV)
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
