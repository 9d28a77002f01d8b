// The Direct3D 9 debugger on a real Direct3D 9 device: patched shaders run on an implementation we did not
// write, and every register at every pixel must equal what plain C++ computes from the pixel's input, the
// last output must equal the unpatched draw, and the application's targets, contents and shader must be as
// they were after every command.
#if defined(QUILLON_WITH_D3D9_HOST)

#include "D3D9Host.h"
#include "D3D9Tokens.h"
#include "IShaderDebugger.h"
#include "ShaderDebuggerBuffer.h"
#include "DX9RegisterEncoding.h"
#include "ShaderDebuggerDX9.h"
#include "ShaderDebuggerResult.h"
#include "ShaderDebuggerShaderDX9.h"
#include "ShaderDebuggerDeviceBuffer.h"
#include "ShaderDebuggerVariables.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace D3D9Test;
using D3D9Host::CD3D9Host;
using namespace NEB_ShaderDebugger;

namespace
{

// Width and height differ, so swapping x and y would change a pixel's index y * W + x. Both are
// powers of two, which makes x / W and y / H exact in a float. A full image is 32 pixels.
constexpr UINT W = 8;
constexpr UINT H = 4;
using Vec4 = std::array<float, 4>;

// Takes the pointer by reference so it can be nulled after the release. A null pointer is
// accepted, which lets the destructor below run after a constructor that returned early.
template <typename T>
void Release(T*& p)
{
    if (p != nullptr)
    {
        p->Release();
        p = nullptr;
    }
}

// The application: a device, a float render target, a full-target quad whose texture coordinate 0 varies
// across it, a vertex shader and the pixel shader under test.
class CApplication
{
public:
    // Returns early on failure and leaves m_bReady false, so a test must check Ready() before it
    // uses the device. The token vector must not be empty: element 0 is read to choose the shader
    // model.
    explicit CApplication(const std::vector<std::uint32_t>& pixelShader)
    {
        // The system's predefined STATIC class needs no registration. The window is never shown;
        // it serves as the focus and device window.
        m_hWnd = CreateWindowA("STATIC", "quillon", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                               nullptr, nullptr);
        m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
        if (m_hWnd == nullptr || m_pD3D == nullptr)
        {
            return;
        }
        D3DPRESENT_PARAMETERS params{};
        params.Windowed = TRUE;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.BackBufferWidth = W;
        params.BackBufferHeight = H;
        params.BackBufferFormat = D3DFMT_A8R8G8B8;
        params.hDeviceWindow = m_hWnd;
        // Software vertex processing runs vertex shaders on the CPU, so the model 3 vertex shader
        // does not depend on the adapter's vertex hardware.
        if (FAILED(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &m_pDevice)))
        {
            return;
        }
        // The low 16 bits of the first token hold the shader model, major version in the high
        // byte: 2.0 gives 0x0200 and false, 3.0 gives 0x0300 and true. Direct3D 9 requires a 3.0
        // pixel shader to be paired with a 3.0 vertex shader.
        const bool bModel3 = (pixelShader[0] & 0xFFFF) >= 0x0300;
        const std::vector<std::uint32_t> vs = VertexShader(bModel3);
        // Two float4 elements at offsets 0 and 16 make a 32-byte vertex, the same layout as one
        // row of the quad in Draw. The two must be changed together.
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 16, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            D3DDECL_END()};
        // The chain stops at the first failure, so m_bReady becomes true only when the target,
        // declaration and both shaders exist. The float format keeps shader outputs unclamped and
        // at full precision, which the exact comparison with the debugger's last output relies on.
        m_bReady =
            SUCCEEDED(m_pDevice->CreateRenderTarget(W, H, D3DFMT_A32B32G32R32F, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                    &m_pTarget, nullptr)) &&
            SUCCEEDED(m_pDevice->SetRenderTarget(0, m_pTarget)) &&
            SUCCEEDED(m_pDevice->CreateVertexDeclaration(elements, &m_pDecl)) &&
            SUCCEEDED(m_pDevice->CreateVertexShader(reinterpret_cast<const DWORD*>(vs.data()), &m_pVS)) &&
            SUCCEEDED(
                m_pDevice->CreatePixelShader(reinterpret_cast<const DWORD*>(pixelShader.data()), &m_pPS));
        if (m_bReady)
        {
            m_pDevice->SetVertexDeclaration(m_pDecl);
            m_pDevice->SetVertexShader(m_pVS);
            m_pDevice->SetPixelShader(m_pPS);
            // Without culling the winding of the strip does not matter, and with depth testing off
            // no depth surface is needed.
            m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
            m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
            // Gives the target known contents, opaque blue, before a debugger runs. Any stray
            // write to it then shows up in the before and after comparison.
            m_pDevice->ColorFill(m_pTarget, nullptr, D3DCOLOR_ARGB(255, 0, 0, 255));
        }
    }
    // Objects created from the device go first, then the device, then the interface that made it,
    // and the window last because the device was created on it.
    ~CApplication()
    {
        Release(m_pPS);
        Release(m_pVS);
        Release(m_pDecl);
        Release(m_pTarget);
        Release(m_pDevice);
        Release(m_pD3D);
        if (m_hWnd != nullptr)
        {
            DestroyWindow(m_hWnd);
        }
    }

    bool Ready() const { return m_bReady; }
    // Borrowed pointer: no reference is added, so it must not outlive this object.
    IDirect3DDevice9* Device() const { return m_pDevice; }
    ::IDirect3DPixelShader9* Shader() const { return m_pPS; }
    IDirect3DSurface9* Target() const { return m_pTarget; }

    // The application's draw: a quad over the whole target.
    static bool Draw(IDirect3DDevice9* pDevice)
    {
        // position (x, y, 0, 1), texture coordinate (u, v, u + v, 1 - u)
        const float quad[4][8] = {{-1, 1, 0, 1, 0, 0, 0, 1},
                                  {1, 1, 0, 1, 1, 0, 1, 0},
                                  {-1, -1, 0, 1, 0, 1, 1, 1},
                                  {1, -1, 0, 1, 1, 1, 2, 0}};
        // No shader, declaration or target is set here; the quad is drawn with whatever is bound,
        // which lets the same function draw both the patched and the unpatched shader. Four strip
        // vertices of 32 bytes give two triangles. With w at 1 everywhere, interpolation is
        // linear, and u + v and 1 - u stay correct between the corners.
        return SUCCEEDED(pDevice->BeginScene()) &&
               SUCCEEDED(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(quad[0]))) &&
               SUCCEEDED(pDevice->EndScene());
    }

    // The application's target as floats, packed.
    std::vector<Vec4> ReadTarget() const
    {
        // Render targets in video memory are not read directly, so the pixels go through a system
        // memory surface, which GetRenderTargetData requires to match in size and format. If that
        // surface cannot be created the result is empty; if the copy or the lock fails it holds
        // zeros.
        std::vector<Vec4> pixels(W * H);
        IDirect3DSurface9* pCopy = nullptr;
        if (FAILED(m_pDevice->CreateOffscreenPlainSurface(W, H, D3DFMT_A32B32G32R32F, D3DPOOL_SYSTEMMEM,
                                                          &pCopy, nullptr)))
        {
            return {};
        }
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(m_pDevice->GetRenderTargetData(m_pTarget, pCopy)) &&
            SUCCEEDED(pCopy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        {
            for (UINT y = 0; y < H; ++y)
            {
                // Rows are copied one by one because the locked pitch may be larger than the 128
                // bytes that eight float4 pixels take.
                std::memcpy(&pixels[y * W], static_cast<const char*>(locked.pBits) + locked.Pitch * y,
                            W * 16);
            }
            pCopy->UnlockRect();
        }
        pCopy->Release();
        return pixels;
    }

    // Binding state: target pointers of slots 0 to 3 and the pixel shader.
    std::array<void*, 5> Bindings() const
    {
        // A slot with nothing bound stays null, so the array also reveals a target added to slots
        // 1 to 3.
        std::array<void*, 5> bound{};
        for (DWORD i = 0; i < 4; ++i)
        {
            IDirect3DSurface9* pSurface = nullptr;
            if (SUCCEEDED(m_pDevice->GetRenderTarget(i, &pSurface)) && pSurface != nullptr)
            {
                // The getter adds a reference, which is dropped at once. The pointer is kept as an
                // identity to compare and is not dereferenced afterwards.
                bound[i] = pSurface;
                pSurface->Release();
            }
        }
        ::IDirect3DPixelShader9* pShader = nullptr;
        if (SUCCEEDED(m_pDevice->GetPixelShader(&pShader)) && pShader != nullptr)
        {
            bound[4] = pShader;
            pShader->Release();
        }
        return bound;
    }

private:
    // Builds a shader that passes position and texture coordinate through unchanged. The two
    // models differ in their outputs: model 3 declares both, as indices 0 and 1 of register type
    // 6, while model 2 writes them undeclared to types 4 and 6.
    static std::vector<std::uint32_t> VertexShader(bool bModel3)
    {
        Program p;
        if (bModel3)
        {
            p.Raw({0xFFFE0300u});
            p.Op(DCL, {0x80000000u, Dst(R_INPUT, 0)}).Op(DCL, {0x80000005u, Dst(R_INPUT, 1)});
            p.Op(DCL, {0x80000000u, Dst(6, 0)}).Op(DCL, {0x80000005u, Dst(6, 1)});
            p.Op(MOV, {Dst(6, 0), Src(R_INPUT, 0)}).Op(MOV, {Dst(6, 1), Src(R_INPUT, 1)});
        }
        else
        {
            p.Raw({0xFFFE0200u});
            p.Op(DCL, {0x80000000u, Dst(R_INPUT, 0)}).Op(DCL, {0x80000005u, Dst(R_INPUT, 1)});
            p.Op(MOV, {Dst(4, 0), Src(R_INPUT, 0)}).Op(MOV, {Dst(6, 0), Src(R_INPUT, 1)});
        }
        return p.End().tokens;
    }

    // These all start null, so the destructor can handle a setup that stopped at any point.
    HWND m_hWnd = nullptr;
    IDirect3D9* m_pD3D = nullptr;
    IDirect3DDevice9* m_pDevice = nullptr;
    IDirect3DSurface9* m_pTarget = nullptr;
    IDirect3DVertexDeclaration9* m_pDecl = nullptr;
    IDirect3DVertexShader9* m_pVS = nullptr;
    ::IDirect3DPixelShader9* m_pPS = nullptr;
    bool m_bReady = false;
};

