/*
 * Carries out loads, stores and 32-bit atomics for a whole work-group, one lane after another. A
 * handler builds an Addresses object from the instruction, asks it for a lane's host pointer and
 * skips the access when that pointer is null. Global, private and local memory share these
 * handlers, because the builder has already put the space into instr.b; opcodes 233 and 266, for
 * example, map to the same function. Loads and returning atomics collect their values in
 * exec.Result and finish with WriteResults. AddMemoryOps enters the handlers in the opcode table.
 */
#include "Machine/Exec.h"
#include "Machine/WordOps.h"

#include <cstring>

namespace StandIn::Machine
{
namespace
{
using U = std::uint32_t;
using U64 = std::uint64_t;
using S = std::int32_t;

// Where an instruction's addresses point; the builder chooses it from the opcode and the UAV id.
enum Space : U
{
    // Addresses casts instr.b straight to this enum, so the numbers must match what
    // Builder::Special stores there: 0 by default, 1 for a private UAV id, 2 for a local memory
    // opcode.
    Global = 0,  // device addresses of the launch's buffers
    Private = 1, // the work-item's own private UAV `a`, from address 0
    Local = 2    // the work-group's local memory, from address 0
};

// Resolves one lane's byte address in the instruction's memory space.
class Addresses
{
public:
    // Component x of the address source is the low word; y is the high word and is read only with
    // 64-bit addressing. Members are initialised in declaration order, so m_Space must stay
    // declared before m_Private, which tests it.
    Addresses(Exec& exec, const Instr& instr, U addressSource)
        : m_Exec(exec), m_Space(static_cast<Space>(instr.b)),
          m_Low(Read(exec, instr, addressSource, 0, ValueKind::Int)),
          m_High(instr.bAddress64 ? Read(exec, instr, addressSource, 1, ValueKind::Int) : nullptr),
          m_Private(m_Space == Private ? exec.memory.Private(instr.a) : nullptr)
    {
    }

    // High word 1 with low word 0x10 gives 0x100000010; without a high word the low one is
    // zero-extended. The cast must come before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    U64 Of(U lane) const
    {
        return (m_High != nullptr ? static_cast<U64>(m_High[lane]) << 32 : 0) | m_Low[lane];
    }

