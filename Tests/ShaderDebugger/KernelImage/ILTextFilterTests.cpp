// The character filter that prepares IL text for the compiler library, and the text preparation around it.

#include "ElfUtilsInternal.h"
#include "ILProcessingStateMachine.h"

#include <gtest/gtest.h>

namespace
{

struct FilterCase
{
    const char* what;
    std::string input;
    std::string expected;
};

std::string Filtered(const std::string& input)
{
    std::string buffer = input;
    unsigned int written = 0;
    ILProcessingStateMachine filter(buffer.data(), static_cast<unsigned int>(buffer.size()), buffer.data());
    filter.execute(&written);
    return buffer.substr(0, written);
}

TEST(ILTextFilter, RewritesTextInPlaceAsEachCaseShows)
{
    const FilterCase cases[] = {
        {"a comment joins the func line", "func foo\n;comment\nmov", "func foo ;comment\nmov"},
        {"both line-break characters give way", "func a\r\n;c\r\nx", "func a ;c\r\nx"},
        {"leading blanks after a func line go, the break stays", "func a\n  \tmov", "func a\nmov"},
        {"after an ordinary break spaces go and tabs stay", "a\n  \tb", "a\n\tb"},
        {"a line of spaces becomes empty", "a\n   \nb", "a\n\nb"},
        {"empty lines stay", "a\n\n\nb", "a\n\n\nb"},
        {"endfunc is a func line; a final break is lost", "endfunc\n;c\n", "endfunc ;c"},
        {"only the first comment joins", "func\n;a\n;b", "func ;a\n;b"},
        {"a carriage return alone is written back", "func\r;c", "func\r;c"},
        {"mdef after a stray m", "mmdef\n  ;x", "mmdef ;x"},
        {"mend inside a longer word", "amendment\n;x", "amendment ;x"},
        {"a carriage return survives a final break", "a\r\n", "a\r"},
        {"a keyword line's final break is lost", "mend\r\n", "mend"},
        {"a NUL ends the run and is written", std::string("ab\0cd", 5), std::string("ab\0", 3)},
        {"a comment after a later break stays apart", "func x\nmov\n;c", "func x\nmov\n;c"},
    };
    for (const FilterCase& c : cases)
    {
        EXPECT_EQ(Filtered(c.input), c.expected) << c.what;
    }
}

TEST(ILTextFilter, NullBuffersAndASecondRunWriteNothing)
{
    char text[] = "a\n b";
    unsigned int first = 0, second = 99;
    ILProcessingStateMachine once(text, 4, text);
    once.execute(&first);
    EXPECT_EQ(first, 3u);
    once.execute(&second);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(std::string(text, 3), "a\nb");

    char out[4] = {'x', 'x', 'x', 'x'};
    unsigned int written = 99;
    ILProcessingStateMachine noInput(nullptr, 3, out);
    noInput.execute(&written);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(out[0], 'x');
    ILProcessingStateMachine noOutput("abc", 3, nullptr);
    written = 99;
    noOutput.execute(&written);
    EXPECT_EQ(written, 0u);
}

TEST(ILTextPreparation, WaveSizeLinesBecomeCommentsOrTheFilterRunsButNeverBoth)
{
    std::string forRuntime = "dcl_wavesize 64\nfunc 1\n;c\ndcl_wavesize 32";
    NEB_ElfUtils::Internal::ProcessILText(forRuntime, false, true);
    EXPECT_EQ(forRuntime, "; DCL_WAVESIZE removed\n\nfunc 1\n;c\n; DCL_WAVESIZE removed\n");

    std::string forCompiler = "dcl_wavesize 64\nfunc 1\n;c\n";
    NEB_ElfUtils::Internal::ProcessILText(forCompiler, true, false);
    EXPECT_EQ(forCompiler, "dcl_wavesize 64\nfunc 1 ;c");

    std::string empty;
    NEB_ElfUtils::Internal::ProcessILText(empty, true, false);
    EXPECT_EQ(empty, "");
}

} // namespace
