#pragma once

#include "ShaderDebuggerDeviceBuffer.h"

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace NEB_ShaderDebugger
{

class CShaderDebuggerBuffer;

// One kernel argument or one buffer of the debugger on an OpenCL device: a buffer or image object, the bytes
// of a by-value argument, or a local-memory size.
//
// A fresh object creates and owns its memory object (result buffers, the constant-buffer dump, the copies of
// the kernel's buffers). A wrapper stands for an argument of the application's kernel and never retains or
// releases the application's object. Every transfer runs on the queue given at construction (the device
// object's private queue) and has completed on the device when the call returns.
//
// Host layout: contents move to and from result buffers as the description lays them out (rows of the
// description's pitch, or packed rows of its format's point size; slices one after another: a 1-D array's
// elements, a 2-D array's layers, a 3-D image's depth), whatever pitch the runtime uses for the object. Each
// row carries the image's true texel bytes (a packed format's texels are smaller than the points that
// describe them).
//
// Failures are logged through the framework's logger to the session log and reported as false or null.
class CShaderDebuggerDeviceBufferCL : public CShaderDebuggerDeviceBuffer
{
public:
    // The error lines of the steps that GetDataBuffer and UpdateData share, each the whole line that the
    // session log receives from that operation.
    struct TransferTexts
    {
        const char* szGetImageInfo;
        const char* szCreateBuffer;
        const char* szExpectingOpenCL12;
        const char* szCreateImage;
        const char* szCopyBuffer;
        const char* szCopyImage;
    };

    enum NullBufferType : std::uint32_t
    {
        CLNB_Unknown = 0,
        CLNB_Is_A_Null_Buffer = 1,
        CLNB_Not_A_Null_Buffer = 2,
    };

    // A fresh, empty object; Create must follow.
    CShaderDebuggerDeviceBufferCL(CShaderDebuggerHost* pHost, cl_device_id device, cl_context context,
                                  cl_command_queue queue);
    // A wrapper of an application's argument: the value bytes (a memory-object handle, or by-value bytes,
    // or nothing for local memory), the size for clSetKernelArg and the argument's description.
    CShaderDebuggerDeviceBufferCL(CShaderDebuggerHost* pHost, cl_device_id device, cl_context context,
                                  cl_command_queue queue, const std::vector<std::uint8_t>& value,
                                  std::size_t size, bool bIsNullBuffer, ShaderUtils::BufferDesc desc);
    ~CShaderDebuggerDeviceBufferCL() override;

    // (Re)creates the object for a description, zero-filled. Buffers take their size from the format's
    // element size (BF_RAW: the description's size), and a size that does not fit a size_t is refused;
    // images take the format's image format. A description of type BT_Buffer, format BF_RAW and all sizes 0
    // is a null memory object.
    bool Create(const ShaderUtils::BufferDesc& bufferDesc) override;
    // The same, but an image is made in `imageFormat`: a copy of an application's image keeps the original's
    // normalisation, float type and channel order.
    bool CreateWithImageFormat(const ShaderUtils::BufferDesc& bufferDesc, const cl_image_format& imageFormat);
    // Reads the contents into pDataBuffer (laid out by its own description), or into a new result buffer made
    // from this object's description, which the caller then owns. Null on failure and for values and local
    // memory; a null memory object gives a zero-filled buffer.
    CShaderDebuggerBuffer* GetDataBuffer(CShaderDebuggerBuffer* pDataBuffer) override;
    // The value for clSetKernelArg: the handle's bytes or the by-value bytes; null for local memory.
    const void* GetDeviceBuffer() const override;
    // Zero-fills the contents.
    bool Clear() override;
    // Creates or truncates the file and writes nothing; false for an empty name or a file that cannot open.
    bool DumpBuffer(const std::string& strFilePath) const override;
    // Writes `nBufferSize` bytes laid out as the description's host layout (null data: zeros). True when the
    // size was exactly the contents' size (values: whatever fits is copied and true is returned).
    bool UpdateData(void* pData, std::size_t nBufferSize) override;

    // Releases an owned memory object and empties the value; false, keeping the handle, when the release
    // fails. A wrapper's handle is dropped without any call.
    virtual bool Destroy();
    // The size for clSetKernelArg: sizeof(cl_mem), the value's size, or the local-memory size.
    virtual std::size_t GetArgumentSize() const;

    // The memory object, null for values, local memory and null objects.
    cl_mem GetMemObject() const;
    NullBufferType GetNullBufferType() const { return m_isNullBuffer; }
    bool ManagesMemory() const { return m_bManageMemory; }

private:
    bool CreateObject(const ShaderUtils::BufferDesc& bufferDesc, const cl_image_format* pImageFormat);
    bool CreateBufferObject();
    bool CreateImageObject(const cl_image_format* pImageFormat);
    void SetHandle(cl_mem mem);
    // A transfer: staging where the host may not map the object, the contents moved, the queue finished.
    bool ReadContents(cl_mem mem, CShaderDebuggerBuffer& target);
    bool WriteContents(cl_mem mem, const void* pData, std::size_t nBufferSize, bool& bSizeMatched);
    // The contents moved between a host-mappable object and host memory.
    bool ReadBuffer(cl_mem source, CShaderDebuggerBuffer& target);
    bool ReadImage(cl_mem source, CShaderDebuggerBuffer& target);
    bool WriteBuffer(cl_mem target, const void* pData, std::size_t nBufferSize, bool& bSizeMatched);
    bool WriteImage(cl_mem target, const void* pData, std::size_t nBufferSize, bool& bSizeMatched);
    // The true bytes per texel of an image, 0 when they cannot be read.
    std::size_t ElementSizeOf(cl_mem image, const TransferTexts& texts);
    cl_mem CreateStaging(cl_mem mem, cl_mem_flags hostAccess, const TransferTexts& texts);
    bool CopyObject(cl_mem from, cl_mem to, const TransferTexts& texts);

    cl_device_id m_Device;
    cl_context m_Context;
    cl_command_queue m_Queue;
    std::vector<std::uint8_t> m_Value;
    std::size_t m_nSize = 0;
    NullBufferType m_isNullBuffer = CLNB_Unknown;
    bool m_bManageMemory = false;
};

} // namespace NEB_ShaderDebugger
