/*
 * Evaluates a program tree for all work-items in lock step and collects the trace, the output
 * buffer and the final temps. RunBlock walks a block: it records plain statements and executes
 * them, and hands flow control to methods that call RunBlock again with narrower masks. Work-items
 * that break, continue or return are marked in m_pending with the depth of the construct they left
 * for, and that construct takes them back through Resume. This works only while m_frames mirrors
 * the open constructs, so each push needs its pop, with Resume before it.
 */
#include "ReferenceTrace.h"

#include <algorithm>
#include <stdexcept>

namespace QuillonTest
{

namespace
{

// Far beyond any trip count that the generator writes; reaching it means the tree never ends.
constexpr std::uint32_t g_MaxLoopPasses = 4096;

using Mask = std::vector<std::uint8_t>;

// An empty mask yields false, so a dispatch without work-items counts as having none active.
bool Any(const Mask& mask)
{
    return std::any_of(mask.begin(), mask.end(), [](std::uint8_t b) { return b != 0; });
}

// Unsigned arithmetic wraps, so 0 - 1 gives 0xFFFFFFFF. The shift count is masked because C++
// leaves shifts by 32 or more undefined on 32-bit values: a count of 33 shifts by 1.
std::uint32_t Apply(BinaryOp op, std::uint32_t a, std::uint32_t b)
{
    switch (op)
    {
    case BinaryOp::Add:
        return a + b;
    case BinaryOp::Sub:
        return a - b;
    case BinaryOp::Mul:
        return a * b;
    case BinaryOp::And:
        return a & b;
    case BinaryOp::Or:
        return a | b;
    case BinaryOp::Xor:
        return a ^ b;
    case BinaryOp::Shl:
        return a << (b & 31u);
    case BinaryOp::UShr:
        return a >> (b & 31u);
    case BinaryOp::UMin:
        return std::min(a, b);
    case BinaryOp::UMax:
        return std::max(a, b);
    case BinaryOp::ULess:
        return a < b ? 0xFFFFFFFFu : 0u;
    case BinaryOp::Equal:
        return a == b ? 0xFFFFFFFFu : 0u;
    case BinaryOp::Mov:
        return a;
    }
    return 0;
}

// Why a work-item stopped taking part before the end of the construct that it is in, and which open
// construct (by depth) takes it back.
struct Pending
{
    enum class Reason : std::uint8_t
    {
        None,
        Break,
        Continue,
        Return,
    };
    Reason reason = Reason::None;
    // Index into m_frames, so 0 is the main body; it means nothing while the reason is None.
    std::uint32_t nDepth = 0;
};

// An if has no kind here because nothing leaves for it: a break inside an if goes on to the loop
// or switch around it.
enum class FrameKind
{
    Function,
    Loop,
    Switch,
};

// Holds the state of one evaluation. It keeps a reference to the program, which must outlive it,
// and Run hands the trace away, so each evaluation needs its own machine.
class CReferenceMachine
{
public:
    CReferenceMachine(const Program& program, const std::vector<std::uint32_t>& initialOutput)
        : m_program(program), m_nItems(program.dispatch.WorkItemCount()),
          m_registers(static_cast<std::size_t>(m_nItems) * program.nTemps, Register{0, 0, 0, 0}),
          m_pending(m_nItems)
    {
        m_trace.output = initialOutput;
        // Cuts the buffer or pads it with zeros, so its size is the bound that stores are checked
        // against.
        m_trace.output.resize(program.nOutputWords, 0);
        const std::uint32_t nLocalPerGroup = program.dispatch.LocalItemCount();
        // The test avoids a division by zero when a local size is 0.
        const std::uint32_t nGroups = nLocalPerGroup == 0 ? 0 : m_nItems / nLocalPerGroup;
        // Each work-group owns nLocalWords consecutive words: 2 groups with 8 words each share a
        // vector of 16.
        m_localMemory.assign(static_cast<std::size_t>(nGroups) * program.nLocalWords, 0);
        for (std::uint32_t i = 0; i < m_nItems; ++i)
        {
            m_ids.push_back(IdsOfWorkItem(program.dispatch, i));
        }
    }

