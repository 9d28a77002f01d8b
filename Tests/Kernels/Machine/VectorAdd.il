il_cs_2_0
; c[i] = a[i] + b[i] for i < n; the arguments are the addresses of a, b and c and then n, in cb1[0] to cb1[3].
dcl_cb cb0[10]
dcl_cb cb1[4]
dcl_literal l0, 2, 0, 0, 0
dcl_max_thread_per_group 256
call 1
endmain
func 1
iadd r0.x, vAbsTid0.x, cb0[6].x
ige r1.x, r0.x, cb1[3].x
if_logicalnz r1.x
ret_dyn
endif
ishl r2.x, r0.x, l0.x
iadd r3.x, r2.x, cb1[0].x
uav_raw_load_id(11) r4.x, r3.x
iadd r3.x, r2.x, cb1[1].x
uav_raw_load_id(11) r5.x, r3.x
add r6.x, r4.x, r5.x
iadd r3.x, r2.x, cb1[2].x
uav_raw_store_id(11) mem0.x, r3.x, r6.x
ret
endfunc
end
