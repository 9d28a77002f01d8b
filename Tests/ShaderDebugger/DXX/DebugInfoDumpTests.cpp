// The debug-information text dump, compared line for line with a text written by hand; and debug
// information that lies about its own layout, read by the container, the source-level tables and the dump.
#include "../FrameworkTestHost.h"
#include "ContainerFixtures.h"

#include "HLSLDebugInfo.h"
#include "ShaderUtils/DX10/ShaderDebugInfoDump.h"

#include <gtest/gtest.h>

#include <random>

using namespace ContainerFixture;

namespace
{

DebugInfo SmallDebugInfo()
{
    DebugInfo info;
    info.files = {{"a.hlsl", "x"}, {"", ""}};
    info.tokens = {{0, 2, 5, "v"}, {7, 3, 1, "", 42}};
    info.variables = {{0, 3, 9, 9, 0, 1}, {1, 29, 5, 2, 0, 0}, {0, 19, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0}};
    info.inputVariables = {{0, 4, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 3}, {1, 9, 0, 1, 2, 77}};
    info.scopes = {{4, "main", 2, 0}};
    info.scopeVariables = {{0, 0, 1, 1, 4, 0, 2, 0, 0, 2, 0}};
    DebugOutput output;
    output.nSet = 4;
    output.nRegister = 3;
    output.vars[0] = {0, 0, 0, 0, 0, -1.5f, 2.25f, 1, 0};
    output.vars[2] = {2, 1, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0};
    output.vars[3] = {3, 0, 0, -5, 7, 0, 0, 0, 0};
    output.nIndexComp = 0;
    // Bits above the opcode's eleven are not part of it.
    info.instructions = {{56 | 0x800, 0, {output}, {0, 5}, {0, 9}, 1}};
    return info;
}

const char* const g_szExpectedDump = R"(ShaderDebugInfo
Size = 84
Creator = "fixture"
EntrypointName = "main"
ShaderTarget = "ps_5_0"
CompileFlags = 00001105
Files = 2
	File 0
		FileName = "a.hlsl"
		FileLen = 1
	File 1
		FileName = NULL
		FileLen = 0
Instructions = 1
	Instruction 0
		Id = 0
		Op = mul
		uOutputs = 1
			Output 0
				OutputRegisterSet = TEMP
				OutputReg = 3
				TempArrayReg = 4294967295
				OutputComponents = {0, 1, 2, 3}
					Var 0 = 0 - v ("a.hlsl", Line 2, Column5) (FLOAT)
						Float Range = -1.500000 - 2.250000
						bNaNPossible = TRUE, bInfPossible = FALSE
					Var 1 = 4294967295
					Var 2 = 2 - v ("a.hlsl", Line 2, Column5) (UINT)
						Uint Range = 1 - 4294967295
					Var 3 = 3 - v ("a.hlsl", Line 2, Column5) (INT)
						Int Range = -5 - 7
				IndexReg = 4294967295
				IndexComp = 0
		Token = v ("a.hlsl", Line 2, Column5)
		uNestingLevel = 1
		Scopes = 2
			Scope 0 = 0 - main (FUNC_PARAMS, 2 Variables)
			Scope 1 = 5 - 
		AccessedVars = 2
			AccessedVars 0 = 0 - v ("a.hlsl", Line 2, Column5) (VARIABLE, VECTOR)
			AccessedVars 1 = 9 - 
Variables = 4
	Variable 0
		Token = v ("a.hlsl", Line 2, Column5)
		Type = FLOAT
		ScopeVar = 0
		ScopeVarOffset = 1
	Variable 1
		Token = Token 42 ("", Line 3, Column1)
		Type = TEXTURE2DARRAY
		Register = 5
		Component = 2
		ScopeVar = 0
		ScopeVarOffset = 0
	Variable 2
		Token = v ("a.hlsl", Line 2, Column5)
		Type = UINT
		ScopeVar = 0
		ScopeVarOffset = 0
	Variable 3
		Token = v ("a.hlsl", Line 2, Column5)
		Type = INT
		ScopeVar = 0
		ScopeVarOffset = 0
InputVariables = 2
	InputVariable 0
		Var = v ("a.hlsl", Line 2, Column5)
		InitialRegisterSet = TEMP
	InputVariable 1
		Var = Token 42 ("", Line 3, Column1)
		InitialRegisterSet = LITERAL
		InitialBank = 0
		InitialRegister = 1
		InitialComponent = 2
		InitialValue = 77
Tokens = 2
	Token 0
		File = 0
		Line = 2
		Column = 5
		TokenLength = 1
		TokenId = v
	Token 1
		File = 7
		Line = 3
		Column = 1
		TokenLength = 0
		TokenId = NULL
Scopes = 1
	Scope 0
		ScopeType = FUNC_PARAMS
		uName = main
		uVariables = 2
		uVariableData = 0
ScopeVariables = 1
	ScopeVariable 0
		Token = v ("a.hlsl", Line 2, Column5)
		VarType = VARIABLE
		Class = VECTOR
		Rows = 1
		Columns = 4
		StructMemberScope = 0
		uArrayIndices = 2
		ArrayElements = NOT DONE
		ArrayStrides = NOT DONE
		uVariables = 2
		uFirstVariable = 0
		Variables = v ("a.hlsl", Line 2, Column5) (FLOAT)
)";

TEST(DebugInfoDump, WritesEveryTableAsIndentedLines)
{
    const Bytes chunk = DebugInfoChunk(SmallDebugInfo());
    std::string text = "before\n";
    ASSERT_TRUE(ShaderUtils::DumpShaderDebugInfo(chunk.data(), text));
    EXPECT_EQ(std::string("before\n") + g_szExpectedDump, text);
}

