il_cs_2_0
; out[i] = sum over k < (i & 7) of (in[i] + k), negated for odd i; 64-bit pointers
dcl_cb cb0[10]
dcl_cb cb1[2]
dcl_raw_uav_id(11)
dcl_literal l0, 2, 7, 0, 1
dcl_max_thread_per_group 64
;$$$$$$$$$$
endmain
func 2
iadd r0.x, vAbsTid0.x, cb0[6].x
iand r0.y, r0.x, l0.y
mov r1.x, l0.z
mov r1.y, l0.z
ishl r0.z, r0.x, l0.x
iadd r2.x, cb1[0].x, r0.z
uav_raw_load_id(11) r3.x, r2.x
whileloop
ige r4.x, r1.y, r0.y
break_logicalnz r4.x
iadd r5.x, r3.x, r1.y
iadd r1.x, r1.x, r5.x
iadd r1.y, r1.y, l0.w
endloop
iand r6.x, r0.x, l0.w
if_logicalnz r6.x
inegate r1.x, r1.x
endif
iadd r2.y, cb1[1].x, r0.z
uav_raw_store_id(11) mem0.x, r2.y, r1.x
ret_dyn
endfunc
end
