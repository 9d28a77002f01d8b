// Register locators and the register-type names behind them.
#include "RegisterLocator.h"

#include "APIUsageLog.h"

#include <array>
#include <cctype>
#include <string_view>

namespace
{

// Converts IL register names to 64-bit locators and back, with one name table serving both
// directions. Parsing splits a name into type, number and optional index, then packs them into the
// short r form, the short cb form or the general typed form. Printing tells the three forms apart
// by value range and bit 63, so the ranges must not overlap. The table is positional: an entry
// added, removed or moved without the same change in DLRegType shifts the meaning of the types
// after it.
struct RegTypeName
{
    std::string_view name;
    // False where a name belongs to an earlier type too (v, o) or is never recognised (vPrim).
    bool bParses;
};

// Indexed by DLRegType; both directions read it. Searching it in order gives the earlier type for a shared
// name.
constexpr std::array<RegTypeName, DL_REGTYPE_LAST> s_RegTypeNames = {{
    {"b", true},
    {"c", true},
    {"i", true},
    {"a", true},
    {"r", true},
    {"v", true},
    {"vIndex", true},
    {"vObjIndex", true},
    {"vBaryCoord", true},
    {"vPrimIndex", true},
    {"vQuadIndex", true},
    {"o", true},
    {"vPixIn", true},
    {"oSprite", true},
    {"oPos", true},
    {"Interp", true},
    {"Fog", true},
    {"T", true},
    {"PriColor", true},
    {"SecColor", true},
    {"vSpriteCoord", true},
    {"vFace", true},
    {"vWinCoord", true},
    {"vPrimCoord", true},
    {"vPrimType", true},
    {"oC", true},
    {"oDepth", true},
    {"oStencil", true},
    {"oClip", true},
    {"vPrim", false},
    {"x", true},
    {"cb", true},
    {"l", true},
    {"v", false},
    {"o", false},
    {"icb", true},
    {"oMask", true},
    {"p", true},
    {"g", true},
    {"oPsFog", true},
    {"sr", true},
    {"vTidInGrp", true},
    {"vTidInGrpFlat", true},
    {"vAbsTid", true},
    {"vAbsTidFlat", true},
    {"vThreadGrpId", true},
    {"vThreadGrpIdFlat", true},
    {"mem", true},
    {"vicp", true},
    {"vpc", true},
    {"vDomain", true},
    {"vocp", true},
    {"vOutputControlPointID", true},
    {"vInstanceID", true},
    {"this", true},
    {"oEdgeFlag", true},
    {"oDepthLE", true},
    {"oDepthGE", true},
    {"vCoverageMask", true},
    {"Tmr", true},
    {"vLineStipple", true},
    {"in", true},
    {"out", true},
    {"PrivateUAVAccess", true},
}};

constexpr const char* s_szInvalidRegType = "!!!invalidRegType!!!";

constexpr nebclDebugRegisterLocatorValue s_TypedBit = nebclDebugRegisterLocatorValue(1) << 63;
constexpr nebclDebugRegisterLocatorValue s_ShortTempLast = 0xFFFF;
constexpr nebclDebugRegisterLocatorValue s_ConstBufferBit = 0x10000;
constexpr nebclDebugRegisterLocatorValue s_ConstBufferLast = 0x1FFFF;
constexpr unsigned s_nConstBankShift = 12;
constexpr nebclDebugRegisterLocatorValue s_ConstBankMask = 0xF;
constexpr nebclDebugRegisterLocatorValue s_ConstElementMask = 0xFFF;
constexpr unsigned s_nTypedNumberShift = 8;
constexpr unsigned s_nTypedIndexShift = 24;
constexpr nebclDebugRegisterLocatorValue s_TypedTypeMask = 0xFF;
constexpr nebclDebugRegisterLocatorValue s_TypedNumberMask = 0xFFFF;
constexpr nebclDebugRegisterLocatorValue s_TypedIndexMask = 0xFFFFFFFF;

// The decimal digits at the start of the text, wrapping at 32 bits; 0 when there are none.
std::uint32_t LeadingNumber(std::string_view text)
{
    // Text after the digits is ignored, so "12ab" gives 12, and an empty text gives 0. The
    // arithmetic is unsigned, so an overlong number wraps: "4294967297" gives 1.
    std::uint32_t nValue = 0;
    for (char c : text)
    {
        if (!std::isdigit(static_cast<unsigned char>(c)))
        {
            break;
        }
        nValue = nValue * 10u + static_cast<std::uint32_t>(c - '0');
    }
    return nValue;
}

} // namespace

bool IsRegTypeIndexed(DLRegType type)
{
    return type == DL_REGTYPE_ITEMP || type == DL_REGTYPE_CONST_BUFF || type == DL_REGTYPE_PRIVATE_UAV_ACCESS;
}

