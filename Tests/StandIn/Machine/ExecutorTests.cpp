#include "KernelRun.h"

#include <gtest/gtest.h>

#include <CL/cl.h>

#include <bit>
#include <thread>

using namespace StandIn::Machine;
using namespace StandInTest;

namespace
{
// VectorAdd.il: c[i] = a[i] + b[i] for the first n work-items of `global`, in groups of `local`.
LaunchResult LaunchVectorAdd(const Program& program, std::uint32_t n, std::uint32_t global,
                             std::uint32_t local, std::vector<float>& a, std::vector<float>& b,
                             std::vector<float>& c)
{
    Arguments arguments;
    arguments.Set(0, 0, 0x100000);
    arguments.Set(1, 0, 0x200000);
    arguments.Set(2, 0, 0x300000);
    arguments.Set(3, 0, n);
    LaunchSetup setup = Setup1D(global, local, arguments);
    setup.buffers = {{0x100000, BytesOf(a)}, {0x200000, BytesOf(b)}, {0x300000, BytesOf(c)}};
    return Launch(program, setup);
}
} // namespace

TEST(Executor, VectorAddEqualsPlainCppAndLeavesTheRestUntouched)
{
    const auto program = BuildOrFail(KernelText("VectorAdd.il"));
    ASSERT_TRUE(program);
    const std::uint32_t n = 1000, global = 1024;
    std::vector<float> a(n), b(n), c(global, -7.5f);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        a[i] = 0.25f * static_cast<float>(i);
        b[i] = 1000.0f - 3.0f * static_cast<float>(i);
    }

    const LaunchResult result = LaunchVectorAdd(*program, n, global, 64, a, b, c);

    ASSERT_TRUE(result.ok()) << result.message;
    for (std::uint32_t i = 0; i < n; ++i)
        ASSERT_EQ(c[i], a[i] + b[i]) << "work-item " << i;
    for (std::uint32_t i = n; i < global; ++i)
        ASSERT_EQ(c[i], -7.5f) << "work-item " << i << " returned before its store";
}

namespace
{
std::uint32_t DivergentLoop(std::uint32_t i)
{
    std::uint32_t sum = 0;
    for (std::uint32_t j = 0; j < i % 9; ++j)
    {
        if (j % 2 == 1)
            continue;
        sum += j * j;
        if (sum > 40)
            break;
    }
    switch (i % 3)
    {
    case 0:
        return sum + 100;
    case 1:
        return sum * 2;
    default:
        return sum;
    }
}
} // namespace

TEST(Executor, DivergentLoopsBreaksContinuesAndSwitchesEqualPlainCpp)
{
    const auto program = BuildOrFail(KernelText("DivergentLoop.il"));
    ASSERT_TRUE(program);
    const std::uint32_t global = 48;
    std::vector<std::uint32_t> out(global, 0xDEADBEEF);

    const LaunchResult result = LaunchOnOneBuffer(*program, global, 16, out);

    ASSERT_TRUE(result.ok()) << result.message;
    for (std::uint32_t i = 0; i < global; ++i)
        EXPECT_EQ(out[i], DivergentLoop(i)) << "work-item " << i;
}

TEST(Executor, LocalMemoryReductionHoldsItsBarriers)
{
    const auto program = BuildOrFail(KernelText("LocalReduction.il"));
    ASSERT_TRUE(program);
    const std::uint32_t groups = 5, global = 64 * groups;
    std::vector<std::uint32_t> in(global), out(groups, 0);
    for (std::uint32_t i = 0; i < global; ++i)
        in[i] = i * 2654435761u;
    Arguments arguments;
    arguments.Set(0, 0, 0x100);
    arguments.Set(1, 0, 0x8000);
    LaunchSetup setup = Setup1D(global, 64, arguments);
    setup.buffers = {{0x100, BytesOf(in)}, {0x8000, BytesOf(out)}};

    const LaunchResult result = Launch(*program, setup);

    ASSERT_TRUE(result.ok()) << result.message;
    for (std::uint32_t g = 0; g < groups; ++g)
    {
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < 64; ++i)
            sum += in[g * 64 + i];
        EXPECT_EQ(out[g], sum) << "group " << g;
    }
}