    Trace Run()
    {
        // Assumed until a loop reaches its pass limit; RunLoop is the one place that clears it.
        m_trace.bComplete = true;
        Mask all(m_nItems, 1);
        RunFunction(m_program.main, all);
        m_trace.finalRegisters = m_registers;
        // A member is not moved implicitly on return; without std::move the whole trace would be
        // copied.
        return std::move(m_trace);
    }

private:
    // Temps lie work-item by work-item: with 5 temps, temp 3 of work-item 2 is at 2 * 5 + 3 = 13.
    // Nothing checks the range, so nTemp must stay below nTemps.
    Register& Reg(std::uint32_t nItem, std::uint32_t nTemp)
    {
        return m_registers[static_cast<std::size_t>(nItem) * m_program.nTemps + nTemp];
    }

    // Component and dimension index the arrays directly, so a component must be 0 to 3 and a
    // dimension 0 to 2.
    std::uint32_t Read(const Operand& operand, std::uint32_t nItem)
    {
        const WorkItemIds& ids = m_ids[nItem];
        switch (operand.kind)
        {
        case Operand::Kind::Temp:
            return Reg(nItem, operand.nValue)[operand.nComponent];
        case Operand::Kind::Immediate:
            return operand.nValue;
        case Operand::Kind::GlobalId:
            return ids.global[operand.nValue];
        case Operand::Kind::LocalId:
            return ids.local[operand.nValue];
        case Operand::Kind::GroupId:
            return ids.group[operand.nValue];
        }
        return 0;
    }

    // Removes the work-items that have left for some open construct. Blocks keep their entry mask
    // unchanged and call this again whenever they need to know who still takes part.
    Mask Active(const Mask& mask) const
    {
        Mask active(mask);
        for (std::uint32_t i = 0; i < m_nItems; ++i)
        {
            active[i] = active[i] && m_pending[i].reason == Pending::Reason::None;
        }
        return active;
    }

    void NoteReached(const Statement& statement, const Mask& active)
    {
        // The event count is the index that the next recorded event will get. After the last event
        // it equals the size of the list, so it need not name an existing event.
        m_trace.flowControl.push_back({statement.nId, m_trace.events.size(), Any(active)});
    }

    // Copies the temps of all work-items, active or not, so it has to run before the statement
    // changes them.
    void Record(const Statement& statement, const Mask& active)
    {
        TraceEvent event;
        event.nStatement = statement.nId;
        event.bOptional = !Any(active);
        event.mask = active;
        event.registers = m_registers;
        m_trace.events.push_back(std::move(event));
    }

    // Marks the active work-items as gone to the innermost open construct of one of `kinds`.
    void Leave(const Mask& active, Pending::Reason reason, std::initializer_list<FrameKind> kinds)
    {
        // Searches from the innermost frame outwards. With Function, Loop and Switch open, a
        // continue passes over the switch, stops at nDepth 2 and stores index 1, the loop.
        std::uint32_t nDepth = static_cast<std::uint32_t>(m_frames.size());
        while (nDepth > 0 && std::find(kinds.begin(), kinds.end(), m_frames[nDepth - 1]) == kinds.end())
        {
            --nDepth;
        }
        // The search comes before the mask is looked at, so this throws even when the condition
        // selected no work-item.
        if (nDepth == 0)
        {
            throw std::logic_error("break, continue or return outside any construct that takes it");
        }
        for (std::uint32_t i = 0; i < m_nItems; ++i)
        {
            if (active[i])
            {
                m_pending[i] = {reason, nDepth - 1};
            }
        }
    }

