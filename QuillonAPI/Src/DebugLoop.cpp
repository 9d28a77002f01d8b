// A session's run: its start, the callback's commands, the unpatched run, the write-back, and the hand-over
// from the runtime's command-intercept callback.
#include "DebugLoop.h"

#include "APIUsageLog.h"
#include "CLCall.h"
#include "CLDispatchTableAPI.h"
#include "CommandCompletion.h"
#include "KernelArgCapture.h"
#include "MetadataExtension.h"
#include "ShaderDebuggerIL.h"

#include <boost/thread/locks.hpp>

#include <new>

using NEB_ShaderDebugger::CLCall;
using NEB_ShaderDebugger::CLCreate;
using QuillonAPI::g_CLDispatchTable;
using UnpatchedRun = CKernelDebugState::UnpatchedRun;

namespace
{

using RegistryLock = boost::unique_lock<boost::mutex>;

// Calls the front end's callback with the registry mutex released. After an ERROR report the run is over and
// the mutex stays released.
nebclDebugCommand Report(CKernelDebugState& state, RegistryLock& lock)
{
    CLogger* pLogger = GetLogger();
    if (pLogger->IsLogging())
    {
        *pLogger << "callback( " << static_cast<const void*>(&state) << ", "
                 << DebugEvent::toString(state.m_debugEvent) << " )\n";
    }
    lock.unlock();
    const nebclDebugCommand command =
        state.m_callback(state.m_debugContext, state.m_debugEvent, state.m_pUserData);
    if (state.m_debugEvent != NEBCLDEBUG_EVENT_ERROR)
    {
        lock.lock();
    }
    if (pLogger->IsLogging())
    {
        *pLogger << "callback() returned " << DebugCommand::toString(command) << "\n";
    }
    return command;
}

void ReportError(CKernelDebugState& state, RegistryLock& lock, const char* szMessage)
{
    if (GetLogger()->IsLogging())
    {
        *GetLogger() << szMessage;
    }
    state.m_debugEvent = NEBCLDEBUG_EVENT_ERROR;
    Report(state, lock);
}

// A kernel object of the session's own, released on every path.
class KernelHolder
{
public:
    explicit KernelHolder(cl_kernel kernel) : m_Kernel(kernel) {}
    ~KernelHolder()
    {
        if (m_Kernel != nullptr)
        {
            CLCall(g_CLDispatchTable.ReleaseKernel, m_Kernel);
        }
    }
    KernelHolder(const KernelHolder&) = delete;
    KernelHolder& operator=(const KernelHolder&) = delete;
    cl_kernel Get() const { return m_Kernel; }

private:
    cl_kernel m_Kernel;
};

std::string KernelFunctionName(cl_kernel kernel)
{
    std::size_t nSize = 0;
    if (CLCall(g_CLDispatchTable.GetKernelInfo, kernel, cl_kernel_info(CL_KERNEL_FUNCTION_NAME),
               std::size_t(0), nullptr, &nSize) != CL_SUCCESS ||
        nSize == 0)
    {
        return std::string();
    }
    std::string strName(nSize, '\0');
    if (CLCall(g_CLDispatchTable.GetKernelInfo, kernel, cl_kernel_info(CL_KERNEL_FUNCTION_NAME), nSize,
               strName.data(), nullptr) != CL_SUCCESS)
    {
        return std::string();
    }
    strName.resize(strName.find('\0') == std::string::npos ? strName.size() : strName.find('\0'));
    return strName;
}

// A new kernel of the application's kernel's program and function, with the arguments the session recorded
// at its enqueue: the application may have set others since, for a later dispatch.
cl_kernel CreateKernelWithRecordedArguments(CKernelDebugState& state, cl_kernel kernel)
{
    NEB_ShaderDebugger::CShaderDebuggerDeviceCL* pDevice = state.m_pShaderDebuggerHost->GetDevice();
    const KernelInfo* pRecord = pDevice != nullptr ? pDevice->GetKernelRecord() : nullptr;
    cl_program program = nullptr;
    if (pRecord == nullptr ||
        CLCall(g_CLDispatchTable.GetKernelInfo, kernel, cl_kernel_info(CL_KERNEL_PROGRAM), sizeof(cl_program),
               &program, nullptr) != CL_SUCCESS)
    {
        return nullptr;
    }
    const std::string strName = KernelFunctionName(kernel);
    cl_int error = CL_SUCCESS;
    cl_kernel own = CLCreate(error, g_CLDispatchTable.CreateKernel, program, strName.c_str());
    if (own != nullptr && NEB_KernelArgs::SetKernelArgsFromRecord(own, *pRecord) != CL_SUCCESS)
    {
        CLCall(g_CLDispatchTable.ReleaseKernel, own);
        return nullptr;
    }
    return own;
}

// Runs the kernel unpatched to completion on the application's buffers, on the session's private queue.
void RunUnpatchedKernel(CKernelDebugState& state, cl_command_queue queue, cl_kernel kernel, cl_uint nDims,
                        const size_t* pOffset, const size_t* pGlobal, const size_t* pLocal)
{
    state.m_unpatchedRun = UnpatchedRun::NotStarted;
    KernelHolder own(CreateKernelWithRecordedArguments(state, kernel));
    if (own.Get() == nullptr)
    {
        state.m_nRunError = CL_INVALID_KERNEL;
        return;
    }
    // The stored local size is all zeros where the application gave none; OpenCL refuses zeros.
    bool bHasLocal = false;
    for (cl_uint i = 0; pLocal != nullptr && i < nDims; ++i)
    {
        bHasLocal = bHasLocal || pLocal[i] != 0;
    }
    state.m_outcome = SessionOutcome::Failed;
    CommandEvent event;
    const cl_int ret = CLCall(g_CLDispatchTable.EnqueueNDRangeKernel, queue, own.Get(), nDims, pOffset,
                              pGlobal, bHasLocal ? pLocal : nullptr, cl_uint(0), nullptr, event.Out());
    if (ret != CL_SUCCESS)
    {
        LogAssert("DoContinue", "ret == CL_SUCCESS");
        state.m_nRunError = ret;
        return;
    }
    // Its own status says how the run went: a failed wait does not mean that it has stopped writing the
    // application's buffers, nor that it did not complete; one that the device ended carries its error.
    const CommandEnd end = WaitForCommandEnd(queue, event.Get());
    if (!end.Completed())
    {
        state.m_unpatchedRun = UnpatchedRun::MayHaveRun;
        state.m_nRunError = end.status;
        return;
    }
    state.m_unpatchedRun = UnpatchedRun::Done;
}

struct StoredDispatch
{
    std::uint32_t nDims = 0;
    const std::size_t* pOffset = nullptr;
    const std::size_t* pGlobal = nullptr;
    const std::size_t* pLocal = nullptr;
};

StoredDispatch GetStoredDispatch(CShaderDebuggerHostCL& host)
{
    StoredDispatch dispatch;
    host.GetEnqueueData(&dispatch.nDims, &dispatch.pOffset, &dispatch.pGlobal, &dispatch.pLocal);
    return dispatch;
}

bool Continue(CKernelDebugState& state)
{
    CShaderDebuggerHostCL* pHost = state.m_pShaderDebuggerHost;
    const StoredDispatch dispatch = GetStoredDispatch(*pHost);
    return DoContinue(&state, pHost->GetCommandQueue(), pHost->GetKernel(), dispatch.nDims, dispatch.pOffset,
                      dispatch.pGlobal, dispatch.pLocal);
}

// Ends the engine without writing its copies back and runs the unpatched kernel in their place.
void EndWithUnpatchedRun(CKernelDebugState& state)
{
    CShaderDebuggerHostCL* pHost = state.m_pShaderDebuggerHost;
    pHost->EndDebugging(false);
    const StoredDispatch dispatch = GetStoredDispatch(*pHost);
    RunUnpatchedKernel(state, pHost->GetCommandQueue(), pHost->GetKernel(), dispatch.nDims, dispatch.pOffset,
                       dispatch.pGlobal, dispatch.pLocal);
}

const NEB_ShaderDebugger::CShaderDebuggerIL* Engine(CShaderDebuggerHostCL& host)
{
    return dynamic_cast<const NEB_ShaderDebugger::CShaderDebuggerIL*>(host.GetDebugger());
}

bool HasRunWholeKernel(CShaderDebuggerHostCL& host)
{
    const NEB_ShaderDebugger::CShaderDebuggerIL* pEngine = Engine(host);
    return pEngine != nullptr && pEngine->HasRunWholeKernel() && !pEngine->LastCommandFailed();
}

// Writes the copies' final contents into the application's buffers. A write-back that wrote nothing leaves
// the dispatch to the runtime; one that stopped half-way has changed the buffers and must not be run again.
SessionOutcome WriteBackCopies(CKernelDebugState& state)
{
    CShaderDebuggerHostCL& host = *state.m_pShaderDebuggerHost;
    state.m_outcome = SessionOutcome::Failed;
    host.EndDebugging(true);
    const NEB_ShaderDebugger::CShaderDebuggerIL* pEngine = Engine(host);
    using WriteBack = NEB_ShaderDebugger::CShaderDebuggerIL::WriteBack;
    const WriteBack result = pEngine != nullptr ? pEngine->LastWriteBack() : WriteBack::NothingWritten;
    switch (result)
    {
    case WriteBack::Done:
        return SessionOutcome::Completed;
    case WriteBack::NothingWritten:
        return SessionOutcome::NotRun;
    default:
        state.m_nRunError = CL_OUT_OF_RESOURCES;
        return SessionOutcome::Failed;
    }
}

// Carries out the callback's answer; true while the kernel is stopped. An unknown answer executes nothing.
bool CarryOut(CKernelDebugState& state, nebclDebugCommand command, bool bRunning)
{
    switch (command)
    {
    case NEBCLDEBUG_COMMAND_CONTINUE:
        return Continue(state);
    case NEBCLDEBUG_COMMAND_STEP:
        return state.m_pShaderDebuggerHost->Step();
    default:
        LogBreak("DoDebugging", "Unrecognized debug command");
        return bRunning;
    }
}

bool UsableSession(CKernelDebugState* pState)
{
    if (!IsKernelDebugStateRegistered(pState))
    {
        LogAssert("DoDebugging",
                  "g_KernelDebugStates.find( pKernelDebugState ) != g_KernelDebugStates.end()");
        return false;
    }
    if (pState->m_debugEvent != NEBCLDEBUG_EVENT_UNINITIALIZED)
    {
        LogAssert("DoDebugging", "pKernelDebugState->m_debugEvent == NEBCLDEBUG_EVENT_UNINITIALIZED");
        return false;
    }
    CShaderDebuggerHostCL* pHost = pState->m_pShaderDebuggerHost;
    if (pHost == nullptr || pHost->GetKernel() == nullptr)
    {
        LogAssert("DoDebugging", "kernel != 0");
        return false;
    }
    if (pHost->GetCommandQueue() == nullptr)
    {
        LogAssert("DoDebugging", "commandQueue != 0");
        return false;
    }
    std::uint32_t nDims = 0;
    if (!pHost->GetEnqueueData(&nDims, nullptr, nullptr, nullptr) || nDims == 0)
    {
        LogAssert("DoDebugging", "bRet");
        return false;
    }
    return true;
}

bool StartEngine(CKernelDebugState& state, RegistryLock& lock)
{
    CShaderDebuggerHostCL* pHost = state.m_pShaderDebuggerHost;
    const std::vector<char>& binary = pHost->GetShaderData();
    if (binary.empty())
    {
        ReportError(state, lock, "Error: No kernel binary.\n");
        return false;
    }
    if (!pHost->StartDebugging(binary.data(), binary.size(), nullptr, &state.m_dispatchDimensions,
                               NEB_ShaderDebugger::DM_Current) ||
        !pHost->InitKernelArgInfo(pHost->GetKernel()))
    {
        ReportError(state, lock, "Error: Could not start kernel debugging.\n");
        return false;
    }
    return true;
}

SessionOutcome OutcomeOfUnpatchedRun(const CKernelDebugState& state)
{
    switch (state.m_unpatchedRun)
    {
    case UnpatchedRun::Done:
        return SessionOutcome::Completed;
    case UnpatchedRun::MayHaveRun:
        return SessionOutcome::Failed;
    default:
        return SessionOutcome::NotRun;
    }
}

} // namespace

