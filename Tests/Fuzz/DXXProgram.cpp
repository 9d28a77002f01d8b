// The tokens of a Direct3D 10/11 program from outside, decoded instruction by instruction as the analysis
// walks them: every destination and source asked for, destinations redirected as patching does, and every
// instruction written back. Decoding must stop at the stream's end and always make progress.
#include "DecodedInstructions.h"
#include "FuzzTarget.h"

#include "ShaderDebuggerInstructionDXX.h"

#include <algorithm>

using namespace NEB_ShaderDebugger;

namespace
{

constexpr std::uint32_t MAX_SOURCES_TRIED = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    ForEachDecodedInstruction<DXXInputTokenStream, DXXOutputTokenStream, CShaderDebuggerInstructionDXX>(
        pData, nSize,
        [](CShaderDebuggerInstructionDXX& instruction, DXXOutputTokenStream& out)
        {
            instruction.IsDCL();
            instruction.IsInstruction();
            instruction.GetResultType();
            instruction.GetDestRegCount();
            Register reg;
            instruction.GetDestRegister(reg);
            instruction.GetDestRegister2(reg);
            // The variable-length declarations count their sources with a large marker; a few past any real
            // count is enough to try the refusals.
            for (std::uint32_t i = 0; i < std::min(instruction.GetSrcRegCount(), MAX_SOURCES_TRIED); ++i)
            {
                if (instruction.GetSrcRegister(i, reg))
                {
                    instruction.ReadsFromReg(reg);
                }
            }
            CShaderDebuggerInstructionDXX redirected(instruction);
            redirected.SetDestRegister(RegisterID(RT_Temp, 9, 0), COMP_All);
            redirected.SetDestRegister2(RegisterID(RT_IndexableTemp, 2, 5), COMP_xy);
            std::uint32_t token = 0;
            while (redirected.ReadToken(token))
            {
            }
            redirected.WriteInstruction(out);
        });
    return 0;
}
