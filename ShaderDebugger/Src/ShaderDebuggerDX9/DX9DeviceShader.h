// The pixel shaders that a Direct3D 9 host hands out are reference-counted objects whose first three slots
// are the platform object model's. The debugger only ever releases them, so this header names exactly those
// slots and an owner that releases on destruction; it needs no platform header and so also serves a
// recording host on any system.
#pragma once

#include <cstdint>
#include <utility>

namespace NEB_ShaderDebugger
{

// The leading slots of a reference-counted device object. No virtual destructor: the slot order must be the
// platform's.
class IDX9DeviceObject
{
public:
    virtual std::int32_t QueryInterface(const void* pInterfaceId, void** ppObject) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IDX9DeviceObject() = default;
};

// Owns one reference to a device shader handed out as an opaque pointer (null allowed).
class CDX9ShaderRef
{
public:
    CDX9ShaderRef() = default;
    // Takes over the one reference that `pObject` carries.
    explicit CDX9ShaderRef(void* pObject) : m_pObject(static_cast<IDX9DeviceObject*>(pObject)) {}
    CDX9ShaderRef(const CDX9ShaderRef&) = delete;
    CDX9ShaderRef& operator=(const CDX9ShaderRef&) = delete;
    CDX9ShaderRef(CDX9ShaderRef&& other) noexcept : m_pObject(std::exchange(other.m_pObject, nullptr)) {}
    CDX9ShaderRef& operator=(CDX9ShaderRef&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_pObject = std::exchange(other.m_pObject, nullptr);
        }
        return *this;
    }
    ~CDX9ShaderRef() { Reset(); }

    // Releases the reference held, if any; the owner is empty afterwards.
    void Reset()
    {
        if (m_pObject != nullptr)
        {
            std::exchange(m_pObject, nullptr)->Release();
        }
    }
    // The slot that a host's "create" or "get" fills; releases what was held first.
    void** Receive()
    {
        Reset();
        return reinterpret_cast<void**>(&m_pObject);
    }
    void* Get() const { return m_pObject; }
    explicit operator bool() const { return m_pObject != nullptr; }

private:
    IDX9DeviceObject* m_pObject = nullptr;
};

} // namespace NEB_ShaderDebugger
