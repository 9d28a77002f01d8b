il_cs_2_0
; Each work-group of 64 sums its 64 inputs in local memory, halving the active half at every step, and
; writes the sum to partial[group]. Arguments: in, partial, and a local scratch of 256 bytes.
dcl_cb cb0[10]
dcl_cb cb1[3]
dcl_raw_uav_id(11)
dcl_literal l0, 2, 32, 0, 1
;$$$$$$$$$$
endmain
func 3
iadd r0.x, vAbsTid0.x, cb0[6].x
ishl r0.y, r0.x, l0.x
iadd r1.x, cb1[0].x, r0.y
uav_raw_load_id(11) r2.x, r1.x
ishl r0.z, vTidInGrp0.x, l0.x
iadd r0.w, cb1[2].x, r0.z
lds_store_id(1) r0.w, r2.x
fence_threads_lds
mov r3.x, l0.y
whileloop
ieq r4.x, r3.x, l0.z
break_logicalnz r4.x
ult r4.y, vTidInGrp0.x, r3.x
if_logicalnz r4.y
ishl r5.x, r3.x, l0.x
iadd r5.y, r0.w, r5.x
lds_load_id(1) r6.x, r0.w
lds_load_id(1) r9.x, r5.y
iadd r6.z, r6.x, r9.x
lds_store_id(1) r0.w, r6.z
endif
fence_threads_lds
ushr r3.x, r3.x, l0.w
endloop
ieq r7.x, vTidInGrp0.x, l0.z
if_logicalnz r7.x
lds_load_id(1) r8.x, r0.w
ishl r8.y, vThreadGrpId0.x, l0.x
iadd r8.z, cb1[1].x, r8.y
uav_raw_store_id(11) mem0.x, r8.z, r8.x
endif
ret_dyn
endfunc
end
