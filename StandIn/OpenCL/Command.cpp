#include "Command.h"

#include <utility>

namespace StandIn::CL
{

cl_int CommandSetup::Prepare(cl_command_queue queue, cl_uint nWaitEvents, const cl_event* pWaitList)
{
    m_pQueue = FindQueue(queue);
    if (m_pQueue == nullptr)
    {
        return CL_INVALID_COMMAND_QUEUE;
    }
    return CollectWaitList(nWaitEvents, pWaitList, m_pQueue->GetContext().get(), m_WaitList);
}

std::shared_ptr<Mem> CommandSetup::FindMem(cl_mem mem, cl_int& error) const
{
    auto pMem = Registry::Find<Mem>(mem);
    if (pMem == nullptr)
    {
        error = CL_INVALID_MEM_OBJECT;
        return nullptr;
    }
    if (pMem->GetContext() != m_pQueue->GetContext())
    {
        error = CL_INVALID_CONTEXT;
        return nullptr;
    }
    return pMem;
}

cl_int CommandSetup::Submit(cl_command_type type, Queue::Work work, bool bBlocking, cl_event* pEventOut)
{
    // A blocking call from the queue's own worker (inside a callback) would wait for itself.
    if (bBlocking && m_pQueue->IsWorkerThread())
    {
        return CL_INVALID_OPERATION;
    }
    auto pEvent = m_pQueue->Enqueue(type, std::move(m_WaitList), std::move(work), pEventOut);
    if (bBlocking && pEvent->Wait() < 0)
    {
        return CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST;
    }
    return CL_SUCCESS;
}

} // namespace StandIn::CL
