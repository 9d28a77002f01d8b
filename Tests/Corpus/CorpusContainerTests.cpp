// Shader containers from real compilers: every one is read, its stored checksum is ours, it is written again
// chunk for chunk, and a rewritten container is accepted by an independent reader (vkd3d-compiler, which
// verifies the checksum) whenever the original is.
#include "ShaderUtils/DX10/D3D10ShaderObject.h"
#include "ShaderUtils/DX10/DXBCChecksum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Container
{
    std::string strName;
    Bytes bytes;
};

Bytes ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The corpus's containers, or none without SHADER_CORPUS.
std::vector<Container> LoadContainers()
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

const std::vector<Container>& Corpus()
{
    static const std::vector<Container> s_Containers = LoadContainers();
    return s_Containers;
}

std::uint32_t Word(const Bytes& bytes, std::size_t nOffset)
{
    std::uint32_t n = 0;
    std::memcpy(&n, bytes.data() + nOffset, 4);
    return n;
}

// The chunks of a container by tag, read here with plain offsets (the corpus is well formed).
std::map<std::uint32_t, Bytes> ChunksByTag(const Bytes& container)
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

Bytes BlobBytes(IBlob& blob)
{
    const auto* p = static_cast<const std::uint8_t*>(blob.GetBufferPointer());
    return Bytes(p, p + blob.GetBufferSize());
}

// vkd3d-compiler translates a container only when its checksum and its chunks are sound.
bool HaveVkd3dCompiler()
{
    return std::system("vkd3d-compiler -V > /dev/null 2>&1") == 0;
}

fs::path ScratchFolder()
{
    const fs::path folder =
        fs::temp_directory_path() /
        ("quillon-corpus-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    return folder;
}

struct Vkd3dResult
{
    bool bAccepted;
    std::string strOutput;
};

Vkd3dResult RunVkd3d(const Bytes& container, const fs::path& path)
{
    {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(container.data()),
                   static_cast<std::streamsize>(container.size()));
    }
    const fs::path output = path.string() + ".txt";
    const std::string strCommand = "vkd3d-compiler -x dxbc-tpf -b spirv-binary -o /dev/null '" +
                                   path.string() + "' > '" + output.string() + "' 2>&1";
    const bool bAccepted = std::system(strCommand.c_str()) == 0;
    std::ifstream text(output);
    return {bAccepted, std::string(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>())};
}

bool Vkd3dAccepts(const Bytes& container, const fs::path& path)
{
    return RunVkd3d(container, path).bAccepted;
}

#define SKIP_WITHOUT_CORPUS()                                                                                \
    if (Corpus().empty())                                                                                    \
    {                                                                                                        \
        GTEST_SKIP() << "SHADER_CORPUS names no folder with d3d10 containers";                               \
    }

TEST(CorpusContainer, EveryContainerParsesAndItsStoredChecksumIsOurs)
{
    SKIP_WITHOUT_CORPUS();
    std::vector<const Container*> mismatches;
    for (const Container& c : Corpus())
    {
        D3D10ShaderObject object;
        EXPECT_TRUE(object.ParseShaderData(c.bytes.data(), c.bytes.size())) << c.strName;
        std::uint8_t checksum[16] = {};
        ASSERT_TRUE(
            ComputeDXBCChecksum(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), checksum));
        if (std::memcmp(checksum, c.bytes.data() + 4, 16) != 0)
        {
            mismatches.push_back(&c);
        }
        char szHash[33];
        std::snprintf(szHash, sizeof(szHash), "%08x%08x%08x%08x", Word(c.bytes, 4), Word(c.bytes, 8),
                      Word(c.bytes, 12), Word(c.bytes, 16));
        EXPECT_EQ(szHash, object.GetHash()) << c.strName;
    }
    // A container whose stored checksum is not ours must be one that the independent reader refuses for its
    // checksum too (a test shader edited after compiling).
    if (!mismatches.empty() && !HaveVkd3dCompiler())
    {
        GTEST_SKIP() << mismatches.size()
                     << " stored checksums differ; vkd3d-compiler is needed to judge them";
    }
    const fs::path path = ScratchFolder() / "checksum.bin";
    for (const Container* pContainer : mismatches)
    {
        const Vkd3dResult result = RunVkd3d(pContainer->bytes, path);
        EXPECT_FALSE(result.bAccepted) << pContainer->strName;
        EXPECT_NE(std::string::npos, result.strOutput.find("Invalid DXBC checksum")) << pContainer->strName;
    }
    fs::remove_all(path.parent_path());
}

