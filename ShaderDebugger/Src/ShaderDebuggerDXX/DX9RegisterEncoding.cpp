/*
 * Two constant tables drive the conversions: one links Direct3D 9 register types to the debugger's
 * types and is searched in both directions, the other gives the letter for a name. Several
 * Direct3D 9 types share one debugger type, so a round trip may change the type: 8 becomes
 * RT_Output, which goes back as 6.
 */
#include "DX9RegisterEncoding.h"

#include <array>
#include <cstdio>

namespace NEB_ShaderDebugger
{
namespace
{

constexpr std::uint32_t PARAMETER_MARKER = 0x80000000u;

// At most one row per debugger type may set the flag; with two, the earlier row would win the
// reverse search.
struct DX9TypeRow
{
    std::uint32_t dx9Type;
    RegisterType type;
    bool bWrittenForType; // the Direct3D 9 type that patched code writes for this register type
};

// Both directions read this table.
constexpr std::array<DX9TypeRow, 15> s_DX9Types = {{
    {DX9_REG_TEMP, RT_Temp, false},
    {DX9_REG_INPUT, RT_Input, true},
    {DX9_REG_CONST, RT_Constant, true},
    {DX9_REG_TEXTURE, RT_Resource, true},
    {DX9_REG_RASTOUT, RT_Output, false},
    {DX9_REG_ATTROUT, RT_Output, false},
    {DX9_REG_OUTPUT, RT_Output, true},
    {DX9_REG_CONSTINT, RT_ConstantInt, true},
    {DX9_REG_COLOROUT, RT_Output, false},
    {DX9_REG_DEPTHOUT, RT_Output, false},
    {DX9_REG_SAMPLER, RT_Sampler, true},
    {DX9_REG_CONST2, RT_Constant, false},
    {DX9_REG_CONST3, RT_Constant, false},
    {DX9_REG_CONST4, RT_Constant, false},
    {DX9_REG_CONSTBOOL, RT_ConstantBool, true},
}};

struct DX9NameRow
{
    RegisterType type;
    char cPrefix;
};

constexpr std::array<DX9NameRow, 8> s_DX9Names = {{
    {RT_Temp, 'r'},
    {RT_Input, 'v'},
    {RT_Output, 'o'},
    {RT_Sampler, 's'},
    {RT_Resource, 't'},
    {RT_Constant, 'c'},
    {RT_ConstantInt, 'i'},
    {RT_ConstantBool, 'b'},
}};

constexpr char UNKNOWN_REGISTER_PREFIX = '?';

std::uint32_t ParameterToken(std::uint32_t type, std::uint32_t index, std::uint32_t modifiers)
{
    // The type is split across two fields: type 10 with index 3 and no modifiers gives 0x80000000
    // | 0x20000000 | 0x800 | 3 = 0xA0000803. An index above 2047 loses its high bits, while
    // modifiers are not masked and can disturb the other fields.
    return PARAMETER_MARKER | ((type << 28) & 0x70000000u) | ((type << 8) & 0x1800u) | (index & 0x7FFu) |
           modifiers;
}

} // namespace

std::uint32_t DestRegister(std::uint32_t type, std::uint32_t index, std::uint32_t dwMask)
{
    return ParameterToken(type, index, dwMask);
}

std::uint32_t SrcRegister(std::uint32_t type, std::uint32_t index, std::uint32_t dwSwizzle)
{
    return ParameterToken(type, index, dwSwizzle);
}

RegisterType DX9toSDRegisterType(std::uint32_t dx9Type)
{
    for (const DX9TypeRow& row : s_DX9Types)
    {
        if (row.dx9Type == dx9Type)
        {
            return row.type;
        }
    }
    return RT_Unknown;
}

std::uint32_t SDtoDX9RegisterType(RegisterType type)
{
    for (const DX9TypeRow& row : s_DX9Types)
    {
        if (row.type == type && row.bWrittenForType)
        {
            return row.dx9Type;
        }
    }
    // RT_Temp also arrives here, since its row is unflagged.
    return DX9_REG_TEMP;
}

std::string GetDX9RegisterName(const RegisterID& reg)
{
    // Depth has no row in the name table, and its number is dropped.
    if (reg.type == RT_OutputDepth)
    {
        return "oDepth";
    }
    char cPrefix = UNKNOWN_REGISTER_PREFIX;
    for (const DX9NameRow& row : s_DX9Names)
    {
        if (row.type == reg.type)
        {
            cPrefix = row.cPrefix;
            break;
        }
    }
    // The longest result is a letter, ten digits and the terminator.
    char szName[64];
    std::snprintf(szName, sizeof(szName), "%c%u", cPrefix, static_cast<unsigned>(reg.number));
    return szName;
}

} // namespace NEB_ShaderDebugger