    // Takes back the work-items that left for the construct at the top of the frame stack for `reason`.
    void Resume(Pending::Reason reason)
    {
        const std::uint32_t nDepth = static_cast<std::uint32_t>(m_frames.size()) - 1;
        for (Pending& pending : m_pending)
        {
            // The depth must match as well as the reason: while an inner loop ends, work-items
            // that broke out of the outer loop are still waiting and must not come back yet.
            if (pending.reason == reason && pending.nDepth == nDepth)
            {
                pending = {};
            }
        }
    }

    // Serves the main body and calls alike. Work-items that returned early are taken back at the
    // end, so they go on in the caller after the call. Temps are not saved or restored: what the
    // function writes, the caller sees.
    void RunFunction(const Block& body, const Mask& entry)
    {
        m_frames.push_back(FrameKind::Function);
        RunBlock(body, entry);
        Resume(Pending::Reason::Return);
        m_frames.pop_back();
    }

    void RunBlock(const Block& block, const Mask& entry)
    {
        for (const Statement& statement : block)
        {
            // Computed anew for each statement, since the one before may have sent work-items
            // away. The walk goes on when nobody is left, so an assignment after a break still
            // gets an event, marked optional.
            const Mask active = Active(entry);
            if (IsFlowControl(statement))
            {
                // A loop that some work-item enters notes the top of every pass itself; a debugger stands
                // before a call only once it has returned.
                const bool bEnteredLoop = statement.kind == Statement::Kind::Loop && Any(active);
                const bool bCall = statement.kind == Statement::Kind::Call;
                if (!bEnteredLoop && !bCall)
                {
                    NoteReached(statement, active);
                }
                // Nested bodies are entered only with an active work-item, so a skipped if or loop
                // adds no events from inside it.
                if (Any(active))
                {
                    RunFlowControl(statement, active);
                }
                if (bCall)
                {
                    // By now the events of the called function are recorded, so the next event is
                    // the first one after the call.
                    NoteReached(statement, active);
                }
                continue;
            }
            // The event must show the state in front of the statement, so it is recorded before
            // the statement takes effect.
            Record(statement, active);
            RunPlain(statement, active);
        }
    }

    // Work-items take effect in ascending order, so when two of them store to the same address,
    // the one with the higher flat id wins.
    void RunPlain(const Statement& statement, const Mask& active)
    {
        if (statement.kind == Statement::Kind::Barrier)
        {
            return; // lock-step evaluation has every store of the work-group done already
        }
        for (std::uint32_t i = 0; i < m_nItems; ++i)
        {
            if (!active[i])
            {
                continue;
            }
            switch (statement.kind)
            {
            case Statement::Kind::Assign:
                Reg(i, statement.nDest)[statement.nDestComponent] =
                    Apply(statement.op, Read(statement.a, i), Read(statement.b, i));
                break;
            case Statement::Kind::LocalStore:
                if (std::uint32_t* pWord = LocalWord(i, Read(statement.a, i)))
                {
                    *pWord = Reg(i, statement.nDest)[0];
                }
                break;
            case Statement::Kind::LocalLoad:
            {
                const std::uint32_t* pWord = LocalWord(i, Read(statement.a, i));
                // A load from a misaligned or out-of-range address gives 0, and the matching store
                // above is dropped.
                Reg(i, statement.nDest)[0] = pWord ? *pWord : 0u;
                break;
            }
            case Statement::Kind::Store:
            {
                const std::uint32_t nAddress = Read(statement.a, i);
                // Addresses count bytes: 8 writes word 2, while 6 is not a multiple of 4 and is
                // dropped.
                if (nAddress % 4 == 0 && nAddress / 4 < m_trace.output.size())
                {
                    m_trace.output[nAddress / 4] = Reg(i, statement.nDest)[0];
                }
                break;
            }
            default:
                break;
            }
        }
    }

