#pragma once

#include "Context.h"
#include "Entry.h"
#include "ImageFormat.h"
#include "Object.h"
#include "Region.h"

#include <CL/cl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace StandIn::CL
{

// The bytes of a buffer or an image with their device address. A sub-buffer shares its parent's storage.
// Addresses are handed out once and never again, all below 2^32, so that kernels of either pointer width
// can reach every buffer and a buffer keeps its address in every launch.
class Storage
{
public:
    // Owned bytes, zero-filled.
    explicit Storage(size_t nSize);
    // The application's bytes (CL_MEM_USE_HOST_PTR); they must outlive the object, as OpenCL requires.
    Storage(void* pHostBytes, size_t nSize);

    std::uint8_t* Bytes() { return m_pBytes; }
    size_t Size() const { return m_nSize; }
    std::uint64_t DeviceAddress() const { return m_nDeviceAddress; }

private:
    std::vector<std::uint8_t> m_Owned;
    std::uint8_t* m_pBytes;
    size_t m_nSize;
    std::uint64_t m_nDeviceAddress;
};

// How an image lies in its storage.
struct ImageLayout
{
    cl_mem_object_type type = CL_MEM_OBJECT_IMAGE2D;
    cl_image_format format{};
    size_t nElementSize = 0;
    size_t width = 1, height = 1, depth = 1, arraySize = 1;
    size_t rowPitch = 0, slicePitch = 0;

    // Rows and slices as the image counts them: a 1D array's rows are its layers, a 2D array's slices.
    size_t Rows() const { return type == CL_MEM_OBJECT_IMAGE1D_ARRAY ? arraySize : height; }
    size_t Slices() const
    {
        return type == CL_MEM_OBJECT_IMAGE3D ? depth : (type == CL_MEM_OBJECT_IMAGE2D_ARRAY ? arraySize : 1);
    }
    size_t Offset(const size_t origin[3]) const
    {
        return origin[2] * slicePitch + origin[1] * rowPitch + origin[0] * nElementSize;
    }
    // The texels from `origin` (in texels, rows and slices) as the storage lays them out.
    Box At(const size_t origin[3]) const { return {Offset(origin), rowPitch, slicePitch}; }
};

// A mapping that the application holds: the block it was given and what to write back at the unmap.
struct Mapping
{
    std::unique_ptr<std::uint8_t[]> block; // null when the application's own bytes were handed out
    cl_map_flags flags = 0;
    Box place;     // of the mapped bytes in the object; a block keeps the object's pitches
    Extent extent; // of the mapped bytes
};

class Mem : public Object, public _cl_mem
{
public:
    using Handle = cl_mem;
    static constexpr Kind kind = Kind::Mem;
    using DestructorCallback = void(CL_CALLBACK*)(cl_mem, void*);

    // A buffer, or a sub-buffer when `pParent` is given (its storage and origin then come from the parent).
    Mem(std::shared_ptr<Context> pContext, cl_mem_flags flags, std::shared_ptr<Storage> pStorage,
        size_t nOffset, size_t nSize, std::shared_ptr<Mem> pParent, void* pHostPtr);
    // An image.
    Mem(std::shared_ptr<Context> pContext, cl_mem_flags flags, std::shared_ptr<Storage> pStorage,
        const ImageLayout& layout, void* pHostPtr);
    ~Mem() override;

    const std::shared_ptr<Context>& GetContext() const { return m_pContext; }
    cl_mem_flags Flags() const { return m_Flags; }
    bool IsImage() const { return m_bImage; }
    bool IsSubBuffer() const { return m_pParent != nullptr; }
    const ImageLayout& Layout() const { return m_Layout; }
    cl_mem_object_type Type() const { return m_bImage ? m_Layout.type : CL_MEM_OBJECT_BUFFER; }
    size_t Size() const { return m_nSize; }
    std::uint8_t* Bytes() const { return m_pStorage->Bytes() + m_nOffset; }
    std::uint64_t DeviceAddress() const { return m_pStorage->DeviceAddress() + m_nOffset; }
    const std::shared_ptr<Storage>& GetStorage() const { return m_pStorage; }

    bool HostMayRead() const { return (m_Flags & (CL_MEM_HOST_WRITE_ONLY | CL_MEM_HOST_NO_ACCESS)) == 0; }
    bool HostMayWrite() const { return (m_Flags & (CL_MEM_HOST_READ_ONLY | CL_MEM_HOST_NO_ACCESS)) == 0; }
    bool UsesHostPointer() const { return (m_Flags & CL_MEM_USE_HOST_PTR) != 0; }
    void* HostPointer() const { return m_pHostPtr; }

    // Mappings by the pointer handed to the application.
    void AddMapping(void* pMapped, Mapping mapping);
    // Takes the mapping out; false when the pointer is not a mapping of this object.
    bool TakeMapping(void* pMapped, Mapping& mapping);

    void AddDestructorCallback(DestructorCallback pCallback, void* pUserData);

    cl_int Answer(cl_mem_info param, const InfoAnswer& answer) const;
    cl_int AnswerImage(cl_image_info param, const InfoAnswer& answer) const;

private:
    std::shared_ptr<Context> m_pContext;
    cl_mem_flags m_Flags;
    std::shared_ptr<Storage> m_pStorage;
    size_t m_nOffset;
    size_t m_nSize;
    std::shared_ptr<Mem> m_pParent;
    void* m_pHostPtr;
    bool m_bImage;
    ImageLayout m_Layout;

    mutable std::mutex m_Mutex;
    std::map<void*, Mapping> m_Mappings;
    std::vector<std::pair<DestructorCallback, void*>> m_DestructorCallbacks;
};

// Checks flags for a new memory object: one access kind, one host-access kind, and host pointers given
// exactly when USE_HOST_PTR or COPY_HOST_PTR asks for them. CL_SUCCESS or the OpenCL error.
cl_int CheckMemFlags(cl_mem_flags flags, const void* pHostPtr);

} // namespace StandIn::CL
