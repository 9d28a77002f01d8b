/*
 * Translates registers between operand tokens, the debugger's types and printed names. Two
 * constant tables drive it, one for operand types and one for names, and each is searched from the
 * top in both directions, so the order of rows decides which one wins. The remaining functions
 * move masks, swizzles and types into or out of their bit positions in an operand token. No state
 * is kept, so calls may come in any order.
 */
#include "DXXRegisterEncoding.h"

#include "DXXOperandToken.h"

#include <array>
#include <cstdio>

namespace NEB_ShaderDebugger
{
namespace
{

// Several operand types may share a register type, but the written flag should be set on at most
// one of them, since the reverse search stops at the first. RT_Constant, for instance, is read
// from two operand types and written as a constant buffer.
struct OperandTypeRow
{
    std::uint32_t operandType;
    RegisterType type;
    bool bWrittenForType; // the operand type that patched code writes for this register type
};

// Both directions read this table; a register type without a written row maps to the null operand.
constexpr std::array<OperandTypeRow, 17> s_OperandTypes = {{
    {DXX_OPERAND_TYPE_TEMP, RT_Temp, true},
    {DXX_OPERAND_TYPE_INPUT, RT_Input, true},
    {DXX_OPERAND_TYPE_OUTPUT, RT_Output, true},
    {DXX_OPERAND_TYPE_INDEXABLE_TEMP, RT_IndexableTemp, false},
    {DXX_OPERAND_TYPE_IMMEDIATE32, RT_Immediate, false},
    {DXX_OPERAND_TYPE_IMMEDIATE64, RT_Immediate, false},
    {DXX_OPERAND_TYPE_SAMPLER, RT_Sampler, true},
    {DXX_OPERAND_TYPE_RESOURCE, RT_Resource, true},
    {DXX_OPERAND_TYPE_CONSTANT_BUFFER, RT_Constant, true},
    {DXX_OPERAND_TYPE_IMMEDIATE_CONSTANT_BUFFER, RT_Constant, false},
    {DXX_OPERAND_TYPE_OUTPUT_DEPTH, RT_OutputDepth, true},
    {DXX_OPERAND_TYPE_NULL, RT_Null, true},
    {DXX_OPERAND_TYPE_OUTPUT_COVERAGE_MASK, RT_OutputCoverageMask, true},
    {DXX_OPERAND_TYPE_INPUT_THREAD_ID, RT_ThreadID, true},
    {DXX_OPERAND_TYPE_INPUT_THREAD_GROUP_ID, RT_ThreadGroupID, true},
    {DXX_OPERAND_TYPE_INPUT_THREAD_ID_IN_GROUP, RT_ThreadIDinGroup, true},
    {DXX_OPERAND_TYPE_INPUT_THREAD_ID_IN_GROUP_FLATTENED, RT_ThreadIDinGroupFlattened, true},
}};

// A row with a whole name is skipped by the parser, so its prefix letter is not used for parsing.
struct RegisterNameRow
{
    RegisterType type;
    char cPrefix;        // the letter before the number
    const char* szWhole; // a whole name that takes no number, or null
};

// Both the names and the parser read this table; the parser takes the first row of a letter.
constexpr std::array<RegisterNameRow, 14> s_RegisterNames = {{
    {RT_Temp, 'r', nullptr},
    {RT_Input, 'v', nullptr},
    {RT_Output, 'o', nullptr},
    {RT_Sampler, 's', nullptr},
    {RT_Resource, 't', nullptr},
    {RT_Constant, 'c', nullptr},
    {RT_ConstantInt, 'c', nullptr},
    {RT_ConstantBool, 'c', nullptr},
    {RT_OutputDepth, 'o', "oDepth"},
    {RT_OutputCoverageMask, 'o', "oMask"},
    {RT_ThreadID, 'v', "vThreadID"},
    {RT_ThreadGroupID, 'v', "vThreadGroupID"},
    {RT_ThreadIDinGroup, 'v', "vThreadIDinGroup"},
    {RT_ThreadIDinGroupFlattened, 'v', "vThreadIDinGroupFlattened"},
}};

constexpr char UNKNOWN_REGISTER_PREFIX = ' ';

// The decimal number from nPos on: blanks are passed over, then one sign, which does not change the value
// (a register number has none), then the digits up to the first other character. A value beyond 32 bits
// stays at the largest one rather than wrapping to another register.
std::uint32_t ParseDecimal(const std::string& strText, std::size_t nPos)
{
    while (nPos < strText.size() && strText[nPos] == ' ')
    {
        ++nPos;
    }
    if (nPos < strText.size() && (strText[nPos] == '-' || strText[nPos] == '+'))
    {
        ++nPos;
    }
    std::uint64_t nValue = 0;
    for (; nPos < strText.size() && strText[nPos] >= '0' && strText[nPos] <= '9'; ++nPos)
    {
        // Once past 32 bits the value stops growing, so the 64-bit sum cannot overflow however
        // many digits follow. "4294967296" ends one above the limit and is returned as 4294967295.
        if (nValue <= 0xFFFFFFFFu)
        {
            nValue = nValue * 10 + static_cast<std::uint64_t>(strText[nPos] - '0');
        }
    }
    return static_cast<std::uint32_t>(nValue > 0xFFFFFFFFu ? 0xFFFFFFFFu : nValue);
}

} // namespace

RegisterType DXXtoSDRegisterType(std::uint32_t operandType)
{
    for (const OperandTypeRow& row : s_OperandTypes)
    {
        if (row.operandType == operandType)
        {
            return row.type;
        }
    }
    return RT_Unknown;
}

// Not a full inverse of DXXtoSDRegisterType: an immediate constant buffer reads as RT_Constant and
// comes back as an ordinary constant buffer.
std::uint32_t SDtoDXXRegisterType(RegisterType type)
{
    for (const OperandTypeRow& row : s_OperandTypes)
    {
        if (row.type == type && row.bWrittenForType)
        {
            return row.operandType;
        }
    }
    return DXX_OPERAND_TYPE_NULL;
}

std::uint32_t DXXDestRegister(std::uint32_t operandType, std::uint32_t mask)
{
    const std::uint32_t typeBits = (operandType << 12) & DXX_OPERAND_TYPE_BITS;
    // The null operand has no index, so after this result the caller must not write a register
    // number.
    if (operandType == DXX_OPERAND_TYPE_NULL)
    {
        return typeBits;
    }
    // A temporary with mask 0x10 (.x) gives 0x00100012: four components, the mask bit and the
    // one-dimensional index.
    const std::uint32_t components = mask != 0 ? DXX_OPERAND_4_COMPONENT : DXX_OPERAND_0_COMPONENT;
    return components | (DXX_SELECTION_MASK << 2) | (mask & DXX_OPERAND_MASK_BITS) | typeBits |
           DXX_OPERAND_INDEX_1D;
}

// The swizzle is not masked, so stray bits would change other fields. A temporary with 0xE40 gives
// 0x00100E46.
std::uint32_t DXXSrcRegister(std::uint32_t operandType, std::uint32_t swizzle)
{
    return swizzle | DXX_OPERAND_INDEX_1D | (DXX_SELECTION_SWIZZLE << 2) | DXX_OPERAND_4_COMPONENT |
           ((operandType << 12) & DXX_OPERAND_TYPE_BITS);
}

// Mask 5 (x and z) becomes 0x50; bits above the fourth are dropped.
std::uint32_t EncodeComponentMask(RegisterMask mask)
{
    return (static_cast<std::uint32_t>(mask) << 4) & DXX_OPERAND_MASK_BITS;
}

RegisterMask DecodeComponentMask(std::uint32_t operandToken)
{
    return static_cast<RegisterMask>((operandToken & DXX_OPERAND_MASK_BITS) >> 4);
}

RegisterMask SwizzleToMask(std::uint32_t operandToken)
{
    RegisterMask mask = 0;
    for (std::uint32_t nField = 0; nField < 4; ++nField)
    {
        // Each two-bit field from bit 4 up names the component read at that place. For 0x5A0 the
        // fields are 2, 2, 1, 1, so bits 2 and 1 are set and the mask is 6; repeats add nothing.
        const std::uint32_t nComponent = (operandToken >> (4 + 2 * nField)) & 0x3;
        mask = static_cast<RegisterMask>(mask | (1u << nComponent));
    }
    return mask;
}

std::uint32_t DX10ComponentToMask(std::uint32_t nComponent)
{
    // The bound keeps the bit inside the mask field and avoids an oversized shift, which C++
    // leaves undefined.
    return nComponent < 4 ? (0x10u << nComponent) : 0;
}

std::string GetDXXRegisterName(const RegisterID& reg)
{
    char cPrefix = UNKNOWN_REGISTER_PREFIX;
    for (const RegisterNameRow& row : s_RegisterNames)
    {
        if (row.type != reg.type)
        {
            continue;
        }
        // Whole names return before the number is looked at, so every depth output is "oDepth"
        // whatever its number.
        if (row.szWhole != nullptr)
        {
            return row.szWhole;
        }
        cPrefix = row.cPrefix;
        break;
    }
    char szName[64];
    std::snprintf(szName, sizeof(szName), "%c%u", cPrefix, static_cast<unsigned>(reg.number));
    return szName;
}

// The first row of a letter wins: 'c' gives RT_Constant, so an RT_ConstantInt register named "c3"
// does not parse back to its own type.
RegisterType ParseDXXRegisterType(char c)
{
    for (const RegisterNameRow& row : s_RegisterNames)
    {
        if (row.szWhole == nullptr && row.cPrefix == c)
        {
            return row.type;
        }
    }
    return RT_Unknown;
}

// "r12" gives temporary 12. An unknown letter still keeps its number: "x7" is RT_Unknown with
// number 7.
RegisterID ParseDXXRegisterName(const std::string& strName)
{
    if (strName.empty())
    {
        return RegisterID(RT_Unknown, 0, 0);
    }
    return RegisterID(ParseDXXRegisterType(strName[0]), ParseDecimal(strName, 1), 0);
}

// Depth and coverage have register types of their own, so a test for RT_Output alone would miss
// them.
bool IsOutputRegister(const Register& reg)
{
    return reg.reg.type == RT_Output || reg.reg.type == RT_OutputDepth ||
           reg.reg.type == RT_OutputCoverageMask;
}

} // namespace NEB_ShaderDebugger
