#pragma once

#include <cstdint>
#include <string>

// Register locators: an IL register name (r5, cb2[5], x1[3], v0, PrivateUAVAccess8[0]) as 64 bits, so that a
// front end can keep registers in integers.
//
//   0 to 0xFFFF             r<N>                  the number in bits 0-15
//   0x10000 to 0x1FFFF      cb<B>[<E>]            bit 16; bank B in bits 12-15; element E in bits 0-11
//   bit 63 set              <type><N>[<index>]    type in bits 0-7, number in bits 8-23, index in 24-55
//                                                 (the index only for the indexed types)
//   all ones                no register           what a name that does not parse gives
//
// Numbers are cut to their fields. No state, no lock.

using nebclDebugRegisterLocatorValue = std::uint64_t;

inline constexpr nebclDebugRegisterLocatorValue g_NoRegisterLocator = ~nebclDebugRegisterLocatorValue(0);

enum DLRegType : std::uint32_t
{
    DL_REGTYPE_CONST_BOOL = 0,
    DL_REGTYPE_CONST_FLOAT,
    DL_REGTYPE_CONST_INT,
    DL_REGTYPE_ADDR,
    DL_REGTYPE_TEMP,
    DL_REGTYPE_VERTEX,
    DL_REGTYPE_INDEX,
    DL_REGTYPE_OBJECT_INDEX,
    DL_REGTYPE_BARYCENTRIC_COORD,
    DL_REGTYPE_PRIMITIVE_INDEX,
    DL_REGTYPE_QUAD_INDEX,
    DL_REGTYPE_VOUTPUT,
    DL_REGTYPE_PINPUT,
    DL_REGTYPE_SPRITE,
    DL_REGTYPE_POS,
    DL_REGTYPE_INTERP,
    DL_REGTYPE_FOG,
    DL_REGTYPE_TEXCOORD,
    DL_REGTYPE_PRICOLOR,
    DL_REGTYPE_SECCOLOR,
    DL_REGTYPE_SPRITECOORD,
    DL_REGTYPE_FACE,
    DL_REGTYPE_WINCOORD,
    DL_REGTYPE_PRIMCOORD,
    DL_REGTYPE_PRIMTYPE,
    DL_REGTYPE_PCOLOR,
    DL_REGTYPE_DEPTH,
    DL_REGTYPE_STENCIL,
    DL_REGTYPE_CLIP,
    DL_REGTYPE_VPRIM,
    DL_REGTYPE_ITEMP,
    DL_REGTYPE_CONST_BUFF,
    DL_REGTYPE_LITERAL,
    DL_REGTYPE_INPUT,
    DL_REGTYPE_OUTPUT,
    DL_REGTYPE_IMMED_CONST_BUFF,
    DL_REGTYPE_OMASK,
    DL_REGTYPE_PERSIST,
    DL_REGTYPE_GLOBAL,
    DL_REGTYPE_PS_OUT_FOG,
    DL_REGTYPE_SHARED_TEMP,
    DL_REGTYPE_THREAD_ID_IN_GROUP,
    DL_REGTYPE_THREAD_ID_IN_GROUP_FLAT,
    DL_REGTYPE_ABSOLUTE_THREAD_ID,
    DL_REGTYPE_ABSOLUTE_THREAD_ID_FLAT,
    DL_REGTYPE_THREAD_GROUP_ID,
    DL_REGTYPE_THREAD_GROUP_ID_FLAT,
    DL_REGTYPE_GENERIC_MEM,
    DL_REGTYPE_INPUTCP,
    DL_REGTYPE_PATCHCONST,
    DL_REGTYPE_DOMAINLOCATION,
    DL_REGTYPE_OUTPUTCP,
    DL_REGTYPE_OCP_ID,
    DL_REGTYPE_SHADER_INSTANCE_ID,
    DL_REGTYPE_THIS,
    DL_REGTYPE_EDGEFLAG,
    DL_REGTYPE_DEPTH_LE,
    DL_REGTYPE_DEPTH_GE,
    DL_REGTYPE_INPUT_COVERAGE_MASK,
    DL_REGTYPE_TIMER,
    DL_REGTYPE_LINE_STIPPLE,
    DL_REGTYPE_INPUT_ARG,
    DL_REGTYPE_OUTPUT_ARG,
    DL_REGTYPE_PRIVATE_UAV_ACCESS,
    DL_REGTYPE_LAST
};

// x, cb and PrivateUAVAccess carry an index.
bool IsRegTypeIndexed(DLRegType type);
// The type's name; "!!!invalidRegType!!!" (with an assertion line) for DL_REGTYPE_LAST and above.
std::string DLRegTypeToString(DLRegType type);
// The type of a name, exact and case-sensitive; where two types share a name the first wins (v: 5, o: 11).
// DL_REGTYPE_LAST (with an assertion line) for an unknown name; vPrim is unknown.
DLRegType StringToDLRegType(const std::string& strType);

// The locator of a name; g_NoRegisterLocator when it does not parse.
nebclDebugRegisterLocatorValue stringToDebugRegisterLocator(const std::string& strILRegName);
// The name of a locator; empty (with an assertion line) for a value that is no register.
std::string debugRegisterLocatorToString(nebclDebugRegisterLocatorValue locator);

// A typed locator from its fields (the form of every type but the short r and cb forms).
nebclDebugRegisterLocatorValue MakeTypedRegisterLocator(DLRegType type, std::uint32_t nNumber,
                                                        std::uint32_t nIndex);
