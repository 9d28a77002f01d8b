/*
 * Runs small kernels, written as text, on the machine and compares what they store with values
 * worked out in C++. Kernel puts a body in front of code that stores r9 for each work-item,
 * RunKernel builds and launches that text over one output buffer, and Outcome hands back the four
 * words of an item. RunKernel does not judge the launch, so the tests check `result` before they
 * read the words, or expect a fault there. The tests of refused builds and of the round trip
 * through the assembler work on text or tokens and launch nothing.
 */
#include "KernelRun.h"

#include <gtest/gtest.h>

#include <CL/cl.h>

#include <array>

using namespace StandIn::Machine;
using namespace StandInTest;

namespace
{
using U = std::uint32_t;
using Quad = std::array<U, 4>;

// Has to fit in 32 bits: RunKernel narrows it to U for cb1[0].x, and the kernel works out its
// store address in the single word r8.x.
constexpr std::uint64_t kOut = 0x20000;

// A kernel that runs `body` and stores r9 at out + 16 * gid, out being cb1[0].x.
std::string Kernel(const std::string& declarations, const std::string& body)
{
    // The tail uses l9 and r8 itself, so `declarations` must leave l9 alone, and what a body keeps
    // in r8 is lost. Shifting the id left by 4 gives 16 bytes per item: item 3 stores at 0x20000 +
    // 48 = 0x20030.
    return "il_cs_2_0\ndcl_cb cb1[1]\ndcl_literal l9, 4, 0, 0, 0\n" + declarations + body +
           "ishl r8.x, vAbsTid0.x, l9.x\n"
           "iadd r8.x, r8.x, cb1[0].x\n"
           "uav_raw_store_id(11) mem0, r8.x, r9\n"
           "ret_dyn\nend\n";
}

struct Outcome
{
    LaunchResult result;
    std::vector<U> out;
    // There is no range check: `item` must be below the item count given to RunKernel, which sizes
    // `out` to four words per item.
    Quad At(std::size_t item) const
    {
        return {out[4 * item], out[4 * item + 1], out[4 * item + 2], out[4 * item + 3]};
    }
};

Outcome RunKernel(const std::string& text, U items, std::vector<StandIn::Machine::Image> images = {})
{
    Outcome run;
    // The fill differs from the zeros that many tests expect, so a row that no store reached
    // cannot pass for a computed one.
    run.out.assign(std::size_t(items) * 4, 0xCDCDCDCDu);
    const auto program = BuildOrFail(text);
    // After a failed build nothing was launched, and `out` still holds the fill in every word.
    if (!program)
        return run;
    Arguments arguments;
    arguments.Set(0, 0, static_cast<U>(kOut));
    // All items form one group. The kernel's stores are read back from run.out, so the vector must
    // not be resized between here and the end of Launch.
    LaunchSetup setup = Setup1D(items, items, arguments);
    setup.buffers.push_back({kOut, BytesOf(run.out)});
    setup.images = std::move(images);
    run.result = Launch(*program, setup);
    return run;
}
} // namespace

// Item 2 shows the partly given entry: 21 from the fixed index, 30 from icb0[2].x, then 0 for
// icb0[2].w, since the list stops after 31. Items 3 and 4 index whole entries that do not exist
// and get 0 as well.
TEST(ComputeKernelOps, ImmediateConstantsReadByImmediateAndRegisterIndexAndZeroPastTheirEnd)
{
    // Three entries of four values; the last one only partly given.
    const std::vector<U> constants = {10, 11, 12, 13, 20, 21, 22, 23, 30, 31};
    std::string declaration = "dcl_cb_icb";
    for (std::size_t i = 0; i < constants.size(); ++i)
        declaration += (i == 0 ? " " : ", ") + std::to_string(constants[i]);
    // In item 0 the isub leaves 0xFFFFFFFF in r1.x, and the +1 in the index brings it back to
    // entry 0, so 13 is expected there. The sum therefore has to wrap in 32 bits.
    const std::string text =
        Kernel(declaration + "\ndcl_literal l0, 1, 0, 0, 0\n", "mov r9.x, icb0[1].y\n"
                                                               "mov r9.y, icb0[vAbsTid0.x+0].x\n"
                                                               "isub r1.x, vAbsTid0.x, l0.x\n"
                                                               "mov r9.z, icb0[r1.x+1].w\n"
                                                               "mov r9.w, icb0[7].x\n");
    constexpr U items = 5; // indices 0 to 4 run past the three entries, and one below them
    const Outcome run = RunKernel(text, items);
    ASSERT_TRUE(run.result.ok()) << run.result.message;
    // The model of a read: entry e, component c is value 4e + c of the flat list, or 0 outside it.
    // Signed 64-bit arithmetic keeps the comparisons with zero and with the list's size free of
    // wrapping.
    const auto entry = [&](std::int64_t e, std::size_t c) -> U
    {
        const std::int64_t i = e * 4 + static_cast<std::int64_t>(c);
        return e >= 0 && i < static_cast<std::int64_t>(constants.size())
                   ? constants[static_cast<std::size_t>(i)]
                   : 0;
    };
    for (U i = 0; i < items; ++i)
        EXPECT_EQ(run.At(i), (Quad{entry(1, 1), entry(i, 0), entry(i, 3), 0})) << "work-item " << i;
}

