il_cs_2_0
; dst(x, y) = src(x, y): read through resource 0 at integer coordinates, written through UAV 1.
dcl_resource_id(0)_type(2d)_unnorm 0
dcl_typed_uav_id(1) 0
dcl_num_thread_per_group 4, 4, 1
call 1
endmain
func 1
load_resource(0) r0, vAbsTid0.xy00
uav_store_id(1) vAbsTid0.xy00, r0
ret
endfunc
end
