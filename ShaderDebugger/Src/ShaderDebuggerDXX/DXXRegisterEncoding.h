// Translation between the registers of Direct3D 10/11 shader programs and the debugger's registers: the
// operand type map, operand-token builders for patched code, component masks and swizzles, and the names
// under which results of a register are stored and shown. All functions are pure and never fail: what they
// do not know maps to RT_Unknown, to the null operand type or to a blank prefix.
#pragma once

#include "ShaderDebuggerTypes.h"

#include <cstdint>
#include <string>

namespace NEB_ShaderDebugger
{

// The debugger's register type of an operand type (bits 12-19 of an operand token); RT_Unknown for the kinds
// the debugger does not follow (labels, streams, interfaces, UAVs, shared memory and the like).
RegisterType DXXtoSDRegisterType(std::uint32_t operandType);

// The operand type that patched code writes for a register type; the null operand (13) for every type that
// has none of its own, among them RT_IndexableTemp and RT_Immediate.
std::uint32_t SDtoDXXRegisterType(RegisterType type);

// A destination operand token in mask mode with a one-dimensional 32-bit immediate index; the caller writes
// the register number as the next token. The mask is in operand-token position (EncodeComponentMask); a zero
// mask gives an operand without components. The null operand type gives exactly its type bits: no
// components, no index.
std::uint32_t DXXDestRegister(std::uint32_t operandType, std::uint32_t mask);

// A four-component source operand token in swizzle mode with a one-dimensional 32-bit immediate index. The
// swizzle is in operand-token position (0xE40 is .xyzw).
std::uint32_t DXXSrcRegister(std::uint32_t operandType, std::uint32_t swizzle);

// The debugger's component mask (bit 0 x .. bit 3 w) in operand-token position, and back.
std::uint32_t EncodeComponentMask(RegisterMask mask);
RegisterMask DecodeComponentMask(std::uint32_t operandToken);

// The components that a swizzle-mode operand reads, as a debugger mask (.xyzw gives 15, .zzyy gives 6).
RegisterMask SwizzleToMask(std::uint32_t operandToken);

// The operand-token mask bit of component 0 to 3 (0x10 .. 0x80); 0 for any other value.
std::uint32_t DX10ComponentToMask(std::uint32_t nComponent);

// "oDepth", "oMask" and the four thread-id names for those registers (the number is ignored); otherwise a
// letter and the decimal number: r, v, o, s, t, c (constants of every kind), and a blank for any other
// type.
std::string GetDXXRegisterName(const RegisterID& reg);

// The register type of a name's first letter: c, o, r, s, t, v; RT_Unknown for any other character.
RegisterType ParseDXXRegisterType(char c);

// The type from the first character and the number from the rest (leading blanks and one sign are skipped,
// the sign without effect, then decimal digits are read; 0 when there are none; a value beyond 32 bits
// stops growing). Index 0, no index register. Whole names are not recognised: "oDepth" gives output 0.
RegisterID ParseDXXRegisterName(const std::string& strName);

// True for RT_Output, RT_OutputDepth and RT_OutputCoverageMask.
bool IsOutputRegister(const Register& reg);

} // namespace NEB_ShaderDebugger
