// A kernel from outside (a kernel image with binary IL, or bare binary IL) through the IL shader's analysis,
// then patched for stops spread over its instructions, each capturing what the instruction writes, and made
// into the argument-dump kernel.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CShaderDebuggerIL* pEngine = QuillonFuzz::ProcessDebugger<CShaderDebuggerIL>();
    CShaderDebuggerShaderIL shader(pEngine, pData, nSize);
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
        const ProgramCounter pc(i == nStops - 1 ? nInstructions - 1 : i * (nInstructions / nStops));
        Register target = shader.GetDestRegister(pc);
        if (target == g_Reg_NULL)
        {
            target = Register(RegisterID(RT_Temp, 0, 0), COMP_All);
        }
        shader.PatchILTokens(pc, {target}, tokens);
    }
    return 0;
}
