// Construction of an image from bytes, and the checks that decide whether those bytes are an image at all.

#include "CElf/CElf.h"

#include "CElf/CElfRecords.h"

#include <fstream>
#include <istream>
#include <iterator>

namespace
{

// Turns the bytes of an ELF file into owned section and segment objects, or into an empty image
// when a check fails. The constructors all funnel into Read, which takes the file header first,
// then the sections, the links between them and the segments. Each stage relies on the ranges that
// the earlier ones have checked, and m_Initialized tells whether the whole chain succeeded.
constexpr Elf64_Word UNSUPPORTED_SECTION_TYPES[] = {SHT_RELA,  SHT_HASH,  SHT_DYNAMIC,
                                                    SHT_SHLIB, SHT_GROUP, SHT_SYMTAB_SHNDX};
// How many times the file's size the sections' bytes may add up to.
constexpr std::uint64_t MAX_OVERLAP_FACTOR = 2;

// Reads the whole stream from its beginning, wherever its position was. An empty stream succeeds
// with no bytes; a stream that cannot seek, or that delivers fewer bytes than its end position
// promised, fails.
bool ReadStream(std::istream& stream, std::vector<char>& bytes)
{
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    if (!stream || end < 0)
    {
        return false;
    }
    stream.seekg(0, std::ios::beg);
    bytes.resize(static_cast<std::size_t>(end));
    stream.read(bytes.data(), end);
    return static_cast<std::streamoff>(stream.gcount()) == end;
}

} // namespace

// A file that cannot be opened, is empty or is not read in full never reaches Read, and no error
// is reported from here.
CElf::CElf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes;
    if (file && ReadStream(file, bytes) && !bytes.empty())
    {
        Read(bytes);
    }
}

CElf::CElf(std::istream* pStream)
{
    std::vector<char> bytes;
    if (pStream != nullptr && ReadStream(*pStream, bytes))
    {
        Read(bytes);
    }
}

CElf::CElf(const std::vector<char>& bytes)
{
    Read(bytes);
}

CElf::~CElf()
{
    Deinitialize();
}

// Only null is checked: the caller must provide at least four readable bytes.
bool CElf::IsElf(const char* pBytes)
{
    return pBytes != nullptr && static_cast<unsigned char>(pBytes[EI_MAG0]) == ELFMAG0 &&
           pBytes[EI_MAG1] == ELFMAG1 && pBytes[EI_MAG2] == ELFMAG2 && pBytes[EI_MAG3] == ELFMAG3;
}

// Looks at the class byte alone, at index 4, so the caller needs five readable bytes and has to
// test the magic separately with IsElf.
bool CElf::IsElf64(const char* pBytes)
{
    return pBytes != nullptr && pBytes[EI_CLASS] == ELFCLASS64;
}

// One section of a listed type makes ReadSection refuse the whole image. Types that are not listed
// and have no class of their own, such as SHT_REL, load as a plain CElfSection.
bool CElf::UnsupportedSectionType(Elf64_Word type)
{
    for (Elf64_Word unsupported : UNSUPPORTED_SECTION_TYPES)
    {
        if (type == unsupported)
        {
            return true;
        }
    }
    return false;
}

void CElf::Read(const std::vector<char>& bytes)
{
    if (ReadFileHeader(bytes) && ReadSections(bytes) && ResolveReferences())
    {
        // Segments come after the sections have passed, and their result is not tested because an
        // image may do without them. PlaceSectionsInSegments needs both lists filled.
        ReadProgramHeaders(bytes);
        PlaceSectionsInSegments();
        // The symbol table loads last, when every section exists and its links are set. An image
        // without one is complete at this point.
        m_Initialized = m_SymbolTable == nullptr || m_SymbolTable->Load(this);
    }
    if (!m_Initialized)
    {
        // Frees whatever a failed stage left behind, so a refused image holds no sections.
        Deinitialize();
    }
}

