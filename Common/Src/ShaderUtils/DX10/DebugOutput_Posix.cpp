#if !defined(_WIN32)

#include "ShaderUtils/DX10/DebugOutput.h"

// There is no debugger output to attach to; the container reader's notices are diagnostics only.
void ShaderUtils::WritePlatformDebugOutput(const char*) {}

#endif