// Registers r1 and r-1 get different values, 7 and 100, so r9.x would show 100 if the sign were
// dropped. The masked id in r-2 then picks the element of x0: item 5 writes and reads x0[1].
TEST(ComputeKernelOps, InternalTemporariesAreRegistersOfTheirOwnAndCanIndex)
{
    const std::string text = Kernel("dcl_indexed_temp_array x0[4]\ndcl_literal l0, 7, 100, 3, 0\n",
                                    "mov r1.x, l0.x\n"
                                    "mov r-1.x, l0.y\n"
                                    "iand r-2.x, vAbsTid0.x, l0.z\n"
                                    "mov x0[r-2.x+0].x, r-1.x\n"
                                    "mov r9.x, r1.x\n"
                                    "mov r9.y, r-1.x\n"
                                    "mov r9.z, x0[r-2.x+0].x\n"
                                    "mov r9.w, r-2.x\n");
    const Outcome run = RunKernel(text, 6);
    ASSERT_TRUE(run.result.ok()) << run.result.message;
    for (U i = 0; i < 6; ++i)
        EXPECT_EQ(run.At(i), (Quad{7, 100, 100, i & 3})) << "work-item " << i;
}

TEST(ComputeKernelOps, ImageAndBufferQueriesGiveTheBoundSizes)
{
    // 16384 bytes are more than either shape needs at four bytes a texel: 13 * 7 * 4 = 364 for the
    // image and 300 * 4 = 1200 for the buffer.
    std::vector<std::byte> texels(64 * 64 * 4);
    StandIn::Machine::Image image;
    image.binding = StandIn::Machine::Image::Binding::Resource;
    image.id = 2;
    image.format = {CL_RGBA, CL_UNORM_INT8};
    image.width = 13;
    image.height = 7;
    image.depth = 1;
    image.bytes = texels;
    StandIn::Machine::Image buffer = image;
    buffer.id = 5;
    buffer.width = 300;
    buffer.height = 1;
    // Work-item 0 asks for level 0, the others for a level that the image lacks.
    const std::string text = Kernel("", "resinfo_resource(2) r9, vAbsTid0.x\n"
                                        "bufinfo_resource(5) r1\n"
                                        "iadd r9.w, r9.w, r1.x\n");
    const Outcome run = RunKernel(text, 2, {image, buffer});
    ASSERT_TRUE(run.result.ok()) << run.result.message;
    // The query's own w is 1 for a level that exists and 0 for one that does not; the kernel adds
    // the buffer's width of 300 to it, so one row checks both queries.
    EXPECT_EQ(run.At(0), (Quad{13, 7, 1, 1 + 300}));
    EXPECT_EQ(run.At(1), (Quad{0, 0, 0, 300}));

    // The same kernel without resource 5 still builds; the launch is what fails, and its message
    // has to name the resource.
    const Outcome unbound = RunKernel(text, 2, {image});
    EXPECT_EQ(unbound.result.status, LaunchStatus::Fault);
    EXPECT_NE(unbound.result.message.find("resource 5"), std::string::npos) << unbound.result.message;
}

