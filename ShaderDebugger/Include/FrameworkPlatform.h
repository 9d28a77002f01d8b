// What the framework log does differently per platform; each platform's answer sits in its own file.
#pragma once

#include <string>

namespace NEB_ShaderDebugger
{

// Passes a framework log line to the debugger output (Windows); does nothing elsewhere.
void WriteToDebuggerOutput(const std::string& strLine);

// True where the process-wide logs write at every level (Windows); false elsewhere.
bool ProcessLogsWriteEveryLevel();

} // namespace NEB_ShaderDebugger
