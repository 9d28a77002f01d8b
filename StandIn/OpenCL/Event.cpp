#include "Event.h"

#include "Queue.h"

#include <chrono>
#include <utility>

namespace StandIn::CL
{
namespace
{

cl_ulong NowInNanoseconds()
{
    using namespace std::chrono;
    return static_cast<cl_ulong>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

// Queued 3, submitted 2, running 1, complete 0; a negative status ends the event like completion.
bool IsFinal(cl_int status)
{
    return status <= CL_COMPLETE;
}

// A callback registered for `state` is due once the event reached it; an error reaches every state.
bool IsDue(cl_int state, cl_int status)
{
    return status < 0 || status <= state;
}

} // namespace

Event::Event(std::shared_ptr<Context> pContext, std::shared_ptr<Queue> pQueue, cl_command_type type)
    : Object(Kind::Event), m_pContext(std::move(pContext)), m_pQueue(std::move(pQueue)), m_CommandType(type),
      m_bProfiled(m_pQueue != nullptr && (m_pQueue->Properties() & CL_QUEUE_PROFILING_ENABLE) != 0),
      m_Status(m_pQueue == nullptr ? CL_SUBMITTED : CL_QUEUED)
{
    m_Times[0] = NowInNanoseconds();
}

Event::~Event() = default;

cl_int Event::Status() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Status;
}

void Event::MoveTo(cl_int status)
{
    std::vector<Registered> due;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (IsFinal(m_Status) || (status >= 0 && status >= m_Status))
        {
            return;
        }
        cl_int nReached = status < 0 ? CL_COMPLETE : status;
        for (cl_int state = m_Status - 1; state >= nReached; --state)
        {
            m_Times[CL_QUEUED - state] = NowInNanoseconds();
        }
        m_Status = status;
        for (auto registered = m_Callbacks.begin(); registered != m_Callbacks.end();)
        {
            if (IsDue(registered->state, status))
            {
                due.push_back(*registered);
                registered = m_Callbacks.erase(registered);
            }
            else
            {
                ++registered;
            }
        }
    }
    m_Changed.notify_all();
    for (const Registered& registered : due)
    {
        registered.pCallback(this, status < 0 ? status : registered.state, registered.pUserData);
    }
}

cl_int Event::Wait() const
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this] { return IsFinal(m_Status); });
    return m_Status;
}

bool Event::WaitWouldDeadlock() const
{
    return m_pQueue != nullptr && !IsFinal(Status()) && m_pQueue->IsWorkerThread();
}

void Event::AddCallback(cl_int state, Callback pCallback, void* pUserData)
{
    cl_int status;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        status = m_Status;
        if (!IsDue(state, status))
        {
            m_Callbacks.push_back({state, pCallback, pUserData});
            return;
        }
    }
    pCallback(this, status < 0 ? status : state, pUserData);
}

cl_int Event::Answer(cl_event_info param, const InfoAnswer& answer) const
{
    switch (param)
    {
    case CL_EVENT_COMMAND_QUEUE:
        return answer.Value(m_pQueue ? static_cast<cl_command_queue>(m_pQueue.get()) : nullptr);
    case CL_EVENT_CONTEXT:
        return answer.Value(static_cast<cl_context>(m_pContext.get()));
    case CL_EVENT_COMMAND_TYPE:
        return answer.Value(m_CommandType);
    case CL_EVENT_COMMAND_EXECUTION_STATUS:
        return answer.Value(Status());
    case CL_EVENT_REFERENCE_COUNT:
        return answer.Value(ReferenceCount());
    default:
        return CL_INVALID_VALUE;
    }
}

cl_int Event::AnswerProfiling(cl_profiling_info param, const InfoAnswer& answer) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_bProfiled || !IsFinal(m_Status))
    {
        return CL_PROFILING_INFO_NOT_AVAILABLE;
    }
    switch (param)
    {
    case CL_PROFILING_COMMAND_QUEUED:
        return answer.Value(m_Times[0]);
    case CL_PROFILING_COMMAND_SUBMIT:
        return answer.Value(m_Times[1]);
    case CL_PROFILING_COMMAND_START:
        return answer.Value(m_Times[2]);
    case CL_PROFILING_COMMAND_END:
    case CL_PROFILING_COMMAND_COMPLETE:
        return answer.Value(m_Times[3]);
    default:
        return CL_INVALID_VALUE;
    }
}

cl_int CollectWaitList(cl_uint nEvents, const cl_event* pEvents, const Context* pContext,
                       std::vector<std::shared_ptr<Event>>& events)
{
    events.clear();
    if ((nEvents == 0) != (pEvents == nullptr))
    {
        return CL_INVALID_EVENT_WAIT_LIST;
    }
    for (cl_uint i = 0; i < nEvents; ++i)
    {
        auto pEvent = Registry::Find<Event>(pEvents[i]);
        if (pEvent == nullptr)
        {
            return CL_INVALID_EVENT_WAIT_LIST;
        }
        if (pContext != nullptr && pEvent->GetContext().get() != pContext)
        {
            return CL_INVALID_CONTEXT;
        }
        events.push_back(pEvent);
    }
    return CL_SUCCESS;
}

} // namespace StandIn::CL

