// What the debugger adds to a kernel: its declarations and register set-up, the loop limits of a stop
// point, the capture of the selected register, and the stores of value and execution mask.
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"
#include "ShaderIL_Roles.h"

#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerUtilsIL.h"

namespace NEB_ShaderDebugger
{

namespace
{
using namespace ILRoles;
constexpr std::uint32_t g_TypelessUavStride = 4;
} // namespace

void CShaderDebuggerShaderIL::WriteDebuggerNumericLiteralDeclarations(COutputTokenStream<IL>& dest)
{
    for (std::uint32_t i = 0; i < std::size(g_LiteralValues); ++i)
    {
        WriteInstruction(dest, IL_DCL_LITERAL);
        WriteSourceReg(dest, IL_REGTYPE_LITERAL, m_nLiteralRegisters[i], COMP_All, -1, EXTD_Repeat);
        for (int c = 0; c < 4; ++c)
        {
            WriteImmediate32(dest, g_LiteralValues[i]);
        }
    }
}

void CShaderDebuggerShaderIL::WriteDebuggerLoopLiteralDeclarations(COutputTokenStream<IL>& dest,
                                                                   const ProgramCounter& pc)
{
    std::uint32_t c = 0;
    std::uint32_t nLoopDepth = 0;
    for (const LoopState& state : pc.m_LoopStack)
    {
        auto it = m_FlowControl.find(state.nLoopStart);
        const CIL_Loop* pLoop = it == m_FlowControl.end() ? nullptr : CIL_FCConstruct::AsLoop(it->second);
        if (!SD_CHECK(GetHost(), pLoop != nullptr))
        {
            return;
        }
        SD_CHECK(GetHost(), pLoop->GetLoopDepth() - 1 == nLoopDepth);
        if (c == 0)
        {
            WriteInstruction(dest, IL_DCL_LITERAL);
            WriteSourceReg(dest, IL_REGTYPE_LITERAL, pLoop->GetLiteralRegister(), COMP_All, -1, EXTD_Repeat);
        }
        WriteImmediate32(dest, state.nLoopIteration + 1);
        c = (c + 1) % 4;
        ++nLoopDepth;
    }
    while (c != 0)
    {
        WriteImmediate32(dest, 0);
        c = (c + 1) % 4;
    }
}

void CShaderDebuggerShaderIL::WriteZeroedTemps(COutputTokenStream<IL>& dest)
{
    for (std::uint32_t p : m_nPatchedTempRegisters)
    {
        MovDestSrc(dest, Register(RegisterID(RT_Temp, p, 0), COMP_All), Literal(LR_Zero));
    }
}

void CShaderDebuggerShaderIL::InitResourcesAndRegisters(COutputTokenStream<IL>& dest, bool bInitLoopRegisters,
                                                        const ProgramCounter& pc)
{
    if (GetShaderType() == ShaderUtils::ST_Compute)
    {
        WriteInstruction(dest, IL_DCL_CONST_BUFFER);
        WriteSourceReg(dest, IL_REGTYPE_CONST_BUFF, OCL_RUNTIME_ABI_CONSTANT_BUFFER, COMP_All,
                       m_nRuntimeABIConstantBufferSize, EXTD_Repeat);
        WriteInstruction(dest, IL_DCL_CONST_BUFFER);
        WriteSourceReg(dest, IL_REGTYPE_CONST_BUFF, OCL_KERNEL_ABI_CONSTANT_BUFFER, COMP_All,
                       GetRegisterSelectorConstantBufferIndex() + 1, EXTD_Repeat);
        if (m_bVarnholm)
        {
            for (std::uint32_t nId : {m_nResultsUAVNum, m_nExecMaskUAVNum})
            {
                WriteInstruction(dest, IL_OP_DCL_TYPELESS_UAV, nId);
                WriteImmediate32(dest, g_TypelessUavStride);
                WriteImmediate32(dest, g_TypelessUavStride);
            }
        }
        else
        {
            WriteInstruction(dest, IL_OP_DCL_RAW_UAV, m_nRawUAVNum);
            WriteInstruction(dest, IL_OP_DCL_ARENA_UAV, g_ArenaUAV);
        }
    }
    else
    {
        WriteInstruction(dest, IL_DCL_OUTPUT);
        WriteDestReg(dest, IL_REGTYPE_OUTPUT, 0, COMP_All);
        WriteInstruction(dest, IL_DCL_OUTPUT);
        WriteDestReg(dest, IL_REGTYPE_OUTPUT, 1, COMP_All);
    }
    WriteDebuggerNumericLiteralDeclarations(dest);
    // The kernel's own temps start at 0, as they do on the device; so do the debugger's.
    for (std::uint32_t i = 0; i < NUM_IL_REGISTER_INDICES; ++i)
    {
        if (m_vTempRegisterUsed[i])
        {
            MovDestSrc(dest, Register(RegisterID(RT_Temp, i, 0), COMP_All), Literal(LR_Zero));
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
    MovDestSrc(dest, Temp(TR_ExecMask), Literal(bVal ? LR_One : LR_Zero));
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
        MovDestSrc(dest, Temp(TR_Output), whole);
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
    WriteImmediate32(dest, reg.reg.index);
    for (int c = 0; c < 3; ++c)
    {
        WriteImmediate32(dest, 0);
    }
    MovDestSrc(dest, Temp(TR_OutputAddress), Register(RegisterID(RT_LITERAL, nLiteral, 0), COMP_All));
    UavRawLoad(dest, reg.reg.number, Temp(TR_Output), Temp(TR_OutputAddress, AddressMask()));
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
    MovDestSrc(dest, Temp(TR_Output), Literal(LR_MinusOne));
    WriteInstruction(dest, IL_OP_BREAK);
    WriteInstruction(dest, IL_OP_ENDSWITCH);
}

void CShaderDebuggerShaderIL::WriteOutputs(COutputTokenStream<IL>& dest)
{
    if (GetShaderType() != ShaderUtils::ST_Compute)
    {
        MovDestSrc(dest, Register(RegisterID(RT_Output, 0, 0), COMP_All), Temp(TR_Output));
        MovDestSrc(dest, Register(RegisterID(RT_Output, 1, 0), COMP_All), Temp(TR_ExecMask));
        return;
    }
    const Register gid = Temp(TR_GlobalID);
    const Register maskAddress = Temp(TR_ExecMaskAddress);
    // gid = group id * local size + local id, without the global offset: the results are indexed from 0.
    WriteInstruction(dest, IL_OP_I_MAD);
    WriteDestReg(dest, IL_REGTYPE_TEMP, gid.reg.number, COMP_All);
    WriteSourceReg(dest, IL_REGTYPE_THREAD_GROUP_ID, 0, COMP_All, -1, EXTD_Repeat);
    WriteSourceReg(dest, CB(OCL_RUNTIME_ABI_CONSTANT_BUFFER, 1), EXTD_Repeat);
    WriteSourceReg(dest, IL_REGTYPE_THREAD_ID_IN_GROUP, 0, COMP_All, -1, EXTD_Repeat);
    // w = (z * size y + y) * size x + x
    WriteInstruction(dest, IL_OP_I_MAD);
    WriteDestReg(dest, IL_REGTYPE_TEMP, gid.reg.number, COMP_w);
    WriteSourceReg(dest, Temp(TR_GlobalID, COMP_z), EXTD_Repeat);
    WriteSourceReg(dest, CB(OCL_RUNTIME_ABI_CONSTANT_BUFFER, 0, COMP_y), EXTD_Repeat);
    WriteSourceReg(dest, Temp(TR_GlobalID, COMP_y), EXTD_Repeat);
    WriteInstruction(dest, IL_OP_I_MAD);
    WriteDestReg(dest, IL_REGTYPE_TEMP, gid.reg.number, COMP_w);
    WriteSourceReg(dest, Temp(TR_GlobalID, COMP_w), EXTD_Repeat);
    WriteSourceReg(dest, CB(OCL_RUNTIME_ABI_CONSTANT_BUFFER, 0, COMP_x), EXTD_Repeat);
    WriteSourceReg(dest, Temp(TR_GlobalID, COMP_x), EXTD_Repeat);

    const Register shift = Literal(LR_Two, COMP_x);
    auto shiftLeft = [&]()
    {
        WriteInstruction(dest, IL_OP_I_SHL);
        WriteDestReg(dest, IL_REGTYPE_TEMP, gid.reg.number, COMP_w);
        WriteSourceReg(dest, Temp(TR_GlobalID, COMP_w), EXTD_Repeat);
        WriteSourceReg(dest, shift, EXTD_Repeat);
    };
    auto addAddress = [&](const Register& address, std::uint32_t nEntry)
    {
        if (m_b64BitAddressSpace)
        {
            WriteInstruction(dest, IL_OP_I64_ADD);
            WriteDestReg(dest, IL_REGTYPE_TEMP, address.reg.number, COMP_xy);
            WriteSourceReg(dest, CB(OCL_KERNEL_ABI_CONSTANT_BUFFER, nEntry, COMP_xy), EXTD_Repeat);
            WriteSourceReg(dest, Temp(TR_GlobalID, COMP_w), EXTD_ZeroFill);
        }
        else
        {
            IAddDestSrcSrc(dest, Register(address.reg, COMP_x),
                           CB(OCL_KERNEL_ABI_CONSTANT_BUFFER, nEntry, COMP_x), Temp(TR_GlobalID, COMP_w));
        }
    };
    shiftLeft(); // flat index * 4
    addAddress(maskAddress, GetExecMaskConstantBufferIndex());
    shiftLeft(); // flat index * 16
    addAddress(Temp(TR_OutputAddress), GetOutputConstantBufferIndex());
    UavRawStore(dest, GetResultsUAVNum(), Register(RegisterID(RT_GENERIC_MEM, 0, 0), COMP_All),
                Temp(TR_OutputAddress, AddressMask()), Temp(TR_Output));
    UavRawStore(dest, GetExecMaskUAVNum(), Register(RegisterID(RT_GENERIC_MEM, 0, 0), COMP_x),
                Temp(TR_ExecMaskAddress, AddressMask()), Temp(TR_ExecMask, COMP_x));
}

} // namespace NEB_ShaderDebugger
