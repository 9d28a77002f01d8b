// Register encodings of both Direct3D generations: the tokens that patched code writes, the type maps in
// both directions, component masks and the names under which results are kept.
#include "DX9RegisterEncoding.h"
#include "DXXRegisterEncoding.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace NEB_ShaderDebugger;

TEST(DX9RegisterEncoding, ParameterTokensSplitTheTypeAcrossTwoFields)
{
    // 0x80000000 marker | type bits 0-2 << 28 | type bits 3-4 << 11 | number | modifiers.
    EXPECT_EQ(DestRegister(0, 5, 0x000F0000), 0x800F0005u);
    EXPECT_EQ(DestRegister(8, 0, 0x000F0000), 0x800F0800u); // colour output: type bit 3 lands in bit 11
    EXPECT_EQ(SrcRegister(14, 3, 0x00E40000), 0xE0E40803u); // boolean constant: 6 << 28 | 1 << 11
    // 0x800 is bit 11, where bit 3 of the type belongs. If the number were not cut to eleven bits,
    // constant 0x800 would turn type 2 into type 10. What remains is the marker and 2 << 28.
    EXPECT_EQ(SrcRegister(2, 0x800, 0), 0xA0000000u);       // the number keeps eleven bits
    // The type has five bits, so this covers every value. The number is read back too, because a
    // type bit placed wrongly could spill into it.
    for (std::uint32_t type = 0; type < 32; ++type)
    {
        EXPECT_EQ(GetDX9RegisterType(DestRegister(type, 7, 0)), type);
        EXPECT_EQ(GetDX9RegisterNumber(DestRegister(type, 7, 0)), 7u);
    }
}

TEST(DX9RegisterEncoding, TypeMapAndItsWrittenInverse)
{
    struct Case
    {
        std::uint32_t dx9Type;
        RegisterType type;
    };
    // Several Direct3D 9 types fold into one: 4, 5, 6, 8 and 9 all become RT_Output, and 2 and 11
    // to 13 all become RT_Constant. The inverse below therefore cannot restore the original type
    // and settles on one, 6 for outputs and 2 for constants.
    const Case cases[] = {
        {0, RT_Temp},     {1, RT_Input},     {2, RT_Constant},    {3, RT_Resource},  {4, RT_Output},
        {5, RT_Output},   {6, RT_Output},    {7, RT_ConstantInt}, {8, RT_Output},    {9, RT_Output},
        {10, RT_Sampler}, {11, RT_Constant}, {12, RT_Constant},   {13, RT_Constant}, {14, RT_ConstantBool},
        {15, RT_Unknown}, {17, RT_Unknown},  {19, RT_Unknown},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DX9toSDRegisterType(c.dx9Type), c.type) << c.dx9Type;
    }
    EXPECT_EQ(SDtoDX9RegisterType(RT_Input), 1u);
    EXPECT_EQ(SDtoDX9RegisterType(RT_Output), 6u);
    EXPECT_EQ(SDtoDX9RegisterType(RT_Sampler), 10u);
    EXPECT_EQ(SDtoDX9RegisterType(RT_Resource), 3u);
    EXPECT_EQ(SDtoDX9RegisterType(RT_Constant), 2u);
    EXPECT_EQ(SDtoDX9RegisterType(RT_ConstantInt), 7u);
    EXPECT_EQ(SDtoDX9RegisterType(RT_ConstantBool), 14u);
    EXPECT_EQ(SDtoDX9RegisterType(RT_Temp), 0u);
    // A type without a counterpart yields 0, the same value as RT_Temp, so the result alone does
    // not tell a caller that the conversion had no match.
    EXPECT_EQ(SDtoDX9RegisterType(RT_OutputDepth), 0u);
}

