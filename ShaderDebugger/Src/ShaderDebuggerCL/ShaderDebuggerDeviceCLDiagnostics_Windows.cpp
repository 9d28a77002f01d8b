#if defined(_WIN32)
#include "ShaderDebuggerDeviceCLDiagnostics.h"

#include "CLCall.h"
#include "CLDispatchTable.h"
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>

namespace NEB_ShaderDebugger
{

namespace
{
std::atomic<unsigned int> s_nDumpCounter{0};
// The dump counter, the current instruction and the current line in a dump's file name.
constexpr const char* s_szDumpNumbers = "%03d.%03d.%03d";
} // namespace

void DumpPatchedImage(CShaderDebuggerHost* pHost, const std::vector<char>& image)
{
    const unsigned int nInstruction = pHost != nullptr ? pHost->GetCurrentInstruction().m_nPos : 0;
    const unsigned int nLine = pHost != nullptr ? pHost->GetCurrentLine() : 0;
    char szNumbers[48];
    std::snprintf(szNumbers, sizeof(szNumbers), s_szDumpNumbers, static_cast<int>(s_nDumpCounter++),
                  static_cast<int>(nInstruction), static_cast<int>(nLine));
    const std::string strName = std::string("patched.SetShader.") + szNumbers + ".elf";
    std::ofstream file(strName, std::ios::binary | std::ios::trunc);
    file.write(image.data(), static_cast<std::streamsize>(image.size()));
}

std::string BuildLogOf(cl_program program, cl_device_id device)
{
    std::size_t nSize = 0;
    if (CLCall(g_CLDispatchTable.GetProgramBuildInfo, program, device,
               cl_program_build_info(CL_PROGRAM_BUILD_LOG), std::size_t(0), nullptr, &nSize) != CL_SUCCESS ||
        nSize == 0)
    {
        return std::string();
    }
    std::string strLog(nSize, '\0');
    if (CLCall(g_CLDispatchTable.GetProgramBuildInfo, program, device,
               cl_program_build_info(CL_PROGRAM_BUILD_LOG), nSize, strLog.data(), nullptr) != CL_SUCCESS)
    {
        return std::string();
    }
    return strLog.substr(0, strLog.find('\0'));
}

void ReportFailedBuild(CShaderDebuggerHost* pHost, const std::string& strBuildLog)
{
    SD_CHECK_MSG(pHost, false, strBuildLog.c_str());
    MessageBoxA(nullptr, strBuildLog.c_str(), "clBuildProgram() failed", MB_OK);
}

void WriteDebuggerOutput(const std::string& strLine)
{
    OutputDebugStringA(strLine.c_str());
}

} // namespace NEB_ShaderDebugger
#endif
