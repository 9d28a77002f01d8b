#pragma once

#include "NEBQuillonAPI.h"
#include "ShaderDebuggerHostCL.h"
#include "ShaderUtils/ShaderUtilsTypes.h"

#include <boost/thread/mutex.hpp>

#include <set>
#include <string>

// How a session's run ended, as far as the application's dispatch is concerned.
enum class SessionOutcome
{
    // Nothing of the dispatch reached the application's buffers (refused, no start, the unpatched run could
    // not be enqueued, or the write-back failed before it wrote anything): the runtime may still run it.
    NotRun,
    // The dispatch's effect is in the application's buffers.
    Completed,
    // The dispatch may have run partly: it must be completed with an error, never run again.
    Failed
};

// One debug session: one debugged dispatch, from its enqueue to its end. The front end knows it by its
// m_debugContext, a handle that no other session of the process ever has: an address would be reused by a
// later session, and a front end holding on to an ended session's context would then reach the new one.
// The context is valid exactly while its session is registered.
//
// Ownership: the session owns its OpenCL host, and through it the debugger engine, the OpenCL device object
// and both private queues. The enqueue creates and registers it; whoever ran it (the command-intercept
// callback, or the enqueue on the fallback path) unregisters and deletes it.
class CKernelDebugState
{
public:
    CKernelDebugState();
    ~CKernelDebugState();
    CKernelDebugState(const CKernelDebugState&) = delete;
    CKernelDebugState& operator=(const CKernelDebugState&) = delete;

    nebclDebugCallback m_callback = nullptr;
    void* m_pUserData = nullptr;
    CShaderDebuggerHostCL* m_pShaderDebuggerHost = nullptr;
    // The event last reported to the callback, or being reported: UNINITIALIZED, then ERROR, or STARTED,
    // HALTED (from the moment the STARTED answer is back) and FINISHED.
    nebclDebugEvent m_debugEvent = NEBCLDEBUG_EVENT_UNINITIALIZED;
    // The dispatch's global size as the engine takes it: TID_1D to TID_3D, absent dimensions 1.
    ShaderUtils::ThreadID m_dispatchDimensions;
    // True when the last CONTINUE ran the unpatched kernel to completion: no write-back is due.
    bool m_bFastContinue = false;
    bool m_bTrackPrivateMemory = true;
    // The device belongs to the newer GPU family (private memory, global-memory resources).
    bool m_bVarnholm = false;
    // How the last run of the unpatched kernel went, and the runtime's code when it failed: a dispatch that
    // may have run must not be left to the runtime, which would run it a second time.
    enum class UnpatchedRun
    {
        NotTried,
        Done,
        NotStarted,
        MayHaveRun
    };
    UnpatchedRun m_unpatchedRun = UnpatchedRun::NotTried;
    cl_int m_nRunError = CL_SUCCESS;
    // What the run did to the dispatch: Failed from the moment a run or write-back on the application's
    // buffers begins, so that a run cut short by an exception is never left to the runtime to run again.
    SessionOutcome m_outcome = SessionOutcome::NotRun;
    // The application's dispatch on the intercept path (not retained: the runtime keeps it while the command
    // is pending, which is as long as the session is registered). It finds the session when the runtime
    // cannot give back the value stored on the event.
    cl_event m_dispatchEvent = nullptr;
    const nebclDebugContext m_debugContext;
};

// The registered sessions and the mutex that guards them. A session holds the mutex for its whole run except
// while the front end's callback runs, so all device work and all queries are serialised. Not recursive.
extern std::set<CKernelDebugState*> g_KernelDebugStates;
extern boost::mutex g_mutexKernelDebugStates;

// The registered session of a front end's context, or null. The caller holds g_mutexKernelDebugStates.
CKernelDebugState* FindKernelDebugState(const void* pContext);
// Whether the session is registered. The caller holds g_mutexKernelDebugStates.
bool IsKernelDebugStateRegistered(const CKernelDebugState* pState);

// The usage log's texts of events and commands; both are 32-bit integers, told apart by their namespaces.
namespace DebugEvent
{
std::string toString(nebclDebugEvent debugEvent);
}
namespace DebugCommand
{
std::string toString(nebclDebugCommand debugCommand);
}

// The private-memory register of a device family: PrivateUAVAccess8 on the newer, x1 on the older.
std::string PrivateMemoryRegisterName(bool bVarnholm);
// The name of row `nRow` of that register.
std::string PrivateMemoryRowName(bool bVarnholm, std::uint64_t nRow);
