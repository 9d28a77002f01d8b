//
// Written by hand, token by token (make_fixtures.py), in a compiler's listing layout
//
//
// Buffer Definitions: 
//
// cbuffer Params
// {
//
//   float4 scale;                      // Offset:    0 Size:    16
//
// }
//
//
// Resource Bindings:
//
// Name                                 Type  Format         Dim Slot Elements
// ------------------------------ ---------- ------- ----------- ---- --------
// Params                            cbuffer      NA          NA    0        1
//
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
// SV_Position              0   xyzw        0      POS   float   xyzw
//
gs_5_0
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[1], immediateIndexed
dcl_input v[1][0].xyzw
dcl_temps 1
dcl_inputprimitive point 
dcl_stream m0
dcl_outputtopology pointlist 
dcl_output_siv o0.xyzw, position
dcl_maxout 1
mov r0.xyzw, v[0][0].xyzw
mul o0.xyzw, r0.xyzw, cb0[0].xyzw
emit_stream m0
ret 
// Approximately 4 instruction slots used
