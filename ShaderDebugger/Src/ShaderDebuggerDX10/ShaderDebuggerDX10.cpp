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
    switch (GetShaderType())
    {
    case ShaderUtils::ST_Pixel:
        return CreateRenderTargetBuffers();
    case ShaderUtils::ST_Vertex:
        return CreateStreamOutTargetBuffers();
    default:
        return false;
    }
}

bool CShaderDebuggerDX10::SwitchTargetBuffers()
{
    return SwitchDrawTargets();
}

bool CShaderDebuggerDX10::RestoreTargetBuffers()
{
    return RestoreSlots(GetShaderType());
}

} // namespace NEB_ShaderDebugger
