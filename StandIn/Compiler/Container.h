#pragma once

#include "DynamicLibraryModule/PXCInterface.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace StandIn::Compiler
{

// A kernel binary as the compiler library holds it: numbered sections and, per section, named symbols.
// A container read from a kernel image keeps the image's sections under their numbers (the rest under
// their names), its symbols, and its IL text also as the internal symbol "__debugil_text".
class Container
{
public:
    using Bytes = std::vector<std::uint8_t>;

    Container();

    pxcBinary* Record() { return &m_Record; }

    // Reads a kernel image; false with a reason when the bytes are no image.
    bool ReadImage(const Bytes& image, std::string& strError);
    // The container as a kernel image; the bytes stay valid until the next write or the container's end.
    const Bytes& WriteImage();

    Bytes* Section(pxcSections section);
    void SetSection(pxcSections section, Bytes bytes) { m_Sections[section] = std::move(bytes); }
    bool RemoveSection(pxcSections section) { return m_Sections.erase(section) != 0; }

    Bytes* Symbol(pxcSections section, const std::string& strName);
    void SetSymbol(pxcSections section, const std::string& strName, Bytes bytes);
    bool RemoveSymbol(pxcSections section, const std::string& strName);

    // A kernel's metadata text, found among the symbols of every section; null when the kernel has none.
    Bytes* KernelMetadata(const std::string& strKernel);

private:
    pxcBinary m_Record;
    bool m_b64 = true;
    std::uint16_t m_nMachine = 0;
    std::map<pxcSections, Bytes> m_Sections;
    // Sections that have no number (".rodata", ...), kept by name for writing back.
    std::map<std::string, Bytes> m_NamedSections;
    std::map<std::pair<int, std::string>, Bytes> m_Symbols;              // by section number
    std::map<std::pair<std::string, std::string>, Bytes> m_NamedSymbols; // by section name
    Bytes m_Written;
};

// Containers that the library handed out, by their record. A pointer that is not listed is refused, never
// dereferenced.
class Containers
{
public:
    static pxcBinary* Add(std::unique_ptr<Container> container);
    static Container* Find(const pxcBinary* pRecord);
    static bool Remove(const pxcBinary* pRecord);
};

// The section number of a section name, PXC_SECTION_LAST for a name without one; and back.
pxcSections SectionOf(const std::string& strName);
std::optional<std::string> NameOf(pxcSections section);

} // namespace StandIn::Compiler
