/*
 * Constructing a marker touches a function-local static, so the first one creates the loader and
 * later ones share it.
 */
#include "ShaderDebuggerPerfMarker.h"

ShaderDebuggerPerfMarkerLoader& ShaderDebuggerPerfMarkerLoader::GetInstance()
{
    static ShaderDebuggerPerfMarkerLoader loader;
    return loader;
}

ShaderDebuggerPerfMarker::ShaderDebuggerPerfMarker(const char* /*pName*/, const char* /*pGroup*/)
{
    ShaderDebuggerPerfMarkerLoader::GetInstance();
}
