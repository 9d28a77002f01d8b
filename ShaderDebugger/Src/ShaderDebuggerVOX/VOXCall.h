#pragma once

#include "DynamicLibraryModule/VOXInterface.h"

#include <utility>

// Calls into a low-level-runtime table whose entries are missing when the runtime is: an empty table gives
// VOX_RESULT_ERROR instead of a call through null.
namespace NEB_ShaderDebugger
{
template <class Fn, class... Args>
VOXresult VoxCall(Fn fn, Args&&... args)
{
    return fn != nullptr ? fn(std::forward<Args>(args)...) : VOX_RESULT_ERROR;
}
} // namespace NEB_ShaderDebugger
