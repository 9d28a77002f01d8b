#include "Queue.h"

#include "Command.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <utility>

namespace StandIn::CL
{

// What the worker thread shares with the queue. It outlives the queue when the queue dies on its own
// worker (the last event of a finished command can be its last owner).
struct Queue::Worker
{
    struct Command
    {
        std::vector<std::shared_ptr<Event>> waitList;
        std::shared_ptr<Event> event;
        Work work;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Command> pending;
    size_t nUnfinished = 0;
    bool bClosing = false;
    std::thread::id threadId;

    void Run(CommandInterceptFunction pIntercept);
    static void Execute(Command& command, CommandInterceptFunction pIntercept);
    // Runs the command up to its final status, which the caller gives its event.
    static cl_int Outcome(Command& command, CommandInterceptFunction pIntercept);
};

namespace
{

bool WaitListFailed(const std::vector<std::shared_ptr<Event>>& waitList)
{
    bool bFailed = false;
    for (const auto& pEvent : waitList)
    {
        bFailed = pEvent->Wait() < 0 || bFailed;
    }
    return bFailed;
}

// The command's work as its event's final status; nothing thrown may leave the worker thread.
cl_int RunWork(const Queue::Work& work) noexcept
{
    try
    {
        cl_int result = work ? work() : CL_SUCCESS;
        return result < 0 ? result : CL_COMPLETE;
    }
    catch (const std::bad_alloc&)
    {
        return CL_OUT_OF_HOST_MEMORY;
    }
    catch (...)
    {
        return CL_OUT_OF_RESOURCES;
    }
}

} // namespace

void Queue::Worker::Execute(Command& command, CommandInterceptFunction pIntercept)
{
    Event& event = *command.event;
    event.MoveTo(Outcome(command, pIntercept));
}

cl_int Queue::Worker::Outcome(Command& command, CommandInterceptFunction pIntercept)
{
    // The work and what it holds (buffers, kernels) go before the event completes, so that an application
    // that saw the completion finds nothing of the command alive any more.
    Work work = std::move(command.work);
    bool bWaitListFailed = WaitListFailed(command.waitList);
    command.waitList.clear();
    if (bWaitListFailed)
    {
        return CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST;
    }
    command.event->MoveTo(CL_SUBMITTED);
    if (pIntercept != nullptr)
    {
        cl_int interceptError = CL_SUCCESS;
        if (pIntercept(command.event.get(), &interceptError) == 1)
        {
            return interceptError < 0 ? interceptError : CL_COMPLETE;
        }
    }
    command.event->MoveTo(CL_RUNNING);
    return RunWork(work);
}

void Queue::Worker::Run(CommandInterceptFunction pIntercept)
{
    for (;;)
    {
        Command command;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return !pending.empty() || bClosing; });
            if (pending.empty())
            {
                return;
            }
            command = std::move(pending.front());
            pending.pop_front();
        }
        try
        {
            Execute(command, pIntercept);
        }
        catch (const std::bad_alloc&)
        {
            // Memory ran out while the event moved on; the command fails rather than the process.
            command.event->MoveTo(CL_OUT_OF_HOST_MEMORY);
        }
        // The handle had to stay valid while the intercept looked at it.
        Registry::Unpin(static_cast<cl_event>(command.event.get()));
        // Dropped before the count goes down, so that a waiting Finish sees the command fully gone.
        command = Command();
        {
            std::lock_guard<std::mutex> lock(mutex);
            --nUnfinished;
        }
        changed.notify_all();
    }
}

Queue::Queue(std::shared_ptr<Context> pContext, std::shared_ptr<Device> pDevice,
             cl_command_queue_properties properties)
    : Object(Kind::Queue), m_pContext(std::move(pContext)), m_pDevice(std::move(pDevice)),
      m_Properties(properties), m_pWorker(std::make_shared<Worker>())
{
    CommandInterceptFunction pIntercept =
        (properties & g_CommandInterceptQueueFlag) != 0 ? m_pContext->InterceptFunction() : nullptr;
    std::shared_ptr<Worker> pWorker = m_pWorker;
    m_Thread = std::thread([pWorker, pIntercept] { pWorker->Run(pIntercept); });
    std::lock_guard<std::mutex> lock(m_pWorker->mutex);
    m_pWorker->threadId = m_Thread.get_id();
}

Queue::~Queue()
{
    {
        std::lock_guard<std::mutex> lock(m_pWorker->mutex);
        m_pWorker->bClosing = true;
    }
    m_pWorker->changed.notify_all();
    if (m_Thread.get_id() == std::this_thread::get_id())
    {
        m_Thread.detach();
    }
    else
    {
        m_Thread.join();
    }
}

