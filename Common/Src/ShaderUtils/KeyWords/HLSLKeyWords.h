// The HLSL word lists with which a front end colours shader source: operations and profiles, types,
// semantics, reserved words and intrinsic functions, for Direct3D 10/11 and for Direct3D 9. The lists are
// fixed; the shader is not read.
#pragma once

#include "ShaderUtils/ShaderUtilsTypes.h"

#include <cstdint>

class D3D10ShaderObject;

namespace ShaderUtils
{

// Empties the list and appends the five Direct3D 10/11 entries: KW_Op, KW_Type, KW_Semantics, KW_Reserved,
// KW_Function. True.
bool GetHLSLKeyWords(KeyWordsList& keyWords, const D3D10ShaderObject& shaderObject);

// The same for Direct3D 9 HLSL; the version is not read.
bool GetDX9HLSLKeyWords(KeyWordsList& keyWords, std::uint32_t versionType, std::uint32_t major,
                        std::uint32_t minor);

} // namespace ShaderUtils
