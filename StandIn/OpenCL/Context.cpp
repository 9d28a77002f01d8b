#include "Context.h"

#include <algorithm>
#include <utility>

namespace StandIn::CL
{

Context::Context(std::vector<std::shared_ptr<Device>> devices, std::vector<cl_context_properties> properties,
                 CommandInterceptFunction pIntercept, NotifyFunction pNotify, void* pNotifyData)
    : Object(Kind::Context), m_Devices(std::move(devices)), m_Properties(std::move(properties)),
      m_pIntercept(pIntercept), m_pNotify(pNotify), m_pNotifyData(pNotifyData)
{
}

Context::~Context() = default;

bool Context::HasDevice(cl_device_id device) const
{
    return std::any_of(m_Devices.begin(), m_Devices.end(),
                       [&](const auto& pDevice)
                       { return static_cast<cl_device_id>(pDevice.get()) == device; });
}

void Context::Notify(const std::string& strMessage) const
{
    if (m_pNotify != nullptr)
    {
        m_pNotify(strMessage.c_str(), nullptr, 0, m_pNotifyData);
    }
}

cl_int Context::Answer(cl_context_info param, const InfoAnswer& answer) const
{
    switch (param)
    {
    case CL_CONTEXT_REFERENCE_COUNT:
        return answer.Value(ReferenceCount());
    case CL_CONTEXT_NUM_DEVICES:
        return answer.Value(static_cast<cl_uint>(m_Devices.size()));
    case CL_CONTEXT_DEVICES:
    {
        std::vector<cl_device_id> handles;
        for (const auto& pDevice : m_Devices)
        {
            handles.push_back(pDevice.get());
        }
        return answer.Array(handles);
    }
    case CL_CONTEXT_PROPERTIES:
        return answer.Array(m_Properties);
    default:
        return CL_INVALID_VALUE;
    }
}

} // namespace StandIn::CL

using namespace StandIn::CL;

namespace
{

struct ParsedProperties
{
    cl_int error = CL_SUCCESS;
    std::vector<cl_context_properties> copy;
    CommandInterceptFunction pIntercept = nullptr;
};

// Checks the (key, value) list: each key once, the platform must be this one, and the intercept property
// only while the event-callback extension is offered.
ParsedProperties ParseProperties(const cl_context_properties* pProperties)
{
    ParsedProperties parsed;
    if (pProperties == nullptr)
    {
        return parsed;
    }
    std::vector<cl_context_properties> seen;
    bool bInterceptOffered = CurrentSettings().HasExtension("cl_neb_event_callback");
    for (const cl_context_properties* p = pProperties; *p != 0; p += 2)
    {
        cl_context_properties key = p[0];
        cl_context_properties value = p[1];
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
        {
            parsed.error = CL_INVALID_PROPERTY;
            return parsed;
        }
        seen.push_back(key);
        if (key == CL_CONTEXT_PLATFORM)
        {
            // Property lists carry handles and callbacks as integers.
            // NOLINTNEXTLINE(performance-no-int-to-ptr)
            if (Registry::Find<Platform>(reinterpret_cast<const void*>(value)) == nullptr)
            {
                parsed.error = CL_INVALID_PLATFORM;
                return parsed;
            }
        }
        else if (key == CL_CONTEXT_INTEROP_USER_SYNC)
        {
        }
        else if (key == g_CommandInterceptProperty && bInterceptOffered)
        {
            // NOLINTNEXTLINE(performance-no-int-to-ptr)
            parsed.pIntercept = reinterpret_cast<CommandInterceptFunction>(value);
        }
        else
        {
            parsed.error = CL_INVALID_PROPERTY;
            return parsed;
        }
        parsed.copy.push_back(key);
        parsed.copy.push_back(value);
    }
    parsed.copy.push_back(0);
    return parsed;
}

cl_context Publish(std::vector<std::shared_ptr<Device>> devices, ParsedProperties& parsed,
                   Context::NotifyFunction pNotify, void* pUserData)
{
    auto pContext = std::make_shared<Context>(std::move(devices), std::move(parsed.copy), parsed.pIntercept,
                                              pNotify, pUserData);
    return Registry::Publish(pContext);
}

} // namespace

