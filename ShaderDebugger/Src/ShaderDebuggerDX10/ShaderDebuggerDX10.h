// The Direct3D 10 debugger: the common Direct3D 10/11 debugger on pixel programs (render targets) and vertex
// programs (stream output).
#pragma once

#include "ShaderDebuggerDXX.h"

namespace NEB_ShaderDebugger
{

class CShaderDebuggerDX10 : public CShaderDebuggerDXX
{
public:
    explicit CShaderDebuggerDX10(CShaderDebuggerHost* pHost);
    // Ends a run still going on.
    ~CShaderDebuggerDX10() override;

    bool SwitchTargetBuffers() override;
    bool RestoreTargetBuffers() override;

protected:
    CShaderDebuggerShaderDXX* CreateShader(const void* pShaderData, std::size_t nShaderSize) override;
    bool CreateTargetBuffers() override;
};

} // namespace NEB_ShaderDebugger
