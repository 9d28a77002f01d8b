/*
 * Implements OpenCL memory objects: the bytes behind them, the buffers, sub-buffers and images
 * that refer to those bytes, and the entry points that create and query them. A Storage holds or
 * borrows the bytes and has a device address; a Mem shares a Storage and adds flags, a range and a
 * layout. A sub-buffer uses its parent's Storage and keeps the parent alive. The create calls
 * check flags first, then sizes, and publish a Mem in the Registry once everything has passed.
 * Mappings and the registration of destructor callbacks go through the Mem's mutex.
 */
#include "Memory.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <utility>

namespace StandIn::CL
{
namespace
{

// Starting above zero keeps address 0 free, which is what a launch leaves in the slot of a null
// buffer argument.
constexpr std::uint64_t g_FirstDeviceAddress = 0x100000;
// The first address is a multiple of this and spans are rounded up to it, so storages begin on a
// 4096-byte boundary.
constexpr std::uint64_t g_AddressAlignment = 4096;
// One past the highest address that fits in 32 bits, because kernels without 64-bit pointers
// receive just 4 bytes of an address.
constexpr std::uint64_t g_AddressLimit = 1ull << 32;

// Never reused, so that a buffer created after another one died is never taken for it.
std::uint64_t NextDeviceAddress(size_t nSize)
{
    static std::atomic<std::uint64_t> next{g_FirstDeviceAddress};
    // Rounds up to whole 4096-byte steps. A first storage of 5000 bytes gets 0x100000 and takes
    // 8192, so the next one starts at 0x102000. A size of 0 counts as 1, so that even an empty
    // storage moves the next address on.
    std::uint64_t nSpan = (std::max<std::uint64_t>(nSize, 1) + g_AddressAlignment - 1) / g_AddressAlignment *
                          g_AddressAlignment;
    std::uint64_t address = next.fetch_add(nSpan);
    if (address + nSpan > g_AddressLimit)
    {
        // Four gigabytes handed out in one process: start again low rather than leave 32-bit reach.
        next = g_FirstDeviceAddress + nSpan;
        address = g_FirstDeviceAddress;
    }
    return address;
}

} // namespace

// Allocates bytes of its own. m_pBytes takes its pointer from m_Owned, so m_Owned has to be
// initialised first and must not be resized afterwards.
Storage::Storage(size_t nSize)
    : m_Owned(nSize), m_pBytes(m_Owned.data()), m_nSize(nSize), m_nDeviceAddress(NextDeviceAddress(nSize))
{
}

// Borrows the host's bytes without copying them: kernels work directly on the application's
// memory, which must stay valid for as long as this storage is in use. It still gets a device
// address of its own.
Storage::Storage(void* pHostBytes, size_t nSize)
    : m_pBytes(static_cast<std::uint8_t*>(pHostBytes)), m_nSize(nSize),
      m_nDeviceAddress(NextDeviceAddress(nSize))
{
}

// Serves plain buffers, with offset 0 and no parent, and sub-buffers, with a range inside the
// parent's storage. The reference to the parent means that the parent cannot be destroyed, nor its
// destructor callbacks run, before its sub-buffers are gone.
Mem::Mem(std::shared_ptr<Context> pContext, cl_mem_flags flags, std::shared_ptr<Storage> pStorage,
         size_t nOffset, size_t nSize, std::shared_ptr<Mem> pParent, void* pHostPtr)
    : Object(Kind::Mem), m_pContext(std::move(pContext)), m_Flags(flags), m_pStorage(std::move(pStorage)),
      m_nOffset(nOffset), m_nSize(nSize), m_pParent(std::move(pParent)), m_pHostPtr(pHostPtr), m_bImage(false)
{
}

// An image covers its whole storage. The size is read through m_pStorage, since the parameter has
// been moved from by then; this needs m_pStorage to be initialised before m_nSize.
Mem::Mem(std::shared_ptr<Context> pContext, cl_mem_flags flags, std::shared_ptr<Storage> pStorage,
         const ImageLayout& layout, void* pHostPtr)
    : Object(Kind::Mem), m_pContext(std::move(pContext)), m_Flags(flags), m_pStorage(std::move(pStorage)),
      m_nOffset(0), m_nSize(m_pStorage->Size()), m_pHostPtr(pHostPtr), m_bImage(true), m_Layout(layout)
{
}

// The callbacks run in the destructor's body, while the members, the storage among them, still
// exist. No lock is needed, as the last reference is gone.
Mem::~Mem()
{
    // Most recently registered first, as OpenCL requires.
    for (auto callback = m_DestructorCallbacks.rbegin(); callback != m_DestructorCallbacks.rend(); ++callback)
    {
        callback->first(static_cast<cl_mem>(this), callback->second);
    }
}

// Records a mapped region under the pointer that the application got, which is the key that
// TakeMapping later looks for.
void Mem::AddMapping(void* pMapped, Mapping mapping)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Mappings.emplace(pMapped, std::move(mapping));
}

