// Typed buffers: creating, filling, merging, counting, reading and searching typed buffers.
#include "ShaderUtils/SUBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace ShaderUtils;

namespace
{
// Describes a single 2D slice by default. Pitch and size are not set here and keep BufferDesc's
// own defaults, so a test that needs them (raw or padded buffers) assigns them before Create.
BufferDesc Desc(BufferFormat format, std::uint32_t w, std::uint32_t h, std::uint32_t depth = 1,
                std::uint32_t arraySize = 1, BufferType type = BT_Texture_2D)
{
    BufferDesc desc;
    desc.m_Type = type;
    desc.m_Format = format;
    desc.m_nWidth = w;
    desc.m_nHeight = h;
    desc.m_nDepth = depth;
    desc.m_nArraySize = arraySize;
    return desc;
}

// Gives the bit pattern of a float, so that comparisons tell -0.0 from 0.0 and can match NaNs,
// which a float comparison cannot do.
std::uint32_t Bits(float f)
{
    std::uint32_t n = 0;
    std::memcpy(&n, &f, 4);
    return n;
}

// Reads a 32-bit word counted from the start of the whole block, not of a sub-resource, and
// without a bounds check. In a tightly packed four-float format, component c of point p is word 4
// * p + c.
std::uint32_t WordAt(const SUBuffer& buffer, std::size_t nWord)
{
    std::uint32_t n = 0;
    std::memcpy(&n, static_cast<const unsigned char*>(buffer.GetData()) + 4 * nWord, 4);
    return n;
}
} // namespace

TEST(SUBufferCreate, PitchAndSizeFromTheFormat)
{
    SUBuffer buffer;
    ASSERT_TRUE(buffer.Create(Desc(BF_RGBA_32F, 10, 4), nullptr));
    // Ten points of 16 bytes make a 160-byte row, and four such rows make the 640 bytes of the one
    // sub-resource.
    EXPECT_EQ(buffer.GetDesc().m_nPitch, 160u);
    EXPECT_EQ(buffer.GetSubResourceCount(), 1u);
    EXPECT_EQ(buffer.GetSubResourceSize(), 640u);
    EXPECT_TRUE(buffer.IsBlank(0));
}

TEST(SUBufferCreate, RawTakesTheDescriptionSize)
{
    SUBuffer buffer;
    BufferDesc desc = Desc(BF_RAW, 3, 9);
    desc.m_nSize = 100;
    ASSERT_TRUE(buffer.Create(desc, nullptr));
    // Width 3 and height 9 play no part in a raw buffer's size, and with no known element size it
    // reports no items.
    EXPECT_EQ(buffer.GetSize(), 100u);
    EXPECT_EQ(buffer.GetItemCount(), 0u);
}

TEST(SUBufferCreate, SubResourcesAndEmptyArrays)
{
    SUBuffer six;
    ASSERT_TRUE(six.Create(Desc(BF_R_32, 2, 2, 3, 2), nullptr));
    // Sub-resources are depth slices times array elements, here 3 * 2.
    EXPECT_EQ(six.GetSubResourceCount(), 6u);
    SUBuffer empty;
    // An array of zero elements is a valid, empty buffer: Create succeeds, yet there is no
    // sub-resource to point to. Callers cannot take a successful Create as proof of a usable
    // pointer.
    EXPECT_TRUE(empty.Create(Desc(BF_R_32, 2, 2, 1, 0), nullptr));
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_EQ(empty.GetSubResource(0), nullptr);
}

TEST(SUBufferCreate, InitialDataFillsSubResourceZeroOnly)
{
    SUBuffer buffer;
    const std::uint32_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Eight words are offered but a slice holds four. Had Create copied them all, slice 1 would
    // hold 5 to 8 and would not be blank.
    ASSERT_TRUE(buffer.Create(Desc(BF_R_32, 4, 1, 2), data));
    EXPECT_EQ(WordAt(buffer, 3), 4u);
    EXPECT_TRUE(buffer.IsBlank(1));
}

