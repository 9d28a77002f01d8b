#include "IL_FCConstruct.h"

#include <algorithm>

namespace NEB_ShaderDebugger
{
uint32_t CIL_FCConstruct::GetLoopDepth() const
{
    uint32_t nDepth = 0;
    for (const CIL_FCConstruct* pConstruct = this; pConstruct != nullptr;
         pConstruct = pConstruct->GetParent())
    {
        nDepth += pConstruct->GetType() == FC_Loop ? 1 : 0;
    }
    return nDepth;
}

// dynamic_cast of a null pointer is a null pointer.
CIL_IfElseEndif* CIL_FCConstruct::AsIfElseEndif(CIL_FCConstruct* pConstruct)
{
    return dynamic_cast<CIL_IfElseEndif*>(pConstruct);
}

const CIL_IfElseEndif* CIL_FCConstruct::AsIfElseEndif(const CIL_FCConstruct* pConstruct)
{
    return dynamic_cast<const CIL_IfElseEndif*>(pConstruct);
}

CIL_Loop* CIL_FCConstruct::AsLoop(CIL_FCConstruct* pConstruct)
{
    return dynamic_cast<CIL_Loop*>(pConstruct);
}

const CIL_Loop* CIL_FCConstruct::AsLoop(const CIL_FCConstruct* pConstruct)
{
    return dynamic_cast<const CIL_Loop*>(pConstruct);
}

CIL_Switch* CIL_FCConstruct::AsSwitch(CIL_FCConstruct* pConstruct)
{
    return dynamic_cast<CIL_Switch*>(pConstruct);
}

const CIL_Switch* CIL_FCConstruct::AsSwitch(const CIL_FCConstruct* pConstruct)
{
    return dynamic_cast<const CIL_Switch*>(pConstruct);
}

void CIL_FCConstruct::SetGlobalStoreFlag()
{
    for (CIL_FCConstruct* pConstruct = this; pConstruct != nullptr; pConstruct = pConstruct->GetParent())
    {
        pConstruct->m_bHasGlobalStore = true;
    }
}

void CIL_FCConstruct::AddRegisterTo(std::vector<Register>& registers, const Register& reg)
{
    for (Register& entry : registers)
    {
        if (entry.reg == reg.reg)
        {
            entry.mask |= reg.mask;
            return;
        }
    }
    registers.push_back(reg);
}

bool CIL_Switch::IsSwitchBreak(InstructionNumber n) const
{
    return std::find(m_vBreaks.begin(), m_vBreaks.end(), n) != m_vBreaks.end();
}

InstructionNumber CIL_Switch::GetNextCase(InstructionNumber n) const
{
    for (uint32_t nCase : m_vCases)
    {
        if (nCase > n)
        {
            return nCase;
        }
    }
    return m_nEnd;
}

InstructionNumber CIL_Switch::GetCaseFromBreak(InstructionNumber n) const
{
    for (auto it = m_vCases.rbegin(); it != m_vCases.rend(); ++it)
    {
        if (*it < n)
        {
            return *it;
        }
    }
    return m_nStart;
}
} // namespace NEB_ShaderDebugger
