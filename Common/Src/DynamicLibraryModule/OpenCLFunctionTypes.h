#pragma once

// Pointer types named after the OpenCL entry points, `cl<Name>_fn`, for those that the Khronos headers
// declare as functions only. Each is the type of the declared function, so a table entry and the entry
// point cannot disagree.

#include <CL/cl.h>
#include <CL/cl_ext.h>
#include <CL/cl_gl.h>
#ifdef _WIN32
#include <CL/cl_d3d10.h>
#include <CL/cl_dx9_media_sharing.h>
#endif

// Deprecated entry points are still entries of the table; naming their type is not a use of them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#define QUILLON_CL_DECLARE_FN_TYPE(name) using cl##name##_fn = decltype(&::cl##name);

#define QUILLON_CL_CORE_FN_TYPES(X)                                                                          \
    X(GetPlatformIDs)                                                                                        \
    X(GetPlatformInfo)                                                                                       \
    X(GetDeviceIDs)                                                                                          \
    X(GetDeviceInfo)                                                                                         \
    X(CreateContext)                                                                                         \
    X(CreateContextFromType)                                                                                 \
    X(RetainContext)                                                                                         \
    X(ReleaseContext)                                                                                        \
    X(GetContextInfo)                                                                                        \
    X(CreateCommandQueue)                                                                                    \
    X(RetainCommandQueue)                                                                                    \
    X(ReleaseCommandQueue)                                                                                   \
    X(GetCommandQueueInfo)                                                                                   \
    X(CreateBuffer)                                                                                          \
    X(CreateImage2D)                                                                                         \
    X(CreateImage3D)                                                                                         \
    X(RetainMemObject)                                                                                       \
    X(ReleaseMemObject)                                                                                      \
    X(GetSupportedImageFormats)                                                                              \
    X(GetMemObjectInfo)                                                                                      \
    X(GetImageInfo)                                                                                          \
    X(CreateSampler)                                                                                         \
    X(RetainSampler)                                                                                         \
    X(ReleaseSampler)                                                                                        \
    X(GetSamplerInfo)                                                                                        \
    X(CreateProgramWithSource)                                                                               \
    X(CreateProgramWithBinary)                                                                               \
    X(RetainProgram)                                                                                         \
    X(ReleaseProgram)                                                                                        \
    X(BuildProgram)                                                                                          \
    X(UnloadCompiler)                                                                                        \
    X(GetProgramInfo)                                                                                        \
    X(GetProgramBuildInfo)                                                                                   \
    X(CreateKernel)                                                                                          \
    X(CreateKernelsInProgram)                                                                                \
    X(RetainKernel)                                                                                          \
    X(ReleaseKernel)                                                                                         \
    X(SetKernelArg)                                                                                          \
    X(GetKernelInfo)                                                                                         \
    X(GetKernelWorkGroupInfo)                                                                                \
    X(WaitForEvents)                                                                                         \
    X(GetEventInfo)                                                                                          \
    X(RetainEvent)                                                                                           \
    X(ReleaseEvent)                                                                                          \
    X(GetEventProfilingInfo)                                                                                 \
    X(Flush)                                                                                                 \
    X(Finish)                                                                                                \
    X(EnqueueReadBuffer)                                                                                     \
    X(EnqueueWriteBuffer)                                                                                    \
    X(EnqueueCopyBuffer)                                                                                     \
    X(EnqueueReadImage)                                                                                      \
    X(EnqueueWriteImage)                                                                                     \
    X(EnqueueCopyImage)                                                                                      \
    X(EnqueueCopyImageToBuffer)                                                                              \
    X(EnqueueCopyBufferToImage)                                                                              \
    X(EnqueueMapBuffer)                                                                                      \
    X(EnqueueMapImage)                                                                                       \
    X(EnqueueUnmapMemObject)                                                                                 \
    X(EnqueueNDRangeKernel)                                                                                  \
    X(EnqueueTask)                                                                                           \
    X(EnqueueNativeKernel)                                                                                   \
    X(EnqueueMarker)                                                                                         \
    X(EnqueueWaitForEvents)                                                                                  \
    X(EnqueueBarrier)                                                                                        \
    X(GetExtensionFunctionAddress)                                                                           \
    X(CreateFromGLBuffer)                                                                                    \
    X(CreateFromGLTexture2D)                                                                                 \
    X(CreateFromGLTexture3D)                                                                                 \
    X(CreateFromGLRenderbuffer)                                                                              \
    X(GetGLObjectInfo)                                                                                       \
    X(GetGLTextureInfo)                                                                                      \
    X(EnqueueAcquireGLObjects)                                                                               \
    X(EnqueueReleaseGLObjects)                                                                               \
    X(SetEventCallback)                                                                                      \
    X(CreateSubBuffer)                                                                                       \
    X(SetMemObjectDestructorCallback)                                                                        \
    X(CreateUserEvent)                                                                                       \
    X(SetUserEventStatus)                                                                                    \
    X(EnqueueReadBufferRect)                                                                                 \
    X(EnqueueWriteBufferRect)                                                                                \
    X(EnqueueCopyBufferRect)                                                                                 \
    X(CreateEventFromGLsyncKHR)                                                                              \
    X(CreateSubDevices)                                                                                      \
    X(RetainDevice)                                                                                          \
    X(ReleaseDevice)                                                                                         \
    X(CreateImage)                                                                                           \
    X(CreateProgramWithBuiltInKernels)                                                                       \
    X(CompileProgram)                                                                                        \
    X(LinkProgram)                                                                                           \
    X(UnloadPlatformCompiler)                                                                                \
    X(GetKernelArgInfo)                                                                                      \
    X(EnqueueFillBuffer)                                                                                     \
    X(EnqueueFillImage)                                                                                      \
    X(EnqueueMigrateMemObjects)                                                                              \
    X(EnqueueMarkerWithWaitList)                                                                             \
    X(EnqueueBarrierWithWaitList)                                                                            \
    X(GetExtensionFunctionAddressForPlatform)                                                                \
    X(CreateFromGLTexture)                                                                                   \
    X(CreateCommandQueueWithProperties)                                                                      \
    X(CreatePipe)                                                                                            \
    X(GetPipeInfo)                                                                                           \
    X(SVMAlloc)                                                                                              \
    X(SVMFree)                                                                                               \
    X(EnqueueSVMFree)                                                                                        \
    X(EnqueueSVMMemcpy)                                                                                      \
    X(EnqueueSVMMemFill)                                                                                     \
    X(EnqueueSVMMap)                                                                                         \
    X(EnqueueSVMUnmap)                                                                                       \
    X(CreateSamplerWithProperties)                                                                           \
    X(SetKernelArgSVMPointer)                                                                                \
    X(SetKernelExecInfo)

