/*
 * Keeps symbols as decoded entries, apart from the section's raw bytes. Load decodes those bytes,
 * turning name offsets into text through the linked string table and section numbers into
 * pointers, so the link reference and the image's section list must be in place before it runs.
 * Adding and removing then work on the entries, and CopySymbolRecordToData encodes them back one
 * at a time. sh_info serves as the count of leading local symbols, which additions and removals
 * keep in step.
 */
#include "CElf/CElfSymbolTable.h"

#include "CElf/CElf.h"
#include "CElf/CElfRecords.h"

#include <algorithm>

CElfSymbolTable::~CElfSymbolTable() = default;

bool CElfSymbolTable::Load(const CElf* pElf)
{
    const auto* pNames = dynamic_cast<const CElfStringTable*>(GetLinkSection());
    if (pElf == nullptr || pNames == nullptr)
    {
        return false;
    }
    m_Table.clear();
    const bool bIsElf64 = pElf->m_IsElf64;
    const std::size_t recordSize = CElfRecords::SymbolSize(bIsElf64);
    // The count follows the bytes actually held, so a table cut short by the file's end cannot be over-read.
    const std::size_t count = m_Data.size() / recordSize;
    for (std::size_t i = 0; i < count; ++i)
    {
        if (!LoadEntry(pElf, *pNames, i * recordSize, bIsElf64))
        {
            m_Table.clear();
            return false;
        }
        // Remembers the index by which relocation records on file name this symbol, since later
        // edits move entries.
        m_Table.back().symFileIndex = i;
    }
    m_nFileSymbols = count;
    return true;
}

// Makes the present order the new file numbering. Calling it before relocation records follow that
// order would lose the old indexes they still use.
void CElfSymbolTable::NumberAsWritten()
{
    for (std::size_t i = 0; i < m_Table.size(); ++i)
    {
        m_Table[i].symFileIndex = i;
    }
    m_nFileSymbols = m_Table.size();
}

bool CElfSymbolTable::LoadEntry(const CElf* pElf, const CElfStringTable& names, std::size_t recordOffset,
                                bool bIsElf64)
{
    TableEntry entry;
    CElfRecords::FieldReader reader(CElfRecords::ByteView(m_Data), recordOffset);
    CElfRecords::VisitSymbol(reader, entry.symEntry, bIsElf64);
    if (!reader.Ok() || !names.GetString(entry.symEntry.st_name, entry.symName))
    {
        return false;
    }
    const Elf64_Half index = entry.symEntry.st_shndx;
    // Numbers from SHN_LORESERVE up are special values, not positions in the section list, so they
    // are never looked up and stay in st_shndx.
    if (index >= SHN_LORESERVE)
    {
        // No extended-index section is ever accepted, so the escape to one cannot be honoured.
        if (index == SHN_XINDEX)
        {
            return false;
        }
    }
    else
    {
        if (index >= pElf->m_Sections.size())
        {
            return false;
        }
        // Number 0 is looked up like the others, so an undefined symbol refers to the null
        // section's entry.
        entry.symSection = pElf->m_Sections[index];
    }
    m_Table.push_back(std::move(entry));
    return true;
}

bool CElfSymbolTable::AddSymbol(const std::string& name, unsigned char binding, unsigned char type,
                                unsigned char other, CElfSection* pSection, Elf64_Addr value,
                                Elf64_Xword size)
{
    TableEntry entry;
    entry.symName = name;
    entry.symEntry.st_info = ElfSymbolInfo(binding, type);
    entry.symEntry.st_other = other;
    entry.symEntry.st_value = value;
    entry.symEntry.st_size = size;
    entry.symSection = pSection;
    if (binding != STB_LOCAL)
    {
        m_Table.push_back(std::move(entry));
        return true;
    }
    // ELF puts local symbols before all others, and sh_info is the index of the first non-local
    // one. The minimum keeps the insertion point inside the table: sh_info 9 with 4 entries
    // inserts at 4 and becomes 5.
    const std::size_t localCount = std::min<std::size_t>(m_Header.sh_info, m_Table.size());
    m_Table.insert(m_Table.begin() + static_cast<std::ptrdiff_t>(localCount), std::move(entry));
    m_Header.sh_info = static_cast<Elf64_Word>(localCount + 1);
    return true;
}

// Names need not be unique; the first match in table order wins, and the end iterator means none.
CElfSymbolTable::SymbolIterator CElfSymbolTable::GetSymbol(const std::string& name)
{
    return std::find_if(m_Table.begin(), m_Table.end(),
                        [&](const TableEntry& e) { return e.symName == name; });
}

