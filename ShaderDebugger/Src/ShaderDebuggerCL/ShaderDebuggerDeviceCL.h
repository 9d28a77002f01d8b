#pragma once

#include "KernelArgCapture.h"
#include "ShaderDebuggerDevice.h"

#include <CL/cl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace NEB_ShaderDebugger
{

class CShaderDebuggerDeviceBufferCL;

// One kernel argument's slot in the kernel-argument constant buffer, from the kernel's metadata.
struct KernelArgCBEntry
{
    std::uint32_t m_nSize = 0;
    std::uint32_t m_nOffset = 0;
};

// The OpenCL device object of one debug session: the application's kernel (retained) with a copy of its
// argument record taken at construction, the kernel's context (retained), the device of the application's
// queue, and a private in-order queue on which every buffer transfer runs. It prepares the kernel binary
// that the engine analyses, builds each patched kernel, and presents the kernel's arguments as device
// buffers.
//
// Arguments are read from the record copied when the object was made (at the enqueue), so an argument that
// the application sets afterwards does not change the dispatch being debugged. A kernel that was not created
// through the intercept functions has no record, and every argument operation fails for it.
//
// Construction cannot fail loudly: a failure leaves null members (no context, device or queue) and later
// operations fail. Nothing throws; failures are logged to the session log and reported as false or null.
class CShaderDebuggerDeviceCL : public CShaderDebuggerDevice
{
public:
    CShaderDebuggerDeviceCL(cl_kernel kernel, cl_command_queue applicationQueue);
    ~CShaderDebuggerDeviceCL() override;

    // Reads the pointer ABI and the argument slots from the kernel's metadata.
    bool EnterDebuggingMode() override;
    // Forgets the argument slots (the ABI flag stays); true.
    bool ExitDebuggingMode() override;

    // Buffer operations: index -1 describes the result buffers; other indices describe, wrap and bind the
    // kernel's arguments. Buffers returned belong to the caller and must not outlive this object.
    bool GetDeviceBufferDesc(ShaderUtils::ShaderType shaderType, int nDeviceBufferIndex,
                             ShaderUtils::BufferDesc& bufferDesc) override;
    // A fresh buffer for the description. An image whose description equals that of an image argument
    // described before takes that argument's own image format (the latest such argument's), so that a copy
    // keeps its original's normalisation, float type and channel order.
    CShaderDebuggerDeviceBuffer* CreateDeviceBuffer(const ShaderUtils::BufferDesc& bufferDesc) override;
    unsigned int GetNumDeviceBuffers(ShaderUtils::ShaderType shaderType) const override;
    CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType shaderType,
                                                 std::string strDeviceBuffer) override;
    CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType shaderType,
                                                 unsigned int nDeviceBufferIndex) override;
    bool SetDeviceBuffer(ShaderUtils::ShaderType shaderType, std::string strDeviceBuffer,
                         CShaderDebuggerDeviceBuffer* pDeviceBuffer) override;
    bool SetDeviceBuffer(ShaderUtils::ShaderType shaderType, unsigned int nDeviceBufferIndex,
                         CShaderDebuggerDeviceBuffer* pDeviceBuffer) override;

    // Not used on this platform; false.
    bool CreateShader(ShaderUtils::ShaderType shaderType, const void* pShaderData, std::size_t nShaderSize,
                      void** ppShader) override;
    // Builds the patched kernel from a kernel image (its entry unpatched first) with the debug-IL options.
    // The previous patched kernel is released first; on failure there is none.
    bool SetShader(ShaderUtils::ShaderType shaderType, const void* pShader, std::size_t nShaderSize) override;
    // The patched kernel, or the application's kernel while there is none.
    void* GetShader(ShaderUtils::ShaderType shaderType) override;
    std::string GetShaderFunctionName(ShaderUtils::ShaderType shaderType) const override;
    // Binary IL to IL text.
    bool DisassembleShader(const void* pShaderData, std::size_t nShaderSize, std::string& strShader) override;

    // The prepared kernel binary: this device's program binary with the kernel entry patched, the compiled
    // sections removed and the debug IL assembled into ".debugilbin". Built once and cached; empty on
    // failure (tried again at the next call).
    const std::vector<char>& GetShaderData() const;
    // One device's binary of a program.
    static bool GetProgramBinary(cl_program program, cl_device_id device, std::vector<char>* pBinary);
    bool InitKernelABIAndArgCBInfo();
    std::vector<KernelArgCBEntry>& GetKernelArgCBInfo() { return m_KernelArgCBInfo; }
    const std::string& GetDeviceName() const { return m_DeviceName; }
    bool Uses64BitABI() const { return m_bUses64BitABI; }

    // Whether a device's CL_DEVICE_VERSION lets the low-level runtime convert IL: the number at the start of
    // the text in its last parentheses is a runtime build from 1 to 1499.
    static bool AllowsILConversionByRuntime(const std::string& strDeviceVersion);

    // The kernel built by the last successful SetShader, null while there is none.
    cl_kernel GetPatchedKernel() const { return m_PatchedKernel; }
    // The copy of the kernel's argument record, null when the kernel has none.
    const KernelInfo* GetKernelRecord() const { return m_bHasKernelRecord ? &m_KernelRecord : nullptr; }

    // Reads one argument from the record: its value bytes (a null memory object as sizeof(cl_mem) zero
    // bytes), its size, its buffer type and whether it is a null memory object. Each out-pointer may be null.
    bool GetArgumentValueAndTypeFromOriginalKernel(unsigned int nArgIndex, std::vector<std::uint8_t>* pValue,
                                                   std::size_t* pSize, ShaderUtils::BufferType* pType,
                                                   bool* pIsNullBuffer);

private:
    // One argument as the record holds it, and what it becomes.
    struct RecordedArgument
    {
        std::vector<std::uint8_t> value;
        std::size_t nSize = 0;
        bool bHasValue = false;
        std::string strKind;
        ShaderUtils::BufferType type = ShaderUtils::BT_Unknown;
        bool bIsNull = false;
    };
    // Whether the kernel has that argument; a count the runtime cannot tell is logged and counts as none.
    bool HasArgument(cl_kernel kernel, unsigned int nArgIndex);
    bool ReadRecordedArgument(unsigned int nArgIndex, RecordedArgument& arg);
    bool ClassifyArgument(RecordedArgument& arg);

    bool ReadKernelAndContext(cl_kernel kernel);
    bool ReadQueueDevice(cl_command_queue applicationQueue);
    void ReadDeviceName();
    void AllowILConversionByRuntimeBuild();
    void ReleaseKernelAndContext();
    bool DescribeMemoryObject(cl_mem mem, ShaderUtils::BufferDesc& desc);
    bool BuildPatchedProgram(cl_program program);

    cl_device_id m_Device = nullptr;
    std::string m_DeviceName;
    cl_context m_Context = nullptr;
    cl_command_queue m_Queue = nullptr;
    cl_kernel m_OriginalKernel = nullptr;
    cl_kernel m_PatchedKernel = nullptr;
    std::string m_strKernelName;
    std::vector<KernelArgCBEntry> m_KernelArgCBInfo;
    mutable std::vector<char> m_vKernelBinary;
    bool m_bUses64BitABI = false;

    KernelInfo m_KernelRecord;
    bool m_bHasKernelRecord = false;
    // The image arguments described so far, in order, with their own image formats.
    struct DescribedImage
    {
        ShaderUtils::BufferDesc desc;
        cl_image_format format;
    };
    std::vector<DescribedImage> m_DescribedImages;
};

} // namespace NEB_ShaderDebugger
