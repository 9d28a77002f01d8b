// What a front end reads after a stop: the variables of one item, with the registers the stop wrote marked.
#include "DXXTestPrograms.h"
#include "RecordingHost.h"
#include "ShaderDebuggerDX11.h"
#include "ShaderDebuggerVariables.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace
{

using namespace NEB_ShaderDebugger;

TEST(Variables, AnInvalidThreadBecomesTheFirstActiveOneAndTheStopsRegisterIsMarked)
{
    // The unique_ptr owns the host through its base class, while the raw pointer keeps the
    // RecordingHost type the test needs for Device() and log.
    auto* pHost = new DXXTest::RecordingHost();
    std::unique_ptr<CShaderDebuggerHost> pOwner(pHost);
    auto* pDebugger = new CShaderDebuggerDX11(pHost);
    pHost->RegisterDebugger(pDebugger);
    pHost->Device().BindApplicationShader(ShaderUtils::ST_Compute);
    const DXXTest::Bytes shader = DXXTest::SquaresComputeShader();
    // One group in each direction; together with the 4 by 2 size expected below, that single group
    // spans the whole grid of items.
    ShaderUtils::ThreadID groups{};
    groups.type = ShaderUtils::TID_3D;
    groups.x = groups.y = groups.z = groups.nSubResource = 1;
    // A fatal assertion, since the step and the variables below mean nothing without a running
    // session.
    ASSERT_TRUE(pDebugger->StartDebugging(shader.data(), shader.size(), nullptr, &groups, DM_Asm));
    ASSERT_TRUE(pDebugger->Step()); // stop 1: mad r1.x

    // Coordinates of -1 name no item, so GetVariables has to choose one itself.
    ShaderUtils::ThreadID none{};
    none.type = ShaderUtils::TID_2D;
    none.x = none.y = -1;
    // The caller owns the returned object. The choice is checked twice, on this object and on the
    // debugger's current thread, because the call changes both.
    const std::unique_ptr<CShaderDebuggerVariables> pVariables(pDebugger->GetVariables(none));
    // Every item ran (the recording host's masks are all set): the first one is chosen and kept.
    EXPECT_EQ(pVariables->GetThreadID().x, 0);
    EXPECT_EQ(pVariables->GetThreadID().y, 0);
    EXPECT_EQ(pDebugger->GetCurrentThread().x, 0);
    EXPECT_EQ(pVariables->GetWidth(), 4u);
    EXPECT_EQ(pVariables->GetHeight(), 2u);
    // Keyed by name, so the order of the variables doesn't matter, yet comparing whole maps still
    // fails on a missing or an extra one. Bit 0 of a mask stands for x, hence 0x1 for r1.x.
    std::map<std::string, RegisterMask> changed;
    for (const auto& variable : pVariables->GetVariables())
    {
        changed[variable.m_strName] = variable.m_ChangedMask;
    }
    // r1.x was written by this stop, r0 by the one before, the thread id is an input.
    EXPECT_EQ(changed, (std::map<std::string, RegisterMask>{{"r0", 0}, {"r1", 0x1}, {"vThreadID", 0}}));
}

// A variable's values are built from a register's channels element by element; the expected elements are
// written out by hand.
TEST(Variables, ChannelMapsAndMasksWorkOnWholeElements)
{
    auto* pHost = new DXXTest::RecordingHost();
    std::unique_ptr<CShaderDebuggerHost> pOwner(pHost);
    auto* pDebugger = new CShaderDebuggerDX11(pHost);
    pHost->RegisterDebugger(pDebugger);
    const float source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    using Floats = std::vector<float>;
    // Runs one mapping over two elements of four floats. map[i] names the source channel that goes
    // to destination channel i, and 4 means no source. With pInitial the call writes into an
    // existing buffer, without it the call allocates one; a refused call comes back as an empty
    // vector.
    auto mapped = [&](const unsigned char(&map)[4], const float* pInitial)
    {
        unsigned char* pData = nullptr;
        std::unique_ptr<unsigned char[]> pOwned;
        if (pInitial != nullptr)
        {
            pOwned.reset(new unsigned char[sizeof(source)]);
            std::memcpy(pOwned.get(), pInitial, sizeof(source));
            pData = pOwned.get();
        }
        if (!pDebugger->CreateDataWithChannelMap(&pData, source, 2, 1, 1, ShaderUtils::BF_RGBA_32F, map))
        {
            return Floats{};
        }
        // A buffer allocated by the call belongs to the caller and is released with delete[]; one
        // made from pInitial already has its owner.
        if (pOwned == nullptr)
        {
            pOwned.reset(pData);
        }
        Floats result(8);
        std::memcpy(result.data(), pData, sizeof(source));
        return result;
    };
    const float nines[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(mapped({0, 1, 2, 3}, nullptr), (Floats{1, 2, 3, 4, 5, 6, 7, 8}));
    // Channel 1 of {1, 2, 3, 4} is 2 and of {5, 6, 7, 8} is 6; the unmapped channels of a new
    // buffer read 0.
    EXPECT_EQ(mapped({1, 4, 4, 4}, nullptr), (Floats{2, 0, 0, 0, 6, 0, 0, 0}));
    // In an existing buffer the unmapped channels keep their 9, which lets several registers fill
    // one variable in turn.
    EXPECT_EQ(mapped({1, 4, 4, 4}, nines), (Floats{2, 9, 9, 9, 6, 9, 9, 9}));
    // z takes channel 3 and w takes channel 0: 4 and 1 from the first element, 8 and 5 from the
    // second.
    EXPECT_EQ(mapped({4, 4, 3, 0}, nines), (Floats{9, 9, 4, 1, 9, 9, 8, 5}));
    EXPECT_EQ(mapped({4, 4, 4, 4}, nullptr), Floats{}) << "a map that names no channel gives no data";

    // Channels of one byte instead of four: the step between them has to follow the format, and
    // the reversed map turns 1, 2, 3, 4 into 4, 3, 2, 1.
    const unsigned char bytes[4] = {1, 2, 3, 4};
    unsigned char* pBytes = nullptr;
    ASSERT_TRUE(pDebugger->CreateDataWithChannelMap(&pBytes, bytes, 1, 1, 1, ShaderUtils::BF_RGBA_8,
                                                    std::array<unsigned char, 4>{3, 2, 1, 0}.data()));
    const std::unique_ptr<unsigned char[]> pOwnedBytes(pBytes);
    EXPECT_EQ(std::vector<unsigned char>(pBytes, pBytes + 4), (std::vector<unsigned char>{4, 3, 2, 1}));

    float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The mask names the channels to keep: 0x3 leaves x and y and zeroes z and w in both elements,
    // in place.
    ASSERT_TRUE(pDebugger->ClearDataWithMask(reinterpret_cast<unsigned char*>(values), 2, 1, 1,
                                             ShaderUtils::BF_XYZW_32F, 0x3));
    EXPECT_EQ(Floats(values, values + 8), (Floats{1, 2, 0, 0, 5, 6, 0, 0}));
    EXPECT_FALSE(pDebugger->ClearDataWithMask(nullptr, 2, 1, 1, ShaderUtils::BF_XYZW_32F, 0x3));

    // Formats without four channels are refused, with the reason logged.
    unsigned char* pNone = nullptr;
    const unsigned char identity[4] = {0, 1, 2, 3};
    EXPECT_FALSE(
        pDebugger->CreateDataWithChannelMap(&pNone, source, 2, 1, 1, ShaderUtils::BF_R_32, identity));
    EXPECT_NE(pHost->log.find("Can't have one channel type"), std::string::npos) << pHost->log;
    EXPECT_FALSE(pDebugger->ClearDataWithMask(reinterpret_cast<unsigned char*>(values), 2, 1, 1,
                                              ShaderUtils::BF_RAW, 0x3));
    EXPECT_NE(pHost->log.find("type is invalid"), std::string::npos) << pHost->log;
    // The refused call left the pointer null, so there is nothing to free here.
    EXPECT_EQ(pNone, nullptr);
}

} // namespace
