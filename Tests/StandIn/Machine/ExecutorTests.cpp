#include "KernelRun.h"

#include <gtest/gtest.h>

#include <bit>

using namespace StandIn::Machine;
using namespace StandInTest;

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
    Arguments arguments;
    arguments.Set(0, 0, 0x1000);
    arguments.Set(1, 0, 0x10000);
    arguments.Set(2, 0, 0x20000);
    arguments.Set(3, 0, n);
    LaunchSetup setup = Setup1D(global, 64, arguments);
    setup.buffers = {{0x1000, BytesOf(a)}, {0x10000, BytesOf(b)}, {0x20000, BytesOf(c)}};

    const LaunchResult result = Launch(*program, setup);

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
    Arguments arguments;
    arguments.Set(0, 0, 0x4000);
    LaunchSetup setup = Setup1D(global, 16, arguments);
    setup.buffers = {{0x4000, BytesOf(out)}};

    const LaunchResult result = Launch(*program, setup);

    ASSERT_TRUE(result.ok()) << result.message;
    for (std::uint32_t i = 0; i < global; ++i)
        EXPECT_EQ(out[i], DivergentLoop(i)) << "work-item " << i;
}
