// A Direct3D 9 pixel shader's token stream from outside, read instruction by instruction as the analysis and
// the patcher read it: every query of every instruction, and every instruction written back. Reading must
// stop at the stream's end and always make progress.
#include "DecodedInstructions.h"
#include "FuzzTarget.h"

#include "ShaderDebuggerInstructionDX9.h"

using namespace NEB_ShaderDebugger;

namespace
{

// def and defi carry four values; no instruction reads more sources than that.
constexpr std::uint32_t MAX_SOURCES_TRIED = 6;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    ForEachDecodedInstruction<DX9InputTokenStream, DX9OutputTokenStream, CShaderDebuggerInstructionDX9>(
        pData, nSize,
        [](CShaderDebuggerInstructionDX9& instruction, DX9OutputTokenStream& out)
        {
            instruction.IsExecutable();
            instruction.IsPredicated();
            Register reg;
            if (instruction.HasDestination())
            {
                instruction.GetDestRegister(reg);
            }
            for (std::uint32_t i = 0; i < MAX_SOURCES_TRIED; ++i)
            {
                instruction.GetSrcRegister(i, reg);
                std::uint32_t dwToken = 0;
                instruction.GetSrcParam(i, dwToken);
            }
            std::uint32_t dwToken = 0;
            while (instruction.ReadToken(dwToken))
            {
            }
            instruction.WriteInstruction(out);
        });
    return 0;
}
