il_cs_2_0
; out[y * width + x] = the red channel of src(x, y) as the sampler returns it: a normalized texel as a float.
dcl_cb cb0[10]
dcl_cb cb1[3]
dcl_resource_id(0)_type(2d) 0
dcl_raw_uav_id(11)
dcl_literal l0, 2, 0, 0, 0
;$$$$$$$$$$
endmain
func 7
iadd r0.xy, vAbsTid0.xy, cb0[6].xy
load_resource(0) r1, r0.xy
imad r2.x, r0.y, cb0[0].x, r0.x
ishl r2.y, r2.x, l0.x
iadd r2.z, cb1[2].x, r2.y
uav_raw_store_id(11) mem0.x, r2.z, r1.x
ret_dyn
endfunc
end
