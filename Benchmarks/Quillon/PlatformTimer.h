#pragma once

// Time the library spends inside the OpenCL platform. The benchmarks hand the library a dispatch table
// (nebclDebugSetDispatchTable) whose entries are the runtime's own, each wrapped in a timer and a counter,
// so that "library time" is the wall time of a stop less the time spent inside those wrapped entries. The
// stand-in runs a session on the thread that enqueued it (command interception is switched off for the
// runtime's worker thread), so every platform call the library makes during a stop is one of these; a
// session whose callback came from inside one of them could not be timed this way, which the benchmarks
// check. The platform's compiler library is timed too: the library loads a timed one of the same name
// (CompilerTimer.cpp), whose time counts as the platform's.

#include <cstdint>

namespace QuillonBench
{

struct PlatformTotals
{
    std::uint64_t nanoseconds = 0;         // inside the platform's entries, the compiler's included
    std::uint64_t compilerNanoseconds = 0; // inside the compiler library's entries
    std::uint64_t calls = 0;               // entries called
    std::uint64_t deviceReads = 0;         // buffer and image reads and maps
    std::uint64_t launches = 0;            // kernel dispatches
    std::uint64_t builds = 0;              // program builds
};

// Installs the wrapped table once; false when the library refuses it.
bool InstallPlatformTimer();

PlatformTotals PlatformNow();

// Whether this thread is inside a wrapped entry now.
bool InsidePlatformCall();

inline PlatformTotals operator-(const PlatformTotals& a, const PlatformTotals& b)
{
    return {a.nanoseconds - b.nanoseconds,
            a.compilerNanoseconds - b.compilerNanoseconds,
            a.calls - b.calls,
            a.deviceReads - b.deviceReads,
            a.launches - b.launches,
            a.builds - b.builds};
}

} // namespace QuillonBench
