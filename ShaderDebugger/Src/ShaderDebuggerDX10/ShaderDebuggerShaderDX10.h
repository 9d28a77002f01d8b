// The shader object of the Direct3D 10 debugger: the common Direct3D 10/11 analysis and patch of pixel and
// vertex programs, and the device shaders that a stop binds in place of the application's.
#pragma once

#include "ShaderDebuggerShaderDXX.h"

namespace NEB_ShaderDebugger
{

class CShaderDebuggerShaderDX10 : public CShaderDebuggerShaderDXX
{
public:
    // Analyses the container at once; a refused one has no debug mode (see the shader info's error texts).
    CShaderDebuggerShaderDX10(CShaderDebuggerDXX* pDebugger, const void* pData, std::size_t nSize);
    // Puts back whatever is still switched and releases the device shaders held.
    ~CShaderDebuggerShaderDX10() override;

    bool SwitchShader(const Register& inputReg) override;
    bool SwitchShader(const ProgramCounter& pc) override;
    bool RestoreShader(bool bRelease) override;
    bool AnalyzeShader() override;

    // The device shader of the patch for a stop or an input capture; null when it cannot be made.
    IDXXDeviceObject* CreatePatchedShader(const ProgramCounter& nTargetInstruction,
                                          const Register& targetInputReg);
    // The patched shader of a stop, made again only when the stop (its loop passes included) changed.
    IDXXDeviceObject* GetPatchedShaderForPC(const ProgramCounter& pc);
    // Binds m_pPatchedShader at the shader's stage; a vertex program's outputs leave through a stream-output
    // geometry shader made from the same container, and the pixel stage stays empty meanwhile, so that the
    // replayed draw writes none of the application's targets.
    bool SwitchShaderToPatchedShader();

private:
    // What the switch displaced; a stage counts as switched (its flag) even when it was empty.
    IDXXDeviceObject* m_pOriginalShader = nullptr;
    IDXXDeviceObject* m_pOriginalGeometryShader = nullptr;
    IDXXDeviceObject* m_pOriginalPixelShader = nullptr;
    IDXXDeviceObject* m_pPatchedShader = nullptr;
    IDXXDeviceObject* m_pStreamOutGeometryShader = nullptr;
    bool m_bShaderSwitched = false;
    bool m_bGeometryShaderSwitched = false;
    bool m_bPixelShaderSwitched = false;
};

} // namespace NEB_ShaderDebugger