bool CElf::ReadFileHeader(const std::vector<char>& bytes)
{
    const CElfRecords::ByteView view(bytes);
    // Makes the index EI_CLASS valid below. A 64-bit header is longer than this minimum, so a cut
    // one is caught by reader.Ok() instead.
    if (view.Size() < ELF32_EHDR_SIZE)
    {
        return false;
    }
    // The class decides the width of the header's fields, so it is taken before anything is
    // verified. Any byte other than ELFCLASS64 is parsed as 32-bit, and the identification check
    // then rejects it unless it is ELFCLASS32.
    m_IsElf64 = bytes[EI_CLASS] == ELFCLASS64;
    CElfRecords::FieldReader reader(view, 0);
    CElfRecords::VisitFileHeader(reader, m_Header, m_IsElf64);
    if (!reader.Ok())
    {
        return false;
    }
    const unsigned char* ident = m_Header.e_ident;
    const bool identified =
        ident[EI_MAG0] == ELFMAG0 && ident[EI_MAG1] == ELFMAG1 && ident[EI_MAG2] == ELFMAG2 &&
        ident[EI_MAG3] == ELFMAG3 && (ident[EI_CLASS] == ELFCLASS32 || ident[EI_CLASS] == ELFCLASS64) &&
        ident[EI_DATA] == ELFDATA2LSB && ident[EI_VERSION] == EV_CURRENT && m_Header.e_version == EV_CURRENT;
    if (!identified)
    {
        return false;
    }
    // The section count 0 (and the name index 0xffff) escape to extended numbering, which is not carried.
    const std::uint64_t headerSize = CElfRecords::SectionHeaderSize(m_IsElf64);
    // Bounding e_shoff by the file size first keeps the sum in Contains from wrapping. With
    // 64-byte headers and name index 1, an e_shoff of 0xffffffffffffffc0 would otherwise add up to
    // 0 and seem to lie in the file. e_phoff must be within the file even when there are no
    // program headers.
    return m_Header.e_shoff <= view.Size() && m_Header.e_phoff <= view.Size() && m_Header.e_shnum != 0 &&
           m_Header.e_shstrndx != SHN_XINDEX && m_Header.e_shstrndx < m_Header.e_shnum &&
           view.Contains(m_Header.e_shoff + headerSize * m_Header.e_shstrndx, headerSize);
}

void CElf::ReadProgramHeaders(const std::vector<char>& bytes)
{
    // A table that is cut, of another entry size or over the file header (both are written again on storing)
    // is not carried; the image is still readable without it.
    const CElfRecords::ByteView view(bytes);
    const std::uint64_t entrySize = CElfRecords::ProgramHeaderSize(m_IsElf64);
    if (m_Header.e_phnum == 0 || m_Header.e_phentsize != entrySize ||
        m_Header.e_phoff < CElfRecords::HeaderSize(m_IsElf64) ||
        !view.Contains(m_Header.e_phoff, entrySize * m_Header.e_phnum))
    {
        return;
    }
    // Headers are gathered here first, so that one bad entry leaves m_ProgramSegments empty rather
    // than half filled.
    std::vector<Elf64_Phdr> segments(m_Header.e_phnum);
    for (std::size_t i = 0; i < segments.size(); ++i)
    {
        CElfRecords::FieldReader reader(view, m_Header.e_phoff + entrySize * i);
        CElfRecords::VisitProgramHeader(reader, segments[i], m_IsElf64);
        if (!reader.Ok() || !view.Contains(segments[i].p_offset, segments[i].p_filesz))
        {
            return;
        }
    }
    for (const Elf64_Phdr& segment : segments)
    {
        // Owned by m_ProgramSegments and deleted in Deinitialize.
        auto* pSegment = new CElfProgramSegment;
        pSegment->m_ProgramHeader = segment;
        m_ProgramSegments.push_back(pSegment);
    }
}

