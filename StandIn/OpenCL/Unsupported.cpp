// Entry points of features that the stand-in devices do not offer (sharing with OpenGL, device fission,
// native kernels, shared virtual memory, pipes, on Windows Direct3D 10). Each exists, checks nothing it
// cannot, and refuses with the error that OpenCL gives a device without the feature.
#include "Entry.h"

#include <CL/cl_ext.h>
#include <CL/cl_gl.h>
#ifdef _WIN32
#include <CL/cl_d3d10.h>
#endif

using namespace StandIn::CL;

namespace
{

// Refuses a call that would return a handle. The handle type appears in no parameter, so each
// caller must name it. Going through RunCreate leaves the entry name and the caller's error
// pointer to the same wrapper that working create calls use.
template <class Handle>
Handle Refuse(const char* pEntry, cl_int* errcode_ret, cl_int error)
{
    return RunCreate<Handle>(pEntry, errcode_ret,
                             [&](cl_int& out) -> Handle
                             {
                                 // The error has to be set here, since a null handle alone does
                                 // not say why the call failed.
                                 out = error;
                                 return nullptr;
                             });
}

// The counterpart of Refuse for calls that return their status. The result is what RunEntry
// returns, so callers should pass that on and not the constant.
cl_int RefuseCall(const char* pEntry, cl_int error)
{
    return RunEntry(pEntry, [&] { return error; });
}

} // namespace