bool DoDebugging(CKernelDebugState* pKernelDebugState)
{
    if (pKernelDebugState == nullptr)
    {
        LogAssert(__func__, "pKernelDebugState != NULL");
        return false;
    }
    RegistryLock lock(g_mutexKernelDebugStates);
    if (!UsableSession(pKernelDebugState))
    {
        return false;
    }
    CKernelDebugState& state = *pKernelDebugState;
    if (!StartEngine(state, lock))
    {
        return false;
    }
    state.m_debugEvent = NEBCLDEBUG_EVENT_STARTED;
    nebclDebugCommand command = Report(state, lock);
    state.m_debugEvent = NEBCLDEBUG_EVENT_HALTED;
    state.m_bFastContinue = false;
    bool bRunning = CarryOut(state, command, true);
    while (bRunning)
    {
        command = Report(state, lock);
        bRunning = CarryOut(state, command, bRunning);
    }
    // Copies are the kernel's result only when the last patched run was the whole kernel; after a failed run
    // the unpatched kernel runs in their place.
    const bool bWriteBack = !state.m_bFastContinue && state.m_unpatchedRun == UnpatchedRun::NotTried &&
                            HasRunWholeKernel(*state.m_pShaderDebuggerHost);
    if (!state.m_bFastContinue && !bWriteBack && state.m_unpatchedRun == UnpatchedRun::NotTried)
    {
        EndWithUnpatchedRun(state);
    }
    state.m_debugEvent = NEBCLDEBUG_EVENT_FINISHED;
    Report(state, lock);
    state.m_outcome = bWriteBack ? WriteBackCopies(state) : OutcomeOfUnpatchedRun(state);
    return true;
}