extern "C"
{

    CL_API_ENTRY cl_context CL_API_CALL clCreateContext(const cl_context_properties* properties,
                                                        cl_uint num_devices, const cl_device_id* devices,
                                                        Context::NotifyFunction pfn_notify, void* user_data,
                                                        cl_int* errcode_ret)
    {
        return RunCreate<cl_context>("clCreateContext", errcode_ret,
                                     [&](cl_int& error) -> cl_context
                                     {
                                         if (devices == nullptr || num_devices == 0 ||
                                             (pfn_notify == nullptr && user_data != nullptr))
                                         {
                                             error = CL_INVALID_VALUE;
                                             return nullptr;
                                         }
                                         std::vector<std::shared_ptr<Device>> chosen;
                                         for (cl_uint i = 0; i < num_devices; ++i)
                                         {
                                             auto pDevice = FindDevice(devices[i]);
                                             if (pDevice == nullptr)
                                             {
                                                 error = CL_INVALID_DEVICE;
                                                 return nullptr;
                                             }
                                             chosen.push_back(pDevice);
                                         }
                                         ParsedProperties parsed = ParseProperties(properties);
                                         if ((error = parsed.error) != CL_SUCCESS)
                                         {
                                             return nullptr;
                                         }
                                         return Publish(std::move(chosen), parsed, pfn_notify, user_data);
                                     });
    }

    CL_API_ENTRY cl_context CL_API_CALL clCreateContextFromType(const cl_context_properties* properties,
                                                                cl_device_type device_type,
                                                                Context::NotifyFunction pfn_notify,
                                                                void* user_data, cl_int* errcode_ret)
    {
        return RunCreate<cl_context>("clCreateContextFromType", errcode_ret,
                                     [&](cl_int& error) -> cl_context
                                     {
                                         if (pfn_notify == nullptr && user_data != nullptr)
                                         {
                                             error = CL_INVALID_VALUE;
                                             return nullptr;
                                         }
                                         ParsedProperties parsed = ParseProperties(properties);
                                         if ((error = parsed.error) != CL_SUCCESS)
                                         {
                                             return nullptr;
                                         }
                                         std::vector<std::shared_ptr<Device>> chosen;
                                         for (const auto& pDevice : ListedDevices())
                                         {
                                             bool bDefault = (device_type & CL_DEVICE_TYPE_DEFAULT) != 0 &&
                                                             chosen.empty();
                                             if ((pDevice->Type() & device_type) != 0 || bDefault)
                                             {
                                                 chosen.push_back(pDevice);
                                             }
                                         }
                                         if (chosen.empty())
                                         {
                                             error = CL_DEVICE_NOT_FOUND;
                                             return nullptr;
                                         }
                                         return Publish(std::move(chosen), parsed, pfn_notify, user_data);
                                     });
    }

    CL_API_ENTRY cl_int CL_API_CALL clRetainContext(cl_context context)
    {
        return RunEntry(
            "clRetainContext",
            [&] { return Registry::Retain(context, Kind::Context) ? CL_SUCCESS : CL_INVALID_CONTEXT; });
    }

    CL_API_ENTRY cl_int CL_API_CALL clReleaseContext(cl_context context)
    {
        return RunEntry(
            "clReleaseContext",
            [&] { return Registry::Release(context, Kind::Context) ? CL_SUCCESS : CL_INVALID_CONTEXT; });
    }

    CL_API_ENTRY cl_int CL_API_CALL clGetContextInfo(cl_context context, cl_context_info param_name,
                                                     size_t param_value_size, void* param_value,
                                                     size_t* param_value_size_ret)
    {
        return RunEntry("clGetContextInfo",
                        [&]
                        {
                            auto pContext = Registry::Find<Context>(context);
                            if (pContext == nullptr)
                            {
                                return CL_INVALID_CONTEXT;
                            }
                            return pContext->Answer(
                                param_name, InfoAnswer(param_value_size, param_value, param_value_size_ret));
                        });
    }

} // extern "C"
