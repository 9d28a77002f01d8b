#pragma once

#include "Entry.h"
#include "Event.h"
#include "Memory.h"
#include "Queue.h"

#include <memory>
#include <vector>

namespace StandIn::CL
{

// What a command takes a memory object as.
enum class MemKind
{
    Buffer,
    Image,
};

// A memory object that a command names, with the kind that it must be.
struct MemRequest
{
    cl_mem mem;
    MemKind kind;
};
constexpr MemRequest BufferOf(cl_mem mem)
{
    return {mem, MemKind::Buffer};
}
constexpr MemRequest ImageOf(cl_mem mem)
{
    return {mem, MemKind::Image};
}

// The part that every enqueue shares: the queue and the wait list, checked, and the submission that
// blocks when asked to.
class CommandSetup
{
public:
    // CL_SUCCESS or the error of a bad queue or wait list.
    cl_int Prepare(cl_command_queue queue, cl_uint nWaitEvents, const cl_event* pWaitList);

    // The same, and then the memory object that the command works on: one of the queue's context
    // (CL_INVALID_MEM_OBJECT, CL_INVALID_CONTEXT) and of the kind asked for (CL_INVALID_MEM_OBJECT).
    cl_int Prepare(cl_command_queue queue, cl_uint nWaitEvents, const cl_event* pWaitList, MemRequest request,
                   std::shared_ptr<Mem>& pMem);
    // The same for a command that moves bytes from one object to another. Both objects are found before
    // either's kind is checked.
    cl_int Prepare(cl_command_queue queue, cl_uint nWaitEvents, const cl_event* pWaitList, MemRequest source,
                   MemRequest dest, std::shared_ptr<Mem>& pSource, std::shared_ptr<Mem>& pDest);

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

// The protocol of an entry whose command works on one memory object: the entry's own protocol (RunEntry),
// the queue, the wait list and the object checked, then `body(setup, pMem)` for the command's own checks
// and its submission.
template <class Body>
cl_int RunCommand(const char* pEntry, cl_command_queue queue, cl_uint nWaitEvents, const cl_event* pWaitList,
                  MemRequest request, Body&& body) noexcept
{
    return RunEntry(pEntry,
                    [&]
                    {
                        CommandSetup setup;
                        std::shared_ptr<Mem> pMem;
                        cl_int error = setup.Prepare(queue, nWaitEvents, pWaitList, request, pMem);
                        return error != CL_SUCCESS ? error : body(setup, pMem);
                    });
}

// The same for a command that moves bytes from one object to another: `body(setup, pSource, pDest)`.
template <class Body>
cl_int RunCommand(const char* pEntry, cl_command_queue queue, cl_uint nWaitEvents, const cl_event* pWaitList,
                  MemRequest source, MemRequest dest, Body&& body) noexcept
{
    return RunEntry(pEntry,
                    [&]
                    {
                        CommandSetup setup;
                        std::shared_ptr<Mem> pSource, pDest;
                        cl_int error =
                            setup.Prepare(queue, nWaitEvents, pWaitList, source, dest, pSource, pDest);
                        return error != CL_SUCCESS ? error : body(setup, pSource, pDest);
                    });
}

} // namespace StandIn::CL
