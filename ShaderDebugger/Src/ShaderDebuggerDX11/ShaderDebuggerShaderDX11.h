// The shader object of the Direct3D 11 debugger: the common Direct3D 10/11 analysis and patch, with compute
// programs, whose patched form stores the traced value and the execution mask of every thread into one raw
// view that the patch declares at a free slot; and the counting program with which pixel and compute
// programs are profiled.
#pragma once

#include "ShaderDebuggerShaderDXX.h"

namespace NEB_ShaderDebugger
{

class CShaderDebuggerShaderDX11 : public CShaderDebuggerShaderDXX
{
public:
    // Analyses the container at once; a refused one has no debug mode (see the shader info's error texts).
    CShaderDebuggerShaderDX11(CShaderDebuggerDXX* pDebugger, const void* pData, std::size_t nSize);
    // Puts back whatever is still switched and releases the device shaders held.
    ~CShaderDebuggerShaderDX11() override;

    bool SwitchShader(const Register& inputReg) override;
    bool SwitchShader(const ProgramCounter& pc) override;
    bool RestoreShader(bool bRelease) override;

    // The device shader of the patch for a stop or an input capture; null when it cannot be made.
    IDXXDeviceObject* CreatePatchedShader(const ProgramCounter& nTargetInstruction,
                                          const Register& targetInputReg);
    // The patched shader of a stop, made again only when the stop (its loop passes included) changed.
    IDXXDeviceObject* GetPatchedShaderForPC(const ProgramCounter& pc);
    // Binds m_pPatchedShader at the shader's stage; a vertex program's outputs leave through a stream-output
    // geometry shader made from the same container.
    bool SwitchShaderToPatchedShader();

    // The number of bytes the compute results buffer needs for `nItems` threads.
    std::uint64_t GetComputeResultsSize(std::uint64_t nItems) const;

    // Profiling (ShaderDX11_Profiling.cpp). A pixel or compute program that the analysis accepted and that
    // leaves a view slot free can be profiled: its counting program adds to counter c, at byte 4c of a raw
    // view at GetProfilingRegister, once for every item that passes the point right after its c-th
    // executable instruction. It runs the program to its return outside every block and, like a patched
    // program, writes nothing of the application's: its outputs and view writes are left out.
    // Profiling counts executed instructions; only assembly positions are counted.
    bool IsProfilingSupported(Mode mode) const;
    std::uint32_t GetProfilingRegister() const { return m_nProfilingRegister; }
    // The counting program chunk written into the stream, and its counter count; false when the program
    // cannot be profiled.
    bool PatchSHEXChunkForProfiling(const void* pOriginalChunkHeader, DXXOutputTokenStream& stream,
                                    std::uint32_t& nCounters) const;
    // The counting program chunk alone; empty when the program cannot be profiled.
    std::vector<std::uint32_t> PatchProfilingChunk(std::uint32_t& nCounters) const;
    // A container holding the counting program; null when it cannot be made.
    std::unique_ptr<IBlob> CreateProfilingContainer(std::uint32_t& nCounters) const;
    // The counting program as a device shader; null when it cannot be made.
    IDXXDeviceObject* CreateProfilePatchedShader(std::uint32_t& nCounters);
    // Binds the counting program in place of the application's shader; false when it could not be made or
    // bound. DetachProfilePatchedShader puts back what was switched and releases the counting program,
    // also after a failed attach.
    bool AttachProfilePatchedShader(std::uint32_t& nCounters);
    bool DetachProfilePatchedShader();

protected:
    bool IsStageSupported(ShaderUtils::ShaderType type, std::string& strRefusal) const override;
    bool AllocateStageRegisters(std::uint32_t& nNextTemp) override;
    bool RewriteDeclaration(DXXOutputTokenStream& out,
                            const CShaderDebuggerInstructionDXX& instruction) override;
    bool WriteStagePrologue(DXXOutputTokenStream& out) override;
    bool WriteStageOutputs(DXXOutputTokenStream& out) override;
    bool WriteStageInputCapture(DXXOutputTokenStream& out, const Register& inputReg) override;
    bool PatchResourceDefinitions(D3D10ShaderObject& patched) const override;
    bool PatchShaderCodeChunk(DXXOutputTokenStream& stream, const ProgramCounter& target,
                              const Register& inputReg) override;
    // The patched shader-model-5 program chunk (the common patch's rules, views' declarations kept).
    bool PatchSHEXChunk(const void* pOriginalChunkHeader, DXXOutputTokenStream& stream,
                        const ProgramCounter& nTargetInstruction, const Register& targetInputReg);
    // The compute emitters: the input capture, and the stores of the value, the second value and the mask
    // into the results view at the thread's place.
    virtual void WriteComputeInputCapture(DXXOutputTokenStream& stream, const Register& inputReg);
    virtual void WriteComputeOutputs(DXXOutputTokenStream& stream);

public:
    bool AnalyzeShader() override;
    // The shader-model-5 program chunk; a container of model 4 is analysed as the common shader does.
    bool AnalyzeSHEXChunk(const void* pChunkHeader);
    std::uint32_t GetAddressTempRegister() const { return m_nAddressTempRegister; }
    // An unordered-access-view destination operand (mask in the debugger's bits) and its slot.
    static void WriteUAVDestReg(DXXOutputTokenStream& stream, std::uint32_t nSlot, RegisterMask mask);

private:
    void WriteComputeDeclarations(DXXOutputTokenStream& out);
    void WriteComputeStores(DXXOutputTokenStream& out, bool bWithMask);
    static void WriteStoreRaw(DXXOutputTokenStream& stream, std::uint32_t nSlot, RegisterMask mask);
    void ChooseProfilingRegister();

    // What the switch displaced; a stage counts as switched (its flag) even when it was empty.
    IDXXDeviceObject* m_pOriginalShader = nullptr;
    IDXXDeviceObject* m_pOriginalGeometryShader = nullptr;
    IDXXDeviceObject* m_pPatchedShader = nullptr;
    IDXXDeviceObject* m_pStreamOutGeometryShader = nullptr;
    bool m_bShaderSwitched = false;
    bool m_bGeometryShaderSwitched = false;
    std::uint32_t m_nAddressTempRegister = 0;
    bool m_bCanProfile = false;
    std::uint32_t m_nProfilingRegister = 0;
};

} // namespace NEB_ShaderDebugger
