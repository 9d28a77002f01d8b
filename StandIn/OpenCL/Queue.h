#pragma once

#include "Context.h"
#include "Event.h"
#include "Object.h"
#include "Platform.h"

#include <CL/cl.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace StandIn::CL
{

// Bit 63 of the queue properties: commands of such a queue go to the context's command-intercept function.
constexpr cl_command_queue_properties g_CommandInterceptQueueFlag = 0x8000000000000000ull;

// A command queue with one worker thread of its own. Commands run one after another in the order they
// were enqueued, each once its wait list has completed (a failed wait list fails the command without
// running it). For a queue with the intercept flag the worker first offers every command to the
// context's command-intercept function, outside every lock of the runtime, and never inside the enqueue.
class Queue : public Object, public _cl_command_queue, public std::enable_shared_from_this<Queue>
{
public:
    using Handle = cl_command_queue;
    static constexpr Kind kind = Kind::Queue;

    // The work of a command: returns CL_SUCCESS or the error that fails the command's event.
    using Work = std::function<cl_int()>;

    Queue(std::shared_ptr<Context> pContext, std::shared_ptr<Device> pDevice,
          cl_command_queue_properties properties);
    ~Queue() override;

    const std::shared_ptr<Context>& GetContext() const { return m_pContext; }
    const std::shared_ptr<Device>& GetDevice() const { return m_pDevice; }
    cl_command_queue_properties Properties() const { return m_Properties; }

    // Queues `work` behind `waitList`; the command's event is published, and handed to the application
    // through `pEventOut` when it is not null.
    std::shared_ptr<Event> Enqueue(cl_command_type type, std::vector<std::shared_ptr<Event>> waitList,
                                   Work work, cl_event* pEventOut);
    // Blocks until every command enqueued so far has finished. CL_INVALID_OPERATION when called on the
    // worker itself (from an event callback), where it could never return.
    cl_int Finish();
    // Whether the calling thread is this queue's worker (running a callback), which must not block on the
    // queue's own commands.
    bool IsWorkerThread() const;

    cl_int Answer(cl_command_queue_info param, const InfoAnswer& answer) const;

private:
    struct Worker;

    std::shared_ptr<Context> m_pContext;
    std::shared_ptr<Device> m_pDevice;
    cl_command_queue_properties m_Properties;
    std::shared_ptr<Worker> m_pWorker;
    std::thread m_Thread;
};

// The queue behind a handle, or null.
inline std::shared_ptr<Queue> FindQueue(cl_command_queue queue)
{
    return Registry::Find<Queue>(queue);
}

} // namespace StandIn::CL
