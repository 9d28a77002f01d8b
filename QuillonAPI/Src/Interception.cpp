// Platform extension tests and the property lists that make the runtime hand dispatches to the library.
#include "Interception.h"

#include "CLCall.h"
#include "CLDispatchTableAPI.h"
#include "DebugLoop.h"

#include <cstring>

using NEB_ShaderDebugger::CLCall;
using QuillonAPI::g_CLDispatchTable;

namespace
{

constexpr const char* s_szEventCallbackExtension = "cl_neb_event_callback";
constexpr const char* s_ObjectMetadataExtensions[] = {"cl_neb_object_metadata", "cl_ext_object_metadata"};
constexpr const char* s_ObjectMetadataKeyFunctions[] = {"clCreateKeyNEB", "clCreateKeyEXT"};

cl_platform_id DevicePlatform(cl_device_id device)
{
    cl_platform_id platform = nullptr;
    if (CLCall(g_CLDispatchTable.GetDeviceInfo, device, cl_device_info(CL_DEVICE_PLATFORM),
               sizeof(cl_platform_id), &platform, nullptr) != CL_SUCCESS)
    {
        return nullptr;
    }
    return platform;
}

bool ListsExtension(cl_platform_id platform, const char* szExtension)
{
    return GetPlatformInfoString(platform, CL_PLATFORM_EXTENSIONS).find(szExtension) != std::string::npos;
}

template <class T>
std::size_t CountPairs(const T* pProperties)
{
    std::size_t nPairs = 0;
    while (pProperties != nullptr && pProperties[2 * nPairs] != 0)
    {
        ++nPairs;
    }
    return nPairs;
}

bool PlatformDevices(cl_platform_id platform, std::vector<cl_device_id>& devices)
{
    cl_uint nDevices = 0;
    const cl_int error = CLCall(g_CLDispatchTable.GetDeviceIDs, platform, cl_device_type(CL_DEVICE_TYPE_ALL),
                                cl_uint(0), nullptr, &nDevices);
    devices.clear();
    // A platform with no device at all answers CL_DEVICE_NOT_FOUND: nothing of it can match.
    if (error == CL_DEVICE_NOT_FOUND || (error == CL_SUCCESS && nDevices == 0))
    {
        return true;
    }
    if (error != CL_SUCCESS)
    {
        return false;
    }
    devices.resize(nDevices);
    return CLCall(g_CLDispatchTable.GetDeviceIDs, platform, cl_device_type(CL_DEVICE_TYPE_ALL), nDevices,
                  devices.data(), nullptr) == CL_SUCCESS;
}

} // namespace

std::string GetPlatformInfoString(cl_platform_id platform, cl_platform_info name)
{
    std::size_t nSize = 0;
    if (CLCall(g_CLDispatchTable.GetPlatformInfo, platform, name, std::size_t(0), nullptr, &nSize) !=
            CL_SUCCESS ||
        nSize == 0)
    {
        return std::string();
    }
    std::string strText(nSize, '\0');
    if (CLCall(g_CLDispatchTable.GetPlatformInfo, platform, name, nSize, strText.data(), nullptr) !=
        CL_SUCCESS)
    {
        return std::string();
    }
    strText.resize(std::strlen(strText.c_str()));
    return strText;
}

bool IsNEBEventCallbackSupported(cl_platform_id platform)
{
    return ListsExtension(platform, s_szEventCallbackExtension);
}

bool IsNEBEventCallbackSupported(cl_device_id device)
{
    const cl_platform_id platform = DevicePlatform(device);
    return platform != nullptr && IsNEBEventCallbackSupported(platform);
}

void* GetExtensionFunction(cl_platform_id platform, const char* szName)
{
    // The platform form exists from OpenCL 1.2 on, whatever later level the loader reports. It asks the
    // platform itself; the plain form, which a loader may answer only for some platforms or not at all, is
    // the fallback.
    void* pEntry = nullptr;
    if (g_CLDispatchTable.OpenCLLoaded() >= OpenCLModule::OpenCL_1_2 &&
        g_CLDispatchTable.GetExtensionFunctionAddressForPlatform != nullptr)
    {
        pEntry = g_CLDispatchTable.GetExtensionFunctionAddressForPlatform(platform, szName);
    }
    if (pEntry == nullptr && g_CLDispatchTable.GetExtensionFunctionAddress != nullptr)
    {
        pEntry = g_CLDispatchTable.GetExtensionFunctionAddress(szName);
    }
    return pEntry;
}