// Marks each section whose bytes lie wholly inside one segment's file range. If several segments
// contain it, the first in table order is taken.
void CElf::PlaceSectionsInSegments()
{
    for (CElfSection* pSection : m_Sections)
    {
        const Elf64_Shdr& header = pSection->GetShdr();
        // Skips sections with no bytes in the file, and those whose data was not loaded because it
        // ran past the end of the input.
        if (header.sh_type == SHT_NOBITS || header.sh_size == 0 || pSection->GetDataSize() != header.sh_size)
        {
            continue;
        }
        for (CElfProgramSegment* pSegment : m_ProgramSegments)
        {
            const Elf64_Phdr& segment = pSegment->m_ProgramHeader;
            // The comparison must come before the subtraction, which is unsigned and would wrap.
            // For a segment at 0x100 with 0x80 bytes, a section at 0x140 fits with size 0x40 but
            // not with 0x41.
            const bool inside = header.sh_offset >= segment.p_offset &&
                                CElfRecords::RangeWithin(header.sh_offset - segment.p_offset, header.sh_size,
                                                         segment.p_filesz);
            if (inside)
            {
                pSection->m_bInSegment = true;
                // This is the section's offset in the file, not its distance from the segment's
                // start.
                pSection->m_nSegmentOffset = header.sh_offset;
                pSection->m_nSegmentSize = header.sh_size;
                break;
            }
        }
    }
}

bool CElf::ReadSections(const std::vector<char>& bytes)
{
    // The name table is read first, on its own, because every section's name lies in it.
    CElfStringTable nameTable;
    const std::size_t headerSize = CElfRecords::SectionHeaderSize(m_IsElf64);
    const std::size_t nameHeader =
        static_cast<std::size_t>(m_Header.e_shoff) + headerSize * m_Header.e_shstrndx;
    // nameHeader is already known to lie in the file from ReadFileHeader. This table is a
    // temporary: the loop below loads the same section again as a member of m_Sections.
    if (!nameTable.Load(bytes, nameHeader, m_IsElf64) || nameTable.GetType() != SHT_STRTAB)
    {
        return false;
    }
    // Sections of a sound file do not overlap, so their bytes add up to at most the file. Damaged headers can
    // make thousands of sections span the whole file; the copies must not multiply the memory it takes.
    const std::uint64_t budget = MAX_OVERLAP_FACTOR * static_cast<std::uint64_t>(bytes.size());
    std::uint64_t loaded = 0;
    // Index 0, ELF's null section, is loaded too, so that positions in m_Sections equal the
    // section numbers used by sh_link and sh_info.
    for (std::size_t i = 0; i < m_Header.e_shnum; ++i)
    {
        if (!ReadSection(bytes, i, nameTable.GetData()))
        {
            return false;
        }
        loaded += m_Sections.back()->GetDataSize();
        // With a file of 1000 bytes the budget is 2000: three sections of 900 bytes reach 900,
        // 1800 and 2700, and the third ends the reading. The test follows the load, so the last
        // section can overshoot the budget before it is noticed.
        if (loaded > budget)
        {
            return false;
        }
    }
    return true;
}

bool CElf::ReadSection(const std::vector<char>& bytes, std::size_t index, const std::vector<char>& names)
{
    const std::uint64_t headerSize = CElfRecords::SectionHeaderSize(m_IsElf64);
    const std::uint64_t headerOffset = m_Header.e_shoff + headerSize * index;
    if (!CElfRecords::ByteView(bytes).Contains(headerOffset, headerSize))
    {
        return false;
    }
    Elf64_Word type = 0;
    {
        std::uint64_t raw = 0;
        // The type decides which class to create, so it is read ahead of the full header. It sits
        // at byte 4 in both the 32-bit and the 64-bit layout, and the range check above covers it.
        CElfRecords::ByteView(bytes).ReadLE(headerOffset + 4, 4, raw);
        type = static_cast<Elf64_Word>(raw);
    }
    if (UnsupportedSectionType(type))
    {
        return false;
    }

    CElfSection* pSection = nullptr;
    // If there are several symbol tables, m_SymbolTable ends up at the last one; the earlier ones
    // stay owned by m_Sections.
    if (type == SHT_SYMTAB)
    {
        m_SymbolTable = new CElfSymbolTable;
        pSection = m_SymbolTable;
    }
    else if (index == m_Header.e_shstrndx)
    {
        m_SectionHeaderStringTable = new CElfStringTable;
        pSection = m_SectionHeaderStringTable;
    }
    else if (type == SHT_STRTAB)
    {
        pSection = new CElfStringTable;
    }
    else
    {
        pSection = new CElfSection;
    }
    // Hands over ownership before anything can fail, so that Deinitialize frees the section even
    // when its name is refused.
    m_Sections.push_back(pSection);

    // Data that runs past the end of the input is tolerated: the section keeps its header and has no bytes.
    pSection->Load(bytes, static_cast<std::size_t>(headerOffset), m_IsElf64);

    std::string name;
    // A name that cannot be read from the table rejects the whole image, unlike missing section
    // data.
    if (!CElfRecords::ByteView(names).ReadString(pSection->GetShdr().sh_name, name))
    {
        return false;
    }
    pSection->SetName(name);
    return true;
}

