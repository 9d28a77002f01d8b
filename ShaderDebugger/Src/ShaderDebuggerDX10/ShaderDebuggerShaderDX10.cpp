#include "ShaderDebuggerShaderDX10.h"

#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerMessages.h"

namespace NEB_ShaderDebugger
{

CShaderDebuggerShaderDX10::CShaderDebuggerShaderDX10(CShaderDebuggerDXX* pDebugger, const void* pData,
                                                     std::size_t nSize)
    : CShaderDebuggerShaderDXX(pDebugger, pData, nSize)
{
    if (!CShaderDebuggerShaderDX10::AnalyzeShader())
    {
        m_ShaderInfo.debugModes &= ~std::uint32_t(DM_Source);
    }
}

CShaderDebuggerShaderDX10::~CShaderDebuggerShaderDX10()
{
    CShaderDebuggerShaderDX10::RestoreShader(true);
}

bool CShaderDebuggerShaderDX10::AnalyzeShader()
{
    if (!BeginAnalysis())
    {
        return false;
    }
    // A shader-model-4 program; a container written for a later model carries the same tokens under its
    // own tag, which the walk reads alike.
    const void* pChunkHeader = m_ShaderObject.GetShaderCodeChunk();
    if (!SD_CHECK_MSG(GetHost(), pChunkHeader != nullptr, "pChunkHeader"))
    {
        return Refuse(ES_CanNotDebug_InvalidShader);
    }
    return AnalyzeSHDRChunk(pChunkHeader) && FinishAnalysis();
}

IDXXDeviceObject* CShaderDebuggerShaderDX10::CreatePatchedShader(const ProgramCounter& nTargetInstruction,
                                                                 const Register& targetInputReg)
{
    return CreatePatchedDeviceShader(nTargetInstruction, targetInputReg);
}

IDXXDeviceObject* CShaderDebuggerShaderDX10::GetPatchedShaderForPC(const ProgramCounter& pc)
{
    return PatchedShaderForPC(pc, m_pPatchedShader, m_pStreamOutGeometryShader);
}

bool CShaderDebuggerShaderDX10::SwitchShader(const ProgramCounter& pc)
{
    m_pPatchedShader = GetPatchedShaderForPC(pc);
    return SwitchShaderToPatchedShader();
}

bool CShaderDebuggerShaderDX10::SwitchShader(const Register& inputReg)
{
    // The capture is no stop's: the patch of the last stop is dropped, so that it is not taken for this.
    ReleasePatchedShaders(m_pPatchedShader, m_pStreamOutGeometryShader);
    m_pPatchedShader = CreatePatchedShader(g_PC_NULL, inputReg);
    return SwitchShaderToPatchedShader();
}

bool CShaderDebuggerShaderDX10::SwitchShaderToPatchedShader()
{
    SwitchedStage stage{m_pOriginalShader, m_bShaderSwitched};
    SwitchedStage geometryStage{m_pOriginalGeometryShader, m_bGeometryShaderSwitched};
    const bool bOk = SwitchPatchedStages(m_pPatchedShader, m_pStreamOutGeometryShader, stage, geometryStage);
    if (!bOk || GetShaderType() != ShaderUtils::ST_Vertex)
    {
        return bOk;
    }
    // The replayed draw must not write the application's targets: the pixel stage is empty meanwhile.
    return SwitchStage(ShaderUtils::ST_Pixel, nullptr, m_pOriginalPixelShader, m_bPixelShaderSwitched);
}

bool CShaderDebuggerShaderDX10::RestoreShader(bool bRelease)
{
    bool bOk = RestoreStage(GetShaderType(), m_pOriginalShader, m_bShaderSwitched);
    bOk = RestoreStage(ShaderUtils::ST_Geometry, m_pOriginalGeometryShader, m_bGeometryShaderSwitched) && bOk;
    bOk = RestoreStage(ShaderUtils::ST_Pixel, m_pOriginalPixelShader, m_bPixelShaderSwitched) && bOk;
    if (bRelease)
    {
        ReleasePatchedShaders(m_pPatchedShader, m_pStreamOutGeometryShader);
    }
    return bOk;
}

} // namespace NEB_ShaderDebugger
