il_cs_2_0
; r0.x = 3 * global id + 1; a kernel without arguments, which stores nothing
dcl_cb cb0[10]
dcl_literal l0, 3, 1, 0, 0
dcl_max_thread_per_group 64
;$$$$$$$$$$
endmain
func 2
iadd r0.x, vAbsTid0.x, cb0[6].x
imul r1.x, r0.x, l0.x
iadd r1.x, r1.x, l0.y
ret_dyn
endfunc
end
