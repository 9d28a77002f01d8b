il_cs_2_0
; The 64-bit pointer form of PatchedLoopStop.il: addresses in x and y, added with zero-filled offsets.
; A kernel as the debugger patches it to stop at "iadd r0.x, r0.x, r1.x" in iteration 2 of its loop and
; capture r0. The kernel sums i for i < gid % 5; its own arguments take cb1[0] and cb1[1] (K = 2), so the
; results buffer's address is in cb1[2], the execution mask's in cb1[3] and the register selector in cb1[4].
dcl_cb cb0[10]
dcl_literal l0, 1, 2, 0, 5
dcl_max_thread_per_group 64
dcl_cb cb0[10]
dcl_cb cb1[5]
dcl_typeless_uav_id(12) 4, 4
dcl_typeless_uav_id(13) 4, 4
dcl_literal l10, 0, 0, 0, 0
dcl_literal l11, 1, 1, 1, 1
dcl_literal l12, 2, 2, 2, 2
dcl_literal l13, -1, -1, -1, -1
dcl_literal l14, 16, 16, 16, 16
mov r0, l10
mov r1, l10
mov r2, l10
mov r3, l10
mov r10, l10
mov r11, l10
mov r12, l10
mov r13, l10
mov r14, l10
mov r15, l10
dcl_literal l15, 3, 0, 0, 0
call 3
endmain
func 3
;__OpenCL_k_kernel
mov r0.x, l0.z
mov r1.x, l0.z
umod r3.x, vAbsTid0.x, l0.w
mov r15.x, l15.x
whileloop
break_logicalz r15.x
iadd r15.x, r15.x, l13.x
mov r12, l10
ige r2.x, r1.x, r3.x
break_logicalnz r2.x
iadd r0.x, r0.x, r1.x
mov r10, r0
mov r12, l11
iadd r1.x, r1.x, l0.x
endloop
imad r14, vThreadGrpId0, cb0[1], vTidInGrp0
iadd r14, r14, cb0[6]
inegate r13, cb0[9]
iadd r14, r14, r13
imad r14.w, r14.z, cb0[0].y, r14.y
imad r14.w, r14.w, cb0[0].x, r14.x
ishl r14.w, r14.w, l12.x
i64add r13.xy, cb1[3].xy, r14.w000
ishl r14.w, r14.w, l12.x
i64add r11.xy, cb1[2].xy, r14.w000
uav_raw_store_id(12)_addr64 mem0, r11.xy, r10
uav_raw_store_id(13)_addr64 mem0.x, r13.xy, r12.x
ret_dyn
ishl r5.x, r3.x, l0.y
uav_raw_store_id(11) mem0.x, r5.x, r0.x
endfunc
end
