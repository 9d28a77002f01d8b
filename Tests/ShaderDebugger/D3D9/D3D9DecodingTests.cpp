// The Direct3D 9 instruction decoder on instructions that a stream holds only in part: the read that found
// no token is logged by its name, and the read fails, so that no caller takes part of an instruction for a
// whole one.
#include "D3D9Tokens.h"
#include "DX9Opcodes.h"
#include "RecordingD3D9Host.h"
#include "ShaderDebuggerDX9.h"
#include "ShaderDebuggerInstructionDX9.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace D3D9Test;

namespace
{

constexpr std::uint32_t PREDICATED = 0x10000000u;
constexpr std::uint32_t RELATIVE = 0x00002000u;

struct CutCase
{
    const char* szWhat;
    std::vector<std::uint32_t> tokens; // after the version token
    const char* szLogged;
};

} // namespace

TEST(DX9Decoding, ACutInstructionFailsItsReadAndNamesTheReadThatFoundNoToken)
{
    const std::vector<CutCase> cases = {
        {"no parameter", {Ins(MOV, 2)}, "stream.PeekToken(dwToken)"},
        {"def values",
         {Ins(DEF, 5), Dst(R_CONST, 0), Bits(1), Bits(2)},
         "stream.ReadToken(m_dwTokens[m_nLength])"},
        {"dcl register", {Ins(DCL, 2), 0x80000000u}, "stream.PeekToken(m_dwTokens[m_nLength])"},
        {"predicate", {Ins(ADD, 4) | PREDICATED, Dst(R_TEMP, 0)}, "stream.PeekToken(dwToken1)"},
        {"relative address",
         {Ins(MOV, 3), Dst(R_TEMP, 0), Src(R_CONST, 0) | RELATIVE},
         "stream.ReadToken(m_dwTokens[m_nLength])"},
    };
    for (const CutCase& c : cases)
    {
        SCOPED_TRACE(c.szWhat);
        auto* pHost = new CRecordingHost();
        auto* pDebugger = new CShaderDebuggerDX9(pHost);
        pHost->RegisterDebugger(pDebugger);
        std::vector<std::uint32_t> tokens = {PS_3_0};
        tokens.insert(tokens.end(), c.tokens.begin(), c.tokens.end());
        DX9InputTokenStream stream(pDebugger, tokens.data(), static_cast<std::uint32_t>(tokens.size()));
        CShaderDebuggerInstructionDX9 instruction(pDebugger);
        ASSERT_TRUE(instruction.ReadInstruction(stream));
        EXPECT_EQ(instruction.GetOpcode(), static_cast<std::uint32_t>(DX9_OP_VERSION));
        EXPECT_EQ(instruction.GetInstructionToken(), PS_3_0);
        EXPECT_FALSE(instruction.ReadInstruction(stream));
        EXPECT_EQ(instruction.GetLength(), 0u);
        EXPECT_TRUE(std::any_of(pHost->m_Log.begin(), pHost->m_Log.end(),
                                [&](const std::string& strLine)
                                { return strLine.find(c.szLogged) != std::string::npos; }))
            << "expected the log to name " << c.szLogged;
        delete pHost;
    }
}
