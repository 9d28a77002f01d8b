// Shader containers from real compilers, through the Direct3D 10/11 shader object: each one is either
// refused with one of the debugger's own refusals, for a reason that the program really holds, or patched at
// every stop and for every declared input into a program whose blocks balance and whose registers are
// declared, and which an independent compiler (vkd3d-compiler) accepts whenever it accepts the original.
#include "ContainerCorpus.h"
#include "PatchedProgramChecks.h"
#include "RecordingHost.h"
#include "ShaderDebuggerDX11.h"
#include "ShaderDebuggerMessages.h"
#include "ShaderDebuggerShaderDX11.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace ContainerCorpus;
using namespace NEB_ShaderDebugger;

constexpr std::uint32_t g_nCustomData = 53;

// At most as many compiler runs at once as the shared build machine allows a developer.
constexpr unsigned g_nCompilerRuns = 3;

struct Debugger
{
    DXXTest::RecordingHost* pHost = new DXXTest::RecordingHost();
    std::unique_ptr<CShaderDebuggerHost> pOwner{pHost};
    CShaderDebuggerDX11* pDebugger = new CShaderDebuggerDX11(pHost);
    Debugger() { pHost->RegisterDebugger(pDebugger); }
};

// What a container's program holds, read with plain offsets: its opcodes, and those of its instructions
// that write an output through a relative index.
struct ProgramFacts
{
    std::set<std::uint32_t> opcodes;
    std::set<std::uint32_t> relativeOutputWrites;
};

ProgramFacts ReadFacts(const Bytes& container)
{
    ProgramFacts facts;
    const std::map<std::uint32_t, Bytes> chunks = ChunksByTag(container);
    for (const std::uint32_t tag : {0x52444853u /* SHDR */, 0x58454853u /* SHEX */})
    {
        const auto it = chunks.find(tag);
        if (it == chunks.end())
        {
            continue;
        }
        const Bytes& chunk = it->second;
        const std::size_t nEnd = std::min<std::size_t>(chunk.size(), 8 + 4 * std::size_t{Word(chunk, 12)});
        for (std::size_t nOffset = 16; nOffset + 4 <= nEnd;)
        {
            const std::uint32_t token = Word(chunk, nOffset);
            const std::uint32_t opcode = token & 0x7FF;
            const std::uint32_t nLength = opcode == g_nCustomData && nOffset + 8 <= nEnd
                                              ? Word(chunk, nOffset + 4)
                                              : (token >> 24) & 0x7F;
            if (nLength == 0 || nOffset + 4 * std::size_t{nLength} > nEnd)
            {
                break;
            }
            facts.opcodes.insert(opcode);
            std::size_t nOperand = nOffset + 4;
            for (std::uint32_t t = token; (t & 0x80000000u) != 0 && nOperand < nOffset + 4 * nLength;)
            {
                t = Word(chunk, nOperand);
                nOperand += 4; // extended opcode tokens
            }
            if (opcode != g_nCustomData && nOperand < nOffset + 4 * nLength)
            {
                const std::uint32_t operand = Word(chunk, nOperand);
                const bool bOutput = ((operand >> 12) & 0xFF) == 2;
                const bool bRelative = ((operand >> 20) & 0x3) >= 1 && ((operand >> 22) & 0x7) != 0;
                if (bOutput && bRelative)
                {
                    facts.relativeOutputWrites.insert(opcode);
                }
            }
            nOffset += 4 * std::size_t{nLength};
        }
    }
    return facts;
}

// The program type of the version token (bits 16-31), or ~0 without a program chunk.
std::uint32_t ProgramType(const Bytes& container)
{
    const std::map<std::uint32_t, Bytes> chunks = ChunksByTag(container);
    for (const std::uint32_t tag : {0x52444853u, 0x58454853u})
    {
        const auto it = chunks.find(tag);
        if (it != chunks.end() && it->second.size() >= 12)
        {
            return Word(it->second, 8) >> 16;
        }
    }
    return ~0u;
}

std::string Formatted(const char* szFormat, const char* szName)
{
    char szText[256];
    std::snprintf(szText, sizeof(szText), szFormat, szName);
    return szText;
}

