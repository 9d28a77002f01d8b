// The debug enqueues: the checks that a dispatch can be debugged, the session's set-up, and the two paths by
// which it runs.
#include "Enqueue.h"

#include "APIUsageLog.h"
#include "CElf/CElf.h"
#include "CLCall.h"
#include "CLDispatchTableAPI.h"
#include "DebugLoop.h"
#include "DeviceNames.h"
#include "Interception.h"
#include "MetadataExtension.h"
#include "NEBQuillonAPI.h"

#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

using NEB_ShaderDebugger::CLCall;
using NEB_ShaderDebugger::CLCreate;
using QuillonAPI::g_CLDispatchTable;

namespace
{

constexpr const char* s_szSessionLogFile = "NEBQuillon.log";
// It takes no arguments, so the kernel can be enqueued straight after CreateKernel, with no
// argument to set first.
constexpr const char* s_szDummyKernelSource = "__kernel void dummy( void ) { }\n";
constexpr const char* s_szDummyKernelName = "dummy";
// FitsResultBuffers divides the 32-bit limit by this, which caps a dispatch at 4294967295 / 16 =
// 268435455 work-items.
constexpr std::uint64_t s_nResultBytesPerWorkItem = 16;
// The maker's platform vendor string, as its OpenCL platform reports it in CL_PLATFORM_VENDOR.
const std::string s_NEB_PLATFORM_NAME(NEB_ShaderDebugger::DeviceNames::s_PlatformVendor);

// Without logging the message is dropped, so callers must still return a code that tells the
// failure.
void LogMessage(const char* szMessage)
{
    if (GetLogger()->IsLogging())
    {
        *GetLogger() << szMessage;
    }
}

// The property word is 64 bits on every ABI.
cl_int QueueProperties(cl_command_queue queue, cl_command_queue_properties& properties)
{
    return CLCall(g_CLDispatchTable.GetCommandQueueInfo, queue, cl_command_queue_info(CL_QUEUE_PROPERTIES),
                  sizeof(cl_command_queue_properties), &properties, nullptr);
}

cl_int QueueDevice(cl_command_queue queue, cl_device_id& device)
{
    return CLCall(g_CLDispatchTable.GetCommandQueueInfo, queue, cl_command_queue_info(CL_QUEUE_DEVICE),
                  sizeof(cl_device_id), &device, nullptr);
}

// The runtime's objects of one call, released on every path.
struct ProgramHolder
{
    // Null means nothing to release. EnqueueDummyKernel sets it back to null after releasing the
    // program by hand, so that the destructor does not release it twice.
    cl_program program = nullptr;
    ~ProgramHolder()
    {
        if (program != nullptr)
        {
            CLCall(g_CLDispatchTable.ReleaseProgram, program);
        }
    }
};
struct KernelHolder
{
    cl_kernel kernel = nullptr;
    ~KernelHolder()
    {
        if (kernel != nullptr)
        {
            CLCall(g_CLDispatchTable.ReleaseKernel, kernel);
        }
    }
};

// The checks before any session exists; CL_SUCCESS with the device when the dispatch can be debugged.
cl_int CheckDispatch(cl_command_queue queue, cl_kernel kernel, cl_device_id& device)
{
    // This comes first because it also catches a null queue: GetPlatform answers
    // CL_INVALID_COMMAND_QUEUE before any call is made with it. Its code is passed on unchanged,
    // so the caller can tell a foreign platform from a failed query.
    const cl_int platformError = CheckNEBPlatform(queue);
    if (platformError != CL_SUCCESS)
    {
        LogMessage("Error: Failed to check CL platform info.\n");
        return platformError;
    }
    cl_command_queue_properties properties = 0;
    if (QueueProperties(queue, properties) != CL_SUCCESS)
    {
        LogMessage("Error: Failed to check CL queue info.\n");
        return NEBCLDEBUG_ENQUEUE_FAILED;
    }
    // The flag is demanded before the path is chosen, so a queue without it is refused even where
    // the dispatch would have gone down the fallback path.
    if ((properties & g_CommandInterceptQueueFlag) == 0)
    {
        LogMessage("Error: Command queue not created with intercept flag.\n");
        return NEBCLDEBUG_ENQUEUE_NO_INTERCEPT_QUEUE;
    }
    if (QueueDevice(queue, device) != CL_SUCCESS)
    {
        LogMessage("Error: Failed to check CL queue info.\n");
        return NEBCLDEBUG_ENQUEUE_FAILED;
    }
    cl_device_type type = 0;
    if (CLCall(g_CLDispatchTable.GetDeviceInfo, device, cl_device_info(CL_DEVICE_TYPE), sizeof(type), &type,
               nullptr) != CL_SUCCESS)
    {
        LogMessage("Error: Failed to check CL device info.\n");
        return NEBCLDEBUG_ENQUEUE_FAILED;
    }
    if (type != CL_DEVICE_TYPE_GPU)
    {
        return NEBCLDEBUG_ENQUEUE_NOT_GPU;
    }
    // This needs the device found above, since a program can hold a different binary for each of
    // its devices.
    if (!IsKernelDebuggable(kernel, device))
    {
        // No session exists yet, so the usage log is the only place that can say why.
        LogMessage("Error: The kernel's program binary for this device holds no IL text (no \".debugil\" "
                   "section); it cannot be debugged.\n");
        return NEBCLDEBUG_ENQUEUE_NOT_DEBUGGABLE;
    }
    return CL_SUCCESS;
}

// Every work-item's register and mask land in 32-bit sized result buffers; a larger dispatch cannot be shown.
bool FitsResultBuffers(cl_uint work_dim, const size_t* global_work_size)
{
    // The product is kept in 64 bits, but the loop also holds it within 32 bits by dividing before
    // it multiplies. For 65536 x 65536 the second pass compares 65536 with 4294967295 / 65536 =
    // 65535 and refuses the dispatch.
    std::uint64_t nWorkItems = 1;
    for (cl_uint i = 0; i < work_dim && i < 3; ++i)
    {
        // A size of zero must be refused before the division below uses it as the divisor. The
        // signed 32-bit ceiling is what lets DispatchDimensions narrow each size without loss.
        const std::uint64_t nSize = global_work_size[i];
        if (nSize == 0 || nSize > std::uint64_t(std::numeric_limits<std::int32_t>::max()) ||
            nWorkItems > std::numeric_limits<std::uint32_t>::max() / nSize)
        {
            return false;
        }
        nWorkItems *= nSize;
    }
    // 16384 x 16383 work-items fit, being 268419072; 16384 x 16384 makes 268435456, one more than
    // the 268435455 allowed, and is refused.
    return nWorkItems <= std::numeric_limits<std::uint32_t>::max() / s_nResultBytesPerWorkItem;
}

// Dimensions that the dispatch does not have keep the size 1, so a two-dimensional {64, 32}
// becomes TID_2D with 64, 32 and 1. Call it only after FitsResultBuffers has accepted the same
// sizes, and with at least one dimension, as the first size is read unconditionally.
ShaderUtils::ThreadID DispatchDimensions(cl_uint work_dim, const size_t* global_work_size)
{
    ShaderUtils::ThreadID dims(ShaderUtils::TID_1D, static_cast<std::int32_t>(global_work_size[0]), 1, 1, 1);
    if (work_dim > 1)
    {
        dims.type = ShaderUtils::TID_2D;
        dims.y = static_cast<std::int32_t>(global_work_size[1]);
    }
    if (work_dim > 2)
    {
        dims.type = ShaderUtils::TID_3D;
        dims.z = static_cast<std::int32_t>(global_work_size[2]);
    }
    return dims;
}

// The session with its host, filled from the dispatch; null (with its code) when it cannot be set up.
std::unique_ptr<CKernelDebugState> CreateSession(cl_command_queue queue, cl_kernel kernel, cl_uint work_dim,
                                                 const size_t* global_work_offset,
                                                 const size_t* global_work_size,
                                                 const size_t* local_work_size, nebclDebugCallback callback,
                                                 void* user_data, cl_int& error)
{
    // The session stays in a unique_ptr throughout the set-up, so each early return below destroys
    // it. It is not registered yet, and no other thread can reach it through the registry.
    auto pState = std::make_unique<CKernelDebugState>();
    pState->m_callback = callback;
    pState->m_pUserData = user_data;
    const int nLevel = GetEnvLogLevel();
    pState->m_pShaderDebuggerHost = CShaderDebuggerHostCL::CreateShaderDebuggerHostCL(
        NEB_ShaderDebugger::PLT_OpenCL, kernel, queue, s_szSessionLogFile);
    // Set ahead of the checks so that each null return below carries a failure code; it turns to
    // CL_SUCCESS only once the session is complete.
    error = NEBCLDEBUG_ENQUEUE_FAILED;
    if (pState->m_pShaderDebuggerHost == nullptr)
    {
        LogMessage("Error: Failed to create debugger host.\n");
        return nullptr;
    }
    CShaderDebuggerHostCL& host = *pState->m_pShaderDebuggerHost;
    // A host without its private queue (its context, device or queue could not be had) cannot run a single
    // stop; said now, since on the intercept path nothing would tell the front end later.
    if (host.GetCommandQueue() == nullptr)
    {
        LogMessage("Error: Failed to create debugger host.\n");
        return nullptr;
    }
    pState->m_bVarnholm = host.IsVarnholm();
    host.SetLoggingLevel(static_cast<NEB_ShaderDebugger::LogType>(nLevel));
    // The host refuses a dimension count of 0 or above 3 with its own check line; a dispatch too large for
    // the result buffers is refused the same way.
    if (!host.SetEnqueueData(work_dim, global_work_offset, global_work_size, local_work_size) ||
        !FitsResultBuffers(work_dim, global_work_size))
    {
        LogMessage("Error: Failed to set enqueue data.\n");
        return nullptr;
    }
    // The sizes are read here only after both checks above have passed, which rules out a zero
    // dimension count and sizes too large for 32 bits.
    pState->m_dispatchDimensions = DispatchDimensions(work_dim, global_work_size);
    error = CL_SUCCESS;
    return pState;
}

// Enqueues the application's own kernel and ties the session to its event. This returns as soon as
// the session is registered: the debugging itself happens later, when the runtime calls
// CommandInterceptCallback for that event and InterceptDispatch finds the session there. A code
// other than CL_SUCCESS means that no session was registered, and the unique_ptr then destroys it.
cl_int RunInterceptPath(std::unique_ptr<CKernelDebugState> pState, cl_command_queue queue, cl_kernel kernel,
                        cl_uint work_dim, const size_t* global_work_offset, const size_t* global_work_size,
                        const size_t* local_work_size, cl_uint num_events_in_wait_list,
                        const cl_event* event_wait_list, cl_event* event)
{
    // Done before anything is enqueued, so that a failure here leaves no dispatch behind in the
    // application's queue.
    if (!InitializeMetadataExtension(queue))
    {
        LogMessage("Error: Failed to initialize metadata extension.\n");
        return NEBCLDEBUG_ENQUEUE_FAILED;
    }
    // Held until the session is registered: the runtime may call back on its thread at once.
    boost::mutex::scoped_lock lock(g_mutexKernelDebugStates);
    // An event is requested even when the caller wants none, because the session travels to the
    // callback on it.
    cl_event dispatched = nullptr;
    const cl_int enqueueError =
        CLCall(g_CLDispatchTable.EnqueueNDRangeKernel, queue, kernel, work_dim, global_work_offset,
               global_work_size, local_work_size, num_events_in_wait_list, event_wait_list, &dispatched);
    if (enqueueError != CL_SUCCESS)
    {
        LogMessage("Error: Failed to enqueue kernel.\n");
        return enqueueError;
    }
    // The kernel is already in the queue at this point. If the session cannot be attached it is
    // never registered, so the callback finds no session for the event, answers 0 and leaves the
    // dispatch to the runtime as an ordinary one.
    const cl_int keyError = SetSessionOnEvent(dispatched, pState.get());
    if (keyError != CL_SUCCESS)
    {
        LogMessage("Error: Failed to set object key value.\n");
        CLCall(g_CLDispatchTable.ReleaseEvent, dispatched);
        return keyError;
    }
    // From here the registry owns the session; the command-intercept callback deletes it.
    pState->m_dispatchEvent = dispatched;
    // release() gives up ownership here: after this line the session may be deleted on the
    // runtime's thread as soon as the mutex is free, so pState must not be used again. The event
    // has to be stored before the insert, because SessionOfDispatch falls back on comparing it.
    g_KernelDebugStates.insert(pState.release());
    if (event != nullptr)
    {
        *event = dispatched;
    }
    else
    {
        // Nobody receives the event, so the reference that the enqueue returned is dropped here.
        // The session's m_dispatchEvent keeps the bare handle, which SessionOfDispatch merely
        // compares and does not pass to OpenCL.
        CLCall(g_CLDispatchTable.ReleaseEvent, dispatched);
    }
    return CL_SUCCESS;
}

// The fallback path waits on the calling thread. A user event that the application would set only
// after this call returns could never be set, and the wait would not end; such a list is therefore
// refused before anything is enqueued.
cl_int CheckWaitListForUserEvents(cl_uint num_events_in_wait_list, const cl_event* event_wait_list)
{
    // With a count of zero the list pointer is not looked at here. Both are handed on to the
    // dummy's enqueue, where the runtime applies its own rules to them.
    if (num_events_in_wait_list == 0)
    {
        return CL_SUCCESS;
    }
    if (event_wait_list == nullptr)
    {
        return CL_INVALID_EVENT_WAIT_LIST;
    }
    for (cl_uint i = 0; i < num_events_in_wait_list; ++i)
    {
        cl_command_type type = 0;
        const cl_int error = CLCall(g_CLDispatchTable.GetEventInfo, event_wait_list[i],
                                    cl_event_info(CL_EVENT_COMMAND_TYPE), sizeof(type), &type, nullptr);
        if (error != CL_SUCCESS)
        {
            LogMessage("Error: Failed to get event info.\n");
            return error;
        }
        if (type == CL_COMMAND_USER)
        {
            LogMessage("Error: User events are not supported.\n");
            return NEBCLDEBUG_ENQUEUE_FAILED;
        }
    }
    return CL_SUCCESS;
}

// Debugs the dispatch synchronously, on the calling thread, for a runtime that will not call back.
// A dummy kernel takes the dispatch's place in the application's queue, with the same sizes and
// wait list; once it has ended, DoDebugging runs the session, which executes the real kernel on
// the host's own queue. The front end's callback is thus called before the enqueue returns.
cl_int RunFallbackPath(std::unique_ptr<CKernelDebugState> pState, cl_command_queue queue, cl_kernel kernel,
                       cl_uint work_dim, const size_t* global_work_offset, const size_t* global_work_size,
                       const size_t* local_work_size, cl_uint num_events_in_wait_list,
                       const cl_event* event_wait_list, cl_event* event)
{
    // Logged for each dispatch that takes this path, whether or not its wait list holds a user
    // event.
    LogMessage("Warning: Fallback path unable to support user events.\n");
    const cl_int waitListError = CheckWaitListForUserEvents(num_events_in_wait_list, event_wait_list);
    if (waitListError != CL_SUCCESS)
    {
        return waitListError;
    }
    // The dummy's event carries the application's dependencies: it cannot complete before the
    // events in the wait list have.
    cl_event dummy = nullptr;
    const cl_int dummyError =
        EnqueueDummyKernel(queue, kernel, work_dim, global_work_offset, global_work_size, local_work_size,
                           num_events_in_wait_list, event_wait_list, &dummy);
    if (dummyError != CL_SUCCESS)
    {
        LogMessage("Error: Failed to enqueu dummy kernel.\n");
        return dummyError;
    }
    // The session must not start earlier, since the commands in the wait list may still be writing
    // the buffers that the kernel is to read.
    const cl_int waitError = CLCall(g_CLDispatchTable.WaitForEvents, cl_uint(1), &dummy);
    if (waitError != CL_SUCCESS)
    {
        LogMessage("Error: Failed to wait for events.\n");
        CLCall(g_CLDispatchTable.ReleaseEvent, dummy);
        return waitError;
    }
    // The application gets the dummy's event, which has already completed, as its event for the
    // dispatch. It is handed out before the session runs, so the caller holds a reference to
    // release even when the debugging then fails.
    if (event != nullptr)
    {
        *event = dummy;
    }
    else
    {
        CLCall(g_CLDispatchTable.ReleaseEvent, dummy);
    }
    // Unlike on the intercept path, pState keeps the ownership: the registry gets a bare pointer,
    // which has to be taken out again before the session is destroyed.
    CKernelDebugState* pSession = pState.get();
    {
        // DoDebugging refuses a session that is not registered. The lock ends with this block
        // because DoDebugging takes the same mutex itself, and a boost::mutex cannot be locked
        // twice by one thread.
        boost::mutex::scoped_lock lock(g_mutexKernelDebugStates);
        g_KernelDebugStates.insert(pSession);
    }
    bool bOutOfMemory = false;
    // No exception may leave before the erase below: unwinding would destroy the session through
    // pState while the registry still pointed to it. Running out of memory is remembered apart, as
    // it has a return code of its own.
    try
    {
        DoDebugging(pSession);
    }
    catch (const std::bad_alloc&)
    {
        bOutOfMemory = true;
    }
    catch (...)
    {
        pSession->m_outcome = SessionOutcome::Failed;
    }
    {
        boost::mutex::scoped_lock lock(g_mutexKernelDebugStates);
        g_KernelDebugStates.erase(pSession);
    }
    // Copied out because the reset on the next line destroys the session that holds it.
    const SessionOutcome outcome = pSession->m_outcome;
    pState.reset();
    if (bOutOfMemory)
    {
        return CL_OUT_OF_HOST_MEMORY;
    }
    // NotRun counts as a failure here. On the intercept path InterceptDispatch can answer 0 and
    // let the runtime run the kernel, but on this path only the dummy was enqueued, so nothing
    // else would execute the application's dispatch.
    if (outcome != SessionOutcome::Completed)
    {
        LogMessage("Error: Debugging failed.\n");
        return NEBCLDEBUG_ENQUEUE_FAILED;
    }
    return CL_SUCCESS;
}

// The order matters: the queue and kernel are checked first, then the session is built, and only
// then does one of the two paths enqueue anything on the application's queue. A dispatch refused
// on the way therefore leaves that queue as it was.
cl_int EnqueueForDebugging(cl_command_queue queue, cl_kernel kernel, cl_uint work_dim,
                           const size_t* global_work_offset, const size_t* global_work_size,
                           const size_t* local_work_size, cl_uint num_events_in_wait_list,
                           const cl_event* event_wait_list, cl_event* event, nebclDebugCallback callback,
                           void* user_data)
{
    // This must precede the checks, which all call through the table's entry points.
    if (g_CLDispatchTable.OpenCLLoaded() == OpenCLModule::OpenCL_None)
    {
        return NEBCLDEBUG_ENQUEUE_FAILED;
    }
    cl_device_id device = nullptr;
    const cl_int checkError = CheckDispatch(queue, kernel, device);
    if (checkError != CL_SUCCESS)
    {
        return checkError;
    }
    cl_int setUpError = CL_SUCCESS;
    std::unique_ptr<CKernelDebugState> pState =
        CreateSession(queue, kernel, work_dim, global_work_offset, global_work_size, local_work_size,
                      callback, user_data, setUpError);
    if (pState == nullptr)
    {
        return setUpError;
    }
    // The intercept path needs a context that hands its dispatches to the library: a queue made through the
    // intercept on a context made without it has the flag, but the runtime would never call back.
    const bool bIntercept = IsEXTObjectMetadataSupported(device) && IsNEBEventCallbackSupported(device) &&
                            ContextInterceptsCommands(queue);
    // The two paths share one signature, so that the choice is a function pointer. The session
    // moves into the chosen path, which alone decides how long it lives; pState is empty here
    // afterwards.
    auto run = bIntercept ? &RunInterceptPath : &RunFallbackPath;
    return run(std::move(pState), queue, kernel, work_dim, global_work_offset, global_work_size,
               local_work_size, num_events_in_wait_list, event_wait_list, event);
}

} // namespace

