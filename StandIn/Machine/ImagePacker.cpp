/*
 * Builds an ELF image in memory in two stages: the bytes of a minimal valid image are laid out by
 * hand, then a CElf opened on them adds the sections, contents and symbols and stores the result.
 * Each kernel's pieces are appended to shared sections, and a symbol takes the section's size
 * before the append as its offset, so symbol and bytes must be added in step. A failure leaves an
 * error text and an empty image.
 */
#include "Machine/ImagePacker.h"

#include "CElf/CElf.h"

#include <cstring>

namespace StandIn::Machine
{
namespace
{
constexpr Elf64_Word g_ProgBits = 1, g_SymbolTable = 2, g_StringTable = 3;
constexpr Elf64_Xword g_Alloc = 2, g_ExecInstr = 4;
constexpr unsigned char g_Global = 1, g_Object = 1, g_Function = 2;
constexpr Elf64_Half g_Executable = 2;

// Little-endian fields appended to a byte vector, widths as the class's records have them.
class Bytes
{
public:
    explicit Bytes(bool bElf64) : m_bElf64(bElf64) {}
    void U8(std::uint8_t v) { m_Data.push_back(static_cast<char>(v)); }
    void U16(std::uint16_t v) { Put(v, 2); }
    void U32(std::uint32_t v) { Put(v, 4); }
    // The ELF class decides the width here: 8 bytes for the 64-bit class, 4 for the 32-bit one,
    // where the upper half of the value is dropped.
    void Address(std::uint64_t v) { Put(v, m_bElf64 ? 8 : 4); } // addresses, offsets and the class's words
    void Text(const char* text, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            m_Data.push_back(text[i]);
    }
    void Zeros(std::size_t n) { m_Data.resize(m_Data.size() + n, '\0'); }
    void PadTo(std::size_t alignment)
    {
        while (m_Data.size() % alignment != 0)
            m_Data.push_back('\0');
    }
    std::size_t Size() const { return m_Data.size(); }
    std::vector<char>& Data() { return m_Data; }

private:
    bool m_bElf64;
    std::vector<char> m_Data;
    // Lowest byte first whatever the host's byte order, so U16(0x0102) appends 02 01.
    void Put(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_Data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
};

// The smallest image the ELF reader accepts with a symbol table: the null section, the section names, the
// symbol names and the symbol table holding its null symbol. Everything else is added through the reader.
std::vector<char> EmptyImage(bool bElf64, std::uint16_t machine)
{
    // Section headers name themselves by offset into this string: ".shstrtab" starts at 1,
    // ".strtab" at 11 and ".symtab" at 19. The literal's own terminating NUL ends the last name
    // and is counted by sizeof, 27 bytes in all.
    static const char names[] = "\0.shstrtab\0.strtab\0.symtab";
    const std::size_t headerSize = bElf64 ? 64 : 52, sectionHeaderSize = bElf64 ? 64 : 40;
    const std::size_t symbolSize = bElf64 ? 24 : 16;
    // These offsets are computed ahead of writing, since the ELF header holds the section header
    // offset, and the appends below must land on them exactly. For the 64-bit class the names
    // start at 64, .strtab at 91, the symbol table at 96 after rounding 92 up to 8, and the
    // section headers at 120.
    const std::size_t namesOffset = headerSize, strtabOffset = namesOffset + sizeof(names);
    const std::size_t symtabOffset = (strtabOffset + 1 + 7) / 8 * 8;
    const std::size_t sectionsOffset = symtabOffset + symbolSize;
    Bytes b(bElf64);
    const unsigned char ident[16] = {0x7F, 'E', 'L', 'F', static_cast<unsigned char>(bElf64 ? 2 : 1), 1, 1};
    b.Text(reinterpret_cast<const char*>(ident), sizeof(ident));
    b.U16(g_Executable);
    b.U16(machine);
    b.U32(1);
    b.Address(0);              // entry
    b.Address(0);              // program headers
    b.Address(sectionsOffset); // section headers
    b.U32(0);                  // flags
    b.U16(static_cast<std::uint16_t>(headerSize));
    b.U16(0);
    b.U16(0);
    b.U16(static_cast<std::uint16_t>(sectionHeaderSize));
    b.U16(4); // sections
    b.U16(1); // the section-name table
    b.Text(names, sizeof(names));
    b.U8(0); // .strtab: the empty name
    // Has to round the same way as symtabOffset, or the symbol table would not lie where its
    // section header says.
    b.PadTo(8);
    b.Zeros(symbolSize);
    const auto section = [&](std::uint32_t name, std::uint32_t type, std::uint64_t offset, std::uint64_t size,
                             std::uint32_t link, std::uint32_t info, std::uint64_t align, std::uint64_t entry)
    {
        b.U32(name);
        b.U32(type);
        b.Address(0); // flags
        b.Address(0); // address
        b.Address(offset);
        b.Address(size);
        b.U32(link);
        b.U32(info);
        b.Address(align);
        b.Address(entry);
    };
    section(0, 0, 0, 0, 0, 0, 0, 0);
    section(1, g_StringTable, namesOffset, sizeof(names), 0, 0, 1, 0);
    section(11, g_StringTable, strtabOffset, 1, 0, 0, 1, 0);
    // For a symbol table, link 2 is the section index of its string table, and info 1 is the index
    // of the first symbol that is not local, as the null symbol is the one local entry.
    section(19, g_SymbolTable, symtabOffset, symbolSize, 2, 1, 8, symbolSize);
    return b.Data();
}

std::string SymbolName(const std::string& kernel, const char* kind)
{
    return "__OpenCL_" + kernel + "_" + kind;
}

bool AddSymbol(CElf& elf, CElfSection* section, const std::string& name, std::uint64_t offset,
               std::uint64_t size, unsigned char type)
{
    return elf.GetSymbolTable()->AddSymbol(name, g_Global, type, 0, section, offset, size);
}
} // namespace

PackResult PackKernelImage(const KernelImageContents& contents)
{
    PackResult result;
    CElf elf(EmptyImage(contents.bElf64, contents.machine));
    if (!elf.good() || elf.GetSymbolTable() == nullptr)
    {
        result.error = "the ELF reader refuses the empty image";
        return result;
    }
    // All sections are created before any symbol, because a symbol refers to its section by
    // pointer.
    CElfSection* rodata = elf.AddSection(".rodata", g_ProgBits, g_Alloc, 0, 16, 0);
    CElfSection* debugil = elf.AddSection(".debugil", g_ProgBits, 0, 0, 1, 0);
    CElfSection* nebil = elf.AddSection(".nebil", g_ProgBits, 0, 0, 1, 0);
    CElfSection* text = elf.AddSection(".text", g_ProgBits, g_Alloc | g_ExecInstr, 0, 16, 0);
    CElfSection* llvmir = elf.AddSection(".llvmir", g_ProgBits, 0, 0, 1, 0);
    if (rodata == nullptr || debugil == nullptr || nebil == nullptr || text == nullptr || llvmir == nullptr)
    {
        result.error = "the ELF writer refuses a section";
        return result;
    }
    debugil->SetData(contents.debugIL);
    text->SetData(contents.text);
    llvmir->SetData(contents.llvmir);
    // Once a symbol fails this stays false: the later AddSymbol calls are skipped by the short
    // circuit, and the image is not stored.
    bool bOk = true;
    for (const PackedKernel& kernel : contents.kernels)
    {
        const auto place = [&](CElfSection* section, const std::string& bytes, const char* kind)
        {
            // The offset must be read before AppendData grows the section. With 100 bytes of
            // metadata and a 32-byte header, the first kernel's symbols get offsets 0 and 100, and
            // the next piece in .rodata starts at 132.
            bOk = bOk && AddSymbol(elf, section, SymbolName(kernel.name, kind), section->GetDataSize(),
                                   bytes.size(), g_Object);
            section->AppendData(bytes);
        };
        place(rodata, kernel.metadata, "metadata");
        place(rodata, kernel.header, "header");
        // A second copy of the metadata text goes into .rodata under its own symbol, so the two
        // symbols do not share bytes.
        if (kernel.bFunctionMetadata)
            place(rodata, kernel.metadata, "fmetadata");
        place(nebil, kernel.nebil, "nebil");
        // The code is not split by kernel: every kernel's function symbol starts at 0 and spans
        // the whole of .text.
        bOk = bOk &&
              AddSymbol(elf, text, SymbolName(kernel.name, "kernel"), 0, contents.text.size(), g_Function);
    }
    if (!bOk || !elf.Store(&result.image))
    {
        // Keeps the promise that a failed result carries no image, whatever Store has put there.
        result.image.clear();
        result.error = "the ELF writer cannot store the image";
    }
    return result;
}

} // namespace StandIn::Machine
