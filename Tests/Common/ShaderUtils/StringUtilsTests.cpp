// StringUtils: splitting, trimming and the function-entry search with its quirks.
#include "ShaderUtils/StringUtils.h"

#include <gtest/gtest.h>

using namespace StringUtils;

TEST(SplitStringIntoLines, TrailingFeedGivesAnEmptyLastLine)
{
    std::vector<std::string> lines;
    // A feed separates lines and does not end them, so the text after the last feed counts as a
    // line even when empty.
    EXPECT_EQ(SplitStringIntoLines("a\nb\n", lines, false), 3u);
    EXPECT_EQ(lines[2], "");
    std::vector<std::string> empty;
    EXPECT_EQ(SplitStringIntoLines("", empty, false), 1u);
    // Lines are appended to the three already there, and the result is the vector's new size. The
    // trimmed "x" is therefore at index 3.
    EXPECT_EQ(SplitStringIntoLines(" x \r\ny", lines, true), 5u);
    EXPECT_EQ(lines[3], "x");
    std::vector<std::string> raw;
    SplitStringIntoLines("a\r\nb", raw, false);
    // Splitting is on the feed alone, so without trimming the carriage return stays on the line.
    EXPECT_EQ(raw[0], "a\r");
}

TEST(TrimString, BothEndsAndAllBlank)
{
    std::string strBlank = " \t \t";
    TrimString(strBlank);
    EXPECT_EQ(strBlank, "");
    std::string strText = "  a b \r\n";
    TrimString(strText);
    EXPECT_EQ(strText, "a b");
}

TEST(FindFunctionEntryInString, FileScopeWholeWordOnly)
{
    const std::string strSource = "float4 helper(float x);\n"
                                  "float4 main(float4 p : POSITION)\n"
                                  "{\n"
                                  "    return helper(p.x);\n"
                                  "}\n"
                                  "float4 helper(float x)\n"
                                  "{ return x; }\n";
    // Line numbers start at 1, which leaves 0 free to mean not found.
    EXPECT_EQ(FindFunctionEntryInString("main", strSource), 2u);
    EXPECT_EQ(FindFunctionEntryInString("helper", strSource), 1u);
    EXPECT_EQ(FindFunctionEntryInString("absent", strSource), 0u);
}

TEST(FindFunctionEntryInString, BodyOccurrencesAreSkippedTabsAreNoBoundary)
{
    const std::string strSource = "void caller()\n"
                                  "{\n"
                                  "    target();\n"
                                  "}\n"
                                  "void target()\n";
    EXPECT_EQ(FindFunctionEntryInString("target", strSource), 5u);
    EXPECT_EQ(FindFunctionEntryInString("tabbed", "void\ttabbed()\n"), 0u);
}

TEST(FindFunctionEntryInString, CommentsAreDropped)
{
    const std::string strSource = "/* main( */\n"
                                  "// void main()\n"
                                  "/* a\n"
                                  "void main() */ void main()\n";
    EXPECT_EQ(FindFunctionEntryInString("main", strSource), 4u);
    // A "/*" after a "//" still opens a block comment: the order is kept.
    EXPECT_EQ(FindFunctionEntryInString("main", "// x /* y\nvoid main()\n"), 0u);
}
