// The device shaders that a Direct3D host hands out are reference-counted objects with the three slots of
// the platform's object model first. The debuggers only ever release them, so this header names exactly
// those slots and an owner that releases on destruction; it needs no platform header and so also serves a
// recording host on any system.
#pragma once

#include "ShaderDebuggerLog.h"

#include <cstdint>
#include <utility>

namespace NEB_ShaderDebugger
{

// The leading slots of every reference-counted device object. No virtual destructor: the slot order must be
// the platform's.
class IDXXDeviceObject
{
public:
    virtual std::int32_t QueryInterface(const void* pInterfaceId, void** ppObject) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IDXXDeviceObject() = default;
};

// Owns one reference to a device object handed out as an opaque pointer (null allowed).
class CDeviceObjectRef
{
public:
    CDeviceObjectRef() = default;
    // Takes over the one reference that `pObject` carries.
    explicit CDeviceObjectRef(void* pObject) : m_pObject(static_cast<IDXXDeviceObject*>(pObject)) {}
    CDeviceObjectRef(const CDeviceObjectRef&) = delete;
    CDeviceObjectRef& operator=(const CDeviceObjectRef&) = delete;
    CDeviceObjectRef(CDeviceObjectRef&& other) noexcept : m_pObject(std::exchange(other.m_pObject, nullptr))
    {
    }
    CDeviceObjectRef& operator=(CDeviceObjectRef&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_pObject = std::exchange(other.m_pObject, nullptr);
        }
        return *this;
    }
    ~CDeviceObjectRef() { Reset(); }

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
    IDXXDeviceObject* m_pObject = nullptr;
};

// Release a device object that a debugger holds as a plain pointer: SD_SAFE_RELEASE one that only the
// debugger references (its count must reach 0; a logged check, so that a host that keeps a reference of its
// own cannot stop a debug build), SD_RELEASE one that the application also references. Either way this
// reference is gone, so the pointer is cleared whatever the count.
template <typename T>
void SD_SAFE_RELEASE(CShaderDebuggerHost* pHost, T*& pObject)
{
    if (pObject != nullptr)
    {
        const std::uint32_t ulRefCount = std::exchange(pObject, nullptr)->Release();
        SD_CHECK_MSG(pHost, ulRefCount == 0, "ulRefCount == 0");
    }
}

template <typename T>
void SD_RELEASE(T*& pObject)
{
    if (pObject != nullptr)
    {
        std::exchange(pObject, nullptr)->Release();
    }
}

} // namespace NEB_ShaderDebugger
