#pragma once

// An ELF image (32- or 64-bit class, little-endian) held in memory as a file header and an ordered list of
// sections. Callers find, add and remove sections and symbols and store the image again; storing lays the
// image out afresh: section data packed in order at their alignments behind the file header, the section
// headers at the end. An image read with program headers keeps them, and keeps the data that its segments
// cover in place, as long as none of that data changed its size; otherwise the stored image has no program
// headers.
//
// Nothing here logs or asserts on the bytes it is given: an image that cannot be read is simply not good(),
// and every store of it is false.

#include "CElf/CElfSection.h"
#include "CElf/CElfSymbolTable.h"
#include "CElf/ElfTypes.h"
#include "CElf/ZRP_MemoryBuffer.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

// One program header of the image as it was read.
class CElfProgramSegment
{
public:
    Elf64_Phdr m_ProgramHeader{};
    CElfSection* m_ReferencedSection = nullptr;
};

class CElf
{
public:
    using SectionIterator = std::vector<CElfSection*>::iterator;
    using const_SectionIterator = std::vector<CElfSection*>::const_iterator;

    // Each parses the whole input; on any failed check the image is not good(). Sections whose bytes overlap
    // so much that together they exceed twice the input are refused.
    explicit CElf(const std::string& path);
    explicit CElf(std::istream* pStream);
    explicit CElf(const std::vector<char>& bytes);
    // Deep copy: every section with its bytes, and the symbols, referring to the copy's own sections.
    CElf(const CElf& other);
    CElf& operator=(const CElf& other);
    ~CElf();

    // Lay the image out and write it. Storing rewrites the image's own headers and its two rebuilt tables
    // (section names, symbol names) first, so those fields read back as written. False when the image is not
    // good or cannot be written (too many sections, a value that a 32-bit record cannot hold, a symbol whose
    // section is not in the image, an alignment above 1 MiB, an image above 256 MiB, a relocation that names
    // a symbol no longer in the table); the output then holds no usable image. Relocation records that name
    // symbols of the symbol table by index are renumbered to follow the symbols' new places.
    bool Store(std::vector<char>* pOut);
    bool Store(std::ostream* pStream);
    bool Store(const std::string& path);

    bool good() const { return m_Initialized; }
    // Whether the first bytes are an ELF identification, of the 64-bit class. `pBytes` must hold at least
    // five bytes; null gives false.
    static bool IsElf(const char* pBytes);
    static bool IsElf64(const char* pBytes);

    unsigned char GetClass() const { return m_Header.e_ident[EI_CLASS]; }
    // Only the 32-bit class (1) is accepted; the class the image is written in does not change.
    bool SetClass(unsigned char elfClass);
    unsigned char GetDataEncoding() const { return m_Header.e_ident[EI_DATA]; }
    // Only little-endian (1) is accepted.
    bool SetDataEncoding(unsigned char encoding);
    unsigned char GetEIdentVersion() const { return m_Header.e_ident[EI_VERSION]; }
    Elf64_Half GetType() const { return m_Header.e_type; }
    bool SetType(Elf64_Half type);
    Elf64_Half GetMachine() const { return m_Header.e_machine; }
    bool SetMachine(Elf64_Half machine);
    Elf64_Word GetVersion() const { return m_Header.e_version; }
    bool SetVersion(Elf64_Word version);
    Elf64_Addr GetEntry() const { return m_Header.e_entry; }
    bool SetEntry(Elf64_Addr entry);
    Elf64_Word GetFlags() const { return m_Header.e_flags; }
    bool SetFlags(Elf64_Word flags);
    const Elf64_Ehdr& GetEhdr() const { return m_Header; }

    // Sections, in section-header order: position i is section number i, 0 the null section. On an image that
    // is not good the lookups find nothing and changes are refused. The image owns every section.
    std::size_t GetNumSections() const { return m_Sections.size(); }
    CElfSection* GetSection(const std::string& name);
    const CElfSection* GetSection(const std::string& name) const;
    SectionIterator GetSectionIterator(const std::string& name);
    const_SectionIterator GetSectionIterator(const std::string& name) const;
    // Section number `index`; null when there is none.
    CElfSection* GetSection(std::size_t index);
    const CElfSection* GetSection(std::size_t index) const;
    SectionIterator SectionsBegin() { return m_Sections.begin(); }
    SectionIterator SectionsEnd() { return m_Sections.end(); }
    const_SectionIterator SectionsBegin() const { return m_Sections.begin(); }
    const_SectionIterator SectionsEnd() const { return m_Sections.end(); }

    // Appends an empty section of the given kind and returns it (owned by the image), or null for the table
    // types the image manages itself (symbol, dynamic-symbol and string tables), for the types it refuses,
    // and for an alignment that is neither 0 nor a power of two.
    CElfSection* AddSection(const std::string& name, Elf64_Word type, Elf64_Xword flags, Elf64_Word info,
                            Elf64_Xword alignment, Elf64_Xword entrySize);

    // Removes a section with the symbols defined in it and the relocation sections that apply to it; later
    // sections move down, and other sections' references to it are cleared. A symbol of the section that a
    // kept relocation section still names stays in the table as an undefined symbol (no section, value and
    // size 0), so that the image still stores. Refused (false, nothing changed) for the null section, the
    // symbol table, its string table and the section-name table.
    bool RemoveSection(SectionIterator it);
    // Removes the first section of that name; false when there is none or it is refused.
    bool RemoveSection(const std::string& name);

    CElfSymbolTable* GetSymbolTable() { return m_SymbolTable; }
    const CElfSymbolTable* GetSymbolTable() const { return m_SymbolTable; }

    // Sections of these types make an image unreadable and cannot be added: their contents hold section
    // numbers or symbol indexes that laying the image out afresh would silently break.
    static bool UnsupportedSectionType(Elf64_Word type);

private:
    friend class CElfSymbolTable;

    void Read(const std::vector<char>& bytes);
    bool ReadFileHeader(const std::vector<char>& bytes);
    void ReadProgramHeaders(const std::vector<char>& bytes);
    bool ReadSections(const std::vector<char>& bytes);
    void PlaceSectionsInSegments();
    bool SegmentLayoutKept() const;
    bool LayOutKeepingSegments(std::uint64_t& offset);
    bool LayOutPacked(std::uint64_t& offset);
    bool PlacePacked(CElfSection* pSection, std::uint64_t& offset);
    bool ReadSection(const std::vector<char>& bytes, std::size_t index, const std::vector<char>& names);
    bool ResolveReferences();
    bool Write(std::vector<char>& out);
    bool RenumberRelocations();
    void UndefineSymbolsThatRelocationsName(const CElfSection* pSection);
    void EraseSection(CElfSection* pSection);
    bool RebuildNames();
    bool RebuildSymbols();
    bool LayOut(std::vector<char>& out);
    bool EmitHeaders(std::vector<char>& out);
    void Copy(const CElf& other);
    void Deinitialize();
    std::size_t SectionNumber(const CElfSection* pSection) const;

    Elf64_Ehdr m_Header{};
    bool m_Initialized = false;
    bool m_IsElf64 = false;
    std::vector<CElfSection*> m_Sections;
    std::vector<CElfProgramSegment*> m_ProgramSegments;
    CElfStringTable* m_SectionHeaderStringTable = nullptr;
    CElfSymbolTable* m_SymbolTable = nullptr;
    bool m_bWriteSegments = false;
    // Each section's number during a write.
    std::unordered_map<const CElfSection*, std::size_t> m_SectionNumbers;
};