// What plain C++ says each position's register holds at a pixel, given the pixel's input; `ran` tells
// whether the instruction ran there (false: only the flag is checked). Positions that write no register
// (blocks) are listed apart: they capture nothing.
using Reference = std::function<void(const Vec4& input, std::uint32_t nPos, Vec4& value, bool& ran)>;

// The tolerance is absolute up to a magnitude of 1 and relative above it, scaled by the expected
// value b: for b = 0.25 it is 1e-5, for b = 2 it is 2e-5. A NaN on either side makes the
// comparison false.
bool Near(float a, float b)
{
    return std::fabs(a - b) <= 1e-5f * std::fmax(1.0f, std::fabs(b));
}

// The references are computed from the values the debugger showed at position 0, so this is the
// check that ties those values to the quad itself. Pixel (3, 2), for example, must hold u = 0.375,
// v = 0.5, then 0.875 and 0.625.
void ExpectInputsInterpolated(const std::vector<Vec4>& inputs)
{
    // Direct3D 9 samples at integer pixel coordinates, so over a quad whose u and v run from 0 to 1 the
    // pixel (x, y) receives u = x / W and v = y / H.
    for (UINT y = 0; y < H; ++y)
    {
        for (UINT x = 0; x < W; ++x)
        {
            const Vec4& in = inputs[y * W + x];
            const float u = static_cast<float>(x) / W;
            const float v = static_cast<float>(y) / H;
            EXPECT_NEAR(in[0], u, 1e-5f) << "pixel " << x << "," << y;
            EXPECT_NEAR(in[1], v, 1e-5f) << "pixel " << x << "," << y;
            EXPECT_NEAR(in[2], u + v, 1e-5f) << "pixel " << x << "," << y;
            EXPECT_NEAR(in[3], 1.0f - u, 1e-5f) << "pixel " << x << "," << y;
        }
    }
}

