// The patched programs: the exact tokens of a small pixel stop worked out by hand, and for every stop of
// the test programs a container that an independent compiler of the bytecode (vkd3d-compiler) accepts,
// whose blocks balance and whose registers are declared.
#include "DXXTestPrograms.h"
#include "RecordingHost.h"
#include "ShaderDebuggerDX10.h"
#include "ShaderDebuggerDX11.h"
#include "ShaderDebuggerInstructionDXX.h"
#include "ShaderDebuggerShaderDX10.h"
#include "ShaderDebuggerShaderDX11.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace
{

using namespace NEB_ShaderDebugger;
using DXXTest::FloatBits;

struct Debugger
{
    DXXTest::RecordingHost* pHost = new DXXTest::RecordingHost();
    std::unique_ptr<CShaderDebuggerHost> pOwner{pHost};
    CShaderDebuggerDX11* pDebugger = new CShaderDebuggerDX11(pHost);
    Debugger() { pHost->RegisterDebugger(pDebugger); }
};

TEST(Patching, APixelStopIsTheProgramUpToItWithTheValueAndMaskWrittenOut)
{
    Debugger debugger;
    const DXXTest::Bytes shader = DXXTest::TwoMovPixelShader(DXXTest::PS_4_0);
    CShaderDebuggerShaderDX10 object(debugger.pDebugger, shader.data(), shader.size());
    ASSERT_TRUE(object.IsShaderDebuggable(DM_Asm));
    const std::uint32_t clears[] = {0x08000036, 0x001000F2, 0, 0x00004002, 0, 0, 0, 0};
    std::vector<std::uint32_t> expected = {0x52444853, 316,        0x00000040, 79, 0x03000065, 0x001020F2,
                                           0,          0x03000065, 0x001020F2, 1,  0x02000068, 4};
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        expected.insert(expected.end(), std::begin(clears), std::end(clears));
        expected[expected.size() - 6] = i;
    }
    const std::vector<std::uint32_t> position0 = {0x08000036,       0x001000F2,      0,
                                                  0x00004002,       FloatBits(1.0f), FloatBits(0.5f),
                                                  FloatBits(0.25f), FloatBits(1.0f)};
    expected.insert(expected.end(), position0.begin(), position0.end());
    const std::vector<std::uint32_t> tail = {
        0x05000036, 0x001000F2, 3,          0x00100E46, 0, // the stop, into o0's replacement r3
        0x05000036, 0x001000F2, 1,          0x00100E46, 3, // the value into r1
        0x08000036, 0x001000F2, 2,          0x00004002, 0x3F800000, 0x3F800000, 0x3F800000,
        0x3F800000, 0x05000036, 0x001020F2, 0,          0x00100E46, 1, // results target
        0x05000036, 0x001020F2, 1,          0x00100E46, 2,             // mask target
        0x0100003E};
    expected.insert(expected.end(), tail.begin(), tail.end());
    ASSERT_EQ(expected.size(), 81u);
    EXPECT_EQ(object.PatchProgramChunk(ProgramCounter(1), g_Reg_NULL), expected);
}

// The program counters of every stop of a program: each position, with pass 1 of every loop around it.
std::vector<ProgramCounter> StopsOf(const CShaderDebuggerShaderDXX& object)
{
    std::vector<ProgramCounter> stops;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> open; // start, end
    for (std::uint32_t n = 0; n + 1 < object.GetInstructionCount(); ++n)
    {
        const std::uint32_t opcode = object.GetInstructionAt(n).GetOpCode();
        if (opcode == 48)
        {
            open.push_back({n, object.GetLoopAt(n)->GetEnd()});
        }
        ProgramCounter pc(n);
        for (const auto& [start, end] : open)
        {
            pc.AddLoop(start, end);
            pc.m_LoopStack.back().nLoopIteration = 1;
        }
        if (opcode == 22)
        {
            open.pop_back();
            continue; // an endloop is never a stop
        }
        stops.push_back(pc);
    }
    return stops;
}

#if !defined(_WIN32)
// Whether vkd3d-compiler turns the container into a program for another API.
bool CompilerAccepts(const std::vector<std::uint8_t>& container)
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
bool CompilerAccepts(const std::vector<std::uint8_t>&)
{
    return true;
}
#endif

