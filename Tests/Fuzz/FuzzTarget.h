// The entry point that every fuzz target defines: libFuzzer calls it with each input it makes, the replay
// test with each regression case. It must return 0; a fault is a crash, a sanitizer report or a hang.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize);
