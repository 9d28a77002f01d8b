#include "../RandomItems.h"

#include "ILInstruction.h"
#include "TokenStream.h"

#include <gtest/gtest.h>

using namespace StandInTest;

// The stand-in's token walker and the library's instruction decoder were written apart from each other;
// on the same streams they must find the same instructions, of the same lengths and source counts.
TEST(DecoderCrossCheck, TheWalkerAndTheLibrarysDecoderSplitStreamsAlike)
{
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        const std::vector<Token> tokens = RandomProgram(seed).Tokens(40);
        const DecodeResult walked = DecodeTokens(tokens);
        ASSERT_TRUE(walked.error.empty()) << walked.error;
        NEB_ShaderDebugger::CInputTokenStream<unsigned int> stream(nullptr, tokens.data() + 2,
                                                                   tokens.size() - 2);
        for (std::size_t i = 1; i < walked.items.size(); ++i)
        {
            const Item& item = walked.items[i];
            std::vector<Token> encoded;
            EncodeItem(item, encoded);
            NEB_ShaderDebugger::CShaderDebuggerInstructionIL instruction(nullptr);
            ASSERT_TRUE(instruction.ReadInstruction(stream)) << "seed " << seed << ", item " << i;
            EXPECT_EQ(instruction.GetLength(), encoded.size())
                << "seed " << seed << ", item " << i << ", opcode " << item.Opcode();
            EXPECT_EQ(instruction.GetSrcRegCount(), item.sources.size())
                << "seed " << seed << ", item " << i << ", opcode " << item.Opcode();
        }
        NEB_ShaderDebugger::CShaderDebuggerInstructionIL end(nullptr);
        EXPECT_FALSE(end.ReadInstruction(stream))
            << "seed " << seed << ": the decoder finds more than the walker";
    }
}
