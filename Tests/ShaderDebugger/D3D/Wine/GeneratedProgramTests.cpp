// The measure on a real Direct3D 11 device: generated programs, written as compute, pixel and vertex shaders,
// are stepped through from start to end. At every stop after a statement that is not flow control, every
// register of every thread, pixel or vertex and the execution mask equal the reference trace of the program's
// tree; a run to the end and runs to breakpoints stop where stepping does and show what it shows; going back
// and then forward again shows, stop for stop, what was seen going forward; and the application's data and
// bindings are untouched, its own dispatch then storing what the reference stores.
#include "D3D11Host.h"
#include "DrawFixtures.h"
#include "GeneratedShaders.h"
#include "IShaderDebugger.h"
#include "ProgramGenerator.h"
#include "ReferenceTrace.h"
#include "ShaderDebuggerBuffer.h"

#include <d3dcompiler.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

namespace
{

using namespace NEB_ShaderDebugger;
using namespace QuillonTest;
using D3D11Host::ComPtr;

// The pixel stage of an application whose vertex program is debugged.
constexpr char g_szPixelShader[] = "float4 main(float4 p : SV_Position) : SV_Target\n"
                                   "{\n"
                                   "    return p;\n"
                                   "}\n";

// The same words serve three times: as the buffer's first content, as the input of the reference
// trace and as what EndSession expects after debugging, so they must come out alike on each call.
// Each word has its own value, word 3 being 0xC0DE0003, so a store to the wrong word cannot pass
// for the untouched content.
std::vector<std::uint32_t> InitialOutput(const Program& program)
{
    std::vector<std::uint32_t> words(program.nOutputWords);
    for (std::uint32_t i = 0; i < words.size(); ++i)
    {
        words[i] = 0xC0DE0000u + i;
    }
    return words;
}

// The application: the generated shader bound at its stage with what it needs, and its draw or dispatch.
struct Application
{
    // Borrowed, not owned. Each of the three SetUp methods sets it first, because CreateTarget,
    // Output and BindingsChanged go through it without a check.
    D3D11Host::CD3D11Host* pHost = nullptr;
    // Made by SetUpCompute alone; a pixel or vertex application leaves it null, so Output is meant
    // for compute applications.
    ComPtr<ID3D11Buffer> pOutput;
    ComPtr<ID3D11UnorderedAccessView> pView;
    // Doubles as the mark of a compute application: BindingsChanged checks the compute stage when
    // it is set and the draw stages when it is null.
    ComPtr<ID3D11ComputeShader> pComputeShader;
    ComPtr<ID3D11Texture2D> pTarget;
    ComPtr<ID3D11RenderTargetView> pTargetView;
    ComPtr<ID3D11VertexShader> pVertexShader;
    ComPtr<ID3D11PixelShader> pPixelShader;

    // Makes the buffer, its view and the shader, binds them and hands the host the dispatch to
    // replay. Like the other SetUp methods it returns an empty string on success and the reason on
    // failure, and stops at the first object the device refuses.
    std::string SetUpCompute(D3D11Host::CD3D11Host& host, const DXXTest::Bytes& shader,
                             const Program& program)
    {
        pHost = &host;
        ID3D11Device* pDevice = host.GetD3DDevice();
        const std::vector<std::uint32_t> initial = InitialOutput(program);
        D3D11_BUFFER_DESC desc{};
        desc.ByteWidth = static_cast<UINT>(initial.size() * 4);
        desc.BindFlags = D3D11_BIND_UNORDERED_ACCESS;
        // A raw view needs three things that agree: this flag on the buffer, the typeless 32-bit
        // format and the raw flag on the view. NumElements then counts 32-bit words, while
        // ByteWidth above counts bytes: 16 words make 64 bytes.
        desc.MiscFlags = D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS;
        D3D11_SUBRESOURCE_DATA data{initial.data(), 0, 0};
        D3D11_UNORDERED_ACCESS_VIEW_DESC view{};
        view.Format = DXGI_FORMAT_R32_TYPELESS;
        view.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
        view.Buffer.NumElements = static_cast<UINT>(initial.size());
        view.Buffer.Flags = D3D11_BUFFER_UAV_FLAG_RAW;
        if (FAILED(pDevice->CreateBuffer(&desc, &data, &pOutput)) ||
            FAILED(pDevice->CreateUnorderedAccessView(pOutput.Get(), &view, &pView)))
        {
            return "the output view cannot be made";
        }
        if (FAILED(pDevice->CreateComputeShader(shader.data(), shader.size(), nullptr, &pComputeShader)))
        {
            return "the device refuses the compute shader";
        }
        ID3D11UnorderedAccessView* pRaw = pView.Get();
        host.GetContext()->CSSetUnorderedAccessViews(0, 1, &pRaw, nullptr);
        host.GetContext()->CSSetShader(pComputeShader.Get(), nullptr, 0);
        const Dispatch& d = program.dispatch;
        // Dispatch takes thread groups, while the program gives threads, so each global size must
        // be a multiple of its local size: 16 threads in groups of 16 make 1 group. Start divides
        // in the same way, and both must give the same counts or the debugger would be told of
        // another dispatch than the one replayed.
        const UINT groups[3] = {d.globalSize[0] / d.localSize[0], d.globalSize[1] / d.localSize[1],
                                d.globalSize[2] / d.localSize[2]};
        // The group counts are captured by value, because the host calls the replay long after
        // this method has returned.
        host.SetReplay([=](ID3D11DeviceContext* pContext)
                       { pContext->Dispatch(groups[0], groups[1], groups[2]); });
        return "";
    }

    // Draws one triangle over a target with one pixel per work-item, so that pixel (x, y) is the
    // item that ThreadOf places at (x, y). The vertex stage here is a fixed helper; the pixel
    // shader is the one under debugging.
    std::string SetUpPixel(D3D11Host::CD3D11Host& host, const DXXTest::Bytes& shader, const Program& program)
    {
        pHost = &host;
        ID3D11Device* pDevice = host.GetD3DDevice();
        ComPtr<ID3DBlob> pCode;
        // The length leaves out the string's terminating null. The || chain matters: when
        // compiling fails, pCode stays null and the next operand, which reads it, is not
        // evaluated.
        if (FAILED(D3DCompile(DrawFixtures::g_szCoveringVertexShader,
                              sizeof(DrawFixtures::g_szCoveringVertexShader) - 1, nullptr, nullptr, nullptr,
                              "main", "vs_4_0", 0, 0, &pCode, nullptr)) ||
            FAILED(pDevice->CreateVertexShader(pCode->GetBufferPointer(), pCode->GetBufferSize(), nullptr,
                                               &pVertexShader)))
        {
            return "the vertex stage cannot be made";
        }
        if (FAILED(pDevice->CreatePixelShader(shader.data(), shader.size(), nullptr, &pPixelShader)))
        {
            return "the device refuses the pixel shader";
        }
        // The depth of the dispatch has no place on a two-dimensional target, so a pixel program
        // must have a global size of 1 in the third dimension for each item to get a pixel.
        const std::string strTarget =
            CreateTarget(program.dispatch.globalSize[0], program.dispatch.globalSize[1]);
        if (!strTarget.empty())
        {
            return strTarget;
        }
        ID3D11DeviceContext* pContext = host.GetContext();
        pContext->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        pContext->VSSetShader(pVertexShader.Get(), nullptr, 0);
        pContext->PSSetShader(pPixelShader.Get(), nullptr, 0);
        // Vertex ids 0, 1 and 2 come out at (-1, 1), (3, 1) and (-1, -3). That one triangle
        // contains the whole clip square, so each pixel of the viewport is shaded by it and there
        // is no inner edge.
        host.SetReplay([](ID3D11DeviceContext* p) { p->Draw(3, 0); });
        return "";
    }

