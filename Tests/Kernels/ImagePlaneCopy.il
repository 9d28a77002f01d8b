il_cs_2_0
; dst(x, y) = src(x, y) for 2D images of any format, one work-item per texel.
dcl_cb cb0[10]
dcl_cb cb1[4]
dcl_resource_id(0)_type(2d) 0
dcl_typed_uav_id(1) 0
dcl_max_thread_per_group 64
;$$$$$$$$$$
endmain
func 5
iadd r0.xy, vAbsTid0.xy, cb0[6].xy
load_resource(0) r1, r0.xy
uav_store_id(1) r0.xy, r1
ret_dyn
endfunc
end
