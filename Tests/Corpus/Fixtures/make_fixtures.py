#!/usr/bin/env python3
"""Writes the small shader containers of this folder, token by token, with a listing of each in the layout
that a compiler prints. See README.md for what they hold and why.

usage: python3 make_fixtures.py      (from any folder; writes into d3d10/ beside this script)
"""
import hashlib
import math
import pathlib
import struct

OUT = pathlib.Path(__file__).resolve().parent / "d3d10"

# --- The container checksum: MD5's compression (RFC 1321) with the container format's own last block. ---

S = [7, 12, 17, 22] * 4 + [5, 9, 14, 20] * 4 + [4, 11, 16, 23] * 4 + [6, 10, 15, 21] * 4
K = [int(abs(math.sin(i + 1)) * 2**32) & 0xFFFFFFFF for i in range(64)]


def rotl(x, c):
    return ((x << c) | (x >> (32 - c))) & 0xFFFFFFFF


def compress(state, block):
    m = struct.unpack("<16I", block)
    a, b, c, d = state
    for i in range(64):
        if i < 16:
            f, g = (b & c) | (~b & d), i
        elif i < 32:
            f, g = (d & b) | (~d & c), (5 * i + 1) % 16
        elif i < 48:
            f, g = b ^ c ^ d, (3 * i + 5) % 16
        else:
            f, g = c ^ (b | ~d), (7 * i) % 16
        f = (f + a + K[i] + m[g]) & 0xFFFFFFFF
        a, d, c = d, c, b
        b = (b + rotl(f, S[i])) & 0xFFFFFFFF
    return [(x + y) & 0xFFFFFFFF for x, y in zip(state, (a, b, c, d))]


def checksum(container):
    data = container[20:]
    n = len(data)
    bits = (n * 8) & 0xFFFFFFFF
    state = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476]
    full = n - n % 64
    for p in range(0, full, 64):
        state = compress(state, data[p:p + 64])
    rest = data[full:]
    last = struct.pack("<I", (bits >> 2) | 1)
    if len(rest) < 56:
        block = struct.pack("<I", bits) + rest + b"\x80"
        block += bytes(60 - len(block)) + last
        state = compress(state, block)
    else:
        block = rest + b"\x80" + bytes(63 - len(rest))
        state = compress(state, block)
        state = compress(state, struct.pack("<I", bits) + bytes(56) + last)
    return struct.pack("<4I", *state)


def container(chunks):
    header_size = 32 + 4 * len(chunks)
    offsets, body = [], b""
    for tag, data in chunks:
        offsets.append(header_size + len(body))
        body += tag + struct.pack("<I", len(data)) + data
    total = header_size + len(body)
    head = b"DXBC" + bytes(16) + struct.pack("<III", 1, total, len(chunks))
    whole = bytearray(head + struct.pack("<%dI" % len(chunks), *offsets) + body)
    whole[4:20] = checksum(bytes(whole))
    return bytes(whole)


# --- Chunk bodies ---

def signature(elements, stream_field=False):
    """elements: (name, index, system value, component type, register, mask, used[, stream])."""
    record = 28 if stream_field else 24
    names = b""
    name_offsets = {}
    table_end = 8 + record * len(elements)
    for e in elements:
        if e[0] not in name_offsets:
            name_offsets[e[0]] = table_end + len(names)
            names += e[0].encode() + b"\0"
    out = struct.pack("<II", len(elements), 8)
    for e in elements:
        name, index, sysvalue, comptype, register, mask, used = e[:7]
        if stream_field:
            out += struct.pack("<I", e[7])
        out += struct.pack("<IIIIIBBH", name_offsets[name], index, sysvalue, comptype, register, mask, used, 0)
    out += names
    return out + b"\xAB" * (-len(out) % 4)


