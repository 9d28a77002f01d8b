// The memory exports: private memory of every work-item and global memory of the kernel's buffers, both as
// they stand at the current stop.
#include "SessionExport.h"
#include "ShaderDebuggerBuffer.h"

#include <cstring>
#include <iomanip>
#include <limits>

namespace
{

constexpr std::size_t s_nPrivateRowBytes = 16;
constexpr std::size_t s_nPrivateDumpBytes = 800;
// The older family may have placed a kernel's global buffer under either of these resources.
// The resources that an older-family device's global memory is asked for again, with their log lines.
struct Retry
{
    nebclDebugMemoryResource resource;
    const char* szLine;
};
constexpr Retry s_OlderFamilyRetries[] = {{11, "Trying UAV 11\n"}, {8, "Trying UAV 8\n"}};

std::uint64_t NumberOfWorkItems(const ShaderUtils::ThreadID& dims)
{
    switch (dims.type)
    {
    case ShaderUtils::TID_2D:
        return std::uint64_t(dims.x) * std::uint64_t(dims.y);
    case ShaderUtils::TID_3D:
        return std::uint64_t(dims.x) * std::uint64_t(dims.y) * std::uint64_t(dims.z);
    default:
        return std::uint64_t(dims.x);
    }
}

NEB_ShaderDebugger::CShaderDebuggerBuffer* PrivateRow(CKernelDebugState& state, std::uint64_t nRow)
{
    NEB_ShaderDebugger::VariableID id;
    id.type = NEB_ShaderDebugger::VID_ByName;
    id.strName = PrivateMemoryRowName(state.m_bVarnholm, nRow);
    return state.m_pShaderDebuggerHost->GetRegisterResultsBuffer(id);
}

void LogAddress(CLogger& log, std::uint64_t nAddress)
{
    log << "0x" << std::hex << std::setfill('0') << std::setw(8) << nAddress << std::dec << std::setfill(' ');
}

void DumpPrivateMemoryToLog(CKernelDebugState& state, std::size_t nBytes)
{
    CLogger& log = *GetLogger();
    if (!log.IsLogging())
    {
        return;
    }
    log << "First " << ((nBytes + s_nPrivateRowBytes - 1) / s_nPrivateRowBytes) * s_nPrivateRowBytes
        << " bytes of private memory for work item 0:\n";
    for (std::size_t nAddress = 0; nAddress < nBytes; nAddress += s_nPrivateRowBytes)
    {
        NEB_ShaderDebugger::CShaderDebuggerBuffer* pRow = PrivateRow(state, nAddress / s_nPrivateRowBytes);
        std::uint8_t row[s_nPrivateRowBytes] = {};
        if (pRow != nullptr && pRow->GetData() != nullptr && pRow->GetSize() >= s_nPrivateRowBytes)
        {
            std::memcpy(row, pRow->GetData(), s_nPrivateRowBytes);
        }
        LogAddress(log, nAddress);
        log << " ";
        LogHexBytes(row, s_nPrivateRowBytes, "", 2);
        log << "\n";
    }
}

// The start of a memory line, "0x<first> - 0x<end>: ", which the bytes read there follow.
void LogRange(CLogger& log, std::uint64_t nFirst, std::uint64_t nEnd)
{
    LogAddress(log, nFirst);
    log << " - ";
    LogAddress(log, nEnd);
    log << ": ";
}

// Copies the bytes [address, address + count) of every work-item's private memory, row by row.
nebclDebugError CopyPrivateMemory(CKernelDebugState& state, nebclDebugMemoryAddress address,
                                  std::size_t count, std::uint8_t* pOutput, std::size_t* outputSize)
{
    CLogger& log = *GetLogger();
    const std::uint64_t nWorkItems = NumberOfWorkItems(state.m_dispatchDimensions);
    const std::uint64_t nEnd = address + count;
    if (nEnd < address)
    {
        LogAssert("nebclDebugGetPrivateMemoryValues", "nBytes == nNumWorkItems * count");
        return NEBCLDEBUG_ERROR_OPERATION_FAILED;
    }
    std::uint64_t nTotal = 0;
    std::size_t nDone = 0;
    for (std::uint64_t nAddress = address; nAddress < nEnd;)
    {
        const std::size_t nInRow = static_cast<std::size_t>(nAddress % s_nPrivateRowBytes);
        const std::size_t nTake = std::min<std::size_t>(s_nPrivateRowBytes - nInRow, count - nDone);
        NEB_ShaderDebugger::CShaderDebuggerBuffer* pRow = PrivateRow(state, nAddress / s_nPrivateRowBytes);
        if (log.IsLogging())
        {
            LogRange(log, nAddress, nAddress + nTake);
        }
        if (pRow != nullptr && pRow->GetSize() != nWorkItems * s_nPrivateRowBytes)
        {
            LogAssert("nebclDebugGetPrivateMemoryValues", "nNumWorkItems * 16 == pRegValue->GetSize()");
            return NEBCLDEBUG_ERROR_OPERATION_FAILED;
        }
        const auto* pRowBytes = pRow != nullptr ? static_cast<const std::uint8_t*>(pRow->GetData()) : nullptr;
        if (log.IsLogging())
        {
            if (pRowBytes == nullptr)
            {
                log << "Zeros";
            }
            else
            {
                LogHexBytes(pRowBytes + nInRow, nTake, "0x", 2);
            }
            log << "\n";
        }
        for (std::uint64_t w = 0; w < nWorkItems; ++w)
        {
            std::uint8_t* pTarget = pOutput + w * count + nDone;
            if (pRowBytes == nullptr)
            {
                std::memset(pTarget, 0, nTake);
            }
            else
            {
                std::memcpy(pTarget, pRowBytes + w * s_nPrivateRowBytes + nInRow, nTake);
            }
        }
        nTotal += nTake * nWorkItems;
        nDone += nTake;
        nAddress += nTake;
    }
    if (outputSize != nullptr)
    {
        *outputSize = static_cast<std::size_t>(nTotal);
    }
    return NEBCLDEBUG_SUCCESS;
}

void LogValidRegions(CShaderDebuggerHostCL& host)
{
    CLogger& log = *GetLogger();
    if (!log.IsLogging())
    {
        return;
    }
    std::size_t nRegions = 0;
    host.GetValidGlobalMemoryRegions(0, nullptr, &nRegions);
    std::vector<CShaderDebuggerHostCL::memoryRegion> regions(nRegions);
    host.GetValidGlobalMemoryRegions(regions.size(), regions.data(), &nRegions);
    for (std::size_t i = 0; i < regions.size() && i < nRegions; ++i)
    {
        log << i << ". " << regions[i].resource << " ( " << regions[i].first << " - " << regions[i].last
            << " )\n";
    }
}

bool FindGlobalMemory(CKernelDebugState& state, nebclDebugMemoryResource resource,
                      nebclDebugMemoryAddress address, std::size_t count, void* buffer,
                      std::size_t* outputSize)
{
    CShaderDebuggerHostCL& host = *state.m_pShaderDebuggerHost;
    if (host.GetGlobalMemory(resource, address, count, buffer, outputSize))
    {
        return true;
    }
    if (state.m_bVarnholm || (resource != 0 && resource != 8 && resource != 11))
    {
        return false;
    }
    for (const Retry& retry : s_OlderFamilyRetries)
    {
        if (GetLogger()->IsLogging())
        {
            *GetLogger() << retry.szLine;
        }
        if (host.GetGlobalMemory(retry.resource, address, count, buffer, outputSize))
        {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" NEBCLDEBUG_API nebclDebugError nebclDebugGetPrivateMemoryValues(nebclDebugContext debugContext,
                                                                           nebclDebugMemoryAddress address,
                                                                           size_t count, void* buffer,
                                                                           size_t* outputSize)
{
    auto work = [&](CKernelDebugState& state, CShaderDebuggerHostCL&) -> nebclDebugError
    {
        DumpPrivateMemoryToLog(state, s_nPrivateDumpBytes);
        return CopyPrivateMemory(state, address, count, static_cast<std::uint8_t*>(buffer), outputSize);
    };
    return RunSessionExport("nebclDebugGetPrivateMemoryValues", SessionEvents::Halted,
                            count == 0 || buffer != nullptr, work, debugContext, address, count, buffer,
                            outputSize);
}

extern "C" NEBCLDEBUG_API nebclDebugError nebclDebugGetGlobalMemoryValues(nebclDebugContext debugContext,
                                                                          nebclDebugMemoryResource resource,
                                                                          nebclDebugMemoryAddress address,
                                                                          size_t count, void* buffer,
                                                                          size_t* outputSize)
{
    auto work = [&](CKernelDebugState& state, CShaderDebuggerHostCL& host) -> nebclDebugError
    {
        LogValidRegions(host);
        // The caller's own size pointer goes to the host: without it and without a buffer nothing is asked,
        // and the host finds nothing.
        if (!FindGlobalMemory(state, resource, address, count, buffer, outputSize))
        {
            return NEBCLDEBUG_ERROR_NOT_FOUND;
        }
        CLogger& log = *GetLogger();
        if (buffer != nullptr && log.IsLogging())
        {
            LogRange(log, address, address + count);
            LogHexBytes(static_cast<const std::uint8_t*>(buffer), count, "", 0);
            log << "\n";
        }
        if (outputSize != nullptr && log.IsLogging())
        {
            log << "*outputSize = " << *outputSize << "\n";
        }
        return NEBCLDEBUG_SUCCESS;
    };
    return RunSessionExport("nebclDebugGetGlobalMemoryValues", SessionEvents::Halted,
                            count == 0 || buffer != nullptr, work, debugContext, resource, address, count,
                            buffer, outputSize);
}

// Exported by the Windows library only; the Linux libraries keep it internal.
extern "C" nebclDebugError nebclDebugGetValidGlobalMemoryRegions(nebclDebugContext debugContext,
                                                                 size_t numRegions,
                                                                 nebclDebugMemoryRegion* regions,
                                                                 size_t* numRegionsRet)
{
    static_assert(sizeof(nebclDebugMemoryRegion) == sizeof(CShaderDebuggerHostCL::memoryRegion),
                  "the caller's regions are handed to the host unchanged");
    auto work = [&](CKernelDebugState&, CShaderDebuggerHostCL& host) -> nebclDebugError
    {
        auto* pRegions = reinterpret_cast<CShaderDebuggerHostCL::memoryRegion*>(regions);
        return host.GetValidGlobalMemoryRegions(numRegions, pRegions, numRegionsRet)
                   ? NEBCLDEBUG_SUCCESS
                   : NEBCLDEBUG_ERROR_BUFFER_TOO_SMALL;
    };
    return RunSessionExport("nebclDebugGetValidGlobalMemoryRegions", SessionEvents::Halted,
                            numRegions == 0 || regions != nullptr, work, debugContext, numRegions, regions,
                            numRegionsRet);
}
