// A pixel shader with HLSL source and hand-built debug information, for source-mode stepping, and the same
// source written as plain C++ over every pixel: what each source line leaves in each variable.
//
// The program is assembled from tokens, instruction by instruction as a compiler would lay out this source,
// and the debug information says which line and which variable each instruction belongs to:
//
//  0: mul r0.x, v0.x, l(2.0)      a = pos.x * 2           9: loop                            for
//  1: mov r0.y, l(0.0)            b = 0                  10: ge r1.x, r0.w, v0.x            for (i < pos.x)
//  2: lt r0.z, l(4.0), r0.x       if (a > 4)             11: breakc_nz r1.x                 for
//  3: if_nz r0.z                  if                     12: mul r0.y, r0.y, l(2.0)         b = b * 2
//  4: add r0.y, r0.x, l(-4.0)     b = a - 4              13: add r0.w, r0.w, l(1.0)         for (i++)
//  5: else                        else                   14: endloop                        for
//  6: add r0.y, v0.y, l(1.0)      b = pos.y + 1          15: mov o0.xy, r0.xyxx             return
//  7: endif                                              16: mov o0.zw, l(0, 0, 0, 1.0)     return
//  8: mov r0.w, l(0.0)            for (i = 0)            17: ret                            return
#pragma once

#include "../DXX/ContainerFixtures.h"
#include "DXXTestPrograms.h"
#include "IShaderDebugger.h"
#include "ShaderDebuggerBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace SourceModeTest
{

inline const char* const g_szSource = "float4 main(float4 pos : SV_Position) : SV_Target\n"
                                      "{\n"
                                      "    float a = pos.x * 2;\n"
                                      "    float b = 0;\n"
                                      "    if (a > 4)\n"
                                      "        b = a - 4;\n"
                                      "    else\n"
                                      "        b = pos.y + 1;\n"
                                      "    for (float i = 0; i < pos.x; i++)\n"
                                      "        b = b * 2;\n"
                                      "    return float4(a, b, 0, 1);\n"
                                      "}\n";

// Lines of the joined source text, counted from 0.
enum Line : std::uint32_t
{
    L_A = 2,
    L_B = 3,
    L_If = 4,
    L_Then = 5,
    L_Else = 7,
    L_For = 8,
    L_Body = 9,
    L_Return = 10,
};

// An output of a debug instruction record: one register, and the variable that one of its components holds
// (none for a component below 0).
inline ContainerFixture::DebugOutput Writes(std::uint32_t nSet, std::uint32_t nRegister, int nComponent,
                                            std::uint32_t nVar)
{
    ContainerFixture::DebugOutput output;
    output.nSet = nSet;
    output.nRegister = nRegister;
    if (nComponent >= 0)
    {
        output.vars[nComponent].nVar = nVar;
    }
    return output;
}

// The container; `edit` may change the debug information first.
inline DXXTest::Bytes Shader(const std::function<void(ContainerFixture::DebugInfo&)>& edit = {})
{
    using namespace DXXTest;
    constexpr std::uint32_t InputX = 0x0010100A;
    constexpr std::uint32_t InputY = 0x0010101A;
    const Tokens body = {
        Op(56, 7),
        TempMask(0x1),
        0,
        InputX,
        0,
        Imm1,
        DXXTest::FloatBits(2.0f),
        Op(54, 5),
        TempMask(0x2),
        0,
        Imm1,
        DXXTest::FloatBits(0.0f),
        Op(49, 7),
        TempMask(0x4),
        0,
        Imm1,
        DXXTest::FloatBits(4.0f),
        TempComponent(0),
        0,
        Op(31, 3, TestNonZero),
        TempComponent(2),
        0,
        Op(0, 7),
        TempMask(0x2),
        0,
        TempComponent(0),
        0,
        Imm1,
        DXXTest::FloatBits(-4.0f),
        Op(18, 1),
        Op(0, 7),
        TempMask(0x2),
        0,
        InputY,
        0,
        Imm1,
        DXXTest::FloatBits(1.0f),
        Op(21, 1),
        Op(54, 5),
        TempMask(0x8),
        0,
        Imm1,
        DXXTest::FloatBits(0.0f),
        Op(48, 1),
        Op(29, 7),
        TempMask(0x1),
        1,
        TempComponent(3),
        0,
        InputX,
        0,
        Op(3, 3, TestNonZero),
        TempComponent(0),
        1,
        Op(56, 7),
        TempMask(0x2),
        0,
        TempComponent(1),
        0,
        Imm1,
        DXXTest::FloatBits(2.0f),
        Op(0, 7),
        TempMask(0x8),
        0,
        TempComponent(3),
        0,
        Imm1,
        DXXTest::FloatBits(1.0f),
        Op(22, 1),
        Op(54, 5),
        OutputMask(0x3),
        0,
        0x00100046,
        0,
        Op(54, 8),
        OutputMask(0xC),
        0,
        Imm4,
        0,
        0,
        0,
        DXXTest::FloatBits(1.0f),
        Op(62, 1),
    };
    const Tokens tokens = PositionPixelProgram(2, body);

    ContainerFixture::DebugInfo info;
    info.strTarget = "ps_4_0";
    info.files = {{"main.hlsl", g_szSource}};
    // Tokens by 1-based line: a, b, if, b, else, b, i, b, return, main.
    info.tokens = {{0, 3, 11, "a"},      {0, 4, 11, "b"},  {0, 5, 5, "if"}, {0, 6, 9, "b"},
                   {0, 7, 5, "else"},    {0, 8, 9, "b"},   {0, 9, 16, "i"}, {0, 10, 9, "b"},
                   {0, 11, 5, "return"}, {0, 1, 8, "main"}};
    info.scopes = {{0, ""}, {4, "main"}};
    const std::vector<std::uint32_t> inMain = {0, 1};
    constexpr std::uint32_t nTemp = 4, nOutput = 1;
    constexpr std::uint32_t varA = 0, varB = 1, varI = 2;
    info.instructions = {
        {56, 0, {Writes(nTemp, 0, 0, varA)}, inMain}, // a = pos.x * 2
        {54, 1, {Writes(nTemp, 0, 1, varB)}, inMain}, // b = 0
        {49, 2, {Writes(nTemp, 0, -1, 0)}, inMain},   // a > 4
        {31, 2, {}, inMain},
        {0, 3, {Writes(nTemp, 0, 1, varB)}, inMain}, // b = a - 4
        {18, 4, {}, inMain},
        {0, 5, {Writes(nTemp, 0, 1, varB)}, inMain}, // b = pos.y + 1
        {21, 5, {}, inMain},
        {54, 6, {Writes(nTemp, 0, 3, varI)}, inMain}, // i = 0
        {48, 6, {}, inMain},
        {29, 6, {Writes(nTemp, 1, -1, 0)}, inMain}, // i < pos.x
        {3, 6, {}, inMain},
        {56, 7, {Writes(nTemp, 0, 1, varB)}, inMain}, // b = b * 2
        {0, 6, {Writes(nTemp, 0, 3, varI)}, inMain},  // i++
        {22, 6, {}, inMain},
        {54, 8, {Writes(nOutput, 0, -1, 0)}, inMain},
        {54, 8, {Writes(nOutput, 0, -1, 0)}, inMain},
        {62, 8, {}, inMain},
    };
    // TokenId, Type (3: FLOAT), Register, Component, ScopeVar, ScopeVarOffset.
    info.variables = {{0, 3, 0, 0, 0, 0}, {1, 3, 0, 1, 1, 0}, {6, 3, 0, 3, 2, 0}};
    // Scalars: one variable each.
    info.scopeVariables = {{0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0},
                           {1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1},
                           {6, 0, 0, 1, 1, 0, 0, 0, 0, 1, 2}};

    if (edit)
    {
        edit(info);
    }
    return DXXTest::Container({SignatureChunk("ISGN", {{"SV_Position", 0, 1, 0, 0xF}}),
                               SignatureChunk("OSGN", {{"SV_Target", 0, 0, 0, 0xF}}),
                               ProgramChunk("SHDR", PS_4_0, tokens), ContainerFixture::DebugInfoChunk(info)});
}

// What one line's run leaves: the line, and per variable that exists the bits of its value at each item
// (x + width y).
struct Stop
{
    std::uint32_t line;
    std::map<std::string, std::vector<std::uint32_t>> variables;
};

// Runs a source as plain C++ over every item (pixel or thread) of a width x height grid as the device runs
// it: all items line by line, an item taking part in a line only when its branch or loop pass reaches it.
// Each line's statement runs for every item (it tests the item's own conditions) and the line's stop is
// recorded. `place` makes the item at (x, y); its variables are members of one type.
template <typename Pixel, typename Value = float>
class ReferenceRun
{
public:
    ReferenceRun(int nWidth, int nHeight, const std::function<Pixel(int x, int y)>& place,
                 std::map<std::string, Value Pixel::*> variables)
        : m_Variables(std::move(variables))
    {
        for (int y = 0; y < nHeight; ++y)
        {
            for (int x = 0; x < nWidth; ++x)
            {
                m_Pixels.push_back(place(x, y));
            }
        }
    }

    template <typename Statement>
    void Line(std::uint32_t nLine, Statement statement, const std::vector<std::string>& writes)
    {
        for (Pixel& p : m_Pixels)
        {
            statement(p);
        }
        m_Written.insert(writes.begin(), writes.end());
        Stop stop{nLine, {}};
        for (const std::string& strName : m_Written)
        {
            for (const Pixel& p : m_Pixels)
            {
                std::uint32_t nBits = 0;
                std::memcpy(&nBits, &(p.*m_Variables.at(strName)), sizeof(nBits));
                stop.variables[strName].push_back(nBits);
            }
        }
        m_Stops.push_back(stop);
    }

    // A for loop whose start, condition and step sit on line nFor and whose body is the one line nBody:
    // `start` sets the counter and each item's `inLoop` flag; then, while any item is in the loop, the body
    // and `next` (the step and the new condition) run for the items still in it.
    template <typename Start, typename Body, typename Next>
    void For(std::uint32_t nFor, bool Pixel::*inLoop, Start start, const std::string& strCounter,
             std::uint32_t nBody, Body body, const std::string& strBodyWrites, Next next)
    {
        Line(nFor, start, {strCounter});
        while (Any(inLoop))
        {
            Line(nBody,
                 [&](Pixel& p)
                 {
                     if (p.*inLoop)
                     {
                         body(p);
                     }
                 },
                 {strBodyWrites});
            Line(nFor,
                 [&](Pixel& p)
                 {
                     if (p.*inLoop)
                     {
                         next(p);
                     }
                 },
                 {strCounter});
        }
    }

    // Whether a line that only pixels with the flag reach is reached at all.
    bool Any(bool Pixel::*flag) const
    {
        return std::any_of(m_Pixels.begin(), m_Pixels.end(), [&](const Pixel& p) { return p.*flag; });
    }

    const std::vector<Stop>& Stops() const { return m_Stops; }

private:
    std::map<std::string, Value Pixel::*> m_Variables;
    std::vector<Pixel> m_Pixels;
    std::set<std::string> m_Written;
    std::vector<Stop> m_Stops;
};

// A pixel at (x, y) sees its position at the pixel's centre.
template <typename Pixel>
Pixel AtPixel(int x, int y)
{
    Pixel p;
    p.px = float(x) + 0.5f;
    p.py = float(y) + 0.5f;
    return p;
}

// The source above.
inline std::vector<Stop> ReferenceStops(int nWidth, int nHeight)
{
    struct Pixel
    {
        float px = 0, py = 0;
        float a = 0, b = 0, i = 0;
        bool bThen = false, bInLoop = false;
    };
    ReferenceRun<Pixel> run(nWidth, nHeight, AtPixel<Pixel>,
                            {{"a", &Pixel::a}, {"b", &Pixel::b}, {"i", &Pixel::i}});
    run.Line(L_A, [](Pixel& p) { p.a = p.px * 2; }, {"a"});
    run.Line(L_B, [](Pixel& p) { p.b = 0; }, {"b"});
    run.Line(L_If, [](Pixel& p) { p.bThen = p.a > 4; }, {});
    run.Line(L_Then, [](Pixel& p) { p.b = p.bThen ? p.a - 4 : p.b; }, {"b"});
    run.Line(L_Else, [](Pixel& p) { p.b = p.bThen ? p.b : p.py + 1; }, {"b"});
    run.For(
        L_For, &Pixel::bInLoop,
        [](Pixel& p)
        {
            p.i = 0;
            p.bInLoop = p.i < p.px;
        },
        "i", L_Body, [](Pixel& p) { p.b = p.b * 2; }, "b",
        [](Pixel& p)
        {
            p.i = p.i + 1;
            p.bInLoop = p.i < p.px;
        });
    run.Line(L_Return, [](Pixel&) {}, {});
    return run.Stops();
}

// The first source with i a pair whose components two lines of the loop write: the loop's line its x, the
// body its y, so that on a later pass the loop's line shows the y that the pass before wrote. The body's
// write of r0.y goes to i.y in place of b; the lines stay where they were.
namespace PairInLoop
{

inline const char* const g_szSource = "float4 main(float4 pos : SV_Position) : SV_Target\n"
                                      "{\n"
                                      "    float a = pos.x * 2;\n"
                                      "    float b = 0;\n"
                                      "    if (a > 4)\n"
                                      "        b = a - 4;\n"
                                      "    else\n"
                                      "        b = pos.y + 1;\n"
                                      "    float2 i; for (i.x = 0; i.x < pos.x; i.x++)\n"
                                      "        i.y = b = b * 2;\n"
                                      "    return float4(a, b, 0, 1);\n"
                                      "}\n";

inline DXXTest::Bytes Shader()
{
    return SourceModeTest::Shader(
        [](ContainerFixture::DebugInfo& info)
        {
            info.files = {{"main.hlsl", g_szSource}};
            info.tokens[6] = {0, 9, 12, "i"};
            info.scopeVariables[2][4] = 2; // columns
            info.scopeVariables[2][9] = 2; // variables
            info.variables.push_back({6, 3, 0, 1, 2, 1});
            info.instructions[12].outputs = {Writes(4, 0, 1, 3)};
        });
}

// The stops of the source, with i's components as the variables "i.x" and "i.y".
inline std::vector<Stop> ReferenceStops(int nWidth, int nHeight)
{
    struct Pixel
    {
        float px = 0, py = 0;
        float a = 0, b = 0, ix = 0, iy = 0;
        bool bThen = false, bInLoop = false;
    };
    ReferenceRun<Pixel> run(nWidth, nHeight, AtPixel<Pixel>, {{"i.x", &Pixel::ix}, {"i.y", &Pixel::iy}});
    run.Line(L_A, [](Pixel& p) { p.a = p.px * 2; }, {});
    run.Line(L_B, [](Pixel& p) { p.b = 0; }, {});
    run.Line(L_If, [](Pixel& p) { p.bThen = p.a > 4; }, {});
    run.Line(L_Then, [](Pixel& p) { p.b = p.bThen ? p.a - 4 : p.b; }, {});
    run.Line(L_Else, [](Pixel& p) { p.b = p.bThen ? p.b : p.py + 1; }, {});
    run.For(
        L_For, &Pixel::bInLoop,
        [](Pixel& p)
        {
            p.ix = 0;
            p.bInLoop = p.ix < p.px;
        },
        "i.x", L_Body,
        [](Pixel& p)
        {
            p.b = p.b * 2;
            p.iy = p.b;
        },
        "i.y",
        [](Pixel& p)
        {
            p.ix = p.ix + 1;
            p.bInLoop = p.ix < p.px;
        });
    run.Line(L_Return, [](Pixel&) {}, {});
    return run.Stops();
}

// Whether the debugger shows i as the stop has it at every item: no result before its first write, and a
// component that no line has written yet shows zero, as do the two a pair does not have.
inline void ExpectPair(NEB_ShaderDebugger::IShaderDebugger& debugger, const Stop& stop, int nWidth,
                       const std::string& strWhere)
{
    using namespace NEB_ShaderDebugger;
    EXPECT_EQ(debugger.GetCurrentLine(), stop.line) << strWhere;
    VariableID id;
    id.type = VID_ByName;
    id.strName = "i";
    const CShaderDebuggerBuffer* pBuffer = debugger.GetRegisterResultsBuffer(id);
    const auto x = stop.variables.find("i.x");
    if (x == stop.variables.end())
    {
        EXPECT_EQ(pBuffer, nullptr) << strWhere << ": i is not written yet";
        return;
    }
    ASSERT_NE(pBuffer, nullptr) << strWhere;
    const auto y = stop.variables.find("i.y");
    for (std::size_t n = 0; n < x->second.size(); ++n)
    {
        ShaderUtils::ThreadID pixel{};
        pixel.type = ShaderUtils::TID_2D;
        pixel.x = int(n) % nWidth;
        pixel.y = int(n) / nWidth;
        float values[4] = {-1, -1, -1, -1};
        EXPECT_TRUE(pBuffer->GetThreadValue(values, pixel));
        std::array<std::uint32_t, 4> bits{};
        std::memcpy(bits.data(), values, sizeof(values));
        const std::array<std::uint32_t, 4> expected = {x->second[n],
                                                       y != stop.variables.end() ? y->second[n] : 0u, 0u, 0u};
        EXPECT_EQ(bits, expected) << strWhere << ": i at item (" << pixel.x << ", " << pixel.y << "): ("
                                  << values[0] << ", " << values[1] << ")";
    }
}

} // namespace PairInLoop

// A second source, for the ways out of a loop and a program: a break in an if that some pixels take in each
// pass while another pixel leaves by the loop's own condition, and a return in an if that half the pixels
// take:
//  0: mov r0.x, l(0)              s = 0                 11: endloop                      for
//  1: mov r0.y, l(0)              for (k = 0)           12: lt r0.z, l(1.0), v0.y        if (pos.y > 1)
//  2: loop                        for                   13: if_nz r0.z                   if
//  3: ge r0.z, r0.y, l(4.0)       for (k < 4)           14: mov o0.x, r0.x               return
//  4: breakc_nz r0.z              for                   15: mov o0.yzw, l(0, 0, 0, 1)    return
//  5: ge r0.z, r0.y, v0.x         if (k >= pos.x)       16: ret                          return
//  6: if_nz r0.z                  if                    17: endif                        return
//  7: break                       break                 18: mul r0.x, r0.x, l(10.0)      s = s * 10
//  8: endif                       break                 19: mov o0.x, r0.x               return
//  9: add r0.x, r0.x, r0.y        s = s + k             20: mov o0.yzw, l(0, 1, 0, 1)    return
// 10: add r0.y, r0.y, l(1.0)      for (k++)             21: ret                          return
namespace Exits
{

inline const char* const g_szSource = "float4 main(float4 pos : SV_Position) : SV_Target\n"
                                      "{\n"
                                      "    float s = 0;\n"
                                      "    for (float k = 0; k < 4; k++)\n"
                                      "    {\n"
                                      "        if (k >= pos.x)\n"
                                      "            break;\n"
                                      "        s = s + k;\n"
                                      "    }\n"
                                      "    if (pos.y > 1)\n"
                                      "        return float4(s, 0, 0, 1);\n"
                                      "    s = s * 10;\n"
                                      "    return float4(s, 1, 0, 1);\n"
                                      "}\n";

enum Line : std::uint32_t
{
    L_S = 2,
    L_For = 3,
    L_If = 5,
    L_Break = 6,
    L_Sum = 7,
    L_IfY = 9,
    L_EarlyReturn = 10,
    L_Times = 11,
    L_Return = 12,
};

inline DXXTest::Bytes Shader()
{
    using namespace DXXTest;
    constexpr std::uint32_t InputX = 0x0010100A;
    constexpr std::uint32_t InputY = 0x0010101A;
    const Tokens body = {
        Op(54, 5),
        TempMask(0x1),
        0,
        Imm1,
        DXXTest::FloatBits(0.0f),
        Op(54, 5),
        TempMask(0x2),
        0,
        Imm1,
        DXXTest::FloatBits(0.0f),
        Op(48, 1),
        Op(29, 7),
        TempMask(0x4),
        0,
        TempComponent(1),
        0,
        Imm1,
        DXXTest::FloatBits(4.0f),
        Op(3, 3, TestNonZero),
        TempComponent(2),
        0,
        Op(29, 7),
        TempMask(0x4),
        0,
        TempComponent(1),
        0,
        InputX,
        0,
        Op(31, 3, TestNonZero),
        TempComponent(2),
        0,
        Op(2, 1),
        Op(21, 1),
        Op(0, 7),
        TempMask(0x1),
        0,
        TempComponent(0),
        0,
        TempComponent(1),
        0,
        Op(0, 7),
        TempMask(0x2),
        0,
        TempComponent(1),
        0,
        Imm1,
        DXXTest::FloatBits(1.0f),
        Op(22, 1),
        Op(49, 7),
        TempMask(0x4),
        0,
        Imm1,
        DXXTest::FloatBits(1.0f),
        InputY,
        0,
        Op(31, 3, TestNonZero),
        TempComponent(2),
        0,
        Op(54, 5),
        OutputMask(0x1),
        0,
        TempComponent(0),
        0,
        Op(54, 8),
        OutputMask(0xE),
        0,
        Imm4,
        0,
        0,
        DXXTest::FloatBits(0.0f),
        DXXTest::FloatBits(1.0f),
        Op(62, 1),
        Op(21, 1),
        Op(56, 7),
        TempMask(0x1),
        0,
        TempComponent(0),
        0,
        Imm1,
        DXXTest::FloatBits(10.0f),
        Op(54, 5),
        OutputMask(0x1),
        0,
        TempComponent(0),
        0,
        Op(54, 8),
        OutputMask(0xE),
        0,
        Imm4,
        DXXTest::FloatBits(1.0f),
        0,
        DXXTest::FloatBits(1.0f),
        0,
        Op(62, 1),
    };
    const Tokens tokens = PositionPixelProgram(1, body);

    ContainerFixture::DebugInfo info;
    info.strTarget = "ps_4_0";
    info.files = {{"main.hlsl", g_szSource}};
    // Tokens by 1-based line: s, k, if, break, s, if, return, s, return, main.
    info.tokens = {{0, 3, 11, "s"},      {0, 4, 16, "k"},  {0, 6, 9, "if"},      {0, 7, 13, "break"},
                   {0, 8, 9, "s"},       {0, 10, 5, "if"}, {0, 11, 9, "return"}, {0, 12, 5, "s"},
                   {0, 13, 5, "return"}, {0, 1, 8, "main"}};
    info.scopes = {{0, ""}, {4, "main"}};
    const std::vector<std::uint32_t> inMain = {0, 1};
    constexpr std::uint32_t nTemp = 4, nOutput = 1;
    constexpr std::uint32_t varS = 0, varK = 1;
    info.instructions = {
        {54, 0, {Writes(nTemp, 0, 0, varS)}, inMain}, // s = 0
        {54, 1, {Writes(nTemp, 0, 1, varK)}, inMain}, // k = 0
        {48, 1, {}, inMain},
        {29, 1, {Writes(nTemp, 0, -1, 0)}, inMain}, // k < 4
        {3, 1, {}, inMain},
        {29, 2, {Writes(nTemp, 0, -1, 0)}, inMain}, // k >= pos.x
        {31, 2, {}, inMain},
        {2, 3, {}, inMain},
        {21, 3, {}, inMain},
        {0, 4, {Writes(nTemp, 0, 0, varS)}, inMain}, // s = s + k
        {0, 1, {Writes(nTemp, 0, 1, varK)}, inMain}, // k++
        {22, 1, {}, inMain},
        {49, 5, {Writes(nTemp, 0, -1, 0)}, inMain}, // pos.y > 1
        {31, 5, {}, inMain},
        {54, 6, {Writes(nOutput, 0, -1, 0)}, inMain},
        {54, 6, {Writes(nOutput, 0, -1, 0)}, inMain},
        {62, 6, {}, inMain},
        {21, 6, {}, inMain},
        {56, 7, {Writes(nTemp, 0, 0, varS)}, inMain}, // s = s * 10
        {54, 8, {Writes(nOutput, 0, -1, 0)}, inMain},
        {54, 8, {Writes(nOutput, 0, -1, 0)}, inMain},
        {62, 8, {}, inMain},
    };
    info.variables = {{0, 3, 0, 0, 0, 0}, {1, 3, 0, 1, 1, 0}};
    info.scopeVariables = {{0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0}, {1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1}};
    return DXXTest::Container({SignatureChunk("ISGN", {{"SV_Position", 0, 1, 0, 0xF}}),
                               SignatureChunk("OSGN", {{"SV_Target", 0, 0, 0, 0xF}}),
                               ProgramChunk("SHDR", PS_4_0, tokens), ContainerFixture::DebugInfoChunk(info)});
}

inline std::vector<Stop> ReferenceStops(int nWidth, int nHeight)
{
    struct Pixel
    {
        float px = 0, py = 0;
        float s = 0, k = 0;
        bool bInLoop = false, bBreaks = false, bReturns = false;
    };
    ReferenceRun<Pixel> run(nWidth, nHeight, AtPixel<Pixel>, {{"s", &Pixel::s}, {"k", &Pixel::k}});
    run.Line(L_S, [](Pixel& p) { p.s = 0; }, {"s"});
    run.Line(L_For,
             [](Pixel& p)
             {
                 p.k = 0;
                 p.bInLoop = p.k < 4;
             },
             {"k"});
    while (run.Any(&Pixel::bInLoop))
    {
        run.Line(L_If, [](Pixel& p) { p.bBreaks = p.bInLoop && p.k >= p.px; }, {});
        if (run.Any(&Pixel::bBreaks))
        {
            run.Line(L_Break, [](Pixel& p) { p.bInLoop = p.bInLoop && !p.bBreaks; }, {});
        }
        if (!run.Any(&Pixel::bInLoop))
        {
            break;
        }
        run.Line(L_Sum, [](Pixel& p) { p.s = p.bInLoop ? p.s + p.k : p.s; }, {"s"});
        run.Line(L_For,
                 [](Pixel& p)
                 {
                     if (p.bInLoop)
                     {
                         p.k = p.k + 1;
                         p.bInLoop = p.k < 4;
                     }
                 },
                 {"k"});
    }
    run.Line(L_IfY, [](Pixel& p) { p.bReturns = p.py > 1; }, {});
    if (run.Any(&Pixel::bReturns))
    {
        run.Line(L_EarlyReturn, [](Pixel&) {}, {});
    }
    run.Line(L_Times, [](Pixel& p) { p.s = p.bReturns ? p.s : p.s * 10; }, {"s"});
    run.Line(L_Return, [](Pixel&) {}, {});
    return run.Stops();
}

} // namespace Exits

// The first source again as a compute program over unsigned integers, for threads: an if/else on the
// thread's parity and a loop of as many passes as its x id.
//  0: imad r0.x, vThreadID.y, l(4), vThreadID.x    n = id.x + 4 * id.y     9: loop                    for
//  1: mov r0.y, l(0)                             s = 0                  10: uge r0.z, r0.w, vThreadID.x
//  2: and r0.z, r0.x, l(1)                       if (n & 1)             11: breakc_nz r0.z             for
//  3: if_nz r0.z                                 if                     12: iadd r0.y, r0.y, r0.w      s = s
//  + k 4: imad r0.y, r0.x, l(3), l(0)                s = n * 3              13: iadd r0.w, r0.w, l(1) for
//  (k++) 5: else                                       else                   14: endloop for 6: iadd r0.y,
//  r0.x, l(10)                     s = n + 10             15: ishl r1.x, r0.x, l(2)      Store 7: endif 16:
//  store_raw u0.x, r1.x, r0.y Store 8: mov r0.w, l(0)                             for (k = 0)            17:
//  ret
namespace Threads
{

inline const char* const g_szSource = "RWByteAddressBuffer output : register(u0);\n"
                                      "[numthreads(4, 2, 1)]\n"
                                      "void main(uint3 id : SV_DispatchThreadID)\n"
                                      "{\n"
                                      "    uint n = id.x + 4 * id.y;\n"
                                      "    uint s = 0;\n"
                                      "    if (n & 1)\n"
                                      "        s = n * 3;\n"
                                      "    else\n"
                                      "        s = n + 10;\n"
                                      "    for (uint k = 0; k < id.x; k++)\n"
                                      "        s = s + k;\n"
                                      "    output.Store(n * 4, s);\n"
                                      "}\n";

enum Line : std::uint32_t
{
    L_N = 4,
    L_S = 5,
    L_If = 6,
    L_Then = 7,
    L_Else = 9,
    L_For = 10,
    L_Body = 11,
    L_Store = 12,
};

inline DXXTest::Bytes Shader()
{
    using namespace DXXTest;
    const Tokens body = {
        Op(35, 7),
        TempMask(0x1),
        0,
        ThreadIDComponent(1),
        Imm1,
        4,
        ThreadIDComponent(0),
        Op(54, 5),
        TempMask(0x2),
        0,
        Imm1,
        0,
        Op(1, 7),
        TempMask(0x4),
        0,
        TempComponent(0),
        0,
        Imm1,
        1,
        Op(31, 3, TestNonZero),
        TempComponent(2),
        0,
        Op(35, 9),
        TempMask(0x2),
        0,
        TempComponent(0),
        0,
        Imm1,
        3,
        Imm1,
        0,
        Op(18, 1),
        Op(30, 7),
        TempMask(0x2),
        0,
        TempComponent(0),
        0,
        Imm1,
        10,
        Op(21, 1),
        Op(54, 5),
        TempMask(0x8),
        0,
        Imm1,
        0,
        Op(48, 1),
        Op(80, 6),
        TempMask(0x4),
        0,
        TempComponent(3),
        0,
        ThreadIDComponent(0),
        Op(3, 3, TestNonZero),
        TempComponent(2),
        0,
        Op(30, 7),
        TempMask(0x2),
        0,
        TempComponent(1),
        0,
        TempComponent(3),
        0,
        Op(30, 7),
        TempMask(0x8),
        0,
        TempComponent(3),
        0,
        Imm1,
        1,
        Op(22, 1),
        Op(41, 7),
        TempMask(0x1),
        1,
        TempComponent(0),
        0,
        Imm1,
        2,
        Op(166, 7),
        UAVMask(0x1),
        0,
        TempComponent(0),
        1,
        TempComponent(1),
        0,
        Op(62, 1),
    };

    ContainerFixture::DebugInfo info;
    info.strTarget = "cs_5_0";
    info.files = {{"main.hlsl", g_szSource}};
    // Tokens by 1-based line: n, s, if, s, else, s, k, s, Store, main.
    info.tokens = {{0, 5, 10, "n"},      {0, 6, 10, "s"},  {0, 7, 5, "if"},  {0, 8, 9, "s"},
                   {0, 9, 5, "else"},    {0, 10, 9, "s"},  {0, 11, 15, "k"}, {0, 12, 9, "s"},
                   {0, 13, 12, "Store"}, {0, 3, 6, "main"}};
    info.scopes = {{0, ""}, {4, "main"}};
    const std::vector<std::uint32_t> inMain = {0, 1};
    constexpr std::uint32_t nTemp = 4;
    constexpr std::uint32_t varN = 0, varS = 1, varK = 2;
    info.instructions = {
        {35, 0, {Writes(nTemp, 0, 0, varN)}, inMain}, // n = id.x + 4 * id.y
        {54, 1, {Writes(nTemp, 0, 1, varS)}, inMain}, // s = 0
        {1, 2, {Writes(nTemp, 0, -1, 0)}, inMain},    // n & 1
        {31, 2, {}, inMain},
        {35, 3, {Writes(nTemp, 0, 1, varS)}, inMain}, // s = n * 3
        {18, 4, {}, inMain},
        {30, 5, {Writes(nTemp, 0, 1, varS)}, inMain}, // s = n + 10
        {21, 5, {}, inMain},
        {54, 6, {Writes(nTemp, 0, 3, varK)}, inMain}, // k = 0
        {48, 6, {}, inMain},
        {80, 6, {Writes(nTemp, 0, -1, 0)}, inMain}, // k < id.x
        {3, 6, {}, inMain},
        {30, 7, {Writes(nTemp, 0, 1, varS)}, inMain}, // s = s + k
        {30, 6, {Writes(nTemp, 0, 3, varK)}, inMain}, // k++
        {22, 6, {}, inMain},
        {41, 8, {Writes(nTemp, 1, -1, 0)}, inMain}, // n * 4
        {166, 8, {}, inMain},
        {62, 8, {}, inMain},
    };
    // TokenId, Type (19: UINT), Register, Component, ScopeVar, ScopeVarOffset.
    info.variables = {{0, 19, 0, 0, 0, 0}, {1, 19, 0, 1, 1, 0}, {6, 19, 0, 3, 2, 0}};
    info.scopeVariables = {{0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0},
                           {1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1},
                           {6, 0, 0, 1, 1, 0, 0, 0, 0, 1, 2}};
    return ComputeShader(ThreadIDXY, 2, body, {ContainerFixture::DebugInfoChunk(info)});
}

inline std::vector<Stop> ReferenceStops(int nWidth, int nHeight)
{
    struct Thread
    {
        std::uint32_t x = 0, y = 0;
        std::uint32_t n = 0, s = 0, k = 0;
        bool bOdd = false, bInLoop = false;
    };
    auto place = [](int x, int y)
    {
        Thread t;
        t.x = std::uint32_t(x);
        t.y = std::uint32_t(y);
        return t;
    };
    ReferenceRun<Thread, std::uint32_t> run(nWidth, nHeight, place,
                                            {{"n", &Thread::n}, {"s", &Thread::s}, {"k", &Thread::k}});
    run.Line(L_N, [](Thread& t) { t.n = t.x + 4 * t.y; }, {"n"});
    run.Line(L_S, [](Thread& t) { t.s = 0; }, {"s"});
    run.Line(L_If, [](Thread& t) { t.bOdd = (t.n & 1) != 0; }, {});
    run.Line(L_Then, [](Thread& t) { t.s = t.bOdd ? t.n * 3 : t.s; }, {"s"});
    run.Line(L_Else, [](Thread& t) { t.s = t.bOdd ? t.s : t.n + 10; }, {"s"});
    run.For(
        L_For, &Thread::bInLoop,
        [](Thread& t)
        {
            t.k = 0;
            t.bInLoop = t.k < t.x;
        },
        "k", L_Body, [](Thread& t) { t.s = t.s + t.k; }, "s",
        [](Thread& t)
        {
            t.k = t.k + 1;
            t.bInLoop = t.k < t.x;
        });
    run.Line(L_Store, [](Thread&) {}, {});
    return run.Stops();
}

} // namespace Threads

// A vertex program over unsigned integers, for vertices: an if/else that the vertices split over and a
// loop of as many passes as the vertex id, with the position and a colour as outputs.
//  0: imad r0.x, v0.x, l(3), l(1)     n = id * 3 + 1       10: uge r0.z, r0.w, v0.x       for (k < id)
//  1: mov r0.y, l(0)                  s = 0                11: breakc_nz r0.z             for
//  2: and r0.z, r0.x, l(2)            if (n & 2)           12: iadd r0.y, r0.y, r0.w      s = s + k
//  3: if_nz r0.z                      if                   13: iadd r0.w, r0.w, l(1)      for (k++)
//  4: iadd r0.y, r0.x, l(5)           s = n + 5            14: endloop                    for
//  5: else                            else                 15: mov o0.xyzw, l(0, 0, 0, 1)  pos = ...
//  6: ishl r0.y, r0.x, l(1)           s = n << 1           16: utof o1.xy, r0.xyxx        c = ...
//  7: endif                                                17: mov o1.zw, l(0, 0, 0, 0)   c = ...
//  8: mov r0.w, l(0)                  for (k = 0)          18: ret                        c = ...
//  9: loop                            for
namespace Vertices
{

inline const char* const g_szSource =
    "void main(uint id : SV_VertexID, out float4 pos : SV_Position, out float4 c : TEXCOORD0)\n"
    "{\n"
    "    uint n = id * 3 + 1;\n"
    "    uint s = 0;\n"
    "    if (n & 2)\n"
    "        s = n + 5;\n"
    "    else\n"
    "        s = n << 1;\n"
    "    for (uint k = 0; k < id; k++)\n"
    "        s = s + k;\n"
    "    pos = float4(0, 0, 0, 1);\n"
    "    c = float4(n, s, 0, 0);\n"
    "}\n";

enum Line : std::uint32_t
{
    L_N = 2,
    L_S = 3,
    L_If = 4,
    L_Then = 5,
    L_Else = 7,
    L_For = 8,
    L_Body = 9,
    L_Position = 10,
    L_Colour = 11,
};

inline DXXTest::Bytes Shader()
{
    using namespace DXXTest;
    constexpr std::uint32_t InputX = 0x0010100A;
    // clang-format off
    const Tokens tokens = {
        Op(96, 4), 0x00101012, 0, 6,          // dcl_input_sgv v0.x, vertex_id
        Op(103, 4), OutputMask(0xF), 0, 1,    // dcl_output_siv o0.xyzw, position
        Op(101, 3), OutputMask(0xF), 1,       // dcl_output o1.xyzw
        Op(104, 2), 1,                        // dcl_temps 1
        Op(35, 9), TempMask(0x1), 0, InputX, 0, Imm1, 3, Imm1, 1,
        Op(54, 5), TempMask(0x2), 0, Imm1, 0,
        Op(1, 7), TempMask(0x4), 0, TempComponent(0), 0, Imm1, 2,
        Op(31, 3, TestNonZero), TempComponent(2), 0,
        Op(30, 7), TempMask(0x2), 0, TempComponent(0), 0, Imm1, 5,
        Op(18, 1),
        Op(41, 7), TempMask(0x2), 0, TempComponent(0), 0, Imm1, 1,
        Op(21, 1),
        Op(54, 5), TempMask(0x8), 0, Imm1, 0,
        Op(48, 1),
        Op(80, 7), TempMask(0x4), 0, TempComponent(3), 0, InputX, 0,
        Op(3, 3, TestNonZero), TempComponent(2), 0,
        Op(30, 7), TempMask(0x2), 0, TempComponent(1), 0, TempComponent(3), 0,
        Op(30, 7), TempMask(0x8), 0, TempComponent(3), 0, Imm1, 1,
        Op(22, 1),
        Op(54, 8), OutputMask(0xF), 0, Imm4, 0, 0, 0, DXXTest::FloatBits(1.0f),
        Op(86, 5), OutputMask(0x3), 1, 0x00100046, 0,
        Op(54, 8), OutputMask(0xC), 1, Imm4, 0, 0, 0, 0,
        Op(62, 1),
    };
    // clang-format on

    ContainerFixture::DebugInfo info;
    info.strTarget = "vs_4_0";
    info.files = {{"main.hlsl", g_szSource}};
    // Tokens by 1-based line: n, s, if, s, else, s, k, s, pos, c, main.
    info.tokens = {{0, 3, 10, "n"},   {0, 4, 10, "s"}, {0, 5, 5, "if"},  {0, 6, 9, "s"},
                   {0, 7, 5, "else"}, {0, 8, 9, "s"},  {0, 9, 15, "k"},  {0, 10, 9, "s"},
                   {0, 11, 5, "pos"}, {0, 12, 5, "c"}, {0, 1, 6, "main"}};
    info.scopes = {{0, ""}, {4, "main"}};
    const std::vector<std::uint32_t> inMain = {0, 1};
    constexpr std::uint32_t nTemp = 4, nOutput = 1;
    constexpr std::uint32_t varN = 0, varS = 1, varK = 2;
    info.instructions = {
        {35, 0, {Writes(nTemp, 0, 0, varN)}, inMain}, // n = id * 3 + 1
        {54, 1, {Writes(nTemp, 0, 1, varS)}, inMain}, // s = 0
        {1, 2, {Writes(nTemp, 0, -1, 0)}, inMain},    // n & 2
        {31, 2, {}, inMain},
        {30, 3, {Writes(nTemp, 0, 1, varS)}, inMain}, // s = n + 5
        {18, 4, {}, inMain},
        {41, 5, {Writes(nTemp, 0, 1, varS)}, inMain}, // s = n << 1
        {21, 5, {}, inMain},
        {54, 6, {Writes(nTemp, 0, 3, varK)}, inMain}, // k = 0
        {48, 6, {}, inMain},
        {80, 6, {Writes(nTemp, 0, -1, 0)}, inMain}, // k < id
        {3, 6, {}, inMain},
        {30, 7, {Writes(nTemp, 0, 1, varS)}, inMain}, // s = s + k
        {30, 6, {Writes(nTemp, 0, 3, varK)}, inMain}, // k++
        {22, 6, {}, inMain},
        {54, 8, {Writes(nOutput, 0, -1, 0)}, inMain},
        {86, 9, {Writes(nOutput, 1, -1, 0)}, inMain},
        {54, 9, {Writes(nOutput, 1, -1, 0)}, inMain},
        {62, 9, {}, inMain},
    };
    // TokenId, Type (19: UINT), Register, Component, ScopeVar, ScopeVarOffset.
    info.variables = {{0, 19, 0, 0, 0, 0}, {1, 19, 0, 1, 1, 0}, {6, 19, 0, 3, 2, 0}};
    info.scopeVariables = {{0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0},
                           {1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1},
                           {6, 0, 0, 1, 1, 0, 0, 0, 0, 1, 2}};
    return DXXTest::Container(
        {EmptyResourceDefinitions(0xFFFE0400), SignatureChunk("ISGN", {{"SV_VertexID", 0, 6, 0, 0x1, true}}),
         SignatureChunk("OSGN", {{"SV_Position", 0, 1, 0, 0xF}, {"TEXCOORD", 0, 0, 1, 0xF}}),
         ProgramChunk("SHDR", VS_4_0, tokens), ContainerFixture::DebugInfoChunk(info)});
}

// What each line leaves in each variable at each of nVertices vertices (vertex id n at item n).
inline std::vector<Stop> ReferenceStops(int nVertices)
{
    struct Vertex
    {
        std::uint32_t id = 0;
        std::uint32_t n = 0, s = 0, k = 0;
        bool bThen = false, bInLoop = false;
    };
    auto place = [](int x, int)
    {
        Vertex v;
        v.id = std::uint32_t(x);
        return v;
    };
    ReferenceRun<Vertex, std::uint32_t> run(nVertices, 1, place,
                                            {{"n", &Vertex::n}, {"s", &Vertex::s}, {"k", &Vertex::k}});
    run.Line(L_N, [](Vertex& v) { v.n = v.id * 3 + 1; }, {"n"});
    run.Line(L_S, [](Vertex& v) { v.s = 0; }, {"s"});
    run.Line(L_If, [](Vertex& v) { v.bThen = (v.n & 2) != 0; }, {});
    run.Line(L_Then, [](Vertex& v) { v.s = v.bThen ? v.n + 5 : v.s; }, {"s"});
    run.Line(L_Else, [](Vertex& v) { v.s = v.bThen ? v.s : v.n << 1; }, {"s"});
    run.For(
        L_For, &Vertex::bInLoop,
        [](Vertex& v)
        {
            v.k = 0;
            v.bInLoop = v.k < v.id;
        },
        "k", L_Body, [](Vertex& v) { v.s = v.s + v.k; }, "s",
        [](Vertex& v)
        {
            v.k = v.k + 1;
            v.bInLoop = v.k < v.id;
        });
    run.Line(L_Position, [](Vertex&) {}, {});
    run.Line(L_Colour, [](Vertex&) {}, {});
    return run.Stops();
}

} // namespace Vertices

// Whether the debugger shows the stop: its line, and every variable at every pixel as the reference has it
// (a variable that no line has written yet has no result). Items are addressed as `itemType` ids: pixels and
// threads by x and y, vertices by x alone.
inline void ExpectStop(NEB_ShaderDebugger::IShaderDebugger& debugger, const Stop& stop, int nWidth,
                       const std::string& strWhere, const std::vector<std::string>& names = {"a", "b", "i"},
                       ShaderUtils::ThreadIDType itemType = ShaderUtils::TID_2D)
{
    using namespace NEB_ShaderDebugger;
    EXPECT_EQ(debugger.GetCurrentLine(), stop.line) << strWhere;
    for (const std::string& strName : names)
    {
        VariableID id;
        id.type = VID_ByName;
        id.strName = strName;
        const CShaderDebuggerBuffer* pBuffer = debugger.GetRegisterResultsBuffer(id);
        const auto it = stop.variables.find(strName);
        if (it == stop.variables.end())
        {
            EXPECT_EQ(pBuffer, nullptr) << strWhere << ": " << strName << " is not written yet";
            continue;
        }
        ASSERT_NE(pBuffer, nullptr) << strWhere << ": " << strName;
        for (std::size_t n = 0; n < it->second.size(); ++n)
        {
            ShaderUtils::ThreadID pixel{};
            pixel.type = itemType;
            pixel.x = int(n) % nWidth;
            pixel.y = int(n) / nWidth;
            float values[4] = {-1, -1, -1, -1};
            EXPECT_TRUE(pBuffer->GetThreadValue(values, pixel));
            std::uint32_t nBits = 0;
            std::memcpy(&nBits, values, sizeof(nBits));
            float fExpected = 0;
            std::memcpy(&fExpected, &it->second[n], sizeof(fExpected));
            EXPECT_EQ(nBits, it->second[n]) << strWhere << ": " << strName << " at item (" << pixel.x << ", "
                                            << pixel.y << "): " << values[0] << " for " << fExpected;
            // A scalar defines only its first component; the others show zero.
            EXPECT_EQ(values[1], 0.0f) << strWhere << ": " << strName;
            EXPECT_EQ(values[2], 0.0f) << strWhere << ": " << strName;
            EXPECT_EQ(values[3], 0.0f) << strWhere << ": " << strName;
        }
    }
}

} // namespace SourceModeTest
