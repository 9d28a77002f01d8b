// The shader object of the Direct3D 10 debugger: the common Direct3D 10/11 analysis and patch of pixel and
// vertex programs.
#pragma once

#include "ShaderDebuggerShaderDXX.h"

namespace NEB_ShaderDebugger
{

class CShaderDebuggerShaderDX10 : public CShaderDebuggerShaderDXX
{
public:
    // Analyses the container at once; a refused one has no debug mode (see the shader info's error texts).
    CShaderDebuggerShaderDX10(CShaderDebuggerDXX* pDebugger, const void* pData, std::size_t nSize);

    bool AnalyzeShader() override;

protected:
    // A Direct3D 10 device rasterises stream output: the application's pixel shader is taken off for a
    // patched vertex run and put back by the restore.
    bool EmptiesPixelStageForStreamOut() const override { return true; }
};

} // namespace NEB_ShaderDebugger