TEST(Executor, AtomicHistogramAndTicketsAreExactAndRepeatable)
{
    const auto program = BuildOrFail(KernelText("Histogram.il"));
    ASSERT_TRUE(program);
    const std::uint32_t global = 200;
    std::vector<std::uint32_t> in(global);
    for (std::uint32_t i = 0; i < global; ++i)
        in[i] = (i * 7919u) ^ (i >> 3);
    std::vector<std::uint32_t> expectedBins(16, 0);
    for (std::uint32_t v : in)
        ++expectedBins[v & 15];

    std::vector<std::uint32_t> firstTickets;
    for (int run = 0; run < 2; ++run)
    {
        std::vector<std::uint32_t> bins(16, 0), counter(1, 0), tickets(global, 0);
        Arguments arguments;
        arguments.Set(0, 0, 0x1000);
        arguments.Set(1, 0, 0x2000);
        arguments.Set(2, 0, 0x3000);
        arguments.Set(3, 0, 0x4000);
        LaunchSetup setup = Setup1D(global, 40, arguments);
        setup.buffers = {{0x1000, BytesOf(in)},
                         {0x2000, BytesOf(bins)},
                         {0x3000, BytesOf(counter)},
                         {0x4000, BytesOf(tickets)}};

        const LaunchResult result = Launch(*program, setup);

        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(bins, expectedBins);
        EXPECT_EQ(counter[0], global);
        // Groups run in order and a group's atomics in order of its work-items.
        for (std::uint32_t i = 0; i < global; ++i)
            EXPECT_EQ(tickets[i], i);
        if (run == 1)
        {
            EXPECT_EQ(tickets, firstTickets);
        }
        firstTickets = tickets;
    }
}

