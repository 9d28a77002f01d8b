#pragma once

#include "Entry.h"
#include "Event.h"
#include "Memory.h"
#include "Queue.h"

#include <memory>
#include <vector>

namespace StandIn::CL
{

// The part that every enqueue shares: the queue and the wait list, checked, and the submission that
// blocks when asked to.
class CommandSetup
{
public:
    // CL_SUCCESS or the error of a bad queue or wait list.
    cl_int Prepare(cl_command_queue queue, cl_uint nWaitEvents, const cl_event* pWaitList);

    const std::shared_ptr<Queue>& GetQueue() const { return m_pQueue; }
    // A memory object of the queue's context, or null.
    std::shared_ptr<Mem> FindMem(cl_mem mem, cl_int& error) const;

    // Queues the work; a blocking call waits for it and reports a failure of the command or its wait list
    // as CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST.
    cl_int Submit(cl_command_type type, Queue::Work work, bool bBlocking, cl_event* pEventOut);

private:
    std::shared_ptr<Queue> m_pQueue;
    std::vector<std::shared_ptr<Event>> m_WaitList;
};

} // namespace StandIn::CL
