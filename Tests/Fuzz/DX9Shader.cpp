// A Direct3D 9 pixel shader's token stream from outside through the shader analysis, then patched for every
// executable instruction up to a bound, as each stop of a session patches it.
#include "FuzzTarget.h"
#include "SilentHost.h"

#include "ShaderDebuggerDX9.h"
#include "ShaderDebuggerShaderDX9.h"

#include <algorithm>

using namespace NEB_ShaderDebugger;

namespace
{

// Patching walks the whole stream for each stop; a bounded number of stops keeps each input fast.
constexpr std::uint32_t MAX_STOPS = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CShaderDebuggerShaderDX9 shader(QuillonFuzz::ProcessDebugger<CShaderDebuggerDX9>(), pData, nSize);
    ShaderInfo info;
    shader.GetShaderInfo(info);
    const std::uint32_t nInstructions = shader.GetInstructionCount();
    if (info.debugModes == 0 || nInstructions == 0)
    {
        return 0;
    }
    const std::uint32_t nStops = std::min(nInstructions, MAX_STOPS);
    for (std::uint32_t i = 0; i < nStops; ++i)
    {
        shader.BuildPatchedTokens(i == nStops - 1 ? nInstructions - 1 : i * (nInstructions / nStops));
    }
    return 0;
}
