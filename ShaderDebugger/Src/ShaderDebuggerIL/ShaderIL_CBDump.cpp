// The kernel that dumps the kernel-argument constant buffer: a main program that calls one function, which
// stores every 16-byte entry of cb1 into the buffer bound as the results argument, in the kernel's own image
// with the debugger's arguments in its metadata.
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"

#include "CLMetadata.h"
#include "ElfUtils.h"
#include "ILTranslator.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerMessages.h"

#include <cstdlib>
#include <cstring>

namespace NEB_ShaderDebugger
{

namespace
{
constexpr std::uint32_t g_WaveSize = 64;
const std::string g_BareILKernelName = "main";

std::string KernelComment(const std::string& strKernelName)
{
    return "__OpenCL_" + strKernelName + "_kernel";
}

// A copy of the tokens in a block from the C allocator, which the caller frees; null when none is left.
IL* CopyToMallocBlock(const void* pData, std::size_t nSize)
{
    auto* pBlock = static_cast<IL*>(std::malloc(nSize == 0 ? 1 : nSize));
    if (pBlock != nullptr && nSize != 0)
    {
        std::memcpy(pBlock, pData, nSize);
    }
    return pBlock;
}
} // namespace

bool CShaderDebuggerShaderIL::CreateCBDumpShaderIL(CInputTokenStream<IL>& src, COutputTokenStream<IL>& dest,
                                                   std::string strKernelName, std::uint32_t nUniqueID,
                                                   std::uint32_t nFuncLabel)
{
    IL token = 0;
    if (src.PeekToken(token) && (token & 0xFFFF) == IL_OP_MACRODEF)
    {
        CopyMacros(src, dest);
    }
    IL header[2] = {};
    src.ReadTokens(header, 2);
    dest.WriteToken(header[0]);
    dest.WriteToken(header[1]);
    InitResourcesAndRegisters(dest, false, ProgramCounter(0));
    WriteInstruction(dest, IL_OP_CALL);
    WriteImmediate32(dest, nUniqueID);
    WriteInstruction(dest, IL_OP_ENDMAIN);
    WriteInstruction(dest, IL_OP_FUNC);
    WriteImmediate32(dest, nUniqueID);
    WriteComment(dest, KernelComment(strKernelName));
    WriteDecls(dest, nUniqueID);
    // The dump runs with the kernel's own work-groups, which a fixed limit of 256 work-items refused.
    WriteThreadGroupDeclaration(dest, KernelFunctionScope());
    if (!nebIsAssemblingWithVOX())
    {
        WriteInstruction(dest, IL_DCL_WAVESIZE, g_WaveSize);
    }
    WriteCBDumpStores(dest);
    // The function the metadata names is called after the dump; when it is the dumping function itself
    // (bare IL, or metadata that names no other), calling it would recurse and defining it twice is no
    // program, so it is left out.
    const bool bCallsLabel = nFuncLabel != nUniqueID;
    if (bCallsLabel)
    {
        WriteInstruction(dest, IL_OP_CALL);
        WriteImmediate32(dest, nFuncLabel);
    }
    WriteInstruction(dest, IL_OP_RET);
    WriteInstruction(dest, IL_OP_ENDFUNC);
    WriteComment(dest, KernelComment(strKernelName));
    if (bCallsLabel)
    {
        WriteInstruction(dest, IL_OP_FUNC);
        WriteImmediate32(dest, nFuncLabel);
        WriteComment(dest, strKernelName);
        WriteInstruction(dest, IL_OP_RET);
        WriteInstruction(dest, IL_OP_ENDFUNC);
        WriteComment(dest, strKernelName);
    }
    WriteInstruction(dest, IL_OP_END);
    return true;
}

void CShaderDebuggerShaderIL::WriteCBDumpStores(COutputTokenStream<IL>& dest)
{
    const Register address = TempRegister(GetOutputAddressTempRegister(), AddressMask());
    const Register value = TempRegister(GetOutputTempRegister());
    const Register sixteen = LiteralRegister(GetLiteralRegister16(), COMP_x);
    MovDestSrc(dest, address,
               CB(OCL_KERNEL_ABI_CONSTANT_BUFFER, GetOutputConstantBufferIndex(), AddressMask()));
    for (std::uint32_t i = 0; i < m_nKernelABIConstantBufferSize; ++i)
    {
        MovDestSrc(dest, value, CB(OCL_KERNEL_ABI_CONSTANT_BUFFER, i));
        UavRawStore(dest, GetResultsUAVNum(), Register(RegisterID(RT_GENERIC_MEM, 0, 0), COMP_All), address,
                    value, IL_UAV_SC_DECIDE);
        if (m_b64BitAddressSpace)
        {
            WriteInstruction(dest, IL_OP_I64_ADD);
            WriteDestReg(dest, IL_REGTYPE_TEMP, address.reg.number, COMP_xy);
            WriteSourceReg(dest, address, EXTD_Repeat);
            WriteSourceReg(dest, sixteen, EXTD_ZeroFill);
        }
        else
        {
            IAddDestSrcSrc(dest, address, address, sixteen);
        }
    }
}

bool CShaderDebuggerShaderIL::CreateCBDumpTokens(std::vector<IL>& vTokens, const std::string& strKernelName,
                                                 std::uint32_t nUniqueID, std::uint32_t nFuncLabel)
{
    // One store per entry: a shader whose argument buffer has no known size (not a kernel) has nothing to
    // dump.
    if (m_nKernelABIConstantBufferSize > MAX_KERNEL_ABI_ENTRIES || m_KernelTokens.size() < 2)
    {
        return false;
    }
    CInputTokenStream<IL> src(m_pDebugger, m_KernelTokens.data(), m_KernelTokens.size());
    COutputTokenStream<IL> dest(m_pDebugger, m_KernelTokens.size());
    CreateCBDumpShaderIL(src, dest, strKernelName, nUniqueID, nFuncLabel);
    vTokens.assign(dest.GetStream(), dest.GetStream() + dest.GetTokensWritten());
    return true;
}

bool CShaderDebuggerShaderIL::CreateCBDumpTokens(std::vector<IL>& vTokens)
{
    return CreateCBDumpTokens(vTokens, g_BareILKernelName, 0, 0);
}

bool CShaderDebuggerShaderIL::CreateCBDumpShader(IL** ppPatchedKernel, std::size_t* pSize)
{
    if (ppPatchedKernel == nullptr || pSize == nullptr || GetShaderData() == nullptr || GetHost() == nullptr)
    {
        return false;
    }
    std::vector<IL> vTokens;
    std::vector<char> image;
    if (!m_bKernelIsImage)
    {
        if (!CreateCBDumpTokens(vTokens))
        {
            return false;
        }
        image.resize(vTokens.size() * sizeof(IL));
        std::memcpy(image.data(), vTokens.data(), image.size());
    }
    else if (!CreateCBDumpImage(vTokens, image))
    {
        return false;
    }
    IL* pBlock = CopyToMallocBlock(image.data(), image.size());
    if (pBlock == nullptr)
    {
        return Refuse(ES_CanNotDebug_OutOfMemory, true);
    }
    *ppPatchedKernel = pBlock;
    *pSize = image.size();
    LogListing(vTokens);
    return true;
}

bool CShaderDebuggerShaderIL::CreateCBDumpImage(std::vector<IL>& vTokens, std::vector<char>& image)
{
    image = ShaderDataBytes();
    const std::string strKernelName = GetHost()->GetShaderFunctionName(GetShaderType());
    std::string strOriginalMetadata;
    if (!NEB_ElfUtils::ExtractMetadataFromElf(image, strKernelName, &strOriginalMetadata))
    {
        SD_LOG(GetHost(), logERROR, "Failed to get metadata from ELF");
        return false;
    }
    CCLMetadata metadata;
    if (!metadata.FromString(strOriginalMetadata) ||
        !CreateCBDumpTokens(vTokens, strKernelName, metadata.GetFunctionNumber(),
                            metadata.GetFunctionLabel()))
    {
        return false;
    }
    if (!NEB_ElfUtils::InsertBinaryILIntoElf(image, vTokens.data(), vTokens.size() * sizeof(IL),
                                             m_DeviceName))
    {
        SD_LOG(GetHost(), logERROR, "Failed to insert binary into ELF");
        return false;
    }
    std::string strPatchedMetadata;
    if (!PatchMetadata(metadata, &strPatchedMetadata))
    {
        SD_LOG(GetHost(), logERROR, "Failed to patch metadata");
        return false;
    }
    if (!NEB_ElfUtils::InsertMetadataIntoElf(image, strKernelName, strPatchedMetadata))
    {
        SD_LOG(GetHost(), logERROR, "Failed to insert metadata into ELF");
        return false;
    }
    SD_LOG_TEXT(GetHost(), logVERBOSE, EscapePercent(strPatchedMetadata));
    return true;
}

} // namespace NEB_ShaderDebugger