// Steps through the whole shader; at every position compares every pixel of the traced register with the
// reference, and checks the application's state after every command. Returns the last output's values.
std::vector<Vec4> StepAndCompare(CApplication& app, const Program& program, std::uint32_t nPositions,
                                 const Reference& reference, const std::vector<std::uint32_t>& untraced = {})
{
    // Both snapshots must be taken before the host and debugger exist, as they are the state that
    // the later checks compare with.
    const std::vector<Vec4> before = app.ReadTarget();
    const std::array<void*, 5> bindings = app.Bindings();
    // The unique_ptr owns the host, while the debugger gets the raw pointer. The host has to live
    // to the end of the function because its log is read after debugging has ended.
    auto* pHost = new CD3D9Host(app.Device(), &CApplication::Draw);
    std::unique_ptr<CD3D9Host> owner(pHost);
    IShaderDebugger* pDebugger = IShaderDebugger::CreateShaderDebugger(PLT_DX9, pHost);
    EXPECT_NE(pDebugger, nullptr);
    if (pDebugger == nullptr)
    {
        return {};
    }
    ShaderUtils::ThreadID size(ShaderUtils::TID_2D, W, H, 1, 1);
    EXPECT_TRUE(pDebugger->StartDebugging(program.tokens.data(), program.Bytes(), nullptr, &size, DM_Asm));

    // Filled at position 0 and passed to the reference at every later traced position. A program
    // stepped here must therefore begin by moving its input into a register, and position 0 must
    // not be listed as untraced.
    std::vector<Vec4> inputs(W * H);
    std::vector<Vec4> last;
    for (std::uint32_t nPos = 0; nPos < nPositions; ++nPos)
    {
        SCOPED_TRACE("position " + std::to_string(nPos));
        // StartDebugging already stands at position 0, so n positions take n - 1 steps.
        if (nPos > 0)
        {
            EXPECT_TRUE(pDebugger->Step());
        }
        // Comes before the untraced check, so the bindings are also verified at flow control
        // instructions.
        EXPECT_EQ(app.Bindings(), bindings);
        if (std::find(untraced.begin(), untraced.end(), nPos) != untraced.end())
        {
            continue;
        }
        // Asks for the register written most recently instead of naming one, so the loop needs no
        // knowledge of the program's registers.
        VariableID lastTouched{VID_LastTouched, ""};
        const CShaderDebuggerBuffer* pValues = pDebugger->GetRegisterResultsBuffer(lastTouched);
        const CShaderDebuggerBuffer* pMask = pDebugger->GetExecutionMaskBuffer();
        if (pValues == nullptr || pMask == nullptr)
        {
            ADD_FAILURE() << "no values";
            continue;
        }
        // Overwritten at each traced position, so the returned values are the shader's output only
        // if the final position is traced and writes that output.
        last.assign(W * H, Vec4{});
        for (std::int32_t y = 0; y < static_cast<std::int32_t>(H); ++y)
        {
            for (std::int32_t x = 0; x < static_cast<std::int32_t>(W); ++x)
            {
                const ShaderUtils::ThreadID pixel(ShaderUtils::TID_2D, x, y, 0, 0);
                Vec4 shown{};
                Vec4 flag{};
                if (!pValues->GetThreadValue(shown.data(), pixel) ||
                    !pMask->GetThreadValue(flag.data(), pixel))
                {
                    ADD_FAILURE() << "pixel " << x << "," << y << " cannot be read";
                    continue;
                }
                last[y * W + x] = shown;
                if (nPos == 0)
                {
                    // Must be stored before the reference is called, because position 0 is itself
                    // compared using this entry.
                    inputs[y * W + x] = shown; // position 0 moves the input into r0
                }
                Vec4 expected{};
                bool bRan = true;
                reference(inputs[y * W + x], nPos, expected, bRan);
                // The mask's first component is exactly 1 where the instruction ran. The test
                // fails both for a pixel wrongly marked as run and for one wrongly marked as
                // skipped.
                EXPECT_EQ(flag[0] == 1.0f, bRan) << "pixel " << x << "," << y;
                if (!bRan)
                {
                    // Where the instruction did not run the reference has no value to offer, so
                    // the register's contents are not judged.
                    continue;
                }
                for (int c = 0; c < 4; ++c)
                {
                    EXPECT_TRUE(Near(shown[c], expected[c]))
                        << "pixel " << x << "," << y << " component " << c << ": shown " << shown[c]
                        << ", plain C++ " << expected[c];
                }
            }
        }
        if (nPos == 0)
        {
            // Waits until the whole image has been read, since it walks all 32 inputs.
            ExpectInputsInterpolated(inputs);
        }
    }
    // Ending the session comes first, so the two checks that follow see what the debugger leaves
    // behind. The target is compared exactly, with no tolerance.
    pDebugger->EndDebugging(false);
    EXPECT_EQ(app.Bindings(), bindings);
    EXPECT_EQ(app.ReadTarget(), before) << "the application's target is untouched";
    // The device keeps no reference to a patched shader once it is unbound: each one's last release ends it.
    for (const std::string& strLine : pHost->GetLog())
    {
        EXPECT_EQ(strLine.find("ulRefCount == 0"), std::string::npos) << strLine;
    }
    return last;
}

