// The counting program of a profile: the application's program, to its return outside every block, with an
// atomic increment of one counter after each executable instruction. Like a patched program it writes
// nothing of the application's, so that a profile leaves the application's targets and views as they were.
#include "ShaderDebuggerShaderDX11.h"

#include "DXXOpcodes.h"
#include "DXXPatchWriter.h"
#include "ShaderDebuggerDXX.h"
#include "ShaderDebuggerLog.h"

namespace NEB_ShaderDebugger
{

namespace
{

constexpr std::uint32_t g_nCounterBytes = 4;
// View slots that a pixel or compute program can bind at feature level 11_0.
constexpr std::uint32_t g_nViewSlots = 8;
constexpr const char* g_szProfilingViewName = "NEB Profiling Register";

// Nothing passes the point right after a jump that is always taken: no counter is written there, and its
// counter stays 0.
bool IsAlwaysTaken(std::uint32_t opcode)
{
    return opcode == DXXOp::Ret || opcode == DXXOp::Break || opcode == DXXOp::Continue;
}

} // namespace

void CShaderDebuggerShaderDX11::ChooseProfilingRegister()
{
    m_bCanProfile = false;
    if (GetShaderType() == ShaderUtils::ST_Compute)
    {
        m_bCanProfile = m_ShaderObject.FindFreeRenderTarget(m_nProfilingRegister);
        return;
    }
    if (GetShaderType() != ShaderUtils::ST_Pixel)
    {
        return;
    }
    // A pixel program's views share their slots with the render targets, which an application binds from
    // slot 0: the counters take the highest slot that the program does not write.
    bool taken[g_nViewSlots] = {};
    for (const D3D10ShaderObject::D3D10_Signature& element : m_ShaderObject.GetOutputSignatures())
    {
        if (element.dwRegister < g_nViewSlots)
        {
            taken[element.dwRegister] = true;
        }
    }
    for (std::uint32_t nSlot = g_nViewSlots; nSlot-- > 0;)
    {
        if (!taken[nSlot])
        {
            m_nProfilingRegister = nSlot;
            m_bCanProfile = true;
            return;
        }
    }
}

bool CShaderDebuggerShaderDX11::IsProfilingSupported(Mode mode) const
{
    return mode == DM_Asm && m_bCanProfile;
}

bool CShaderDebuggerShaderDX11::PatchSHEXChunkForProfiling(const void* pOriginalChunkHeader,
                                                           DXXOutputTokenStream& out,
                                                           std::uint32_t& nCounters) const
{
    nCounters = 0;
    const std::vector<std::uint32_t> words = CopyProgramChunk(pOriginalChunkHeader);
    if (!SD_CHECK_MSG(GetHost(), pOriginalChunkHeader != nullptr, "pOriginalChunkHeader") || !m_bAnalyzed ||
        !m_bCanProfile || words.empty())
    {
        return false;
    }
    BeginProgramChunk(out, words);
    DXXInputTokenStream in(m_pDebugger, words.data() + g_nProgramStartWord,
                           words.size() - g_nProgramStartWord);
    CShaderDebuggerInstructionDXX instruction(m_pDebugger);
    const bool bPixel = GetShaderType() == ShaderUtils::ST_Pixel;
    std::uint32_t n = 0;
    while (instruction.ReadInstruction(in))
    {
        const std::uint32_t opcode = instruction.GetOpCode();
        if (!instruction.IsInstruction())
        {
            // The outputs' writes go to spare temporaries, which the program's own count does not cover.
            const bool bDropped = opcode == DXXOp::DclTemps || (bPixel && instruction.IsDCLOutput() &&
                                                                !IsDX10UAVDeclarationOpCode(opcode));
            if (!bDropped)
            {
                DXXPatch::WriteInstruction(out, instruction);
            }
            continue;
        }
        if (n == 0)
        {
            DXXPatch::DclUAVRaw(out, m_nProfilingRegister);
            DXXPatch::DclTemps(out, GetPatchedTempRegisterCount());
        }
        if (!IsDroppedWrite(instruction))
        {
            CShaderDebuggerInstructionDXX copy = instruction;
            if (opcode != DXXOp::Loop && !RedirectOutputs(copy))
            {
                return false;
            }
            DXXPatch::WriteInstruction(out, copy);
        }
        const auto it = m_FlowControl.find(n);
        if (opcode == DXXOp::Ret && (it == m_FlowControl.end() || it->second == nullptr))
        {
            break; // the return outside every block ends the program; what follows it never runs
        }
        if (!IsAlwaysTaken(opcode))
        {
            DXXPatch::AtomicIncrement(out, m_nProfilingRegister, g_nCounterBytes * n);
        }
        ++n;
    }
    nCounters = n;
    FinishProgramChunk(out);
    return true;
}

std::vector<std::uint32_t> CShaderDebuggerShaderDX11::PatchProfilingChunk(std::uint32_t& nCounters) const
{
    // A model-4 container brings its program as SHDR; the counting program is written alike.
    const void* pChunk = m_ShaderObject.GetShaderCodeChunk();
    DXXOutputTokenStream out(m_pDebugger, m_ShaderObject.GetShaderCodeChunkSize() / 4 + 1);
    if (!PatchSHEXChunkForProfiling(pChunk, out, nCounters))
    {
        nCounters = 0;
        return {};
    }
    return std::vector<std::uint32_t>(out.GetStream(), out.GetStream() + out.GetTokensWritten());
}

std::unique_ptr<IBlob> CShaderDebuggerShaderDX11::CreateProfilingContainer(std::uint32_t& nCounters) const
{
    const std::vector<std::uint32_t> chunk = PatchProfilingChunk(nCounters);
    if (chunk.empty())
    {
        return nullptr;
    }
    D3D10ShaderObject counting(m_ShaderObject);
    counting.SetShaderCodeChunk(chunk.data());
    bool bOk = counting.GetShaderCodeChunk() != nullptr;
    if (bOk && GetShaderType() == ShaderUtils::ST_Pixel)
    {
        // The counting pixel program writes no target.
        counting.ResetOutputSignature();
        bOk = counting.RebuildOSGNChunk();
    }
    // A stripped container has no resource definitions to extend; the runtime binds by slot.
    if (bOk && counting.GetRDEFChunk() != nullptr)
    {
        bOk =
            counting.AddUAVBinding(m_nProfilingRegister, g_szProfilingViewName) && counting.BuildRDEFChunk();
    }
    std::unique_ptr<IBlob> pBlob;
    if (bOk)
    {
        pBlob.reset(counting.CreateShaderBlob(g_nChunk_RDEF | g_nChunk_ISGN | g_nChunk_OSGN |
                                              g_nChunk_ShaderCode | g_nChunk_STAT));
    }
    if (pBlob == nullptr)
    {
        SD_LOG(GetHost(), logERROR, "Shader patching failed.\n");
    }
    return pBlob;
}

IDXXDeviceObject* CShaderDebuggerShaderDX11::CreateProfilePatchedShader(std::uint32_t& nCounters)
{
    // The counters are the program's instructions whichever way the shader is shown.
    if (!IsProfilingSupported(DM_Asm))
    {
        nCounters = 0;
        return nullptr;
    }
    const std::unique_ptr<IBlob> pPatchedShaderObject = CreateProfilingContainer(nCounters);
    if (!SD_CHECK_MSG(GetHost(), pPatchedShaderObject != nullptr, "pPatchedShaderObject != NULL"))
    {
        return nullptr;
    }
    return CreateDeviceShader(pPatchedShaderObject.get(), GetShaderType());
}

bool CShaderDebuggerShaderDX11::AttachProfilePatchedShader(std::uint32_t& nCounters)
{
    // The counting program is no stop's: a later stop builds its own.
    ReleasePatchedShaders(m_pPatchedShader, m_pStreamOutGeometryShader);
    m_pPatchedShader = CreateProfilePatchedShader(nCounters);
    // Only pixel and compute programs are profiled: no stream output is involved.
    SwitchedStage stage{m_pOriginalShader, m_bShaderSwitched};
    SwitchedStage geometryStage{m_pOriginalGeometryShader, m_bGeometryShaderSwitched};
    return SwitchPatchedStages(m_pPatchedShader, m_pStreamOutGeometryShader, stage, geometryStage);
}

bool CShaderDebuggerShaderDX11::DetachProfilePatchedShader()
{
    RestoreShader(true);
    return true;
}

} // namespace NEB_ShaderDebugger
