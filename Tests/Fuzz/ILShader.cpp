// A kernel from outside (a kernel image with binary IL, or bare binary IL) through the IL shader's analysis,
// then patched for stops spread over its instructions, each capturing what the instruction writes, both at
// the top level and in the second pass of every loop around it, and made into the argument-dump kernel.
#include "FuzzTarget.h"
#include "SilentHost.h"

#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"

#include <algorithm>
#include <vector>

using namespace NEB_ShaderDebugger;

namespace
{

// Patching walks the whole kernel for each stop; a bounded number of stops keeps each input fast.
constexpr std::uint32_t MAX_STOPS = 8;

class CFuzzShaderIL : public CShaderDebuggerShaderIL
{
public:
    using CShaderDebuggerShaderIL::CShaderDebuggerShaderIL;

    // The stop at an instruction in the second pass of every loop that the analysis found around it,
    // outermost first, as stepping reaches it.
    ProgramCounter StopInLoops(InstructionNumber nInstruction) const
    {
        std::vector<const CIL_Loop*> loops;
        for (const std::unique_ptr<CIL_FCConstruct>& pConstruct : m_Constructs)
        {
            const CIL_Loop* pLoop = CIL_FCConstruct::AsLoop(pConstruct.get());
            if (pLoop != nullptr && pLoop->GetStart() <= nInstruction && nInstruction <= pLoop->GetEnd())
            {
                loops.push_back(pLoop);
            }
        }
        std::sort(loops.begin(), loops.end(),
                  [](const CIL_Loop* a, const CIL_Loop* b) { return a->GetStart() < b->GetStart(); });
        ProgramCounter pc(nInstruction);
        for (const CIL_Loop* pLoop : loops)
        {
            pc.AddLoop(pLoop->GetStart(), pLoop->GetEnd());
            pc.m_LoopStack.back().nLoopIteration = 1;
        }
        return pc;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CShaderDebuggerIL* pEngine = QuillonFuzz::ProcessDebugger<CShaderDebuggerIL>();
    CFuzzShaderIL shader(pEngine, pData, nSize);
    ShaderInfo info;
    shader.GetShaderInfo(info);
    const std::uint32_t nInstructions = shader.GetInstructionCount();
    if ((info.debugModes & DM_Asm) == 0 || nInstructions == 0)
    {
        return 0;
    }
    std::vector<CShaderDebuggerShaderIL::IL> tokens;
    shader.CreateCBDumpTokens(tokens);
    const std::uint32_t nStops = std::min(nInstructions, MAX_STOPS);
    for (std::uint32_t i = 0; i < nStops; ++i)
    {
        const InstructionNumber nStop = i == nStops - 1 ? nInstructions - 1 : i * (nInstructions / nStops);
        for (const ProgramCounter& pc : {ProgramCounter(nStop), shader.StopInLoops(nStop)})
        {
            Register target = shader.GetDestRegister(pc);
            if (target == g_Reg_NULL)
            {
                target = Register(RegisterID(RT_Temp, 0, 0), COMP_All);
            }
            shader.PatchILTokens(pc, {target}, tokens);
        }
    }
    return 0;
}
