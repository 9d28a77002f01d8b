// The Direct3D 11 debugger: the common Direct3D 10/11 debugger with compute programs, whose traced value,
// second value and execution mask travel in one packed raw buffer that the debugger unpacks.
#pragma once

#include "ShaderDebuggerDXX.h"

namespace NEB_ShaderDebugger
{

class CShaderDebuggerShaderDX11;

class CShaderDebuggerDX11 : public CShaderDebuggerDXX
{
public:
    explicit CShaderDebuggerDX11(CShaderDebuggerHost* pHost);
    // Ends a run still going on.
    ~CShaderDebuggerDX11() override;

    bool SwitchTargetBuffers() override;
    bool RestoreTargetBuffers() override;

protected:
    CShaderDebuggerShaderDXX* CreateShader(const void* pShaderData, std::size_t nShaderSize) override;
    bool CreateTargetBuffers() override;
    bool RetrieveResultsBuffers(ReadBack& readBack) override;

private:
    bool CreateComputeTargetBuffers();
    CShaderDebuggerShaderDX11* GetShaderDX11() const;
};

} // namespace NEB_ShaderDebugger
