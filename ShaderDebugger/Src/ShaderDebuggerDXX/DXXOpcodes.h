// The opcode numbers of the Direct3D 10/11 program that the debugger's analysis, patch and stepping name,
// and the token layouts that patched code is written with.
#pragma once

#include <cstdint>

namespace NEB_ShaderDebugger::DXXOp
{

inline constexpr std::uint32_t Break = 2;
inline constexpr std::uint32_t BreakC = 3;
inline constexpr std::uint32_t Call = 4;
inline constexpr std::uint32_t CallC = 5;
inline constexpr std::uint32_t Case = 6;
inline constexpr std::uint32_t Continue = 7;
inline constexpr std::uint32_t ContinueC = 8;
inline constexpr std::uint32_t Cut = 9;
inline constexpr std::uint32_t Default = 10;
inline constexpr std::uint32_t Discard = 13;
inline constexpr std::uint32_t Else = 18;
inline constexpr std::uint32_t Emit = 19;
inline constexpr std::uint32_t EmitThenCut = 20;
inline constexpr std::uint32_t EndIf = 21;
inline constexpr std::uint32_t EndLoop = 22;
inline constexpr std::uint32_t EndSwitch = 23;
inline constexpr std::uint32_t IAdd = 30;
inline constexpr std::uint32_t If = 31;
inline constexpr std::uint32_t IMad = 35;
inline constexpr std::uint32_t IShl = 41;
inline constexpr std::uint32_t Label = 44;
inline constexpr std::uint32_t Loop = 48;
inline constexpr std::uint32_t CustomData = 53;
inline constexpr std::uint32_t Mov = 54;
inline constexpr std::uint32_t MovC = 55;
inline constexpr std::uint32_t Ret = 62;
inline constexpr std::uint32_t RetC = 63;
inline constexpr std::uint32_t Switch = 76;
inline constexpr std::uint32_t DclInput = 95;
inline constexpr std::uint32_t DclOutput = 101;
inline constexpr std::uint32_t DclOutputSIV = 103;
inline constexpr std::uint32_t DclTemps = 104;
inline constexpr std::uint32_t FCall = 120;
inline constexpr std::uint32_t DclUAVTyped = 156;
inline constexpr std::uint32_t DclUAVRaw = 157;
inline constexpr std::uint32_t DclUAVStructured = 158;
inline constexpr std::uint32_t StoreRaw = 166;
inline constexpr std::uint32_t AtomicIAdd = 173;
inline constexpr std::uint32_t ImmAtomicFirst = 178;
inline constexpr std::uint32_t ImmAtomicLast = 189;
inline constexpr std::uint32_t Sync = 190;

// Operand types (bits 12-19 of an operand token).
inline constexpr std::uint32_t OperandTemp = 0;
inline constexpr std::uint32_t OperandOutput = 2;
inline constexpr std::uint32_t OperandUAV = 30;
inline constexpr std::uint32_t OperandThreadID = 32;

// The largest number of temporaries a program may declare.
inline constexpr std::uint32_t MaxTemps = 4096;

// An opcode token without extended tokens: opcode, controls, test-non-zero flag and length.
constexpr std::uint32_t OpToken(std::uint32_t opcode, std::uint32_t length, bool bTestNonZero = false)
{
    return (opcode & 0x7FF) | (bTestNonZero ? 0x40000u : 0u) | ((length << 24) & 0x7F000000);
}

inline constexpr std::uint32_t SwizzleXYZW = 0xE40;
inline constexpr std::uint32_t FloatOne = 0x3F800000;

} // namespace NEB_ShaderDebugger::DXXOp
