// Global memory as a front end sees it: where each global-pointer argument's buffer lies on the device, and
// its contents at the current stop, read from the engine's copy of that buffer.
#include "ShaderDebuggerHostCL.h"

#include "CLCall.h"
#include "CLDispatchTableAPI.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerVariables.h"

#include <cstring>
#include <memory>

using NEB_ShaderDebugger::CLCall;
using QuillonAPI::g_CLDispatchTable;

namespace
{

constexpr const char* s_szConstantBufferDump = "cb1";
// Followed by the argument's index, this names the engine's copy of that argument's buffer:
// argument 2 is looked up as "m2".
constexpr const char* s_szArgumentCopyPrefix = "m";

NEB_ShaderDebugger::VariableID ByName(const std::string& strName)
{
    NEB_ShaderDebugger::VariableID id;
    id.type = NEB_ShaderDebugger::VID_ByName;
    id.strName = strName;
    return id;
}

// Reads a little-endian unsigned number of `nWidth` bytes at `nOffset`; false when it lies outside the bytes.
bool ReadAddress(const std::vector<std::uint8_t>& bytes, std::size_t nOffset, std::size_t nWidth,
                 std::uint64_t& value)
{
    // The offset is tested first so that the subtraction cannot wrap. With 10 bytes, offset 8 and
    // width 4, only 2 bytes remain and the read is refused, leaving `value` as it was.
    if (nOffset > bytes.size() || nWidth > bytes.size() - nOffset)
    {
        return false;
    }
    value = 0;
    for (std::size_t i = 0; i < nWidth; ++i)
    {
        // The byte is widened before the shift, since an 8-byte address shifts by up to 56 bits,
        // more than an int holds. Bytes 10 20 00 00 (hex) give 0x2010.
        value |= std::uint64_t(bytes[nOffset + i]) << (8 * i);
    }
    return true;
}

} // namespace

bool CShaderDebuggerHostCL::InitKernelArgInfo(cl_kernel kernel)
{
    cl_uint nArgs = 0;
    if (CLCall(g_CLDispatchTable.GetKernelInfo, kernel, cl_kernel_info(CL_KERNEL_NUM_ARGS), sizeof(nArgs),
               &nArgs, nullptr) != CL_SUCCESS)
    {
        return false;
    }
    if (nArgs == 0)
    {
        return true;
    }
    NEB_ShaderDebugger::CShaderDebuggerDeviceCL* pDevice = GetDevice();
    if (pDevice == nullptr)
    {
        return false;
    }
    // The table has one entry per argument, global pointer or not, so an entry's index is its
    // argument number; GetGlobalMemory builds the copy's name from it. Fresh entries have size 0
    // and count as no region until ReadArgument fills them.
    m_vKernelArgInfo.assign(nArgs, KernelArgInfo());
    const std::vector<NEB_ShaderDebugger::KernelArgCBEntry> layout = pDevice->GetKernelArgCBInfo();
    NEB_ShaderDebugger::CShaderDebuggerBuffer* pDump = GetGlobalResultsBuffer(ByName(s_szConstantBufferDump));
    if (pDump == nullptr || pDump->GetSubResource(0) == nullptr)
    {
        return false;
    }
    const auto* pDumpBytes = static_cast<const std::uint8_t*>(pDump->GetSubResource(0));
    // The dump is copied because the engine's buffers stay valid only until its next command,
    // while the loop below goes on asking the engine for other buffers.
    const std::vector<std::uint8_t> dump(pDumpBytes, pDumpBytes + pDump->GetSubResourceSize());
    for (cl_uint i = 0; i < nArgs; ++i)
    {
        if (!ReadArgument(kernel, i, dump, layout, m_vKernelArgInfo[i]))
        {
            return false;
        }
    }
    return true;
}