TEST(CorpusContainer, ChecksumCoversBothFinalBlockForms)
{
    SKIP_WITHOUT_CORPUS();
    bool bShortRest = false;
    bool bLongRest = false;
    for (const Container& c : Corpus())
    {
        const std::size_t nRest = (c.bytes.size() - 20) % 64;
        bShortRest = bShortRest || nRest < 56;
        bLongRest = bLongRest || nRest >= 56;
    }
    // Otherwise the checksum test above would not prove one of the two ways a container ends.
    EXPECT_TRUE(bShortRest);
    EXPECT_TRUE(bLongRest);
}

TEST(CorpusContainer, WritingAgainKeepsEveryKnownChunkByteForByte)
{
    SKIP_WITHOUT_CORPUS();
    for (const Container& c : Corpus())
    {
        const D3D10ShaderObject object(c.bytes.data(), c.bytes.size());
        const std::unique_ptr<IBlob> pBlob(object.CreateShaderBlob(g_nChunk_All));
        ASSERT_NE(nullptr, pBlob) << c.strName;
        const Bytes written = BlobBytes(*pBlob);
        // Every chunk kind of the corpus is one the container knows, so all of them come back.
        EXPECT_EQ(ChunksByTag(c.bytes), ChunksByTag(written)) << c.strName;
        EXPECT_EQ(c.bytes.size(), written.size()) << c.strName;
        EXPECT_EQ(written.size(), Word(written, 24)) << c.strName;
        EXPECT_EQ(1u, Word(written, 20)) << c.strName;
        D3D10ShaderObject reread;
        EXPECT_TRUE(reread.ParseShaderData(written.data(), written.size())) << c.strName;
    }
}

// The type at each offset describes the same thing: class, type, rows, columns, elements, member count, name,
// and members of the same names and types, at any depth.
void ExpectSameType(const D3D10ShaderObject& a, std::uint32_t nTypeA, const D3D10ShaderObject& b,
                    std::uint32_t nTypeB, const std::string& strName, int nDepth)
{
    ASSERT_EQ(1u, a.GetTypes().count(nTypeA)) << strName;
    ASSERT_EQ(1u, b.GetTypes().count(nTypeB)) << strName;
    const auto& typeA = a.GetTypes().at(nTypeA);
    const auto& typeB = b.GetTypes().at(nTypeB);
    EXPECT_TRUE(std::equal(typeA.bytes.begin(), typeA.bytes.begin() + 12, typeB.bytes.begin())) << strName;
    EXPECT_EQ(a.GetString(typeA.GetNameOffset()), b.GetString(typeB.GetNameOffset())) << strName;
    const auto membersA = a.GetTypeMembers().find(nTypeA);
    const auto membersB = b.GetTypeMembers().find(nTypeB);
    ASSERT_EQ(membersA == a.GetTypeMembers().end(), membersB == b.GetTypeMembers().end()) << strName;
    if (membersA == a.GetTypeMembers().end() || nDepth > 8)
    {
        return;
    }
    ASSERT_EQ(membersA->second.size(), membersB->second.size()) << strName;
    for (std::size_t m = 0; m < membersA->second.size(); ++m)
    {
        EXPECT_EQ(a.GetString(membersA->second[m].dwNameOffset),
                  b.GetString(membersB->second[m].dwNameOffset))
            << strName;
        EXPECT_EQ(membersA->second[m].dwOffset, membersB->second[m].dwOffset) << strName;
        ExpectSameType(a, membersA->second[m].dwTypeOffset, b, membersB->second[m].dwTypeOffset, strName,
                       nDepth + 1);
    }
}

