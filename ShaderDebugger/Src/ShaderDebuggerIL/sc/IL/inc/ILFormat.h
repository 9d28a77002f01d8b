// Binary IL: a program is a sequence of 32-bit little-endian tokens. It starts with a language token and a
// version token; instructions follow, each opening with an opcode token. Every token kind below is a union of
// its bit fields (reachable as `bits` and as `bitfield`, the same storage) and `u32All`, the whole value.
// Bit 0 is the least significant bit; the fields are declared from bit 0 upwards and every one is unsigned,
// so the layout is the same on every compiler the library is built with (the static_asserts keep it honest).
#pragma once

#include <cstdint>

typedef uint32_t IL;

// The 6-bit `register_type` field of an operand token.
enum ILRegType : uint32_t
{
    IL_REGTYPE_CONST_BOOL = 0,
    IL_REGTYPE_CONST_FLOAT = 1,
    IL_REGTYPE_CONST_INT = 2,
    IL_REGTYPE_ADDR = 3,
    IL_REGTYPE_TEMP = 4,
    IL_REGTYPE_VERTEX = 5,
    IL_REGTYPE_INDEX = 6,
    IL_REGTYPE_OBJECT_INDEX = 7,
    IL_REGTYPE_BARYCENTRIC_COORD = 8,
    IL_REGTYPE_PRIMITIVE_INDEX = 9,
    IL_REGTYPE_QUAD_INDEX = 10,
    IL_REGTYPE_VOUTPUT = 11,
    IL_REGTYPE_PINPUT = 12,
    IL_REGTYPE_SPRITE = 13,
    IL_REGTYPE_POS = 14,
    IL_REGTYPE_INTERP = 15,
    IL_REGTYPE_FOG = 16,
    IL_REGTYPE_TEXCOORD = 17,
    IL_REGTYPE_PRICOLOR = 18,
    IL_REGTYPE_SECCOLOR = 19,
    IL_REGTYPE_SPRITECOORD = 20,
    IL_REGTYPE_FACE = 21,
    IL_REGTYPE_WINCOORD = 22,
    IL_REGTYPE_PRIMCOORD = 23,
    IL_REGTYPE_PRIMTYPE = 24,
    IL_REGTYPE_PCOLOR = 25,
    IL_REGTYPE_DEPTH = 26,
    IL_REGTYPE_STENCIL = 27,
    IL_REGTYPE_CLIP = 28,
    IL_REGTYPE_VPRIM = 29,
    IL_REGTYPE_ITEMP = 30,
    IL_REGTYPE_CONST_BUFF = 31,
    IL_REGTYPE_LITERAL = 32,
    IL_REGTYPE_INPUT = 33,
    IL_REGTYPE_OUTPUT = 34,
    IL_REGTYPE_IMMED_CONST_BUFF = 35,
    IL_REGTYPE_OMASK = 36,
    IL_REGTYPE_PERSIST = 37,
    IL_REGTYPE_GLOBAL = 38,
    IL_REGTYPE_PS_OUT_FOG = 39,
    IL_REGTYPE_SHARED_TEMP = 40,
    IL_REGTYPE_THREAD_ID_IN_GROUP = 41,
    IL_REGTYPE_THREAD_ID_IN_GROUP_FLAT = 42,
    IL_REGTYPE_ABSOLUTE_THREAD_ID = 43,
    IL_REGTYPE_ABSOLUTE_THREAD_ID_FLAT = 44,
    IL_REGTYPE_THREAD_GROUP_ID = 45,
    IL_REGTYPE_THREAD_GROUP_ID_FLAT = 46,
    IL_REGTYPE_GENERIC_MEM = 47,
    IL_REGTYPE_INPUTCP = 48,
    IL_REGTYPE_PATCHCONST = 49,
    IL_REGTYPE_DOMAINLOCATION = 50,
    IL_REGTYPE_OUTPUTCP = 51,
    IL_REGTYPE_OCP_ID = 52,
    IL_REGTYPE_SHADER_INSTANCE_ID = 53,
    IL_REGTYPE_THIS = 54,
    IL_REGTYPE_EDGEFLAG = 55,
    IL_REGTYPE_DEPTH_LE = 56,
    IL_REGTYPE_DEPTH_GE = 57,
    IL_REGTYPE_INPUT_COVERAGE_MASK = 58,
    IL_REGTYPE_TIMER = 59,
    IL_REGTYPE_LINE_STIPPLE = 60,
    IL_REGTYPE_INPUT_ARG = 61,
    IL_REGTYPE_OUTPUT_ARG = 62,
    // No register: the answer "none".
    IL_REGTYPE_LAST = 63
};

