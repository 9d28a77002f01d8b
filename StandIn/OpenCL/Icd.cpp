#include "Entry.h"
#include "ObjectMetadata.h"
#include "Platform.h"
#include "VendorExtensions.h"

#include <CL/cl_ext.h>
#include <CL/cl_gl.h>

#include <cstring>

// Every entry point that the dispatch table carries, OpenCL 1.0 to 2.0 with the OpenGL sharing and device
// fission entries. Later entries stay null: the platform reports no level that has them.
#define STANDIN_DISPATCHED_ENTRIES(X)                                                                        \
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
    X(EnqueueReleaseGLObjects)                                                                               \
    X(GetGLContextInfoKHR)                                                                                   \
    X(SetEventCallback)                                                                                      \
    X(CreateSubBuffer)                                                                                       \
    X(SetMemObjectDestructorCallback)                                                                        \
    X(CreateUserEvent)                                                                                       \
    X(SetUserEventStatus)                                                                                    \
    X(EnqueueReadBufferRect)                                                                                 \
    X(EnqueueWriteBufferRect)                                                                                \
    X(EnqueueCopyBufferRect)                                                                                 \
    X(CreateSubDevicesEXT)                                                                                   \
    X(RetainDeviceEXT)                                                                                       \
    X(ReleaseDeviceEXT)                                                                                      \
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

namespace StandIn::CL
{

const cl_icd_dispatch* IcdDispatch()
{
    static const cl_icd_dispatch dispatch = []
    {
        cl_icd_dispatch table;
        std::memset(&table, 0, sizeof(table));
#define STANDIN_FILL_SLOT(name) table.cl##name = cl##name;
        STANDIN_DISPATCHED_ENTRIES(STANDIN_FILL_SLOT)
#undef STANDIN_FILL_SLOT
        return table;
    }();
    return &dispatch;
}

} // namespace StandIn::CL

using namespace StandIn::CL;

namespace
{

// What the extension-address entries hand out: the loader's platform listing and platform query (the
// loader asks for both before it trusts a dispatch table), the platform's refusing vendor entries, and the
// object-metadata trios while their extensions are on.
void* ExtensionEntry(const char* pName)
{
    if (pName == nullptr)
    {
        return nullptr;
    }
    if (std::strcmp(pName, "clIcdGetPlatformIDsKHR") == 0)
    {
        return reinterpret_cast<void*>(&clIcdGetPlatformIDsKHR);
    }
    if (std::strcmp(pName, "clGetPlatformInfo") == 0)
    {
        return reinterpret_cast<void*>(&clGetPlatformInfo);
    }
    if (void* pVendor = VendorExtensionEntry(pName))
    {
        return pVendor;
    }
    return ObjectMetadataEntry(pName);
}

} // namespace

extern "C"
{

    CL_API_ENTRY void* CL_API_CALL clGetExtensionFunctionAddress(const char* func_name)
    {
        void* pEntry = nullptr;
        RunEntry("clGetExtensionFunctionAddress",
                 [&]
                 {
                     pEntry = ExtensionEntry(func_name);
                     return CL_SUCCESS;
                 });
        return pEntry;
    }

    CL_API_ENTRY void* CL_API_CALL clGetExtensionFunctionAddressForPlatform(cl_platform_id platform,
                                                                            const char* func_name)
    {
        void* pEntry = nullptr;
        RunEntry("clGetExtensionFunctionAddressForPlatform",
                 [&]
                 {
                     if (Registry::Find<Platform>(platform) != nullptr)
                     {
                         pEntry = ExtensionEntry(func_name);
                     }
                     return CL_SUCCESS;
                 });
        return pEntry;
    }

} // extern "C"
