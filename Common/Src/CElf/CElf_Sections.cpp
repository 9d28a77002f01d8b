// The image's section list: lookups, adding and removing sections, and deep copies.

#include "CElf/CElf.h"

#include "CElf/CElfRecords.h"

#include <algorithm>
#include <unordered_map>

namespace
{

// Types the image builds and rebuilds itself; a caller cannot add one as a plain section.
constexpr Elf64_Word MANAGED_TABLE_TYPES[] = {SHT_SYMTAB, SHT_STRTAB, SHT_DYNSYM};

bool IsManagedTableType(Elf64_Word type)
{
    return std::find(std::begin(MANAGED_TABLE_TYPES), std::end(MANAGED_TABLE_TYPES), type) !=
           std::end(MANAGED_TABLE_TYPES);
}

} // namespace

CElf::SectionIterator CElf::GetSectionIterator(const std::string& name)
{
    if (!m_Initialized)
    {
        return m_Sections.end();
    }
    return std::find_if(m_Sections.begin(), m_Sections.end(),
                        [&](const CElfSection* p) { return p->GetName() == name; });
}

CElf::const_SectionIterator CElf::GetSectionIterator(const std::string& name) const
{
    if (!m_Initialized)
    {
        return m_Sections.end();
    }
    return std::find_if(m_Sections.begin(), m_Sections.end(),
                        [&](const CElfSection* p) { return p->GetName() == name; });
}

CElfSection* CElf::GetSection(const std::string& name)
{
    const SectionIterator it = GetSectionIterator(name);
    return it == m_Sections.end() ? nullptr : *it;
}

const CElfSection* CElf::GetSection(const std::string& name) const
{
    const const_SectionIterator it = GetSectionIterator(name);
    return it == m_Sections.end() ? nullptr : *it;
}

CElfSection* CElf::GetSection(std::size_t index)
{
    return index < m_Sections.size() ? m_Sections[index] : nullptr;
}

const CElfSection* CElf::GetSection(std::size_t index) const
{
    return index < m_Sections.size() ? m_Sections[index] : nullptr;
}

CElfSection* CElf::AddSection(const std::string& name, Elf64_Word type, Elf64_Xword flags, Elf64_Word info,
                              Elf64_Xword alignment, Elf64_Xword entrySize)
{
    if (!m_Initialized || IsManagedTableType(type) || UnsupportedSectionType(type))
    {
        return nullptr;
    }
    auto* pSection = new CElfSection;
    pSection->SetName(name);
    pSection->SetType(type);
    pSection->SetFlags(flags);
    pSection->SetInfo(info);
    if (!pSection->SetAddrAlign(alignment))
    {
        delete pSection;
        return nullptr;
    }
    pSection->SetEntrySize(entrySize);
    m_Sections.push_back(pSection);
    return pSection;
}

bool CElf::RemoveSection(SectionIterator it)
{
    if (!m_Initialized || it == m_Sections.end() || it == m_Sections.begin())
    {
        return false;
    }
    CElfSection* pSection = *it;
    const bool holdsTables = pSection == m_SymbolTable || pSection == m_SectionHeaderStringTable ||
                             (m_SymbolTable != nullptr && pSection == m_SymbolTable->GetLinkSection());
    if (holdsTables)
    {
        return false;
    }
    // Relocations of a section that is gone relocate nothing.
    std::vector<CElfSection*> relocations;
    for (CElfSection* pOther : m_Sections)
    {
        if (pOther != pSection && CElfRecords::IsRelocationType(pOther->GetType()) &&
            pOther->GetInfoSection() == pSection)
        {
            relocations.push_back(pOther);
        }
    }
    for (CElfSection* pRelocation : relocations)
    {
        EraseSection(pRelocation);
    }
    UndefineSymbolsThatRelocationsName(pSection);
    EraseSection(pSection);
    return true;
}

void CElf::EraseSection(CElfSection* pSection)
{
    if (m_SymbolTable != nullptr)
    {
        m_SymbolTable->RemoveSymbolsInSection(pSection);
    }
    // A reference to a section that is gone would be written as whatever number ends up in its place.
    for (CElfSection* pOther : m_Sections)
    {
        if (pOther->GetLinkSection() == pSection)
        {
            pOther->SetLinkSection(nullptr);
            pOther->SetLink(0);
        }
        if (pOther->GetInfoSection() == pSection)
        {
            pOther->SetInfoSection(nullptr);
            pOther->SetInfo(0);
        }
    }
    m_Sections.erase(std::find(m_Sections.begin(), m_Sections.end(), pSection));
    delete pSection;
}

bool CElf::RemoveSection(const std::string& name)
{
    return RemoveSection(GetSectionIterator(name));
}

CElf::CElf(const CElf& other)
{
    Copy(other);
}

CElf& CElf::operator=(const CElf& other)
{
    if (this != &other)
    {
        Deinitialize();
        Copy(other);
    }
    return *this;
}

void CElf::Copy(const CElf& other)
{
    if (!other.m_Initialized)
    {
        return;
    }
    m_Header = other.m_Header;
    m_IsElf64 = other.m_IsElf64;

    std::unordered_map<const CElfSection*, CElfSection*> counterparts;
    // A reference to no section, or to one of another image, has no counterpart here.
    const auto counterpart = [&counterparts](const CElfSection* pSource) -> CElfSection*
    {
        const auto found = counterparts.find(pSource);
        return found == counterparts.end() ? nullptr : found->second;
    };
    for (const CElfSection* pSource : other.m_Sections)
    {
        CElfSection* pCopy = nullptr;
        if (pSource == other.m_SymbolTable)
        {
            m_SymbolTable = new CElfSymbolTable(*other.m_SymbolTable);
            pCopy = m_SymbolTable;
        }
        else if (const auto* pStrings = dynamic_cast<const CElfStringTable*>(pSource))
        {
            auto* pCopyStrings = new CElfStringTable(*pStrings);
            if (pSource == other.m_SectionHeaderStringTable)
            {
                m_SectionHeaderStringTable = pCopyStrings;
            }
            pCopy = pCopyStrings;
        }
        else
        {
            pCopy = new CElfSection(*pSource);
        }
        m_Sections.push_back(pCopy);
        counterparts[pSource] = pCopy;
    }

    // The copied references still point into the source; point them at the copy's own sections.
    for (CElfSection* pCopy : m_Sections)
    {
        pCopy->SetLinkSection(counterpart(pCopy->GetLinkSection()));
        pCopy->SetInfoSection(counterpart(pCopy->GetInfoSection()));
    }
    for (const CElfProgramSegment* pSegment : other.m_ProgramSegments)
    {
        auto* pCopy = new CElfProgramSegment;
        pCopy->m_ProgramHeader = pSegment->m_ProgramHeader;
        pCopy->m_ReferencedSection = counterpart(pSegment->m_ReferencedSection);
        m_ProgramSegments.push_back(pCopy);
    }
    if (m_SymbolTable != nullptr)
    {
        for (CElfSymbolTable::TableEntry& entry : m_SymbolTable->m_Table)
        {
            entry.symSection = counterpart(entry.symSection);
        }
        m_SymbolTable->m_ExtendedIndexSection = counterpart(m_SymbolTable->m_ExtendedIndexSection);
    }
    m_Initialized = true;
}
