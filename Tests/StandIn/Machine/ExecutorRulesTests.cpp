/*
 * Checks the rules by which kernels execute: arithmetic edge cases, memory bounds, control flow,
 * barriers, register indexing and the refusal of bad kernels or setups. A typical test joins
 * declarations and a body with Kernel, passes the text to RunKernel together with arguments and
 * input buffers, and compares each row that Out returns with the same calculation done in C++.
 * Input buffers are the tests' own vectors, so a test can also look at them after the launch.
 * RunKernel expects a launch to succeed, and tests that want another status or their own setup
 * call Launch directly, while those of refused builds stop at BuildFromText.
 */
#include "KernelRun.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using namespace StandIn::Machine;
using namespace StandInTest;

namespace
{
// A compute kernel whose function 1 holds `body`; cb1[0] holds the address of `out` in every test.
std::string Kernel(const std::string& declarations, const std::string& body)
{
    // The body sits in a function, so a return inside it goes back to the main part, which then
    // ends the work-item. The closing `ret` and `endfunc` are added here; a body that leaves a
    // block open runs into them, which the build-failure cases use.
    return "il_cs_2_0\ndcl_cb cb1[4]\n" + declarations + "call 1\nendmain\nfunc 1\n" + body +
           "ret\nendfunc\nend\n";
}

// Stores r9 (all four components) at out + 16 * gid; kernels end their bodies with it.
const char* g_StoreR9 = "dcl_literal l9, 4, 0, 0, 0\n";
// Needs l9 from g_StoreR9 among the declarations and overwrites r8, so a body must be done with r8
// before this text. The shift by 4 gives 16 bytes per item: item 5 stores at 0x10000 + 80 =
// 0x10050.
const char* g_StoreR9Body = "ishl r8.x, vAbsTid0.x, l9.x\n"
                            "iadd r8.x, r8.x, cb1[0].x\n"
                            "uav_raw_store_id(11) mem0, r8.x, r9\n";

// Lies beyond the input buffers, which the tests place from 0x1000 to 0x3000, because a launch
// with overlapping buffers is refused. It also has to fit in the one word cb1[0].x.
constexpr std::uint64_t kOut = 0x10000;

struct KernelRun
{
    LaunchResult result;
    std::vector<std::uint32_t> out;
};

// Takes `arguments` and `buffers` by value and adds the output address and the output buffer to
// its own copies. A caller must leave cb1[0].x unused, since it is overwritten here, and must keep
// the vectors behind its buffers alive during the call.
KernelRun RunKernel(const std::string& text, std::uint32_t global, std::uint32_t local,
                    Arguments arguments = {}, std::vector<Buffer> buffers = {})
{
    KernelRun run;
    // Rows of items that return before their store keep this fill, and the barrier test relies on
    // that.
    run.out.assign(static_cast<std::size_t>(global) * 4, 0xCDCDCDCDu);
    const auto program = BuildOrFail(text);
    // The output keeps its full size after a failed build, so Out can still be called on it and
    // shows the fill.
    if (!program)
        return run;
    arguments.Set(0, 0, static_cast<std::uint32_t>(kOut));
    LaunchSetup setup = Setup1D(global, local, arguments);
    setup.buffers = std::move(buffers);
    // Launch writes into run.out through this entry, so the vector must not change size until the
    // launch is over.
    setup.buffers.push_back({kOut, BytesOf(run.out)});
    run.result = Launch(*program, setup);
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
    // cannot stand in a function that returns one.
    EXPECT_TRUE(run.result.ok()) << run.result.message;
    return run;
}

std::array<std::uint32_t, 4> Out(const KernelRun& run, std::size_t item)
{
    return {run.out[4 * item], run.out[4 * item + 1], run.out[4 * item + 2], run.out[4 * item + 3]};
}
} // namespace