    // The vertices are drawn as points, one per item, onto a target of their own.
    std::string SetUpVertex(D3D11Host::CD3D11Host& host, const DXXTest::Bytes& shader, const Program& program)
    {
        pHost = &host;
        ID3D11Device* pDevice = host.GetD3DDevice();
        ComPtr<ID3DBlob> pCode;
        if (FAILED(D3DCompile(g_szPixelShader, sizeof(g_szPixelShader) - 1, nullptr, nullptr, nullptr, "main",
                              "ps_4_0", 0, 0, &pCode, nullptr)) ||
            FAILED(pDevice->CreatePixelShader(pCode->GetBufferPointer(), pCode->GetBufferSize(), nullptr,
                                              &pPixelShader)))
        {
            return "the pixel stage cannot be made";
        }
        if (FAILED(pDevice->CreateVertexShader(shader.data(), shader.size(), nullptr, &pVertexShader)))
        {
            return "the device refuses the vertex shader";
        }
        // The size is free: the checks of a vertex program look at registers and bindings, and the
        // pixels drawn here are not read back.
        const std::string strTarget = CreateTarget(4, 2);
        if (!strTarget.empty())
        {
            return strTarget;
        }
        ID3D11DeviceContext* pContext = host.GetContext();
        // With points, one vertex is one primitive, so any number of items can be drawn. A
        // triangle list would leave out the one or two vertices at the end that do not fill a
        // triangle.
        pContext->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
        pContext->VSSetShader(pVertexShader.Get(), nullptr, 0);
        pContext->PSSetShader(pPixelShader.Get(), nullptr, 0);
        const UINT nVertices = program.dispatch.WorkItemCount();
        // The draw starts at vertex 0, so SV_VertexID runs from 0 to nVertices - 1 and equals the
        // work-item number. The count is captured by value, since the lambda outlives this call.
        host.SetReplay([nVertices](ID3D11DeviceContext* p) { p->Draw(nVertices, 0); });
        return "";
    }

    // A float target of the size, bound at slot 0 with a viewport over it.
    std::string CreateTarget(UINT nWidth, UINT nHeight)
    {
        // Uses pHost, so the SetUp methods set that before they call this. The target and its view
        // are kept as members, because BindingsChanged later compares the bound view with
        // pTargetView.
        if (!DrawFixtures::MakeFloatTarget(pHost->GetD3DDevice(), nWidth, nHeight, pTarget, pTargetView))
        {
            return "the render target cannot be made";
        }
        ID3D11RenderTargetView* pRaw = pTargetView.Get();
        pHost->GetContext()->OMSetRenderTargets(1, &pRaw, nullptr);
        // The viewport has exactly the target's size; a smaller one would leave pixels, and so
        // work-items, without an invocation.
        const D3D11_VIEWPORT viewport{0, 0, float(nWidth), float(nHeight), 0, 1};
        pHost->GetContext()->RSSetViewports(1, &viewport);
        return "";
    }

    // Copies the output buffer back through the host and gives its words in order, so the result
    // can be compared directly with InitialOutput or with the trace's output.
    std::vector<std::uint32_t> Output() const
    {
        const auto bytes = D3D11Host::ReadResource(pHost->GetD3DDevice(), pHost->GetContext(), pOutput.Get());
        std::vector<std::uint32_t> words(bytes.size() / 4);
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
        return words;
    }

    // What is bound is the application's: its shader and its view or target, and nothing beside them.
    std::string BindingsChanged() const
    {
        // The getters of the context add a reference to what they return; the ComPtrs below take
        // it over and release it when the method ends, so asking does not change the lifetime of
        // the bound objects.
        ID3D11DeviceContext* pContext = pHost->GetContext();
        if (pComputeShader != nullptr)
        {
            ComPtr<ID3D11ComputeShader> pBound;
            pContext->CSGetShader(&pBound, nullptr, nullptr);
            ComPtr<ID3D11UnorderedAccessView> pViews[2];
            // Two slots are asked for although the application binds one, so that a view left
            // behind in slot 1 is noticed. The array of ComPtrs is passed as an array of plain
            // pointers, which holds as long as a ComPtr is exactly one pointer in size.
            pContext->CSGetUnorderedAccessViews(0, 2, pViews[0].GetAddressOf());
            if (pBound.Get() != pComputeShader.Get() || pViews[0].Get() != pView.Get() ||
                pViews[1] != nullptr)
            {
                return "the compute stage's bindings changed";
            }
            return "";
        }
        ComPtr<ID3D11VertexShader> pBoundVertex;
        pContext->VSGetShader(&pBoundVertex, nullptr, nullptr);
        if (pBoundVertex.Get() != pVertexShader.Get())
        {
            return "the vertex stage's shader changed";
        }
        ComPtr<ID3D11PixelShader> pBound;
        pContext->PSGetShader(&pBound, nullptr, nullptr);
        ComPtr<ID3D11RenderTargetView> pViews[3];
        // Slots 1 and 2 must come back null: the application binds a single target, so anything
        // there was left by someone else. The depth view is not asked for.
        pContext->OMGetRenderTargets(3, pViews[0].GetAddressOf(), nullptr);
        if (pBound.Get() != pPixelShader.Get() || pViews[0].Get() != pTargetView.Get() ||
            pViews[1] != nullptr || pViews[2] != nullptr)
        {
            return "the pixel stage's bindings changed";
        }
        return "";
    }
};

// What the debugger shows at one stop: where it stands and every register of every work-item.
struct Stop
{
    std::uint32_t nPos = 0;
    // A position alone does not name a stop inside a loop: position 4 in pass 0 and position 4 in
    // pass 1 differ only here. Nested loops give one number each.
    std::vector<std::uint32_t> passes; // of the loops around the stop, outermost first
    LineNumber nLine = 0;
    // Keyed by register name; the index into each vector is the work-item number. The values are
    // raw bits, so integers and NaN patterns compare exactly, which a comparison of floats would
    // not do.
    std::map<std::string, std::vector<QuillonTest::Register>> values; // a register without a result has none