TEST(CorpusContainer, RebuiltSignaturesAndResourceDefinitionsParseIntoTheSameTables)
{
    SKIP_WITHOUT_CORPUS();
    for (const Container& c : Corpus())
    {
        D3D10ShaderObject object(c.bytes.data(), c.bytes.size());
        const D3D10ShaderObject original(object);
        ASSERT_TRUE(object.RebuildISGNChunk() && object.RebuildOSGNChunk()) << c.strName;
        if (original.GetRDEFChunk() != nullptr)
        {
            ASSERT_TRUE(object.BuildRDEFChunk()) << c.strName;
        }
        const std::unique_ptr<IBlob> pBlob(object.CreateShaderBlob(g_nChunk_All));
        ASSERT_NE(nullptr, pBlob) << c.strName;
        const D3D10ShaderObject reread(pBlob.get());
        ASSERT_TRUE(reread.IsValid()) << c.strName;
        EXPECT_EQ(original.GetInputSemanticNames(), reread.GetInputSemanticNames()) << c.strName;
        EXPECT_EQ(original.GetOutputSemanticNames(), reread.GetOutputSemanticNames()) << c.strName;
        ASSERT_EQ(original.GetResourceBindingCount(), reread.GetResourceBindingCount()) << c.strName;
        for (std::uint32_t b = 0; b < original.GetResourceBindingCount(); ++b)
        {
            const auto& before = original.GetResourceBindings()[b];
            const auto& after = reread.GetResourceBindings()[b];
            EXPECT_EQ(original.GetString(before.dwNameOffset), reread.GetString(after.dwNameOffset))
                << c.strName;
            EXPECT_EQ(before.dwInputType, after.dwInputType) << c.strName;
            EXPECT_EQ(before.dwBindPoint, after.dwBindPoint) << c.strName;
        }
        ASSERT_EQ(original.GetVariables().size(), reread.GetVariables().size()) << c.strName;
        for (std::size_t v = 0; v < original.GetVariables().size(); ++v)
        {
            const auto& before = original.GetVariables()[v];
            const auto& after = reread.GetVariables()[v];
            EXPECT_EQ(original.GetString(before.dwNameOffset), reread.GetString(after.dwNameOffset))
                << c.strName;
            EXPECT_EQ(before.dwStartOffset, after.dwStartOffset) << c.strName;
            EXPECT_EQ(original.GetVariableDefaults()[v], reread.GetVariableDefaults()[v]) << c.strName;
            ExpectSameType(original, before.dwTypeOffset, reread, after.dwTypeOffset, c.strName, 0);
        }
        EXPECT_EQ(original.GetCreator(), reread.GetCreator()) << c.strName;
    }
}

// What a debugger sends to the device: rebuilt signatures, rebuilt resource definitions with an extra view
// for compute programs, and the chunks it writes.
Bytes PatchLikeADebugger(const Container& c, std::uint32_t nMask)
{
    D3D10ShaderObject object(c.bytes.data(), c.bytes.size());
    object.RebuildISGNChunk();
    object.RebuildOSGNChunk();
    if (object.GetProgramType() == 5 && object.GetShaderVersion() == 0x50)
    {
        object.AddUAVBinding(7, "NEB Debug Register");
        object.BuildRDEFChunk();
    }
    else if (object.GetRDEFChunk() != nullptr)
    {
        object.BuildRDEFChunk();
    }
    const std::unique_ptr<IBlob> pBlob(object.CreateShaderBlob(nMask));
    return pBlob != nullptr ? BlobBytes(*pBlob) : Bytes();
}

