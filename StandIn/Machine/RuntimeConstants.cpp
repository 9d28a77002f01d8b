/*
 * Builds the constant buffer that describes a launch: sizes, group counts and offsets, one
 * component per dimension. The buffer starts zeroed, so entries not assigned in the loop stay
 * zero.
 */
#include "Machine/Machine.h"

namespace StandIn::Machine
{
namespace
{
constexpr std::uint32_t g_GlobalSizeEntry = 0;
constexpr std::uint32_t g_LocalSizeEntry = 1;
constexpr std::uint32_t g_GroupCountEntry = 2;
// Two entries carry the global offset: kernels add the one and the debugger's patches subtract the other.
constexpr std::uint32_t g_GlobalOffsetEntry = 6;
constexpr std::uint32_t g_GlobalOffsetCopyEntry = 9;

std::uint32_t GroupCount(std::uint32_t global, std::uint32_t local)
{
    // Rounds up so that a partial group counts: global 10 with local 4 gives 13 / 4 = 3. A zero
    // local size gives 0 instead of dividing by zero.
    return local == 0 ? 0 : (global + local - 1) / local;
}
} // namespace

RuntimeConstantBuffer RuntimeConstants(const LaunchSetup& setup)
{
    RuntimeConstantBuffer cb0{};
    for (std::uint32_t d = 0; d < 3; ++d)
    {
        // Dimensions beyond those launched get size 1 and offset 0, hence one group.
        const bool bUsed = d < setup.dimensions;
        const std::uint32_t global = bUsed ? setup.globalSize[d] : 1;
        const std::uint32_t local = bUsed ? setup.localSize[d] : 1;
        const std::uint32_t offset = bUsed ? setup.globalOffset[d] : 0;
        cb0[g_GlobalSizeEntry][d] = global;
        cb0[g_LocalSizeEntry][d] = local;
        cb0[g_GroupCountEntry][d] = GroupCount(global, local);
        cb0[g_GlobalOffsetEntry][d] = offset;
        cb0[g_GlobalOffsetCopyEntry][d] = offset;
    }
    return cb0;
}

} // namespace StandIn::Machine
