// Between the framework's register model (RegisterType, RegisterID, Register with its component mask) and
// the IL's (ILRegType and operand tokens): register types both ways, component masks to and from modifier
// tokens, destination tokens from a register, and registers to and from their IL names. The engine keys its
// per-register results by GetILRegisterName, so a name is as much an identity as a display text.
//
// These functions check their own results: a failed check is written to the consistency log and the
// function gives the failure answer stated below; nothing here stops a build.
#pragma once

#include "ILFormat.h"
#include "ShaderDebuggerTypes.h"

#include <cstdint>
#include <string>

namespace NEB_ShaderDebugger
{
// How a source swizzle built from a mask fills the components the mask does not select.
enum ComponentExtend : uint32_t
{
    EXTD_Repeat = 0,     // repeat the selected components in order
    EXTD_RepeatLast = 1, // repeat the last selected component
    EXTD_ZeroFill = 2,   // the constant 0
    EXTD_OneFill = 3     // the constant 1
};
} // namespace NEB_ShaderDebugger

namespace ShaderDebuggerUtilsIL
{
using NEB_ShaderDebugger::ComponentExtend;
using NEB_ShaderDebugger::Register;
using NEB_ShaderDebugger::RegisterID;
using NEB_ShaderDebugger::RegisterMask;
using NEB_ShaderDebugger::RegisterType;

// A destination token: all bits 0 but the type, the number (a negative temporary number also sets
// `internal_temp`) and `modifier_present`.
IL_Dst DestRegister(ILRegType type, int32_t nNumber, bool bModifierPresent);

// Write controls IL_MODCOMP_WRITE for the masked components, IL_MODCOMP_NOWRITE for the others.
IL_Dst_Mod GetILDstMod(RegisterMask mask);

// The components whose write control is exactly IL_MODCOMP_WRITE (the constants 0 and 1 are not writes of
// a value).
RegisterMask GetMask(IL_Dst_Mod mod);

// Selects the masked components in x, y, z, w order and fills the remaining places by `extend`. The mask
// must be one component, xy, zw, xyz or all four; another mask of two or more components is logged and
// gives the all-zero token, the empty mask is logged and taken as x.
IL_Src_Mod GetILSrcMod(RegisterMask mask, ComponentExtend extend);

// The lowest component any selector names; COMP_None when a negate or another source modifier is set (the
// value read is then not the register's) or when every selector is a constant.
RegisterMask GetMask(IL_Src_Mod mod);

// The type mapping. IL_REGTYPE_VPRIM, IL_REGTYPE_LAST and values beyond have no framework type: logged,
// RT_Unknown. Framework types without an IL type are logged and give IL_REGTYPE_LAST.
RegisterType ILtoSDRegisterType(ILRegType ilType);
ILRegType SDtoILRegisterType(RegisterType sdType);

// The name prefix of an IL type ("r", "cb", "vAbsTid", ...); "!!!invalidRegType!!!", logged, for a type
// without one.
std::string GetILRegisterType(ILRegType ilType);

// The IL type whose prefix is the whole text (case-sensitive); the first in type order where two share a
// prefix ("v" is the vertex type, "o" the vertex output). IL_REGTYPE_LAST, logged, for any other text.
ILRegType ParseILRegisterType(const std::string& strRegType);

// IL_REGTYPE_ITEMP and IL_REGTYPE_CONST_BUFF take an index.
bool IsILRegTypeIndexed(ILRegType ilType);

// The IL name: the prefix ("PrivateUAVAccess" for a private-memory access), the number as an unsigned
// value, and for the framework's indexed types when `bIncludeIndex` is set "[index]". Mask and index
// register play no part.
std::string GetILRegisterName(const Register& reg, bool bIncludeIndex);

// The register a name denotes: prefix, number and, for an indexed type, "[index]". g_RegID_NULL for a text
// without a digit, and (logged) for an index on a type without one or a missing "[" or "]".
RegisterID ParseILRegisterName(const std::string& strName);
} // namespace ShaderDebuggerUtilsIL
