#pragma once

// The OpenCL entry points of the table, by group, in table order. Every user of the table (its members,
// the look-up, the version level, the dispatch-table exchange and the printed form) reads these lists, so
// the order is written once. A name N stands for the entry point "clN" and its type clN_fn.

// OpenCL 1.0.
#define QUILLON_CL_LIST_1_0(X)                                                                               \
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
    X(SetCommandQueueProperty)                                                                               \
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
    X(EnqueueReleaseGLObjects)

// GL context information; counts for no level.
#define QUILLON_CL_LIST_GL_CONTEXT(X) X(GetGLContextInfoKHR)

// Direct3D 10 sharing: entries of the Windows table only, looked up and exchanged with the others.
#ifdef _WIN32
#define QUILLON_CL_LIST_D3D10(X)                                                                             \
    X(GetDeviceIDsFromD3D10KHR)                                                                              \
    X(CreateFromD3D10BufferKHR)                                                                              \
    X(CreateFromD3D10Texture2DKHR)                                                                           \
    X(CreateFromD3D10Texture3DKHR)                                                                           \
    X(EnqueueAcquireD3D10ObjectsKHR)                                                                         \
    X(EnqueueReleaseD3D10ObjectsKHR)
#else
#define QUILLON_CL_LIST_D3D10(X)
#endif

// OpenCL 1.1.
#define QUILLON_CL_LIST_1_1(X)                                                                               \
    X(SetEventCallback)                                                                                      \
    X(CreateSubBuffer)                                                                                       \
    X(SetMemObjectDestructorCallback)                                                                        \
    X(CreateUserEvent)                                                                                       \
    X(SetUserEventStatus)                                                                                    \
    X(EnqueueReadBufferRect)                                                                                 \
    X(EnqueueWriteBufferRect)                                                                                \
    X(EnqueueCopyBufferRect)

// Device fission; the ICD table keeps these three in a reserved array, in this order.
#define QUILLON_CL_LIST_DEVICE_FISSION(X)                                                                    \
    X(CreateSubDevicesEXT)                                                                                   \
    X(RetainDeviceEXT)                                                                                       \
    X(ReleaseDeviceEXT)

// GL events.
#define QUILLON_CL_LIST_GL_EVENT(X) X(CreateEventFromGLsyncKHR)

// OpenCL 1.2.
#define QUILLON_CL_LIST_1_2(X)                                                                               \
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
    X(CreateFromGLTexture)

// OpenCL 2.0.
#define QUILLON_CL_LIST_2_0(X)                                                                               \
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

// The runtime's vendor and KHR extension entries, fetched through the extension-address entries, by kind:
// VENDOR names the runtime's own entries, KHR those whose types the Khronos headers declare.
#define QUILLON_CL_LIST_EXTENSIONS_COMMON_BY_KIND(VENDOR, KHR)                                               \
    VENDOR(CreatePerfCounterNEB)                                                                             \
    VENDOR(CreateThreadTraceNEB)                                                                             \
    VENDOR(CreateKeyNEB)                                                                                     \
    VENDOR(EnqueueBeginPerfCounterNEB)                                                                       \
    VENDOR(EnqueueEndPerfCounterNEB)                                                                         \
    VENDOR(EnqueueBindThreadTraceBufferNEB)                                                                  \
    VENDOR(EnqueueThreadTraceCommandNEB)                                                                     \
    VENDOR(EnqueueWaitSignalNEB)                                                                             \
    VENDOR(EnqueueWriteSignalNEB)                                                                            \
    VENDOR(EnqueueMakeBuffersResidentNEB)                                                                    \
    VENDOR(GetKernelInfoNEB)                                                                                 \
    VENDOR(GetPerfCounterInfoNEB)                                                                            \
    VENDOR(GetThreadTraceInfoNEB)                                                                            \
    KHR(IcdGetPlatformIDsKHR)                                                                                \
    VENDOR(ObjectGetValueForKeyNEB)                                                                          \
    VENDOR(ObjectSetValueForKeyNEB)                                                                          \
    VENDOR(ReleasePerfCounterNEB)                                                                            \
    VENDOR(RetainPerfCounterNEB)                                                                             \
    VENDOR(ReleaseThreadTraceNEB)                                                                            \
    VENDOR(RetainThreadTraceNEB)                                                                             \
    VENDOR(SetThreadTraceParamNEB)                                                                           \
    VENDOR(UnloadPlatformNEB)                                                                                \
    KHR(GetKernelSubGroupInfoKHR)                                                                            \
    KHR(TerminateContextKHR)

#ifdef _WIN32
#define QUILLON_CL_LIST_EXTENSIONS_BY_KIND(VENDOR, KHR)                                                      \
    QUILLON_CL_LIST_EXTENSIONS_COMMON_BY_KIND(VENDOR, KHR)                                                   \
    KHR(CreateFromDX9MediaSurfaceKHR)                                                                        \
    KHR(EnqueueAcquireDX9MediaSurfacesKHR)                                                                   \
    KHR(EnqueueReleaseDX9MediaSurfacesKHR)                                                                   \
    KHR(GetDeviceIDsFromDX9MediaAdapterKHR)                                                                  \
    VENDOR(GetPlaneFromImageNEB)
#else
#define QUILLON_CL_LIST_EXTENSIONS_BY_KIND(VENDOR, KHR) QUILLON_CL_LIST_EXTENSIONS_COMMON_BY_KIND(VENDOR, KHR)
#endif
#define QUILLON_CL_LIST_EXTENSIONS(X) QUILLON_CL_LIST_EXTENSIONS_BY_KIND(X, X)

// The named entries that the table holds before its reserved arrays, and those after them.
#define QUILLON_CL_LIST_BEFORE_RESERVED(X)                                                                   \
    QUILLON_CL_LIST_1_0(X)                                                                                   \
    QUILLON_CL_LIST_GL_CONTEXT(X)                                                                            \
    QUILLON_CL_LIST_D3D10(X)                                                                                 \
    QUILLON_CL_LIST_1_1(X)                                                                                   \
    QUILLON_CL_LIST_DEVICE_FISSION(X)                                                                        \
    QUILLON_CL_LIST_GL_EVENT(X)                                                                              \
    QUILLON_CL_LIST_1_2(X)

#define QUILLON_CL_LIST_AFTER_RESERVED(X)                                                                    \
    QUILLON_CL_LIST_2_0(X)                                                                                   \
    QUILLON_CL_LIST_EXTENSIONS(X)

// Every named entry, in table order: the looked-up ones as they sit, then the extensions.
#define QUILLON_CL_LIST_NAMED(X)                                                                             \
    QUILLON_CL_LIST_BEFORE_RESERVED(X)                                                                       \
    QUILLON_CL_LIST_AFTER_RESERVED(X)

// Every entry that a load looks up by name, in table order: all but the extensions.
#define QUILLON_CL_LIST_LOOKED_UP(X)                                                                         \
    QUILLON_CL_LIST_BEFORE_RESERVED(X)                                                                       \
    QUILLON_CL_LIST_2_0(X)