TEST(SUBufferCreate, UnknownFormatsAndOverflowingSizesFail)
{
    SUBuffer unknown;
    EXPECT_FALSE(unknown.Create(Desc(BF_Unknown, 1, 1), nullptr));
    // The cast gets past the enum type, so Create has to check the format number itself.
    EXPECT_FALSE(unknown.Create(Desc(static_cast<BufferFormat>(15), 1, 1), nullptr));
    SUBuffer huge;
    // The product of these dimensions is near 2 to the power 132, far beyond 64 bits, so a wrapped
    // size could look small and allocatable. After the failure the buffer must be empty, with no
    // width left over from the refused description.
    EXPECT_FALSE(huge.Create(Desc(BF_RGBA_32F, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), nullptr));
    EXPECT_EQ(huge.GetWidth(), 0u);
    EXPECT_EQ(huge.GetSize(), 0u);
    EXPECT_EQ(huge.GetData(), nullptr);
}

TEST(SUBufferUpdate, RunsOfSubResourcesAndPitches)
{
    SUBuffer buffer;
    ASSERT_TRUE(buffer.Create(Desc(BF_R_32, 2, 1, 3), nullptr));
    const std::uint32_t data[4] = {7, 8, 9, 10};
    // Source pitch 0 means tightly packed rows, and count -1 means up to the last sub-resource.
    // Starting at slice 1, the four values fill slices 1 and 2, which are words 2 to 5.
    EXPECT_TRUE(buffer.UpdateData(data, 0, 1, -1));
    EXPECT_EQ(WordAt(buffer, 2), 7u);
    EXPECT_EQ(WordAt(buffer, 5), 10u);
    // Each refused call breaks one rule: a count of zero, a run of two from slice 2 when only
    // three slices exist, a start just past the last slice, and a null source.
    EXPECT_FALSE(buffer.UpdateData(data, 0, 1, 0));
    EXPECT_FALSE(buffer.UpdateData(data, 0, 2, 2));
    EXPECT_FALSE(buffer.UpdateData(data, 0, 3, -1));
    EXPECT_FALSE(buffer.UpdateData(nullptr, 0, 0, -1));

    SUBuffer pitched;
    ASSERT_TRUE(pitched.Create(Desc(BF_RGBA_32F, 10, 2), nullptr));
    std::vector<unsigned char> source(512);
    for (std::size_t i = 0; i < source.size(); ++i)
    {
        // The period of 251 does not divide the source pitch of 256, so the second source row
        // differs from the first. Repeating every 256 bytes would make both rows equal and hide a
        // row read from the wrong place.
        source[i] = static_cast<unsigned char>(i % 251);
    }
    // Rows are 256 bytes apart in the source but 160 apart in the buffer, so source offset 256
    // lands at buffer offset 160 and the 96 bytes between are skipped.
    ASSERT_TRUE(pitched.UpdateData(source.data(), 256, 0, 1));
    const auto* pBytes = static_cast<const unsigned char*>(pitched.GetData());
    EXPECT_EQ(std::memcmp(pBytes, source.data(), 160), 0);
    EXPECT_EQ(std::memcmp(pBytes + 160, source.data() + 256, 160), 0);
}

