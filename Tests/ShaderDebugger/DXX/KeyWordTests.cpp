// The keyword lists with which a front end colours shader text: the swizzle combinations, the fixed HLSL
// lists, the Direct3D 10/11 assembly lists built from a shader's own container, and the Direct3D 9 assembly
// lists of each shader version.
#include "ContainerFixtures.h"
#include "ShaderUtils/DX10/D3D10ShaderObject.h"
#include "ShaderUtils/KeyWords/DX9AsmKeyWords.h"
#include "ShaderUtils/KeyWords/DXXAsmKeyWords.h"
#include "ShaderUtils/KeyWords/HLSLKeyWords.h"
#include "ShaderUtils/KeyWords/KeyWordText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace ShaderUtils;
using namespace ContainerFixture;

namespace
{

// The words of a text between single blanks, empty ones included; a text ending in a blank gives no extra
// word for it.
std::vector<std::string> Words(const std::string& strText)
{
    // A blank closes the current word even when that word is empty, so " r  g" gives "", "r", "",
    // "g". The tests depend on this to see leading and doubled blanks.
    std::vector<std::string> words;
    std::string strWord;
    for (char c : strText)
    {
        if (c == ' ')
        {
            words.push_back(strWord);
            strWord.clear();
            continue;
        }
        strWord += c;
    }
    // Only a tail with letters is kept, so "a b" and "a b " both give two words and the sizes
    // checked below do not depend on a closing blank.
    if (!strWord.empty())
    {
        words.push_back(strWord);
    }
    return words;
}

// Compares whole words, so "r1" is not found in "r11" and "tex" is not found in "texld". A plain
// substring search could not prove that a register or operation is absent.
std::size_t Count(const std::string& strText, const std::string& strWord)
{
    const std::vector<std::string> words = Words(strText);
    return static_cast<std::size_t>(std::count(words.begin(), words.end(), strWord));
}

bool Has(const std::string& strText, const std::string& strWord)
{
    return Count(strText, strWord) != 0;
}

// Gives the first entry of the type by reference into the list, so the list must outlive the
// result. The fallback is static because it too is returned by reference, and its text matches no
// word the tests look for.
const std::string& Entry(const KeyWordsList& keyWords, KeyWordType type)
{
    static const std::string s_strNone = "<no entry>";
    for (const KeyWords& entry : keyWords)
    {
        if (entry.type == type)
        {
            return entry.strKeywords;
        }
    }
    return s_strNone;
}

// Builds a chunk of 29 32-bit values, all zero but the second, which carries the temporary
// register count. With nTemps = 8 the register list is expected to hold r0 to r7.
Bytes Statistics(std::uint32_t nTemps)
{
    Writer w;
    for (std::uint32_t i = 0; i < 29; ++i)
    {
        w.U32(i == 1 ? nTemps : 0);
    }
    return Chunk(Tag("STAT"), w.b);
}

constexpr std::uint32_t VS_5_0 = 0x00010050;
// These follow Direct3D's numbering of shader input types, in which the bare 3 used for "s" in the
// register limit test is a sampler.
constexpr std::uint32_t RWBYTEADDRESS = 8;
constexpr std::uint32_t TEXTURE = 2;

D3D10ShaderObject MakeShader(std::uint32_t nVersion, const Bytes& rdef, std::uint32_t nTemps,
                             const Bytes& outputs = OneTarget())
{
    const Bytes container = Container({rdef, OnePosition(), outputs, Minimal(nVersion), Statistics(nTemps)});
    D3D10ShaderObject shaderObject(container.data(), container.size());
    // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and so do
    // not compile in a function that returns an object.
    EXPECT_TRUE(shaderObject.IsValid());
    return shaderObject;
}

} // namespace

