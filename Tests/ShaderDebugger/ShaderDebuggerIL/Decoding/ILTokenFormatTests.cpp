// The token layouts are checked against hand-placed bits (shifts written here from the binary format), never
// against the library's own encoder.
#include "ILFormat.h"
#include "ILFormatDecode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Says where one field should lie in its 32-bit token, counted from the lowest bit, and how to
// read it. The name is used only in failure messages.
struct FieldCase
{
    std::string name;
    uint32_t nFirstBit;
    uint32_t nWidth;
    std::function<uint32_t(IL)> read;
};

// Wraps a typed field accessor as a function on a raw word, which lets fields of different token
// kinds share one vector. The accessor pointer is captured by value, so the result stays valid
// after this call returns.
template <class Token>
std::function<uint32_t(IL)> Reader(uint32_t (*field)(const Token&))
{
    return [field](IL value)
    {
        Token token;
        // The raw word goes in through u32All and the field comes out through the bit-field view,
        // so the check covers the layout that the compiler really gives the union.
        token.u32All = value;
        return field(token);
    };
}

// A macro is needed because C++ has no pointers to bit-field members and because the field name is
// also turned into text, as in "IL_Dst.clamp". The lambda captures nothing and so converts to the
// plain function pointer that Reader takes; Token is named explicitly since it cannot be deduced
// from a lambda.
#define FIELD(Token, field, first, width)                                                                    \
    FieldCase                                                                                                \
    {                                                                                                        \
#Token "." #field, first, width,                                                                     \
            Reader < Token>([](const Token& t) -> uint32_t { return t.bits.field; })                         \
    }

