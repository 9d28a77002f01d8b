// The results of source-mode stepping: one per HLSL variable, each built from the registers that hold the
// variable's components as the stops of a line wrote them, and what a front end reads of them.
#include "ShaderDebuggerDXX.h"

#include "DXXRegisterEncoding.h"
#include "HLSLDebugInfo.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerShaderDXX.h"
#include "ShaderDebuggerVariables.h"

#include <algorithm>
#include <cstring>

namespace NEB_ShaderDebugger
{

namespace
{

// Turns the register values read back after a stepped instruction into per-variable results and
// lists those the current line can see. UpdateVariables matches an instruction's destinations to
// variable components, and WriteVariable then merges the values over the variable's earlier value
// for the items that ran. Input variables take the same path without a program counter or an
// execution mask. The line journals are the shared state: writes record in the newest one what
// they replaced, which undo restores, and which components changed, which GetHLSLVariables
// reports. BeginLineJournal therefore has to come before the writes of a line that may be undone.
constexpr std::size_t g_nComponentBytes = 4;
// One item's value is four 4-byte components, 16 bytes. WriteVariable refuses buffers with any
// other point size, because the merge computes its offsets from this constant.
constexpr std::size_t g_nValuePointBytes = 4 * g_nComponentBytes;

// Whether an item's mask point says that it ran the stop: any byte set.
bool IsActive(const unsigned char* pPoint, std::size_t nBytes)
{
    return std::any_of(pPoint, pPoint + nBytes, [](unsigned char c) { return c != 0; });
}

// A variable component written through a register: the register kinds that the patch captures.
bool Holds(const RegisterComponent& component, const Register& reg)
{
    // A register with an empty mask matches nothing, so an absent destination cannot claim a
    // variable. The component masks need only overlap: a component in 0x3 matches a write of 0x2,
    // while one in 0xC does not.
    const bool bCaptured = reg.mask != 0 && (reg.reg.type == RT_Temp || IsOutputRegister(reg));
    return bCaptured && component.reg.reg.type == reg.reg.type &&
           component.reg.reg.number == reg.reg.number && (component.reg.mask & reg.mask) != 0;
}

// Guards the whole-buffer copy in MergeUnderMask: equal total size keeps the memcpy in bounds, and
// equal format, sub-resource count and point size keep each item at the same offset.
bool SameShape(const CShaderDebuggerBuffer& a, const CShaderDebuggerBuffer& b)
{
    return a.GetFormat() == b.GetFormat() && a.GetSize() == b.GetSize() &&
           a.GetSubResourceCount() == b.GetSubResourceCount() && a.GetPointSize() == b.GetPointSize();
}

// The layout of a buffer's elements for the channel operations: bytes per component, false for a format
// that has not four channels.
bool ComponentBytes(CShaderDebuggerHost* pHost, ShaderUtils::BufferFormat format, std::size_t& nBytes)
{
    // On failure nBytes is left untouched, so callers must test the return value before using it.
    // An element is four components: 16 bytes for the 32-bit float formats, 4 bytes for BF_RGBA_8.
    switch (format)
    {
    case ShaderUtils::BF_RGBA_32F:
    case ShaderUtils::BF_XYZW_32F:
        nBytes = 4;
        return true;
    case ShaderUtils::BF_RGBA_8:
        nBytes = 1;
        return true;
    case ShaderUtils::BF_R_32:
    case ShaderUtils::BF_R_8:
        return SD_CHECK_MSG(pHost, false, "Can't have one channel type");
    default:
        return SD_CHECK_MSG(pHost, false, "type is invalid");
    }
}

// The match is exact and case-sensitive, and "BOOL " with a trailing space is accepted as well as
// "BOOL". Any other name yields DT_Unknown rather than an error.
ShaderUtils::DataType DataTypeOf(const std::string& strType)
{
    if (strType == "FLOAT")
    {
        return ShaderUtils::DT_Float32;
    }
    if (strType == "INT")
    {
        return ShaderUtils::DT_Int32;
    }
    if (strType == "BOOL" || strType == "BOOL ")
    {
        return ShaderUtils::DT_Boolean;
    }
    if (strType == "UINT")
    {
        return ShaderUtils::DT_UInt32;
    }
    return ShaderUtils::DT_Unknown;
}

} // namespace

// channelMap is indexed by destination component and holds the source component; 4 or more means
// there is no source. With {2, 3, 4, 4} the source's z and w land in x and y, and the last two
// components are not written. A buffer allocated here belongs to the caller, who must free it with
// delete[].
bool CShaderDebuggerDXX::CreateDataWithChannelMap(unsigned char** ppData, const void* pSource,
                                                  unsigned nWidth, unsigned nHeight, unsigned nCount,
                                                  ShaderUtils::BufferFormat format,
                                                  const unsigned char* channelMap) const
{
    std::size_t nComponent = 0;
    if (!ComponentBytes(m_pHost, format, nComponent))
    {
        return false;
    }
    const std::size_t nElement = 4 * nComponent;
    // Widening the first factor makes the whole product std::size_t, so large dimensions do not
    // wrap in unsigned arithmetic.
    const std::size_t nElements = std::size_t{nWidth} * nHeight * nCount;
    // A map without a single source component is reported as false with a null buffer, which
    // MergeUnderMask takes to mean that there is nothing to merge.
    if (std::all_of(channelMap, channelMap + 4, [](unsigned char c) { return c >= 4; }))
    {
        *ppData = nullptr;
        return false;
    }
    // A new buffer is zero-filled by the trailing parentheses, so unmapped components read as 0.
    // In a buffer passed in by the caller they keep what they held.
    if (*ppData == nullptr)
    {
        *ppData = new unsigned char[nElements * nElement]();
    }
    const auto* pFrom = static_cast<const unsigned char*>(pSource);
    const bool bIdentity =
        channelMap[0] == 0 && channelMap[1] == 1 && channelMap[2] == 2 && channelMap[3] == 3;
    // The identity map needs no per-component work, since the layouts of source and destination
    // are the same.
    if (bIdentity)
    {
        std::memcpy(*ppData, pFrom, nElements * nElement);
        return true;
    }
    for (std::size_t e = 0; e < nElements; ++e)
    {
        for (std::size_t c = 0; c < 4; ++c)
        {
            if (channelMap[c] < 4)
            {
                std::memcpy(*ppData + e * nElement + c * nComponent,
                            pFrom + e * nElement + channelMap[c] * nComponent, nComponent);
            }
        }
    }
    return true;
}

// Zeroes, in place, each component whose bit is missing from mask: with 0x3, x and y stay and z
// and w become 0 in every element. Returns false, changing nothing, for a null buffer or a format
// without four channels.
bool CShaderDebuggerDXX::ClearDataWithMask(unsigned char* pData, unsigned nWidth, unsigned nHeight,
                                           unsigned nCount, ShaderUtils::BufferFormat format,
                                           RegisterMask mask) const
{
    std::size_t nComponent = 0;
    if (pData == nullptr || !ComponentBytes(m_pHost, format, nComponent))
    {
        return false;
    }
    const std::size_t nElement = 4 * nComponent;
    const std::size_t nElements = std::size_t{nWidth} * nHeight * nCount;
    for (std::size_t e = 0; e < nElements; ++e)
    {
        for (std::size_t c = 0; c < 4; ++c)
        {
            if ((mask & (1u << c)) == 0)
            {
                std::memset(pData + e * nElement + c * nComponent, 0, nComponent);
            }
        }
    }
    return true;
}

// Builds the variable's new value in layers: the earlier value or zeros, then zeros in components
// not known to be defined, then the written components of the items that ran. Which components are
// copied is decided by channelMap; variableMask only protects them from the clearing. A null
// pExecMask means that every item takes the new values.
std::unique_ptr<CShaderDebuggerBuffer>
CShaderDebuggerDXX::MergeUnderMask(const CShaderDebuggerBuffer* pBefore, RegisterMask variableMask,
                                   const unsigned char* channelMap, const CShaderDebuggerBuffer& values,
                                   const CShaderDebuggerBuffer* pExecMask, RegisterMask definedMask) const
{
    // Every element as one run of the channel operations: the items of each sub-resource, sub-resource
    // after sub-resource.
    const auto nItems = static_cast<unsigned>(values.GetSubResourceSize() / g_nValuePointBytes);
    const unsigned nCount = values.GetSubResourceCount();
    // Constructed from values to take on its format and size; the contents are replaced below. The
    // copy must have storage of its own, because values is still read afterwards as the source of
    // the merge.
    auto pVariable = std::make_unique<CShaderDebuggerBuffer>(values);
    auto* pDest = static_cast<unsigned char*>(pVariable->GetData());
    if (pBefore != nullptr)
    {
        // Every read-back of one target has the target's geometry; a value of another is not merged into.
        SD_CHECK_MSG(m_pHost, pBefore->GetWidth() == values.GetWidth(),
                     "dwWidth == pResultBuffer->GetWidth()");
        SD_CHECK_MSG(m_pHost, pBefore->GetHeight() == values.GetHeight(),
                     "dwHeight == pResultBuffer->GetHeight()");
        SD_CHECK_MSG(m_pHost, pBefore->GetFormat() == values.GetFormat(),
                     "format == pResultBuffer->GetFormat()");
    }
    // Without an earlier value of the same shape there is nothing to carry over, so items that did
    // not run end up as 0.
    if (pBefore != nullptr && SameShape(*pBefore, values))
    {
        std::memcpy(pDest, pBefore->GetData(), pVariable->GetSize());
        // What this very write defines is defined, whatever the line's records say.
        ClearDataWithMask(pDest, nItems, 1, nCount, values.GetFormat(), definedMask | variableMask);
    }
    else
    {
        std::memset(pDest, 0, pVariable->GetSize());
    }
    // The test for a nonzero point size also protects the division that counts the mask's items
    // further down.
    const bool bMaskFits =
        pExecMask != nullptr && pExecMask->GetPointSize() != 0 && pExecMask->GetSubResourceCount() == nCount;
    if (pExecMask != nullptr && !bMaskFits)
    {
        return pVariable; // a mask of another shape says of no item that it ran
    }
    unsigned char* pMappedData = nullptr;
    if (!CreateDataWithChannelMap(&pMappedData, values.GetData(), nItems, 1, nCount, values.GetFormat(),
                                  channelMap))
    {
        return pVariable; // the register holds none of the variable's components
    }
    // Takes ownership of the array from CreateDataWithChannelMap, so that it is freed on return.
    const std::unique_ptr<unsigned char[]> pMapped(pMappedData);
    const std::size_t nMaskPoint = bMaskFits ? pExecMask->GetPointSize() : 0;
    const std::size_t nMaskItems = bMaskFits ? pExecMask->GetSubResourceSize() / nMaskPoint : nItems;
    for (std::uint32_t s = 0; s < nCount; ++s)
    {
        // Byte offset of the sub-resource, with items packed without gaps. With 16 items per
        // sub-resource, sub-resource 1 starts at 256, and component 1 of its item 2 lies at 256 +
        // 32 + 4 = 292.
        const std::size_t nBase = std::size_t{s} * nItems * g_nValuePointBytes;
        const auto* pMask =
            bMaskFits ? static_cast<const unsigned char*>(pExecMask->GetSubResource(s)) : nullptr;
        // The smaller count bounds the loop, so neither buffer is read past its end; items beyond
        // the mask keep their earlier value.
        for (std::size_t i = 0; i < std::min<std::size_t>(nItems, nMaskItems); ++i)
        {
            // An item that did not run the stop keeps its earlier value, as its register content
            // says nothing about this write.
            if (pMask != nullptr && !IsActive(pMask + i * nMaskPoint, nMaskPoint))
            {
                continue;
            }
            for (std::size_t c = 0; c < 4; ++c)
            {
                if (channelMap[c] < 4)
                {
                    const std::size_t nAt = nBase + i * g_nValuePointBytes + c * g_nComponentBytes;
                    std::memcpy(pDest + nAt, pMapped.get() + nAt, g_nComponentBytes);
                }
            }
        }
    }
    return pVariable;
}

// Each component of a record is handled by itself and has its own result name, so one instruction
// can update several results. The first destination is tried before the second, and a component
// that matches neither is left alone.
void CShaderDebuggerDXX::UpdateVariables(const ProgramCounter& pc, const ReadBack& readBack)
{
    CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    VariableRegisterList vars;
    pShader->GetVariablesAtInstruction(vars, pc);
    const Register reg = pShader->GetDestRegister(pc);
    const Register reg2 = pShader->GetDestRegister2(pc);
    const CShaderDebuggerDXX_HLSLInstrumentation& hlsl = pShader->GetHLSLInstrumentation();
    for (const CVariableRegisterMapping& record : vars)
    {
        const std::vector<RegisterComponent>& components = record.GetComponents();
        for (std::size_t j = 0; j < components.size(); ++j)
        {
            const RegisterComponent& component = components[j];
            // The second destination is matched like the first: a variable held in part of it is written
            // by the instruction too, and would otherwise keep a value the stop has replaced.
            const CShaderDebuggerBuffer* pValues = nullptr;
            if (Holds(component, reg))
            {
                pValues = readBack.pResults.get();
            }
            else if (Holds(component, reg2))
            {
                pValues = readBack.pResults2.get();
            }
            if (pValues == nullptr)
            {
                continue;
            }
            const std::string strName = GetVariableResultName(record, j);
            // Joins what the debug records call defined at the current line with what the open
            // journals saw written. The merge clears earlier components outside this mask, so a
            // bit missing here loses its old value.
            const RegisterMask definedMask = hlsl.GetDefinedComponents(record, pShader->GetCurrentLine()) |
                                             WrittenByTheRun(strName, record);
            // The write is noted only when it succeeded and a line journal is open, so a refused
            // update never makes a component count as defined.
            if (UpdateResultsWithVariable(pc, strName, component.variableMask, definedMask,
                                          component.channelMap, pValues,
                                          readBack.pExecMask.get()) != nullptr &&
                !m_LineJournals.empty())
            {
                auto& written = m_LineJournals.back().written[strName];
                // One result name can stand for different variables, so entries are told apart by
                // IsSameVariable and not by name alone. Repeated writes to the same variable are
                // joined: 0x1 and then 0x4 give 0x5.
                const auto it =
                    std::find_if(written.begin(), written.end(),
                                 [&](const auto& entry) { return entry.first.IsSameVariable(record); });
                if (it != written.end())
                {
                    it->second |= component.variableMask;
                }
                else
                {
                    written.emplace_back(record, component.variableMask);
                }
            }
        }
    }
}

// Fills the input variables that inputReg holds. There is no instruction behind these values, so
// program counter and mask are null and every item is written; the full defined mask 0xF keeps the
// merge from clearing anything.
void CShaderDebuggerDXX::UpdateInputVariables(const Register& inputReg, const CShaderDebuggerBuffer& values)
{
    VariableRegisterList inputs;
    if (!GetCurrentShader()->GetHLSLInstrumentation().GetInputVariables(inputs))
    {
        return;
    }
    for (const CVariableRegisterMapping& record : inputs)
    {
        const std::vector<RegisterComponent>& components = record.GetComponents();
        for (std::size_t j = 0; j < components.size(); ++j)
        {
            const RegisterComponent& component = components[j];
            // The comparison is spelled out because Holds accepts only temporary and output
            // registers as the written one.
            if (!record.GetName().empty() && component.reg.reg.type == inputReg.reg.type &&
                component.reg.reg.number == inputReg.reg.number && (component.reg.mask & inputReg.mask) != 0)
            {
                WriteVariable(nullptr, GetVariableResultName(record, j), component.variableMask,
                              RegisterMask{0xF}, component.channelMap, values, nullptr);
            }
        }
    }
}

// Joins the components written to this variable over all journals still on the stack, not just the
// newest. If one line wrote 0x1 and a later one 0x2, the answer is 0x3; undoing the later line
// removes its journal and brings it back to 0x1.
RegisterMask CShaderDebuggerDXX::WrittenByTheRun(const std::string& strName,
                                                 const CVariableRegisterMapping& record) const
{
    RegisterMask mask = 0;
    for (const LineJournal& journal : m_LineJournals)
    {
        const auto it = journal.written.find(strName);
        if (it == journal.written.end())
        {
            continue;
        }
        for (const auto& [written, components] : it->second)
        {
            if (written.IsSameVariable(record))
            {
                mask |= components;
            }
        }
    }
    return mask;
}

// Returns null when nothing was written: no read-back for the destination, no execution mask, or a
// refusal by WriteVariable. The mask is tested first because WriteVariable dereferences it
// whenever it is given a program counter.
CShaderDebuggerResult* CShaderDebuggerDXX::UpdateResultsWithVariable(
    const ProgramCounter& pc, const std::string& strName, RegisterMask variableMask, RegisterMask definedMask,
    const unsigned char* channelMap, const CShaderDebuggerBuffer* pResultBuffer,
    const CShaderDebuggerBuffer* pExecMaskBuffer)
{
    if (pResultBuffer == nullptr ||
        !SD_CHECK_MSG(m_pHost, pExecMaskBuffer != nullptr, "pExecMaskBuffer != NULL") ||
        !WriteVariable(&pc, strName, variableMask, definedMask, channelMap, *pResultBuffer, pExecMaskBuffer))
    {
        return nullptr;
    }
    return FindResult(strName);
}

bool CShaderDebuggerDXX::WriteVariable(const ProgramCounter* pPC, const std::string& strName,
                                       RegisterMask variableMask, RegisterMask definedMask,
                                       const unsigned char* channelMap, const CShaderDebuggerBuffer& values,
                                       const CShaderDebuggerBuffer* pExecMask)
{
    // Tested before anything is journalled, so a refused buffer leaves both the result and the
    // undo data as they were.
    if (values.GetPointSize() != g_nValuePointBytes || values.GetData() == nullptr)
    {
        return false;
    }
    // Has to run before GetResult and UpdateResult: it records whether the name had a result
    // before this write and copies the value about to be replaced.
    KeepForUndo(strName);
    CShaderDebuggerResult* pResult = GetResult(strName);
    if (!SD_CHECK_MSG(m_pHost, pResult != nullptr, "pResult != NULL"))
    {
        return false;
    }
    // The merge reads the old value while the arguments are evaluated, before UpdateResult
    // receives the new one. UpdateResult takes a raw pointer, hence the release.
    pResult->UpdateResult(
        MergeUnderMask(pResult->GetResult(), variableMask, channelMap, values, pExecMask, definedMask)
            .release(),
        nullptr, 0, 0, 0);
    if (pPC == nullptr)
    {
        return true; // an input is no step and keeps no mask
    }
    pResult->SetProgramCounter(*pPC, variableMask);
    // Each result gets its own copy of the mask, since one read-back mask can serve several
    // variables of the same instruction.
    pResult->UpdateExecMask(new CShaderDebuggerBuffer(*pExecMask));
    m_pLastTouchedResult = pResult;
    if (!m_LineJournals.empty())
    {
        // Collects the components over all stops of the line, which GetHLSLVariables later reports
        // as changed. Inputs return earlier and so are never marked.
        m_LineJournals.back().changed[strName] |= variableMask;
    }
    return true;
}

// Only the first write to a name within a line is saved; a later one would store a value the line
// itself produced. Does nothing when no journal is open.
void CShaderDebuggerDXX::KeepForUndo(const std::string& strName)
{
    if (m_LineJournals.empty() || m_LineJournals.back().saved.count(strName) != 0)
    {
        return; // what the result was before the line is kept already
    }
    SavedResult& saved = m_LineJournals.back().saved[strName];
    const CShaderDebuggerResult* pResult = FindResult(strName);
    // For a result that did not exist, this flag is all that is kept, and undo then erases the
    // result instead of restoring it.
    saved.bExisted = pResult != nullptr;
    if (pResult == nullptr)
    {
        return;
    }
    // Steps are undone by count: with 3 steps before the line and 5 after it, undo pops 2.
    saved.nSteps = pResult->GetStepCount();
    if (pResult->GetResult() != nullptr)
    {
        saved.pValue = std::make_unique<CShaderDebuggerBuffer>(*pResult->GetResult());
    }
    if (pResult->GetExecMask() != nullptr)
    {
        saved.pExecMask = std::make_unique<CShaderDebuggerBuffer>(*pResult->GetExecMask());
    }
}

// Journals form a stack with one entry per begun line, and undo takes the newest. The last touched
// result is kept by name, because a pointer could outlive a result that undo erases.
void CShaderDebuggerDXX::BeginLineJournal()
{
    LineJournal journal;
    if (m_pLastTouchedResult != nullptr)
    {
        journal.strLastTouched = m_pLastTouchedResult->GetName();
    }
    m_LineJournals.push_back(std::move(journal));
}

void CShaderDebuggerDXX::UndoLineJournal()
{
    if (m_LineJournals.empty())
    {
        return;
    }
    // The journal is moved out before it is popped, so its saved buffers outlive the stack entry
    // and can be handed back to the results.
    LineJournal journal = std::move(m_LineJournals.back());
    m_LineJournals.pop_back();
    for (auto& [strName, saved] : journal.saved)
    {
        CShaderDebuggerResult* pResult = FindResult(strName);
        if (pResult == nullptr)
        {
            continue;
        }
        if (!saved.bExisted)
        {
            m_Results.erase(strName);
            continue;
        }
        // Steps go first and the saved value and mask are put back after them, so that the saved
        // state is what remains.
        while (pResult->GetStepCount() > saved.nSteps)
        {
            pResult->PopLastStep();
        }
        if (saved.pValue != nullptr)
        {
            pResult->UpdateResult(saved.pValue.release(), nullptr, 0, 0, 0);
        }
        if (saved.pExecMask != nullptr)
        {
            pResult->UpdateExecMask(saved.pExecMask.release());
        }
    }
    // The pointer follows the result it named before the line, and never one that the undo removed.
    m_pLastTouchedResult = journal.strLastTouched.empty() ? nullptr : FindResult(journal.strLastTouched);
}

// Lists the results that belong to a visible variable or an input, with their values at threadID.
// Returns false without a current shader or a list to fill; a line that sees no variables still
// succeeds and shows the inputs.
bool CShaderDebuggerDXX::GetHLSLVariables(CShaderDebuggerVariables* pVariables,
                                          ShaderUtils::ThreadID& threadID)
{
    const CShaderDebuggerShaderDXX* pShader = GetCurrentShader();
    if (pShader == nullptr || pVariables == nullptr)
    {
        return false;
    }
    CShaderDebuggerVariables& variables = *pVariables;
    const CShaderDebuggerDXX_HLSLInstrumentation& hlsl = pShader->GetHLSLInstrumentation();
    // What the current line can see: the variables of its function written on the way to it, and the inputs.
    // A line past the last one that writes a variable (a return that writes only outputs) sees what that
    // last one sees.
    VariableRegisterList visible;
    const std::uint32_t line = GetCurrentLine();
    std::uint32_t previous = 0;
    if (!hlsl.GetVisibleVariables(visible, line) &&
        !(hlsl.GetPreviousInstrumentedLine(previous, line) && hlsl.GetVisibleVariables(visible, previous)))
    {
        // Drops whatever a failed lookup may have left in the list, so that only inputs can match.
        visible.clear();
    }
    VariableRegisterList inputs;
    hlsl.GetInputVariables(inputs);
    // The record and register component that a result shows: visible variables first, then the inputs.
    auto find =
        [](const VariableRegisterList& records,
           const std::string& strName) -> std::pair<const CVariableRegisterMapping*, const RegisterComponent*>
    {
        for (const CVariableRegisterMapping& record : records)
        {
            for (std::size_t j = 0; j < record.GetComponents().size(); ++j)
            {
                // Results are keyed by the name made from record and component index, so the same
                // name has to be rebuilt here to find the component behind a result.
                if (!record.GetName().empty() && GetVariableResultName(record, j) == strName)
                {
                    return {&record, &record.GetComponents()[j]};
                }
            }
        }
        return {nullptr, nullptr};
    };
    // A result is marked changed by what the current line wrote of it, at whichever of its stops: the
    // line's last instruction is not the only one that writes variables (a loop's line sets its counter
    // before the loop's head).
    const std::map<std::string, RegisterMask> noChanges;
    // The empty map gives the reference something to bind to when no line is open, in which case
    // no result is marked as changed.
    const std::map<std::string, RegisterMask>& changed =
        m_LineJournals.empty() ? noChanges : m_LineJournals.back().changed;
    for (const auto& [strName, pResult] : m_Results)
    {
        // The order decides ties: a visible variable hides an input with the same result name.
        auto match = find(visible, strName);
        if (match.first == nullptr)
        {
            match = find(inputs, strName);
        }
        if (match.first == nullptr)
        {
            // A result outside the current view is only left out of the list; it stays in
            // m_Results and can show again at another line.
            continue;
        }
        const std::string& strType = match.first->GetType();
        const std::uint32_t nChannels = match.second->nComponents;
        // A result without a value buffer is still listed, with zeros.
        float values[4] = {0, 0, 0, 0};
        if (pResult->GetResult() != nullptr)
        {
            pResult->GetResult()->GetThreadValue(values, threadID);
        }
        const auto it = changed.find(strName);
        // The mask holds the components changed by the current line, 0 when it wrote none of this
        // result.
        variables.AddVariable(strName, it != changed.end() ? it->second : RegisterMask{0}, nChannels, values,
                              DataTypeOf(strType));
    }
    variables.SetThreadID(threadID);
    variables.SetWidth(GetBufferWidth());
    variables.SetHeight(GetBufferHeight());
    variables.SetDepth(GetBufferDepth());
    variables.SetArraySize(GetBufferArraySize());
    variables.SetBufferType(GetBufferType());
    variables.Sort();
    return true;
}

} // namespace NEB_ShaderDebugger