// A register's values at every pixel as the debugger shows them now; empty when it has none.
std::vector<float> Shown(CShaderDebuggerDX9& debugger, std::uint32_t nPos)
{
    // Looks up the register that the instruction at nPos writes, wherever the debugger currently
    // stands. Two positions that write the same register therefore return the same contents: in
    // the model 2 test, 1 and 6 both give r1.
    auto* pShader = static_cast<CShaderDebuggerShaderDX9*>(debugger.GetCurrentShader());
    const CShaderDebuggerResult* pResult =
        debugger.FindResult(GetDX9RegisterName(pShader->GetDestRegister(ProgramCounter(nPos)).reg));
    if (pResult == nullptr || pResult->GetResult() == nullptr)
    {
        return {};
    }
    const auto* pData = static_cast<const float*>(pResult->GetResult()->GetSubResource(0));
    // Returns a copy of the 128 floats, so what was saved at one position can be compared after
    // the debugger has moved. The rows are read as tightly packed.
    return std::vector<float>(pData, pData + W * H * 4);
}

// Stepping forward, going back one instruction at a time and running to the end all show the same values:
// each register after going back to a position is what it was when stepping reached it, and a run shows
// what stepping shows at the end.
void ExpectBackAndRunAgreeWithStepping(CApplication& app, const Program& program, std::uint32_t nPositions,
                                       const std::vector<std::uint32_t>& withoutValue = {})
{
    auto owner = std::make_unique<CD3D9Host>(app.Device(), &CApplication::Draw);
    auto* pDebugger =
        static_cast<CShaderDebuggerDX9*>(IShaderDebugger::CreateShaderDebugger(PLT_DX9, owner.get()));
    // Fatal assertions return from the function and so need a void one; StepAndCompare returns
    // values and uses EXPECT instead. A failure here ends this helper, not the test that called
    // it.
    ASSERT_NE(pDebugger, nullptr);
    ShaderUtils::ThreadID size(ShaderUtils::TID_2D, W, H, 1, 1);
    ASSERT_TRUE(pDebugger->StartDebugging(program.tokens.data(), program.Bytes(), nullptr, &size, DM_Asm));
    // seen[p][k]: the register written at k as shown when stepping reached p.
    std::vector<std::vector<std::vector<float>>> seen(nPositions);
    for (std::uint32_t nPos = 0; nPos < nPositions; ++nPos)
    {
        ASSERT_TRUE(nPos == 0 || pDebugger->Step());
        // Records the registers of the earlier positions too, since a later instruction may
        // overwrite them. In the model 2 test seen[5][1] is r1 from the mad, while seen[6][1] is
        // r1 after the dp3; going back from 6 to 5 must bring the first one back.
        for (std::uint32_t k = 0; k <= nPos; ++k)
        {
            seen[nPos].push_back(Shown(*pDebugger, k));
        }
        const bool bHasValue =
            std::find(withoutValue.begin(), withoutValue.end(), nPos) == withoutValue.end();
        // A position has a value exactly when it is not listed in withoutValue, so a flow control
        // instruction that showed one would fail as well.
        ASSERT_EQ(!seen[nPos][nPos].empty(), bHasValue) << nPos;
    }
    // Needs at least one position, as the index would wrap around at zero. The reference stays
    // valid because seen is not resized after this.
    const std::vector<std::vector<float>>& atEnd = seen[nPositions - 1];
    // After Back the debugger stands at nPos - 1, so the registers of positions 0 to nPos - 1 are
    // compared with the record made there. The values must match exactly, not just closely.
    for (std::uint32_t nPos = nPositions - 1; nPos > 0; --nPos)
    {
        ASSERT_TRUE(pDebugger->Back());
        for (std::uint32_t k = 0; k < nPos; ++k)
        {
            EXPECT_EQ(Shown(*pDebugger, k), seen[nPos - 1][k])
                << "back at " << nPos - 1 << ", register of " << k;
        }
    }
    // The same debugger object starts a second session, so the run begins at position 0 with
    // nothing carried over from the steps.
    pDebugger->EndDebugging(false);
    ASSERT_TRUE(pDebugger->StartDebugging(program.tokens.data(), program.Bytes(), nullptr, &size, DM_Asm));
    // False is the expected answer for a run that reaches the end of the shader.
    EXPECT_FALSE(pDebugger->Run());
    for (std::uint32_t nPos = 0; nPos < nPositions; ++nPos)
    {
        EXPECT_EQ(Shown(*pDebugger, nPos), atEnd[nPos]) << "run, register of " << nPos;
    }
    pDebugger->EndDebugging(false);
}
} // namespace

