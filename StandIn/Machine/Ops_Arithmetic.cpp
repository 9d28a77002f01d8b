/*
 * Carries out arithmetic, logic, compare and conversion instructions for all lanes of a work-group
 * at once. Small scalar functions on 32-bit or 64-bit words are plugged into handler templates,
 * which read the source rows, loop over the lanes, normally stage the output in result rows for
 * WriteResults, and return the next pc. g_Rows ties opcodes to handlers, and AddArithmeticOps
 * copies those rows into the table it is given. A new operation of a common shape needs only a
 * scalar function and a row.
 */
#include "Machine/Exec.h"
#include "Machine/WordOps.h"

#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

namespace StandIn::Machine
{
namespace
{
using U = std::uint32_t;
using S = std::int32_t;
using U64 = std::uint64_t;
using S64 = std::int64_t;

// All bits set: the "none" answer of the bit searches and the upper limit of the unsigned
// conversions.
constexpr U True = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------------------------------------
// Component-wise operations on 32-bit values: component c of the result from component c of each source.

template <U (*F)(U, U, U), int N, ValueKind K>
U ElementWise(Exec& exec, const Instr& instr, U pc)
{
    const U lanes = exec.lanes;
    // The direct path writes every lane of the destination row without a mask, so it is open only
    // when all lanes are active. Otherwise the results are staged and go through WriteResults.
    const bool bInPlace = instr.bWriteInPlace && exec.activeCount == lanes;
    for (int c = 0; c < 4; ++c)
    {
        if (!instr.dest.Writes(c))
            continue;
        const U* a = Read(exec, instr, 0, c, K);
        // Sources that the operation lacks alias the first one, so F always gets readable rows and
        // simply ignores the extra arguments.
        const U* b = N > 1 ? Read(exec, instr, 1, c, K) : a;
        const U* d = N > 2 ? Read(exec, instr, 2, c, K) : a;
        U* out = bInPlace ? exec.Row(instr.dest.firstRow + static_cast<U>(c)) : exec.Result(c);
        // The loop does not look at which lanes are active. F therefore sees the words of idle
        // lanes too and must not trap on any input.
        for (U l = 0; l < lanes; ++l)
            out[l] = F(a[l], b[l], d[l]);
    }
    // Staged results are stored only after the last component is computed. With r0.xy = r0.yx,
    // storing x at once would spoil the value that y still has to read.
    if (!bInPlace)
        WriteResults(exec, instr);
    return pc + 1;
}

// The same with four sources.
template <U (*F)(U, U, U, U), ValueKind K>
U ElementWise4(Exec& exec, const Instr& instr, U pc)
{
    for (int c = 0; c < 4; ++c)
    {
        if (!instr.dest.Writes(c))
            continue;
        const U* a = Read(exec, instr, 0, c, K);
        const U* b = Read(exec, instr, 1, c, K);
        const U* d = Read(exec, instr, 2, c, K);
        const U* e = Read(exec, instr, 3, c, K);
        // Four-source operations have no in-place path; they are staged every time.
        U* out = exec.Result(c);
        for (U l = 0; l < exec.lanes; ++l)
            out[l] = F(a[l], b[l], d[l], e[l]);
    }
    WriteResults(exec, instr);
    return pc + 1;
}

float F(U v)
{
    return AsFloat(v);
}
U B(float v)
{
    return Bits(v);
}
double D(U64 v)
{
    return std::bit_cast<double>(v);
}
U64 DB(double v)
{
    return std::bit_cast<U64>(v);
}

// ---------------------------------------------------------------------------------------------------------
// Floating-point operations that the device has for float and double alike: R is the real type, Word<R>
// the word that holds it.

namespace Real
{
// A 4-byte real lives in a 32-bit word and an 8-byte real in a 64-bit word, so one function body
// can serve both ElementWise and PairWise.
template <class R>
using Word = std::conditional_t<sizeof(R) == sizeof(U), U, U64>;
template <class R>
R Value(Word<R> w)
{
    return std::bit_cast<R>(w);
}
template <class R>
Word<R> Encode(R v)
{
    return std::bit_cast<Word<R>>(v);
}

// The unnamed parameters give each operation the three-word signature that the handler templates
// take, whatever number of sources it really has.
template <class R>
Word<R> Add(Word<R> a, Word<R> b, Word<R>)
{
    return Encode(Value<R>(a) + Value<R>(b));
}
template <class R>
Word<R> Sub(Word<R> a, Word<R> b, Word<R>)
{
    return Encode(Value<R>(a) - Value<R>(b));
}
template <class R>
Word<R> Mul(Word<R> a, Word<R> b, Word<R>)
{
    return Encode(Value<R>(a) * Value<R>(b));
}
// Follows IEEE division: 1 / 0 gives infinity and 0 / 0 gives NaN, so no check for a zero divisor
// is needed.
template <class R>
Word<R> Div(Word<R> a, Word<R> b, Word<R>)
{
    return Encode(Value<R>(a) / Value<R>(b));
}
// A multiply and an add, each rounded, unlike the fused form.
template <class R>
Word<R> Mad(Word<R> a, Word<R> b, Word<R> c)
{
    return Encode(Value<R>(a) * Value<R>(b) + Value<R>(c));
}
template <class R>
Word<R> Fma(Word<R> a, Word<R> b, Word<R> c)
{
    return Encode(std::fma(Value<R>(a), Value<R>(b), Value<R>(c)));
}
// fmin returns the other operand when one is NaN, so Min(NaN, 2) and Min(2, NaN) are both 2. A
// plain a < b ? a : b would depend on the operand order.
template <class R>
Word<R> Min(Word<R> a, Word<R> b, Word<R>)
{
    return Encode(std::fmin(Value<R>(a), Value<R>(b)));
}
template <class R>
Word<R> Max(Word<R> a, Word<R> b, Word<R>)
{
    return Encode(std::fmax(Value<R>(a), Value<R>(b)));
}
template <class R>
Word<R> Sqrt(Word<R> a, Word<R>, Word<R>)
{
    return Encode(std::sqrt(Value<R>(a)));
}
template <class R>
Word<R> Reciprocal(Word<R> a, Word<R>, Word<R>)
{
    return Encode(R(1) / Value<R>(a));
}
// Clears the sign bit without arithmetic, so -0 becomes +0 and a NaN keeps its payload. The shift
// is 31 for float and 63 for double.
template <class R>
Word<R> Abs(Word<R> a, Word<R>, Word<R>)
{
    return a & ~(Word<R>(1) << (8 * sizeof(R) - 1));
}
// floor goes toward minus infinity, so negative input gives a positive fraction: -0.25 - (-1) =
// 0.75.
template <class R>
Word<R> Fraction(Word<R> a, Word<R>, Word<R>)
{
    return Encode(Value<R>(a) - std::floor(Value<R>(a)));
}
// Compares numbers, not words: +0 equals -0 although their bits differ, and NaN equals nothing,
// itself included. For double the mask is a 64-bit word, which PairWise splits over both
// components of the pair.
template <class R>
Word<R> Equal(Word<R> a, Word<R> b, Word<R>)
{
    return Integer::Mask<Word<R>>(Value<R>(a) == Value<R>(b));
}
// Gives true when either side is NaN, the exact opposite of Equal.
template <class R>
Word<R> NotEqual(Word<R> a, Word<R> b, Word<R>)
{
    return Integer::Mask<Word<R>>(Value<R>(a) != Value<R>(b));
}
template <class R>
Word<R> Less(Word<R> a, Word<R> b, Word<R>)
{
    return Integer::Mask<Word<R>>(Value<R>(a) < Value<R>(b));
}
// Not the negation of Less: with a NaN operand both are false, so one cannot replace the other.
template <class R>
Word<R> GreaterEqual(Word<R> a, Word<R> b, Word<R>)
{
    return Integer::Mask<Word<R>>(Value<R>(a) >= Value<R>(b));
}
} // namespace Real

// ---------------------------------------------------------------------------------------------------------
// Operations of 32-bit words only.

// Integer
U IMulHigh(U a, U b, U)
{
    // Both factors are sign-extended before the multiply. For 0xFFFFFFFF and 2 the product is -2
    // and the high word 0xFFFFFFFF, while UMulHigh gives 1 for the same words.
    return static_cast<U>(static_cast<U64>(static_cast<S64>(static_cast<S>(a)) * static_cast<S>(b)) >> 32);
}
U UMulHigh(U a, U b, U)
{
    return static_cast<U>((static_cast<U64>(a) * b) >> 32);
}
// The low 32 bits of a product and sum are the same for signed and unsigned input, so opcodes 146
// and 161 share this function.
U IMad(U a, U b, U c)
{
    return a * b + c;
}
// Moves bit 23 into the sign place and shifts back arithmetically, which drops the top byte and
// extends the sign: 0x00FFFFFF becomes 0xFFFFFF00 and then -1.
S Low24Signed(U v)
{
    return static_cast<S>(v << 8) >> 8;
}
U IMul24(U a, U b, U)
{
    return static_cast<U>(static_cast<S64>(Low24Signed(a)) * Low24Signed(b));
}
U UMul24(U a, U b, U)
{
    return (a & 0xFFFFFFu) * (b & 0xFFFFFFu);
}
U IMad24(U a, U b, U c)
{
    return IMul24(a, b, 0) + c;
}
U UMad24(U a, U b, U c)
{
    return UMul24(a, b, 0) + c;
}
// Gives bits 32 to 63 of the sign-extended product, not its top 24 bits: 0x800000 squared is 2^46,
// so the result is 0x4000.
U IMul24High(U a, U b, U)
{
    return static_cast<U>(static_cast<U64>(static_cast<S64>(Low24Signed(a)) * Low24Signed(b)) >> 32);
}
U UMul24High(U a, U b, U)
{
    return static_cast<U>((static_cast<U64>(a & 0xFFFFFFu) * (b & 0xFFFFFFu)) >> 32);
}
U ICountBits(U a, U, U)
{
    return static_cast<U>(std::popcount(a));
}
U UBitReverse(U a, U, U)
{
    U r = 0;
    // Bit i moves to place 31 - i, so 1 becomes 0x80000000.
    for (int i = 0; i < 32; ++i)
        r |= ((a >> i) & 1u) << (31 - i);
    return r;
}
// First-bit searches give the bit's place, or all bits set when there is none: from the bottom, from the
// top, and from the top for the first bit that differs from the sign bit.
U FirstBitLow(U a, U, U)
{
    return a == 0 ? True : static_cast<U>(std::countr_zero(a));
}
// Places are counted from the top here: bit 31 gives 0 and bit 0 gives 31, whereas FirstBitLow
// gives 0 for bit 0.
U FirstBitHigh(U a, U, U)
{
    return a == 0 ? True : static_cast<U>(std::countl_zero(a));
}
U FirstBitSignedHigh(U a, U, U)
{
    // Inverting a negative value turns its leading sign bits into zeros: 0xFFFFFF00 becomes 0xFF
    // and gives 24. Neither 0 nor -1 has a differing bit, so both end as all bits set.
    return FirstBitHigh((a & 0x80000000u) != 0 ? ~a : a, 0, 0);
}
// The builder has checked that `a` holds one of the forms.
U FirstBit(Exec& exec, const Instr& instr, U pc)
{
    // One opcode covers all three searches. The form is chosen once per instruction, outside the
    // loop over the lanes.
    if (instr.a == g_FirstBitLow)
        return ElementWise<FirstBitLow, 1, ValueKind::Int>(exec, instr, pc);
    if (instr.a == g_FirstBitHigh)
        return ElementWise<FirstBitHigh, 1, ValueKind::Int>(exec, instr, pc);
    return ElementWise<FirstBitSignedHigh, 1, ValueKind::Int>(exec, instr, pc);
}
U ICarry(U a, U b, U)
{
    // An unsigned sum that wrapped is smaller than either operand: 0xFFFFFFFF + 1 is 0, which is
    // below a, so the carry is 1.
    return a + b < a ? 1u : 0u;
}
U IBorrow(U a, U b, U)
{
    return a < b ? 1u : 0u;
}
// Bit fields: width and offset come first, as in "ubit_extract dst, width, offset, value".
U UBitExtract(U width, U offset, U value)
{
    // Only the low five bits count, so a width of 32 acts as 0 and yields 0. The early return also
    // keeps 32 - w below 32, as a shift by the full word size is undefined.
    const U w = width & 31, o = offset & 31;
    if (w == 0)
        return 0;
    // Width 8 and offset 4 on 0xABC: the left shift by 20 drops what lies above the field, giving
    // 0xABC00000, and the right shift by 24 leaves 0xAB. A field that reaches bit 31 or beyond has
    // nothing above it to drop.
    return w + o < 32 ? (value << (32 - w - o)) >> (32 - w) : value >> o;
}
U IBitExtract(U width, U offset, U value)
{
    const U w = width & 31, o = offset & 31;
    if (w == 0)
        return 0;
    // The signed right shift copies the field's top bit downwards. Width 4 and offset 4 on 0xF0
    // give 0xF0000000 and then 0xFFFFFFFF, which is -1.
    return w + o < 32 ? static_cast<U>(static_cast<S>(value << (32 - w - o)) >> (32 - w))
                      : static_cast<U>(static_cast<S>(value) >> o);
}
U Bfm(U width, U offset, U)
{
    // Width 4 and offset 8 give 0xF << 8 = 0xF00. A width of 32 masks to 0 and gives an empty
    // mask, not a full one.
    return (((width & 31) == 0 ? 0u : (1u << (width & 31)) - 1u)) << (offset & 31);
}
U Bfi(U mask, U insert, U base)
{
    // Takes the insert bits where they stand, without shifting them to the mask's position, unlike
    // UBitInsert.
    return (insert & mask) | (base & ~mask);
}
U BitAlign(U a, U b, U c)
{
    // Joins a (high) and b (low) and takes 32 bits from bit c up. With a = 0x11223344, b =
    // 0xAABBCCDD and c = 8 the result is 0x44AABBCC. The 64-bit join makes c = 0 plain b, with no
    // special case.
    return static_cast<U>((static_cast<U64>(a) << 32 | b) >> (c & 31));
}
U ByteAlign(U a, U b, U c)
{
    return static_cast<U>((static_cast<U64>(a) << 32 | b) >> ((c & 3) * 8));
}
// "ubit_insert dst, width, offset, insert, base": the low `width` bits of insert placed at `offset` in base.
U UBitInsert(U width, U offset, U insert, U base)
{
    const U w = width & 31, o = offset & 31;
    // Width 8 and offset 4 give the mask 0xFF0; inserting 0xAB into 0xFFFFFFFF then gives
    // 0xFFFFFABF. With a masked width of 0 the mask is empty and base comes back unchanged.
    const U mask = (w == 0 ? 0u : (0xFFFFFFFFu >> (32 - w))) << o;
    return ((insert << o) & mask) | (base & ~mask);
}
U CMovLogical(U a, U b, U c)
{
    // Tests the raw word, so any set bit selects b, even in the float -0, whose word is
    // 0x80000000.
    return a != 0 ? b : c;
}

// Float
U FMin3(U a, U b, U c)
{
    return B(std::fmin(std::fmin(F(a), F(b)), F(c)));
}
U FMax3(U a, U b, U c)
{
    return B(std::fmax(std::fmax(F(a), F(b)), F(c)));
}
U FMed3(U a, U b, U c)
{
    // The larger of min(a, b) and min(max(a, b), c) is the middle value: for 5, 1, 3 these are 1
    // and 3, so the result is 3.
    return B(std::fmax(std::fmin(F(a), F(b)), std::fmin(std::fmax(F(a), F(b)), F(c))));
}
U FClamp(U a, U b, U c)
{
    return B(std::fmin(std::fmax(F(a), F(b)), F(c)));
}
U FFloor(U a, U, U)
{
    return B(std::floor(F(a)));
}
U FCeil(U a, U, U)
{
    return B(std::ceil(F(a)));
}
U FTrunc(U a, U, U)
{
    return B(std::trunc(F(a)));
}
U FRoundEven(U a, U, U)
{
    // nearbyint follows the current rounding mode, so ties go to even only in the default mode:
    // 2.5 gives 2 and 3.5 gives 4.
    return B(std::nearbyint(F(a)));
}
U FRsq(U a, U, U)
{
    return B(1.0f / std::sqrt(F(a)));
}
U FExp2(U a, U, U)
{
    return B(std::exp2(F(a)));
}
U FLog2(U a, U, U)
{
    return B(std::log2(F(a)));
}
U FSin(U a, U, U)
{
    return B(std::sin(F(a)));
}
U FCos(U a, U, U)
{
    return B(std::cos(F(a)));
}
U FPow(U a, U b, U)
{
    return B(std::pow(F(a), F(b)));
}
U FLdexp(U a, U b, U)
{
    // The second source is a signed integer in the raw word, not a float: 1.5 with the word 3
    // gives 12.
    return B(std::ldexp(F(a), static_cast<S>(b)));
}
// Conversions saturate, and NaN converts to 0, as the device's converters do.
U FToI(U a, U, U)
{
    const float v = std::trunc(F(a));
    if (std::isnan(v))
        return 0;
    // The limits must be handled before the cast, because C++ leaves an out-of-range
    // float-to-integer cast undefined. Both limits are powers of two that float holds exactly; the
    // largest float below the upper one is 2147483520.
    if (v <= -2147483648.0f)
        return 0x80000000u;
    if (v >= 2147483648.0f)
        return 0x7FFFFFFFu;
    return static_cast<U>(static_cast<S>(v));
}
U FToU(U a, U, U)
{
    const float v = std::trunc(F(a));
    // Negative input saturates to 0; after the truncation this includes values such as -0.5.
    if (std::isnan(v) || v <= 0.0f)
        return 0;
    if (v >= 4294967296.0f)
        return True;
    return static_cast<U>(v);
}
U FToIRoundUp(U a, U, U)
{
    // Rounds up first, so the truncation in FToI has nothing left to cut: 1.2 gives 2 and -1.2
    // gives -1. Saturation and the NaN rule come from FToI.
    return FToI(B(std::ceil(F(a))), 0, 0);
}
U FToIFloor(U a, U, U)
{
    return FToI(B(std::floor(F(a))), 0, 0);
}
U FSign(U a, U, U)
{
    const float v = F(a);
    // The product in the last case keeps what the comparisons cannot tell apart: -0 stays -0 and
    // NaN stays NaN.
    return B(v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f * v);
}
U IToF(U a, U, U)
{
    // Integers beyond 2^24 in size may not fit a float's 24-bit precision: 16777217 becomes
    // 16777216 in the default rounding mode.
    return B(static_cast<float>(static_cast<S>(a)));
}
U UToF(U a, U, U)
{
    return B(static_cast<float>(a));
}
U FToHalf(U a, U, U)
{
    return FloatBitsToHalf(a);
}
U HalfToF(U a, U, U)
{
    return HalfToFloatBits(a);
}

// ---------------------------------------------------------------------------------------------------------
// Dot products: the first N components of both sources, the sum in every written component.

template <int N>
U Dot(Exec& exec, const Instr& instr, U pc)
{
    // The sum builds up in a temporary row, since every written component needs the same finished
    // value. The start word 0 is also the float +0.
    U* sum = exec.Temporary(0);
    const U lanes = exec.lanes;
    for (U l = 0; l < lanes; ++l)
        sum[l] = 0;
    // N alone decides which source components are read; the destination mask plays no part until
    // the sum is copied out.
    for (int c = 0; c < N; ++c)
    {
        const U* a = Read(exec, instr, 0, c, ValueKind::Float);
        const U* b = Read(exec, instr, 1, c, ValueKind::Float);
        for (U l = 0; l < lanes; ++l)
            sum[l] = B(F(sum[l]) + F(a[l]) * F(b[l]));
    }
    for (int c = 0; c < 4; ++c)
        if (instr.dest.Writes(c))
            std::memcpy(exec.Result(c), sum, sizeof(U) * lanes);
    WriteResults(exec, instr);
    return pc + 1;
}

// ---------------------------------------------------------------------------------------------------------
// 64-bit values: pair 0 in components x (low) and y (high), pair 1 in z and w.

U64 Pair(const U* low, const U* high, U l)
{
    // The high word is widened before the shift. Low 0 with high 0x3FF00000 gives the bits of the
    // double 1.0.
    return static_cast<U64>(high[l]) << 32 | low[l];
}

template <U64 (*F)(U64, U64, U64), int N, ValueKind K>
U PairWise(Exec& exec, const Instr& instr, U pc)
{
    const U lanes = exec.lanes;
    for (int p = 0; p < 2; ++p)
    {
        const int lo = 2 * p, hi = 2 * p + 1;
        // One written half is enough to compute the whole pair, because either result word can
        // depend on both source words, as with a carry out of the low word in an addition.
        if (!instr.dest.Writes(lo) && !instr.dest.Writes(hi))
            continue;
        const U* a[2] = {Read(exec, instr, 0, lo, K), Read(exec, instr, 0, hi, K)};
        // As in ElementWise, sources that are absent alias the first pair.
        const U* b[2] = {N > 1 ? Read(exec, instr, 1, lo, K) : a[0],
                         N > 1 ? Read(exec, instr, 1, hi, K) : a[1]};
        const U* d[2] = {N > 2 ? Read(exec, instr, 2, lo, K) : a[0],
                         N > 2 ? Read(exec, instr, 2, hi, K) : a[1]};
        U* outLow = exec.Result(lo);
        U* outHigh = exec.Result(hi);
        for (U l = 0; l < lanes; ++l)
        {
            const U64 r = F(Pair(a[0], a[1], l), Pair(b[0], b[1], l), Pair(d[0], d[1], l));
            outLow[l] = static_cast<U>(r);
            outHigh[l] = static_cast<U>(r >> 32);
        }
    }
    WriteResults(exec, instr);
    return pc + 1;
}

// A pair converted to one 32-bit value: component p of the result from pair p.
template <U (*F)(U64)>
U Narrow(Exec& exec, const Instr& instr, U pc)
{
    for (int p = 0; p < 2; ++p)
    {
        // Result x comes from source components x and y, result y from z and w. The mask test
        // therefore uses p itself and not 2 * p, as Widen does.
        if (!instr.dest.Writes(p))
            continue;
        const U* low = Read(exec, instr, 0, 2 * p, ValueKind::Double);
        const U* high = Read(exec, instr, 0, 2 * p + 1, ValueKind::Double);
        U* out = exec.Result(p);
        for (U l = 0; l < exec.lanes; ++l)
            out[l] = F(Pair(low, high, l));
    }
    WriteResults(exec, instr);
    return pc + 1;
}

// A 32-bit value widened to a pair: pair p of the result from component p.
template <U64 (*F)(U), ValueKind K>
U Widen(Exec& exec, const Instr& instr, U pc)
{
    for (int p = 0; p < 2; ++p)
    {
        if (!instr.dest.Writes(2 * p) && !instr.dest.Writes(2 * p + 1))
            continue;
        // The source index is p, not 2 * p: component x fills the pair xy and component y the pair
        // zw.
        const U* in = Read(exec, instr, 0, p, K);
        U* outLow = exec.Result(2 * p);
        U* outHigh = exec.Result(2 * p + 1);
        for (U l = 0; l < exec.lanes; ++l)
        {
            const U64 r = F(in[l]);
            outLow[l] = static_cast<U>(r);
            outHigh[l] = static_cast<U>(r >> 32);
        }
    }
    WriteResults(exec, instr);
    return pc + 1;
}

U DToF(U64 a)
{
    return B(static_cast<float>(D(a)));
}
U DToI(U64 a)
{
    const double v = std::trunc(D(a));
    if (std::isnan(v))
        return 0;
    // Double holds 2147483647 exactly, so the largest integer itself can be the limit here,
    // whereas FToI has to compare with 2^31. The cast sees only values in range.
    return v <= -2147483648.0  ? 0x80000000u
           : v >= 2147483647.0 ? 0x7FFFFFFFu
                               : static_cast<U>(static_cast<S>(v));
}
U DToU(U64 a)
{
    const double v = std::trunc(D(a));
    if (std::isnan(v) || v <= 0.0)
        return 0;
    return v >= 4294967295.0 ? True : static_cast<U>(v);
}
U64 FToD(U a)
{
    return DB(static_cast<double>(F(a)));
}
U64 IToD(U a)
{
    // Exact for every input, since a double has 53 bits of precision; the same holds for UToD.
    return DB(static_cast<double>(static_cast<S>(a)));
}
U64 UToD(U a)
{
    return DB(static_cast<double>(a));
}

// One line of the operation table. `kind` should match the kind that the handler passes to Read,
// which is why the helpers below fill in both from one place. `bClamp` is handed on to the table
// and stays false unless a row sets it.
struct Row
{
    U opcode;
    Handler handler;
    ValueKind kind;
    bool bClamp = false;
};

template <U (*Fn)(U, U, U), int N>
constexpr Row IntOp(U opcode)
{
    return {opcode, &ElementWise<Fn, N, ValueKind::Int>, ValueKind::Int};
}
// Sets bClamp, unlike the other three helpers. The flag belongs to the row as a whole, so
// conversions to integers registered this way carry it too.
template <U (*Fn)(U, U, U), int N>
constexpr Row FloatOp(U opcode)
{
    return {opcode, &ElementWise<Fn, N, ValueKind::Float>, ValueKind::Float, true};
}
template <U64 (*Fn)(U64, U64, U64), int N>
constexpr Row DoubleOp(U opcode)
{
    return {opcode, &PairWise<Fn, N, ValueKind::Double>, ValueKind::Double};
}
template <U64 (*Fn)(U64, U64, U64), int N>
constexpr Row Int64Op(U opcode)
{
    return {opcode, &PairWise<Fn, N, ValueKind::Int64>, ValueKind::Int64};
}

// Opcodes may share a function where the result is the same, as 149 and 166 do for the low word of
// a product. Rows in braces are those that no helper fits: another handler shape, or a different
// clamp flag. Row order does not matter as long as each opcode appears once.
const Row g_Rows[] = {
    IntOp<Integer::Add<U>, 2>(145),
    IntOp<Integer::Sub<U>, 2>(552),
    IntOp<Integer::Mul<U>, 2>(149),
    IntOp<IMulHigh, 2>(150),
    IntOp<Integer::Mul<U>, 2>(166),
    IntOp<UMulHigh, 2>(167),
    IntOp<IMad, 3>(146),
    IntOp<IMad, 3>(161),
    IntOp<IMul24, 2>(393),
    IntOp<UMul24, 2>(388),
    IntOp<IMad24, 3>(392),
    IntOp<UMad24, 3>(387),
    IntOp<IMul24High, 2>(425),
    IntOp<UMul24High, 2>(426),
    IntOp<Integer::Divide<S, U>, 2>(672),
    IntOp<Integer::Remainder<S, U>, 2>(674),
    IntOp<Integer::Divide<U, U>, 2>(159),
    IntOp<Integer::Remainder<U, U>, 2>(160),
    IntOp<Integer::Negate<U>, 1>(154),
    IntOp<Integer::Not<U>, 1>(142),
    IntOp<Integer::And<U>, 2>(172),
    IntOp<Integer::Or<U>, 2>(143),
    IntOp<Integer::Xor<U>, 2>(144),
    IntOp<Integer::ShiftLeft<U>, 2>(156),
    IntOp<Integer::ShiftRight<S, U>, 2>(157),
    IntOp<Integer::ShiftRight<U, U>, 2>(158),
    IntOp<Integer::Min<S, U>, 2>(148),
    IntOp<Integer::Max<S, U>, 2>(147),
    IntOp<Integer::Min<U, U>, 2>(163),
    IntOp<Integer::Max<U, U>, 2>(162),
    IntOp<Integer::Min3<S, U>, 3>(452),
    IntOp<Integer::Med3<S, U>, 3>(453),
    IntOp<Integer::Max3<S, U>, 3>(454),
    IntOp<Integer::Min3<U, U>, 3>(455),
    IntOp<Integer::Med3<U, U>, 3>(456),
    IntOp<Integer::Max3<U, U>, 3>(457),
    IntOp<Integer::Equal<U>, 2>(151),
    IntOp<Integer::NotEqual<U>, 2>(155),
    IntOp<Integer::Less<S, U>, 2>(153),
    IntOp<Integer::GreaterEqual<S, U>, 2>(152),
    IntOp<Integer::Less<U, U>, 2>(164),
    IntOp<Integer::GreaterEqual<U, U>, 2>(165),
    IntOp<ICountBits, 1>(295),
    IntOp<UBitReverse, 1>(301),
    {296, &FirstBit, ValueKind::Int},
    IntOp<ICarry, 2>(297),
    IntOp<IBorrow, 2>(298),
    IntOp<UBitExtract, 3>(300),
    IntOp<IBitExtract, 3>(299),
    IntOp<Bfm, 2>(485),
    IntOp<Bfi, 3>(484),
    IntOp<BitAlign, 3>(330),
    IntOp<ByteAlign, 3>(331),
    {173, &ElementWise<CMovLogical, 3, ValueKind::Float>, ValueKind::Float},
    {317, &ElementWise4<UBitInsert, ValueKind::Int>, ValueKind::Int},
    FloatOp<FToIRoundUp, 1>(447),
    FloatOp<FToIFloor, 1>(448),
    FloatOp<FSign, 1>(87),
    {71, &ElementWise<Integer::Copy<U>, 1, ValueKind::Float>, ValueKind::Float, true},
    FloatOp<Real::Add<float>, 2>(3),
    FloatOp<Real::Sub<float>, 2>(91),
    FloatOp<Real::Mul<float>, 2>(73),
    FloatOp<Real::Div<float>, 2>(32),
    FloatOp<Real::Div<float>, 2>(551),
    FloatOp<Real::Mad<float>, 3>(64),
    FloatOp<Real::Fma<float>, 3>(389),
    FloatOp<Real::Min<float>, 2>(68),
    FloatOp<Real::Max<float>, 2>(65),
    FloatOp<FMin3, 3>(449),
    FloatOp<FMed3, 3>(450),
    FloatOp<FMax3, 3>(451),
    FloatOp<FClamp, 3>(10),
    FloatOp<Real::Fraction<float>, 1>(49),
    FloatOp<FFloor, 1>(48),
    FloatOp<FFloor, 1>(181),
    FloatOp<FCeil, 1>(182),
    FloatOp<FTrunc, 1>(183),
    FloatOp<FTrunc, 1>(99),
    FloatOp<FRoundEven, 1>(180),
    FloatOp<Real::Sqrt<float>, 1>(90),
    FloatOp<Real::Sqrt<float>, 1>(187),
    FloatOp<FRsq, 1>(85),
    FloatOp<FRsq, 1>(184),
    FloatOp<Real::Reciprocal<float>, 1>(81),
    FloatOp<Real::Reciprocal<float>, 1>(350),
    FloatOp<FExp2, 1>(175),
    FloatOp<FLog2, 1>(177),
    FloatOp<FSin, 1>(185),
    FloatOp<FCos, 1>(186),
    FloatOp<FPow, 2>(78),
    FloatOp<Real::Abs<float>, 1>(1),
    FloatOp<FLdexp, 2>(438),
    FloatOp<Real::Equal<float>, 2>(174),
    FloatOp<Real::NotEqual<float>, 2>(179),
    FloatOp<Real::Less<float>, 2>(178),
    FloatOp<Real::GreaterEqual<float>, 2>(176),
    FloatOp<FToI, 1>(168),
    FloatOp<FToU, 1>(169),
    FloatOp<IToF, 1>(170),
    FloatOp<UToF, 1>(171),
    FloatOp<FToHalf, 1>(324),
    FloatOp<HalfToF, 1>(325),
    {188, &Dot<2>, ValueKind::Float, true},
    {34, &Dot<3>, ValueKind::Float, true},
    {35, &Dot<4>, ValueKind::Float, true},
    DoubleOp<Real::Add<double>, 2>(192),
    DoubleOp<Real::Sub<double>, 2>(553),
    DoubleOp<Real::Mul<double>, 2>(193),
    DoubleOp<Real::Div<double>, 2>(208),
    DoubleOp<Real::Mad<double>, 3>(198),
    DoubleOp<Real::Fma<double>, 3>(652),
    DoubleOp<Real::Min<double>, 2>(323),
    DoubleOp<Real::Max<double>, 2>(322),
    DoubleOp<Real::Sqrt<double>, 1>(342),
    DoubleOp<Real::Reciprocal<double>, 1>(343),
    DoubleOp<Real::Abs<double>, 1>(550),
    DoubleOp<Real::Fraction<double>, 1>(197),
    DoubleOp<Real::Equal<double>, 2>(204),
    DoubleOp<Real::NotEqual<double>, 2>(203),
    DoubleOp<Real::Less<double>, 2>(206),
    DoubleOp<Real::GreaterEqual<double>, 2>(205),
    DoubleOp<Integer::Copy<U64>, 1>(340),
    {194, &Narrow<DToF>, ValueKind::Double},
    {443, &Narrow<DToI>, ValueKind::Double},
    {444, &Narrow<DToU>, ValueKind::Double},
    {195, &Widen<FToD, ValueKind::Float>, ValueKind::Float},
    {445, &Widen<IToD, ValueKind::Int>, ValueKind::Int},
    {446, &Widen<UToD, ValueKind::Int>, ValueKind::Int},
    Int64Op<Integer::Add<U64>, 2>(408),
    Int64Op<Integer::Sub<U64>, 2>(463),
    Int64Op<Integer::Mul<U64>, 2>(436),
    Int64Op<Integer::Mul<U64>, 2>(437),
    Int64Op<Integer::Negate<U64>, 1>(415),
    Int64Op<Integer::ShiftLeft<U64>, 2>(416),
    Int64Op<Integer::ShiftRight<S64, U64>, 2>(417),
    Int64Op<Integer::ShiftRight<U64, U64>, 2>(422),
    Int64Op<Integer::Equal<U64>, 2>(409),
    Int64Op<Integer::NotEqual<U64>, 2>(414),
    Int64Op<Integer::Less<S64, U64>, 2>(411),
    Int64Op<Integer::GreaterEqual<S64, U64>, 2>(410),
    Int64Op<Integer::Less<U64, U64>, 2>(419),
    Int64Op<Integer::GreaterEqual<U64, U64>, 2>(418),
    Int64Op<Integer::Min<S64, U64>, 2>(413),
    Int64Op<Integer::Max<S64, U64>, 2>(412),
    Int64Op<Integer::Min<U64, U64>, 2>(421),
    Int64Op<Integer::Max<U64, U64>, 2>(420),
    Int64Op<Integer::Divide<S64, U64>, 2>(464),
    Int64Op<Integer::Divide<U64, U64>, 2>(465),
    Int64Op<Integer::Remainder<S64, U64>, 2>(466),
    Int64Op<Integer::Remainder<U64, U64>, 2>(467),
};
} // namespace

std::uint32_t FloatBitsToHalf(std::uint32_t bits)
{
    const U sign = (bits >> 16) & 0x8000u;
    // Changes the exponent bias from 127 to 15. For 1.0 the field 127 becomes 15, and 15 << 10
    // gives the half 0x3C00.
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
    U mantissa = bits & 0x7FFFFFu;
    // Infinity keeps a zero mantissa. Any NaN gets the bit 0x200, because shifting its mantissa
    // could leave zero and turn it into an infinity.
    if (((bits >> 23) & 0xFF) == 0xFF)
        return sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u);
    if (exponent >= 31)
        return sign | 0x7C00u;
    if (exponent <= 0)
    {
        // Below 2^-25 even rounding cannot reach the smallest half, 2^-24, so only the sign is
        // left. Float subnormals and zeros end here as well.
        if (exponent < -10)
            return sign;
        // Half subnormals have no implied leading one, so it is made explicit and shifted into
        // place: for 2^-15 the exponent is 0, the shift 14 and the result 0x200.
        mantissa |= 0x800000u;
        const int shift = 14 - exponent;
        U half = mantissa >> shift;
        const U rest = mantissa & ((1u << shift) - 1);
        const U halfway = 1u << (shift - 1);
        // Rounds to nearest, ties to even. 2^-25 lies exactly halfway with half = 0, which is
        // even, so it becomes 0; the next larger float becomes 1.
        if (rest > halfway || (rest == halfway && (half & 1u) != 0))
            ++half;
        return sign | half;
    }
    U half = sign | static_cast<U>(exponent) << 10 | mantissa >> 13;
    const U rest = mantissa & 0x1FFFu;
    // 65520 shows the carry: its half is 0x7BFF with rest 0x1000, a tie on an odd value, so it
    // becomes 0x7C00, infinity.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u) != 0))
        ++half; // a carry into the exponent is the correct rounding
    return half;
}

