#pragma once

#include "Entry.h"
#include "Object.h"
#include "Platform.h"

#include <CL/cl.h>

#include <memory>
#include <string>
#include <vector>

namespace StandIn::CL
{

// The command-intercept property of the event-callback extension: its value is a function that the queue
// worker calls for every command of a flagged queue, after the command's wait list and before it runs.
// It returns 1 when it has carried the command out itself (the command's event then completes with the
// error code it stored, CL_COMPLETE for CL_SUCCESS) and 0 when the runtime is to run the command.
constexpr cl_context_properties g_CommandInterceptProperty = 0x403D;
using CommandInterceptFunction = cl_int(CL_CALLBACK*)(cl_event event, cl_int* errcode_ret);

class Context : public Object, public _cl_context
{
public:
    using Handle = cl_context;
    static constexpr Kind kind = Kind::Context;

    using NotifyFunction = void(CL_CALLBACK*)(const char*, const void*, size_t, void*);

    Context(std::vector<std::shared_ptr<Device>> devices, std::vector<cl_context_properties> properties,
            CommandInterceptFunction pIntercept, NotifyFunction pNotify, void* pNotifyData);
    ~Context() override;

    const std::vector<std::shared_ptr<Device>>& Devices() const { return m_Devices; }
    bool HasDevice(cl_device_id device) const;
    CommandInterceptFunction InterceptFunction() const { return m_pIntercept; }
    // Tells the application's notification function, when it gave one, why something failed on a queue
    // worker, where no error code reaches it.
    void Notify(const std::string& strMessage) const;
    cl_int Answer(cl_context_info param, const InfoAnswer& answer) const;

private:
    std::vector<std::shared_ptr<Device>> m_Devices;
    // As the application gave them, terminator included; empty when it gave none.
    std::vector<cl_context_properties> m_Properties;
    CommandInterceptFunction m_pIntercept;
    NotifyFunction m_pNotify;
    void* m_pNotifyData;
};

} // namespace StandIn::CL