TEST(SUBufferUpdate, PitchedRowsStayInsideARawSubResource)
{
    // 16 bytes whose pitch (8) and height (4) would describe 32.
    BufferDesc desc = Desc(BF_RAW, 8, 4, 1, 1, BT_Buffer);
    desc.m_nSize = 16;
    desc.m_nPitch = 8;
    SUBuffer buffer;
    ASSERT_TRUE(buffer.Create(desc, nullptr));
    ASSERT_EQ(buffer.GetSize(), 16u);
    std::vector<unsigned char> source(48);
    for (std::size_t i = 0; i < source.size(); ++i)
    {
        source[i] = static_cast<unsigned char>(i + 1);
    }
    // Rows are read 12 bytes apart and written 8 apart. Only two of the four described rows fit:
    // source bytes 0 to 7 and 12 to 19. Copying all four would write 16 bytes past the end of the
    // buffer.
    EXPECT_TRUE(buffer.UpdateData(source.data(), 12, 0, 1));
    const auto* pBytes = static_cast<const unsigned char*>(buffer.GetData());
    EXPECT_EQ(std::memcmp(pBytes, source.data(), 8), 0);
    EXPECT_EQ(std::memcmp(pBytes + 8, source.data() + 12, 8), 0);
}

TEST(SUBufferMerge, MaskedPointsOnlyAndInverted)
{
    SUBuffer mine;
    SUBuffer other;
    SUBuffer mask;
    const float before[12] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    const float after[12] = {9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7};
    const std::uint32_t bits[3] = {1, 0, 7};
    ASSERT_TRUE(mine.Create(Desc(BF_RGBA_32F, 3, 1), before));
    ASSERT_TRUE(other.Create(Desc(BF_RGBA_32F, 3, 1), after));
    ASSERT_TRUE(mask.Create(Desc(BF_R_32, 3, 1), bits));
    // Has to be copied before the first merge, because both merges must start from the untouched
    // values, and the copy must not share storage with the original.
    SUBuffer inverted(mine);
    // The last three arguments are the first component written, the first component read and the
    // number of components. A count of 0 takes the whole point. The mask 1, 0, 7 activates points
    // 0 and 2, as any non-zero value counts.
    ASSERT_TRUE(mine.Merge(other, mask, false, 0, 0, 0));
    EXPECT_EQ(WordAt(mine, 0), Bits(9));
    EXPECT_EQ(WordAt(mine, 4), Bits(2));
    EXPECT_EQ(WordAt(mine, 11), Bits(7));
    ASSERT_TRUE(inverted.Merge(other, mask, true, 0, 0, 0));
    EXPECT_EQ(WordAt(inverted, 0), Bits(1));
    EXPECT_EQ(WordAt(inverted, 4), Bits(8));
}

TEST(SUBufferMerge, ComponentRanges)
{
    SUBuffer mine;
    SUBuffer other;
    SUBuffer mask;
    const float after[4] = {5, 6, 7, 8};
    const std::uint32_t bits[1] = {1};
    ASSERT_TRUE(mine.Create(Desc(BF_RGBA_32F, 1, 1), nullptr));
    ASSERT_TRUE(other.Create(Desc(BF_RGBA_32F, 1, 1), after));
    ASSERT_TRUE(mask.Create(Desc(BF_R_32, 1, 1), bits));
    // Writes one component: the other buffer's component 0 (5) goes to component 2 here, and its
    // neighbours stay zero.
    ASSERT_TRUE(mine.Merge(other, mask, false, 2, 0, 1));
    EXPECT_EQ(WordAt(mine, 0), 0u);
    EXPECT_EQ(WordAt(mine, 2), Bits(5));
    EXPECT_EQ(WordAt(mine, 3), 0u);
    SUBuffer copy(mine);
    // Two components starting at 3 would reach past the four of the point. The range is refused
    // before anything is written, which the comparison with the copy proves.
    EXPECT_FALSE(mine.Merge(other, mask, false, 3, 0, 2));
    EXPECT_EQ(std::memcmp(copy.GetData(), mine.GetData(), 16), 0);
}