def resource_definitions(version_word, bindings, buffers, creator):
    """A shader-model-5 RDEF. bindings: (name, input type, return type, dimension, samples, bind point,
    bind count, flags). buffers: (name, size, variables), each variable (name, offset, size, type name,
    class, type, rows, columns)."""
    header_size = 60
    binding_at = header_size
    buffer_at = binding_at + 32 * len(bindings)
    variable_at = buffer_at + 24 * len(buffers)
    variables = [v for b in buffers for v in b[2]]
    type_at = variable_at + 40 * len(variables)
    string_at = type_at + 36 * len(variables)
    strings = b""
    offsets = {}

    def string(text):
        nonlocal strings
        if text not in offsets:
            offsets[text] = string_at + len(strings)
            strings += text.encode() + b"\0"
        return offsets[text]

    records = b"".join(struct.pack("<8I", string(name), *fields) for name, *fields in bindings)
    first = 0
    for name, size, members in buffers:
        records += struct.pack("<6I", string(name), len(members), variable_at + 40 * first, size, 0, 0)
        first += len(members)
    for k, (name, offset, size, type_name, cls, typ, rows, columns) in enumerate(variables):
        records += struct.pack("<10I", string(name), offset, size, 2, type_at + 36 * k, 0, 0xFFFFFFFF, 0,
                               0xFFFFFFFF, 0)
    for name, offset, size, type_name, cls, typ, rows, columns in variables:
        records += struct.pack("<6HI4II", cls, typ, rows, columns, 0, 0, 0, 0, 0, 0, 0, string(type_name))
    creator_offset = string(creator)
    rd11 = struct.pack("<8I", 0x31314452, 60, 24, 32, 40, 36, 12, 0)
    head = struct.pack("<7I", len(buffers), buffer_at if buffers else 0, len(bindings), binding_at, version_word,
                       0, creator_offset)
    data = head + rd11 + records + strings
    return data + b"\xAB" * (-len(data) % 4)


def program(version, instructions):
    tokens = [t for instruction in instructions for t in instruction]
    return struct.pack("<%dI" % (len(tokens) + 2), version, len(tokens) + 2, *tokens)


def statistics(instruction_count, temps, words=37):
    stat = [0] * words
    stat[0], stat[1] = instruction_count, temps
    return struct.pack("<%dI" % words, *stat)


# --- Tokens ---

def op(opcode, operands=(), controls=0):
    tokens = [t for operand in operands for t in operand]
    return [opcode | (controls << 11) | ((1 + len(tokens)) << 24)] + tokens


MASK, SWIZZLE = 0, 1
XYZW = 0xE4  # swizzle .xyzw


def reg(kind, indices=(), components=4, mode=MASK, select=0xF):
    """An operand of operand type `kind` with immediate indices."""
    code = {0: 0, 1: 1, 4: 2}[components]
    token = code | (kind << 12) | (len(indices) << 20)
    if components == 4:
        token |= (mode << 2) | (select << 4)
    return [token] + list(indices)


def imm(*values):
    floats = [struct.unpack("<I", struct.pack("<f", v))[0] for v in values]
    return [(2 if len(values) == 4 else 1) | (4 << 12)] + floats


TEMP, INPUT, OUTPUT, CBUFFER, STREAM, UAV, THREAD_ID = 0, 1, 2, 8, 16, 30, 32

# --- The shaders ---

def typed_view_compute():
    tokens = [
        op(106, controls=1),                                  # dcl_globalFlags refactoringAllowed
        op(156, [reg(UAV, [0], components=0), [0x5555]], 3),  # dcl_uav_typed_texture2d (float x4) u0
        op(95, [reg(THREAD_ID, components=4, select=0x3)]),   # dcl_input vThreadID.xy
        op(104, [[1]]),                                       # dcl_temps 1
        op(155, [[8, 8, 1]]),                                 # dcl_thread_group 8, 8, 1
        op(54, [reg(TEMP, [0]), imm(1.0, 0.0, 0.0, 1.0)]),    # mov r0.xyzw, l(1, 0, 0, 1)
        op(164, [reg(UAV, [0]), reg(THREAD_ID, mode=SWIZZLE, select=0x54),
                 reg(TEMP, [0], mode=SWIZZLE, select=XYZW)]),  # store_uav_typed u0.xyzw, vThreadID.xyyy, r0
        op(62),                                               # ret
    ]
    # The view as a binding: a read-write typed texture of four floats at u0.
    # The creator's length puts 56 or more bytes into the checksum's last block, which the other two lack.
    rdef = resource_definitions(0x43530500, [("output", 4, 5, 4, 0xFFFFFFFF, 0, 1, 0xC)], [],
                                "make_fixtures.py, a hand assembler of test shaders")
    chunks = [(b"RDEF", rdef), (b"ISGN", signature([])), (b"OSGN", signature([])),
              (b"SHEX", program(0x00050050, tokens)), (b"STAT", statistics(3, 1))]
    listing = """\
//
// Written by hand, token by token (make_fixtures.py), in a compiler's listing layout
//
//
// Resource Bindings:
//
// Name                                 Type  Format         Dim      HLSL Bind  Count
// ------------------------------ ---------- ------- ----------- -------------- ------
// output                                UAV  float4          2d             u0      1
//
//
//
// Input signature:
//
// Name                 Index   Mask Register SysValue  Format   Used
// -------------------- ----- ------ -------- -------- ------- ------
// no Input
//
// Output signature:
//
// Name                 Index   Mask Register SysValue  Format   Used
// -------------------- ----- ------ -------- -------- ------- ------
// no Output
cs_5_0
dcl_globalFlags refactoringAllowed
dcl_uav_typed_texture2d (float,float,float,float) u0
dcl_input vThreadID.xy
dcl_temps 1
dcl_thread_group 8, 8, 1
mov r0.xyzw, l(1.000000,0,0,1.000000)
store_uav_typed u0.xyzw, vThreadID.xyyy, r0.xyzw
ret 
// Approximately 3 instruction slots used
"""
    return "cs_5_0", chunks, listing


