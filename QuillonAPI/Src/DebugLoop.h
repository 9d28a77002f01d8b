#pragma once

#include "KernelDebugState.h"

#include <CL/cl.h>

// The debugging loop of one session and the command-intercept callback through which the runtime hands the
// library an intercepted dispatch.

// Runs one registered session from UNINITIALIZED to its end, calling the front end's callback for each event.
// Entered without the registry mutex; takes it for the run and releases it only while the callback runs.
// True when the session reached FINISHED, false when it was refused or could not start; what the run did to
// the application's dispatch is left in the session's m_outcome.
bool DoDebugging(CKernelDebugState* pKernelDebugState);

// One CONTINUE: runs to the next breakpoint (true while stopped there), or, with no breakpoint set, ends the
// engine without write-back and runs the unpatched kernel to completion on `command_queue` (false). The
// unpatched run uses a kernel object of its own, with the arguments recorded at the enqueue.
bool DoContinue(CKernelDebugState* pKernelDebugState, cl_command_queue command_queue, cl_kernel kernel,
                cl_uint work_dim, const size_t* global_work_offset, const size_t* global_work_size,
                const size_t* local_work_size);

// The runtime's command-intercept callback: 1 when the library has carried out the command (the runtime then
// does not run it; *errcode_ret tells how it went), 0 when the runtime is to run it itself.
extern "C" cl_int CL_CALLBACK CommandInterceptCallback(cl_event event, cl_int* errcode_ret);