bool CShaderDebuggerHostCL::ReadArgument(cl_kernel kernel, std::uint32_t nArg,
                                         const std::vector<std::uint8_t>& dump,
                                         const std::vector<NEB_ShaderDebugger::KernelArgCBEntry>& layout,
                                         KernelArgInfo& info)
{
    // The record copied at the enqueue, so that the layout belongs to the dispatch being debugged.
    const KernelInfo* pRecord = GetDevice()->GetKernelRecord();
    // Both sources answer through the same parameters, so the steps below need not know which one
    // is in use. The kernel itself is asked only when the device holds no record; the argument's
    // value further down follows the same choice.
    auto argInfo = [&](cl_uint param, std::size_t nSize, void* pValue, std::size_t* pSizeRet)
    {
        return pRecord != nullptr
                   ? NEB_KernelArgs::GetKernelArgInfo(*pRecord, nArg, param, nSize, pValue, pSizeRet)
                   : nebclGetKernelArgInfo(kernel, nArg, param, nSize, pValue, pSizeRet);
    };
    std::size_t nKindSize = 0;
    if (argInfo(KERNEL_ARG_INFO_KIND, 0, nullptr, &nKindSize) != CL_SUCCESS || nKindSize == 0)
    {
        return false;
    }
    std::string strKind(nKindSize, '\0');
    if (argInfo(KERNEL_ARG_INFO_KIND, nKindSize, strKind.data(), nullptr) != CL_SUCCESS)
    {
        return false;
    }
    // The reported size counts the terminating null, which must go before the comparison:
    // "globalpointer" arrives as 14 characters and would not equal the 13-character literal.
    strKind.resize(nKindSize - 1);
    // The size is cleared first and set only once the address has been read, so every earlier
    // return leaves the argument without a region.
    info.size = 0;
    if (strKind != "globalpointer")
    {
        return true;
    }
    if (argInfo(KERNEL_ARG_INFO_RESOURCE_ID, sizeof(info.uavNum), &info.uavNum, nullptr) != CL_SUCCESS)
    {
        return false;
    }
    const void* pValue = nullptr;
    std::size_t nArgSize = 0;
    const cl_int error = pRecord != nullptr ? NEB_KernelArgs::GetKernelArg(*pRecord, nArg, &pValue, &nArgSize)
                                            : nebclGetKernelArg(kernel, nArg, &pValue, &nArgSize);
    if (error != CL_SUCCESS)
    {
        return false;
    }
    if (nArgSize != sizeof(cl_mem))
    {
        // Not a memory-object handle: there is no buffer to show.
        Check(false, "InitKernelArgInfo", "argSize == sizeof(cl_mem)");
        return true;
    }
    // A null value pointer sets a null memory object, which has no region.
    cl_mem mem = nullptr;
    if (pValue != nullptr)
    {
        // The argument's value is a pointer to the handle, not the handle itself, so the handle is
        // copied out of it.
        std::memcpy(&mem, pValue, sizeof(cl_mem));
    }
    std::size_t nMemSize = 0;
    if (mem != nullptr && CLCall(g_CLDispatchTable.GetMemObjectInfo, mem, cl_mem_info(CL_MEM_SIZE),
                                 sizeof(nMemSize), &nMemSize, nullptr) != CL_SUCCESS)
    {
        return false;
    }
    // The slot is as wide as a pointer in the kernel's ABI; a 4-byte address is zero-extended into
    // the 64-bit base.
    const std::size_t nWidth = GetDevice()->Uses64BitABI() ? 8 : 4;
    // The index test must come first, as it guards `layout[nArg]`. A missing address costs only
    // this argument its region; returning true lets the loop carry on with the others.
    if (nArg >= layout.size() || !ReadAddress(dump, layout[nArg].m_nOffset, nWidth, info.baseAddress))
    {
        LogMessage(NEB_ShaderDebugger::logERROR,
                   "The kernel-argument constant buffer holds no address of argument " +
                       std::to_string(nArg) + ".\n");
        return true;
    }
    info.size = nMemSize;
    info.pBuffer = GetGlobalResultsBuffer(ByName(s_szArgumentCopyPrefix + std::to_string(nArg)));
    // A missing copy is only logged: the region stays listed, and GetGlobalMemory looks the copy
    // up again when it is read.
    if (info.pBuffer == nullptr && m_LogFile.is_open())
    {
        m_LogFile << "Failed to retrieve Global buffer.\n";
    }
    return true;
}