// Blocks that open close in order, the program ends in a return, and no temporary beyond the declared
// count is named.
std::string CheckStructure(IShaderDebugger* pDebugger, const std::vector<std::uint32_t>& chunk)
{
    DXXInputTokenStream in(pDebugger, chunk.data() + 4, chunk.size() - 4);
    CShaderDebuggerInstructionDXX instruction(pDebugger);
    std::vector<std::uint32_t> blocks;
    std::uint32_t nTemps = 0;
    std::uint32_t nLast = 0;
    while (instruction.ReadInstruction(in))
    {
        const std::uint32_t opcode = instruction.GetOpCode();
        nLast = opcode;
        if (opcode == 104)
        {
            nTemps = instruction.GetTokens()[1];
        }
        if (opcode == 31 || opcode == 48)
        {
            blocks.push_back(opcode);
        }
        if (opcode == 21 || opcode == 22)
        {
            if (blocks.empty() || blocks.back() != (opcode == 21 ? 31u : 48u))
            {
                return "unbalanced block";
            }
            blocks.pop_back();
        }
        Register reg;
        for (std::uint32_t i = 0; instruction.IsInstruction() && i < 4; ++i)
        {
            if (instruction.GetSrcRegister(i, reg) && reg.reg.type == RT_Temp && reg.reg.number >= nTemps)
            {
                return "undeclared temporary r" + std::to_string(reg.reg.number);
            }
        }
        if (instruction.IsInstruction() && instruction.GetDestRegister(reg) && reg.reg.type == RT_Temp &&
            reg.reg.number >= nTemps)
        {
            return "undeclared temporary r" + std::to_string(reg.reg.number);
        }
    }
    if (!blocks.empty())
    {
        return "open block at the end";
    }
    return nLast == 62 ? "" : "no final return";
}

TEST(Patching, EveryStopGivesAProgramThatAnIndependentCompilerAccepts)
{
    struct Case
    {
        const char* szName;
        DXXTest::Bytes shader;
    };
    const Case cases[] = {{"squares", DXXTest::SquaresComputeShader()},
                          {"loop", DXXTest::LoopComputeShader()},
                          {"branches in a loop", DXXTest::BranchLoopComputeShader()},
                          {"early return", DXXTest::EarlyReturnComputeShader()},
                          {"reduction", DXXTest::ReductionComputeShader(2, 2, 2, false)},
                          {"stripped reduction", DXXTest::ReductionComputeShader(4, 2, 1, true)},
                          {"pixel", DXXTest::TwoMovPixelShader(DXXTest::PS_5_0)},
                          {"pixel position", DXXTest::PositionPixelShader()}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        ASSERT_TRUE(CompilerAccepts(c.shader)) << "the unpatched program";
        Debugger debugger;
        CShaderDebuggerShaderDX11 object(debugger.pDebugger, c.shader.data(), c.shader.size());
        ASSERT_TRUE(object.IsShaderDebuggable(DM_Asm));
        for (const ProgramCounter& pc : StopsOf(object))
        {
            const std::unique_ptr<IBlob> pContainer = object.CreatePatchedContainer(pc, g_Reg_NULL);
            ASSERT_NE(pContainer, nullptr) << "stop " << pc.m_nPos;
            const auto* p = static_cast<const std::uint8_t*>(pContainer->GetBufferPointer());
            EXPECT_TRUE(CompilerAccepts({p, p + pContainer->GetBufferSize()})) << "stop " << pc.m_nPos;
            EXPECT_EQ(CheckStructure(debugger.pDebugger, object.PatchProgramChunk(pc, g_Reg_NULL)), "")
                << "stop " << pc.m_nPos;
        }
        for (const auto& [id, mask] : object.GetInputRegisters())
        {
            const std::unique_ptr<IBlob> pContainer =
                object.CreatePatchedContainer(g_PC_NULL, Register(id, mask));
            ASSERT_NE(pContainer, nullptr);
            const auto* p = static_cast<const std::uint8_t*>(pContainer->GetBufferPointer());
            EXPECT_TRUE(CompilerAccepts({p, p + pContainer->GetBufferSize()})) << "input capture";
        }
    }
}

} // namespace