QUILLON_CL_CORE_FN_TYPES(QUILLON_CL_DECLARE_FN_TYPE)

#pragma GCC diagnostic pop

// Withdrawn after OpenCL 1.0, so the headers declare it only on request; an ICD table still has its slot.
typedef cl_int(CL_API_CALL* clSetCommandQueueProperty_fn)(cl_command_queue command_queue,
                                                          cl_command_queue_properties properties,
                                                          cl_bool enable,
                                                          cl_command_queue_properties* old_properties);

// The runtime's own extension entries are reached by name only and never called by the system; their
// prototypes are the runtime's, so the table keeps them as untyped addresses.
#define QUILLON_CL_DECLARE_UNTYPED_FN(name) using cl##name##_fn = void*;

#define QUILLON_CL_VENDOR_FN_TYPES(X)                                                                        \
    X(CreatePerfCounterNEB)                                                                                  \
    X(CreateThreadTraceNEB)                                                                                  \
    X(CreateKeyNEB)                                                                                          \
    X(EnqueueBeginPerfCounterNEB)                                                                            \
    X(EnqueueEndPerfCounterNEB)                                                                              \
    X(EnqueueBindThreadTraceBufferNEB)                                                                       \
    X(EnqueueThreadTraceCommandNEB)                                                                          \
    X(EnqueueWaitSignalNEB)                                                                                  \
    X(EnqueueWriteSignalNEB)                                                                                 \
    X(EnqueueMakeBuffersResidentNEB)                                                                         \
    X(GetKernelInfoNEB)                                                                                      \
    X(GetPerfCounterInfoNEB)                                                                                 \
    X(GetThreadTraceInfoNEB)                                                                                 \
    X(ObjectGetValueForKeyNEB)                                                                               \
    X(ObjectSetValueForKeyNEB)                                                                               \
    X(ReleasePerfCounterNEB)                                                                                 \
    X(RetainPerfCounterNEB)                                                                                  \
    X(ReleaseThreadTraceNEB)                                                                                 \
    X(RetainThreadTraceNEB)                                                                                  \
    X(SetThreadTraceParamNEB)                                                                                \
    X(UnloadPlatformNEB)                                                                                     \
    X(GetPlaneFromImageNEB)

QUILLON_CL_VENDOR_FN_TYPES(QUILLON_CL_DECLARE_UNTYPED_FN)
