// Feeds the regression cases of one fuzz target through its entry point, so that every input a fuzzer once
// found failing is tried again by every build. A case is a text file of hexadecimal bytes: whitespace between
// bytes is free, and "#" starts a comment that runs to the end of its line. Any other argument file is read
// as raw bytes, which replays a crash file as libFuzzer wrote it.
#include "FuzzTarget.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// The bytes of a case text; nothing when it holds a character that is no digit, or an odd digit count.
std::optional<std::vector<std::uint8_t>> ParseHex(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    int high = -1;
    bool bComment = false;
    for (const char c : text)
    {
        if (bComment || c == '#')
        {
            bComment = c != '\n';
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            continue;
        }
        const int digit = HexDigit(c);
        if (digit < 0)
        {
            return std::nullopt;
        }
        if (high < 0)
        {
            high = digit;
            continue;
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
        high = -1;
    }
    if (high >= 0)
    {
        return std::nullopt;
    }
    return bytes;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Replay(const std::filesystem::path& path)
{
    const std::string text = ReadFile(path);
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (path.extension() == ".hex")
    {
        std::optional<std::vector<std::uint8_t>> parsed = ParseHex(text);
        if (!parsed)
        {
            std::cerr << path.string() << ": not a case of hexadecimal bytes\n";
            return false;
        }
        bytes = std::move(*parsed);
    }
    // Flushed first, so that a case that crashes is named in the output.
    std::cout << path.string() << ": " << bytes.size() << " bytes" << std::endl;
    return LLVMFuzzerTestOneInput(bytes.data(), bytes.size()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> cases;
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path path(argv[i]);
        if (!std::filesystem::is_directory(path))
        {
            cases.push_back(path);
            continue;
        }
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(path))
        {
            if (entry.path().extension() == ".hex")
            {
                cases.push_back(entry.path());
            }
        }
    }
    if (cases.empty())
    {
        std::cerr << "no cases to replay\n";
        return 1;
    }
    std::sort(cases.begin(), cases.end());
    bool bAllReplayed = true;
    for (const std::filesystem::path& path : cases)
    {
        bAllReplayed = Replay(path) && bAllReplayed;
    }
    return bAllReplayed ? 0 : 1;
}