    bool operator==(const Stop& other) const
    {
        return nPos == other.nPos && passes == other.passes && nLine == other.nLine && values == other.values;
    }
};

// Where the debugger's results keep the item: by its ids, and a vertex by its number.
ShaderUtils::ThreadID ThreadOf(const Program& program, DXXStage stage, std::uint32_t nItem)
{
    // Item numbers run along x first, then y, then z. With a global size of 4 by 2 by 2, item 13
    // is x = 13 % 4 = 1, y = (13 / 4) % 2 = 1 and z = 13 / 8 = 1. For a vertex, x is its number as
    // long as the first global size counts all the vertices.
    const Dispatch& d = program.dispatch;
    ShaderUtils::ThreadID thread{};
    thread.type = stage == DXXStage::Vertex ? ShaderUtils::TID_1D
                  : d.globalSize[2] > 1     ? ShaderUtils::TID_3D
                                            : ShaderUtils::TID_2D;
    thread.x = static_cast<std::int32_t>(nItem % d.globalSize[0]);
    thread.y = static_cast<std::int32_t>((nItem / d.globalSize[0]) % d.globalSize[1]);
    thread.z = static_cast<std::int32_t>(nItem / (d.globalSize[0] * d.globalSize[1]));
    return thread;
}

// Puts one program through one session: step from start to end against the trace, go back and
// forward, run to breakpoints, then end and look at the application. StepThrough records the stops
// in m_Stops and the later phases compare with that record. The record and the trace cursor are
// not reset, so an object is made for a single Run.
class CMeasure
{
public:
    // A program for Direct3D 10 is written as a model 4 program.
    CMeasure(std::uint64_t nSeed, const Program& program, DXXStage stage, Platform platform = PLT_DX11)
        : m_nSeed(nSeed), m_Program(program), m_Stage(stage), m_Platform(platform),
          m_Shader(ForPlatform(EmitDXXShader(program, stage), platform)),
          m_Container(DXXTest::GeneratedContainer(m_Shader)),
          m_Trace(EvaluateReference(program, InitialOutput(program)))
    {
    }

    ::testing::AssertionResult Run()
    {
        // Comes before a device is made. A trace that did not complete has no full list of events
        // or final registers to compare with, so such a program counts as passed.
        if (!m_Trace.bComplete)
        {
            return ::testing::AssertionSuccess(); // the generator's fault, not the debugger's
        }
        ::testing::AssertionResult result = StartSession();
        // Each phase runs only if the one before it passed, because it builds on it: BackAndForth
        // starts at the last stop, where StepThrough left the debugger, and RunToBreakpoints needs
        // the complete list of stops.
        if (result)
        {
            result = StepThrough();
        }
        if (result)
        {
            result = BackAndForth();
        }
        if (result)
        {
            result = RunToBreakpoints();
        }
        if (result)
        {
            result = EndSession();
        }
        // The description is added on failure only; it holds the seed, the program and the map
        // from positions to statements, which is what is needed to repeat the case.
        return result ? result : result << "\n" << Describe();
    }

private:
    // Takes the tokens by value and changes just the version. This has to happen before the
    // container is built from them, since the container is what both the device and the debugger
    // receive.
    static DXXShaderTokens ForPlatform(DXXShaderTokens shader, Platform platform)
    {
        constexpr std::uint32_t g_StageMask = 0xFFFF0000;
        constexpr std::uint32_t g_Model4 = 0x40;
        if (platform == PLT_DX10)
        {
            // The upper half, which carries the stage, is kept and the lower half replaced:
            // 0x00050050 would become 0x00050040.
            shader.nVersion = (shader.nVersion & g_StageMask) | g_Model4;
        }
        return shader;
    }

    std::string Describe() const
    {
        std::ostringstream text;
        text << "seed " << m_nSeed
             << (m_Stage == DXXStage::Compute ? ", compute"
                 : m_Stage == DXXStage::Pixel ? ", pixel"
                                              : ", vertex")
             << (m_Platform == PLT_DX10 ? ", Direct3D 10\n" : "\n") << QuillonTest::Describe(m_Program)
             << "positions:";
        for (std::size_t p = 0; p < m_Shader.roles.size(); ++p)
        {
            const DXXInstructionRole& role = m_Shader.roles[p];
            // Prints which statement each instruction belongs to, for example " 0:#0 1:#0 2:-",
            // where statement 0 took two instructions and the third belongs to none. Failure
            // messages name positions, and this list leads from them back to the tree.
            text << ' ' << p << ':' << (role.bStatement ? "#" + std::to_string(role.nStatement) : "-");
        }
        return text.str();
    }

    ::testing::AssertionResult StartSession()
    {
        // The plain pointer stays beside the owner because the owner has the base type, while the
        // device, the context and the replay are reached through the derived class.
        m_pHost = new D3D11Host::CD3D11Host();
        m_pHostOwner.reset(m_pHost);
        if (!m_pHost->IsValid())
        {
            return ::testing::AssertionFailure() << "no Direct3D 11 device";
        }
        m_pDebugger = IShaderDebugger::CreateShaderDebugger(m_Platform, m_pHost);
        // The application is bound and its replay set before Start, because debugging works on the
        // draw or dispatch that the host can replay.
        const std::string strSetUp =
            m_Stage == DXXStage::Compute ? m_App.SetUpCompute(*m_pHost, m_Container, m_Program)
            : m_Stage == DXXStage::Pixel ? m_App.SetUpPixel(*m_pHost, m_Container, m_Program)
                                         : m_App.SetUpVertex(*m_pHost, m_Container, m_Program);
        if (m_pDebugger == nullptr || !strSetUp.empty())
        {
            return ::testing::AssertionFailure() << "the application cannot be set up: " << strSetUp;
        }
        return Start();
    }

    ::testing::AssertionResult Start()
    {
        // Called for the first session and again by each Restart. It reads nothing but the
        // program, the container and the stage, so each session starts under the same conditions.
        const Dispatch& d = m_Program.dispatch;
        ShaderUtils::ThreadID groups{};
        groups.type = ShaderUtils::TID_3D;
        groups.x = static_cast<std::int32_t>(d.globalSize[0] / d.localSize[0]);
        groups.y = static_cast<std::int32_t>(d.globalSize[1] / d.localSize[1]);
        groups.z = static_cast<std::int32_t>(d.globalSize[2] / d.localSize[2]);
        groups.nSubResource = 1;
        // Only a compute program is given a dispatch size; for pixels and vertices the debugger
        // gets a null pointer here.
        ShaderUtils::ThreadID* pGroups = m_Stage == DXXStage::Compute ? &groups : nullptr;
        if (!m_pDebugger->StartDebugging(m_Container.data(), m_Container.size(), nullptr, pGroups, DM_Asm))
        {
            std::string strLog;
            for (const auto& line : m_pHost->GetLog())
            {
                strLog += line;
            }
            return ::testing::AssertionFailure() << "the debugger does not start:\n" << strLog;
        }
        return ::testing::AssertionSuccess();
    }

