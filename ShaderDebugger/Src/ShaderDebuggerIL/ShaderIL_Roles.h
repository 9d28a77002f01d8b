// Fixed numbers of the debugger's additions to a kernel: the values of its literal registers, in the order
// of m_nLiteralRegisters, and the arena view that a patched kernel of the older family declares.
#pragma once

#include <cstdint>

namespace NEB_ShaderDebugger::ILRoles
{

inline constexpr std::uint32_t g_LiteralValues[] = {0, 1, 2, 0xFFFFFFFFu, 16};

inline constexpr std::uint32_t g_ArenaUAV = 8;

} // namespace NEB_ShaderDebugger::ILRoles
