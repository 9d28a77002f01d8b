/*
 * Sorts GLSL's reserved words and built-in names into five constant texts and hands them out as
 * category and text pairs. Each text is built from adjacent literals that the language joins
 * without a separator, so the blank closing each piece keeps words apart: without it "inout" and
 * "true" would fuse into "inouttrue". No word stands in two of the texts, so a word's category
 * does not depend on the order of the entries.
 */
#include "GLSLKeyWords.h"

namespace NEB_ShaderDebugger
{
namespace
{

// 34 words.
constexpr const char* s_szOperations =
    "attribute const uniform varying centroid break continue do for while if else in out inout "
    "true false invariant discard return sizeof cast namespace using flat smooth noperspective "
    "lowp mediump highp precision switch case default ";

// 53 words.
constexpr const char* s_szTypes =
    "mat2 mat3 mat4 mat2x2 mat2x3 mat2x4 mat3x2 mat3x3 mat3x4 mat4x2 mat4x3 mat4x4 float int "
    "void bool vec2 vec3 vec4 ivec2 ivec3 ivec4 bvec2 bvec3 bvec4 struct uint uvec2 uvec3 uvec4 "
    "sampler1D sampler2D sampler3D samplerCube sampler1DShadow sampler2DShadow samplerCubeShadow "
    "sampler1DArray sampler2DArray sampler1DArrayShadow sampler2DArrayShadow isampler1D isampler2D "
    "isampler3D isamplerCube isampler1DArray isampler2DArray usampler1D usampler2D usampler3D "
    "usamplerCube usampler1DArray usampler2DArray ";

// 66 words.
constexpr const char* s_szFunctions =
    "abs acos all any asin atan ceil clamp cos cross degrees dFdx dFdy distance dot equal exp "
    "exp2 faceforward floor fract ftransform fwidth greaterThan greaterThanEqual inversesqrt "
    "length lessThan lessThanEqual log log2 matrixCompMult max min mix mod noise1 noise2 noise3 "
    "noise4 normalize not notEqual pow radians reflect refract sign sin smoothstep sqrt step "
    "tan sinh cosh tanh asinh acosh atanh trunc round roundEven isnan isinf outerProduct transpose ";

// 44 words.
constexpr const char* s_szTextureOperations =
    "texture1D texture2D textureCube texture3D shadow1D shadow1DLod shadow1DProj shadow1DProjLod "
    "shadow2D shadow2DLod shadow2DProj shadow2DProjLod texture1DLod texture1DProj texture1DProjLod "
    "texture2DLod texture2DProj texture2DProjLod texture3DLod texture3DProj texture3DProjLod "
    "textureCubeLod textureSize texture textureProj textureLod textureOffset texelFetch texelFetchOffset "
    "textureProjOffset textureLodOffset textureProjLod textureProjLodOffset textureGrad textureGradOffset "
    "textureProjGrad textureProjGradOffset texture1DArray texture1DArrayLod texture2DArray "
    "texture2DArrayLod shadow1DArray shadow1DArrayLod shadow2DArray ";

// 85 words.
constexpr const char* s_szVariables =
    "gl_BackLightModelProduct gl_BackLightProduct gl_BackMaterial gl_ClipPlane gl_DepthRange "
    "gl_DepthRangeParameters gl_EyePlaneQ gl_EyePlaneR gl_EyePlaneS gl_EyePlaneT gl_Fog gl_FogParameters "
    "gl_FrontLightModelProduct gl_FrontLightProduct gl_FrontMaterial gl_LightModel gl_LightModelParameters "
    "gl_LightModelProducts gl_LightProducts gl_LightSource gl_LightSourceParameters gl_MaterialParameters "
    "gl_MaxClipPlanes gl_MaxCombinedTextureImageUnits gl_MaxDrawBuffers gl_MaxFragmentUniformComponents "
    "gl_MaxLights gl_MaxTextureCoords gl_MaxTextureImageUnits gl_MaxTextureUnits gl_MaxVaryingFloats "
    "gl_MaxVertexAttribs gl_MaxVertexTextureImageUnits gl_MaxVertexUniformComponents gl_ModelViewMatrix "
    "gl_ModelViewMatrixInverse gl_ModelViewMatrixInverseTranspose gl_ModelViewMatrixTranspose "
    "gl_ModelViewProjectionMatrix gl_ModelViewProjectionMatrixInverse "
    "gl_ModelViewProjectionMatrixInverseTranspose "
    "gl_ModelViewProjectionMatrixTranspose gl_NormalMatrix gl_NormalScale gl_ObjectPlaneQ gl_ObjectPlaneR "
    "gl_ObjectPlaneS gl_ObjectPlaneT gl_Point gl_PointParameters gl_ProjectionMatrix "
    "gl_ProjectionMatrixInverse "
    "gl_ProjectionMatrixInverseTranspose gl_ProjectionMatrixTranspose gl_TextureEnvColor gl_TextureMatrix "
    "gl_TextureMatrixInverse gl_TextureMatrixInverseTranspose gl_TextureMatrixTranspose gl_BackColor "
    "gl_BackSecondaryColor gl_ClipVertex gl_Color gl_FogCoord gl_FogFragCoord gl_FragColor "
    "gl_FragData gl_FragDepth gl_FrontColor gl_FrontFacing gl_FrontSecondaryColor gl_MultiTexCoord0 "
    "gl_MultiTexCoord1 gl_MultiTexCoord2 gl_MultiTexCoord3 gl_MultiTexCoord4 gl_MultiTexCoord5 "
    "gl_MultiTexCoord6 gl_MultiTexCoord7 gl_Normal gl_PointSize gl_Position gl_SecondaryColor "
    "gl_TexCoord gl_Vertex ";

} // namespace

// Takes no shader version or stage into account: older names such as texture2D and newer ones such
// as textureGrad come out together. The texts have static storage, so an entry stays valid whether
// it holds the pointer or a copy.
bool GetGLSLKeyWords(ShaderUtils::KeyWordsList& keyWords)
{
    // Makes repeated calls harmless: a second call on the same list leaves five entries, not ten.
    keyWords.clear();
    // Besides control flow, this takes in qualifiers such as uniform and highp, and the literals
    // true and false.
    keyWords.push_back({ShaderUtils::KW_Op, s_szOperations});
    // Samplers count as types here, 23 of the 53 words; void and struct are here too.
    keyWords.push_back({ShaderUtils::KW_Type, s_szTypes});
    // Holds names that begin with one another, such as exp and exp2, so words have to be compared
    // whole.
    keyWords.push_back({ShaderUtils::KW_Function, s_szFunctions});
    // Texture lookups have their own category, so a new one belongs here rather than among the
    // functions.
    keyWords.push_back({ShaderUtils::KW_TextureOp, s_szTextureOperations});
    // Every name here starts with gl_, including constants such as gl_MaxLights and structure
    // types such as gl_FogParameters.
    keyWords.push_back({ShaderUtils::KW_Variable, s_szVariables});
    // No step above returns early, so the result carries no failure information.
    return true;
}

} // namespace NEB_ShaderDebugger
