#include "ShaderDebuggerShaderDX10.h"

#include "ShaderDebuggerMessages.h"

namespace NEB_ShaderDebugger
{

CShaderDebuggerShaderDX10::CShaderDebuggerShaderDX10(CShaderDebuggerDXX* pDebugger, const void* pData,
                                                     std::size_t nSize)
    : CShaderDebuggerShaderDXX(pDebugger, pData, nSize)
{
    if (!CShaderDebuggerShaderDX10::AnalyzeShader())
    {
        m_ShaderInfo.debugModes &= ~std::uint32_t(DM_Source);
    }
}

bool CShaderDebuggerShaderDX10::AnalyzeShader()
{
    if (!BeginAnalysis())
    {
        return false;
    }
    // A shader-model-4 program; a container written for a later model carries the same tokens under its
    // own tag, which the walk reads alike.
    const void* pChunkHeader = m_ShaderObject.GetShaderCodeChunk();
    if (pChunkHeader == nullptr)
    {
        return Refuse(ES_CanNotDebug_InvalidShader);
    }
    return AnalyzeSHDRChunk(pChunkHeader) && FinishAnalysis();
}

} // namespace NEB_ShaderDebugger
