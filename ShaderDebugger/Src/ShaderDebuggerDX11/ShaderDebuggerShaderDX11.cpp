// Direct3D 11 additions to the shader object: compute programs and their packed results view.
#include "ShaderDebuggerShaderDX11.h"

#include "DXXOpcodes.h"
#include "DXXPatchWriter.h"
#include "DXXRegisterEncoding.h"
#include "ShaderDebuggerDXX.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerMessages.h"

#include <algorithm>

namespace NEB_ShaderDebugger
{

namespace
{

// The results layout that the patched program writes. The debugger's unpacking uses the same two
// sizes, so a change here has to be made there too.
constexpr std::uint32_t g_nFloat4Bytes = 16;
constexpr std::uint32_t g_nMaskBytes = 4;
constexpr std::uint32_t g_nSrcTempXYZW = 0x00100E46;
// An operand written with this token takes its literal from the token right after it, which counts
// towards the instruction's length.
constexpr std::uint32_t g_nImmediate1 = 0x00004001;
constexpr const char* g_szDebugViewName = "NEB Debug Register";

// Writes the tokens unchanged. The length given to OpToken counts the opcode token and everything
// behind it, so adding or dropping an operand means changing that number too; otherwise the next
// instruction would be read from the wrong token.
void Tokens(DXXOutputTokenStream& out, std::initializer_list<std::uint32_t> tokens)
{
    for (std::uint32_t token : tokens)
    {
        out.WriteToken(token);
    }
}

// The runtime's thread-group limits: per dimension and in all, for shader model 5 and for model 4.
struct ThreadGroupLimits
{
    std::uint32_t nMax[3];
    std::uint32_t nMaxThreads;
};

constexpr ThreadGroupLimits g_Model5Limits = {{1024, 1024, 64}, 1024};
constexpr ThreadGroupLimits g_Model4Limits = {{768, 768, 1}, 768};

// Both the single dimensions and their product are tested. Under model 5, 32 x 32 x 1 gives 1024
// threads and passes, while 32 x 32 x 2 is within each dimension's limit but fails with 2048.
// Under model 4 even 32 x 32 x 1 fails, as 1024 exceeds 768. A size of 0 would make the product 0
// and pass, so the caller raises sizes to at least 1 first.
bool IsThreadGroupWithinLimits(const std::uint32_t (&size)[3], std::uint32_t nVersionMajor)
{
    const ThreadGroupLimits& limits = nVersionMajor >= 5 ? g_Model5Limits : g_Model4Limits;
    std::uint64_t nThreads = 1;
    for (int i = 0; i < 3; ++i)
    {
        if (size[i] > limits.nMax[i])
        {
            return false;
        }
        nThreads *= size[i];
    }
    return nThreads <= limits.nMaxThreads;
}

} // namespace

CShaderDebuggerShaderDX11::CShaderDebuggerShaderDX11(CShaderDebuggerDXX* pDebugger, const void* pData,
                                                     std::size_t nSize)
    : CShaderDebuggerShaderDXX(pDebugger, pData, nSize)
{
    // The analysis has to run in this constructor: while the base class is being constructed,
    // virtual calls do not reach this class's IsStageSupported and AllocateStageRegisters, which
    // compute programs depend on. A failure leaves the object constructed, with source debugging
    // taken out of its modes.
    if (!CShaderDebuggerShaderDX11::AnalyzeShader())
    {
        m_ShaderInfo.debugModes &= ~std::uint32_t(DM_Source);
    }
}

CShaderDebuggerShaderDX11::~CShaderDebuggerShaderDX11()
{
    // Puts the application's shaders back before the patched ones are released.
    CShaderDebuggerShaderDX11::RestoreShader(true);
}

IDXXDeviceObject* CShaderDebuggerShaderDX11::CreatePatchedShader(const ProgramCounter& nTargetInstruction,
                                                                 const Register& targetInputReg)
{
    return CreatePatchedDeviceShader(nTargetInstruction, targetInputReg);
}

IDXXDeviceObject* CShaderDebuggerShaderDX11::GetPatchedShaderForPC(const ProgramCounter& pc)
{
    return PatchedShaderForPC(pc, m_pPatchedShader, m_pStreamOutGeometryShader);
}

bool CShaderDebuggerShaderDX11::SwitchShader(const ProgramCounter& pc)
{
    m_pPatchedShader = GetPatchedShaderForPC(pc);
    return SwitchShaderToPatchedShader();
}

bool CShaderDebuggerShaderDX11::SwitchShader(const Register& inputReg)
{
    // The capture is no stop's: the patch of the last stop is dropped, so that it is not taken for this.
    ReleasePatchedShaders(m_pPatchedShader, m_pStreamOutGeometryShader);
    m_pPatchedShader = CreatePatchedShader(g_PC_NULL, inputReg);
    return SwitchShaderToPatchedShader();
}

bool CShaderDebuggerShaderDX11::SwitchShaderToPatchedShader()
{
    // The shader's own stage and the geometry stage each have a saved original and a switched
    // flag, the same pairs that RestoreShader uses to undo the switch.
    SwitchedStage stage{m_pOriginalShader, m_bShaderSwitched};
    SwitchedStage geometryStage{m_pOriginalGeometryShader, m_bGeometryShaderSwitched};
    const bool bOk = SwitchPatchedStages(m_pPatchedShader, m_pStreamOutGeometryShader, stage, geometryStage);
    return bOk;
}

bool CShaderDebuggerShaderDX11::RestoreShader(bool bRelease)
{
    bool bOk = RestoreStage(GetShaderType(), m_pOriginalShader, m_bShaderSwitched);
    // The call stands left of the && so that the geometry stage is restored even when the first
    // restore failed; the result is true only if both succeeded.
    bOk = RestoreStage(ShaderUtils::ST_Geometry, m_pOriginalGeometryShader, m_bGeometryShaderSwitched) && bOk;
    // Without bRelease the patched shaders are kept after the application's are back.
    if (bRelease)
    {
        ReleasePatchedShaders(m_pPatchedShader, m_pStreamOutGeometryShader);
    }
    return bOk;
}

bool CShaderDebuggerShaderDX11::AnalyzeShader()
{
    // Reset before anything can fail, so that an early return does not leave values from a
    // previous analysis.
    m_nAddressTempRegister = 0;
    m_bCanProfile = false;
    if (!BeginAnalysis())
    {
        return false;
    }
    bool bOk = false;
    // A SHEX chunk is preferred over SHDR. PatchShaderCodeChunk tests in the same order, so the
    // chunk that gets patched is the one analyzed here.
    if (m_ShaderObject.GetSHEXChunk() != nullptr)
    {
        bOk = AnalyzeSHEXChunk(m_ShaderObject.GetSHEXChunk());
    }
    else if (m_ShaderObject.GetSHDRChunk() != nullptr)
    {
        bOk = AnalyzeSHDRChunk(m_ShaderObject.GetSHDRChunk());
    }
    else
    {
        bOk = Refuse(ES_CanNotDebug_InvalidShader);
    }
    if (!bOk)
    {
        return false;
    }
    if (GetShaderType() == ShaderUtils::ST_Compute)
    {
        const std::uint32_t* pdwThreadGroupSize = m_ShaderObject.GetThreadGroupSize();
        if (!SD_CHECK_MSG(GetHost(), pdwThreadGroupSize != nullptr, "pdwThreadGroupSize != NULL"))
        {
            return Refuse(ES_CanNotDebug_InvalidShader);
        }
        for (int i = 0; i < 3; ++i)
        {
            // A declared size of 0 counts as 1, which also keeps the thread product in the limit
            // test from becoming 0.
            m_ShaderInfo.CS.nThreadGroupSize[i] = std::max<std::uint32_t>(pdwThreadGroupSize[i], 1);
        }
        // The results targets hold one entry per thread; a group that no runtime would run must not size
        // them.
        if (!IsThreadGroupWithinLimits(m_ShaderInfo.CS.nThreadGroupSize, m_ShaderInfo.versionMajor))
        {
            return Refuse(ES_CanNotDebug_InvalidShader);
        }
    }
    if (!FinishAnalysis())
    {
        return false;
    }
    // Reached only after the checks above have passed; a refused program gets no profiling
    // register.
    ChooseProfilingRegister();
    return true;
}

bool CShaderDebuggerShaderDX11::AnalyzeSHEXChunk(const void* pChunkHeader)
{
    // The shader-model-5 program: the walk of every program chunk, whose stage checks and spare registers
    // this class adds (IsStageSupported, AllocateStageRegisters); pixel programs may not write views.
    if (!AnalyzeSHDRChunk(pChunkHeader))
    {
        return false;
    }
    if (GetShaderType() == ShaderUtils::ST_Pixel && !m_ShaderObject.GetDeclaredUAVs().empty())
    {
        return Refuse(ES_CanNotDebug_PixelShaderUAVs);
    }
    return true;
}

bool CShaderDebuggerShaderDX11::IsStageSupported(ShaderUtils::ShaderType type, std::string& strRefusal) const
{
    // For compute the right side is not evaluated, so strRefusal stays untouched.
    return type == ShaderUtils::ST_Compute || CShaderDebuggerShaderDXX::IsStageSupported(type, strRefusal);
}

bool CShaderDebuggerShaderDX11::AllocateStageRegisters(std::uint32_t& nNextTemp)
{
    if (GetShaderType() != ShaderUtils::ST_Compute)
    {
        return true;
    }
    // Compute programs need one more temp, for the item index and the byte offset of the stores.
    // Advancing nNextTemp reserves it, so that the next register handed out is a different one.
    m_nAddressTempRegister = nNextTemp++;
    std::uint32_t nSlot = 0;
    // The slot found becomes the register of the raw results view that WriteComputeDeclarations
    // declares. With no free slot the traced values have nowhere to go, and the allocation fails.
    if (!m_ShaderObject.FindFreeRenderTarget(nSlot))
    {
        return false;
    }
    m_nResultsOutputRegisters[0] = nSlot;
    return true;
}

void CShaderDebuggerShaderDX11::WriteUAVDestReg(DXXOutputTokenStream& stream, std::uint32_t nSlot,
                                                RegisterMask mask)
{
    WriteOperand(stream, DXXDestRegister(DXXOp::OperandUAV, EncodeComponentMask(mask)), nSlot);
}

// The length 7 covers the opcode, the view operand with its slot, and four tokens that the caller
// must write straight afterwards: the offset operand with its register or literal part, then the
// value operand with its own.
void CShaderDebuggerShaderDX11::WriteStoreRaw(DXXOutputTokenStream& stream, std::uint32_t nSlot,
                                              RegisterMask mask)
{
    // store_raw u[slot].mask, followed by the byte offset and the value.
    WriteInstruction(stream, DXXOp::StoreRaw, 7);
    WriteUAVDestReg(stream, nSlot, mask);
}

std::uint64_t CShaderDebuggerShaderDX11::GetComputeResultsSize(std::uint64_t nItems) const
{
    // 20 bytes per item, or 36 with a second value: 100 items take 2000 or 3600 bytes.
    return nItems * (g_nFloat4Bytes * (HasTwoDestInstructions() ? 2 : 1) + g_nMaskBytes);
}

void CShaderDebuggerShaderDX11::WriteComputeDeclarations(DXXOutputTokenStream& out)
{
    // The thread id is how each thread finds its place in the results view.
    if (!m_bDeclaresThreadID)
    {
        DXXPatch::DclInputThreadID(out, 0x7);
    }
    DXXPatch::DclUAVRaw(out, GetResultsOutputRegister());
    DXXPatch::DclTemps(out, GetPatchedTempRegisterCount());
    // The clears cover the result and mask temps too, so a thread that never reaches the target
    // instruction stores cleared values instead of undefined register contents.
    WriteClears(out, 0, GetPatchedTempRegisterCount());
}

// Emits the code with which each thread stores its value, the optional second value and its mask
// entry. For 8 x 4 x 2 threads, thread (3, 2, 1) has index (1 * 4 + 2) * 8 + 3 = 51. Its value
// goes to byte 51 * 16 = 816 and a second value to 816 + 1024 = 1840. The mask entry goes to 51 *
// 4 + 1024 = 1228, or to 2252 when there are two values.
void CShaderDebuggerShaderDX11::WriteComputeStores(DXXOutputTokenStream& out, bool bWithMask)
{
    const CShaderDebuggerDXX* pDebugger = GetDXXDebugger();
    const std::uint32_t nWidth = std::max<std::uint32_t>(pDebugger->GetBufferWidth(), 1);
    const std::uint32_t nHeight = std::max<std::uint32_t>(pDebugger->GetBufferHeight(), 1);
    const std::uint32_t nDepth = std::max<std::uint32_t>(pDebugger->GetBufferDepth(), 1);
    // The item count and the dimensions go into the program as literals, so a patched shader fits
    // only the dispatch dimensions it was built for.
    const std::uint32_t nItems = nWidth * nHeight * nDepth;
    const std::uint32_t a = m_nAddressTempRegister;
    const std::uint32_t R = GetResultsOutputRegister();
    // The thread id is always declared with all three components (see RewriteDeclaration).
    const RegisterMask available = 0x7;
    const std::uint32_t ax = DXXPatch::DestTemp(0x1);
    const std::uint32_t ay = DXXPatch::DestTemp(0x2);

    // a.x = (z * height + y) * width + x, with the components the program does not declare taken as 0.
    const bool bY = (available & 0x2) != 0;
    const bool bZ = (available & 0x4) != 0;
    if (bZ)
    {
        if (bY)
        {
            // First step of the index: a.x = z * height + y.
            Tokens(out, {DXXOp::OpToken(DXXOp::IMad, 7), ax, a, DXXPatch::ScalarThreadID(2), g_nImmediate1,
                         nHeight, DXXPatch::ScalarThreadID(1)});
        }
        else
        {
            Tokens(out, {DXXOp::OpToken(DXXOp::IMad, 8), ax, a, DXXPatch::ScalarThreadID(2), g_nImmediate1,
                         nHeight, g_nImmediate1, 0});
        }
        // Second step: a.x = a.x * width + x. From here on a.x holds the item index and must stay
        // unchanged, since the mask offset is computed from it again.
        Tokens(out, {DXXOp::OpToken(DXXOp::IMad, 8), ax, a, DXXPatch::ScalarTemp(0), a, g_nImmediate1, nWidth,
                     DXXPatch::ScalarThreadID(0)});
    }
    else if (bY)
    {
        Tokens(out, {DXXOp::OpToken(DXXOp::IMad, 7), ax, a, DXXPatch::ScalarThreadID(1), g_nImmediate1,
                     nWidth, DXXPatch::ScalarThreadID(0)});
    }
    else
    {
        Tokens(out, {DXXOp::OpToken(DXXOp::Mov, 4), ax, a, DXXPatch::ScalarThreadID(0)});
    }
    // Shifting by 4 multiplies the index by 16, the size of one float4; it has to change together
    // with g_nFloat4Bytes.
    Tokens(out, {DXXOp::OpToken(DXXOp::IShl, 7), ay, a, DXXPatch::ScalarTemp(0), a, g_nImmediate1, 4});
    WriteStoreRaw(out, R, 0xF);
    Tokens(out, {DXXPatch::ScalarTemp(1), a, g_nSrcTempXYZW, GetOutputTempRegister()});
    if (HasTwoDestInstructions())
    {
        // The second value lies exactly one block behind the first, so the offset already in a.y
        // only needs the size of that block added.
        Tokens(out, {DXXOp::OpToken(DXXOp::IAdd, 7), ay, a, DXXPatch::ScalarTemp(1), a, g_nImmediate1,
                     nItems * g_nFloat4Bytes});
        WriteStoreRaw(out, R, 0xF);
        Tokens(out, {DXXPatch::ScalarTemp(1), a, g_nSrcTempXYZW, GetOutputTempRegister2()});
    }
    const std::uint32_t nMaskOffset = nItems * g_nFloat4Bytes * (HasTwoDestInstructions() ? 2 : 1);
    // Mask entries are 4 bytes apart, not 16, so the offset is built anew from the index in a.x
    // instead of from a.y.
    Tokens(out, {DXXOp::OpToken(DXXOp::IMad, 9), ay, a, DXXPatch::ScalarTemp(0), a, g_nImmediate1,
                 g_nMaskBytes, g_nImmediate1, nMaskOffset});
    if (bWithMask)
    {
        WriteStoreRaw(out, R, 0x1);
        // The mask temp shows whether this thread was active at the target; only its x component
        // is stored.
        Tokens(out, {DXXPatch::ScalarTemp(1), a, DXXPatch::ScalarTemp(0), GetExecMaskTempRegister()});
    }
    else
    {
        WriteStoreRaw(out, R, 0x1);
        Tokens(out, {DXXPatch::ScalarTemp(1), a, g_nImmediate1, DXXOp::FloatOne});
    }
}

bool CShaderDebuggerShaderDX11::RewriteDeclaration(DXXOutputTokenStream& out,
                                                   const CShaderDebuggerInstructionDXX& instruction)
{
    Register reg;
    // The tests run in this order because reg is filled by GetDestRegister and its type means
    // nothing before that. False means that nothing was written for this declaration.
    if (GetShaderType() != ShaderUtils::ST_Compute || !instruction.IsDCLInput() ||
        !instruction.GetDestRegister(reg) || reg.reg.type != RT_ThreadID)
    {
        return false;
    }
    // Every thread needs all three of its ids to find its own place in the results view, whichever the
    // program reads itself.
    DXXPatch::DclInputThreadID(out, 0x7);
    return true;
}

bool CShaderDebuggerShaderDX11::WriteStagePrologue(DXXOutputTokenStream& out)
{
    if (GetShaderType() != ShaderUtils::ST_Compute)
    {
        return CShaderDebuggerShaderDXX::WriteStagePrologue(out);
    }
    WriteComputeDeclarations(out);
    return true;
}

bool CShaderDebuggerShaderDX11::WriteStageOutputs(DXXOutputTokenStream& out)
{
    if (GetShaderType() != ShaderUtils::ST_Compute)
    {
        return CShaderDebuggerShaderDXX::WriteStageOutputs(out);
    }
    WriteComputeOutputs(out);
    return true;
}

bool CShaderDebuggerShaderDX11::WriteStageInputCapture(DXXOutputTokenStream& out, const Register& inputReg)
{
    if (GetShaderType() != ShaderUtils::ST_Compute)
    {
        return CShaderDebuggerShaderDXX::WriteStageInputCapture(out, inputReg);
    }
    WriteComputeInputCapture(out, inputReg);
    return true;
}

void CShaderDebuggerShaderDX11::WriteComputeInputCapture(DXXOutputTokenStream& stream,
                                                         const Register& inputReg)
{
    WriteComputeDeclarations(stream);
    // Only the components in the input's mask are copied; the others keep the value that the
    // clears gave them.
    DXXPatch::MovFromRegister(stream, GetOutputTempRegister(), inputReg.mask, inputReg.reg);
    // Every thread that runs has its inputs: its mask entry is set too, as the debugger reads it for every
    // run.
    WriteComputeStores(stream, false);
    // The return follows the stores directly, so the capture ends without running the program's
    // own instructions.
    DXXPatch::Ret(stream);
}

void CShaderDebuggerShaderDX11::WriteComputeOutputs(DXXOutputTokenStream& stream)
{
    WriteComputeStores(stream, true);
}

bool CShaderDebuggerShaderDX11::PatchSHEXChunk(const void* pOriginalChunkHeader, DXXOutputTokenStream& stream,
                                               const ProgramCounter& nTargetInstruction,
                                               const Register& targetInputReg)
{
    // The walk of every program chunk; the views' declarations are kept and compute programs take their
    // own prologue and outputs (RewriteDeclaration, WriteStagePrologue, WriteStageOutputs).
    return PatchProgram(pOriginalChunkHeader, stream, nTargetInstruction, targetInputReg);
}

// Chooses the chunk just as AnalyzeShader did, because the registers and instruction positions
// found there apply to that chunk.
bool CShaderDebuggerShaderDX11::PatchShaderCodeChunk(DXXOutputTokenStream& stream,
                                                     const ProgramCounter& target, const Register& inputReg)
{
    if (m_ShaderObject.GetSHEXChunk() != nullptr)
    {
        return PatchSHEXChunk(m_ShaderObject.GetSHEXChunk(), stream, target, inputReg);
    }
    return PatchSHDRChunk(m_ShaderObject.GetSHDRChunk(), stream, target, inputReg);
}

bool CShaderDebuggerShaderDX11::PatchResourceDefinitions(D3D10ShaderObject& patched) const
{
    // A stripped container has no resource definitions to extend; the runtime binds by slot.
    if (GetShaderType() != ShaderUtils::ST_Compute || patched.GetRDEFChunk() == nullptr)
    {
        return true;
    }
    // The binding must name the same register that the program declares for its results view. The
    // chunk is rebuilt only once the binding was added, and a failure of either step is passed on.
    return patched.AddUAVBinding(GetResultsOutputRegister(), g_szDebugViewName) && patched.BuildRDEFChunk();
}

} // namespace NEB_ShaderDebugger
