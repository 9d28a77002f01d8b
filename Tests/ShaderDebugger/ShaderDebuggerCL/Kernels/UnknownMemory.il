il_cs_2_0
; Takes the arguments that its metadata lists and does nothing with them: the device object reads them, it never runs.
dcl_cb cb0[10]
dcl_cb cb1[6]
;$$$$$$$$$$
endmain
func 8
ret_dyn
endfunc
end
