// The OpenCL device object's life: what it takes from the application's kernel and queue, and what it
// gives back at its end; and the patched kernels it builds.
#include "ShaderDebuggerDeviceCL.h"

#include "CLCall.h"
#include "CLDispatchTable.h"
#include "CLObject.h"
#include "ILTranslator.h"
#include "ElfUtils.h"
#include "ShaderDebuggerDeviceCLDiagnostics.h"
#include "ShaderDebuggerLog.h"

#include <sstream>

namespace NEB_ShaderDebugger
{

namespace
{

// Runtime builds from which on the low-level runtime's IL conversion is no longer trusted.
constexpr std::uint32_t s_nFirstRuntimeBuild = 1;
constexpr std::uint32_t s_nLastRuntimeBuildForVOX = 1499;

// The option strings tried in turn to build a patched kernel, the kernel's name appended where it is asked.
struct BuildOption
{
    const char* pOptions;
    bool bAppendKernelName;
};
constexpr BuildOption s_BuildOptions[] = {
    {"-ignore-env -use-debugil -just-kernel=", true},
    {"-use-debugil -just-kernel=", true},
    {"-use-debugil", false},
};

// The runtime build number at the start of the text in the version's last parentheses; 0 when there is none.
std::uint32_t RuntimeBuildOf(const std::string& strVersion)
{
    const std::size_t nOpen = strVersion.rfind('(');
    const std::size_t nClose = strVersion.rfind(')');
    if (nOpen == std::string::npos || nClose == std::string::npos || nOpen + 2 > nClose)
    {
        return 0;
    }
    std::istringstream stream(strVersion.substr(nOpen + 1, nClose - nOpen - 1));
    std::uint32_t nBuild = 0;
    if (!(stream >> nBuild))
    {
        return 0;
    }
    return nBuild;
}

// A device text query; empty when it fails.
std::string DeviceText(cl_device_id device, cl_device_info param)
{
    std::size_t nSize = 0;
    if (CLCall(g_CLDispatchTable.GetDeviceInfo, device, param, std::size_t(0), nullptr, &nSize) !=
            CL_SUCCESS ||
        nSize == 0)
    {
        return std::string();
    }
    std::string strText(nSize + 1, '\0');
    if (CLCall(g_CLDispatchTable.GetDeviceInfo, device, param, nSize, strText.data(), nullptr) != CL_SUCCESS)
    {
        return std::string();
    }
    strText.resize(nSize);
    const std::size_t nEnd = strText.find('\0');
    return nEnd == std::string::npos ? strText : strText.substr(0, nEnd);
}

} // namespace

CShaderDebuggerDeviceCL::CShaderDebuggerDeviceCL(cl_kernel kernel, cl_command_queue applicationQueue)
    : CShaderDebuggerDevice(nullptr)
{
    // No host is attached yet: the checks below reach no log, and say why in the code only.
    if (!SD_CHECK_MSG(m_pHost, kernel != nullptr, "kernel != 0") || !ReadKernelAndContext(kernel) ||
        !ReadQueueDevice(applicationQueue))
    {
        return;
    }
    ReadDeviceName();
    AllowILConversionByRuntimeBuild();
    cl_int error = CL_SUCCESS;
    m_Queue = CLCreate(error, g_CLDispatchTable.CreateCommandQueue, m_Context, m_Device,
                       cl_command_queue_properties(0));
    if (!SD_CHECK_MSG(m_pHost, error == CL_SUCCESS, "err == CL_SUCCESS"))
    {
        m_Queue = nullptr;
    }
}

bool CShaderDebuggerDeviceCL::ReadKernelAndContext(cl_kernel kernel)
{
    // Only a reference that the runtime granted is released at the end: the kernel is the application's.
    if (CLCall(g_CLDispatchTable.RetainKernel, kernel) != CL_SUCCESS)
    {
        SD_CHECK_MSG(m_pHost, false, "Error: clRetainKernel() failed.\n");
        return false;
    }
    m_OriginalKernel = kernel;
    // The record is copied now, at the enqueue: a later set must not change this dispatch.
    m_bHasKernelRecord = NEB_KernelArgs::CopyKernelRecord(kernel, m_KernelRecord);
    std::size_t nSize = 0;
    if (CLCall(g_CLDispatchTable.GetKernelInfo, kernel, CL_KERNEL_FUNCTION_NAME, std::size_t(0), nullptr,
               &nSize) != CL_SUCCESS)
    {
        SD_CHECK_MSG(m_pHost, false, "Error: clGetKernelInfo() failed.\n");
        return false;
    }
    std::string strName(nSize, '\0');
    if (CLCall(g_CLDispatchTable.GetKernelInfo, kernel, CL_KERNEL_FUNCTION_NAME, nSize, strName.data(),
               nullptr) != CL_SUCCESS)
    {
        SD_CHECK_MSG(m_pHost, false, "Error: clGetKernelInfo() failed.\n");
        return false;
    }
    m_strKernelName = strName.substr(0, strName.find('\0'));
    if (!SD_CHECK_MSG(m_pHost,
                      CLCall(g_CLDispatchTable.GetKernelInfo, kernel, CL_KERNEL_CONTEXT, sizeof(cl_context),
                             &m_Context, nullptr) == CL_SUCCESS,
                      "err == CL_SUCCESS"))
    {
        m_Context = nullptr;
        ReleaseKernelAndContext();
        return false;
    }
    if (CLCall(g_CLDispatchTable.RetainContext, m_Context) != CL_SUCCESS)
    {
        m_Context = nullptr;
        ReleaseKernelAndContext();
        return false;
    }
    return true;
}

bool CShaderDebuggerDeviceCL::ReadQueueDevice(cl_command_queue applicationQueue)
{
    cl_device_type type = 0;
    const bool bRead =
        SD_CHECK_MSG(m_pHost,
                     CLCall(g_CLDispatchTable.GetCommandQueueInfo, applicationQueue, CL_QUEUE_DEVICE,
                            sizeof(cl_device_id), &m_Device, nullptr) == CL_SUCCESS,
                     "err == CL_SUCCESS") &&
        SD_CHECK_MSG(m_pHost,
                     CLCall(g_CLDispatchTable.GetDeviceInfo, m_Device, CL_DEVICE_TYPE, sizeof(type), &type,
                            nullptr) == CL_SUCCESS,
                     "err == CL_SUCCESS");
    // Only a device that is a GPU and nothing else can be debugged.
    if (!bRead || type != CL_DEVICE_TYPE_GPU)
    {
        m_Device = nullptr;
        ReleaseKernelAndContext();
        return false;
    }
    return true;
}

void CShaderDebuggerDeviceCL::ReadDeviceName()
{
    m_DeviceName = DeviceText(m_Device, CL_DEVICE_NAME);
}

bool CShaderDebuggerDeviceCL::AllowsILConversionByRuntime(const std::string& strDeviceVersion)
{
    const std::uint32_t nBuild = RuntimeBuildOf(strDeviceVersion);
    return nBuild >= s_nFirstRuntimeBuild && nBuild <= s_nLastRuntimeBuildForVOX;
}

void CShaderDebuggerDeviceCL::AllowILConversionByRuntimeBuild()
{
    // The permission, once given by any session's device, stays for the process.
    if (AllowsILConversionByRuntime(DeviceText(m_Device, CL_DEVICE_VERSION)))
    {
        nebSetAssemblingWithVOXAllowed(true);
    }
}

void CShaderDebuggerDeviceCL::ReleaseKernelAndContext()
{
    if (m_Context != nullptr)
    {
        CLCall(g_CLDispatchTable.ReleaseContext, m_Context);
        m_Context = nullptr;
    }
    if (m_OriginalKernel != nullptr)
    {
        NEB_KernelArgs::ReleaseRecordedKernel(m_OriginalKernel);
        m_OriginalKernel = nullptr;
    }
}

CShaderDebuggerDeviceCL::~CShaderDebuggerDeviceCL()
{
    // The host is being destroyed (its engine already is): messages from here go nowhere.
    CShaderDebuggerHost* const pNoHost = nullptr;
    if (m_Context != nullptr)
    {
        SD_CHECK_MSG(pNoHost, CLCall(g_CLDispatchTable.ReleaseContext, m_Context) == CL_SUCCESS,
                     "Error: clReleaseContext() failed.\n");
        m_Context = nullptr;
    }
    if (m_Queue != nullptr)
    {
        SD_CHECK_MSG(pNoHost, CLCall(g_CLDispatchTable.ReleaseCommandQueue, m_Queue) == CL_SUCCESS,
                     "Error: clReleaseCommandQueue() failed.\n");
        m_Queue = nullptr;
    }
    // The application's kernel may outlive its last reference of its own here: its record goes with it then.
    if (m_OriginalKernel != nullptr)
    {
        SD_CHECK_MSG(pNoHost, NEB_KernelArgs::ReleaseRecordedKernel(m_OriginalKernel) == CL_SUCCESS,
                     "Error: clReleaseKernel() failed.\n");
        m_OriginalKernel = nullptr;
    }
    if (m_PatchedKernel != nullptr)
    {
        SD_CHECK_MSG(pNoHost, CLCall(g_CLDispatchTable.ReleaseKernel, m_PatchedKernel) == CL_SUCCESS,
                     "Error: clReleaseKernel() failed.\n");
        m_PatchedKernel = nullptr;
    }
    m_strKernelName.clear();
}

bool CShaderDebuggerDeviceCL::EnterDebuggingMode()
{
    return InitKernelABIAndArgCBInfo();
}

bool CShaderDebuggerDeviceCL::ExitDebuggingMode()
{
    m_KernelArgCBInfo.clear();
    return true;
}

bool CShaderDebuggerDeviceCL::CreateShader(ShaderUtils::ShaderType, const void*, std::size_t, void**)
{
    SD_CHECK_MSG(m_pHost, false, "shouldn't be using this function");
    return false;
}

void* CShaderDebuggerDeviceCL::GetShader(ShaderUtils::ShaderType)
{
    return m_PatchedKernel != nullptr ? m_PatchedKernel : m_OriginalKernel;
}

std::string CShaderDebuggerDeviceCL::GetShaderFunctionName(ShaderUtils::ShaderType) const
{
    return m_strKernelName;
}

bool CShaderDebuggerDeviceCL::DisassembleShader(const void* pShaderData, std::size_t nShaderSize,
                                                std::string& strShader)
{
    return nebDisassembleIL(pShaderData, nShaderSize, &strShader, std::string());
}

bool CShaderDebuggerDeviceCL::SetShader(ShaderUtils::ShaderType, const void* pShader, std::size_t nShaderSize)
{
    if (m_PatchedKernel != nullptr)
    {
        if (!SD_CHECK_MSG(m_pHost, CLCall(g_CLDispatchTable.ReleaseKernel, m_PatchedKernel) == CL_SUCCESS,
                          "Error: clReleaseKernel() failed.\n"))
        {
            return false;
        }
        m_PatchedKernel = nullptr;
    }
    if (pShader == nullptr || nShaderSize == 0)
    {
        SD_CHECK_MSG(m_pHost, false, "Error: clCreateProgramWithBinary() failed.\n");
        return false;
    }
    const char* pBytes = static_cast<const char*>(pShader);
    std::vector<char> image(pBytes, pBytes + nShaderSize);
    // An image without a patched entry passes unchanged.
    NEB_ElfUtils::UnpatchKernelEntry(m_strKernelName, image);
    DumpPatchedImage(m_pHost, image);
    const unsigned char* pImage = reinterpret_cast<const unsigned char*>(image.data());
    const std::size_t nImageSize = image.size();
    cl_int error = CL_SUCCESS;
    CLObject<cl_program> program(CLCreate(error, g_CLDispatchTable.CreateProgramWithBinary, m_Context,
                                          cl_uint(1), &m_Device, &nImageSize, &pImage,
                                          static_cast<cl_int*>(nullptr)));
    if (!SD_CHECK_MSG(m_pHost, error == CL_SUCCESS && program,
                      "Error: clCreateProgramWithBinary() failed.\n"))
    {
        return false;
    }
    if (!BuildPatchedProgram(program.Get()))
    {
        SD_CHECK_MSG(m_pHost, false, "Error: clBuildProgram() failed.\n");
        return false;
    }
    cl_kernel kernel =
        CLCreate(error, g_CLDispatchTable.CreateKernel, program.Get(), m_strKernelName.c_str());
    if (!SD_CHECK_MSG(m_pHost, error == CL_SUCCESS && kernel != nullptr, "Error: clCreateKernel() failed.\n"))
    {
        return false;
    }
    m_PatchedKernel = kernel;
    // The kernel keeps its program alive.
    return SD_CHECK_MSG(m_pHost, program.Reset() == CL_SUCCESS, "Error: clReleaseProgram() failed.\n");
}

bool CShaderDebuggerDeviceCL::BuildPatchedProgram(cl_program program)
{
    std::string strLastLog;
    for (const BuildOption& option : s_BuildOptions)
    {
        const std::string strOptions =
            std::string(option.pOptions) + (option.bAppendKernelName ? m_strKernelName : std::string());
        if (CLCall(g_CLDispatchTable.BuildProgram, program, cl_uint(1), &m_Device, strOptions.c_str(),
                   nullptr, nullptr) == CL_SUCCESS)
        {
            return true;
        }
        strLastLog = BuildLogOf(program, m_Device);
    }
    ReportFailedBuild(m_pHost, strLastLog);
    return false;
}

} // namespace NEB_ShaderDebugger
