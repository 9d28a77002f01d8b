// Translation between the registers of Direct3D 9 shader bytecode and the debugger's registers: the register
// type map, parameter-token builders for patched code, and register names. All functions are pure and never
// fail: what they do not know maps to RT_Unknown, to type 0 or to the prefix '?'.
#pragma once

#include "ShaderDebuggerTypes.h"

#include <cstdint>
#include <string>

namespace NEB_ShaderDebugger
{

// Direct3D 9 register types that the debugger names.
enum DX9RegisterType : std::uint32_t
{
    DX9_REG_TEMP = 0,
    DX9_REG_INPUT = 1,
    DX9_REG_CONST = 2,
    DX9_REG_TEXTURE = 3, // the address register in a vertex shader
    DX9_REG_RASTOUT = 4,
    DX9_REG_ATTROUT = 5,
    DX9_REG_OUTPUT = 6, // texture-coordinate or generic output
    DX9_REG_CONSTINT = 7,
    DX9_REG_COLOROUT = 8,
    DX9_REG_DEPTHOUT = 9,
    DX9_REG_SAMPLER = 10,
    DX9_REG_CONST2 = 11,
    DX9_REG_CONST3 = 12,
    DX9_REG_CONST4 = 13,
    DX9_REG_CONSTBOOL = 14
};

// The register type of a parameter token: bits 28-30 are its bits 0-2, bits 11-12 its bits 3-4.
constexpr std::uint32_t GetDX9RegisterType(std::uint32_t parameterToken)
{
    return ((parameterToken & 0x70000000u) >> 28) | ((parameterToken & 0x1800u) >> 8);
}

// The register number of a parameter token (bits 0-10).
constexpr std::uint32_t GetDX9RegisterNumber(std::uint32_t parameterToken)
{
    return parameterToken & 0x7FFu;
}

// A destination or source parameter token: the parameter marker (bit 31), the type, the number (bits 0-10)
// and the caller's modifier word OR-ed in unchanged (a write mask in bits 16-19, a swizzle in bits 16-23,
// already shifted into place).
std::uint32_t DestRegister(std::uint32_t type, std::uint32_t index, std::uint32_t dwMask);
std::uint32_t SrcRegister(std::uint32_t type, std::uint32_t index, std::uint32_t dwSwizzle);

// The debugger's register type of a Direct3D 9 register type; RT_Unknown for loop, label, predicate and the
// other kinds the debugger does not follow.
RegisterType DX9toSDRegisterType(std::uint32_t dx9Type);

// The Direct3D 9 register type that patched code writes for a register type; 0 (temporary) for every type
// that has none of its own.
std::uint32_t SDtoDX9RegisterType(RegisterType type);

// "oDepth" for RT_OutputDepth; otherwise a letter (r, v, o, s, t, c, i, b; '?' for any other type) and the
// decimal number.
std::string GetDX9RegisterName(const RegisterID& reg);

} // namespace NEB_ShaderDebugger
