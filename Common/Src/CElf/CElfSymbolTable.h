#pragma once

// The image's symbol table, decoded into a list of entries that can be looked up, changed, added and removed.
// Between writes the list is the truth; the encoded records, names offsets and section numbers are rebuilt
// from it each time the image is written.

#include "CElf/CElfSection.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CElf;

class CElfSymbolTable : public CElfSection
{
public:
    static constexpr std::size_t NO_INDEX = static_cast<std::size_t>(-1);

    struct TableEntry
    {
        // st_name and st_shndx are rewritten from symName and symSection by every write, except that an entry
        // without a section keeps a reserved section number (absolute, common) as it was read.
        Elf64_Sym symEntry{};
        std::string symName;
        // The section the symbol belongs to (the image's null section for undefined symbols); not owned. Null
        // for a symbol with a reserved section number.
        CElfSection* symSection = nullptr;
        // The symbol's index in the table as last read or written, by which relocation records name it;
        // NO_INDEX for a symbol added since.
        std::size_t symFileIndex = NO_INDEX;
    };
    using SymbolIterator = std::vector<TableEntry>::iterator;
    using const_SymbolIterator = std::vector<TableEntry>::const_iterator;

    CElfSymbolTable() = default;
    ~CElfSymbolTable() override;

    // Decodes the entries from this section's bytes, resolving names in the link section and section numbers
    // in `pElf`. False when the link section is no string table, a name does not lie within it, or a section
    // number names no section of the image (the reserved numbers from 0xff00 up, but 0xffff, are kept).
    bool Load(const CElf* pElf);

    std::size_t GetNumSymbols() const { return m_Table.size(); }
    SymbolIterator SymbolsBegin() { return m_Table.begin(); }
    SymbolIterator SymbolsEnd() { return m_Table.end(); }
    const_SymbolIterator SymbolsBegin() const { return m_Table.begin(); }
    const_SymbolIterator SymbolsEnd() const { return m_Table.end(); }

    // Adds a symbol with st_info = binding * 16 + (type & 15). A global or weak symbol goes to the end; a
    // local one goes behind the last local (the format keeps locals first), and the local count (sh_info)
    // grows.
    bool AddSymbol(const std::string& name, unsigned char binding, unsigned char type, unsigned char other,
                   CElfSection* pSection, Elf64_Addr value, Elf64_Xword size);

    // The first entry with exactly that name, or SymbolsEnd().
    SymbolIterator GetSymbol(const std::string& name);
    const_SymbolIterator GetSymbol(const std::string& name) const;

    // The section's own sh_info (the count of leading local symbols) stays reachable beside the entry forms.
    using CElfSection::GetInfo;
    using CElfSection::SetInfo;

    // Reads an entry's fields. False, writing nothing, when any output pointer is null.
    bool GetInfo(const_SymbolIterator it, std::string* pName, unsigned char* pBinding, unsigned char* pType,
                 unsigned char* pOther, CElfSection** ppSection, Elf64_Addr* pValue,
                 Elf64_Xword* pSize) const;
    // Replaces an entry's fields. False for the end iterator.
    bool SetInfo(SymbolIterator it, const std::string& name, unsigned char binding, unsigned char type,
                 unsigned char other, CElfSection* pSection, Elf64_Addr value, Elf64_Xword size);

    // Removes an entry and returns the one that followed it; a removed local lowers the local count
    // (sh_info).
    SymbolIterator RemoveSymbol(SymbolIterator it);
    // Removes the first entry of that name; false when there is none.
    bool RemoveSymbol(const std::string& name);
    // Removes every entry that belongs to `pSection`.
    void RemoveSymbolsInSection(const CElfSection* pSection);
    // Removes every entry for which `remove` is true, in one pass; removed locals lower the local count.
    void RemoveSymbolsWhere(const std::function<bool(const TableEntry&)>& remove);

    void SetExtendedIndexSection(CElfSection* pSection) { m_ExtendedIndexSection = pSection; }

    // Used by the image's writer.
    void SetNameIndex(SymbolIterator it, Elf64_Word nameOffset) { it->symEntry.st_name = nameOffset; }
    void SetSectionIndex(SymbolIterator it, Elf64_Half sectionNumber)
    {
        it->symEntry.st_shndx = sectionNumber;
    }
    // Appends the entry's record in the class's layout. False, appending nothing, when a 32-bit record cannot
    // hold the value or size.
    bool CopySymbolRecordToData(const_SymbolIterator it, bool bIsElf64);

    // The number of records in the table as last read or written: the range of the entries' file indexes.
    std::size_t GetNumFileSymbols() const { return m_nFileSymbols; }
    // After a write: every entry's file index is its position.
    void NumberAsWritten();

private:
    friend class CElf;

    bool LoadEntry(const CElf* pElf, const CElfStringTable& names, std::size_t recordOffset, bool bIsElf64);

    std::vector<TableEntry> m_Table;
    CElfSection* m_ExtendedIndexSection = nullptr;
    std::size_t m_nFileSymbols = 0;
};