TEST(DX9RegisterEncoding, Names)
{
    EXPECT_EQ(GetDX9RegisterName(RegisterID(RT_Temp, 3, 0)), "r3");
    EXPECT_EQ(GetDX9RegisterName(RegisterID(RT_Output, 0, 0)), "o0");
    EXPECT_EQ(GetDX9RegisterName(RegisterID(RT_Constant, 12, 0)), "c12");
    EXPECT_EQ(GetDX9RegisterName(RegisterID(RT_ConstantInt, 1, 0)), "i1");
    EXPECT_EQ(GetDX9RegisterName(RegisterID(RT_ConstantBool, 2, 0)), "b2");
    EXPECT_EQ(GetDX9RegisterName(RegisterID(RT_Resource, 4, 0)), "t4");
    // There is one depth output, so its number, 9 here, is left out of the name.
    EXPECT_EQ(GetDX9RegisterName(RegisterID(RT_OutputDepth, 9, 0)), "oDepth");
    EXPECT_EQ(GetDX9RegisterName(RegisterID(RT_Unknown, 7, 0)), "?7");
    // The number is printed as unsigned; a signed conversion would give r-1.
    EXPECT_EQ(GetDX9RegisterName(RegisterID(RT_Temp, 4294967295u, 0)), "r4294967295");
}

TEST(DXXRegisterEncoding, OperandTokensThatPatchedCodeWrites)
{
    // For the null operand the mask is dropped altogether: only 13 << 12 remains.
    EXPECT_EQ(DXXDestRegister(13, 0xF0), 0x0000D000u); // null: type only
    EXPECT_EQ(DXXDestRegister(0, 0xF0), 0x001000F2u);  // r#.xyzw
    EXPECT_EQ(DXXDestRegister(0, 0), 0x00100000u);     // no components
    EXPECT_EQ(DXXDestRegister(2, 0x30), 0x00102032u);  // o#.xy
    EXPECT_EQ(DXXDestRegister(0, 0x1F0), 0x001000F2u); // stray bits stay out of the other fields
    // A source carries a swizzle in bits 4 to 11 and ends in 6, while a destination carries a mask
    // in bits 4 to 7 and ends in 2. Here 0x00100000, 1 << 12, 0xE40 and 6 add up to 0x00101E46.
    EXPECT_EQ(DXXSrcRegister(1, 0xE40), 0x00101E46u);  // v#.xyzw
    EXPECT_EQ(DXXSrcRegister(0, 0x000), 0x00100006u);  // r#.xxxx
}

TEST(DXXRegisterEncoding, MasksAndSwizzles)
{
    for (RegisterMask mask = 0; mask < 16; ++mask)
    {
        EXPECT_EQ(EncodeComponentMask(mask), static_cast<std::uint32_t>(mask) << 4);
        // Every bit outside 4 to 7 is set, to show that decoding ignores the rest of an operand
        // token.
        EXPECT_EQ(DecodeComponentMask(EncodeComponentMask(mask) | 0xFFFFFF0Fu), mask);
    }
    EXPECT_EQ(EncodeComponentMask(0x1F), 0xF0u);
    EXPECT_EQ(SwizzleToMask(0xE40), 15);              // .xyzw
    EXPECT_EQ(SwizzleToMask(0x000), COMP_x);          // .xxxx
    EXPECT_EQ(SwizzleToMask(0x5A0), COMP_z | COMP_y); // .zzyy: fields 2, 2, 1, 1
    EXPECT_EQ(SwizzleToMask(0xFF0), COMP_w);          // .wwww
    EXPECT_EQ(DX10ComponentToMask(0), 0x10u);
    EXPECT_EQ(DX10ComponentToMask(3), 0x80u);
    // There are only components 0 to 3. Anything higher gives an empty mask instead of a bit
    // shifted into the neighbouring field.
    EXPECT_EQ(DX10ComponentToMask(4), 0u);
}

TEST(DXXRegisterEncoding, TypeMapAndItsWrittenInverse)
{
    struct Case
    {
        std::uint32_t operandType;
        RegisterType type;
        std::uint32_t written; // SDtoDXXRegisterType of that type
    };
    // The written column differs from the operand type where the way back is lost: 9 comes back as
    // 8, and indexable temporaries and immediates come back as 13, the null operand.
    const Case cases[] = {
        {0, RT_Temp, 0},
        {1, RT_Input, 1},
        {2, RT_Output, 2},
        {3, RT_IndexableTemp, 13},
        {4, RT_Immediate, 13},
        {5, RT_Immediate, 13},
        {6, RT_Sampler, 6},
        {7, RT_Resource, 7},
        {8, RT_Constant, 8},
        {9, RT_Constant, 8},
        {12, RT_OutputDepth, 12},
        {13, RT_Null, 13},
        {15, RT_OutputCoverageMask, 15},
        {32, RT_ThreadID, 32},
        {33, RT_ThreadGroupID, 33},
        {34, RT_ThreadIDinGroup, 34},
        {36, RT_ThreadIDinGroupFlattened, 36},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DXXtoSDRegisterType(c.operandType), c.type) << c.operandType;
        EXPECT_EQ(SDtoDXXRegisterType(c.type), c.written) << c.operandType;
    }
    const std::uint32_t unknown[] = {10, 11, 14, 16, 17, 30, 31, 35, 37, 255};
    for (std::uint32_t operandType : unknown)
    {
        EXPECT_EQ(DXXtoSDRegisterType(operandType), RT_Unknown) << operandType;
    }
    // The fallback is the null operand, unlike the Direct3D 9 map, which falls back to a
    // temporary. RT_ConstantInt takes it too, as no operand type above maps to it.
    EXPECT_EQ(SDtoDXXRegisterType(RT_Unknown), 13u);
    EXPECT_EQ(SDtoDXXRegisterType(RT_ConstantInt), 13u);
}