namespace
{
struct Rgba8Image
{
    std::uint32_t width = 8, height = 6;
    std::vector<std::uint8_t> texels;
    Rgba8Image() : texels(static_cast<std::size_t>(width) * height * 4)
    {
        for (std::size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    Image Binding(std::uint32_t id)
    {
        Image image;
        image.binding = Image::Binding::Resource;
        image.id = id;
        image.format = {CL_RGBA, CL_UNORM_INT8};
        image.width = width;
        image.height = height;
        image.bytes = std::as_writable_bytes(std::span(texels));
        return image;
    }
};

Image FloatImage(std::vector<float>& texels, std::uint32_t width, std::uint32_t height)
{
    Image image;
    image.binding = Image::Binding::Uav;
    image.id = 1;
    image.format = {CL_RGBA, CL_FLOAT};
    image.width = width;
    image.height = height;
    image.bytes = std::as_writable_bytes(std::span(texels));
    return image;
}
} // namespace

TEST(Executor, ImageCopyConvertsTexelsByFormat)
{
    const auto program = BuildOrFail(KernelText("ImageCopy.il"));
    ASSERT_TRUE(program);
    Rgba8Image src;
    std::vector<float> dst(src.texels.size(), -1.0f);
    LaunchSetup setup;
    setup.dimensions = 2;
    setup.globalSize = {8, 8,
                        1}; // two rows of work-items past the image: their loads and stores fall outside
    setup.localSize = {4, 4, 1};
    setup.images = {src.Binding(0), FloatImage(dst, src.width, src.height)};

    const LaunchResult result = Launch(*program, setup);

    ASSERT_TRUE(result.ok()) << result.message;
    for (std::size_t i = 0; i < dst.size(); ++i)
        ASSERT_EQ(dst[i], static_cast<float>(src.texels[i]) / 255.0f) << "channel " << i;
}

TEST(Executor, PointSamplingFollowsTheSamplersAddressing)
{
    const auto program = BuildOrFail(KernelText("SampleImage.il"));
    ASSERT_TRUE(program);
    Rgba8Image src;
    Arguments arguments;
    arguments.Set(0, 0, std::bit_cast<std::uint32_t>(static_cast<float>(src.width)));
    arguments.Set(0, 1, std::bit_cast<std::uint32_t>(static_cast<float>(src.height)));
    const struct
    {
        Sampler::Addressing addressing;
        bool bRepeats;
    } cases[] = {{Sampler::Addressing::Repeat, true}, {Sampler::Addressing::ClampToEdge, false}};
    for (const auto& c : cases)
    {
        std::vector<float> dst(src.texels.size(), -1.0f);
        LaunchSetup setup;
        setup.dimensions = 2;
        setup.globalSize = {src.width, src.height, 1};
        setup.localSize = {8, 2, 1};
        setup.arguments = arguments.Bytes();
        setup.images = {src.Binding(0), FloatImage(dst, src.width, src.height)};
        setup.samplers = {{0, true, c.addressing, false}};

        const LaunchResult result = Launch(*program, setup);

        ASSERT_TRUE(result.ok()) << result.message;
        for (std::uint32_t y = 0; y < src.height; ++y)
            for (std::uint32_t x = 0; x < src.width; ++x)
            {
                const std::uint32_t sx = c.bRepeats ? x : src.width - 1;
                for (std::uint32_t ch = 0; ch < 4; ++ch)
                    ASSERT_EQ(dst[(y * src.width + x) * 4 + ch],
                              static_cast<float>(src.texels[(y * src.width + sx) * 4 + ch]) / 255.0f)
                        << "texel " << x << ", " << y << (c.bRepeats ? " repeating" : " clamping");
            }
    }
}

TEST(Executor, APatchedKernelCapturesTheStopOfEveryWorkItem)
{
    // The same stop with 32-bit pointers and with 64-bit ones, whose buffers lie above 4 GiB.
    const struct
    {
        const char* kernel;
        std::uint64_t results, mask;
    } forms[] = {{"PatchedLoopStop.il", 0x8000, 0x9000},
                 {"PatchedLoopStop64.il", 0x200008000ull, 0x200009000ull}};
    for (const auto& form : forms)
    {
        const std::string text = KernelText(form.kernel);
        // The debugger hands the patched kernel over as text it disassembled; it must read back the same.
        const AssembleResult tokens = Assemble(text);
        ASSERT_TRUE(tokens.ok()) << tokens.error->message;
        const DisassembleResult disassembly = Disassemble(tokens.tokens);
        ASSERT_TRUE(disassembly.ok()) << disassembly.error;
        const auto program = BuildOrFail(disassembly.text);
        ASSERT_TRUE(program);

        // Two groups of ten, with a global offset that the result index must not include.
        const std::uint32_t global = 20;
        std::vector<std::uint32_t> results(std::size_t(global) * 4, 0xEEEEEEEE), mask(global, 0xEEEEEEEE);
        Arguments arguments;
        arguments.Set64(2, form.results);
        arguments.Set64(3, form.mask);
        arguments.Set(4, 0, 0);
        LaunchSetup setup = Setup1D(global, 10, arguments);
        setup.globalOffset = {100, 0, 0};
        setup.buffers = {{form.results, BytesOf(results)}, {form.mask, BytesOf(mask)}};

        const LaunchResult result = Launch(*program, setup);

        ASSERT_TRUE(result.ok()) << form.kernel << ": " << result.message;
        for (std::uint32_t gid = 0; gid < global; ++gid)
        {
            // Plain C++: r0.x after the stop instruction in iteration 2, or after the last one reached.
            const std::uint32_t n = gid % 5;
            std::uint32_t r0 = 0, captured = 0;
            bool bReached = false;
            for (std::uint32_t i = 0; i < n && i <= 2; ++i)
            {
                r0 += i;
                captured = r0;
                bReached = i == 2;
            }
            EXPECT_EQ(mask[gid], bReached ? 1u : 0u) << form.kernel << ", work-item " << gid;
            EXPECT_EQ(results[std::size_t(gid) * 4], captured) << form.kernel << ", work-item " << gid;
            EXPECT_EQ(results[gid * 4 + 1], 0u) << form.kernel << ", work-item " << gid;
        }
    }
}

TEST(Executor, AnOutlineMacroRunsInPlaceAndItsReturnLeavesTheFunction)
{
    const auto program = BuildOrFail(KernelText("OutlineMacro.il"));
    ASSERT_TRUE(program);
    EXPECT_EQ(InfoOf(*program).macros, std::vector<std::uint32_t>{1});
    EXPECT_EQ(InfoOf(*program).entryCall, 1u);
    const std::uint32_t global = 12;
    std::vector<std::uint32_t> out(global, 7);

    const LaunchResult result = LaunchOnOneBuffer(*program, global, 4, out);

    ASSERT_TRUE(result.ok()) << result.message;
    for (std::uint32_t i = 0; i < global; ++i)
        EXPECT_EQ(out[i], i % 2 == 1 ? 7u : i + 100) << "work-item " << i;
}

TEST(Executor, OneProgramLaunchesFromSeveralThreadsAtOnce)
{
    const auto program = BuildOrFail(KernelText("VectorAdd.il"));
    ASSERT_TRUE(program);
    const std::uint32_t n = 4096;
    struct Work
    {
        std::vector<float> a, b, c;
        LaunchResult result;
    };
    std::vector<Work> work(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < work.size(); ++t)
        threads.emplace_back(
            [&, t]
            {
                Work& w = work[t];
                w.a.assign(n, static_cast<float>(t));
                w.b.resize(n);
                for (std::uint32_t i = 0; i < n; ++i)
                    w.b[i] = static_cast<float>(i);
                w.c.assign(n, 0.0f);
                w.result = LaunchVectorAdd(*program, n, n, 256, w.a, w.b, w.c);
            });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t t = 0; t < work.size(); ++t)
    {
        ASSERT_TRUE(work[t].result.ok()) << work[t].result.message;
        for (std::uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(work[t].c[i], static_cast<float>(t) + static_cast<float>(i))
                << "thread " << t << ", item " << i;
    }
}
