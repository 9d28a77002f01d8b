// Result histories: a register's result history. Masked captures on 1-D, 2-D and 3-D sizes are checked
// against a plain per-work-item array computed here; values are compared as 32-bit words, NaN patterns
// included.
#include "FrameworkTestHost.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerResult.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace NEB_ShaderDebugger;
using FrameworkTest::CRecordingHost;

namespace
{

using Words = std::array<std::uint32_t, 4>;

// One dispatch size. A dimension that is not used must be 1, never 0: Items multiplies the three,
// and RandomCapture divides by w * h to find a work-item's depth slice.
struct Size3
{
    const char* szName;
    std::uint32_t w, h, d;
};

ShaderUtils::BufferDesc DescFor(const Size3& size, ShaderUtils::BufferFormat format)
{
    ShaderUtils::BufferDesc desc;
    desc.m_Type = ShaderUtils::BT_Buffer;
    desc.m_Format = format;
    desc.m_Usage = format == ShaderUtils::BF_R_32 ? ShaderUtils::BU_ExecMask : ShaderUtils::BU_Results;
    desc.m_ShaderType = ShaderUtils::ST_Compute;
    desc.m_nWidth = size.w;
    desc.m_nHeight = size.h;
    desc.m_nDepth = size.d;
    desc.m_nArraySize = 1;
    return desc;
}

// Bit patterns a float copy would change or a float comparison would confuse.
constexpr std::uint32_t kPatterns[] = {0x7F800001u, 0xFF800001u, 0x7FA00000u, 0x7FC00000u, 0x80000000u,
                                       0x00000000u, 0x00000001u, 0xFFFFFFFFu, 0x3F800000u, 0x7F800000u};

// One simulated register capture. nCount == 0 means the whole register; otherwise nCount
// components starting at nSrc land in the components starting at nDest, and both ranges must stay
// inside the four words.
struct Capture
{
    std::vector<Words> values;       // per work-item, index x + w * (y + h * z)
    std::vector<std::uint32_t> mask; // per work-item, 0 inactive
    std::size_t nDest = 0, nSrc = 0, nCount = 0;
};

class MaskedCaptures : public ::testing::TestWithParam<Size3>
{
protected:
    std::size_t Items() const { return std::size_t{GetParam().w} * GetParam().h * GetParam().d; }

    // Returns a raw pointer that the test hands on to the result and does not delete. The checks
    // are EXPECT_TRUE because a fatal ASSERT_ macro cannot be used in a function that returns a
    // value.
    CShaderDebuggerBuffer* MakeBuffer(ShaderUtils::BufferFormat format, const void* pData)
    {
        auto* pBuffer = new CShaderDebuggerBuffer(&m_Host);
        EXPECT_TRUE(pBuffer->Create(DescFor(GetParam(), format), nullptr));
        // Depth slices are sub-resources: fill them all.
        EXPECT_TRUE(pBuffer->UpdateData(pData, 0, 0, -1));
        return pBuffer;
    }

    // Kinds 0 to 2 capture the whole register under different masks. Kind 3 shares the random mask
    // of the default case and adds a component range. The generator is taken by reference, so each
    // call continues one sequence.
    Capture RandomCapture(std::mt19937& rng, int nKind)
    {
        Capture capture;
        capture.values.resize(Items());
        capture.mask.resize(Items());
        for (Words& words : capture.values)
        {
            for (std::uint32_t& word : words)
            {
                word = rng() % 3 == 0 ? kPatterns[rng() % std::size(kPatterns)]
                                      : static_cast<std::uint32_t>(rng());
            }
        }
        const Size3& size = GetParam();
        for (std::size_t i = 0; i < Items(); ++i)
        {
            // Undoes the index formula x + w * (y + h * z): in the 4 x 3 x 3 size, item 25 gives
            // 25 / 12 = 2, the last slice.
            const std::size_t z = i / (std::size_t{size.w} * size.h);
            switch (nKind)
            {
            case 0: // every work-item ran
                // Gives 1 to 7, so active is tested as any non-zero word and not just as 1 or all
                // ones.
                capture.mask[i] = 1 + static_cast<std::uint32_t>(rng() % 7);
                break;
            case 1: // only the later depth slices ran (a 1-D or 2-D size: nothing ran)
                capture.mask[i] = z > 0 ? 0xFFFFFFFFu : 0;
                break;
            default:
                // Setting the low bit keeps a random word of 0 from turning an active work-item
                // into an inactive one.
                capture.mask[i] = rng() % 2 == 0 ? 0 : static_cast<std::uint32_t>(rng() | 1u);
                break;
            }
        }
        if (nKind == 3)
        {
            capture.nCount = 1 + rng() % 3;
            // Both starts leave room for the count: with nCount = 3 they are 0 or 1, so the last
            // component touched is at most 1 + 3 - 1 = 3. With nCount = 1 they run from 0 to 3.
            capture.nDest = rng() % (5 - capture.nCount);
            capture.nSrc = rng() % (5 - capture.nCount);
        }
        return capture;
    }

