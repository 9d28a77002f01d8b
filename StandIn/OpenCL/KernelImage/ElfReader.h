#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace StandIn::KernelImage
{

// A read-only view of an ELF image (32- or 64-bit, little-endian) as kernel images use it: sections by
// name and the symbols of the symbol table. Every offset is checked against the bytes, so an image from
// outside can only fail to parse, never make the reader step outside it. The view does not copy: the
// bytes must outlive it.
class ElfReader
{
public:
    struct Section
    {
        std::string name;
        std::uint32_t type = 0;
        std::span<const std::uint8_t> data;
    };

    struct Symbol
    {
        std::string name;
        std::uint32_t section = 0; // index into Sections()
        std::uint64_t value = 0;
        std::uint64_t size = 0;
        std::uint8_t info = 0;
        std::uint8_t other = 0;
    };

    // Null with a reason in `strError` when the bytes are no image that this reader understands.
    static std::optional<ElfReader> Parse(std::span<const std::uint8_t> bytes, std::string& strError);

    bool Is64Bit() const { return m_b64; }
    std::uint16_t Machine() const { return m_nMachine; }
    const std::vector<Section>& Sections() const { return m_Sections; }
    const std::vector<Symbol>& Symbols() const { return m_Symbols; }

    const Section* FindSection(const std::string& strName) const;
    // The bytes of a symbol, when it names a range inside its section.
    std::optional<std::span<const std::uint8_t>> SymbolBytes(const Symbol& symbol) const;
    const Symbol* FindSymbol(const std::string& strName) const;

private:
    bool m_b64 = false;
    std::uint16_t m_nMachine = 0;
    std::vector<Section> m_Sections;
    std::vector<Symbol> m_Symbols;
};

} // namespace StandIn::KernelImage