def hull_with_phase_temps():
    tokens = [
        op(113),                                          # hs_decls
        op(147, controls=1),                              # dcl_input_control_point_count 1
        op(148, controls=1),                              # dcl_output_control_point_count 1
        op(149, controls=1),                              # dcl_tessellator_domain domain_isoline
        op(150, controls=1),                              # dcl_tessellator_partitioning partitioning_integer
        op(151, controls=2),                              # dcl_tessellator_output_primitive output_line
        op(115),                                          # hs_fork_phase
        op(103, [reg(OUTPUT, [0], select=0x1), [21]]),    # dcl_output_siv o0.x, finalLineDetailTessFactor
        op(104, [[2]]),                                   # dcl_temps 2
        op(54, [reg(TEMP, [1], select=0x1), imm(1.0)]),   # mov r1.x, l(1.000000)
        op(54, [reg(OUTPUT, [0], select=0x1), reg(TEMP, [1], mode=SWIZZLE, select=0x00)]),  # mov o0.x, r1.x
        op(62),                                           # ret
        op(115),                                          # hs_fork_phase
        op(103, [reg(OUTPUT, [1], select=0x1), [22]]),    # dcl_output_siv o1.x, finalLineDensityTessFactor
        op(104, [[1]]),                                   # dcl_temps 1
        op(54, [reg(TEMP, [0], select=0x1), imm(2.0)]),   # mov r0.x, l(2.000000)
        op(54, [reg(OUTPUT, [1], select=0x1), reg(TEMP, [0], mode=SWIZZLE, select=0x00)]),  # mov o1.x, r0.x
        op(62),                                           # ret
    ]
    patch = signature([("SV_TessFactor", 0, 15, 3, 0, 1, 0xE), ("SV_TessFactor", 1, 16, 3, 1, 1, 0xE)])
    point = [("POSITION", 0, 0, 3, 0, 0xF, 0xF)]
    # Each phase has a file of temporaries of its own; the statistics word counts the registers of all phases.
    chunks = [(b"ISGN", signature(point)), (b"OSGN", signature(point)), (b"PCSG", patch),
              (b"SHEX", program(0x00030050, tokens)), (b"STAT", statistics(6, 3))]
    listing = """\
//
// Written by hand, token by token (make_fixtures.py), in a compiler's listing layout
//
//
// Input signature:
//
// Name                 Index   Mask Register SysValue  Format   Used
// -------------------- ----- ------ -------- -------- ------- ------
// POSITION                 0   xyzw        0     NONE   float   xyzw
//
//
// Output signature:
//
// Name                 Index   Mask Register SysValue  Format   Used
// -------------------- ----- ------ -------- -------- ------- ------
// POSITION                 0   xyzw        0     NONE   float   xyzw
//
//
// Patch Constant signature:
//
// Name                 Index   Mask Register SysValue  Format   Used
// -------------------- ----- ------ -------- -------- ------- ------
// SV_TessFactor            0   x           0 LINEDET    float   x   
// SV_TessFactor            1   x           1 LINEDEN    float   x   
//
// Tessellation Domain   # of control points
// -------------------- --------------------
// Isoline                                 1
//
// Tessellation Output Primitive  Partitioning Type 
// ------------------------------ ------------------
// Line                           Integer           
//
hs_5_0
hs_decls 
dcl_input_control_point_count 1
dcl_output_control_point_count 1
dcl_tessellator_domain domain_isoline
dcl_tessellator_partitioning partitioning_integer
dcl_tessellator_output_primitive output_line
hs_fork_phase 
dcl_output_siv o0.x, finalLineDetailTessFactor
dcl_temps 2
mov r1.x, l(1.000000)
mov o0.x, r1.x
ret 
hs_fork_phase 
dcl_output_siv o1.x, finalLineDensityTessFactor
dcl_temps 1
mov r0.x, l(2.000000)
mov o1.x, r0.x
ret 
// Approximately 6 instruction slots used
"""
    return "hs_5_0", chunks, listing