TEST(CorpusContainer, Vkd3dAcceptsEveryRewrittenContainerWhoseOriginalItAccepts)
{
    SKIP_WITHOUT_CORPUS();
    if (!HaveVkd3dCompiler())
    {
        GTEST_SKIP() << "vkd3d-compiler is not installed";
    }
    const fs::path folder = ScratchFolder();
    int nAccepted = 0;
    for (const Container& c : Corpus())
    {
        if (!Vkd3dAccepts(c.bytes, folder / "original.bin"))
        {
            continue;
        }
        ++nAccepted;
        EXPECT_TRUE(Vkd3dAccepts(PatchLikeADebugger(c, g_nChunk_All), folder / "all.bin")) << c.strName;
        const bool bNeedsPatchSignature =
            D3D10ShaderObject(c.bytes.data(), c.bytes.size()).GetPCSGChunk() != nullptr;
        if (!bNeedsPatchSignature)
        {
            // The debuggers' own selection: resource definitions, signatures, program and statistics.
            EXPECT_TRUE(Vkd3dAccepts(PatchLikeADebugger(c, 0x1F), folder / "debugger.bin")) << c.strName;
        }
    }
    fs::remove_all(folder);
    RecordProperty("AcceptedOriginals", nAccepted);
    if (Corpus().size() == 205)
    {
        // The figure for the corpus that comes with the project's environment.
        EXPECT_EQ(189, nAccepted);
    }
}

// Real containers cut short or with damaged bytes: nothing is read outside them (the sanitizer build
// reports it), and whatever is still accepted can be patched, written and read again.
TEST(CorpusContainer, CutAndMutatedContainersAreReadSafely)
{
    SKIP_WITHOUT_CORPUS();
    auto exercise = [](const Bytes& bytes, const std::string& strName)
    {
        D3D10ShaderObject object;
        if (!object.ParseShaderData(bytes.data(), bytes.size()))
        {
            return;
        }
        object.RebuildISGNChunk();
        object.RebuildOSGNChunk();
        object.AddUAVBinding(1, "NEB Debug Register");
        object.BuildRDEFChunk();
        std::uint32_t nSlot = 0;
        object.FindFreeRenderTarget(nSlot);
        const std::unique_ptr<IBlob> pBlob(object.CreateShaderBlob(g_nChunk_All));
        if (pBlob == nullptr)
        {
            ADD_FAILURE() << strName << ": an accepted container could not be written";
            return;
        }
        D3D10ShaderObject reread;
        EXPECT_TRUE(reread.ParseShaderData(pBlob.get())) << strName;
    };
    std::mt19937 random(2024);
    for (const Container& c : Corpus())
    {
        for (std::size_t n = 0; n < c.bytes.size(); n += 1 + random() % 16)
        {
            exercise(Bytes(c.bytes.begin(), c.bytes.begin() + n), c.strName);
        }
        for (int k = 0; k < 100; ++k)
        {
            Bytes mutated = c.bytes;
            const std::size_t nAt = random() % mutated.size();
            mutated[nAt] = (k % 2 == 0) ? 0xFF : std::uint8_t(random());
            exercise(mutated, c.strName);
        }
    }
}

// The checksum's two ways of closing: fewer than 56 bytes left over for the last block, or more. A real
// container with an extra held-only chunk of chosen size hits the edges of both, and the independent reader
// checks each checksum.
TEST(CorpusContainer, Vkd3dAcceptsOurChecksumAtEveryEdgeOfTheLastBlock)
{
    SKIP_WITHOUT_CORPUS();
    if (!HaveVkd3dCompiler())
    {
        GTEST_SKIP() << "vkd3d-compiler is not installed";
    }
    const fs::path folder = ScratchFolder();
    const Container* pBase = nullptr;
    for (const Container& c : Corpus())
    {
        const D3D10ShaderObject object(c.bytes.data(), c.bytes.size());
        if (object.GetSFI0Chunk() == nullptr && object.GetPCSGChunk() == nullptr &&
            object.GetIFCEChunk() == nullptr && Vkd3dAccepts(c.bytes, folder / "base.bin"))
        {
            pBase = &c;
            break;
        }
    }
    ASSERT_NE(nullptr, pBase);
    D3D10ShaderObject object(pBase->bytes.data(), pBase->bytes.size());
    const std::uint64_t nWithoutExtra = pBase->bytes.size() + 4 + 8 - 20; // one more table entry and header
    for (const std::uint32_t nRest : {0u, 4u, 52u, 55u, 56u, 60u, 63u})
    {
        // Feature flags of zero: the chunk asks for nothing.
        const std::uint32_t nDataSize =
            8 + static_cast<std::uint32_t>((nRest + 64 - (nWithoutExtra + 8) % 64) % 64);
        Bytes sfi0(8 + nDataSize, 0);
        const std::uint32_t tag = 0x30494653;
        std::memcpy(sfi0.data(), &tag, 4);
        std::memcpy(sfi0.data() + 4, &nDataSize, 4);
        object.SetSFI0Chunk(sfi0.data());
        const std::unique_ptr<IBlob> pBlob(object.CreateShaderBlob(g_nChunk_All));
        ASSERT_NE(nullptr, pBlob);
        const Bytes written = BlobBytes(*pBlob);
        ASSERT_EQ(nRest, (written.size() - 20) % 64);
        const Vkd3dResult result = RunVkd3d(written, folder / "edge.bin");
        EXPECT_EQ(std::string::npos, result.strOutput.find("checksum")) << nRest << ": " << result.strOutput;
        EXPECT_TRUE(result.bAccepted) << nRest << ": " << result.strOutput;
        // The reader does judge the checksum of such a container.
        Bytes damaged = written;
        damaged[4] ^= 1;
        EXPECT_NE(std::string::npos,
                  RunVkd3d(damaged, folder / "damaged.bin").strOutput.find("Invalid DXBC checksum"))
            << nRest;
    }
    fs::remove_all(folder);
}

