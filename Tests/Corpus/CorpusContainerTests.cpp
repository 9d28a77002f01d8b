// Shader containers from real compilers: every one is read, its stored checksum is ours, it is written again
// chunk for chunk, and a rewritten container is accepted by an independent reader (vkd3d-compiler, which
// verifies the checksum) whenever the original is.
#include "ShaderUtils/DX10/D3D10ShaderObject.h"
#include "ShaderUtils/DX10/DXBCChecksum.h"

#include "ContainerCorpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace ContainerCorpus;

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
    // Outputs described per stream (OSG5) have no OSGN to rebuild.
    if (object.GetOSGNChunk() != nullptr)
    {
        object.RebuildOSGNChunk();
    }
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
        // Outputs described per stream (OSG5) have no OSGN to rebuild.
        const bool bOutputSignature = chunks.count(g_nFourCC_OSGN) != 0;
        ASSERT_TRUE(object.RebuildISGNChunk()) << c.strName;
        ASSERT_TRUE(!bOutputSignature || object.RebuildOSGNChunk()) << c.strName;
        const std::unique_ptr<IBlob> pBlob(
            object.CreateShaderBlob(g_nChunk_ISGN | g_nChunk_OSGN | g_nChunk_ShaderCode));
        ASSERT_NE(nullptr, pBlob) << c.strName;
        const std::map<std::uint32_t, Bytes> rebuilt = ChunksByTag(BlobBytes(*pBlob));
        EXPECT_EQ(chunks.at(g_nFourCC_ISGN), rebuilt.at(g_nFourCC_ISGN)) << c.strName;
        if (bOutputSignature)
        {
            EXPECT_EQ(chunks.at(g_nFourCC_OSGN), rebuilt.at(g_nFourCC_OSGN)) << c.strName;
        }
        else
        {
            EXPECT_EQ(0u, rebuilt.count(g_nFourCC_OSGN)) << c.strName;
        }
    }
}

} // namespace
