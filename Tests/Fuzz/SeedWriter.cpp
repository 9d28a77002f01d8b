// Writes the starting inputs of every fuzz target, made from the tests' own fixtures: the ELF and kernel
// images that the system's tools build, the kernels and metadata in Tests/Kernels, hand-built Direct3D
// containers, and, when a folder of compiled shaders is given, its containers and token streams.
//
//     QuillonFuzzSeeds <output folder> [<shader corpus folder>]
//
// Each target's inputs go to <output folder>/<target>/; the fuzzers read them from there.
#include "CElf/CElf.h"
#include "ContainerFixtures.h"
#include "ElfFixtureImages.h"
#include "KernelImageFixture.h"
#include "ShaderUtils/DX10/D3D10ShaderObject.h"

#include "Machine/Machine.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Collects the outcome of a whole run. One seed that cannot be written turns Complete() false for
// good, yet the seeds after it are still written, so a single run reports every empty seed.
class CSeeds
{
public:
    explicit CSeeds(fs::path root) : m_Root(std::move(root)) {}

    // The name is used as the file name as it stands, and the stream truncates an existing file,
    // so a second seed with the same target and name replaces the first.
    void Write(const std::string& strTarget, const std::string& strName, const Bytes& bytes)
    {
        // The helpers below return an empty vector when they fail, and this one check turns that
        // into a message and a failed run. Callers can therefore pass a helper's result on without
        // testing it.
        if (bytes.empty())
        {
            std::fprintf(stderr, "seed %s/%s: nothing to write\n", strTarget.c_str(), strName.c_str());
            m_bComplete = false;
            return;
        }
        // The output stream does not create folders, so the target's folder has to exist before
        // the file is opened. A folder that is already there is no error.
        fs::create_directories(m_Root / strTarget);
        std::ofstream file(m_Root / strTarget / strName, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A file that failed to open also ends here, because writing to it leaves the stream in a
        // failed state. The earlier value is kept in the condition so that a later success cannot
        // hide a failure.
        m_bComplete = m_bComplete && file.good();
    }
    bool Complete() const { return m_bComplete; }

private:
    fs::path m_Root;
    bool m_bComplete = true;
};

// Copies the raw memory of a contiguous container, so the length counts bytes and not elements:
// three 32-bit tokens give 12 bytes in the host's byte order. An empty container gives an empty
// result, since sizeof does not evaluate data[0].
template <typename Container>
Bytes BytesOf(const Container& data)
{
    const auto* pBytes = reinterpret_cast<const std::uint8_t*>(data.data());
    return Bytes(pBytes, pBytes + data.size() * sizeof(data[0]));
}

// A file that cannot be opened gives an empty vector, the same as an empty file, and Write reports
// either. The stream buffer iterators take each byte as it is, whitespace included.
Bytes ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Looks in the folder itself and not below it, in whatever order the file system lists the
// entries. A folder that cannot be opened gives an empty list instead of an exception, which is
// what lets the shader corpus be left out.
std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& strExtension)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    {
        if (entry.path().extension() == strExtension)
        {
            files.push_back(entry.path());
        }
    }
    return files;
}

// Text that does not assemble becomes an empty vector, so the error surfaces in Write under the
// name of the seed.
Bytes Assemble(const std::string& strText)
{
    const StandIn::Machine::AssembleResult result = StandIn::Machine::Assemble(strText);
    return result.ok() ? BytesOf(result.tokens) : Bytes();
}

// The three-kernel image with its program's IL assembled into ".debugilbin", as a debug session of its first
// kernel holds it: the entry placeholder patched into a call of that kernel's function.
Bytes KernelImageWithBinaryIL()
{
    CElf elf(KernelImageFixture::Image(true));
    std::string strIL = KernelImageFixture::DEBUG_IL;
    const std::string strPlaceholder = ";$$$$$$$$$$";
    const std::size_t nAt = strIL.find(strPlaceholder);
    if (nAt != std::string::npos)
    {
        strIL.replace(nAt, strPlaceholder.size(),
                      "call " + std::to_string(KernelImageFixture::KERNELS[0].uniqueId));
    }
    const Bytes tokens = Assemble(strIL);
    CElfSection* pSection = elf.AddSection(".debugilbin", SHT_PROGBITS, 0, 0, 4, 0);
    std::vector<char> stored;
    // The order of the tests matters: the section pointer is checked before it is used, and the
    // image is stored after the section has its data. Any failure gives an empty image, which
    // Write then reports.
    if (tokens.empty() || pSection == nullptr ||
        !pSection->SetData(reinterpret_cast<const char*>(tokens.data()), tokens.size()) ||
        !elf.Store(&stored))
    {
        return {};
    }
    return BytesOf(stored);
}