    // What the result must hold after the capture: plain per-work-item logic.
    static void Expect(std::vector<Words>& model, bool& bHasValue, const Capture& capture)
    {
        const std::size_t nItems = capture.values.size();
        bool bAllActive = true;
        for (std::uint32_t m : capture.mask)
        {
            bAllActive = bAllActive && m != 0;
        }
        // Inactive work-items can keep an old value only if there is one. A first capture of the
        // whole register is therefore taken as it is, inactive items included.
        const bool bPartial = bHasValue && !bAllActive;
        if (!bPartial && capture.nCount == 0)
        {
            model = capture.values;
        }
        else
        {
            if (!bHasValue)
            {
                model.assign(nItems, Words{0, 0, 0, 0});
            }
            const std::size_t nCount = capture.nCount == 0 ? 4 : capture.nCount;
            for (std::size_t i = 0; i < nItems; ++i)
            {
                if (capture.mask[i] == 0)
                {
                    continue;
                }
                for (std::size_t c = 0; c < nCount; ++c)
                {
                    model[i][capture.nDest + c] = capture.values[i][capture.nSrc + c];
                }
            }
        }
        bHasValue = true;
    }

    void CheckAgainst(const CShaderDebuggerResult& result, const std::vector<Words>& model, int nStep)
    {
        const Size3& size = GetParam();
        ASSERT_NE(result.GetResult(), nullptr);
        const ShaderUtils::ThreadIDType type = size.d > 1   ? ShaderUtils::TID_3D
                                               : size.h > 1 ? ShaderUtils::TID_2D
                                                            : ShaderUtils::TID_1D;
        for (std::uint32_t z = 0; z < size.d; ++z)
        {
            for (std::uint32_t y = 0; y < size.h; ++y)
            {
                for (std::uint32_t x = 0; x < size.w; ++x)
                {
                    // Must match the order in which the buffers were filled: (1, 2, 1) in the 4 x
                    // 3 x 3 size is 1 + 4 * (2 + 3 * 1) = 21.
                    const std::size_t i = x + std::size_t{size.w} * (y + std::size_t{size.h} * z);
                    Words got{};
                    const ShaderUtils::ThreadID id(type, static_cast<std::int32_t>(x),
                                                   static_cast<std::int32_t>(y), static_cast<std::int32_t>(z),
                                                   0);
                    ASSERT_TRUE(result.GetResult()->GetThreadWords(got.data(), id));
                    for (int c = 0; c < 4; ++c)
                    {
                        ASSERT_EQ(got[c], model[i][c]) << size.szName << " step " << nStep << " work-item ("
                                                       << x << ", " << y << ", " << z << ") component " << c;
                    }
                }
            }
        }
    }

    CRecordingHost m_Host;
};

} // namespace