TEST(SUBufferMerge, FloatMaskNegativeZeroInactiveNaNActive)
{
    SUBuffer mine;
    SUBuffer other;
    SUBuffer mask;
    const std::uint32_t after[8] = {0x7F800001u, 2, 3, 4, 5, 6, 7, 8};
    // Element 0 starts with -0.0, which compares equal to zero and so is inactive although a bit
    // is set. Element 1 starts with a NaN, which compares unequal to zero and so is active.
    const std::uint32_t maskBits[8] = {0x80000000u, 0, 0, 0, 0x7FC00000u, 0, 0, 0};
    ASSERT_TRUE(mine.Create(Desc(BF_RGBA_32F, 2, 1), nullptr));
    ASSERT_TRUE(other.Create(Desc(BF_RGBA_32F, 2, 1), after));
    ASSERT_TRUE(mask.Create(Desc(BF_RGBA_32F, 2, 1), maskBits));
    ASSERT_TRUE(mine.Merge(other, mask, false, 0, 0, 0));
    EXPECT_EQ(WordAt(mine, 0), 0u);
    EXPECT_EQ(WordAt(mine, 4), 5u);
    // The byte count sees -0.0 as set.
    EXPECT_EQ(mask.GetActiveItemCount(0), 2u);
}

TEST(SUBufferMerge, SignallingNaNPatternsSurvive)
{
    SUBuffer mine;
    SUBuffer other;
    SUBuffer mask;
    // All four have a full exponent, a non-zero mantissa and a clear quiet bit. Passing them
    // through a floating-point register can set that bit on some processors, so merging and
    // reading have to move them as plain bits.
    const std::uint32_t after[4] = {0x7F800001u, 0xFF800001u, 0x7FA00000u, 0xFFBFFFFFu};
    const std::uint32_t bits[1] = {1};
    ASSERT_TRUE(mine.Create(Desc(BF_RGBA_32F, 1, 1), nullptr));
    ASSERT_TRUE(other.Create(Desc(BF_RGBA_32F, 1, 1), after));
    ASSERT_TRUE(mask.Create(Desc(BF_R_32, 1, 1), bits));
    ASSERT_TRUE(mine.Merge(other, mask, false, 0, 0, 0));
    std::uint32_t words[4] = {};
    ASSERT_TRUE(mine.GetThreadWords(words, ThreadID(TID_2D, 0, 0, 0, 0)));
    float floats[4] = {};
    ASSERT_TRUE(mine.GetThreadValue(floats, ThreadID(TID_2D, 0, 0, 0, 0)));
    EXPECT_EQ(std::memcmp(words, after, 16), 0);
    std::uint32_t floatBits[4] = {};
    // The floats are compared as bytes because a NaN is not equal even to itself.
    std::memcpy(floatBits, floats, 16);
    EXPECT_EQ(std::memcmp(floatBits, after, 16), 0);
}

TEST(SUBufferMerge, RefusedLayoutsAndShortMasks)
{
    SUBuffer rgb;
    SUBuffer rgbOther;
    SUBuffer mask;
    const std::uint32_t bits[2] = {1, 1};
    ASSERT_TRUE(rgb.Create(Desc(BF_RGB_32, 2, 1), nullptr));
    ASSERT_TRUE(rgbOther.Create(Desc(BF_RGB_32, 2, 1), nullptr));
    ASSERT_TRUE(mask.Create(Desc(BF_R_32, 2, 1), bits));
    // Both buffers share the same format and size, so it is the three-component layout that is
    // refused.
    EXPECT_FALSE(rgb.Merge(rgbOther, mask, false, 0, 0, 0));

    SUBuffer mine;
    SUBuffer other;
    SUBuffer raw;
    BufferDesc rawDesc = Desc(BF_RAW, 2, 1);
    rawDesc.m_nSize = 8;
    ASSERT_TRUE(mine.Create(Desc(BF_R_32, 2, 1), nullptr));
    ASSERT_TRUE(other.Create(Desc(BF_R_32, 2, 1), nullptr));
    ASSERT_TRUE(raw.Create(rawDesc, nullptr));
    // The raw mask has the same 8 bytes as the two points need, but its format gives no element to
    // test.
    EXPECT_FALSE(mine.Merge(other, raw, false, 0, 0, 0));

    // A mask with wide rows but too few elements for the points of a padded buffer.
    BufferDesc padded = Desc(BF_R_32, 2, 2);
    // Two rows of 64 bytes span 128 bytes, room for 32 four-byte points, while the mask made below
    // has just 4 elements.
    padded.m_nPitch = 64;
    SUBuffer big;
    SUBuffer bigOther;
    SUBuffer smallMask;
    ASSERT_TRUE(big.Create(padded, nullptr));
    ASSERT_TRUE(bigOther.Create(padded, nullptr));
    ASSERT_TRUE(smallMask.Create(Desc(BF_R_32, 2, 2), nullptr));
    EXPECT_FALSE(big.Merge(bigOther, smallMask, false, 0, 0, 0));
}