    // Gives the host pointer for n bytes at the address, or null when there is nothing to access.
    // Callers test for null before they copy.
    std::byte* At(U lane, U64 address, std::size_t n) const
    {
        switch (m_Space)
        {
        case Global:
            return m_Exec.memory.Global(address, n);
        case Private:
            // The lane is passed on because the same private address means different bytes in
            // different work-items.
            return m_Private != nullptr ? m_Exec.memory.PrivateAt(*m_Private, lane, address, n) : nullptr;
        case Local:
            return m_Exec.memory.LocalAt(address, n);
        }
        // Reached when instr.b holds none of the enum's values; the access is then treated like
        // one outside memory.
        return nullptr;
    }

private:
    Exec& m_Exec;
    Space m_Space;
    const U* m_Low;
    const U* m_High;
    LaunchMemory::PrivateUav* m_Private;
};

// Widens an element of 1, 2 or 4 bytes to a register word. The signed byte 0x80 is shifted left by
// 24 to 0x80000000 and arithmetically back to 0xFFFFFF80; unsigned it stays 0x80, because value
// starts at 0 and only its low bytes are copied over.
U ExtendElement(const std::byte* p, U size, bool bSigned)
{
    U value = 0;
    std::memcpy(&value, p, size);
    if (bSigned && size < 4)
    {
        const U shift = 32 - 8 * size;
        value = static_cast<U>(static_cast<std::int32_t>(value << shift) >> shift);
    }
    return value;
}

// Component k of the destination receives the element at address + k * size; outside memory gives 0.
template <U Size, bool Signed>
U Load(Exec& exec, const Instr& instr, U pc)
{
    const Addresses addresses(exec, instr, 0);
    for (U k = 0; k < 4; ++k)
    {
        if (!instr.dest.Writes(static_cast<int>(k)))
            continue;
        U* out = exec.Result(static_cast<int>(k));
        for (U l = 0; l < exec.lanes; ++l)
        {
            // Inactive lanes touch no memory and get 0. The offset is added in 64 bits, so
            // 0xFFFFFFFC plus 4 becomes 0x100000000 and does not wrap round to address 0.
            const std::byte* p = exec.active[l] != 0
                                     ? addresses.At(l, addresses.Of(l) + std::uint64_t{k} * Size, Size)
                                     : nullptr;
            out[l] = p != nullptr ? ExtendElement(p, Size, Signed) : 0u;
        }
    }
    WriteResults(exec, instr);
    return pc + 1;
}

// Component k of the value goes to address + k * size for each component the memory operand's mask
// writes; instructions without a memory operand (`c` set) store component x only. Outside memory the store
// is dropped.
template <U Size>
U Store(Exec& exec, const Instr& instr, U pc)
{
    // The value is the last source; the address is source 0.
    const U valueSource = instr.nSources - 1;
    const Addresses addresses(exec, instr, 0);
    for (U k = 0; k < 4; ++k)
    {
        // Without a memory operand, dest keeps its default mask, which writes all four components,
        // so `c` has to decide here.
        const bool bWrites = instr.c == 0 ? instr.dest.Writes(static_cast<int>(k)) : k == 0;
        if (!bWrites)
            continue;
        const U* values = Read(exec, instr, valueSource, static_cast<int>(k), ValueKind::Int);
        for (U l = 0; l < exec.lanes; ++l)
        {
            if (exec.active[l] == 0)
                continue;
            // Copies the low bytes of the word on a little-endian host: a two-byte store of
            // 0x12345678 writes 0x5678.
            if (std::byte* p = addresses.At(l, addresses.Of(l) + std::uint64_t{k} * Size, Size))
                std::memcpy(p, &values[l], Size);
        }
    }
    return pc + 1;
}

// Atomic read-modify-write of one 32-bit word per work-item, carried out in work-item order.
using Update = U (*)(U old, U value, U compare);
// Subtracts the old word from the value: old 3 and value 10 store 7.
U RSub(U o, U v, U)
{
    return v - o;
}
U Exchange(U, U v, U)
{
    return v;
}
U CompareExchange(U o, U v, U compare)
{
    return o == compare ? v : o;
}
// Counts up to v and wraps: with v = 3 the word goes 0, 1, 2, 3, 0. An old word above v also
// becomes 0.
U Increment(U o, U v, U)
{
    return o >= v ? 0u : o + 1u;
}
// Counts down and wraps to v: with v = 3 the word goes 3, 2, 1, 0, 3. An old word above v, such as
// 7, is reset to 3.
U Decrement(U o, U v, U)
{
    return o == 0 || o > v ? v : o - 1u;
}

// Sources: the address, then (for a compare) the compare value, then the value. A returning form writes
// the old word into every written component of its destination.
template <Update F, bool Returns, bool Compares>
U Atomic(Exec& exec, const Instr& instr, U pc)
{
    const Addresses addresses(exec, instr, 0);
    const U* compare = Compares ? Read(exec, instr, 1, 0, ValueKind::Int) : nullptr;
    const U* values = Read(exec, instr, Compares ? 2 : 1, 0, ValueKind::Int);
    U* old = exec.Result(0);
    // Lanes that share an address see each other's updates. If two lanes add 1 to a word holding
    // 5, the first returns 5, the second 6, and the word ends as 7.
    for (U l = 0; l < exec.lanes; ++l)
    {
        // Stays 0 for an inactive lane and for an address outside memory.
        old[l] = 0;
        if (exec.active[l] == 0)
            continue;
        if (std::byte* p = addresses.At(l, addresses.Of(l), 4))
        {
            U word = 0;
            std::memcpy(&word, p, 4);
            old[l] = word;
            word = F(word, values[l], compare != nullptr ? compare[l] : 0u);
            std::memcpy(p, &word, 4);
        }
    }
    if (Returns)
    {
        // Component 0 already holds the old words, so copying starts at 1.
        for (int c = 1; c < 4; ++c)
            if (instr.dest.Writes(c))
                std::memcpy(exec.Result(c), old, sizeof(U) * exec.lanes);
        WriteResults(exec, instr);
    }
    return pc + 1;
}

struct Row
{
    U opcode;
    Handler handler;
};

// Opcodes for local memory listed here must also lie in the ranges of the builder's
// IsLocalMemoryOp, which is what sets instr.b to the local space.
const Row g_Rows[] = {
    // Words
    {225, &Load<4, false>},
    {228, &Store<4>},
    {264, &Load<4, false>},
    {265, &Store<4>},
    // Bytes and shorts
    {402, &Load<1, true>},
    {404, &Load<1, false>},
    {403, &Load<2, true>},
    {405, &Load<2, false>},
    {406, &Store<1>},
    {407, &Store<2>},
    {396, &Load<1, true>},
    {398, &Load<1, false>},
    {397, &Load<2, true>},
    {399, &Load<2, false>},
    {400, &Store<1>},
    {401, &Store<2>},
    // Global atomics
    {233, &Atomic<Integer::Add<U>, false, false>},
    {234, &Atomic<Integer::Sub<U>, false, false>},
    {235, &Atomic<RSub, false, false>},
    {236, &Atomic<Integer::Min<S, U>, false, false>},
    {237, &Atomic<Integer::Max<S, U>, false, false>},
    {238, &Atomic<Integer::Min<U, U>, false, false>},
    {239, &Atomic<Integer::Max<U, U>, false, false>},
    {240, &Atomic<Integer::And<U>, false, false>},
    {241, &Atomic<Integer::Or<U>, false, false>},
    {242, &Atomic<Integer::Xor<U>, false, false>},
    {243, &Atomic<CompareExchange, false, true>},
    {390, &Atomic<Increment, false, false>},
    {391, &Atomic<Decrement, false, false>},
    {244, &Atomic<Integer::Add<U>, true, false>},
    {245, &Atomic<Integer::Sub<U>, true, false>},
    {246, &Atomic<RSub, true, false>},
    {247, &Atomic<Integer::Min<S, U>, true, false>},
    {248, &Atomic<Integer::Max<S, U>, true, false>},
    {249, &Atomic<Integer::Min<U, U>, true, false>},
    {250, &Atomic<Integer::Max<U, U>, true, false>},
    {251, &Atomic<Integer::And<U>, true, false>},
    {252, &Atomic<Integer::Or<U>, true, false>},
    {253, &Atomic<Integer::Xor<U>, true, false>},
    {254, &Atomic<Exchange, true, false>},
    {255, &Atomic<CompareExchange, true, true>},
    {394, &Atomic<Increment, true, false>},
    {395, &Atomic<Decrement, true, false>},
    // Local atomics
    {266, &Atomic<Integer::Add<U>, false, false>},
    {267, &Atomic<Integer::Sub<U>, false, false>},
    {268, &Atomic<RSub, false, false>},
    {269, &Atomic<Integer::Min<S, U>, false, false>},
    {270, &Atomic<Integer::Max<S, U>, false, false>},
    {271, &Atomic<Integer::Min<U, U>, false, false>},
    {272, &Atomic<Integer::Max<U, U>, false, false>},
    {273, &Atomic<Integer::And<U>, false, false>},
    {274, &Atomic<Integer::Or<U>, false, false>},
    {275, &Atomic<Integer::Xor<U>, false, false>},
    {276, &Atomic<CompareExchange, false, true>},
    {427, &Atomic<Increment, false, false>},
    {428, &Atomic<Decrement, false, false>},
    {277, &Atomic<Integer::Add<U>, true, false>},
    {278, &Atomic<Integer::Sub<U>, true, false>},
    {279, &Atomic<RSub, true, false>},
    {280, &Atomic<Integer::Min<S, U>, true, false>},
    {281, &Atomic<Integer::Max<S, U>, true, false>},
    {282, &Atomic<Integer::Min<U, U>, true, false>},
    {283, &Atomic<Integer::Max<U, U>, true, false>},
    {284, &Atomic<Integer::And<U>, true, false>},
    {285, &Atomic<Integer::Or<U>, true, false>},
    {286, &Atomic<Integer::Xor<U>, true, false>},
    {287, &Atomic<Exchange, true, false>},
    {288, &Atomic<CompareExchange, true, true>},
    {429, &Atomic<Increment, true, false>},
    {430, &Atomic<Decrement, true, false>},
};
} // namespace

void AddMemoryOps(OpTable& table)
{
    // ValueKind::Int makes source modifiers act on integers, and the false makes Builder::Dest
    // refuse a clamp. A repeated opcode would silently replace the earlier row.
    for (const Row& row : g_Rows)
        table[row.opcode] = {row.handler, ValueKind::Int, false};
}

} // namespace StandIn::Machine