CElfSymbolTable::const_SymbolIterator CElfSymbolTable::GetSymbol(const std::string& name) const
{
    return std::find_if(m_Table.begin(), m_Table.end(),
                        [&](const TableEntry& e) { return e.symName == name; });
}

bool CElfSymbolTable::GetInfo(const_SymbolIterator it, std::string* pName, unsigned char* pBinding,
                              unsigned char* pType, unsigned char* pOther, CElfSection** ppSection,
                              Elf64_Addr* pValue, Elf64_Xword* pSize) const
{
    if (!pName || !pBinding || !pType || !pOther || !ppSection || !pValue || !pSize || it == m_Table.end())
    {
        return false;
    }
    *pName = it->symName;
    *pBinding = ElfSymbolBinding(it->symEntry.st_info);
    *pType = ElfSymbolType(it->symEntry.st_info);
    *pOther = it->symEntry.st_other;
    *ppSection = it->symSection;
    *pValue = it->symEntry.st_value;
    *pSize = it->symEntry.st_size;
    return true;
}

bool CElfSymbolTable::SetInfo(SymbolIterator it, const std::string& name, unsigned char binding,
                              unsigned char type, unsigned char other, CElfSection* pSection,
                              Elf64_Addr value, Elf64_Xword size)
{
    if (it == m_Table.end())
    {
        return false;
    }
    it->symName = name;
    it->symEntry.st_info = ElfSymbolInfo(binding, type);
    it->symEntry.st_other = other;
    it->symSection = pSection;
    it->symEntry.st_value = value;
    it->symEntry.st_size = size;
    return true;
}

// Returns the entry after the removed one, so a loop can continue from there. Iterators at or
// behind the removed place become invalid.
CElfSymbolTable::SymbolIterator CElfSymbolTable::RemoveSymbol(SymbolIterator it)
{
    if (it == m_Table.end())
    {
        return it;
    }
    // Only an entry in the local part shrinks the count: with sh_info 3, removing index 2 makes it
    // 2, removing index 3 leaves it.
    if (static_cast<std::size_t>(it - m_Table.begin()) < m_Header.sh_info)
    {
        --m_Header.sh_info;
    }
    return m_Table.erase(it);
}

bool CElfSymbolTable::RemoveSymbol(const std::string& name)
{
    const SymbolIterator it = GetSymbol(name);
    if (it == m_Table.end())
    {
        return false;
    }
    RemoveSymbol(it);
    return true;
}

void CElfSymbolTable::RemoveSymbolsInSection(const CElfSection* pSection)
{
    // Symbols with a reserved section number have no section; they never belong to a removed one.
    if (pSection != nullptr)
    {
        RemoveSymbolsWhere([pSection](const TableEntry& entry) { return entry.symSection == pSection; });
    }
}

// Filters in one pass and keeps the order of the remaining entries, so locals stay in front.
void CElfSymbolTable::RemoveSymbolsWhere(const std::function<bool(const TableEntry&)>& remove)
{
    std::vector<TableEntry> kept;
    kept.reserve(m_Table.size());
    std::size_t localsRemoved = 0;
    for (std::size_t i = 0; i < m_Table.size(); ++i)
    {
        if (!remove(m_Table[i]))
        {
            kept.push_back(std::move(m_Table[i]));
            continue;
        }
        // Positions refer to the old table, so sh_info must not change until the pass ends. With
        // sh_info 3 and indexes 1, 2 and 4 removed, two were locals and sh_info ends at 1.
        localsRemoved += i < m_Header.sh_info ? 1 : 0;
    }
    m_Table.swap(kept);
    m_Header.sh_info -= static_cast<Elf64_Word>(localsRemoved);
}

bool CElfSymbolTable::CopySymbolRecordToData(const_SymbolIterator it, bool bIsElf64)
{
    // Encoded into a scratch record, so a value too wide for the 32-bit class, such as
    // 0x100000000, fails without leaving half a record in the data. st_name and st_shndx are
    // written as they stand and must be set beforehand.
    std::vector<char> record(CElfRecords::SymbolSize(bIsElf64));
    CElfRecords::FieldWriter writer(record, 0);
    CElfRecords::VisitSymbol(writer, it->symEntry, bIsElf64);
    if (!writer.Ok())
    {
        return false;
    }
    return AppendData(record);
}