// Empty when the refusal is one of the debugger's own and the program holds what it names; otherwise why
// not.
std::string CheckRefusal(const Container& c, const std::string& strMessage)
{
    const ProgramFacts facts = ReadFacts(c.bytes);
    const std::uint32_t type = ProgramType(c.bytes);
    struct StageRefusal
    {
        const char* szMessage;
        std::uint32_t type;
    };
    // Vertex programs are debugged; only these stages are refused.
    const StageRefusal stages[] = {
        {ES_CanNotDebug_GeometryShader, 2}, {ES_CanNotDebug_HullShader, 3}, {ES_CanNotDebug_DomainShader, 4}};
    for (const StageRefusal& stage : stages)
    {
        if (strMessage == stage.szMessage)
        {
            return type == stage.type ? "" : "a stage refusal for program type " + std::to_string(type);
        }
    }
    // Instructions that the patch cannot follow, by opcode: the refusal must name one the program holds.
    struct OpcodeRefusal
    {
        const char* szFormat;
        std::vector<std::uint32_t> opcodes;
    };
    const OpcodeRefusal ops[] = {
        {ES_CanNotDebug_UnsupportedOp, {76, 23, 4, 5, 6, 9, 10, 13, 19, 20, 44, 63}},
        {ES_CanNotDebug_AtomicOps, {178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189}}};
    for (const OpcodeRefusal& op : ops)
    {
        for (const std::uint32_t opcode : op.opcodes)
        {
            if (strMessage == Formatted(op.szFormat, GetDX10OpCodeName(opcode)))
            {
                return facts.opcodes.count(opcode) != 0 ? ""
                                                        : "names an opcode that the program does not hold";
            }
        }
    }
    // An output written through a relative index cannot be redirected; the refusal names its instruction.
    for (const std::uint32_t opcode : facts.relativeOutputWrites)
    {
        if (strMessage == Formatted(ES_CanNotDebug_UnsupportedOp, GetDX10OpCodeName(opcode)))
        {
            return "";
        }
    }
    // The opcode table ends with the models that it describes; a program of a later one is refused by name.
    constexpr std::uint32_t nLastKnownOpcode = 207;
    if (strMessage == Formatted(ES_CanNotDebug_UnsupportedOp, "Unknown OpCode"))
    {
        const bool bLater = facts.opcodes.upper_bound(nLastKnownOpcode) != facts.opcodes.end();
        return bLater ? "" : "an unknown opcode refused in a program that holds none";
    }
    if (strMessage == ES_CanNotDebug_DynamicLinkage)
    {
        return facts.opcodes.count(120) != 0 ? "" : "dynamic linkage without an interface call";
    }
    if (strMessage == ES_CanNotDebug_PixelShaderUAVs)
    {
        const bool bViews =
            facts.opcodes.count(156) + facts.opcodes.count(157) + facts.opcodes.count(158) != 0;
        return type == 0 && bViews ? "" : "pixel views refused in a program without them";
    }
    // A compiler's program is sound, and leaves room in the register file: these would be faults of ours.
    return "refused with \"" + strMessage + "\"";
}

// Empty when every output register that a pixel or vertex program declares has its element in the
// container's output signature, as a runtime requires before it creates the shader or streams its outputs;
// otherwise the first one without.
std::string OutputSignatureFault(const Bytes& container)
{
    constexpr std::uint32_t nDclOutput = 101;
    constexpr std::uint32_t nOperandOutput = 2;
    constexpr std::size_t nElementBytes = 24;
    const std::map<std::uint32_t, Bytes> chunks = ChunksByTag(container);
    const auto program = chunks.count(0x52444853u) != 0 ? chunks.find(0x52444853u) : chunks.find(0x58454853u);
    const auto signature = chunks.find(0x4E47534Fu); // OSGN
    if (program == chunks.end() || program->second.size() < 16 || Word(program->second, 8) >> 16 > 1)
    {
        return "";
    }
    std::set<std::uint32_t> signed_;
    if (signature != chunks.end() && signature->second.size() >= 16)
    {
        const Bytes& osgn = signature->second;
        const std::uint32_t nElements = Word(osgn, 8);
        for (std::uint32_t i = 0; i < nElements && 16 + (i + 1) * nElementBytes <= osgn.size(); ++i)
        {
            signed_.insert(Word(osgn, 16 + i * nElementBytes + 16));
        }
    }
    const Bytes& chunk = program->second;
    const std::size_t nEnd = std::min<std::size_t>(chunk.size(), 8 + 4 * std::size_t{Word(chunk, 12)});
    for (std::size_t nOffset = 16; nOffset + 4 <= nEnd;)
    {
        const std::uint32_t token = Word(chunk, nOffset);
        const std::uint32_t opcode = token & 0x7FF;
        const std::uint32_t nLength =
            opcode == g_nCustomData && nOffset + 8 <= nEnd ? Word(chunk, nOffset + 4) : (token >> 24) & 0x7F;
        if (nLength == 0)
        {
            break;
        }
        if (opcode == nDclOutput && nLength >= 3 &&
            ((Word(chunk, nOffset + 4) >> 12) & 0xFF) == nOperandOutput &&
            signed_.count(Word(chunk, nOffset + 8)) == 0)
        {
            return "o" + std::to_string(Word(chunk, nOffset + 8)) +
                   " is declared but not in the output signature";
        }
        nOffset += 4 * std::size_t{nLength};
    }
    return "";
}

