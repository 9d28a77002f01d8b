/*
 * Keeps a section's header and bytes, and grows string tables by appending. The data setters
 * change m_Data alone; sh_size keeps the value last loaded or set. Load fills the header and bytes
 * but leaves the name and the link and info references as they were.
 */
#include "CElf/CElfSection.h"

#include "CElf/CElfRecords.h"

#include <cstring>

CElfSection::CElfSection() : m_Header{}, m_Link(nullptr), m_Info(nullptr) {}

CElfSection::~CElfSection() = default;

bool CElfSection::SetAddrAlign(Elf64_Xword alignment)
{
    // Clears the lowest set bit, which leaves 0 for 0 and for powers of two: 8 & 7 is 0, but 12 &
    // 11 is 8.
    const bool isPowerOfTwo = (alignment & (alignment - 1)) == 0;
    if (!isPowerOfTwo)
    {
        return false;
    }
    m_Header.sh_addralign = alignment;
    return true;
}

bool CElfSection::SetData(const char* pData, std::size_t nSize)
{
    m_Data.clear();
    return AppendData(pData, nSize);
}

bool CElfSection::SetData(const std::string& data)
{
    return SetData(data.data(), data.size());
}

bool CElfSection::SetData(const std::vector<char>& data)
{
    m_Data = data;
    return true;
}

bool CElfSection::AppendData(const char* pData, std::size_t nSize)
{
    if (pData != nullptr && nSize != 0)
    {
        m_Data.insert(m_Data.end(), pData, pData + nSize);
    }
    return true;
}

bool CElfSection::AppendData(const std::string& data)
{
    return AppendData(data.data(), data.size());
}

bool CElfSection::AppendData(const std::vector<char>& data)
{
    return AppendData(data.data(), data.size());
}

bool CElfSection::EraseData()
{
    m_Data.clear();
    return true;
}

bool CElfSection::Load(const std::vector<char>& file, std::size_t headerOffset, bool bIsElf64)
{
    const CElfRecords::ByteView view(file);
    // Decoded into a local first, so a header cut short leaves the section untouched.
    Elf64_Shdr header{};
    CElfRecords::FieldReader reader(view, headerOffset);
    CElfRecords::VisitSectionHeader(reader, header, bIsElf64);
    if (!reader.Ok())
    {
        return false;
    }
    m_Header = header;
    m_Data.clear();
    // Its size counts memory rather than file bytes, so checking it against the file could refuse
    // a valid section.
    if (header.sh_type == SHT_NOBITS)
    {
        return true;
    }
    return view.CopyTo(header.sh_offset, header.sh_size, m_Data);
}

CElfStringTable::~CElfStringTable() = default;

std::size_t CElfStringTable::AddString(const std::string& text)
{
    // The old size is the new text's offset: with 1 byte held, "abc" starts at 1 and the next text
    // at 5.
    const std::size_t offset = m_Data.size();
    m_Data.insert(m_Data.end(), text.begin(), text.end());
    m_Data.push_back('\0');
    return offset;
}

bool CElfStringTable::GetString(std::size_t offset, std::string& text) const
{
    return CElfRecords::ByteView(m_Data).ReadString(offset, text);
}
