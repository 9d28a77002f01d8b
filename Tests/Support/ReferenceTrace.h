// The reference against which every debugger stop is checked: a lock-step evaluation of a program's tree
// over the whole dispatch. One mask runs through it; an if runs its then-part before its else-part, a switch
// its cases in order and then its default, a loop repeats until its last work-item has left, and every temp
// starts at 0. Before each statement that is not flow control it records the statement, the mask and every
// temp of every work-item: that is what a debugger must show when it stops in front of that statement.
#pragma once

#include "ProgramModel.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace QuillonTest
{

using Register = std::array<std::uint32_t, 4>;

struct TraceEvent
{
    std::uint32_t nStatement = 0;
    // Set where no work-item is active: a debugger may stop here with an empty mask or pass the statement.
    bool bOptional = false;
    std::vector<std::uint8_t> mask;  // one entry per work-item, in flat id order
    std::vector<Register> registers; // [work-item * nTemps + temp]

    const Register& At(std::uint32_t nItem, std::uint32_t nTemp, std::uint32_t nTemps) const
    {
        return registers[static_cast<std::size_t>(nItem) * nTemps + nTemp];
    }
};

// A flow-control statement reached in program order: it has no event of its own, but a debugger may stand
// before it, after the events before `nNextEvent`. A loop is reached at the top of every pass, also of the
// pass in which no work-item is left; a call when it has returned.
struct FlowControlReached
{
    std::uint32_t nStatement = 0;
    std::size_t nNextEvent = 0;
    bool bAnyActive = false;
};

struct Trace
{
    std::vector<TraceEvent> events;
    std::vector<FlowControlReached> flowControl; // in the order reached
    std::vector<std::uint32_t> output;           // the output buffer after the dispatch
    std::vector<Register> finalRegisters;        // [work-item * nTemps + temp] after the dispatch
    bool bComplete = false;                      // false when a loop ran past its bound (a generator fault)
};

// Evaluates `program` over its dispatch. `initialOutput` is the output buffer before the run (it must hold
// `program.nOutputWords` words); stores outside it are dropped, as on a device.
Trace EvaluateReference(const Program& program, const std::vector<std::uint32_t>& initialOutput);

// The work-item ids of flat id `nItem` (x fastest), the global offset included in the global id.
struct WorkItemIds
{
    std::uint32_t global[3];
    std::uint32_t local[3];
    std::uint32_t group[3];
    std::uint32_t nGroupFlat; // flat work-group id, x fastest
};
WorkItemIds IdsOfWorkItem(const Dispatch& dispatch, std::uint32_t nItem);

} // namespace QuillonTest
