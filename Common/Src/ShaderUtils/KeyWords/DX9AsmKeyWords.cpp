/*
 * Builds blank-separated keyword lists for Direct3D 9 shader assembly, one for operations and one
 * for registers, to suit a pixel or vertex shader version. A major and minor number is first
 * turned into a version bit, which selects operation and swizzle rows by mask, and into a column,
 * which selects register counts. The rows then go through CWordWriter, which expands small formats
 * into the plain, numbered and modified spellings. GetDX9AsmKeyWords is the entry that combines
 * the lists, and an unlisted version ends in empty text and a false result.
 */
#include "ShaderUtils/KeyWords/DX9AsmKeyWords.h"

#include "ShaderUtils/KeyWords/KeyWordText.h"

#include <array>

namespace ShaderUtils
{
namespace
{

// Version bits: 0x1 1.1, 0x2 1.2, 0x4 1.3, 0x8 1.4, 0x10 2.0, 0x20 2.x, 0x40 2.sw, 0x80 3.0, 0x100 3.sw.
constexpr std::uint32_t VERSION_1_1 = 0x1;
// Kept apart from 1.1 to 1.3 because 1.4 has a longer modifier set, s_szModifiersOf1_4.
constexpr std::uint32_t VERSION_1_4 = 0x8;
// The union of 0x1, 0x2 and 0x4, used as a mask and not compared for equality.
constexpr std::uint32_t VERSIONS_1_1_TO_1_3 = 0x7;
// The union of the five bits from 0x10 to 0x100; IsModern tests against it.
constexpr std::uint32_t VERSIONS_2_0_AND_LATER = 0x1F0;

// Links a requested version to the two keys of the tables: a single bit for the version masks, and
// an index into the counts of the register rows.
struct VersionRow
{
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t versionBit;
    std::uint32_t column;
};

// Versions 1.1, 1.2 and 1.3 have separate bits but share register column 0. Version 2.x is
// requested as major 2, minor 1.
constexpr std::array<VersionRow, 7> s_PixelVersions = {{
    {1, 1, 0x1, 0},
    {1, 2, 0x2, 0},
    {1, 3, 0x4, 0},
    {1, 4, 0x8, 1},
    {2, 0, 0x10, 2},
    {2, 1, 0x20, 3},
    {3, 0, 0x80, 4},
}};

// The columns are numbered separately from the pixel ones: 3.0 is column 3 here and column 4
// there, so a column must be used with the register table of its own shader type.
constexpr std::array<VersionRow, 4> s_VertexVersions = {{
    {1, 1, 0x1, 0},
    {2, 0, 0x10, 1},
    {2, 1, 0x20, 2},
    {3, 0, 0x80, 3},
}};

struct PixelOpRow
{
    const char* szName;
    std::uint32_t versions;
    bool bPartialPrecision;
    // Takes precedence over bSaturate where the forms are written, so a row with both flags would
    // get no _sat words in the versions from 2.0 on.
    bool bCentroid;
    bool bSaturate;
    std::uint32_t nNumbered; // the name also exists as name0 .. name(n-1)
};

// The vertex counterpart of PixelOpRow, without flags for partial precision and centroid, as those
// forms are written for pixel operations alone.
struct VertexOpRow
{
    const char* szName;
    std::uint32_t versions;
    bool bSaturate;
    std::uint32_t nNumbered;
};

// A count of n gives the registers name0 to name(n-1), and 0 leaves the register out of that
// column. The flags permit extra forms, but AddPixelRegister decides by column which of them are
// written.
struct PixelRegRow
{
    const char* szName;
    std::array<std::uint32_t, 5> counts; // by register column: 1.1-1.3, 1.4, 2.0, 2.x, 3.0
    bool bBias;                          // the bias and bx2 forms
    bool bTexture;                       // the dz, db, dw and da forms
    bool bAbs;
};

// Has four columns where PixelRegRow has five, and marks names that are written without a number.
struct VertexRegRow
{
    const char* szName;
    std::array<std::uint32_t, 4> counts; // by register column: 1.1, 2.0, 2.x, 3.0
    bool bBias;
    bool bAbs;
    bool bUnnumbered; // written without a number (oPos)
};

// The same swizzle in colour and in component letters. The reader joins both masks with OR, so a
// bit in either one brings in both spellings.
struct SwizzleRow
{
    const char* szColour;
    const char* szComponent;
    std::uint32_t versionsA;
    std::uint32_t versionsB;
};

// clang-format off
constexpr std::array<PixelOpRow, 127> s_PixelOps = {{
    {"ps", 0x1FF, false, false, false, 0},
    {"ps_1_1", 0x1, false, false, false, 0},
    {"ps.1.1", 0x1, false, false, false, 0},
    {"ps_1_2", 0x2, false, false, false, 0},
    {"ps.1.2", 0x2, false, false, false, 0},
    {"ps_1_3", 0x4, false, false, false, 0},
    {"ps.1.3", 0x4, false, false, false, 0},
    {"ps_1_4", 0x8, false, false, false, 0},
    {"ps.1.4", 0x8, false, false, false, 0},
    {"ps_2_0", 0x10, false, false, false, 0},
    {"ps.2.0", 0x10, false, false, false, 0},
    {"ps_2_x", 0x20, false, false, false, 0},
    {"ps.2.x", 0x20, false, false, false, 0},
    {"ps_2_sw", 0x40, false, false, false, 0},
    {"ps.2.sw", 0x40, false, false, false, 0},
    {"ps_3_0", 0x80, false, false, false, 0},
    {"ps.3.0", 0x80, false, false, false, 0},
    {"ps_3_sw", 0x100, false, false, false, 0},
    {"ps.3.sw", 0x100, false, false, false, 0},
    {"abs", 0x1F0, true, false, true, 0},
    {"add", 0x1FF, true, false, true, 0},
    {"bem", 0x8, false, false, false, 0},
    {"break", 0x1E0, false, false, false, 0},
    {"break_gt", 0x1E0, false, false, false, 0},
    {"break_eq", 0x1E0, false, false, false, 0},
    {"break_ge", 0x1E0, false, false, false, 0},
    {"break_lt", 0x1E0, false, false, false, 0},
    {"break_ne", 0x1E0, false, false, false, 0},
    {"break_le", 0x1E0, false, false, false, 0},
    {"breakp", 0x1E0, false, false, false, 0},
    {"call", 0x1E0, false, false, false, 0},
    {"callnz", 0x1E0, false, false, false, 0},
    {"cmp", 0x1FE, true, false, true, 0},
    {"cnd", 0xF, false, false, false, 0},
    {"crs", 0x1F0, true, false, false, 0},
    {"dcl", 0x1F0, true, false, false, 0},
    {"dcl_2d", 0x1F0, true, false, false, 0},
    {"dcl_cube", 0x1F0, true, false, false, 0},
    {"dcl_volume", 0x1F0, true, false, false, 0},
    {"dcl_position", 0x180, true, false, false, 16},
    {"dcl_blendweight", 0x180, true, false, false, 16},
    {"dcl_blendindices", 0x180, true, false, false, 16},
    {"dcl_normal", 0x180, true, false, false, 16},
    {"dcl_texcoord", 0x180, true, true, false, 16},
    {"dcl_tangent", 0x180, true, false, false, 16},
    {"dcl_binormal", 0x180, true, false, false, 16},
    {"dcl_color", 0x180, true, false, false, 16},
    {"dcl_fog", 0x180, true, false, false, 16},
    {"dcl_depth", 0x180, true, false, false, 16},
    {"def", 0x1FF, false, false, false, 0},
    {"defi", 0x1E0, false, false, false, 0},
    {"defb", 0x1E0, false, false, false, 0},
    {"dp2add", 0x1F0, true, false, true, 0},
    {"dp3", 0x1FF, true, false, true, 0},
    {"dp4", 0x1FE, true, false, true, 0},
    {"dsx", 0x1E0, true, false, true, 0},
    {"dsy", 0x1E0, true, false, true, 0},
    {"else", 0x1E0, false, false, false, 0},
    {"endif", 0x1E0, false, false, false, 0},
    {"endloop", 0x180, false, false, false, 0},
    {"endrep", 0x1E0, false, false, false, 0},
    {"exp", 0x1F0, true, false, true, 0},
    {"false", 0x1E0, false, false, false, 0},
    {"frc", 0x1F0, true, false, false, 0},
    {"if", 0x1E0, false, false, false, 0},
    {"if_gt", 0x1E0, false, false, false, 0},
    {"if_eq", 0x1E0, false, false, false, 0},
    {"if_ge", 0x1E0, false, false, false, 0},
    {"if_lt", 0x1E0, false, false, false, 0},
    {"if_ne", 0x1E0, false, false, false, 0},
    {"if_le", 0x1E0, false, false, false, 0},
    {"label", 0x1E0, false, false, false, 0},
    {"log", 0x1F0, true, false, true, 0},
    {"loop", 0x180, false, false, false, 0},
    {"lrp", 0x1FF, true, false, true, 0},
    {"m3x2", 0x1F0, true, false, true, 0},
    {"m3x3", 0x1F0, true, false, true, 0},
    {"m3x4", 0x1F0, true, false, true, 0},
    {"m4x3", 0x1F0, true, false, true, 0},
    {"m4x4", 0x1F0, true, false, true, 0},
    {"mad", 0x1FF, true, false, true, 0},
    {"min", 0x1F0, true, false, true, 0},
    {"max", 0x1F0, true, false, true, 0},
    {"mov", 0x1FF, true, false, true, 0},
    {"mul", 0x1FF, true, false, true, 0},
    {"nop", 0x1FF, false, false, false, 0},
    {"nrm", 0x1F0, true, false, true, 0},
    {"phase", 0x8, false, false, false, 0},
    {"pow", 0x1F0, true, false, true, 0},
    {"rcp", 0x1F0, true, false, true, 0},
    {"rep", 0x1E0, false, false, false, 0},
    {"ret", 0x1E0, false, false, false, 0},
    {"rsq", 0x1F0, true, false, true, 0},
    {"setp_gt", 0x1E0, false, false, false, 0},
    {"setp_eq", 0x1E0, false, false, false, 0},
    {"setp_ge", 0x1E0, false, false, false, 0},
    {"setp_lt", 0x1E0, false, false, false, 0},
    {"setp_ne", 0x1E0, false, false, false, 0},
    {"setp_le", 0x1E0, false, false, false, 0},
    {"sincos", 0x1F0, true, false, false, 0},
    {"sub", 0x1FF, true, false, true, 0},
    {"tex", 0x7, false, false, false, 0},
    {"texbem", 0x7, false, false, false, 0},
    {"texbeml", 0x7, false, false, false, 0},
    {"texcoord", 0x7, false, false, false, 0},
    {"texcrd", 0x8, false, false, false, 0},
    {"texdepth", 0x8, false, false, false, 0},
    {"texdp3", 0x3, false, false, false, 0},
    {"texdp3tex", 0x3, false, false, false, 0},
    {"texkill", 0x1FF, true, false, false, 0},
    {"texld", 0x1F8, true, false, false, 0},
    {"texldb", 0x1F0, true, false, false, 0},
    {"texldd", 0x1E0, true, false, false, 0},
    {"texldl", 0x80, true, false, false, 0},
    {"texldp", 0x1F0, true, false, false, 0},
    {"texm3x2depth", 0x4, false, false, false, 0},
    {"texm3x2pad", 0x7, false, false, false, 0},
    {"texm3x2tex", 0x7, false, false, false, 0},
    {"texm3x3", 0x3, false, false, false, 0},
    {"texm3x3pad", 0x7, false, false, false, 0},
    {"texm3x3spec", 0x7, false, false, false, 0},
    {"texm3x3tex", 0x7, false, false, false, 0},
    {"texm3x3vspec", 0x7, false, false, false, 0},
    {"texreg2ar", 0x7, false, false, false, 0},
    {"texreg2gb", 0x6, false, false, false, 0},
    {"texreg2rgb", 0x6, false, false, false, 0},
    {"true", 0x1E0, false, false, false, 0},
}};

// The common mask 0x1F1 is 1.1 together with everything from 2.0 on. A numbered count of 2, as for
// dcl_position, adds dcl_position0 and dcl_position1 to the bare name. The array size is written
// out: extra rows do not compile, while missing ones would be zero-filled and match no version.
constexpr std::array<VertexOpRow, 100> s_VertexOps = {{
    {"vs", 0x1F1, false, 0},
    {"vs_1_1", 0x1, false, 0},
    {"vs.1.1", 0x1, false, 0},
    {"vs_2_0", 0x10, false, 0},
    {"vs.2.0", 0x10, false, 0},
    {"vs_2_x", 0x20, false, 0},
    {"vs.2.x", 0x20, false, 0},
    {"vs_2_sw", 0x40, false, 0},
    {"vs.2.sw", 0x40, false, 0},
    {"vs_3_0", 0x80, false, 0},
    {"vs.3.0", 0x80, false, 0},
    {"vs_3_sw", 0x100, false, 0},
    {"vs.3.sw", 0x100, false, 0},
    {"abs", 0x1F0, true, 0},
    {"add", 0x1F1, true, 0},
    {"break", 0x1E0, false, 0},
    {"break_gt", 0x1E0, false, 0},
    {"break_eq", 0x1E0, false, 0},
    {"break_ge", 0x1E0, false, 0},
    {"break_lt", 0x1E0, false, 0},
    {"break_ne", 0x1E0, false, 0},
    {"break_le", 0x1E0, false, 0},
    {"breakp", 0x1E0, false, 0},
    {"call", 0x1E0, false, 0},
    {"callnz", 0x1E0, false, 0},
    {"crs", 0x1F0, false, 0},
    {"dcl_2d", 0x180, false, 0},
    {"dcl_cube", 0x180, false, 0},
    {"dcl_volume", 0x180, false, 0},
    {"dcl_position", 0x1F1, false, 2},
    {"dcl_blendweight", 0x1F1, false, 16},
    {"dcl_blendindices", 0x1F1, false, 16},
    {"dcl_normal", 0x1F1, false, 2},
    {"dcl_texcoord", 0x1F1, false, 16},
    {"dcl_tangent", 0x1F1, false, 16},
    {"dcl_binormal", 0x1F1, false, 16},
    {"dcl_tessfactor", 0x1F1, false, 16},
    {"dcl_positiont", 0x1F1, false, 16},
    {"dcl_color", 0x1F1, false, 16},
    {"dcl_fog", 0x1F1, false, 16},
    {"dcl_depth", 0x1F1, false, 16},
    {"dcl_sample", 0x1F1, false, 16},
    {"def", 0x1F1, false, 0},
    {"defb", 0x1F0, false, 0},
    {"defi", 0x1F0, false, 0},
    {"dp3", 0x1F1, true, 0},
    {"dp4", 0x1F1, true, 0},
    {"dst", 0x1F1, true, 0},
    {"else", 0x1F0, false, 0},
    {"endif", 0x1F0, false, 0},
    {"endloop", 0x1F0, false, 0},
    {"endrep", 0x1F0, false, 0},
    {"exp", 0x1F1, true, 0},
    {"expp", 0x1F1, true, 0},
    {"false", 0x1F0, false, 0},
    {"frc", 0x1F1, false, 0},
    {"if", 0x1F0, false, 0},
    {"if_gt", 0x1E0, false, 0},
    {"if_eq", 0x1E0, false, 0},
    {"if_ge", 0x1E0, false, 0},
    {"if_lt", 0x1E0, false, 0},
    {"if_ne", 0x1E0, false, 0},
    {"if_le", 0x1E0, false, 0},
    {"label", 0x1E0, false, 0},
    {"lit", 0x1F1, true, 0},
    {"log", 0x1F1, true, 0},
    {"logp", 0x1F1, true, 0},
    {"loop", 0x1F0, false, 0},
    {"lrp", 0x1F0, true, 0},
    {"m3x2", 0x1F1, true, 0},
    {"m3x3", 0x1F1, true, 0},
    {"m3x4", 0x1F1, true, 0},
    {"m4x3", 0x1F1, true, 0},
    {"m4x4", 0x1F1, true, 0},
    {"mad", 0x1F1, true, 0},
    {"min", 0x1F1, true, 0},
    {"max", 0x1F1, true, 0},
    {"mov", 0x1F1, true, 0},
    {"mova", 0x1F0, true, 0},
    {"mul", 0x1F1, true, 0},
    {"nop", 0x1F1, false, 0},
    {"nrm", 0x1F0, true, 0},
    {"pow", 0x1F0, true, 0},
    {"rcp", 0x1F1, true, 0},
    {"rep", 0x1F0, false, 0},
    {"ret", 0x1F0, false, 0},
    {"rsq", 0x1F1, true, 0},
    {"setp_gt", 0x1E0, false, 0},
    {"setp_eq", 0x1E0, false, 0},
    {"setp_ge", 0x1E0, false, 0},
    {"setp_lt", 0x1E0, false, 0},
    {"setp_ne", 0x1E0, false, 0},
    {"setp_le", 0x1E0, false, 0},
    {"sge", 0x1F1, true, 0},
    {"sgn", 0x1F0, true, 0},
    {"sincos", 0x1F0, false, 0},
    {"slt", 0x1F1, true, 0},
    {"sub", 0x1F1, true, 0},
    {"texldl", 0x80, false, 0},
    {"true", 0x1F0, false, 0},
}};

// Each count is an exclusive upper bound: c has 8 in column 0, which gives c0 to c7, and 224 in
// column 4, which gives c0 to c223. The t registers drop to 0 in column 4, so 3.0 has no t words.
constexpr std::array<PixelRegRow, 10> s_PixelRegs = {{
    {"c", {8, 8, 32, 32, 224}, false, false, true},
    {"r", {2, 6, 32, 32, 32}, true, false, true},
    {"t", {4, 6, 8, 8, 0}, false, true, true},
    {"v", {2, 2, 2, 2, 10}, true, false, true},
    {"i", {0, 0, 0, 16, 16}, false, false, true},
    {"b", {0, 0, 0, 16, 16}, false, false, true},
    {"p", {0, 0, 0, 1, 1}, false, false, false},
    {"s", {0, 0, 16, 16, 16}, false, false, false},
    {"oC", {0, 0, 4, 4, 4}, false, false, false},
    {"l", {0, 0, 0, 15, 2048}, false, false, false},
}};

// In the 3.0 column the oD and oT counts fall to 0 and the row o supplies o0 to o11.
constexpr std::array<VertexRegRow, 15> s_VertexRegs = {{
    {"c", {96, 256, 256, 256}, false, true, false},
    {"r", {12, 12, 32, 32}, true, true, false},
    {"a", {1, 1, 1, 1}, false, false, false},
    {"v", {16, 16, 16, 16}, true, true, false},
    {"b", {0, 16, 16, 16}, false, true, false},
    {"i", {0, 16, 16, 16}, false, true, false},
    {"al", {0, 1, 1, 1}, false, true, true},
    {"p", {0, 1, 1, 1}, false, false, false},
    {"s", {0, 0, 0, 4}, false, false, false},
    {"oPos", {1, 1, 1, 0}, false, false, true},
    {"oFog", {1, 1, 1, 0}, false, false, true},
    {"oPts", {1, 1, 1, 0}, false, false, true},
    {"oD", {2, 2, 2, 0}, false, false, false},
    {"oT", {8, 8, 8, 0}, false, false, false},
    {"o", {0, 0, 0, 12}, false, false, false},
}};

// For 1.1 to 1.3 six rows match: a, aa, aaa, aaaa, rgb and rgba. For 1.4 and 2.0 all 30 match,
// since every versionsB contains 0x1F8.
constexpr std::array<SwizzleRow, 30> s_Swizzles = {{
    {"r", "x", 0x1F8, 0x1F8},
    {"rr", "xx", 0x0, 0x1F8},
    {"rrr", "xxx", 0x0, 0x1F8},
    {"rrrr", "xxxx", 0x0, 0x1F8},
    {"g", "y", 0x1F8, 0x1F8},
    {"gg", "yy", 0x0, 0x1F8},
    {"ggg", "yyy", 0x0, 0x1F8},
    {"gggg", "yyyy", 0x0, 0x1F8},
    {"b", "z", 0x1F8, 0x1F8},
    {"bb", "zz", 0x0, 0x1F8},
    {"bbb", "zzz", 0x0, 0x1F8},
    {"bbbb", "zzzz", 0x0, 0x1F8},
    {"a", "w", 0x1FF, 0x1FF},
    {"aa", "ww", 0x0, 0x1FF},
    {"aaa", "www", 0x0, 0x1FF},
    {"aaaa", "wwww", 0x0, 0x1FF},
    {"rg", "xy", 0x1F8, 0x1F8},
    {"rb", "xz", 0x1F8, 0x1F8},
    {"ra", "xw", 0x1F8, 0x1F8},
    {"gb", "yz", 0x1F8, 0x1F8},
    {"ga", "yw", 0x1F8, 0x1F8},
    {"ba", "zw", 0x1F8, 0x1F8},
    {"rgb", "xyz", 0x1FF, 0x1F8},
    {"rga", "xyw", 0x1F8, 0x1F8},
    {"rba", "xzw", 0x1F8, 0x1F8},
    {"gba", "yzw", 0x1F8, 0x1F8},
    {"rgba", "xyzw", 0x1FF, 0x1F8},
    {"gbra", "yzxw", 0x0, 0x1F8},
    {"brga", "zxyw", 0x0, 0x1F8},
    {"abgr", "wzyx", 0x0, 0x1F8},
}};
// clang-format on

// Modifier sets of the saturating instructions of the first versions.
constexpr const char* s_szModifiersOf1_1 = "%s_sat %s_x2 %s_x2_sat %s_x4 %s_x4_sat %s_d2 %s_d2_sat ";
// Thirteen words for each name; against the set of 1.1 it adds the x8, d4 and d8 forms. The blank
// at the end keeps the last word apart from whatever is appended next.
constexpr const char* s_szModifiersOf1_4 =
    "%s_sat %s_x2 %s_x2_sat %s_x4 %s_x4_sat %s_x8 %s_x8_sat %s_d2 %s_d2_sat %s_d4 %s_d4_sat %s_d8 %s_d8_sat ";

// Needs an exact match of both numbers, with no fallback to a nearby version. The result points
// into the constant table passed in, or is null, so callers test it before reading.
template <std::size_t N>
const VersionRow* FindVersion(const std::array<VersionRow, N>& versions, std::uint32_t major,
                              std::uint32_t minor)
{
    for (const VersionRow& row : versions)
    {
        if (row.major == major && row.minor == minor)
        {
            return &row;
        }
    }
    return nullptr;
}

// A version bit of 0, which stands for an unlisted version, gives false.
bool IsModern(std::uint32_t versionBit)
{
    return (versionBit & VERSIONS_2_0_AND_LATER) != 0;
}

// Words from a format of this file's own, where "%s" stands for a row's name and "%i" for the number of a
// numbered form; everything else is copied as it stands.
class CWordWriter
{
public:
    // Keeps a reference and appends to the caller's string, so that string must outlive the
    // writer, and text already in it stays.
    explicit CWordWriter(std::string& strText) : m_strText(strText) {}