// Straight-line arithmetic, traced for pixel (2, 1): r0 = (0.25, 0.25, 0.5, 0.75), r1 = (-0.5,
// -0.5, 0, 0.5), r2 = (0.25, 0.25, 0, 0.25), r4 = (0.25, 0.25, 0, 0.5) and r5 = (0.25, 0.25, 0,
// 0.25). The dot product is 0.125 and the output (0.375, 0.375, 0.125, 0.625).
TEST(DX9RealDevice, Model2EveryRegisterAtEveryPixelEqualsPlainCpp)
{
    Program p;
    p.Raw({PS_2_0}).Def(0, 0.5f, 2.0f, -1.0f, 0.25f).DclTexcoord(R_TEXTURE, 0);
    p.Op(MOV, {Dst(R_TEMP, 0), Src(R_TEXTURE, 0)});                                            // 0
    // A swizzle byte holds two bits per component, so 0x55 repeats y and 0xAA repeats z. With c0 =
    // (0.5, 2, -1, 0.25) they supply the factor 2 and the addend -1; 0x00 would repeat x and 0xFF
    // w.
    p.Op(MAD, {Dst(R_TEMP, 1), Src(R_TEMP, 0), Src(R_CONST, 0, 0x55), Src(R_CONST, 0, 0xAA)}); // 1 r0 * 2 - 1
    p.Op(MUL, {Dst(R_TEMP, 2), Src(R_TEMP, 1), Src(R_TEMP, 1)});                               // 2
    p.Op(ADD, {Dst(R_TEMP, 3, 0x3), Src(R_TEMP, 2), Src(R_CONST, 0, 0x00)});                   // 3 xy only
    p.Op(MAX, {Dst(R_TEMP, 4), Src(R_TEMP, 1), Src(R_TEMP, 2)});                               // 4
    p.Op(CMP, {Dst(R_TEMP, 5), Src(R_TEMP, 1), Src(R_TEMP, 2), Src(R_TEMP, 4)}); // 5 r1 >= 0 ? r2 : r4
    // Overwrites r1 from position 1, so going back past this instruction has to restore an older
    // value.
    p.Op(DP3, {Dst(R_TEMP, 1), Src(R_TEMP, 5), Src(R_TEMP, 0)});                 // 6
    p.Op(ADD, {Dst(R_COLOROUT, 0), Src(R_TEMP, 1), Src(R_TEMP, 4)});             // 7
    p.End();
    CApplication app(p.tokens);
    ASSERT_TRUE(app.Ready());

    const Reference reference = [](const Vec4& r0, std::uint32_t nPos, Vec4& v, bool& ran)
    {
        ran = true;
        Vec4 r1, r2, r4, r5;
        for (int c = 0; c < 4; ++c)
        {
            r1[c] = r0[c] * 2.0f - 1.0f;
            r2[c] = r1[c] * r1[c];
            r4[c] = std::fmax(r1[c], r2[c]);
            r5[c] = r1[c] >= 0.0f ? r2[c] : r4[c];
        }
        // The value of position 6, which the shader keeps in r1. It has its own variable because
        // the earlier positions still need the r1 computed by the mad.
        const float r6 = r5[0] * r0[0] + r5[1] * r0[1] + r5[2] * r0[2];
        switch (nPos)
        {
        case 0:
            v = r0;
            break;
        case 1:
            v = r1;
            break;
        case 2:
            v = r2;
            break;
        case 3:
            v = {r2[0] + 0.5f, r2[1] + 0.5f, 0.0f, 0.0f};
            break; // unwritten components read as cleared
        case 4:
            v = r4;
            break;
        case 5:
            v = r5;
            break;
        case 6:
            v = {r6, r6, r6, r6};
            break;
        // Position 7, the color output: the dot product plus r4.
        default:
            v = {r6 + r4[0], r6 + r4[1], r6 + r4[2], r6 + r4[3]};
            break;
        }
    };
    const std::vector<Vec4> last = StepAndCompare(app, p, 8, reference);
    ExpectBackAndRunAgreeWithStepping(app, p, 8);

    // The unpatched draw writes the same last output.
    ASSERT_TRUE(CApplication::Draw(app.Device()));
    // The draw replaces the target's contents, so it has to follow both debugging helpers, the
    // first of which checks that the target is unchanged. Equality is exact: patching must not
    // alter a single output value.
    EXPECT_EQ(app.ReadTarget(), last);
}