// Finds and removes a record under one lock, so two threads that unmap the same pointer cannot
// both receive the same record. An unknown pointer gives false and leaves the output untouched.
bool Mem::TakeMapping(void* pMapped, Mapping& mapping)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto found = m_Mappings.find(pMapped);
    if (found == m_Mappings.end())
    {
        return false;
    }
    mapping = std::move(found->second);
    m_Mappings.erase(found);
    return true;
}

// Appends to the list that the destructor walks backwards, so the order of registration has to be
// kept.
void Mem::AddDestructorCallback(DestructorCallback pCallback, void* pUserData)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_DestructorCallbacks.emplace_back(pCallback, pUserData);
}

// Answers from fields that stay as the constructor set them, except for the map count and the
// reference count. A parameter without a case gives CL_INVALID_VALUE.
cl_int Mem::Answer(cl_mem_info param, const InfoAnswer& answer) const
{
    switch (param)
    {
    case CL_MEM_TYPE:
        return answer.Value(Type());
    case CL_MEM_FLAGS:
        return answer.Value(m_Flags);
    case CL_MEM_SIZE:
        return answer.Value(m_nSize);
    case CL_MEM_HOST_PTR:
        return answer.Value(m_pHostPtr);
    case CL_MEM_MAP_COUNT:
    {
        // The map may be changed by another thread at this moment, so its size is read under the
        // lock.
        std::lock_guard<std::mutex> lock(m_Mutex);
        return answer.Value(static_cast<cl_uint>(m_Mappings.size()));
    }
    case CL_MEM_REFERENCE_COUNT:
        return answer.Value(ReferenceCount());
    case CL_MEM_CONTEXT:
        return answer.Value(static_cast<cl_context>(m_pContext.get()));
    case CL_MEM_ASSOCIATED_MEMOBJECT:
        // Just a sub-buffer has a parent; other objects answer with a null handle, and with offset
        // 0 below.
        return answer.Value(m_pParent ? static_cast<cl_mem>(m_pParent.get()) : nullptr);
    case CL_MEM_OFFSET:
        return answer.Value(m_pParent ? m_nOffset : size_t(0));
    case CL_MEM_USES_SVM_POINTER:
        return answer.Value(cl_bool(CL_FALSE));
    default:
        return CL_INVALID_VALUE;
    }
}

// Sizes that have no meaning for the image's type are answered as 0, whatever the layout stores
// for them. The caller must make sure that the object is an image, since a buffer has no layout
// set.
cl_int Mem::AnswerImage(cl_image_info param, const InfoAnswer& answer) const
{
    switch (param)
    {
    case CL_IMAGE_FORMAT:
        return answer.Value(m_Layout.format);
    case CL_IMAGE_ELEMENT_SIZE:
        return answer.Value(m_Layout.nElementSize);
    case CL_IMAGE_ROW_PITCH:
        return answer.Value(m_Layout.rowPitch);
    case CL_IMAGE_SLICE_PITCH:
        // 1D and 2D images have no slices and report 0; arrays and 3D images report the stored
        // pitch.
        return answer.Value(m_Layout.type == CL_MEM_OBJECT_IMAGE1D || m_Layout.type == CL_MEM_OBJECT_IMAGE2D
                                ? size_t(0)
                                : m_Layout.slicePitch);
    case CL_IMAGE_WIDTH:
        return answer.Value(m_Layout.width);
    case CL_IMAGE_HEIGHT:
        // For a 1D array the number of rows is reported as the array size, not as a height.
        return answer.Value(m_Layout.type == CL_MEM_OBJECT_IMAGE1D ||
                                    m_Layout.type == CL_MEM_OBJECT_IMAGE1D_ARRAY
                                ? size_t(0)
                                : m_Layout.height);
    case CL_IMAGE_DEPTH:
        return answer.Value(m_Layout.type == CL_MEM_OBJECT_IMAGE3D ? m_Layout.depth : size_t(0));
    case CL_IMAGE_ARRAY_SIZE:
        return answer.Value(m_Layout.type == CL_MEM_OBJECT_IMAGE1D_ARRAY ||
                                    m_Layout.type == CL_MEM_OBJECT_IMAGE2D_ARRAY
                                ? m_Layout.arraySize
                                : size_t(0));
    case CL_IMAGE_BUFFER:
        // The cast gives the null the type cl_mem, so that the answer has the size of a handle.
        return answer.Value(static_cast<cl_mem>(nullptr));
    case CL_IMAGE_NUM_MIP_LEVELS:
    case CL_IMAGE_NUM_SAMPLES:
        return answer.Value(cl_uint(0));
    default:
        return CL_INVALID_VALUE;
    }
}

