// The object-metadata extension's entry points and the session key.
#include "MetadataExtension.h"

#include "Enqueue.h"
#include "Interception.h"

#include <boost/thread/mutex.hpp>

#include <atomic>

namespace
{

using CreateKeyFn = std::size_t(CL_API_CALL*)(cl_platform_id, void(CL_CALLBACK*)(void*), cl_int*);
using SetValueFn = cl_int(CL_API_CALL*)(void*, std::size_t, void*);
using GetValueFn = cl_int(CL_API_CALL*)(void*, std::size_t, void**);

struct MetadataTrio
{
    const char* szCreate;
    const char* szGet;
    const char* szSet;
};

// The maker's names first.
constexpr MetadataTrio s_Trios[] = {
    {"clCreateKeyNEB", "clObjectGetValueForKeyNEB", "clObjectSetValueForKeyNEB"},
    {"clCreateKeyEXT", "clObjectGetValueForKeyEXT", "clObjectSetValueForKeyEXT"},
};

boost::mutex g_mutexMetadataExt;
// Written once under the mutex, before the flag is published; read afterwards without it.
GetValueFn s_GetValue = nullptr;
SetValueFn s_SetValue = nullptr;
std::size_t s_keyKernelDebugState = 0;
std::atomic<bool> s_bObjectMetadataInitialized{false};

} // namespace

bool InitializeMetadataExtension(cl_command_queue queue)
{
    boost::mutex::scoped_lock lock(g_mutexMetadataExt);
    if (s_bObjectMetadataInitialized.load())
    {
        return true;
    }
    cl_platform_id platform = nullptr;
    if (GetPlatform(queue, &platform) != CL_SUCCESS)
    {
        return false;
    }
    for (const MetadataTrio& trio : s_Trios)
    {
        auto create = reinterpret_cast<CreateKeyFn>(GetExtensionFunction(platform, trio.szCreate));
        auto get = reinterpret_cast<GetValueFn>(GetExtensionFunction(platform, trio.szGet));
        auto set = reinterpret_cast<SetValueFn>(GetExtensionFunction(platform, trio.szSet));
        if (create == nullptr || get == nullptr || set == nullptr)
        {
            continue;
        }
        cl_int error = CL_SUCCESS;
        const std::size_t key = create(platform, nullptr, &error);
        // A complete trio whose key cannot be made is the answer: the other trio is not tried.
        if (key == 0)
        {
            return false;
        }
        s_GetValue = get;
        s_SetValue = set;
        s_keyKernelDebugState = key;
        s_bObjectMetadataInitialized.store(true);
        return true;
    }
    return false;
}

cl_int SetSessionOnEvent(cl_event event, void* pSession)
{
    if (!s_bObjectMetadataInitialized.load())
    {
        return CL_INVALID_OPERATION;
    }
    return s_SetValue(event, s_keyKernelDebugState, pSession);
}

cl_int GetSessionOfEvent(cl_event event, void** ppSession)
{
    if (!s_bObjectMetadataInitialized.load())
    {
        return CL_INVALID_OPERATION;
    }
    return s_GetValue(event, s_keyKernelDebugState, ppSession);
}