// Each of four places is empty or one of four letters, which gives 5 * 5 * 5 * 5 = 625 words. The
// last place changes fastest: the all-empty word comes first, then r, g, b, a in the fourth place,
// then r in the third place with the fourth empty, which is why "r" appears again at index 5.
TEST(KeyWordText, SwizzleCombinationsHoldEveryChoiceOfFourLetters)
{
    const std::vector<std::string> colours = Words(GetColourSwizzleWords());
    ASSERT_EQ(colours.size(), 625u);
    const std::vector<std::string> start(colours.begin(), colours.begin() + 11);
    EXPECT_EQ(start, (std::vector<std::string>{"", "r", "g", "b", "a", "r", "rr", "rg", "rb", "ra", "g"}));
    EXPECT_EQ(GetColourSwizzleWords().substr(0, 12), " r g b a r r");
    EXPECT_EQ(GetColourSwizzleWords().back(), ' ');
    // x stands alone wherever three of the four places are empty; xyzw needs all four places.
    EXPECT_EQ(Count(GetComponentSwizzleWords(), "x"), 4u);
    EXPECT_EQ(Count(GetComponentSwizzleWords(), "xyzw"), 1u);
    // The two letters can take any two of the four places in order, 4 * 3 / 2 = 6 ways, and each
    // way writes its own copy.
    EXPECT_EQ(Count(GetComponentSwizzleWords(), "xy"), 6u);
    EXPECT_EQ(&GetComponentSwizzleWords(), &GetComponentSwizzleWords()); // built once
}

// The first helper takes a count and starts at 0, the second takes a start and a count. Both
// append behind the text already there and close each word with a blank, so calls can be chained.
TEST(KeyWordText, NumberedWords)
{
    std::string strText = "a ";
    AppendNumberedWords(strText, "r", 3);
    AppendNumberedRange(strText, "t", 4, 2);
    // Five numbers from 4294967294 would pass the 32-bit end after two. A counter that wrapped
    // would go on with u0, u1 and u2.
    AppendNumberedRange(strText, "u", 0xFFFFFFFEu, 5); // no number beyond 32 bits
    EXPECT_EQ(strText, "a r0 r1 r2 t4 t5 u4294967294 u4294967295 ");
}

TEST(HLSLKeyWords, FiveFixedListsInOrder)
{
    // The old entry must be gone afterwards: five entries are expected, not six. A
    // default-constructed shader object is enough for the call to succeed.
    KeyWordsList keyWords = {{KW_Variable, "stale"}};
    ASSERT_TRUE(GetHLSLKeyWords(keyWords, D3D10ShaderObject()));
    ASSERT_EQ(keyWords.size(), 5u);
    // The order matters as well as the content, since the checks below pick the lists by index.
    const KeyWordType order[] = {KW_Op, KW_Type, KW_Semantics, KW_Reserved, KW_Function};
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(keyWords[i].type, order[i]);
    }
    const std::string& strOps = keyWords[0].strKeywords;
    EXPECT_EQ(strOps.substr(0, 20), "Break Compile Const ");
    EXPECT_NE(strOps.find("NULL Out  RenderTargetView"), std::string::npos); // the doubled blank stays
    EXPECT_NE(strOps.find("INV_SRC1_ALPHA vs_1_1 vs_2_0"), std::string::npos);
    EXPECT_EQ(strOps.substr(strOps.size() - 13), "hs_5_0 ds_5_0");

    // Seven base words, each alone, with 1 to 4, and with sixteen RxC forms: 147 words before the rest.
    const std::vector<std::string> types = Words(keyWords[1].strKeywords);
    ASSERT_GT(types.size(), 147u);
    EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + 7),
              (std::vector<std::string>{"bool", "bool1", "bool2", "bool3", "bool4", "bool1x1", "bool1x2"}));
    // Each base word fills 1 + 4 + 16 = 21 places, so the first block ends at index 20, the fourth
    // starts at 3 * 21 = 63 and the seventh ends at 7 * 21 - 1 = 146.
    EXPECT_EQ(types[20], "bool4x4");
    EXPECT_EQ(types[21], "BOOL");
    EXPECT_EQ(types[63], "uint");
    EXPECT_EQ(types[146], "float4x4");
    EXPECT_EQ(types[147], "snorm");
    EXPECT_EQ(types.back(), "TextureCubeArray");
    EXPECT_EQ(Count(keyWords[2].strKeywords, "NORMAL"), 2u); // the lists keep their repeats
    EXPECT_TRUE(Has(keyWords[3].strKeywords, "reinterpret_cast"));
    EXPECT_TRUE(Has(keyWords[4].strKeywords, "ConstructGSWithSO"));
}

