il_cs_2_0
; A kernel that never ends: its launch must fail by the instruction budget, not hang.
dcl_cb cb0[10]
dcl_cb cb1[1]
;$$$$$$$$$$
endmain
func 6
whileloop
endloop
ret_dyn
endfunc
end
