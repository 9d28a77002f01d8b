#include "../KernelRun.h"
#include "../RandomItems.h"

#include "ILProcessingStateMachine.h"

#include <gtest/gtest.h>

using namespace StandInTest;

namespace
{
// The library's filter, run as the kernel-image utilities run it on text for the compiler library.
std::string Filtered(std::string text)
{
    unsigned int size = 0;
    ILProcessingStateMachine filter(text.c_str(), static_cast<unsigned int>(text.size()), text.data());
    filter.execute(&size);
    if (size < text.size())
        text.resize(size);
    return text;
}
} // namespace

// Patched kernels reach the device as disassembled text that went through the library's text filter,
// which moves comments onto "func", "mdef" and "mend" lines and drops leading blanks: the tokens must
// come back unchanged.
TEST(TextFilterCrossCheck, DisassembledTextKeepsItsTokensThroughTheLibrarysFilter)
{
    std::vector<std::vector<Token>> streams;
    for (std::uint32_t seed = 1; seed <= 150; ++seed)
        streams.push_back(RandomProgram(seed).Tokens(40));
    for (const char* name : {"VectorAdd.il", "OutlineMacro.il", "PatchedLoopStop.il"})
        streams.push_back(Assemble(KernelText(name)).tokens);
    // Comments that name the filter's words, each followed by another comment the filter would join.
    streams.push_back(
        Assemble("il_cs_2_0\n;a function here\n;second\n; mdef and mend\n;third\nend\n").tokens);
    for (std::size_t i = 0; i < streams.size(); ++i)
    {
        const DisassembleResult text = Disassemble(streams[i]);
        ASSERT_TRUE(text.ok()) << text.error;
        const std::string filtered = Filtered(text.text);
        const AssembleResult back = Assemble(filtered);
        ASSERT_TRUE(back.ok()) << "stream " << i << ", line " << back.error->line << ": "
                               << back.error->message;
        EXPECT_EQ(back.tokens, streams[i]) << "stream " << i << "\n" << filtered;
    }
}
