#include "ElfReader.h"

#include <cstring>

namespace StandIn::KernelImage
{
namespace
{

constexpr std::uint8_t g_Magic[4] = {0x7F, 'E', 'L', 'F'};
constexpr std::uint8_t g_Class32 = 1;
constexpr std::uint8_t g_Class64 = 2;
constexpr std::uint8_t g_LittleEndian = 1;
constexpr std::uint32_t g_SymbolTableType = 2;

// Bounds-checked little-endian reads; a read outside the bytes fails the whole parse.
class ByteView
{
public:
    explicit ByteView(std::span<const std::uint8_t> bytes) : m_Bytes(bytes) {}

    bool Has(std::uint64_t nOffset, std::uint64_t nSize) const
    {
        return nOffset <= m_Bytes.size() && nSize <= m_Bytes.size() - nOffset;
    }

    std::uint64_t Read(std::uint64_t nOffset, unsigned nBytes, bool& bOk) const
    {
        if (!Has(nOffset, nBytes))
        {
            bOk = false;
            return 0;
        }
        std::uint64_t value = 0;
        for (unsigned i = 0; i < nBytes; ++i)
        {
            value |= static_cast<std::uint64_t>(m_Bytes[nOffset + i]) << (8 * i);
        }
        return value;
    }

    std::span<const std::uint8_t> Slice(std::uint64_t nOffset, std::uint64_t nSize, bool& bOk) const
    {
        if (!Has(nOffset, nSize))
        {
            bOk = false;
            return {};
        }
        return m_Bytes.subspan(nOffset, nSize);
    }

private:
    std::span<const std::uint8_t> m_Bytes;
};

// Field offsets and widths of the two ELF classes.
struct Layout
{
    unsigned word;              // address and offset width
    std::uint64_t sectionTable; // e_shoff
    std::uint64_t sectionSize;  // e_shentsize
    std::uint64_t sectionCount; // e_shnum
    std::uint64_t namesIndex;   // e_shstrndx
    // within a section header
    std::uint64_t shType, shOffset, shSize, shLink, shEntrySize;
    // within a symbol
    std::uint64_t stValue, stSize, stInfo, stOther, stSection;
};

constexpr Layout g_Layout32 = {4,    0x20, 0x2E, 0x30, 0x32, 0x04, 0x10, 0x14,
                               0x18, 0x24, 0x04, 0x08, 0x0C, 0x0D, 0x0E};
constexpr Layout g_Layout64 = {8,    0x28, 0x3A, 0x3C, 0x3E, 0x04, 0x18, 0x20,
                               0x28, 0x38, 0x08, 0x10, 0x04, 0x05, 0x06};

std::string TextAt(std::span<const std::uint8_t> table, std::uint64_t nOffset)
{
    if (nOffset >= table.size())
    {
        return {};
    }
    const auto* pStart = table.data() + nOffset;
    const void* pEnd = std::memchr(pStart, 0, table.size() - nOffset);
    size_t nLength = pEnd ? static_cast<const std::uint8_t*>(pEnd) - pStart : table.size() - nOffset;
    return std::string(reinterpret_cast<const char*>(pStart), nLength);
}

} // namespace

std::optional<ElfReader> ElfReader::Parse(std::span<const std::uint8_t> bytes, std::string& strError)
{
    ByteView view(bytes);
    bool bOk = true;
    if (!view.Has(0, 16) || std::memcmp(bytes.data(), g_Magic, 4) != 0)
    {
        strError = "not an ELF image";
        return std::nullopt;
    }
    if ((bytes[4] != g_Class32 && bytes[4] != g_Class64) || bytes[5] != g_LittleEndian)
    {
        strError = "an ELF image of an unsupported class or byte order";
        return std::nullopt;
    }
    ElfReader reader;
    reader.m_b64 = bytes[4] == g_Class64;
    const Layout& layout = reader.m_b64 ? g_Layout64 : g_Layout32;
    reader.m_nMachine = static_cast<std::uint16_t>(view.Read(0x12, 2, bOk));
    std::uint64_t nTable = view.Read(layout.sectionTable, layout.word, bOk);
    std::uint64_t nEntry = view.Read(layout.sectionSize, 2, bOk);
    std::uint64_t nCount = view.Read(layout.sectionCount, 2, bOk);
    std::uint64_t nNames = view.Read(layout.namesIndex, 2, bOk);
    if (!bOk || nEntry < layout.shEntrySize + layout.word || !view.Has(nTable, nEntry * nCount) ||
        nNames >= nCount)
    {
        strError = "the ELF section table lies outside the image";
        return std::nullopt;
    }
    struct Raw
    {
        std::uint32_t name, type, link;
        std::span<const std::uint8_t> data;
        std::uint64_t entrySize;
    };
    std::vector<Raw> raw;
    for (std::uint64_t i = 0; i < nCount; ++i)
    {
        std::uint64_t at = nTable + i * nEntry;
        Raw section;
        section.name = static_cast<std::uint32_t>(view.Read(at, 4, bOk));
        section.type = static_cast<std::uint32_t>(view.Read(at + layout.shType, 4, bOk));
        std::uint64_t nOffset = view.Read(at + layout.shOffset, layout.word, bOk);
        std::uint64_t nSize = view.Read(at + layout.shSize, layout.word, bOk);
        section.link = static_cast<std::uint32_t>(view.Read(at + layout.shLink, 4, bOk));
        section.entrySize = view.Read(at + layout.shEntrySize, layout.word, bOk);
        // Section 0 and sections without file bytes (SHT_NOBITS) hold no data.
        section.data =
            (i == 0 || section.type == 8) ? std::span<const std::uint8_t>() : view.Slice(nOffset, nSize, bOk);
        if (!bOk)
        {
            strError = "ELF section " + std::to_string(i) + " lies outside the image";
            return std::nullopt;
        }
        raw.push_back(section);
    }
    std::span<const std::uint8_t> names = raw[nNames].data;
    for (const Raw& section : raw)
    {
        reader.m_Sections.push_back({TextAt(names, section.name), section.type, section.data});
    }
    for (const Raw& section : raw)
    {
        if (section.type != g_SymbolTableType || section.link >= raw.size())
        {
            continue;
        }
        std::span<const std::uint8_t> strings = raw[section.link].data;
        std::uint64_t nSymbolSize = reader.m_b64 ? 24 : 16;
        ByteView symbols(section.data);
        for (std::uint64_t at = nSymbolSize; at + nSymbolSize <= section.data.size(); at += nSymbolSize)
        {
            Symbol symbol;
            symbol.name = TextAt(strings, symbols.Read(at, 4, bOk));
            symbol.value = symbols.Read(at + layout.stValue, layout.word, bOk);
            symbol.size = symbols.Read(at + layout.stSize, layout.word, bOk);
            symbol.info = static_cast<std::uint8_t>(symbols.Read(at + layout.stInfo, 1, bOk));
            symbol.other = static_cast<std::uint8_t>(symbols.Read(at + layout.stOther, 1, bOk));
            symbol.section = static_cast<std::uint32_t>(symbols.Read(at + layout.stSection, 2, bOk));
            reader.m_Symbols.push_back(symbol);
        }
        break;
    }
    return reader;
}

const ElfReader::Section* ElfReader::FindSection(const std::string& strName) const
{
    for (const Section& section : m_Sections)
    {
        if (section.name == strName)
        {
            return &section;
        }
    }
    return nullptr;
}

const ElfReader::Symbol* ElfReader::FindSymbol(const std::string& strName) const
{
    for (const Symbol& symbol : m_Symbols)
    {
        if (symbol.name == strName)
        {
            return &symbol;
        }
    }
    return nullptr;
}

std::optional<std::span<const std::uint8_t>> ElfReader::SymbolBytes(const Symbol& symbol) const
{
    if (symbol.section == 0 || symbol.section >= m_Sections.size())
    {
        return std::nullopt;
    }
    std::span<const std::uint8_t> data = m_Sections[symbol.section].data;
    if (symbol.value > data.size() || symbol.size > data.size() - symbol.value)
    {
        return std::nullopt;
    }
    return data.subspan(symbol.value, symbol.size);
}

} // namespace StandIn::KernelImage
