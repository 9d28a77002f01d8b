// A host for the Direct3D 9 debugger on a real Direct3D 9 device. The application owns the device, its
// render targets and its shaders; the host is given the device and a function that replays the
// application's draw, and implements the device operations the debugger asks for:
// - render-target slots 0 to 3 of the pixel stage, handed out as wrappers that hold one reference to the
//   surface (a binding outlives the wrapper that made it);
// - targets of the debugger's own, 32-bit float render targets of the requested size;
// - read-backs as packed rows with the same description every time;
// - the bound pixel shader, and pixel shaders made from token streams;
// - a listing of a token stream with one line per declaration and instruction (see DisassembleTokens).
// A replayed draw runs without blending, alpha test, fog or sRGB conversion, and writes neither depth nor
// stencil, so that the debugger's targets receive the shader's values and the application's depth and
// stencil contents stay as they were; every state it changes is put back.
#pragma once

#include "ShaderDebuggerHost.h"

#include <d3d9.h>

#include <functional>
#include <string>
#include <vector>

namespace D3D9Host
{

using namespace NEB_ShaderDebugger;

// The listing of a token stream of `nSize` bytes: the version line, then one line per declaration and
// instruction in token order, each as the platform's disassembler writes it; comments have none. False,
// with an empty text, for a stream that has no end token within its size or that the disassembler refuses.
bool DisassembleTokens(const void* pData, std::size_t nSize, std::string& strText);

class CD3D9Host : public CShaderDebuggerHost
{
public:
    using Replay = std::function<bool(IDirect3DDevice9* pDevice)>;

    // Takes a reference to the device (released by the destructor) and keeps the replay.
    CD3D9Host(IDirect3DDevice9* pDevice, Replay replay);

    bool ExecuteShader() override;
    void LogMessage(LogType type, const std::string& strMessage) override;

    IDirect3DDevice9* GetD3DDevice() const { return m_pDevice; }
    const std::vector<std::string>& GetLog() const { return m_Log; }

private:
    IDirect3DDevice9* m_pDevice; // borrowed from the device object, which holds the reference
    Replay m_Replay;
    std::vector<std::string> m_Log;
};

} // namespace D3D9Host