// Runs after all sections are loaded because a link may point forward, for example from section 2
// to section 3. The pointers it sets refer to objects that m_Sections owns.
bool CElf::ResolveReferences()
{
    for (CElfSection* pSection : m_Sections)
    {
        const Elf64_Shdr& header = pSection->GetShdr();
        // sh_link and sh_info are bounds-checked only where they hold a section number. Elsewhere
        // they may mean something else: in a symbol table, sh_info is the index after the last
        // local symbol.
        if (CElfRecords::LinkNamesSection(header.sh_type, header.sh_flags))
        {
            if (header.sh_link >= m_Sections.size())
            {
                return false;
            }
            pSection->SetLinkSection(m_Sections[header.sh_link]);
        }
        if (CElfRecords::InfoNamesSection(header.sh_type, header.sh_flags))
        {
            if (header.sh_info >= m_Sections.size())
            {
                return false;
            }
            pSection->SetInfoSection(m_Sections[header.sh_info]);
        }
    }
    return true;
}

// Can be called repeatedly, as happens when Read fails and the destructor follows, because the
// lists are emptied after their objects are deleted. m_Header keeps its values.
void CElf::Deinitialize()
{
    for (CElfSection* pSection : m_Sections)
    {
        delete pSection;
    }
    m_Sections.clear();
    for (CElfProgramSegment* pSegment : m_ProgramSegments)
    {
        delete pSegment;
    }
    m_ProgramSegments.clear();
    // These two point at objects in m_Sections that were deleted above, so they are only reset;
    // deleting them would free them twice.
    m_SectionHeaderStringTable = nullptr;
    m_SymbolTable = nullptr;
    m_Initialized = false;
    m_IsElf64 = false;
}

// Accepts ELFCLASS32 alone, although reading takes both classes. A refused value leaves the header
// unchanged.
bool CElf::SetClass(unsigned char elfClass)
{
    if (elfClass != ELFCLASS32)
    {
        return false;
    }
    m_Header.e_ident[EI_CLASS] = elfClass;
    return true;
}

// Little-endian is the only encoding accepted, the same rule that ReadFileHeader applies.
bool CElf::SetDataEncoding(unsigned char encoding)
{
    if (encoding != ELFDATA2LSB)
    {
        return false;
    }
    m_Header.e_ident[EI_DATA] = encoding;
    return true;
}

// Like the setters that follow, stores the value unchecked and always returns true.
bool CElf::SetType(Elf64_Half type)
{
    m_Header.e_type = type;
    return true;
}

bool CElf::SetMachine(Elf64_Half machine)
{
    m_Header.e_machine = machine;
    return true;
}

// Changes e_version but not the version byte in e_ident. ReadFileHeader accepts only EV_CURRENT in
// both.
bool CElf::SetVersion(Elf64_Word version)
{
    m_Header.e_version = version;
    return true;
}

bool CElf::SetEntry(Elf64_Addr entry)
{
    m_Header.e_entry = entry;
    return true;
}

bool CElf::SetFlags(Elf64_Word flags)
{
    m_Header.e_flags = flags;
    return true;
}
