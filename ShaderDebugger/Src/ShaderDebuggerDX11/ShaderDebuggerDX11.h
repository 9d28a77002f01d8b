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

    bool StartDebugging(const void* pShaderData, std::size_t nShaderSize, ShaderLinkage* pLinkageData,
                        ShaderUtils::ThreadID* pDimensions, Mode mode) override;
    // Replays the application's draw or dispatch once with the counting program of the shader (pixel or
    // compute) and gives, for every executable instruction before its final return, how many items passed
    // the point right after it, keyed by the instruction's number. False, with the results empty, when the
    // shader cannot be profiled, a debug run is going on, or the host fails; the application's shaders and
    // bindings are put back either way. A profiled shader stays the current one; one that failed is deleted.
    bool Profile(const void* pShaderData, std::size_t nShaderSize, ProfileResults& results,
                 ShaderLinkage* pLinkageData, ShaderUtils::ThreadID* pDimensions, Mode mode) override;
    bool SwitchTargetBuffers() override;
    bool RestoreTargetBuffers() override;

    // The counters' target, at SD_Results of the render targets, for `nCounters` 32-bit counters.
    virtual bool CreateProfilingBuffer(std::uint32_t nCounters);
    // A new buffer (the caller's) with the counters' target's contents; false and null without one.
    virtual bool GetProfilingData(CShaderDebuggerBuffer** ppData);
    virtual void DeleteProfilingBuffer();

protected:
    CShaderDebuggerShaderDXX* CreateShader(const void* pShaderData, std::size_t nShaderSize) override;
    bool CreateTargetBuffers() override;
    using CShaderDebuggerDXX::RetrieveResultsBuffers;
    // A compute stop's packed buffer unpacked into the value, second value and mask buffers.
    bool RetrieveResultsBuffers(CShaderDebuggerBuffer*& pResultBuffer, CShaderDebuggerBuffer*& pResultBuffer2,
                                CShaderDebuggerBuffer*& pExecMaskBuffer) override;

private:
    bool CreateComputeTargetBuffers();
    // The counting run: the counting program bound, the counters' target switched in, the replay, and
    // everything put back. False when any of it failed.
    bool RunProfile(std::uint32_t& nCounters);
    // The current shader as this platform's.
    CShaderDebuggerShaderDX11* GetCurrentShader() const;

    // The counters that the last profile read back.
    std::unique_ptr<CShaderDebuggerBuffer> m_pProfilingData;
};

} // namespace NEB_ShaderDebugger
