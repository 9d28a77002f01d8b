#pragma once

#include <CL/cl.h>

#include <string>
#include <vector>

// What the Windows build shows a developer of a debug session: every patched image as a numbered file in the
// current directory, the build log after the last failed build in a message box, and every session log line
// in the debugger output. Elsewhere these do nothing and make no call.
namespace NEB_ShaderDebugger
{

class CShaderDebuggerHost;

// Writes "patched.SetShader.<dump>.<instruction>.<line>.elf" (numbers of three digits).
void DumpPatchedImage(CShaderDebuggerHost* pHost, const std::vector<char>& image);
// The program's build log for the device; empty where the log is not shown.
std::string BuildLogOf(cl_program program, cl_device_id device);
// Logs the build log at the assert level and shows it.
void ReportFailedBuild(CShaderDebuggerHost* pHost, const std::string& strBuildLog);
// Passes a session log line to the debugger output.
void WriteDebuggerOutput(const std::string& strLine);

} // namespace NEB_ShaderDebugger
