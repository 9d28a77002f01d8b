// Checks of a patched Direct3D 10/11 program that do not trust the patch: an independent compiler of the
// bytecode (vkd3d-compiler) must accept the container, and a plain walk of its tokens must find balanced
// blocks, a final return and only registers that the program declares. Also the stops worth patching.
#pragma once

#include "ShaderDebuggerInstructionDXX.h"
#include "ShaderDebuggerShaderDXX.h"

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>
#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace DXXTest
{

#if !defined(_WIN32)
// Whether vkd3d-compiler turns the container into a program for another API. Safe to call from several
// threads at once: each call has a file of its own.
inline bool CompilerAccepts(const std::vector<std::uint8_t>& container)
{
    char szPath[] = "/tmp/quillon-dxbc-XXXXXX";
    const int fd = mkstemp(szPath);
    if (fd < 0)
    {
        return false;
    }
    const bool bWritten =
        write(fd, container.data(), container.size()) == static_cast<ssize_t>(container.size());
    close(fd);
    const std::string strCommand =
        std::string("vkd3d-compiler -x dxbc-tpf -b spirv-binary -o /dev/null ") + szPath + " >/dev/null 2>&1";
    const bool bAccepted = bWritten && std::system(strCommand.c_str()) == 0;
    std::remove(szPath);
    return bAccepted;
}
#else
// The independent compiler is a program of the build machine; under Wine only the structure is checked.
inline bool CompilerAccepts(const std::vector<std::uint8_t>&)
{
    return true;
}
#endif

namespace ProgramTokens
{
// Opcodes and operand types of the bytecode, written out here so that the check shares no table with the
// code that it checks.
constexpr std::uint32_t If = 31;
constexpr std::uint32_t EndIf = 21;
constexpr std::uint32_t Else = 18;
constexpr std::uint32_t Loop = 48;
constexpr std::uint32_t EndLoop = 22;
constexpr std::uint32_t Ret = 62;
constexpr std::uint32_t CustomData = 53;
constexpr std::uint32_t DclInput = 95;
constexpr std::uint32_t DclOutput = 101;
constexpr std::uint32_t DclOutputSGV = 102;
constexpr std::uint32_t DclOutputSIV = 103;
constexpr std::uint32_t DclTemps = 104;
constexpr std::uint32_t DclIndexableTemp = 105;
constexpr std::uint32_t DclUAVTyped = 156;
constexpr std::uint32_t DclTGSMStructured = 160;
// The declaration opcodes: those of the first models, those that later ones added, and one added last.
constexpr std::uint32_t FirstDcl = 88;
constexpr std::uint32_t LastDcl = 106;
constexpr std::uint32_t FirstDcl5 = 143;
constexpr std::uint32_t LastDcl5 = 162;
constexpr std::uint32_t DclGSInstanceCount = 206;

constexpr std::uint32_t OperandTemp = 0;
constexpr std::uint32_t OperandOutput = 2;
constexpr std::uint32_t OperandIndexableTemp = 3;
constexpr std::uint32_t OperandOutputDepth = 12;
constexpr std::uint32_t OperandUAV = 30;
constexpr std::uint32_t OperandTGSM = 31;
// The compute thread ids: vThreadID, vThreadGroupID, vThreadIDInGroup and its flattened form.
constexpr std::uint32_t FirstOperandThreadID = 32;
constexpr std::uint32_t LastOperandThreadID = 35;
} // namespace ProgramTokens

// The type and first index of an operand; `bNumbered` is false when the first index is not a plain
// immediate (relative addressing, or no index at all).
struct OperandName
{
    std::uint32_t type = 0;
    std::uint32_t number = 0;
    bool bNumbered = false;
};

inline OperandName NameOperand(const std::uint32_t* pOperand, std::uint32_t nLength)
{
    OperandName name;
    name.type = (pOperand[0] >> 12) & 0xFF;
    const std::uint32_t nIndexDimension = (pOperand[0] >> 20) & 0x3;
    const std::uint32_t nIndex0Representation = (pOperand[0] >> 22) & 0x7;
    std::uint32_t nFirstIndex = 1;
    while (nFirstIndex < nLength && (pOperand[nFirstIndex - 1] & 0x80000000u) != 0)
    {
        ++nFirstIndex; // extended operand tokens
    }
    if (nIndexDimension >= 1 && nIndex0Representation == 0 && nFirstIndex < nLength)
    {
        name.number = pOperand[nFirstIndex];
        name.bNumbered = true;
    }
    return name;
}

// Empty when the program chunk (tag, size, version, length, tokens) is sound: every if and loop closes in
// order, the last instruction is a return, there is at most one temporary declaration, and every
// temporary, output, indexable temporary, view, shared-memory block and thread id that an instruction names
// is declared. Otherwise what is wrong.
inline std::string CheckStructure(const std::vector<std::uint32_t>& chunk)
{
    using namespace ProgramTokens;
    if (chunk.size() < 5 || chunk[3] != chunk.size() - 2 || chunk[1] != (chunk.size() - 2) * 4)
    {
        return "the chunk's sizes disagree with its tokens";
    }
    std::vector<std::uint32_t> blocks;
    std::set<std::pair<std::uint32_t, std::uint32_t>> declared;
    std::uint32_t nTemps = 0;
    std::uint32_t nTempDeclarations = 0;
    std::uint32_t nLast = 0;
    std::string strFault;
    for (std::size_t i = 4; i < chunk.size() && strFault.empty();)
    {
        const std::uint32_t opcode = chunk[i] & 0x7FF;
        const std::uint32_t nLength =
            opcode == CustomData ? (i + 1 < chunk.size() ? chunk[i + 1] : 0) : (chunk[i] >> 24) & 0x7F;
        if (nLength == 0 || i + nLength > chunk.size())
        {
            return "an instruction runs past the end of the program";
        }
        const std::uint32_t* p = chunk.data() + i;
        i += nLength;
        if (opcode == CustomData)
        {
            continue;
        }
        std::uint32_t nOperand = 1;
        while (nOperand < nLength && (p[nOperand - 1] & 0x80000000u) != 0)
        {
            ++nOperand; // extended opcode tokens
        }
        const bool bDeclaresOperand = opcode == DclInput || opcode == DclOutput || opcode == DclOutputSGV ||
                                      opcode == DclOutputSIV ||
                                      (opcode >= DclUAVTyped && opcode <= DclTGSMStructured);
        if (opcode == DclTemps)
        {
            nTemps = nLength > 1 ? p[1] : 0;
            ++nTempDeclarations;
            continue;
        }
        if (opcode == DclIndexableTemp)
        {
            declared.insert({OperandIndexableTemp, nLength > 1 ? p[1] : ~0u});
            continue;
        }
        if (bDeclaresOperand)
        {
            const std::uint32_t nOperandLength =
                NEB_ShaderDebugger::GetDX10OperandLength(p + nOperand, nLength - nOperand);
            const OperandName name = NameOperand(p + nOperand, nOperandLength);
            declared.insert({name.type, name.bNumbered ? name.number : 0});
            continue;
        }
        // Other declarations name registers that the patch never adds; they are left to the compiler.
        if ((opcode >= FirstDcl && opcode <= LastDcl) || (opcode >= FirstDcl5 && opcode <= LastDcl5) ||
            opcode == DclGSInstanceCount)
        {
            continue;
        }
        nLast = opcode;
        if (opcode == If || opcode == Loop)
        {
            blocks.push_back(opcode);
        }
        if (opcode == Else && (blocks.empty() || blocks.back() != If))
        {
            return "an else outside an if";
        }
        if (opcode == EndIf || opcode == EndLoop)
        {
            if (blocks.empty() || blocks.back() != (opcode == EndIf ? If : Loop))
            {
                return "unbalanced block";
            }
            blocks.pop_back();
        }
        while (nOperand < nLength && strFault.empty())
        {
            const std::uint32_t nOperandLength =
                NEB_ShaderDebugger::GetDX10OperandLength(p + nOperand, nLength - nOperand);
            if (nOperandLength == 0)
            {
                // An instruction's own immediate data (an interface call's index) ends its operands.
                break;
            }
            const OperandName name = NameOperand(p + nOperand, nOperandLength);
            nOperand += nOperandLength;
            if (name.type >= FirstOperandThreadID && name.type <= LastOperandThreadID &&
                declared.count({name.type, 0}) == 0)
            {
                strFault = "undeclared thread id of operand type " + std::to_string(name.type);
            }
            if (!name.bNumbered)
            {
                continue;
            }
            const std::string strRegister = std::to_string(name.type) + ":" + std::to_string(name.number);
            if (name.type == OperandTemp && name.number >= nTemps)
            {
                strFault = "undeclared temporary r" + std::to_string(name.number);
            }
            else if ((name.type == OperandOutput || name.type == OperandIndexableTemp ||
                      name.type == OperandUAV || name.type == OperandTGSM) &&
                     declared.count({name.type, name.number}) == 0)
            {
                strFault = "undeclared register of operand type " + strRegister;
            }
        }
        if (strFault.empty())
        {
            // oDepth carries no index; it must have been declared all the same.
            const std::uint32_t nFirst = nLength > 1 ? (p[1] >> 12) & 0xFF : 0;
            if (nFirst == OperandOutputDepth && declared.count({OperandOutputDepth, 0}) == 0)
            {
                strFault = "undeclared depth output";
            }
        }
    }
    if (!strFault.empty())
    {
        return strFault;
    }
    if (nTempDeclarations > 1)
    {
        return "more than one temporary declaration";
    }
    if (!blocks.empty())
    {
        return "open block at the end";
    }
    return nLast == Ret ? "" : "no final return";
}

// The program counters of every stop: each position but the last, an endloop excepted, with the second
// pass of every loop around it, so that the loop limits are written too.
inline std::vector<NEB_ShaderDebugger::ProgramCounter>
StopsOf(const NEB_ShaderDebugger::CShaderDebuggerShaderDXX& object)
{
    std::vector<NEB_ShaderDebugger::ProgramCounter> stops;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> open;
    for (std::uint32_t n = 0; n + 1 < object.GetInstructionCount(); ++n)
    {
        const std::uint32_t opcode = object.GetInstructionAt(n).GetOpCode();
        if (opcode == ProgramTokens::Loop && object.GetLoopAt(n) != nullptr)
        {
            open.push_back({n, object.GetLoopAt(n)->GetEnd()});
        }
        NEB_ShaderDebugger::ProgramCounter pc(n);
        for (const auto& [start, end] : open)
        {
            pc.AddLoop(start, end);
            pc.m_LoopStack.back().nLoopIteration = 1;
        }
        if (opcode == ProgramTokens::EndLoop)
        {
            if (!open.empty())
            {
                open.pop_back();
            }
            continue;
        }
        stops.push_back(pc);
    }
    return stops;
}

// What is wrong with the patched program of one stop, or of one input capture (pc null): no container, a
// container that the compiler refuses, or a fault of its structure. Empty when it is sound.
inline std::string PatchFault(NEB_ShaderDebugger::CShaderDebuggerShaderDXX& object,
                              const NEB_ShaderDebugger::ProgramCounter& pc,
                              const NEB_ShaderDebugger::Register& input)
{
    const std::unique_ptr<IBlob> pContainer = object.CreatePatchedContainer(pc, input);
    if (pContainer == nullptr)
    {
        return "no patched container";
    }
    const auto* p = static_cast<const std::uint8_t*>(pContainer->GetBufferPointer());
    if (!CompilerAccepts({p, p + pContainer->GetBufferSize()}))
    {
        return "the compiler refuses the patched container";
    }
    return CheckStructure(object.PatchProgramChunk(pc, input));
}

// The writes of a vertex program that decide its position, in order: each write of one of the program's own
// temporaries, and each write of its position output together with the number of temporary writes before
// its instruction. Sources are compared token by token. `nPosition` is the output that holds the position
// in this chunk. Opcodes are the bytecode's: those without a destination, and those with two.
using PositionWrites = std::pair<std::vector<std::string>, std::vector<std::string>>;
inline PositionWrites WritesOfPosition(const std::vector<std::uint32_t>& chunk, std::uint32_t nTemps,
                                       std::uint32_t nPosition)
{
    using namespace ProgramTokens;
    static const std::set<std::uint32_t> noDestination = {2, 3, 7, 8, 13, 18, 21, 22, 31, 48, 58, 62, 63};
    static const std::set<std::uint32_t> twoDestinations = {38, 77, 78, 81}; // imul sincos udiv umul
    PositionWrites writes;
    for (std::size_t i = 4; i < chunk.size();)
    {
        const std::uint32_t opcode = chunk[i] & 0x7FF;
        const std::uint32_t nLength =
            opcode == CustomData ? (i + 1 < chunk.size() ? chunk[i + 1] : 0) : (chunk[i] >> 24) & 0x7F;
        if (nLength == 0 || i + nLength > chunk.size())
        {
            writes.first.push_back("an instruction runs past the end of the program");
            return writes;
        }
        const std::uint32_t* p = chunk.data() + i;
        i += nLength;
        const bool bDeclaration = (opcode >= FirstDcl && opcode <= LastDcl) ||
                                  (opcode >= FirstDcl5 && opcode <= LastDcl5) || opcode == DclGSInstanceCount;
        if (opcode == CustomData || bDeclaration || noDestination.count(opcode) != 0 || (p[0] & 0x80000000u))
        {
            continue;
        }
        // The patch starts from cleared temporaries; a clear in the program itself is left out alike.
        const std::uint32_t clear[] = {0x08000036, 0x001000F2, 0, 0x00004002, 0, 0, 0, 0};
        if (nLength == 8 && p[0] == clear[0] && p[1] == clear[1] && std::equal(p + 3, p + 8, clear + 3))
        {
            continue;
        }
        const std::uint32_t nDestinations = twoDestinations.count(opcode) != 0 ? 2 : 1;
        std::uint32_t nOperand = 1;
        std::vector<std::string> temps;
        std::vector<std::string> positions;
        for (std::uint32_t d = 0; d < nDestinations && nOperand < nLength; ++d)
        {
            const std::uint32_t nOperandLength =
                NEB_ShaderDebugger::GetDX10OperandLength(p + nOperand, nLength - nOperand);
            if (nOperandLength == 0)
            {
                break;
            }
            const OperandName name = NameOperand(p + nOperand, nOperandLength);
            const std::string strWrite = std::to_string(opcode) + " destination " + std::to_string(d) +
                                         " mask " + std::to_string((p[nOperand] >> 4) & 0xF);
            if (name.bNumbered && name.type == OperandTemp && name.number < nTemps)
            {
                temps.push_back(strWrite + " r" + std::to_string(name.number));
            }
            else if (name.bNumbered && name.type == OperandOutput && name.number == nPosition)
            {
                positions.push_back(strWrite + " position");
            }
            nOperand += nOperandLength;
        }
        std::string strSources;
        for (; nOperand < nLength; ++nOperand)
        {
            strSources += " " + std::to_string(p[nOperand]);
        }
        for (const std::string& strWrite : positions)
        {
            writes.second.push_back("after " + std::to_string(writes.first.size()) +
                                    " temporary writes: " + strWrite + strSources);
        }
        for (const std::string& strWrite : temps)
        {
            writes.first.push_back(strWrite + strSources);
        }
    }
    return writes;
}

// The temporary count and position output that a program chunk declares (the position none: ~0u).
inline std::pair<std::uint32_t, std::uint32_t>
DeclaredTempsAndPosition(const std::vector<std::uint32_t>& chunk)
{
    std::pair<std::uint32_t, std::uint32_t> declared = {0, ~0u};
    for (std::size_t i = 4; i < chunk.size();)
    {
        const std::uint32_t opcode = chunk[i] & 0x7FF;
        const std::uint32_t nLength = opcode == ProgramTokens::CustomData
                                          ? (i + 1 < chunk.size() ? chunk[i + 1] : 0)
                                          : (chunk[i] >> 24) & 0x7F;
        if (nLength == 0 || i + nLength > chunk.size())
        {
            break;
        }
        if (opcode == ProgramTokens::DclTemps && nLength == 2)
        {
            declared.first = chunk[i + 1];
        }
        if (opcode == ProgramTokens::DclOutputSIV && nLength == 4 && chunk[i + 3] == 1)
        {
            declared.second = chunk[i + 2];
        }
        i += nLength;
    }
    return declared;
}

// Empty when the patched vertex program of the stop (or input capture) computes the position as the
// program does: it writes the program's temporaries exactly as the program does, each once and in order,
// and its position output as the program writes its own, at the same points among those writes.
inline std::string PositionFault(NEB_ShaderDebugger::CShaderDebuggerShaderDXX& object,
                                 const NEB_ShaderDebugger::ProgramCounter& pc,
                                 const NEB_ShaderDebugger::Register& input)
{
    const auto* pChunk = static_cast<const std::uint32_t*>(object.GetShaderObject().GetShaderCodeChunk());
    const std::vector<std::uint32_t> original(pChunk,
                                              pChunk + object.GetShaderObject().GetShaderCodeChunkSize() / 4);
    const std::vector<std::uint32_t> patched = object.PatchProgramChunk(pc, input);
    const auto [nTemps, nPosition] = DeclaredTempsAndPosition(original);
    const std::uint32_t nPatchedPosition = DeclaredTempsAndPosition(patched).second;
    if (nPosition == ~0u || nPatchedPosition == ~0u)
    {
        return "no position output";
    }
    const PositionWrites expected = WritesOfPosition(original, nTemps, nPosition);
    const PositionWrites actual = WritesOfPosition(patched, nTemps, nPatchedPosition);
    auto compare = [](const std::vector<std::string>& e, const std::vector<std::string>& a,
                      const char* szWhat) -> std::string
    {
        for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i)
        {
            if (i >= e.size() || i >= a.size() || e[i] != a[i])
            {
                return std::string(szWhat) + " " + std::to_string(i) + ": the program's is \"" +
                       (i < e.size() ? e[i] : "none") + "\", the patch's \"" +
                       (i < a.size() ? a[i] : "none") + "\"";
            }
        }
        return "";
    };
    const std::string strTemps = compare(expected.first, actual.first, "temporary write");
    return !strTemps.empty() ? strTemps : compare(expected.second, actual.second, "position write");
}

} // namespace DXXTest