TEST(DebugInfoDump, RefusesANullChunkAndOneWhoseTablesDoNotFit)
{
    std::string text = "kept";
    EXPECT_FALSE(ShaderUtils::DumpShaderDebugInfo(nullptr, text));
    const Bytes chunk = DebugInfoChunk(SmallDebugInfo());
    const struct
    {
        const char* szCase;
        std::size_t nWord; // of the header
        std::uint32_t nValue;
    } cases[] = {
        {"header size below the header", 0, 80},
        {"instruction count beyond the chunk", 7, 0x00A00000},
        {"token table offset that wraps", 14, 0xFFFFFFF0},
        {"string store beyond the chunk", 20, 0x10000},
        {"creator without its end", 1, 0x7FFFFFFF},
    };
    for (const auto& c : cases)
    {
        Writer w{chunk};
        w.Patch(8 + 4 * c.nWord, c.nValue);
        EXPECT_FALSE(ShaderUtils::DumpShaderDebugInfo(w.b.data(), text)) << c.szCase;
        EXPECT_EQ("kept", text) << c.szCase;
    }
    // A scope list beyond the value store.
    DebugInfo info = SmallDebugInfo();
    Bytes bad = DebugInfoChunk(info);
    const std::uint32_t nInstruction = 84 + ReadU32(bad, 8 + 4 * 8);
    Writer w{bad};
    w.Patch(8 + nInstruction + 4 * 96, 0x40000000);
    EXPECT_FALSE(ShaderUtils::DumpShaderDebugInfo(w.b.data(), text));
    EXPECT_EQ("kept", text);
}

// Every cut and many mutations of a container with two source files' debug information: nothing is read
// outside the bytes (the sanitizer build reports it), no loop runs on a count the bytes cannot hold.
TEST(DebugInfoDump, CutAndMutatedDebugInformationIsReadSafely)
{
    DebugInfo info = SmallDebugInfo();
    info.files = {{"a.hlsl", "float4 main() : SV_Target\n{\n    float4 v = 1;\n    if (v.x)\n    else\n}"},
                  {"b.hlsli", "x\ny"}};
    info.instructions.push_back({18, 0, {}, {0}, {}, 0});
    info.instructions.push_back({21, 0, {}, {0}, {}, 0});
    const Bytes container = Container(
        {Signature(Tag("ISGN"), {{"COLOR", 1, 0, 2, 0xB}}), OneTarget(), Minimal(), DebugInfoChunk(info)});
    FrameworkTest::CRecordingHost host;
    auto exercise = [&host](const Bytes& bytes)
    {
        D3D10ShaderObject object;
        object.ParseShaderData(bytes.data(), bytes.size());
        NEB_ShaderDebugger::CShaderDebuggerDXX_HLSLInstrumentation hlsl(&host);
        hlsl.SetShaderObject(&object);
        EXPECT_LE(hlsl.GetLineCount(), 1000u + bytes.size());
        std::string text;
        if (object.GetSDBGChunk() != nullptr)
        {
            ShaderUtils::DumpShaderDebugInfo(object.GetSDBGChunk(), text);
        }
        host.m_Lines.clear();
    };
    for (std::size_t n = 0; n <= container.size(); ++n)
    {
        exercise(Bytes(container.data(), container.data() + n));
    }
    std::mt19937 random(99);
    for (int k = 0; k < 3000; ++k)
    {
        Bytes mutated = container;
        for (int m = 0; m < 2; ++m)
        {
            const std::size_t nAt = random() % mutated.size();
            mutated[nAt] = (random() % 3 == 0) ? 0xFF : std::uint8_t(random());
        }
        exercise(mutated);
    }
}

// Every instruction names the same long scope list: the container reads it once for all of them, and the
// dump, whose text would grow with every repetition, refuses the chunk.
TEST(DebugInfoDump, ListsThatLieOverEachOtherAreNotMultiplied)
{
    DebugInfo many = SmallDebugInfo();
    many.instructions.assign(3001, {56, 0, {}, {}, {}, 0});
    Bytes manyChunk = DebugInfoChunk(many);
    // Put a list of 4000 scopes behind the strings and point every instruction record at it.
    const std::uint32_t nManyInstructions = 84 + ReadU32(manyChunk, 8 + 4 * 8);
    const std::uint32_t nValues = ReadU32(manyChunk, 8 + 4 * 19);
    Writer w{manyChunk};
    const std::uint32_t nListAt = std::uint32_t(w.Pos() - 8 - 84) - nValues;
    for (int k = 0; k < 4000; ++k)
    {
        w.U32(0);
    }
    w.Patch(4, std::uint32_t(w.Pos() - 8));
    for (std::uint32_t n = 0; n < 3001; ++n)
    {
        w.Patch(8 + nManyInstructions + 396 * n + 4 * 95, 4000);
        w.Patch(8 + nManyInstructions + 396 * n + 4 * 96, nListAt);
    }
    const Bytes container = Container({OnePosition(), Minimal(), w.b});
    const D3D10ShaderObject object(container.data(), container.size());
    ASSERT_NE(nullptr, object.GetSDBGChunk());
    EXPECT_EQ(4000u, object.GetDebugInstructionScopes(0).size());
    EXPECT_EQ(4000u, object.GetDebugInstructionScopes(3000).size());
    EXPECT_TRUE(object.GetDebugInstructionScopes(3001).empty());
    std::string text;
    EXPECT_FALSE(ShaderUtils::DumpShaderDebugInfo(w.b.data(), text));
    EXPECT_TRUE(text.empty());
}

} // namespace
