// The places of the debugger's own temps and literals in a patched kernel (their numbers are kept in
// m_nTempRegisters and m_nLiteralRegisters, by these roles), and the arena view that the patch declares.
#pragma once

#include <cstdint>

namespace NEB_ShaderDebugger::ILRoles
{

enum TempRole : std::uint32_t
{
    TR_Output = 0,
    TR_OutputAddress = 1,
    TR_ExecMask = 2,
    TR_ExecMaskAddress = 3,
    TR_GlobalID = 4
};

enum LiteralRole : std::uint32_t
{
    LR_Zero = 0,
    LR_One = 1,
    LR_Two = 2,
    LR_MinusOne = 3,
    LR_Sixteen = 4
};

// The literals' values, by role.
inline constexpr std::uint32_t g_LiteralValues[] = {0, 1, 2, 0xFFFFFFFFu, 16};

inline constexpr std::uint32_t g_ArenaUAV = 8;

} // namespace NEB_ShaderDebugger::ILRoles
