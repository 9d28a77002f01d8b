// Programs damaged in every way a single token can be: cut after every token, and every bit of every token
// flipped in turn. Decoding them must end, read nothing outside what they hold (the sanitizer builds see
// that), and never consume a token without progress.
#include "../FrameworkTestDebugger.h"
#include "../FrameworkTestHost.h"
#include "DecodedProgram.h"
#include "ShaderDebuggerInstructionDX9.h"
#include "ShaderDebuggerInstructionDXX.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace NEB_ShaderDebugger;

namespace
{

using Tokens = std::vector<std::uint32_t>;

constexpr std::uint32_t Op(std::uint32_t opcode, std::uint32_t nLength)
{
    return opcode | (nLength << 24);
}

// A small program with one of each thing the decoder walks: declarations with and without operands, an
// extended opcode token, an extended operand token, a relative index, 32- and 64-bit immediates, custom data
// and two destinations.
const Tokens& DXXProgram()
{
    // clang-format off
    static const Tokens s_Program = {
        Op(104, 2), 4,                                                     // dcl_temps 4
        Op(95, 3), 0x00101072, 1,                                          // dcl_input v1.xyz
        Op(53, 0) | (3u << 11), 6, 1, 2, 3, 4,                             // immediate constant buffer
        Op(54, 6), 0x00100032, 0, 0x8010000A, 0x00000041, 2,               // mov r0.xy, -r2.x
        Op(54, 8), 0x00100012, 1, 0x00008E46 | (2u << 20) | (3u << 25), 0, 4, 0x0010000A, 1, // mov r1.x, cb0[r1.x + 4]
        Op(199, 8), 0x00100032, 3, 0x00005002, 0, 0x3FF00000, 0, 0x3FF00000, // dmov r3.xy, d(1.0, 1.0)
        Op(38, 8), 0x0000D000, 0x00100012, 1, 0x0010000A, 2, 0x0010000A, 3, // imul null, r1.x, r2.x, r3.x
        Op(69, 10) | 0x80000000u, 1, 0x001020F2, 0, 0x00101006, 0, 0x00107E46, 3, 0x00106000, 2, // sample_aoffimmi
        Op(62, 1),                                                         // ret
    };
    // clang-format on
    return s_Program;
}

// A ps_3_0 shader with a comment, a definition with a negative value, a declaration, a predicated
// instruction and a relative source.
const Tokens& DX9Shader()
{
    // clang-format off
    static const Tokens s_Shader = {
        0xFFFF0300,                                                             // ps_3_0
        0x0002FFFE, 0x42415443, 0x80000000,                                     // comment
        0x05000051, 0xA00F0005, 0x3F800000, 0x40000000, 0xBF800000, 0x00000000, // def c5
        0x0200001F, 0x90000000, 0xA00F0800,                                     // dcl_2d s0
        0x14000002, 0x800F0001, 0xB0E41000, 0x80E40002, 0x80E40003,             // (p0) add r1, r2, r3
        0x03000001, 0x800F0000, 0xA0E42000, 0xF0E40800,                         // mov r0, c[aL]
        0x0000FFFF,                                                             // end
    };
    // clang-format on
    return s_Shader;
}

void DecodeDX9(const Tokens& tokens, CShaderDebuggerInstructionDX9& instruction)
{
    if (tokens.empty())
    {
        return;
    }
    DX9InputTokenStream stream(nullptr, tokens.data(), tokens.size());
    std::size_t nReads = 0;
    while (instruction.ReadInstruction(stream))
    {
        ASSERT_LE(++nReads, tokens.size());
        Register reg;
        instruction.GetDestRegister(reg);
        for (std::uint32_t i = 0; i <= instruction.GetNumSrcParams(); ++i)
        {
            std::uint32_t dwToken = 0;
            instruction.GetSrcRegister(i, reg);
            instruction.GetSrcParam(i, dwToken);
        }
        DX9OutputTokenStream out(nullptr, 16);
        instruction.WriteInstruction(out);
    }
}

} // namespace

TEST(MalformedPrograms, FixturesAreWholeProgramsToBeginWith)
{
    DXXInputTokenStream dxx(nullptr, DXXProgram().data(), DXXProgram().size());
    CShaderDebuggerInstructionDXX instruction(nullptr);
    int nInstructions = 0;
    while (instruction.ReadInstruction(dxx))
    {
        ++nInstructions;
    }
    EXPECT_EQ(nInstructions, 9);
    EXPECT_EQ(dxx.GetTokensLeft(), 0u);

    DX9InputTokenStream dx9(nullptr, DX9Shader().data(), DX9Shader().size());
    CShaderDebuggerInstructionDX9 instruction9(nullptr);
    nInstructions = 0;
    while (instruction9.ReadInstruction(dx9))
    {
        ++nInstructions;
    }
    EXPECT_EQ(nInstructions, 7);
    EXPECT_EQ(dx9.GetTokensLeft(), 0u);
}