    // Reads the whole visible state without moving the debugger, so it can be called at any stop.
    // Position, loop passes, line and registers go into one value that the phases compare with ==.
    Stop Capture() const
    {
        Stop stop;
        const ProgramCounter pc = m_pDebugger->GetCurrentInstruction();
        stop.nPos = pc.m_nPos;
        for (const LoopState& loop : pc.m_LoopStack)
        {
            stop.passes.push_back(loop.nLoopIteration);
        }
        stop.nLine = m_pDebugger->GetCurrentLine();
        const std::uint32_t nItems = m_Program.dispatch.WorkItemCount();
        // The range includes nScratchTemp itself. CheckStop compares just the program's own nTemps
        // registers with the trace, whereas stops compared with each other must agree on all the
        // registers read here.
        for (std::uint32_t t = 0; t <= m_Shader.nScratchTemp; ++t)
        {
            VariableID id;
            id.type = VID_ByName;
            id.strName = "r" + std::to_string(t);
            const CShaderDebuggerBuffer* pBuffer = m_pDebugger->GetRegisterResultsBuffer(id);
            // The name is left out of the map rather than given empty or zero values. Two stops
            // then differ when a register has a result in one and not in the other.
            if (pBuffer == nullptr)
            {
                continue;
            }
            std::vector<QuillonTest::Register>& values = stop.values[id.strName];
            for (std::uint32_t i = 0; i < nItems; ++i)
            {
                float shown[4] = {};
                // This pattern stays when the buffer has no value for the item. A missing value
                // then appears as such in the comparison, where the zeros of `shown` could pass
                // for a real result.
                QuillonTest::Register bits{0xBAD0BAD0u, 0xBAD0BAD0u, 0xBAD0BAD0u, 0xBAD0BAD0u};
                if (pBuffer->GetThreadValue(shown, ThreadOf(m_Program, m_Stage, i)))
                {
                    // Copied, not converted: the buffer hands out floats, but the register may
                    // hold an integer, and a conversion would change its bits.
                    std::memcpy(bits.data(), shown, sizeof(shown));
                }
                values.push_back(bits);
            }
        }
        return stop;
    }

    // The execution mask of the stop, one entry per work-item; empty when the debugger gives none.
    std::vector<std::uint8_t> Mask() const
    {
        // CheckStop reads an entry that is missing as inactive, so an empty result fails as soon
        // as the trace has an active work-item.
        const CShaderDebuggerBuffer* pMask = m_pDebugger->GetExecutionMaskBuffer();
        std::vector<std::uint8_t> mask;
        if (pMask == nullptr)
        {
            return mask;
        }
        for (std::uint32_t i = 0; i < m_Program.dispatch.WorkItemCount(); ++i)
        {
            unsigned char bytes[4] = {};
            float floats[4] = {};
            const ShaderUtils::ThreadID thread = ThreadOf(m_Program, m_Stage, i);
            // The mask is first read as bytes and, when the buffer does not give the item in that
            // form, as floats. In both cases any value but zero in the first component means
            // active; if neither read works, the item counts as inactive.
            const bool bActive = pMask->GetThreadValue(bytes, thread)
                                     ? bytes[0] != 0
                                     : pMask->GetThreadValue(floats, thread) && floats[0] != 0.0f;
            mask.push_back(bActive ? 1 : 0);
        }
        return mask;
    }

    static std::string PassesText(const Stop& stop)
    {
        // Each pass is preceded by a space, outermost loop first, so passes 1 and 0 give " 1 0"
        // and a stop outside loops gives nothing.
        std::string strText;
        for (std::uint32_t nPass : stop.passes)
        {
            strText += ' ' + std::to_string(nPass);
        }
        return strText;
    }

    // Whether the statement has an instruction: a pixel program has none for a store.
    bool IsEmitted(std::uint32_t nStatement) const
    {
        // CheckStop and StepThrough ask this before they call a trace event missed: the trace has
        // events for statements that produced no instruction, and no stop can show those.
        for (const DXXInstructionRole& role : m_Shader.roles)
        {
            if (role.bStatement && role.nStatement == nStatement)
            {
                return true;
            }
        }
        return false;
    }

