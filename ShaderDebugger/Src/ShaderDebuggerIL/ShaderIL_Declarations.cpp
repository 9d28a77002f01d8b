// What the debugger adds to a kernel: its declarations and register set-up, the loop limits of a stop
// point, the capture of the selected register, and the stores of value and execution mask.
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"
#include "ShaderIL_Roles.h"

#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerUtilsIL.h"

#include <tuple>

namespace NEB_ShaderDebugger
{

namespace
{
using namespace ILRoles;
constexpr std::uint32_t g_TypelessUavStride = 4;
constexpr std::uint32_t g_ResourceIdShift = 16;
constexpr std::uint32_t g_ResourceIdMask = 0xFF;
constexpr std::uint32_t g_SamplerMask = 0xF;
constexpr std::uint32_t g_ThreadGroupDimensions = 3;
// cb0 entries of the runtime: the work-group size, the global offset and its copy.
constexpr std::uint32_t g_GroupSizeEntry = 1;
constexpr std::uint32_t g_GlobalOffsetEntry = 6;
constexpr std::uint32_t g_GlobalOffsetCopyEntry = 9;
} // namespace

bool CShaderDebuggerShaderIL::WriteDecls(COutputTokenStream<IL>& dest, std::uint32_t nFuncLabel)
{
    auto it = m_DeclsFuncScopeMap.find(nFuncLabel);
    if (it == m_DeclsFuncScopeMap.end())
    {
        return false;
    }
    const Declarations& decls = it->second;
    for (const auto& [nBuffer, nSize] : decls.m_ConstantBufferSizes)
    {
        WriteInstruction(dest, IL_DCL_CONST_BUFFER);
        WriteSourceReg(dest, IL_REGTYPE_CONST_BUFF, nBuffer, COMP_All, nSize, EXTD_Repeat);
    }
    for (const CShaderDebuggerInstructionIL& resource : decls.m_Resources)
    {
        resource.WriteInstruction(dest);
    }
    for (const CShaderDebuggerInstructionIL& uav : decls.m_UAVs)
    {
        uav.WriteInstruction(dest);
    }
    return true;
}

void CShaderDebuggerShaderIL::WriteDebuggerNumericLiteralDeclarations(COutputTokenStream<IL>& dest)
{
    for (std::uint32_t i = 0; i < std::size(g_LiteralValues); ++i)
    {
        WriteInstruction(dest, IL_DCL_LITERAL);
        WriteSourceReg(dest, IL_REGTYPE_LITERAL, m_nLiteralRegisters[i], COMP_All, -1, EXTD_Repeat);
        const std::uint32_t v = g_LiteralValues[i];
        WriteImmediate32_4(dest, v, v, v, v);
    }
}

void CShaderDebuggerShaderIL::WriteDebuggerLoopLiteralDeclarations(COutputTokenStream<IL>& dest,
                                                                   const ProgramCounter& pc)
{
    std::uint32_t nCurrentComponentIndex = 0;
    std::uint32_t nLoopDepth = 0;
    for (const LoopState& state : pc.m_LoopStack)
    {
        auto it = m_FlowControl.find(state.nLoopStart);
        const CIL_Loop* pLoop = it == m_FlowControl.end() ? nullptr : CIL_FCConstruct::AsLoop(it->second);
        if (!SD_CHECK_MSG(GetHost(), pLoop != nullptr, "pLoop != NULL"))
        {
            return;
        }
        SD_CHECK_MSG(GetHost(), pLoop->GetLoopDepth() - 1 == nLoopDepth,
                     "pLoop->GetLoopDepth() - 1 == nLoopDepth");
        SD_CHECK_MSG(GetHost(), pLoop->GetCountComponent() == GetComponent(nCurrentComponentIndex),
                     "pLoop->GetCountComponent() == GetComponent( nCurrentComponentIndex )");
        if (nCurrentComponentIndex == 0)
        {
            WriteInstruction(dest, IL_DCL_LITERAL);
            WriteSourceReg(dest, IL_REGTYPE_LITERAL, pLoop->GetLiteralRegister(), COMP_All, -1, EXTD_Repeat);
        }
        WriteImmediate32(dest, state.nLoopIteration + 1);
        nCurrentComponentIndex = (nCurrentComponentIndex + 1) % 4;
        ++nLoopDepth;
    }
    while (nCurrentComponentIndex != 0)
    {
        WriteImmediate32(dest, 0);
        nCurrentComponentIndex = (nCurrentComponentIndex + 1) % 4;
    }
}

void CShaderDebuggerShaderIL::WriteZeroedTemps(COutputTokenStream<IL>& dest)
{
    for (std::uint32_t p : m_nPatchedTempRegisters)
    {
        MovDestSrc(dest, TempRegister(p), LiteralRegister(GetLiteralRegister0()));
    }
}

void CShaderDebuggerShaderIL::WriteResultDeclarations(COutputTokenStream<IL>& dest)
{
    if (GetShaderType() != ShaderUtils::ST_Compute)
    {
        for (std::uint32_t nOutput : {GetResultsOutputRegister(), GetExecMaskOutputRegister()})
        {
            WriteInstruction(dest, IL_DCL_OUTPUT);
            WriteDestReg(dest, IL_REGTYPE_OUTPUT, nOutput, COMP_All);
        }
        return;
    }
    WriteInstruction(dest, IL_DCL_CONST_BUFFER);
    WriteSourceReg(dest, IL_REGTYPE_CONST_BUFF, OCL_RUNTIME_ABI_CONSTANT_BUFFER, COMP_All,
                   m_nRuntimeABIConstantBufferSize, EXTD_Repeat);
    WriteInstruction(dest, IL_DCL_CONST_BUFFER);
    WriteSourceReg(dest, IL_REGTYPE_CONST_BUFF, OCL_KERNEL_ABI_CONSTANT_BUFFER, COMP_All,
                   GetRegisterSelectorConstantBufferIndex() + 1, EXTD_Repeat);
    if (!m_bVarnholm)
    {
        WriteInstruction(dest, IL_OP_DCL_RAW_UAV, m_nRawUAVNum);
        WriteInstruction(dest, IL_OP_DCL_ARENA_UAV, g_ArenaUAV);
        return;
    }
    for (std::uint32_t nId : {m_nResultsUAVNum, m_nExecMaskUAVNum})
    {
        WriteInstruction(dest, IL_OP_DCL_TYPELESS_UAV, nId);
        WriteImmediate32(dest, g_TypelessUavStride);
        WriteImmediate32(dest, g_TypelessUavStride);
    }
}

void CShaderDebuggerShaderIL::WriteSamplingWithEverySampler(COutputTokenStream<IL>& dest)
{
    // The resource of the last dcl_resource of the first function that declares any, sampled at coordinate
    // 0 with every sampler of the metadata; the temps it writes are cleared again right after.
    const CShaderDebuggerInstructionIL* pResource = nullptr;
    for (const auto& entry : m_DeclsFuncScopeMap)
    {
        if (!entry.second.m_Resources.empty())
        {
            pResource = &entry.second.m_Resources.back();
            break;
        }
    }
    if (pResource == nullptr)
    {
        return;
    }
    const std::uint32_t nResource = (pResource->GetOpToken() >> g_ResourceIdShift) & g_ResourceIdMask;
    MovDestSrc(dest, TempRegister(GetExecMaskTempRegister()), LiteralRegister(GetLiteralRegister0()));
    for (std::uint32_t nSampler : m_Samplers)
    {
        IL_SAMPLE_COpCode sample{};
        sample.bits.code = IL_OP_SAMPLE;
        sample.bits.controls_resource = nResource;
        sample.bits.controls_sampler = nSampler & g_SamplerMask;
        dest.WriteToken(sample.u32All);
        WriteDestReg(dest, IL_REGTYPE_TEMP, GetOutputTempRegister(), COMP_All);
        WriteSourceReg(dest, TempRegister(GetExecMaskTempRegister()), EXTD_Repeat);
    }
}

void CShaderDebuggerShaderIL::InitResourcesAndRegisters(COutputTokenStream<IL>& dest, bool bInitLoopRegisters,
                                                        const ProgramCounter& pc)
{
    WriteResultDeclarations(dest);
    WriteDebuggerNumericLiteralDeclarations(dest);
    WriteSamplingWithEverySampler(dest);
    // The kernel's own temps start at 0, as they do on the device; so do the debugger's.
    for (std::uint32_t i = 0; i < NUM_IL_REGISTER_INDICES; ++i)
    {
        if (m_vTempRegisterUsed[i])
        {
            MovDestSrc(dest, TempRegister(i), LiteralRegister(GetLiteralRegister0()));
        }
    }
    WriteZeroedTemps(dest);
    if (bInitLoopRegisters)
    {
        WriteDebuggerLoopLiteralDeclarations(dest, pc);
    }
}

void CShaderDebuggerShaderIL::WriteExecMaskTempReg(COutputTokenStream<IL>& dest, bool bVal)
{
    MovDestSrc(dest, TempRegister(GetExecMaskTempRegister()),
               LiteralRegister(bVal ? GetLiteralRegister1() : GetLiteralRegister0()));
}

void CShaderDebuggerShaderIL::WriteCaptureOne(COutputTokenStream<IL>& dest, const Register& reg,
                                              std::deque<std::uint32_t>& queue)
{
    if (reg == g_Reg_NULL || reg.reg.type == RT_GENERIC_MEM || reg.reg.type == RT_Output)
    {
        return;
    }
    if (reg.reg.type != RT_PrivateUAVAccess)
    {
        Register whole = reg;
        whole.mask = COMP_All;
        MovDestSrc(dest, TempRegister(GetOutputTempRegister()), whole);
        return;
    }
    if (queue.empty())
    {
        SD_CHECK_MSG(GetHost(), false, "no free literal register for a private-memory capture");
        return;
    }
    // A private-memory location: its byte offset as a literal address, then a load of its 16 bytes.
    const std::uint32_t nLiteral = queue.front();
    queue.pop_front();
    WriteInstruction(dest, IL_DCL_LITERAL);
    WriteSourceReg(dest, IL_REGTYPE_LITERAL, nLiteral, COMP_All, -1, EXTD_Repeat);
    WriteImmediate32_4(dest, reg.reg.index, 0, 0, 0);
    MovDestSrc(dest, TempRegister(GetOutputAddressTempRegister()), LiteralRegister(nLiteral));
    UavRawLoad(dest, reg.reg.number, TempRegister(GetOutputTempRegister()),
               TempRegister(GetOutputAddressTempRegister(), AddressMask()), IL_UAV_SC_DECIDE);
}

void CShaderDebuggerShaderIL::WriteRegsToOutputTempReg(COutputTokenStream<IL>& dest,
                                                       const std::vector<Register>& vTargetRegs)
{
    std::deque<std::uint32_t> queue = m_qUnusedLiteralRegs;
    if (vTargetRegs.size() <= 1)
    {
        if (!vTargetRegs.empty())
        {
            WriteCaptureOne(dest, vTargetRegs[0], queue);
        }
        return;
    }
    WriteInstruction(dest, IL_OP_SWITCH);
    WriteSourceReg(dest, CB(OCL_KERNEL_ABI_CONSTANT_BUFFER, GetRegisterSelectorConstantBufferIndex(), COMP_x),
                   EXTD_Repeat);
    for (std::uint32_t i = 0; i < vTargetRegs.size(); ++i)
    {
        WriteInstruction(dest, IL_OP_CASE);
        WriteImmediate32(dest, i);
        WriteCaptureOne(dest, vTargetRegs[i], queue);
        WriteInstruction(dest, IL_OP_BREAK);
    }
    WriteInstruction(dest, IL_OP_DEFAULT);
    MovDestSrc(dest, TempRegister(GetOutputTempRegister()), LiteralRegister(GetLiteralRegisterMinus1()));
    WriteInstruction(dest, IL_OP_BREAK);
    WriteInstruction(dest, IL_OP_ENDSWITCH);
}

void CShaderDebuggerShaderIL::CopyInputRegs(COutputTokenStream<IL>& dest,
                                            const std::vector<Register>& vTargetInputRegs)
{
    for (std::uint32_t nOutput : {GetResultsOutputRegister(), GetExecMaskOutputRegister()})
    {
        WriteInstruction(dest, IL_DCL_OUTPUT);
        WriteDestReg(dest, IL_REGTYPE_OUTPUT, nOutput, COMP_All);
    }
    // Literal -1 as well: the selector's default case reads it, and nothing else declares it here.
    for (std::uint32_t i : {0u, 1u, 3u})
    {
        WriteInstruction(dest, IL_DCL_LITERAL);
        WriteSourceReg(dest, IL_REGTYPE_LITERAL, m_nLiteralRegisters[i], COMP_All, -1, EXTD_Repeat);
        const std::uint32_t v = g_LiteralValues[i];
        WriteImmediate32_4(dest, v, v, v, v);
    }
    const Register output = TempRegister(GetOutputTempRegister());
    MovDestSrc(dest, output, LiteralRegister(GetLiteralRegister0()));
    WriteInstruction(dest, IL_OP_SWITCH);
    WriteSourceReg(dest, CB(OCL_KERNEL_ABI_CONSTANT_BUFFER, GetRegisterSelectorConstantBufferIndex(), COMP_x),
                   EXTD_Repeat);
    for (std::uint32_t i = 0; i < vTargetInputRegs.size(); ++i)
    {
        const Register& input = vTargetInputRegs[i];
        WriteInstruction(dest, IL_OP_CASE);
        WriteImmediate32(dest, i);
        WriteInstruction(dest, IL_OP_MOV);
        WriteDestReg(dest, IL_REGTYPE_TEMP, output.reg.number, COMP_All);
        WriteSourceReg(dest, ShaderDebuggerUtilsIL::SDtoILRegisterType(input.reg.type), input.reg.number,
                       COMP_All, -1, EXTD_Repeat);
        WriteInstruction(dest, IL_OP_BREAK);
    }
    WriteInstruction(dest, IL_OP_DEFAULT);
    MovDestSrc(dest, output, LiteralRegister(GetLiteralRegisterMinus1()));
    WriteInstruction(dest, IL_OP_BREAK);
    WriteInstruction(dest, IL_OP_ENDSWITCH);
}

std::uint32_t CShaderDebuggerShaderIL::KernelFunctionScope() const
{
    if (!m_Instructions.empty() && m_Instructions[0].GetOpCode() == IL_OP_CALL)
    {
        return m_Instructions[0].GetToken(1);
    }
    return 0;
}

void CShaderDebuggerShaderIL::WriteThreadGroupDeclaration(COutputTokenStream<IL>& dest,
                                                          std::uint32_t nFunction)
{
    // A function without a declaration of its own runs with the kernel's: the main program's, or else the
    // first function's that has one.
    auto hasDeclaration = [this](std::uint32_t f)
    { return m_maxThreadPerGroup.count(f) != 0 || m_numThreadPerGroup.count(f) != 0; };
    std::uint32_t f = nFunction;
    if (!hasDeclaration(f))
    {
        f = !m_maxThreadPerGroup.empty()   ? m_maxThreadPerGroup.begin()->first
            : !m_numThreadPerGroup.empty() ? m_numThreadPerGroup.begin()->first
                                           : f;
        f = hasDeclaration(0) ? 0 : f;
    }
    if (auto max = m_maxThreadPerGroup.find(f); max != m_maxThreadPerGroup.end())
    {
        WriteInstruction(dest, IL_DCL_MAX_THREAD_PER_GROUP);
        WriteImmediate32(dest, static_cast<std::uint32_t>(max->second));
        return;
    }
    if (auto num = m_numThreadPerGroup.find(f); num != m_numThreadPerGroup.end())
    {
        WriteInstruction(dest, IL_OP_DCL_NUM_THREAD_PER_GROUP, g_ThreadGroupDimensions);
        WriteImmediate32_3(dest, static_cast<std::uint32_t>(num->second.x),
                           static_cast<std::uint32_t>(num->second.y),
                           static_cast<std::uint32_t>(num->second.z));
    }
}

void CShaderDebuggerShaderIL::WriteAddressOf(COutputTokenStream<IL>& dest, std::uint32_t nAddressTemp,
                                             std::uint32_t nEntry)
{
    // The buffer's address in cb1[nEntry] plus the offset in w of the global-id temp.
    const Register offset = TempRegister(GetGIDTempRegister(), COMP_w);
    if (m_b64BitAddressSpace)
    {
        WriteInstruction(dest, IL_OP_I64_ADD);
        WriteDestReg(dest, IL_REGTYPE_TEMP, nAddressTemp, COMP_xy);
        WriteSourceReg(dest, CB(OCL_KERNEL_ABI_CONSTANT_BUFFER, nEntry, COMP_xy), EXTD_Repeat);
        WriteSourceReg(dest, offset, EXTD_ZeroFill);
        return;
    }
    WriteInstruction(dest, IL_OP_I_ADD);
    WriteDestReg(dest, IL_REGTYPE_TEMP, nAddressTemp, COMP_x);
    WriteSourceReg(dest, CB(OCL_KERNEL_ABI_CONSTANT_BUFFER, nEntry, COMP_x), EXTD_Repeat);
    WriteSourceReg(dest, offset, EXTD_Repeat);
}

void CShaderDebuggerShaderIL::WriteOutputs(COutputTokenStream<IL>& dest,
                                           InstructionNumber nCurrentInstruction)
{
    if (GetShaderType() != ShaderUtils::ST_Compute)
    {
        MovDestSrc(dest, Register(RegisterID(RT_Output, GetResultsOutputRegister(), 0), COMP_All),
                   TempRegister(GetOutputTempRegister()));
        MovDestSrc(dest, Register(RegisterID(RT_Output, GetExecMaskOutputRegister(), 0), COMP_All),
                   TempRegister(GetExecMaskTempRegister()));
        return;
    }
    auto scope = m_FunctionScope.find(nCurrentInstruction);
    WriteThreadGroupDeclaration(dest, scope == m_FunctionScope.end() ? 0 : scope->second);
    WriteResultStores(dest);
}

void CShaderDebuggerShaderIL::WriteResultStores(COutputTokenStream<IL>& dest)
{
    if (GetShaderType() != ShaderUtils::ST_Compute)
    {
        WriteOutputs(dest, 0);
        return;
    }
    const std::uint32_t gid = GetGIDTempRegister();
    const std::uint32_t nMaskAddress = GetExecMaskAddressTempRegister();
    // gid = group id * group size + local id + global offset - its copy
    WriteInstruction(dest, IL_OP_I_MAD);
    WriteDestReg(dest, IL_REGTYPE_TEMP, gid, COMP_All);
    WriteSourceReg(dest, IL_REGTYPE_THREAD_GROUP_ID, 0, COMP_All, -1, EXTD_Repeat);
    WriteSourceReg(dest, CB(OCL_RUNTIME_ABI_CONSTANT_BUFFER, g_GroupSizeEntry), EXTD_Repeat);
    WriteSourceReg(dest, IL_REGTYPE_THREAD_ID_IN_GROUP, 0, COMP_All, -1, EXTD_Repeat);
    WriteInstruction(dest, IL_OP_I_ADD);
    WriteDestReg(dest, IL_REGTYPE_TEMP, gid, COMP_All);
    WriteSourceReg(dest, TempRegister(gid), EXTD_Repeat);
    WriteSourceReg(dest, CB(OCL_RUNTIME_ABI_CONSTANT_BUFFER, g_GlobalOffsetEntry), EXTD_Repeat);
    WriteInstruction(dest, IL_OP_I_NEGATE);
    WriteDestReg(dest, IL_REGTYPE_TEMP, nMaskAddress, COMP_All);
    WriteSourceReg(dest, CB(OCL_RUNTIME_ABI_CONSTANT_BUFFER, g_GlobalOffsetCopyEntry), EXTD_Repeat);
    IAddDestSrcSrc(dest, TempRegister(gid), TempRegister(gid), TempRegister(nMaskAddress));
    // w = (z * size y + y) * size x + x
    for (const auto& [outer, size, inner] :
         {std::tuple{COMP_z, COMP_y, COMP_y}, std::tuple{COMP_w, COMP_x, COMP_x}})
    {
        WriteInstruction(dest, IL_OP_I_MAD);
        WriteDestReg(dest, IL_REGTYPE_TEMP, gid, COMP_w);
        WriteSourceReg(dest, TempRegister(gid, outer), EXTD_Repeat);
        WriteSourceReg(dest, CB(OCL_RUNTIME_ABI_CONSTANT_BUFFER, 0, size), EXTD_Repeat);
        WriteSourceReg(dest, TempRegister(gid, inner), EXTD_Repeat);
    }
    auto shiftLeftByTwo = [&]()
    {
        WriteInstruction(dest, IL_OP_I_SHL);
        WriteDestReg(dest, IL_REGTYPE_TEMP, gid, COMP_w);
        WriteSourceReg(dest, TempRegister(gid, COMP_w), EXTD_Repeat);
        WriteSourceReg(dest, LiteralRegister(GetLiteralRegister2(), COMP_x), EXTD_Repeat);
    };
    shiftLeftByTwo(); // flat index * 4
    WriteAddressOf(dest, nMaskAddress, GetExecMaskConstantBufferIndex());
    shiftLeftByTwo(); // flat index * 16
    WriteAddressOf(dest, GetOutputAddressTempRegister(), GetOutputConstantBufferIndex());
    UavRawStore(dest, GetResultsUAVNum(), Register(RegisterID(RT_GENERIC_MEM, 0, 0), COMP_All),
                TempRegister(GetOutputAddressTempRegister(), AddressMask()),
                TempRegister(GetOutputTempRegister()), IL_UAV_SC_DECIDE);
    UavRawStore(dest, GetExecMaskUAVNum(), Register(RegisterID(RT_GENERIC_MEM, 0, 0), COMP_x),
                TempRegister(nMaskAddress, AddressMask()), TempRegister(GetExecMaskTempRegister(), COMP_x),
                IL_UAV_SC_DECIDE);
}

} // namespace NEB_ShaderDebugger
