// The exports that read and shape a stopped kernel's state: program counter, execution mask, the registers
// tracked and their values, the kernel binary, the last error.
#include "RegisterLocator.h"
#include "SessionExport.h"
#include "ShaderDebuggerBuffer.h"

#include <cstring>
#include <iomanip>

namespace
{

constexpr std::size_t s_nRegisterStride = 16;

} // namespace

extern "C" NEBCLDEBUG_API nebclDebugError nebclDebugGetProgramCounter(nebclDebugContext debugContext,
                                                                      nebclDebugPC* programCounter)
{
    auto work = [&](CKernelDebugState&, CShaderDebuggerHostCL& host) -> nebclDebugError
    {
        *programCounter = host.GetNextLine();
        if (GetLogger()->IsLogging())
        {
            *GetLogger() << "Program counter = " << *programCounter << "\n";
        }
        return NEBCLDEBUG_SUCCESS;
    };
    return RunSessionExport("nebclDebugGetProgramCounter", SessionEvents::Halted, programCounter != nullptr,
                            work, debugContext, programCounter);
}

extern "C" NEBCLDEBUG_API nebclDebugError nebclDebugGetExecutionMask(nebclDebugContext debugContext,
                                                                     const cl_bool** executionMask,
                                                                     size_t* numElements)
{
    auto work = [&](CKernelDebugState&, CShaderDebuggerHostCL& host) -> nebclDebugError
    {
        NEB_ShaderDebugger::CShaderDebuggerBuffer* pMask = host.GetExecutionMaskBuffer();
        if (pMask == nullptr || pMask->GetData() == nullptr)
        {
            return NEBCLDEBUG_ERROR_INVALID_EVENT;
        }
        *executionMask = reinterpret_cast<const cl_bool*>(pMask->GetData());
        *numElements = pMask->GetSize() / sizeof(cl_bool);
        if (GetLogger()->IsLogging() && *numElements != 0)
        {
            *GetLogger() << "Work item 0 = " << std::hex << std::setfill('0') << (*executionMask)[0]
                         << std::dec << std::setfill(' ') << "\n";
        }
        return NEBCLDEBUG_SUCCESS;
    };
    return RunSessionExport("nebclDebugGetExecutionMask", SessionEvents::Halted,
                            executionMask != nullptr && numElements != nullptr, work, debugContext,
                            executionMask, numElements);
}

extern "C" NEBCLDEBUG_API nebclDebugError nebclDebugSetTrackingRegisters(
    nebclDebugContext debugContext, const nebclDebugRegisterLocator* debugRegisterLocators,
    size_t numDebugRegisterLocators)
{
    auto work = [&](CKernelDebugState& state, CShaderDebuggerHostCL& host) -> nebclDebugError
    {
        if (debugRegisterLocators == nullptr)
        {
            host.SetEnableTrackingVariables(false);
            return NEBCLDEBUG_SUCCESS;
        }
        NEB_ShaderDebugger::TrackingSet names;
        CLogger& log = *GetLogger();
        // The log shows each name as it is put into the set.
        auto put = [&](const std::string& strName)
        {
            names.insert(strName);
            if (log.IsLogging())
            {
                log << strName << " ";
            }
        };
        if (state.m_bTrackPrivateMemory)
        {
            put(PrivateMemoryRegisterName(state.m_bVarnholm));
        }
        for (std::size_t i = 0; i < numDebugRegisterLocators; ++i)
        {
            const std::string strName = debugRegisterLocatorToString(debugRegisterLocators[i]);
            if (strName.empty())
            {
                LogLineEnd();
                return NEBCLDEBUG_ERROR_NOT_FOUND;
            }
            put(strName);
            // An indexed register is captured through its whole array.
            if (const std::size_t nOpen = strName.find('['); nOpen != std::string::npos)
            {
                put(strName.substr(0, nOpen));
            }
        }
        LogLineEnd();
        if (!host.SetTrackingVariables(names))
        {
            return NEBCLDEBUG_ERROR_NOT_FOUND;
        }
        host.SetEnableTrackingVariables(true);
        return NEBCLDEBUG_SUCCESS;
    };
    return RunSessionExport("nebclDebugSetTrackingRegisters", SessionEvents::Started,
                            debugRegisterLocators != nullptr || numDebugRegisterLocators == 0, work,
                            debugContext, debugRegisterLocators, numDebugRegisterLocators);
}

