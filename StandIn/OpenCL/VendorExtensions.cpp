// Extension entries of the platform for features that the stand-in devices do not offer. Each checks
// nothing and refuses with CL_INVALID_OPERATION (a creating entry also gives no object; the Direct3D 9 media
// adapter finds no device). The vendor's own entries have the stand-in's prototypes. They are reached by name
// only, through the extension-address entries.
#include "VendorExtensions.h"

#include "Entry.h"

#include <CL/cl_ext.h>
#ifdef _WIN32
#include <CL/cl_dx9_media_sharing.h>
#endif

#include <cstring>

using namespace StandIn::CL;

namespace
{

// Shared body of the entries that would return an object. The lambda leaves the reason in the code
// that RunCreate hands it and returns null as the object. The result is an untyped pointer, so an
// entry that returns a typed handle has to cast it.
void* Refuse(const char* pEntry, cl_int* errcode_ret)
{
    // errcode_ret goes on to RunCreate as the caller gave it; nothing in this file writes through
    // it.
    return RunCreate<void*>(pEntry, errcode_ret,
                            [&](cl_int& out) -> void*
                            {
                                // The code has to be set before the return, because a null object
                                // alone does not say why there is none.
                                out = CL_INVALID_OPERATION;
                                return nullptr;
                            });
}

// Shared body of the entries that return their status directly. pEntry is the public name, which
// differs from the name of the C++ function, so each caller spells it out; __func__ would give
// "GetKernelInfo" instead of "clGetKernelInfoNEB".
cl_int RefuseCall(const char* pEntry)
{
    return RunEntry(pEntry, [] { return CL_INVALID_OPERATION; });
}

// A counter of block `block`, event `index`.
void* CL_API_CALL CreatePerfCounter(cl_device_id, cl_uint, cl_uint, cl_int* errcode_ret)
{
    return Refuse("clCreatePerfCounterNEB", errcode_ret);
}
void* CL_API_CALL CreateThreadTrace(cl_device_id, cl_int* errcode_ret)
{
    return Refuse("clCreateThreadTraceNEB", errcode_ret);
}
// The parameters are unnamed because none is read, but they must stay. Callers call through a
// pointer of this prototype, and on 32-bit Windows CL_API_CALL makes the callee remove the
// arguments from the stack, so a missing one would unbalance the caller.
cl_int CL_API_CALL EnqueueBeginPerfCounter(cl_command_queue, cl_uint, void* const*, cl_uint, const cl_event*,
                                           cl_event*)
{
    return RefuseCall("clEnqueueBeginPerfCounterNEB");
}
cl_int CL_API_CALL EnqueueEndPerfCounter(cl_command_queue, cl_uint, void* const*, cl_uint, const cl_event*,
                                         cl_event*)
{
    return RefuseCall("clEnqueueEndPerfCounterNEB");
}
// As in the other enqueue entries, the event output is left unwritten, so a caller has no event to
// wait for or release after the refusal.
cl_int CL_API_CALL EnqueueBindThreadTraceBuffer(cl_command_queue, void*, const cl_mem*, cl_uint, size_t,
                                                cl_uint, const cl_event*, cl_event*)
{
    return RefuseCall("clEnqueueBindThreadTraceBufferNEB");
}
cl_int CL_API_CALL EnqueueThreadTraceCommand(cl_command_queue, void*, cl_uint, cl_uint, const cl_event*,
                                             cl_event*)
{
    return RefuseCall("clEnqueueThreadTraceCommandNEB");
}
cl_int CL_API_CALL EnqueueWaitSignal(cl_command_queue, cl_mem, cl_uint, cl_uint, const cl_event*, cl_event*)
{
    return RefuseCall("clEnqueueWaitSignalNEB");
}
// The third parameter is 64 bits wide here and 32 bits wide in EnqueueWaitSignal, so the two
// prototypes are not interchangeable.
cl_int CL_API_CALL EnqueueWriteSignal(cl_command_queue, cl_mem, cl_uint, cl_ulong, cl_uint, const cl_event*,
                                      cl_event*)
{
    return RefuseCall("clEnqueueWriteSignalNEB");
}
cl_int CL_API_CALL EnqueueMakeBuffersResident(cl_command_queue, cl_uint, cl_mem*, cl_bool, void*, cl_uint,
                                              const cl_event*, cl_event*)
{
    return RefuseCall("clEnqueueMakeBuffersResidentNEB");
}
// The size output is not written either, so a caller that first asks for the size and then for the
// value must stop at the first call's status.
cl_int CL_API_CALL GetKernelInfo(cl_kernel, cl_device_id, cl_uint, size_t, void*, size_t*)
{
    return RefuseCall("clGetKernelInfoNEB");
}
cl_int CL_API_CALL GetPerfCounterInfo(void*, cl_uint, size_t, void*, size_t*)
{
    return RefuseCall("clGetPerfCounterInfoNEB");
}
cl_int CL_API_CALL GetThreadTraceInfo(void*, cl_uint, size_t, void*, size_t*)
{
    return RefuseCall("clGetThreadTraceInfoNEB");
}
// CreatePerfCounter never gives out an object, so there is no reference count that this entry or
// RetainPerfCounter would have to keep.
cl_int CL_API_CALL ReleasePerfCounter(void*)
{
    return RefuseCall("clReleasePerfCounterNEB");
}
cl_int CL_API_CALL RetainPerfCounter(void*)
{
    return RefuseCall("clRetainPerfCounterNEB");
}
cl_int CL_API_CALL ReleaseThreadTrace(void*)
{
    return RefuseCall("clReleaseThreadTraceNEB");
}
cl_int CL_API_CALL RetainThreadTrace(void*)
{
    return RefuseCall("clRetainThreadTraceNEB");
}
cl_int CL_API_CALL SetThreadTraceParam(void*, cl_uint, cl_uint)
{
    return RefuseCall("clSetThreadTraceParamNEB");
}
cl_int CL_API_CALL UnloadPlatform(cl_platform_id)
{
    return RefuseCall("clUnloadPlatformNEB");
}
cl_int CL_API_CALL TerminateContext(cl_context)
{
    return RefuseCall("clTerminateContextKHR");
}
cl_int CL_API_CALL GetKernelSubGroupInfo(cl_kernel, cl_device_id, cl_kernel_sub_group_info, size_t,
                                         const void*, size_t, void*, size_t*)
{
    return RefuseCall("clGetKernelSubGroupInfoKHR");
}
#ifdef _WIN32
// This function and its row in g_Entries stand under the same condition and must move together. On
// other systems the lookup of its name gives null.
void* CL_API_CALL GetPlaneFromImage(cl_context, cl_mem, cl_uint, cl_int* errcode_ret)
{
    return Refuse("clGetPlaneFromImageNEB", errcode_ret);
}
// Differs from its neighbours in the code: the question which devices can share an adapter gets
// the regular answer "none". Neither the device list nor the count is written, so the caller must
// go by the status.
cl_int CL_API_CALL GetDeviceIDsFromDX9MediaAdapter(cl_platform_id, cl_uint, cl_dx9_media_adapter_type_khr*,
                                                   void*, cl_dx9_media_adapter_set_khr, cl_uint,
                                                   cl_device_id*, cl_uint*)
{
    return RunEntry("clGetDeviceIDsFromDX9MediaAdapterKHR", [] { return CL_DEVICE_NOT_FOUND; });
}
cl_mem CL_API_CALL CreateFromDX9MediaSurface(cl_context, cl_mem_flags, cl_dx9_media_adapter_type_khr, void*,
                                             cl_uint, cl_int* errcode_ret)
{
    // cl_mem is a pointer type, so a static_cast from void* is enough, and null stays null.
    return static_cast<cl_mem>(Refuse("clCreateFromDX9MediaSurfaceKHR", errcode_ret));
}
cl_int CL_API_CALL EnqueueAcquireDX9MediaSurfaces(cl_command_queue, cl_uint, const cl_mem*, cl_uint,
                                                  const cl_event*, cl_event*)
{
    return RefuseCall("clEnqueueAcquireDX9MediaSurfacesKHR");
}
cl_int CL_API_CALL EnqueueReleaseDX9MediaSurfaces(cl_command_queue, cl_uint, const cl_mem*, cl_uint,
                                                  const cl_event*, cl_event*)
{
    return RefuseCall("clEnqueueReleaseDX9MediaSurfacesKHR");
}
#endif

// Pairs a public name with the address of its function. The address has lost its type, so the
// compiler cannot notice a row that names the wrong function.
struct Row
{
    const char* pName;
    void* pEntry;
};

// The one list that the lookup reads: a new entry needs a function above and a row here. The name
// in the row and the name in the function's body are separate literals and have to be kept equal
// by hand.
const Row g_Entries[] = {
    {"clCreatePerfCounterNEB", reinterpret_cast<void*>(&CreatePerfCounter)},
    {"clCreateThreadTraceNEB", reinterpret_cast<void*>(&CreateThreadTrace)},
    {"clEnqueueBeginPerfCounterNEB", reinterpret_cast<void*>(&EnqueueBeginPerfCounter)},
    {"clEnqueueEndPerfCounterNEB", reinterpret_cast<void*>(&EnqueueEndPerfCounter)},
    {"clEnqueueBindThreadTraceBufferNEB", reinterpret_cast<void*>(&EnqueueBindThreadTraceBuffer)},
    {"clEnqueueThreadTraceCommandNEB", reinterpret_cast<void*>(&EnqueueThreadTraceCommand)},
    {"clEnqueueWaitSignalNEB", reinterpret_cast<void*>(&EnqueueWaitSignal)},
    {"clEnqueueWriteSignalNEB", reinterpret_cast<void*>(&EnqueueWriteSignal)},
    {"clEnqueueMakeBuffersResidentNEB", reinterpret_cast<void*>(&EnqueueMakeBuffersResident)},
    {"clGetKernelInfoNEB", reinterpret_cast<void*>(&GetKernelInfo)},
    {"clGetPerfCounterInfoNEB", reinterpret_cast<void*>(&GetPerfCounterInfo)},
    {"clGetThreadTraceInfoNEB", reinterpret_cast<void*>(&GetThreadTraceInfo)},
    {"clReleasePerfCounterNEB", reinterpret_cast<void*>(&ReleasePerfCounter)},
    {"clRetainPerfCounterNEB", reinterpret_cast<void*>(&RetainPerfCounter)},
    {"clReleaseThreadTraceNEB", reinterpret_cast<void*>(&ReleaseThreadTrace)},
    {"clRetainThreadTraceNEB", reinterpret_cast<void*>(&RetainThreadTrace)},
    {"clSetThreadTraceParamNEB", reinterpret_cast<void*>(&SetThreadTraceParam)},
    {"clUnloadPlatformNEB", reinterpret_cast<void*>(&UnloadPlatform)},
    {"clTerminateContextKHR", reinterpret_cast<void*>(&TerminateContext)},
    {"clGetKernelSubGroupInfoKHR", reinterpret_cast<void*>(&GetKernelSubGroupInfo)},
#ifdef _WIN32
    {"clGetPlaneFromImageNEB", reinterpret_cast<void*>(&GetPlaneFromImage)},
    {"clGetDeviceIDsFromDX9MediaAdapterKHR", reinterpret_cast<void*>(&GetDeviceIDsFromDX9MediaAdapter)},
    {"clCreateFromDX9MediaSurfaceKHR", reinterpret_cast<void*>(&CreateFromDX9MediaSurface)},
    {"clEnqueueAcquireDX9MediaSurfacesKHR", reinterpret_cast<void*>(&EnqueueAcquireDX9MediaSurfaces)},
    {"clEnqueueReleaseDX9MediaSurfacesKHR", reinterpret_cast<void*>(&EnqueueReleaseDX9MediaSurfaces)},
#endif
};

} // namespace

// Scans the table from the top and returns the first row of that name. pName must be a terminated
// string, since it goes straight to strcmp.
void* StandIn::CL::VendorExtensionEntry(const char* pName)
{
    for (const Row& row : g_Entries)
    {
        // Whole names are compared, with case and suffix: "clTerminateContextKHR" is found,
        // "clTerminateContext" is not.
        if (std::strcmp(row.pName, pName) == 0)
        {
            return row.pEntry;
        }
    }
    // Null means that the name is not in this table. An entry that is found but refuses is a
    // different case, which shows only when it is called.
    return nullptr;
}
