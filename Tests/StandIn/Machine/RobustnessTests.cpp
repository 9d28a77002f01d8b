#include "KernelRun.h"

#include <gtest/gtest.h>

#include <random>

using namespace StandIn::Machine;
using namespace StandInTest;

// Kernels damaged bit by bit must be refused or run to some end; nothing may crash or hang.
TEST(Robustness, DamagedKernelsFailCleanlyOrRunWithinTheirBudget)
{
    const char* kernels[] = {"VectorAdd.il", "DivergentLoop.il", "LocalReduction.il", "Histogram.il"};
    std::mt19937 random(20261229);
    std::vector<std::uint32_t> memory(4096, 1);
    std::size_t built = 0;
    for (const char* name : kernels)
    {
        const AssembleResult original = Assemble(KernelText(name));
        ASSERT_TRUE(original.ok()) << name;
        for (int trial = 0; trial < 300; ++trial)
        {
            std::vector<Token> tokens = original.tokens;
            for (int flips = 1 + static_cast<int>(random() % 3); flips > 0; --flips)
                tokens[random() % tokens.size()] ^= 1u << (random() % 32);
            const DisassembleResult text = Disassemble(tokens);
            if (text.ok())
            {
                const AssembleResult again = Assemble(text.text);
                ASSERT_TRUE(again.ok()) << again.error->message << "\n" << text.text;
                EXPECT_EQ(again.tokens, tokens);
            }
            const BuildResult program = Build(tokens);
            if (!program.ok())
            {
                EXPECT_FALSE(program.log.empty());
                continue;
            }
            ++built;
            Arguments arguments;
            for (std::size_t e = 0; e < 4; ++e)
                arguments.Set(e, 0, 0x1000 + 0x1000 * static_cast<std::uint32_t>(e));
            LaunchSetup setup = Setup1D(128, 64, arguments);
            setup.buffers = {{0x1000, BytesOf(memory)}};
            setup.instructionBudget = 20000;
            const LaunchResult result = Launch(*program.program, setup);
            EXPECT_TRUE(result.ok() || !result.message.empty());
        }
    }
    EXPECT_GT(built, 0u) << "no damaged kernel built: the test would show nothing";
}

TEST(Robustness, ArbitraryTextAndTokensGiveResultsNotCrashes)
{
    std::mt19937 random(7);
    const std::string alphabet =
        "il_cs20 mov r1.xyzw,-[]+@()l0cb;\\x\n\rdcl_literalfunc ret_dyn mdef mend call9ab";
    for (int trial = 0; trial < 2000; ++trial)
    {
        std::string text = "il_cs_2_0\n";
        const std::size_t length = random() % 200;
        for (std::size_t i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        const AssembleResult assembled = Assemble(text);
        EXPECT_TRUE(assembled.ok() || !assembled.error->message.empty());
        if (assembled.ok())
        {
            const DisassembleResult text2 = Disassemble(assembled.tokens);
            ASSERT_TRUE(text2.ok()) << text;
            EXPECT_EQ(Assemble(text2.text).tokens, assembled.tokens) << text;
        }
    }
    for (std::uint32_t trial = 0; trial < 2000; ++trial)
    {
        std::vector<Token> tokens(2 + random() % 40);
        for (Token& token : tokens)
            token = random() % 4 == 0 ? static_cast<Token>(random()) : static_cast<Token>(random() % 740);
        tokens[0] = 0;
        tokens[1] = 0x00030200;
        const BuildResult built = Build(tokens);
        EXPECT_TRUE(built.ok() || !built.log.empty());
        const DisassembleResult text = Disassemble(tokens);
        if (text.ok())
        {
            EXPECT_EQ(Assemble(text.text).tokens, tokens);
        }
    }
}
