mdef(1)_outline
;outline
iand r1.x, vAbsTid0.x, l0.x
ret_logicalnz r1.x
iadd r2.x, vAbsTid0.x, l0.y
mend
il_cs_2_0
; The kernel body stands in macro 1, before the header. Odd work-items return inside the macro, which
; leaves function 1 for them: only even ones store out[gid] = gid + 100. cb1[0] holds the address of out.
dcl_cb cb1[1]
dcl_literal l0, 1, 100, 2, 0
call 1
endmain
func 1
;__OpenCL_outline_kernel
mcall(1)
ishl r3.x, vAbsTid0.x, l0.z
iadd r3.x, r3.x, cb1[0].x
uav_raw_store_id(11) mem0.x, r3.x, r2.x
ret
endfunc
end
