// A Direct3D 10/11 shader container from outside through the shader analysis of both debuggers, then patched
// for stops spread over its instructions and for the capture of its first input. A patched container is the
// system's own output and must read again.
#include "FuzzTarget.h"
#include "SilentHost.h"

#include "ShaderDebuggerDX10.h"
#include "ShaderDebuggerDX11.h"
#include "ShaderDebuggerShaderDX10.h"
#include "ShaderDebuggerShaderDX11.h"
#include "ShaderUtils/DX10/D3D10ShaderObject.h"

#include <algorithm>
#include <memory>

using namespace NEB_ShaderDebugger;

namespace
{

// Patching walks the whole program for each stop; a bounded number of stops keeps each input fast.
constexpr std::uint32_t MAX_STOPS = 6;

void ReadPatched(std::unique_ptr<IBlob> pContainer)
{
    if (pContainer == nullptr)
    {
        return;
    }
    D3D10ShaderObject patched;
    if (!patched.ParseShaderData(pContainer->GetBufferPointer(), pContainer->GetBufferSize()))
    {
        __builtin_trap();
    }
}

void PatchStops(CShaderDebuggerShaderDXX& shader)
{
    ShaderInfo info;
    shader.GetShaderInfo(info);
    const std::uint32_t nInstructions = shader.GetInstructionCount();
    if (info.debugModes == 0 || nInstructions == 0)
    {
        return;
    }
    const std::uint32_t nStops = std::min(nInstructions, MAX_STOPS);
    for (std::uint32_t i = 0; i < nStops; ++i)
    {
        const ProgramCounter pc(i == nStops - 1 ? nInstructions - 1 : i * (nInstructions / nStops));
        shader.GetDestRegister(pc);
        shader.GetDestRegister2(pc);
        shader.PatchProgramChunk(pc, g_Reg_NULL);
        ReadPatched(shader.CreatePatchedContainer(pc, g_Reg_NULL));
    }
    ReadPatched(
        shader.CreatePatchedContainer(ProgramCounter(0), Register(RegisterID(RT_Input, 0, 0), COMP_All)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CShaderDebuggerShaderDX10 shader10(QuillonFuzz::ProcessDebugger<CShaderDebuggerDX10>(), pData, nSize);
    PatchStops(shader10);
    CShaderDebuggerShaderDX11 shader11(QuillonFuzz::ProcessDebugger<CShaderDebuggerDX11>(), pData, nSize);
    PatchStops(shader11);
    return 0;
}
