#include "ShaderDebuggerShaderDX10.h"

namespace NEB_ShaderDebugger
{

CShaderDebuggerShaderDX10::CShaderDebuggerShaderDX10(CShaderDebuggerDXX* pDebugger, const void* pData,
                                                     std::size_t nSize)
    : CShaderDebuggerShaderDXX(pDebugger, pData, nSize)
{
    CShaderDebuggerShaderDXX::AnalyzeShader();
}

} // namespace NEB_ShaderDebugger