// The fields of each token kind follow one another without gaps and add up to 32 bits, reserved
// ones included. For IL_Rel_Addr that is 16 + 1 + 3 + 12. Keep this true when a field is added or
// resized, or some bits go unchecked.
std::vector<FieldCase> AllFields()
{
    return {
        FIELD(IL_Lang, client_type, 0, 8),
        FIELD(IL_Lang, reserved, 8, 24),
        FIELD(IL_Version, minor_version, 0, 8),
        FIELD(IL_Version, major_version, 8, 8),
        FIELD(IL_Version, shader_type, 16, 8),
        FIELD(IL_Version, multipass, 24, 1),
        FIELD(IL_Version, realtime, 25, 1),
        FIELD(IL_Version, reserved, 26, 6),
        FIELD(IL_OpCode, code, 0, 16),
        FIELD(IL_OpCode, controls, 16, 14),
        FIELD(IL_OpCode, sec_modifier_present, 30, 1),
        FIELD(IL_OpCode, pri_modifier_present, 31, 1),
        FIELD(IL_Dst, register_num, 0, 16),
        FIELD(IL_Dst, register_type, 16, 6),
        FIELD(IL_Dst, modifier_present, 22, 1),
        FIELD(IL_Dst, relative_address, 23, 2),
        FIELD(IL_Dst, dimension, 25, 1),
        FIELD(IL_Dst, immediate_present, 26, 1),
        FIELD(IL_Dst, internal_temp, 27, 1),
        FIELD(IL_Dst, reserved, 28, 3),
        FIELD(IL_Dst, extended, 31, 1),
        FIELD(IL_Src, register_num, 0, 16),
        FIELD(IL_Src, register_type, 16, 6),
        FIELD(IL_Src, modifier_present, 22, 1),
        FIELD(IL_Src, relative_address, 23, 2),
        FIELD(IL_Src, dimension, 25, 1),
        FIELD(IL_Src, immediate_present, 26, 1),
        FIELD(IL_Src, internal_temp, 27, 1),
        FIELD(IL_Src, reserved, 28, 3),
        FIELD(IL_Src, extended, 31, 1),
        FIELD(IL_Dst_Mod, component_x_r, 0, 2),
        FIELD(IL_Dst_Mod, component_y_g, 2, 2),
        FIELD(IL_Dst_Mod, component_z_b, 4, 2),
        FIELD(IL_Dst_Mod, component_w_a, 6, 2),
        FIELD(IL_Dst_Mod, clamp, 8, 1),
        FIELD(IL_Dst_Mod, shift_scale, 9, 4),
        FIELD(IL_Dst_Mod, round, 13, 3),
        FIELD(IL_Dst_Mod, denorm, 16, 3),
        FIELD(IL_Dst_Mod, size, 19, 3),
        FIELD(IL_Dst_Mod, reserved, 22, 10),
        FIELD(IL_Src_Mod, swizzle_x_r, 0, 3),
        FIELD(IL_Src_Mod, negate_x_r, 3, 1),
        FIELD(IL_Src_Mod, swizzle_y_g, 4, 3),
        FIELD(IL_Src_Mod, negate_y_g, 7, 1),
        FIELD(IL_Src_Mod, swizzle_z_b, 8, 3),
        FIELD(IL_Src_Mod, negate_z_b, 11, 1),
        FIELD(IL_Src_Mod, swizzle_w_a, 12, 3),
        FIELD(IL_Src_Mod, negate_w_a, 15, 1),
        FIELD(IL_Src_Mod, invert, 16, 1),
        FIELD(IL_Src_Mod, bias, 17, 1),
        FIELD(IL_Src_Mod, x2, 18, 1),
        FIELD(IL_Src_Mod, sign, 19, 1),
        FIELD(IL_Src_Mod, abs, 20, 1),
        FIELD(IL_Src_Mod, divComp, 21, 3),
        FIELD(IL_Src_Mod, clamp, 24, 1),
        FIELD(IL_Src_Mod, size, 25, 3),
        FIELD(IL_Src_Mod, reserved, 28, 4),
        FIELD(IL_Rel_Addr, address_register, 0, 16),
        FIELD(IL_Rel_Addr, loop_relative, 16, 1),
        FIELD(IL_Rel_Addr, component, 17, 3),
        FIELD(IL_Rel_Addr, reserved, 20, 12),
        FIELD(IL_Comment_Descriptor, length, 0, 16),
        FIELD(IL_Comment_Descriptor, reserved, 16, 16),
        FIELD(IL_DclTypedUavOpCode, code, 0, 16),
        FIELD(IL_DclTypedUavOpCode, id, 16, 10),
        FIELD(IL_DclTypedUavOpCode, access, 26, 2),
        FIELD(IL_DclTypedUavOpCode, reserved, 28, 4),
        FIELD(IL_DCLResourceOpCode, code, 0, 16),
        FIELD(IL_DCLResourceOpCode, controls_id, 16, 8),
        FIELD(IL_DCLResourceOpCode, controls_type, 24, 4),
        FIELD(IL_DCLResourceOpCode, reserved, 28, 3),
        FIELD(IL_DCLResourceOpCode, controls_unnormalize, 31, 1),
        FIELD(IL_UavOpCode, code, 0, 16),
        FIELD(IL_UavOpCode, id, 16, 10),
        FIELD(IL_UavOpCode, cache_control, 26, 2),
        FIELD(IL_UavOpCode, indexed_args, 28, 1),
        FIELD(IL_UavOpCode, addr_mode, 29, 1),
        FIELD(IL_UavOpCode, aligned, 30, 1),
        FIELD(IL_UavOpCode, pri_mod_present_arena_atomic, 31, 1),
        FIELD(IL_SAMPLE_COpCode, code, 0, 16),
        FIELD(IL_SAMPLE_COpCode, controls_resource, 16, 8),
        FIELD(IL_SAMPLE_COpCode, controls_sampler, 24, 4),
        FIELD(IL_SAMPLE_COpCode, indexed_args, 28, 1),
        FIELD(IL_SAMPLE_COpCode, addroff_present, 29, 1),
        FIELD(IL_SAMPLE_COpCode, sec_modifier_present, 30, 1),
        FIELD(IL_SAMPLE_COpCode, pri_modifier_present, 31, 1),
    };
}
#undef FIELD

constexpr IL Bits(uint32_t nFirstBit, uint32_t nWidth)
{
    // Computed in 64 bits so that even a width of 32 would be a valid shift. First bit 23 and
    // width 2 give 3 << 23, or 0x01800000.
    return static_cast<IL>(((uint64_t(1) << nWidth) - 1) << nFirstBit);
}

// An operand token assembled from its fields by shifts.
constexpr IL Operand(uint32_t nNumber, ILRegType type, bool bModifier = false, uint32_t addressing = 0,
                     bool bInternalTemp = false)
{
    // The number is not masked, so callers must keep it within 16 bits; a larger one would change
    // the register type next to it.
    return nNumber | (uint32_t(type) << 16) | (uint32_t(bModifier) << 22) | (addressing << 23) |
           (uint32_t(bInternalTemp) << 27);
}
} // namespace

