// The Direct3D 11 debugger: the common Direct3D 10/11 debugger with compute programs, whose traced value,
// second value and execution mask travel in one packed raw buffer that the debugger unpacks; and profiles
// of pixel and compute programs.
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

    // Replays the application's draw or dispatch once with the counting program of the shader (pixel or
    // compute) and gives, for every executable instruction before its final return, how many items passed
    // the point right after it, keyed by the instruction's number. False, with the results empty, when the
    // shader cannot be profiled, a debug run is going on, or the host fails; the application's shaders and
    // bindings are put back either way. The shader stays the current one.
    bool Profile(const void* pShaderData, std::size_t nShaderSize, ProfileResults& results,
                 ShaderLinkage* pLinkageData, ShaderUtils::ThreadID* pDimensions, Mode mode) override;
    bool SwitchTargetBuffers() override;
    bool RestoreTargetBuffers() override;

protected:
    CShaderDebuggerShaderDXX* CreateShader(const void* pShaderData, std::size_t nShaderSize) override;
    bool CreateTargetBuffers() override;
    bool RetrieveResultsBuffers(ReadBack& readBack) override;

private:
    bool CreateComputeTargetBuffers();
    bool CreateProfilingBuffer(std::uint32_t nCounters);
    bool RunProfile(std::uint32_t& nCounters, std::unique_ptr<CShaderDebuggerBuffer>& pCounters);
    CShaderDebuggerShaderDX11* GetShaderDX11() const;
};

} // namespace NEB_ShaderDebugger
