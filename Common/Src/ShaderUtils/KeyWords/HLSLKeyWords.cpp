/*
 * Supplies fixed word lists for colouring HLSL source, one set for Direct3D 10/11 shaders and one
 * for Direct3D 9. Both entry points ignore the shader or version they are given, so the result
 * depends only on which one is called. Each generates the numeric type words, joins them to its
 * constant texts, and hands the lot to a shared helper that replaces the list's content with five
 * entries. Words are separated by blanks, so joins between texts have to supply one where the left
 * side lacks it.
 */
#include "ShaderUtils/KeyWords/HLSLKeyWords.h"

#include <initializer_list>
#include <string>

namespace ShaderUtils
{
namespace
{

// Besides statements and modifiers this holds state values such as filter modes and blend factors.
// Many words appear both capitalised and in lower case as separate entries. The text ends without
// a blank, so whoever appends to it must add one. Between adjacent literals the blank at the end
// of a line does the same job: leaving it out would fuse two words into one.
constexpr const char* s_szHLSLOperations =
    "Break Compile Const Continue DepthStencilView Discard Do Else Extern False FALSE For If "
    "In Inline Inout Namespace Nointerpolation NULL Out  RenderTargetView Return Register Shared "
    "Stateblock Stateblock_state Static String Switch True TRUE Typedef Uniform Void Volatile "
    "While break compile const continue discard do else extern false for if in inline inout "
    "namespace nointerpolation out return register shared stateblock stateblock_state static "
    "string switch true typedef uniform void volatile while maxvertexcount MIN_MAG_MIP_POINT "
    "MIN_MAG_POINT_MIP_LINEAR MIN_POINT_MAG_LINEAR_MIP_POINT MIN_POINT_MAG_MIP_LINEAR "
    "MIN_LINEAR_MAG_MIP_POINT "
    "MIN_LINEAR_MAG_POINT_MIP_LINEAR MIN_MAG_LINEAR_MIP_POINT MIN_MAG_MIP_LINEAR ANISOTROPIC "
    "COMPARISON_MIN_MAG_MIP_POINT COMPARISON_MIN_MAG_POINT_MIP_LINEAR "
    "COMPARISON_MIN_POINT_MAG_LINEAR_MIP_POINT "
    "COMPARISON_MIN_POINT_MAG_MIP_LINEAR COMPARISON_MIN_LINEAR_MAG_MIP_POINT "
    "COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR "
    "COMPARISON_MIN_MAG_LINEAR_MIP_POINT COMPARISON_MIN_MAG_MIP_LINEAR COMPARISON_ANISOTROPIC "
    "TEXT_1BIT wrap clamp ZERO ONE SRC_COLOR INV_SRC_COLOR SRC_ALPHA INV_SRC_ALPHA DEST_ALPHA "
    "INV_DEST_ALPHA DEST_COLOR INV_DEST_COLOR SRC_ALPHA_SAT BLEND_FACTOR INV_BLEND_FACTOR SRC1_COLOR "
    "INV_SRC1_COLOR SRC1_ALPHA INV_SRC1_ALPHA";

// Covers the shader model 1 to 3 profiles as well as 4 and 5, and is joined to the operations, so
// profile names get the operation colour.
constexpr const char* s_szHLSLProfiles =
    "vs_1_1 vs_2_0 vs_2_x vs_3_0 vs_4_0 vs_4_1 vs_5_0 gs_4_0 gs_4_1 gs_5_0 ps_1_1 ps_1_2 ps_1_3 "
    "ps_1_4 ps_2_0 ps_2_x ps_3_0 ps_4_0 ps_4_1 ps_5_0 cs_4_0 cs_4_1 cs_5_0 hs_5_0 ds_5_0";

// Only the named types are listed here. Numeric ones such as float4x4 come from BuildTypeWords and
// are placed in front of this text.
constexpr const char* s_szHLSLTypes =
    "snorm unorm Buffer Vector matrix Matrix Struct struct Sampler Sampler1D Sampler2D Sampler3D "
    "SamplerCUBE GeometryShader PixelShader VertexShader HullShader DomainShader ComputeShader "
    "BlendState blendstate CBuffer cbuffer DepthStencilState depthstencilstate RasterizerState "
    "rasterizerstate SamplerComparisonState samplercomparisonstate SamplerState samplerstate "
    "Sampler_State sampler_state TBuffer tbuffer Technique technique Technique10 technique10 "
    "Pass pass depthstencilview rendertargetview texture1 Texture1D Texture1DArray Texture2D "
    "Texture2DArray Texture2DMS Texture2DMSArray Texture3D TextureCube TextureCubeArray";

// Indexed semantics are spelt out one by one, with no pattern behind them: TEXCOORD7 is a word
// here and TEXCOORD8 is not. To cover a further index, add its word.
constexpr const char* s_szHLSLSemantics =
    "BINORMAL BINORMAL0 BINORMAL1 BINORMAL2 BINORMAL3 BLENDINDICES BLENDINDICES0 BLENDINDICES1 "
    "BLENDINDICES2 BLENDINDICES3 BLENDINDICES4 BLENDINDICES5 BLENDINDICES6 BLENDINDICES7 BLENDWEIGHT "
    "BLENDWEIGHT0 BLENDWEIGHT1 BLENDWEIGHT2 BLENDWEIGHT3 BLENDWEIGHT4 BLENDWEIGHT5 BLENDWEIGHT6 "
    "BLENDWEIGHT7 COLOR COLOR0 COLOR1 COLOR2 COLOR3 COLOR4 COLOR5 COLOR6 COLOR7 NORMAL NORMAL0 "
    "NORMAL POSITION POSITION0 POSITION1 POSITIONT PSIZE PSIZE0 PSIZE1 PSIZE2 PSIZE3 RTARRAYINDEX "
    "SV_InstanceID SV_POSITION SV_Target TANGENT TANGENT0 TANGENT1 TANGENT2 TANGENT3 TESSFACTOR "
    "TESSFACTOR0 TESSFACTOR1 TESSFACTOR2 TESSFACTOR3 TEXCOORD TEXCOORD0 TEXCOORD1 TEXCOORD2 "
    "TEXCOORD3 TEXCOORD4 TEXCOORD5 TEXCOORD6 TEXCOORD7 VFACE VPOS DEPTH DEPTH0 DEPTH1 DEPTH2 "
    "DEPTH3 WORLD WORLDVIEW WORLDVIEWPROJECTION VIEW PROJECTION ";

// C++ words that HLSL keeps reserved. They form an entry of their own, so they can be coloured
// apart from the working keywords.
constexpr const char* s_szHLSLReserved =
    "auto case catch char class const_cast default delete dynamic_cast enum explicit friend "
    "goto long mutable new operator private protected public reinterpret_cast short signed "
    "sizeof static_cast template this throw try typename union unsigned using virtual ";

// Three groups share this text: the intrinsic functions, then methods of buffers, streams and
// textures such as Load and SampleLevel, then effect calls such as SetBlendState.
constexpr const char* s_szHLSLFunctions =
    "abs acos all any asfloat asin asint asuint atan atan2 ceil clamp clip cos cosh cross D3DCOLORtoUBYTE4 "
    "ddx ddy degrees determinant distance dot exp exp2 faceforward floor fmod frac frexp fwidth "
    "GetRenderTargetSampleCount GetRenderTargetSamplePosition isfinite isinf isnan ldexp length "
    "lerp lit log log10 log2 max min modf mul noise normalize pow radians reflect refract round "
    "rsqrt saturate sign sin sincos sinh smoothstep sqrt step tan tanh tex1D tex1Dbias tex1Dgrad "
    "tex1Dlod tex1Dproj tex2D tex2Dbias tex2Dgrad tex2Dlod tex2Dproj tex3D tex3Dbias tex3Dgrad "
    "tex3Dlod tex3Dproj texCUBE texCUBEbias texCUBEgrad texCUBElod texCUBEproj transpose trunc "
    "Append RestartStrip CalculateLevelOfDetail CalculateLevelOfDetailUnclamped Gather GetDimensions "
    "GetSamplePosition Load Sample SampleBias SampleCmp SampleCmpLevelZero SampleGrad SampleLevel "
    "SetVertexShader SetGeometryShader SetPixelShader SetBlendState SetDepthStencilState SetRasterizerState "
    "SetRenderTargets CompileShader ConstructGSWithSO ";

// The Direct3D 9 set is a separate text, not a subset of the newer one: it has asm, decl and
// pixelfragment, and lacks the filter and blend state values. A word added for both APIs must be
// added to both texts.
constexpr const char* s_szDX9Operations =
    "asm asm_fragment bool column_major compile compile_fragment const discard decl DECL do "
    "double else extern false for half if in inline inout int matrix out pass PASS pixelfragment "
    "return register row_major sampler sampler1D sampler2D sampler3D samplerCUBE sampler_state "
    "shared stateblock stateblock_state static string struct technique TECHNIQUE texture texture1D "
    "texture2D texture3D textureCUBE true typedef uniform vector vertexfragment void volatile "
    "while";

// Stops at shader model 3, and lists only vertex and pixel profiles.
constexpr const char* s_szDX9Profiles =
    "vs_1_1 vs_2_0 vs_2_x vs_3_0 ps_1_1 ps_1_2 ps_1_3 ps_1_4 ps_2_0 ps_2_x ps_3_0";

// The vector and matrix words with sizes are generated, as in the other set. A few words, matrix
// and struct among them, also occur in the Direct3D 9 operations, so they reach the list under two
// kinds.
constexpr const char* s_szDX9Types = "matrix vector pixelshader vertexshader struct typedef ";

// Compared with the newer text, this one has no SV_ names, no RTARRAYINDEX and no transform names
// such as WORLDVIEW.
constexpr const char* s_szDX9Semantics =
    "BINORMAL BINORMAL0 BINORMAL1 BINORMAL2 BINORMAL3 BLENDINDICES BLENDINDICES0 BLENDINDICES1 "
    "BLENDINDICES2 BLENDINDICES3 BLENDINDICES4 BLENDINDICES5 BLENDINDICES6 BLENDINDICES7 BLENDWEIGHT "
    "BLENDWEIGHT0 BLENDWEIGHT1 BLENDWEIGHT2 BLENDWEIGHT3 BLENDWEIGHT4 BLENDWEIGHT5 BLENDWEIGHT6 "
    "BLENDWEIGHT7 COLOR COLOR0 COLOR1 COLOR2 COLOR3 COLOR4 COLOR5 COLOR6 COLOR7 NORMAL NORMAL0 "
    "NORMAL POSITION POSITION0 POSITION1 POSITIONT PSIZE PSIZE0 PSIZE1 PSIZE2 PSIZE3 TANGENT "
    "TANGENT0 TANGENT1 TANGENT2 TANGENT3 TESSFACTOR TESSFACTOR0 TESSFACTOR1 TESSFACTOR2 TESSFACTOR3 "
    "TEXCOORD TEXCOORD0 TEXCOORD1 TEXCOORD2 TEXCOORD3 TEXCOORD4 TEXCOORD5 TEXCOORD6 TEXCOORD7 "
    "VFACE VPOS DEPTH DEPTH0 DEPTH1 DEPTH2 DEPTH3 ";

// Here break, switch and namespace count as reserved, while the newer set lists them as
// operations. Moving a word between kinds therefore has to be done per set.
constexpr const char* s_szDX9Reserved =
    "auto break case catch char class default delete dynamic_cast dynamic_cast enum explicit "
    "friend goto long mutable namespace new operator private protected public reinterpret_cast "
    "short signed sizeof static_cast switch template this throw try typename union unsigned "
    "using virtual ";

// Holds plain functions only; the object methods and effect calls of the newer set have no
// counterpart here.
constexpr const char* s_szDX9Functions =
    "abs acos all any asin atan atan2 ceil clamp clip cos cosh cross D3DCOLORtoUBYTE ddx ddy "
    "degrees determinant distance dot exp exp2 faceforward floor fmod frac frexp fwidth isfinite "
    "isinf isnan ldexp length lerp lit log log2 log10 max min modf mul noise normalize pow "
    "radians reflect refract round rsqrt saturate sign sin sincos sinh smoothstep sqrt step "
    "tan tanh tex1D tex1Dbias tex1Dlod tex1Dgrad tex1Dproj tex2D tex2Dbias tex2Dlod tex2Dgrad "
    "tex2Dproj tex3D tex3Dbias tex3Dlod tex3Dgrad tex3Dproj texCUBEproj texCUBEbias texCUBElod "
    "texCUBEgrad texCUBE transpose";

// Each base word, then the base with 1 to 4, then the base with every RxC for R and C from 1 to 4; the words
// separated by single blanks.
std::string BuildTypeWords(std::initializer_list<const char*> bases)
{
    // One base gives 1 + 4 + 16 = 21 words. For float these run float, float1 to float4, then
    // float1x1, float1x2 and so on to float4x4, with rows before columns.
    std::string strWords;
    // The blank goes in front of a word, and only once the text has content, so the result neither
    // starts nor ends with one. Callers must therefore add a blank before appending more, and an
    // empty base list gives an empty text.
    auto addWord = [&strWords](const std::string& strWord)
    {
        if (!strWords.empty())
        {
            strWords += ' ';
        }
        strWords += strWord;
    };
    for (const char* szBase : bases)
    {
        const std::string strBase = szBase;
        addWord(strBase);
        for (int nSize = 1; nSize <= 4; ++nSize)
        {
            addWord(strBase + std::to_string(nSize));
        }
        for (int nRows = 1; nRows <= 4; ++nRows)
        {
            for (int nColumns = 1; nColumns <= 4; ++nColumns)
            {
                addWord(strBase + std::to_string(nRows) + "x" + std::to_string(nColumns));
            }
        }
    }
    return strWords;
}

// Both sets pass through here, which keeps the kinds and their order the same for the two APIs.
// The three pointers must not be null; the callers pass constant texts.
void AppendLists(KeyWordsList& keyWords, const std::string& strOperations, const std::string& strTypes,
                 const char* szSemantics, const char* szReserved, const char* szFunctions)
{
    // Drops whatever the caller's list held, so a list can be reused, but words gathered earlier
    // are lost.
    keyWords.clear();
    keyWords.push_back({KW_Op, strOperations});
    keyWords.push_back({KW_Type, strTypes});
    keyWords.push_back({KW_Semantics, szSemantics});
    keyWords.push_back({KW_Reserved, szReserved});
    keyWords.push_back({KW_Function, szFunctions});
}

} // namespace

bool GetHLSLKeyWords(KeyWordsList& keyWords, const D3D10ShaderObject& /*shaderObject*/)
{
    // Seven bases give 7 x 21 = 147 generated words. The added blank keeps the last of them,
    // float4x4, from fusing with snorm.
    const std::string strTypes =
        BuildTypeWords({"bool", "BOOL", "int", "uint", "half", "double", "float"}) + " " + s_szHLSLTypes;
    // Converting the first text to std::string makes the + a string concatenation; two const char
    // pointers cannot be added. The blank parts the last blend factor from the first profile.
    AppendLists(keyWords, std::string(s_szHLSLOperations) + " " + s_szHLSLProfiles, strTypes,
                s_szHLSLSemantics, s_szHLSLReserved, s_szHLSLFunctions);
    return true;
}

// A pixel 1.1 and a vertex 3.0 shader get identical lists, since none of the version arguments is
// read. The list is never empty, so the result is true for unknown versions too.
bool GetDX9HLSLKeyWords(KeyWordsList& keyWords, std::uint32_t /*versionType*/, std::uint32_t /*major*/,
                        std::uint32_t /*minor*/)
{
    // The bases leave out uint, which the newer set has, so uint4 is not a type word here: 6 x 21
    // = 126 words.
    const std::string strTypes =
        BuildTypeWords({"bool", "BOOL", "int", "half", "double", "float"}) + " " + s_szDX9Types;
    AppendLists(keyWords, std::string(s_szDX9Operations) + " " + s_szDX9Profiles, strTypes, s_szDX9Semantics,
                s_szDX9Reserved, s_szDX9Functions);
    return true;
}

} // namespace ShaderUtils