TEST(SUBufferMerge, EachSliceUnderItsOwnMaskSliceOrSliceZero)
{
    const std::uint32_t values[3] = {1, 2, 3};
    const std::uint32_t perSlice[3] = {0, 1, 0};
    SUBuffer mine;
    SUBuffer other;
    SUBuffer mask;
    ASSERT_TRUE(mine.Create(Desc(BF_R_32, 1, 1, 3), nullptr));
    ASSERT_TRUE(other.Create(Desc(BF_R_32, 1, 1, 3), nullptr));
    // Create would fill slice 0 alone, so values for all three slices have to go through
    // UpdateData.
    ASSERT_TRUE(other.UpdateData(values, 0, 0, -1));
    ASSERT_TRUE(mask.Create(Desc(BF_R_32, 1, 1, 3), nullptr));
    ASSERT_TRUE(mask.UpdateData(perSlice, 0, 0, -1));
    ASSERT_TRUE(mine.Merge(other, mask, false, 0, 0, 0));
    EXPECT_EQ(WordAt(mine, 0), 0u);
    // The slice masks are 0, 1, 0, so slice 1 alone takes its new value. Using mask slice 0
    // throughout would leave this word at zero.
    EXPECT_EQ(WordAt(mine, 1), 2u);
    EXPECT_EQ(WordAt(mine, 2), 0u);
    EXPECT_EQ(mask.GetTotalActiveItemCount(), 1u);

    // A one-slice mask serves every slice.
    SUBuffer arrayed;
    SUBuffer arrayedOther;
    SUBuffer oneSlice;
    ASSERT_TRUE(arrayed.Create(Desc(BF_R_32, 1, 1, 1, 3), nullptr));
    ASSERT_TRUE(arrayedOther.Create(Desc(BF_R_32, 1, 1, 1, 3), nullptr));
    ASSERT_TRUE(arrayedOther.UpdateData(values, 0, 0, -1));
    const std::uint32_t on[1] = {1};
    ASSERT_TRUE(oneSlice.Create(Desc(BF_R_32, 1, 1), on));
    // The array has three slices and the mask one, so the value 3 can reach the last slice only if
    // mask slice 0 is used again.
    ASSERT_TRUE(arrayed.Merge(arrayedOther, oneSlice, false, 0, 0, 0));
    EXPECT_EQ(WordAt(arrayed, 2), 3u);
}

namespace
{
// Sizes are in bytes and written by hand, so the expected results do not depend on the format
// handling under test.
struct PointLayout
{
    BufferFormat format;
    std::size_t nPointSize;
    std::size_t nComponentSize;
};

struct MaskLayout
{
    BufferFormat format;
    std::size_t nElementSize;
};

// Three mask elements: active by its last byte only, inactive, active by its first byte only. A float element
// is active by a NaN in x and inactive when every component is -0.0.
std::vector<unsigned char> MaskBytes(const MaskLayout& m)
{
    // The zero fill is what makes the middle element inactive for integer masks.
    std::vector<unsigned char> bytes(3 * m.nElementSize, 0);
    if (m.format == BF_RGBA_32F || m.format == BF_XYZW_32F)
    {
        // Four words per element: 1.0 in the last component, then four times -0.0, then a NaN in
        // the first component.
        const std::uint32_t words[12] = {
            0, 0, 0, Bits(1.0f), 0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u, 0x7FC00000u, 0, 0, 0};
        std::memcpy(bytes.data(), words, sizeof(words));
        return bytes;
    }
    // A merge that tests only part of an element misses one of these two. For a four-byte element
    // they are bytes 3 and 8, and for a one-byte element bytes 0 and 2.
    bytes[m.nElementSize - 1] = 0x40;
    bytes[2 * m.nElementSize] = 0x01;
    return bytes;
}
} // namespace

