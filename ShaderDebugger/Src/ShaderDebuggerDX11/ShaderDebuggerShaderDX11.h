// The shader object of the Direct3D 11 debugger: the common Direct3D 10/11 analysis and patch, with compute
// programs, whose patched form stores the traced value and the execution mask of every thread into one raw
// view that the patch declares at a free slot.
#pragma once

#include "ShaderDebuggerShaderDXX.h"

namespace NEB_ShaderDebugger
{

class CShaderDebuggerShaderDX11 : public CShaderDebuggerShaderDXX
{
public:
    // Analyses the container at once; a refused one has no debug mode (see the shader info's error texts).
    CShaderDebuggerShaderDX11(CShaderDebuggerDXX* pDebugger, const void* pData, std::size_t nSize);

    std::uint32_t GetAddressTempRegister() const { return m_nAddressTempRegister; }
    // The number of bytes the compute results buffer needs for `nItems` threads.
    std::uint64_t GetComputeResultsSize(std::uint64_t nItems) const;

protected:
    bool IsStageSupported(ShaderUtils::ShaderType type, std::string& strRefusal) const override;
    bool AllocateStageRegisters(std::uint32_t& nNextTemp) override;
    bool RewriteDeclaration(DXXOutputTokenStream& out,
                            const CShaderDebuggerInstructionDXX& instruction) override;
    bool WriteStagePrologue(DXXOutputTokenStream& out) override;
    bool WriteStageOutputs(DXXOutputTokenStream& out) override;
    bool WriteStageInputCapture(DXXOutputTokenStream& out, const Register& inputReg) override;
    bool PatchResourceDefinitions(D3D10ShaderObject& patched) const override;
    bool AnalyzeShader() override;

private:
    void WriteComputeDeclarations(DXXOutputTokenStream& out);
    void WriteComputeStores(DXXOutputTokenStream& out, bool bWithMask);

    std::uint32_t m_nAddressTempRegister = 0;
};

} // namespace NEB_ShaderDebugger
