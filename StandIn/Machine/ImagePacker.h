#pragma once

// Packs IL text and kernel metadata into a kernel image as the stand-in's compiler hands it out: an ELF
// image (32- or 64-bit class) with the program's IL text in ".debugil", per kernel its metadata, a header
// and its function metadata in ".rodata" and its own IL text in ".nebil", and the compiled code and the
// compiler's intermediate form in ".text" and ".llvmir", which the debugger removes. Symbols are named
// "__OpenCL_" + kernel + "_" + kind, with the kinds "metadata", "header", "fmetadata" and "nebil", and
// "__OpenCL_" + kernel + "_kernel" for the code; a symbol's value is its offset in its section and its size
// the count of its bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace StandIn::Machine
{

struct PackedKernel
{
    std::string name;     // the kernel's name, as in "__OpenCL_<name>_kernel"
    std::string metadata; // the metadata text, byte for byte (a NUL is added only if the text holds one)
    std::string header;   // the bytes of the header symbol
    std::string nebil;    // the kernel's own IL text
    bool bFunctionMetadata = true; // adds a "fmetadata" symbol, which the debugger removes
};

struct KernelImageContents
{
    bool bElf64 = true;
    std::uint16_t machine = 0; // e_machine
    std::string debugIL;       // the program's IL text, byte for byte
    std::vector<PackedKernel> kernels;
    std::string text = std::string(16, '\0'); // stands for the compiled code
    std::string llvmir = "stand-in";          // stands for the intermediate form
};

struct PackResult
{
    std::vector<char> image; // empty on failure
    std::string error;
    bool ok() const { return error.empty(); }
};

PackResult PackKernelImage(const KernelImageContents& contents);

} // namespace StandIn::Machine
