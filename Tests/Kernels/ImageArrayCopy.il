il_cs_2_0
; dst(x, y, layer) = src(x, y, layer) for 2D image arrays, one work-item per texel of every layer.
dcl_cb cb0[10]
dcl_cb cb1[4]
dcl_resource_id(0)_type(2darray) 0
dcl_typed_uav_id(1) 0
dcl_max_thread_per_group 64
;$$$$$$$$$$
endmain
func 5
iadd r0.xyz, vAbsTid0.xyz, cb0[6].xyz
load_resource(0) r1, r0.xyz
uav_store_id(1) r0.xyz, r1
ret_dyn
endfunc
end
