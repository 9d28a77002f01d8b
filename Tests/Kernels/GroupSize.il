il_cs_2_0
; out[i] = the launch's local size x: the work-group size that the runtime chose. At most 24 work-items a
; group, 32-bit pointers.
dcl_cb cb0[10]
dcl_cb cb1[1]
dcl_raw_uav_id(11)
dcl_max_thread_per_group 24
dcl_literal l0, 2, 0, 0, 0
;$$$$$$$$$$
endmain
func 1
iadd r0.x, vAbsTid0.x, cb0[6].x
ishl r0.y, r0.x, l0.x
iadd r1.x, cb1[0].x, r0.y
uav_raw_store_id(11) mem0.x, r1.x, cb0[1].x
ret_dyn
endfunc
end