// Checks flags and host pointer together for a new memory object. Flags that name no access at all
// pass, so 0 with a null pointer is accepted.
cl_int CheckMemFlags(cl_mem_flags flags, const void* pHostPtr)
{
    constexpr cl_mem_flags nAccess = CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY | CL_MEM_READ_ONLY;
    constexpr cl_mem_flags nHost = CL_MEM_HOST_WRITE_ONLY | CL_MEM_HOST_READ_ONLY | CL_MEM_HOST_NO_ACCESS;
    constexpr cl_mem_flags nKnown =
        nAccess | nHost | CL_MEM_USE_HOST_PTR | CL_MEM_ALLOC_HOST_PTR | CL_MEM_COPY_HOST_PTR;
    auto countBits = [](cl_mem_flags bits) { return std::popcount(bits); };
    // The access flags exclude each other, and so do the host access flags. Counting bits catches
    // a mix such as CL_MEM_READ_ONLY with CL_MEM_WRITE_ONLY.
    if ((flags & ~nKnown) != 0 || countBits(flags & nAccess) > 1 || countBits(flags & nHost) > 1)
    {
        return CL_INVALID_VALUE;
    }
    // Using the host's memory rules out allocating or copying, while CL_MEM_ALLOC_HOST_PTR and
    // CL_MEM_COPY_HOST_PTR may be given together.
    if ((flags & CL_MEM_USE_HOST_PTR) != 0 && (flags & (CL_MEM_ALLOC_HOST_PTR | CL_MEM_COPY_HOST_PTR)) != 0)
    {
        return CL_INVALID_VALUE;
    }
    bool bWantsHostPtr = (flags & (CL_MEM_USE_HOST_PTR | CL_MEM_COPY_HOST_PTR)) != 0;
    // Works in both directions: a flag that needs a pointer fails without one, and a pointer fails
    // without a flag that uses it. Callers can therefore rely on a non-null pointer whenever one
    // of the two flags is set.
    if (bWantsHostPtr != (pHostPtr != nullptr))
    {
        return CL_INVALID_HOST_PTR;
    }
    return CL_SUCCESS;
}

} // namespace StandIn::CL

using namespace StandIn::CL;