void WriteImageSeeds(CSeeds& seeds)
{
    for (const ElfFixtureImages::Fixture& fixture : ElfFixtureImages::FIXTURES)
    {
        seeds.Write("ElfImage", fixture.name, BytesOf(ElfFixtureImages::Image(fixture)));
    }
    for (const ElfFixtureImages::Fixture& fixture : ElfFixtureImages::REFUSED_FIXTURES)
    {
        seeds.Write("ElfImage", fixture.name, BytesOf(ElfFixtureImages::Image(fixture)));
    }
    // Built once and written under three targets. If building it fails, each of those writes
    // reports it.
    const Bytes withIL = KernelImageWithBinaryIL();
    for (const std::string& strTarget : {"ElfImage", "KernelImage"})
    {
        seeds.Write(strTarget, "kernels32.o", BytesOf(KernelImageFixture::Image(false)));
        seeds.Write(strTarget, "kernels64.o", BytesOf(KernelImageFixture::Image(true)));
        seeds.Write(strTarget, "relocated32.o", BytesOf(KernelImageFixture::RelocatedImage()));
        seeds.Write(strTarget, "debugilbin64.o", withIL);
    }
    seeds.Write("ILShader", "debugilbin64.o", withIL);
}

void WriteKernelSeeds(CSeeds& seeds, const fs::path& source)
{
    const fs::path kernels = source / "Tests" / "Kernels";
    for (const fs::path& path : FilesIn(kernels, ".meta"))
    {
        seeds.Write("Metadata", path.filename().string(), ReadFile(path));
    }
    // These generated files come after the ones read from the folder, so a generated seed replaces
    // a file's seed of the same name.
    for (const KernelImageFixture::Kernel& kernel : KernelImageFixture::KERNELS)
    {
        seeds.Write("Metadata", std::string(kernel.name) + ".meta",
                    BytesOf(KernelImageFixture::Metadata(kernel.name, kernel.uniqueId)));
    }
    std::vector<fs::path> programs = FilesIn(kernels, ".il");
    const std::vector<fs::path> more = FilesIn(kernels / "IL", ".il");
    programs.insert(programs.end(), more.begin(), more.end());
    for (const fs::path& path : programs)
    {
        const std::vector<std::uint8_t> text = ReadFile(path);
        // Both IL targets take the assembled tokens, not the text. A program that does not
        // assemble is reported once for each target.
        const Bytes tokens = Assemble(std::string(text.begin(), text.end()));
        seeds.Write("ILDecoding", path.stem().string(), tokens);
        seeds.Write("ILShader", path.stem().string(), tokens);
    }
}

void WriteRegisterNameSeeds(CSeeds& seeds)
{
    for (const char* szName : {"r5", "r65535", "cb2[5]", "cb15[4095]", "x1[3]", "v0", "o2", "l7", "vAbsTid0",
                               "PrivateUAVAccess8[0]", "cb0[r1.x]"})
    {
        // The text is both the file name and the content, without a terminating null: "r5" gives a
        // file of two bytes.
        seeds.Write("RegisterName", szName, BytesOf(std::string(szName)));
    }
}

// One record of each kind, tied to one short source text: the token "return" and the scope "main"
// both occur in a.hlsl, and the single instruction is a return with one output.
ContainerFixture::DebugInfo SmallDebugInfo()
{
    ContainerFixture::DebugInfo info;
    info.files = {{"a.hlsl", "float4 main() : SV_Target\n{\n    return 1;\n}\n"}};
    info.tokens = {{0, 2, 5, "return"}};
    info.variables = {{0, 3, 0, 0, 0, 0}};
    info.scopes = {{4, "main", 1, 0}};
    info.scopeVariables = {{0, 0, 1, 1, 4, 0, 1, 0, 0, 1, 0}};
    ContainerFixture::DebugOutput output;
    output.vars[0].nVar = 0;
    info.instructions = {{ContainerFixture::OP_Ret, 0, {output}, {0}, {0}, 0}};
    return info;
}