TEST(DX9RealDevice, Model3LoopsAndBranchesShowTheLastPassInWhichEachInstructionRan)
{
    constexpr std::uint32_t IFC_GT = 1;
    Program p;
    // The integer constant's first component, 3, is the number of passes, matching the three in
    // the reference. The float constant supplies 0.5 as the factor, 1 as the threshold, 0 as the
    // start value and 0.25 as the final addend.
    p.Raw({PS_3_0}).Op(DEFI, {Dst(R_CONSTINT, 0), 3, 0, 0, 0}).Def(0, 0.5f, 1.0f, 0.0f, 0.25f);
    p.DclTexcoord(R_INPUT, 0);
    p.Op(MOV, {Dst(R_TEMP, 0), Src(R_INPUT, 0)});                                       // 0
    p.Op(MOV, {Dst(R_TEMP, 1), Src(R_CONST, 0, 0xAA)});                                 // 1 r1 = 0
    p.Op(REP, {Src(R_CONSTINT, 0)});                                                    // 2
    p.Op(ADD, {Dst(R_TEMP, 1), Src(R_TEMP, 1), Src(R_TEMP, 0)});                        // 3
    // The comparison is placed in the instruction token from bit 16 up, so the token is assembled
    // by hand and added with Raw.
    p.Raw({Ins(IFC, 2) | (IFC_GT << 16), Src(R_TEMP, 1, 0x00), Src(R_CONST, 0, 0x55)}); // 4 if r1.x > 1
    p.Op(MUL, {Dst(R_TEMP, 1), Src(R_TEMP, 1), Src(R_CONST, 0, 0x00)});                 // 5 r1 *= 0.5
    p.Op(ENDIF, {});                                                                    // 6
    p.Op(ENDREP, {});                                                                   // 7
    p.Op(ADD, {Dst(R_TEMP, 2), Src(R_TEMP, 1), Src(R_CONST, 0, 0xFF)});                 // 8
    p.Op(MOV, {Dst(R_COLOROUT, 0), Src(R_TEMP, 2)});                                    // 9
    p.End();
    CApplication app(p.tokens);
    ASSERT_TRUE(app.Ready());

    const Reference reference = [](const Vec4& r0, std::uint32_t nPos, Vec4& v, bool& ran)
    {
        Vec4 r1{0, 0, 0, 0};
        bool bHalved = false;
        Vec4 afterAdd{}, afterMul{};
        for (int pass = 0; pass < 3; ++pass)
        {
            for (int c = 0; c < 4; ++c)
            {
                r1[c] += r0[c];
            }
            afterAdd = r1;
            // The comparison is strict and looks at x alone, but all four components are halved.
            // With u = 0.5 the second pass reaches exactly 1 and is not halved; the third reaches
            // 1.5 and becomes 0.75.
            if (r1[0] > 1.0f)
            {
                for (int c = 0; c < 4; ++c)
                {
                    r1[c] *= 0.5f;
                }
                afterMul = r1;
                bHalved = true;
            }
        }
        ran = true;
        switch (nPos)
        {
        case 0:
            v = r0;
            break;
        case 1:
            v = {0, 0, 0, 0};
            break;
        case 3:
            v = afterAdd;
            break;
        case 5:
            v = afterMul;
            // False in columns 0 to 2, where three additions give at most 0.75. Column 3 is the
            // first to pass the threshold, with 3 * 0.375 = 1.125.
            ran = bHalved;
            break;
        // Serves positions 8 and 9, which hold the same value because the last instruction copies
        // r2 to the output. The flow control positions never get here, as they are listed as
        // untraced below.
        default:
            v = {r1[0] + 0.25f, r1[1] + 0.25f, r1[2] + 0.25f, r1[3] + 0.25f};
            break;
        }
    };
    // Positions 2, 4, 6 and 7 are rep, ifc, endif and endrep, which write no register.
    const std::vector<Vec4> last = StepAndCompare(app, p, 10, reference, {2, 4, 6, 7});
    // Going back rebuilds the loop's registers from the steps before, inside the loop and outside it.
    ExpectBackAndRunAgreeWithStepping(app, p, 10, {2, 4, 6, 7});
    ASSERT_TRUE(CApplication::Draw(app.Device()));
    EXPECT_EQ(app.ReadTarget(), last);
}