std::shared_ptr<Event> Queue::Enqueue(cl_command_type type, std::vector<std::shared_ptr<Event>> waitList,
                                      Work work, cl_event* pEventOut)
{
    auto pEvent = std::make_shared<Event>(m_pContext, shared_from_this(), type);
    cl_event handle = Registry::Publish(pEvent);
    Registry::Pin(handle);
    if (pEventOut != nullptr)
    {
        *pEventOut = handle;
    }
    else
    {
        Registry::Release(handle, Kind::Event);
    }
    {
        std::lock_guard<std::mutex> lock(m_pWorker->mutex);
        m_pWorker->pending.push_back({std::move(waitList), pEvent, std::move(work)});
        ++m_pWorker->nUnfinished;
    }
    m_pWorker->changed.notify_all();
    return pEvent;
}

bool Queue::IsWorkerThread() const
{
    std::lock_guard<std::mutex> lock(m_pWorker->mutex);
    return m_pWorker->threadId == std::this_thread::get_id();
}

cl_int Queue::Finish()
{
    std::unique_lock<std::mutex> lock(m_pWorker->mutex);
    if (m_pWorker->threadId == std::this_thread::get_id())
    {
        return CL_INVALID_OPERATION;
    }
    m_pWorker->changed.wait(lock, [this] { return m_pWorker->nUnfinished == 0; });
    return CL_SUCCESS;
}

cl_int Queue::Answer(cl_command_queue_info param, const InfoAnswer& answer) const
{
    switch (param)
    {
    case CL_QUEUE_CONTEXT:
        return answer.Value(static_cast<cl_context>(m_pContext.get()));
    case CL_QUEUE_DEVICE:
        return answer.Value(static_cast<cl_device_id>(m_pDevice.get()));
    case CL_QUEUE_REFERENCE_COUNT:
        return answer.Value(ReferenceCount());
    case CL_QUEUE_PROPERTIES:
        return answer.Value(m_Properties);
    case CL_QUEUE_SIZE:
        // Only a queue on the device has a size; this runtime offers none.
        return CL_INVALID_COMMAND_QUEUE;
    default:
        return CL_INVALID_VALUE;
    }
}

} // namespace StandIn::CL

using namespace StandIn::CL;

namespace
{

cl_command_queue CreateQueue(cl_context context, cl_device_id device, cl_command_queue_properties properties,
                             cl_int& error)
{
    auto pContext = Registry::Find<Context>(context);
    if (pContext == nullptr)
    {
        error = CL_INVALID_CONTEXT;
        return nullptr;
    }
    auto pDevice = FindDevice(device);
    if (pDevice == nullptr || !pContext->HasDevice(device))
    {
        error = CL_INVALID_DEVICE;
        return nullptr;
    }
    cl_command_queue_properties nKnown = CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE | CL_QUEUE_PROFILING_ENABLE;
    if (CurrentSettings().HasExtension("cl_neb_event_callback"))
    {
        nKnown |= g_CommandInterceptQueueFlag;
    }
    if ((properties & ~nKnown) != 0)
    {
        error = CL_INVALID_VALUE;
        return nullptr;
    }
    return Registry::Publish(std::make_shared<Queue>(pContext, pDevice, properties));
}

// A command that does no work and only orders the queue: a marker or a barrier after its wait list.
cl_int EnqueueOrdering(const char* pEntry, cl_command_type type, cl_command_queue queue, cl_uint nWaitEvents,
                       const cl_event* pWaitList, cl_event* pEventOut)
{
    return RunEntry(pEntry,
                    [&]
                    {
                        CommandSetup setup;
                        cl_int error = setup.Prepare(queue, nWaitEvents, pWaitList);
                        return error != CL_SUCCESS ? error : setup.Submit(type, nullptr, false, pEventOut);
                    });
}

} // namespace

