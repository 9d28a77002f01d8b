il_cs_2_0
; data[i] = 2 * (data[i] + add), through the work-item's slot of a local scratch; unused is never read.
dcl_cb cb0[10]
dcl_cb cb1[4]
dcl_raw_uav_id(11)
dcl_literal l0, 2, 0, 0, 1
dcl_max_thread_per_group 64
;$$$$$$$$$$
endmain
func 1
iadd r0.x, vAbsTid0.x, cb0[6].x
ishl r0.y, r0.x, l0.x
iadd r1.x, cb1[0].x, r0.y
uav_raw_load_id(11) r2.x, r1.x
iadd r2.y, r2.x, cb1[2].x
ishl r0.z, vTidInGrp0.x, l0.x
iadd r0.w, cb1[3].x, r0.z
lds_store_id(1) r0.w, r2.y
lds_load_id(1) r3.x, r0.w
iadd r3.y, r3.x, r3.x
uav_raw_store_id(11) mem0.x, r1.x, r3.y
ret_dyn
endfunc
end
