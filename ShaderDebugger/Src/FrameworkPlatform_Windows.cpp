#if defined(_WIN32)

#include "FrameworkPlatform.h"

#include <windows.h>

namespace NEB_ShaderDebugger
{

void WriteToDebuggerOutput(const std::string& strLine)
{
    OutputDebugStringA(strLine.c_str());
}

bool ProcessLogsWriteEveryLevel()
{
    return true;
}

} // namespace NEB_ShaderDebugger

#endif
