#pragma once

// The ELF records and constants that the image classes use, in the format's 64-bit layout. The 32-bit class
// is widened into these records when read and narrowed when written. We keep our own copy because not every
// platform we build for ships a system header for the format.

#include <cstdint>

using Elf64_Half = std::uint16_t;
using Elf64_Word = std::uint32_t;
using Elf64_Sword = std::int32_t;
using Elf64_Xword = std::uint64_t;
using Elf64_Sxword = std::int64_t;
using Elf64_Addr = std::uint64_t;
using Elf64_Off = std::uint64_t;
using Elf64_Section = std::uint16_t;

constexpr unsigned EI_NIDENT = 16;

struct Elf64_Ehdr
{
    unsigned char e_ident[EI_NIDENT];
    Elf64_Half e_type;
    Elf64_Half e_machine;
    Elf64_Word e_version;
    Elf64_Addr e_entry;
    Elf64_Off e_phoff;
    Elf64_Off e_shoff;
    Elf64_Word e_flags;
    Elf64_Half e_ehsize;
    Elf64_Half e_phentsize;
    Elf64_Half e_phnum;
    Elf64_Half e_shentsize;
    Elf64_Half e_shnum;
    Elf64_Half e_shstrndx;
};

struct Elf64_Shdr
{
    Elf64_Word sh_name;
    Elf64_Word sh_type;
    Elf64_Xword sh_flags;
    Elf64_Addr sh_addr;
    Elf64_Off sh_offset;
    Elf64_Xword sh_size;
    Elf64_Word sh_link;
    Elf64_Word sh_info;
    Elf64_Xword sh_addralign;
    Elf64_Xword sh_entsize;
};

struct Elf64_Sym
{
    Elf64_Word st_name;
    unsigned char st_info;
    unsigned char st_other;
    Elf64_Section st_shndx;
    Elf64_Addr st_value;
    Elf64_Xword st_size;
};

struct Elf64_Phdr
{
    Elf64_Word p_type;
    Elf64_Word p_flags;
    Elf64_Off p_offset;
    Elf64_Addr p_vaddr;
    Elf64_Addr p_paddr;
    Elf64_Xword p_filesz;
    Elf64_Xword p_memsz;
    Elf64_Xword p_align;
};

// Identification bytes.
constexpr unsigned EI_MAG0 = 0;
constexpr unsigned EI_MAG1 = 1;
constexpr unsigned EI_MAG2 = 2;
constexpr unsigned EI_MAG3 = 3;
constexpr unsigned EI_CLASS = 4;
constexpr unsigned EI_DATA = 5;
constexpr unsigned EI_VERSION = 6;
constexpr unsigned char ELFMAG0 = 0x7f;
constexpr unsigned char ELFMAG1 = 'E';
constexpr unsigned char ELFMAG2 = 'L';
constexpr unsigned char ELFMAG3 = 'F';
constexpr unsigned char ELFCLASS32 = 1;
constexpr unsigned char ELFCLASS64 = 2;
constexpr unsigned char ELFDATA2LSB = 1;
constexpr Elf64_Word EV_CURRENT = 1;

// Sizes of the records on file, per class.
constexpr unsigned ELF32_EHDR_SIZE = 52;
constexpr unsigned ELF64_EHDR_SIZE = 64;
constexpr unsigned ELF32_SHDR_SIZE = 40;
constexpr unsigned ELF64_SHDR_SIZE = 64;
constexpr unsigned ELF32_PHDR_SIZE = 32;
constexpr unsigned ELF64_PHDR_SIZE = 56;
constexpr unsigned ELF32_SYM_SIZE = 16;
constexpr unsigned ELF64_SYM_SIZE = 24;

// Section types.
constexpr Elf64_Word SHT_NULL = 0;
constexpr Elf64_Word SHT_PROGBITS = 1;
constexpr Elf64_Word SHT_SYMTAB = 2;
constexpr Elf64_Word SHT_STRTAB = 3;
constexpr Elf64_Word SHT_RELA = 4;
constexpr Elf64_Word SHT_HASH = 5;
constexpr Elf64_Word SHT_DYNAMIC = 6;
constexpr Elf64_Word SHT_NOTE = 7;
constexpr Elf64_Word SHT_NOBITS = 8;
constexpr Elf64_Word SHT_REL = 9;
constexpr Elf64_Word SHT_SHLIB = 10;
constexpr Elf64_Word SHT_DYNSYM = 11;
constexpr Elf64_Word SHT_INIT_ARRAY = 14;
constexpr Elf64_Word SHT_FINI_ARRAY = 15;
constexpr Elf64_Word SHT_PREINIT_ARRAY = 16;
constexpr Elf64_Word SHT_GROUP = 17;
constexpr Elf64_Word SHT_SYMTAB_SHNDX = 18;
constexpr Elf64_Word SHT_GNU_HASH = 0x6ffffff6;
constexpr Elf64_Word SHT_GNU_VERDEF = 0x6ffffffd;
constexpr Elf64_Word SHT_GNU_VERNEED = 0x6ffffffe;
constexpr Elf64_Word SHT_GNU_VERSYM = 0x6fffffff;
constexpr Elf64_Word SHT_LOPROC = 0x70000000;

// Section flags that give sh_link or sh_info the meaning of a section number.
constexpr Elf64_Xword SHF_WRITE = 0x1;
constexpr Elf64_Xword SHF_ALLOC = 0x2;
constexpr Elf64_Xword SHF_EXECINSTR = 0x4;
constexpr Elf64_Xword SHF_INFO_LINK = 0x40;
constexpr Elf64_Xword SHF_LINK_ORDER = 0x80;

// Section numbers.
constexpr Elf64_Half SHN_UNDEF = 0;
constexpr Elf64_Half SHN_LORESERVE = 0xff00;
constexpr Elf64_Half SHN_ABS = 0xfff1;
constexpr Elf64_Half SHN_COMMON = 0xfff2;
constexpr Elf64_Half SHN_XINDEX = 0xffff;

// Symbol bindings and types, packed into st_info as binding * 16 + type.
constexpr unsigned char STB_LOCAL = 0;
constexpr unsigned char STB_GLOBAL = 1;
constexpr unsigned char STB_WEAK = 2;
constexpr unsigned char STT_NOTYPE = 0;
constexpr unsigned char STT_OBJECT = 1;
constexpr unsigned char STT_FUNC = 2;
constexpr unsigned char STT_SECTION = 3;
constexpr unsigned char STT_FILE = 4;

constexpr unsigned char ElfSymbolInfo(unsigned char binding, unsigned char type)
{
    return static_cast<unsigned char>((binding << 4) + (type & 0x0f));
}
constexpr unsigned char ElfSymbolBinding(unsigned char info)
{
    return static_cast<unsigned char>(info >> 4);
}
constexpr unsigned char ElfSymbolType(unsigned char info)
{
    return static_cast<unsigned char>(info & 0x0f);
}