// The lines of a listing.
std::vector<std::string> Lines(const std::string& strText)
{
    // A final newline adds no extra line, while an empty line in the middle is kept: "a\n\nb\n"
    // gives "a", "" and "b". Empty text gives no lines.
    std::vector<std::string> lines;
    std::size_t nStart = 0;
    for (std::size_t nEnd = strText.find('\n'); nEnd != std::string::npos; nEnd = strText.find('\n', nStart))
    {
        lines.push_back(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    if (nStart < strText.size())
    {
        lines.push_back(strText.substr(nStart));
    }
    return lines;
}

bool StartsWith(const std::string& strLine, const std::string& strWord)
{
    // A line shorter than the word compares unequal instead of failing. This is a plain prefix
    // test, so "def" also accepts a line that begins with "defi".
    return strLine.compare(0, strWord.size(), strWord) == 0;
}

TEST(DX9RealDevice, TheListingHasOneLinePerDeclarationAndInstructionAndTheDebuggersLinesAreTheirs)
{
    constexpr std::uint32_t IFC_GT = 1;
    Program p;
    p.Raw({PS_3_0}).Comment({0x42415443, 0}); // comments have no line
    p.Op(DEFI, {Dst(R_CONSTINT, 0), 2, 0, 0, 0}).Def(0, 0.5f, 1.0f, 0.0f, 0.25f).DclTexcoord(R_INPUT, 0);
    p.Op(MOV, {Dst(R_TEMP, 0), Src(R_INPUT, 0)});                                       // 0
    p.Op(REP, {Src(R_CONSTINT, 0)});                                                    // 1
    p.Raw({Ins(IFC, 2) | (IFC_GT << 16), Src(R_TEMP, 0, 0x00), Src(R_CONST, 0, 0x55)}); // 2
    p.Op(ADD, {Dst(R_TEMP, 0), Src(R_TEMP, 0), Src(R_CONST, 0, 0x00)});                 // 3
    p.Op(ELSE, {});                                                                     // 4
    // A comment in the middle of the instructions shifts the token offsets but not the lines, so
    // lines counted from raw tokens would be off from here on.
    p.Comment({0});
    p.Op(MUL, {Dst(R_TEMP, 0), Src(R_TEMP, 0), Src(R_CONST, 0, 0x55)}); // 5
    p.Op(ENDIF, {});                                                    // 6
    p.Op(BREAK, {});                                                    // 7
    p.Op(ENDREP, {});                                                   // 8
    p.Op(MOV, {Dst(R_COLOROUT, 0), Src(R_TEMP, 0)});                    // 9
    p.End();
    // What each line must be, by its first word: the version, the declarations, then the instructions.
    const std::vector<std::string> expected = {"ps_3_0", "defi", "def", "dcl",   "mov",   "rep",    "ifc",
                                               "add",    "else", "mul", "endif", "break", "endrep", "mov"};
    constexpr std::uint32_t nFirstInstructionLine = 4;

    std::string strListing;
    ASSERT_TRUE(D3D9Host::DisassembleTokens(p.tokens.data(), p.Bytes(), strListing));
    const std::vector<std::string> lines = Lines(strListing);
    // Fatal because the loop below indexes expected by listing line.
    ASSERT_EQ(lines.size(), expected.size()) << strListing;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_TRUE(StartsWith(lines[i], expected[i])) << "line " << i << ": " << lines[i];
    }

    CApplication app(p.tokens);
    ASSERT_TRUE(app.Ready());
    auto owner = std::make_unique<CD3D9Host>(app.Device(), &CApplication::Draw);
    IShaderDebugger* pDebugger = IShaderDebugger::CreateShaderDebugger(PLT_DX9, owner.get());
    ASSERT_NE(pDebugger, nullptr);
    ShaderUtils::ThreadID size(ShaderUtils::TID_2D, W, H, 1, 1);
    ASSERT_TRUE(pDebugger->StartDebugging(p.tokens.data(), p.Bytes(), nullptr, &size, DM_Asm));
    std::string strText;
    ASSERT_TRUE(pDebugger->GetShaderText(strText, DM_Asm));
    // The debugger's text must be identical to the listing, so the line contents checked above
    // hold for it too.
    EXPECT_EQ(strText, strListing);
    // Stepping walks every position in order; each one's line is its instruction's.
    for (std::uint32_t nPos = 0; nPos + nFirstInstructionLine < expected.size(); ++nPos)
    {
        ASSERT_TRUE(nPos == 0 || pDebugger->Step()) << nPos;
        const LineNumber nLine = pDebugger->GetCurrentLine();
        // Checked before the next statement uses nLine as an index into lines.
        ASSERT_LT(nLine, lines.size()) << "position " << nPos;
        EXPECT_EQ(nLine, nFirstInstructionLine + nPos) << lines[nLine];
    }
    pDebugger->EndDebugging(false);
}

// A real compiler's streams: comments (its constant table) have no line, everything else has one.
TEST(DX9RealDevice, TheListingOfACompilersStreamHasALinePerNonCommentInstruction)
{
    // The streams come from a d3d9 folder below the path in this environment variable. Without the
    // variable, or with no files there, the test is skipped and not failed.
    const char* szCorpus = std::getenv("SHADER_CORPUS");
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    if (szCorpus != nullptr)
    {
        // Given an error code, the iterator yields an empty range for a folder that cannot be
        // opened instead of throwing, which leads to the skip below.
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(szCorpus) / "d3d9", error))
        {
            paths.push_back(entry.path());
        }
    }
    if (paths.empty())
    {
        GTEST_SKIP() << "SHADER_CORPUS names no folder with d3d9 streams";
    }
    for (const std::filesystem::path& path : paths)
    {
        SCOPED_TRACE(path.filename().string());
        std::ifstream file(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                      std::istreambuf_iterator<char>());
        // Whole 32-bit tokens are taken; up to three leftover bytes at the end are dropped.
        std::vector<std::uint32_t> tokens(bytes.size() / 4);
        std::memcpy(tokens.data(), bytes.data(), tokens.size() * 4);
        std::size_t nInstructions = 0;
        // Starts at 1 to pass over the version token and stops at the end token or at the end of
        // the data, whichever comes first.
        for (std::size_t i = 1; i < tokens.size() && tokens[i] != END;)
        {
            const bool bComment = (tokens[i] & 0xFFFF) == COMMENT;
            nInstructions += bComment ? 0 : 1;
            // Adds the token itself and its payload. A comment stores its length in bits 16 to 30,
            // an instruction in bits 24 to 27: a comment with 2 data tokens advances i by 3, an
            // instruction with 3 operand tokens by 4. Reading a comment's length from the
            // instruction field would land in the middle of its data.
            i += 1 + (bComment ? (tokens[i] >> 16) & 0x7FFF : (tokens[i] >> 24) & 0xF);
        }
        std::string strListing;
        ASSERT_TRUE(D3D9Host::DisassembleTokens(tokens.data(), tokens.size() * 4, strListing));
        const std::vector<std::string> lines = Lines(strListing);
        // The additional line is the version's, which the token walk did not count.
        EXPECT_EQ(lines.size(), 1 + nInstructions) << strListing;
        EXPECT_EQ(lines.empty() ? "" : lines[0], "ps_3_0");
    }
}

#endif
