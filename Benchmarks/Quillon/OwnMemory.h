#pragma once

// The library's own heap: every operator new of the process comes through this executable, and a block
// counts as the library's when the code that asked for it lies in the library's shared object (the caller,
// or for a large block any of the first frames, so that a container's growth inside the C++ runtime is
// still the library's). The platform's allocations, the benchmark's and the C runtime's malloc are not
// counted.

#include <cstdint>

namespace QuillonBench
{

// Finds the library's code in the process; call once before measuring.
void LocateLibraryCode();

std::uint64_t OwnBytesNow();

// Starts a new high-water mark at the bytes held now, and reads it.
void ResetOwnPeak();
std::uint64_t OwnPeakBytes();

} // namespace QuillonBench
