#if !defined(_WIN32)

#include "FrameworkPlatform.h"

namespace NEB_ShaderDebugger
{

void WriteToDebuggerOutput(const std::string& /*strLine*/) {}

bool ProcessLogsWriteEveryLevel()
{
    return false;
}

} // namespace NEB_ShaderDebugger

#endif
