// The assembly word lists with which a front end colours the disassembly of a Direct3D 10/11 shader: the
// operation words of the shader's stage, taken from the opcode table, and the register words of the
// shader's own declarations, bindings and signatures.
//
// Counts read from the container (temporaries, immediate constants, binding ranges) are bounded by the
// register limits of the format, so no container makes a list longer than a real shader's could be.
#pragma once

#include "ShaderUtils/ShaderUtilsTypes.h"

class D3D10ShaderObject;

namespace ShaderUtils
{

// Empties the list, then appends the operation entries and the register entry. True when the list is not
// empty.
bool GetDXXAsmKeyWords(KeyWordsList& keyWords, const D3D10ShaderObject& shaderObject);

// Appends KW_Op (the declaration words, the stage's profiles and its other operations), KW_TextureOp (load,
// sample, store, emit), KW_IntOp (integer, bit and atomic operations) and KW_DoubleOp, empty ones included.
// A program type without a stage gives the declaration words alone. True when the list is not empty.
bool GetDXXAsmOpKeyWords(KeyWordsList& keyWords, const D3D10ShaderObject& shaderObject);

// Appends one KW_Reg entry: null, l, icb, the immediate constants, the temporaries, "this" from shader model
// 5, the compute thread ids, the bound registers, the inputs and outputs with their semantic names, the
// indexable temporaries and shared memory, and the two swizzle-combination texts. True.
bool GetDXXRegKeyWords(KeyWordsList& keyWords, const D3D10ShaderObject& shaderObject);

} // namespace ShaderUtils
