/*
 * Classifies opcodes and looks up register counts by shader version, from constant tables and
 * comparisons alone, with no state kept between calls. The executable test builds on the
 * declaration test, so an opcode added to the declarations stops counting as executable too.
 */
#include "DX9Opcodes.h"

#include <algorithm>
#include <array>

namespace NEB_ShaderDebugger
{
namespace
{

constexpr std::array<std::uint32_t, 9> s_NoDestinationOpcodes = {DX9_OP_CALL,  DX9_OP_CALLNZ, DX9_OP_LOOP,
                                                                 DX9_OP_LABEL, DX9_OP_REP,    DX9_OP_IF,
                                                                 DX9_OP_IFC,   DX9_OP_BREAKC, DX9_OP_BREAKP};

struct TempCountRow
{
    std::uint16_t version;
    int nTemps;
};

// The major version is in the high byte and the minor in the low one: 0x0104 is 1.4. Matching is
// exact, so 0x0201 finds no row and gets DEFAULT_TEMP_COUNT.
constexpr std::array<TempCountRow, 5> s_TempCounts = {{
    {0x0101, 2},
    {0x0102, 2},
    {0x0103, 2},
    {0x0104, 6},
    {0x0200, 12},
}};

constexpr int DEFAULT_TEMP_COUNT = 32;

} // namespace

bool IsDX9DeclOpcode(std::uint32_t opcode)
{
    return opcode == DX9_OP_DCL || opcode == DX9_OP_DEFB || opcode == DX9_OP_DEFI || opcode == DX9_OP_DEF;
}

bool IsDX9ExecutableOpcode(std::uint32_t opcode)
{
    const bool bMarker =
        opcode == DX9_OP_LABEL || opcode == DX9_OP_PHASE || opcode == DX9_OP_COMMENT || opcode == DX9_OP_END;
    return !bMarker && !IsDX9DeclOpcode(opcode);
}

bool IsDX9NoDestinationOpcode(std::uint32_t opcode)
{
    return std::find(s_NoDestinationOpcodes.begin(), s_NoDestinationOpcodes.end(), opcode) !=
           s_NoDestinationOpcodes.end();
}

int GetDX9TempRegisterCount(std::uint16_t version)
{
    for (const TempCountRow& row : s_TempCounts)
    {
        if (row.version == version)
        {
            return row.nTemps;
        }
    }
    return DEFAULT_TEMP_COUNT;
}

} // namespace NEB_ShaderDebugger
