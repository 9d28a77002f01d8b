// The Direct3D 9 debugger's render targets: making its own two, putting them in place of the application's
// and putting back exactly what was there, and reading them back into the results.
#include "ShaderDebuggerDX9.h"

#include "DX9RegisterEncoding.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerShaderDX9.h"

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
        SD_CHECK(m_pHost, m_pSwitchedRenderTarget0);
    }
    if (!m_pSwitchedRenderTarget1)
    {
        desc.m_Usage = ShaderUtils::BU_ExecMask;
        m_pSwitchedRenderTarget1.reset(m_pHost->CreateDeviceBuffer(desc));
        SD_CHECK(m_pHost, m_pSwitchedRenderTarget1);
    }
    return m_pSwitchedRenderTarget0 && m_pSwitchedRenderTarget1;
}

void CShaderDebuggerDX9::DeleteTargetBuffers()
{
    RestoreTargetBuffers();
    m_pSwitchedRenderTarget0.reset();
    m_pSwitchedRenderTarget1.reset();
}

std::unique_ptr<CShaderDebuggerDeviceBuffer>& CShaderDebuggerDX9::OriginalRenderTarget(unsigned int nSlot)
{
    switch (nSlot)
    {
    case 0:
        return m_pOriginalRenderTarget0;
    case 1:
        return m_pOriginalRenderTarget1;
    default:
        return m_pOriginalRenderTargets23.at(nSlot - 2);
    }
}

bool CShaderDebuggerDX9::SwitchTargetBuffers()
{
    // A target that cannot be made is logged by CreateTargetBuffers; nothing is swapped then.
    if (!CreateTargetBuffers())
    {
        SD_LOG(m_pHost, logERROR, "The debugger's render targets cannot be created.\n");
        return false;
    }
    const ShaderUtils::ShaderType type = GetShaderType();
    for (unsigned int nSlot = 0; nSlot < RENDER_TARGET_SLOTS; ++nSlot)
    {
        OriginalRenderTarget(nSlot).reset(m_pHost->GetDeviceBuffer(type, nSlot));
    }
    // Without the application's first target nothing could be put back.
    if (!m_pOriginalRenderTarget0)
    {
        SD_LOG(m_pHost, logERROR, "The application's render target 0 cannot be saved.\n");
        return false;
    }
    CShaderDebuggerDeviceBuffer* const replacements[RENDER_TARGET_SLOTS] = {
        m_pSwitchedRenderTarget0.get(), m_pSwitchedRenderTarget1.get(), nullptr, nullptr};
    bool bOk = true;
    for (unsigned int nSlot = 0; nSlot < RENDER_TARGET_SLOTS && bOk; ++nSlot)
    {
        if (replacements[nSlot] == nullptr && !OriginalRenderTarget(nSlot))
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
        std::unique_ptr<CShaderDebuggerDeviceBuffer>& pOriginal = OriginalRenderTarget(nSlot);
        if (m_bSlotSwitched[nSlot])
        {
            bOk = m_pHost->SetDeviceBuffer(type, nSlot, pOriginal.get()) && bOk;
            m_bSlotSwitched[nSlot] = false;
        }
        pOriginal.reset();
    }
    return bOk;
}

bool CShaderDebuggerDX9::ClearTargetBuffers()
{
    return m_pSwitchedRenderTarget0 && m_pSwitchedRenderTarget1 && m_pSwitchedRenderTarget0->Clear() &&
           m_pSwitchedRenderTarget1->Clear();
}

// A copy of a target in host memory; null, with szBuffer logged as a failed check, when the copy fails or
// has another shape than the targets (which would be read out of bounds).
std::unique_ptr<CShaderDebuggerBuffer> CShaderDebuggerDX9::ReadBack(CShaderDebuggerDeviceBuffer* pTarget,
                                                                    const char* szBuffer) const
{
    std::unique_ptr<CShaderDebuggerBuffer> pBuffer(pTarget != nullptr ? pTarget->GetDataBuffer(nullptr)
                                                                      : nullptr);
    const std::size_t nExpected = std::size_t{m_dwWidth} * m_dwHeight * 4 * sizeof(float);
    const bool bShaped = pBuffer && pBuffer->GetFormat() == ShaderUtils::BF_RGBA_32F &&
                         pBuffer->GetWidth() == m_dwWidth && pBuffer->GetHeight() == m_dwHeight &&
                         pBuffer->GetSubResource(0) != nullptr && pBuffer->GetSubResourceSize() == nExpected;
    if (!SD_CHECK_MSG(m_pHost, bShaped, szBuffer))
    {
        return nullptr;
    }
    return pBuffer;
}

bool CShaderDebuggerDX9::UpdateResults(const ProgramCounter& pc)
{
    CShaderDebuggerShaderDX9* pShader = Shader();
    if (pShader == nullptr || !m_pSwitchedRenderTarget0 || !m_pSwitchedRenderTarget1)
    {
        return false;
    }
    // Both targets or neither: a value without its flags (or flags without values) would pass for a capture.
    std::unique_ptr<CShaderDebuggerBuffer> pExecMaskBuffer =
        ReadBack(m_pSwitchedRenderTarget1.get(), "pExecMaskBuffer");
    std::unique_ptr<CShaderDebuggerBuffer> pResultBuffer =
        ReadBack(m_pSwitchedRenderTarget0.get(), "pResultBuffer");
    if (!pExecMaskBuffer || !pResultBuffer)
    {
        return false;
    }
    const Register dest = pShader->GetDestRegister(pc);
    CShaderDebuggerResult* pResult = GetResult(GetDX9RegisterName(dest.reg));
    if (!SD_CHECK(m_pHost, pResult))
    {
        return false;
    }
    m_pLastTouchedResult = pResult;
    pResult->SetProgramCounter(pc, dest.mask);
    CShaderDebuggerBuffer* pExecMask = pExecMaskBuffer.release();
    pResult->UpdateExecMask(pExecMask);
    pShader->UpdateExecMaskHistory(pc, pExecMask);
    // Pixels whose flag shows that they did not run the instruction keep the register's earlier values.
    pResult->UpdateResult(pResultBuffer.release(), pExecMask, 0, 0, 0);
    return true;
}

} // namespace NEB_ShaderDebugger