struct Patched
{
    std::string strWhat; // container and stop
    Bytes container;
    bool bCompile = false; // whether the compiler accepted the original
};

// The patched containers that the compiler refuses, checked a few at a time.
std::vector<std::string> CompilerRefusals(const std::vector<Patched>& patched)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::vector<std::string>> refused(g_nCompilerRuns);
    std::vector<std::thread> runs;
    for (unsigned i = 0; i < g_nCompilerRuns; ++i)
    {
        runs.emplace_back(
            [&, i]
            {
                for (std::size_t n = next++; n < patched.size(); n = next++)
                {
                    if (patched[n].bCompile && !DXXTest::CompilerAccepts(patched[n].container))
                    {
                        refused[i].push_back(patched[n].strWhat);
                    }
                }
            });
    }
    for (std::thread& run : runs)
    {
        run.join();
    }
    std::vector<std::string> all;
    for (const std::vector<std::string>& some : refused)
    {
        all.insert(all.end(), some.begin(), some.end());
    }
    std::sort(all.begin(), all.end());
    return all;
}

TEST(CorpusPatching, EveryShaderIsRefusedForWhatItHoldsOrPatchedAtEveryStopIntoASoundProgram)
{
    SKIP_WITHOUT_CORPUS();
    std::map<std::string, unsigned> refusals;
    unsigned nPatchedShaders = 0;
    unsigned nOriginalsTheCompilerRefuses = 0;
    std::vector<Patched> patched;
    for (const Container& c : Corpus())
    {
        SCOPED_TRACE(c.strName);
        Debugger debugger;
        CShaderDebuggerShaderDX11 object(debugger.pDebugger, c.bytes.data(), c.bytes.size());
        if (!object.IsShaderDebuggable(DM_Asm))
        {
            ShaderInfo info;
            object.GetShaderInfo(info);
            const std::string strMessage = info.strDebugErrorAsm;
            EXPECT_EQ(CheckRefusal(c, strMessage), "");
            ++refusals[strMessage];
            continue;
        }
        ++nPatchedShaders;
        const bool bCompile = DXXTest::CompilerAccepts(c.bytes);
        nOriginalsTheCompilerRefuses += bCompile ? 0 : 1;
        auto add = [&](const std::string& strStop, const ProgramCounter& pc, const Register& input)
        {
            const std::unique_ptr<IBlob> pContainer = object.CreatePatchedContainer(pc, input);
            if (pContainer == nullptr)
            {
                ADD_FAILURE() << "no patched program for " << strStop;
                return;
            }
            EXPECT_EQ(DXXTest::CheckStructure(object.PatchProgramChunk(pc, input)), "") << strStop;
            Bytes container = BlobBytes(*pContainer);
            EXPECT_EQ(OutputSignatureFault(container), "") << strStop;
            patched.push_back({c.strName + " " + strStop, std::move(container), bCompile});
        };
        for (const ProgramCounter& pc : DXXTest::StopsOf(object))
        {
            add("stop " + std::to_string(pc.m_nPos), pc, g_Reg_NULL);
        }
        for (const auto& [id, mask] : object.GetInputRegisters())
        {
            add("input capture of " + std::to_string(id.type) + ":" + std::to_string(id.number), g_PC_NULL,
                Register(id, mask));
        }
    }
    const std::vector<std::string> refused = CompilerRefusals(patched);
    for (const std::string& strWhat : refused)
    {
        ADD_FAILURE() << "the compiler refuses the patched program of " << strWhat;
    }

    unsigned nRefused = 0;
    std::printf("Corpus patching: %zu containers\n", Corpus().size());
    for (const auto& [strMessage, nCount] : refusals)
    {
        std::printf("  refused, \"%s\": %u\n", strMessage.c_str(), nCount);
        nRefused += nCount;
    }
    std::printf("  patched: %u shaders, %zu programs; the compiler accepts %zu of those it was given (%u "
                "originals it refuses itself)\n",
                nPatchedShaders, patched.size(),
                static_cast<std::size_t>(std::count_if(patched.begin(), patched.end(),
                                                       [](const Patched& p) { return p.bCompile; })) -
                    refused.size(),
                nOriginalsTheCompilerRefuses);
    EXPECT_EQ(nRefused + nPatchedShaders, Corpus().size());
}

} // namespace
