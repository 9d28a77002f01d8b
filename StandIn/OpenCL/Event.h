#pragma once

#include "Context.h"
#include "Entry.h"
#include "Object.h"

#include <CL/cl.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace StandIn::CL
{

class Queue;

// The state of one command, or a user event. The status only moves forward (queued, submitted, running,
// then complete or a negative error); callbacks run for every state they were registered for, on the
// thread that moved the event there, with no lock of the runtime held.
class Event : public Object, public _cl_event
{
public:
    using Handle = cl_event;
    static constexpr Kind kind = Kind::Event;
    using Callback = void(CL_CALLBACK*)(cl_event, cl_int, void*);

    // A command's event on `pQueue`, or a user event when the queue is null.
    Event(std::shared_ptr<Context> pContext, std::shared_ptr<Queue> pQueue, cl_command_type type);
    ~Event() override;

    const std::shared_ptr<Context>& GetContext() const { return m_pContext; }
    cl_command_type CommandType() const { return m_CommandType; }
    bool IsUserEvent() const { return m_pQueue == nullptr; }
    cl_int Status() const;

    // Moves to `status` (a later state than the current one); ignored otherwise.
    void MoveTo(cl_int status);
    // Blocks until the event is complete or failed; returns the final status.
    cl_int Wait() const;
    // Whether waiting here could never end: the event is pending and the caller is its queue's worker.
    bool WaitWouldDeadlock() const;
    // Registers a callback; one for a state already reached runs at once on the calling thread.
    void AddCallback(cl_int state, Callback pCallback, void* pUserData);

    cl_int Answer(cl_event_info param, const InfoAnswer& answer) const;
    cl_int AnswerProfiling(cl_profiling_info param, const InfoAnswer& answer) const;

private:
    struct Registered
    {
        cl_int state;
        Callback pCallback;
        void* pUserData;
    };

    std::shared_ptr<Context> m_pContext;
    std::shared_ptr<Queue> m_pQueue;
    cl_command_type m_CommandType;
    bool m_bProfiled;

    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    cl_int m_Status;
    std::vector<Registered> m_Callbacks;
    cl_ulong m_Times[4] = {}; // queued, submitted, started, ended
};

// Looks up every event of a wait list: null and CL_SUCCESS for an empty list, CL_INVALID_EVENT_WAIT_LIST
// for a malformed one or one that names an unknown event, CL_INVALID_CONTEXT for an event of another
// context than `pContext` (when given).
cl_int CollectWaitList(cl_uint nEvents, const cl_event* pEvents, const Context* pContext,
                       std::vector<std::shared_ptr<Event>>& events);

} // namespace StandIn::CL
