// The instructions that patched Direct3D 10/11 programs add, one writer each, so that every token layout is
// written in one place. Registers are temporaries (r#) unless named otherwise; a component is 0 (x) to 3
// (w); masks are the debugger's (bit 0 x .. bit 3 w).
#pragma once

#include "ShaderDebuggerInstructionDXX.h"

#include <cstdint>

namespace NEB_ShaderDebugger::DXXPatch
{

bool WriteInstruction(DXXOutputTokenStream& out, const CShaderDebuggerInstructionDXX& instruction);
void DclOutput(DXXOutputTokenStream& out, std::uint32_t nOutput);
// dcl_output_siv o[nOutput].xyzw, position
void DclOutputPosition(DXXOutputTokenStream& out, std::uint32_t nOutput);
void DclTemps(DXXOutputTokenStream& out, std::uint32_t nCount);
void DclUAVRaw(DXXOutputTokenStream& out, std::uint32_t nSlot);
void DclInputThreadID(DXXOutputTokenStream& out, RegisterMask mask);
// mov r[t].mask, l(a, b, c, d)
void MovImmediate4(DXXOutputTokenStream& out, std::uint32_t t, RegisterMask mask, std::uint32_t a,
                   std::uint32_t b, std::uint32_t c, std::uint32_t d);
// mov r[t].k, l(v)
void MovImmediate1(DXXOutputTokenStream& out, std::uint32_t t, std::uint32_t k, std::uint32_t v);
// movc r[t].k, r[cond].kc, l(a), l(b)
void MovCScalar(DXXOutputTokenStream& out, std::uint32_t t, std::uint32_t k, std::uint32_t cond,
                std::uint32_t kc, std::uint32_t a, std::uint32_t b);
// movc r[t].xyzw, r[cond].kc, r[t].xyzw, l(1.0, 1.0, 1.0, 1.0): 1.0 where the condition is zero.
void MovCSetOne(DXXOutputTokenStream& out, std::uint32_t t, std::uint32_t cond, std::uint32_t kc);
// atomic_iadd u[nSlot], l(nByteOffset), l(1)
void AtomicIncrement(DXXOutputTokenStream& out, std::uint32_t nSlot, std::uint32_t nByteOffset);
// breakc_z r[c].k
void BreakCZero(DXXOutputTokenStream& out, std::uint32_t c, std::uint32_t k);
// iadd r[c].k, r[c].k, l(v)
void AddImmediate(DXXOutputTokenStream& out, std::uint32_t c, std::uint32_t k, std::uint32_t v);
// mov o[o].xyzw, r[t].xyzw and mov o[o].xyzw, l(v, v, v, v)
void MovToOutput(DXXOutputTokenStream& out, std::uint32_t o, std::uint32_t t);
void MovImmediateToOutput(DXXOutputTokenStream& out, std::uint32_t o, std::uint32_t v);
// mov r[t].mask, src.xyzw: the source written with its own index, or without one for the thread ids.
void MovFromRegister(DXXOutputTokenStream& out, std::uint32_t t, RegisterMask mask, const RegisterID& src);
void EndIf(DXXOutputTokenStream& out);
void Ret(DXXOutputTokenStream& out);

// Source operands for the compute epilogue.
std::uint32_t ScalarTemp(std::uint32_t k);     // r#.k, followed by the register number
std::uint32_t ScalarThreadID(std::uint32_t k); // vThreadID.k, no index token
std::uint32_t DestTemp(RegisterMask mask);     // r#.mask, followed by the register number

} // namespace NEB_ShaderDebugger::DXXPatch
