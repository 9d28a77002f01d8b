#pragma once

// The executable form of a program, made once by the builder and only read by launches: a flat array of
// instructions, each with the function that carries it out for a whole work-group, its operands resolved
// to rows of the group's register file, and the jump targets of structured flow control.

#include "Machine/Machine.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace StandIn::Machine
{

struct Exec;
struct Instr;

// Carries out one instruction for the active work-items of a group and gives the next program counter
// (g_Done when the group has finished, g_Stop when the launch must end with the status set in `Exec`).
using Handler = std::uint32_t (*)(Exec& exec, const Instr& instr, std::uint32_t pc);
inline constexpr std::uint32_t g_Done = 0xFFFFFFFFu;
inline constexpr std::uint32_t g_Stop = 0xFFFFFFFEu;

// How a source modifier acts: on the float sign bit, as an integer, or on the high words of doubles.
enum class ValueKind : std::uint8_t
{
    Raw, // no source modifiers allowed
    Float,
    Int,
    Double, // negate and abs act on components y and w
    Int64
};

// Register file rows: each row holds one component of one register for every work-item of the group.
// Rows 0 to 3 are all zeros and rows 4 to 7 all 1.0f; they serve the swizzle constants.
inline constexpr std::uint32_t g_ZeroRow = 0;
inline constexpr std::uint32_t g_OneRow = 4;
inline constexpr std::uint32_t g_FirstFreeSlot = 2;

// An index register: the row of the component whose value is added to the immediate index.
struct IndexRef
{
    bool bPresent = false;
    std::uint32_t row = 0;
};

struct SourceRef
{
    enum class Kind : std::uint8_t
    {
        Rows,          // `rows[c]` is the row of component c
        IndexedTemp,   // element `immediate` (+ index) of the array whose element 0 is slot `slot`
        ConstantBuffer // entry `immediate` (+ index) of constant buffer `number`, with an index register
    };
    Kind kind = Kind::Rows;
    std::array<std::uint32_t, 4> rows{};     // Rows
    std::array<std::uint8_t, 4> selectors{}; // IndexedTemp, ConstantBuffer: 0-3 components, 4 zero, 5 one
    std::uint32_t slot = 0;
    std::uint32_t arraySize = 0;
    std::uint32_t number = 0;
    std::uint32_t immediate = 0;
    IndexRef index;
    std::uint8_t negate = 0; // bit c: negate component c
    bool bAbs = false;
    bool bPlain = true; // a Rows source without modifiers
};

struct DestRef
{
    enum class Kind : std::uint8_t
    {
        None,       // a memory destination: only its write mask counts
        Rows,       // component c goes to row `firstRow + c`
        IndexedTemp // element `immediate` (+ index) of the array at slot `slot`
    };
    Kind kind = Kind::None;
    std::uint32_t firstRow = 0;
    std::uint32_t slot = 0;
    std::uint32_t arraySize = 0;
    std::uint32_t immediate = 0;
    IndexRef index;
    // Per component: 0 not written, 1 written, 2 the constant 0, 3 the constant 1.0f.
    std::array<std::uint8_t, 4> write{1, 1, 1, 1};
    bool bClamp = false;
    bool Writes(int c) const { return write[c] == 1; }
};

struct Instr
{
    Handler handler = nullptr;
    std::uint32_t opcode = 0;
    std::uint32_t item = 0; // the item it came from (its line in the disassembly)
    DestRef dest;
    std::array<SourceRef, 4> sources{};
    std::uint32_t nSources = 0;
    // Opcode-specific: a construct or function, a UAV, resource or sampler id, a value.
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;
    bool bAddress64 = false;
    // Component-wise results may go straight into the destination rows: no source component read after a
    // component is written is that component's row, and nothing is clamped or constant.
    bool bWriteInPlace = false;
};

// A structured block, with the program counters that its flow control jumps to.
struct Construct
{
    enum class Kind : std::uint8_t
    {
        If,
        Loop,
        Switch,
        Function,
        Macro
    };
    Kind kind = Kind::If;
    std::uint32_t start = 0;               // the opening instruction
    std::uint32_t middle = 0;              // if: its else (0 when none)
    std::uint32_t end = 0;                 // endif, endloop, endswitch, endfunc, mend
    std::vector<std::uint32_t> cases;      // switch: the case and default labels in order
    std::vector<std::uint32_t> caseValues; // switch: the values of the case labels (not default)
};

// A row range of the register file that the launch fills before each group.
struct SlotFill
{
    enum class Kind : std::uint8_t
    {
        Literal,       // `values`
        ConstantEntry, // entry `index` of constant buffer `number`
        ThreadId       // the thread-id register of type `number`
    };
    Kind kind = Kind::Literal;
    std::uint32_t slot = 0;
    std::uint32_t number = 0;
    std::uint32_t index = 0;
    std::array<std::uint32_t, 4> values{};
};

} // namespace StandIn::Machine

namespace StandIn::Machine
{
class Program
{
public:
    ProgramInfo info;
    std::vector<Instr> code;
    std::uint32_t entry = 0; // the first instruction of the main program
    std::vector<Construct> constructs;
    std::uint32_t slotCount = g_FirstFreeSlot;
    std::vector<SlotFill> uniformSlots;       // filled once per launch
    std::vector<SlotFill> threadIdSlots;      // filled per group
    std::vector<std::uint32_t> workItemSlots; // start at 0 in each group: temporaries and arguments
    std::vector<std::pair<std::uint32_t, std::uint32_t>> privateUavs; // id, bytes per work-item
};

// The forms of the first-bit search, as its control bits and its instruction's `a` hold them.
inline constexpr std::uint32_t g_FirstBitLow = 1, g_FirstBitHigh = 2, g_FirstBitSignedHigh = 3;

// Opcodes the executor carries out, with the kind of value their sources hold.
struct OpInfo
{
    Handler handler = nullptr;
    ValueKind kind = ValueKind::Raw;
    bool bClampAllowed = false; // a destination _clamp saturates the float result
};
using OpTable = std::array<OpInfo, 737>;
const OpTable& Ops();
void AddArithmeticOps(OpTable& table);
void AddFlowOps(OpTable& table);
void AddMemoryOps(OpTable& table);
void AddImageOps(OpTable& table);

} // namespace StandIn::Machine
