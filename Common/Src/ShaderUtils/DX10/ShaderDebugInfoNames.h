// The names of the debug information's enumerations, as the text dump and the HLSL variable records spell
// them. A value beyond its table gets the name "UNKNOWN".
#pragma once

#include <cstdint>

namespace ShaderUtils
{

// By a variable record's Type: "VOID", "BOOL " (with its blank), "INT", "FLOAT", ... "TEXTURECUBEARRAY".
const char* GetVariableTypeName(std::uint32_t nType);
// By a register set: "INPUT", "OUTPUT", "CBUFFER", ... "UNUSED".
const char* GetDebugRegisterSetName(std::uint32_t nSet);
// By a scope variable's VarType: "VARIABLE", "FUNCTION".
const char* GetDebugVarTypeName(std::uint32_t nVarType);
// By a scope variable's Class: "SCALAR", "VECTOR", "MATRIX_ROWS", "MATRIX_COLUMNS", "OBJECT", "STRUCT".
const char* GetDebugClassName(std::uint32_t nClass);
// By a scope's ScopeType: "GLOBAL", "BLOCK", "FORLOOP", "STRUCT", "FUNC_PARAMS", ... "ANNOTATION".
const char* GetDebugScopeTypeName(std::uint32_t nScopeType);

} // namespace ShaderUtils
