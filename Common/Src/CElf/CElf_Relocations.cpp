// Relocation records name symbols by their index in the symbol table. When symbols are removed or a local is
// put before the globals, the records are renumbered to follow their symbols.

#include "CElf/CElf.h"

#include "CElf/CElfRecords.h"

#include <utility>

namespace
{

// A relocation record: r_offset and r_info, and for SHT_RELA an addend, each address-sized. The symbol index
// is the top half of r_info in the 64-bit class and its top 24 bits in the 32-bit class.
struct RelocationLayout
{
    unsigned recordSize;
    unsigned infoAt;
    unsigned infoWidth;
    unsigned symbolShift;
};

RelocationLayout LayoutOf(Elf64_Word type, bool bIsElf64)
{
    const unsigned wide = CElfRecords::AddressWidth(bIsElf64);
    return {type == SHT_RELA ? 3 * wide : 2 * wide, wide, wide, bIsElf64 ? 32u : 8u};
}

// The section's records with every symbol index mapped; false when a record names a symbol that is gone (or
// an index that the table never had), or a new index does not fit.
bool Renumbered(const CElfSection& section, const std::vector<std::size_t>& newIndexOf, bool bIsElf64,
                std::vector<char>& data)
{
    const RelocationLayout layout = LayoutOf(section.GetType(), bIsElf64);
    data = section.GetData();
    const CElfRecords::ByteView view(section.GetData());
    const std::uint64_t typeMask = (std::uint64_t{1} << layout.symbolShift) - 1;
    const std::uint64_t maxIndex =
        (layout.infoWidth * 8 == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << 32) - 1) >> layout.symbolShift;
    for (std::size_t at = 0; at + layout.recordSize <= data.size(); at += layout.recordSize)
    {
        std::uint64_t info = 0;
        view.ReadLE(at + layout.infoAt, layout.infoWidth, info);
        const std::uint64_t oldIndex = info >> layout.symbolShift;
        // Index 0 names no symbol and stays.
        if (oldIndex == 0)
        {
            continue;
        }
        if (oldIndex >= newIndexOf.size() || newIndexOf[oldIndex] == CElfSymbolTable::NO_INDEX ||
            newIndexOf[oldIndex] > maxIndex)
        {
            return false;
        }
        CElfRecords::FieldWriter writer(data, at + layout.infoAt);
        writer.Field((static_cast<std::uint64_t>(newIndexOf[oldIndex]) << layout.symbolShift) |
                         (info & typeMask),
                     layout.infoWidth);
    }
    return true;
}

// The file indexes of the symbols that the section's records name (index 0, no symbol, excepted).
void AddNamedSymbols(const CElfSection& section, bool bIsElf64, std::vector<bool>& named)
{
    const RelocationLayout layout = LayoutOf(section.GetType(), bIsElf64);
    const CElfRecords::ByteView view(section.GetData());
    for (std::uint64_t at = 0; at + layout.recordSize <= view.Size(); at += layout.recordSize)
    {
        std::uint64_t info = 0;
        view.ReadLE(at + layout.infoAt, layout.infoWidth, info);
        const std::uint64_t index = info >> layout.symbolShift;
        if (index != 0 && index < named.size())
        {
            named[index] = true;
        }
    }
}

} // namespace

void CElf::UndefineSymbolsThatRelocationsName(const CElfSection* pSection)
{
    if (m_SymbolTable == nullptr)
    {
        return;
    }
    std::vector<bool> named(m_SymbolTable->GetNumFileSymbols(), false);
    for (const CElfSection* pOther : m_Sections)
    {
        if (pOther != pSection && CElfRecords::IsRelocationType(pOther->GetType()) &&
            pOther->GetLinkSection() == m_SymbolTable)
        {
            AddNamedSymbols(*pOther, m_IsElf64, named);
        }
    }
    // Removing such a symbol would leave records that name nothing, and no later store could write them. As
    // an undefined symbol it still says what the records refer to, as in an object that another one
    // completes.
    for (auto it = m_SymbolTable->SymbolsBegin(); it != m_SymbolTable->SymbolsEnd(); ++it)
    {
        if (it->symSection == pSection && it->symFileIndex < named.size() && named[it->symFileIndex])
        {
            it->symSection = m_Sections.front();
            it->symEntry.st_value = 0;
            it->symEntry.st_size = 0;
        }
    }
}

bool CElf::RenumberRelocations()
{
    if (m_SymbolTable == nullptr)
    {
        return true;
    }
    std::vector<std::size_t> newIndexOf(m_SymbolTable->GetNumFileSymbols(), CElfSymbolTable::NO_INDEX);
    std::size_t position = 0;
    for (auto it = m_SymbolTable->SymbolsBegin(); it != m_SymbolTable->SymbolsEnd(); ++it, ++position)
    {
        if (it->symFileIndex < newIndexOf.size())
        {
            newIndexOf[it->symFileIndex] = position;
        }
    }
    // Every section is renumbered before any changes, so that a refusal leaves the image as it was.
    std::vector<std::pair<CElfSection*, std::vector<char>>> renumbered;
    for (CElfSection* pSection : m_Sections)
    {
        if (!CElfRecords::IsRelocationType(pSection->GetType()) ||
            pSection->GetLinkSection() != m_SymbolTable)
        {
            continue;
        }
        std::vector<char> data;
        if (!Renumbered(*pSection, newIndexOf, m_IsElf64, data))
        {
            return false;
        }
        renumbered.emplace_back(pSection, std::move(data));
    }
    for (auto& [pSection, data] : renumbered)
    {
        pSection->SetData(data);
    }
    m_SymbolTable->NumberAsWritten();
    return true;
}