    // Passes no number, so a "%i" in the format would be copied literally; formats with "%i"
    // belong to AddNumbered.
    void Add(const char* szFormat, const char* szName) { Expand(szFormat, szName, nullptr); }

    void AddNumbered(const char* szFormat, const char* szName, std::uint32_t nNumber)
    {
        // Converted once and held in a local, so the pointer given to Expand stays valid for the
        // whole call.
        const std::string strNumber = std::to_string(nNumber);
        Expand(szFormat, szName, strNumber.c_str());
    }

    // For finished words: nothing is expanded, so a percent sign would come through unchanged.
    void AddText(const std::string& strWords) { m_strText += strWords; }

private:
    // Replaces every placeholder, so one name can fill several words: "%s%i_bias %s%i_bx2 " with r
    // and 1 gives "r1_bias r1_bx2 ". The inserted name is not scanned again.
    void Expand(const char* szFormat, const char* szName, const char* szNumber)
    {
        for (const char* p = szFormat; *p != '\0'; ++p)
        {
            // Looking one character ahead stays inside the text, because after a final percent
            // sign p[1] is the terminator.
            if (p[0] == '%' && p[1] == 's')
            {
                m_strText += szName;
                // Steps over the letter of the placeholder; the loop's own increment then leaves
                // the pair behind.
                ++p;
            }
            else if (p[0] == '%' && p[1] == 'i' && szNumber != nullptr)
            {
                m_strText += szNumber;
                ++p;
            }
            else
            {
                m_strText += *p;
            }
        }
    }

