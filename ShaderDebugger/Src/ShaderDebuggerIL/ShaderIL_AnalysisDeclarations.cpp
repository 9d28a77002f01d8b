// Kernel analysis, what it takes from the kernel's metadata and declarations: the device family, the pointer
// ABI and the argument buffer's size; literals, resources, UAVs, arrays, thread-group sizes, constant buffers
// and, in shaders other than compute shaders, the input and output registers.
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"

#include "CLMetadata.h"
#include "DeviceNames.h"
#include "ILFormatDecode.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerPerfMarker.h"

namespace NEB_ShaderDebugger
{

namespace
{
// Marks a size or number that no declaration has given yet; ResetAnalysis stores the same value. A
// raw UAV number is cut to 14 bits before it is stored, so a declared number can't be mistaken for
// it.
constexpr std::uint32_t g_Unset = 0xFFFFFFFFu;
constexpr std::uint32_t g_EntryBytes = 16;

// Adds 15 and lets the integer division drop the remainder: 20 bytes give 35 / 16 = 2 entries, so
// 32; 16 stays 16 and 0 stays 0.
std::uint32_t RoundUpToEntry(std::uint32_t nBytes)
{
    return (nBytes + g_EntryBytes - 1) / g_EntryBytes * g_EntryBytes;
}
} // namespace

// Runs only for an ELF image, and before the walk, so the family, the address width and the
// argument buffer's size are already set when declarations are read. A false return ends
// AnalyzeShader before any token of the IL is walked.
bool CShaderDebuggerShaderIL::AnalyzeMetadata(std::string strMetadata)
{
    ShaderDebuggerPerfMarker marker("AnalyzeMetadata", nullptr);
    CCLMetadata metadata;
    if (!metadata.FromString(strMetadata))
    {
        return false;
    }
    const std::string strDevice = metadata.GetDeviceName();
    // This device ends the analysis. The family flag is still set first, so it doesn't keep a
    // value from before.
    if (DeviceNames::IsOldestDeviceCodeName(strDevice))
    {
        m_bVarnholm = false;
        return false;
    }
    // The family comes from the code name in the image, not from m_DeviceName, which may hold the
    // name the host reported. Bare IL takes the other path in AnalyzeShader.
    m_bVarnholm = !DeviceNames::IsOlderFamilyCodeName(strDevice);
    // A name given by the host wins; the metadata's name only fills a gap. Its first letter is
    // raised when it is a to z, so "abc" becomes "Abc", and any other first character is kept.
    if (m_DeviceName.empty())
    {
        m_DeviceName = strDevice;
        if (!m_DeviceName.empty() && m_DeviceName[0] >= 'a' && m_DeviceName[0] <= 'z')
        {
            m_DeviceName[0] = static_cast<char>(m_DeviceName[0] - 'a' + 'A');
        }
    }
    m_b64BitAddressSpace = metadata.Uses64BitABI();
    const unsigned int nBufOffset = metadata.GetNextConstantBufferOffset();
    // The offset must be a whole number of 16-byte registers, because the division below would
    // drop a remainder: 48 gives 3 registers, while 40 leaves 8 bytes over and fails.
    if (!SD_CHECK(GetHost(), (nBufOffset & 15) == 0))
    {
        return false;
    }
    m_nKernelABIConstantBufferSize = nBufOffset / 16;
    for (const CCLMetadataEntry* pEntry : metadata.GetEntries())
    {
        // The cast gives null for entries of other kinds, which are passed over.
        const auto* pSampler = dynamic_cast<const CCLMetadataSamplerEntry*>(pEntry);
        if (pSampler != nullptr)
        {
            m_Samplers.insert(pSampler->GetId());
        }
    }
    return true;
}

// Handles first the declarations that mean the same in every shader type, then passes the rest on
// by shader type. False stops WalkShader and with it the whole analysis.
bool CShaderDebuggerShaderIL::AnalyzeDeclaration(const CShaderDebuggerInstructionIL& instruction,
                                                 std::uint32_t nFunction)
{
    const ILOpCode op = instruction.GetOpCode();
    // Indexing creates the function's entry if it has none, even when the declaration then stores
    // nothing in it.
    Declarations& decls = m_DeclsFuncScopeMap[nFunction];
    const IL opToken = instruction.GetOpToken();
    // Points into the local copy of the opcode token, so it must not outlive this call. It is read
    // only in the typed and typeless UAV cases, where the token has that layout.
    const auto* pUav = reinterpret_cast<const IL_DclTypedUavOpCode*>(&opToken);
    switch (op)
    {
    case IL_DCL_LITERAL:
    {
        const Register lit = instruction.GetSrcRegister(0);
        // Both checks come before the stores: the number indexes a table of
        // NUM_IL_REGISTER_INDICES flags, and the four values are tokens 2 to 5, which need a
        // length of at least 6.
        if (!SD_CHECK_MSG(GetHost(), instruction.GetSrcRegCount() == 1 && lit.reg.type == RT_LITERAL,
                          "instruction.GetSrcRegCount() == 1 && instruction.GetSrcRegister( 0 ).reg.type == "
                          "RT_LITERAL") ||
            !SD_CHECK(GetHost(), lit.reg.number < NUM_IL_REGISTER_INDICES && instruction.GetLength() >= 6))
        {
            return false;
        }
        m_vLiteralRegisterUsed[lit.reg.number] = true;
        m_vLiteralRegisterValues[lit.reg.number] = Vec4{instruction.GetToken(2), instruction.GetToken(3),
                                                        instruction.GetToken(4), instruction.GetToken(5)};
        return true;
    }
    case IL_DCL_RESOURCE:
        decls.m_Resources.push_back(instruction);
        return true;
    case IL_DCL_INDEXED_TEMP_ARRAY:
        decls.m_IndexedTempRegisterSizes[instruction.GetSrcRegister(0).reg.number] = instruction.GetToken(2);
        return true;
    case IL_OP_DCL_UAV:
        decls.m_UAVs.push_back(instruction);
        return true;
    case IL_OP_DCL_TYPELESS_UAV:
    case IL_OP_DCL_TYPED_UAV:
    {
        if (op == IL_OP_DCL_TYPELESS_UAV && !SD_CHECK(GetHost(), instruction.GetLength() == 3))
        {
            return false;
        }
        decls.m_UAVs.push_back(instruction);
        const std::uint32_t nId = ILFormatDecode::GetTypedUavId(pUav);
        m_UAVNums.insert(nId);
        if (ILFormatDecode::GetUavAccessType(pUav) == IL_UAV_ACCESS_TYPE_PRIVATE)
        {
            m_PrivateUAVNums.insert(nId);
            const std::uint32_t nSize = instruction.GetToken(2);
            // A typeless size is rounded up to whole 16-byte entries, so 20 is kept as 32; a typed
            // size is stored as declared.
            decls.m_PrivateUAVSizes[nId] = op == IL_OP_DCL_TYPELESS_UAV ? RoundUpToEntry(nSize) : nSize;
        }
        return true;
    }
    default:
        break;
    }
    if (GetShaderType() == ShaderUtils::ST_Compute)
    {
        return AnalyzeComputeDeclaration(instruction, nFunction);
    }
    AnalyzeInputOutputDeclaration(instruction);
    return true;
}

bool CShaderDebuggerShaderIL::AnalyzeComputeDeclaration(const CShaderDebuggerInstructionIL& instruction,
                                                        std::uint32_t nFunction)
{
    switch (instruction.GetOpCode())
    {
    case IL_DCL_MAX_THREAD_PER_GROUP:
        if (!SD_CHECK(GetHost(), instruction.GetLength() == 2) ||
            !SD_CHECK_MSG(GetHost(), m_maxThreadPerGroup.find(nFunction) == m_maxThreadPerGroup.end(),
                          "m_maxThreadPerGroup.find(nCurrentFunction) == m_maxThreadPerGroup.end()"))
        {
            return false;
        }
        m_maxThreadPerGroup[nFunction] = static_cast<std::int32_t>(instruction.GetToken(1));
        return true;
    case IL_OP_DCL_NUM_THREAD_PER_GROUP:
        if (!SD_CHECK(GetHost(), instruction.GetLength() == 4) ||
            !SD_CHECK_MSG(GetHost(), m_numThreadPerGroup.find(nFunction) == m_numThreadPerGroup.end(),
                          "m_numThreadPerGroup.find(nCurrentFunction) == m_numThreadPerGroup.end()"))
        {
            return false;
        }
        m_numThreadPerGroup[nFunction] = ShaderUtils::ThreadID(
            ShaderUtils::TID_3D, std::int32_t(instruction.GetToken(1)), std::int32_t(instruction.GetToken(2)),
            std::int32_t(instruction.GetToken(3)), 0);
        return true;
    case IL_DCL_CONST_BUFFER:
    {
        const Register cb = instruction.GetSrcRegister(0);
        if (!SD_CHECK_MSG(GetHost(), instruction.GetSrcRegCount() == 1 && cb.reg.type == RT_CONST_BUFF,
                          "instruction.GetSrcRegCount() == 1 && instruction.GetSrcRegister( 0 ).reg.type == "
                          "RT_CONST_BUFF"))
        {
            return false;
        }
        // The two ABI buffers are kept once for the whole kernel, whichever function declares
        // them; other constant buffers are kept by function.
        if (cb.reg.number == OCL_RUNTIME_ABI_CONSTANT_BUFFER)
        {
            if (!SD_CHECK(GetHost(), instruction.GetLength() == 3))
            {
                return false;
            }
            m_nRuntimeABIConstantBufferSize = instruction.GetToken(2);
        }
        else if (cb.reg.number == OCL_KERNEL_ABI_CONSTANT_BUFFER)
        {
            // The metadata gives the argument buffer's size; bare IL, which has none, uses this one.
            m_KernelABIFromDeclaration = instruction.GetToken(2);
        }
        else
        {
            m_DeclsFuncScopeMap[nFunction].m_ConstantBufferSizes[cb.reg.number] = instruction.GetToken(2);
        }
        return true;
    }
    case IL_OP_DCL_RAW_UAV:
    {
        if (!SD_CHECK(GetHost(), instruction.GetLength() == 1))
        {
            return false;
        }
        // The number sits in bits 16 to 29 of the opcode token: 0x000B0000 in those bits gives 11.
        const std::uint32_t nRawUAVNum = (instruction.GetOpToken() >> 16) & 0x3FFF;
        // The kernel has one raw UAV number. Several functions may declare it again, but a
        // different number fails the analysis.
        if (!SD_CHECK_MSG(
                GetHost(), m_nRawUAVNum == g_Unset || nRawUAVNum == m_nRawUAVNum,
                "m_nRawUAVNum == numeric_limits<unsigned int>::max() || nRawUAVNum == m_nRawUAVNum"))
        {
            return false;
        }
        m_nRawUAVNum = nRawUAVNum;
        return true;
    }
    // Declarations without a case here are accepted and leave nothing behind.
    default:
        return true;
    }
}

// Returns nothing, so no input or output declaration can stop the walk.
void CShaderDebuggerShaderIL::AnalyzeInputOutputDeclaration(const CShaderDebuggerInstructionIL& instruction)
{
    Register reg;
    if (instruction.IsDCLOutput() && instruction.GetDestRegister(reg))
    {
        m_OutputRegMasks[reg.reg.number] = reg.mask;
        if (GetShaderType() == ShaderUtils::ST_Pixel)
        {
            // The flags only gather: a later depth output leaves an earlier colour flag set.
            m_ShaderInfo.PS.bOutputsColor = m_ShaderInfo.PS.bOutputsColor || reg.reg.type == RT_Output;
            m_ShaderInfo.PS.bOutputsDepth = m_ShaderInfo.PS.bOutputsDepth || reg.reg.type == RT_OutputDepth;
            m_ShaderInfo.PS.bOutputsCoverageMask =
                m_ShaderInfo.PS.bOutputsCoverageMask || reg.reg.type == RT_OutputCoverageMask;
        }
        return;
    }
    if (instruction.IsDCLInput() && instruction.GetDestRegister(reg) && reg.reg.type != RT_Unknown &&
        reg.reg.type != RT_Null)
    {
        // Masks of repeated declarations are joined, so one input declared as xy and again as zw
        // ends as xyzw. The key is the whole register identity, where outputs above are keyed by
        // number alone.
        m_InputRegisters[reg.reg] |= reg.mask;
    }
}

} // namespace NEB_ShaderDebugger