// Goes from the queue to its device and from the device to its platform, and returns the first
// failing query's own code. `pPlatform` is written only on success and may be null, which leaves
// just the test that the platform can be found.
cl_int GetPlatform(cl_command_queue queue, cl_platform_id* pPlatform)
{
    if (queue == nullptr)
    {
        return CL_INVALID_COMMAND_QUEUE;
    }
    cl_device_id device = nullptr;
    const cl_int deviceError = QueueDevice(queue, device);
    if (deviceError != CL_SUCCESS)
    {
        return deviceError;
    }
    cl_platform_id platform = nullptr;
    const cl_int platformError =
        CLCall(g_CLDispatchTable.GetDeviceInfo, device, cl_device_info(CL_DEVICE_PLATFORM),
               sizeof(cl_platform_id), &platform, nullptr);
    if (platformError != CL_SUCCESS)
    {
        return platformError;
    }
    if (pPlatform != nullptr)
    {
        *pPlatform = platform;
    }
    return CL_SUCCESS;
}

// Asks for the vendor string in the usual two steps, its size and then its characters. A failed
// query returns OpenCL's own code, while NEBCLDEBUG_ENQUEUE_NOT_NEB_PLATFORM means that the string
// was read and differs.
cl_int CheckNEBPlatform(cl_command_queue queue)
{
    cl_platform_id platform = nullptr;
    const cl_int platformError = GetPlatform(queue, &platform);
    if (platformError != CL_SUCCESS)
    {
        return platformError;
    }
    std::size_t nSize = 0;
    cl_int error = CLCall(g_CLDispatchTable.GetPlatformInfo, platform, cl_platform_info(CL_PLATFORM_VENDOR),
                          std::size_t(0), nullptr, &nSize);
    if (error != CL_SUCCESS)
    {
        return error;
    }
    try
    {
        // The extra zero byte keeps the text terminated whatever the runtime writes: a reported
        // size of 6 gives a buffer of 7, and a size of 0 still gives an empty string.
        std::vector<char> vendor(nSize + 1, '\0');
        error = CLCall(g_CLDispatchTable.GetPlatformInfo, platform, cl_platform_info(CL_PLATFORM_VENDOR),
                       nSize, vendor.data(), nullptr);
        if (error != CL_SUCCESS)
        {
            return error;
        }
        // data() is compared as a C string, so the terminator and the spare byte do not count. The
        // match is exact, letter case included.
        return vendor.data() == s_NEB_PLATFORM_NAME ? CL_SUCCESS : NEBCLDEBUG_ENQUEUE_NOT_NEB_PLATFORM;
    }
    catch (const std::bad_alloc&)
    {
        return CL_OUT_OF_HOST_MEMORY;
    }
}

