// The variable records of source-level stepping: which register components hold which variable components.
#include "HLSLDebugInfo.h"

#include "ShaderUtils/DX10/ShaderDebugInfoFormat.h"

#include <algorithm>

namespace NEB_ShaderDebugger
{
namespace
{

// Translates debug-info register sets to register types and implements the record that ties a
// source variable's components to the registers holding them and the program counters they belong
// to. SetElements, called directly or through SetArrayIndices, fixes how many component slots
// exist. MergeComponent then fills slots but adds none, so sizing has to come before merging.
// FindComponent and GetLatestProgramCounter search the filled slots by position.
constexpr struct
{
    std::uint32_t nRegisterSet;
    RegisterType type;
} g_RegisterSets[] = {
    {ShaderUtils::g_nDebugRegisterSetInput, RT_Input},
    {ShaderUtils::g_nDebugRegisterSetOutput, RT_Output},
    {ShaderUtils::g_nDebugRegisterSetTemp, RT_Temp},
    {ShaderUtils::g_nDebugRegisterSetSampler, RT_Sampler},
};

// Compares the register, its mask and the program counter only; components that differ just in
// variableMask or channelMap count as equal.
bool SameComponent(const RegisterComponent& a, const RegisterComponent& b)
{
    return a.reg.reg == b.reg.reg && a.reg.mask == b.reg.mask && a.pc == b.pc;
}

} // namespace

RegisterType DebugRegisterSetToRegisterType(std::uint32_t nRegisterSet)
{
    for (const auto& entry : g_RegisterSets)
    {
        if (entry.nRegisterSet == nRegisterSet)
        {
            return entry.type;
        }
    }
    return RT_Unknown;
}

bool CVariableRegisterMapping::operator==(const CVariableRegisterMapping& other) const
{
    if (m_strName != other.m_strName || m_strClass != other.m_strClass || m_strType != other.m_strType ||
        m_strScope != other.m_strScope || m_nOpcode != other.m_nOpcode || m_PC != other.m_PC ||
        uElements != other.uElements || uArrayIndices != other.uArrayIndices ||
        m_Components.size() != other.m_Components.size())
    {
        return false;
    }
    // The size comparison above has to come first: this form of std::equal reads as many
    // components from the other record as this one holds.
    return std::equal(m_Components.begin(), m_Components.end(), other.m_Components.begin(), SameComponent);
}

std::string GetVariableResultName(const CVariableRegisterMapping& record, std::size_t nComponent)
{
    // A record with one component shows its bare name; one with three, named color, gives color0,
    // color1 and color2.
    return record.GetComponents().size() == 1 ? record.GetName()
                                              : record.GetName() + std::to_string(nComponent);
}

// Looser than operator==: opcode, program counter and components are left out, so records of one
// variable at different instructions match.
bool CVariableRegisterMapping::IsSameVariable(const CVariableRegisterMapping& other) const
{
    return m_strName == other.m_strName && m_strScope == other.m_strScope && m_strClass == other.m_strClass &&
           m_strType == other.m_strType && uElements == other.uElements;
}

void CVariableRegisterMapping::SetElements(std::uint32_t n)
{
    // Zero is ignored, so a record keeps the size and components it had.
    if (n == 0)
    {
        return;
    }
    uElements = n;
    m_Components.resize(n);
}

void CVariableRegisterMapping::SetArrayIndices(std::uint32_t n, const std::vector<std::uint32_t>& dims)
{
    if (n == 0 || dims.size() < n)
    {
        return;
    }
    uArrayIndices = n;
    m_ArrayDimensions = dims;
    std::uint64_t nElements = 1;
    for (std::uint32_t k = 0; k < n; ++k)
    {
        // Both factors fit in 32 bits, so the 64-bit product cannot overflow, and the clamp keeps
        // the later cast from wrapping. Dimensions 3 and 4 give 12 elements.
        nElements = std::min<std::uint64_t>(nElements * dims[k], UINT32_MAX);
    }
    SetElements(static_cast<std::uint32_t>(nElements));
}

int CVariableRegisterMapping::FindComponent(const RegisterID& id, const ProgramCounter& pc) const
{
    for (std::size_t k = 0; k < m_Components.size(); ++k)
    {
        if (m_Components[k].reg.reg == id && m_Components[k].pc.m_nPos == pc.m_nPos)
        {
            return static_cast<int>(k);
        }
    }
    return -1;
}

bool CVariableRegisterMapping::IsComponentEmpty(std::size_t nIndex) const
{
    // An index out of range answers false, not empty.
    return nIndex < m_Components.size() && m_Components[nIndex].IsEmpty();
}

bool CVariableRegisterMapping::MergeComponent(std::size_t nIndex, const RegisterComponent& c)
{
    if (nIndex >= m_Components.size())
    {
        return false;
    }
    RegisterComponent& held = m_Components[nIndex];
    if (held.IsEmpty())
    {
        held = c;
        return true;
    }
    // One slot stands for one register at one program counter. Another pair is rejected and the
    // slot stays as it was.
    if (held.reg.reg != c.reg.reg || held.pc != c.pc)
    {
        return false;
    }
    held.reg.mask |= c.reg.mask;
    held.variableMask |= c.variableMask;
    for (int k = 0; k < 4; ++k)
    {
        // A channel that is already mapped keeps its first mapping; a merge only fills the gaps.
        if (held.channelMap[k] == g_nNoChannel && c.channelMap[k] != g_nNoChannel)
        {
            held.channelMap[k] = c.channelMap[k];
        }
    }
    return true;
}

ProgramCounter CVariableRegisterMapping::GetLatestProgramCounter() const
{
    if (m_Components.empty())
    {
        return m_PC;
    }
    const RegisterComponent* pLatest = &m_Components.front();
    for (const RegisterComponent& c : m_Components)
    {
        // The strict comparison keeps the first of several components at the same position.
        if (c.pc.m_nPos > pLatest->pc.m_nPos)
        {
            pLatest = &c;
        }
    }
    return pLatest->pc;
}

} // namespace NEB_ShaderDebugger
