#pragma once

// A program image of three kernels as the runtime lays one out, assembled by the system's assembler from the
// texts below: the program's IL with the entry placeholder in ".debugil", each kernel's IL in ".nebil", its
// metadata, header and function metadata in ".rodata", and code and intermediate form in ".text" and
// ".llvmir".

#include "ElfToolFixtures.h"

#include <cstdio>
#include <string>
#include <vector>

namespace KernelImageFixture
{

struct Kernel
{
    const char* name;
    unsigned uniqueId;
    const char* il;
};

inline constexpr Kernel KERNELS[] = {
    {"alpha", 12, "func 12\nmov r0, r1\nret_dyn\nendfunc\n"},
    {"beta", 123, "func 123\niadd r0, r0, r1\nret_dyn\nendfunc\n"},
    {"gamma", 3, "func 3\nret_dyn\nendfunc\n"},
};

// A call of function 123 stands before the placeholder, where unpatching kernel 12 must not touch it.
inline const std::string DEBUG_IL = "il_cs_2_0\n"
                                    "dcl_cb cb0[2]\n"
                                    "call 123\n"
                                    ";$$$$$$$$$$\n"
                                    "end\n"
                                    "func 12\nmov r0, r1\nret_dyn\nendfunc\n"
                                    "func 123\niadd r0, r0, r1\nret_dyn\nendfunc\n"
                                    "func 3\nret_dyn\nendfunc\n";

inline std::string Metadata(const std::string& kernel, unsigned uniqueId)
{
    const std::string function = "__OpenCL_" + kernel + "_kernel";
    return ";ARGSTART:" + function +
           "\n;version:3:1:104\n;device:varnholm\n;uniqueid:" + std::to_string(uniqueId) +
           "\n;memory:uavprivate:0\n;value:n:i32:1:1:0\n;function:1:" + std::to_string(uniqueId) +
           "\n;uavid:11\n;ARGEND:" + function + "\n";
}

// The 8 header bytes of a kernel: its unique id twice, little-endian.
inline std::string Header(unsigned uniqueId)
{
    std::string bytes;
    for (int copy = 0; copy < 2; ++copy)
    {
        for (int i = 0; i < 4; ++i)
        {
            bytes += static_cast<char>((uniqueId >> (8 * i)) & 0xff);
        }
    }
    return bytes;
}

inline std::string Ascii(const std::string& text)
{
    std::string out = "    .ascii \"";
    for (char c : text)
    {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\%03o", static_cast<unsigned char>(c));
        out += escaped;
    }
    return out + "\"\n";
}

inline std::string Symbol(const std::string& name, const std::string& bytes)
{
    return "    .globl " + name + "\n    .type " + name + ",@object\n" + name + ":\n" + Ascii(bytes) +
           "    .size " + name + ", .-" + name + "\n";
}

inline std::string AssemblySource()
{
    std::string s = "    .section .debugil,\"\",@progbits\n" + Ascii(DEBUG_IL);
    s += "    .section .nebil,\"\",@progbits\n";
    for (const Kernel& k : KERNELS)
    {
        s += Symbol(std::string("__OpenCL_") + k.name + "_nebil", k.il);
    }
    s += "    .section .rodata,\"a\",@progbits\n";
    for (const Kernel& k : KERNELS)
    {
        // The runtime ends each metadata text with a NUL.
        s += Symbol(std::string("__OpenCL_") + k.name + "_metadata", Metadata(k.name, k.uniqueId) + '\0');
        s += Symbol(std::string("__OpenCL_") + k.name + "_fmetadata", ";fmetadata\n");
        s += Symbol(std::string("__OpenCL_") + k.name + "_header", Header(k.uniqueId));
    }
    s += "    .section .llvmir,\"\",@progbits\n" + Ascii("BC\xc0\xde intermediate");
    s += "    .text\n";
    for (const Kernel& k : KERNELS)
    {
        s += Symbol(std::string("__OpenCL_") + k.name + "_kernel", "\xc3");
    }
    return s;
}

// The image in the 64-bit or the 32-bit class; empty when the assembler failed.
inline const std::vector<char>& Image(bool is64)
{
    static const std::vector<char> images[2] = {
        ElfToolFixtures::Build("kernels32.o", ".s", AssemblySource(), "as --32 {in} -o {out}"),
        ElfToolFixtures::Build("kernels64.o", ".s", AssemblySource(), "as --64 {in} -o {out}"),
    };
    return images[is64 ? 1 : 0];
}

// The three kernels with code that calls a function of another object, and a table in ".rodata" that
// names that code: 32-bit, whose relocation records (SHT_REL) the image reads.
inline const std::vector<char>& RelocatedImage()
{
    static const std::vector<char> image = ElfToolFixtures::Build(
        "relocated32.o", ".s",
        AssemblySource() + "    .globl caller\ncaller:\n    call external_function\n" +
            "    .section .rodata\n    .globl code_table\ncode_table:\n    .long caller\n",
        "as --32 {in} -o {out}");
    return image;
}

inline std::string Text(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace KernelImageFixture