TEST(HLSLKeyWords, Direct3D9ListsHaveNoUnsignedTypes)
{
    KeyWordsList keyWords;
    ASSERT_TRUE(GetDX9HLSLKeyWords(keyWords, 0xFFFF, 3, 0));
    ASSERT_EQ(keyWords.size(), 5u);
    const std::vector<std::string> types = Words(keyWords[1].strKeywords);
    // Six base words of 21 forms each, then six single words: 132. The closing blank after
    // "typedef" adds no word to this count.
    ASSERT_EQ(types.size(), 6u * 21u + 6u);
    // Index 63 starts the fourth block, the place "uint" has in the other list.
    EXPECT_EQ(types[63], "half");
    EXPECT_FALSE(Has(keyWords[1].strKeywords, "uint"));
    EXPECT_EQ(keyWords[1].strKeywords.substr(keyWords[1].strKeywords.size() - 8), "typedef ");
    EXPECT_NE(keyWords[0].strKeywords.find("volatile while vs_1_1 "), std::string::npos);
    EXPECT_EQ(Count(keyWords[3].strKeywords, "dynamic_cast"), 2u);
    EXPECT_EQ(Words(keyWords[4].strKeywords).back(), "transpose");
}

TEST(DXXAsmKeyWords, ComputeRegistersFollowTheShadersOwnDeclarations)
{
    const Bytes rdef = ResourceDefinitions(0xFFFF0500, {{"buffer", RWBYTEADDRESS, 0, 1}}, {}, {}, "c");
    const D3D10ShaderObject shaderObject = MakeShader(CS_5_0, rdef, 8);
    KeyWordsList keyWords;
    ASSERT_TRUE(GetDXXAsmKeyWords(keyWords, shaderObject));
    ASSERT_EQ(keyWords.size(), 5u);
    const std::string& strRegs = Entry(keyWords, KW_Reg);
    // r0 to r7 come from the count of 8 in the statistics chunk. The two blanks after SV_Target
    // are one that closes the word and one that stands for the empty first swizzle.
    const std::string strExpected = "null l icb r0 r1 r2 r3 r4 r5 r6 r7 this vThreadID vThreadGroupID "
                                    "vThreadIDInGroupFlattened vThreadIDInGroup t0 u0 v v0 SV_Position o0 "
                                    "SV_Target  r g b a ";
    EXPECT_EQ(strRegs.substr(0, strExpected.size()), strExpected);
    const std::string strSwizzles = GetColourSwizzleWords() + GetComponentSwizzleWords();
    // Compares the tail of the text, so nothing may be appended after the two swizzle lists, and
    // colours must come before components.
    EXPECT_EQ(strRegs.substr(strRegs.size() - strSwizzles.size()), strSwizzles);
    EXPECT_FALSE(Has(strRegs, "oDepth"));
    EXPECT_TRUE(Has(Entry(keyWords, KW_TextureOp), "store_raw"));
    EXPECT_TRUE(Has(Entry(keyWords, KW_Op), "cs_5_0"));
    EXPECT_TRUE(Has(Entry(keyWords, KW_IntOp), "imm_atomic_alloc"));
}

TEST(DXXAsmKeyWords, OperationWordsAreThoseOfTheShadersStage)
{
    const Bytes rdef = ResourceDefinitions(0xFFFF0500, {}, {}, {}, "c");
    KeyWordsList pixel;
    ASSERT_TRUE(GetDXXAsmKeyWords(pixel, MakeShader(PS_5_0, rdef, 1)));
    // These checks search for a run of text instead of single words, so they also fix the order of
    // neighbouring words and the blanks between them.
    EXPECT_NE(Entry(pixel, KW_TextureOp).find("sample sample_aoffimmi sample_indexable"), std::string::npos);
    EXPECT_NE(Entry(pixel, KW_DoubleOp).find("dadd dadd_sat "), std::string::npos);
    EXPECT_NE(Entry(pixel, KW_Op).find("discard discard_z discard_nz "), std::string::npos);
    EXPECT_NE(Entry(pixel, KW_Op).find("if_z if_nz  "), std::string::npos);
    EXPECT_NE(Entry(pixel, KW_Reg).find(" o0 oDepth oMask SV_Target "), std::string::npos);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(Entry(pixel, KW_Op).rfind("constant linear centroid ", 0), 0u);

    KeyWordsList vertex;
    ASSERT_TRUE(GetDXXAsmKeyWords(vertex, MakeShader(VS_5_0, rdef, 1)));
    // A substring search is stricter here than Has: it would also catch discard_z and discard_nz.
    EXPECT_EQ(Entry(vertex, KW_Op).find("discard"), std::string::npos);
    EXPECT_FALSE(Has(Entry(vertex, KW_TextureOp), "store_raw"));
    EXPECT_FALSE(Has(Entry(vertex, KW_Reg), "oDepth"));
    EXPECT_TRUE(Has(Entry(vertex, KW_Op), "vs_5_0"));
}

