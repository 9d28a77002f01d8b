#include "Machine/Exec.h"

#include <algorithm>

namespace StandIn::Machine
{
namespace
{
using U = std::uint32_t;
using Kind = Construct::Kind;

// Masks each frame kind keeps.
constexpr U g_IfPending = 0; // work-items waiting for the other branch
constexpr U g_LoopBreak = 0; // work-items that left the loop
constexpr U g_LoopContinue = 1;
constexpr U g_SwitchBreak = 0;
constexpr U g_SwitchRemaining = 1; // work-items no case label has taken yet
constexpr U g_SwitchSelector = 2;  // each work-item's selector value
constexpr U g_CallReturned = 0;
constexpr U g_CallParked = 1; // work-items that did not take a conditional call

enum class Test : std::uint8_t
{
    NonZero, // the bits of component x are not all zero
    Zero,
    FloatNonZero
};

// The work-items for which the condition of source 0 holds, as a lane mask.
const U* Condition(Exec& exec, const Instr& instr, Test test)
{
    const U* x = Read(exec, instr, 0, 0, ValueKind::Float);
    U* cond = exec.Temporary(0);
    for (U l = 0; l < exec.lanes; ++l)
    {
        const bool b = test == Test::Zero      ? x[l] == 0
                       : test == Test::NonZero ? x[l] != 0
                                               : AsFloat(x[l]) != 0.0f;
        cond[l] = b ? g_Active : 0u;
    }
    return cond;
}

// The relational test of ifc, breakc and continuec, on floats: eq, ne, gt, ge, lt, le.
const U* Comparison(Exec& exec, const Instr& instr)
{
    const U* a = Read(exec, instr, 0, 0, ValueKind::Float);
    const U* b = Read(exec, instr, 1, 0, ValueKind::Float);
    U* cond = exec.Temporary(0);
    for (U l = 0; l < exec.lanes; ++l)
    {
        const float x = AsFloat(a[l]), y = AsFloat(b[l]);
        bool result = false;
        switch (instr.b)
        {
        case 0:
            result = x == y;
            break;
        case 1:
            result = x != y;
            break;
        case 2:
            result = x > y;
            break;
        case 3:
            result = x >= y;
            break;
        case 4:
            result = x < y;
            break;
        default:
            result = x <= y;
            break;
        }
        cond[l] = result ? g_Active : 0u;
    }
    return cond;
}

std::size_t FrameOf(Exec& exec, U construct)
{
    for (std::size_t f = exec.frames.size(); f-- > 0;)
        if (exec.frames[f].construct == construct)
            return f;
    return exec.frames.size();
}

// Moves the active work-items for which `cond` holds (all of them without a condition) into a mask of the
// frame of construct `instr.a`.
U Park(Exec& exec, const Instr& instr, U pc, const U* cond, U maskIndex)
{
    const std::size_t f = FrameOf(exec, instr.a);
    if (f == exec.frames.size())
        return exec.Fault("item " + std::to_string(instr.item) + ": no open block to leave");
    U* target = exec.FrameMask(f, maskIndex);
    U* active = exec.active.data();
    U count = 0;
    for (U l = 0; l < exec.lanes; ++l)
    {
        const U m = active[l] & (cond != nullptr ? cond[l] : g_Active);
        target[l] |= m;
        active[l] &= ~m;
        count += active[l] & 1u;
    }
    exec.activeCount = count;
    return count != 0 ? pc + 1 : Unwind(exec);
}

// ---------------------------------------------------------------------------------------------------------
// if / else / endif

U BeginIf(Exec& exec, const Instr& instr, U pc, const U* cond)
{
    exec.PushFrame(Kind::If, instr.a);
    U* pending = exec.FrameMask(exec.frames.size() - 1, g_IfPending);
    for (U l = 0; l < exec.lanes; ++l)
    {
        pending[l] = exec.active[l] & ~cond[l];
        exec.active[l] &= cond[l];
    }
    return ContinueOrUnwind(exec, pc + 1);
}

template <Test T>
U If(Exec& exec, const Instr& instr, U pc)
{
    return BeginIf(exec, instr, pc, Condition(exec, instr, T));
}

U IfCompare(Exec& exec, const Instr& instr, U pc)
{
    return BeginIf(exec, instr, pc, Comparison(exec, instr));
}

U Else(Exec& exec, const Instr&, U pc)
{
    Frame& frame = exec.frames.back();
    frame.bInElse = true;
    U* pending = exec.FrameMask(exec.frames.size() - 1, g_IfPending);
    for (U l = 0; l < exec.lanes; ++l)
        std::swap(pending[l], exec.active[l]);
    return ContinueOrUnwind(exec, pc + 1);
}

U EndIf(Exec& exec, const Instr&, U pc)
{
    const U* pending = exec.FrameMask(exec.frames.size() - 1, g_IfPending);
    for (U l = 0; l < exec.lanes; ++l)
        exec.active[l] |= pending[l];
    exec.PopFrame();
    return ContinueOrUnwind(exec, pc + 1);
}

// ---------------------------------------------------------------------------------------------------------
// whileloop / break / continue / endloop

U WhileLoop(Exec& exec, const Instr& instr, U pc)
{
    exec.PushFrame(Kind::Loop, instr.a);
    return pc + 1;
}

U EndLoop(Exec& exec, const Instr& instr, U pc)
{
    const std::size_t f = exec.frames.size() - 1;
    U* cont = exec.FrameMask(f, g_LoopContinue);
    U* active = exec.active.data();
    U count = 0;
    for (U l = 0; l < exec.lanes; ++l)
    {
        active[l] |= cont[l];
        cont[l] = 0;
        count += active[l] & 1u;
    }
    exec.activeCount = count;
    if (count != 0)
        return exec.program.constructs[instr.a].start + 1;
    const U* brk = exec.FrameMask(f, g_LoopBreak);
    std::copy(brk, brk + exec.lanes, exec.active.begin());
    exec.PopFrame();
    return ContinueOrUnwind(exec, pc + 1);
}

// A break leaves the innermost loop or switch; the builder names it in `a`.
U BreakMask(const Exec& exec, const Instr& instr)
{
    return exec.program.constructs[instr.a].kind == Kind::Switch ? g_SwitchBreak : g_LoopBreak;
}

U Break(Exec& exec, const Instr& instr, U pc)
{
    return Park(exec, instr, pc, nullptr, BreakMask(exec, instr));
}

template <Test T>
U BreakIf(Exec& exec, const Instr& instr, U pc)
{
    return Park(exec, instr, pc, Condition(exec, instr, T), BreakMask(exec, instr));
}

U BreakCompare(Exec& exec, const Instr& instr, U pc)
{
    return Park(exec, instr, pc, Comparison(exec, instr), BreakMask(exec, instr));
}

U Continue(Exec& exec, const Instr& instr, U pc)
{
    return Park(exec, instr, pc, nullptr, g_LoopContinue);
}

template <Test T>
U ContinueIf(Exec& exec, const Instr& instr, U pc)
{
    return Park(exec, instr, pc, Condition(exec, instr, T), g_LoopContinue);
}

U ContinueCompare(Exec& exec, const Instr& instr, U pc)
{
    return Park(exec, instr, pc, Comparison(exec, instr), g_LoopContinue);
}

// ---------------------------------------------------------------------------------------------------------
// switch / case / default / endswitch

U Switch(Exec& exec, const Instr& instr, U)
{
    const U* selector = Read(exec, instr, 0, 0, ValueKind::Int);
    exec.PushFrame(Kind::Switch, instr.a);
    const std::size_t f = exec.frames.size() - 1;
    std::copy(exec.active.begin(), exec.active.end(), exec.FrameMask(f, g_SwitchRemaining));
    std::copy(selector, selector + exec.lanes, exec.FrameMask(f, g_SwitchSelector));
    std::fill(exec.active.begin(), exec.active.end(), 0u);
    exec.activeCount = 0;
    return Unwind(exec);
}

template <bool Default>
U CaseLabel(Exec& exec, const Instr& instr, U pc)
{
    const std::size_t f = exec.frames.size() - 1;
    exec.frames[f].nextCase = instr.c + 1;
    U* remaining = exec.FrameMask(f, g_SwitchRemaining);
    const U* selector = exec.FrameMask(f, g_SwitchSelector);
    const std::vector<U>& values = exec.program.constructs[instr.a].caseValues;
    for (U l = 0; l < exec.lanes; ++l)
    {
        const bool bTaken = Default ? std::find(values.begin(), values.end(), selector[l]) == values.end()
                                    : selector[l] == instr.b;
        const U m = remaining[l] & (bTaken ? g_Active : 0u);
        exec.active[l] |= m;
        remaining[l] &= ~m;
    }
    return ContinueOrUnwind(exec, pc + 1);
}

U EndSwitch(Exec& exec, const Instr&, U pc)
{
    const std::size_t f = exec.frames.size() - 1;
    const U* brk = exec.FrameMask(f, g_SwitchBreak);
    const U* remaining = exec.FrameMask(f, g_SwitchRemaining);
    for (U l = 0; l < exec.lanes; ++l)
        exec.active[l] |= brk[l] | remaining[l];
    exec.PopFrame();
    return ContinueOrUnwind(exec, pc + 1);
}

// ---------------------------------------------------------------------------------------------------------
// call / ret / endfunc, macros, and the ends of the program

U CallDepthFault(Exec& exec, const Instr& instr)
{
    return exec.Fault("item " + std::to_string(instr.item) + ": calls nest deeper than " +
                      std::to_string(g_MaxCallDepth));
}

std::size_t CallDepth(const Exec& exec)
{
    return static_cast<std::size_t>(
        std::count_if(exec.frames.begin(), exec.frames.end(),
                      [](const Frame& f) { return f.kind == Kind::Function || f.kind == Kind::Macro; }));
}

U EnterFunction(Exec& exec, const Instr& instr, U pc, const U* cond)
{
    if (CallDepth(exec) >= g_MaxCallDepth)
        return CallDepthFault(exec, instr);
    Frame& frame = exec.PushFrame(Kind::Function, instr.a);
    frame.returnPc = pc + 1;
    if (cond != nullptr)
    {
        U* parked = exec.FrameMask(exec.frames.size() - 1, g_CallParked);
        for (U l = 0; l < exec.lanes; ++l)
        {
            parked[l] = exec.active[l] & ~cond[l];
            exec.active[l] &= cond[l];
        }
        exec.CountActive();
    }
    return exec.program.constructs[instr.a].start + 1;
}

U Call(Exec& exec, const Instr& instr, U pc)
{
    return EnterFunction(exec, instr, pc, nullptr);
}

template <Test T>
U CallIf(Exec& exec, const Instr& instr, U pc)
{
    const U* cond = Condition(exec, instr, T);
    bool bAny = false;
    for (U l = 0; l < exec.lanes; ++l)
        bAny = bAny || (exec.active[l] & cond[l]) != 0;
    return bAny ? EnterFunction(exec, instr, pc, cond) : pc + 1;
}

// A return leaves the innermost function; in the main program the work-items finish.
U Return(Exec& exec, U pc, const U* cond)
{
    std::size_t f = exec.frames.size();
    while (f > 0 && exec.frames[f - 1].kind != Kind::Function)
        --f;
    U* returned = f > 0 ? exec.FrameMask(f - 1, g_CallReturned) : nullptr;
    for (U l = 0; l < exec.lanes; ++l)
    {
        const U m = exec.active[l] & (cond != nullptr ? cond[l] : g_Active);
        if (returned != nullptr)
            returned[l] |= m;
        exec.active[l] &= ~m;
    }
    return ContinueOrUnwind(exec, pc + 1);
}

U Ret(Exec& exec, const Instr&, U pc)
{
    return Return(exec, pc, nullptr);
}

template <Test T>
U RetIf(Exec& exec, const Instr& instr, U pc)
{
    return Return(exec, pc, Condition(exec, instr, T));
}

U EndFunc(Exec& exec, const Instr& instr, U)
{
    if (exec.frames.empty() || exec.frames.back().kind != Kind::Function)
        return exec.Fault("item " + std::to_string(instr.item) + ": endfunc reached outside a call");
    const std::size_t f = exec.frames.size() - 1;
    const U* returned = exec.FrameMask(f, g_CallReturned);
    const U* parked = exec.FrameMask(f, g_CallParked);
    for (U l = 0; l < exec.lanes; ++l)
        exec.active[l] |= returned[l] | parked[l];
    const U next = exec.frames.back().returnPc;
    exec.PopFrame();
    return ContinueOrUnwind(exec, next);
}

// A macro call copies its sources into the macro's inputs (slots from `b` on) and, at the macro's end, the
// macro's first output (slot `c`) into its destination.
U MacroCall(Exec& exec, const Instr& instr, U pc)
{
    if (CallDepth(exec) >= g_MaxCallDepth)
        return CallDepthFault(exec, instr);
    for (U i = 0; i < instr.nSources; ++i)
        for (int c = 0; c < 4; ++c)
        {
            const U* values = Read(exec, instr, i, c, ValueKind::Float);
            U* row = exec.Row((instr.b + i) * 4 + c);
            for (U l = 0; l < exec.lanes; ++l)
                row[l] = (values[l] & exec.active[l]) | (row[l] & ~exec.active[l]);
        }
    Frame& frame = exec.PushFrame(Kind::Macro, instr.a);
    frame.returnPc = pc + 1;
    frame.callPc = pc;
    return exec.program.constructs[instr.a].start + 1;
}

U MacroEnd(Exec& exec, const Instr& instr, U)
{
    if (exec.frames.empty() || exec.frames.back().kind != Kind::Macro)
        return exec.Fault("item " + std::to_string(instr.item) + ": mend reached outside a macro call");
    const Frame frame = exec.frames.back();
    exec.PopFrame();
    const Instr& call = exec.program.code[frame.callPc];
    if (call.dest.kind != DestRef::Kind::None)
    {
        exec.CountActive();
        for (int c = 0; c < 4; ++c)
            std::memcpy(exec.Result(c), exec.Row(call.c * 4 + c), sizeof(U) * exec.lanes);
        WriteResults(exec, call);
    }
    return ContinueOrUnwind(exec, frame.returnPc);
}

U End(Exec& exec, const Instr&, U)
{
    std::fill(exec.active.begin(), exec.active.end(), 0u);
    exec.activeCount = 0;
    return Unwind(exec);
}

U Nothing(Exec&, const Instr&, U pc)
{
    return pc + 1;
}

U Unreachable(Exec& exec, const Instr& instr, U)
{
    return exec.Fault("item " + std::to_string(instr.item) + ": execution ran into a function or macro body");
}

struct Row
{
    U opcode;
    Handler handler;
};

const Row g_Rows[] = {
    {111, &If<Test::Zero>},
    {112, &If<Test::NonZero>},
    {53, &If<Test::FloatNonZero>},
    {52, &IfCompare},
    {39, &Else},
    {41, &EndIf},
    {113, &WhileLoop},
    {42, &EndLoop},
    {6, &Break},
    {7, &BreakCompare},
    {101, &BreakIf<Test::Zero>},
    {102, &BreakIf<Test::NonZero>},
    {16, &Continue},
    {17, &ContinueCompare},
    {106, &ContinueIf<Test::Zero>},
    {107, &ContinueIf<Test::NonZero>},
    {114, &Switch},
    {105, &CaseLabel<false>},
    {108, &CaseLabel<true>},
    {109, &EndSwitch},
    {8, &Call},
    {9, &CallIf<Test::FloatNonZero>},
    {103, &CallIf<Test::Zero>},
    {104, &CallIf<Test::NonZero>},
    {83, &Ret},
    {115, &Ret},
    {116, &RetIf<Test::Zero>},
    {117, &RetIf<Test::NonZero>},
    {110, &EndFunc},
    {347, &MacroCall},
    {346, &MacroEnd},
    {40, &End},
    {43, &End},
    {75, &Nothing},
    {218, &Nothing},
    {50, &Unreachable},
    {345, &Unreachable},
};
} // namespace

void AddFlowOps(OpTable& table)
{
    for (const Row& row : g_Rows)
        table[row.opcode] = {row.handler, ValueKind::Float, false};
}

} // namespace StandIn::Machine