TEST(DXXRegisterEncoding, NamesAndTheirParser)
{
    EXPECT_EQ(GetDXXRegisterName(RegisterID(RT_Temp, 12, 0)), "r12");
    EXPECT_EQ(GetDXXRegisterName(RegisterID(RT_Input, 0, 0)), "v0");
    // Boolean constants share the letter c with ordinary ones, and the parser reads c as
    // RT_Constant, so this name does not lead back to its type.
    EXPECT_EQ(GetDXXRegisterName(RegisterID(RT_ConstantBool, 3, 0)), "c3");
    EXPECT_EQ(GetDXXRegisterName(RegisterID(RT_ThreadIDinGroup, 77, 0)), "vThreadIDinGroup");
    EXPECT_EQ(GetDXXRegisterName(RegisterID(RT_ThreadIDinGroupFlattened, 0, 0)), "vThreadIDinGroupFlattened");
    EXPECT_EQ(GetDXXRegisterName(RegisterID(RT_OutputDepth, 5, 0)), "oDepth");
    EXPECT_EQ(GetDXXRegisterName(RegisterID(RT_OutputCoverageMask, 0, 0)), "oMask");
    // Indexable temporaries have no letter; a blank stands in its place.
    EXPECT_EQ(GetDXXRegisterName(RegisterID(RT_IndexableTemp, 2, 0)), " 2");

    struct Case
    {
        const char* szName;
        RegisterType type;
        std::uint32_t number;
    };
    // The first character picks the type and the digits after it give the number, which ends at
    // the first character that is no digit. In "r+-2" the second sign ends it at once, leaving 0.
    // A number too large stops at 0xFFFFFFFF instead of wrapping. "oDepth" reads as output 0,
    // since only its first letter is looked at.
    const Case cases[] = {
        {"r12", RT_Temp, 12},
        {"x3", RT_Unknown, 3},
        {"c", RT_Constant, 0},
        {"o 7", RT_Output, 7},
        // Blanks and one sign are passed over, the sign without effect; a tab is no blank.
        {"v-1", RT_Input, 1},
        {"o  -3", RT_Output, 3},
        {"r+-2", RT_Temp, 0},
        {"r\t5", RT_Temp, 0},
        {"t+4x", RT_Resource, 4},
        {"s99999999999", RT_Sampler, 0xFFFFFFFFu},
        {"oDepth", RT_Output, 0},
        {"", RT_Unknown, 0},
    };
    for (const Case& c : cases)
    {
        const RegisterID id = ParseDXXRegisterName(c.szName);
        EXPECT_EQ(id.type, c.type) << c.szName;
        EXPECT_EQ(id.number, c.number) << c.szName;
        EXPECT_EQ(id.index, 0u);
        EXPECT_EQ(id.pIndexRegister, nullptr);
    }
    // Depth and coverage mask have register types of their own, so a test for RT_Output alone
    // would miss them.
    EXPECT_TRUE(IsOutputRegister(Register(RegisterID(RT_OutputDepth, 0, 0), 1)));
    EXPECT_TRUE(IsOutputRegister(Register(RegisterID(RT_OutputCoverageMask, 0, 0), 1)));
    EXPECT_TRUE(IsOutputRegister(Register(RegisterID(RT_Output, 3, 0), 1)));
    EXPECT_FALSE(IsOutputRegister(Register(RegisterID(RT_Temp, 3, 0), 1)));
}
