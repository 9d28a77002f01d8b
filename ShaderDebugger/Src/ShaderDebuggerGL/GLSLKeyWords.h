// The GLSL word lists with which a front end colours OpenGL shader source.
#pragma once

#include "ShaderUtils/ShaderUtilsTypes.h"

namespace NEB_ShaderDebugger
{

// Empties the list and appends KW_Op, KW_Type, KW_Function, KW_TextureOp and KW_Variable, each a text of
// words every one followed by one blank. True.
bool GetGLSLKeyWords(ShaderUtils::KeyWordsList& keyWords);

} // namespace NEB_ShaderDebugger