bool CShaderDebuggerHostCL::GetGlobalMemory(memoryResource resource, memoryAddress address, std::size_t nSize,
                                            void* pBuffer, std::size_t* pCount)
{
    // The first entry that matches both resource and address answers the request, so the argument
    // order decides if two regions overlap.
    for (std::size_t i = 0; i < m_vKernelArgInfo.size(); ++i)
    {
        const KernelArgInfo& arg = m_vKernelArgInfo[i];
        // Compared as an offset, which cannot wrap where base + size could.
        if (arg.size == 0 || arg.uavNum != resource || address < arg.baseAddress ||
            address - arg.baseAddress >= arg.size)
        {
            continue;
        }
        // The copy is fetched anew by name instead of through the stored `pBuffer`, because an
        // engine command since then may have invalidated that pointer.
        NEB_ShaderDebugger::CShaderDebuggerBuffer* pCopy =
            GetGlobalResultsBuffer(ByName(s_szArgumentCopyPrefix + std::to_string(i)));
        // The second check dereferences the copy and so relies on the first. Equal sizes are what
        // let the bounds below, computed from `arg.size`, hold for the copy as well.
        if (!Check(pCopy != nullptr, __func__, "pBuf != NULL") ||
            !Check(pCopy->GetSize() == arg.size, __func__, "pBuf->GetSize() == argIter->size"))
        {
            return false;
        }
        if (pBuffer == nullptr)
        {
            if (pCount == nullptr)
            {
                return false;
            }
            *pCount = static_cast<std::size_t>(arg.size);
            return true;
        }
        const std::size_t nOffset = static_cast<std::size_t>(address - arg.baseAddress);
        const std::size_t nAvailable = static_cast<std::size_t>(arg.size) - nOffset;
        // For a base of 0x1000, a size of 0x100 and address 0x10F0, the offset is 240 and 16 bytes
        // remain, so a request for 64 copies 16 and still succeeds.
        const std::size_t nCopied = nSize <= nAvailable ? nSize : nAvailable;
        std::memcpy(pBuffer, static_cast<const std::uint8_t*>(pCopy->GetData()) + nOffset, nCopied);
        if (pCount != nullptr)
        {
            *pCount = nCopied;
        }
        return true;
    }
    return false;
}

bool CShaderDebuggerHostCL::GetValidGlobalMemoryRegions(std::size_t nCapacity, memoryRegion* pRegions,
                                                        std::size_t* pCount)
{
    std::size_t nCount = 0;
    for (const KernelArgInfo& arg : m_vKernelArgInfo)
    {
        // Skipping empty entries also keeps the inclusive end below valid, since a size of 0 would
        // put it before the base.
        if (arg.size == 0)
        {
            continue;
        }
        if (pRegions != nullptr && nCount < nCapacity)
        {
            // A base of 0x1000 with size 0x100 ends at 0x10FF.
            pRegions[nCount] = {arg.uavNum, arg.baseAddress, arg.baseAddress + arg.size - 1};
        }
        // Counting continues past the capacity so the caller learns how much room is needed: with
        // 3 regions and room for 2, two are written, the count is 3 and the result is false. A
        // call with a null array just asks for the count.
        ++nCount;
    }
    if (pCount != nullptr)
    {
        *pCount = nCount;
    }
    return pRegions == nullptr || nCount <= nCapacity;
}

bool CShaderDebuggerHostCL::GetActiveRegisters(std::vector<std::string>* pRegisters)
{
    if (pRegisters == nullptr)
    {
        return false;
    }
    ShaderUtils::ThreadID threadID = GetCurrentThread();
    // The engine hands over ownership of the list, so the smart pointer frees it on every return
    // path.
    std::unique_ptr<NEB_ShaderDebugger::CShaderDebuggerVariables> pVariables(GetVariables(threadID));
    if (pVariables == nullptr)
    {
        return false;
    }
    // Cleared only once the variables are in hand, so a failed call leaves the caller's list
    // unchanged.
    pRegisters->clear();
    for (const NEB_ShaderDebugger::CShaderDebuggerVariable& variable : pVariables->GetVariables())
    {
        pRegisters->push_back(variable.m_strName);
    }
    return true;
}
