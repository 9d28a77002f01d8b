#pragma once

#include <CL/cl.h>

// How the library learns that a command it enqueued has ended, and how it ended. A command's own completion
// status is what tells: clFinish and clWaitForEvents report only whether the wait itself went well, and a
// failed wait says nothing about whether the command still runs.

// An event of the library's own, released whatever happens.
class CommandEvent
{
public:
    CommandEvent() = default;
    ~CommandEvent();
    CommandEvent(const CommandEvent&) = delete;
    CommandEvent& operator=(const CommandEvent&) = delete;

    cl_event* Out() { return &m_Event; }
    cl_event Get() const { return m_Event; }

private:
    cl_event m_Event = nullptr;
};

// The end of one command.
struct CommandEnd
{
    // The command can no longer run: it completed or the device ended it with an error.
    bool bSettled = false;
    // CL_COMPLETE, the device's (negative) error, or, when not settled, the last failed call's code.
    cl_int status = CL_OUT_OF_RESOURCES;

    bool Completed() const { return bSettled && status == CL_COMPLETE; }
};

// Waits for the command of `event`, enqueued on `queue`, until it has ended, and gives its status. A wait or
// status query that fails is tried again after draining the queue, a few times; only a runtime that refuses
// all of them leaves the command unsettled.
CommandEnd WaitForCommandEnd(cl_command_queue queue, cl_event event);
