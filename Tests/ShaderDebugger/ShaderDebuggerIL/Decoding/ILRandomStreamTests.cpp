// Streams of random tokens stand for kernels the decoder has never seen: whatever they hold, decoding must
// end, stay inside the stream, and hand back exactly the tokens it consumed. Run under the sanitizers, this
// also shows that no accessor reads beyond an item's tokens.
#include "ILInstruction.h"
#include "ILTestHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace ILDecodingTest;

namespace
{
// Opcode tokens are drawn around the real opcodes, with random controls and modifier flags, so that most
// items get past the opcode check; operand tokens are drawn whole.
class RandomTokens
{
public:
    explicit RandomTokens(uint32_t nSeed) : m_engine(nSeed) {}

    std::vector<unsigned int> Stream(size_t nTokens)
    {
        std::vector<unsigned int> tokens(nTokens);
        for (unsigned int& token : tokens)
        {
            token = Next() % 4 == 0 ? Next() : OpCodeToken();
        }
        return tokens;
    }

private:
    uint32_t Next() { return static_cast<uint32_t>(m_engine()); }
    // mt19937's output is the same on every platform; the standard distributions are not.
    uint32_t OpCodeToken()
    {
        const uint32_t code = Next() % 740u;
        const uint32_t controls = Next() & 0x0FFF0000u;
        // The top four bits (the modifier flags and the bit that selects most "_ext" forms) in one item of
        // four.
        const uint32_t flags = Next() & Next() & 0xF0000000u;
        return code | controls | flags;
    }

    std::mt19937 m_engine;
};
} // namespace

TEST(ILRandomStreams, DecodingEndsInsideTheStreamAndGivesBackWhatItRead)
{
    CLogRecordingHost host;
    RandomTokens random(20261229u);
    int nDecoded = 0;
    for (int nStream = 0; nStream < 3000; ++nStream)
    {
        const std::vector<unsigned int> tokens = random.Stream(1 + nStream % 48);
        CInputTokenStream<unsigned int> stream(&host, tokens.data(), tokens.size());
        CShaderDebuggerInstructionIL instruction(&host);
        size_t nConsumed = 0;
        while (instruction.ReadInstruction(stream))
        {
            ASSERT_GT(instruction.GetLength(), 0u) << nStream;
            ASSERT_LE(nConsumed + instruction.GetLength(), tokens.size()) << nStream;
            for (uint32_t i = 0; i < instruction.GetLength(); ++i)
            {
                ASSERT_EQ(instruction.GetToken(i), tokens[nConsumed + i]) << nStream;
            }
            nConsumed += instruction.GetLength();

            // Every question may be asked of any item.
            Register reg;
            instruction.HasDestReg();
            instruction.GetDestRegister(reg);
            for (uint32_t i = 0; i <= instruction.GetSrcRegCount() && i < 70000; ++i)
            {
                instruction.GetSrcRegister(i, reg);
            }
            instruction.WritesToReg(reg);
            instruction.ReadsFromReg(reg);
            CShaderDebuggerInstructionIL copy = instruction;
            copy.SetDestRegister(RegisterID(RT_Temp, 3, 0));
            ASSERT_EQ(copy.GetLength(), instruction.GetLength()) << nStream;
        }
        nDecoded += nConsumed > 0 ? 1 : 0;
        EXPECT_EQ(instruction.GetLength(), 0u) << nStream;
        EXPECT_LE(nConsumed, tokens.size()) << nStream;
        host.TakeLines();
    }
    // About half the streams start with an item that decodes, so the accessors above were exercised.
    EXPECT_GT(nDecoded, 1000);
}