std::uint32_t HalfToFloatBits(std::uint32_t half)
{
    const U sign = (half & 0x8000u) << 16;
    const U exponent = (half >> 10) & 0x1Fu;
    U mantissa = half & 0x3FFu;
    if (exponent == 0x1F)
        return sign | 0x7F800000u | mantissa << 13;
    // 112 is the difference of the biases, 127 - 15. Every half fits a float exactly, so this
    // direction never rounds.
    if (exponent != 0)
        return sign | (exponent + 112) << 23 | mantissa << 13;
    if (mantissa == 0)
        return sign;
    // Normalizes a subnormal by moving its top bit to the place of the implied one. The half
    // 0x0001 takes ten shifts, so e falls from 113 to 103, which stands for 2^-24. The zero test
    // above keeps the loop from running forever.
    int e = 113;
    while ((mantissa & 0x400u) == 0)
    {
        mantissa <<= 1;
        --e;
    }
    return sign | static_cast<U>(e) << 23 | (mantissa & 0x3FFu) << 13;
}

void AddArithmeticOps(OpTable& table)
{
    // Assigns by opcode and replaces an entry already there, so the table must accept indices up
    // to 674, the highest opcode in the rows.
    for (const Row& row : g_Rows)
        table[row.opcode] = {row.handler, row.kind, row.bClamp};
}

} // namespace StandIn::Machine
