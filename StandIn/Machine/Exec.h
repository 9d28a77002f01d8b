#pragma once

// The state of one launch while a work-group runs: the register file with one lane per work-item, the
// active mask and the stack of open flow-control frames, the memory the launch gives access to, and the
// helpers through which every handler reads sources and writes destinations.

#include "Machine/Memory.h"
#include "Machine/Program.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace StandIn::Machine
{

inline constexpr std::uint32_t g_Active = 0xFFFFFFFFu;
inline constexpr std::uint32_t g_OneFloat = 0x3F800000u;
inline constexpr std::uint32_t g_MaxCallDepth = 64;

// The device's half-precision conversions, of bits both ways: to the nearest even half (a float too large
// becomes an infinity), and back exactly. A NaN stays a quiet NaN of its sign.
std::uint32_t FloatBitsToHalf(std::uint32_t bits);
std::uint32_t HalfToFloatBits(std::uint32_t half);

// An open flow-control block of the running group. A work-item that is not active is parked in exactly one
// frame's mask (or has finished), so merging a frame's masks back never revives a work-item twice.
struct Frame
{
    Construct::Kind kind = Construct::Kind::If;
    std::uint32_t construct = 0;
    std::uint32_t returnPc = 0; // calls and macros: where to go on
    std::uint32_t nextCase = 0; // switches: the case label after the one last passed
    std::uint32_t callPc = 0;   // macros: the macro call, whose destination receives the outputs
    bool bInElse = false;       // ifs
};

struct Exec
{
    Exec(const Program& program, LaunchMemory& memory, std::uint32_t lanes);

    const Program& program;
    LaunchMemory& memory;
    std::uint32_t lanes;
    std::vector<std::uint32_t> regs;
    std::vector<std::uint32_t> active;
    std::uint32_t activeCount = 0;
    std::vector<Frame> frames;
    std::vector<std::uint32_t> frameMasks; // g_FrameMasks rows per frame
    std::vector<std::uint32_t> scratch;
    std::uint32_t groupFlatId = 0;
    LaunchStatus status = LaunchStatus::Ok;
    std::string message;

    static constexpr std::uint32_t g_FrameMasks = 3;
    static constexpr std::uint32_t g_ScratchRows = 28;

    std::uint32_t* Row(std::uint32_t row) { return regs.data() + static_cast<std::size_t>(row) * lanes; }
    std::uint32_t* Scratch(std::uint32_t i) { return scratch.data() + static_cast<std::size_t>(i) * lanes; }
    // Rows 0 to 15 of the scratch area hold modified sources, 16 to 19 results, the rest is free.
    std::uint32_t* SourceScratch(std::uint32_t source, int c) { return Scratch(source * 4 + c); }
    std::uint32_t* Result(int c) { return Scratch(16 + c); }
    std::uint32_t* Temporary(std::uint32_t i) { return Scratch(20 + i); }

    std::uint32_t* FrameMask(std::size_t frame, std::uint32_t k)
    {
        return frameMasks.data() + (frame * g_FrameMasks + k) * lanes;
    }
    Frame& PushFrame(Construct::Kind kind, std::uint32_t construct);
    void PopFrame() { frames.pop_back(); }

    void CountActive()
    {
        std::uint32_t n = 0;
        for (std::uint32_t l = 0; l < lanes; ++l)
            n += active[l] & 1u;
        activeCount = n;
    }

    std::uint32_t Fault(std::string text)
    {
        status = LaunchStatus::Fault;
        message = std::move(text);
        return g_Stop;
    }
};

// The values of one component of a source, with its modifiers applied, for every lane.
const std::uint32_t* ReadModified(Exec& exec, const SourceRef& source, std::uint32_t index, int c,
                                  ValueKind kind);

inline const std::uint32_t* Read(Exec& exec, const Instr& instr, std::uint32_t index, int c, ValueKind kind)
{
    const SourceRef& source = instr.sources[index];
    if (source.bPlain)
        return exec.Row(source.rows[c]);
    return ReadModified(exec, source, index, c, kind);
}

// Writes the result rows of every written component into the destination, for the active lanes only,
// then the constant components.
void WriteResults(Exec& exec, const Instr& instr);

// The value of an index register in one lane, as a signed element index.
inline std::int64_t IndexOf(Exec& exec, const IndexRef& index, std::uint32_t immediate, std::uint32_t lane)
{
    const std::int64_t base = immediate;
    if (!index.bPresent)
        return base;
    return base + static_cast<std::int32_t>(exec.Row(index.row)[lane]);
}

inline float AsFloat(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}
inline std::uint32_t Bits(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}
inline double AsDouble(std::uint32_t low, std::uint32_t high)
{
    return std::bit_cast<double>(static_cast<std::uint64_t>(high) << 32 | low);
}

// After flow control has taken work-items away: where the group goes when none is left.
std::uint32_t ContinueOrUnwind(Exec& exec, std::uint32_t next);
std::uint32_t Unwind(Exec& exec);

} // namespace StandIn::Machine
