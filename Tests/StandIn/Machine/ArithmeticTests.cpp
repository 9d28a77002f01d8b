/*
 * Runs small IL kernels on the machine and compares what they store with results computed on the
 * host. For the operations, a table pairs each mnemonic with a C++ reference, a generator wraps
 * the mnemonic in a kernel that loads four words and stores one per work item, and the test feeds
 * it pairs of edge values. The half conversions use one kernel of their own and a table of
 * expected bit patterns. Values travel as raw 32-bit words throughout, so integer and float
 * operations share the same buffers and reference signature.
 */
#include "KernelRun.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

using namespace StandIn::Machine;
using namespace StandInTest;

namespace
{
using U = std::uint32_t;
using S = std::int32_t;

// Reinterprets the bits and converts nothing: F(1.0f) is 0x3F800000, not 1.
U F(float f)
{
    return std::bit_cast<U>(f);
}
float AsF(U u)
{
    return std::bit_cast<float>(u);
}
// Comparisons in IL yield all bits set for true and zero for false.
U Mask(bool b)
{
    return b ? 0xFFFFFFFFu : 0u;
}

U FloatToIntSaturated(float f)
{
    // NaN must go first: it fails both range comparisons and would reach the cast, which is
    // undefined for it.
    if (std::isnan(f))
        return 0u;
    // As a float the constant rounds up to 2147483648, the first value that no longer fits; the
    // next float below, 2147483520, still takes the cast.
    if (f >= 2147483647.0f)
        return 0x7FFFFFFFu;
    if (f <= -2147483648.0f)
        return 0x80000000u;
    // The cast drops the fraction towards zero, so -7.75 gives -7; ftoi_rpi and ftoi_flr round
    // before they call this.
    return static_cast<U>(static_cast<S>(f));
}

// The place of the first set bit, or all bits set when none is.
U FirstSetBitFromBottom(U a)
{
    for (U i = 0; i < 32; ++i)
        if (a & (1u << i))
            return i;
    return 0xFFFFFFFFu;
}
// Counts from the top: 0x80000000 gives 0 and 1 gives 31. The ffb_shi row passes the complement of
// a negative value, which finds the first bit that differs from the sign; 0xFFFFFFFF becomes 0
// there and so gives all bits set.
U FirstSetBitFromTop(U a)
{
    for (U i = 0; i < 32; ++i)
        if (a & (0x80000000u >> i))
            return i;
    return 0xFFFFFFFFu;
}

// Every row runs "<mnemonic> r9.x, r1.x, r1.y, r1.z" (as many sources as it takes) on each triple of values.
struct OpCase
{
    const char* mnemonic;
    // From 1 to 4. The reference receives four words regardless and ignores those beyond the
    // arity.
    int arity;
    std::function<U(U, U, U, U)> reference;
    // Selects the value list and lets one NaN match another. It describes the inputs only: itof
    // and utof produce floats but have it false.
    bool bFloatInputs;
};

// Includes zero as divisor, 31 to 33 around the shift width, the signed limits, and values around
// bit 23 and bit 24 for the 24-bit multiplications.
const std::vector<U> g_Integers = {0,          1,          2,           3,          31,      32,
                                   33,         0xFFFFFFFF, 0x80000000u, 0x7FFFFFFF, 12345,   0xDEADBEEF,
                                   0x00FFFFFF, 0xFF800001, 65536,       0x55555555, 1u << 24};
// 3.0e9f fits an unsigned but not a signed integer, and 1e-40f is subnormal. 0.49999997f is the
// largest float below one half; rounding it by adding 0.5 and taking the floor would wrongly give
// 1.
const std::vector<U> g_Floats = {F(0.0f),   F(-0.0f),   F(1.0f),        F(-1.5f),    F(2.5f),
                                 F(0.1f),   F(1e30f),   F(-7.75f),      F(INFINITY), F(NAN),
                                 F(3.0e9f), F(-3.0e9f), F(0.49999997f), F(1e-40f)};

std::vector<OpCase> Cases()
{
    const auto bits = [](U v) { return static_cast<S>(v); };
    // Sums and products are computed unsigned because signed overflow is undefined in C++, while
    // the low 32 bits are the same. Shift counts wrap at 32, so a shift by 33 equals a shift by 1,
    // and a zero divisor gives all bits set for both udiv and umod.
    return {
        {"iadd", 2, [](U a, U b, U, U) { return a + b; }, false},
        {"isub", 2, [](U a, U b, U, U) { return a - b; }, false},
        {"imul", 2, [](U a, U b, U, U) { return a * b; }, false},
        {"imul_high", 2,
         [=](U a, U b, U, U) { return static_cast<U>((static_cast<std::int64_t>(bits(a)) * bits(b)) >> 32); },
         false},
        {"umul_high", 2,
         [](U a, U b, U, U) { return static_cast<U>((static_cast<std::uint64_t>(a) * b) >> 32); }, false},
        {"imad", 3, [](U a, U b, U c, U) { return a * b + c; }, false},
        {"udiv", 2, [](U a, U b, U, U) { return b ? a / b : 0xFFFFFFFFu; }, false},
        {"umod", 2, [](U a, U b, U, U) { return b ? a % b : 0xFFFFFFFFu; }, false},
        {"inegate", 1, [](U a, U, U, U) { return ~a + 1; }, false},
        {"inot", 1, [](U a, U, U, U) { return ~a; }, false},
        {"iand", 2, [](U a, U b, U, U) { return a & b; }, false},
        {"ior", 2, [](U a, U b, U, U) { return a | b; }, false},
        {"ixor", 2, [](U a, U b, U, U) { return a ^ b; }, false},
        {"ishl", 2, [](U a, U b, U, U) { return a << (b % 32); }, false},
        {"ushr", 2, [](U a, U b, U, U) { return a >> (b % 32); }, false},
        {"ishr", 2, [=](U a, U b, U, U) { return static_cast<U>(bits(a) >> (b % 32)); }, false},
        {"imin", 2, [=](U a, U b, U, U) { return bits(a) < bits(b) ? a : b; }, false},
        {"imax", 2, [=](U a, U b, U, U) { return bits(a) > bits(b) ? a : b; }, false},
        {"umin", 2, [](U a, U b, U, U) { return std::min(a, b); }, false},
        {"umax", 2, [](U a, U b, U, U) { return std::max(a, b); }, false},
        {"ieq", 2, [](U a, U b, U, U) { return Mask(a == b); }, false},
        {"ine", 2, [](U a, U b, U, U) { return Mask(a != b); }, false},
        {"ilt", 2, [=](U a, U b, U, U) { return Mask(bits(a) < bits(b)); }, false},
        {"ige", 2, [=](U a, U b, U, U) { return Mask(bits(a) >= bits(b)); }, false},
        {"ult", 2, [](U a, U b, U, U) { return Mask(a < b); }, false},
        {"uge", 2, [](U a, U b, U, U) { return Mask(a >= b); }, false},
        {"icbits", 1, [](U a, U, U, U) { return static_cast<U>(std::popcount(a)); }, false},
        {"ubit_reverse", 1,
         [](U a, U, U, U)
         {
             U r = 0;
             for (U i = 0; i < 32; ++i)
                 if (a & (1u << i))
                     r |= 1u << (31 - i);
             return r;
         },
         false},
        {"ubit_extract", 3,
         [](U w, U o, U v, U)
         {
             // Only the low five bits of width and offset count, so a width of 32 becomes 0 and
             // extracts nothing.
             w %= 32;
             o %= 32;
             if (w == 0)
                 return 0u;
             const std::uint64_t field = (static_cast<std::uint64_t>(v) >> o) & ((1ull << w) - 1);
             return static_cast<U>(field);
         },
         false},
        {"bfi", 3, [](U m, U i, U b, U) { return (i & m) | (b & ~m); }, false},
        {"imul24", 2,
         [](U a, U b, U, U)
         {
             // Sign-extends the low 24 bits and ignores the upper eight: 0x00FFFFFF becomes -1,
             // and 0xFF800001 becomes -8388607.
             const std::int64_t x =
                 (a & 0x800000u) ? static_cast<std::int64_t>(a & 0xFFFFFFu) - 0x1000000 : (a & 0xFFFFFFu);
             const std::int64_t y =
                 (b & 0x800000u) ? static_cast<std::int64_t>(b & 0xFFFFFFu) - 0x1000000 : (b & 0xFFFFFFu);
             return static_cast<U>(x * y);
         },
         false},
        {"umul24", 2, [](U a, U b, U, U) { return (a & 0xFFFFFFu) * (b & 0xFFFFFFu); }, false},
        {"imed3", 3,
         [=](U a, U b, U c, U)
         {
             // The median under signed order, so 0xFFFFFFFF sorts as -1, below 0.
             S v[3] = {bits(a), bits(b), bits(c)};
             std::sort(v, v + 3);
             return static_cast<U>(v[1]);
         },
         false},
        {"add", 2, [](U a, U b, U, U) { return F(AsF(a) + AsF(b)); }, true},
        {"sub", 2, [](U a, U b, U, U) { return F(AsF(a) - AsF(b)); }, true},
        {"mul", 2, [](U a, U b, U, U) { return F(AsF(a) * AsF(b)); }, true},
        {"div", 2, [](U a, U b, U, U) { return F(AsF(a) / AsF(b)); }, true},
        {"mad", 3, [](U a, U b, U c, U) { return F(AsF(a) * AsF(b) + AsF(c)); }, true},
        {"flr", 1, [](U a, U, U, U) { return F(std::floor(AsF(a))); }, true},
        {"round_z", 1, [](U a, U, U, U) { return F(std::trunc(AsF(a))); }, true},
        {"round_plusinf", 1, [](U a, U, U, U) { return F(std::ceil(AsF(a))); }, true},
        {"round_nearest", 1, [](U a, U, U, U) { return F(std::nearbyint(AsF(a))); }, true},
        {"eq", 2, [](U a, U b, U, U) { return Mask(AsF(a) == AsF(b)); }, true},
        {"ne", 2, [](U a, U b, U, U) { return Mask(AsF(a) != AsF(b)); }, true},
        {"lt", 2, [](U a, U b, U, U) { return Mask(AsF(a) < AsF(b)); }, true},
        {"ge", 2, [](U a, U b, U, U) { return Mask(AsF(a) >= AsF(b)); }, true},
        {"ftoi", 1, [](U a, U, U, U) { return FloatToIntSaturated(AsF(a)); }, true},
        {"ftou", 1,
         [](U a, U, U, U)
         {
             const float f = AsF(a);
             if (std::isnan(f) || f <= 0.0f)
                 return 0u;
             // The constant rounds to 4294967296 as a float, so everything that reaches the cast
             // below fits 32 bits.
             if (f >= 4294967295.0f)
                 return 0xFFFFFFFFu;
             return static_cast<U>(f);
         },
         true},
        {"itof", 1, [=](U a, U, U, U) { return F(static_cast<float>(bits(a))); }, false},
        {"utof", 1, [](U a, U, U, U) { return F(static_cast<float>(a)); }, false},
        {"ubit_insert", 4,
         [](U w, U o, U insert, U base)
         {
             w %= 32;
             o %= 32;
             // Built in 64 bits so that a field reaching past bit 31 is cut off instead of
             // wrapping: width 3 at offset 31 changes bit 31 alone. With width 0 the mask is empty
             // and the base comes through unchanged.
             const std::uint64_t field = w == 0 ? 0 : ((1ull << w) - 1) << o;
             const std::uint64_t placed = (static_cast<std::uint64_t>(insert) << o) & field;
             return static_cast<U>((placed | (base & ~field)) & 0xFFFFFFFFu);
         },
         false},
        {"ftoi_rpi", 1, [](U a, U, U, U) { return FloatToIntSaturated(std::ceil(AsF(a))); }, true},
        {"ftoi_flr", 1, [](U a, U, U, U) { return FloatToIntSaturated(std::floor(AsF(a))); }, true},
        {"sgn", 1,
         [](U a, U, U, U)
         {
             const float f = AsF(a);
             // A NaN keeps its bits, and a zero is returned as it is, so -0.0 stays -0.0.
             return std::isnan(f) ? a : F(f > 0 ? 1.0f : f < 0 ? -1.0f : f);
         },
         true},
        {"cmov_logical", 3, [](U a, U b, U c, U) { return a != 0 ? b : c; }, false},
        {"ffb_lo", 1, [](U a, U, U, U) { return FirstSetBitFromBottom(a); }, false},
        {"ffb_hi", 1, [](U a, U, U, U) { return FirstSetBitFromTop(a); }, false},
        {"ffb_shi", 1, [](U a, U, U, U) { return FirstSetBitFromTop(a & 0x80000000u ? ~a : a); }, false},
    };
}

std::string OpKernel(const OpCase& op)
{
    std::string instruction = std::string(op.mnemonic) + " r9.x";
    const char* sources[] = {", r1.x", ", r1.y", ", r1.z", ", r1.w"};
    for (int i = 0; i < op.arity; ++i)
        instruction += sources[i];
    // Each work item handles a record of 16 bytes: item 3 reads at byte 48 from the base in
    // cb1[0].x and writes the x word at the same offset from the base in cb1[1].x.
    return "il_cs_2_0\ndcl_cb cb1[2]\ndcl_literal l0, 4, 0, 0, 0\ncall 1\nendmain\nfunc 1\n"
           "ishl r0.x, vAbsTid0.x, l0.x\n"
           "iadd r2.x, r0.x, cb1[0].x\n"
           "uav_raw_load_id(11) r1, r2.x\n" +
           instruction +
           "\n"
           "iadd r2.x, r0.x, cb1[1].x\n"
           "uav_raw_store_id(11) mem0.x, r2.x, r9.x\n"
           "ret\nendfunc\nend\n";
}
} // namespace