TEST(ILTokenFormat, EveryFieldOfEveryTokenKindSitsAtItsBits)
{
    for (const FieldCase& field : AllFields())
    {
        const IL fieldBits = Bits(field.nFirstBit, field.nWidth);
        const uint32_t nAllOnes = static_cast<uint32_t>((uint64_t(1) << field.nWidth) - 1);
        // Setting only the field's own bits must read as all ones, and setting every bit but those
        // must read as zero. Together they show that the field covers its whole range and takes
        // nothing from its neighbours.
        EXPECT_EQ(field.read(fieldBits), nAllOnes) << field.name;
        EXPECT_EQ(field.read(~fieldBits), 0u) << field.name;
        // The lowest and highest bit of the field land at its ends.
        EXPECT_EQ(field.read(IL(1) << field.nFirstBit), 1u) << field.name;
        // For the two-bit field at bit 23 this sets bit 24 and expects 2. For a one-bit field it
        // repeats the check above.
        EXPECT_EQ(field.read(IL(1) << (field.nFirstBit + field.nWidth - 1)), 1u << (field.nWidth - 1))
            << field.name;
    }
}

// Valid codes end at 736; from 737 on, the result is IL_OP_UNKNOWN. Code 0 gives the same value,
// so the result alone cannot tell an explicit 0 from a code that is out of range.
TEST(ILTokenFormat, GetOpRefusesCodesFromTheEndOfTheOpcodesOn)
{
    struct Case
    {
        IL token;
        ILOpCode expected;
    };
    // Control and modifier bits around the code do not leak into it.
    const Case cases[] = {{736, IL_OP_SLEEP},
                          {737, IL_OP_UNKNOWN},
                          {0xFFFF, IL_OP_UNKNOWN},
                          {0xFFFF0000u | 71u, IL_OP_MOV},
                          {0, IL_OP_UNKNOWN}};
    for (const Case& c : cases)
    {
        IL_OpCode op;
        op.u32All = c.token;
        EXPECT_EQ(ILFormatDecode::GetOp(&op), c.expected) << std::hex << c.token;
    }
}

TEST(ILTokenFormat, InternalTemporariesHaveNegativeNumbers)
{
    // With the flag set, the 16-bit number is taken as two's complement, so 0xFFFE becomes -2.
    // Without the flag the same bits stay 65534.
    const IL internalTemp = Operand(0xFFFE, IL_REGTYPE_TEMP, false, 0, true);
    const IL plainTemp = Operand(0xFFFE, IL_REGTYPE_TEMP);
    // The internal-temp flag means nothing on other register types.
    const IL flaggedLiteral = Operand(0xFFFE, IL_REGTYPE_LITERAL, false, 0, true);
    EXPECT_EQ(ILFormatDecode::RegisterNumber(ILFormatDecode::AsDest(&internalTemp)), -2);
    EXPECT_EQ(ILFormatDecode::RegisterNumber(ILFormatDecode::AsSource(&internalTemp)), -2);
    EXPECT_EQ(ILFormatDecode::RegisterNumber(ILFormatDecode::AsDest(&plainTemp)), 65534);
    EXPECT_EQ(ILFormatDecode::RegisterNumber(ILFormatDecode::AsSource(&flaggedLiteral)), 65534);
}

TEST(ILTokenFormat, RegisterRelativeOutputDestinationHasNumberMinusOne)
{
    // A register-relative output has no single fixed number, so the destination view reports -1 in
    // place of the 3 in the token. The source view of the same word still gives 3. An internal
    // temporary can also be number -1, so look at the register type along with the number.
    const IL relativeOutput = Operand(3, IL_REGTYPE_OUTPUT, false, IL_ADDR_REG_RELATIVE);
    const IL absoluteOutput = Operand(3, IL_REGTYPE_OUTPUT);
    EXPECT_EQ(ILFormatDecode::RegisterNumber(ILFormatDecode::AsDest(&relativeOutput)), -1);
    EXPECT_EQ(ILFormatDecode::RegisterNumber(ILFormatDecode::AsSource(&relativeOutput)), 3);
    EXPECT_EQ(ILFormatDecode::RegisterNumber(ILFormatDecode::AsDest(&absoluteOutput)), 3);
}