// Looks up the kernel's program, finds the position of `device` among the program's devices, and
// examines the binary at that position. A query that fails, a program without devices, or a device
// that is not among them gives false, so the caller cannot tell these from a binary without IL
// text.
bool IsKernelDebuggable(cl_kernel kernel, cl_device_id device)
{
    cl_program program = nullptr;
    if (CLCall(g_CLDispatchTable.GetKernelInfo, kernel, cl_kernel_info(CL_KERNEL_PROGRAM), sizeof(cl_program),
               &program, nullptr) != CL_SUCCESS ||
        program == nullptr)
    {
        return false;
    }
    cl_uint nDevices = 0;
    if (CLCall(g_CLDispatchTable.GetProgramInfo, program, cl_program_info(CL_PROGRAM_NUM_DEVICES),
               sizeof(nDevices), &nDevices, nullptr) != CL_SUCCESS ||
        nDevices == 0)
    {
        return false;
    }
    // OpenCL reports devices, sizes and binaries in the same order, so that one index serves all
    // three arrays.
    std::vector<cl_device_id> devices(nDevices);
    std::vector<std::size_t> sizes(nDevices);
    if (CLCall(g_CLDispatchTable.GetProgramInfo, program, cl_program_info(CL_PROGRAM_DEVICES),
               devices.size() * sizeof(cl_device_id), devices.data(), nullptr) != CL_SUCCESS ||
        CLCall(g_CLDispatchTable.GetProgramInfo, program, cl_program_info(CL_PROGRAM_BINARY_SIZES),
               sizes.size() * sizeof(std::size_t), sizes.data(), nullptr) != CL_SUCCESS)
    {
        return false;
    }
    // nDevices stands for "not found", being one past the last valid index. With two devices and a
    // match on the second, it stays 2 after the first pass and becomes 1 after the next; the loop
    // stops at the first match.
    std::size_t nMine = nDevices;
    for (std::size_t i = 0; i < devices.size() && nMine == nDevices; ++i)
    {
        nMine = devices[i] == device ? i : nMine;
    }
    if (nMine == nDevices)
    {
        return false;
    }
    // CL_PROGRAM_BINARIES takes an array with a pointer for each of the program's devices, so room
    // is made for every binary although only one is examined. Each buffer must have its full
    // reported size before the call, because OpenCL writes through the pointers without being told
    // their lengths.
    std::vector<std::vector<unsigned char>> binaries(nDevices);
    std::vector<unsigned char*> pointers(nDevices, nullptr);
    for (std::size_t i = 0; i < nDevices; ++i)
    {
        binaries[i].resize(sizes[i]);
        // A null pointer tells OpenCL to skip that device's binary, which suits a device for which
        // the program has none.
        pointers[i] = sizes[i] != 0 ? binaries[i].data() : nullptr;
    }
    if (CLCall(g_CLDispatchTable.GetProgramInfo, program, cl_program_info(CL_PROGRAM_BINARIES),
               pointers.size() * sizeof(unsigned char*), pointers.data(), nullptr) != CL_SUCCESS)
    {
        return false;
    }
    const CElf elf(std::vector<char>(binaries[nMine].begin(), binaries[nMine].end()));
    // Only the presence of the section counts here; its contents are not read. good() comes first
    // so that no section is sought in a binary that did not parse.
    return elf.good() && elf.GetSection(".debugil") != nullptr;
}