extern "C"
{

    CL_API_ENTRY cl_command_queue CL_API_CALL clCreateCommandQueue(cl_context context, cl_device_id device,
                                                                   cl_command_queue_properties properties,
                                                                   cl_int* errcode_ret)
    {
        return RunCreate<cl_command_queue>("clCreateCommandQueue", errcode_ret,
                                           [&](cl_int& error)
                                           { return CreateQueue(context, device, properties, error); });
    }

    CL_API_ENTRY cl_command_queue CL_API_CALL clCreateCommandQueueWithProperties(
        cl_context context, cl_device_id device, const cl_queue_properties* properties, cl_int* errcode_ret)
    {
        return RunCreate<cl_command_queue>("clCreateCommandQueueWithProperties", errcode_ret,
                                           [&](cl_int& error) -> cl_command_queue
                                           {
                                               if (!CurrentSettings().IsOpenCL20())
                                               {
                                                   error = CL_INVALID_OPERATION;
                                                   return nullptr;
                                               }
                                               cl_command_queue_properties flags = 0;
                                               for (const cl_queue_properties* p = properties;
                                                    p != nullptr && *p != 0; p += 2)
                                               {
                                                   // Queues on the device (CL_QUEUE_SIZE) are not offered.
                                                   if (p[0] != CL_QUEUE_PROPERTIES)
                                                   {
                                                       error = CL_INVALID_VALUE;
                                                       return nullptr;
                                                   }
                                                   flags = p[1];
                                               }
                                               return CreateQueue(context, device, flags, error);
                                           });
    }

    CL_API_ENTRY cl_int CL_API_CALL clRetainCommandQueue(cl_command_queue command_queue)
    {
        return RunEntry(
            "clRetainCommandQueue", [&]
            { return Registry::Retain(command_queue, Kind::Queue) ? CL_SUCCESS : CL_INVALID_COMMAND_QUEUE; });
    }

    CL_API_ENTRY cl_int CL_API_CALL clReleaseCommandQueue(cl_command_queue command_queue)
    {
        return RunEntry("clReleaseCommandQueue",
                        [&] {
                            return Registry::Release(command_queue, Kind::Queue) ? CL_SUCCESS
                                                                                 : CL_INVALID_COMMAND_QUEUE;
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clGetCommandQueueInfo(cl_command_queue command_queue,
                                                          cl_command_queue_info param_name,
                                                          size_t param_value_size, void* param_value,
                                                          size_t* param_value_size_ret)
    {
        return RunEntry("clGetCommandQueueInfo",
                        [&]
                        {
                            auto pQueue = FindQueue(command_queue);
                            if (pQueue == nullptr)
                            {
                                return CL_INVALID_COMMAND_QUEUE;
                            }
                            return pQueue->Answer(
                                param_name, InfoAnswer(param_value_size, param_value, param_value_size_ret));
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clSetCommandQueueProperty(cl_command_queue command_queue,
                                                              cl_command_queue_properties, cl_bool,
                                                              cl_command_queue_properties*)
    {
        return RunEntry(
            "clSetCommandQueueProperty",
            [&] { return FindQueue(command_queue) ? CL_INVALID_OPERATION : CL_INVALID_COMMAND_QUEUE; });
    }

    CL_API_ENTRY cl_int CL_API_CALL clFlush(cl_command_queue command_queue)
    {
        return RunEntry("clFlush",
                        [&] { return FindQueue(command_queue) ? CL_SUCCESS : CL_INVALID_COMMAND_QUEUE; });
    }

    CL_API_ENTRY cl_int CL_API_CALL clFinish(cl_command_queue command_queue)
    {
        return RunEntry("clFinish",
                        [&]
                        {
                            auto pQueue = FindQueue(command_queue);
                            return pQueue ? pQueue->Finish() : CL_INVALID_COMMAND_QUEUE;
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueMarkerWithWaitList(cl_command_queue command_queue,
                                                                cl_uint num_events_in_wait_list,
                                                                const cl_event* event_wait_list,
                                                                cl_event* event)
    {
        return EnqueueOrdering("clEnqueueMarkerWithWaitList", CL_COMMAND_MARKER, command_queue,
                               num_events_in_wait_list, event_wait_list, event);
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueBarrierWithWaitList(cl_command_queue command_queue,
                                                                 cl_uint num_events_in_wait_list,
                                                                 const cl_event* event_wait_list,
                                                                 cl_event* event)
    {
        return EnqueueOrdering("clEnqueueBarrierWithWaitList", CL_COMMAND_BARRIER, command_queue,
                               num_events_in_wait_list, event_wait_list, event);
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueMarker(cl_command_queue command_queue, cl_event* event)
    {
        return RunEntry("clEnqueueMarker",
                        [&]
                        {
                            auto pQueue = FindQueue(command_queue);
                            if (pQueue == nullptr)
                            {
                                return CL_INVALID_COMMAND_QUEUE;
                            }
                            if (event == nullptr)
                            {
                                return CL_INVALID_VALUE;
                            }
                            pQueue->Enqueue(CL_COMMAND_MARKER, {}, nullptr, event);
                            return CL_SUCCESS;
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueBarrier(cl_command_queue command_queue)
    {
        return RunEntry("clEnqueueBarrier",
                        [&]
                        {
                            auto pQueue = FindQueue(command_queue);
                            if (pQueue == nullptr)
                            {
                                return CL_INVALID_COMMAND_QUEUE;
                            }
                            pQueue->Enqueue(CL_COMMAND_BARRIER, {}, nullptr, nullptr);
                            return CL_SUCCESS;
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueWaitForEvents(cl_command_queue command_queue, cl_uint num_events,
                                                           const cl_event* event_list)
    {
        return RunEntry("clEnqueueWaitForEvents",
                        [&]
                        {
                            auto pQueue = FindQueue(command_queue);
                            if (pQueue == nullptr)
                            {
                                return CL_INVALID_COMMAND_QUEUE;
                            }
                            if (num_events == 0 || event_list == nullptr)
                            {
                                return CL_INVALID_VALUE;
                            }
                            std::vector<std::shared_ptr<Event>> waitList;
                            cl_int error =
                                CollectWaitList(num_events, event_list, pQueue->GetContext().get(), waitList);
                            if (error != CL_SUCCESS)
                            {
                                return error == CL_INVALID_EVENT_WAIT_LIST ? CL_INVALID_EVENT : error;
                            }
                            pQueue->Enqueue(CL_COMMAND_BARRIER, std::move(waitList), nullptr, nullptr);
                            return CL_SUCCESS;
                        });
    }

} // extern "C"
