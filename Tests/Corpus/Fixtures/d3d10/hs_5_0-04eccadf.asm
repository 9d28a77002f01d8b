//
// Written by hand, token by token (make_fixtures.py), in a compiler's listing layout
//
//
// Input signature:
//
// Name                 Index   Mask Register SysValue  Format   Used
// -------------------- ----- ------ -------- -------- ------- ------
// POSITION                 0   xyzw        0     NONE   float   xyzw
//
//
// Output signature:
//
// Name                 Index   Mask Register SysValue  Format   Used
// -------------------- ----- ------ -------- -------- ------- ------
// POSITION                 0   xyzw        0     NONE   float   xyzw
//
//
// Patch Constant signature:
//
// Name                 Index   Mask Register SysValue  Format   Used
// -------------------- ----- ------ -------- -------- ------- ------
// SV_TessFactor            0   x           0 LINEDET    float   x   
// SV_TessFactor            1   x           1 LINEDEN    float   x   
//
// Tessellation Domain   # of control points
// -------------------- --------------------
// Isoline                                 1
//
// Tessellation Output Primitive  Partitioning Type 
// ------------------------------ ------------------
// Line                           Integer           
//
hs_5_0
hs_decls 
dcl_input_control_point_count 1
dcl_output_control_point_count 1
dcl_tessellator_domain domain_isoline
dcl_tessellator_partitioning partitioning_integer
dcl_tessellator_output_primitive output_line
hs_fork_phase 
dcl_output_siv o0.x, finalLineDetailTessFactor
dcl_temps 2
mov r1.x, l(1.000000)
mov o0.x, r1.x
ret 
hs_fork_phase 
dcl_output_siv o1.x, finalLineDensityTessFactor
dcl_temps 1
mov r0.x, l(2.000000)
mov o1.x, r0.x
ret 
// Approximately 6 instruction slots used