TEST(SUBufferMerge, EveryPointLayoutUnderEveryMaskElement)
{
    const PointLayout points[] = {{BF_RGBA_32F, 16, 4}, {BF_XYZW_32F, 16, 4}, {BF_RGBA_8, 4, 1},
                                  {BF_RG_16, 4, 2},     {BF_R_32, 4, 4},      {BF_RG_8, 2, 1},
                                  {BF_R_16, 2, 2},      {BF_R_8, 1, 1}};
    const MaskLayout masks[] = {{BF_RGBA_32F, 16}, {BF_XYZW_32F, 16}, {BF_RGBA_8, 4}, {BF_RG_16, 4},
                                {BF_R_32, 4},      {BF_RG_8, 2},      {BF_R_16, 2},   {BF_R_8, 1}};
    // Every point layout is paired with every mask layout, 64 pairs in all, so point and mask
    // element sizes differ in both directions.
    for (const PointLayout& p : points)
    {
        for (const MaskLayout& m : masks)
        {
            std::vector<unsigned char> kept(3 * p.nPointSize), fresh(3 * p.nPointSize);
            for (std::size_t i = 0; i < kept.size(); ++i)
            {
                kept[i] = static_cast<unsigned char>(i);
                // The largest index is 47, so kept bytes stay below 0x80 and fresh ones are at or
                // above it. No old byte can pass for a new one.
                fresh[i] = static_cast<unsigned char>(0x80 + i);
            }
            SUBuffer other, mask;
            ASSERT_TRUE(other.Create(Desc(p.format, 3, 1), fresh.data()));
            // The vector from MaskBytes is gone after this statement, so the test relies on Create
            // copying the data.
            ASSERT_TRUE(mask.Create(Desc(m.format, 3, 1), MaskBytes(m).data()));

            SUBuffer whole;
            ASSERT_TRUE(whole.Create(Desc(p.format, 3, 1), kept.data()));
            ASSERT_TRUE(whole.Merge(other, mask, false, 0, 0, 0)) << p.format << " under " << m.format;
            // The last component of each active point takes the fresh point's first one.
            SUBuffer oneComponent;
            // For BF_RG_16 this is 4 / 2 = 2, so component 1 takes the fresh component 0. With a
            // single component the range is the whole point, and both merges must agree.
            const std::size_t nComponents = p.nPointSize / p.nComponentSize;
            ASSERT_TRUE(oneComponent.Create(Desc(p.format, 3, 1), kept.data()));
            ASSERT_TRUE(oneComponent.Merge(other, mask, false, nComponents - 1, 0, 1));

            std::vector<unsigned char> expectWhole = kept, expectOne = kept;
            // MaskBytes leaves element 1 inactive in every format, so points 0 and 2 are the ones
            // that change.
            for (std::size_t point : {0u, 2u})
            {
                const std::size_t at = point * p.nPointSize;
                std::memcpy(expectWhole.data() + at, fresh.data() + at, p.nPointSize);
                std::memcpy(expectOne.data() + at + p.nPointSize - p.nComponentSize, fresh.data() + at,
                            p.nComponentSize);
            }
            const auto* pWhole = static_cast<const unsigned char*>(whole.GetData());
            const auto* pOne = static_cast<const unsigned char*>(oneComponent.GetData());
            EXPECT_EQ(std::vector<unsigned char>(pWhole, pWhole + kept.size()), expectWhole)
                << p.format << " under " << m.format;
            EXPECT_EQ(std::vector<unsigned char>(pOne, pOne + kept.size()), expectOne)
                << p.format << " under " << m.format << ", one component";
            EXPECT_EQ(mask.GetActiveItemCount(0), m.nElementSize == 16 ? 3u : 2u)
                << m.format << ": a float point of -0.0 components is counted";
        }
    }
}

