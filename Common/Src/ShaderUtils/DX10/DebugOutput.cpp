/*
 * Routes diagnostic lines to one process-wide hook or, without one, to the platform's output.
 */
#include "ShaderUtils/DX10/DebugOutput.h"

#include <atomic>

namespace ShaderUtils
{
namespace
{
std::atomic<DebugOutputHook> g_pDebugOutputHook{nullptr};
}

void WriteDebugOutput(const char* szText)
{
    if (szText == nullptr)
    {
        return;
    }
    // Loaded once, so a hook cleared meanwhile cannot turn the call into a null call.
    const DebugOutputHook pHook = g_pDebugOutputHook.load();
    if (pHook != nullptr)
    {
        pHook(szText);
        return;
    }
    WritePlatformDebugOutput(szText);
}

DebugOutputHook SetDebugOutputHook(DebugOutputHook pHook)
{
    return g_pDebugOutputHook.exchange(pHook);
}

} // namespace ShaderUtils
