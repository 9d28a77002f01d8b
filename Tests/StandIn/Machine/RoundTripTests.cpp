#include "RandomItems.h"

#include "Machine/Items.h"
#include "Machine/Machine.h"
#include "Machine/Vocabulary.h"

#include <gtest/gtest.h>

#include <random>

using namespace StandIn::Machine;

namespace
{
using StandInTest::RandomProgram;

// The item (a line of the disassembly) in which two streams first differ.
std::size_t FirstDifferentItem(const std::vector<Token>& a, const std::vector<Token>& b)
{
    const std::vector<Item> itemsA = DecodeTokens(a).items;
    const std::vector<Item> itemsB = DecodeTokens(b).items;
    for (std::size_t i = 0; i < itemsA.size() && i < itemsB.size(); ++i)
    {
        std::vector<Token> encodedA, encodedB;
        EncodeItem(itemsA[i], encodedA);
        EncodeItem(itemsB[i], encodedB);
        if (encodedA != encodedB)
            return i;
    }
    return std::min(itemsA.size(), itemsB.size());
}
} // namespace

TEST(TextRoundTrip, EveryTokenBitSurvivesTokensToTextToTokens)
{
    for (std::uint32_t seed = 1; seed <= 300; ++seed)
    {
        const std::vector<Token> tokens = RandomProgram(seed).Tokens(40);
        const DisassembleResult disassembly = Disassemble(tokens);
        ASSERT_TRUE(disassembly.ok())
            << "seed " << seed << ", item " << disassembly.item << ": " << disassembly.error;
        const AssembleResult assembly = Assemble(disassembly.text);
        ASSERT_TRUE(assembly.ok()) << "seed " << seed << ", line " << assembly.error->line << ": "
                                   << assembly.error->message << "\n"
                                   << disassembly.text;
        ASSERT_EQ(assembly.tokens, tokens) << "seed " << seed << ", first difference in line "
                                           << FirstDifferentItem(tokens, assembly.tokens) + 1 << "\n"
                                           << disassembly.text;
    }
}
