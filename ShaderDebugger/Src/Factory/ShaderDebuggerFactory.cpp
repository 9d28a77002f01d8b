// IShaderDebugger::CreateShaderDebugger: the one place that knows every debugger. A debugger
// that is built adds its case to FindMaker; every other platform value, known or not, is refused.
#include "IShaderDebugger.h"
#include "ShaderDebuggerIL.h"
#if defined(QUILLON_WITH_DIRECTX)
#include "ShaderDebuggerDX10.h"
#include "ShaderDebuggerDX11.h"
#include "ShaderDebuggerDX9.h"
#include "ShaderDebuggerGL.h"
#endif
#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"

#include <new>

namespace NEB_ShaderDebugger
{

namespace
{

using DebuggerMaker = IShaderDebugger* (*)(CShaderDebuggerHost* pHost);

// An allocation that reports failure as null instead of throwing.
template <typename TDebugger>
IShaderDebugger* Make(CShaderDebuggerHost* pHost)
{
    return new (std::nothrow) TDebugger(pHost);
}

// The maker of the platform's debugger, null when that debugger is not part of this build.
DebuggerMaker FindMaker(Platform platform)
{
    switch (platform)
    {
#if defined(QUILLON_WITH_DIRECTX)
    case PLT_DX9:
        return &Make<CShaderDebuggerDX9>;
    case PLT_DX10:
        return &Make<CShaderDebuggerDX10>;
    case PLT_DX11:
        return &Make<CShaderDebuggerDX11>;
    case PLT_OpenGL:
        return &Make<CShaderDebuggerGL>;
#endif
    case PLT_VOX:
    case PLT_OpenCL:
        return &Make<CShaderDebuggerIL>;
    default:
        return nullptr;
    }
}

} // namespace

IShaderDebugger* IShaderDebugger::CreateShaderDebugger(Platform platform, CShaderDebuggerHost* pHost)
{
    if (!SD_CHECK(pHost, pHost))
    {
        return nullptr;
    }
    const DebuggerMaker make = FindMaker(platform);
    if (make == nullptr)
    {
        SD_LOG(pHost, logERROR, "Unknown ShaderDebugger requested.");
        return nullptr;
    }
    IShaderDebugger* pShaderDebugger = make(pHost);
    if (!SD_CHECK(pHost, pShaderDebugger))
    {
        return nullptr;
    }
    pHost->RegisterDebugger(pShaderDebugger);
    return pShaderDebugger;
}

} // namespace NEB_ShaderDebugger
