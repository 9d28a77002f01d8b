il_cs_2_0
; The group-size kernel as a debugger patches it: a further buffer argument, into which each work-item
; writes its local id before the kernel's own store.
dcl_cb cb0[10]
dcl_cb cb1[2]
dcl_raw_uav_id(11)
dcl_max_thread_per_group 24
dcl_literal l0, 2, 0, 0, 0
;$$$$$$$$$$
endmain
func 1
iadd r0.x, vAbsTid0.x, cb0[6].x
ishl r0.y, r0.x, l0.x
iadd r1.y, cb1[1].x, r0.y
uav_raw_store_id(11) mem0.x, r1.y, vTidInGrpFlat0.x
iadd r1.x, cb1[0].x, r0.y
uav_raw_store_id(11) mem0.x, r1.x, cb0[1].x
ret_dyn
endfunc
end
