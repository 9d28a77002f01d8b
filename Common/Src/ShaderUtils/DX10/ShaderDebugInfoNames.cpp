/*
 * Turns numeric enumeration values of the debug information into fixed display names. Each public
 * function passes its value to the shared Lookup template together with one constant table, in
 * which a name's position is the value it stands for. A value past the table's end gives one
 * shared fallback string, so callers get a printable pointer for any input. The returned pointers
 * refer to string literals, which live as long as the program and need no release.
 */
#include "ShaderUtils/DX10/ShaderDebugInfoNames.h"

#include <iterator>

namespace ShaderUtils
{
namespace
{

constexpr const char* g_szUnknown = "UNKNOWN";

// The gaps at 11 to 14 and at 17 and 18 are filled with "UNKNOWN" so that the later names keep
// their positions: 19 must stay "UINT" and 34 "TEXTURECUBEARRAY".
constexpr const char* g_VariableTypeNames[] = {"VOID",
                                               "BOOL ",
                                               "INT",
                                               "FLOAT",
                                               "STRING",
                                               "TEXTURE",
                                               "TEXTURE1D",
                                               "TEXTURE2D",
                                               "TEXTURE3D",
                                               "TEXTURECUBE",
                                               "SAMPLER",
                                               "UNKNOWN",
                                               "UNKNOWN",
                                               "UNKNOWN",
                                               "UNKNOWN",
                                               "PIXELSHADER",
                                               "VERTEXSHADER",
                                               "UNKNOWN",
                                               "UNKNOWN",
                                               "UINT",
                                               "UINT8",
                                               "GEOMETRYSHADER",
                                               "RASTERIZER",
                                               "DEPTHSTENCIL",
                                               "BLEND",
                                               "BUFFER",
                                               "CBUFFER",
                                               "TBUFFER",
                                               "TEXTURE1DARRAY",
                                               "TEXTURE2DARRAY",
                                               "RENDERTARGETVIEW",
                                               "DEPTHSTENCILVIEW",
                                               "TEXTURE2DMS",
                                               "TEXTURE2DMSARRAY",
                                               "TEXTURECUBEARRAY"};
// Catches a lost entry or a missing comma, which would join two literals and shift every later
// name. It does not notice two names that have changed places.
static_assert(std::size(g_VariableTypeNames) == 35);

// The order must agree with the g_nDebugRegisterSet constants of the format header: 0 INPUT, 1
// OUTPUT, 4 TEMP, 7 SAMPLER, 9 LITERAL.
constexpr const char* g_DebugRegisterSetNames[] = {
    "INPUT",   "OUTPUT",  "CBUFFER",          "TBUFFER", "TEMP",  "TEMPARRAY",
    "TEXTURE", "SAMPLER", "IMMEDIATECBUFFER", "LITERAL", "UNUSED"};
static_assert(std::size(g_DebugRegisterSetNames) == 11);

constexpr const char* g_DebugVarTypeNames[] = {"VARIABLE", "FUNCTION"};

constexpr const char* g_DebugClassNames[] = {"SCALAR",         "VECTOR", "MATRIX_ROWS",
                                             "MATRIX_COLUMNS", "OBJECT", "STRUCT"};

// Position 4, "FUNC_PARAMS", is the value of g_nDebugScopeFunctionParameters.
constexpr const char* g_DebugScopeTypeNames[] = {"GLOBAL",      "BLOCK",      "FORLOOP",   "STRUCT",
                                                 "FUNC_PARAMS", "STATEBLOCK", "NAMESPACE", "ANNOTATION"};

// N is deduced from the array argument, so the bound follows the table when a name is added.
template <std::size_t N>
const char* Lookup(const char* const (&names)[N], std::uint32_t nIndex)
{
    // The index is unsigned, so one comparison covers all bad input: 0xFFFFFFFF fails it like any
    // other value past the end.
    return nIndex < N ? names[nIndex] : g_szUnknown;
}

} // namespace

const char* GetVariableTypeName(std::uint32_t nType)
{
    return Lookup(g_VariableTypeNames, nType);
}

const char* GetDebugRegisterSetName(std::uint32_t nSet)
{
    return Lookup(g_DebugRegisterSetNames, nSet);
}

const char* GetDebugVarTypeName(std::uint32_t nVarType)
{
    return Lookup(g_DebugVarTypeNames, nVarType);
}

const char* GetDebugClassName(std::uint32_t nClass)
{
    return Lookup(g_DebugClassNames, nClass);
}

const char* GetDebugScopeTypeName(std::uint32_t nScopeType)
{
    return Lookup(g_DebugScopeTypeNames, nScopeType);
}

} // namespace ShaderUtils
