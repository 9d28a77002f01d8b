// The kernel binary that a debug session works on, and the argument layout that its metadata gives.
#include "ShaderDebuggerDeviceCL.h"

#include "CLCall.h"
#include "CLDispatchTable.h"
#include "CLMetadata.h"
#include "CLMetadataEntry.h"
#include "ElfUtils.h"
#include "ShaderDebuggerLog.h"

namespace NEB_ShaderDebugger
{

namespace
{

#if defined(_WIN32)
constexpr const char* s_szShaderDataFunction = "CShaderDebuggerDeviceCL::GetShaderData";
#else
constexpr const char* s_szShaderDataFunction = "GetShaderData";
#endif

// The sections of compiled code and compiler intermediate form, which a patched kernel must not keep.
constexpr const char* s_CompiledSections[] = {".nebil", ".llvmir", ".text"};

// One argument's slot by the kind of its metadata entry; counters and samplers have none.
KernelArgCBEntry SlotOf(const CCLMetadataEntry& entry)
{
    KernelArgCBEntry slot;
    if (const auto* pImage = dynamic_cast<const CCLMetadataImageEntry*>(&entry); pImage != nullptr)
    {
        slot.m_nOffset = pImage->GetConstantBufferOffset();
        slot.m_nSize = pImage->GetConstantBufferEntrySize();
    }
    else if (const auto* pValue = dynamic_cast<const CCLMetadataValueEntry*>(&entry); pValue != nullptr)
    {
        slot.m_nOffset = pValue->GetConstantBufferOffset();
        slot.m_nSize = pValue->GetConstantBufferEntrySize();
    }
    else if (const auto* pPointer = dynamic_cast<const CCLMetadataPointerEntry*>(&entry); pPointer != nullptr)
    {
        slot.m_nOffset = pPointer->GetConstantBufferOffset();
        slot.m_nSize = pPointer->GetConstantBufferEntrySize();
    }
    return slot;
}

} // namespace

const std::vector<char>& CShaderDebuggerDeviceCL::GetShaderData() const
{
    if (!m_vKernelBinary.empty())
    {
        return m_vKernelBinary;
    }
    cl_program program = nullptr;
    if (CLCall(g_CLDispatchTable.GetKernelInfo, m_OriginalKernel, CL_KERNEL_PROGRAM, sizeof(cl_program),
               &program, nullptr) != CL_SUCCESS)
    {
        SD_LOG(m_pHost, logERROR, "%s(), GetKernelInfo() failed.", s_szShaderDataFunction);
        return m_vKernelBinary;
    }
    std::vector<char> binary;
    if (!GetProgramBinary(program, m_Device, &binary))
    {
        SD_LOG(m_pHost, logERROR, "%s(), GetProgramBinary() failed.", s_szShaderDataFunction);
        return m_vKernelBinary;
    }
    if (!NEB_ElfUtils::PatchKernelEntry(m_strKernelName, binary))
    {
        SD_LOG(m_pHost, logERROR, "%s(), PatchKernelEntry() failed.", s_szShaderDataFunction);
        return m_vKernelBinary;
    }
    for (const char* pSection : s_CompiledSections)
    {
        if (!NEB_ElfUtils::RemoveElfSection(binary, pSection))
        {
            SD_LOG(m_pHost, logERROR, "%s(), RemoveElfSection() failed.", s_szShaderDataFunction);
            return m_vKernelBinary;
        }
    }
    if (!NEB_ElfUtils::AddILBinarySection(binary, "debugil", "debugilbin", false, m_DeviceName))
    {
        SD_LOG(m_pHost, logERROR, "%s(), AddILBinarySection() failed.", s_szShaderDataFunction);
        return m_vKernelBinary;
    }
    m_vKernelBinary.swap(binary);
    return m_vKernelBinary;
}

bool CShaderDebuggerDeviceCL::GetProgramBinary(cl_program program, cl_device_id device,
                                               std::vector<char>* pBinary)
{
    if (pBinary == nullptr)
    {
        return false;
    }
    cl_uint nDevices = 0;
    if (CLCall(g_CLDispatchTable.GetProgramInfo, program, CL_PROGRAM_NUM_DEVICES, sizeof(nDevices), &nDevices,
               nullptr) != CL_SUCCESS ||
        nDevices == 0)
    {
        return false;
    }
    std::vector<cl_device_id> devices(nDevices, nullptr);
    if (CLCall(g_CLDispatchTable.GetProgramInfo, program, CL_PROGRAM_DEVICES,
               devices.size() * sizeof(cl_device_id), devices.data(), nullptr) != CL_SUCCESS)
    {
        return false;
    }
    std::size_t nFound = 0;
    while (nFound < devices.size() && devices[nFound] != device)
    {
        ++nFound;
    }
    if (nFound == devices.size())
    {
        return false;
    }
    std::vector<std::size_t> sizes(nDevices, 0);
    if (CLCall(g_CLDispatchTable.GetProgramInfo, program, CL_PROGRAM_BINARY_SIZES,
               sizes.size() * sizeof(std::size_t), sizes.data(), nullptr) != CL_SUCCESS)
    {
        return false;
    }
    // The runtime writes every device's binary; only this device's is kept.
    std::vector<std::vector<char>> others(nDevices);
    std::vector<unsigned char*> pointers(nDevices, nullptr);
    pBinary->assign(sizes[nFound], 0);
    for (std::size_t i = 0; i < nDevices; ++i)
    {
        if (sizes[i] == 0)
        {
            continue;
        }
        std::vector<char>& storage = i == nFound ? *pBinary : others[i];
        storage.resize(sizes[i]);
        pointers[i] = reinterpret_cast<unsigned char*>(storage.data());
    }
    return CLCall(g_CLDispatchTable.GetProgramInfo, program, CL_PROGRAM_BINARIES,
                  pointers.size() * sizeof(unsigned char*), pointers.data(), nullptr) == CL_SUCCESS &&
           !pBinary->empty();
}

bool CShaderDebuggerDeviceCL::InitKernelABIAndArgCBInfo()
{
    const std::vector<char> binary = GetShaderData();
    const std::string strKernelName = GetShaderFunctionName(ShaderUtils::ST_Compute);
    std::string strMetadata;
    if (!NEB_ElfUtils::ExtractMetadataFromElf(binary, strKernelName, &strMetadata))
    {
        SD_LOG(m_pHost, logERROR, "Failed to get metadata from ELF");
        return false;
    }
    CCLMetadata metadata;
    if (!metadata.FromString(strMetadata))
    {
        return false;
    }
    m_bUses64BitABI = metadata.Uses64BitABI();
    m_KernelArgCBInfo.clear();
    for (const CCLMetadataEntry* pEntry : metadata.GetKernelArgumentEntries())
    {
        m_KernelArgCBInfo.push_back(SlotOf(*pEntry));
    }
    return true;
}

} // namespace NEB_ShaderDebugger
