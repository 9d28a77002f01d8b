// Generated programs as Direct3D shaders: every stage's container is one that an independent compiler of
// the bytecode (vkd3d-compiler) accepts, with sound blocks and declarations, and so is the patched program
// of every stop that the debugger can take.
#include "GeneratedShaders.h"
#include "PatchedProgramChecks.h"
#include "ProgramGenerator.h"
#include "RecordingHost.h"
#include "ShaderDebuggerDX11.h"
#include "ShaderDebuggerShaderDX11.h"

#include <gtest/gtest.h>

namespace
{

using namespace NEB_ShaderDebugger;
using namespace QuillonTest;

// The program chunk as the container holds it: tag, size, version, length and tokens.
std::vector<std::uint32_t> ProgramChunkOf(const DXXShaderTokens& shader)
{
    constexpr std::uint32_t g_TagSHEX = 0x58454853;
    // The length counts the version word and itself besides the code, while the byte size leaves
    // out the tag and the size word: 77 code tokens give a length of 79 and a size of 316, in a
    // chunk of 81 words.
    const auto nLength = static_cast<std::uint32_t>(shader.code.size() + 2);
    std::vector<std::uint32_t> chunk = {g_TagSHEX, nLength * 4, shader.nVersion, nLength};
    chunk.insert(chunk.end(), shader.code.begin(), shader.code.end());
    return chunk;
}

} // namespace

// The emitted program is checked before the debugger sees it, so a fault in generating or emitting
// shows apart from one in patching. The fault checks return a description, and an empty string
// means that none was found.
TEST(GeneratedShaders, EveryStageAndEveryStopIsAProgramThatAnIndependentCompilerAccepts)
{
    struct Case
    {
        const char* szName;
        DXXStage stage;
        std::uint32_t nDimensions;
    };
    const Case cases[] = {{"compute 1-D", DXXStage::Compute, 1},
                          {"compute 3-D", DXXStage::Compute, 3},
                          {"pixel 2-D", DXXStage::Pixel, 2},
                          {"vertex", DXXStage::Vertex, 1}};
    for (const Case& c : cases)
    {
        for (std::uint64_t nSeed : SeedsToRun({1, 2, 3}))
        {
            SCOPED_TRACE(std::string(c.szName) + ", seed " + std::to_string(nSeed));
            GeneratorOptions options;
            options.nDimensions = c.nDimensions;
            options.bSwitches = false;
            options.bCalls = false;
            // Group-shared memory and group ids exist only in compute shaders, so the other stages
            // are generated without them.
            options.bLocalMemory = c.stage == DXXStage::Compute;
            options.bWorkGroupIds = c.stage == DXXStage::Compute;
            const Program program = GenerateProgram(nSeed, options);
            const DXXShaderTokens tokens = EmitDXXShader(program, c.stage);
            const DXXTest::Bytes shader = DXXTest::GeneratedContainer(tokens);
            EXPECT_EQ(DXXTest::CheckStructure(ProgramChunkOf(tokens)), "");
            // A failed assertion leaves the whole test, so later seeds and stages do not run; a
            // failed expectation is recorded and the loop goes on.
            ASSERT_TRUE(DXXTest::CompilerAccepts(shader)) << Describe(program);
            DXXTest::RecordingHost* pHost = new DXXTest::RecordingHost();
            // Locals are destroyed in reverse order, so the shader object below goes before the
            // host that this pointer deletes.
            std::unique_ptr<CShaderDebuggerHost> pOwner(pHost);
            CShaderDebuggerDX11* pDebugger = new CShaderDebuggerDX11(pHost);
            pHost->RegisterDebugger(pDebugger);
            CShaderDebuggerShaderDX11 object(pDebugger, shader.data(), shader.size());
            ASSERT_TRUE(object.IsShaderDebuggable(DM_Asm));
            // The debugger must split the tokens into as many instructions as the emitter recorded
            // roles, or positions would not match between the two.
            EXPECT_EQ(object.GetInstructionCount(), tokens.roles.size());
            for (const ProgramCounter& pc : DXXTest::StopsOf(object))
            {
                EXPECT_EQ(DXXTest::PatchFault(object, pc, g_Reg_NULL), "") << "stop " << pc.m_nPos;
                if (c.stage == DXXStage::Vertex)
                {
                    EXPECT_EQ(DXXTest::PositionFault(object, pc, g_Reg_NULL), "") << "stop " << pc.m_nPos;
                }
            }
            // Input captures reverse the arguments used for stops: the program counter is null and
            // a register with its mask is named instead.
            for (const auto& [id, mask] : object.GetInputRegisters())
            {
                EXPECT_EQ(DXXTest::PatchFault(object, g_PC_NULL, Register(id, mask)), "") << "input capture";
                if (c.stage == DXXStage::Vertex)
                {
                    EXPECT_EQ(DXXTest::PositionFault(object, g_PC_NULL, Register(id, mask)), "")
                        << "input capture";
                }
            }
        }
    }
}
