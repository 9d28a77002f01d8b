il_cs_2_0
; out[gid] = 3 * gid + 2; the output buffer's address is the kernel's one argument, in cb1[0].
dcl_cb cb0[10]
dcl_cb cb1[1]
dcl_literal l0, 2, 3, 0, 0
dcl_num_thread_per_group 4, 1, 1
call 1
endmain
func 1
mov r0.x, vAbsTid0.x
imul r1.x, r0.x, l0.y
iadd r1.x, r1.x, l0.x
ishl r2.x, r0.x, l0.x
iadd r2.x, r2.x, cb1[0].x
uav_raw_store_id(11) mem0.x, r2.x, r1.x
ret_dyn
endfunc
end