// The compiler lays out a signature as the writer does: elements, each name once, fill to four bytes.
TEST(CorpusContainer, RebuiltSignaturesAreTheCompilersOwnBytes)
{
    SKIP_WITHOUT_CORPUS();
    for (const Container& c : Corpus())
    {
        const std::map<std::uint32_t, Bytes> chunks = ChunksByTag(c.bytes);
        D3D10ShaderObject object(c.bytes.data(), c.bytes.size());
        ASSERT_TRUE(object.RebuildISGNChunk() && object.RebuildOSGNChunk()) << c.strName;
        const std::unique_ptr<IBlob> pBlob(
            object.CreateShaderBlob(g_nChunk_ISGN | g_nChunk_OSGN | g_nChunk_ShaderCode));
        ASSERT_NE(nullptr, pBlob) << c.strName;
        const std::map<std::uint32_t, Bytes> rebuilt = ChunksByTag(BlobBytes(*pBlob));
        EXPECT_EQ(chunks.at(g_nFourCC_ISGN), rebuilt.at(g_nFourCC_ISGN)) << c.strName;
        EXPECT_EQ(chunks.at(g_nFourCC_OSGN), rebuilt.at(g_nFourCC_OSGN)) << c.strName;
    }
}

// The declarations the container reads from a program, against the compiler's own listing of it: thread
// group, views, shared memory and indexable temporaries.
TEST(CorpusContainer, ProgramDeclarationsAreThoseOfTheCompilersListing)
{
    SKIP_WITHOUT_CORPUS();
    const fs::path folder = fs::path(std::getenv("SHADER_CORPUS")) / "d3d10";
    const std::regex threadGroup(R"(dcl_thread_group (\d+), (\d+), (\d+))");
    const std::regex view(R"(dcl_uav_\w+ u(\d+))");
    const std::regex shared(R"(dcl_tgsm_(raw|structured) g(\d+), (\d+)(, (\d+))?)");
    const std::regex temps(R"(dcl_temps (\d+))");
    const std::regex indexable(R"(dcl_indexableTemp x(\d+)\[(\d+)\], (\d+))");
    int nListings = 0;
    for (const Container& c : Corpus())
    {
        const fs::path listing = folder / (c.strName.substr(0, c.strName.size() - 4) + ".asm");
        if (!fs::exists(listing))
        {
            continue;
        }
        ++nListings;
        std::ifstream text(listing);
        std::vector<std::uint32_t> group = {0, 0, 0};
        std::set<std::uint32_t> views;
        std::vector<std::vector<std::uint32_t>> sharedMemory, indexables;
        std::uint32_t nImmediateEntries = 0;
        std::uint32_t nTemps = 0;
        bool bInImmediates = false;
        for (std::string strLine; std::getline(text, strLine);)
        {
            // The immediate constant buffer lists "{ a, b, c, d}" entries inside one "{ ... }": its closing
            // braces are one more than its entries.
            bInImmediates = bInImmediates || strLine.find("dcl_immediateConstantBuffer") != std::string::npos;
            if (bInImmediates)
            {
                nImmediateEntries += std::uint32_t(std::count(strLine.begin(), strLine.end(), '}'));
                if (strLine.find("} }") != std::string::npos || strLine.find("}}") != std::string::npos)
                {
                    bInImmediates = false;
                    --nImmediateEntries;
                }
                continue;
            }
            std::smatch m;
            if (std::regex_search(strLine, m, threadGroup))
            {
                group = {std::uint32_t(std::stoul(m[1])), std::uint32_t(std::stoul(m[2])),
                         std::uint32_t(std::stoul(m[3]))};
            }
            else if (std::regex_search(strLine, m, temps))
            {
                nTemps = std::uint32_t(std::stoul(m[1]));
            }
            else if (std::regex_search(strLine, m, view))
            {
                views.insert(std::uint32_t(std::stoul(m[1])));
            }
            else if (std::regex_search(strLine, m, shared))
            {
                const bool bRaw = m[1] == "raw";
                sharedMemory.push_back({std::uint32_t(std::stoul(m[2])),
                                        bRaw ? 0u : std::uint32_t(std::stoul(m[3])),
                                        std::uint32_t(std::stoul(bRaw ? m[3].str() : m[5].str()))});
            }
            else if (std::regex_search(strLine, m, indexable))
            {
                indexables.push_back({std::uint32_t(std::stoul(m[1])), std::uint32_t(std::stoul(m[2])),
                                      std::uint32_t(std::stoul(m[3]))});
            }
        }
        const D3D10ShaderObject object(c.bytes.data(), c.bytes.size());
        const std::uint32_t* pGroup = object.GetThreadGroupSize();
        // Shader model 4 programs carry their thread group too, but the container reads it from SHEX only.
        if (object.GetSHEXChunk() != nullptr)
        {
            EXPECT_EQ(group, std::vector<std::uint32_t>(pGroup, pGroup + 3)) << c.strName;
            std::vector<std::vector<std::uint32_t>> read;
            for (const auto& g : object.GetGlobalMemoryRegisters())
            {
                read.push_back({g.dwRegister, g.dwStride, g.dwCount});
            }
            EXPECT_EQ(sharedMemory, read) << c.strName;
        }
        EXPECT_EQ(views,
                  std::set<std::uint32_t>(object.GetDeclaredUAVs().begin(), object.GetDeclaredUAVs().end()))
            << c.strName;
        std::vector<std::vector<std::uint32_t>> temps;
        for (const auto& t : object.GetIndexableTempRegisters())
        {
            temps.push_back({t.dwRegister, t.dwCount, t.dwComponents});
        }
        EXPECT_EQ(indexables, temps) << c.strName;
        EXPECT_EQ(nImmediateEntries, object.GetImmediateConstantCount()) << c.strName;
        if (object.GetSTATChunk() != nullptr)
        {
            EXPECT_EQ(nTemps, object.GetStatistics()[1])
                << c.strName << ": the statistics' temporary registers";
        }
    }
    EXPECT_GT(nListings, 0);
}

