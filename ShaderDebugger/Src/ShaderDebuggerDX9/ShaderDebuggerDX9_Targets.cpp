// The Direct3D 9 debugger's render targets: making its own two, putting them in place of the application's
// and putting back exactly what was there, and reading them back into the results.
#include "ShaderDebuggerDX9.h"

#include "DX9RegisterEncoding.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"

namespace NEB_ShaderDebugger
{

bool CShaderDebuggerDX9::CreateTargetBuffers()
{
    if (m_pSwitchedRenderTarget0 && m_pSwitchedRenderTarget1)
    {
        return true;
    }
    ShaderUtils::BufferDesc desc{};
    if (!m_pHost->GetDeviceBufferDesc(GetShaderType(), 0, desc) || desc.m_nWidth == 0 || desc.m_nHeight == 0)
    {
        return false;
    }
    m_dwWidth = desc.m_nWidth;
    m_dwHeight = desc.m_nHeight;
    desc.m_Format = ShaderUtils::BF_RGBA_32F;
    desc.m_nPitch = 0;
    if (!m_pSwitchedRenderTarget0)
    {
        desc.m_Usage = ShaderUtils::BU_Results;
        m_pSwitchedRenderTarget0.reset(m_pHost->CreateDeviceBuffer(desc));
    }
    if (!m_pSwitchedRenderTarget1)
    {
        desc.m_Usage = ShaderUtils::BU_ExecMask;
        m_pSwitchedRenderTarget1.reset(m_pHost->CreateDeviceBuffer(desc));
    }
    return m_pSwitchedRenderTarget0 && m_pSwitchedRenderTarget1;
}

void CShaderDebuggerDX9::DeleteTargetBuffers()
{
    RestoreTargetBuffers();
    m_pSwitchedRenderTarget0.reset();
    m_pSwitchedRenderTarget1.reset();
}

bool CShaderDebuggerDX9::SwitchTargetBuffers()
{
    if (!CreateTargetBuffers())
    {
        SD_LOG(m_pHost, logERROR, "The debugger's render targets cannot be created.\n");
        return false;
    }
    const ShaderUtils::ShaderType type = GetShaderType();
    for (unsigned int nSlot = 0; nSlot < RENDER_TARGET_SLOTS; ++nSlot)
    {
        m_OriginalRenderTargets[nSlot].reset(m_pHost->GetDeviceBuffer(type, nSlot));
    }
    // Without the application's first target nothing could be put back.
    if (!m_OriginalRenderTargets[0])
    {
        SD_LOG(m_pHost, logERROR, "The application's render target 0 cannot be saved.\n");
        return false;
    }
    CShaderDebuggerDeviceBuffer* const replacements[RENDER_TARGET_SLOTS] = {
        m_pSwitchedRenderTarget0.get(), m_pSwitchedRenderTarget1.get(), nullptr, nullptr};
    bool bOk = true;
    for (unsigned int nSlot = 0; nSlot < RENDER_TARGET_SLOTS && bOk; ++nSlot)
    {
        if (replacements[nSlot] == nullptr && !m_OriginalRenderTargets[nSlot])
        {
            continue;
        }
        // Marked before the bind: a bind that fails half-way is put back all the same.
        m_bSlotSwitched[nSlot] = true;
        bOk = m_pHost->SetDeviceBuffer(type, nSlot, replacements[nSlot]);
    }
    return bOk;
}

bool CShaderDebuggerDX9::RestoreTargetBuffers()
{
    const ShaderUtils::ShaderType type = GetShaderType();
    bool bOk = true;
    for (unsigned int nSlot = 0; nSlot < RENDER_TARGET_SLOTS; ++nSlot)
    {
        if (m_bSlotSwitched[nSlot])
        {
            bOk = m_pHost->SetDeviceBuffer(type, nSlot, m_OriginalRenderTargets[nSlot].get()) && bOk;
            m_bSlotSwitched[nSlot] = false;
        }
        m_OriginalRenderTargets[nSlot].reset();
    }
    return bOk;
}

bool CShaderDebuggerDX9::ClearTargetBuffers()
{
    return m_pSwitchedRenderTarget0 && m_pSwitchedRenderTarget1 && m_pSwitchedRenderTarget0->Clear() &&
           m_pSwitchedRenderTarget1->Clear();
}

std::unique_ptr<CShaderDebuggerBuffer> CShaderDebuggerDX9::ReadBack(CShaderDebuggerDeviceBuffer& target) const
{
    std::unique_ptr<CShaderDebuggerBuffer> pBuffer(target.GetDataBuffer(nullptr));
    const std::size_t nExpected = std::size_t{m_dwWidth} * m_dwHeight * 4 * sizeof(float);
    const bool bShaped = pBuffer && pBuffer->GetFormat() == ShaderUtils::BF_RGBA_32F &&
                         pBuffer->GetWidth() == m_dwWidth && pBuffer->GetHeight() == m_dwHeight &&
                         pBuffer->GetSubResource(0) != nullptr && pBuffer->GetSubResourceSize() == nExpected;
    if (!bShaped)
    {
        SD_LOG(m_pHost, logERROR, "A render target could not be read back whole.\n");
        return nullptr;
    }
    return pBuffer;
}

bool CShaderDebuggerDX9::UpdateResults(const ProgramCounter& pc, const Register& dest, bool bMergeUnderMask)
{
    if (!m_pSwitchedRenderTarget0 || !m_pSwitchedRenderTarget1)
    {
        return false;
    }
    std::unique_ptr<CShaderDebuggerBuffer> pExecMask = ReadBack(*m_pSwitchedRenderTarget1);
    std::unique_ptr<CShaderDebuggerBuffer> pValues = ReadBack(*m_pSwitchedRenderTarget0);
    if (!pExecMask || !pValues)
    {
        return false;
    }
    const std::string strName = GetDX9RegisterName(dest.reg);
    std::unique_ptr<CShaderDebuggerResult>& pResult = m_Results[strName];
    if (!pResult)
    {
        pResult = std::make_unique<CShaderDebuggerResult>(m_pHost, strName);
    }
    m_pLastTouchedResult = pResult.get();
    pResult->SetProgramCounter(pc, dest.mask);
    CShaderDebuggerBuffer* pMask = pExecMask.release();
    pResult->UpdateExecMask(pMask);
    pResult->UpdateResult(pValues.release(), bMergeUnderMask ? pMask : nullptr, 0, 0, 0);
    return true;
}

} // namespace NEB_ShaderDebugger