enum IL_Shader_Type : uint32_t
{
    IL_SHADER_VERTEX = 0,
    IL_SHADER_PIXEL = 1,
    IL_SHADER_GEOMETRY = 2,
    IL_SHADER_COMPUTE = 3,
    IL_SHADER_HULL = 4,
    IL_SHADER_DOMAIN = 5,
    IL_SHADER_LAST = 6
};

// How an operand is indexed (the `relative_address` field).
enum ILAddressing : uint32_t
{
    IL_ADDR_ABSOLUTE = 0,
    IL_ADDR_RELATIVE = 1,
    IL_ADDR_REG_RELATIVE = 2,
    IL_ADDR_LAST = 3
};

// Write control of one destination component.
enum ILModDstComponent : uint32_t
{
    IL_MODCOMP_NOWRITE = 0,
    IL_MODCOMP_WRITE = 1,
    IL_MODCOMP_0 = 2,
    IL_MODCOMP_1 = 3,
    IL_MODCOMP_LAST = 4
};

// Source swizzle selector of one component.
enum ILComponentSelect : uint32_t
{
    IL_COMPSEL_X_R = 0,
    IL_COMPSEL_Y_G = 1,
    IL_COMPSEL_Z_B = 2,
    IL_COMPSEL_W_A = 3,
    IL_COMPSEL_0 = 4,
    IL_COMPSEL_1 = 5,
    IL_COMPSEL_LAST = 6
};

enum IL_UAV_ACCESS_TYPE : uint32_t
{
    IL_UAV_ACCESS_TYPE_RW = 0,
    IL_UAV_ACCESS_TYPE_RO = 1,
    IL_UAV_ACCESS_TYPE_WO = 2,
    IL_UAV_ACCESS_TYPE_PRIVATE = 3,
    IL_UAV_ACCESS_TYPE_LAST = 4
};

struct IL_LangFields
{
    unsigned int client_type : 8;
    unsigned int reserved : 24;
};
union IL_Lang
{
    IL_LangFields bits;
    IL_LangFields bitfield;
    IL u32All;
};
static_assert(sizeof(IL_Lang) == sizeof(IL), "a token kind is one token");

struct IL_VersionFields
{
    unsigned int minor_version : 8;
    unsigned int major_version : 8;
    unsigned int shader_type : 8; // an IL_Shader_Type
    unsigned int multipass : 1;
    unsigned int realtime : 1;
    unsigned int reserved : 6;
};
union IL_Version
{
    IL_VersionFields bits;
    IL_VersionFields bitfield;
    IL u32All;
};
static_assert(sizeof(IL_Version) == sizeof(IL), "a token kind is one token");

struct IL_OpCodeFields
{
    unsigned int code : 16;     // an ILOpCode
    unsigned int controls : 14; // meaning depends on the opcode
    unsigned int sec_modifier_present : 1;
    unsigned int pri_modifier_present : 1;
};
union IL_OpCode
{
    IL_OpCodeFields bits;
    IL_OpCodeFields bitfield;
    IL u32All;
};
static_assert(sizeof(IL_OpCode) == sizeof(IL), "a token kind is one token");

// Destination and source operand tokens share their fields.
struct IL_OperandFields
{
    unsigned int register_num : 16;
    unsigned int register_type : 6; // an ILRegType
    unsigned int modifier_present : 1;
    unsigned int relative_address : 2; // an ILAddressing
    unsigned int dimension : 1;
    unsigned int immediate_present : 1;
    unsigned int internal_temp : 1;
    unsigned int reserved : 3;
    unsigned int extended : 1;
};
union IL_Dst
{
    IL_OperandFields bits;
    IL_OperandFields bitfield;
    IL u32All;
};
static_assert(sizeof(IL_Dst) == sizeof(IL), "a token kind is one token");
union IL_Src
{
    IL_OperandFields bits;
    IL_OperandFields bitfield;
    IL u32All;
};
static_assert(sizeof(IL_Src) == sizeof(IL), "a token kind is one token");

struct IL_Dst_ModFields
{
    unsigned int component_x_r : 2; // each an ILModDstComponent
    unsigned int component_y_g : 2;
    unsigned int component_z_b : 2;
    unsigned int component_w_a : 2;
    unsigned int clamp : 1;
    unsigned int shift_scale : 4;
    unsigned int round : 3;
    unsigned int denorm : 3;
    unsigned int size : 3;
    unsigned int reserved : 10;
};
union IL_Dst_Mod
{
    IL_Dst_ModFields bits;
    IL_Dst_ModFields bitfield;
    IL u32All;
};
static_assert(sizeof(IL_Dst_Mod) == sizeof(IL), "a token kind is one token");