// The rows of one of a listing's comment tables ("Resource Bindings:", "Input signature:"), cut into cells at
// the columns its dash line marks; trimmed. No rows when the listing has no such table.
std::vector<std::vector<std::string>> ListingTable(const std::vector<std::string>& lines,
                                                   const std::string& strTitle)
{
    std::vector<std::vector<std::string>> rows;
    std::size_t l = 0;
    while (l < lines.size() && lines[l] != "// " + strTitle)
    {
        ++l;
    }
    while (l < lines.size() && lines[l].rfind("// -", 0) != 0)
    {
        ++l;
    }
    if (l >= lines.size())
    {
        return rows;
    }
    std::vector<std::pair<std::size_t, std::size_t>> columns;
    const std::string& strDashes = lines[l];
    for (std::size_t c = 3; c < strDashes.size();)
    {
        const std::size_t nEnd = std::min(strDashes.find(' ', c), strDashes.size());
        columns.push_back({c, nEnd});
        c = nEnd + 1;
    }
    for (++l; l < lines.size() && lines[l].size() > 3 && lines[l].rfind("// ", 0) == 0; ++l)
    {
        std::vector<std::string> cells;
        // A name longer than its column pushes the other cells to the right by as much.
        const std::string& strLine = lines[l];
        const std::size_t nNameEnd = std::min(strLine.find(' ', columns[0].first), strLine.size());
        const std::size_t nShift = nNameEnd > columns[0].second ? nNameEnd - columns[0].second : 0;
        for (std::size_t k = 0; k < columns.size(); ++k)
        {
            const std::size_t nStart = k == 0 ? columns[0].first : columns[k].first + nShift;
            const std::size_t nEnd = k == 0 ? nNameEnd : columns[k].second + nShift;
            // The last column runs to the line's end.
            const std::string strCell =
                strLine.substr(std::min(nStart, strLine.size()),
                               k + 1 == columns.size() ? std::string::npos : nEnd - nStart);
            const std::size_t a = strCell.find_first_not_of(' ');
            cells.push_back(
                a == std::string::npos ? "" : strCell.substr(a, strCell.find_last_not_of(' ') - a + 1));
        }
        rows.push_back(cells);
    }
    return rows;
}