TEST(SUBufferCount, ActiveAndItemCounts)
{
    SUBuffer mask;
    const std::uint32_t bits[5] = {0, 5, 0, 9, 1};
    ASSERT_TRUE(mask.Create(Desc(BF_R_32, 5, 1), bits));
    // Counts non-zero elements, not their values: 5, 9 and 1 give three.
    EXPECT_EQ(mask.GetActiveItemCount(0), 3u);
    EXPECT_EQ(mask.GetItemCount(), 5u);
    SUBuffer rgb8;
    ASSERT_TRUE(rgb8.Create(Desc(BF_RGB_8, 10, 1), nullptr));
    EXPECT_EQ(rgb8.GetItemCount(), 10u);
    // The three-byte format that Merge may not take can still be counted, and blank items are not
    // active.
    EXPECT_EQ(rgb8.GetActiveItemCount(0), 0u);
}

TEST(SUBufferThreads, IdTypesAndValidity)
{
    SUBuffer b1;
    SUBuffer b2;
    SUBuffer b3;
    SUBuffer cube;
    // For plain buffers the id type follows the dimensions: one row gives 1D, a second row 2D, a
    // second slice 3D. The cube map is 2D by its type.
    ASSERT_TRUE(b1.Create(Desc(BF_R_32, 8, 1, 1, 1, BT_Buffer), nullptr));
    ASSERT_TRUE(b2.Create(Desc(BF_R_32, 8, 2, 1, 1, BT_Buffer), nullptr));
    ASSERT_TRUE(b3.Create(Desc(BF_R_32, 8, 2, 2, 1, BT_Buffer), nullptr));
    ASSERT_TRUE(cube.Create(Desc(BF_R_32, 8, 2, 1, 1, BT_Texture_CubeMap), nullptr));
    EXPECT_EQ(b1.GetThreadIDType(), TID_1D);
    EXPECT_EQ(b2.GetThreadIDType(), TID_2D);
    EXPECT_EQ(b3.GetThreadIDType(), TID_3D);
    EXPECT_EQ(cube.GetThreadIDType(), TID_2D);
    // Width 8 allows x from 0 to 7. An id of another type is refused even at the origin, and so is
    // a negative sub-resource.
    EXPECT_TRUE(b2.IsValidThread(ThreadID(TID_2D, 7, 1, 0, 0)));
    EXPECT_FALSE(b2.IsValidThread(ThreadID(TID_2D, 8, 1, 0, 0)));
    EXPECT_FALSE(b2.IsValidThread(ThreadID(TID_1D, 0, 0, 0, 0)));
    EXPECT_FALSE(b2.IsValidThread(ThreadID(TID_2D, 0, 0, 0, -1)));
}

TEST(SUBufferThreads, ReadsRefuseAddressesOutsideTheBlock)
{
    SUBuffer buffer;
    // A point is 16 bytes, a row 32, a slice 64 and the block 128. The last point (1, 1, 1) starts
    // at 64 + 32 + 16 = 112 and ends exactly at 128.
    ASSERT_TRUE(buffer.Create(Desc(BF_RGBA_32F, 2, 2, 2, 1, BT_Texture_3D), nullptr));
    float value[4] = {1, 1, 1, 1};
    EXPECT_TRUE(buffer.GetThreadValue(value, ThreadID(TID_3D, 1, 1, 1, 0)));
    // Slice 1 addressed again from sub-resource 1 runs past the block.
    EXPECT_FALSE(buffer.GetThreadValue(value, ThreadID(TID_3D, 1, 1, 1, 1)));
    EXPECT_FALSE(buffer.GetThreadValue(value, ThreadID(TID_3D, 0, 0, 0, -1)));
    unsigned char c = 0;
    // The value read must have the format's element size, and one byte cannot receive a 16-byte
    // point.
    EXPECT_FALSE(buffer.GetThreadValue(c, ThreadID(TID_3D, 0, 0, 0, 0)));
}

