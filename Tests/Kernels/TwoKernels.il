il_cs_2_0
; Two kernels in one program: the vector add (function 1) and the histogram (function 4). The kernel-entry
; placeholder becomes the call of whichever kernel is built.
dcl_cb cb0[10]
dcl_cb cb1[3]
dcl_raw_uav_id(11)
dcl_literal l0, 2, 15, 1, 0
;$$$$$$$$$$
endmain
func 1
iadd r0.x, vAbsTid0.x, cb0[6].x
ishl r0.y, r0.x, l0.x
iadd r1.x, cb1[0].x, r0.y
iadd r1.y, cb1[1].x, r0.y
iadd r1.z, cb1[2].x, r0.y
uav_raw_load_id(11) r2.x, r1.x
uav_raw_load_id(11) r3.x, r1.y
add r4.x, r2.x, r3.x
uav_raw_store_id(11) mem0.x, r1.z, r4.x
ret_dyn
endfunc
func 4
iadd r0.x, vAbsTid0.x, cb0[6].x
ishl r0.y, r0.x, l0.x
iadd r1.x, cb1[0].x, r0.y
uav_raw_load_id(11) r2.x, r1.x
iand r2.y, r2.x, l0.y
ishl r2.z, r2.y, l0.x
iadd r3.x, cb1[1].x, r2.z
uav_read_add_id(11) r4.x, r3.x, l0.z
ret_dyn
endfunc
end