// Counts in a container bound nothing by themselves; the register limits of the format do.
TEST(DXXAsmKeyWords, CountsFromTheContainerStopAtTheRegisterLimits)
{
    // Each binding gives a start slot and a count, chosen to overrun. "far" starts at 0xFFFFFFF0
    // and its 0x20 slots would wrap past 32 bits to 0x10; "uav" would reach 69 and must stop at
    // u63; "s" starts on the last allowed slot, 15. Slot 60 lies in both "all" and "uav", which
    // makes it the test for repeats.
    const Bytes rdef = ResourceDefinitions(0xFFFF0500,
                                           {{"all", TEXTURE, 0, 0xFFFFFFFFu},
                                            {"far", TEXTURE, 0xFFFFFFF0u, 0x20},
                                            {"uav", RWBYTEADDRESS, 60, 10},
                                            {"s", 3, 15, 100}},
                                           {}, {}, "c");
    KeyWordsList keyWords;
    ASSERT_TRUE(GetDXXAsmKeyWords(keyWords, MakeShader(PS_5_0, rdef, 0xFFFFFFFFu)));
    const std::string& strRegs = Entry(keyWords, KW_Reg);
    EXPECT_TRUE(Has(strRegs, "r4095"));
    EXPECT_FALSE(Has(strRegs, "r4096"));
    EXPECT_EQ(Count(strRegs, "t127"), 1u);
    EXPECT_EQ(Count(strRegs, "t60"), 1u); // bound twice, written once
    EXPECT_FALSE(Has(strRegs, "t128"));
    // The number lies inside the range of "far", so it would appear if only the wrap were handled
    // and not the limit.
    EXPECT_FALSE(Has(strRegs, "t4294967295"));
    EXPECT_TRUE(Has(strRegs, "u63"));
    EXPECT_FALSE(Has(strRegs, "u64"));
    EXPECT_TRUE(Has(strRegs, "s15"));
    EXPECT_FALSE(Has(strRegs, "s16"));
    // r0 to r4095 take 23466 characters with their blanks and the two swizzle lists 2625 each, so
    // a list held to the limits stays well below 65536.
    EXPECT_LT(strRegs.size(), 64u * 1024u);
}

