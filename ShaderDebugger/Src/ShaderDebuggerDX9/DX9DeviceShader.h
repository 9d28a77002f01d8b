// The device shaders that the Direct3D 9 debugger holds: the patched shaders it has the host create and the
// application's shader that it saves while a patched one is bound. The host hands them out as opaque
// pointers to reference-counted objects; the debugger only ever releases them, so this header names the
// interface by the platform's slots alone and needs no platform header.
#pragma once

#include "DXXDeviceObject.h"
#include "ShaderDebuggerLog.h"

namespace NEB_ShaderDebugger
{

// A Direct3D 9 pixel shader as the debugger sees it: the object model's leading slots.
class IDirect3DPixelShader9 : public IDXXDeviceObject
{
protected:
    ~IDirect3DPixelShader9() = default;
};

// Releases an object that only the debugger references: its count must reach 0 (a logged check, so that a
// host that keeps a reference of its own cannot stop a debug build). The pointer is always cleared.
template <typename T>
void SD_SAFE_RELEASE(CShaderDebuggerHost* pHost, T*& pObject)
{
    if (pObject == nullptr)
    {
        return;
    }
    const std::uint32_t ulRefCount = pObject->Release();
    SD_CHECK(pHost, ulRefCount == 0);
    pObject = nullptr;
}

// Releases the debugger's reference to an object that the application also references. The pointer is
// always cleared: the reference it stood for is gone, whatever count the object still has.
template <typename T>
void SD_RELEASE(T*& pObject)
{
    if (pObject != nullptr)
    {
        pObject->Release();
        pObject = nullptr;
    }
}

} // namespace NEB_ShaderDebugger