TEST(ComputeKernelOps, WhatTheseInstructionsCannotMeanFailsTheBuildByName)
{
    // One entry more than a constant buffer holds.
    std::string tooMany = "dcl_cb_icb 0";
    // With the leading 0 this makes 4097 * 4 = 16388 values, which is 4097 entries.
    for (int i = 1; i < 4097 * 4; ++i)
        tooMany += ", " + std::to_string(i);
    const struct
    {
        std::string text;
        std::string expected; // a part of the build log
    } cases[] = {
        {Kernel("", "mov r9, icb0[0]\n"), "dcl_cb_icb"},
        {Kernel("dcl_cb_icb 1, 2, 3, 4\n", "mov r9, icb0\n"), "index"},
        {Kernel("dcl_cb_icb 1, 2, 3, 4\n", "mov icb0[0], r1\n"), "icb"},
        {Kernel("dcl_cb_icb 1, 2, 3, 4\ndcl_cb_icb 1, 2, 3, 5\n", ""), "dcl_cb"},
        {Kernel(tooMany + "\n", ""), "4096 entries"},
        {Kernel("", "ffb r9, r1\n"), "ffb"},
        {Kernel("", "ffb_ctrl(4) r9, r1\n"), "ffb"},
    };
    for (const auto& c : cases)
    {
        // The kernels are only built, never launched, and the log is searched for a fragment, so
        // its wording may change as long as the name stays in it.
        const BuildResult built = BuildFromText(c.text);
        EXPECT_FALSE(built.ok()) << c.text;
        EXPECT_NE(built.log.find(c.expected), std::string::npos) << "log: " << built.log << "\nkernel:\n"
                                                                 << c.text;
    }
}

// The comparison is exact, so the text must be spelled as the disassembler prints it, with
// hexadecimal constants and one blank after each comma. Five constants cover a list that is not a
// multiple of four, and r-3.y+2 an index with a negative register number and an offset.
TEST(ComputeKernelOps, FirstBitFormsAndImmediateConstantsReadBackAsTheyWereWritten)
{
    const std::string text = "il_cs_2_0\n"
                             "dcl_cb_icb 0x1, 0x2, 0x3, 0x4, 0x5\n"
                             "ffb_lo r0, r1\n"
                             "ffb_hi r0, r1\n"
                             "ffb_shi r0, icb0[r-3.y+2]\n"
                             "ffb_ctrl(0x7) r0, r1\n"
                             "end\n";
    const AssembleResult assembled = Assemble(text);
    ASSERT_TRUE(assembled.ok()) << assembled.error->message;
    const DisassembleResult disassembled = Disassemble(assembled.tokens);
    ASSERT_TRUE(disassembled.ok()) << disassembled.error;
    EXPECT_EQ(disassembled.text, text);
}

// The index r1.x is the id modulo 4 and r1.x+1 reaches 4, hence five elements in x0. The component
// x0[r1.x+1].y is never written, so r9.w must be 0.
TEST(ComputeKernelOps, IndexedTemporariesTakeLoadsAndSixtyFourBitResultsByIndex)
{
    const std::string text = Kernel("dcl_indexed_temp_array x0[5]\n"
                                    "dcl_literal l0, 3, 1, 0, 0\n"
                                    "dcl_literal l1, 0xFFFFFFFF, 0, 4, 0\n",
                                    "iand r1.x, vAbsTid0.x, l0.x\n"
                                    "mov r2.x, vAbsTid0.x\n"
                                    "mov r2.y, l0.y\n"
                                    "i64add x0[r1.x+0].xy, r2.xy, l1.xy\n"
                                    "ishl r3.x, vAbsTid0.x, l1.z\n"
                                    "iadd r3.x, r3.x, cb1[0].x\n"
                                    "uav_raw_load_id(11) x0[r1.x+1].x, r3.x\n"
                                    "mov r9.xy, x0[r1.x+0].xy\n"
                                    "mov r9.z, x0[r1.x+1].x\n"
                                    "mov r9.w, x0[r1.x+1].y\n");
    const Outcome run = RunKernel(text, 6);
    ASSERT_TRUE(run.result.ok()) << run.result.message;
    for (U i = 0; i < 6; ++i)
    {
        // (i + 2^32) + 0xFFFFFFFF as 64 bits; the load reads the word the store below has not yet written.
        const std::uint64_t sum = (std::uint64_t(1) << 32) + i + 0xFFFFFFFFull;
        // Item 0 gives 0x1FFFFFFFF, words 0xFFFFFFFF and 1; item 1 gives 0x200000000, words 0 and
        // 2, so the carry into the upper word is covered.
        EXPECT_EQ(run.At(i), (Quad{U(sum), U(sum >> 32), 0xCDCDCDCDu, 0})) << "work-item " << i;
    }
}
