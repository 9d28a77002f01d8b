/*
 * Translates between AMD IL register encodings and the debugger framework's register types, masks
 * and text names. One constant table drives the type and name conversions: a lookup scans it for
 * an IL type, a framework type or a prefix, and a miss is reported through SDUReportFailedCheck
 * and answered with a sentinel value rather than an exception. Names are built by going from
 * framework type to IL type to prefix and then appending numbers; parsing runs the same path
 * backwards. A separate group of functions packs component masks into destination and source
 * modifier tokens and reads them back. Nothing here keeps mutable state, so the functions can be
 * called in any order.
 */
#include "ShaderDebuggerUtilsIL.h"

#include "ILFormatDecode.h"
#include "SDULogger.h"
#include "ShaderTextUtils.h"

#include <array>
#include <cctype>

using namespace NEB_ShaderDebugger;

namespace
{
// One IL register type: its framework type and its name prefix. The table is read in both directions;
// IL_REGTYPE_VPRIM has no row.
struct RegTypeRow
{
    ILRegType ilType;
    RegisterType sdType;
    const char* szPrefix;
};

// Row order matters when parsing names, because the first matching prefix wins. Two prefixes occur
// twice: "v" resolves to IL_REGTYPE_VERTEX rather than IL_REGTYPE_INPUT, and "o" to
// IL_REGTYPE_VOUTPUT rather than IL_REGTYPE_OUTPUT. No prefix may contain a digit, since
// ParseILRegisterName ends the prefix at the first digit.
constexpr RegTypeRow s_regTypes[] = {
    {IL_REGTYPE_CONST_BOOL, RT_CONST_BOOL, "b"},
    {IL_REGTYPE_CONST_FLOAT, RT_CONST_FLOAT, "c"},
    {IL_REGTYPE_CONST_INT, RT_CONST_INT, "i"},
    {IL_REGTYPE_ADDR, RT_ADDR, "a"},
    {IL_REGTYPE_TEMP, RT_Temp, "r"},
    {IL_REGTYPE_VERTEX, RT_VERTEX, "v"},
    {IL_REGTYPE_INDEX, RT_INDEX, "vIndex"},
    {IL_REGTYPE_OBJECT_INDEX, RT_OBJECT_INDEX, "vObjIndex"},
    {IL_REGTYPE_BARYCENTRIC_COORD, RT_BARYCENTRIC_COORD, "vBaryCoord"},
    {IL_REGTYPE_PRIMITIVE_INDEX, RT_PRIMITIVE_INDEX, "vPrimIndex"},
    {IL_REGTYPE_QUAD_INDEX, RT_QUAD_INDEX, "vQuadIndex"},
    {IL_REGTYPE_VOUTPUT, RT_VOUTPUT, "o"},
    {IL_REGTYPE_PINPUT, RT_PINPUT, "vPixIn"},
    {IL_REGTYPE_SPRITE, RT_SPRITE, "oSprite"},
    {IL_REGTYPE_POS, RT_POS, "oPos"},
    {IL_REGTYPE_INTERP, RT_INTERP, "Interp"},
    {IL_REGTYPE_FOG, RT_FOG, "Fog"},
    {IL_REGTYPE_TEXCOORD, RT_TEXCOORD, "T"},
    {IL_REGTYPE_PRICOLOR, RT_PRICOLOR, "PriColor"},
    {IL_REGTYPE_SECCOLOR, RT_SECCOLOR, "SecColor"},
    {IL_REGTYPE_SPRITECOORD, RT_SPRITECOORD, "vSpriteCoord"},
    {IL_REGTYPE_FACE, RT_FACE, "vFace"},
    {IL_REGTYPE_WINCOORD, RT_WINCOORD, "vWinCoord"},
    {IL_REGTYPE_PRIMCOORD, RT_PRIMCOORD, "vPrimCoord"},
    {IL_REGTYPE_PRIMTYPE, RT_PRIMTYPE, "vPrimType"},
    {IL_REGTYPE_PCOLOR, RT_PCOLOR, "oC"},
    {IL_REGTYPE_DEPTH, RT_OutputDepth, "oDepth"},
    {IL_REGTYPE_STENCIL, RT_STENCIL, "oStencil"},
    {IL_REGTYPE_CLIP, RT_CLIP, "oClip"},
    {IL_REGTYPE_ITEMP, RT_IndexableTemp, "x"},
    {IL_REGTYPE_CONST_BUFF, RT_CONST_BUFF, "cb"},
    {IL_REGTYPE_LITERAL, RT_LITERAL, "l"},
    {IL_REGTYPE_INPUT, RT_Input, "v"},
    {IL_REGTYPE_OUTPUT, RT_Output, "o"},
    {IL_REGTYPE_IMMED_CONST_BUFF, RT_IMMED_CONST_BUFF, "icb"},
    {IL_REGTYPE_OMASK, RT_OutputCoverageMask, "oMask"},
    {IL_REGTYPE_PERSIST, RT_PERSIST, "p"},
    {IL_REGTYPE_GLOBAL, RT_GLOBAL, "g"},
    {IL_REGTYPE_PS_OUT_FOG, RT_PS_OUT_FOG, "oPsFog"},
    {IL_REGTYPE_SHARED_TEMP, RT_SHARED_TEMP, "sr"},
    {IL_REGTYPE_THREAD_ID_IN_GROUP, RT_ThreadIDinGroup, "vTidInGrp"},
    {IL_REGTYPE_THREAD_ID_IN_GROUP_FLAT, RT_ThreadIDinGroupFlattened, "vTidInGrpFlat"},
    {IL_REGTYPE_ABSOLUTE_THREAD_ID, RT_ThreadID, "vAbsTid"},
    {IL_REGTYPE_ABSOLUTE_THREAD_ID_FLAT, RT_ThreadIDFlattened, "vAbsTidFlat"},
    {IL_REGTYPE_THREAD_GROUP_ID, RT_ThreadGroupID, "vThreadGrpId"},
    {IL_REGTYPE_THREAD_GROUP_ID_FLAT, RT_ThreadGroupIDFlattened, "vThreadGrpIdFlat"},
    {IL_REGTYPE_GENERIC_MEM, RT_GENERIC_MEM, "mem"},
    {IL_REGTYPE_INPUTCP, RT_INPUTCP, "vicp"},
    {IL_REGTYPE_PATCHCONST, RT_PATCHCONST, "vpc"},
    {IL_REGTYPE_DOMAINLOCATION, RT_DOMAINLOCATION, "vDomain"},
    {IL_REGTYPE_OUTPUTCP, RT_OUTPUTCP, "vocp"},
    {IL_REGTYPE_OCP_ID, RT_OCP_ID, "vOutputControlPointID"},
    {IL_REGTYPE_SHADER_INSTANCE_ID, RT_SHADER_INSTANCE_ID, "vInstanceID"},
    {IL_REGTYPE_THIS, RT_THIS, "this"},
    {IL_REGTYPE_EDGEFLAG, RT_EDGEFLAG, "oEdgeFlag"},
    {IL_REGTYPE_DEPTH_LE, RT_DEPTH_LE, "oDepthLE"},
    {IL_REGTYPE_DEPTH_GE, RT_DEPTH_GE, "oDepthGE"},
    {IL_REGTYPE_INPUT_COVERAGE_MASK, RT_INPUT_COVERAGE_MASK, "vCoverageMask"},
    {IL_REGTYPE_TIMER, RT_TIMER, "Tmr"},
    {IL_REGTYPE_LINE_STIPPLE, RT_LINE_STIPPLE, "vLineStipple"},
    {IL_REGTYPE_INPUT_ARG, RT_INPUT_ARG, "in"},
    {IL_REGTYPE_OUTPUT_ARG, RT_OUTPUT_ARG, "out"},
};

constexpr const char* kInvalidRegType = "!!!invalidRegType!!!";
// RT_PrivateUAVAccess has no table row, so GetILRegisterName uses this prefix directly instead of
// looking one up.
constexpr const char* kPrivateUAVAccessPrefix = "PrivateUAVAccess";
constexpr uint32_t kNumComponents = 4;
constexpr RegisterMask kComponentBits = COMP_All;
// Source modifier bits that change the value read: the four negates and invert, bias, x2, sign, abs,
// divComp and clamp (bits 16 to 24).
constexpr IL kValueChangingSrcModBits = 0x8888u | 0x01FF0000u;

// Linear search; the returned pointer refers to the static table, so it stays valid and must not
// be freed. Null means the type has no row, and callers must test for it.
const RegTypeRow* FindByILType(ILRegType ilType)
{
    for (const RegTypeRow& row : s_regTypes)
    {
        if (row.ilType == ilType)
        {
            return &row;
        }
    }
    return nullptr;
}

const RegTypeRow* FindBySDType(RegisterType sdType)
{
    for (const RegTypeRow& row : s_regTypes)
    {
        if (row.sdType == sdType)
        {
            return &row;
        }
    }
    return nullptr;
}

uint32_t CountComponents(RegisterMask mask)
{
    uint32_t nCount = 0;
    for (uint32_t nComponent = 0; nComponent < kNumComponents; ++nComponent)
    {
        nCount += (mask & GetComponent(nComponent)) != 0 ? 1 : 0;
    }
    return nCount;
}

// Accepts a single component or one of four fixed groups; xz or yzw, for example, is refused, and
// so is an empty mask. The equality tests need a mask already reduced to the four component bits.
bool IsSwizzleMaskAccepted(RegisterMask mask, uint32_t nNumCompsSet)
{
    return nNumCompsSet == 1 || mask == COMP_All || mask == COMP_xyz || mask == COMP_xy || mask == COMP_zw;
}

// Writes one of the four swizzle fields. Places count from 0 for x, and the default branch serves
// place 3, so callers must stay within 0 to 3.
void SetSelector(IL_Src_Mod& mod, uint32_t nPlace, uint32_t selector)
{
    switch (nPlace)
    {
    case 0:
        mod.bits.swizzle_x_r = selector;
        break;
    case 1:
        mod.bits.swizzle_y_g = selector;
        break;
    case 2:
        mod.bits.swizzle_z_b = selector;
        break;
    default:
        mod.bits.swizzle_w_a = selector;
        break;
    }
}

// A decimal number read from the start of the text; text that does not begin with a digit reads as 0.
uint32_t ReadDecimal(const std::string& strText)
{
    uint32_t nValue = 0;
    for (char c : strText)
    {
        // The cast is needed because std::isdigit has undefined behaviour for negative char values
        // other than EOF. Stopping at the first non-digit lets "12[3]" read as 12.
        if (!std::isdigit(static_cast<unsigned char>(c)))
        {
            break;
        }
        // The sum is unsigned and wraps modulo 2^32, so a number too large for 32 bits is not
        // reported.
        nValue = nValue * 10u + static_cast<uint32_t>(c - '0');
    }
    return nValue;
}
} // namespace

