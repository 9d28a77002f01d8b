// A Direct3D shader container from outside: parsed, its source-level debug information read, its debug
// chunk dumped, its program decoded, and written into a new container that must read again.
#include "FuzzTarget.h"

#include "ShaderUtils/DX10/D3D10ShaderObject.h"
#include "ShaderUtils/DX10/DataBlob.h"
#include "HLSLDebugInfo.h"
#include "ShaderUtils/DX10/ShaderDebugInfoDump.h"
#include "ShaderDebuggerInstructionDXX.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace NEB_ShaderDebugger;

namespace
{

// The program chunk holds its tag and size words, then the version and length tokens, then the program.
constexpr std::size_t PROGRAM_HEADER_WORDS = 4;

void DecodeProgram(const D3D10ShaderObject& object)
{
    const void* pChunk = object.GetShaderCodeChunk();
    const std::size_t nWords = D3D10ShaderObject::GetChunkSize(pChunk) / 4;
    if (pChunk == nullptr || nWords <= PROGRAM_HEADER_WORDS)
    {
        return;
    }
    std::vector<std::uint32_t> tokens(nWords - PROGRAM_HEADER_WORDS);
    std::memcpy(tokens.data(), static_cast<const std::uint8_t*>(pChunk) + PROGRAM_HEADER_WORDS * 4,
                tokens.size() * 4);
    DXXInputTokenStream stream(nullptr, tokens.data(), tokens.size());
    CShaderDebuggerInstructionDXX instruction(nullptr);
    while (instruction.ReadInstruction(stream))
    {
        Register reg;
        instruction.GetDestRegister(reg);
        instruction.GetDestRegister2(reg);
    }
}

// The queries of a source-level step, over the first lines of the source and one far beyond it.
void AskSourceLines(const CShaderDebuggerDXX_HLSLInstrumentation& hlsl)
{
    VariableRegisterList records;
    hlsl.GetInputVariables(records);
    for (const std::uint32_t nLine : {0u, 1u, 2u, 3u, 5u, 8u, 0xFFFFFFFEu})
    {
        hlsl.GetLineRecords(records, nLine);
        hlsl.GetVisibleVariables(records, nLine);
        std::uint32_t nPrevious = 0;
        hlsl.GetPreviousInstrumentedLine(nPrevious, nLine);
        ProgramCounter next;
        hlsl.GetNextInstrumentedLine(next, ProgramCounter(nLine));
        std::vector<ProgramCounter> pcs;
        hlsl.GetLineProgramCounters(pcs, ProgramCounter(nLine));
        std::uint32_t nFlowLine = 0;
        hlsl.GetFlowControlLine(nFlowLine, nLine);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    D3D10ShaderObject object;
    if (!object.ParseShaderData(pData, nSize))
    {
        return 0;
    }
    std::string strDump;
    ShaderUtils::DumpShaderDebugInfo(object.GetSDBGChunk(), strDump);
    CShaderDebuggerDXX_HLSLInstrumentation hlsl(nullptr);
    if (hlsl.SetShaderObject(&object))
    {
        AskSourceLines(hlsl);
    }
    DecodeProgram(object);

    std::unique_ptr<IBlob> pBlob(object.CreateShaderBlob(g_nChunk_All));
    if (pBlob == nullptr)
    {
        return 0;
    }
    D3D10ShaderObject again;
    if (!again.ParseShaderData(pBlob->GetBufferPointer(), pBlob->GetBufferSize()))
    {
        __builtin_trap();
    }
    pBlob->Release();
    return 0;
}