using namespace StandIn::CL;

extern "C"
{

    CL_API_ENTRY cl_int CL_API_CALL clWaitForEvents(cl_uint num_events, const cl_event* event_list)
    {
        return RunEntry("clWaitForEvents",
                        [&]
                        {
                            if (num_events == 0 || event_list == nullptr)
                            {
                                return CL_INVALID_VALUE;
                            }
                            std::vector<std::shared_ptr<Event>> events;
                            if (CollectWaitList(num_events, event_list, nullptr, events) != CL_SUCCESS)
                            {
                                return CL_INVALID_EVENT;
                            }
                            for (const auto& pEvent : events)
                            {
                                if (pEvent->GetContext() != events.front()->GetContext())
                                {
                                    return CL_INVALID_CONTEXT;
                                }
                            }
                            for (const auto& pEvent : events)
                            {
                                if (pEvent->WaitWouldDeadlock())
                                {
                                    return CL_INVALID_OPERATION;
                                }
                            }
                            cl_int result = CL_SUCCESS;
                            for (const auto& pEvent : events)
                            {
                                if (pEvent->Wait() < 0)
                                {
                                    result = CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST;
                                }
                            }
                            return result;
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clGetEventInfo(cl_event event, cl_event_info param_name,
                                                   size_t param_value_size, void* param_value,
                                                   size_t* param_value_size_ret)
    {
        return RunEntry("clGetEventInfo",
                        [&]
                        {
                            auto pEvent = Registry::Find<Event>(event);
                            if (pEvent == nullptr)
                            {
                                return CL_INVALID_EVENT;
                            }
                            return pEvent->Answer(
                                param_name, InfoAnswer(param_value_size, param_value, param_value_size_ret));
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clGetEventProfilingInfo(cl_event event, cl_profiling_info param_name,
                                                            size_t param_value_size, void* param_value,
                                                            size_t* param_value_size_ret)
    {
        return RunEntry("clGetEventProfilingInfo",
                        [&]
                        {
                            auto pEvent = Registry::Find<Event>(event);
                            if (pEvent == nullptr)
                            {
                                return CL_INVALID_EVENT;
                            }
                            if (pEvent->IsUserEvent())
                            {
                                return CL_PROFILING_INFO_NOT_AVAILABLE;
                            }
                            return pEvent->AnswerProfiling(
                                param_name, InfoAnswer(param_value_size, param_value, param_value_size_ret));
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clRetainEvent(cl_event event)
    {
        return RunEntry("clRetainEvent",
                        [&] { return Registry::Retain(event, Kind::Event) ? CL_SUCCESS : CL_INVALID_EVENT; });
    }

    CL_API_ENTRY cl_int CL_API_CALL clReleaseEvent(cl_event event)
    {
        return RunEntry("clReleaseEvent", [&]
                        { return Registry::Release(event, Kind::Event) ? CL_SUCCESS : CL_INVALID_EVENT; });
    }

    CL_API_ENTRY cl_int CL_API_CALL clSetEventCallback(cl_event event, cl_int command_exec_callback_type,
                                                       Event::Callback pfn_notify, void* user_data)
    {
        return RunEntry("clSetEventCallback",
                        [&]
                        {
                            auto pEvent = Registry::Find<Event>(event);
                            if (pEvent == nullptr)
                            {
                                return CL_INVALID_EVENT;
                            }
                            bool bKnownState = command_exec_callback_type == CL_SUBMITTED ||
                                               command_exec_callback_type == CL_RUNNING ||
                                               command_exec_callback_type == CL_COMPLETE;
                            if (pfn_notify == nullptr || !bKnownState)
                            {
                                return CL_INVALID_VALUE;
                            }
                            pEvent->AddCallback(command_exec_callback_type, pfn_notify, user_data);
                            return CL_SUCCESS;
                        });
    }

    CL_API_ENTRY cl_event CL_API_CALL clCreateUserEvent(cl_context context, cl_int* errcode_ret)
    {
        return RunCreate<cl_event>("clCreateUserEvent", errcode_ret,
                                   [&](cl_int& error) -> cl_event
                                   {
                                       auto pContext = Registry::Find<Context>(context);
                                       if (pContext == nullptr)
                                       {
                                           error = CL_INVALID_CONTEXT;
                                           return nullptr;
                                       }
                                       return Registry::Publish(
                                           std::make_shared<Event>(pContext, nullptr, CL_COMMAND_USER));
                                   });
    }

    CL_API_ENTRY cl_int CL_API_CALL clSetUserEventStatus(cl_event event, cl_int execution_status)
    {
        return RunEntry("clSetUserEventStatus",
                        [&]
                        {
                            auto pEvent = Registry::Find<Event>(event);
                            if (pEvent == nullptr || !pEvent->IsUserEvent())
                            {
                                return CL_INVALID_EVENT;
                            }
                            if (execution_status > CL_COMPLETE)
                            {
                                return CL_INVALID_VALUE;
                            }
                            if (pEvent->Status() <= CL_COMPLETE)
                            {
                                return CL_INVALID_OPERATION;
                            }
                            pEvent->MoveTo(execution_status);
                            return CL_SUCCESS;
                        });
    }

} // extern "C"