TEST(SUBufferFind, XIsTheOuterLoop)
{
    SUBuffer buffer;
    // The value 5 sits at (1, 0) and (0, 1). With x as the outer loop, (0, 1) is visited first; a
    // row-by-row search would return (1, 0) instead.
    const float points[16] = {0, 0, 0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 0, 0, 0, 0};
    ASSERT_TRUE(buffer.Create(Desc(BF_RGBA_32F, 2, 2), points));
    const float five[4] = {5, 5, 5, 5};
    const ThreadID found = buffer.FindThread(five, -1);
    EXPECT_EQ(found.x, 0);
    EXPECT_EQ(found.y, 1);
    EXPECT_EQ(found.type, TID_2D);
    const float missing[4] = {6, 6, 6, 6};
    EXPECT_EQ(buffer.FindThread(missing, -1).x, -1);
    const float negativeZero[4] = {-0.0f, 0, 0, 0};
    // The search compares bits, so -0.0 does not match the zero points present, unlike the
    // RGBA_32F equality tested further down.
    EXPECT_EQ(buffer.FindThread(negativeZero, -1).x, -1);
}

TEST(SUBufferFind, OneSubResourceAndTheBuffersOwnIdType)
{
    SUBuffer buffer;
    ASSERT_TRUE(buffer.Create(Desc(BF_R_8, 2, 1, 1, 3, BT_Buffer), nullptr));
    const unsigned char data[6] = {0, 0, 0, 0, 4, 0};
    ASSERT_TRUE(buffer.UpdateData(data, 0, 0, -1));
    // Each sub-resource holds two bytes, so the 4 at index 4 is the first byte of sub-resource 2.
    // A search limited to sub-resource 1 must not run on into it.
    EXPECT_EQ(buffer.FindThread(static_cast<unsigned char>(4), 1).x, -1);
    const ThreadID found = buffer.FindThread(static_cast<unsigned char>(4), 2);
    EXPECT_EQ(found.nSubResource, 2);
    EXPECT_EQ(found.type, TID_1D);
    SUBuffer deep;
    ASSERT_TRUE(deep.Create(Desc(BF_XYZW_32F, 2, 1, 2, 1, BT_Buffer), nullptr));
    const float zero[4] = {0, 0, 0, 0};
    // A buffer with two slices gives a 3D id, so the type of a found id comes from the buffer's
    // shape and not from the value searched for.
    EXPECT_EQ(deep.FindThread(zero, -1).type, TID_3D);
}

TEST(RGBA32F, FloatComparison)
{
    // Equality here follows float rules, so neither a byte comparison nor a shortcut for identical
    // bits may replace it.
    EXPECT_EQ(RGBA_32F(0.0f), RGBA_32F(-0.0f));
    EXPECT_NE(RGBA_32F(std::numeric_limits<float>::quiet_NaN()),
              RGBA_32F(std::numeric_limits<float>::quiet_NaN()));
}

TEST(BufferDesc, EqualityCoversEveryField)
{
    BufferDesc a = Desc(BF_R_32, 1, 1);
    BufferDesc b = a;
    EXPECT_EQ(a, b);
    // Sample quality is the sole difference, so a comparison limited to format and dimensions
    // would wrongly call the two equal.
    b.m_nSampleQuality = 1;
    EXPECT_NE(a, b);
}