extern "C" NEBCLDEBUG_API nebclDebugError nebclDebugSetTrackPrivateMemory(nebclDebugContext debugContext,
                                                                          cl_bool track)
{
    auto work = [&](CKernelDebugState& state, CShaderDebuggerHostCL& host) -> nebclDebugError
    {
        // Any value but CL_FALSE means tracking, the same for the set and the session's flag.
        const bool bTrack = track != CL_FALSE;
        if (host.GetEnableTrackingVariables())
        {
            NEB_ShaderDebugger::TrackingSet names = host.GetTrackingVariables();
            const std::string strPrivate = PrivateMemoryRegisterName(state.m_bVarnholm);
            if (bTrack)
            {
                names.insert(strPrivate);
            }
            else
            {
                names.erase(strPrivate);
            }
            if (!host.SetTrackingVariables(names))
            {
                return NEBCLDEBUG_ERROR_OPERATION_FAILED;
            }
        }
        state.m_bTrackPrivateMemory = bTrack;
        return NEBCLDEBUG_SUCCESS;
    };
    return RunSessionExport("nebclDebugSetTrackPrivateMemory", SessionEvents::Started, true, work,
                            debugContext, track);
}

namespace
{

// The active registers' names at this stop, or false when the host cannot list them.
bool ActiveRegisterNames(CShaderDebuggerHostCL& host, std::vector<std::string>& names)
{
    names.clear();
    return host.GetActiveRegisters(&names);
}

} // namespace

extern "C" NEBCLDEBUG_API nebclDebugError nebclDebugGetNumberOfActiveRegisters(nebclDebugContext debugContext,
                                                                               size_t* numActiveRegisters)
{
    auto work = [&](CKernelDebugState&, CShaderDebuggerHostCL& host) -> nebclDebugError
    {
        std::vector<std::string> names;
        if (!ActiveRegisterNames(host, names))
        {
            return NEBCLDEBUG_ERROR_REFUSED;
        }
        *numActiveRegisters = names.size();
        if (GetLogger()->IsLogging())
        {
            *GetLogger() << "Number of active registers = " << names.size() << "\n";
        }
        return NEBCLDEBUG_SUCCESS;
    };
    return RunSessionExport("nebclDebugGetNumberOfActiveRegisters", SessionEvents::Halted,
                            numActiveRegisters != nullptr, work, debugContext, numActiveRegisters);
}

extern "C" NEBCLDEBUG_API nebclDebugError
nebclDebugGetActiveRegisters(nebclDebugContext debugContext, nebclDebugRegisterLocator* debugRegisterLocators,
                             size_t numActiveRegisters)
{
    auto work = [&](CKernelDebugState&, CShaderDebuggerHostCL& host) -> nebclDebugError
    {
        std::vector<std::string> names;
        if (!ActiveRegisterNames(host, names))
        {
            return NEBCLDEBUG_ERROR_REFUSED;
        }
        if (numActiveRegisters < names.size())
        {
            return NEBCLDEBUG_ERROR_BUFFER_TOO_SMALL;
        }
        CLogger& log = *GetLogger();
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            debugRegisterLocators[i] = stringToDebugRegisterLocator(names[i]);
            if (log.IsLogging())
            {
                log << names[i] << " ";
            }
        }
        LogLineEnd();
        return NEBCLDEBUG_SUCCESS;
    };
    return RunSessionExport("nebclDebugGetActiveRegisters", SessionEvents::Halted,
                            debugRegisterLocators != nullptr || numActiveRegisters == 0, work, debugContext,
                            debugRegisterLocators, numActiveRegisters);
}

