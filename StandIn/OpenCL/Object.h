#pragma once

#include <CL/cl_icd.h>

#include <atomic>
#include <memory>
#include <string>

namespace StandIn::CL
{
// The one dispatch table that every handle of this runtime carries for the ICD loader.
const cl_icd_dispatch* IcdDispatch();
} // namespace StandIn::CL

// The ICD loader reads the dispatch table from the first word of every handle; cl.h leaves these
// incomplete for the runtime to define.
#define STANDIN_DECLARE_HANDLE(name)                                                                         \
    struct name                                                                                              \
    {                                                                                                        \
        const cl_icd_dispatch* dispatch = StandIn::CL::IcdDispatch();                                        \
    };
STANDIN_DECLARE_HANDLE(_cl_platform_id)
STANDIN_DECLARE_HANDLE(_cl_device_id)
STANDIN_DECLARE_HANDLE(_cl_context)
STANDIN_DECLARE_HANDLE(_cl_command_queue)
STANDIN_DECLARE_HANDLE(_cl_mem)
STANDIN_DECLARE_HANDLE(_cl_sampler)
STANDIN_DECLARE_HANDLE(_cl_program)
STANDIN_DECLARE_HANDLE(_cl_kernel)
STANDIN_DECLARE_HANDLE(_cl_event)
#undef STANDIN_DECLARE_HANDLE

namespace StandIn::CL
{

enum class Kind
{
    Platform,
    Device,
    Context,
    Queue,
    Mem,
    Sampler,
    Program,
    Kernel,
    Event
};

// Base of every runtime object. The application's references are counted here (CL_*_REFERENCE_COUNT);
// the runtime's own references are shared pointers, so an object that the application has released lives
// on while a kernel, an event or a pending command still needs it, as OpenCL requires.
class Object
{
public:
    explicit Object(Kind kind);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Kind GetKind() const { return m_Kind; }
    cl_uint ReferenceCount() const { return m_nReferences.load(); }
    // The handle under which the application knows this object; null before it is published.
    const void* HandleAddress() const { return m_pHandle; }

private:
    friend class Registry;
    Kind m_Kind;
    std::atomic<cl_uint> m_nReferences{1};
    cl_uint m_nPins = 0; // the runtime's holds on the handle, guarded by the registry's lock
    const void* m_pHandle = nullptr;
};

// The objects that the application holds, by handle. A handle is valid exactly while it is listed here,
// so a stale or foreign handle is refused with the OpenCL error of its kind and never dereferenced.
class Registry
{
public:
    // Lists a new object with one application reference and returns its handle.
    template <class T>
    static typename T::Handle Publish(const std::shared_ptr<T>& object)
    {
        typename T::Handle handle = object.get();
        Add(object, handle);
        return handle;
    }

    // The object behind a handle of kind T::kind, or null.
    template <class T>
    static std::shared_ptr<T> Find(const void* handle)
    {
        return std::static_pointer_cast<T>(Lookup(handle, T::kind));
    }

    // Counts an application reference; false for a handle that is not listed with this kind.
    static bool Retain(const void* handle, Kind kind);
    // Drops one; the last one unlists the handle unless the runtime pins it (the object itself lives on
    // while the runtime holds it).
    static bool Release(const void* handle, Kind kind);
    // Keeps a handle listed, without counting as an application reference, while the runtime hands it to
    // the application's functions (a pending command's event, which the command-intercept function
    // inspects even after the application released it). A handle whose application references are all
    // gone can only be looked up, not retained or released again.
    static void Pin(const void* handle);
    static void Unpin(const void* handle);
    // Whether the handle names any listed object.
    static bool IsListed(const void* handle);

private:
    static void Add(const std::shared_ptr<Object>& object, const void* handle);
    static std::shared_ptr<Object> Lookup(const void* handle, Kind kind);
};

// The number of objects that exist, of one kind ("context", "queue", "mem", "sampler", "program",
// "kernel", "event") or, for an empty name, of all kinds that an application creates.
unsigned long long CountLiveObjects(const std::string& strKind);

// Called when an object dies, so that values attached to its handle go with it.
void ForgetObjectMetadata(const void* handle);

} // namespace StandIn::CL
