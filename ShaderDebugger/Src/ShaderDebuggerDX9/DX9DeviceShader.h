// The device shaders that the Direct3D 9 debugger holds: the patched shaders it has the host create and the
// application's shader that it saves while a patched one is bound. The host hands them out as opaque
// pointers to reference-counted objects; the debugger only ever releases them, so this header names the
// interface by the platform's slots alone and needs no platform header.
#pragma once

#include "DXXDeviceObject.h"

namespace NEB_ShaderDebugger
{

// A Direct3D 9 pixel shader as the debugger sees it: the object model's leading slots.
class IDirect3DPixelShader9 : public IDXXDeviceObject
{
protected:
    ~IDirect3DPixelShader9() = default;
};

} // namespace NEB_ShaderDebugger
