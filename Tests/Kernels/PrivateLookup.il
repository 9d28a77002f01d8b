il_cs_2_0
; A private array of the newer family: int p[8] in private memory; p[k] = data[i] + 10 * k, then
; data[i] = p[data[i] & 7], read back through an index known only at run time. 32-bit pointers.
dcl_cb cb0[10]
dcl_cb cb1[1]
dcl_raw_uav_id(11)
dcl_typeless_uav_id(8)_access(private) 4, 32
dcl_literal l0, 2, 7, 0, 16
dcl_literal l1, 0, 10, 20, 30
dcl_literal l2, 40, 50, 60, 70
dcl_max_thread_per_group 64
;$$$$$$$$$$
endmain
func 1
iadd r0.x, vAbsTid0.x, cb0[6].x
ishl r0.y, r0.x, l0.x
iadd r1.x, cb1[0].x, r0.y
uav_raw_load_id(11) r2.x, r1.x
iadd r4, r2.xxxx, l1
iadd r5, r2.xxxx, l2
uav_raw_store_id(8) mem0.xyzw, l0.z, r4
uav_raw_store_id(8) mem0.xyzw, l0.w, r5
iand r3.x, r2.x, l0.y
ishl r3.x, r3.x, l0.x
uav_raw_load_id(8) r6.x, r3.x
uav_raw_store_id(11) mem0.x, r1.x, r6.x
ret_dyn
endfunc
end