// Builds an empty kernel in the application kernel's context and enqueues it with the dispatch's
// sizes and wait list. Sizes or a wait list that the runtime refuses for it are thus reported
// before a session starts. The program is compiled anew on each call, and the holders release both
// objects on the early returns.
cl_int EnqueueDummyKernel(cl_command_queue queue, cl_kernel kernel, cl_uint work_dim,
                          const size_t* global_work_offset, const size_t* global_work_size,
                          const size_t* local_work_size, cl_uint num_events_in_wait_list,
                          const cl_event* event_wait_list, cl_event* event)
{
    cl_context context = nullptr;
    cl_int error = CLCall(g_CLDispatchTable.GetKernelInfo, kernel, cl_kernel_info(CL_KERNEL_CONTEXT),
                          sizeof(cl_context), &context, nullptr);
    if (error != CL_SUCCESS || context == nullptr)
    {
        // The query can succeed and still leave no context; that case needs an error code of its
        // own, or the caller would take CL_SUCCESS for an enqueued dummy and wait on a null event.
        return error != CL_SUCCESS ? error : CL_INVALID_CONTEXT;
    }
    ProgramHolder program;
    const char* pSource = s_szDummyKernelSource;
    // The null lengths array tells OpenCL that the source ends at its terminating zero.
    program.program = CLCreate(error, g_CLDispatchTable.CreateProgramWithSource, context, cl_uint(1),
                               &pSource, static_cast<const size_t*>(nullptr));
    if (program.program == nullptr)
    {
        return error;
    }
    // No device list is given, so OpenCL builds for every device of the program, and the queue's
    // device is among them.
    error = CLCall(g_CLDispatchTable.BuildProgram, program.program, cl_uint(0), nullptr, nullptr, nullptr,
                   nullptr);
    if (error != CL_SUCCESS)
    {
        return error;
    }
    KernelHolder dummy;
    dummy.kernel = CLCreate(error, g_CLDispatchTable.CreateKernel, program.program, s_szDummyKernelName);
    if (dummy.kernel == nullptr)
    {
        return error;
    }
    error = CLCall(g_CLDispatchTable.EnqueueNDRangeKernel, queue, dummy.kernel, work_dim, global_work_offset,
                   global_work_size, local_work_size, num_events_in_wait_list, event_wait_list, event);
    if (error != CL_SUCCESS)
    {
        return error;
    }
    // Released by hand rather than by the holders, whose destructors cannot return a code. This
    // does not disturb the dummy still in the queue, since OpenCL keeps a kernel until the
    // commands that use it have finished. Each handle is set to null at once so that its holder
    // skips it, and a kernel error takes precedence over a program error.
    const cl_int kernelRelease = CLCall(g_CLDispatchTable.ReleaseKernel, dummy.kernel);
    dummy.kernel = nullptr;
    const cl_int programRelease = CLCall(g_CLDispatchTable.ReleaseProgram, program.program);
    program.program = nullptr;
    return kernelRelease != CL_SUCCESS ? kernelRelease : programRelease;
}