// Each pair takes 8 bytes of input, hence the shift by 3: item 3 loads its pair from 0x1000 + 24.
// The unsigned and signed instructions get the same bits, so -7 and 2 give 0x7FFFFFFC and 1
// unsigned, but -3 and -1 signed, with the quotient cut toward zero.
TEST(ExecutorRules, IntegerDivisionByZeroGivesAllBitsSetAndDoesNotTrap)
{
    const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const std::vector<std::pair<std::int32_t, std::int32_t>> pairs = {{7, 2}, {-7, 2},    {5, 0},
                                                                      {0, 0}, {kMin, -1}, {-9, -4}};
    std::vector<std::int32_t> in;
    for (const auto& [a, b] : pairs)
    {
        in.push_back(a);
        in.push_back(b);
    }
    Arguments arguments;
    arguments.Set(1, 0, 0x1000);
    const std::string text =
        Kernel(std::string(g_StoreR9) + "dcl_literal l0, 3, 4, 0, 0\n", "ishl r0.x, vAbsTid0.x, l0.x\n"
                                                                        "iadd r0.x, r0.x, cb1[1].x\n"
                                                                        "uav_raw_load_id(11) r1.xy, r0.x\n"
                                                                        "udiv r9.x, r1.x, r1.y\n"
                                                                        "umod r9.y, r1.x, r1.y\n"
                                                                        "idiv r9.z, r1.x, r1.y\n"
                                                                        "imod r9.w, r1.x, r1.y\n" +
                                                                            std::string(g_StoreR9Body));
    const KernelRun run =
        RunKernel(text, static_cast<std::uint32_t>(pairs.size()), 2, arguments, {{0x1000, BytesOf(in)}});
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        const auto [a, b] = pairs[i];
        const std::uint32_t ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
        const std::uint32_t all = 0xFFFFFFFFu;
        // The smallest integer divided by -1 does not fit in 32 bits and is undefined in C++, so
        // the test must not compute it. The expected quotient is the dividend itself, 0x80000000,
        // and the remainder 0.
        const bool bOverflow = a == kMin && b == -1;
        // Components follow the kernel's order: udiv, umod, idiv, imod. The zero divisor is tested
        // first, so that none of these C++ divisions runs with it.
        const std::array<std::uint32_t, 4> expected = {b == 0 ? all : ua / ub, b == 0 ? all : ua % ub,
                                                       b == 0      ? all
                                                       : bOverflow ? ua
                                                                   : static_cast<std::uint32_t>(a / b),
                                                       b == 0      ? all
                                                       : bOverflow ? 0u
                                                                   : static_cast<std::uint32_t>(a % b)};
        EXPECT_EQ(Out(run, i), expected) << a << " and " << b;
    }
}

