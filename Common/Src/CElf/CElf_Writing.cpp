// Laying an image out afresh and writing it: section names and symbols are rebuilt, section data packed in
// order behind the file header, the section headers placed last on an 8-byte boundary.

#include "CElf/CElf.h"

#include "CElf/CElfRecords.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <ostream>
#include <unordered_map>

namespace
{

// Numbers from 0xff00 up are the format's reserved range; an image never gets that many sections.
constexpr std::size_t MAX_SECTIONS = 0xFEFF;
constexpr std::uint64_t SECTION_TABLE_ALIGNMENT = 8;
// Bounds on what a file's header fields can make the writer allocate. Kernel images are far smaller; a larger
// alignment or size comes from a damaged file and would only exhaust memory.
constexpr std::uint64_t MAX_ALIGNMENT = 1u << 20;
constexpr std::uint64_t MAX_IMAGE_SIZE = 256u << 20;

// Rounds `offset` up to a multiple of `alignment` (0 and 1 mean none); false when the alignment is beyond
// what the writer supports.
bool AlignUp(std::uint64_t& offset, std::uint64_t alignment)
{
    if (alignment <= 1)
    {
        return true;
    }
    if (alignment > MAX_ALIGNMENT)
    {
        return false;
    }
    const std::uint64_t remainder = offset % alignment;
    if (remainder == 0)
    {
        return true;
    }
    const std::uint64_t step = alignment - remainder;
    if (offset > std::numeric_limits<std::uint64_t>::max() - step)
    {
        return false;
    }
    offset += step;
    return true;
}

// The empty name shares the NUL at offset 0 that the null section's or null symbol's name put there, as the
// system's tools do; other names are not shared.
std::size_t AddName(CElfStringTable& table, const std::string& name)
{
    const std::vector<char>& data = table.GetData();
    if (name.empty() && !data.empty() && data.front() == '\0')
    {
        return 0;
    }
    return table.AddString(name);
}

bool Advance(std::uint64_t& offset, std::uint64_t size)
{
    if (offset > std::numeric_limits<std::uint64_t>::max() - size)
    {
        return false;
    }
    offset += size;
    return true;
}

} // namespace

bool CElf::Store(std::vector<char>* pOut)
{
    if (!m_Initialized || pOut == nullptr)
    {
        return false;
    }
    return Write(*pOut);
}

bool CElf::Store(std::ostream* pStream)
{
    if (!m_Initialized || pStream == nullptr)
    {
        return false;
    }
    std::vector<char> bytes;
    if (!Write(bytes))
    {
        return false;
    }
    pStream->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return pStream->good();
}

