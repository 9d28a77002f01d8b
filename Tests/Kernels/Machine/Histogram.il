il_cs_2_0
; bins[in[i] & 15] += 1 for every i; and each work-item takes a ticket from a counter: tickets[i] = the
; counter's old value. cb1[0] to cb1[3] hold the addresses of in, bins, the counter and tickets.
dcl_cb cb1[4]
dcl_literal l0, 2, 15, 1, 0
dcl_max_thread_per_group 64
call 1
endmain
func 1
ishl r0.x, vAbsTid0.x, l0.x
iadd r1.x, r0.x, cb1[0].x
uav_raw_load_id(11) r2.x, r1.x
iand r2.x, r2.x, l0.y
ishl r2.x, r2.x, l0.x
iadd r2.x, r2.x, cb1[1].x
uav_add_id(11) r2.x, l0.z
uav_read_add_id(11) r3.x, cb1[2].x, l0.z
iadd r4.x, r0.x, cb1[3].x
uav_raw_store_id(11) mem0.x, r4.x, r3.x
ret
endfunc
end