TEST(ILTokenFormat, SettersMaskToTheFieldAndKeepOtherBits)
{
    IL temp = Operand(7, IL_REGTYPE_TEMP);
    // A negative number on a temporary has to set the internal-temp flag as well. Storing 0xFFFF
    // alone would read back as 65535.
    ILFormatDecode::SetRegisterNumber(ILFormatDecode::AsDest(&temp), -1);
    EXPECT_EQ(temp, Operand(0xFFFF, IL_REGTYPE_TEMP, false, 0, true));
    EXPECT_EQ(ILFormatDecode::RegisterNumber(ILFormatDecode::AsDest(&temp)), -1);
    // Setting a non-negative number clears the flag again. This call uses the source view on a
    // word last written through the destination view, which works because both place these fields
    // at the same bits.
    ILFormatDecode::SetRegisterNumber(ILFormatDecode::AsSource(&temp), 9);
    EXPECT_EQ(temp, Operand(9, IL_REGTYPE_TEMP));

    // On another type the internal-temp flag stays as it was, set or clear.
    IL flagged = Operand(7, IL_REGTYPE_INPUT, false, 0, true);
    ILFormatDecode::SetRegisterNumber(ILFormatDecode::AsDest(&flagged), -1);
    EXPECT_EQ(flagged, Operand(0xFFFF, IL_REGTYPE_INPUT, false, 0, true));
    IL unflagged = Operand(7, IL_REGTYPE_INPUT);
    // Only the low 16 bits, 0x2345, are stored. Unmasked, bit 16 of the value would land in the
    // register type.
    ILFormatDecode::SetRegisterNumber(ILFormatDecode::AsSource(&unflagged), 0x12345);
    EXPECT_EQ(unflagged, Operand(0x2345, IL_REGTYPE_INPUT));

    // Sets every bit above the type field and a number below it, leaving only the six type bits
    // clear, so a setter that touches either side is noticed.
    const IL flagsAbove = 0xFFC00000u | 0x1234u;
    IL typed = flagsAbove;
    // 64 + 5 does not fit into six bits and is cut to 5; the excess bit would otherwise fall on
    // the modifier flag at bit 22.
    ILFormatDecode::SetRegisterType(ILFormatDecode::AsDest(&typed), static_cast<ILRegType>(64 + 5));
    EXPECT_EQ(typed, flagsAbove | (5u << 16));
    // This value fills all six type bits, and the number and upper flags must still survive.
    ILFormatDecode::SetRegisterType(ILFormatDecode::AsSource(&typed), IL_REGTYPE_LAST);
    EXPECT_EQ(typed, flagsAbove | (63u << 16));
}

TEST(ILTokenFormat, DestinationWriteControlsComeFromTheModifierToken)
{
    // x written, y the constant 1, z not written, w the constant 0.
    const IL withModifier[] = {Operand(1, IL_REGTYPE_TEMP, true), 1u | (3u << 2) | (0u << 4) | (2u << 6)};
    // The view must point into an array: when the modifier flag is set, the decoder reads the word
    // after the operand. A lone word with that flag would be read past its end.
    const IL_Dst* pDst = ILFormatDecode::AsDest(&withModifier[0]);
    EXPECT_EQ(ILFormatDecode::Mask(pDst, 0), IL_MODCOMP_WRITE);
    EXPECT_EQ(ILFormatDecode::Mask(pDst, 1), IL_MODCOMP_1);
    EXPECT_EQ(ILFormatDecode::Mask(pDst, 2), IL_MODCOMP_NOWRITE);
    EXPECT_EQ(ILFormatDecode::Mask(pDst, 3), IL_MODCOMP_0);
    // There is no fifth component, and asking for one gives the default, a plain write. Shifting
    // on would instead reach the clamp and shift-scale bits, which are zero here.
    EXPECT_EQ(ILFormatDecode::Mask(pDst, 4), IL_MODCOMP_WRITE);
    // True because y and w are constants; one such component is enough to matter, while written
    // and unwritten ones do not count.
    EXPECT_TRUE(ILFormatDecode::HasZeroOrOne(pDst));

    const IL writesXOnly[] = {Operand(1, IL_REGTYPE_TEMP, true), 1u};
    EXPECT_FALSE(ILFormatDecode::HasZeroOrOne(ILFormatDecode::AsDest(&writesXOnly[0])));

    // Without a modifier the following token is not looked at.
    const IL withoutModifier[] = {Operand(1, IL_REGTYPE_TEMP), 0xFFFFFFFFu};
    // The next word is all ones, so reading it by mistake would turn each component into the
    // constant 1. The expected default is a plain write for all four.
    const IL_Dst* pPlain = ILFormatDecode::AsDest(&withoutModifier[0]);
    for (uint32_t nComponent = 0; nComponent < 4; ++nComponent)
    {
        EXPECT_EQ(ILFormatDecode::Mask(pPlain, nComponent), IL_MODCOMP_WRITE);
    }
    EXPECT_FALSE(ILFormatDecode::HasZeroOrOne(pPlain));
}

