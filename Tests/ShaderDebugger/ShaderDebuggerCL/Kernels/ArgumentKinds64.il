il_cs_2_0
; Takes one argument of every kind and does nothing with them: the device object reads them, it never runs.
dcl_cb cb0[10]
dcl_cb cb1[6]
;$$$$$$$$$$
endmain
func 7
ret_dyn
endfunc
end
