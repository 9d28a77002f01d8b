// The OpenCL host's life, its session log, the dispatch it runs and the device family it reports.
#include "ShaderDebuggerHostCL.h"

#include "CLCall.h"
#include "CLDispatchTableAPI.h"
#include "CommandCompletion.h"
#include "DeviceNames.h"
#include "IShaderDebugger.h"
#include "ShaderDebuggerDeviceCLDiagnostics.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <new>

using NEB_ShaderDebugger::CLCall;
using NEB_ShaderDebugger::CLCreate;
using QuillonAPI::g_CLDispatchTable;

namespace
{

// Gives a debug session its own OpenCL environment: a reference to the kernel's context, the
// device of the application's queue and a private command queue on both. SetEnqueueData stores the
// dispatch's sizes, and ExecuteShader later runs the patched kernel with them on the private queue
// and waits for its end, so the sizes must be set first. Failed checks go to one process-wide sink
// and do not throw; callers learn of them from return values or null members. The session log is
// opened in the constructor and closed last in the destructor.
std::atomic<CShaderDebuggerHostCL::CheckSink> s_CheckSink{nullptr};

// The constructor's and destructor's names, for the checks that their helpers make on their behalf.
constexpr const char* s_szConstructor = "CShaderDebuggerHostCL";
constexpr const char* s_szDestructor = "~CShaderDebuggerHostCL";

// Each banner opens with its rule and closes with the rule and a blank line.
constexpr const char* s_szStartBanner = "\n*************************************\n";
constexpr const char* s_szStartBannerEnd = "\n*************************************\n\n";
constexpr const char* s_szEndBanner = "\n***********************************\n";
constexpr const char* s_szEndBannerEnd = "\n***********************************\n\n";

// The local time in the C library's fixed English form ("Tue Dec  1 09:05:00 2026\n"). Sessions on two
// threads open their logs at once, so the time is broken down into a buffer of our own, never the C
// library's shared one, and the names do not follow the application's locale.
std::string LocalTimeText()
{
    static constexpr const char* s_Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* s_Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    const bool bKnown = localtime_s(&local, &now) == 0;
#else
    const bool bKnown = localtime_r(&now, &local) != nullptr;
#endif
    // The day and month index the name tables below, so they are checked before use.
    if (!bKnown || local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0 || local.tm_mon > 11)
    {
        // The banner keeps its line structure even when the time is unknown.
        return "\n";
    }
    char text[64];
    // The C library counts months from 0 and years from 1900, so tm_mon 11 prints as Dec and
    // tm_year 126 as 2026. The width of 3 supplies the space before the day.
    std::snprintf(text, sizeof(text), "%s %s%3d %.2d:%.2d:%.2d %d\n", s_Days[local.tm_wday],
                  s_Months[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return text;
}

} // namespace

void CShaderDebuggerHostCL::SetCheckSink(CheckSink sink)
{
    s_CheckSink.store(sink);
}

// Hands the condition back so that a caller can report and branch in one expression; execution
// goes on after a failure. The sink is loaded once, so the pointer that is tested is the pointer
// that is called.
bool CShaderDebuggerHostCL::Check(bool bCondition, const char* szFunction, const char* szText)
{
    if (!bCondition)
    {
        if (CheckSink sink = s_CheckSink.load(); sink != nullptr)
        {
            sink(false, szFunction, szText);
        }
    }
    return bCondition;
}

// The message arrives with its own quotation marks, because the sink prints the text exactly as
// given.
void CShaderDebuggerHostCL::Break(const char* szFunction, const char* szQuotedMessage)
{
    if (CheckSink sink = s_CheckSink.load(); sink != nullptr)
    {
        sink(true, szFunction, szQuotedMessage);
    }
}

CShaderDebuggerHostCL*
CShaderDebuggerHostCL::CreateShaderDebuggerHostCL(NEB_ShaderDebugger::Platform platform, cl_kernel kernel,
                                                  cl_command_queue queue, const std::string& strLogFile)
{
    auto* pDevice = new (std::nothrow) NEB_ShaderDebugger::CShaderDebuggerDeviceCL(kernel, queue);
    if (!Check(pDevice != nullptr, __func__, "pSDDevice != NULL"))
    {
        return nullptr;
    }
    auto* pHost = new (std::nothrow) CShaderDebuggerHostCL(kernel, queue, pDevice, strLogFile);
    if (!Check(pHost != nullptr, __func__, "pHost != NULL"))
    {
        // The host's constructor never ran, so nothing else owns the device object yet.
        delete pDevice;
        return nullptr;
    }
    // The factory registers the engine with the host; a host without one refuses every debugger operation.
    NEB_ShaderDebugger::IShaderDebugger::CreateShaderDebugger(platform, pHost);
    return pHost;
}

// A failed step does not throw. It leaves a host whose m_Context is null, and the destructor copes
// with that.
CShaderDebuggerHostCL::CShaderDebuggerHostCL(cl_kernel kernel, cl_command_queue queue,
                                             NEB_ShaderDebugger::CShaderDebuggerDevice* pDevice,
                                             const std::string& strLogFile)
    : CShaderDebuggerHost(pDevice), m_strLogFile(strLogFile)
{
    Check(kernel != nullptr, s_szConstructor, "kernel != 0");
    m_Kernel = kernel;
    // Opened before any OpenCL call, so the log exists even when the set-up below fails.
    OpenLog();
    if (!ReadContextAndDevice(queue))
    {
        return;
    }
    cl_int error = CL_SUCCESS;
    // Properties of 0 make an in-order queue without the command-intercept flag, separate from the
    // application's queue.
    m_Queue = CLCreate(error, g_CLDispatchTable.CreateCommandQueue, m_Context, m_Device,
                       cl_command_queue_properties(0));
    if (!Check(error == CL_SUCCESS, s_szConstructor, "err == CL_SUCCESS"))
    {
        // Gives back the reference that ReadContextAndDevice retained. Clearing the member keeps
        // the destructor from releasing it a second time.
        CLCall(g_CLDispatchTable.ReleaseContext, m_Context);
        m_Context = nullptr;
        m_Queue = nullptr;
    }
}

bool CShaderDebuggerHostCL::ReadContextAndDevice(cl_command_queue queue)
{
    // The query does not add a reference, so the context is retained explicitly, and only after
    // the query has filled m_Context. If either call fails, no reference is held and the pointer
    // is just cleared.
    const bool bContext =
        Check(CLCall(g_CLDispatchTable.GetKernelInfo, m_Kernel, cl_kernel_info(CL_KERNEL_CONTEXT),
                     sizeof(cl_context), &m_Context, nullptr) == CL_SUCCESS &&
                  CLCall(g_CLDispatchTable.RetainContext, m_Context) == CL_SUCCESS,
              s_szConstructor, "err == CL_SUCCESS");
    if (!bContext)
    {
        m_Context = nullptr;
        return false;
    }
    cl_device_type type = 0;
    // The type query needs the device from the first query, hence the order inside the condition.
    // The device is not retained.
    const bool bDevice =
        Check(CLCall(g_CLDispatchTable.GetCommandQueueInfo, queue, cl_command_queue_info(CL_QUEUE_DEVICE),
                     sizeof(cl_device_id), &m_Device, nullptr) == CL_SUCCESS &&
                  CLCall(g_CLDispatchTable.GetDeviceInfo, m_Device, cl_device_info(CL_DEVICE_TYPE),
                         sizeof(type), &type, nullptr) == CL_SUCCESS,
              s_szConstructor, "err == CL_SUCCESS");
    // The type must equal the GPU value exactly. Another kind of device is turned away without an
    // assertion line, since the check above covers only the queries. The context has been retained
    // by now, so this path has to release it.
    if (!bDevice || type != CL_DEVICE_TYPE_GPU)
    {
        CLCall(g_CLDispatchTable.ReleaseContext, m_Context);
        m_Context = nullptr;
        return false;
    }
    return true;
}

CShaderDebuggerHostCL::~CShaderDebuggerHostCL()
{
    // The kernel and device are borrowed, so they are only forgotten. The queue and context carry
    // references of the host's own and are released, the queue before the context it was made in.
    m_Kernel = nullptr;
    m_Device = nullptr;
    if (m_Queue != nullptr && CLCall(g_CLDispatchTable.ReleaseCommandQueue, m_Queue) != CL_SUCCESS)
    {
        Break(s_szDestructor, "\"Error: clReleaseCommandQueue() failed.\"");
    }
    m_Queue = nullptr;
    if (m_Context != nullptr && CLCall(g_CLDispatchTable.ReleaseContext, m_Context) != CL_SUCCESS)
    {
        Break(s_szDestructor, "\"Error: clReleaseContext() failed.\"");
    }
    m_Context = nullptr;
    CloseLog();
}

void CShaderDebuggerHostCL::OpenLog()
{
    if (m_strLogFile.empty())
    {
        return;
    }
    // Append mode keeps the logs of earlier sessions that used the same path.
    m_LogFile.open(m_strLogFile, std::ios::out | std::ios::app);
    if (m_LogFile.is_open())
    {
        m_LogFile << s_szStartBanner << "Log started: " << LocalTimeText() << "\n" << s_szStartBannerEnd;
        m_LogFile.flush();
    }
}

void CShaderDebuggerHostCL::CloseLog()
{
    // This runs inside the destructor, where an escaping exception would end the process.
    try
    {
        if (m_LogFile.is_open())
        {
            m_LogFile << s_szEndBanner << "Log ended: " << LocalTimeText() << "\n" << s_szEndBannerEnd;
            m_LogFile.close();
        }
    }
    catch (...)
    {
        Break(s_szDestructor, "\"Exception in ~CShaderDebuggerHostCL()\"");
    }
}

// The message type is ignored. The file is flushed after each message, so the text so far is not
// left in the stream's buffer if the process dies during a run.
void CShaderDebuggerHostCL::LogMessage(NEB_ShaderDebugger::LogType, const std::string& strMessage)
{
    NEB_ShaderDebugger::WriteDebuggerOutput(strMessage + "\n");
    if (m_LogFile.is_open())
    {
        m_LogFile << strMessage << "\n";
        m_LogFile.flush();
    }
}

bool CShaderDebuggerHostCL::EnterDebuggingMode(const void* pShaderData, std::size_t nShaderSize,
                                               NEB_ShaderDebugger::ShaderLinkage* pLinkageData,
                                               ShaderUtils::ThreadID* pDimensions,
                                               NEB_ShaderDebugger::Mode mode)
{
    return CShaderDebuggerHost::EnterDebuggingMode(pShaderData, nShaderSize, pLinkageData, pDimensions, mode);
}

bool CShaderDebuggerHostCL::ExitDebuggingMode()
{
    return CShaderDebuggerHost::ExitDebuggingMode();
}

NEB_ShaderDebugger::CShaderDebuggerDeviceCL* CShaderDebuggerHostCL::GetDevice()
{
    // Gives null when there is no device object or it is of another class, which is why callers
    // test the result.
    return dynamic_cast<NEB_ShaderDebugger::CShaderDebuggerDeviceCL*>(m_pDevice);
}

// Without a device object the caller's string keeps its old content.
void CShaderDebuggerHostCL::GetDeviceName(std::string& strDeviceName)
{
    if (NEB_ShaderDebugger::CShaderDebuggerDeviceCL* pDevice = GetDevice(); pDevice != nullptr)
    {
        strDeviceName = pDevice->GetDeviceName();
    }
}

const std::vector<char>& CShaderDebuggerHostCL::GetShaderData()
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::vector<char> s_NoBinary;
    NEB_ShaderDebugger::CShaderDebuggerDeviceCL* pDevice = GetDevice();
    return pDevice != nullptr ? pDevice->GetShaderData() : s_NoBinary;
}

bool CShaderDebuggerHostCL::SetEnqueueData(std::uint32_t nNumDim, const std::size_t* pGlobalOffset,
                                           const std::size_t* pGlobalSize, const std::size_t* pLocalSize)
{
    // Cleared before the checks, so a refused call leaves zero dimensions and sizes and not those
    // of an earlier dispatch.
    m_nNumDim = 0;
    for (std::size_t i = 0; i < 3; ++i)
    {
        m_nGlobalOffset[i] = m_nGlobalSize[i] = m_nLocalSize[i] = 0;
    }
    if (!Check(nNumDim != 0, __func__, "nNumDim != 0") || !Check(nNumDim <= 3, __func__, "nNumDim <= 3") ||
        !Check(pGlobalSize != nullptr, __func__, "nGlobalSize != NULL"))
    {
        return false;
    }
    m_nNumDim = nNumDim;
    // Entries beyond nNumDim stay 0. A missing offset is stored as 0, which means the same to
    // OpenCL; a missing local size is also stored as 0, which ExecuteShader takes as no size
    // given.
    for (std::uint32_t i = 0; i < nNumDim; ++i)
    {
        m_nGlobalSize[i] = pGlobalSize[i];
        m_nGlobalOffset[i] = pGlobalOffset != nullptr ? pGlobalOffset[i] : 0;
        m_nLocalSize[i] = pLocalSize != nullptr ? pLocalSize[i] : 0;
    }
    return true;
}

// The pointers lead into the host's own arrays: they are valid while the host lives, and the next
// SetEnqueueData changes what they show. The result is true even when no dispatch has been stored;
// the dimension count is then 0.
bool CShaderDebuggerHostCL::GetEnqueueData(std::uint32_t* pNumDim, const std::size_t** ppGlobalOffset,
                                           const std::size_t** ppGlobalSize, const std::size_t** ppLocalSize)
{
    if (pNumDim != nullptr)
    {
        *pNumDim = m_nNumDim;
    }
    if (ppGlobalOffset != nullptr)
    {
        *ppGlobalOffset = m_nGlobalOffset;
    }
    if (ppGlobalSize != nullptr)
    {
        *ppGlobalSize = m_nGlobalSize;
    }
    if (ppLocalSize != nullptr)
    {
        *ppLocalSize = m_nLocalSize;
    }
    return true;
}

bool CShaderDebuggerHostCL::ExecuteShader()
{
    NEB_ShaderDebugger::CShaderDebuggerDeviceCL* pDevice = GetDevice();
    const cl_kernel kernel = pDevice != nullptr ? pDevice->GetPatchedKernel() : nullptr;
    if (!Check(kernel != nullptr, __func__, "kernel != NULL"))
    {
        return false;
    }
    // The limit is asked of the patched kernel, as it belongs to a kernel and device together and
    // may differ from that of the application's kernel.
    std::size_t nKernelLimit = 0;
    if (CLCall(g_CLDispatchTable.GetKernelWorkGroupInfo, kernel, m_Device,
               cl_kernel_work_group_info(CL_KERNEL_WORK_GROUP_SIZE), sizeof(nKernelLimit), &nKernelLimit,
               nullptr) != CL_SUCCESS)
    {
        Break(__func__, "\"Error: clGetKernelWorkGroupInfo() failed.\"");
        return false;
    }
    // Multiplies only the dimensions in use, since the unused ones hold 0. A local size of 16 by
    // 16 asks for 256 work items and is refused when the limit is 128. A 0 in a used dimension
    // makes the product 0, which passes the test and selects the runtime's choice.
    std::size_t nRequested = m_nLocalSize[0];
    for (std::uint32_t i = 1; i < m_nNumDim; ++i)
    {
        nRequested *= m_nLocalSize[i];
    }
    if (nRequested > nKernelLimit)
    {
        Break(__func__, "\"Error: Local group size is too large.\"");
        return false;
    }
    // Without a local size the runtime chooses one.
    const std::size_t* pLocal = nRequested != 0 ? m_nLocalSize : nullptr;
    // The run's own status, not the queue's, tells whether the device ran it to its end: a run that the
    // device aborted holds no values of this stop.
    CommandEvent run;
    if (CLCall(g_CLDispatchTable.EnqueueNDRangeKernel, m_Queue, kernel, m_nNumDim, m_nGlobalOffset,
               m_nGlobalSize, pLocal, cl_uint(0), nullptr, run.Out()) != CL_SUCCESS)
    {
        return false;
    }
    // Kept in a variable and tested last below, so that a failure here cannot short-circuit the
    // wait.
    const bool bFinished = CLCall(g_CLDispatchTable.Finish, m_Queue) == CL_SUCCESS;
    // Waited for even after a failed clFinish: the next run must not meet this one still writing the copies.
    return WaitForCommandEnd(m_Queue, run.Get()).Completed() && bFinished;
}

bool CShaderDebuggerHostCL::IsVarnholm()
{
    Check(m_Device != nullptr, __func__, "m_Device != 0");
    std::size_t nSize = 0;
    // The first query gets only the length, which counts the terminating null; the second fills a
    // buffer of that size.
    cl_int ret = CLCall(g_CLDispatchTable.GetDeviceInfo, m_Device, cl_device_info(CL_DEVICE_NAME),
                        std::size_t(0), nullptr, &nSize);
    std::string strName(nSize, '\0');
    if (ret == CL_SUCCESS && nSize != 0)
    {
        ret = CLCall(g_CLDispatchTable.GetDeviceInfo, m_Device, cl_device_info(CL_DEVICE_NAME), nSize,
                     strName.data(), nullptr);
    }
    if (!Check(ret == CL_SUCCESS, __func__, "ret == CL_SUCCESS"))
    {
        // When the name cannot be read, the device is taken to be of the newer family.
        return true;
    }
    // Cuts the string at its first null, because the terminator counted in the length would
    // otherwise be part of the name that is compared.
    strName.resize(strName.find('\0') == std::string::npos ? strName.size() : strName.find('\0'));
    // The newer family is whatever is not recognised as older, so an unknown name counts as newer.
    return !NEB_ShaderDebugger::DeviceNames::IsOlderFamilyDeviceName(strName);
}
