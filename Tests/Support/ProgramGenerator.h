// A seeded generator of structured programs: straight code, divergent if/else, switch, nested loops with
// per-work-item trip counts, break and continue in either branch, early return, calls, local memory with a
// barrier, and stores. The same seed gives the same program on every platform.
#pragma once

#include "ProgramModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QuillonTest
{

struct GeneratorOptions
{
    std::uint32_t nDimensions = 1; // 1 to 3
    std::uint32_t nMaxDepth = 3;   // nesting of ifs, switches and loops
    std::uint32_t nStatementBudget = 40;
    std::uint32_t nDataTemps = 4; // temps that assignments write and conditions read
    bool bLoops = true;
    bool bSwitches = true;
    bool bCalls = true;
    bool bReturns = true;
    bool bLocalMemory = true; // only in one-dimensional dispatches
    // Whether statements may read the ids within the work-group; programs for stages without work-groups
    // (pixels, vertices) read only the absolute id.
    bool bWorkGroupIds = true;
};

// The temps that a generated program reserves beside its data temps, in this order after them.
struct ReservedTemps
{
    static constexpr std::uint32_t nCondition = 0; // offsets from nDataTemps
    static constexpr std::uint32_t nAddress = 1;
    static constexpr std::uint32_t nBase = 2;
    static constexpr std::uint32_t nScratch = 3;
    static constexpr std::uint32_t nFirstCounter = 4; // one counter per loop depth from here
};

Program GenerateProgram(std::uint64_t nSeed, const GeneratorOptions& options = {});

// The seeds to run: `fixed` unless the environment variable QUILLON_SEEDS holds "first:count".
std::vector<std::uint64_t> SeedsToRun(const std::vector<std::uint64_t>& fixed);

} // namespace QuillonTest
