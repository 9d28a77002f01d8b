// Waiting for the library's own commands until they can no longer run.
#include "CommandCompletion.h"

#include "CLCall.h"
#include "CLDispatchTableAPI.h"

using NEB_ShaderDebugger::CLCall;
using QuillonAPI::g_CLDispatchTable;

namespace
{

// A runtime whose waits and queries fail now and then gets this many chances to say how a command ended.
constexpr int s_nWaitAttempts = 4;

} // namespace

CommandEvent::~CommandEvent()
{
    if (m_Event != nullptr)
    {
        CLCall(g_CLDispatchTable.ReleaseEvent, m_Event);
    }
}

CommandEnd WaitForCommandEnd(cl_command_queue queue, cl_event event)
{
    CommandEnd end;
    for (int nAttempt = 0; nAttempt < s_nWaitAttempts; ++nAttempt)
    {
        // A wait fails for a command that the device ended with an error as well: the status tells which.
        const cl_int waitError = CLCall(g_CLDispatchTable.WaitForEvents, cl_uint(1), &event);
        cl_int status = CL_QUEUED;
        const cl_int queryError =
            CLCall(g_CLDispatchTable.GetEventInfo, event, cl_event_info(CL_EVENT_COMMAND_EXECUTION_STATUS),
                   sizeof(status), &status, nullptr);
        if (queryError == CL_SUCCESS && status <= CL_COMPLETE)
        {
            end.bSettled = true;
            end.status = status;
            return end;
        }
        end.status = queryError != CL_SUCCESS  ? queryError
                     : waitError != CL_SUCCESS ? waitError
                                               : CL_OUT_OF_RESOURCES;
        // The wait returned early: the queue's end is the command's end too.
        CLCall(g_CLDispatchTable.Finish, queue);
    }
    return end;
}
