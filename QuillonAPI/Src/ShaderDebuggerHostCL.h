#pragma once

#include "ShaderDebuggerDeviceCL.h"
#include "ShaderDebuggerHost.h"

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// The platform host of one debug session on OpenCL. Over the framework's host (which owns the IL engine and
// the OpenCL device object and forwards to them) it keeps what only the session knows: the session log, the
// dispatch dimensions, the kernel with its context and device, a private in-order queue on which every
// patched kernel runs to completion, and the global-memory layout of the kernel's global-pointer arguments,
// by which global memory is answered by resource number and device address.
//
// Ownership: the session owns the host; the host owns its queue, its reference to the context and the
// session log; the application's kernel is neither retained nor released here.
//
// Failed checks are written as assertion lines through the check sink (the API usage log) and the
// operation takes its failure path; nothing throws and nothing stops the process.
class CShaderDebuggerHostCL : public NEB_ShaderDebugger::CShaderDebuggerHost
{
public:
    using memoryResource = std::uint32_t;
    using memoryAddress = std::uint64_t;

    // One argument's global memory: size 0 marks an argument that is not a global pointer or has no buffer.
    struct KernelArgInfo
    {
        memoryResource uavNum = 0;
        memoryAddress baseAddress = 0;
        memoryAddress size = 0;
        NEB_ShaderDebugger::CShaderDebuggerBuffer* pBuffer = nullptr; // the engine's copy; not owned
    };

    // A region of valid global memory, both ends inclusive.
    struct memoryRegion
    {
        memoryResource resource;
        memoryAddress first;
        memoryAddress last;
    };

    // Receives each failed check: the short name of the function that made it, and the condition's text or
    // (bMessage) a quoted message.
    using CheckSink = void (*)(bool bMessage, const char* szFunction, const char* szText);
    // Sets the receiver of failed checks for every host of the process; null writes them nowhere.
    static void SetCheckSink(CheckSink sink);

    // The device object over the kernel and the application's queue, the host over both, and the debugger
    // engine for `platform` made by the framework's factory. Null when the device object or the host cannot
    // be allocated; the caller owns the host.
    static CShaderDebuggerHostCL* CreateShaderDebuggerHostCL(NEB_ShaderDebugger::Platform platform,
                                                             cl_kernel kernel, cl_command_queue queue,
                                                             const std::string& strLogFile);

    // Opens the session log (appending; an empty name means none) with its start banner, retains the kernel's
    // context and creates the private queue. A failure leaves neither context nor queue.
    CShaderDebuggerHostCL(cl_kernel kernel, cl_command_queue queue,
                          NEB_ShaderDebugger::CShaderDebuggerDevice* pDevice, const std::string& strLogFile);
    ~CShaderDebuggerHostCL() override;

    bool EnterDebuggingMode(const void* pShaderData, std::size_t nShaderSize,
                            NEB_ShaderDebugger::ShaderLinkage* pLinkageData,
                            ShaderUtils::ThreadID* pDimensions, NEB_ShaderDebugger::Mode mode) override;
    bool ExitDebuggingMode() override;
    // Runs the current patched kernel once on the private queue and waits until it has ended. False without a
    // patched kernel (the application's own kernel never runs here on its real buffers), and false when the
    // run did not complete: the device ended it with an error, or its status cannot be had.
    bool ExecuteShader() override;
    // Writes the message and a line break to the session log (the Windows build also to the debugger output).
    void LogMessage(NEB_ShaderDebugger::LogType type, const std::string& strMessage) override;
    void GetDeviceName(std::string& strDeviceName) override;
    NEB_ShaderDebugger::CShaderDebuggerDeviceCL* GetDevice() override;

    // The dispatch: 1 to 3 dimensions, the global size (required), offset and local size (null: zeros).
    virtual bool SetEnqueueData(std::uint32_t nNumDim, const std::size_t* pGlobalOffset,
                                const std::size_t* pGlobalSize, const std::size_t* pLocalSize);
    // Each out-pointer may be null; the arrays have three entries and stay owned by the host. True.
    virtual bool GetEnqueueData(std::uint32_t* pNumDim, const std::size_t** ppGlobalOffset,
                                const std::size_t** ppGlobalSize, const std::size_t** ppLocalSize);
    // The device object's prepared kernel binary (owned by it; empty when it cannot be prepared).
    virtual const std::vector<char>& GetShaderData();
    virtual cl_command_queue GetCommandQueue() const { return m_Queue; }
    // Whether the device belongs to the newer GPU family: every device not named in the older families' list.
    // A device whose name cannot be read counts as the newer family, as the compiler's default device does.
    virtual bool IsVarnholm();
    // Reads the global-memory layout of the kernel's arguments from the dumped kernel-argument constant
    // buffer
    // ("cb1") and the kernel's record. An argument whose slot lies outside the dump, or whose record is not a
    // memory-object handle, gets no region. False when a query fails or the dump is missing.
    virtual bool InitKernelArgInfo(cl_kernel kernel);
    // Copies global memory of the current stop from the engine's copy of the buffer that holds `address` on
    // `resource`: at most to the buffer's end, the count copied through pCount. Without a destination the
    // buffer's whole size goes through pCount. False when no buffer holds the address.
    virtual bool GetGlobalMemory(memoryResource resource, memoryAddress address, std::size_t nSize,
                                 void* pBuffer, std::size_t* pCount);
    // Every argument's region, as far as `nCapacity` lets; the total through pCount. False when the array is
    // given and too small.
    virtual bool GetValidGlobalMemoryRegions(std::size_t nCapacity, memoryRegion* pRegions,
                                             std::size_t* pCount);
    // The names of the current thread's variables, in the engine's order.
    virtual bool GetActiveRegisters(std::vector<std::string>* pRegisters);

    cl_kernel GetKernel() const { return m_Kernel; }

private:
    // The host's check forms, each for the function named: Check reports a failed condition's text and
    // evaluates to the condition; Break reports a quoted message.
    static bool Check(bool bCondition, const char* szFunction, const char* szText);
    static void Break(const char* szFunction, const char* szQuotedMessage);

    void OpenLog();
    void CloseLog();
    bool ReadContextAndDevice(cl_command_queue queue);
    bool ReadArgument(cl_kernel kernel, std::uint32_t nArg, const std::vector<std::uint8_t>& dump,
                      const std::vector<NEB_ShaderDebugger::KernelArgCBEntry>& layout, KernelArgInfo& info);

    std::string m_strLogFile;
    std::ofstream m_LogFile;
    std::uint32_t m_nNumDim = 0;
    std::size_t m_nGlobalOffset[3] = {0, 0, 0};
    std::size_t m_nGlobalSize[3] = {0, 0, 0};
    std::size_t m_nLocalSize[3] = {0, 0, 0};
    cl_device_id m_Device = nullptr;
    cl_context m_Context = nullptr;
    cl_command_queue m_Queue = nullptr;
    cl_kernel m_Kernel = nullptr;
    std::vector<KernelArgInfo> m_vKernelArgInfo;
};