TEST(Arithmetic, EveryOperationEqualsPlainCppOnEdgeValues)
{
    for (const OpCase& op : Cases())
    {
        const auto program = BuildOrFail(OpKernel(op));
        ASSERT_TRUE(program) << op.mnemonic;
        const std::vector<U>& values = op.bFloatInputs ? g_Floats : g_Integers;
        std::vector<U> in, out;
        for (U a : values)
            for (U b : values)
            {
                // All pairs are tried, but the third and fourth sources are only picked from the
                // pair. For integers a = 2 and b = 3, they are values[5] = 32 and values[1] = 1.
                in.insert(in.end(), {a, b, values[(a + b) % values.size()], values[(a ^ b) % values.size()]});
                // A filler that makes a result that was never stored stand out.
                out.insert(out.end(), {0xABABABAB, 0xABABABAB, 0xABABABAB, 0xABABABAB});
            }
        Arguments arguments;
        // The two base addresses must equal those given to the buffers below; the largest input,
        // 289 records of 16 bytes, ends far below the second one.
        arguments.Set(0, 0, 0x10000);
        arguments.Set(1, 0, 0x80000);
        const U items = static_cast<U>(out.size() / 4);
        // The divisor always splits the items evenly: 289 integer pairs give 1 and 196 float pairs
        // give 4.
        LaunchSetup setup = Setup1D(items, std::gcd(items, 64u), arguments);
        setup.buffers = {{0x10000, BytesOf(in)}, {0x80000, BytesOf(out)}};
        const LaunchResult result = Launch(*program, setup);
        ASSERT_TRUE(result.ok()) << op.mnemonic << ": " << result.message;
        for (std::size_t i = 0; i < items; ++i)
        {
            const U expected = op.reference(in[4 * i], in[4 * i + 1], in[4 * i + 2], in[4 * i + 3]);
            // The sign and payload of a NaN that arithmetic produces may differ between the host
            // and the machine, so NaN results are not compared bit by bit.
            const bool bBothNaN = op.bFloatInputs && std::isnan(AsF(expected)) && std::isnan(AsF(out[4 * i]));
            if (bBothNaN)
                continue;
            ASSERT_EQ(out[4 * i], expected) << op.mnemonic << " of " << std::hex << in[4 * i] << ", "
                                            << in[4 * i + 1] << ", " << in[4 * i + 2];
        }
    }
}