TEST(DX9AsmKeyWords, EachVersionGetsItsOwnVocabulary)
{
    struct Case
    {
        const char* szVersion;
        // The type is 0xFFFF for pixel shaders and 0xFFFE for vertex shaders, as in the high half
        // of a Direct3D 9 version token.
        std::uint32_t type, major, minor;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // Many rows pair the last register of a file with the first one beyond it, such as c7 and c8,
    // t5 and t6, or l2047 and l2048, so a limit wrong by one fails on one side. Modifiers are
    // tested in the same way: ps_1_4 has _x8 and _d4, ps_1_1 lacks add_x8, and ps_2_0 drops add_x2
    // but takes _pp before or after _sat.
    const Case cases[] = {
        {"ps_1_1",
         0xFFFF,
         1,
         1,
         {"add",        "add_sat", "add_x2", "add_x2_sat", "add_x4", "add_x4_sat", "add_d2",
          "add_d2_sat", "ps_1_1",  "ps.1.1", "tex",        "c7",     "r1",         "r0_bias",
          "r0_bx2",     "t3",      "v1",     "v1_bx2",     "a",      "w",          "aaaa",
          "wwww",       "rgb",     "xyz",    "rgba",       "xyzw"},
         {"add_pp", "add_centroid", "c8", "r2", "t0_dz", "r0_x2", "c0_bias", "rr", "xy", "ps_2_0", "texld",
          "add_x8", "oDepth"}},
        {"ps_1_4",
         0xFFFF,
         1,
         4,
         {"texld", "texcrd", "phase", "add_x8", "add_d4", "add_d8_sat", "t5", "t5_dz", "t0_db", "t0_dw",
          "t0_da", "r5", "r0_bias", "r0_bx2", "r0_x2", "xx", "rr"},
         {"tex", "t6", "r6", "add_pp"}},
        {"ps_2_0",
         0xFFFF,
         2,
         0,
         {"add", "add_sat", "add_pp", "add_sat_pp", "add_pp_sat", "dcl_2d", "s15", "oC3", "c31", "abgr",
          "wzyx"},
         {"add_x2", "dcl_texcoord", "oDepth", "c32", "add_centroid"}},
        {"ps_3_0",
         0xFFFF,
         3,
         0,
         {"dcl_texcoord",
          "dcl_texcoord_centroid",
          "dcl_texcoord0",
          "dcl_texcoord15",
          "dcl_texcoord15_centroid",
          "dcl_texcoord_pp",
          "dcl_texcoord_centroid_pp",
          "dcl_texcoord_pp_centroid",
          "dcl_texcoord3_pp",
          "dcl_texcoord3_centroid_pp",
          "dcl_texcoord3_pp_centroid",
          "oDepth",
          "vFace",
          "vPos",
          "aL",
          "l0",
          "l2047",
          "c0_abs",
          "c223_abs",
          "v9_abs",
          "texldl",
          "loop"},
         {"dcl_texcoord_sat", "l2048", "c224", "t0", "add_x2", "tex"}},
        {"vs_1_1",
         0xFFFE,
         1,
         1,
         {"mov", "mov_sat", "mov_x2",        "mov_d2_sat",    "a0",  "oPos", "oFog",    "oPts",
          "oD0", "oD1",     "oT0",           "oT7",           "log", "logp", "v0_bias", "r11_bx2",
          "c95", "al",      "dcl_position0", "dcl_position1", "xyzw"},
         {"texldl", "oD2", "oT8", "c96", "r12", "rgba", "mov_pp"}},
        {"vs_3_0",
         0xFFFE,
         3,
         0,
         {"r0_abs", "r31_abs", "o0", "o11", "texldl", "oPos", "al_abs", "c255_abs", "s3", "mov_sat"},
         {"oD0", "oT0", "o12", "r0_bias", "mov_x2"}},
    };
    for (const Case& c : cases)
    {
        KeyWordsList keyWords;
        // The version is streamed into the messages because all rows share one test. A failed
        // ASSERT ends the test and skips the remaining rows, while a failed EXPECT lets them run.
        ASSERT_TRUE(GetDX9AsmKeyWords(keyWords, c.type, c.major, c.minor)) << c.szVersion;
        ASSERT_EQ(keyWords.size(), 2u) << c.szVersion;
        EXPECT_EQ(keyWords[0].type, KW_Op);
        EXPECT_EQ(keyWords[1].type, KW_Reg);
        // The lists are joined without a separator, so the operation list has to end in a blank,
        // or its last word would merge with the first register. An absent word must be missing
        // from both.
        const std::string strAll = keyWords[0].strKeywords + keyWords[1].strKeywords;
        for (const char* szWord : c.present)
        {
            EXPECT_TRUE(Has(strAll, szWord)) << c.szVersion << " lacks " << szWord;
        }
        for (const char* szWord : c.absent)
        {
            EXPECT_FALSE(Has(strAll, szWord)) << c.szVersion << " has " << szWord;
        }
    }
}

TEST(DX9AsmKeyWords, VersionsWithoutWordsGiveNothing)
{
    // A refused version must still empty the list, so a caller never keeps the words of an earlier
    // shader.
    KeyWordsList keyWords = {{KW_Op, "stale"}};
    EXPECT_FALSE(GetDX9AsmKeyWords(keyWords, 0xFFFF, 1, 5));
    EXPECT_TRUE(keyWords.empty());
    // 1.4 has words as a pixel version, as the table above shows, but not as a vertex version:
    // type and number are judged together.
    EXPECT_FALSE(GetDX9AsmKeyWords(keyWords, 0xFFFE, 1, 4));
    EXPECT_FALSE(GetDX9AsmKeyWords(keyWords, 0x1234, 3, 0));
    EXPECT_TRUE(keyWords.empty());
    std::string strText = "stale";
    // The text is cleared on failure too, not just left without additions.
    EXPECT_FALSE(AddDX9PixelRegKeyWords(strText, 2, 2));
    EXPECT_EQ(strText, "");
    EXPECT_EQ(GetDX9PixelVersionMask(2, 1), 0x20u);
    EXPECT_EQ(GetDX9PixelRegisterColumn(1, 4), 1u);
    EXPECT_EQ(GetDX9VertexRegisterColumn(3, 0), 3u);
    // A version without words has no bit, so its mask is 0 and selects nothing.
    EXPECT_EQ(GetDX9VertexVersionMask(1, 2), 0u);
}