// The buffer covers 0x1000 to 0x100F. The bad addresses come from a second buffer at 0x3000, 8
// bytes per item, so they are known only when the kernel runs. RunKernel also expects the launch
// to succeed, which means such an access must not end it with a fault.
TEST(ExecutorRules, LoadsOutsideMemoryGiveZeroAndStoresThereAreDropped)
{
    std::vector<std::uint32_t> small = {11, 22, 33, 44};
    // Taken before the launch, because the kernel works on `small` itself.
    const std::vector<std::uint32_t> before = small;
    Arguments arguments;
    // Per work-item: a load address, and a store address for the value 99.
    const std::uint32_t addresses[][2] = {
        {0x1000, 0x5000}, {0x100C, 0x100E}, {0x100E, 0x0FFE}, {0x5000, 0xFFFFFFFC}};
    std::vector<std::uint32_t> table;
    for (const auto& a : addresses)
    {
        table.push_back(a[0]);
        table.push_back(a[1]);
    }
    arguments.Set(1, 0, 0x3000);
    const std::string text = Kernel(std::string(g_StoreR9) + "dcl_literal l0, 3, 99, 0, 0\n",
                                    "ishl r0.x, vAbsTid0.x, l0.x\n"
                                    "iadd r0.x, r0.x, cb1[1].x\n"
                                    "uav_raw_load_id(11) r1.xy, r0.x\n"
                                    "uav_raw_load_id(11) r9, r1.x\n"
                                    "uav_raw_store_id(11) mem0.x, r1.y, l0.y\n" +
                                        std::string(g_StoreR9Body));
    const KernelRun run =
        RunKernel(text, 4, 4, arguments, {{0x1000, BytesOf(small)}, {0x3000, BytesOf(table)}});
    // Each component is a word at the next address: inside the buffer it reads, outside it gives 0.
    EXPECT_EQ(Out(run, 0), (std::array<std::uint32_t, 4>{11, 22, 33, 44}));
    // Only the word at 0x100C lies inside; the next three begin at 0x1010, just past the end.
    EXPECT_EQ(Out(run, 1), (std::array<std::uint32_t, 4>{44, 0, 0, 0}));
    // The word at 0x100E has two bytes inside the buffer, yet it reads as 0 as a whole and not as
    // those two bytes.
    EXPECT_EQ(Out(run, 2), (std::array<std::uint32_t, 4>{0, 0, 0, 0})); // straddles the end
    EXPECT_EQ(Out(run, 3), (std::array<std::uint32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(small, before) << "stores outside, or straddling the edges, must change nothing";
}

// The loop has no exit, so the budget is the one thing that ends this launch. The kernel stores
// nothing and so needs no buffer, and Launch is called directly because RunKernel expects success.
TEST(ExecutorRules, ABudgetEndsALaunchThatDoesNotEnd)
{
    const auto program = BuildOrFail(Kernel("", "whileloop\nendloop\n"));
    ASSERT_TRUE(program);
    LaunchSetup setup = Setup1D(4, 4, Arguments());
    setup.instructionBudget = 10000;
    const LaunchResult result = Launch(*program, setup);
    EXPECT_EQ(result.status, LaunchStatus::BudgetExceeded);
    EXPECT_FALSE(result.message.empty());
}

TEST(ExecutorRules, ABuildFailsByNameOnWhatTheDeviceDoesNotRun)
{
    // Most entries wrap one bad line in an otherwise complete kernel, so the failure can be put
    // down to that line. Those that are about the frame itself, such as the shader type or the
    // missing endmain, spell out their whole text.
    const struct
    {
        std::string text;
        std::string expected; // a part of the build log
    } cases[] = {
        {Kernel("", "dsx r0, r1\n"), "dsx"},
        {Kernel("", "sample_l_resource(0)_sampler(0) r0, r1, r2\n"), "sample_l"},
        {Kernel("", "lds_load_vec_id(1) r0, r1, r2\n"), "lds_load_vec"},
        {Kernel("", "mov r0, r1_x2\n"), "mov"},
        {Kernel("", "else\n"), "else"},
        {Kernel("", "endloop\n"), "endloop"},
        {Kernel("", "break\n"), "break"},
        {Kernel("", "whileloop\n"), "whileloop"},
        {Kernel("", "call 9\n"), "call"},
        {Kernel("", "mov r0, l7\n"), "l7"},
        {Kernel("dcl_literal l1, 1, 2, 3, 4\ndcl_literal l1, 1, 2, 3, 5\n", ""), "dcl_literal"},
        {"il_ps_2_0\nend\n", "compute"},
        {"il_cs_2_0\nfunc 1\nendfunc\nend\n", "func"},
        {"il_cs_2_0\nmov r0, r1\n", "endmain"},
        {Kernel("", "mov r0, cb1\n"), "index"},
        {Kernel("", "mov r0, x0[1]\n"), "x0"},
        {Kernel("", "mov o0, r1\n"), "o"},
        {Kernel("dcl_struct_lds_id(1)\n", ""), "dcl_struct_lds"},
    };
    for (const auto& c : cases)
    {
        const BuildResult built = BuildFromText(c.text);
        EXPECT_FALSE(built.ok()) << c.text;
        EXPECT_NE(built.log.find(c.expected), std::string::npos) << "log: " << built.log << "\nkernel:\n"
                                                                 << c.text;
    }
}

// The return takes an odd item past both the barrier and the store, so its row keeps the fill. If
// the barrier counted returned items, the 32 even ones of a group would wait for items that never
// arrive.
TEST(ExecutorRules, ReturnedWorkItemsHoldUpNoBarrier)
{
    // Odd work-items return at once; the even ones exchange values through local memory around a barrier.
    const std::string text =
        Kernel(std::string(g_StoreR9) +
                   "dcl_lds_id(0) 256\ndcl_literal l0, 1, 2, 3, 8\ndcl_literal l1, 252, 0, 0, 0\n",
               "iand r0.x, vTidInGrp0.x, l0.x\n"
               "ret_logicalnz r0.x\n"
               "ishl r1.x, vTidInGrp0.x, l0.y\n"
               "imul r2.x, vTidInGrp0.x, l0.z\n"
               "lds_store_id(0) r1.x, r2.x\n"
               "fence_threads_lds\n"
               "iadd r3.x, r1.x, l0.w\n"
               "iand r3.x, r3.x, l1.x\n"
               "lds_load_id(0) r9.x, r3.x\n"
               "mov r9.yzw, l1.y\n" +
                   std::string(g_StoreR9Body));
    const KernelRun run = RunKernel(text, 128, 64);
    for (std::uint32_t i = 0; i < 128; ++i)
    {
        // Both groups must give the same rows, since the kernel works with the id inside the
        // group.
        const std::uint32_t lid = i % 64;
        const std::array<std::uint32_t, 4> expected =
            lid % 2 == 1 ? std::array<std::uint32_t, 4>{0xCDCDCDCDu, 0xCDCDCDCDu, 0xCDCDCDCDu, 0xCDCDCDCDu}
                         : std::array<std::uint32_t, 4>{((lid + 2) % 64) * 3, 0, 0, 0};
        EXPECT_EQ(Out(run, i), expected) << "work-item " << i;
    }
}

// All items use addresses 0, 4 and 8, so shared memory would mix their values. Item 5 reads back 5
// and 10; the third word is 0 although 2 was stored at address 8, because that address lies past
// the end of the private memory.
TEST(ExecutorRules, PrivateMemoryIsEachWorkItemsOwnFromAddressZero)
{
    const std::string text = Kernel(
        std::string(g_StoreR9) + "dcl_typeless_uav_id(5)_access(private) 4, 8\ndcl_literal l0, 0, 4, 8, 2\n",
        "uav_raw_store_id(5) mem0.x, l0.x, vAbsTid0.x\n"
        "imul r0.x, vAbsTid0.x, l0.w\n"
        "uav_raw_store_id(5) mem0.x, l0.y, r0.x\n"
        "uav_raw_store_id(5) mem0.x, l0.z, l0.w\n"
        "uav_raw_load_id(5) r9.xyz, l0.x\n"
        "mov r9.w, l0.x\n" +
            std::string(g_StoreR9Body));
    const KernelRun run = RunKernel(text, 24, 8);
    for (std::uint32_t i = 0; i < 24; ++i)
        EXPECT_EQ(Out(run, i), (std::array<std::uint32_t, 4>{i, 2 * i, 0, 0})) << "work-item " << i;
}

// The text is written out because Kernel and RunKernel work with a 32-bit output address. If the
// upper word of the address were lost, the stores would go to 0x2000, where no buffer lies, and
// `high` would stay 0.
TEST(ExecutorRules, SixtyFourBitAddressesReachBuffersAboveFourGigabytes)
{
    std::vector<std::uint32_t> high(16, 0);
    const std::uint64_t address = 0x100002000ull;
    Arguments arguments;
    arguments.Set64(1, address);
    // Set64 fills cb1[1].xy, low word first, and the swizzle x000 widens the byte offset to 64
    // bits by giving it a zero upper word. The value 7 * gid + 7 is not 0 for item 0 either, so a
    // missing store shows in any element.
    const std::string text = "il_cs_2_0\ndcl_cb cb1[2]\ndcl_literal l0, 2, 0, 7, 0\ncall 1\nendmain\nfunc 1\n"
                             "ishl r0.x, vAbsTid0.x, l0.x\n"
                             "i64add r1.xy, cb1[1].xy, r0.x000\n"
                             "imad r2.x, vAbsTid0.x, l0.z, l0.z\n"
                             "uav_raw_store_id(11)_addr64 mem0.x, r1.xy, r2.x\n"
                             "ret\nendfunc\nend\n";
    const auto program = BuildOrFail(text);
    ASSERT_TRUE(program);
    LaunchSetup setup = Setup1D(16, 16, arguments);
    setup.buffers = {{address, BytesOf(high)}};
    const LaunchResult result = Launch(*program, setup);
    ASSERT_TRUE(result.ok()) << result.message;
    for (std::uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(high[i], 7 * i + 7);
}

// Each item loads two 8-byte operands from both inputs, hence the shift by 4. A double or a 64-bit
// integer occupies two components, xy for the first operand and zw for the second.
TEST(ExecutorRules, DoubleAndSixtyFourBitIntegerArithmeticEqualsPlainCpp)
{
    const std::vector<double> in = {1.5, -2.25, 1e300, 3.0, 0.1, 7.0, -0.0, 2.0};
    std::vector<std::uint64_t> integers = {0xFFFFFFFF00000001ull, 3, 12345678901234ull, 0, 77, 1ull << 40,
                                           0x8000000000000000ull, 9};
    Arguments arguments;
    arguments.Set(1, 0, 0x1000);
    arguments.Set(2, 0, 0x2000);
    std::vector<double> doubles = in;
    const std::string text =
        Kernel(std::string(g_StoreR9) + "dcl_literal l0, 4, 0, 0, 0\n", "ishl r0.x, vAbsTid0.x, l0.x\n"
                                                                        "iadd r1.x, r0.x, cb1[1].x\n"
                                                                        "uav_raw_load_id(11) r2, r1.x\n"
                                                                        "dmad r3.xy, r2.xy, r2.zw, r2.zw\n"
                                                                        "ddiv r3.zw, r2.xy, r2.zw\n"
                                                                        "d2f r9.x, r3.xy\n"
                                                                        "d2f r9.y, r3.zw\n"
                                                                        "iadd r1.x, r0.x, cb1[2].x\n"
                                                                        "uav_raw_load_id(11) r4, r1.x\n"
                                                                        "i64mul r5.xy, r4.xy, r4.zw\n"
                                                                        "u64div r5.zw, r4.xy, r4.zw\n"
                                                                        "ixor r9.z, r5.x, r5.y\n"
                                                                        "ixor r9.w, r5.z, r5.w\n" +
                                                                            std::string(g_StoreR9Body));
    const KernelRun run =
        RunKernel(text, 4, 4, arguments, {{0x1000, BytesOf(doubles)}, {0x2000, BytesOf(integers)}});
    for (std::size_t i = 0; i < 4; ++i)
    {
        const double a = in[2 * i], b = in[2 * i + 1];
        const std::uint64_t x = integers[2 * i], y = integers[2 * i + 1];
        // The product wraps modulo 2^64: 0xFFFFFFFF00000001 * 3 gives 0xFFFFFFFD00000003. A
        // quotient by zero is expected to have all 64 bits set, as in the 32-bit test.
        const std::uint64_t product = x * y, quotient = y == 0 ? ~0ull : x / y;
        // Floats are compared by their bits, which tells -0.0 / 2.0 = -0.0 from +0.0. The integer
        // results are folded by xor of their halves so that all four results fit into r9: the
        // product 0xFFFFFFFD00000003 becomes 0xFFFFFFFE.
        const std::array<std::uint32_t, 4> expected = {
            std::bit_cast<std::uint32_t>(static_cast<float>(a * b + b)),
            std::bit_cast<std::uint32_t>(static_cast<float>(a / b)),
            static_cast<std::uint32_t>(product) ^ static_cast<std::uint32_t>(product >> 32),
            static_cast<std::uint32_t>(quotient) ^ static_cast<std::uint32_t>(quotient >> 32)};
        EXPECT_EQ(Out(run, i), expected) << "work-item " << i;
    }
}

// The return inside the loop must leave function 2 alone. If it ended function 1 as well, the
// macro call and the store would be skipped and the row would keep the fill.
TEST(ExecutorRules, FunctionsAndMacrosShareTemporariesAndReturnOnlyFromThemselves)
{
    // Function 2 sums 0 .. gid - 1 into r6 but returns as soon as the sum passes 10, from inside its loop;
    // macro 3 adds its two inputs. Temporaries are shared, so r6 and r7 are seen after the calls.
    const std::string text = "il_cs_2_0\ndcl_cb cb1[1]\n" + std::string(g_StoreR9) +
                             "dcl_literal l0, 0, 1, 10, 1000\n"
                             "call 1\nendmain\n"
                             "mdef(3)_in(2)_out(1)\niadd out0, in0, in1\nmend\n"
                             "func 2\nmov r6.x, l0.x\nmov r7.x, l0.x\nwhileloop\nige r0.x, r7.x, vAbsTid0.x\n"
                             "break_logicalnz r0.x\niadd r6.x, r6.x, r7.x\niadd r7.x, r7.x, l0.y\n"
                             "ilt r0.x, l0.z, r6.x\nret_logicalnz r0.x\nendloop\nendfunc\n"
                             "func 1\ncall 2\nmcall(3)_out(1) r9.x, r6.x, l0.w\nmov r9.y, r7.x\n"
                             "mov r9.zw, l0.x\n" +
                             std::string(g_StoreR9Body) + "ret\nendfunc\nend\n";
    const KernelRun run = RunKernel(text, 16, 8);
    for (std::uint32_t i = 0; i < 16; ++i)
    {
        // Mirrors the loop of function 2, where r7 is raised before the sum is tested; hence the
        // ++j ahead of the break. Item 5 ends normally with sum 10 and j 5, while item 6 and later
        // ones stop at sum 15 and j 6, which gives 1015 and 6.
        std::uint32_t sum = 0, j = 0;
        for (; j < i; ++j)
        {
            sum += j;
            if (sum > 10)
            {
                ++j;
                break;
            }
        }
        EXPECT_EQ(Out(run, i), (std::array<std::uint32_t, 4>{sum + 1000, j, 0, 0})) << "work-item " << i;
    }
}

TEST(ExecutorRules, IndexedRegistersReadAndWriteByIndexAndGiveZeroPastTheirEnd)
{
    Arguments arguments;
    // Starts at entry 1 because RunKernel puts the output address into cb1[0].x. The value tells
    // entry and component apart: cb1[3].z is 302.
    for (std::uint32_t e = 1; e < 4; ++e)
        for (std::uint32_t c = 0; c < 4; ++c)
            arguments.Set(e, c, 100 * e + c);
    // The write to x0[3] follows the one to x0[k], so an item with k = 3 reads back 1 and not its
    // id. Item 6 has k = 2 and gives 6, 1, 302, 0. The fixed index in x0[9] is past the array too,
    // and it must build and read as 0.
    const std::string text =
        Kernel(std::string(g_StoreR9) + "dcl_indexed_temp_array x0[4]\ndcl_literal l0, 3, 1, 0, 0\n",
               "iand r0.x, vAbsTid0.x, l0.x\n"
               "mov x0[r0.x+0], vAbsTid0.x\n"
               "mov x0[3], l0.y\n"
               "mov r9.x, x0[r0.x+0].x\n"
               "mov r9.y, x0[r0.x+1].x\n"
               "mov r9.z, cb1[r0.x+1].z\n"
               "mov r9.w, x0[9].x\n" +
                   std::string(g_StoreR9Body));
    const KernelRun run = RunKernel(text, 8, 8, arguments);
    for (std::uint32_t i = 0; i < 8; ++i)
    {
        // Each work-item wrote x0[k] and then x0[3]; the other elements it never wrote hold 0.
        const std::uint32_t k = i & 3;
        const std::uint32_t element = k == 3 ? 1 : i;
        const std::uint32_t next = k + 1 == 3 ? 1 : 0;                    // x0[4] lies past the array
        const std::uint32_t constant = k + 1 < 4 ? 100 * (k + 1) + 2 : 0; // cb1[4] lies past the arguments
        EXPECT_EQ(Out(run, i), (std::array<std::uint32_t, 4>{element, next, constant, 0}))
            << "work-item " << i;
    }
}

// After the first mov r9 is 8, 7, 6, 5. The mask -y0- keeps x and w, puts 5 into y and the
// constant 0 into z. The negated source makes w 5 - 6, which is 0xFFFFFFFF.
TEST(ExecutorRules, WriteMasksSwizzlesAndConstantComponents)
{
    const std::string text = Kernel(std::string(g_StoreR9) + "dcl_literal l0, 5, 6, 7, 8\n",
                                    "mov r9, l0.wzyx\n"
                                    "mov r9.-y0-, l0.x\n"
                                    "iadd r9.w, r9.w, -l0.y\n"
                                    "mov r9.xy, r9.yx\n" + // reads the component it overwrote first
                                        std::string(g_StoreR9Body));
    const KernelRun run = RunKernel(text, 1, 1);
    // The last mov swaps 8 and 5, so both sources must be read before either component is written;
    // otherwise y would come out as 5.
    EXPECT_EQ(Out(run, 0), (std::array<std::uint32_t, 4>{5, 8, 0, 5u - 6u}));
}

// 70 items in groups of 32 make two full groups and a last one of 6, and the items of the short
// group must still store their ids.
TEST(ExecutorRules, ALastGroupCutShortRunsOnlyItsWorkItems)
{
    const std::string text = Kernel(std::string(g_StoreR9) + "dcl_literal l0, 0, 0, 0, 0\n",
                                    "mov r9, vAbsTid0.x\n" + std::string(g_StoreR9Body));
    const KernelRun run = RunKernel(text, 70, 32);
    for (std::uint32_t i = 0; i < 70; ++i)
        EXPECT_EQ(Out(run, i), (std::array<std::uint32_t, 4>{i, i, i, i}));
}

TEST(ExecutorRules, ASetupThatContradictsItselfIsRefused)
{
    // Declares a group size of 8, which the setups are checked against.
    const auto program = BuildOrFail("il_cs_2_0\ndcl_num_thread_per_group 8, 1, 1\nend\n");
    ASSERT_TRUE(program);
    std::vector<std::uint32_t> a(4), b(4);
    LaunchSetup overlapping = Setup1D(8, 8, Arguments());
    // Each buffer is 16 bytes long, so the first ends at 0x100F and the second begins inside it at
    // 0x1008. The sizes of 8 and 8 fit the kernel, which leaves the overlap as the reason for the
    // refusal.
    overlapping.buffers = {{0x1000, BytesOf(a)}, {0x1008, BytesOf(b)}};
    LaunchSetup wrongGroup = Setup1D(8, 4, Arguments());
    LaunchSetup zero = Setup1D(0, 8, Arguments());
    LaunchSetup huge = Setup1D(4096, 2048, Arguments());
    // Launch is called directly, as RunKernel expects success. A refusal must carry its own
    // status, not that of a fault, and a message.
    for (const LaunchSetup* setup : {&overlapping, &wrongGroup, &zero, &huge})
    {
        const LaunchResult result = Launch(*program, *setup);
        EXPECT_EQ(result.status, LaunchStatus::BadSetup) << result.message;
        EXPECT_FALSE(result.message.empty());
    }
}

// Combines byte and short loads, a byte store and atomics on local memory in one group of 8 items.
// Local memory is seen from outside only through the copy that item 0 stores at cb1[3].x.
TEST(ExecutorRules, BytesShortsAndLocalAtomicsEqualPlainCpp)
{
    std::vector<std::uint8_t> bytes(32);
    // The step of 37 spreads the values over both halves of the byte range, so sign and zero
    // extension differ for some items: byte 1 is 0xA3, which loads as 163 or as 0xFFFFFFA3.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(0x7E + 37 * i);
    // Twice as long as the eight bytes that are stored. A store that wrote a whole word would
    // spill from item 7 into bytes 8 to 10 and change their fill.
    std::vector<std::uint8_t> stored(16, 0xEE);
    std::vector<std::uint32_t> shared(4, 0);
    Arguments arguments;
    arguments.Set(1, 0, 0x1000);
    arguments.Set(2, 0, 0x2000);
    arguments.Set(3, 0, 0x3000);
    // Per work-item: four loads into r9; a byte store; then local atomics, whose end state work-item 0
    // writes.
    const std::string text =
        Kernel(std::string(g_StoreR9) +
                   "dcl_lds_id(0) 16\ndcl_literal l0, 1, 2, 3, 0\ndcl_literal l1, 4, 8, 12, 0\n",
               "iadd r0.x, vAbsTid0.x, cb1[1].x\n"
               "uav_ubyte_load_id(11) r9.x, r0.x\n"
               "uav_byte_load_id(11) r10.x, r0.x\n"
               "ishl r1.x, vAbsTid0.x, l0.x\n"
               "iadd r1.x, r1.x, cb1[1].x\n"
               "uav_ushort_load_id(11) r11.x, r1.x\n"
               "uav_short_load_id(11) r12.x, r1.x\n"
               "mov r9.y, r10.x\n"
               "mov r9.z, r11.x\n"
               "mov r9.w, r12.x\n"
               "iadd r2.x, vAbsTid0.x, cb1[2].x\n"
               "imad r3.x, vAbsTid0.x, l0.z, l0.x\n"
               "uav_byte_store_id(11) mem0.x, r2.x, r3.x\n"
               "lds_add_id(0) l0.w, l0.x\n"
               "lds_read_umax_id(0) r4.x, l1.x, vAbsTid0.x\n"
               "iadd r5.x, vAbsTid0.x, l1.z\n"
               "lds_read_cmp_xchg_id(0) r6.x, l1.y, l0.w, r5.x\n"
               "fence_threads_lds\n"
               "ieq r7.x, vAbsTid0.x, l0.w\n"
               "if_logicalnz r7.x\n"
               "lds_load_id(0) r8.xyzw, l0.w\n"
               "uav_raw_store_id(11) mem0, cb1[3].x, r8\n"
               "endif\n" +
                   std::string(g_StoreR9Body));
    const KernelRun run =
        RunKernel(text, 8, 8, arguments,
                  {{0x1000, BytesOf(bytes)}, {0x2000, BytesOf(stored)}, {0x3000, BytesOf(shared)}});
    for (std::uint32_t i = 0; i < 8; ++i)
    {
        // The lower address holds the low byte: item 0 has 0x7E and 0xA3, which make 0xA37E, or
        // 0xFFFFA37E when the sign is extended.
        const std::uint16_t half = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        const std::array<std::uint32_t, 4> expected = {
            bytes[i], static_cast<std::uint32_t>(static_cast<std::int8_t>(bytes[i])), half,
            static_cast<std::uint32_t>(static_cast<std::int16_t>(half))};
        EXPECT_EQ(Out(run, i), expected) << "work-item " << i;
        EXPECT_EQ(stored[i], static_cast<std::uint8_t>(3 * i + 1)) << "work-item " << i;
        EXPECT_EQ(stored[i + 8], 0xEE) << "byte " << i + 8 << " was not written";
    }
    // Eight adds of 1; the largest id; the first work-item's compare-exchange wins (12); word 3 untouched.
    EXPECT_EQ(shared, (std::vector<std::uint32_t>{8, 7, 12, 0}));
}
