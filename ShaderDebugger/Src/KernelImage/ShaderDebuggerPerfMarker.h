#pragma once

// A scope marker that operations construct at their start, so that a profiler can be attached to them in one
// place. It has no observable effect: constructing one only makes sure the process-wide loader exists.

class ShaderDebuggerPerfMarkerLoader
{
public:
    // The one loader, created on first use (safely against concurrent first use).
    static ShaderDebuggerPerfMarkerLoader& GetInstance();

private:
    ShaderDebuggerPerfMarkerLoader() = default;
};

class ShaderDebuggerPerfMarker
{
public:
    // `pGroup` is always null in this system.
    ShaderDebuggerPerfMarker(const char* pName, const char* pGroup);
    ~ShaderDebuggerPerfMarker() = default;
    ShaderDebuggerPerfMarker(const ShaderDebuggerPerfMarker&) = delete;
    ShaderDebuggerPerfMarker& operator=(const ShaderDebuggerPerfMarker&) = delete;
};
