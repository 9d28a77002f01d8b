#pragma once

#include "APIUsageLog.h"
#include "KernelDebugState.h"
#include "NEBQuillonAPI.h"

#include <boost/thread/mutex.hpp>

#include <new>

// The protocol every export that takes a debug context follows, said once: the call line; the registry mutex
// to the return; an unknown context (2), an event that the export does not admit (3), a missing required
// pointer (9); the export's own work with a failed allocation caught (7); the result line on every return.
// No exception leaves an export.

// The events in which an export may be called.
enum class SessionEvents
{
    Halted,      // stop queries
    Started,     // tracking set-up
    Breakpoints, // every event but FINISHED and ERROR
    Every
};

inline bool AdmitsEvent(SessionEvents events, nebclDebugEvent debugEvent)
{
    switch (events)
    {
    case SessionEvents::Halted:
        return debugEvent == NEBCLDEBUG_EVENT_HALTED;
    case SessionEvents::Started:
        return debugEvent == NEBCLDEBUG_EVENT_STARTED;
    case SessionEvents::Breakpoints:
        return debugEvent != NEBCLDEBUG_EVENT_FINISHED && debugEvent != NEBCLDEBUG_EVENT_ERROR;
    case SessionEvents::Every:
        return true;
    }
    return false;
}

// Runs `work(session)` under the protocol; `bPointersGiven` is false when a required pointer is null. The
// arguments after the context are printed on the call line.
template <class Work, class... Args>
nebclDebugError RunSessionExport(const char* szExport, SessionEvents events, bool bPointersGiven, Work work,
                                 nebclDebugContext debugContext, const Args&... args)
{
    try
    {
        LogCall(szExport, static_cast<const void*>(debugContext), args...);
        boost::mutex::scoped_lock lock(g_mutexKernelDebugStates);
        CKernelDebugState* pState = FindKernelDebugState(debugContext);
        if (pState == nullptr)
        {
            return LogReturn(szExport, nebclDebugError(NEBCLDEBUG_ERROR_INVALID_CONTEXT));
        }
        if (!AdmitsEvent(events, pState->m_debugEvent))
        {
            return LogReturn(szExport, nebclDebugError(NEBCLDEBUG_ERROR_INVALID_EVENT));
        }
        if (!bPointersGiven)
        {
            return LogReturn(szExport, nebclDebugError(NEBCLDEBUG_ERROR_NULL_POINTER));
        }
        const nebclDebugError result = work(*pState, *pState->m_pShaderDebuggerHost);
        // A refused clear-all has said so in its assertion line and writes no result line.
        if (result == NEBCLDEBUG_ERROR_CLEAR_REFUSED)
        {
            return result;
        }
        return LogReturn(szExport, result);
    }
    catch (const std::bad_alloc&)
    {
        return LogReturnNoThrow(szExport, NEBCLDEBUG_ERROR_OUT_OF_MEMORY);
    }
    catch (...)
    {
        return LogReturnNoThrow(szExport, NEBCLDEBUG_ERROR_OPERATION_FAILED);
    }
}