bool DoContinue(CKernelDebugState* pKernelDebugState, cl_command_queue command_queue, cl_kernel kernel,
                cl_uint work_dim, const size_t* global_work_offset, const size_t* global_work_size,
                const size_t* local_work_size)
{
    if (pKernelDebugState == nullptr)
    {
        return false;
    }
    CKernelDebugState& state = *pKernelDebugState;
    if (state.m_pShaderDebuggerHost->GetBreakPointsAsLineNumbers(nullptr) != 0)
    {
        state.m_bFastContinue = false;
        return state.m_pShaderDebuggerHost->Run();
    }
    state.m_pShaderDebuggerHost->EndDebugging(false);
    RunUnpatchedKernel(state, command_queue, kernel, work_dim, global_work_offset, global_work_size,
                       local_work_size);
    state.m_bFastContinue = state.m_unpatchedRun == UnpatchedRun::Done;
    return false;
}

namespace
{

// The registered session that an intercepted dispatch's event carries, or null.
CKernelDebugState* SessionOfDispatch(cl_event event)
{
    // A type that cannot be read does not rule the command out: a session that its event carries would
    // otherwise stay registered, with its objects, for ever.
    cl_command_type type = 0;
    if (CLCall(g_CLDispatchTable.GetEventInfo, event, cl_event_info(CL_EVENT_COMMAND_TYPE), sizeof(type),
               &type, nullptr) == CL_SUCCESS &&
        type != CL_COMMAND_NDRANGE_KERNEL)
    {
        return nullptr;
    }
    boost::mutex::scoped_lock lock(g_mutexKernelDebugStates);
    void* pSession = nullptr;
    if (GetSessionOfEvent(event, &pSession) == CL_SUCCESS &&
        IsKernelDebugStateRegistered(static_cast<CKernelDebugState*>(pSession)))
    {
        return static_cast<CKernelDebugState*>(pSession);
    }
    // A session whose value the runtime cannot give back would otherwise stay registered for ever, and its
    // front end would never hear of it.
    for (CKernelDebugState* pState : g_KernelDebugStates)
    {
        if (pState->m_dispatchEvent == event)
        {
            return pState;
        }
    }
    return nullptr;
}

// Unregisters and deletes the session; false when it was no longer registered.
bool RemoveSession(CKernelDebugState* pState)
{
    {
        boost::mutex::scoped_lock lock(g_mutexKernelDebugStates);
        if (g_KernelDebugStates.erase(pState) == 0)
        {
            return false;
        }
    }
    delete pState;
    return true;
}

cl_int InterceptDispatch(cl_event event, cl_int* errcode_ret)
{
    if (g_CLDispatchTable.OpenCLLoaded() == OpenCLModule::OpenCL_None)
    {
        return 0;
    }
    CKernelDebugState* pState = SessionOfDispatch(event);
    if (pState == nullptr)
    {
        return 0;
    }
    // Whatever the run throws, the session ends here: it is the only owner left.
    cl_int nRunError = CL_SUCCESS;
    try
    {
        DoDebugging(pState);
        nRunError = pState->m_nRunError;
    }
    catch (const std::bad_alloc&)
    {
        nRunError = CL_OUT_OF_HOST_MEMORY;
    }
    catch (...)
    {
        nRunError = CL_OUT_OF_RESOURCES;
    }
    const SessionOutcome outcome = pState->m_outcome;
    if (!RemoveSession(pState))
    {
        LogAssert("CommandInterceptCallback",
                  "g_KernelDebugStates.find( pKernelDebugState ) != g_KernelDebugStates.end()");
        return 0;
    }
    if (outcome == SessionOutcome::NotRun)
    {
        return 0;
    }
    if (errcode_ret != nullptr)
    {
        *errcode_ret = outcome == SessionOutcome::Completed
                           ? CL_SUCCESS
                           : (nRunError != CL_SUCCESS ? nRunError : CL_OUT_OF_RESOURCES);
    }
    return 1;
}

} // namespace

extern "C" cl_int CL_CALLBACK CommandInterceptCallback(cl_event event, cl_int* errcode_ret)
{
    try
    {
        LogCall("CommandInterceptCallback", event, errcode_ret);
        return LogReturn("CommandInterceptCallback", InterceptDispatch(event, errcode_ret));
    }
    catch (...)
    {
        return LogReturnNoThrow("CommandInterceptCallback", cl_int(0));
    }
}