std::uint32_t MaskOf(const std::string& strLetters)
{
    std::uint32_t nMask = 0;
    for (const char c : strLetters)
    {
        const std::size_t k = std::string("xyzw").find(c);
        nMask |= k != std::string::npos ? 1u << k : 0u;
    }
    return nMask;
}

void ExpectSignatureAsListed(const std::vector<std::vector<std::string>>& rows,
                             const std::vector<std::string>& names,
                             const std::vector<D3D10ShaderObject::D3D10_Signature>& elements,
                             const std::string& strName)
{
    if (rows.size() == 1 && rows[0][0] == "no") // "no Input", "no Output"
    {
        EXPECT_TRUE(elements.empty()) << strName;
        return;
    }
    ASSERT_EQ(rows.size(), elements.size()) << strName;
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(rows[i][0], names[i]) << strName;
        EXPECT_EQ(rows[i][1], std::to_string(elements[i].dwSemanticIndex)) << strName;
        // Depth outputs have no mask in the listing ("N/A") and no numbered register.
        if (rows[i][2] != "N/A")
        {
            EXPECT_EQ(MaskOf(rows[i][2]), elements[i].nMask) << strName << " " << rows[i][0];
        }
        if (!rows[i][3].empty() && std::isdigit(static_cast<unsigned char>(rows[i][3][0])))
        {
            EXPECT_EQ(rows[i][3], std::to_string(elements[i].dwRegister)) << strName;
        }
    }
}

// Bindings and signatures as the container reads them, against the tables the compiler prints in its listing.
TEST(CorpusContainer, BindingsAndSignaturesAreThoseOfTheCompilersListing)
{
    SKIP_WITHOUT_CORPUS();
    const fs::path folder = fs::path(std::getenv("SHADER_CORPUS")) / "d3d10";
    int nBindingTables = 0;
    int nSignatureTables = 0;
    for (const Container& c : Corpus())
    {
        const fs::path listing = folder / (c.strName.substr(0, c.strName.size() - 4) + ".asm");
        if (!fs::exists(listing))
        {
            continue;
        }
        std::ifstream text(listing);
        std::vector<std::string> lines;
        for (std::string strLine; std::getline(text, strLine);)
        {
            lines.push_back(strLine);
        }
        const D3D10ShaderObject object(c.bytes.data(), c.bytes.size());
        const auto bindings = ListingTable(lines, "Resource Bindings:");
        if (!bindings.empty())
        {
            ++nBindingTables;
            ASSERT_EQ(bindings.size(), object.GetResourceBindingCount()) << c.strName;
            for (std::size_t b = 0; b < bindings.size(); ++b)
            {
                const auto& binding = object.GetResourceBindings()[b];
                const std::vector<std::string>& row = bindings[b];
                EXPECT_EQ(row.front(), object.GetString(binding.dwNameOffset)) << c.strName;
                EXPECT_EQ(row[row.size() - 2], std::to_string(binding.dwBindPoint))
                    << c.strName << " " << row.front();
                EXPECT_EQ(row.back(), std::to_string(binding.dwBindCount)) << c.strName << " " << row.front();
            }
        }
        const auto inputs = ListingTable(lines, "Input signature:");
        const auto outputs = ListingTable(lines, "Output signature:");
        if (!inputs.empty() && !outputs.empty())
        {
            ++nSignatureTables;
            ExpectSignatureAsListed(inputs, object.GetInputSemanticNames(), object.GetInputSignatures(),
                                    c.strName);
            ExpectSignatureAsListed(outputs, object.GetOutputSemanticNames(), object.GetOutputSignatures(),
                                    c.strName);
        }
    }
    EXPECT_GT(nBindingTables, 0);
    EXPECT_GT(nSignatureTables, 0);
    RecordProperty("BindingTables", nBindingTables);
    RecordProperty("SignatureTables", nSignatureTables);
}

