#if !defined(_WIN32)
#include "ShaderDebuggerDeviceCLDiagnostics.h"

namespace NEB_ShaderDebugger
{

void DumpPatchedImage(CShaderDebuggerHost*, const std::vector<char>&) {}

std::string BuildLogOf(cl_program, cl_device_id)
{
    return std::string();
}

void ReportFailedBuild(CShaderDebuggerHost*, const std::string&) {}

void WriteDebuggerOutput(const std::string&) {}

} // namespace NEB_ShaderDebugger
#endif