TEST_P(MaskedCaptures, MatchAPlainPerWorkItemArray)
{
    std::mt19937 rng(1234u + GetParam().w * 7u + GetParam().d);
    CShaderDebuggerResult result(&m_Host, "r0");
    std::vector<Words> model;
    bool bHasValue = false;
    // First a partial capture with no earlier value, then every kind in turn, several times.
    const int kinds[] = {2, 0, 2, 1, 3, 2, 0, 3, 1, 2, 3, 3, 2};
    int nStep = 0;
    for (int nKind : kinds)
    {
        const Capture capture = RandomCapture(rng, nKind);
        CShaderDebuggerBuffer* pValues = MakeBuffer(ShaderUtils::BF_RGBA_32F, capture.values.data());
        CShaderDebuggerBuffer* pMask = MakeBuffer(ShaderUtils::BF_R_32, capture.mask.data());
        // The same mask goes to both calls: UpdateResult merges with it, and UpdateExecMask then
        // makes it the result's current mask.
        result.UpdateResult(pValues, pMask, capture.nDest, capture.nSrc, capture.nCount);
        result.UpdateExecMask(pMask);
        Expect(model, bHasValue, capture);
        CheckAgainst(result, model, nStep++);
        // An ASSERT_ failure in CheckAgainst leaves only that helper. Without this stop the loop
        // would go on and report the same mismatch for later steps, since each step builds on the
        // last.
        if (HasFatalFailure())
        {
            return;
        }
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // container.
    EXPECT_TRUE(m_Host.m_Lines.empty()) << m_Host.m_Lines.front().second;
}

INSTANTIATE_TEST_SUITE_P(Sizes, MaskedCaptures,
                         ::testing::Values(Size3{"1-D", 37, 1, 1}, Size3{"2-D", 8, 5, 1},
                                           Size3{"3-D", 4, 3, 3}),
                         [](const ::testing::TestParamInfo<Size3>& info)
                         {
                             // gtest allows only letters, digits and underscores here, and the
                             // names must be unique, so "1-D" cannot be used as it is. A further
                             // size needs its own branch, or it would also become ThreeD.
                             return std::string(info.param.szName) == "1-D"   ? std::string("OneD")
                                    : std::string(info.param.szName) == "2-D" ? std::string("TwoD")
                                                                              : std::string("ThreeD");
                         });

namespace
{
CShaderDebuggerBuffer* Filled(CShaderDebuggerHost* pHost, ShaderUtils::BufferFormat format, std::uint32_t w,
                              const void* pData)
{
    auto* pBuffer = new CShaderDebuggerBuffer(pHost);
    EXPECT_TRUE(pBuffer->Create(DescFor(Size3{"", w, 1, 1}, format), pData));
    return pBuffer;
}
} // namespace

TEST(Result, NewResultIsEmpty)
{
    CRecordingHost host;
    CShaderDebuggerResult result(&host, "r1");
    EXPECT_EQ(result.GetLastStep(), g_PC_NULL);
    EXPECT_EQ(result.GetChangedMask(), 0);
    EXPECT_EQ(result.GetResult(), nullptr);
    EXPECT_EQ(result.GetExecMask(), nullptr);
    EXPECT_EQ(result.GetComponentCount(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(result.GetDataType()[i], ShaderUtils::DT_Float32);
    }
    EXPECT_EQ(result.PopLastStep(), g_PC_NULL);
}

TEST(Result, EqualProgramCountersRecordOneStep)
{
    CRecordingHost host;
    CShaderDebuggerResult result(&host, "r1");
    result.SetProgramCounter(ProgramCounter(5), COMP_x);
    // Equal to the last recorded step, so nothing is added, and the changed mask stays COMP_x
    // although COMP_All is passed.
    result.SetProgramCounter(ProgramCounter(5), COMP_All);
    EXPECT_EQ(result.GetStepCount(), 1u);
    EXPECT_EQ(result.GetChangedMask(), COMP_x);
    ProgramCounter second(5);
    // The loop stack takes part in the comparison: the same counter 5 with a loop state is a
    // different step.
    second.m_LoopStack.push_back(LoopState{2, 9, 1});
    result.SetProgramCounter(second, COMP_y);
    EXPECT_EQ(result.GetStepCount(), 2u);
    // PopLastStep returns the step that is last after the removal, not the one removed: popping
    // the looped counter gives plain 5, and popping that leaves nothing and gives g_PC_NULL.
    EXPECT_EQ(result.PopLastStep(), ProgramCounter(5));
    EXPECT_EQ(result.PopLastStep(), g_PC_NULL);
    EXPECT_EQ(result.GetStepCount(), 0u);
    EXPECT_EQ(result.PopLastStep(), g_PC_NULL);
}

TEST(Result, FailedMergeKeepsTheFreshCapture)
{
    CRecordingHost host;
    CShaderDebuggerResult result(&host, "r2");
    const std::uint32_t first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    result.UpdateResult(Filled(&host, ShaderUtils::BF_RGBA_32F, 2, first), nullptr, 0, 0, 0);
    // A capture of another width cannot merge with the kept values: it is shown as read.
    const std::uint32_t fresh[12] = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // Only work-item 1 is active. A merge would have kept 1, 2, 3, 4 for work-item 0, so finding
    // 9, 10, 11, 12 there shows that the new capture was left whole.
    const std::uint32_t mask[3] = {0, 1, 0};
    CShaderDebuggerBuffer* pMask = Filled(&host, ShaderUtils::BF_R_32, 3, mask);
    result.UpdateResult(Filled(&host, ShaderUtils::BF_RGBA_32F, 3, fresh), pMask, 0, 0, 0);
    ASSERT_EQ(result.GetResult()->GetWidth(), 3u);
    EXPECT_EQ(std::memcmp(result.GetResult()->GetData(), fresh, sizeof(fresh)), 0);
    EXPECT_FALSE(host.m_Lines.empty());
    // This mask went only to UpdateResult and not to UpdateExecMask, so it still belongs to the
    // test. The two values buffers were handed over and are not deleted here.
    delete pMask;
}

TEST(Result, ComponentCaptureWithoutMaskIsRefusedNotAsserted)
{
    CRecordingHost host;
    CShaderDebuggerResult result(&host, "r3");
    const std::uint32_t fresh[4] = {1, 2, 3, 4};
    // Asks for component 0 to be stored in component 1 with no mask. The failure is logged and the
    // capture stays as read: 1, 2, 3, 4, with no component moved.
    result.UpdateResult(Filled(&host, ShaderUtils::BF_RGBA_32F, 1, fresh), nullptr, 1, 0, 1);
    EXPECT_EQ(std::memcmp(result.GetResult()->GetData(), fresh, sizeof(fresh)), 0);
    EXPECT_TRUE(host.Logged("Assert:   pExecMask != nullptr"));
}

TEST(Result, DataTypesKeepKnownSignedness)
{
    CRecordingHost host;
    CShaderDebuggerResult result(&host, "r4");
    result.UpdateDataType(ShaderUtils::DT_UInt32, COMP_x);
    // Component x already has a known integer type and keeps DT_UInt32; the others still have the
    // default DT_Float32 and take DT_Int32.
    result.UpdateDataType(ShaderUtils::DT_Int32, COMP_All);
    EXPECT_EQ(result.GetDataType()[0], ShaderUtils::DT_UInt32);
    EXPECT_EQ(result.GetDataType()[1], ShaderUtils::DT_Int32);
    EXPECT_EQ(result.GetDataType()[3], ShaderUtils::DT_Int32);
    CShaderDebuggerResult other(&host, "r5");
    other.UpdateDataType(&result, COMP_xy);
    EXPECT_EQ(other.GetDataType()[0], ShaderUtils::DT_UInt32);
    EXPECT_EQ(other.GetDataType()[2], ShaderUtils::DT_Float32);
    other.UpdateDataType(static_cast<const CShaderDebuggerResult*>(nullptr), COMP_All);
    // The form without a component mask also sets the component count, here from the default 4 to
    // 1.
    other.UpdateDataType(ShaderUtils::DT_Boolean);
    EXPECT_EQ(other.GetDataType()[0], ShaderUtils::DT_Boolean);
    EXPECT_EQ(other.GetComponentCount(), 1u);
}

TEST(Result, AValuesBufferThatIsAlsoTheMaskOutlivesTheNextMask)
{
    CRecordingHost host;
    const std::uint32_t values[4] = {5, 6, 7, 8};
    const std::uint32_t mask[1] = {1};
    SCOPED_TRACE("a mask given by pointer");
    {
        CShaderDebuggerResult result(&host, "r6");
        CShaderDebuggerBuffer* pBoth = Filled(&host, ShaderUtils::BF_RGBA_32F, 1, values);
        // One buffer now plays both roles, so dropping it as the mask must not free it while it is
        // still the result.
        result.UpdateResult(pBoth, pBoth, 0, 0, 0);
        result.UpdateExecMask(pBoth);
        result.UpdateExecMask(Filled(&host, ShaderUtils::BF_R_32, 1, mask));
        ASSERT_EQ(result.GetResult(), pBoth);
        EXPECT_EQ(std::memcmp(result.GetResult()->GetData(), values, sizeof(values)), 0);
    }
    SCOPED_TRACE("a shared mask");
    {
        CShaderDebuggerResult result(&host, "r7");
        std::shared_ptr<CShaderDebuggerBuffer> pBoth(Filled(&host, ShaderUtils::BF_RGBA_32F, 1, values));
        result.UpdateResult(pBoth.get(), pBoth, 1, 0, 0, 0);
        // Gives up the test's own reference. From here the buffer lives only through what the
        // result holds, and ShareExecMask then replaces the mask's share of it.
        pBoth.reset();
        result.ShareExecMask(
            std::shared_ptr<CShaderDebuggerBuffer>(Filled(&host, ShaderUtils::BF_R_32, 1, mask)));
        EXPECT_EQ(std::memcmp(result.GetResult()->GetData(), values, sizeof(values)), 0);
    }
}