def geometry_with_stream_signature():
    tokens = [
        op(106, controls=1),                                       # dcl_globalFlags refactoringAllowed
        op(89, [reg(CBUFFER, [0, 1], mode=SWIZZLE, select=XYZW)]),  # dcl_constantbuffer cb0[1], immediateIndexed
        op(95, [reg(INPUT, [1, 0])]),                              # dcl_input v[1][0].xyzw
        op(104, [[1]]),                                            # dcl_temps 1
        op(93, controls=1),                                        # dcl_inputprimitive point
        op(143, [reg(STREAM, [0], components=0)]),                 # dcl_stream m0
        op(92, controls=1),                                        # dcl_outputtopology pointlist
        op(103, [reg(OUTPUT, [0]), [1]]),                          # dcl_output_siv o0.xyzw, position
        op(94, [[1]]),                                             # dcl_maxout 1
        op(54, [reg(TEMP, [0]), reg(INPUT, [0, 0], mode=SWIZZLE, select=XYZW)]),  # mov r0.xyzw, v[0][0].xyzw
        op(56, [reg(OUTPUT, [0]), reg(TEMP, [0], mode=SWIZZLE, select=XYZW),
                reg(CBUFFER, [0, 0], mode=SWIZZLE, select=XYZW)]),  # mul o0.xyzw, r0.xyzw, cb0[0].xyzw
        op(117, [reg(STREAM, [0], components=0)]),                 # emit_stream m0
        op(62),                                                    # ret
    ]
    # Shader model 5 geometry programs describe their outputs per stream: OSG5, and no OSGN.
    outputs = signature([("SV_Position", 0, 1, 3, 0, 0xF, 0x0, 0)], stream_field=True)
    # One constant buffer of one float4 (class vector, type float, one row of four columns).
    rdef = resource_definitions(0x47530500, [("Params", 0, 0, 0, 0, 0, 1, 0)],
                                [("Params", 16, [("scale", 0, 16, "float4", 1, 3, 1, 4)])], "make_fixtures.py")
    chunks = [(b"RDEF", rdef), (b"ISGN", signature([("POSITION", 0, 0, 3, 0, 0xF, 0xF)])), (b"OSG5", outputs),
              (b"SHEX", program(0x00020050, tokens)), (b"STAT", statistics(4, 1))]
    listing = """\
//
// Written by hand, token by token (make_fixtures.py), in a compiler's listing layout
//
//
// Buffer Definitions: 
//
// cbuffer Params
// {
//
//   float4 scale;                      // Offset:    0 Size:    16
//
// }
//
//
// Resource Bindings:
//
// Name                                 Type  Format         Dim Slot Elements
// ------------------------------ ---------- ------- ----------- ---- --------
// Params                            cbuffer      NA          NA    0        1
//
//
//
// Input signature:
//
// Name                 Index   Mask Register SysValue  Format   Used
// -------------------- ----- ------ -------- -------- ------- ------
// POSITION                 0   xyzw        0     NONE   float   xyzw
//
//
// Output signature:
//
// Name                 Index   Mask Register SysValue  Format   Used
// -------------------- ----- ------ -------- -------- ------- ------
// SV_Position              0   xyzw        0      POS   float   xyzw
//
gs_5_0
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[1], immediateIndexed
dcl_input v[1][0].xyzw
dcl_temps 1
dcl_inputprimitive point 
dcl_stream m0
dcl_outputtopology pointlist 
dcl_output_siv o0.xyzw, position
dcl_maxout 1
mov r0.xyzw, v[0][0].xyzw
mul o0.xyzw, r0.xyzw, cb0[0].xyzw
emit_stream m0
ret 
// Approximately 4 instruction slots used
"""
    return "gs_5_0", chunks, listing


def main():
    OUT.mkdir(exist_ok=True)
    for old in OUT.glob("*"):
        old.unlink()
    for make in (typed_view_compute, hull_with_phase_temps, geometry_with_stream_signature):
        profile, chunks, listing = make()
        data = container(chunks)
        stem = "%s-%s" % (profile, hashlib.sha256(data).hexdigest()[:8])
        (OUT / (stem + ".bin")).write_bytes(data)
        (OUT / (stem + ".asm")).write_text(listing)
        print(stem, len(data), "bytes; the checksum's last block holds", (len(data) - 20) % 64, "bytes")


if __name__ == "__main__":
    main()
