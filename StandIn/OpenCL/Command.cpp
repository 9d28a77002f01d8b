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

namespace
{

bool IsKind(const Mem& mem, MemKind kind)
{
    return mem.IsImage() == (kind == MemKind::Image);
}

} // namespace

cl_int CommandSetup::Prepare(cl_command_queue queue, cl_uint nWaitEvents, const cl_event* pWaitList,
                             MemRequest request, std::shared_ptr<Mem>& pMem)
{
    cl_int error = Prepare(queue, nWaitEvents, pWaitList);
    if (error != CL_SUCCESS)
    {
        return error;
    }
    pMem = FindMem(request.mem, error);
    if (pMem == nullptr)
    {
        return error;
    }
    return IsKind(*pMem, request.kind) ? CL_SUCCESS : CL_INVALID_MEM_OBJECT;
}

cl_int CommandSetup::Prepare(cl_command_queue queue, cl_uint nWaitEvents, const cl_event* pWaitList,
                             MemRequest source, MemRequest dest, std::shared_ptr<Mem>& pSource,
                             std::shared_ptr<Mem>& pDest)
{
    cl_int error = Prepare(queue, nWaitEvents, pWaitList);
    if (error != CL_SUCCESS)
    {
        return error;
    }
    pSource = FindMem(source.mem, error);
    pDest = pSource != nullptr ? FindMem(dest.mem, error) : nullptr;
    if (pDest == nullptr)
    {
        return error;
    }
    return IsKind(*pSource, source.kind) && IsKind(*pDest, dest.kind) ? CL_SUCCESS : CL_INVALID_MEM_OBJECT;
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
