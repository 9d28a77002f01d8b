/*
 * Answers questions about shader bytecode instructions from one constant table in which the row
 * index is the opcode itself, a rule checked at compile time. Questions about a row's columns go
 * through a single bounds-checked lookup, so a number past the table gets a fixed fallback instead
 * of a read outside it; other questions compare the number with named opcodes or a short list.
 * Opcode queries expect the bare number, except the instruction result type, which takes the whole
 * token because further bits can decide the answer. Two helpers at the end classify return type
 * and input type numbers instead. All data is constant, so calls may come in any order.
 */
#include "DX10OpCodeTable.h"

#include <algorithm>
#include <array>

namespace NEB_ShaderDebugger
{
namespace
{

// Columns: opcode, stages, class, declaration, input declaration, output declaration, result type,
// destinations, sources, name, mnemonics, no operand.
// The operand counts of ishl and ishr (two sources) and bufinfo (one), and bufinfo's unsigned result, are
// those that valid programs and compilers' own listings show: the counts place every later operand. The
// mnemonics are the words the front end colours; listings spell some instructions otherwise ("_indexable",
// "_glc" and the like).
// clang-format off
constexpr std::array<DX10OpCodeInfo, DX10_OPCODE_COUNT> s_OpCodeTable = {{
    {0, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 2, "add", "add add_sat", 0},
    {1, SM_All, OCC_Integer, 0, 0, 0, RES_Bits, 1, 2, "and", "and", 0},
    {2, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 0, "break", "break", 0},
    {3, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 1, "breakc", "breakc_z breakc_nz", 0},
    {4, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 1, "call", "call", 0},
    {5, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 2, "callc", "callc_z callc_nz", 0},
    {6, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 1, "case", "case", 0},
    {7, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 0, "continue", "continue", 0},
    {8, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 1, "continuec", "continuec_z continuec_nz", 0},
    {9, SM_Geometry, OCC_Store, 0, 0, 0, RES_None, 0, 0, "cut", "cut", 0},
    {10, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 0, "default", "default", 0},
    {11, SM_Pixel, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "deriv_rtx", "deriv_rtx deriv_rtx_sat", 0},
    {12, SM_Pixel, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "deriv_rty", "deriv_rty deriv_rty_sat", 0},
    {13, SM_Pixel, OCC_Control, 0, 0, 0, RES_None, 0, 1, "discard", "discard discard_z discard_nz", 0},
    {14, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 2, "div", "div div_sat", 0},
    {15, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 2, "dp2", "dp2 dp2_sat", 0},
    {16, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 2, "dp3", "dp3 dp3_sat", 0},
    {17, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 2, "dp4", "dp4 dp4_sat", 0},
    {18, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 0, "else", "else", 0},
    {19, SM_Geometry, OCC_Store, 0, 0, 0, RES_None, 0, 0, "emit", "emit", 0},
    {20, SM_Geometry, OCC_Store, 0, 0, 0, RES_None, 0, 0, "emitthencut", "emitThenCut", 0},
    {21, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 0, "endif", "endif", 0},
    {22, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 0, "endloop", "endloop", 0},
    {23, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 0, "endswitch", "endswitch", 0},
    {24, SM_All, OCC_Arithmetic, 0, 0, 0, RES_SInt, 1, 2, "eq", "eq", 0},
    {25, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "exp", "exp exp_sat", 0},
    {26, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "frc", "frc frc_sat", 0},
    {27, SM_All, OCC_Integer, 0, 0, 0, RES_SInt, 1, 1, "ftoi", "ftoi", 0},
    {28, SM_All, OCC_Integer, 0, 0, 0, RES_UInt, 1, 1, "ftou", "ftou", 0},
    {29, SM_All, OCC_Arithmetic, 0, 0, 0, RES_SInt, 1, 2, "ge", "ge", 0},
    {30, SM_All, OCC_Integer, 0, 0, 0, RES_Bits, 1, 2, "iadd", "iadd", 0},
    {31, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 1, "if", "if_z if_nz ", 0},
    {32, SM_All, OCC_Integer, 0, 0, 0, RES_SInt, 1, 2, "ieq", "ieq", 0},
    {33, SM_All, OCC_Integer, 0, 0, 0, RES_SInt, 1, 2, "ige", "ige", 0},
    {34, SM_All, OCC_Integer, 0, 0, 0, RES_SInt, 1, 2, "ilt", "ilt", 0},
    {35, SM_All, OCC_Integer, 0, 0, 0, RES_SInt, 1, 3, "imad", "imad", 0},
    {36, SM_All, OCC_Integer, 0, 0, 0, RES_SInt, 1, 2, "imax", "imax", 0},
    {37, SM_All, OCC_Integer, 0, 0, 0, RES_SInt, 1, 2, "imin", "imin", 0},
    {38, SM_All, OCC_Integer, 0, 0, 0, RES_SInt, 2, 2, "imul", "imul", 0},
    {39, SM_All, OCC_Integer, 0, 0, 0, RES_SInt, 1, 2, "ine", "ine", 0},
    {40, SM_All, OCC_Integer, 0, 0, 0, RES_SInt, 1, 1, "ineg", "ineg", 0},
    {41, SM_All, OCC_Integer, 0, 0, 0, RES_Bits, 1, 2, "ishl", "ishl", 0},
    {42, SM_All, OCC_Integer, 0, 0, 0, RES_Bits, 1, 2, "ishr", "ishr", 0},
    {43, SM_All, OCC_Integer, 0, 0, 0, RES_Float, 1, 1, "itof", "itof", 0},
    {44, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 1, "label", "label", 0},
    {45, SM_All, OCC_Load, 0, 0, 0, RES_ResourceReturnType, 1, 2, "ld", "ld ld_aoffimmi ld_indexable", 0},
    {46, SM_All, OCC_Load, 0, 0, 0, RES_ResourceReturnType, 1, 3, "ld_ms", "ldms ldms_aoffimmi ld2dms ld2dms_aoffimmi ld2dms_o", 0},
    {47, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "log", "log log_sat", 0},
    {48, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 0, "loop", "loop", 0},
    {49, SM_All, OCC_Arithmetic, 0, 0, 0, RES_SInt, 1, 2, "lt", "lt", 0},
    {50, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 3, "mad", "mad mad_sat", 0},
    {51, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 2, "min", "min min_sat", 0},
    {52, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 2, "max", "max max_sat", 0},
    {53, SM_All, OCC_Declaration, 0, 0, 0, RES_None, 0, 0, "customdata", "dcl_immediateconstantbuffer dcl_immediateConstantBuffer", 1},
    {54, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Src0, 1, 1, "mov", "mov mov_sat", 0},
    {55, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Src1, 1, 3, "movc", "movc movc_sat", 0},
    {56, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 2, "mul", "mul mul_sat", 0},
    {57, SM_All, OCC_Arithmetic, 0, 0, 0, RES_SInt, 1, 2, "ne", "ne", 0},
    {58, SM_All, OCC_None, 0, 0, 0, RES_None, 0, 0, "nop", "nop", 0},
    {59, SM_All, OCC_Integer, 0, 0, 0, RES_Bits, 1, 1, "not", "not", 0},
    {60, SM_All, OCC_Integer, 0, 0, 0, RES_Bits, 1, 2, "or", "or", 0},
    {61, SM_All, OCC_ResourceInfo, 0, 0, 0, RES_FloatOrUInt, 1, 2, "resinfo", "resinfo resinfo_uint resinfo_rcpFloat", 0},
    {62, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 0, "ret", "ret", 0},
    {63, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 1, "retc", "retc_z retc_nz", 0},
    {64, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "round_ne", "round_ne round_ne_sat", 0},
    {65, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "round_ni", "round_ni round_ni_sat", 0},
    {66, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "round_pi", "round_pi round_pi_sat", 0},
    {67, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "round_z", "round_z round_z_sat", 0},
    {68, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "rsq", "rsq", 0},
    {69, SM_Pixel, OCC_Load, 0, 0, 0, RES_ResourceReturnType, 1, 3, "sample", "sample sample_aoffimmi sample_indexable", 0},
    {70, SM_Pixel, OCC_Load, 0, 0, 0, RES_Float, 1, 4, "sample_c", "sample_c sample_c_aoffimmi sample_c_indexable", 0},
    {71, SM_All, OCC_Load, 0, 0, 0, RES_Float, 1, 4, "sample_c_lz", "sample_c_lz sample_c_lz_aoffimmi sample_c_lz_indexable", 0},
    {72, SM_All, OCC_Load, 0, 0, 0, RES_ResourceReturnType, 1, 4, "sample_l", "sample_l sample_l_aoffimmi sample_l_o sample_l_indexable", 0},
    {73, SM_All, OCC_Load, 0, 0, 0, RES_ResourceReturnType, 1, 5, "sample_d", "sample_d sample_d_aoffimmi sample_d_o sample_d_indexable", 0},
    {74, SM_Pixel, OCC_Load, 0, 0, 0, RES_ResourceReturnType, 1, 4, "sample_b", "sample_b sample_b_aoffimmi sample_b_o sample_b_indexable", 0},
    {75, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "sqrt", "sqrt sqrt_sat", 0},
    {76, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 1, "switch", "switch", 0},
    {77, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 2, 1, "sincos", "sincos sincos_sat", 0},
    {78, SM_All, OCC_Arithmetic, 0, 0, 0, RES_UInt, 2, 2, "udiv", "udiv", 0},
    {79, SM_All, OCC_Arithmetic, 0, 0, 0, RES_SInt, 1, 2, "ult", "ult", 0},
    {80, SM_All, OCC_Arithmetic, 0, 0, 0, RES_SInt, 1, 2, "uge", "uge", 0},
    {81, SM_All, OCC_Arithmetic, 0, 0, 0, RES_UInt, 2, 2, "umul", "umul", 0},
    {82, SM_All, OCC_Arithmetic, 0, 0, 0, RES_UInt, 1, 3, "umad", "umad", 0},
    {83, SM_All, OCC_Arithmetic, 0, 0, 0, RES_UInt, 1, 2, "umax", "umax", 0},
    {84, SM_All, OCC_Arithmetic, 0, 0, 0, RES_UInt, 1, 2, "umin", "umin", 0},
    {85, SM_All, OCC_Arithmetic, 0, 0, 0, RES_UInt, 1, 2, "ushr", "ushr", 0},
    {86, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "utof", "utof", 0},
    {87, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Bits, 1, 2, "xor", "xor", 0},
    {88, SM_All, OCC_Declaration, 1, 0, 0, RES_None, 1, 0, "dcl_resource", "dcl_resource_buffer dcl_resource_texture1d dcl_resource_texture1darray dcl_resource_texture2d dcl_resource_texture2dms dcl_resource_texture2darray dcl_resource_texture2darrayms dcl_resource_texture3d dcl_resource_texturecube dcl_resource_texturecubearray", 0},
    {89, SM_All, OCC_Declaration, 1, 0, 0, RES_None, 1, 0, "dcl_constant_buffer", "dcl_constantbuffer", 0},
    {90, SM_All, OCC_Declaration, 1, 0, 0, RES_None, 1, 0, "dcl_sampler", "dcl_sampler", 0},
    {91, SM_All, OCC_Declaration, 1, 0, 0, RES_None, 1, 0, "dcl_index_range", "dcl_indexrange", 0},
    {92, SM_Geometry, OCC_Declaration, 1, 0, 0, RES_None, 1, 0, "dcl_gs_output_primitive_topology", "dcl_outputtopology pointlist linestrip trianglestrip", 1},
    {93, SM_Geometry, OCC_Declaration, 1, 0, 0, RES_None, 1, 0, "dcl_gs_input_primitive", "dcl_inputprimitive point line triangle line_adj triangle_adj", 1},
    {94, SM_Geometry, OCC_Declaration, 1, 0, 0, RES_None, 1, 0, "dcl_max_output_vertex_count", "dcl_maxOutputVertexCount", 1},
    {95, SM_All, OCC_Declaration, 1, 1, 0, RES_None, 1, 0, "dcl_input", "dcl_input", 0},
    {96, SM_All, OCC_Declaration, 1, 1, 0, RES_None, 1, 0, "dcl_input_sgv", "dcl_input_sgv", 0},
    {97, SM_All, OCC_Declaration, 1, 1, 0, RES_None, 1, 0, "dcl_input_siv", "dcl_input_siv", 0},
    {98, SM_All, OCC_Declaration, 1, 1, 0, RES_None, 1, 0, "dcl_input_ps", "dcl_input_ps", 0},
    {99, SM_All, OCC_Declaration, 1, 1, 0, RES_None, 1, 0, "dcl_input_ps_sgv", "dcl_input_ps_sgv", 0},
    {100, SM_All, OCC_Declaration, 1, 1, 0, RES_None, 1, 0, "dcl_input_ps_siv", "dcl_input_ps_siv", 0},
    {101, SM_All, OCC_Declaration, 1, 0, 1, RES_None, 1, 0, "dcl_output", "dcl_output", 0},
    {102, SM_Geometry, OCC_Declaration, 1, 0, 1, RES_None, 1, 0, "dcl_output_sgv", "dcl_output_sgv", 0},
    {103, SM_Vertex | SM_Geometry | SM_Hull | SM_Domain, OCC_Declaration, 1, 0, 1, RES_None, 1, 0, "dcl_output_siv", "dcl_output_siv", 0},
    {104, SM_All, OCC_Declaration, 1, 0, 0, RES_None, 1, 0, "dcl_temps", "dcl_temps", 1},
    {105, SM_All, OCC_Declaration, 1, 0, 0, RES_None, 1, 0, "dcl_indexable_temp", "", 1},
    {106, SM_All, OCC_Declaration, 1, 0, 0, RES_None, 1, 0, "dcl_global_flags", "dcl_globalflags dcl_globalFlags", 1},
    {107, SM_All, OCC_None, 0, 0, 0, RES_Unknown, 0, 0, "reserved0", "", 0},
    {108, SM_Pixel, OCC_ResourceInfo, 0, 0, 0, RES_Float, 1, 3, "lod", "lod", 0},
    {109, SM_All, OCC_Load, 0, 0, 0, RES_ResourceReturnType, 1, 3, "gather4", "gather4 gather4_aoffimmi gather4_indexable", 0},
    {110, SM_All, OCC_ResourceInfo, 0, 0, 0, RES_Float, 1, 2, "sample_pos", "samplepos", 0},
    {111, SM_All, OCC_ResourceInfo, 0, 0, 0, RES_FloatOrUInt, 1, 1, "sample_info", "sampleinfo sampleinfo_uint", 0},
    {112, SM_All, OCC_None, 0, 0, 0, RES_Unknown, 0, 0, "reserved2", "", 0},
    {113, SM_Hull, OCC_Control, 0, 0, 0, RES_None, 0, 0, "hs_decls", "hs_decls", 0},
    {114, SM_Hull, OCC_Control, 0, 0, 0, RES_None, 0, 0, "hs_control_point_phase", "hs_control_point_phase", 0},
    {115, SM_Hull, OCC_Control, 0, 0, 0, RES_None, 0, 0, "hs_fork_phase", "hs_fork_phase", 0},
    {116, SM_Hull, OCC_Control, 0, 0, 0, RES_None, 0, 0, "hs_join_phase", "hs_join_phase", 0},
    {117, SM_Geometry, OCC_Control, 0, 0, 0, RES_Unknown, 0, 1, "emit_stream", "emit_stream", 0},
    {118, SM_Geometry, OCC_Control, 0, 0, 0, RES_Unknown, 0, 1, "cut_stream", "cut_stream", 0},
    {119, SM_Geometry, OCC_Control, 0, 0, 0, RES_Unknown, 0, 1, "emitthencut_stream", "emitthencut_stream", 0},
    {120, SM_All, OCC_Control, 0, 0, 0, RES_None, 0, 3, "fcall", "fcall", 0},
    {121, SM_All, OCC_ResourceInfo, 0, 0, 0, RES_UInt, 1, 1, "bufinfo", "bufinfo", 0},
    {122, SM_Pixel, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "deriv_rtx_coarse", "deriv_rtx_coarse deriv_rtx_coarse_sat", 0},
    {123, SM_Pixel, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "deriv_rtx_fine", "deriv_rtx_fine deriv_rtx_fine_sat", 0},
    {124, SM_Pixel, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "deriv_rty_coarse", "deriv_rty_coarse deriv_rty_coarse_sat", 0},
    {125, SM_Pixel, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "deriv_rty_fine", "deriv_rty_fine deriv_rty_fine_sat", 0},
    {126, SM_All, OCC_Load, 0, 0, 0, RES_ResourceReturnType, 1, 4, "gather4_c", "gather4_c gather4_c_aoffimmi gather4_c_indexable", 0},
    {127, SM_All, OCC_Load, 0, 0, 0, RES_ResourceReturnType, 1, 4, "gather4_po", "gather4_po", 0},
    {128, SM_All, OCC_Load, 0, 0, 0, RES_ResourceReturnType, 1, 5, "gather4_po_c", "gather4_po_c", 0},
    {129, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "rcp", "rcp rcp_sat", 0},
    {130, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Half, 1, 1, "f32tof16", "f32tof16", 0},
    {131, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Float, 1, 1, "f16tof32", "f16tof32", 0},
    {132, SM_All, OCC_Integer, 0, 0, 0, RES_UInt, 2, 2, "uaddc", "uaddc", 0},
    {133, SM_All, OCC_Integer, 0, 0, 0, RES_UInt, 2, 2, "usubb", "usubb", 0},
    {134, SM_All, OCC_Integer, 0, 0, 0, RES_UInt, 1, 1, "countbits", "countbits", 0},
    {135, SM_All, OCC_Integer, 0, 0, 0, RES_UInt, 1, 1, "firstbit_hi", "firstbit_hi", 0},
    {136, SM_All, OCC_Integer, 0, 0, 0, RES_UInt, 1, 1, "firstbit_lo", "firstbit_lo", 0},
    {137, SM_All, OCC_Integer, 0, 0, 0, RES_UInt, 1, 1, "firstbit_shi", "firstbit_shi", 0},
    {138, SM_All, OCC_Integer, 0, 0, 0, RES_UInt, 1, 3, "ubfe", "ubfe", 0},
    {139, SM_All, OCC_Integer, 0, 0, 0, RES_SInt, 1, 3, "ibfe", "ibfe", 0},
    {140, SM_All, OCC_Integer, 0, 0, 0, RES_UInt, 1, 4, "bfi", "bfi", 0},
    {141, SM_All, OCC_Integer, 0, 0, 0, RES_Src0, 1, 1, "bfrev", "bfrev", 0},
    {142, SM_All, OCC_Arithmetic, 0, 0, 0, RES_Src1, 2, 3, "swapc", "swapc", 0},
    {143, SM_Geometry, OCC_Declaration, 1, 0, 1, RES_None, 1, 0, "dcl_stream", "dcl_stream", 0},
    {144, SM_All, OCC_Declaration, 1, 0, 0, RES_None, 1, 0, "dcl_function_body", "dcl_function_body", 1},
    {145, SM_All, OCC_Declaration, 1, 0, 0, RES_None, 1, DX10_VARIABLE_SRC_COUNT, "dcl_function_table", "dcl_function_table", 1},
    {146, SM_All, OCC_Declaration, 0, 0, 0, RES_None, 3, DX10_VARIABLE_SRC_COUNT, "dcl_interface", "dcl_interface dcl_interface_dynamicindexed", 1},
    {147, SM_All, OCC_Declaration, 1, 0, 0, RES_None, 0, 0, "dcl_input_control_point_count", "dcl_input_control_point_count", 1},
    {148, SM_All, OCC_Declaration, 1, 0, 0, RES_None, 0, 0, "dcl_output_control_point_count", "dcl_output_control_point_count", 1},
    {149, SM_All, OCC_Declaration, 1, 0, 0, RES_None, 0, 0, "dcl_tessellator_domain", "dcl_tessellator_domain", 1},
    {150, SM_All, OCC_Declaration, 1, 0, 0, RES_None, 0, 0, "dcl_tessellator_partitioning", "dcl_tessellator_partitioning", 1},
    {151, SM_All, OCC_Declaration, 1, 0, 0, RES_None, 0, 0, "dcl_tessellator_output_primitive", "dcl_tessellator_output_primitive", 1},
    {152, SM_Hull, OCC_Declaration, 1, 0, 0, RES_None, 1, 0, "dcl_hs_max_tessfactor", "dcl_hs_max_tessfactor", 1},
    {153, SM_Hull, OCC_Declaration, 1, 0, 0, RES_None, 1, 0, "dcl_hs_fork_phase_instance_count", "dcl_hs_fork_phase_instance_count", 1},
    {154, SM_Hull, OCC_Declaration, 1, 0, 0, RES_None, 1, 0, "dcl_hs_join_phase_instance_count", "dcl_hs_join_phase_instance_count", 1},
    {155, SM_Compute, OCC_Declaration, 1, 0, 0, RES_None, 3, 0, "dcl_thread_group", "dcl_thread_group", 1},
    {156, SM_Pixel | SM_Compute, OCC_Declaration, 1, 0, 1, RES_None, 3, 0, "dcl_uav_typed", "dcl_uav_typed dcl_uav_typed_buffer dcl_uav_typed_texture1d dcl_uav_typed_texture1darray dcl_uav_typed_texture2d dcl_uav_typed_texture2dms dcl_uav_typed_texture2darray dcl_uav_typed_texture2darrayms dcl_uav_typed_texture3d dcl_uav_typed_texturecube dcl_uav_typed_texturecubearray", 0},
    {157, SM_Compute, OCC_Declaration, 1, 0, 1, RES_None, 1, 0, "dcl_uav_raw", "dcl_uav_raw", 0},
    {158, SM_Compute, OCC_Declaration, 1, 0, 1, RES_None, 2, 0, "dcl_uav_structured", "dcl_uav_structured dcl_uav_structured_opc", 0},
    {159, SM_Compute, OCC_Declaration, 1, 0, 0, RES_None, 2, 0, "dcl_tgsm_raw", "dcl_tgsm_raw", 0},
    {160, SM_Compute, OCC_Declaration, 1, 0, 0, RES_None, 3, 0, "dcl_tgsm_structured", "dcl_tgsm_structured", 0},
    {161, SM_All, OCC_Declaration, 1, 1, 0, RES_None, 1, 0, "dcl_resource_raw", "dcl_resource_raw", 0},
    {162, SM_All, OCC_Declaration, 1, 1, 0, RES_None, 2, 0, "dcl_resource_structured", "dcl_resource_structured", 0},
    {163, SM_All, OCC_Load, 0, 0, 0, RES_ResourceReturnType, 1, 2, "ld_uav_typed", "ld_uav_typed", 0},
    {164, SM_All, OCC_Store, 0, 0, 0, RES_Src1, 1, 2, "store_uav_typed", "store_uav_typed", 0},
    {165, SM_All, OCC_Load, 0, 0, 0, RES_ResourceReturnType, 1, 2, "ld_raw", "ld_raw", 0},
    {166, SM_Compute, OCC_Store, 0, 0, 0, RES_Src1, 1, 2, "store_raw", "store_raw", 0},
    {167, SM_All, OCC_Load, 0, 0, 0, RES_ResourceReturnType, 1, 3, "ld_structured", "ld_structured", 0},
    {168, SM_Compute, OCC_Store, 0, 0, 0, RES_Src2, 1, 3, "store_structured", "store_structured", 0},
    {169, SM_Compute, OCC_Atomic, 0, 0, 0, RES_Bits, 1, 2, "atomic_and", "atomic_and", 0},
    {170, SM_Compute, OCC_Atomic, 0, 0, 0, RES_Bits, 1, 2, "atomic_or", "atomic_or", 0},
    {171, SM_Compute, OCC_Atomic, 0, 0, 0, RES_Bits, 1, 2, "atomic_xor", "atomic_xor", 0},
    {172, SM_Compute, OCC_Atomic, 0, 0, 0, RES_Bits, 1, 3, "atomic_cmp_store", "atomic_cmp_store", 0},
    {173, SM_Compute, OCC_Atomic, 0, 0, 0, RES_Bits, 1, 2, "atomic_iadd", "atomic_iadd", 0},
    {174, SM_Compute, OCC_Atomic, 0, 0, 0, RES_Bits, 1, 2, "atomic_imax", "atomic_imax", 0},
    {175, SM_Compute, OCC_Atomic, 0, 0, 0, RES_Bits, 1, 2, "atomic_imin", "atomic_imin", 0},
    {176, SM_Compute, OCC_Atomic, 0, 0, 0, RES_UInt, 1, 2, "atomic_umax", "atomic_umax", 0},
    {177, SM_Compute, OCC_Atomic, 0, 0, 0, RES_UInt, 1, 2, "atomic_umin", "atomic_umin", 0},
    {178, SM_Compute, OCC_Atomic, 0, 0, 0, RES_UInt, 1, 1, "imm_atomic_alloc", "imm_atomic_alloc", 0},
    {179, SM_Compute, OCC_Atomic, 0, 0, 0, RES_UInt, 1, 1, "imm_atomic_consume", "imm_atomic_consume", 0},
    {180, SM_Compute, OCC_Atomic, 0, 0, 0, RES_Bits, 1, 3, "imm_atomic_iadd", "imm_atomic_iadd", 0},
    {181, SM_Compute, OCC_Atomic, 0, 0, 0, RES_Bits, 1, 3, "imm_atomic_and", "imm_atomic_and", 0},
    {182, SM_Compute, OCC_Atomic, 0, 0, 0, RES_Bits, 1, 3, "imm_atomic_or", "imm_atomic_or", 0},
    {183, SM_Compute, OCC_Atomic, 0, 0, 0, RES_Bits, 1, 3, "imm_atomic_xor", "imm_atomic_xor", 0},
    {184, SM_Compute, OCC_Atomic, 0, 0, 0, RES_Src2, 1, 3, "imm_atomic_exch", "imm_atomic_exch", 0},
    {185, SM_Compute, OCC_Atomic, 0, 0, 0, RES_Src2, 1, 4, "imm_atomic_cmp_exch", "imm_atomic_cmp_exch", 0},
    {186, SM_Compute, OCC_Atomic, 0, 0, 0, RES_Bits, 1, 3, "imm_atomic_imax", "imm_atomic_imax", 0},
    {187, SM_Compute, OCC_Atomic, 0, 0, 0, RES_Bits, 1, 3, "imm_atomic_imin", "imm_atomic_imin", 0},
    {188, SM_Compute, OCC_Atomic, 0, 0, 0, RES_UInt, 1, 3, "imm_atomic_umax", "imm_atomic_umax", 0},
    {189, SM_Compute, OCC_Atomic, 0, 0, 0, RES_UInt, 1, 3, "imm_atomic_umin", "imm_atomic_umin", 0},
    {190, SM_Compute, OCC_Control, 0, 0, 0, RES_None, 0, 0, "sync", "sync_g sync_ugroup sync_uglobal sync_g_t sync_ugroup_t sync_uglobal_t sync_ugroup_g sync_uglobal_g sync_ugroup_g_t sync_uglobal_g_t", 0},
    {191, SM_All, OCC_Double, 0, 0, 0, RES_Double, 1, 2, "dadd", "dadd dadd_sat", 0},
    {192, SM_All, OCC_Double, 0, 0, 0, RES_Double, 1, 2, "dmax", "dmax dmax_sat", 0},
    {193, SM_All, OCC_Double, 0, 0, 0, RES_Double, 1, 2, "dmin", "dmin dmin_sat", 0},
    {194, SM_All, OCC_Double, 0, 0, 0, RES_Double, 1, 2, "dmul", "dmul dmul_sat", 0},
    {195, SM_All, OCC_Double, 0, 0, 0, RES_SInt, 1, 2, "deq", "deq", 0},
    {196, SM_All, OCC_Double, 0, 0, 0, RES_SInt, 1, 2, "dge", "dge", 0},
    {197, SM_All, OCC_Double, 0, 0, 0, RES_SInt, 1, 2, "dlt", "dlt", 0},
    {198, SM_All, OCC_Double, 0, 0, 0, RES_SInt, 1, 2, "dne", "dne", 0},
    {199, SM_All, OCC_Double, 0, 0, 0, RES_Double, 1, 1, "dmov", "dmov dmov_sat", 0},
    {200, SM_All, OCC_Double, 0, 0, 0, RES_Double, 1, 3, "dmovc", "dmovc dmovc_sat", 0},
    {201, SM_All, OCC_Double, 0, 0, 0, RES_Float, 1, 1, "dtof", "dtof", 0},
    {202, SM_All, OCC_Double, 0, 0, 0, RES_Double, 1, 1, "ftod", "ftod", 0},
    {203, SM_All, OCC_Control, 0, 0, 0, RES_Float, 1, 2, "eval_snapped", "eval_snapped", 0},
    {204, SM_All, OCC_Control, 0, 0, 0, RES_Float, 1, 2, "eval_sample_index", "eval_sample_index", 0},
    {205, SM_All, OCC_Control, 0, 0, 0, RES_Float, 1, 1, "eval_centroid", "eval_centroid", 0},
    {206, SM_Geometry, OCC_Declaration, 1, 0, 0, RES_None, 1, 0, "dcl_gs_instance_count", "dcl_gs_instance_count", 1},
    {207, SM_All, OCC_None, 0, 0, 0, RES_Unknown, 0, 0, "reserved3", "", 0},
}};
// clang-format on

constexpr bool TableIsInOpCodeOrder()
{
    // Runs at compile time over the whole array, including elements that no row initialises.
    // Deleting the row of opcode 45, for example, would move opcode 46 into element 45, and the
    // comparison would fail there.
    for (std::uint32_t i = 0; i < s_OpCodeTable.size(); ++i)
    {
        // The first column is needed only to prove the position: a row put in the wrong place
        // would otherwise give its neighbours the wrong names and operand counts without any
        // error.
        if (s_OpCodeTable[i].opcode != i)
        {
            // One mismatch is enough, since a single shifted row already makes direct indexing
            // wrong from that point on.
            return false;
        }
    }
    // Reaching this point proves that the rows run from 0 without a gap, a repeat or a swap.
    return true;
}
// This also catches a count raised without a new row. The array's missing elements would be filled
// with zeros, so their opcode 0 would differ from their index and the build would stop. Too many
// rows are rejected earlier, by the array's own size.
static_assert(TableIsInOpCodeOrder(), "row i must hold opcode i: lookups index the table directly");

// The named opcodes repeat row numbers of the table, and the order check does not cover them. If
// one is edited, compare it with the row: 44 is the row named "label", 53 "customdata", 61
// "resinfo".
constexpr std::uint32_t OPCODE_LABEL = 44;
// This row has the class OCC_Declaration but 0 in the declaration column, so the declaration test
// alone does not recognise it. It is therefore named here and ruled out of the executable opcodes
// by number.
constexpr std::uint32_t OPCODE_CUSTOMDATA = 53;
constexpr std::uint32_t OPCODE_RESINFO = 61;
// The first and last of a run of four hull shader rows, 113 to 116, tested as an inclusive range.
// The two rows between them, hs_control_point_phase and hs_fork_phase, need no names of their own.
constexpr std::uint32_t OPCODE_HS_DECLS = 113;
constexpr std::uint32_t OPCODE_HS_JOIN_PHASE = 116;
constexpr std::uint32_t OPCODE_BUFINFO = 121;
// The first and last of the three UAV declarations, 156 to 158, again used as an inclusive range.
// The thread group memory declarations start right after it, at 159, and must stay outside.
constexpr std::uint32_t OPCODE_DCL_UAV_TYPED = 156;
constexpr std::uint32_t OPCODE_DCL_UAV_STRUCTURED = 158;

// This list is narrower than the class OCC_Control: discard (13), fcall (120) and sync (190) have
// that class but are not here. The size must match the number of entries. If it were raised
// without adding a number, the spare element would be 0, the opcode of add, and add would then
// count as flow control. The order of the entries has no effect on the search.
constexpr std::array<std::uint32_t, 18> s_FlowControlOpCodes = {2,  3,  4,  5,  6,  7,  8,  10, 18,
                                                                21, 22, 23, 31, 44, 48, 62, 63, 76};

// The return type sits directly above the opcode's 11 bits in the token. The shift brings it down
// to bit 0, and the two-bit mask then drops whatever is stored higher up, so those bits cannot
// disturb the comparison.
constexpr std::uint32_t RETURN_TYPE_SHIFT = 11;
constexpr std::uint32_t RETURN_TYPE_MASK = 0x3;
// The same two bits are read differently by the two kinds of instruction: 2 means unsigned for
// resinfo, while 1 means unsigned for sample_info. Using one constant for both would misread one
// of them.
constexpr std::uint32_t RESINFO_RETURN_UINT = 2;
constexpr std::uint32_t SAMPLEINFO_RETURN_UINT = 1;

// These belong to a different numbering from the two constants above: they are values of a
// resource's return type, not bits of an opcode token, so the sets must not be exchanged.
constexpr std::uint32_t RETURN_TYPE_SINT = 3;
constexpr std::uint32_t RETURN_TYPE_UINT = 4;

// Keeps the low 11 bits, numbers 0 to 2047. That is wider than the table, so a masked value still
// needs the bounds test in GetDX10OpCodeInfo.
constexpr std::uint32_t OPCODE_MASK = 0x7FF;

} // namespace

// Gives the first row for callers that walk the whole table. The rows have static storage, so the
// pointer stays valid for the life of the program and must not be freed. No row marks the end: the
// walk has to be bounded by GetDX10OpCodeCount.
const DX10OpCodeInfo* GetDX10OpCodeTable()
{
    return s_OpCodeTable.data();
}

// The number of rows, reserved ones included, which is one more than the highest opcode: 208 for
// rows 0 to 207.
std::uint32_t GetDX10OpCodeCount()
{
    // The array's size is a size_t, and the cast brings it to the 32-bit type used for opcodes, so
    // callers can compare the two directly. The value is far below the limit of that type.
    return static_cast<std::uint32_t>(s_OpCodeTable.size());
}

// The single place where an opcode becomes a row; the column queries below rely on its bounds
// test. It expects a bare opcode, not a token: the resinfo token 0x103D is 4157 as a number and
// gives null, whereas its masked opcode 61 gives the row. The result points into the constant
// table and is not owned by the caller.
const DX10OpCodeInfo* GetDX10OpCodeInfo(std::uint32_t opcode)
{
    // The opcode is unsigned, so this one comparison covers every bad index: 207 is the last
    // accepted value and 208 gives null. The test has to come before the indexing, since the
    // array's operator does no checking that could be relied on.
    return opcode < s_OpCodeTable.size() ? &s_OpCodeTable[opcode] : nullptr;
}

// Gives the table's own name for the opcode, which can differ from the word in a listing: row 46
// is named "ld_ms" while its mnemonics start with "ldms", and row 20 is "emitthencut" against
// "emitThenCut".
const char* GetDX10OpCodeName(std::uint32_t opcode)
{
    const DX10OpCodeInfo* pInfo = GetDX10OpCodeInfo(opcode);
    // The fallback is a string literal, so the result is never null and can be printed directly.
    // Reserved rows are inside the table and give their own names, such as "reserved0", rather
    // than this text.
    return pInfo != nullptr ? pInfo->name : "Unknown OpCode";
}

// Goes by the declaration column, not by the class column, and the two do not always agree:
// customdata has the class OCC_Declaration but gives false here. Code that needs to leave
// customdata out must test for it separately, as IsDX10ExecutableOpCode does.
bool IsDX10DeclarationOpCode(std::uint32_t opcode)
{
    const DX10OpCodeInfo* pInfo = GetDX10OpCodeInfo(opcode);
    // The null test must stand first, because the second half reads the row. An opcode past the
    // table is therefore reported as no declaration.
    return pInfo != nullptr && pInfo->isDeclaration != 0;
}

// True for the dcl_input family, 95 to 100, and also for dcl_resource_raw (161) and
// dcl_resource_structured (162), whose rows set the same column. A true answer thus does not prove
// that the declared operand is an input register.
bool IsDX10InputDeclarationOpCode(std::uint32_t opcode)
{
    const DX10OpCodeInfo* pInfo = GetDX10OpCodeInfo(opcode);
    return pInfo != nullptr && pInfo->isInputDeclaration != 0;
}

// True for dcl_output and its two variants, 101 to 103, and likewise for dcl_stream (143) and the
// UAV declarations 156 to 158. A caller that wants only output registers has to rule out the
// others, for instance with IsDX10UAVDeclarationOpCode.
bool IsDX10OutputDeclarationOpCode(std::uint32_t opcode)
{
    const DX10OpCodeInfo* pInfo = GetDX10OpCodeInfo(opcode);
    return pInfo != nullptr && pInfo->isOutputDeclaration != 0;
}

bool IsDX10UAVDeclarationOpCode(std::uint32_t opcode)
{
    // Needs no row lookup: opcodes past the table are above the upper bound and fail the
    // comparison by themselves. The test is correct only while the three UAV declarations keep
    // adjacent numbers.
    return opcode >= OPCODE_DCL_UAV_TYPED && opcode <= OPCODE_DCL_UAV_STRUCTURED;
}

// Tells instructions that run from markers and declarations by elimination, not from a list of
// what can run. So nop and the reserved rows count as executable, and so does a number past the
// table, which is neither a marker nor a known declaration. A caller that must refuse unknown
// numbers has to ask GetDX10OpCodeInfo first.
bool IsDX10ExecutableOpCode(std::uint32_t opcode)
{
    // These rows have 0 in the declaration column, so the test below would let them through. The
    // label, the custom data block and the hull shader phase markers 113 to 116 are excluded by
    // number instead.
    const bool bMarker = opcode == OPCODE_LABEL || opcode == OPCODE_CUSTOMDATA ||
                         (opcode >= OPCODE_HS_DECLS && opcode <= OPCODE_HS_JOIN_PHASE);
    return !bMarker && !IsDX10DeclarationOpCode(opcode);
}

// Being flow control and being executable are separate answers: label (44) is in the list and
// gives true here, yet IsDX10ExecutableOpCode gives false for it.
bool IsDX10FlowControlOpCode(std::uint32_t opcode)
{
    // A linear search is enough for 18 numbers and does not depend on their order. An opcode past
    // the table matches no entry and gives false.
    return std::find(s_FlowControlOpCodes.begin(), s_FlowControlOpCodes.end(), opcode) !=
           s_FlowControlOpCodes.end();
}

// Counts go from 0 to 3. A count above zero does not prove that a register operand follows:
// dcl_temps has 1 here although its last column marks it as having no operand.
std::uint32_t GetDX10OpCodeDestRegCount(std::uint32_t opcode)
{
    const DX10OpCodeInfo* pInfo = GetDX10OpCodeInfo(opcode);
    // Zero stands both for a row without destinations and for an unknown opcode, so this result
    // cannot be used to detect a bad number.
    return pInfo != nullptr ? pInfo->destCount : 0;
}

// Rows 145 and 146, dcl_function_table and dcl_interface, hold DX10_VARIABLE_SRC_COUNT instead of
// a fixed count. Callers should compare with that constant before using the result as a number of
// operands.
std::uint32_t GetDX10OpCodeSrcRegCount(std::uint32_t opcode)
{
    const DX10OpCodeInfo* pInfo = GetDX10OpCodeInfo(opcode);
    return pInfo != nullptr ? pInfo->srcCount : 0;
}

bool DX10OpCodeHasDestRegister(std::uint32_t opcode)
{
    return GetDX10OpCodeDestRegCount(opcode) != 0;
}

// Exactly two, not two or more: imul, udiv and sincos give true, while dcl_thread_group, with
// three, gives false. Declarations with two also give true, such as dcl_uav_structured.
bool DX10OpCodeHasTwoDestRegisters(std::uint32_t opcode)
{
    return GetDX10OpCodeDestRegCount(opcode) == 2;
}

// The value can be a rule rather than a final type: mov has RES_Src0, movc RES_Src1, and the
// sample family largely RES_ResourceReturnType. RES_Unknown is returned past the table, but it is
// also stored in some rows, such as emit_stream, so it does not by itself mean an unknown opcode.
std::uint32_t GetDX10OpCodeResultType(std::uint32_t opcode)
{
    const DX10OpCodeInfo* pInfo = GetDX10OpCodeInfo(opcode);
    return pInfo != nullptr ? pInfo->resultType : RES_Unknown;
}

// Settles the one case in which the token itself decides the type, RES_FloatOrUInt; other rule
// values are passed on unchanged for the caller to resolve. The full token is required: a bare 61
// has zero in the return type bits and would always be answered as float.
std::uint32_t GetDX10InstructionResultType(std::uint32_t opcodeToken)
{
    // The upper bits must be removed before the lookup. The resinfo token 0x103D becomes 0x3D,
    // which is 61; unmasked, it would lie past the table and give RES_Unknown.
    const std::uint32_t opcode = opcodeToken & OPCODE_MASK;
    const std::uint32_t resultType = GetDX10OpCodeResultType(opcode);
    if (resultType != RES_FloatOrUInt)
    {
        // The return type bits are left unread for other opcodes, since they do not describe a
        // return type there.
        return resultType;
    }
    // Reads the bits from the original token, because the masked opcode no longer contains them.
    // For 0x103D the shift by 11 gives 2, which for resinfo means unsigned, so the result is
    // RES_UInt.
    const std::uint32_t returnType = (opcodeToken >> RETURN_TYPE_SHIFT) & RETURN_TYPE_MASK;
    const bool bResourceInfo = opcode == OPCODE_RESINFO || opcode == OPCODE_BUFINFO;
    // The opcode has to be known before the bits can be judged. A value of 1 makes sample_info
    // unsigned (token 0x86F), but for resinfo (token 0x83D) it leaves the result a float.
    const std::uint32_t unsignedValue = bResourceInfo ? RESINFO_RETURN_UINT : SAMPLEINFO_RETURN_UINT;
    // Every value other than the matching one falls back to float, including a resinfo that
    // returns reciprocal sizes.
    return returnType == unsignedValue ? RES_UInt : RES_Float;
}

// Takes the return type number of a resource, not the bits handled by
// GetDX10InstructionResultType: here 3 is signed and 4 is unsigned, while 2, unsigned for resinfo,
// gives float.
std::uint32_t DX10ReturnTypeToResultType(std::uint32_t returnType)
{
    switch (returnType)
    {
    case RETURN_TYPE_SINT:
        return RES_SInt;
    case RETURN_TYPE_UINT:
        return RES_UInt;
    // Normalised formats are stored as integers but read in the shader as floats, so they belong
    // here together with the float type. Zero and unknown numbers take the same path, so the
    // function has no failure value.
    default:
        return RES_Float;
    }
}

// Works on input type numbers, which are unrelated to opcodes and to the table above.
bool IsDX11BufferOrUAVInputType(std::uint32_t inputType)
{
    // Both ends belong to the range: 4 and 11 give true, 3 and 12 give false. A type numbered
    // outside it is not recognised until the bounds are changed.
    return inputType >= 4 && inputType <= 11;
}

} // namespace NEB_ShaderDebugger