void WriteD3DSeeds(CSeeds& seeds, const fs::path& corpus)
{
    using namespace ContainerFixture;
    const Bytes debugChunk = DebugInfoChunk(SmallDebugInfo());
    seeds.Write("D3DContainer", "minimal", Container({OnePosition(), OneTarget(), Minimal()}));
    seeds.Write("D3DShader", "minimal", Container({OnePosition(), OneTarget(), Minimal()}));
    seeds.Write("D3DContainer", "debug-info", Container({OnePosition(), OneTarget(), Minimal(), debugChunk}));
    // This target starts 8 bytes into the chunk, and DXXProgram below starts 16 bytes into its
    // own. The corpus loop cuts at the same two offsets, so hand-built and corpus seeds have the
    // same layout.
    seeds.Write("D3DDebugInfo", "small", Bytes(debugChunk.begin() + 8, debugChunk.end()));
    const Bytes program = Minimal();
    seeds.Write("DXXProgram", "minimal", Bytes(program.begin() + 16, program.end()));

    for (const fs::path& path : FilesIn(corpus / "d3d10", ".bin"))
    {
        const Bytes container = ReadFile(path);
        seeds.Write("D3DContainer", path.stem().string(), container);
        seeds.Write("D3DShader", path.stem().string(), container);
        // The patch and stepping targets take one and two bytes of choices before the container.
        Bytes patch = {0x25};
        patch.insert(patch.end(), container.begin(), container.end());
        seeds.Write("D3DPatch", path.stem().string(), patch);
        Bytes stepping = {0x94, 0x05};
        stepping.insert(stepping.end(), container.begin(), container.end());
        seeds.Write("D3DStepping", path.stem().string(), stepping);
        D3D10ShaderObject object;
        // A container that the parser refuses has already been written for the four targets above.
        // It just yields no separate program or debug seed, and the run does not count as failed.
        if (!object.ParseShaderData(container.data(), container.size()))
        {
            continue;
        }
        const auto* pProgram = static_cast<const std::uint8_t*>(object.GetShaderCodeChunk());
        // The size is tested before the pointer is moved, so a missing or short chunk is passed
        // over without a report. A chunk of 40 bytes gives a seed of 24.
        if (object.GetShaderCodeChunkSize() > 16)
        {
            seeds.Write("DXXProgram", path.stem().string(),
                        Bytes(pProgram + 16, pProgram + object.GetShaderCodeChunkSize()));
        }
        const auto* pDebug = static_cast<const std::uint8_t*>(object.GetSDBGChunk());
        if (object.GetSDBGChunkSize() > 8)
        {
            seeds.Write("D3DDebugInfo", path.stem().string(),
                        Bytes(pDebug + 8, pDebug + object.GetSDBGChunkSize()));
        }
    }
    for (const fs::path& path : FilesIn(corpus / "d3d9", ".bin"))
    {
        seeds.Write("DX9Stream", path.stem().string(), ReadFile(path));
        seeds.Write("DX9Shader", path.stem().string(), ReadFile(path));
    }
    // ps_3_0; mov oC0, c0; end
    const std::uint32_t dx9[] = {0xFFFF0300, 0x02000001, 0x800F0800, 0xA0E40000, 0x0000FFFF};
    // The end pointer is reached by adding sizeof to a byte pointer, so all five tokens are
    // copied, 20 bytes.
    const Bytes mov(reinterpret_cast<const std::uint8_t*>(dx9),
                    reinterpret_cast<const std::uint8_t*>(dx9) + sizeof(dx9));
    seeds.Write("DX9Stream", "mov", mov);
    seeds.Write("DX9Shader", "mov", mov);
}

} // namespace

// Returns 2 for a missing output folder argument, 1 when a seed was empty or could not be written,
// and 0 otherwise, so a build step can stop on an incomplete set.
int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <output folder> [<shader corpus folder>]\n", argv[0]);
        return 2;
    }
    CSeeds seeds{fs::path(argv[1])};
    const fs::path source(QUILLON_SOURCE_DIR);
    WriteImageSeeds(seeds);
    WriteKernelSeeds(seeds, source);
    WriteRegisterNameSeeds(seeds);
    // Without a corpus argument the path is empty and the hand-built Direct3D seeds are still
    // written.
    WriteD3DSeeds(seeds, argc > 2 ? fs::path(argv[2]) : fs::path());
    return seeds.Complete() ? 0 : 1;
}
