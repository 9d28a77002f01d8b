// The context, queue and kernel intercept exports and the dispatch-table exports.
#include "APIUsageLog.h"
#include "CLCall.h"
#include "CLDispatchTable.h"
#include "CLDispatchTableAPI.h"
#include "Interception.h"
#include "KernelArgCapture.h"
#include "NEBQuillonAPI.h"

#include <new>

using NEB_ShaderDebugger::CLCall;
using NEB_ShaderDebugger::CLCreate;
using QuillonAPI::g_CLDispatchTable;

namespace
{

using NotifyFn = void(CL_CALLBACK*)(const char*, const void*, size_t, void*);

void StoreError(cl_int* errcode_ret, cl_int error)
{
    if (errcode_ret != nullptr)
    {
        *errcode_ret = error;
    }
}

// Runs an intercept body; a failed allocation gives null and CL_OUT_OF_HOST_MEMORY, with the result line of
// `szLogged` unless that is null (the kernel intercepts write no log).
template <class Body>
auto Guarded(const char* szLogged, cl_int* errcode_ret, Body body) -> decltype(body())
{
    using Handle = decltype(body());
    try
    {
        return body();
    }
    catch (...)
    {
        StoreError(errcode_ret, CL_OUT_OF_HOST_MEMORY);
        return szLogged != nullptr ? LogReturnNoThrow(szLogged, Handle(nullptr)) : Handle(nullptr);
    }
}

void LogDispatchTable()
{
    if (GetLogger()->IsLogging())
    {
        *GetLogger() << g_CLDispatchTable << "\n";
    }
}

} // namespace

extern "C" NEBCLDEBUG_API cl_context nebclInterceptCreateContext(const cl_context_properties* properties,
                                                                 cl_uint num_devices,
                                                                 const cl_device_id* devices,
                                                                 NotifyFn pfn_notify, void* user_data,
                                                                 cl_int* errcode_ret)
{
    constexpr const char* szName = "nebclInterceptCreateContext";
    return Guarded(szName, errcode_ret,
                   [&]() -> cl_context
                   {
                       LogCall(szName, properties, num_devices, devices, pfn_notify, user_data, errcode_ret);
                       bool bValid = devices != nullptr;
                       // Every device is tested, also after an invalid one.
                       for (cl_uint i = 0; devices != nullptr && i < num_devices; ++i)
                       {
                           bValid = isValidDevice(devices[i]) && bValid;
                       }
                       if (!bValid)
                       {
                           StoreError(errcode_ret, CL_INVALID_DEVICE);
                           return LogReturn(szName, cl_context(nullptr));
                       }
                       // With no device the runtime itself refuses the count.
                       const std::vector<cl_context_properties> list =
                           AppendCommandIntercept(properties, num_devices != 0 ? devices : nullptr);
                       if (g_CLDispatchTable.CreateContext == nullptr)
                       {
                           StoreError(errcode_ret, CL_INVALID_OPERATION);
                           return LogReturn(szName, cl_context(nullptr));
                       }
                       return LogReturn(szName,
                                        g_CLDispatchTable.CreateContext(list.data(), num_devices, devices,
                                                                        pfn_notify, user_data, errcode_ret));
                   });
}

namespace
{

// The devices a context of this type would have, through a probe context that is released at once.
cl_int ProbeDevices(const cl_context_properties* properties, cl_device_type device_type,
                    std::vector<cl_device_id>& devices)
{
    cl_int error = CL_SUCCESS;
    cl_context probe = CLCreate(error, g_CLDispatchTable.CreateContextFromType, properties, device_type,
                                NotifyFn(nullptr), nullptr);
    if (probe == nullptr)
    {
        return error;
    }
    cl_uint nDevices = 0;
    error = CLCall(g_CLDispatchTable.GetContextInfo, probe, cl_context_info(CL_CONTEXT_NUM_DEVICES),
                   sizeof(nDevices), &nDevices, nullptr);
    devices.assign(nDevices, nullptr);
    if (error == CL_SUCCESS && nDevices != 0)
    {
        error = CLCall(g_CLDispatchTable.GetContextInfo, probe, cl_context_info(CL_CONTEXT_DEVICES),
                       devices.size() * sizeof(cl_device_id), devices.data(), nullptr);
    }
    const cl_int releaseError = CLCall(g_CLDispatchTable.ReleaseContext, probe);
    return error != CL_SUCCESS ? error : releaseError;
}

} // namespace

extern "C" NEBCLDEBUG_API cl_context
nebclInterceptCreateContextFromType(const cl_context_properties* properties, cl_device_type device_type,
                                    NotifyFn pfn_notify, void* user_data, cl_int* errcode_ret)
{
    constexpr const char* szName = "nebclInterceptCreateContextFromType";
    return Guarded(szName, errcode_ret,
                   [&]() -> cl_context
                   {
                       LogCall(szName, properties, device_type, pfn_notify, user_data, errcode_ret);
                       std::vector<cl_device_id> devices;
                       const cl_int probeError = ProbeDevices(properties, device_type, devices);
                       if (probeError != CL_SUCCESS)
                       {
                           StoreError(errcode_ret, probeError);
                           return LogReturn(szName, cl_context(nullptr));
                       }
                       const std::vector<cl_context_properties> list =
                           AppendCommandIntercept(properties, devices.empty() ? nullptr : devices.data());
                       cl_int error = CL_SUCCESS;
                       cl_context context = CLCreate(error, g_CLDispatchTable.CreateContextFromType,
                                                     list.data(), device_type, pfn_notify, user_data);
                       StoreError(errcode_ret, error);
                       return LogReturn(szName, context);
                   });
}

