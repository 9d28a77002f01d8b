il_cs_2_0
; data[i] = i, then a loop that never ends: the device aborts every run that gets past the store.
dcl_cb cb0[10]
dcl_cb cb1[1]
dcl_raw_uav_id(11)
dcl_literal l0, 2, 0, 0, 0
dcl_max_thread_per_group 64
;$$$$$$$$$$
endmain
func 2
iadd r0.x, vAbsTid0.x, cb0[6].x
ishl r0.y, r0.x, l0.x
iadd r1.x, cb1[0].x, r0.y
uav_raw_store_id(11) mem0.x, r1.x, r0.x
whileloop
endloop
ret_dyn
endfunc
end