bool IsEXTObjectMetadataSupported(cl_platform_id platform)
{
    for (const char* szExtension : s_ObjectMetadataExtensions)
    {
        if (ListsExtension(platform, szExtension))
        {
            return true;
        }
    }
    for (const char* szFunction : s_ObjectMetadataKeyFunctions)
    {
        if (GetExtensionFunction(platform, szFunction) != nullptr)
        {
            return true;
        }
    }
    return false;
}

bool IsEXTObjectMetadataSupported(cl_device_id device)
{
    const cl_platform_id platform = DevicePlatform(device);
    return platform != nullptr && IsEXTObjectMetadataSupported(platform);
}

bool isValidDevice(cl_device_id device)
{
    cl_uint nPlatforms = 0;
    if (CLCall(g_CLDispatchTable.GetPlatformIDs, cl_uint(0), nullptr, &nPlatforms) != CL_SUCCESS ||
        nPlatforms == 0)
    {
        return false;
    }
    std::vector<cl_platform_id> platforms(nPlatforms);
    if (CLCall(g_CLDispatchTable.GetPlatformIDs, nPlatforms, platforms.data(), nullptr) != CL_SUCCESS)
    {
        return false;
    }
    std::vector<cl_device_id> devices;
    for (cl_platform_id platform : platforms)
    {
        if (!PlatformDevices(platform, devices))
        {
            return false;
        }
        for (cl_device_id listed : devices)
        {
            if (listed == device)
            {
                return true;
            }
        }
    }
    return false;
}

std::vector<cl_context_properties> AppendCommandIntercept(const cl_context_properties* pProperties,
                                                          const cl_device_id* pDevices)
{
    const std::size_t nPairs = CountPairs(pProperties);
    std::vector<cl_context_properties> properties;
    properties.reserve(2 * (nPairs + 1) + 1);
    properties.assign(pProperties, pProperties + 2 * nPairs);
    if (pDevices != nullptr && IsNEBEventCallbackSupported(pDevices[0]))
    {
        properties.push_back(g_CommandInterceptProperty);
        properties.push_back(reinterpret_cast<cl_context_properties>(&CommandInterceptCallback));
    }
    properties.push_back(0);
    return properties;
}

std::vector<cl_queue_properties> AppendCommandIntercept(const cl_queue_properties* pProperties,
                                                        cl_device_id device)
{
    const std::size_t nPairs = CountPairs(pProperties);
    std::vector<cl_queue_properties> properties;
    properties.reserve(2 * (nPairs + 1) + 1);
    properties.assign(pProperties, pProperties + 2 * nPairs);
    if (IsNEBEventCallbackSupported(device))
    {
        std::size_t nQueueProperties = nPairs;
        for (std::size_t i = 0; i < nPairs; ++i)
        {
            if (properties[2 * i] == CL_QUEUE_PROPERTIES)
            {
                nQueueProperties = i;
            }
        }
        if (nQueueProperties < nPairs)
        {
            properties[2 * nQueueProperties + 1] |= g_CommandInterceptQueueFlag;
        }
        else
        {
            properties.push_back(CL_QUEUE_PROPERTIES);
            properties.push_back(g_CommandInterceptQueueFlag);
        }
    }
    properties.push_back(0);
    return properties;
}

bool ContextInterceptsCommands(cl_command_queue queue)
{
    cl_context context = nullptr;
    std::size_t nSize = 0;
    if (CLCall(g_CLDispatchTable.GetCommandQueueInfo, queue, cl_command_queue_info(CL_QUEUE_CONTEXT),
               sizeof(cl_context), &context, nullptr) != CL_SUCCESS ||
        CLCall(g_CLDispatchTable.GetContextInfo, context, cl_context_info(CL_CONTEXT_PROPERTIES),
               std::size_t(0), nullptr, &nSize) != CL_SUCCESS)
    {
        return false;
    }
    std::vector<cl_context_properties> properties(nSize / sizeof(cl_context_properties) + 1, 0);
    if (nSize != 0 &&
        CLCall(g_CLDispatchTable.GetContextInfo, context, cl_context_info(CL_CONTEXT_PROPERTIES), nSize,
               properties.data(), nullptr) != CL_SUCCESS)
    {
        return false;
    }
    const auto callback = reinterpret_cast<cl_context_properties>(&CommandInterceptCallback);
    for (std::size_t i = 0; i + 1 < properties.size() && properties[i] != 0; i += 2)
    {
        if (properties[i] == g_CommandInterceptProperty && properties[i + 1] == callback)
        {
            return true;
        }
    }
    return false;
}
