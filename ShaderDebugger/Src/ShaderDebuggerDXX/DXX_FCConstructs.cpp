/*
 * Counts the loops around a flow-control construct by following its parent links, and narrows a
 * construct to its concrete kind through checked casts.
 */
#include "DXX_FCConstructs.h"

namespace NEB_ShaderDebugger
{

// A loop inside an if inside a loop gives 2: the starting construct counts, the if does not.
std::uint32_t CDXX_FCConstruct::GetLoopDepth() const
{
    std::uint32_t nDepth = 0;
    for (const CDXX_FCConstruct* pConstruct = this; pConstruct != nullptr;
         pConstruct = pConstruct->GetParent())
    {
        if (pConstruct->GetType() == DXX_FC_Loop)
        {
            ++nDepth;
        }
    }
    return nDepth;
}

CDXX_IfElseEndif* CDXX_FCConstruct::AsIfElseEndif()
{
    return dynamic_cast<CDXX_IfElseEndif*>(this);
}

CDXX_Loop* CDXX_FCConstruct::AsLoop()
{
    return dynamic_cast<CDXX_Loop*>(this);
}

CDXX_Switch* CDXX_FCConstruct::AsSwitch()
{
    return dynamic_cast<CDXX_Switch*>(this);
}

CDXX_IfElseEndif::CDXX_IfElseEndif(CDXX_FCConstruct* pParent, std::uint32_t nIf)
    : CDXX_FCConstruct(pParent), m_nIf(nIf), m_nElse(g_INVALID_LINE_NUMBER), m_nEndIf(g_INVALID_LINE_NUMBER)
{
}

} // namespace NEB_ShaderDebugger
