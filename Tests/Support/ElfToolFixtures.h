#pragma once

// Test fixtures built with the system's own compiler, assembler and linker, and the system's readelf as the
// independent judge of what our ELF writer produces. Header-only; every function reports failure in its
// result so that a test can name the command that failed.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace ElfToolFixtures
{

struct CommandResult
{
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::vector<char> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline bool WriteBytes(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

inline bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

// A fresh folder under the system's temporary folder, one per test process, removed when the process ends.
inline const std::string& ScratchDir()
{
    struct Folder
    {
        std::string path;
        Folder()
        {
            const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
            const std::filesystem::path made =
                std::filesystem::temp_directory_path() / ("quillon-elf-" + std::to_string(stamp));
            std::filesystem::create_directories(made);
            path = made.string();
        }
        ~Folder()
        {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        }
    };
    static const Folder folder;
    return folder.path;
}

// The fixtures come from the system's compiler, assembler and readelf, which a Windows test host does not
// have; everywhere else a missing tool is a failure.
#if defined(_WIN32)
#define QUILLON_REQUIRE_ELF_TOOLS() GTEST_SKIP() << "the system's ELF tools are not available on this host"
#else
#define QUILLON_REQUIRE_ELF_TOOLS() static_cast<void>(0)
#endif

// Runs a shell command with standard output and error captured separately.
inline CommandResult Run(const std::string& command)
{
    static int counter = 0;
    const std::string base = ScratchDir() + "/cmd" + std::to_string(++counter);
    CommandResult result;
    result.status = std::system((command + " >" + base + ".out 2>" + base + ".err").c_str());
    result.out = ReadText(base + ".out");
    result.err = ReadText(base + ".err");
    return result;
}

// Compiles or assembles `source` (written to a file with the given extension) with `command`, in which
// {in} and {out} stand for the two paths. Gives the output's bytes, empty when the tool failed.
inline std::vector<char> Build(const std::string& name, const std::string& extension,
                               const std::string& source, const std::string& command)
{
    const std::string in = ScratchDir() + "/" + name + extension;
    const std::string out = ScratchDir() + "/" + name;
    WriteText(in, source);
    std::string expanded = command;
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{in}", in}, {"{out}", out}})
    {
        for (std::size_t at = expanded.find(key); at != std::string::npos; at = expanded.find(key))
        {
            expanded.replace(at, key.size(), value);
        }
    }
    if (Run(expanded).status != 0)
    {
        return {};
    }
    return ReadBytes(out);
}

// readelf's view of an image held in memory.
inline CommandResult Readelf(const std::vector<char>& image, const std::string& options)
{
    static int counter = 0;
    const std::string path = ScratchDir() + "/image" + std::to_string(++counter) + ".elf";
    WriteBytes(path, image);
    return Run("readelf " + options + " " + path);
}

struct SectionRow
{
    unsigned index = 0;
    std::string name, type, address, size, entrySize, flags;
    unsigned link = 0, info = 0, align = 0;
    unsigned long long offset = 0;
};

// The section table as `readelf -S -W` prints it.
inline std::vector<SectionRow> ParseSections(const std::string& text)
{
    static const std::regex row(R"(^\s*\[\s*(\d+)\]\s(\S*)\s+(\S+)\s+([0-9a-f]+) ([0-9a-f]+) ([0-9a-f]+) )"
                                R"(([0-9a-f]+) (.{3})\s*(\d+)\s+(\d+)\s+(\d+)\s*$)");
    std::vector<SectionRow> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::smatch m;
        if (!std::regex_match(line, m, row))
        {
            continue;
        }
        SectionRow r;
        r.index = static_cast<unsigned>(std::stoul(m[1]));
        r.name = m[2];
        r.type = m[3];
        r.address = m[4];
        r.offset = std::stoull(m[5], nullptr, 16);
        r.size = m[6];
        r.entrySize = m[7];
        r.flags = m[8];
        r.flags.erase(0, r.flags.find_first_not_of(' '));
        r.link = static_cast<unsigned>(std::stoul(m[9]));
        r.info = static_cast<unsigned>(std::stoul(m[10]));
        r.align = static_cast<unsigned>(std::stoul(m[11]));
        rows.push_back(r);
    }
    return rows;
}

struct SymbolRow
{
    std::string table, value, size, type, bind, visibility, section, name;
};

// The symbol tables as `readelf -s -W` prints them, each row tagged with its table's name.
inline std::vector<SymbolRow> ParseSymbols(const std::string& text)
{
    static const std::regex header(R"(^Symbol table '([^']*)')");
    static const std::regex row(R"(^\s*\d+:\s+([0-9a-f]+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s?(.*)$)");
    std::vector<SymbolRow> rows;
    std::string table;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::smatch m;
        if (std::regex_search(line, m, header))
        {
            table = m[1];
        }
        else if (std::regex_match(line, m, row))
        {
            rows.push_back({table, m[1], m[2], m[3], m[4], m[5], m[6], m[7]});
        }
    }
    return rows;
}

} // namespace ElfToolFixtures

namespace ElfToolFixtures
{

// The bytes of a section as `readelf -x` dumps them.
inline std::vector<unsigned char> SectionBytes(const std::vector<char>& image, const std::string& name)
{
    std::vector<unsigned char> bytes;
    std::istringstream lines(Readelf(image, "-x " + name).out);
    std::string line;
    // Each dump line is "  0x<address> " followed by 16 bytes as hex in groups of four, 36 columns in all.
    static const std::regex row(R"(^\s+0x[0-9a-f]+ (.{35}))");
    while (std::getline(lines, line))
    {
        std::smatch m;
        if (!std::regex_search(line, m, row))
        {
            continue;
        }
        std::string hex = m[1];
        std::erase(hex, ' ');
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        {
            bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        }
    }
    return bytes;
}

// The relocations as `readelf -r -W` prints them, without their place and their raw info word (which holds
// the symbol's index): type, symbol value, symbol name and addend.
inline std::vector<std::string> RelocationLines(const std::vector<char>& image)
{
    static const std::regex row(R"(^[0-9a-f]+\s+[0-9a-f]+\s+(R_\S+.*)$)");
    std::vector<std::string> lines;
    std::istringstream text(Readelf(image, "-r -W").out);
    std::string line;
    while (std::getline(text, line))
    {
        std::smatch m;
        if (std::regex_match(line, m, row))
        {
            lines.push_back(m[1]);
        }
    }
    return lines;
}

// A field of the file header as `readelf -h` prints it, such as "Start of section headers".
inline unsigned long long HeaderField(const std::vector<char>& image, const std::string& label)
{
    std::istringstream lines(Readelf(image, "-h").out);
    std::string line;
    while (std::getline(lines, line))
    {
        const std::size_t at = line.find(label + ":");
        if (at != std::string::npos)
        {
            return std::stoull(line.substr(at + label.size() + 1), nullptr, 0);
        }
    }
    return ~0ull;
}

// Writes a little-endian value of `width` bytes into an image, as a test's hand-made mutation.
inline void Poke(std::vector<char>& image, std::uint64_t offset, unsigned width, std::uint64_t value)
{
    for (unsigned i = 0; i < width && offset + i < image.size(); ++i)
    {
        image[static_cast<std::size_t>(offset + i)] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

} // namespace ElfToolFixtures