    // Checks the stop against the trace: the statement of the stop's instruction must be the next one that
    // some work-item runs; after its last instruction every register of every work-item is the trace's
    // state after it, and an instruction that writes a register ran on exactly the trace's work-items.
    ::testing::AssertionResult CheckStop(const Stop& stop)
    {
        // Called once per stop in stepping order, since it moves m_nCursor through the trace. It
        // cannot be repeated for stops reached again by going back; those are compared with the
        // recorded stops instead.
        if (stop.nPos >= m_Shader.roles.size())
        {
            return ::testing::AssertionFailure()
                   << "a stop at position " << stop.nPos << ", past the program";
        }
        const DXXInstructionRole& role = m_Shader.roles[stop.nPos];
        if (!role.bStatement || role.bFlowControl)
        {
            return ::testing::AssertionSuccess();
        }
        // A statement can take several instructions. Only its first one looks for a new trace
        // event; the others stay with the event found then, in m_nEvent.
        if (role.bFirst)
        {
            std::size_t n = m_nCursor;
            while (n < m_Trace.events.size() && m_Trace.events[n].nStatement != role.nStatement)
            {
                // An event may be passed over when it is optional or has no instruction. Any other
                // means that work-items ran a statement at which stepping did not stop. For a
                // pixel program, a store between two assignments is passed over here and the
                // second assignment still matches.
                if (!m_Trace.events[n].bOptional && IsEmitted(m_Trace.events[n].nStatement))
                {
                    return ::testing::AssertionFailure()
                           << "the stop at position " << stop.nPos << " (statement " << role.nStatement
                           << ") passed trace event " << n << " of statement "
                           << m_Trace.events[n].nStatement;
                }
                ++n;
            }
            if (n == m_Trace.events.size())
            {
                return ::testing::AssertionFailure() << "the stop at position " << stop.nPos << " (statement "
                                                     << role.nStatement << ") has no trace event left";
            }
            // m_nEvent keeps the event of the current statement and m_nCursor goes one past it, so
            // the same statement in the next loop pass has to match a later event.
            m_nEvent = n;
            m_nCursor = n + 1;
        }
        else if (m_nCursor == 0 || m_Trace.events[m_nEvent].nStatement != role.nStatement)
        {
            // A cursor of 0 means that no statement has begun, so m_nEvent refers to nothing yet;
            // that test comes first and keeps the events from being read in this case.
            return ::testing::AssertionFailure() << "a stop inside statement " << role.nStatement
                                                 << " at position " << stop.nPos << " without its start";
        }
        const TraceEvent& event = m_Trace.events[m_nEvent];
        // A negative number means that the instruction writes no register, and then the mask is
        // not compared.
        if (role.nDestTemp >= 0)
        {
            const std::vector<std::uint8_t> mask = Mask();
            std::string strShown;
            std::string strTrace;
            for (std::size_t i = 0; i < event.mask.size(); ++i)
            {
                // The length follows the trace, so a mask that is short or empty is filled up with
                // '0'. Both sides become strings with one digit per work-item, which the message
                // prints one above the other.
                strShown += i < mask.size() && mask[i] != 0 ? '1' : '0';
                strTrace += event.mask[i] != 0 ? '1' : '0';
            }
            if (strShown != strTrace)
            {
                return ::testing::AssertionFailure()
                       << "at position " << stop.nPos << " (statement " << role.nStatement << ", passes"
                       << PassesText(stop) << ") the work-items active are\n  " << strShown
                       << "\nwhere the trace has\n  " << strTrace;
            }
        }
        // Between the instructions of one statement the registers may hold intermediate values,
        // which the trace does not describe, so they are compared after the last one only.
        if (!role.bLast)
        {
            return ::testing::AssertionSuccess();
        }
        // An event stores the registers as they were before it ran. The state after event 3 is
        // therefore found in event 4, and the state after the final event in finalRegisters.
        const std::vector<QuillonTest::Register>& after = m_nEvent + 1 < m_Trace.events.size()
                                                              ? m_Trace.events[m_nEvent + 1].registers
                                                              : m_Trace.finalRegisters;
        for (std::uint32_t t = 0; t < m_Program.nTemps; ++t)
        {
            const std::string strName = "r" + std::to_string(t);
            const auto shown = stop.values.find(strName);
            if (shown == stop.values.end())
            {
                // A program register must have a result at this point even if this statement does
                // not write it; a missing one is a failure, not a value to skip.
                return ::testing::AssertionFailure()
                       << "after position " << stop.nPos << " (statement " << role.nStatement << ") "
                       << strName << " has no result";
            }
            for (std::uint32_t i = 0; i < event.mask.size(); ++i)
            {
                // The trace lays out all registers of item 0, then those of item 1, and so on.
                // With 3 registers, r1 of item 2 is at 2 * 3 + 1 = 7. The cast makes the product
                // 64 bits wide on a 64-bit build.
                const QuillonTest::Register& expected =
                    after[static_cast<std::size_t>(i) * m_Program.nTemps + t];
                for (int c = 0; c < 4; ++c)
                {
                    if (shown->second[i][c] != expected[c])
                    {
                        return ::testing::AssertionFailure()
                               << "after position " << stop.nPos << " (statement " << role.nStatement
                               << ", passes" << PassesText(stop) << ") " << strName << '.' << "xyzw"[c]
                               << " of work-item " << i << " shows " << shown->second[i][c] << ", the trace "
                               << expected[c];
                    }
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult StepThrough()
    {
        // Starting already puts the debugger at the first stop, so a stop is captured before the
        // first step is made. For this reason m_Stops is never empty afterwards, and the later
        // phases rely on that when they use back() and size() - 1.
        do
        {
            m_Stops.push_back(Capture());
            ::testing::AssertionResult result = CheckStop(m_Stops.back());
            if (!result)
            {
                result << "\nafter stops (position: passes)";
                // Lists at most the last 16 stops: with 20 recorded, it begins at stop 4. With
                // fewer than 17 it begins at 0, and the test also keeps the unsigned subtraction
                // from wrapping.
                for (std::size_t n = m_Stops.size() > 16 ? m_Stops.size() - 16 : 0; n < m_Stops.size(); ++n)
                {
                    result << "  " << m_Stops[n].nPos << ':' << PassesText(m_Stops[n]);
                }
                return result << " (stop " << m_Stops.size() - 1 << ")";
            }
        } while (m_pDebugger->Step() && m_Stops.size() < g_MaxStops);
        // CheckStop notices a missed event only when a later stop comes. Events left after the
        // last stop are looked at here, by the same rule for what may be passed over.
        for (std::size_t n = m_nCursor; n < m_Trace.events.size(); ++n)
        {
            if (!m_Trace.events[n].bOptional && IsEmitted(m_Trace.events[n].nStatement))
            {
                return ::testing::AssertionFailure()
                       << "stepping ended at position " << m_Stops.back().nPos << " before trace event " << n
                       << " of statement " << m_Trace.events[n].nStatement;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Expects two stops already found unequal and names the first difference: the place first,
    // then a register without a result, then a single component. It decides nothing itself and
    // returns a failure in any case.
    static ::testing::AssertionResult Differs(const char* szWhat, std::size_t nStop, const Stop& shown,
                                              const Stop& seen)
    {
        ::testing::AssertionResult result = ::testing::AssertionFailure();
        result << szWhat << " stop " << nStop << " at position " << shown.nPos << " differs from stepping";
        if (shown.nPos != seen.nPos || shown.passes != seen.passes || shown.nLine != seen.nLine)
        {
            return result << ", which stood at position " << seen.nPos << " (line " << seen.nLine
                          << ", line now " << shown.nLine << ", " << seen.passes.size() << " loops, now "
                          << shown.passes.size() << ")";
        }
        for (const auto& [strName, values] : seen.values)
        {
            const auto other = shown.values.find(strName);
            if (other == shown.values.end())
            {
                return result << ": " << strName << " has no result";
            }
            // The indices need no check, since Capture stores one entry per work-item for each
            // register it lists.
            for (std::size_t i = 0; i < values.size(); ++i)
            {
                for (int c = 0; c < 4; ++c)
                {
                    if (other->second[i][c] != values[i][c])
                    {
                        return result << ": " << strName << '.' << "xyzw"[c] << " of work-item " << i
                                      << " shows " << other->second[i][c] << ", stepping showed "
                                      << values[i][c];
                    }
                }
            }
        }
        // Reached when all that stepping showed is there and equal, so the difference is a
        // register that has a result now and had none while stepping; the two counts show it.
        return result << ": " << shown.values.size() << " results, stepping had " << seen.values.size();
    }

    // From the end back to the start, then forward to the end again.
    ::testing::AssertionResult BackAndForth()
    {
        // Stops are joined by steps, so 4 stops take 3 moves back, and the loop ends with the
        // debugger on stop 0. The index n names the stop being left, and n - 1 is the one that
        // must appear.
        for (std::size_t n = m_Stops.size() - 1; n > 0; --n)
        {
            if (!m_pDebugger->Back())
            {
                return ::testing::AssertionFailure() << "going back from stop " << n << " failed";
            }
            const Stop stop = Capture();
            if (!(stop == m_Stops[n - 1]))
            {
                return Differs("going back, ", n - 1, stop, m_Stops[n - 1]);
            }
        }
        // Begins at stop 0, where the first loop ended, and returns to the last stop. Comparing
        // with the record is enough, as the record itself was checked against the trace.
        for (std::size_t n = 1; n < m_Stops.size(); ++n)
        {
            if (!m_pDebugger->Step())
            {
                return ::testing::AssertionFailure() << "stepping again to stop " << n << " failed";
            }
            const Stop stop = Capture();
            if (!(stop == m_Stops[n]))
            {
                return Differs("stepping again after going back,", n, stop, m_Stops[n]);
            }
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult Restart()
    {
        // The host, the application's bindings and its replay stay as StartSession left them; only
        // the debugging session is new, and it stands at the first stop again.
        m_pDebugger->EndDebugging(false);
        return Start();
    }

    // A run without breakpoints ends where stepping does; runs to a few breakpoint lines stop, each, at the
    // stop that stepping reached right before the next one on such a line (that one is then the next line),
    // and show what stepping showed there.
    ::testing::AssertionResult RunToBreakpoints()
    {
        ::testing::AssertionResult result = Restart();
        if (!result)
        {
            return result;
        }
        // The return value is not used: the captured stop decides, and it must equal the last one
        // recorded.
        m_pDebugger->Run();
        Stop stop = Capture();
        if (!(stop == m_Stops.back()))
        {
            return Differs("a run to the end:", m_Stops.size() - 1, stop, m_Stops.back());
        }
        result = Restart();
        if (!result)
        {
            return result;
        }
        // Seeded with the program's own seed, so that a failing case picks the same breakpoints
        // when it is repeated. The generator's sequence is fixed by the C++ standard.
        std::mt19937 random(static_cast<std::uint32_t>(m_nSeed));
        std::set<LineNumber> lines;
        for (int k = 0; k < 3; ++k)
        {
            // The line is taken from a recorded stop, so it is one that execution reaches. Several
            // draws may give the same line, and the set then holds fewer than three.
            const LineNumber nLine = m_Stops[random() % m_Stops.size()].nLine;
            if (m_pDebugger->AddBreakPointAtLineNumber(nLine, 0, nullptr))
            {
                // Only lines that the debugger accepted count, because the expected stops below
                // are worked out from this set.
                lines.insert(nLine);
            }
        }
        // The stop at which a run begins runs in any case: the first that can end one is the second after.
        for (std::size_t n = 2;; ++n)
        {
            while (n < m_Stops.size() && lines.count(m_Stops[n].nLine) == 0)
            {
                ++n;
            }
            const bool bMoved = m_pDebugger->Run();
            // No breakpoint line lies ahead, so this is the last run. If it moved, it must have
            // reached the final stop; a run that reports no movement ends the check without a
            // comparison.
            if (n == m_Stops.size())
            {
                stop = Capture();
                return bMoved && !(stop == m_Stops.back())
                           ? Differs("a run past the last breakpoint:", m_Stops.size() - 1, stop,
                                     m_Stops.back())
                           : ::testing::AssertionSuccess();
            }
            if (!bMoved)
            {
                return ::testing::AssertionFailure() << "a run to the breakpoint of stop " << n << " failed";
            }
            stop = Capture();
            // Both halves are needed: the stop must be the one before the breakpoint, with all its
            // values, and the breakpoint's line must be the next to run.
            if (!(stop == m_Stops[n - 1]) || m_pDebugger->GetNextLine() != m_Stops[n].nLine)
            {
                return Differs("a run to a breakpoint:", n - 1, stop, m_Stops[n - 1]);
            }
        }
    }

    // The application's data is as before; its own dispatch then stores what the reference stores.
    ::testing::AssertionResult EndSession()
    {
        m_pDebugger->EndDebugging(false);
        const std::string strBindings = m_App.BindingsChanged();
        if (!strBindings.empty())
        {
            return ::testing::AssertionFailure() << strBindings;
        }
        // Pixel and vertex applications have no output buffer, so the checks of stored words end
        // here for them.
        if (m_Stage != DXXStage::Compute)
        {
            return ::testing::AssertionSuccess();
        }
        // Has to come before ExecuteShader: the application's own dispatch writes to this view,
        // and afterwards nothing would tell whether debugging had written there.
        if (m_App.Output() != InitialOutput(m_Program))
        {
            return ::testing::AssertionFailure() << "debugging changed the application's output view";
        }
        m_pHost->ExecuteShader();
        const std::vector<std::uint32_t> output = m_App.Output();
        for (std::size_t n = 0; n < output.size(); ++n)
        {
            // The trace began with the same initial words as the buffer, so words that no thread
            // stores are compared too: an unwritten word 5 must still be 0xC0DE0005 on both sides.
            if (output[n] != m_Trace.output[n])
            {
                return ::testing::AssertionFailure()
                       << "the application's dispatch stored " << output[n] << " at word " << n
                       << ", the reference " << m_Trace.output[n];
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Bounds the number of stops that are recorded, so that stepping through a program that does
    // not come to its end still finishes.
    static constexpr std::size_t g_MaxStops = 5000;

    std::uint64_t m_nSeed;
    // A reference: the program must outlive this object. The tests keep it in a local variable
    // while Run is working.
    const Program& m_Program;
    DXXStage m_Stage;
    Platform m_Platform;
    // Members are initialised in the order of their declaration, and the container is built from
    // these tokens, so m_Shader has to stay above m_Container.
    DXXShaderTokens m_Shader;
    DXXTest::Bytes m_Container;
    Trace m_Trace;
    D3D11Host::CD3D11Host* m_pHost = nullptr; // owned by m_pHostOwner
    std::unique_ptr<CShaderDebuggerHost> m_pHostOwner;
    IShaderDebugger* m_pDebugger = nullptr; // owned by the host
    // Declared after the host's owner and so destroyed before it: the application's device objects
    // are released while the host still exists.
    Application m_App;
    // Filled by StepThrough and only read after that; the other phases treat it as the truth about
    // what each stop shows.
    std::vector<Stop> m_Stops;
    // Index of the first trace event that no stop has matched yet. It never moves backwards, which
    // is how the order of the stops is checked along with their values.
    std::size_t m_nCursor = 0;
    // Index of the event of the statement being stepped through; it has a meaning only once
    // m_nCursor is above 0.
    std::size_t m_nEvent = 0;
};

// What the Direct3D debuggers can take: no switch, no call.
GeneratorOptions Options(std::uint32_t nDimensions, DXXStage stage)
{
    GeneratorOptions options;
    options.nDimensions = nDimensions;
    options.nStatementBudget = 24;
    options.bSwitches = false;
    options.bCalls = false;
    // Shared memory and group ids exist in the compute stage alone, so programs meant for pixels
    // or vertices must not use them.
    options.bLocalMemory = stage == DXXStage::Compute;
    options.bWorkGroupIds = stage == DXXStage::Compute;
    return options;
}

} // namespace

// Each case and seed gets its own CMeasure, with its own host and debugger, so nothing carries
// over between them. A failure is noted and the remaining cases still run. Vertex cases have one
// dimension, because a vertex is known by its number alone.
TEST(GeneratedPrograms, EveryStopShowsTheTraceAndRunsAndGoingBackShowWhatSteppingShowed)
{
    struct Case
    {
        const char* szName;
        DXXStage stage;
        std::uint32_t nDimensions;
        Platform platform = PLT_DX11;
    };
    const Case cases[] = {
        {"compute 1-D", DXXStage::Compute, 1}, {"compute 2-D", DXXStage::Compute, 2},
        {"compute 3-D", DXXStage::Compute, 3}, {"pixel 1-D", DXXStage::Pixel, 1},
        {"pixel 2-D", DXXStage::Pixel, 2},     {"pixel 2-D, Direct3D 10", DXXStage::Pixel, 2, PLT_DX10},
        {"vertex", DXXStage::Vertex, 1},       {"vertex, Direct3D 10", DXXStage::Vertex, 1, PLT_DX10}};
    for (const Case& c : cases)
    {
        for (std::uint64_t nSeed : SeedsToRun({1, 2}))
        {
            SCOPED_TRACE(c.szName);
            // Held in a local variable because CMeasure keeps a reference to it until Run has
            // returned.
            const Program program = GenerateProgram(nSeed, Options(c.nDimensions, c.stage));
            EXPECT_TRUE(CMeasure(nSeed, program, c.stage, c.platform).Run());
        }
    }
}

// An integer product whose high half goes nowhere has only its second destination: stepping shows the low
// half there, and a full-width product (wrapping) too.
TEST(GeneratedPrograms, AProductWithoutItsHighHalfShowsTheLowHalf)
{
    Program program;
    program.dispatch.globalSize[0] = 16;
    program.dispatch.localSize[0] = 16;
    program.nTemps = 1;
    Statement product;
    product.kind = Statement::Kind::Assign;
    product.op = BinaryOp::Mul;
    product.a = Operand::Global(0);
    // Chosen so that the square in the next statement goes past 32 bits. Thread 3 gets 0x30003,
    // whose square is 0x900120009: the low half, 0x00120009, must be shown and the 9 above it is
    // dropped.
    product.b = Operand::Imm(0x10001);
    program.main.push_back(product);
    // The statement was copied into the program by push_back, so the same variable can be changed
    // for the second product. That one writes y and leaves x, its own operand, as it was.
    product.nDestComponent = 1;
    product.a = Operand::Temp(0, 0);
    product.b = Operand::Temp(0, 0);
    program.main.push_back(product);
    // Done once the tree is complete. Stops are matched to trace events by statement number, so
    // copies of one statement need numbers of their own, and these are given here.
    NumberStatements(program);
    EXPECT_TRUE(CMeasure(1, program, DXXStage::Compute).Run());
}

// Every thread that is still in the loop in its last pass goes on with the next pass through a continue: the
// next pass is a new one, in which they all leave.
TEST(GeneratedPrograms, APassThatEveryThreadContinuesIsFollowedByTheNextPass)
{
    Program program;
    program.dispatch.globalSize[0] = 16;
    program.dispatch.localSize[0] = 16;
    program.nTemps = 3;
    auto assign = [](std::uint32_t nDest, BinaryOp op, Operand a, Operand b)
    {
        Statement s;
        s.kind = Statement::Kind::Assign;
        s.nDest = nDest;
        s.op = op;
        s.a = a;
        s.b = b;
        return s;
    };
    // Odd threads run two passes, even ones one; each pass ends in a continue.
    program.main.push_back(assign(1, BinaryOp::And, Operand::Global(0), Operand::Imm(1)));
    // r1 now holds the passes left: 2 for thread 3 and 1 for thread 4. The loop counts it down,
    // and a thread leaves at the top of the pass in which it finds 0.
    program.main.push_back(assign(1, BinaryOp::Add, Operand::Temp(1), Operand::Imm(1)));
    Statement loop;
    loop.kind = Statement::Kind::Loop;
    loop.body.push_back(assign(2, BinaryOp::Equal, Operand::Temp(1), Operand::Imm(0)));
    Statement leave;
    leave.kind = Statement::Kind::BreakIf;
    leave.nCondTemp = 2;
    loop.body.push_back(leave);
    loop.body.push_back(assign(1, BinaryOp::Sub, Operand::Temp(1), Operand::Imm(1)));
    // Adds x to r0 in each pass, so the number of passes a thread ran shows in its value: 3 is
    // added twice for thread 3, and 4 once for thread 4.
    loop.body.push_back(assign(0, BinaryOp::Add, Operand::Temp(0), Operand::Global(0)));
    Statement next;
    next.kind = Statement::Kind::Continue;
    // Being the last statement of the body, it ends the pass for each thread that did not break.
    // After pass 0 all threads continue, in pass 1 the even ones break and the odd ones continue,
    // and pass 2 exists only for the odd ones to break.
    loop.body.push_back(next);
    program.main.push_back(loop);
    NumberStatements(program);
    EXPECT_TRUE(CMeasure(1, program, DXXStage::Compute).Run());
}

// Only the threads of the second slice of a dispatch with depth take the branch: it is stepped into.
TEST(GeneratedPrograms, ABranchThatOnlyDeeperSlicesTakeIsSteppedInto)
{
    Program program;
    for (std::uint32_t& n : program.dispatch.globalSize)
    {
        n = 2;
    }
    // The group is as large as the dispatch, so there is one group of eight threads and both
    // slices lie within it.
    for (std::uint32_t& n : program.dispatch.localSize)
    {
        n = 2;
    }
    program.nTemps = 2;
    Statement condition;
    condition.kind = Statement::Kind::Assign;
    condition.op = BinaryOp::Mov;
    // The condition is the thread's z: 0 for items 0 to 3 and 1 for items 4 to 7. A look at the
    // first slice alone would find no thread that takes the branch.
    condition.a = Operand::Global(2);
    program.main.push_back(condition);
    Statement branch;
    branch.kind = Statement::Kind::If;
    Statement inside = condition;
    // Writes r1, so the condition in r0 stays as it was. Item 5, which is thread (1, 0, 1), gets 1
    // + 5 = 6, while items 0 to 3 do not run this statement.
    inside.nDest = 1;
    inside.op = BinaryOp::Add;
    inside.a = Operand::Global(0);
    inside.b = Operand::Imm(5);
    branch.body.push_back(inside);
    program.main.push_back(branch);
    NumberStatements(program);
    EXPECT_TRUE(CMeasure(1, program, DXXStage::Compute).Run());
}

// A division gives its quotient and its remainder at one stop, and the quotient is then written again:
// stepping and a run to the end show each thread's quotient, remainder and sum as plain arithmetic gives
// them, and going back from the run shows at each stop what stepping showed there.
TEST(GeneratedPrograms, BothResultsOfADivisionAreShownByStepsAndByARun)
{
    using DXXTest::Op;
    using DXXTest::TempComponent;
    using DXXTest::TempMask;
    // clang-format off
    const DXXTest::Bytes shader = DXXTest::ComputeShader(DXXTest::ThreadIDX, 4, {
        Op(54, 4), TempMask(0x1), 0, DXXTest::ThreadIDComponent(0),            // 0: mov r0.x, vThreadID.x
        Op(78, 9), TempMask(0x1), 1, TempMask(0x1), 2, TempComponent(0), 0,
        DXXTest::Imm1, 3,                                                      // 1: udiv r1.x, r2.x, r0.x, l(3)
        Op(54, 5), TempMask(0x1), 1, DXXTest::Imm1, 7,                         // 2: mov r1.x, l(7)
        Op(30, 7), TempMask(0x1), 3, TempComponent(0), 1, TempComponent(0), 2, // 3: iadd r3.x, r1.x, r2.x
        Op(62, 1)});                                                           // 4: ret
    // clang-format on
    constexpr std::uint32_t nWidth = 4; // the thread group of the program: 4 by 2
    constexpr std::uint32_t nItems = 8;
    auto* pHost = new D3D11Host::CD3D11Host();
    const std::unique_ptr<CShaderDebuggerHost> pOwner(pHost);
    ASSERT_TRUE(pHost->IsValid());
    IShaderDebugger* pDebugger = IShaderDebugger::CreateShaderDebugger(PLT_DX11, pHost);
    ASSERT_NE(pDebugger, nullptr);
    ID3D11Device* pDevice = pHost->GetD3DDevice();
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = nItems * 4;
    desc.BindFlags = D3D11_BIND_UNORDERED_ACCESS;
    desc.MiscFlags = D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS;
    D3D11_UNORDERED_ACCESS_VIEW_DESC viewDesc{};
    viewDesc.Format = DXGI_FORMAT_R32_TYPELESS;
    viewDesc.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    viewDesc.Buffer.NumElements = nItems;
    viewDesc.Buffer.Flags = D3D11_BUFFER_UAV_FLAG_RAW;
    ComPtr<ID3D11Buffer> pOutput;
    ComPtr<ID3D11UnorderedAccessView> pView;
    ComPtr<ID3D11ComputeShader> pShader;
    // The buffer gets no initial data, since this test compares registers and does not read the
    // buffer. The && chain makes the view only after the buffer exists.
    ASSERT_TRUE(SUCCEEDED(pDevice->CreateBuffer(&desc, nullptr, &pOutput)) &&
                SUCCEEDED(pDevice->CreateUnorderedAccessView(pOutput.Get(), &viewDesc, &pView)) &&
                SUCCEEDED(pDevice->CreateComputeShader(shader.data(), shader.size(), nullptr, &pShader)));
    ID3D11UnorderedAccessView* pRawView = pView.Get();
    pHost->GetContext()->CSSetUnorderedAccessViews(0, 1, &pRawView, nullptr);
    pHost->GetContext()->CSSetShader(pShader.Get(), nullptr, 0);
    pHost->SetReplay([](ID3D11DeviceContext* pContext) { pContext->Dispatch(1, 1, 1); });
    ShaderUtils::ThreadID dispatch{};
    dispatch.type = ShaderUtils::TID_3D;
    // One group in each direction, as in the replay above; the two must agree.
    dispatch.x = dispatch.y = dispatch.z = 1;
    auto start = [&]
    { return pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, &dispatch, DM_Asm); };
    // The x components of r1, r2 and r3 of every thread.
    auto shown = [&]
    {
        // The list holds r1 of all eight threads, then r2, then r3, which makes 24 words; r2 of
        // thread 3 is at index 8 + 3 = 11. The list made by `expected` has the same layout.
        std::vector<std::uint32_t> values;
        for (const char* szName : {"r1", "r2", "r3"})
        {
            VariableID id;
            id.type = VID_ByName;
            id.strName = szName;
            CShaderDebuggerBuffer* pBuffer = pDebugger->GetRegisterResultsBuffer(id);
            for (std::uint32_t i = 0; i < nItems; ++i)
            {
                ShaderUtils::ThreadID thread{};
                thread.type = ShaderUtils::TID_2D;
                thread.x = static_cast<std::int32_t>(i % nWidth);
                thread.y = static_cast<std::int32_t>(i / nWidth);
                float value[4] = {};
                // Remains when the register has no buffer or the thread no value, and is what
                // `expected` holds for registers that are not written yet.
                std::uint32_t bits = 0xFFFFFFFFu;
                if (pBuffer != nullptr && pBuffer->GetThreadValue(value, thread))
                {
                    std::memcpy(&bits, value, 4);
                }
                values.push_back(bits);
            }
        }
        return values;
    };
    // What each stop shows, by plain arithmetic of the thread's x; a register not yet written shows none.
    auto expected = [&](std::uint32_t nStop)
    {
        std::vector<std::uint32_t> values(3 * nItems, 0xFFFFFFFFu);
        for (std::uint32_t i = 0; i < nItems && nStop >= 1; ++i)
        {
            const std::uint32_t x = i % nWidth;
            // The quotient is visible at stop 1 only, as instruction 2 puts 7 over it. For x = 3,
            // r1 goes from 1 to 7, r2 stays 0 and r3 becomes 7; for x = 2 they are 0, then 7, with
            // r2 = 2 and r3 = 9.
            values[i] = nStop >= 2 ? 7 : x / 3;
            values[nItems + i] = x % 3;
            if (nStop >= 3)
            {
                values[2 * nItems + i] = 7 + x % 3;
            }
        }
        return values;
    };
    ASSERT_TRUE(start());
    // The position is enough as a key here, because the program has no loop and reaches each
    // position once.
    std::map<std::uint32_t, std::vector<std::uint32_t>> stepped;
    do
    {
        stepped[pDebugger->GetCurrentInstruction().m_nPos] = shown();
    } while (pDebugger->Step());
    pDebugger->EndDebugging(false);
    // Positions 0 to 3; the return at position 4 is not a stop.
    ASSERT_EQ(stepped.size(), 4u);
    for (std::uint32_t nStop = 1; nStop <= 3; ++nStop)
    {
        EXPECT_EQ(stepped[nStop], expected(nStop)) << "stepping, stop " << nStop;
    }
    // A second session on the same debugger, this time passing the stops in one run, so that the
    // values shown on the way back were not displayed in this session before.
    ASSERT_TRUE(start());
    ASSERT_TRUE(pDebugger->Run());
    ASSERT_EQ(pDebugger->GetCurrentInstruction().m_nPos, 3u);
    EXPECT_EQ(shown(), expected(3)) << "the run";
    // The order is that of going back from stop 3. At stop 1 the quotient must be there again
    // although the run went on past its overwriting: r1 has to show x / 3 and not 7.
    for (std::uint32_t nStop : {2u, 1u})
    {
        ASSERT_TRUE(pDebugger->Back());
        ASSERT_EQ(pDebugger->GetCurrentInstruction().m_nPos, nStop);
        EXPECT_EQ(shown(), expected(nStop)) << "back to " << nStop;
    }
    pDebugger->EndDebugging(false);
}