// The C entry point for both paths. No exception may cross into the application, so whatever is
// thrown below is turned into CL_OUT_OF_HOST_MEMORY.
extern "C" NEBCLDEBUG_API cl_int nebclDebugEnqueueNDRangeKernel(
    cl_command_queue command_queue, cl_kernel kernel, cl_uint work_dim, const size_t* global_work_offset,
    const size_t* global_work_size, const size_t* local_work_size, cl_uint num_events_in_wait_list,
    const cl_event* event_wait_list, cl_event* event, nebclDebugCallback callback, void* user_data)
{
    constexpr const char* szName = "nebclDebugEnqueueNDRangeKernel";
    try
    {
        LogCall(szName, command_queue, kernel, work_dim, global_work_offset, global_work_size,
                local_work_size, num_events_in_wait_list, event_wait_list, event, callback, user_data);
        // Both pointers are used later without a further test: Report calls the callback, and
        // FitsResultBuffers reads the sizes. Offset, local size and event may be null.
        if (callback == nullptr || global_work_size == nullptr)
        {
            return CL_INVALID_VALUE;
        }
        return LogReturn(szName,
                         EnqueueForDebugging(command_queue, kernel, work_dim, global_work_offset,
                                             global_work_size, local_work_size, num_events_in_wait_list,
                                             event_wait_list, event, callback, user_data));
    }
    catch (...)
    {
        return LogReturnNoThrow(szName, cl_int(CL_OUT_OF_HOST_MEMORY));
    }
}