bool CElf::Store(const std::string& path)
{
    if (!m_Initialized)
    {
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
    {
        return false;
    }
    const bool stored = Store(static_cast<std::ostream*>(&file));
    file.close();
    return stored && !file.fail();
}

std::size_t CElf::SectionNumber(const CElfSection* pSection) const
{
    const auto found = m_SectionNumbers.find(pSection);
    return found == m_SectionNumbers.end() ? m_Sections.size() : found->second;
}

bool CElf::Write(std::vector<char>& out)
{
    out.clear();
    if (m_Sections.size() > MAX_SECTIONS || m_SectionHeaderStringTable == nullptr)
    {
        return false;
    }
    // Numbered once, so that resolving every reference stays linear in the number of sections.
    m_SectionNumbers.clear();
    for (std::size_t i = 0; i < m_Sections.size(); ++i)
    {
        m_SectionNumbers[m_Sections[i]] = i;
    }
    if (RenumberRelocations() && RebuildNames() && RebuildSymbols() && LayOut(out) && EmitHeaders(out))
    {
        return true;
    }
    out.clear();
    return false;
}

bool CElf::RebuildNames()
{
    m_SectionHeaderStringTable->EraseData();
    for (CElfSection* pSection : m_Sections)
    {
        const std::size_t nameOffset = AddName(*m_SectionHeaderStringTable, pSection->GetName());
        if (nameOffset > CElfRecords::MAX_32BIT_VALUE)
        {
            return false;
        }
        pSection->m_Header.sh_name = static_cast<Elf64_Word>(nameOffset);
        if (pSection->GetLinkSection() != nullptr)
        {
            const std::size_t link = SectionNumber(pSection->GetLinkSection());
            if (link >= m_Sections.size())
            {
                return false;
            }
            pSection->SetLink(static_cast<Elf64_Word>(link));
        }
        if (pSection->GetInfoSection() != nullptr)
        {
            const std::size_t info = SectionNumber(pSection->GetInfoSection());
            if (info >= m_Sections.size())
            {
                return false;
            }
            pSection->SetInfo(static_cast<Elf64_Word>(info));
        }
    }
    return true;
}

bool CElf::RebuildSymbols()
{
    if (m_SymbolTable == nullptr)
    {
        return true;
    }
    auto* pNames = dynamic_cast<CElfStringTable*>(m_SymbolTable->GetLinkSection());
    if (pNames == nullptr)
    {
        return false;
    }
    // A table shared with the section names already holds them; emptying it again would lose them.
    if (pNames != m_SectionHeaderStringTable)
    {
        pNames->EraseData();
    }
    m_SymbolTable->EraseData();
    for (auto it = m_SymbolTable->SymbolsBegin(); it != m_SymbolTable->SymbolsEnd(); ++it)
    {
        const std::size_t nameOffset = AddName(*pNames, it->symName);
        if (nameOffset > CElfRecords::MAX_32BIT_VALUE)
        {
            return false;
        }
        m_SymbolTable->SetNameIndex(it, static_cast<Elf64_Word>(nameOffset));
        if (it->symSection != nullptr)
        {
            const std::size_t number = SectionNumber(it->symSection);
            if (number >= m_Sections.size())
            {
                return false;
            }
            m_SymbolTable->SetSectionIndex(it, static_cast<Elf64_Half>(number));
        }
        else if (it->symEntry.st_shndx < SHN_LORESERVE)
        {
            m_SymbolTable->SetSectionIndex(it, SHN_UNDEF);
        }
        if (!m_SymbolTable->CopySymbolRecordToData(it, m_IsElf64))
        {
            return false;
        }
    }
    return true;
}

bool CElf::SegmentLayoutKept() const
{
    if (m_ProgramSegments.empty())
    {
        return false;
    }
    for (const CElfSection* pSection : m_Sections)
    {
        if (pSection->m_bInSegment && pSection->GetDataSize() != pSection->m_nSegmentSize)
        {
            return false;
        }
    }
    return true;
}

bool CElf::LayOutKeepingSegments(std::uint64_t& offset)
{
    // Everything a segment or the two headers cover stays where it was; the rest goes behind all of it.
    std::uint64_t fixedEnd =
        m_Header.e_phoff + CElfRecords::ProgramHeaderSize(m_IsElf64) * m_ProgramSegments.size();
    for (const CElfProgramSegment* pSegment : m_ProgramSegments)
    {
        fixedEnd =
            std::max(fixedEnd, pSegment->m_ProgramHeader.p_offset + pSegment->m_ProgramHeader.p_filesz);
    }
    offset = std::max(offset, fixedEnd);
    for (CElfSection* pSection : m_Sections)
    {
        if (pSection->m_bInSegment)
        {
            pSection->SetDataOffset(pSection->m_nSegmentOffset);
            pSection->SetDataSize(pSection->m_nSegmentSize);
        }
        else if (!(pSection->GetType() == SHT_NOBITS && pSection->GetDataSize() == 0) &&
                 !PlacePacked(pSection, offset))
        {
            return false;
        }
    }
    return true;
}

bool CElf::LayOutPacked(std::uint64_t& offset)
{
    for (CElfSection* pSection : m_Sections)
    {
        if (pSection->GetType() == SHT_NOBITS && pSection->GetDataSize() == 0)
        {
            // Its size is what the section takes in memory; it keeps the one it was read or made with.
            pSection->SetDataOffset(offset);
        }
        else if (!PlacePacked(pSection, offset))
        {
            return false;
        }
    }
    // No program-header table is written, so none may be announced.
    m_Header.e_phoff = 0;
    m_Header.e_phnum = 0;
    return true;
}

bool CElf::PlacePacked(CElfSection* pSection, std::uint64_t& offset)
{
    pSection->SetDataSize(pSection->GetDataSize());
    if (pSection->GetDataSize() == 0)
    {
        pSection->SetDataOffset(0);
        return true;
    }
    if (!AlignUp(offset, pSection->GetAddrAlign()))
    {
        return false;
    }
    pSection->SetDataOffset(offset);
    return Advance(offset, pSection->GetDataSize());
}

bool CElf::LayOut(std::vector<char>& out)
{
    std::uint64_t offset = CElfRecords::HeaderSize(m_IsElf64);
    m_bWriteSegments = SegmentLayoutKept();
    if (!(m_bWriteSegments ? LayOutKeepingSegments(offset) : LayOutPacked(offset)))
    {
        return false;
    }
    const std::uint64_t headerSize = CElfRecords::SectionHeaderSize(m_IsElf64);
    std::uint64_t total = offset;
    if (!AlignUp(total, SECTION_TABLE_ALIGNMENT))
    {
        return false;
    }
    m_Header.e_shoff = total;
    if (!Advance(total, headerSize * m_Sections.size()) || total > MAX_IMAGE_SIZE)
    {
        return false;
    }
    m_Header.e_ehsize = static_cast<Elf64_Half>(CElfRecords::HeaderSize(m_IsElf64));
    m_Header.e_shentsize = static_cast<Elf64_Half>(headerSize);
    m_Header.e_shnum = static_cast<Elf64_Half>(m_Sections.size());
    m_Header.e_shstrndx = static_cast<Elf64_Half>(SectionNumber(m_SectionHeaderStringTable));
    out.assign(static_cast<std::size_t>(total), '\0');
    return true;
}

bool CElf::EmitHeaders(std::vector<char>& out)
{
    // Section data goes first: a damaged image can hold a section that lies over the file or program headers,
    // and its old bytes must not overwrite the headers written for the new layout.
    for (const CElfSection* pSection : m_Sections)
    {
        if (pSection->GetDataSize() != 0)
        {
            const std::vector<char>& data = pSection->GetData();
            std::copy(data.begin(), data.end(),
                      out.begin() + static_cast<std::ptrdiff_t>(pSection->GetDataOffset()));
        }
    }
    CElfRecords::FieldWriter fileHeader(out, 0);
    CElfRecords::VisitFileHeader(fileHeader, m_Header, m_IsElf64);
    if (!fileHeader.Ok())
    {
        return false;
    }
    if (m_bWriteSegments)
    {
        const std::uint64_t entrySize = CElfRecords::ProgramHeaderSize(m_IsElf64);
        for (std::size_t i = 0; i < m_ProgramSegments.size(); ++i)
        {
            CElfRecords::FieldWriter segment(out, m_Header.e_phoff + entrySize * i);
            CElfRecords::VisitProgramHeader(segment, m_ProgramSegments[i]->m_ProgramHeader, m_IsElf64);
            if (!segment.Ok())
            {
                return false;
            }
        }
    }
    const std::uint64_t headerSize = CElfRecords::SectionHeaderSize(m_IsElf64);
    for (std::size_t i = 0; i < m_Sections.size(); ++i)
    {
        CElfRecords::FieldWriter sectionHeader(out, m_Header.e_shoff + headerSize * i);
        CElfRecords::VisitSectionHeader(sectionHeader, m_Sections[i]->GetShdr(), m_IsElf64);
        if (!sectionHeader.Ok())
        {
            return false;
        }
    }
    return true;
}
