// Token streams: reading, peeking, growth, and empty or cut streams that
// fail with their logged text and never stop the process.
#include "FrameworkTestHost.h"
#include "TokenStream.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace NEB_ShaderDebugger;
using FrameworkTest::CRecordingHost;

using InStream = CInputTokenStream<std::uint32_t>;
using OutStream = COutputTokenStream<std::uint32_t>;

// Running off the end one token at a time is the normal way to finish: ReadToken returns false and
// logs nothing, so a caller can loop on it. A block read past the end is logged instead.
TEST(InputTokenStream, ReadsInOrderAndEndsSilently)
{
    CRecordingHost host;
    const std::uint32_t tokens[] = {7, 8, 9};
    InStream in(&host, tokens, 3);
    std::uint32_t t = 0;
    for (std::uint32_t expected : tokens)
    {
        ASSERT_TRUE(in.ReadToken(t));
        EXPECT_EQ(t, expected);
    }
    // The loop left 9 in t, so 42 marks it afresh: a failed read or peek must leave the caller's
    // variable as it was.
    t = 42;
    EXPECT_FALSE(in.ReadToken(t));
    EXPECT_FALSE(in.PeekToken(t));
    EXPECT_EQ(t, 42u);
    // The position points into the caller's own array, so the stream reads in place and the array
    // must outlive it. After three reads it stands one past the last token.
    EXPECT_EQ(in.GetStreamPos(), tokens + 3);
    EXPECT_TRUE(host.m_Lines.empty());
}

TEST(InputTokenStream, PeekDoesNotAdvance)
{
    CRecordingHost host;
    const std::uint32_t tokens[] = {7, 8, 9};
    InStream in(&host, tokens, 3);
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    ASSERT_TRUE(in.PeekToken(a));
    ASSERT_TRUE(in.PeekToken(b));
    EXPECT_EQ(a, b);
    ASSERT_TRUE(in.ReadToken(b));
    EXPECT_EQ(a, b);
}

// Block reads are all or nothing: one that does not fit copies no shorter part, moves nothing and
// is logged.
TEST(InputTokenStream, BlockPastTheEndIsReportedAndRefused)
{
    CRecordingHost host;
    const std::uint32_t tokens[] = {1, 2, 3, 4};
    InStream in(&host, tokens, 4);
    std::uint32_t t = 0;
    // One token is gone, so three of four remain: a block of 3 passes since 1 + 3 <= 4, and a
    // block of 4 fails since 1 + 4 > 4.
    ASSERT_TRUE(in.ReadToken(t));
    std::uint32_t block[4] = {};
    EXPECT_TRUE(in.PeekTokens(block, 3));
    EXPECT_EQ(block[2], 4u);
    EXPECT_FALSE(in.PeekTokens(block, 4));
    EXPECT_TRUE(host.Logged("Assert:   (m_nTokensRead + nNumTokens) <= this->GetTokenCount()"));
    // PeekTokens has just logged the same text, so the list is emptied to make sure that the next
    // match comes from ReadTokens.
    host.m_Lines.clear();
    EXPECT_FALSE(in.ReadTokens(block, 4));
    EXPECT_TRUE(host.Logged("Assert:   (m_nTokensRead + nNumTokens) <= this->GetTokenCount()"));
    EXPECT_EQ(in.GetTokensRead(), 1u);
    // A count of zero succeeds with a real buffer, yet the null pointer further down is refused
    // even with a count of zero.
    EXPECT_TRUE(in.ReadTokens(block, 0));
    EXPECT_TRUE(in.ReadTokens(block, 3));
    EXPECT_EQ(in.GetTokensRead(), in.GetTokenCount());
    EXPECT_EQ(block[0], 2u);
    EXPECT_FALSE(in.ReadTokens(nullptr, 0));
    EXPECT_TRUE(host.Logged("Assert:   ptTokens"));
}

TEST(InputTokenStream, EmptyStreamIsReportedAndEveryReadFails)
{
    CRecordingHost host;
    InStream in(&host, nullptr, 0);
    EXPECT_TRUE(host.Logged("Assert:   this->m_nTokenCount > 0"));
    std::uint32_t t = 0;
    std::uint32_t block[1] = {};
    EXPECT_FALSE(in.ReadToken(t));
    EXPECT_FALSE(in.PeekToken(t));
    EXPECT_FALSE(in.PeekTokens(block, 1));
    EXPECT_FALSE(in.ReadTokens(block, 1));
    EXPECT_TRUE(host.Logged("Assert:   m_ptStreamPos"));
    EXPECT_TRUE(host.Logged("Assert:   this->GetTokenCount()"));
}

TEST(OutputTokenStream, SingleTokensDoubleTheCapacity)
{
    CRecordingHost host;
    // For an output stream GetTokenCount is the capacity, not the number written. Capacity 0 holds
    // no buffer until the first write, which makes room for 100.
    OutStream zero(&host, 0);
    EXPECT_EQ(zero.GetTokenCount(), 0u);
    EXPECT_EQ(zero.GetStream(), nullptr);
    ASSERT_TRUE(zero.WriteToken(1));
    EXPECT_EQ(zero.GetTokenCount(), 100u);
    // These 99 writes bring the total to 100, which just fills the buffer without growth. The
    // 101st token then doubles it to 200.
    for (std::uint32_t i = 1; i < 100; ++i)
    {
        ASSERT_TRUE(zero.WriteToken(i));
    }
    EXPECT_EQ(zero.GetTokenCount(), 100u);
    ASSERT_TRUE(zero.WriteToken(100));
    EXPECT_EQ(zero.GetTokenCount(), 200u);
    OutStream five(&host, 5);
    // The sixth token finds the five places taken, so the capacity goes from 5 to 10 and the
    // earlier tokens move along.
    for (std::uint32_t i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(five.WriteToken(i));
    }
    EXPECT_EQ(five.GetTokenCount(), 10u);
    EXPECT_EQ(five.GetStream()[5], 5u);
    EXPECT_TRUE(host.m_Lines.empty());
}

