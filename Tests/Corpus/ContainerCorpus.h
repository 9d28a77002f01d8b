// The real shader containers that the corpus tests read: the folder named by SHADER_CORPUS (its d3d10
// subfolder), loaded once, and a few plain readers of container bytes that do not go through the code under
// test.
#pragma once

#include "ShaderUtils/DX10/DataBlob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace ContainerCorpus
{

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Container
{
    std::string strName;
    Bytes bytes;
};

inline Bytes ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The corpus's containers, or none without SHADER_CORPUS.
inline std::vector<Container> LoadContainers()
{
    std::vector<Container> containers;
    const char* szCorpus = std::getenv("SHADER_CORPUS");
    if (szCorpus == nullptr || !fs::is_directory(fs::path(szCorpus) / "d3d10"))
    {
        return containers;
    }
    std::vector<fs::path> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(szCorpus) / "d3d10"))
    {
        if (entry.path().extension() == ".bin")
        {
            paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths)
    {
        containers.push_back({path.filename().string(), ReadFile(path)});
    }
    return containers;
}

inline const std::vector<Container>& Corpus()
{
    static const std::vector<Container> s_Containers = LoadContainers();
    return s_Containers;
}

inline std::uint32_t Word(const Bytes& bytes, std::size_t nOffset)
{
    std::uint32_t n = 0;
    std::memcpy(&n, bytes.data() + nOffset, 4);
    return n;
}

// The chunks of a container by tag, read here with plain offsets (the corpus is well formed).
inline std::map<std::uint32_t, Bytes> ChunksByTag(const Bytes& container)
{
    std::map<std::uint32_t, Bytes> chunks;
    for (std::uint32_t i = 0; i < Word(container, 28); ++i)
    {
        const std::uint32_t nOffset = Word(container, 32 + 4 * i);
        const std::uint32_t nSize = Word(container, nOffset + 4) + 8;
        chunks[Word(container, nOffset)] =
            Bytes(container.begin() + nOffset, container.begin() + nOffset + nSize);
    }
    return chunks;
}

inline Bytes BlobBytes(IBlob& blob)
{
    const auto* p = static_cast<const std::uint8_t*>(blob.GetBufferPointer());
    return Bytes(p, p + blob.GetBufferSize());
}

// The compiler's listing beside a container, as lines; none when there is no listing.
inline std::vector<std::string> ListingLines(const Container& c)
{
    std::vector<std::string> lines;
    const char* szCorpus = std::getenv("SHADER_CORPUS");
    if (szCorpus == nullptr)
    {
        return lines;
    }
    std::ifstream text(fs::path(szCorpus) / "d3d10" / (c.strName.substr(0, c.strName.size() - 4) + ".asm"));
    for (std::string strLine; std::getline(text, strLine);)
    {
        lines.push_back(strLine);
    }
    return lines;
}

} // namespace ContainerCorpus

#define SKIP_WITHOUT_CORPUS()                                                                                \
    if (Corpus().empty())                                                                                    \
    {                                                                                                        \
        GTEST_SKIP() << "SHADER_CORPUS names no folder with d3d10 containers";                               \
    }