namespace
{

// 2^30 / 4 is 268435456 bytes, or 256 MiB, the largest buffer that clCreateBuffer accepts.
constexpr size_t g_MaxAllocation = (1ull << 30) / 4;

// A sub-buffer inherits what its flags leave open from the parent, and may not widen the parent's access.
cl_int SubBufferFlags(cl_mem_flags parent, cl_mem_flags& flags)
{
    constexpr cl_mem_flags nAccess = CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY | CL_MEM_READ_ONLY;
    constexpr cl_mem_flags nHost = CL_MEM_HOST_WRITE_ONLY | CL_MEM_HOST_READ_ONLY | CL_MEM_HOST_NO_ACCESS;
    // The host pointer flags describe the parent's memory and may not be given here. With them
    // ruled out, CheckMemFlags can be called with a null pointer and tests just for unknown or
    // conflicting bits.
    if ((flags & (CL_MEM_USE_HOST_PTR | CL_MEM_ALLOC_HOST_PTR | CL_MEM_COPY_HOST_PTR)) != 0 ||
        CheckMemFlags(flags, nullptr) != CL_SUCCESS)
    {
        return CL_INVALID_VALUE;
    }
    // With a CL_MEM_READ_ONLY parent, no access flag becomes CL_MEM_READ_ONLY, while
    // CL_MEM_READ_WRITE or CL_MEM_WRITE_ONLY is refused. A read-write parent allows any of the
    // three.
    if ((flags & nAccess) == 0)
    {
        flags |= parent & nAccess;
    }
    else if (((parent & CL_MEM_WRITE_ONLY) && (flags & (CL_MEM_READ_WRITE | CL_MEM_READ_ONLY))) ||
             ((parent & CL_MEM_READ_ONLY) && (flags & (CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY))))
    {
        return CL_INVALID_VALUE;
    }
    // The same rule for the host's access. Narrowing is allowed, so CL_MEM_HOST_NO_ACCESS passes
    // under any parent, but a parent with that flag accepts no other.
    if ((flags & nHost) == 0)
    {
        flags |= parent & nHost;
    }
    else if (((parent & CL_MEM_HOST_WRITE_ONLY) && (flags & CL_MEM_HOST_READ_ONLY)) ||
             ((parent & CL_MEM_HOST_READ_ONLY) && (flags & CL_MEM_HOST_WRITE_ONLY)) ||
             ((parent & CL_MEM_HOST_NO_ACCESS) && (flags & (CL_MEM_HOST_READ_ONLY | CL_MEM_HOST_WRITE_ONLY))))
    {
        return CL_INVALID_VALUE;
    }
    // Added after the checks, because the same bits from the caller would have been refused. A
    // query of the sub-buffer's flags then shows how the parent's memory was made.
    flags |= parent & (CL_MEM_USE_HOST_PTR | CL_MEM_ALLOC_HOST_PTR | CL_MEM_COPY_HOST_PTR);
    return CL_SUCCESS;
}

} // namespace