namespace ShaderDebuggerUtilsIL
{
IL_Dst DestRegister(ILRegType type, int32_t nNumber, bool bModifierPresent)
{
    IL_Dst dst;
    // Clears the whole token first, so that fields not set below are zero rather than
    // indeterminate.
    dst.u32All = 0;
    ILFormatDecode::SetRegisterType(&dst, type);
    ILFormatDecode::SetRegisterNumber(&dst, nNumber);
    // Only the flag is set here; the modifier token itself comes from GetILDstMod, and the caller
    // has to emit it when the flag is on.
    dst.bits.modifier_present = bModifierPresent ? 1u : 0u;
    return dst;
}

IL_Dst_Mod GetILDstMod(RegisterMask mask)
{
    const auto control = [mask](Component component)
    { return (mask & component) != 0 ? IL_MODCOMP_WRITE : IL_MODCOMP_NOWRITE; };
    IL_Dst_Mod mod;
    mod.u32All = 0;
    mod.bits.component_x_r = control(COMP_x);
    mod.bits.component_y_g = control(COMP_y);
    mod.bits.component_z_b = control(COMP_z);
    mod.bits.component_w_a = control(COMP_w);
    return mod;
}

// Inverse of GetILDstMod for the four component bits. Any control other than IL_MODCOMP_WRITE, not
// just IL_MODCOMP_NOWRITE, leaves its component out of the mask.
RegisterMask GetMask(IL_Dst_Mod mod)
{
    const uint32_t controls[kNumComponents] = {mod.bits.component_x_r, mod.bits.component_y_g,
                                               mod.bits.component_z_b, mod.bits.component_w_a};
    RegisterMask mask = COMP_None;
    for (uint32_t nComponent = 0; nComponent < kNumComponents; ++nComponent)
    {
        if (controls[nComponent] == IL_MODCOMP_WRITE)
        {
            mask |= GetComponent(nComponent);
        }
    }
    return mask;
}

// Builds a swizzle that puts the components of the mask first, in x to w order, and fills the
// remaining places according to extend. For COMP_zw the result is zwzw with EXTD_Repeat, zwww with
// EXTD_RepeatLast and zw00 with EXTD_ZeroFill; any other extend value fills with ones.
IL_Src_Mod GetILSrcMod(RegisterMask mask, ComponentExtend extend)
{
    // Stray higher bits would make the equality tests in IsSwizzleMaskAccepted fail for an
    // otherwise valid mask.
    mask &= kComponentBits;
    const uint32_t nNumCompsSet = CountComponents(mask);
    IL_Src_Mod mod;
    mod.u32All = 0;
    if (!IsSwizzleMaskAccepted(mask, nNumCompsSet))
    {
        SDUReportFailedCheck(
            "GetILSrcMod", "nNumCompsSet == 1 || mask == COMP_All || mask == COMP_xyz || mask == COMP_xy || "
                           "mask == COMP_zw");
        if (nNumCompsSet >= 2)
        {
            // A refused mask with several components yields the all-zero token, whose four
            // selectors are all 0, meaning xxxx.
            return mod;
        }
        // Only an empty mask gets here, and it is treated as x. This also keeps nSelected at 1 or
        // more, which the modulo and the nSelected - 1 index below rely on.
        mask = COMP_x;
    }

    std::array<uint32_t, kNumComponents> selected{};
    uint32_t nSelected = 0;
    for (uint32_t nComponent = 0; nComponent < kNumComponents; ++nComponent)
    {
        if ((mask & GetComponent(nComponent)) != 0)
        {
            selected[nSelected++] = nComponent;
        }
    }
    for (uint32_t nPlace = 0; nPlace < kNumComponents; ++nPlace)
    {
        uint32_t selector = 0;
        if (nPlace < nSelected)
        {
            selector = selected[nPlace];
        }
        else if (extend == EXTD_Repeat)
        {
            // With COMP_xyz, place 3 gives 3 % 3 = 0, so the swizzle becomes xyzx.
            selector = selected[nPlace % nSelected];
        }
        else if (extend == EXTD_RepeatLast)
        {
            selector = selected[nSelected - 1];
        }
        else
        {
            selector = extend == EXTD_ZeroFill ? IL_COMPSEL_0 : IL_COMPSEL_1;
        }
        SetSelector(mod, nPlace, selector);
    }
    return mod;
}

// Returns at most one component, so it does not undo GetILSrcMod for wider masks: the swizzle zwzw
// built from COMP_zw comes back as z alone. A modifier that alters the value read gives COMP_None,
// as does a swizzle in which no selector names a component.
RegisterMask GetMask(IL_Src_Mod mod)
{
    if ((mod.u32All & kValueChangingSrcModBits) != 0)
    {
        return COMP_None;
    }
    const uint32_t selectors[kNumComponents] = {mod.bits.swizzle_x_r, mod.bits.swizzle_y_g,
                                                mod.bits.swizzle_z_b, mod.bits.swizzle_w_a};
    // The lowest component that any selector names.
    for (uint32_t nComponent = 0; nComponent < kNumComponents; ++nComponent)
    {
        for (uint32_t selector : selectors)
        {
            if (selector == nComponent)
            {
                return GetComponent(nComponent);
            }
        }
    }
    return COMP_None;
}

// A type without a row, such as IL_REGTYPE_VPRIM, is reported and becomes RT_Unknown.
RegisterType ILtoSDRegisterType(ILRegType ilType)
{
    const RegTypeRow* pRow = FindByILType(ilType);
    if (pRow == nullptr)
    {
        SDUReportFailedCheck("ILtoSDRegisterType", "!(rtRegType == RT_Unknown)");
        return RT_Unknown;
    }
    return pRow->sdType;
}

ILRegType SDtoILRegisterType(RegisterType sdType)
{
    const RegTypeRow* pRow = FindBySDType(sdType);
    if (pRow == nullptr)
    {
        SDUReportFailedCheck("SDtoILRegisterType", "!(regType == IL_REGTYPE_LAST)");
        // IL_REGTYPE_LAST has no row either, so passing this result on to GetILRegisterType
        // reports a second failure and gives the invalid-type text.
        return IL_REGTYPE_LAST;
    }
    return pRow->ilType;
}

std::string GetILRegisterType(ILRegType ilType)
{
    const RegTypeRow* pRow = FindByILType(ilType);
    if (pRow == nullptr)
    {
        SDUReportFailedCheck("GetILRegisterType", "!(strRegType == \"!!!invalidRegType!!!\")");
        return kInvalidRegType;
    }
    return pRow->szPrefix;
}

// The match is exact and case-sensitive, and the text must be the prefix alone, without a register
// number.
ILRegType ParseILRegisterType(const std::string& strRegType)
{
    for (const RegTypeRow& row : s_regTypes)
    {
        if (strRegType == row.szPrefix)
        {
            return row.ilType;
        }
    }
    SDUReportFailedCheck("ParseILRegisterType", "!(fauxString == \"Invalid register type\")");
    return IL_REGTYPE_LAST;
}

// The types whose names need a bracketed index when parsed: "x" and "cb".
bool IsILRegTypeIndexed(ILRegType ilType)
{
    return ilType == IL_REGTYPE_ITEMP || ilType == IL_REGTYPE_CONST_BUFF;
}

// Register number 2 with index 5 in a constant buffer gives "cb2[5]". With bIncludeIndex false it
// gives "cb2", which ParseILRegisterName does not accept for an indexed type. An unknown type
// still produces a name, made of the invalid-type text and the number.
std::string GetILRegisterName(const Register& reg, bool bIncludeIndex)
{
    std::string strName = reg.reg.type == RT_PrivateUAVAccess
                              ? std::string(kPrivateUAVAccessPrefix)
                              : GetILRegisterType(SDtoILRegisterType(reg.reg.type));
    strName += std::to_string(reg.reg.number);
    if (bIncludeIndex && IsRegTypeIndexed(reg.reg.type))
    {
        strName += "[" + std::to_string(reg.reg.index) + "]";
    }
    return strName;
}

RegisterID ParseILRegisterName(const std::string& strName)
{
    const size_t nFirstDigit = strName.find_first_of("0123456789");
    if (nFirstDigit == std::string::npos)
    {
        // A name without digits gives the null ID with no failure reported, unlike the bracket
        // errors below.
        return g_RegID_NULL;
    }
    // An unknown prefix does not stop the parse: it becomes IL_REGTYPE_LAST, takes the non-indexed
    // path and, if there is no bracket, ends as an RT_Unknown register that keeps its number.
    const ILRegType ilType = ParseILRegisterType(strName.substr(0, nFirstDigit));
    const std::string strNumber = strName.substr(nFirstDigit);
    const size_t pos = strNumber.find('[');

    if (!IsILRegTypeIndexed(ilType))
    {
        if (pos != std::string::npos)
        {
            SDUReportFailedCheck("ParseILRegisterName", "!(pos != std::string::npos)");
            return g_RegID_NULL;
        }
        // Types without an index always get index 0, so "r12" becomes RT_Temp, number 12, index 0.
        return RegisterID(ILtoSDRegisterType(ilType), ReadDecimal(strNumber), 0);
    }

    if (pos == std::string::npos)
    {
        SDUReportFailedCheck("ParseILRegisterName", "!(pos == std::string::npos)");
        return g_RegID_NULL;
    }
    const size_t pos2 = strNumber.find(']', pos + 1);
    if (pos2 == std::string::npos)
    {
        SDUReportFailedCheck("ParseILRegisterName", "!(pos2 == std::string::npos)");
        return g_RegID_NULL;
    }
    // For "cb2[5]", strNumber is "2[5]", pos is 1 and pos2 is 3, so the number is read from "2"
    // and the index from the single character between the brackets, "5". Text after the closing
    // bracket is ignored, and empty brackets give index 0.
    return RegisterID(ILtoSDRegisterType(ilType), ReadDecimal(strNumber.substr(0, pos)),
                      ReadDecimal(strNumber.substr(pos + 1, pos2 - pos - 1)));
}
} // namespace ShaderDebuggerUtilsIL
