#pragma once

#include "CLCall.h"
#include "CLDispatchTable.h"

#include <CL/cl.h>

// Ownership of one reference to an OpenCL object, released through the device layer's table when the holder
// goes: an early return cannot leak a program, a staging buffer or a kernel.
namespace NEB_ShaderDebugger
{

template <class T>
struct CLRelease;
template <>
struct CLRelease<cl_mem>
{
    static cl_int Release(cl_mem object) { return CLCall(g_CLDispatchTable.ReleaseMemObject, object); }
};
template <>
struct CLRelease<cl_program>
{
    static cl_int Release(cl_program object) { return CLCall(g_CLDispatchTable.ReleaseProgram, object); }
};
template <>
struct CLRelease<cl_kernel>
{
    static cl_int Release(cl_kernel object) { return CLCall(g_CLDispatchTable.ReleaseKernel, object); }
};

template <class T>
class CLObject
{
public:
    CLObject() = default;
    explicit CLObject(T object) : m_Object(object) {}
    ~CLObject() { Reset(); }
    CLObject(const CLObject&) = delete;
    CLObject& operator=(const CLObject&) = delete;

    T Get() const { return m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }
    // Gives the reference up to the caller.
    T Detach()
    {
        T object = m_Object;
        m_Object = nullptr;
        return object;
    }
    // Releases the held reference and takes `object` in its place.
    void Adopt(T object)
    {
        Reset();
        m_Object = object;
    }
    // Releases the held reference now; the runtime's answer (CL_SUCCESS without an object).
    cl_int Reset()
    {
        const cl_int error = m_Object != nullptr ? CLRelease<T>::Release(m_Object) : CL_SUCCESS;
        m_Object = nullptr;
        return error;
    }

private:
    T m_Object = nullptr;
};

} // namespace NEB_ShaderDebugger
