il_cs_2_0
; A private array of the older family, in indexed temps: x1[k].x = data[i] + 10 * k, then
; data[i] = x1[data[i] & 7].x, read through an index known only at run time. 32-bit pointers.
dcl_cb cb0[10]
dcl_cb cb1[1]
dcl_raw_uav_id(11)
dcl_indexed_temp_array x1[8]
dcl_literal l0, 2, 7, 0, 0
dcl_literal l1, 0, 10, 20, 30
dcl_literal l2, 40, 50, 60, 70
dcl_max_thread_per_group 64
;$$$$$$$$$$
endmain
func 1
iadd r0.x, vAbsTid0.x, cb0[6].x
ishl r0.y, r0.x, l0.x
iadd r1.x, cb1[0].x, r0.y
uav_raw_load_id(11) r2.x, r1.x
iadd r4, r2.xxxx, l1
iadd r5, r2.xxxx, l2
mov x1[0].x, r4.x
mov x1[1].x, r4.y
mov x1[2].x, r4.z
mov x1[3].x, r4.w
mov x1[4].x, r5.x
mov x1[5].x, r5.y
mov x1[6].x, r5.z
mov x1[7].x, r5.w
iand r3.x, r2.x, l0.y
mov r6, x1[r3.x]
uav_raw_store_id(11) mem0.x, r1.x, r6.x
ret_dyn
endfunc
end
