#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace StandIn::KernelImage
{

// Writes a relocatable ELF image (32- or 64-bit, little-endian) from named sections and symbols that lie
// in them. The section header string table, the symbol table and its string table are added.
struct ElfSection
{
    std::string name;
    std::uint32_t type = 1; // SHT_PROGBITS
    std::vector<std::uint8_t> data;
};

struct ElfSymbol
{
    std::string name;
    std::uint32_t section = 0; // index into the sections given, from 0
    std::uint64_t value = 0;
    std::uint64_t size = 0;
    std::uint8_t info = 0x11; // global object
};

std::vector<std::uint8_t> WriteElf(bool b64, std::uint16_t nMachine, const std::vector<ElfSection>& sections,
                                   const std::vector<ElfSymbol>& symbols);

} // namespace StandIn::KernelImage
