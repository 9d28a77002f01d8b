#include "ShaderDebuggerDX10.h"

#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerShaderDX10.h"

#include <new>

namespace NEB_ShaderDebugger
{

CShaderDebuggerDX10::CShaderDebuggerDX10(CShaderDebuggerHost* pHost) : CShaderDebuggerDXX(pHost) {}

CShaderDebuggerDX10::~CShaderDebuggerDX10()
{
    SD_CHECK_MSG(m_pHost, !m_bIsDebugging, "!m_bIsDebugging");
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
    case ShaderUtils::ST_Geometry:
        return CreateStreamOutTargetBuffers();
    default:
        // The analysis refuses every other stage before its targets are asked for; none are made.
        SD_CHECK_MSG(m_pHost, false, "!\"GetShaderType()\"");
        return true;
    }
}

bool CShaderDebuggerDX10::SwitchTargetBuffers()
{
    switch (GetShaderType())
    {
    case ShaderUtils::ST_Pixel:
        return SwitchRenderTargets();
    case ShaderUtils::ST_Vertex:
        return SwitchStreamOutTargets();
    default:
        SD_CHECK_MSG(m_pHost, false, "Shader type not implemented");
        return false;
    }
}

bool CShaderDebuggerDX10::RestoreTargetBuffers()
{
    const ShaderUtils::ShaderType type = GetShaderType();
    if (type != ShaderUtils::ST_Pixel && type != ShaderUtils::ST_Vertex)
    {
        SD_CHECK_MSG(m_pHost, false, "Shader type not implemented");
    }
    return RestoreSwitchedTargets();
}

} // namespace NEB_ShaderDebugger
