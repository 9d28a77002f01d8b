// Facts about Direct3D 9 shader opcodes and versions that the decoder and the analysis share.
#pragma once

#include <cstdint>

namespace NEB_ShaderDebugger
{

// Opcode values of the Direct3D 9 token format that the debugger treats specially: the decoder's and the
// analysis's, and the blocks that the analysis and the patcher follow. Every file takes them from here.
enum DX9Opcode : std::uint32_t
{
    DX9_OP_MOV = 1,
    DX9_OP_CALL = 25,
    DX9_OP_CALLNZ = 26,
    DX9_OP_LOOP = 27,
    DX9_OP_RET = 28,
    DX9_OP_ENDLOOP = 29,
    DX9_OP_LABEL = 30,
    DX9_OP_DCL = 31,
    DX9_OP_REP = 38,
    DX9_OP_ENDREP = 39,
    DX9_OP_IF = 40,
    DX9_OP_IFC = 41,
    DX9_OP_ELSE = 42,
    DX9_OP_ENDIF = 43,
    DX9_OP_BREAKC = 45,
    DX9_OP_DEFB = 47,
    DX9_OP_DEFI = 48,
    DX9_OP_DEF = 81,
    DX9_OP_BREAKP = 96,
    DX9_OP_PHASE = 0xFFFD,
    DX9_OP_COMMENT = 0xFFFE,
    DX9_OP_END = 0xFFFF,
    DX9_OP_VERSION = 0xFFFF0000 // what the decoder reports for a version token
};

// Where an instruction token holds its parameter-token count.
inline constexpr std::uint32_t D3DSI_INSTLENGTH_SHIFT = 24;

// The constant numbers that the analysis follows: float constants below 8192 (the four banks of 2048),
// integer constants below 2048.
inline constexpr std::uint32_t D3DPS_CONSTREG_MAX_SW_DX9 = 8192;
inline constexpr std::uint32_t D3DPS_CONSTINTREG_MAX_SW_DX9 = 2048;

// dcl, defb, defi and def.
bool IsDX9DeclOpcode(std::uint32_t opcode);

// False for the declarations, label, phase, comment and end; true for everything else (the version too).
bool IsDX9ExecutableOpcode(std::uint32_t opcode);

// Opcodes whose parameters are all sources: the calls, loop, label, rep, the ifs and the breaks.
bool IsDX9NoDestinationOpcode(std::uint32_t opcode);

// The temporary registers of a pixel shader by the low 16 bits of its version token: 2 for 1.1 to 1.3, 6 for
// 1.4, 12 for 2.0 and 32 for every other version.
int GetDX9TempRegisterCount(std::uint16_t version);

} // namespace NEB_ShaderDebugger