extern "C"
{

    // Checks context, flags and host pointer, then size, and allocates after that, so a refused
    // call leaves nothing behind.
    CL_API_ENTRY cl_mem CL_API_CALL clCreateBuffer(cl_context context, cl_mem_flags flags, size_t size,
                                                   void* host_ptr, cl_int* errcode_ret)
    {
        return RunCreate<cl_mem>(
            "clCreateBuffer", errcode_ret,
            [&](cl_int& error) -> cl_mem
            {
                auto pContext = Registry::Find<Context>(context);
                if (pContext == nullptr)
                {
                    error = CL_INVALID_CONTEXT;
                    return nullptr;
                }
                if ((error = CheckMemFlags(flags, host_ptr)) != CL_SUCCESS)
                {
                    return nullptr;
                }
                if (size == 0 || size > g_MaxAllocation)
                {
                    error = CL_INVALID_BUFFER_SIZE;
                    return nullptr;
                }
                if (flags == 0)
                {
                    flags = CL_MEM_READ_WRITE;
                }
                bool bUseHost = (flags & CL_MEM_USE_HOST_PTR) != 0;
                // With CL_MEM_USE_HOST_PTR the buffer works on the application's memory itself;
                // otherwise it gets bytes of its own, filled from host_ptr if a copy was asked
                // for. CheckMemFlags has already ensured that host_ptr is not null in both of
                // these cases.
                auto pStorage =
                    bUseHost ? std::make_shared<Storage>(host_ptr, size) : std::make_shared<Storage>(size);
                if ((flags & CL_MEM_COPY_HOST_PTR) != 0)
                {
                    std::memcpy(pStorage->Bytes(), host_ptr, size);
                }
                // The host pointer is kept just for CL_MEM_USE_HOST_PTR, so a buffer made by
                // copying answers CL_MEM_HOST_PTR with null.
                return Registry::Publish(std::make_shared<Mem>(pContext, flags, pStorage, 0, size, nullptr,
                                                               bUseHost ? host_ptr : nullptr));
            });
    }

    CL_API_ENTRY cl_mem CL_API_CALL clCreateSubBuffer(cl_mem buffer, cl_mem_flags flags,
                                                      cl_buffer_create_type buffer_create_type,
                                                      const void* buffer_create_info, cl_int* errcode_ret)
    {
        return RunCreate<cl_mem>(
            "clCreateSubBuffer", errcode_ret,
            [&](cl_int& error) -> cl_mem
            {
                auto pParent = Registry::Find<Mem>(buffer);
                // A sub-buffer cannot be divided again, so there is one level of parents and an
                // origin counts from the start of the storage.
                if (pParent == nullptr || pParent->IsImage() || pParent->IsSubBuffer())
                {
                    error = CL_INVALID_MEM_OBJECT;
                    return nullptr;
                }
                cl_mem_flags parentFlags = pParent->Flags();
                if ((error = SubBufferFlags(parentFlags, flags)) != CL_SUCCESS)
                {
                    return nullptr;
                }
                if (buffer_create_type != CL_BUFFER_CREATE_TYPE_REGION || buffer_create_info == nullptr)
                {
                    error = CL_INVALID_VALUE;
                    return nullptr;
                }
                cl_buffer_region region;
                std::memcpy(&region, buffer_create_info, sizeof(region));
                if (region.size == 0)
                {
                    error = CL_INVALID_BUFFER_SIZE;
                    return nullptr;
                }
                // Written as a subtraction so that a huge origin plus size cannot wrap round and
                // pass. In a parent of 1024 bytes, origin 768 with size 256 fits and 257 does not;
                // the first test keeps the subtraction from going below zero.
                if (region.origin > pParent->Size() || region.size > pParent->Size() - region.origin)
                {
                    error = CL_INVALID_VALUE;
                    return nullptr;
                }
                // Origins must be multiples of 256 bytes: 512 passes, 300 does not. An origin
                // outside the parent has already been reported as CL_INVALID_VALUE.
                if (region.origin % 256 != 0)
                {
                    error = CL_MISALIGNED_SUB_BUFFER_OFFSET;
                    return nullptr;
                }
                // A parent on host memory gives the sub-buffer the matching address inside it;
                // without a host pointer nothing may be added to the null.
                void* pHost = pParent->HostPointer()
                                  ? static_cast<std::uint8_t*>(pParent->HostPointer()) + region.origin
                                  : nullptr;
                // The storage is shared, not copied, so writes through the sub-buffer show in the
                // parent and the other way round.
                return Registry::Publish(std::make_shared<Mem>(pParent->GetContext(), flags,
                                                               pParent->GetStorage(), region.origin,
                                                               region.size, pParent, pHost));
            });
    }

    CL_API_ENTRY cl_int CL_API_CALL clRetainMemObject(cl_mem memobj)
    {
        return RunEntry("clRetainMemObject", [&]
                        { return Registry::Retain(memobj, Kind::Mem) ? CL_SUCCESS : CL_INVALID_MEM_OBJECT; });
    }

    // Gives up the application's reference. Sub-buffers and queued launches hold references of
    // their own, so the object, and its destructor callbacks, may have to wait for them.
    CL_API_ENTRY cl_int CL_API_CALL clReleaseMemObject(cl_mem memobj)
    {
        return RunEntry(
            "clReleaseMemObject",
            [&] { return Registry::Release(memobj, Kind::Mem) ? CL_SUCCESS : CL_INVALID_MEM_OBJECT; });
    }

    CL_API_ENTRY cl_int CL_API_CALL clGetMemObjectInfo(cl_mem memobj, cl_mem_info param_name,
                                                       size_t param_value_size, void* param_value,
                                                       size_t* param_value_size_ret)
    {
        return RunEntry("clGetMemObjectInfo",
                        [&]
                        {
                            // The shared pointer keeps the object alive while it answers, even if
                            // another thread releases the handle meanwhile.
                            auto pMem = Registry::Find<Mem>(memobj);
                            if (pMem == nullptr)
                            {
                                return CL_INVALID_MEM_OBJECT;
                            }
                            return pMem->Answer(
                                param_name, InfoAnswer(param_value_size, param_value, param_value_size_ret));
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clSetMemObjectDestructorCallback(cl_mem memobj,
                                                                     Mem::DestructorCallback pfn_notify,
                                                                     void* user_data)
    {
        return RunEntry("clSetMemObjectDestructorCallback",
                        [&]
                        {
                            auto pMem = Registry::Find<Mem>(memobj);
                            if (pMem == nullptr)
                            {
                                return CL_INVALID_MEM_OBJECT;
                            }
                            // A null callback is refused here, since the destructor calls the
                            // stored pointers without testing them.
                            if (pfn_notify == nullptr)
                            {
                                return CL_INVALID_VALUE;
                            }
                            pMem->AddDestructorCallback(pfn_notify, user_data);
                            return CL_SUCCESS;
                        });
    }

} // extern "C"
