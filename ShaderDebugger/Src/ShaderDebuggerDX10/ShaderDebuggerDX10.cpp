#include "ShaderDebuggerDX10.h"

#include "ShaderDebuggerShaderDX10.h"

#include <new>

namespace NEB_ShaderDebugger
{

CShaderDebuggerDX10::CShaderDebuggerDX10(CShaderDebuggerHost* pHost) : CShaderDebuggerDXX(pHost) {}

CShaderDebuggerDX10::~CShaderDebuggerDX10()
{
    EndDebugging(false);
}

CShaderDebuggerShaderDXX* CShaderDebuggerDX10::CreateShader(const void* pShaderData, std::size_t nShaderSize)
{
    return new (std::nothrow) CShaderDebuggerShaderDX10(this, pShaderData, nShaderSize);
}

bool CShaderDebuggerDX10::CreateTargetBuffers()
{
    return GetShaderType() == ShaderUtils::ST_Pixel && CreateRenderTargetBuffers();
}

bool CShaderDebuggerDX10::SwitchTargetBuffers()
{
    return SwitchRenderTargets();
}

bool CShaderDebuggerDX10::RestoreTargetBuffers()
{
    return RestoreRenderTargets();
}

} // namespace NEB_ShaderDebugger