TEST(ILTokenFormat, SourceSwizzlesAndNegatesComeFromTheModifierToken)
{
    // Selectors w, z, 1, x; y and w negated.
    const IL modifier = 3u | (2u << 4) | (1u << 7) | (5u << 8) | (0u << 12) | (1u << 15);
    const IL withModifier[] = {Operand(2, IL_REGTYPE_TEMP, true), modifier};
    const IL_Src* pSrc = ILFormatDecode::AsSource(&withModifier[0]);
    EXPECT_EQ(ILFormatDecode::Swizzle(pSrc, 0), 3);
    EXPECT_EQ(ILFormatDecode::Swizzle(pSrc, 1), 2);
    // Selectors 0 to 3 name a component, while 4 and 5 are the constants 0 and 1, so the result
    // cannot be used directly as a component index.
    EXPECT_EQ(ILFormatDecode::Swizzle(pSrc, 2), 5);
    EXPECT_EQ(ILFormatDecode::Swizzle(pSrc, 3), 0);
    // An invalid component gives -1 here, unlike the write control of a destination, which falls
    // back to a plain write.
    EXPECT_EQ(ILFormatDecode::Swizzle(pSrc, 4), -1);
    EXPECT_EQ(ILFormatDecode::Negate(pSrc, 0), 0u);
    EXPECT_EQ(ILFormatDecode::Negate(pSrc, 1), 1u);
    EXPECT_EQ(ILFormatDecode::Negate(pSrc, 3), 1u);
    EXPECT_EQ(ILFormatDecode::Negate(pSrc, 4), 0u);
    // The negate bits stay where they are in the modifier token: y at bit 7 and w at bit 15 make
    // 0x8080. They are not packed into a four-bit mask.
    EXPECT_EQ(ILFormatDecode::AllNegates(pSrc), 0x8080u);
    EXPECT_TRUE(ILFormatDecode::HasZeroOrOne(pSrc));

    const IL withoutModifier[] = {Operand(2, IL_REGTYPE_TEMP), 0xFFFFFFFFu};
    const IL_Src* pPlain = ILFormatDecode::AsSource(&withoutModifier[0]);
    // Without a modifier the swizzle is the identity, so component 2 selects 2. The all-ones word
    // that follows would give 7 if it were read.
    EXPECT_EQ(ILFormatDecode::Swizzle(pPlain, 2), 2);
    EXPECT_EQ(ILFormatDecode::Swizzle(pPlain, 4), -1);
    EXPECT_EQ(ILFormatDecode::Negate(pPlain, 1), 0u);
    EXPECT_EQ(ILFormatDecode::AllNegates(pPlain), 0u);
    EXPECT_FALSE(ILFormatDecode::HasZeroOrOne(pPlain));
}

TEST(ILTokenFormat, HeaderAndUavViewsReadTheirFields)
{
    const IL version = 2u | (0u << 8) | (IL_SHADER_COMPUTE << 16);
    EXPECT_EQ(ILFormatDecode::AsVersion(&version)->bits.minor_version, 2u);
    EXPECT_EQ(ILFormatDecode::AsVersion(&version)->bits.shader_type, uint32_t(IL_SHADER_COMPUTE));
    // The reserved bits above the client type are filled on purpose, so a read that is not limited
    // to the low byte would fail.
    const IL language = 0x17u | 0xABCD00u;
    EXPECT_EQ(ILFormatDecode::AsLanguage(&language)->bits.client_type, 0x17u);

    IL_DclTypedUavOpCode uav;
    // The id fills all ten of its bits, right below the access type at bit 26, so an overlap
    // between the two fields would change one of the results.
    uav.u32All = 423u | (0x3FFu << 16) | (IL_UAV_ACCESS_TYPE_PRIVATE << 26);
    EXPECT_EQ(ILFormatDecode::GetTypedUavId(&uav), 0x3FFu);
    EXPECT_EQ(ILFormatDecode::GetUavAccessType(&uav), IL_UAV_ACCESS_TYPE_PRIVATE);
}
