il_cs_2_0
; data[i] = 3 * data[i] + i, 32-bit pointers. The sampler argument comes before the buffer and is not used.
dcl_cb cb0[10]
dcl_cb cb1[1]
dcl_raw_uav_id(11)
dcl_literal l0, 2, 3, 0, 0
dcl_max_thread_per_group 64
;$$$$$$$$$$
endmain
func 1
iadd r0.x, vAbsTid0.x, cb0[6].x
ishl r0.y, r0.x, l0.x
iadd r1.x, cb1[0].x, r0.y
uav_raw_load_id(11) r2.x, r1.x
imul r3.x, r2.x, l0.y
iadd r3.x, r3.x, r0.x
uav_raw_store_id(11) mem0.x, r1.x, r3.x
ret_dyn
endfunc
end
