// the shader text functions of NEB_ShaderDebugger, quirks included.
#include "ShaderTextUtils.h"

#include <gtest/gtest.h>

using namespace NEB_ShaderDebugger;

TEST(CountPreambleLines, CommentAndEmptyLines)
{
    EXPECT_EQ(CountPreambleLines("// a\n\n// b\nps_3_0\n"), 3u);
    EXPECT_EQ(CountPreambleLines(" // indented\n"), 0u);
    EXPECT_EQ(CountPreambleLines(""), 0u);
    EXPECT_EQ(CountPreambleLines("\r\n// x\n"), 0u);
}

TEST(CountPreambleLines, PreshaderBlockRunsOn)
{
    EXPECT_EQ(CountPreambleLines("// c\npreshader\nmul c0, c1\n// end\n\nps_3_0\nmov r0, c0\n"), 5u);
    EXPECT_EQ(CountPreambleLines("// c\npreshader\nmul c0, c1\nadd c2, c3"), 4u);
}

TEST(CreateInstructionToLineNumberMap, OffsetSkipsTheFirstInstructionLines)
{
    PC_LineNumberMap map;
    ASSERT_TRUE(CreateInstructionToLineNumberMap("// comment\nps_4_0\nmov r0, v0\nret\n", 1, map));
    ASSERT_EQ(map.left.size(), 2u);
    EXPECT_EQ(map.left[0], 2u);
    EXPECT_EQ(map.left[1], 3u);
    EXPECT_EQ(map.right[3], 1u);
}

TEST(CreateInstructionToLineNumberMap, PreshaderDiscardsEarlierInstructions)
{
    PC_LineNumberMap map;
    map.left[99] = 99;
    ASSERT_TRUE(
        CreateInstructionToLineNumberMap("mov r0, r1\npreshader\nmul c0\n// end\n{\nadd r0, r1\n", 0, map));
    ASSERT_EQ(map.left.size(), 1u);
    EXPECT_EQ(map.left[0], 5u);
    EXPECT_EQ(map.right.size(), 1u);
}

TEST(GetNextExecutableLine, SkipsCommentsAndDirectives)
{
    const std::string strSource = "a = 1;\n// c\n#define X\n\n  b = 2;\n";
    LineNumber nLine = 77;
    ASSERT_TRUE(GetNextExecutableLine(nLine, strSource, 0));
    EXPECT_EQ(nLine, 4u);
    EXPECT_FALSE(GetNextExecutableLine(nLine, strSource, 4));
    EXPECT_EQ(nLine, 4u);
    EXPECT_FALSE(GetNextExecutableLine(nLine, "", 0));
    EXPECT_FALSE(GetNextExecutableLine(nLine, strSource, 9));
    EXPECT_EQ(nLine, 9u);
}

TEST(FindNextKeyword, InsideLongerWords)
{
    LineNumber nLine = 0;
    ASSERT_TRUE(FindNextKeyword(nLine, "if", "x;\n// if\n  elseif (a)\n", 0));
    EXPECT_EQ(nLine, 2u);
}

TEST(FindEndOfFlowControlScope, StatementsAndBraces)
{
    LineNumber nLine = 42;
    EXPECT_FALSE(FindEndOfFlowControlScope(nLine, "if (a)\n  b;\nc;\n", 0));
    EXPECT_EQ(nLine, 42u);
    ASSERT_TRUE(FindEndOfFlowControlScope(nLine, "if (a)\n  b;\nc;\n{\n}\n", 0));
    EXPECT_EQ(nLine, 2u);
    ASSERT_TRUE(FindEndOfFlowControlScope(nLine, "if (a)\n{\n  b;\n}\nc;\n", 0));
    EXPECT_EQ(nLine, 3u);
}

TEST(IsRegTypeIndexed, ThreeTypes)
{
    EXPECT_TRUE(IsRegTypeIndexed(RT_IndexableTemp));
    EXPECT_TRUE(IsRegTypeIndexed(RT_PrivateUAVAccess));
    EXPECT_TRUE(IsRegTypeIndexed(RT_CONST_BUFF));
    EXPECT_FALSE(IsRegTypeIndexed(RT_Temp));
}
