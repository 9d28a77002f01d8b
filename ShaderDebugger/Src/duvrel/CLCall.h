#pragma once

#include <CL/cl.h>

#include <utility>

// Calls into a table of OpenCL entry points whose entries may be missing: a runtime that lacks an entry
// gives CL_INVALID_OPERATION instead of a call through null.
namespace NEB_ShaderDebugger
{

// For the entries that return their error code.
template <class Fn, class... Args>
cl_int CLCall(Fn fn, Args&&... args)
{
    return fn != nullptr ? fn(std::forward<Args>(args)...) : CL_INVALID_OPERATION;
}

// For the entries that return an object (or a mapped pointer) and write their error code through their last
// parameter: null with CL_INVALID_OPERATION when the entry is missing. The error code always gets a value.
template <class Fn, class... Args>
auto CLCreate(cl_int& error, Fn fn, Args&&... args) -> decltype(fn(std::forward<Args>(args)..., &error))
{
    error = CL_INVALID_OPERATION;
    if (fn == nullptr)
    {
        return nullptr;
    }
    error = CL_SUCCESS;
    auto result = fn(std::forward<Args>(args)..., &error);
    if (result == nullptr && error == CL_SUCCESS)
    {
        error = CL_INVALID_OPERATION;
    }
    return result;
}

} // namespace NEB_ShaderDebugger