// The variables of each constant buffer (structured buffers' element descriptions included), against the
// listing's buffer definitions: name, offset and size of every top-level variable, buffer by buffer.
TEST(CorpusContainer, ConstantBufferVariablesAreThoseOfTheCompilersListing)
{
    SKIP_WITHOUT_CORPUS();
    const fs::path folder = fs::path(std::getenv("SHADER_CORPUS")) / "d3d10";
    const std::regex buffer(R"(^// (?:cbuffer|tbuffer|interfaces|Resource bind info for) (\S+))");
    const std::regex variable(
        R"(^//   (?:\S.*\s|\} )([\w$]+)(?:\[\d+\])*;\s*// Offset:\s+(\d+) Size:\s+(\d+))");
    int nBuffers = 0;
    for (const Container& c : Corpus())
    {
        const fs::path listing = folder / (c.strName.substr(0, c.strName.size() - 4) + ".asm");
        const D3D10ShaderObject object(c.bytes.data(), c.bytes.size());
        if (!fs::exists(listing) || object.GetRDEFChunk() == nullptr)
        {
            continue;
        }
        // Per listed buffer, its name and its variables' name, offset and size.
        std::vector<
            std::pair<std::string, std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>>>>
            listed;
        std::ifstream text(listing);
        for (std::string strLine; std::getline(text, strLine);)
        {
            std::smatch m;
            if (std::regex_search(strLine, m, buffer))
            {
                listed.push_back({m[1], {}});
            }
            else if (strLine == "// Resource Bindings:")
            {
                listed.push_back({"", {}}); // the buffer definitions end here
            }
            else if (!listed.empty() && !listed.back().first.empty() &&
                     std::regex_search(strLine, m, variable))
            {
                listed.back().second.push_back(
                    {m[1], std::uint32_t(std::stoul(m[2])), std::uint32_t(std::stoul(m[3]))});
            }
        }
        std::size_t v = 0;
        std::size_t nListed = 0;
        for (const auto& cb : object.GetConstantBuffers())
        {
            const std::string strBuffer = object.GetString(cb.dwNameOffset);
            std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>> read;
            for (std::uint32_t k = 0; k < cb.dwVariableCount; ++k, ++v)
            {
                const auto& var = object.GetVariables()[v];
                read.push_back({object.GetString(var.dwNameOffset), var.dwStartOffset, var.dwSize});
            }
            while (nListed < listed.size() && listed[nListed].first.empty())
            {
                ++nListed;
            }
            ASSERT_LT(nListed, listed.size()) << c.strName << " " << strBuffer;
            EXPECT_EQ(listed[nListed].first, strBuffer) << c.strName;
            EXPECT_EQ(listed[nListed].second, read) << c.strName << " " << strBuffer;
            ++nListed;
            ++nBuffers;
        }
    }
    EXPECT_GT(nBuffers, 0);
    RecordProperty("Buffers", nBuffers);
}

} // namespace
