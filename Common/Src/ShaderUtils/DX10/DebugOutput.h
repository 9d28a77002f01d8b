// The platform's debugger output, where the container reader reports chunk kinds it does not know. A
// platform without one drops the text.
#pragma once

namespace ShaderUtils
{

// Sends `szText` (data, not a format) to the hook when one is set, otherwise to the platform's output.
void WriteDebugOutput(const char* szText);

// Lets a caller (a test, a front end's log) receive the lines instead; returns the hook it replaces. Null
// restores the platform's output. Safe to call from any thread.
using DebugOutputHook = void (*)(const char* szText);
DebugOutputHook SetDebugOutputHook(DebugOutputHook pHook);

// The platform's own output; one small file per platform.
void WritePlatformDebugOutput(const char* szText);

} // namespace ShaderUtils