// Blocks grow by another rule than single tokens: the capacity becomes a power of two instead of
// twice the old one.
TEST(OutputTokenStream, BlocksRoundUpToAPowerOfTwo)
{
    CRecordingHost host;
    OutStream out(&host, 100);
    std::uint32_t block[90] = {};
    ASSERT_TRUE(out.WriteTokens(block, 90));
    // 90 + 10 fills the capacity of 100 exactly, yet the stream ends at 128, the next power of
    // two. The 64 tokens below leave the capacity at 64, which is one already.
    ASSERT_TRUE(out.WriteTokens(block, 10));
    EXPECT_EQ(out.GetTokenCount(), 128u);
    OutStream exact(&host, 64);
    const std::uint32_t* pBefore = exact.GetStream();
    std::uint32_t full[64];
    for (std::uint32_t i = 0; i < 64; ++i)
    {
        full[i] = i;
    }
    ASSERT_TRUE(exact.WriteTokens(full, 64));
    EXPECT_EQ(exact.GetTokenCount(), 64u);
    EXPECT_EQ(exact.GetTokensWritten(), 64u);
    EXPECT_EQ(exact.GetStream()[63], 63u);
    (void)pBefore;
}

TEST(OutputTokenStream, ZeroAndUnalignedWritesFail)
{
    CRecordingHost host;
    OutStream out(&host, 4);
    std::uint32_t t = 1;
    EXPECT_FALSE(out.WriteTokens(&t, 0));
    EXPECT_TRUE(host.Logged("Assert:   nNumTokens > 0"));
    EXPECT_FALSE(out.WriteData(&t, 0));
    const unsigned char bytes[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    // Six bytes are one and a half tokens, so nothing is written. The eight bytes below make two,
    // as the written count of 2 confirms.
    EXPECT_FALSE(out.WriteData(bytes, 6));
    EXPECT_TRUE(host.Logged("Assert:   (nNumBytes % sizeof(T)) == 0"));
    ASSERT_TRUE(out.WriteData(bytes, 8));
    ASSERT_EQ(out.GetTokensWritten(), 2u);
    std::uint32_t first = 0;
    // The expected value is built by copying the bytes, so the comparison holds in whatever byte
    // order the machine uses.
    std::memcpy(&first, bytes, 4);
    EXPECT_EQ(out.GetStream()[0], first);
}

TEST(OutputTokenStream, ResizeKeepsWrittenTokens)
{
    CRecordingHost host;
    OutStream out(&host, 4);
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(out.WriteToken(i + 10));
    }
    // Shrinking may not cut off written tokens: with three written, 2 is refused and the capacity
    // stays 4, while 3 is allowed and leaves the buffer full.
    EXPECT_FALSE(out.Resize(2));
    EXPECT_TRUE(host.Logged("Assert:   nTokenCount >= m_nTokensWritten"));
    EXPECT_EQ(out.GetTokenCount(), 4u);
    ASSERT_TRUE(out.Resize(3));
    EXPECT_EQ(out.GetTokenCount(), 3u);
    const std::uint32_t* pOld = out.GetStream();
    // The full buffer of 3 doubles to 6 and moves, so a pointer taken from GetStream before a
    // write can be stale after it. Here pOld is compared but not read through.
    ASSERT_TRUE(out.WriteToken(13));
    EXPECT_EQ(out.GetTokenCount(), 6u);
    EXPECT_NE(out.GetStream(), pOld);
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(out.GetStream()[i], i + 10);
    }
    // The write position must follow the move: it is the start of the new buffer plus the four
    // tokens written.
    EXPECT_EQ(out.GetStreamPos(), out.GetStream() + 4);
}

TEST(OutputTokenStream, WriteTokenAtOverwritesOnlyWrittenTokens)
{
    CRecordingHost host;
    OutStream out(&host, 4);
    // With nothing written the call fails on a check of its own, before the offset is compared
    // with the written count.
    EXPECT_FALSE(out.WriteTokenAt(0, 5));
    EXPECT_TRUE(host.Logged("Assert:   m_nTokensWritten"));
    ASSERT_TRUE(out.WriteToken(1));
    ASSERT_TRUE(out.WriteToken(2));
    // Offset 2 lies inside the capacity of 4 but behind the two written tokens, so this call
    // cannot be used to append.
    EXPECT_FALSE(out.WriteTokenAt(2, 5));
    EXPECT_TRUE(host.Logged("Assert:   nOffset < m_nTokensWritten"));
    ASSERT_TRUE(out.WriteTokenAt(0, 5));
    EXPECT_EQ(out.GetStream()[0], 5u);
    EXPECT_EQ(out.GetTokensWritten(), 2u);
    EXPECT_EQ(out.GetTokenCount(), 4u);
}

TEST(OutputTokenStream, NextPowerOfTwo)
{
    // The result is the smallest power of two that is not below the argument. Zero gives 1, so the
    // result can be used as a capacity.
    EXPECT_EQ(OutStream::NextPowerOfTwo(0), 1u);
    EXPECT_EQ(OutStream::NextPowerOfTwo(1), 1u);
    EXPECT_EQ(OutStream::NextPowerOfTwo(5), 8u);
    EXPECT_EQ(OutStream::NextPowerOfTwo(64), 64u);
    EXPECT_EQ(OutStream::NextPowerOfTwo(65), 128u);
}
