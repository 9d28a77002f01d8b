il_cs_2_0
; out[group] = the sum of in[] over the group's 64 work-items, by a tree in local memory with a barrier
; after every level. cb1[0] holds the address of in, cb1[1] that of out.
dcl_cb cb1[2]
dcl_lds_id(1) 256
dcl_literal l0, 2, 32, 1, 0
dcl_num_thread_per_group 64, 1, 1
call 2
endmain
func 2
ishl r0.x, vAbsTid0.x, l0.x
iadd r0.x, r0.x, cb1[0].x
uav_raw_load_id(11) r1.x, r0.x
ishl r2.x, vTidInGrp0.x, l0.x
lds_store_id(1) r2.x, r1.x
fence_threads_lds
mov r3.x, l0.y
whileloop
ilt r4.x, r3.x, l0.z
break_logicalnz r4.x
ilt r5.x, vTidInGrp0.x, r3.x
if_logicalnz r5.x
ishl r6.x, r3.x, l0.x
iadd r6.x, r6.x, r2.x
lds_load_id(1) r7.x, r6.x
lds_load_id(1) r8.x, r2.x
iadd r8.x, r8.x, r7.x
lds_store_id(1) r2.x, r8.x
endif
fence_threads_lds
ushr r3.x, r3.x, l0.z
endloop
ieq r9.x, vTidInGrp0.x, l0.w
if_logicalnz r9.x
lds_load_id(1) r10.x, l0.w
ishl r11.x, vThreadGrpId0.x, l0.x
iadd r11.x, r11.x, cb1[1].x
uav_raw_store_id(11) mem0.x, r11.x, r10.x
endif
ret_dyn
endfunc
end
