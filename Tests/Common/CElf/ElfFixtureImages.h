#pragma once

// Small ELF images made by the system's compiler, assembler and linker, built once per test process.

#include "ElfToolFixtures.h"

#include <map>
#include <string>
#include <vector>

namespace ElfFixtureImages
{

struct Fixture
{
    const char* name;
    bool is64;
    const char* extension;
    const char* source;
    const char* command;
};

inline constexpr const char* C_SOURCE = R"(#include <stdio.h>
int counter = 7;
int table[100];
const char message[] = "kernel";
static int helper(int x) { return x * counter; }
int entry(int x) { return helper(x) + table[x] + message[0]; }
void say(void) { puts(message); }
)";

// The same without references between its parts, and without unwind tables: code that the 64-bit class
// compiles with no relocation records, which are of a type the image refuses there.
inline constexpr const char* C_SOURCE_WITHOUT_RELOCATIONS = R"(int counter = 7;
int table[100];
const char message[] = "kernel";
static int helper(int x) { return x * 3 + 1; }
int entry(int x) { return helper(x) + x; }
int twice(int x) { return helper(helper(x)); }
)";

// An absolute symbol, a note and a processor-specific section, which must pass through unchanged.
inline constexpr const char* ASM_SOURCE = R"(    .globl abs_sym
    .set abs_sym, 0x1234
    .section .note.test,"a",@note
    .long 4, 4, 1
    .ascii "abc\0"
    .long 0
    .section .proc,"a",@0x70000001
    .byte 1,2,3
    .data
    .globl value
value: .long 42
)";

// Images the reader accepts: a 32-bit object with relocation records (SHT_REL), objects without any, and an
// executable whose program headers cover its data.
inline constexpr Fixture FIXTURES[] = {
    {"object64.o", true, ".c", C_SOURCE_WITHOUT_RELOCATIONS,
     "gcc -O1 -fno-common -fno-asynchronous-unwind-tables -c {in} -o {out}"},
    {"object32.o", false, ".c", C_SOURCE, "gcc -m32 -fno-pic -O1 -fno-common -c {in} -o {out}"},
    {"static64", true, ".c", C_SOURCE_WITHOUT_RELOCATIONS,
     "gcc -static -nostdlib -no-pie -O1 -fno-common -fno-asynchronous-unwind-tables -Wl,-e,entry {in} -o "
     "{out}"},
    {"notes32.o", false, ".s", ASM_SOURCE, "as --32 {in} -o {out}"},
    {"notes64.o", true, ".s", ASM_SOURCE, "as --64 {in} -o {out}"},
};

// Images with sections whose contents name sections or symbols by number in ways a fresh layout would break
// (relocations with addends, dynamic sections, symbol hash tables): the reader refuses them.
inline constexpr Fixture REFUSED_FIXTURES[] = {
    {"relocations64.o", true, ".c", C_SOURCE, "gcc -O1 -fno-common -c {in} -o {out}"},
    {"shared64.so", true, ".c", C_SOURCE, "gcc -shared -fPIC -O1 {in} -o {out}"},
    {"shared32.so", false, ".c", C_SOURCE, "gcc -m32 -shared -fPIC -O1 {in} -o {out}"},
};

// The bytes of a fixture, empty when the tools could not build it.
inline const std::vector<char>& Image(const Fixture& fixture)
{
    static std::map<std::string, std::vector<char>> built;
    auto found = built.find(fixture.name);
    if (found == built.end())
    {
        found = built
                    .emplace(fixture.name, ElfToolFixtures::Build(fixture.name, fixture.extension,
                                                                  fixture.source, fixture.command))
                    .first;
    }
    return found->second;
}

inline const Fixture& Named(const std::string& name)
{
    for (const Fixture& fixture : FIXTURES)
    {
        if (name == fixture.name)
        {
            return fixture;
        }
    }
    for (const Fixture& fixture : REFUSED_FIXTURES)
    {
        if (name == fixture.name)
        {
            return fixture;
        }
    }
    return FIXTURES[0];
}

} // namespace ElfFixtureImages
