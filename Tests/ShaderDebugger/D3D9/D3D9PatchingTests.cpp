// The analysis and the patched token streams of Direct3D 9 pixel shaders, against streams written by hand.
#include "D3D9Tokens.h"
#include "RecordingD3D9Host.h"
#include "ShaderDebuggerDX9.h"
#include "ShaderDebuggerShaderDX9.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace D3D9Test;

namespace
{

// Each component of a source swizzle takes two bits, so 0xFF picks component 3 (w) four times. The
// prologue's float constant is (1, 1, 1, 0), so that one constant does two jobs: read plainly it
// sets the flag, and read through this swizzle it gives the zeros that clear a register.
constexpr std::uint32_t WWWW = 0xFF;
// 0x55 is 01 four times, the y component. With c0 = (1, 0, 0, 0) it lets LoopWithBranch start r0
// from zero without a second constant.
constexpr std::uint32_t YYYY = 0x55;
constexpr std::uint32_t R_CONSTBOOL = 14;

struct Fixture
{
    // Members are initialised in declaration order and the debugger's constructor takes the host,
    // so pHost has to stay declared above pDebugger. The destructor deletes the host alone, and a
    // copy of a Fixture would delete it a second time.
    CRecordingHost* pHost = new CRecordingHost();
    CShaderDebuggerDX9* pDebugger = new CShaderDebuggerDX9(pHost);
    Fixture() { pHost->RegisterDebugger(pDebugger); }
    ~Fixture() { delete pHost; }
    // The shader gets a pointer into the program's tokens. Some tests pass a temporary Program and
    // go on using the shader after that program is gone, so they rely on the caller's tokens being
    // needed no longer than the construction.
    CShaderDebuggerShaderDX9 Shader(const Program& program)
    {
        return CShaderDebuggerShaderDX9(pDebugger, program.tokens.data(), program.Bytes());
    }
};

// add r0, t0, c0; mul r1, r0, r0; mov oC0, r1 — with a comment that must never be copied.
Program StraightLine()
{
    Program p;
    // The comment, the dcl and the def take no position: the add is 0, the mul 1 and the mov 2,
    // and these are the numbers that BuildPatchedTokens and GetPatchedShader take.
    p.Raw({PS_2_0}).Comment({0x12345678u}).DclTexcoord(R_TEXTURE, 0).Def(0, 2, 2, 2, 2);
    p.Op(ADD, {Dst(R_TEMP, 0), Src(R_TEXTURE, 0), Src(R_CONST, 0)});
    p.Op(MUL, {Dst(R_TEMP, 1), Src(R_TEMP, 0), Src(R_TEMP, 0)});
    p.Op(MOV, {Dst(R_COLOROUT, 0), Src(R_TEMP, 1)});
    return p.End();
}

// Fits a program that declares t0, defines c0 as 2 and writes r0 and r1, because the free
// registers c1, r2 and r3 are literals here. r2 will hold the captured value and r3 the flag. Both
// start at zero, so a pixel that does not reach the target ends with a flag of 0.
std::vector<std::uint32_t> Head()
{
    // version, dcl t0, def c0 = 2, then the prologue: def c1 = (1, 1, 1, 0), r2 = r3 = 0.
    return {PS_2_0,
            Ins(DCL, 2),
            0x80000000u,
            Dst(R_TEXTURE, 0),
            Ins(DEF, 5),
            Dst(R_CONST, 0),
            Bits(2),
            Bits(2),
            Bits(2),
            Bits(2),
            Ins(DEF, 5),
            Dst(R_CONST, 1),
            Bits(1),
            Bits(1),
            Bits(1),
            0,
            Ins(MOV, 2),
            Dst(R_TEMP, 2),
            Src(R_CONST, 1, WWWW),
            Ins(MOV, 2),
            Dst(R_TEMP, 3),
            Src(R_CONST, 1, WWWW)};
}

// The first list is taken by value, so lists shared between expectations, such as add and
// captures, stay unchanged when calls are nested.
std::vector<std::uint32_t> Cat(std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The value register goes to colour output 0 and the flag register to colour output 1. This takes
// the place of the shader's own output writes, so the two targets receive nothing but the
// captures. Like Head it is tied to r2 and r3.
const std::vector<std::uint32_t> s_Outputs = {
    Ins(MOV, 2), Dst(R_COLOROUT, 0), Src(R_TEMP, 2), Ins(MOV, 2), Dst(R_COLOROUT, 1), Src(R_TEMP, 3), END};

} // namespace

// The traced r1 is cleared in the prologue because the capture copies the whole register: after a
// write with a partial mask, some components would otherwise be read without ever having been
// written. r0 is not traced here and gets no clear. The copy stops at the target, so the mov at
// position 2 is gone.
TEST(DX9Patching, ATemporaryIsClearedFirstAndCapturedRightAfterTheTarget)
{
    Fixture f;
    const Program p = StraightLine();
    CShaderDebuggerShaderDX9 shader = f.Shader(p);
    // The expected tokens name these registers as literals, so the comparison means nothing unless
    // they hold. c0 is defined and r0 and r1 are written, which leaves c1, r2 and r3 as the lowest
    // free ones.
    ASSERT_EQ(shader.GetFreeConstReg(), 1u);
    ASSERT_EQ(shader.GetFreeTempReg0(), 2u);
    ASSERT_EQ(shader.GetFreeTempReg1(), 3u);
    const std::vector<std::uint32_t> expected =
        Cat(Cat(Head(), {Ins(MOV, 2), Dst(R_TEMP, 1), Src(R_CONST, 1, WWWW),              // r1 = 0
                         Ins(ADD, 3), Dst(R_TEMP, 0), Src(R_TEXTURE, 0), Src(R_CONST, 0), //
                         Ins(MUL, 3), Dst(R_TEMP, 1), Src(R_TEMP, 0), Src(R_TEMP, 0),     // target
                         Ins(MOV, 2), Dst(R_TEMP, 2), Src(R_TEMP, 1),                     // value
                         Ins(MOV, 2), Dst(R_TEMP, 3), Src(R_CONST, 1)}),                  // flag
            s_Outputs);
    EXPECT_EQ(shader.BuildPatchedTokens(1), expected);
}

// A pixel shader cannot read its output registers back, so a value written to oC0 cannot be copied
// afterwards. The target's destination is replaced by the value register instead, and only the
// flag is left to capture. The write mask 0x3 is kept, and as the prologue cleared r2, its z and w
// stay 0.
TEST(DX9Patching, AnOutputIsTracedByRedirectingItsWriteAndOtherOutputWritesAreDropped)
{
    Fixture f;
    Program p;
    p.Raw({PS_2_0}).DclTexcoord(R_TEXTURE, 0).Def(0, 2, 2, 2, 2);
    p.Op(ADD, {Dst(R_TEMP, 0), Src(R_TEXTURE, 0), Src(R_CONST, 0)});
    // Swizzle 0 picks x four times, because oDepth takes a single scalar.
    p.Op(MOV, {Dst(R_DEPTHOUT, 0), Src(R_TEMP, 0, 0)});
    p.Op(MUL, {Dst(R_TEMP, 1), Src(R_TEMP, 0), Src(R_TEMP, 0)});
    p.Op(ADD,
         {Dst(R_COLOROUT, 0, 0x3), Src(R_TEMP, 1), Src(R_TEMP, 0)}); // not a plain move, and a partial write
    p.End();
    CShaderDebuggerShaderDX9 shader = f.Shader(p);
    const std::vector<std::uint32_t> expected = Cat(
        Cat(Head(), {Ins(ADD, 3), Dst(R_TEMP, 0), Src(R_TEXTURE, 0), Src(R_CONST, 0),  // depth write dropped
                     Ins(MUL, 3), Dst(R_TEMP, 1), Src(R_TEMP, 0), Src(R_TEMP, 0),      //
                     Ins(ADD, 3), Dst(R_TEMP, 2, 0x3), Src(R_TEMP, 1), Src(R_TEMP, 0), // into the capture
                     Ins(MOV, 2), Dst(R_TEMP, 3), Src(R_CONST, 1)}),
        s_Outputs);
    EXPECT_EQ(shader.BuildPatchedTokens(3), expected);
    // The patch drops or redirects these writes, but the analysis still reports the registers that
    // the shader itself names: the depth output at position 1, and oC0 rather than r2 at position
    // 3.
    EXPECT_EQ(shader.GetDestRegister(ProgramCounter(1)).reg.type, RT_OutputDepth);
    EXPECT_EQ(shader.GetDestRegister(ProgramCounter(3)).reg, RegisterID(RT_Output, 0, 0, nullptr));
}

namespace
{

// r0 = 0; rep i0 { if b0 { r0 += c0 } else { r0 -= c0 } }; oC0 = r0
Program LoopWithBranch()
{
    Program p;
    p.Raw({PS_3_0}).Op(DEFI, {Dst(R_CONSTINT, 0), 3, 0, 0, 0}).Def(0, 1, 0, 0, 0).DclTexcoord(R_INPUT, 0);
    // c0.yyyy is 0, so r0 starts at zero. The three passes then add or subtract c0 = (1, 0, 0, 0),
    // which leaves r0.x at 3 when b0 is set and at -3 when it is not.
    p.Op(MOV, {Dst(R_TEMP, 0), Src(R_CONST, 0, YYYY)});           // 0
    p.Op(REP, {Src(R_CONSTINT, 0)});                              // 1
    p.Op(IF, {Src(R_CONSTBOOL, 0)});                              // 2
    p.Op(ADD, {Dst(R_TEMP, 0), Src(R_TEMP, 0), Src(R_CONST, 0)}); // 3
    p.Op(ELSE, {});                                               // 4
    p.Op(SUB, {Dst(R_TEMP, 0), Src(R_TEMP, 0), Src(R_CONST, 0)}); // 5
    p.Op(ENDIF, {});                                              // 6
    p.Op(ENDREP, {});                                             // 7
    p.Op(MOV, {Dst(R_COLOROUT, 0), Src(R_TEMP, 0)});              // 8
    return p.End();
}

// The tokens that follow the first occurrence of the target instruction in the patched stream.
std::vector<std::uint32_t> Tail(const std::vector<std::uint32_t>& patched,
                                const std::vector<std::uint32_t>& target)
{
    const auto it = std::search(patched.begin(), patched.end(), target.begin(), target.end());
    // An empty result cannot equal an expected tail, so a target missing from the stream fails the
    // test instead of passing unnoticed. Only the first match counts: a program that repeats the
    // same instruction needs a search for something unique in front of it.
    if (it == patched.end())
    {
        return {};
    }
    return std::vector<std::uint32_t>(it + static_cast<std::ptrdiff_t>(target.size()), patched.end());
}

} // namespace

// What follows the target in a loop can change what the next pass reads, so the copy goes on to
// the endrep. The captures sit inside the loop and are overwritten by each pass that reaches them:
// with b0 set, target 3 leaves 1, then 2 and finally 3 in r1.x.
TEST(DX9Patching, BlocksAreClosedByDepthAndALoopRunsToItsEnd)
{
    Fixture f;
    const Program p = LoopWithBranch();
    CShaderDebuggerShaderDX9 shader = f.Shader(p);
    ASSERT_TRUE(shader.IsShaderDebuggable(DM_Asm));
    const std::uint32_t F = shader.GetFreeConstReg();
    ASSERT_EQ(F, 1u);
    const std::vector<std::uint32_t> captureFlag = {Ins(MOV, 2), Dst(R_TEMP, 2), Src(R_CONST, F)};
    const std::vector<std::uint32_t> outputs = {Ins(MOV, 2), Dst(R_COLOROUT, 0), Src(R_TEMP, 1),
                                                Ins(MOV, 2), Dst(R_COLOROUT, 1), Src(R_TEMP, 2),
                                                END};
    // Temporaries: r0 written, so the captures are r1 (value) and r2 (flag).
    struct Case
    {
        std::uint32_t nTarget;
        std::vector<std::uint32_t> target;
        std::vector<std::uint32_t> tail;
    };
    // The add and the sub each occur once in this program, so the first match that Tail finds is
    // the target itself.
    const std::vector<std::uint32_t> add = {Ins(ADD, 3), Dst(R_TEMP, 0), Src(R_TEMP, 0), Src(R_CONST, 0)};
    const std::vector<std::uint32_t> sub = {Ins(SUB, 3), Dst(R_TEMP, 0), Src(R_TEMP, 0), Src(R_CONST, 0)};
    const std::vector<Case> cases = {
        // Inside the loop: captured in place, then the rest of the loop, output writes dropped.
        {3, add,
         Cat(Cat({Ins(MOV, 2), Dst(R_TEMP, 1), Src(R_TEMP, 0)}, captureFlag),
             Cat({Ins(ELSE, 0)}, Cat(sub, Cat({Ins(ENDIF, 0), Ins(ENDREP, 0)}, outputs))))},
        {5, sub,
         Cat(Cat({Ins(MOV, 2), Dst(R_TEMP, 1), Src(R_TEMP, 0)}, captureFlag),
             Cat({Ins(ENDIF, 0), Ins(ENDREP, 0)}, outputs))},
        // After the loop: the output's write goes into the capture.
        {8, {Ins(MOV, 2), Dst(R_TEMP, 1), Src(R_TEMP, 0)}, Cat(captureFlag, outputs)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("target " + std::to_string(c.nTarget));
        EXPECT_EQ(Tail(shader.BuildPatchedTokens(c.nTarget), c.target), c.tail);
    }
    // Positions that write nothing that can be traced have no patched stream.
    for (std::uint32_t n : {1u, 2u, 4u, 6u, 7u})
    {
        // An empty stream is how BuildPatchedTokens turns a position down: rep, if, else, endif
        // and endrep have no destination register whose value could be copied.
        EXPECT_TRUE(shader.BuildPatchedTokens(n).empty()) << n;
    }
}

// No loop is open at the target, so nothing after it has to run and only the open if is closed.
// The flag is set inside the block: a pixel that skips the branch keeps the 0 from the prologue. A
// flag set after the endif would claim that every pixel had run the mul.
TEST(DX9Patching, ATargetInABranchIsCapturedInTheBranchAndTheBlockClosedOnce)
{
    Fixture f;
    Program p;
    p.Raw({PS_3_0}).Def(0, 1, 0, 0, 0);
    p.Op(MOV, {Dst(R_TEMP, 0), Src(R_CONST, 0)});
    p.Op(IF, {Src(R_CONSTBOOL, 0)});
    p.Op(MUL, {Dst(R_TEMP, 0), Src(R_TEMP, 0), Src(R_TEMP, 0)});
    p.Op(ENDIF, {});
    p.Op(MOV, {Dst(R_COLOROUT, 0), Src(R_TEMP, 0)});
    p.End();
    CShaderDebuggerShaderDX9 shader = f.Shader(p);
    const std::vector<std::uint32_t> tail =
        Tail(shader.BuildPatchedTokens(2), {Ins(MUL, 3), Dst(R_TEMP, 0), Src(R_TEMP, 0), Src(R_TEMP, 0)});
    const std::vector<std::uint32_t> expected = {Ins(MOV, 2),
                                                 Dst(R_TEMP, 1),
                                                 Src(R_TEMP, 0), // value in the block
                                                 Ins(MOV, 2),
                                                 Dst(R_TEMP, 2),
                                                 Src(R_CONST, 1), // flag in the block
                                                 Ins(ENDIF, 0),   // one endif
                                                 Ins(MOV, 2),
                                                 Dst(R_COLOROUT, 0),
                                                 Src(R_TEMP, 1),
                                                 Ins(MOV, 2),
                                                 Dst(R_COLOROUT, 1),
                                                 Src(R_TEMP, 2),
                                                 END};
    EXPECT_EQ(tail, expected);
}

TEST(DX9Analysis, FreeConstantsSkipLiteralsMatrixRowsAndStayInTheVersion)
{
    Fixture f;
    {
        // c0 defined; m4x4 reads c1 to c4; c6's literal values look like a parameter naming c5.
        Program p;
        p.Raw({PS_2_0}).DclTexcoord(R_TEXTURE, 0).Def(0, 1, 1, 1, 1);
        p.Op(DEF, {Dst(R_CONST, 6), Src(R_CONST, 5), Src(R_CONST, 5), Src(R_CONST, 5), Src(R_CONST, 5)});
        p.Op(M4x4, {Dst(R_TEMP, 0), Src(R_TEXTURE, 0), Src(R_CONST, 1)});
        p.Op(ADD, {Dst(R_TEMP, 0), Src(R_TEMP, 0), Src(R_CONST, 6)});
        p.Op(MOV, {Dst(R_COLOROUT, 0), Src(R_TEMP, 0)}).End();
        // The m4x4 names c1 in its token but reads four rows, c1 to c4. With c0 and c6 defined,
        // the lowest free constant is 5. Counting just the named register would give 2, and taking
        // c6's literals for parameters would mark c5 as used and give 7.
        EXPECT_EQ(f.Shader(p).GetFreeConstReg(), 5u);
    }
    {
        // ps_2_0 has 32 float constants: with all of them read, none is free even though c32 exists.
        Program p;
        p.Raw({PS_2_0});
        for (std::uint32_t c = 0; c < 32; ++c)
        {
            // A def is enough to take a constant: the mov reads c0 alone, yet c1 to c31 are not
            // free either. The prologue needs a float constant of its own, so the shader is
            // refused when none is left.
            p.Def(c, 0, 0, 0, 0);
        }
        p.Op(MOV, {Dst(R_COLOROUT, 0), Src(R_CONST, 0)}).End();
        CShaderDebuggerShaderDX9 shader = f.Shader(p);
        EXPECT_FALSE(shader.IsShaderDebuggable(DM_Asm));
    }
}

namespace
{

struct RefusalCase
{
    const char* szName;
    Program program;
    // Compared for equality with the debugger's last error, so this has to be the whole text,
    // punctuation included.
    std::string strReason;
};

std::vector<RefusalCase> RefusalCases()
{
    // One text covers the streams whose structure does not hold: no version, no end, a cut
    // instruction, nothing to step on, or unbalanced blocks. Unsupported shader kinds and a lack
    // of registers have texts of their own.
    const std::string invalid = "Invalid shader.";
    std::vector<RefusalCase> cases;
    cases.push_back({"vertex shader",
                     Program().Raw({VS_3_0}).Op(MOV, {Dst(R_TEMP, 0), Src(R_INPUT, 0)}).End(),
                     "Vertex shaders are not yet supported."});
    cases.push_back({"ps_1_4", Program().Raw({0xFFFF0104u}).Op(MOV, {Dst(R_TEMP, 0), Src(R_TEMP, 1)}).End(),
                     "Pixel shaders before version 2.0 are not supported."});
    cases.push_back({"subroutine",
                     Program()
                         .Raw({PS_3_0})
                         .Op(CALL, {Param(18, 0)})
                         .Op(MOV, {Dst(R_COLOROUT, 0), Src(R_TEMP, 0)})
                         .Op(RET, {})
                         .Op(LABEL, {Param(18, 0)})
                         .Op(MOV, {Dst(R_TEMP, 0), Src(R_CONST, 0)})
                         .Op(RET, {})
                         .End(),
                     "Subroutines are not supported."});
    cases.push_back({"empty", Program(), invalid});
    cases.push_back({"unversioned", Program().Op(MOV, {Dst(R_COLOROUT, 0), Src(R_TEMP, 0)}).End(), invalid});
    cases.push_back(
        {"no end", Program().Raw({PS_2_0}).Op(MOV, {Dst(R_COLOROUT, 0), Src(R_CONST, 0)}), invalid});
    // The mov token announces two parameters, but the stream stops after the first.
    cases.push_back({"cut", Program().Raw({PS_2_0, Ins(MOV, 2), Dst(R_COLOROUT, 0)}), invalid});
    // This stream is well formed, but a def takes no position, so there is no instruction to stand
    // on.
    cases.push_back({"only declarations", Program().Raw({PS_2_0}).Def(0, 1, 1, 1, 1).End(), invalid});
    cases.push_back(
        {"endif without if",
         Program().Raw({PS_3_0}).Op(MOV, {Dst(R_COLOROUT, 0), Src(R_CONST, 0)}).Op(ENDIF, {}).End(),
         invalid});
    // The end token arrives while the rep is still open. This is the opposite of the case above,
    // where the endif closes a block that was never opened.
    cases.push_back({"open rep",
                     Program()
                         .Raw({PS_3_0})
                         .Op(REP, {Src(R_CONSTINT, 0)})
                         .Op(MOV, {Dst(R_COLOROUT, 0), Src(R_CONST, 0)})
                         .End(),
                     invalid});
    Program allTemps;
    allTemps.Raw({PS_2_0});
    // ps_2_0 has twelve temporaries, r0 to r11. Writing them all leaves none for the two that a
    // capture needs, one for the value and one for the flag.
    for (std::uint32_t r = 0; r < 12; ++r)
    {
        allTemps.Op(MOV, {Dst(R_TEMP, r), Src(R_CONST, 0)});
    }
    cases.push_back(
        {"every temporary written", allTemps.End(), "There are insufficient free temp registers."});
    Program relative;
    relative.Raw({PS_3_0}).Def(0, 1, 1, 1, 1).Def(1, 1, 1, 1, 1);
    // aL is known only while the shader runs, so no constant from c2 up can be proved unused, and
    // c0 and c1 are taken by their def. If one were picked all the same, the prologue's def could
    // replace a value that the application set and the shader reads.
    relative.Op(MOV,
                {Dst(R_TEMP, 0), Src(R_CONST, 2) | 0x2000u, Src(15, 0)}); // c2[aL] may be any constant on
    relative.Op(MOV, {Dst(R_COLOROUT, 0), Src(R_TEMP, 0)}).End();
    cases.push_back({"relative constant", relative, "There are insufficient free constant registers."});
    return cases;
}

} // namespace

TEST(DX9Analysis, ShadersThatCannotBePatchedFaithfullyAreRefusedWithTheirReason)
{
    for (const RefusalCase& c : RefusalCases())
    {
        SCOPED_TRACE(c.szName);
        // A new fixture for each case keeps the last error, the enter count and the list of
        // created shaders of one case out of the next.
        Fixture f;
        ShaderUtils::ThreadID size(ShaderUtils::TID_2D, 4, 2, 1, 1);
        EXPECT_FALSE(
            f.pDebugger->StartDebugging(c.program.tokens.data(), c.program.Bytes(), nullptr, &size, DM_Asm));
        std::string strError;
        f.pDebugger->GetLastError(strError);
        EXPECT_EQ(strError, c.strReason);
        EXPECT_FALSE(f.pDebugger->IsDebugging());
        // The refusal has to come from the tokens alone, before the debugger enters the host or
        // asks it for a shader.
        EXPECT_EQ(f.pHost->m_nEnterCalls, 0);
        EXPECT_TRUE(f.pHost->m_Created.empty());
    }
}

namespace
{

// A host whose listing of a token stream names the number of tokens it was given.
class CListingHost : public CRecordingHost
{
public:
    bool DisassembleShader(const void*, std::size_t nSize, std::string& strText) override
    {
        // The size arrives in bytes, so a stream of 184 bytes is listed as 46 tokens. The listing
        // opens with a comment line, which the analysis has to step over when it works out the
        // line of the first instruction.
        strText = "// listing\n" + std::to_string(nSize / sizeof(std::uint32_t)) + " tokens\n";
        return true;
    }
};

bool Logged(const CRecordingHost& host, const std::string& strEnd)
{
    return std::any_of(host.m_Log.begin(), host.m_Log.end(),
                       [&](const std::string& strLine)
                       {
                           // The size test must come first: for a line shorter than strEnd the
                           // unsigned subtraction would wrap, and compare would throw
                           // out_of_range. Matching only the end leaves room for whatever the log
                           // puts in front of the text.
                           return strLine.size() >= strEnd.size() &&
                                  strLine.compare(strLine.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
                       });
}

} // namespace

TEST(DX9Patching, TheAnalysisAndEachPatchAreLoggedWithTheirListings)
{
    auto* pHost = new CListingHost();
    auto* pDebugger = new CShaderDebuggerDX9(pHost);
    pHost->RegisterDebugger(pDebugger);
    // The level is set before the shader is built, because the analysis runs in the constructor
    // and its lines are expected right after it.
    pDebugger->SetLoggingLevel(logVERBOSE);
    const Program p = StraightLine();
    {
        // The inner block destroys the shader before the host is deleted, since the shader was
        // built on a debugger registered with that host.
        CShaderDebuggerShaderDX9 shader(pDebugger, p.tokens.data(), p.Bytes());
        // Listing lines: version 0, dcl 1, def 2, add 3, after the one comment line the listing starts with.
        EXPECT_TRUE(Logged(*pHost, "ShaderDebugger: Analyzed shader\n"));
        EXPECT_TRUE(Logged(*pHost, "First Line = 4, Instruction Count = 3, Inputs = 1\n"));
        EXPECT_TRUE(Logged(*pHost, "// listing\n" + std::to_string(p.tokens.size()) + " tokens\n"));
        ASSERT_NE(shader.GetPatchedShader(1), nullptr);
        EXPECT_TRUE(Logged(*pHost, "ShaderDebugger: Patching shader to instruction 1\n"));
        // The patched stream of the first patching test: 22 head tokens, 17 of the body and captures, 7 more.
        EXPECT_TRUE(Logged(*pHost, "// listing\n46 tokens\n"));
    }
    delete pHost;
}

TEST(DX9Patching, AnInstructionThatWritesNoRegisterIsRefusedAsHavingNoValue)
{
    Fixture f;
    const Program p = LoopWithBranch();
    CShaderDebuggerShaderDX9 shader = f.Shader(p);
    ASSERT_TRUE(shader.IsShaderDebuggable(DM_Asm));
    EXPECT_EQ(shader.GetPatchedShader(2), nullptr); // if b0
    EXPECT_TRUE(Logged(*f.pHost, "ConvertDestToSrc failed.\n"));
    // LoopWithBranch has positions 0 to 8, so 9 is the first one outside. It gives null just as an
    // instruction without a destination does, and neither request reaches the host's shader
    // creation.
    EXPECT_EQ(shader.GetPatchedShader(9), nullptr); // beyond the last instruction
    EXPECT_TRUE(f.pHost->m_Created.empty());
}

namespace
{

constexpr std::uint32_t R_LOOP = 15;

// Three loops: rep i0 and loop aL, i1 count with constants the shader defines, rep i2 with one it only reads.
Program ThreeLoops()
{
    Program p;
    p.Raw({PS_3_0});
    // The components are pass count, start and step. A rep uses the count alone, while the loop on
    // i1 = (3, 4, 5, 0) makes three passes with aL at 4, 9 and 14.
    p.Op(DEFI, {Dst(R_CONSTINT, 0), 2, 0, 0, 0})
        .Op(DEFI, {Dst(R_CONSTINT, 1), 3, 4, 5, 0})
        .Def(0, 1, 1, 1, 1);
    p.Op(MOV, {Dst(R_TEMP, 0), Src(R_CONST, 0)});                 // 0
    p.Op(REP, {Src(R_CONSTINT, 0)});                              // 1
    p.Op(ADD, {Dst(R_TEMP, 0), Src(R_TEMP, 0), Src(R_CONST, 0)}); // 2
    p.Op(ENDREP, {});                                             // 3
    p.Op(LOOP, {Src(R_LOOP, 0), Src(R_CONSTINT, 1)});             // 4
    p.Op(ADD, {Dst(R_TEMP, 0), Src(R_TEMP, 0), Src(R_CONST, 0)}); // 5
    p.Op(ENDLOOP, {});                                            // 6
    // i2 has no defi, so its value comes from the application and the shader's tokens do not tell
    // how many passes this rep makes.
    p.Op(REP, {Src(R_CONSTINT, 2)});                              // 7
    p.Op(ADD, {Dst(R_TEMP, 0), Src(R_TEMP, 0), Src(R_CONST, 0)}); // 8
    p.Op(ENDREP, {});                                             // 9
    p.Op(MOV, {Dst(R_COLOROUT, 0), Src(R_TEMP, 0)});              // 10
    return p.End();
}

} // namespace

TEST(DX9Analysis, EachLoopIsRecordedWithItsCounterAndGetsAnIntegerConstantThatTheShaderLeavesAlone)
{
    Fixture f;
    CShaderDebuggerShaderDX9 shader = f.Shader(ThreeLoops());
    ASSERT_TRUE(shader.IsShaderDebuggable(DM_Asm));
    struct Expected
    {
        // nCounter is the integer constant the shader's loop reads and nPatch the one reserved for
        // it in patched streams. A count that the tokens do not give is expected as 0xFFFF, with
        // start and step 0, as for the rep on i2.
        std::uint32_t nStart, nEnd, nCounter, nPatch, nIterations, nInitial, nStep;
    };
    // i0 and i1 are defined and i2 is read, so the patched shaders' own constants are i3, i4 and i5.
    const std::vector<Expected> expected = {
        {1, 3, 0, 3, 2, 0, 0}, {4, 6, 1, 4, 3, 4, 5}, {7, 9, 2, 5, 0xFFFF, 0, 0}};
    // Checked with an ASSERT because the loop below advances the iterator once per expected entry
    // and would run past the end of a shorter container. The expected rows follow its order, by
    // start position.
    ASSERT_EQ(shader.GetLoops().size(), expected.size());
    auto it = shader.GetLoops().begin();
    for (const Expected& e : expected)
    {
        SCOPED_TRACE("loop at " + std::to_string(e.nStart));
        EXPECT_EQ(it->first, e.nStart);
        const DX9Loop& loop = it->second;
        EXPECT_EQ(loop.start.m_nPos, e.nStart);
        EXPECT_EQ(loop.end.m_nPos, e.nEnd);
        EXPECT_EQ(loop.dwLoopConstIntReg, e.nCounter);
        EXPECT_EQ(loop.dwPatchConstIntReg, e.nPatch);
        EXPECT_EQ(loop.dwIterations, e.nIterations);
        EXPECT_EQ(loop.dwInitialValue, e.nInitial);
        EXPECT_EQ(loop.dwStep, e.nStep);
        ++it;
    }

    // The prologue defines c1 = (1, 1, 1, 0), one integer constant per loop (first pass, the loop's start
    // and step), and clears both captures and the traced temporary.
    const std::vector<std::uint32_t> patched = shader.BuildPatchedTokens(0);
    // All three integer constants are defined even though target 0 comes before the first loop and
    // the patched stream holds none of the loops. r0 is the only temporary written, so the value
    // register is r1 and the flag register r2.
    const std::vector<std::uint32_t> prologue = {Ins(DEF, 5),
                                                 Dst(R_CONST, 1),
                                                 Bits(1),
                                                 Bits(1),
                                                 Bits(1),
                                                 0, //
                                                 Ins(DEFI, 5),
                                                 Dst(R_CONSTINT, 3),
                                                 1,
                                                 0,
                                                 0,
                                                 0, //
                                                 Ins(DEFI, 5),
                                                 Dst(R_CONSTINT, 4),
                                                 1,
                                                 4,
                                                 5,
                                                 0, //
                                                 Ins(DEFI, 5),
                                                 Dst(R_CONSTINT, 5),
                                                 1,
                                                 0,
                                                 0,
                                                 0, //
                                                 Ins(MOV, 2),
                                                 Dst(R_TEMP, 1),
                                                 Src(R_CONST, 1, WWWW), //
                                                 Ins(MOV, 2),
                                                 Dst(R_TEMP, 2),
                                                 Src(R_CONST, 1, WWWW), //
                                                 Ins(MOV, 2),
                                                 Dst(R_TEMP, 0),
                                                 Src(R_CONST, 1, WWWW)};
    // The search is for the shader's own def of c0, which the prologue's def of c1 cannot be
    // mistaken for. What follows shows that the prologue comes after the shader's definitions and
    // before its first instruction.
    EXPECT_EQ(Tail(patched, {Ins(DEF, 5), Dst(R_CONST, 0), Bits(1), Bits(1), Bits(1), Bits(1)}),
              Cat(Cat(prologue, {Ins(MOV, 2), Dst(R_TEMP, 0), Src(R_CONST, 0), // the target
                                 Ins(MOV, 2), Dst(R_TEMP, 1), Src(R_TEMP, 0), Ins(MOV, 2), Dst(R_TEMP, 2),
                                 Src(R_CONST, 1)}),
                  {Ins(MOV, 2), Dst(R_COLOROUT, 0), Src(R_TEMP, 1), Ins(MOV, 2), Dst(R_COLOROUT, 1),
                   Src(R_TEMP, 2), END}));
}

TEST(DX9Patching, EveryOpenLoopRunsToItsEndAndTheBlocksInsideItAreClosedByTheCopy)
{
    Fixture f;
    const std::vector<std::uint32_t> add = {Ins(ADD, 3), Dst(R_TEMP, 0), Src(R_TEMP, 0), Src(R_CONST, 0)};
    const std::vector<std::uint32_t> captures = {Ins(MOV, 2), Dst(R_TEMP, 1), Src(R_TEMP, 0),
                                                 Ins(MOV, 2), Dst(R_TEMP, 2), Src(R_CONST, 1)};
    const std::vector<std::uint32_t> outputs = {Ins(MOV, 2), Dst(R_COLOROUT, 0), Src(R_TEMP, 1),
                                                Ins(MOV, 2), Dst(R_COLOROUT, 1), Src(R_TEMP, 2),
                                                END};
    {
        SCOPED_TRACE("a loop block");
        CShaderDebuggerShaderDX9 shader = f.Shader(ThreeLoops());
        // The same add stands at positions 2, 5 and 8, so the search is for the loop header, which
        // occurs once. The rep on i2 after the endloop is not copied: once the outermost open loop
        // has ended, later instructions cannot affect the capture.
        const std::vector<std::uint32_t> patched = shader.BuildPatchedTokens(5);
        const std::vector<std::uint32_t> loop = {Ins(LOOP, 2), Src(R_LOOP, 0), Src(R_CONSTINT, 1)};
        EXPECT_EQ(Tail(patched, loop), Cat(add, Cat(captures, Cat({Ins(ENDLOOP, 0)}, outputs))));
    }
    {
        SCOPED_TRACE("rep, if, rep");
        Program p;
        p.Raw({PS_3_0}).Op(DEFI, {Dst(R_CONSTINT, 0), 2, 0, 0, 0}).Op(DEFI, {Dst(R_CONSTINT, 1), 3, 0, 0, 0});
        p.Def(0, 1, 1, 1, 1);
        p.Op(MOV, {Dst(R_TEMP, 0), Src(R_CONST, 0)});    // 0
        p.Op(REP, {Src(R_CONSTINT, 0)});                 // 1
        p.Op(IF, {Src(R_CONSTBOOL, 0)});                 // 2
        p.Op(REP, {Src(R_CONSTINT, 1)});                 // 3
        // Op writes the instruction token itself, so just the three operands of add are passed on.
        // The target's tokens then equal the list used in the expectation.
        p.Op(ADD, {add[1], add[2], add[3]});             // 4: the target
        p.Comment({7});                                  //    never copied
        p.Op(MOV, {Dst(R_COLOROUT, 0), Src(R_TEMP, 0)}); // 5: an output write after the target, dropped
        p.Op(ENDREP, {});                                // 6
        p.Op(ENDIF, {});                                 // 7
        p.Op(ADD, {add[1], add[2], add[3]});             // 8
        p.Op(ENDREP, {});                                // 9
        p.Op(MOV, {Dst(R_COLOROUT, 0), Src(R_TEMP, 0)}); // 10
        CShaderDebuggerShaderDX9 shader = f.Shader(p.End());
        ASSERT_TRUE(shader.IsShaderDebuggable(DM_Asm));
        const std::vector<std::uint32_t> patched = shader.BuildPatchedTokens(4);
        const std::vector<std::uint32_t> innerRep = {Ins(REP, 1), Src(R_CONSTINT, 1)};
        // The outer rep is still open at the target, so the copy has to run through position 9,
        // the add at 8 included. With b0 set, r0 starts at 1, the inner passes make it 4, that add
        // 5, and the second outer pass captures 6, 7 and finally 8. Without the add at 8 the last
        // capture would be 7.
        EXPECT_EQ(Tail(patched, innerRep),
                  Cat(add, Cat(captures, Cat({Ins(ENDREP, 0), Ins(ENDIF, 0)},
                                             Cat(add, Cat({Ins(ENDREP, 0)}, outputs))))));
    }
}

TEST(DX9Analysis, ARefusedShaderIsAFailedAnalysisInTheLog)
{
    Fixture f;
    CShaderDebuggerShaderDX9 shader = f.Shader(Program().Raw({PS_2_0}).Def(0, 1, 1, 1, 1).End());
    EXPECT_FALSE(shader.IsShaderDebuggable(DM_Asm));
    // No logging level is set here, so the failure has to be logged at the default one. The text
    // is searched for anywhere in the line, which ties the test to the name of the failed step and
    // not to the wording around it.
    EXPECT_TRUE(std::any_of(f.pHost->m_Log.begin(), f.pHost->m_Log.end(),
                            [](const std::string& strLine)
                            { return strLine.find("AnalyzeShader()") != std::string::npos; }));
}
