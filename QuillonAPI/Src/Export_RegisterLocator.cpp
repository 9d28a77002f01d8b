// The two register-locator utility exports.
#include "APIUsageLog.h"
#include "NEBQuillonAPI.h"
#include "RegisterLocator.h"

#include <cstring>
#include <new>

extern "C" NEBCLDEBUG_API nebclDebugError nebclDebugUtilStringToDebugRegisterLocator(
    const cl_char* registerName, nebclDebugRegisterLocator* debugRegisterLocator)
{
    constexpr const char* szName = "nebclDebugUtilStringToDebugRegisterLocator";
    try
    {
        // The name is a C string: the call line shows its text (a null one as 0).
        LogCall(szName, reinterpret_cast<const char*>(registerName), debugRegisterLocator);
        if (registerName == nullptr || debugRegisterLocator == nullptr)
        {
            return LogReturn(szName, nebclDebugError(NEBCLDEBUG_ERROR_NULL_POINTER));
        }
        const std::string strName(reinterpret_cast<const char*>(registerName));
        *debugRegisterLocator = stringToDebugRegisterLocator(strName);
        if (GetLogger()->IsLogging())
        {
            *GetLogger() << "Register name = " << strName << "\n"
                         << "Register locator = " << static_cast<unsigned long long>(*debugRegisterLocator)
                         << "\n";
        }
        return LogReturn(szName, nebclDebugError(NEBCLDEBUG_SUCCESS));
    }
    catch (...)
    {
        return LogReturnNoThrow(szName, nebclDebugError(NEBCLDEBUG_ERROR_OUT_OF_MEMORY));
    }
}

extern "C" NEBCLDEBUG_API nebclDebugError
nebclDebugUtilDebugRegisterLocatorToString(nebclDebugRegisterLocator debugRegisterLocator, size_t bufferSize,
                                           cl_char* registerNameBuffer, size_t* bufferSizeRet)
{
    constexpr const char* szName = "nebclDebugUtilDebugRegisterLocatorToString";
    try
    {
        LogCall(szName, static_cast<unsigned long long>(debugRegisterLocator), bufferSize,
                static_cast<const void*>(registerNameBuffer), bufferSizeRet);
        if (bufferSize != 0 && registerNameBuffer == nullptr)
        {
            return LogReturn(szName, nebclDebugError(NEBCLDEBUG_ERROR_NULL_POINTER));
        }
        const std::string strName = debugRegisterLocatorToString(debugRegisterLocator);
        const std::size_t nSize = strName.size() + 1;
        if (GetLogger()->IsLogging())
        {
            *GetLogger() << "Register name = " << strName << ", Length = " << nSize << "\n";
        }
        if (bufferSizeRet != nullptr)
        {
            *bufferSizeRet = nSize;
        }
        if (registerNameBuffer == nullptr)
        {
            return LogReturn(szName, nebclDebugError(NEBCLDEBUG_SUCCESS));
        }
        if (bufferSize < nSize)
        {
            return LogReturn(szName, nebclDebugError(NEBCLDEBUG_ERROR_BUFFER_TOO_SMALL));
        }
        std::memcpy(registerNameBuffer, strName.c_str(), nSize);
        return LogReturn(szName, nebclDebugError(NEBCLDEBUG_SUCCESS));
    }
    catch (...)
    {
        return LogReturnNoThrow(szName, nebclDebugError(NEBCLDEBUG_ERROR_OUT_OF_MEMORY));
    }
}
