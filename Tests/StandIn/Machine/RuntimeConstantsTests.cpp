#include "Machine/Machine.h"

#include <gtest/gtest.h>

using namespace StandIn::Machine;

TEST(RuntimeConstants, UnusedDimensionsHoldOneAndTheOffsetIsInBothEntries)
{
    LaunchSetup setup;
    setup.dimensions = 2;
    setup.globalSize = {100, 6, 77};
    setup.localSize = {32, 3, 5};
    setup.globalOffset = {7, 9, 11};

    const RuntimeConstantBuffer cb0 = RuntimeConstants(setup);

    const std::array<std::uint32_t, 4> globalSize{100, 6, 1, 0};
    const std::array<std::uint32_t, 4> localSize{32, 3, 1, 0};
    const std::array<std::uint32_t, 4> groups{4, 2, 1, 0}; // 100 / 32 rounded up
    const std::array<std::uint32_t, 4> offset{7, 9, 0, 0};
    const std::array<std::uint32_t, 4> zero{};
    EXPECT_EQ(cb0[0], globalSize);
    EXPECT_EQ(cb0[1], localSize);
    EXPECT_EQ(cb0[2], groups);
    EXPECT_EQ(cb0[6], offset);
    EXPECT_EQ(cb0[9], offset);
    for (std::uint32_t entry : {3u, 4u, 5u, 7u, 8u})
        EXPECT_EQ(cb0[entry], zero) << "entry " << entry;
}