struct IL_Src_ModFields
{
    unsigned int swizzle_x_r : 3; // each an ILComponentSelect
    unsigned int negate_x_r : 1;
    unsigned int swizzle_y_g : 3;
    unsigned int negate_y_g : 1;
    unsigned int swizzle_z_b : 3;
    unsigned int negate_z_b : 1;
    unsigned int swizzle_w_a : 3;
    unsigned int negate_w_a : 1;
    unsigned int invert : 1;
    unsigned int bias : 1;
    unsigned int x2 : 1;
    unsigned int sign : 1;
    unsigned int abs : 1;
    unsigned int divComp : 3;
    unsigned int clamp : 1;
    unsigned int size : 3;
    unsigned int reserved : 4;
};
union IL_Src_Mod
{
    IL_Src_ModFields bits;
    IL_Src_ModFields bitfield;
    IL u32All;
};
static_assert(sizeof(IL_Src_Mod) == sizeof(IL), "a token kind is one token");

struct IL_Rel_AddrFields
{
    unsigned int address_register : 16;
    unsigned int loop_relative : 1;
    unsigned int component : 3;
    unsigned int reserved : 12;
};
union IL_Rel_Addr
{
    IL_Rel_AddrFields bits;
    IL_Rel_AddrFields bitfield;
    IL u32All;
};
static_assert(sizeof(IL_Rel_Addr) == sizeof(IL), "a token kind is one token");

struct IL_Comment_DescriptorFields
{
    unsigned int length : 16;
    unsigned int reserved : 16;
};
union IL_Comment_Descriptor
{
    IL_Comment_DescriptorFields bits;
    IL_Comment_DescriptorFields bitfield;
    IL u32All;
};
static_assert(sizeof(IL_Comment_Descriptor) == sizeof(IL), "a token kind is one token");

// The following are views of an opcode token for particular opcodes; `code` is the opcode token's `code`.

struct IL_DclTypedUavOpCodeFields
{
    unsigned int code : 16;
    unsigned int id : 10;
    unsigned int access : 2; // an IL_UAV_ACCESS_TYPE
    unsigned int reserved : 4;
};
union IL_DclTypedUavOpCode
{
    IL_DclTypedUavOpCodeFields bits;
    IL_DclTypedUavOpCodeFields bitfield;
    IL u32All;
};
static_assert(sizeof(IL_DclTypedUavOpCode) == sizeof(IL), "a token kind is one token");

struct IL_DCLResourceOpCodeFields
{
    unsigned int code : 16;
    unsigned int controls_id : 8;
    unsigned int controls_type : 4;
    unsigned int reserved : 3;
    unsigned int controls_unnormalize : 1;
};
union IL_DCLResourceOpCode
{
    IL_DCLResourceOpCodeFields bits;
    IL_DCLResourceOpCodeFields bitfield;
    IL u32All;
};
static_assert(sizeof(IL_DCLResourceOpCode) == sizeof(IL), "a token kind is one token");

struct IL_UavOpCodeFields
{
    unsigned int code : 16;
    unsigned int id : 10;
    unsigned int cache_control : 2;
    unsigned int indexed_args : 1;
    unsigned int addr_mode : 1;
    unsigned int aligned : 1;
    unsigned int pri_mod_present_arena_atomic : 1;
};
union IL_UavOpCode
{
    IL_UavOpCodeFields bits;
    IL_UavOpCodeFields bitfield;
    IL u32All;
};
static_assert(sizeof(IL_UavOpCode) == sizeof(IL), "a token kind is one token");

struct IL_SAMPLE_COpCodeFields
{
    unsigned int code : 16;
    unsigned int controls_resource : 8;
    unsigned int controls_sampler : 4;
    unsigned int indexed_args : 1;
    unsigned int addroff_present : 1;
    unsigned int sec_modifier_present : 1;
    unsigned int pri_modifier_present : 1;
};
union IL_SAMPLE_COpCode
{
    IL_SAMPLE_COpCodeFields bits;
    IL_SAMPLE_COpCodeFields bitfield;
    IL u32All;
};
static_assert(sizeof(IL_SAMPLE_COpCode) == sizeof(IL), "a token kind is one token");
