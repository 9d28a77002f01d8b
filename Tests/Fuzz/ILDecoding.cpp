// A kernel's binary IL from outside, decoded item by item as the IL shader's analysis walks it: every query
// of every item, its destination rewritten on a copy, and every item written out again. Decoding must stop at
// the stream's end and always make progress.
#include "FuzzTarget.h"

#include "ILInstruction.h"

#include <cstring>
#include <vector>

using namespace NEB_ShaderDebugger;

namespace
{

void AskEverything(const CShaderDebuggerInstructionIL& instruction)
{
    instruction.GetOpCodeName();
    instruction.GetInstructionModifier();
    instruction.IsInstruction();
    instruction.IsDCL();
    instruction.IsDCLInput();
    instruction.IsDCLOutput();
    instruction.IsDCLLiteral();
    instruction.IsFlowControlOp();
    Register dest;
    if (instruction.HasDestReg())
    {
        instruction.GetDestRegType();
        if (instruction.GetDestRegister(dest))
        {
            instruction.WritesToReg(dest);
            instruction.ReadsFromReg(dest);
        }
    }
    for (std::uint32_t i = 0; i <= instruction.GetSrcRegCount(); ++i)
    {
        instruction.SrcRegTokenOffset(i);
        Register source;
        instruction.GetSrcRegister(i, source);
    }
    CShaderDebuggerInstructionIL copy(instruction);
    copy.SetDestRegister(RegisterID(RT_Temp, 7, 0));
    IL token = 0;
    while (copy.ReadToken(token))
    {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    std::vector<unsigned int> tokens(nSize / sizeof(unsigned int));
    if (tokens.empty())
    {
        return 0;
    }
    std::memcpy(tokens.data(), pData, tokens.size() * sizeof(unsigned int));
    CInputTokenStream<unsigned int> stream(nullptr, tokens.data(), tokens.size());
    COutputTokenStream<unsigned int> out(nullptr, tokens.size());
    CShaderDebuggerInstructionIL instruction(nullptr);
    std::size_t nItems = 0;
    while (instruction.ReadInstruction(stream))
    {
        // Every item takes at least its opcode token.
        if (++nItems > tokens.size())
        {
            __builtin_trap();
        }
        AskEverything(instruction);
        instruction.WriteInstruction(out);
    }
    return 0;
}