std::string DLRegTypeToString(DLRegType type)
{
    // The enum is unsigned, so one upper bound is enough. It matters because a type cut from a
    // locator's low 8 bits can be as large as 255, well past the table's end.
    if (type >= DL_REGTYPE_LAST)
    {
        LogBreak(__func__, "Invalid register type");
        return s_szInvalidRegType;
    }
    return std::string(s_RegTypeNames[type].name);
}

DLRegType StringToDLRegType(const std::string& strType)
{
    // The two later v and o entries are skipped here but still print, so a locator of type 33
    // prints as "v0" and that text parses back to type 5.
    for (std::size_t i = 0; i < s_RegTypeNames.size(); ++i)
    {
        if (s_RegTypeNames[i].bParses && s_RegTypeNames[i].name == strType)
        {
            return static_cast<DLRegType>(i);
        }
    }
    LogBreak(__func__, "Invalid register type");
    return DL_REGTYPE_LAST;
}

nebclDebugRegisterLocatorValue MakeTypedRegisterLocator(DLRegType type, std::uint32_t nNumber,
                                                        std::uint32_t nIndex)
{
    // Each field is masked before it is shifted, so an oversized number cannot spill into the
    // index. For x1[3], type 30 is 0x1E, number 1 adds 0x100 and index 3 adds 0x3000000, which
    // with bit 63 gives 0x800000000300011E.
    return s_TypedBit | (nebclDebugRegisterLocatorValue(type) & s_TypedTypeMask) |
           ((nebclDebugRegisterLocatorValue(nNumber) & s_TypedNumberMask) << s_nTypedNumberShift) |
           ((nebclDebugRegisterLocatorValue(nIndex) & s_TypedIndexMask) << s_nTypedIndexShift);
}

nebclDebugRegisterLocatorValue stringToDebugRegisterLocator(const std::string& strILRegName)
{
    // Splitting at the first digit works because no type name in the table contains one; a new
    // name with a digit would be cut in the middle.
    const std::size_t nDigit = strILRegName.find_first_of("0123456789");
    if (strILRegName.empty() || nDigit == std::string::npos)
    {
        return g_NoRegisterLocator;
    }
    const std::string strType = strILRegName.substr(0, nDigit);
    std::string strNumber = strILRegName.substr(nDigit);
    std::string strIndex;
    const std::size_t nOpen = strNumber.find('[');
    const DLRegType type = StringToDLRegType(strType);
    // An indexed type must have both brackets, so "x1" is rejected, while "x1[]" passes with index
    // 0.
    if (IsRegTypeIndexed(type))
    {
        const std::size_t nClose =
            nOpen == std::string::npos ? std::string::npos : strNumber.find(']', nOpen);
        if (nClose == std::string::npos)
        {
            return g_NoRegisterLocator;
        }
        strIndex = strNumber.substr(nOpen + 1, nClose - nOpen - 1);
        strNumber.resize(nOpen);
    }
    else if (nOpen != std::string::npos)
    {
        // A type without an index must not have a bracket, so "r5[2]" is rejected rather than read
        // as r5.
        return g_NoRegisterLocator;
    }
    const std::uint32_t nNumber = LeadingNumber(strNumber);
    const std::uint32_t nIndex = LeadingNumber(strIndex);
    if (strType == "r")
    {
        // The number alone is the locator, cut to 16 bits: r5 gives 5, and r65541 gives 5 too.
        return nNumber & s_ShortTempLast;
    }
    if (strType == "cb")
    {
        // For cb2[5], bank 2 moves to bit 12 and gives 0x2000, so the locator is 0x12005. Banks
        // wrap at 16 and elements at 4096.
        return s_ConstBufferBit | ((nNumber & s_ConstBankMask) << s_nConstBankShift) |
               (nIndex & s_ConstElementMask);
    }
    return MakeTypedRegisterLocator(StringToDLRegType(strType), nNumber, nIndex);
}

std::string debugRegisterLocatorToString(nebclDebugRegisterLocatorValue locator)
{
    // The tests run in rising order: each range check relies on the one before it having taken the
    // smaller values.
    if (locator <= s_ShortTempLast)
    {
        return "r" + std::to_string(locator);
    }
    if (locator <= s_ConstBufferLast)
    {
        return "cb" + std::to_string((locator >> s_nConstBankShift) & s_ConstBankMask) + "[" +
               std::to_string(locator & s_ConstElementMask) + "]";
    }
    // Values from 0x20000 up to bit 63 belong to no form.
    if ((locator & s_TypedBit) == 0)
    {
        LogBreak(__func__, "Unrecognized register");
        return std::string();
    }
    const auto type = static_cast<DLRegType>(locator & s_TypedTypeMask);
    std::string strName =
        DLRegTypeToString(type) + std::to_string((locator >> s_nTypedNumberShift) & s_TypedNumberMask);
    // A typed locator may also hold type r or cb; it then prints the same text as the short form,
    // so equal names do not imply equal locators.
    if (IsRegTypeIndexed(type))
    {
        strName += "[" + std::to_string((locator >> s_nTypedIndexShift) & s_TypedIndexMask) + "]";
    }
    return strName;
}
