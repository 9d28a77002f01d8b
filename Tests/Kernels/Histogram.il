il_cs_2_0
; bins[value[i] & 15] += 1 with an atomic add.
dcl_cb cb0[10]
dcl_cb cb1[2]
dcl_raw_uav_id(11)
dcl_literal l0, 2, 15, 1, 0
;$$$$$$$$$$
endmain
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