extern "C" NEBCLDEBUG_API nebclDebugError
nebclDebugGetRegisterValues(nebclDebugContext debugContext, nebclDebugRegisterLocator debugRegisterLocator,
                            const void** outputBuffer, size_t* outputStride, size_t* numElements)
{
    auto work = [&](CKernelDebugState&, CShaderDebuggerHostCL& host) -> nebclDebugError
    {
        NEB_ShaderDebugger::VariableID id;
        id.type = NEB_ShaderDebugger::VID_ByName;
        id.strName = debugRegisterLocatorToString(debugRegisterLocator);
        if (id.strName.empty())
        {
            return NEBCLDEBUG_ERROR_NOT_FOUND;
        }
        NEB_ShaderDebugger::CShaderDebuggerBuffer* pValues = host.GetRegisterResultsBuffer(id);
        if (pValues == nullptr || pValues->GetData() == nullptr)
        {
            return NEBCLDEBUG_ERROR_NOT_FOUND;
        }
        *outputBuffer = pValues->GetData();
        *outputStride = s_nRegisterStride;
        *numElements = pValues->GetSize() / s_nRegisterStride;
        if (GetLogger()->IsLogging() && *numElements != 0)
        {
            *GetLogger() << id.strName << ", Work item 0 =\n";
            LogHexBytes(static_cast<const std::uint8_t*>(pValues->GetData()), s_nRegisterStride, "", 2);
            *GetLogger() << "\n";
        }
        return NEBCLDEBUG_SUCCESS;
    };
    return RunSessionExport("nebclDebugGetRegisterValues", SessionEvents::Halted,
                            outputBuffer != nullptr && outputStride != nullptr && numElements != nullptr,
                            work, debugContext, debugRegisterLocator, outputBuffer, outputStride,
                            numElements);
}

extern "C" NEBCLDEBUG_API nebclDebugError nebclDebugGetKernelBinarySize(nebclDebugContext debugContext,
                                                                        size_t* debugBinarySize)
{
    auto work = [&](CKernelDebugState&, CShaderDebuggerHostCL& host) -> nebclDebugError
    {
        *debugBinarySize = host.GetShaderData().size();
        return NEBCLDEBUG_SUCCESS;
    };
    return RunSessionExport("nebclDebugGetKernelBinarySize", SessionEvents::Every, debugBinarySize != nullptr,
                            work, debugContext, debugBinarySize);
}

extern "C" NEBCLDEBUG_API nebclDebugError nebclDebugGetKernelBinary(nebclDebugContext debugContext,
                                                                    void* debugBinary, size_t debugBinarySize)
{
    auto work = [&](CKernelDebugState&, CShaderDebuggerHostCL& host) -> nebclDebugError
    {
        const std::vector<char>& binary = host.GetShaderData();
        if (binary.size() > debugBinarySize)
        {
            return NEBCLDEBUG_ERROR_BUFFER_TOO_SMALL;
        }
        if (!binary.empty())
        {
            std::memcpy(debugBinary, binary.data(), binary.size());
        }
        return NEBCLDEBUG_SUCCESS;
    };
    return RunSessionExport("nebclDebugGetKernelBinary", SessionEvents::Every, debugBinary != nullptr, work,
                            debugContext, debugBinary, debugBinarySize);
}

extern "C" NEBCLDEBUG_API nebclDebugError nebclDebugUtilGetLastError(nebclDebugContext debugContext,
                                                                     size_t bufferSize, char* buffer,
                                                                     size_t* bufferSizeRet)
{
    try
    {
        LogCall("nebclDebugUtilGetLastError", static_cast<const void*>(debugContext), bufferSize,
                static_cast<const void*>(buffer), bufferSizeRet);
        if ((bufferSize != 0 && buffer == nullptr) || debugContext == nullptr)
        {
            return NEBCLDEBUG_ERROR_NULL_POINTER;
        }
        boost::mutex::scoped_lock lock(g_mutexKernelDebugStates);
        CKernelDebugState* pState = FindKernelDebugState(debugContext);
        if (pState == nullptr)
        {
            return NEBCLDEBUG_ERROR_INVALID_CONTEXT;
        }
        std::string strError;
        pState->m_pShaderDebuggerHost->GetLastError(strError);
        const std::size_t nSize = strError.empty() ? 0 : strError.size() + 1;
        if (bufferSizeRet != nullptr)
        {
            *bufferSizeRet = nSize;
        }
        if (buffer != nullptr)
        {
            if (strError.size() + 1 > bufferSize)
            {
                return NEBCLDEBUG_ERROR_BUFFER_TOO_SMALL;
            }
            if (!strError.empty())
            {
                std::memcpy(buffer, strError.c_str(), nSize);
            }
        }
        return NEBCLDEBUG_SUCCESS;
    }
    catch (const std::bad_alloc&)
    {
        return NEBCLDEBUG_ERROR_OUT_OF_MEMORY;
    }
    catch (...)
    {
        return NEBCLDEBUG_ERROR_OPERATION_FAILED;
    }
}
