/*
 * Hands the text to an attached debugger, in Windows builds only.
 */
#if defined(_WIN32)

#include "ShaderUtils/DX10/DebugOutput.h"

#include <windows.h>

void ShaderUtils::WritePlatformDebugOutput(const char* szText)
{
    OutputDebugStringA(szText);
}

#endif
