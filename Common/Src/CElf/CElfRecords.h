#pragma once

// How the ELF records lie on file, for both classes, and the one bounds-checked view through which file bytes
// are read. Each record's layout is written once, as a visit over its fields; reading and writing walk the
// same visit, so the two directions cannot disagree.

#include "CElf/ElfTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace CElfRecords
{

// The largest value that a field of a 32-bit record can hold.
constexpr std::uint64_t MAX_32BIT_VALUE = 0xFFFFFFFFu;

// True when [offset, offset + size) lies within [0, limit), computed without wrap-around.
constexpr bool RangeWithin(std::uint64_t offset, std::uint64_t size, std::uint64_t limit)
{
    return offset <= limit && size <= limit - offset;
}

// Read-only view of bytes that came from outside. Every read is checked against the end; none asserts.
class ByteView
{
public:
    ByteView(const char* pBytes, std::size_t nSize) : m_pBytes(pBytes), m_nSize(pBytes ? nSize : 0) {}
    explicit ByteView(const std::vector<char>& bytes) : ByteView(bytes.data(), bytes.size()) {}

    std::uint64_t Size() const { return m_nSize; }
    bool Contains(std::uint64_t offset, std::uint64_t size) const
    {
        return RangeWithin(offset, size, m_nSize);
    }

    // Little-endian unsigned value of `width` bytes (1 to 8) at `offset`; false when it does not lie within.
    bool ReadLE(std::uint64_t offset, unsigned width, std::uint64_t& value) const;

    // Copies `size` bytes at `offset` to the end of `out`; false, appending nothing, when they do not lie
    // within.
    bool CopyTo(std::uint64_t offset, std::uint64_t size, std::vector<char>& out) const;

    // The NUL-terminated text that starts at `offset` and ends within the view; false when it does not.
    bool ReadString(std::uint64_t offset, std::string& text) const;

private:
    const char* m_pBytes;
    std::size_t m_nSize;
};

// Decodes fields one after another from a view; a field that runs past the end marks the whole read failed.
class FieldReader
{
public:
    FieldReader(ByteView view, std::uint64_t offset) : m_View(view), m_nPos(offset) {}

    template <class T>
    void Field(T& field, unsigned width)
    {
        std::uint64_t value = 0;
        if (!m_View.ReadLE(m_nPos, width, value))
        {
            m_bOk = false;
        }
        field = static_cast<T>(value);
        m_nPos += width;
    }
    void Bytes(unsigned char* pField, unsigned count);
    bool Ok() const { return m_bOk; }

private:
    ByteView m_View;
    std::uint64_t m_nPos;
    bool m_bOk = true;
};

// Encodes fields one after another into a byte vector that the caller has sized. A value that does not fit
// its width on file (a 64-bit quantity in a 32-bit record) marks the whole write failed.
class FieldWriter
{
public:
    FieldWriter(std::vector<char>& out, std::uint64_t offset) : m_Out(out), m_nPos(offset) {}

    template <class T>
    void Field(const T& field, unsigned width)
    {
        Put(static_cast<std::uint64_t>(field), width);
    }
    void Bytes(const unsigned char* pField, unsigned count);
    bool Ok() const { return m_bOk; }

private:
    void Put(std::uint64_t value, unsigned width);

    std::vector<char>& m_Out;
    std::uint64_t m_nPos;
    bool m_bOk = true;
};

// Address-sized fields are 8 bytes in the 64-bit class and 4 in the 32-bit one.
constexpr unsigned AddressWidth(bool bIsElf64)
{
    return bIsElf64 ? 8 : 4;
}
constexpr unsigned HeaderSize(bool bIsElf64)
{
    return bIsElf64 ? ELF64_EHDR_SIZE : ELF32_EHDR_SIZE;
}
constexpr unsigned SectionHeaderSize(bool bIsElf64)
{
    return bIsElf64 ? ELF64_SHDR_SIZE : ELF32_SHDR_SIZE;
}
constexpr unsigned ProgramHeaderSize(bool bIsElf64)
{
    return bIsElf64 ? ELF64_PHDR_SIZE : ELF32_PHDR_SIZE;
}
constexpr unsigned SymbolSize(bool bIsElf64)
{
    return bIsElf64 ? ELF64_SYM_SIZE : ELF32_SYM_SIZE;
}

template <class Io, class Ehdr>
void VisitFileHeader(Io& io, Ehdr& h, bool bIsElf64)
{
    const unsigned wide = AddressWidth(bIsElf64);
    io.Bytes(h.e_ident, EI_NIDENT);
    io.Field(h.e_type, 2);
    io.Field(h.e_machine, 2);
    io.Field(h.e_version, 4);
    io.Field(h.e_entry, wide);
    io.Field(h.e_phoff, wide);
    io.Field(h.e_shoff, wide);
    io.Field(h.e_flags, 4);
    io.Field(h.e_ehsize, 2);
    io.Field(h.e_phentsize, 2);
    io.Field(h.e_phnum, 2);
    io.Field(h.e_shentsize, 2);
    io.Field(h.e_shnum, 2);
    io.Field(h.e_shstrndx, 2);
}

template <class Io, class Shdr>
void VisitSectionHeader(Io& io, Shdr& h, bool bIsElf64)
{
    const unsigned wide = AddressWidth(bIsElf64);
    io.Field(h.sh_name, 4);
    io.Field(h.sh_type, 4);
    io.Field(h.sh_flags, wide);
    io.Field(h.sh_addr, wide);
    io.Field(h.sh_offset, wide);
    io.Field(h.sh_size, wide);
    io.Field(h.sh_link, 4);
    io.Field(h.sh_info, 4);
    io.Field(h.sh_addralign, wide);
    io.Field(h.sh_entsize, wide);
}

// The two classes order a program header's fields differently.
template <class Io, class Phdr>
void VisitProgramHeader(Io& io, Phdr& h, bool bIsElf64)
{
    const unsigned wide = AddressWidth(bIsElf64);
    io.Field(h.p_type, 4);
    if (bIsElf64)
    {
        io.Field(h.p_flags, 4);
    }
    io.Field(h.p_offset, wide);
    io.Field(h.p_vaddr, wide);
    io.Field(h.p_paddr, wide);
    io.Field(h.p_filesz, wide);
    io.Field(h.p_memsz, wide);
    if (!bIsElf64)
    {
        io.Field(h.p_flags, 4);
    }
    io.Field(h.p_align, wide);
}

// The two classes order a symbol's fields differently.
template <class Io, class Sym>
void VisitSymbol(Io& io, Sym& s, bool bIsElf64)
{
    io.Field(s.st_name, 4);
    if (!bIsElf64)
    {
        io.Field(s.st_value, 4);
        io.Field(s.st_size, 4);
    }
    io.Field(s.st_info, 1);
    io.Field(s.st_other, 1);
    io.Field(s.st_shndx, 2);
    if (bIsElf64)
    {
        io.Field(s.st_value, 8);
        io.Field(s.st_size, 8);
    }
}

// Which header fields of a section name other sections. The type decides for the tables and relocations; the
// flags decide for any other section that declares a link order or an info link.
struct SectionReferenceKind
{
    Elf64_Word type;
    bool linkNamesSection;
    bool infoNamesSection;
};

constexpr SectionReferenceKind SECTION_REFERENCES[] = {
    {SHT_SYMTAB, true, false},     {SHT_DYNSYM, true, false},     {SHT_HASH, true, false},
    {SHT_DYNAMIC, true, false},    {SHT_REL, true, true},         {SHT_RELA, true, true},
    {SHT_GNU_HASH, true, false},   {SHT_GNU_VERDEF, true, false}, {SHT_GNU_VERNEED, true, false},
    {SHT_GNU_VERSYM, true, false},
};

constexpr bool LinkNamesSection(Elf64_Word type, Elf64_Xword flags)
{
    for (const SectionReferenceKind& kind : SECTION_REFERENCES)
    {
        if (kind.type == type && kind.linkNamesSection)
        {
            return true;
        }
    }
    return (flags & SHF_LINK_ORDER) != 0;
}

constexpr bool InfoNamesSection(Elf64_Word type, Elf64_Xword flags)
{
    for (const SectionReferenceKind& kind : SECTION_REFERENCES)
    {
        if (kind.type == type && kind.infoNamesSection)
        {
            return true;
        }
    }
    return (flags & SHF_INFO_LINK) != 0;
}

constexpr bool IsRelocationType(Elf64_Word type)
{
    return type == SHT_REL || type == SHT_RELA;
}

} // namespace CElfRecords