// C linkage keeps the names unmangled, so that applications and loaders find them. The parameters
// have no names because nothing reads them, but their types must still match the OpenCL headers.
extern "C"
{

    // The context is at fault, not the buffer: sharing needs a context created for OpenGL, and
    // none is offered here. The flags and the buffer name are therefore never looked at.
    CL_API_ENTRY cl_mem CL_API_CALL clCreateFromGLBuffer(cl_context, cl_mem_flags, cl_GLuint,
                                                         cl_int* errcode_ret)
    {
        return Refuse<cl_mem>("clCreateFromGLBuffer", errcode_ret, CL_INVALID_CONTEXT);
    }

    // Gives the same answer for every target, mip level and texture name.
    CL_API_ENTRY cl_mem CL_API_CALL clCreateFromGLTexture(cl_context, cl_mem_flags, cl_GLenum, cl_GLint,
                                                          cl_GLuint, cl_int* errcode_ret)
    {
        return Refuse<cl_mem>("clCreateFromGLTexture", errcode_ret, CL_INVALID_CONTEXT);
    }

    // This and the 3D form below are the older calls that clCreateFromGLTexture replaced; they
    // stay for applications written against them and must refuse with the same code.
    CL_API_ENTRY cl_mem CL_API_CALL clCreateFromGLTexture2D(cl_context, cl_mem_flags, cl_GLenum, cl_GLint,
                                                            cl_GLuint, cl_int* errcode_ret)
    {
        return Refuse<cl_mem>("clCreateFromGLTexture2D", errcode_ret, CL_INVALID_CONTEXT);
    }

    CL_API_ENTRY cl_mem CL_API_CALL clCreateFromGLTexture3D(cl_context, cl_mem_flags, cl_GLenum, cl_GLint,
                                                            cl_GLuint, cl_int* errcode_ret)
    {
        return Refuse<cl_mem>("clCreateFromGLTexture3D", errcode_ret, CL_INVALID_CONTEXT);
    }

    // Renderbuffers follow the buffer and texture calls, so an application gets one answer
    // whichever kind it tries first.
    CL_API_ENTRY cl_mem CL_API_CALL clCreateFromGLRenderbuffer(cl_context, cl_mem_flags, cl_GLuint,
                                                               cl_int* errcode_ret)
    {
        return Refuse<cl_mem>("clCreateFromGLRenderbuffer", errcode_ret, CL_INVALID_CONTEXT);
    }

    // The create calls above never give out an object backed by OpenGL, so no handle can have such
    // information. Neither output is written.
    CL_API_ENTRY cl_int CL_API_CALL clGetGLObjectInfo(cl_mem, cl_gl_object_type*, cl_GLuint*)
    {
        return RefuseCall("clGetGLObjectInfo", CL_INVALID_GL_OBJECT);
    }

    // The required size is not written either, so a caller that asks for the size first must look
    // at the status.
    CL_API_ENTRY cl_int CL_API_CALL clGetGLTextureInfo(cl_mem, cl_gl_texture_info, size_t, void*, size_t*)
    {
        return RefuseCall("clGetGLTextureInfo", CL_INVALID_GL_OBJECT);
    }

    // Nothing is queued: the wait list is not read and no event is handed back, so the caller's
    // event variable keeps its old value.
    CL_API_ENTRY cl_int CL_API_CALL clEnqueueAcquireGLObjects(cl_command_queue, cl_uint, const cl_mem*,
                                                              cl_uint, const cl_event*, cl_event*)
    {
        return RefuseCall("clEnqueueAcquireGLObjects", CL_INVALID_CONTEXT);
    }

    // Uses the same code as the acquire call, so that the two halves of a pair fail alike.
    CL_API_ENTRY cl_int CL_API_CALL clEnqueueReleaseGLObjects(cl_command_queue, cl_uint, const cl_mem*,
                                                              cl_uint, const cl_event*, cl_event*)
    {
        return RefuseCall("clEnqueueReleaseGLObjects", CL_INVALID_CONTEXT);
    }

    // Takes a property list instead of a context, so there is no context to call invalid and the
    // operation itself is refused.
    CL_API_ENTRY cl_int CL_API_CALL clGetGLContextInfoKHR(const cl_context_properties*, cl_gl_context_info,
                                                          size_t, void*, size_t*)
    {
        return RefuseCall("clGetGLContextInfoKHR", CL_INVALID_OPERATION);
    }

    // The result is an event and not a memory object, which is why Refuse is a template.
    CL_API_ENTRY cl_event CL_API_CALL clCreateEventFromGLsyncKHR(cl_context, cl_GLsync, cl_int* errcode_ret)
    {
        return Refuse<cl_event>("clCreateEventFromGLsyncKHR", errcode_ret, CL_INVALID_CONTEXT);
    }

    // Neither the device list nor the count is written, so a caller must not use the count after
    // this refusal.
    CL_API_ENTRY cl_int CL_API_CALL clCreateSubDevicesEXT(cl_device_id,
                                                          const cl_device_partition_property_ext*, cl_uint,
                                                          cl_device_id*, cl_uint*)
    {
        return RefuseCall("clCreateSubDevicesEXT", CL_INVALID_OPERATION);
    }

    // With no sub-devices to be had, there is no count to raise, and the handle is not looked at.
    CL_API_ENTRY cl_int CL_API_CALL clRetainDeviceEXT(cl_device_id)
    {
        return RefuseCall("clRetainDeviceEXT", CL_INVALID_OPERATION);
    }

    CL_API_ENTRY cl_int CL_API_CALL clReleaseDeviceEXT(cl_device_id)
    {
        return RefuseCall("clReleaseDeviceEXT", CL_INVALID_OPERATION);
    }

    // The function passed in is never called, and its argument block is neither copied nor read.
    CL_API_ENTRY cl_int CL_API_CALL clEnqueueNativeKernel(cl_command_queue, void(CL_CALLBACK*)(void*), void*,
                                                          size_t, cl_uint, const cl_mem*, const void**,
                                                          cl_uint, const cl_event*, cl_event*)
    {
        // The devices report no CL_EXEC_NATIVE_KERNEL capability.
        return RefuseCall("clEnqueueNativeKernel", CL_INVALID_OPERATION);
    }

    CL_API_ENTRY cl_mem CL_API_CALL clCreatePipe(cl_context, cl_mem_flags, cl_uint, cl_uint,
                                                 const cl_pipe_properties*, cl_int* errcode_ret)
    {
        return Refuse<cl_mem>("clCreatePipe", errcode_ret, CL_INVALID_OPERATION);
    }

    // Since clCreatePipe refuses, no memory object can be a pipe, so the handle is what gets
    // blamed.
    CL_API_ENTRY cl_int CL_API_CALL clGetPipeInfo(cl_mem, cl_pipe_info, size_t, void*, size_t*)
    {
        return RefuseCall("clGetPipeInfo", CL_INVALID_MEM_OBJECT);
    }

    CL_API_ENTRY void* CL_API_CALL clSVMAlloc(cl_context, cl_svm_mem_flags, size_t, cl_uint)
    {
        // The signature has no place for an error, so the code is dropped and null tells the
        // application that it got no memory. The call still goes through RunEntry under its own
        // name like the others.
        RefuseCall("clSVMAlloc", CL_INVALID_OPERATION);
        return nullptr;
    }

    // Returns nothing, so the refusal cannot be seen by the caller. The pointer is not touched;
    // clSVMAlloc never gave one out.
    CL_API_ENTRY void CL_API_CALL clSVMFree(cl_context, void*)
    {
        RefuseCall("clSVMFree", CL_INVALID_OPERATION);
    }

    // The callback is never called and no pointer is freed, so an application that frees its
    // memory in the callback must check the status.
    CL_API_ENTRY cl_int CL_API_CALL clEnqueueSVMFree(cl_command_queue, cl_uint, void*[],
                                                     void(CL_CALLBACK*)(cl_command_queue, cl_uint, void*[],
                                                                        void*),
                                                     void*, cl_uint, const cl_event*, cl_event*)
    {
        return RefuseCall("clEnqueueSVMFree", CL_INVALID_OPERATION);
    }

    // The blocking flag makes no difference: no byte has been copied when this returns.
    CL_API_ENTRY cl_int CL_API_CALL clEnqueueSVMMemcpy(cl_command_queue, cl_bool, void*, const void*, size_t,
                                                       cl_uint, const cl_event*, cl_event*)
    {
        return RefuseCall("clEnqueueSVMMemcpy", CL_INVALID_OPERATION);
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueSVMMemFill(cl_command_queue, void*, const void*, size_t, size_t,
                                                        cl_uint, const cl_event*, cl_event*)
    {
        return RefuseCall("clEnqueueSVMMemFill", CL_INVALID_OPERATION);
    }

    // The pointer stays the application's own and gains no mapping, so the unmap call below has
    // nothing to undo and refuses too.
    CL_API_ENTRY cl_int CL_API_CALL clEnqueueSVMMap(cl_command_queue, cl_bool, cl_map_flags, void*, size_t,
                                                    cl_uint, const cl_event*, cl_event*)
    {
        return RefuseCall("clEnqueueSVMMap", CL_INVALID_OPERATION);
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueSVMUnmap(cl_command_queue, void*, cl_uint, const cl_event*,
                                                      cl_event*)
    {
        return RefuseCall("clEnqueueSVMUnmap", CL_INVALID_OPERATION);
    }

    // The kernel is not looked up, so an argument set earlier keeps its value.
    CL_API_ENTRY cl_int CL_API_CALL clSetKernelArgSVMPointer(cl_kernel, cl_uint, const void*)
    {
        return RefuseCall("clSetKernelArgSVMPointer", CL_INVALID_OPERATION);
    }

    CL_API_ENTRY cl_int CL_API_CALL clSetKernelExecInfo(cl_kernel, cl_kernel_exec_info, size_t, const void*)
    {
        return RefuseCall("clSetKernelExecInfo", CL_INVALID_OPERATION);
    }

#ifdef _WIN32
    // Sharing with Direct3D 10, which the Windows build looks up by name: no device shares with it.
    CL_API_ENTRY cl_int CL_API_CALL clGetDeviceIDsFromD3D10KHR(cl_platform_id, cl_d3d10_device_source_khr,
                                                               void*, cl_d3d10_device_set_khr, cl_uint,
                                                               cl_device_id*, cl_uint*)
    {
        // Says that no device matches instead of naming a bad argument, so an application can take
        // it as an ordinary negative answer.
        return RefuseCall("clGetDeviceIDsFromD3D10KHR", CL_DEVICE_NOT_FOUND);
    }

    // Answers as the OpenGL create calls do: the context was not made for sharing, whatever the
    // resource is.
    CL_API_ENTRY cl_mem CL_API_CALL clCreateFromD3D10BufferKHR(cl_context, cl_mem_flags, ID3D10Buffer*,
                                                               cl_int* errcode_ret)
    {
        return Refuse<cl_mem>("clCreateFromD3D10BufferKHR", errcode_ret, CL_INVALID_CONTEXT);
    }

    // The subresource index is not checked, here or in the 3D form.
    CL_API_ENTRY cl_mem CL_API_CALL clCreateFromD3D10Texture2DKHR(cl_context, cl_mem_flags, ID3D10Texture2D*,
                                                                  UINT, cl_int* errcode_ret)
    {
        return Refuse<cl_mem>("clCreateFromD3D10Texture2DKHR", errcode_ret, CL_INVALID_CONTEXT);
    }

    CL_API_ENTRY cl_mem CL_API_CALL clCreateFromD3D10Texture3DKHR(cl_context, cl_mem_flags, ID3D10Texture3D*,
                                                                  UINT, cl_int* errcode_ret)
    {
        return Refuse<cl_mem>("clCreateFromD3D10Texture3DKHR", errcode_ret, CL_INVALID_CONTEXT);
    }

    // Like the OpenGL pair, this and the release call queue nothing and leave the event unwritten.
    CL_API_ENTRY cl_int CL_API_CALL clEnqueueAcquireD3D10ObjectsKHR(cl_command_queue, cl_uint, const cl_mem*,
                                                                    cl_uint, const cl_event*, cl_event*)
    {
        return RefuseCall("clEnqueueAcquireD3D10ObjectsKHR", CL_INVALID_CONTEXT);
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueReleaseD3D10ObjectsKHR(cl_command_queue, cl_uint, const cl_mem*,
                                                                    cl_uint, const cl_event*, cl_event*)
    {
        return RefuseCall("clEnqueueReleaseD3D10ObjectsKHR", CL_INVALID_CONTEXT);
    }
#endif

} // extern "C"
