/*
 * Keeps kernel binaries as sections and symbols in maps, reads them from an ELF image and lays
 * them out as one again. A container sits on the heap, and callers hold only the address of the
 * record inside it, which is also its key in a process-wide list. Entry points turn that address
 * back into a container through the list, so a container must be added before it is used and is
 * gone once removed. One mutex guards the list, but not the contents of the containers.
 */
#include "Container.h"

#include "KernelImage/ElfReader.h"
#include "KernelImage/ElfWriter.h"

#include <array>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace StandIn::Compiler
{
namespace
{

struct NamedSection
{
    pxcSections section;
    const char* pName;
};

// This table is searched in both directions, so a number and a name may each appear only once. A
// section whose name is not here is kept by name instead.
constexpr std::array<NamedSection, 6> g_SectionNames = {{{PXC_SECTION_LLVMIR, ".llvmir"},
                                                         {PXC_SECTION_SOURCE, ".source"},
                                                         {PXC_SECTION_IL, ".nebil"},
                                                         {PXC_SECTION_DEBUG_IL, ".debugil"},
                                                         {PXC_SECTION_TEXT, ".text"},
                                                         {PXC_SECTION_INTERNAL, ".internal"}}};

constexpr const char* g_DebugILSymbol = "__debugil_text";
constexpr std::uint32_t g_SymbolTableType = 2;
constexpr std::uint32_t g_StringTableType = 3;

// The map owns the containers. Its keys are addresses of records that live inside those same
// containers, so an entry and its key end together.
struct Listing
{
    std::mutex mutex;
    std::unordered_map<const pxcBinary*, std::unique_ptr<Container>> containers;
};

Listing& TheListing()
{
    // Allocated once and never deleted, so that a call arriving while static objects are being
    // destroyed still finds a live list and mutex.
    static auto* pListing = new Listing;
    return *pListing;
}

} // namespace

pxcSections SectionOf(const std::string& strName)
{
    for (const NamedSection& entry : g_SectionNames)
    {
        if (strName == entry.pName)
        {
            return entry.section;
        }
    }
    return PXC_SECTION_LAST;
}

std::optional<std::string> NameOf(pxcSections section)
{
    for (const NamedSection& entry : g_SectionNames)
    {
        if (entry.section == section)
        {
            return std::string(entry.pName);
        }
    }
    return std::nullopt;
}

Container::Container()
{
    std::memset(&m_Record, 0, sizeof(m_Record));
    m_Record.struct_size = sizeof(pxcBinary);
    // The record points back at its container, so a container must stay at one address for as long
    // as its record is in use.
    m_Record.owner = this;
}

bool Container::ReadImage(const Bytes& image, std::string& strError)
{
    auto reader = KernelImage::ElfReader::Parse(image, strError);
    if (!reader)
    {
        return false;
    }
    m_b64 = reader->Is64Bit();
    m_nMachine = reader->Machine();
    const auto& sections = reader->Sections();
    // Entry 0 of an ELF section table is the reserved null section, so the loop starts at 1.
    for (size_t i = 1; i < sections.size(); ++i)
    {
        const auto& section = sections[i];
        // The symbol and string tables are not kept as data, because WriteImage hands the symbols
        // to the ELF writer separately.
        if (section.type == g_SymbolTableType || section.type == g_StringTableType)
        {
            continue;
        }
        Bytes data(section.data.begin(), section.data.end());
        pxcSections number = SectionOf(section.name);
        if (number != PXC_SECTION_LAST)
        {
            m_Sections[number] = data;
        }
        else
        {
            m_NamedSections[section.name] = data;
        }
    }
    for (const auto& symbol : reader->Symbols())
    {
        auto bytes = reader->SymbolBytes(symbol);
        // Symbols without bytes or without a name are passed over before symbol.section is used as
        // an index below.
        if (!bytes || symbol.name.empty())
        {
            continue;
        }
        const std::string& strSection = sections[symbol.section].name;
        pxcSections number = SectionOf(strSection);
        Bytes data(bytes->begin(), bytes->end());
        if (number != PXC_SECTION_LAST)
        {
            m_Symbols[{number, symbol.name}] = data;
        }
        else
        {
            m_NamedSymbols[{strSection, symbol.name}] = data;
        }
    }
    // Assemble and pxcDisassemble look for the IL text only under this internal symbol, so without
    // this copy an image's IL could not be reached by them.
    if (Bytes* pIL = Section(PXC_SECTION_DEBUG_IL))
    {
        m_Symbols[{PXC_SECTION_INTERNAL, g_DebugILSymbol}] = *pIL;
    }
    return true;
}

const Container::Bytes& Container::WriteImage()
{
    std::vector<KernelImage::ElfSection> sections;
    std::vector<KernelImage::ElfSymbol> symbols;
    auto addSection = [&](const std::string& strName, Bytes data)
    {
        sections.push_back({strName, 1, std::move(data)});
        return static_cast<std::uint32_t>(sections.size() - 1);
    };
    // The IL text travels as the internal symbol; an image carries it as its ".debugil" section.
    if (Bytes* pText = Symbol(PXC_SECTION_INTERNAL, g_DebugILSymbol))
    {
        m_Sections[PXC_SECTION_DEBUG_IL] = *pText;
    }
    for (const auto& section : m_Sections)
    {
        // Every key of m_Sections needs an entry in g_SectionNames, or this dereferences an empty
        // optional. SetSection does not check that; its caller must.
        std::uint32_t index = addSection(*NameOf(section.first), section.second);
        // This reference holds only until the next addSection call, which may reallocate the
        // vector.
        Bytes& data = sections[index].data;
        for (const auto& symbol : m_Symbols)
        {
            // The ".debugil" section is already complete, having just been filled from the
            // internal symbol, so no symbol is appended to it.
            if (symbol.first.first == section.first && section.first != PXC_SECTION_DEBUG_IL)
            {
                // The offset is the section's size before the append: on an empty section, symbols
                // of 10 and 6 bytes get offsets 0 and 10, and the section ends at 16.
                symbols.push_back({symbol.first.second, index, data.size(), symbol.second.size()});
                data.insert(data.end(), symbol.second.begin(), symbol.second.end());
            }
        }
    }
    for (const auto& section : m_NamedSections)
    {
        // Starts empty and is laid out again from its symbols, since a symbol such as kernel
        // metadata may have changed its length since it was read.
        std::uint32_t index = addSection(section.first, {});
        for (const auto& symbol : m_NamedSymbols)
        {
            if (symbol.first.first == section.first)
            {
                Bytes& data = sections[index].data;
                symbols.push_back({symbol.first.second, index, data.size(), symbol.second.size()});
                data.insert(data.end(), symbol.second.begin(), symbol.second.end());
            }
        }
    }
    m_Written = KernelImage::WriteElf(m_b64, m_nMachine, sections, symbols);
    return m_Written;
}

Container::Bytes* Container::Section(pxcSections section)
{
    auto found = m_Sections.find(section);
    return found == m_Sections.end() ? nullptr : &found->second;
}

Container::Bytes* Container::Symbol(pxcSections section, const std::string& strName)
{
    auto found = m_Symbols.find({section, strName});
    return found == m_Symbols.end() ? nullptr : &found->second;
}

void Container::SetSymbol(pxcSections section, const std::string& strName, Bytes bytes)
{
    m_Symbols[{section, strName}] = std::move(bytes);
}

bool Container::RemoveSymbol(pxcSections section, const std::string& strName)
{
    return m_Symbols.erase({section, strName}) != 0;
}

Container::Bytes* Container::KernelMetadata(const std::string& strKernel)
{
    // For a kernel "foo" the symbol is "__OpenCL_foo_metadata". Sections kept by name are searched
    // first, then the numbered ones. The result points into the map, so writing through it edits
    // the stored symbol.
    std::string strSymbol = "__OpenCL_" + strKernel + "_metadata";
    for (auto& symbol : m_NamedSymbols)
    {
        if (symbol.first.second == strSymbol)
        {
            return &symbol.second;
        }
    }
    for (auto& symbol : m_Symbols)
    {
        if (symbol.first.second == strSymbol)
        {
            return &symbol.second;
        }
    }
    return nullptr;
}

pxcBinary* Containers::Add(std::unique_ptr<Container> container)
{
    Listing& listing = TheListing();
    std::lock_guard<std::mutex> lock(listing.mutex);
    // The address is taken before the move, which leaves the local pointer empty.
    pxcBinary* pRecord = container->Record();
    listing.containers[pRecord] = std::move(container);
    return pRecord;
}

// The lock covers only the look-up. The caller must see to it that the container is not removed
// while the returned pointer is in use.
Container* Containers::Find(const pxcBinary* pRecord)
{
    Listing& listing = TheListing();
    std::lock_guard<std::mutex> lock(listing.mutex);
    auto found = listing.containers.find(pRecord);
    return found == listing.containers.end() ? nullptr : found->second.get();
}

bool Containers::Remove(const pxcBinary* pRecord)
{
    // Declared before the lock, so it is destroyed after it: the container's memory is released
    // once the mutex is free again.
    std::unique_ptr<Container> gone;
    Listing& listing = TheListing();
    std::lock_guard<std::mutex> lock(listing.mutex);
    auto found = listing.containers.find(pRecord);
    if (found == listing.containers.end())
    {
        return false;
    }
    gone = std::move(found->second);
    listing.containers.erase(found);
    return true;
}

} // namespace StandIn::Compiler