    std::string& m_strText;
};

// Writes the spellings without partial precision. For 2.0, add gives "add add_sat "; for 1.4 it
// gives add followed by the thirteen modified forms. The caller has already checked that the row
// belongs to the version.
void AddPixelOpPlain(CWordWriter& writer, const PixelOpRow& row, std::uint32_t versionBit)
{
    writer.Add("%s ", row.szName);
    if (IsModern(versionBit) && row.bCentroid)
    {
        writer.Add("%s_centroid ", row.szName);
    }
    else if (IsModern(versionBit) && row.bSaturate)
    {
        writer.Add("%s_sat ", row.szName);
    }
    // Separate from the test above because the modifier sets belong to the 1.x versions. A single
    // version bit is either modern or 1.x, so a name does not get _sat twice.
    if (row.bSaturate && versionBit == VERSION_1_4)
    {
        writer.Add(s_szModifiersOf1_4, row.szName);
    }
    else if (row.bSaturate && (versionBit & VERSIONS_1_1_TO_1_3) != 0)
    {
        writer.Add(s_szModifiersOf1_1, row.szName);
    }
    // The numbered forms come in addition to the bare name. For 3.0, dcl_texcoord yields 34 words:
    // itself and numbers 0 to 15, each with and without _centroid.
    for (std::uint32_t i = 0; i < row.nNumbered; ++i)
    {
        writer.AddNumbered("%s%i ", row.szName, i);
        if (IsModern(versionBit) && row.bCentroid)
        {
            writer.AddNumbered("%s%i_centroid ", row.szName, i);
        }
        else if (IsModern(versionBit) && row.bSaturate)
        {
            writer.AddNumbered("%s%i_sat ", row.szName, i);
        }
    }
}

// Writes just the _pp spellings, without the bare names, so its output can be appended to that of
// AddPixelOpPlain without repeating a word.
void AddPixelOpPartialPrecision(CWordWriter& writer, const PixelOpRow& row, std::uint32_t versionBit)
{
    // Versions 1.x have no _pp forms here, whatever the row's flag says, so for them the whole
    // partial-precision list stays empty.
    if (!IsModern(versionBit) || !row.bPartialPrecision)
    {
        return;
    }
    writer.Add("%s_pp ", row.szName);
    if (row.bCentroid)
    {
        // Both orders of the two suffixes are listed as words of their own, so either spelling is
        // recognised; the saturate branch does the same.
        writer.Add("%s_centroid_pp %s_pp_centroid ", row.szName);
    }
    else if (row.bSaturate)
    {
        writer.Add("%s_sat_pp %s_pp_sat ", row.szName);
    }
    for (std::uint32_t i = 0; i < row.nNumbered; ++i)
    {
        writer.AddNumbered("%s%i_pp ", row.szName, i);
        if (row.bCentroid)
        {
            writer.AddNumbered("%s%i_centroid_pp %s%i_pp_centroid ", row.szName, i);
        }
        else if (row.bSaturate)
        {
            writer.AddNumbered("%s%i_sat_pp %s%i_pp_sat ", row.szName, i);
        }
    }
}

// Writes one numbered register and the forms its column allows: r1 gives "r1 r1_bias r1_bx2 " in
// column 0, gains r1_x2 in column 1, stands alone in columns 2 and 3, and gives "r1 r1_abs " in
// column 4.
void AddPixelRegister(CWordWriter& writer, const PixelRegRow& row, std::uint32_t nNumber,
                      std::uint32_t column)
{
    writer.AddNumbered("%s%i ", row.szName, nNumber);
    if (column == 0 && row.bBias)
    {
        writer.AddNumbered("%s%i_bias %s%i_bx2 ", row.szName, nNumber);
    }
    else if (column == 1 && row.bBias)
    {
        // Within column 1 the bias forms are tested before the texture forms, so a row with both
        // flags would get the first set alone. No row of s_PixelRegs has both.
        writer.AddNumbered("%s%i_bias %s%i_bx2 %s%i_x2 ", row.szName, nNumber);
    }
    else if (column == 1 && row.bTexture)
    {
        writer.AddNumbered("%s%i_dz %s%i_db %s%i_dw %s%i_da ", row.szName, nNumber);
    }
    else if (column == 4 && row.bAbs)
    {
        writer.AddNumbered("%s%i_abs ", row.szName, nNumber);
    }
}

// Indexes into VertexRegRow::counts, which must agree with the columns in s_VertexVersions.
constexpr std::uint32_t VERTEX_COLUMN_1_1 = 0;
constexpr std::uint32_t VERTEX_COLUMN_3_0 = 3;

void AddVertexRegister(CWordWriter& writer, const VertexRegRow& row, std::uint32_t column)
{
    writer.Add("%s ", row.szName);
    if (column == VERTEX_COLUMN_1_1 && row.bBias)
    {
        writer.Add("%s_bias %s_bx2 ", row.szName);
    }
    else if (column == VERTEX_COLUMN_3_0 && row.bAbs)
    {
        writer.Add("%s_abs ", row.szName);
    }
}

// For r2 this gives "r2 r2_bias r2_bx2 " in the 1.1 column, "r2 r2_abs " in the 3.0 column and "r2
// " in the two between.
void AddNumberedVertexRegister(CWordWriter& writer, const VertexRegRow& row, std::uint32_t nNumber,
                               std::uint32_t column)
{
    writer.AddNumbered("%s%i ", row.szName, nNumber);
    if (column == VERTEX_COLUMN_1_1 && row.bBias)
    {
        writer.AddNumbered("%s%i_bias %s%i_bx2 ", row.szName, nNumber);
    }
    else if (column == VERTEX_COLUMN_3_0 && row.bAbs)
    {
        writer.AddNumbered("%s%i_abs ", row.szName, nNumber);
    }
}

} // namespace

// Zero means an unlisted version. As a mask it matches no row, so a caller that filters rows by it
// gets an empty list without a special case.
std::uint32_t GetDX9PixelVersionMask(std::uint32_t major, std::uint32_t minor)
{
    const VersionRow* pRow = FindVersion(s_PixelVersions, major, minor);
    return pRow != nullptr ? pRow->versionBit : 0;
}

// An unlisted version gives 0, which is also the column of 1.1 to 1.3. The result alone cannot
// tell them apart, so check GetDX9PixelVersionMask first, as AddDX9PixelRegKeyWords does.
std::uint32_t GetDX9PixelRegisterColumn(std::uint32_t major, std::uint32_t minor)
{
    const VersionRow* pRow = FindVersion(s_PixelVersions, major, minor);
    return pRow != nullptr ? pRow->column : 0;
}

std::uint32_t GetDX9VertexVersionMask(std::uint32_t major, std::uint32_t minor)
{
    const VersionRow* pRow = FindVersion(s_VertexVersions, major, minor);
    return pRow != nullptr ? pRow->versionBit : 0;
}

// Shares the ambiguity of the pixel lookup: 0 is both 1.1 and an unlisted version, so the version
// mask has to be checked beforehand.
std::uint32_t GetDX9VertexRegisterColumn(std::uint32_t major, std::uint32_t minor)
{
    const VersionRow* pRow = FindVersion(s_VertexVersions, major, minor);
    return pRow != nullptr ? pRow->column : 0;
}

// Replaces the text, despite its name, and writes either the plain or the partial-precision
// spellings, not both. The result tells whether any word was written: false for an unlisted
// version, and for 1.x when partial precision is asked for.
bool AddDX9PixelOpKeyWords(std::string& strText, std::uint32_t major, std::uint32_t minor,
                           bool bPartialPrecision)
{
    strText.clear();
    const std::uint32_t versionBit = GetDX9PixelVersionMask(major, minor);
    CWordWriter writer(strText);
    for (const PixelOpRow& row : s_PixelOps)
    {
        if ((row.versions & versionBit) == 0)
        {
            continue;
        }
        if (bPartialPrecision)
        {
            AddPixelOpPartialPrecision(writer, row, versionBit);
        }
        else
        {
            AddPixelOpPlain(writer, row, versionBit);
        }
    }
    return !strText.empty();
}

// The text is replaced, as in the pixel function. For 1.1, add becomes its bare name and the seven
// forms of s_szModifiersOf1_1; for 2.0 it becomes "add add_sat ".
bool AddDX9VertexOpKeyWords(std::string& strText, std::uint32_t major, std::uint32_t minor)
{
    strText.clear();
    const std::uint32_t versionBit = GetDX9VertexVersionMask(major, minor);
    CWordWriter writer(strText);
    for (const VertexOpRow& row : s_VertexOps)
    {
        if ((row.versions & versionBit) == 0)
        {
            continue;
        }
        const bool bModernSaturate = IsModern(versionBit) && row.bSaturate;
        writer.Add("%s ", row.szName);
        if (bModernSaturate)
        {
            writer.Add("%s_sat ", row.szName);
        }
        // Equality is enough here, because 1.1 is the one 1.x version in s_VertexVersions.
        if (row.bSaturate && versionBit == VERSION_1_1)
        {
            writer.Add(s_szModifiersOf1_1, row.szName);
        }
        for (std::uint32_t i = 0; i < row.nNumbered; ++i)
        {
            writer.AddNumbered("%s%i ", row.szName, i);
            if (bModernSaturate)
            {
                writer.AddNumbered("%s%i_sat ", row.szName, i);
            }
        }
    }
    return !strText.empty();
}

// Collects numbered registers, then the special names, then swizzles. The later steps go by column
// number, so they rely on the columns rising with the version.
bool AddDX9PixelRegKeyWords(std::string& strText, std::uint32_t major, std::uint32_t minor)
{
    strText.clear();
    const std::uint32_t versionBit = GetDX9PixelVersionMask(major, minor);
    // Without this exit an unlisted version would be given the registers of column 0, those of 1.1
    // to 1.3.
    if (versionBit == 0)
    {
        return false;
    }
    const std::uint32_t column = GetDX9PixelRegisterColumn(major, minor);
    CWordWriter writer(strText);
    for (const PixelRegRow& row : s_PixelRegs)
    {
        for (std::uint32_t i = 0; i < row.counts[column]; ++i)
        {
            AddPixelRegister(writer, row, i, column);
        }
    }
    // Columns 3 and 4 are 2.x and 3.0; the next test adds its names for 3.0 alone.
    if (column >= 3)
    {
        writer.AddText("oDepth ");
    }
    if (column >= 4)
    {
        writer.AddText("vFace vPos aL ");
    }
    // From 2.x on the swizzles come from the shared word lists, and the early return keeps the
    // shorter s_Swizzles table from being added on top.
    if (column >= 3)
    {
        writer.AddText(GetColourSwizzleWords());
        writer.AddText(GetComponentSwizzleWords());
        return true;
    }
    for (const SwizzleRow& row : s_Swizzles)
    {
        if (((row.versionsA | row.versionsB) & versionBit) != 0)
        {
            writer.Add("%s ", row.szColour);
            writer.Add("%s ", row.szComponent);
        }
    }
    return !strText.empty();
}

bool AddDX9VertexRegKeyWords(std::string& strText, std::uint32_t major, std::uint32_t minor)
{
    strText.clear();
    // Checked before the column is fetched, since column 0 would otherwise stand for any unlisted
    // version.
    if (GetDX9VertexVersionMask(major, minor) == 0)
    {
        return false;
    }
    const std::uint32_t column = GetDX9VertexRegisterColumn(major, minor);
    CWordWriter writer(strText);
    for (const VertexRegRow& row : s_VertexRegs)
    {
        if (row.bUnnumbered)
        {
            AddVertexRegister(writer, row, column);
            continue;
        }
        for (std::uint32_t i = 0; i < row.counts[column]; ++i)
        {
            AddNumberedVertexRegister(writer, row, i, column);
        }
    }
    // Vertex registers get the component letters alone, where the pixel list also takes the colour
    // letters.
    writer.AddText(GetComponentSwizzleWords());
    return true;
}

// Yields at most two entries, operations before registers, and leaves out an empty one. An unknown
// version type or an unlisted version leaves the list empty and returns false; entries held before
// the call are lost in either case.
bool GetDX9AsmKeyWords(KeyWordsList& keyWords, std::uint32_t versionType, std::uint32_t major,
                       std::uint32_t minor)
{
    keyWords.clear();
    std::string strOperations;
    std::string strRegisters;
    if (versionType == DX9_VERSION_TYPE_PIXEL)
    {
        // Needs a string of its own: AddDX9PixelOpKeyWords clears its argument, so a second call
        // on strOperations would wipe the plain words.
        std::string strPartialPrecision;
        AddDX9PixelOpKeyWords(strOperations, major, minor, false);
        AddDX9PixelOpKeyWords(strPartialPrecision, major, minor, true);
        strOperations += strPartialPrecision;
        AddDX9PixelRegKeyWords(strRegisters, major, minor);
    }
    else if (versionType == DX9_VERSION_TYPE_VERTEX)
    {
        AddDX9VertexOpKeyWords(strOperations, major, minor);
        AddDX9VertexRegKeyWords(strRegisters, major, minor);
    }
    // The results of the calls above are not looked at, because empty text carries the same
    // information here.
    if (!strOperations.empty())
    {
        keyWords.push_back({KW_Op, strOperations});
    }
    if (!strRegisters.empty())
    {
        keyWords.push_back({KW_Reg, strRegisters});
    }
    return !keyWords.empty();
}

} // namespace ShaderUtils
