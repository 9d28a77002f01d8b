// Decoding a Direct3D 10/11 program from outside (cut short, mutated, or no program at all) instruction by
// instruction, asking each instruction everything that the analysis and the patcher ask, and writing back a
// copy with its destinations redirected: under the sanitizers any read outside the tokens shows, and a read
// that makes no progress fails the test.
#pragma once

#include "DX10OpCodeTable.h"
#include "ShaderDebuggerInstructionDXX.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace DecodedProgram
{

inline void ExerciseInstruction(const NEB_ShaderDebugger::CShaderDebuggerInstructionDXX& instruction)
{
    using namespace NEB_ShaderDebugger;
    Register reg;
    instruction.GetDestRegister(reg);
    instruction.GetDestRegister2(reg);
    // Past the instruction's own source count too: those must be refused.
    for (std::uint32_t i = 0; i < MAX_SRC_REG_COUNT; ++i)
    {
        if (instruction.GetSrcRegister(i, reg))
        {
            instruction.ReadsFromReg(reg);
        }
    }
    instruction.GetSystemValueName();
    // Redirected as a patch does, to registers of other operand shapes, one destination dropped and then
    // the other.
    CShaderDebuggerInstructionDXX copy(instruction);
    DXXOutputTokenStream out(nullptr, 512);
    copy.SetDestRegister(RegisterID(RT_Temp, 9, 0), COMP_x);
    copy.SetDestRegister2(RegisterID(RT_OutputDepth, 0, 0), COMP_x);
    copy.SetDestRegister(RegisterID(RT_Null, 0, 0), 0);
    copy.WriteInstruction(out);
    copy.SetDestRegister2(RegisterID(RT_Null, 0, 0), 0);
    copy.SetDestRegister(RegisterID(RT_OutputDepth, 0, 0), COMP_x);
    copy.WriteInstruction(out);
    std::uint32_t dwToken = 0;
    for (std::uint32_t i = 0; i <= copy.GetLength() && copy.ReadToken(dwToken); ++i)
    {
    }
}

inline void DecodeEveryInstruction(const std::vector<std::uint32_t>& tokens)
{
    using namespace NEB_ShaderDebugger;
    if (tokens.empty())
    {
        return;
    }
    DXXInputTokenStream stream(nullptr, tokens.data(), tokens.size());
    CShaderDebuggerInstructionDXX instruction(nullptr);
    std::size_t nReads = 0;
    while (instruction.ReadInstruction(stream))
    {
        ASSERT_LE(++nReads, tokens.size()) << "every read consumes a token";
        ASSERT_LE(instruction.GetLength(), tokens.size());
        ExerciseInstruction(instruction);
    }
}

} // namespace DecodedProgram
