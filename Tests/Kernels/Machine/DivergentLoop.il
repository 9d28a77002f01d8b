il_cs_2_0
; out[i] = the sum over j < i % 9 of: j * j for even j, skipped for odd j, and stopping early once the
; sum passes 40; then by i % 3: plus 100, times 2 or nothing. cb1[0] holds the address of out.
dcl_cb cb1[1]
dcl_literal l0, 0, 1, 2, 9
dcl_literal l1, 40, 100, 3, 0
dcl_num_thread_per_group 16, 1, 1
call 7
endmain
func 7
mov r0.x, vAbsTid0.x
umod r1.x, r0.x, l0.w
mov r2.x, l0.x
mov r3.x, l0.x
whileloop
ige r4.x, r2.x, r1.x
break_logicalnz r4.x
iand r5.x, r2.x, l0.y
iadd r2.x, r2.x, l0.y
continue_logicalnz r5.x
iadd r6.x, r2.x, l0.y_neg(x)
imad r3.x, r6.x, r6.x, r3.x
ilt r7.x, l1.x, r3.x
if_logicalnz r7.x
break
endif
endloop
umod r8.x, r0.x, l1.z
switch r8.x
case 0
iadd r3.x, r3.x, l1.y
break
case 1
imul r3.x, r3.x, l0.z
break
default
break
endswitch
ishl r9.x, r0.x, l0.z
iadd r9.x, r9.x, cb1[0].x
uav_raw_store_id(11) mem0.x, r9.x, r3.x
ret_dyn
endfunc
end
