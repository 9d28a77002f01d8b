// A host for fuzz targets that analyse and patch without running anything: it keeps no log line (the base
// host writes none) and its device refuses every device operation, so nothing reaches a disk or a runtime.
// It names the kernel being debugged FUZZ_KERNEL_NAME, which the seed images hold, so that the analysis of
// an image finds that kernel's metadata.
#pragma once

#include "RefusingDevice.h"
#include "ShaderDebuggerHost.h"

namespace QuillonFuzz
{
using namespace NEB_ShaderDebugger;

inline constexpr const char* FUZZ_KERNEL_NAME = "alpha";

class CSilentHost : public CShaderDebuggerHost
{
public:
    CSilentHost() : CShaderDebuggerHost(new QuillonTest::CRefusingDevice(false, FUZZ_KERNEL_NAME)) {}
    bool ExecuteShader() override { return false; }
};

// One host with one registered debugger for the whole process: the debugger owns no per-input state that the
// targets use, and making it once keeps each input cheap. Never destroyed.
template <typename Debugger>
Debugger* ProcessDebugger()
{
    static Debugger* s_pDebugger = []
    {
        auto* pHost = new CSilentHost();
        auto* pDebugger = new Debugger(pHost);
        pHost->RegisterDebugger(pDebugger);
        return pDebugger;
    }();
    return s_pDebugger;
}

} // namespace QuillonFuzz
