#include "ElfWriter.h"

namespace StandIn::KernelImage
{
namespace
{

constexpr std::uint32_t g_StringTable = 3;
constexpr std::uint32_t g_SymbolTable = 2;

class Output
{
public:
    void Put(std::uint64_t value, unsigned nBytes)
    {
        for (unsigned i = 0; i < nBytes; ++i)
        {
            m_Bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    void Zeros(size_t nBytes) { m_Bytes.insert(m_Bytes.end(), nBytes, 0); }
    void Append(const std::vector<std::uint8_t>& bytes)
    {
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
    }
    void Align(size_t nAlignment)
    {
        while (m_Bytes.size() % nAlignment != 0)
        {
            m_Bytes.push_back(0);
        }
    }
    size_t Size() const { return m_Bytes.size(); }
    std::vector<std::uint8_t>& Bytes() { return m_Bytes; }

private:
    std::vector<std::uint8_t> m_Bytes;
};

std::uint32_t AddString(std::vector<std::uint8_t>& table, const std::string& strText)
{
    std::uint32_t offset = static_cast<std::uint32_t>(table.size());
    table.insert(table.end(), strText.begin(), strText.end());
    table.push_back(0);
    return offset;
}

} // namespace

std::vector<std::uint8_t> WriteElf(bool b64, std::uint16_t nMachine, const std::vector<ElfSection>& sections,
                                   const std::vector<ElfSymbol>& symbols)
{
    const unsigned word = b64 ? 8 : 4;
    // Section indices: 0 null, 1..n the given ones, then .symtab, .strtab, .shstrtab.
    std::vector<ElfSection> all(1);
    all.insert(all.end(), sections.begin(), sections.end());
    std::vector<std::uint8_t> strings(1, 0);
    Output symbolBytes;
    symbolBytes.Zeros(b64 ? 24 : 16);
    for (const ElfSymbol& symbol : symbols)
    {
        std::uint32_t name = AddString(strings, symbol.name);
        std::uint16_t section = static_cast<std::uint16_t>(symbol.section + 1);
        if (b64)
        {
            symbolBytes.Put(name, 4);
            symbolBytes.Put(symbol.info, 1);
            symbolBytes.Put(0, 1);
            symbolBytes.Put(section, 2);
            symbolBytes.Put(symbol.value, 8);
            symbolBytes.Put(symbol.size, 8);
        }
        else
        {
            symbolBytes.Put(name, 4);
            symbolBytes.Put(symbol.value, 4);
            symbolBytes.Put(symbol.size, 4);
            symbolBytes.Put(symbol.info, 1);
            symbolBytes.Put(0, 1);
            symbolBytes.Put(section, 2);
        }
    }
    const std::uint32_t nSymtab = static_cast<std::uint32_t>(all.size());
    all.push_back({".symtab", g_SymbolTable, symbolBytes.Bytes()});
    all.push_back({".strtab", g_StringTable, strings});
    std::vector<std::uint8_t> names(1, 0);
    std::vector<std::uint32_t> nameOffsets(all.size() + 1, 0);
    for (size_t i = 1; i < all.size(); ++i)
    {
        nameOffsets[i] = AddString(names, all[i].name);
    }
    nameOffsets[all.size()] = AddString(names, ".shstrtab");
    all.push_back({".shstrtab", g_StringTable, names});

    const size_t nHeader = b64 ? 64 : 52;
    const size_t nSectionHeader = b64 ? 64 : 40;
    Output out;
    out.Zeros(nHeader);
    std::vector<size_t> offsets(all.size(), 0);
    for (size_t i = 1; i < all.size(); ++i)
    {
        out.Align(8);
        offsets[i] = out.Size();
        out.Append(all[i].data);
    }
    out.Align(8);
    size_t nTable = out.Size();
    for (size_t i = 0; i < all.size(); ++i)
    {
        bool bSymtab = i == nSymtab;
        std::uint64_t fields[] = {i == 0 ? 0 : nameOffsets[i], i == 0 ? 0 : all[i].type};
        out.Put(fields[0], 4);
        out.Put(fields[1], 4);
        out.Put(0, word); // flags
        out.Put(0, word); // address
        out.Put(offsets[i], word);
        out.Put(i == 0 ? 0 : all[i].data.size(), word);
        out.Put(bSymtab ? nSymtab + 1 : 0, 4); // link: .strtab follows .symtab
        out.Put(bSymtab ? 1 : 0, 4);           // info: first global symbol
        out.Put(i == 0 ? 0 : 1, word);         // alignment
        out.Put(bSymtab ? (b64 ? 24 : 16) : 0, word);
    }
    std::vector<std::uint8_t>& bytes = out.Bytes();
    Output header;
    const std::uint8_t ident[16] = {0x7F, 'E', 'L', 'F', static_cast<std::uint8_t>(b64 ? 2 : 1), 1, 1};
    for (std::uint8_t b : ident)
    {
        header.Put(b, 1);
    }
    header.Put(1, 2); // relocatable
    header.Put(nMachine, 2);
    header.Put(1, 4);
    header.Put(0, word); // entry
    header.Put(0, word); // program headers
    header.Put(nTable, word);
    header.Put(0, 4);
    header.Put(nHeader, 2);
    header.Put(0, 2);
    header.Put(0, 2);
    header.Put(nSectionHeader, 2);
    header.Put(all.size(), 2);
    header.Put(all.size() - 1, 2);
    std::copy(header.Bytes().begin(), header.Bytes().end(), bytes.begin());
    return bytes;
}

} // namespace StandIn::KernelImage
