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

boost::mutex g_mutexMetadataExt;
// Written once under the mutex, before their trio's flag is published; read afterwards without it.
CreateKeyFn clCreateKeyEXT = nullptr;
GetValueFn clObjectGetValueForKeyEXT = nullptr;
SetValueFn clObjectSetValueForKeyEXT = nullptr;
std::atomic<bool> s_bExtObjectMetadataInitialized{false};
CreateKeyFn clCreateKeyNEB = nullptr;
GetValueFn clObjectGetValueForKeyNEB = nullptr;
SetValueFn clObjectSetValueForKeyNEB = nullptr;
std::atomic<bool> s_bNebObjectMetadataInitialized{false};
std::size_t s_keyKernelDebugState = 0;

// One trio: its names and the variables that receive its entry points.
struct MetadataTrio
{
    const char* szCreate;
    const char* szGet;
    const char* szSet;
    CreateKeyFn& create;
    GetValueFn& get;
    SetValueFn& set;
    std::atomic<bool>& bInitialized;
};

// The maker's trio first.
MetadataTrio s_Trios[] = {
    {"clCreateKeyNEB", "clObjectGetValueForKeyNEB", "clObjectSetValueForKeyNEB", clCreateKeyNEB,
     clObjectGetValueForKeyNEB, clObjectSetValueForKeyNEB, s_bNebObjectMetadataInitialized},
    {"clCreateKeyEXT", "clObjectGetValueForKeyEXT", "clObjectSetValueForKeyEXT", clCreateKeyEXT,
     clObjectGetValueForKeyEXT, clObjectSetValueForKeyEXT, s_bExtObjectMetadataInitialized},
};

bool IsObjectMetadataInitialized()
{
    return s_bNebObjectMetadataInitialized.load() || s_bExtObjectMetadataInitialized.load();
}

// The get and set entry points of the trio that was set up; the maker's when both were.
GetValueFn GetValueEntry()
{
    return s_bNebObjectMetadataInitialized.load() ? clObjectGetValueForKeyNEB : clObjectGetValueForKeyEXT;
}

SetValueFn SetValueEntry()
{
    return s_bNebObjectMetadataInitialized.load() ? clObjectSetValueForKeyNEB : clObjectSetValueForKeyEXT;
}

} // namespace

bool InitializeMetadataExtension(cl_command_queue queue)
{
    boost::mutex::scoped_lock lock(g_mutexMetadataExt);
    if (IsObjectMetadataInitialized())
    {
        return true;
    }
    cl_platform_id platform = nullptr;
    if (GetPlatform(queue, &platform) != CL_SUCCESS)
    {
        return false;
    }
    for (MetadataTrio& trio : s_Trios)
    {
        auto create = reinterpret_cast<CreateKeyFn>(GetExtensionFunction(platform, trio.szCreate));
        auto get = reinterpret_cast<GetValueFn>(GetExtensionFunction(platform, trio.szGet));
        auto set = reinterpret_cast<SetValueFn>(GetExtensionFunction(platform, trio.szSet));
        // An incomplete trio counts as absent: none of its entry points is used.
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
        trio.create = create;
        trio.get = get;
        trio.set = set;
        s_keyKernelDebugState = key;
        trio.bInitialized.store(true);
        return true;
    }
    return false;
}

cl_int SetSessionOnEvent(cl_event event, void* pSession)
{
    if (!IsObjectMetadataInitialized())
    {
        return CL_INVALID_OPERATION;
    }
    return SetValueEntry()(event, s_keyKernelDebugState, pSession);
}

cl_int GetSessionOfEvent(cl_event event, void** ppSession)
{
    if (!IsObjectMetadataInitialized())
    {
        return CL_INVALID_OPERATION;
    }
    return GetValueEntry()(event, s_keyKernelDebugState, ppSession);
}