    // Turns a byte address into a word of the work-item's own group. With 16 words per group,
    // address 12 in group 2 is word 2 * 16 + 3 = 35. The null result means that there is no such
    // word, and callers must test for it.
    std::uint32_t* LocalWord(std::uint32_t nItem, std::uint32_t nAddress)
    {
        if (nAddress % 4 != 0 || nAddress / 4 >= m_program.nLocalWords)
        {
            return nullptr;
        }
        const std::size_t nIndex =
            static_cast<std::size_t>(m_ids[nItem].nGroupFlat) * m_program.nLocalWords + nAddress / 4;
        // Matters when the local size does not divide the global size: 5 work-items in groups of 2
        // get memory for 2 groups, and work-item 4, in group 2, gets null.
        return nIndex < m_localMemory.size() ? &m_localMemory[nIndex] : nullptr;
    }

    // Only component x of the condition temp is tested. Calls with true and with false split the
    // active work-items in two, with no overlap.
    Mask Where(const Mask& active, const Statement& statement, bool bNonZero)
    {
        Mask selected(m_nItems, 0);
        for (std::uint32_t i = 0; i < m_nItems; ++i)
        {
            selected[i] = active[i] && ((Reg(i, statement.nCondTemp)[0] != 0) == bNonZero);
        }
        return selected;
    }

    void RunFlowControl(const Statement& statement, const Mask& active)
    {
        switch (statement.kind)
        {
        case Statement::Kind::If:
            RunIf(statement, active);
            break;
        case Statement::Kind::Switch:
            RunSwitch(statement, active);
            break;
        case Statement::Kind::Loop:
            RunLoop(statement, active);
            break;
        case Statement::Kind::BreakIf:
            Leave(Where(active, statement, true), Pending::Reason::Break,
                  {FrameKind::Loop, FrameKind::Switch});
            break;
        case Statement::Kind::Break:
            Leave(active, Pending::Reason::Break, {FrameKind::Loop, FrameKind::Switch});
            break;
        case Statement::Kind::ContinueIf:
            Leave(Where(active, statement, true), Pending::Reason::Continue, {FrameKind::Loop});
            break;
        case Statement::Kind::Continue:
            Leave(active, Pending::Reason::Continue, {FrameKind::Loop});
            break;
        case Statement::Kind::ReturnIf:
            Leave(Where(active, statement, true), Pending::Reason::Return, {FrameKind::Function});
            break;
        case Statement::Kind::Call:
            // The checked access throws std::out_of_range for a function index that the program
            // does not have.
            RunFunction(m_program.functions.at(statement.nFunction).body, active);
            break;
        default:
            break;
        }
    }

    void RunIf(const Statement& statement, const Mask& active)
    {
        // Both masks are taken before either part runs. Otherwise a then-part that sets its
        // condition temp to 0 would send its work-items through the else-part as well.
        const Mask thenMask = Where(active, statement, true);
        const Mask elseMask = Where(active, statement, false);
        if (Any(thenMask))
        {
            RunBlock(statement.body, thenMask);
        }
        if (Any(elseMask))
        {
            RunBlock(statement.elseBody, elseMask);
        }
    }

    void RunSwitch(const Statement& statement, const Mask& active)
    {
        m_frames.push_back(FrameKind::Switch);
        // Starts as all active work-items and loses those that a case takes; the rest run the
        // default.
        Mask unmatched(active);
        // The selector is read once, at the switch: a case body that writes it chooses no further case.
        std::vector<std::uint32_t> selector(m_nItems);
        for (std::uint32_t i = 0; i < m_nItems; ++i)
        {
            selector[i] = Reg(i, statement.nCondTemp)[0];
        }
        for (const Statement::Case& caseItem : statement.cases)
        {
            Mask caseMask(m_nItems, 0);
            for (std::uint32_t i = 0; i < m_nItems; ++i)
            {
                // There is no fall-through: with cases 1 and 2, a work-item whose selector is 2
                // runs just the second body.
                caseMask[i] = active[i] && selector[i] == caseItem.nValue;
                unmatched[i] = unmatched[i] && !caseMask[i];
            }
            if (Any(caseMask))
            {
                RunBlock(caseItem.body, caseMask);
            }
        }
        if (Any(unmatched))
        {
            RunBlock(statement.body, unmatched);
        }
        // Only breaks end here. Work-items that left for a loop or function around the switch stay
        // marked until that construct ends its pass or body.
        Resume(Pending::Reason::Break);
        m_frames.pop_back();
    }

