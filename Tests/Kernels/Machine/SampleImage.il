il_cs_2_0
; dst(x, y) = src sampled by sampler 0 at the normalized centre of texel (x, y), moved right by one whole
; image width: a repeating sampler finds texel (x, y) again, a clamping one the last column.
; cb1[0].xy holds the width and height as floats.
dcl_cb cb1[1]
dcl_resource_id(0)_type(2d) 0
dcl_typed_uav_id(1) 0
dcl_literal l0, 0.5f, 1.0f, 0, 0
call 1
endmain
func 1
itof r0.xy, vAbsTid0.xy
add r0.xy, r0.xy, l0.x
div r0.xy, r0.xy, cb1[0].xy
add r0.x, r0.x, l0.y
sample_resource(0)_sampler(0) r1, r0.xy00
uav_store_id(1) vAbsTid0.xy00, r1
ret
endfunc
end
