// A Direct3D 10/11 shader container from outside, debugged on a recording host: started, then stepped
// forwards and back as the input says. Every item reaches every stop on this host, so loops go on pass after
// pass, and the stops land deep inside them. Nothing may crash, hang or leak, and the application's
// bindings and shader must be as they were after the end.
//
// Input: one byte of commands (bit i set: step back at the i-th command, else forward), one byte that
// chooses the stage's views, then the container.
#include "FuzzTarget.h"
#include "RecordingHost.h"

#include "ShaderDebuggerDX11.h"

#include <memory>

using namespace NEB_ShaderDebugger;

namespace
{

// A few dozen moves are enough to enter nested loops several passes deep and keep each input fast.
constexpr unsigned STEPS = 24;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize < 2)
    {
        return 0;
    }
    const std::uint8_t commands = pData[0];
    const std::uint8_t views = pData[1];
    auto pHost = std::make_unique<DXXTest::RecordingHost>();
    auto* pDebugger = new CShaderDebuggerDX11(pHost.get());
    pHost->RegisterDebugger(pDebugger);

    ShaderInfo info;
    if (!pDebugger->GetShaderInfo(pData + 2, nSize - 2, info) || info.debugModes == 0)
    {
        return 0;
    }
    const ShaderUtils::ShaderType stage = info.shaderType;
    const DXXTest::FakeShader* pApplicationShader = pHost->Device().BindApplicationShader(stage);
    for (unsigned slot = 0; slot < 8; ++slot)
    {
        if ((views >> slot) & 1)
        {
            pHost->Device().bindings[{stage, slot}] = static_cast<int>(slot) + 1;
        }
    }
    const DXXTest::Bindings initial = pHost->Device().bindings;

    ShaderUtils::ThreadID groups{};
    groups.type = ShaderUtils::TID_3D;
    groups.x = 2;
    groups.y = groups.z = groups.nSubResource = 1;
    if (pDebugger->StartDebugging(pData + 2, nSize - 2, nullptr, &groups, DM_Asm))
    {
        for (unsigned i = 0; i < STEPS && pDebugger->IsDebugging(); ++i)
        {
            const bool bBack = ((commands >> (i % 8)) & 1) != 0 && i % 3 == 2;
            if (!(bBack ? pDebugger->Back() : pDebugger->Step()))
            {
                break;
            }
        }
        pDebugger->RunBack();
        pDebugger->EndDebugging(false);
    }
    if (pHost->Device().bindings != initial || pHost->Device().BoundShader(stage) != pApplicationShader)
    {
        __builtin_trap();
    }
    return 0;
}
