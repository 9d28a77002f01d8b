// A Direct3D 10/11 shader container from outside, patched at every stop and for every declared input, with
// stops inside loops taken in passes that the input chooses. Whatever the analysis accepts must patch into a
// program whose blocks balance and that ends in a return; the container around it must read again.
//
// Input: one byte that picks the passes (two bits per loop level, outermost first), then the container.
#include "FuzzTarget.h"
#include "PatchedProgramChecks.h"
#include "SilentHost.h"

#include "ShaderDebuggerDX11.h"
#include "ShaderDebuggerShaderDX11.h"
#include "ShaderUtils/DX10/D3D10ShaderObject.h"

#include <memory>
#include <string>

using namespace NEB_ShaderDebugger;

namespace
{

// Each stop walks the whole program; a bounded number of them keeps each input fast.
constexpr std::size_t MAX_STOPS = 48;

// Faults of the patch itself. Registers that the program names without declaring them are the input's own.
bool IsPatchFault(const std::string& strFault)
{
    return !strFault.empty() && strFault.rfind("undeclared", 0) != 0;
}

void Check(CShaderDebuggerShaderDXX& shader, const ProgramCounter& pc, const Register& input)
{
    const std::unique_ptr<IBlob> pContainer = shader.CreatePatchedContainer(pc, input);
    if (pContainer == nullptr)
    {
        return;
    }
    D3D10ShaderObject patched;
    if (!patched.ParseShaderData(pContainer->GetBufferPointer(), pContainer->GetBufferSize()) ||
        IsPatchFault(DXXTest::CheckStructure(shader.PatchProgramChunk(pc, input))))
    {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize < 1)
    {
        return 0;
    }
    const std::uint8_t passes = pData[0];
    CShaderDebuggerShaderDX11 shader(QuillonFuzz::ProcessDebugger<CShaderDebuggerDX11>(), pData + 1,
                                     nSize - 1);
    ShaderInfo info;
    shader.GetShaderInfo(info);
    if (info.debugModes == 0)
    {
        return 0;
    }
    std::vector<ProgramCounter> stops = DXXTest::StopsOf(shader);
    const std::size_t nStride = stops.size() / MAX_STOPS + 1;
    for (std::size_t i = 0; i < stops.size(); i += nStride)
    {
        ProgramCounter& pc = stops[i];
        for (std::size_t nLevel = 0; nLevel < pc.m_LoopStack.size(); ++nLevel)
        {
            pc.m_LoopStack[nLevel].nLoopIteration = (passes >> (2 * (nLevel % 4))) & 0x3;
        }
        Check(shader, pc, g_Reg_NULL);
    }
    for (const auto& [id, mask] : shader.GetInputRegisters())
    {
        Check(shader, g_PC_NULL, Register(id, mask));
    }
    return 0;
}