TEST(Arithmetic, HalfConversionsRoundToNearestEven)
{
    // 65504 is the largest finite half, and 65520, halfway to 65536, rounds to infinity.
    // 1.00048828125 lies halfway between 0x3C00 and 0x3C01 and goes to the even one. 5.9604645e-8
    // is the smallest subnormal and 6.1035156e-05 the smallest normal half.
    const struct
    {
        float value;
        U half;
    } cases[] = {{1.0f, 0x3C00},           {-2.5f, 0xC100}, {65504.0f, 0x7BFF},   {65520.0f, 0x7C00},
                 {INFINITY, 0x7C00},       {0.1f, 0x2E66},  {1e-8f, 0x0000},      {5.9604645e-8f, 0x0001},
                 {6.1035156e-05f, 0x0400}, {-0.0f, 0x8000}, {1.0009766f, 0x3C01}, {1.00048828125f, 0x3C00}};
    std::string text = "il_cs_2_0\ndcl_cb cb1[1]\ncall 1\nendmain\nfunc 1\n";
    std::vector<U> io;
    for (const auto& c : cases)
        io.insert(io.end(), {F(c.value), 0, 0, 0});
    // Reads and writes the same record: the half's bits replace the input in x, and the value
    // converted back goes to y.
    text += "dcl_literal l0, 4, 0, 0, 0\nishl r0.x, vAbsTid0.x, l0.x\niadd r0.x, r0.x, cb1[0].x\n"
            "uav_raw_load_id(11) r1.x, r0.x\nf2f16 r2.x, r1.x\nf162f r2.y, r2.x\n"
            "uav_raw_store_id(11) mem0.xy, r0.x, r2.xy\nret\nendfunc\nend\n";
    const auto program = BuildOrFail(text);
    ASSERT_TRUE(program);
    ASSERT_TRUE(LaunchOnOneBuffer(*program, static_cast<U>(std::size(cases)), 1, io).ok());
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        // The whole word is compared, so the upper 16 bits must be zero, for negative halves too.
        EXPECT_EQ(io[4 * i], cases[i].half) << cases[i].value;
        // Back to single precision the half's value is exact.
        const float back = AsF(io[4 * i + 1]);
        const U half = cases[i].half;
        const float sign = (half & 0x8000u) ? -1.0f : 1.0f;
        // Five bits of exponent biased by 15 and ten of mantissa: 0xC100 has exponent 16 and
        // mantissa 256, hence -(1 + 256/1024) * 2 = -2.5.
        const U exponent = (half >> 10) & 31, mantissa = half & 1023;
        // Exponent 31 is read as infinity without looking at the mantissa, which holds as long as
        // the table has no NaN. Exponent 0 has no implicit leading one, so the mantissa counts in
        // steps of 2^-24.
        const float expected = exponent == 31 ? sign * INFINITY
                               : exponent == 0
                                   ? sign * std::ldexp(static_cast<float>(mantissa), -24)
                                   : sign * std::ldexp(1.0f + static_cast<float>(mantissa) / 1024.0f,
                                                       static_cast<int>(exponent) - 15);
        EXPECT_EQ(back, expected) << cases[i].value;
    }
}