TEST(MalformedPrograms, CutAfterEveryToken)
{
    for (std::size_t nLength = 0; nLength < DXXProgram().size(); ++nLength)
    {
        DecodedProgram::DecodeEveryInstruction(Tokens(DXXProgram().data(), DXXProgram().data() + nLength));
    }
    CShaderDebuggerInstructionDX9 instruction(nullptr);
    for (std::size_t nLength = 0; nLength < DX9Shader().size(); ++nLength)
    {
        DecodeDX9(Tokens(DX9Shader().data(), DX9Shader().data() + nLength), instruction);
    }
}

TEST(MalformedPrograms, EveryBitOfEveryTokenFlipped)
{
    for (std::size_t nToken = 0; nToken < DXXProgram().size(); ++nToken)
    {
        for (std::uint32_t nBit = 0; nBit < 32; ++nBit)
        {
            Tokens mutated = DXXProgram();
            mutated[nToken] ^= 1u << nBit;
            DecodedProgram::DecodeEveryInstruction(mutated);
        }
    }
    CShaderDebuggerInstructionDX9 instruction(nullptr);
    for (std::size_t nToken = 0; nToken < DX9Shader().size(); ++nToken)
    {
        for (std::uint32_t nBit = 0; nBit < 32; ++nBit)
        {
            Tokens mutated = DX9Shader();
            mutated[nToken] ^= 1u << nBit;
            DecodeDX9(mutated, instruction);
        }
    }
}

TEST(MalformedPrograms, TokensOfAllOnesOrZeros)
{
    for (std::uint32_t value : {0x00000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x7F000035u})
    {
        DecodedProgram::DecodeEveryInstruction(Tokens(300, value));
        CShaderDebuggerInstructionDX9 instruction(nullptr);
        DecodeDX9(Tokens(300, value), instruction);
    }
}

// A program that ends inside an instruction fails the read where the stream runs out: the log shows the
// failed check of that read (Direct3D 10/11) and one error (Direct3D 9), and nothing stops.
TEST(MalformedPrograms, ACutInstructionReportsTheReadThatRanOut)
{
    FrameworkTest::CRecordingHost host;
    FrameworkTest::CTestDebugger debugger(&host);
    const Tokens cutDXX(DXXProgram().begin(), DXXProgram().begin() + 7);
    DXXInputTokenStream dxx(&debugger, cutDXX.data(), cutDXX.size());
    CShaderDebuggerInstructionDXX instruction(&debugger);
    ASSERT_TRUE(instruction.ReadInstruction(dxx));
    ASSERT_TRUE(instruction.ReadInstruction(dxx));
    EXPECT_FALSE(instruction.ReadInstruction(dxx)); // the custom data lacks its last tokens
    ASSERT_EQ(host.m_Lines.size(), 1u);
    EXPECT_EQ(host.m_Lines[0].first, logASSERT);
    EXPECT_NE(host.m_Lines[0].second.find("(m_nTokensRead + nNumTokens) <= this->GetTokenCount()"),
              std::string::npos)
        << host.m_Lines[0].second;

    const Tokens cutExtended = {0x80000000u | (3u << 24) | 54u};
    DXXInputTokenStream extended(&debugger, cutExtended.data(), cutExtended.size());
    EXPECT_FALSE(instruction.ReadInstruction(extended));
    ASSERT_EQ(host.m_Lines.size(), 2u);
    EXPECT_NE(host.m_Lines[1].second.find("stream.ReadToken(m_dwTokens[dwOpcodeTokenLen])"),
              std::string::npos)
        << host.m_Lines[1].second;

    const Tokens cutDX9(DX9Shader().begin(), DX9Shader().begin() + 8);
    DX9InputTokenStream dx9(&debugger, cutDX9.data(), cutDX9.size());
    CShaderDebuggerInstructionDX9 instruction9(&debugger);
    ASSERT_TRUE(instruction9.ReadInstruction(dx9));
    ASSERT_TRUE(instruction9.ReadInstruction(dx9));
    EXPECT_FALSE(instruction9.ReadInstruction(dx9)); // the definition lacks two of its values
    ASSERT_EQ(host.m_Lines.size(), 3u);
    EXPECT_EQ(host.m_Lines[2].first, logERROR) << host.m_Lines[2].second;
}
