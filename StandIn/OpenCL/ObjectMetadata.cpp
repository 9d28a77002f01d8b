#include "ObjectMetadata.h"

#include "Entry.h"
#include "Object.h"
#include "Platform.h"

#include <map>
#include <mutex>
#include <vector>

namespace StandIn::CL
{
namespace
{

using KeyDestructor = void(CL_CALLBACK*)(void*);

// Values that applications attach to any object of the runtime, by key. Keys are handed out from 1 and
// belong to the process; a value lives until it is replaced or its object dies.
struct Store
{
    std::mutex mutex;
    std::vector<KeyDestructor> keys; // index = key - 1
    std::map<const void*, std::map<size_t, void*>> values;
};

Store& TheStore()
{
    static auto* pStore = new Store;
    return *pStore;
}

size_t CreateKey(cl_platform_id platform, KeyDestructor pDestructor, cl_int* errcode_ret)
{
    size_t key = 0;
    cl_int error = RunEntry("clCreateKey",
                            [&]
                            {
                                if (Registry::Find<Platform>(platform) == nullptr)
                                {
                                    return CL_INVALID_PLATFORM;
                                }
                                Store& store = TheStore();
                                std::lock_guard<std::mutex> lock(store.mutex);
                                store.keys.push_back(pDestructor);
                                key = store.keys.size();
                                return CL_SUCCESS;
                            });
    if (errcode_ret != nullptr)
    {
        *errcode_ret = error;
    }
    return error == CL_SUCCESS ? key : 0;
}

cl_int SetValue(void* object, size_t key, void* value)
{
    return RunEntry("clObjectSetValueForKey",
                    [&]
                    {
                        if (!Registry::IsListed(object))
                        {
                            return CL_INVALID_VALUE;
                        }
                        Store& store = TheStore();
                        KeyDestructor pDestructor = nullptr;
                        void* pOld = nullptr;
                        {
                            std::lock_guard<std::mutex> lock(store.mutex);
                            if (key == 0 || key > store.keys.size())
                            {
                                return CL_INVALID_VALUE;
                            }
                            void*& slot = store.values[object][key];
                            pOld = slot;
                            slot = value;
                            pDestructor = store.keys[key - 1];
                        }
                        if (pDestructor != nullptr && pOld != nullptr && pOld != value)
                        {
                            pDestructor(pOld);
                        }
                        return CL_SUCCESS;
                    });
}

cl_int GetValue(void* object, size_t key, void** value)
{
    return RunEntry("clObjectGetValueForKey",
                    [&]
                    {
                        if (value == nullptr || !Registry::IsListed(object))
                        {
                            return CL_INVALID_VALUE;
                        }
                        Store& store = TheStore();
                        std::lock_guard<std::mutex> lock(store.mutex);
                        if (key == 0 || key > store.keys.size())
                        {
                            return CL_INVALID_VALUE;
                        }
                        auto object_values = store.values.find(object);
                        auto found = object_values == store.values.end() ? std::map<size_t, void*>::iterator()
                                                                         : object_values->second.find(key);
                        if (object_values == store.values.end() || found == object_values->second.end())
                        {
                            return CL_INVALID_VALUE;
                        }
                        *value = found->second;
                        return CL_SUCCESS;
                    });
}

size_t CL_API_CALL clCreateKeyNEB(cl_platform_id platform, KeyDestructor pDestructor, cl_int* errcode_ret)
{
    return CreateKey(platform, pDestructor, errcode_ret);
}
cl_int CL_API_CALL clObjectSetValueForKeyNEB(void* object, size_t key, void* value)
{
    return SetValue(object, key, value);
}
cl_int CL_API_CALL clObjectGetValueForKeyNEB(void* object, size_t key, void** value)
{
    return GetValue(object, key, value);
}
size_t CL_API_CALL clCreateKeyEXT(cl_platform_id platform, KeyDestructor pDestructor, cl_int* errcode_ret)
{
    return CreateKey(platform, pDestructor, errcode_ret);
}
cl_int CL_API_CALL clObjectSetValueForKeyEXT(void* object, size_t key, void* value)
{
    return SetValue(object, key, value);
}
cl_int CL_API_CALL clObjectGetValueForKeyEXT(void* object, size_t key, void** value)
{
    return GetValue(object, key, value);
}

struct Entry
{
    const char* pName;
    const char* pExtension;
    void* pFunction;
};

const Entry g_Entries[] = {
    {"clCreateKeyNEB", "cl_neb_object_metadata", reinterpret_cast<void*>(&clCreateKeyNEB)},
    {"clObjectSetValueForKeyNEB", "cl_neb_object_metadata",
     reinterpret_cast<void*>(&clObjectSetValueForKeyNEB)},
    {"clObjectGetValueForKeyNEB", "cl_neb_object_metadata",
     reinterpret_cast<void*>(&clObjectGetValueForKeyNEB)},
    {"clCreateKeyEXT", "cl_ext_object_metadata", reinterpret_cast<void*>(&clCreateKeyEXT)},
    {"clObjectSetValueForKeyEXT", "cl_ext_object_metadata",
     reinterpret_cast<void*>(&clObjectSetValueForKeyEXT)},
    {"clObjectGetValueForKeyEXT", "cl_ext_object_metadata",
     reinterpret_cast<void*>(&clObjectGetValueForKeyEXT)},
};

} // namespace

void* ObjectMetadataEntry(const std::string& strName)
{
    Settings settings = CurrentSettings();
    for (const Entry& entry : g_Entries)
    {
        if (strName == entry.pName)
        {
            return settings.HasExtension(entry.pExtension) ? entry.pFunction : nullptr;
        }
    }
    return nullptr;
}

void ForgetObjectMetadata(const void* handle)
{
    std::map<size_t, void*> values;
    std::vector<KeyDestructor> keys;
    {
        Store& store = TheStore();
        std::lock_guard<std::mutex> lock(store.mutex);
        auto found = store.values.find(handle);
        if (found == store.values.end())
        {
            return;
        }
        values = std::move(found->second);
        store.values.erase(found);
        keys = store.keys;
    }
    for (const auto& value : values)
    {
        if (keys[value.first - 1] != nullptr && value.second != nullptr)
        {
            keys[value.first - 1](value.second);
        }
    }
}

} // namespace StandIn::CL
