// The loop that the run-cost tests and the session benchmarks debug to count a stop's device work: s starts
// as the work-item's id, and each pass sets s = s * 1664525 + 1013904223, then s ^= id when s is odd. The
// kernels that run it differ with their harness (literal declarations, entry and store); what s must be
// after the loop is the same, computed here in plain C++.
#pragma once

#include <cstdint>

namespace QuillonTest
{

constexpr std::uint32_t LcgLoopReference(std::uint32_t nId, unsigned nPasses)
{
    std::uint32_t s = nId;
    for (unsigned pass = 0; pass < nPasses; ++pass)
    {
        s = s * 1664525u + 1013904223u;
        if ((s & 1u) != 0)
        {
            s ^= nId;
        }
    }
    return s;
}

} // namespace QuillonTest