extern "C" NEBCLDEBUG_API cl_command_queue nebclInterceptCreateCommandQueue(
    cl_context context, cl_device_id device, cl_command_queue_properties properties, cl_int* errcode_ret)
{
    constexpr const char* szName = "nebclInterceptCreateCommandQueue";
    return Guarded(szName, errcode_ret,
                   [&]() -> cl_command_queue
                   {
                       LogCall(szName, context, device, properties, errcode_ret);
                       if (IsNEBEventCallbackSupported(device))
                       {
                           properties |= g_CommandInterceptQueueFlag;
                       }
                       cl_int error = CL_SUCCESS;
                       cl_command_queue queue =
                           CLCreate(error, g_CLDispatchTable.CreateCommandQueue, context, device, properties);
                       StoreError(errcode_ret, error);
                       return LogReturn(szName, queue);
                   });
}

extern "C" NEBCLDEBUG_API cl_command_queue nebclInterceptCreateCommandQueueWithProperties(
    cl_context context, cl_device_id device, const cl_queue_properties* properties, cl_int* errcode_ret)
{
    constexpr const char* szName = "nebclInterceptCreateCommandQueueWithProperties";
    return Guarded(szName, errcode_ret,
                   [&]() -> cl_command_queue
                   {
                       LogCall(szName, context, device, properties, errcode_ret);
                       const std::vector<cl_queue_properties> list =
                           AppendCommandIntercept(properties, device);
                       cl_int error = CL_SUCCESS;
                       cl_command_queue queue =
                           CLCreate(error, g_CLDispatchTable.CreateCommandQueueWithProperties, context,
                                    device, list.data());
                       StoreError(errcode_ret, error);
                       return LogReturn(szName, queue);
                   });
}

// The kernel intercepts write no log: they are called for every kernel of the application.
extern "C" NEBCLDEBUG_API cl_kernel nebclInterceptCreateKernel(cl_program program, const char* kernel_name,
                                                               cl_int* errcode_ret)
{
    return Guarded(nullptr, errcode_ret,
                   [&]()
                   { return NEB_KernelArgs::InterceptCreateKernel(program, kernel_name, errcode_ret); });
}

extern "C" NEBCLDEBUG_API cl_int nebclInterceptCreateKernelsInProgram(cl_program program, cl_uint num_kernels,
                                                                      cl_kernel* kernels,
                                                                      cl_uint* num_kernels_ret)
{
    try
    {
        return NEB_KernelArgs::InterceptCreateKernelsInProgram(program, num_kernels, kernels,
                                                               num_kernels_ret);
    }
    catch (...)
    {
        return CL_OUT_OF_HOST_MEMORY;
    }
}

extern "C" NEBCLDEBUG_API cl_int nebclInterceptRetainKernel(cl_kernel kernel)
{
    try
    {
        return NEB_KernelArgs::InterceptRetainKernel(kernel);
    }
    catch (...)
    {
        return CL_OUT_OF_HOST_MEMORY;
    }
}

extern "C" NEBCLDEBUG_API cl_int nebclInterceptReleaseKernel(cl_kernel kernel)
{
    try
    {
        return NEB_KernelArgs::InterceptReleaseKernel(kernel);
    }
    catch (...)
    {
        return CL_OUT_OF_HOST_MEMORY;
    }
}

extern "C" NEBCLDEBUG_API cl_int nebclInterceptSetKernelArg(cl_kernel kernel, cl_uint arg_index,
                                                            size_t arg_size, const void* arg_value)
{
    try
    {
        return NEB_KernelArgs::InterceptSetKernelArg(kernel, arg_index, arg_size, arg_value);
    }
    catch (...)
    {
        return CL_OUT_OF_HOST_MEMORY;
    }
}

extern "C" NEBCLDEBUG_API cl_int nebclDebugGetDispatchTable(cl_icd_dispatch_table* table)
{
    try
    {
        LogCall("nebclDebugGetDispatchTable", static_cast<const void*>(table));
        if (table == nullptr)
        {
            return CL_INVALID_VALUE;
        }
        g_CLDispatchTable.GetAsCLDispatchTable(*table);
        LogDispatchTable();
        return LogReturn("nebclDebugGetDispatchTable", cl_int(CL_SUCCESS));
    }
    catch (...)
    {
        return LogReturnNoThrow("nebclDebugGetDispatchTable", cl_int(CL_OUT_OF_HOST_MEMORY));
    }
}

extern "C" NEBCLDEBUG_API cl_int nebclDebugSetDispatchTable(const cl_icd_dispatch_table* table)
{
    try
    {
        LogCall("nebclDebugSetDispatchTable", static_cast<const void*>(table));
        if (table == nullptr)
        {
            return CL_INVALID_VALUE;
        }
        g_CLDispatchTable.SetFromCLDispatchTable(*table);
        NEB_ShaderDebugger::SetCLDispatchTable(*table);
        LogDispatchTable();
        return LogReturn("nebclDebugSetDispatchTable", cl_int(CL_SUCCESS));
    }
    catch (...)
    {
        return LogReturnNoThrow("nebclDebugSetDispatchTable", cl_int(CL_OUT_OF_HOST_MEMORY));
    }
}