// A task is a one-dimensional dispatch of a single work-item, so global and local size are both
// {1}. It goes through the exported function, which applies the same checks and writes its own
// call to the usage log as well.
extern "C" NEBCLDEBUG_API cl_int nebclDebugEnqueueTask(cl_command_queue command_queue, cl_kernel kernel,
                                                       cl_uint num_events_in_wait_list,
                                                       const cl_event* event_wait_list, cl_event* event,
                                                       nebclDebugCallback callback, void* user_data)
{
    constexpr const char* szName = "nebclDebugEnqueueTask";
    try
    {
        LogCall(szName, command_queue, kernel, num_events_in_wait_list, event_wait_list, event, callback,
                user_data);
        const size_t one[1] = {1};
        return LogReturn(szName, nebclDebugEnqueueNDRangeKernel(command_queue, kernel, 1, nullptr, one, one,
                                                                num_events_in_wait_list, event_wait_list,
                                                                event, callback, user_data));
    }
    catch (...)
    {
        return LogReturnNoThrow(szName, cl_int(CL_OUT_OF_HOST_MEMORY));
    }
}

extern "C" cl_int nebclDebugGetVersion(cl_uint* major, cl_uint* minor, cl_uint* build)
{
    constexpr const char* szName = "nebclDebugGetVersion";
    try
    {
        LogCall(szName, major, minor, build);
        // All three pointers are tested before the first write, so a refused call leaves the
        // caller's variables untouched.
        if (major == nullptr || minor == nullptr || build == nullptr)
        {
            return LogReturn(szName, cl_int(NEBCLDEBUG_ERROR_NULL_POINTER));
        }
        *major = 1;
        *minor = 3;
        *build = 0;
        if (GetLogger()->IsLogging())
        {
            *GetLogger() << "*major = " << *major << "\n"
                         << "*minor = " << *minor << "\n"
                         << "*build = " << *build << "\n";
        }
        return LogReturn(szName, cl_int(NEBCLDEBUG_SUCCESS));
    }
    catch (...)
    {
        return LogReturnNoThrow(szName, cl_int(NEBCLDEBUG_ERROR_OUT_OF_MEMORY));
    }
}
