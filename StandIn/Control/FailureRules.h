#pragma once

// Failure injection for the stand-in's compiler library and low-level runtime: each of their shared objects
// holds its own rules, which tests set through the same control functions that the OpenCL runtime exports
// (StandInControl.h). Every entry that has a result asks here first whether this call must fail.

#include <optional>
#include <string_view>

namespace StandIn::Control
{

// The result codes of the shared object that links these rules, which defines this once: a rule may name
// only a code in [first, last], and one that names none fails with `failure`.
struct ResultCodes
{
    long long first;
    long long last;
    long long failure;
};
extern const ResultCodes g_ResultCodes;

// Counts one call of `pEntry` and gives the result code that a pending rule makes this call fail with;
// nullopt when the call runs.
std::optional<long long> TakeInjectedFailure(const char* pEntry) noexcept;

} // namespace StandIn::Control
