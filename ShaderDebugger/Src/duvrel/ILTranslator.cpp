#include "ILTranslator.h"

#include "BifUtils.h"
#include "CLDispatchTable.h"
#include "DeviceNames.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>

namespace
{
// Written by whichever thread builds a device object, read by the conversions.
std::atomic<bool> s_bAllowCompilationWithVOX{false};
std::atomic<bool> s_bCompileWithVOX{false};

// The runtime's IL conversion extension, set up once under its mutex. Its entries live in the runtime's
// library, which the runtime table keeps open for the life of the process.
std::mutex g_mutexVoxConvertExt;
bool s_bVoxConvertExtInitialized = false;
voxConvertTextToBinaryProc voxConvertTextToBinary = nullptr;
voxConvertBinaryToTextProc voxConvertBinaryToText = nullptr;
voxFreeTextBinaryProc voxFreeTextBinary = nullptr;

const size_t s_TokenBytes = sizeof(uint32_t);

bool IsInitialised(VOXresult result)
{
    return result == VOX_RESULT_OK || result == VOX_RESULT_ALREADY;
}

template <typename Proc>
bool GetExtensionProc(const char* szName, Proc& proc)
{
    VOXextproc address = nullptr;
    if (NEB_ShaderDebugger::g_VOXRTDispatchTable.ExtGetProc(&address, VOX_EXT_IL_CONVERSION, szName) !=
        VOX_RESULT_OK)
    {
        return false;
    }
    proc = reinterpret_cast<Proc>(address);
    return proc != nullptr;
}

// A failed set-up is not remembered: the runtime may offer the extension at a later try.
bool InitializeVoxConvertExt()
{
    std::lock_guard<std::mutex> lock(g_mutexVoxConvertExt);
    if (s_bVoxConvertExtInitialized)
    {
        return true;
    }
    VOXRTModule& runtime = NEB_ShaderDebugger::g_VOXRTDispatchTable;
    if (!runtime.IsLoaded() || !IsInitialised(runtime.Init()))
    {
        return false;
    }
    if (runtime.ExtSupported(VOX_EXT_IL_CONVERSION) != VOX_RESULT_OK)
    {
        return false;
    }
    const bool bAllFound = GetExtensionProc("voxConvertTextToBinary", voxConvertTextToBinary) &&
                           GetExtensionProc("voxConvertBinaryToText", voxConvertBinaryToText) &&
                           GetExtensionProc("voxFreeTextBinary", voxFreeTextBinary);
    s_bVoxConvertExtInitialized = bAllFound;
    return bAllFound;
}

bool UseRuntimeConversion()
{
    return nebIsAssemblingWithVOX() && InitializeVoxConvertExt();
}

std::string DeviceOrDefault(const std::string& strDeviceName)
{
    return strDeviceName.empty() ? std::string(NEB_ShaderDebugger::DeviceNames::s_DefaultDeviceName)
                                 : strDeviceName;
}

bool AssembleWithRuntime(const std::string& strILText, std::vector<uint8_t>& vBinary)
{
    VOXvoid* pBinary = nullptr;
    VOXuint nSize = 0;
    if (voxConvertTextToBinary(&pBinary, &nSize, VOX_LANGUAGE_IL, strILText.c_str()) != VOX_RESULT_OK)
    {
        return false;
    }
    if (pBinary == nullptr)
    {
        // Nothing to release; only an empty result may come without memory.
        if (nSize != 0)
        {
            return false;
        }
        vBinary.clear();
        return true;
    }
    const auto* pBytes = static_cast<const uint8_t*>(pBinary);
    vBinary.assign(pBytes, pBytes + nSize);
    return voxFreeTextBinary(pBinary) == VOX_RESULT_OK;
}

bool AssembleWithCompiler(const std::string& strILText, std::vector<uint8_t>& vBinary,
                          const std::string& strDeviceName)
{
    uint32_t* pTokens = nullptr;
    size_t nTokens = 0;
    if (!BifUtils::ILTextToBinary(DeviceOrDefault(strDeviceName), strILText, &pTokens, &nTokens))
    {
        return false;
    }
    // The tokens go out in memory order, as the image keeps them.
    const auto* pBytes = reinterpret_cast<const uint8_t*>(pTokens);
    vBinary.assign(pBytes, pBytes + nTokens * s_TokenBytes);
    delete[] pTokens;
    return true;
}

bool DisassembleWithRuntime(const void* pBinary, size_t nSize, std::string& strILText)
{
    if (nSize > std::numeric_limits<VOXuint>::max())
    {
        return false;
    }
    VOXchar* szText = nullptr;
    if (voxConvertBinaryToText(pBinary, static_cast<VOXuint>(nSize), VOX_LANGUAGE_IL, &szText) !=
        VOX_RESULT_OK)
    {
        return false;
    }
    if (szText == nullptr)
    {
        return false;
    }
    strILText = szText;
    return voxFreeTextBinary(szText) == VOX_RESULT_OK;
}

bool DisassembleWithCompiler(const void* pBinary, size_t nSize, std::string& strILText,
                             const std::string& strDeviceName)
{
    // Copied into tokens of their own: the bytes need not be aligned, and a trailing partial token stays out.
    std::vector<uint32_t> vTokens(nSize / s_TokenBytes);
    if (!vTokens.empty())
    {
        std::memcpy(vTokens.data(), pBinary, vTokens.size() * s_TokenBytes);
    }
    return BifUtils::ILBinaryToText(DeviceOrDefault(strDeviceName), vTokens.data(), vTokens.size(),
                                    &strILText);
}
} // namespace

bool nebAssembleIL(const std::string& strILText, std::vector<uint8_t>* pvBinary,
                   const std::string& strDeviceName)
{
    if (pvBinary == nullptr)
    {
        return false;
    }
    if (UseRuntimeConversion())
    {
        return AssembleWithRuntime(strILText, *pvBinary);
    }
    return AssembleWithCompiler(strILText, *pvBinary, strDeviceName);
}

bool nebDisassembleIL(const std::vector<uint8_t>& vBinary, std::string* pstrILText,
                      const std::string& strDeviceName)
{
    return nebDisassembleIL(vBinary.empty() ? nullptr : vBinary.data(), vBinary.size(), pstrILText,
                            strDeviceName);
}

bool nebDisassembleIL(const void* pBinary, size_t nSize, std::string* pstrILText,
                      const std::string& strDeviceName)
{
    if (pstrILText == nullptr || (pBinary == nullptr && nSize != 0))
    {
        return false;
    }
    if (UseRuntimeConversion())
    {
        return DisassembleWithRuntime(pBinary, nSize, *pstrILText);
    }
    return DisassembleWithCompiler(pBinary, nSize, *pstrILText, strDeviceName);
}

bool nebIsAssemblingWithVOX()
{
    static std::atomic<bool> s_checkOnce{true};
    const bool bAllowed = s_bAllowCompilationWithVOX.load();
    if (bAllowed && s_checkOnce.exchange(false))
    {
        VOXRTModule& runtime = NEB_ShaderDebugger::g_VOXRTDispatchTable;
        if (runtime.Init != nullptr)
        {
            s_bCompileWithVOX = IsInitialised(runtime.Init());
        }
    }
    return bAllowed || s_bCompileWithVOX.load();
}

bool nebIsAssemblingWithPXC()
{
    static const bool s_bCompileWithPXC = BifUtils::PXCModuleSupported();
    return s_bCompileWithPXC;
}

void nebSetAssemblingWithVOXAllowed(bool bAllowed)
{
    s_bAllowCompilationWithVOX = bAllowed;
}
