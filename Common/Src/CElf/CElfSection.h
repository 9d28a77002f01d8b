#pragma once

// One section of an ELF image: its header, name, bytes, and the sections its link and info fields name.
// Sections are made and destroyed by their image (CElf); callers only ever borrow them.

#include "CElf/ElfTypes.h"

#include <cstddef>
#include <string>
#include <vector>

class CElfSection
{
public:
    CElfSection();
    virtual ~CElfSection();
    // Copies header, name and bytes; the link and info references keep pointing into the source's image.
    CElfSection(const CElfSection&) = default;
    CElfSection& operator=(const CElfSection&) = default;

    std::string GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    Elf64_Word GetType() const { return m_Header.sh_type; }
    void SetType(Elf64_Word type) { m_Header.sh_type = type; }
    Elf64_Xword GetFlags() const { return m_Header.sh_flags; }
    void SetFlags(Elf64_Xword flags) { m_Header.sh_flags = flags; }
    Elf64_Addr GetAddress() const { return m_Header.sh_addr; }
    void SetAddress(Elf64_Addr address) { m_Header.sh_addr = address; }
    Elf64_Xword GetAddrAlign() const { return m_Header.sh_addralign; }
    // Accepts 0 or a power of two; any other value is refused (false) and changes nothing.
    bool SetAddrAlign(Elf64_Xword alignment);
    Elf64_Xword GetEntrySize() const { return m_Header.sh_entsize; }
    void SetEntrySize(Elf64_Xword entrySize) { m_Header.sh_entsize = entrySize; }

    // The section numbers as last read or written. The writer recomputes them from the references below.
    Elf64_Word GetLink() const { return m_Header.sh_link; }
    void SetLink(Elf64_Word link) { m_Header.sh_link = link; }
    Elf64_Word GetInfo() const { return m_Header.sh_info; }
    void SetInfo(Elf64_Word info) { m_Header.sh_info = info; }

    // The sections that sh_link and sh_info name, for the section types where they name one; null otherwise.
    // Not owned: they belong to the same image.
    CElfSection* GetLinkSection() { return m_Link; }
    const CElfSection* GetLinkSection() const { return m_Link; }
    bool SetLinkSection(CElfSection* pLink)
    {
        m_Link = pLink;
        return true;
    }
    CElfSection* GetInfoSection() { return m_Info; }
    const CElfSection* GetInfoSection() const { return m_Info; }
    bool SetInfoSection(CElfSection* pInfo)
    {
        m_Info = pInfo;
        return true;
    }

    // File offset and size of the data as last read or written; the writer sets both.
    Elf64_Off GetDataOffset() const { return m_Header.sh_offset; }
    void SetDataOffset(Elf64_Off offset) { m_Header.sh_offset = offset; }
    void SetDataSize(Elf64_Xword size) { m_Header.sh_size = size; }
    const Elf64_Shdr& GetShdr() const { return m_Header; }

    std::size_t GetDataSize() const { return m_Data.size(); }
    const std::vector<char>& GetData() const { return m_Data; }
    std::vector<char>& GetMutableData() { return m_Data; }

    // The data becomes a copy of the given bytes (a string's characters, no NUL added). Always true.
    bool SetData(const char* pData, std::size_t nSize);
    bool SetData(const std::string& data);
    bool SetData(const std::vector<char>& data);
    bool AppendData(const char* pData, std::size_t nSize);
    bool AppendData(const std::string& data);
    bool AppendData(const std::vector<char>& data);
    bool EraseData();

    // Reads this section's header at `headerOffset` of `file`, then its bytes. False, changing nothing, when
    // the header does not lie within the file; false, keeping the header and no bytes, when the data does
    // not. A section that occupies no file space (SHT_NOBITS) keeps its size and carries no bytes.
    bool Load(const std::vector<char>& file, std::size_t headerOffset, bool bIsElf64);

protected:
    // The image's writer sets the name offset, which has no accessor of its own.
    friend class CElf;

    Elf64_Shdr m_Header;
    // Where the data lay inside a segment of the file it was read from; the writer keeps it there while the
    // data keeps its size, so that the program headers still describe it.
    bool m_bInSegment = false;
    Elf64_Off m_nSegmentOffset = 0;
    Elf64_Xword m_nSegmentSize = 0;
    CElfSection* m_Link;
    CElfSection* m_Info;
    std::string m_Name;
    std::vector<char> m_Data;
};

// A section of NUL-terminated texts addressed by byte offset.
class CElfStringTable : public CElfSection
{
public:
    CElfStringTable() = default;
    ~CElfStringTable() override;

    // Appends the text and a NUL; returns the offset at which the text starts. Equal texts are not shared.
    std::size_t AddString(const std::string& text);

    // The NUL-terminated text at `offset`; false when it does not start and end within the table.
    bool GetString(std::size_t offset, std::string& text) const;
};