    void RunLoop(const Statement& statement, const Mask& active)
    {
        m_frames.push_back(FrameKind::Loop);
        // This mask never shrinks; those who broke out are filtered by Active through their
        // pending mark.
        Mask inLoop(active);
        for (std::uint32_t nPass = 0;; ++nPass)
        {
            // The top of the pass in which no work-item is left is reached too: the loop is left there.
            NoteReached(statement, Active(inLoop));
            // One work-item that breaks in its first pass has the loop noted twice, the second
            // time with nobody active.
            if (!Any(Active(inLoop)))
            {
                break;
            }
            // Tested after the exit above, so a loop that everyone has left after exactly 4096
            // passes still counts as complete. Past the limit, the work-items still inside go on
            // behind the loop.
            if (nPass == g_MaxLoopPasses)
            {
                m_trace.bComplete = false;
                break;
            }
            RunBlock(statement.body, Active(inLoop));
            // Must come before the next look at the mask, or work-items that continued would miss
            // the next pass and the loop could end too early.
            Resume(Pending::Reason::Continue);
        }
        // Breaks are taken back only once the loop is over; done inside a pass, this would let
        // those work-items enter the loop again.
        Resume(Pending::Reason::Break);
        m_frames.pop_back();
    }

    const Program& m_program;
    std::uint32_t m_nItems;
    std::vector<Register> m_registers;
    std::vector<Pending> m_pending;
    // The open constructs from the outermost to the innermost; a Pending's depth is an index into
    // it.
    std::vector<FrameKind> m_frames;
    std::vector<WorkItemIds> m_ids;
    std::vector<std::uint32_t> m_localMemory;
    Trace m_trace;
};

} // namespace

// Every global and local size must be at least 1, since they are divisors. With global 4x2x1,
// local 2x1x1 and offset 10,0,0, item 6 has flat position 2,1,0: its global id is 12,1,0, its
// local id 0,0,0 and its group 1,1,0, which is flat group (0 * 2 + 1) * 2 + 1 = 3.
WorkItemIds IdsOfWorkItem(const Dispatch& dispatch, std::uint32_t nItem)
{
    WorkItemIds ids{};
    const std::uint32_t flat[3] = {nItem % dispatch.globalSize[0],
                                   (nItem / dispatch.globalSize[0]) % dispatch.globalSize[1],
                                   nItem / (dispatch.globalSize[0] * dispatch.globalSize[1])};
    std::uint32_t groupsX = dispatch.globalSize[0] / dispatch.localSize[0];
    std::uint32_t groupsY = dispatch.globalSize[1] / dispatch.localSize[1];
    for (int d = 0; d < 3; ++d)
    {
        ids.global[d] = flat[d] + dispatch.globalOffset[d];
        // Local and group ids come from the position without the offset, so an offset never moves
        // a work-item to another group.
        ids.local[d] = flat[d] % dispatch.localSize[d];
        ids.group[d] = flat[d] / dispatch.localSize[d];
    }
    ids.nGroupFlat = (ids.group[2] * groupsY + ids.group[1]) * groupsX + ids.group[0];
    return ids;
}

// Each call builds a fresh machine, so no temps or local memory carry over from one evaluation to
// the next.
Trace EvaluateReference(const Program& program, const std::vector<std::uint32_t>& initialOutput)
{
    return CReferenceMachine(program, initialOutput).Run();
}

} // namespace QuillonTest
