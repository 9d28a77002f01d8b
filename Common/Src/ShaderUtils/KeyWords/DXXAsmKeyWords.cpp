/*
 * Builds the coloured word lists for one Direct3D 10/11 shader as blank-separated texts tagged
 * with a kind. The operation half picks the program type's stage row, then sorts the opcode table
 * rows valid for that stage into four texts. The register half reads the shader object's counts,
 * bindings, signatures and declarations and writes them into a single text, with bindings going
 * through a writer that drops repeats. Both halves append, and only the combined entry point
 * clears the list first.
 */
#include "ShaderUtils/KeyWords/DXXAsmKeyWords.h"

#include "DX10OpCodeTable.h"
#include "ShaderUtils/DX10/D3D10ShaderObject.h"
#include "ShaderUtils/KeyWords/KeyWordText.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace ShaderUtils
{
namespace
{

using namespace NEB_ShaderDebugger;

// Goes in front for any program type, even an unknown one. The trailing blank matters: profiles
// and mnemonics are appended directly, and without it the last word would fuse with the next.
constexpr const char* s_szOperationHeader =
    "constant linear centroid linearCentroid linearNoperspective linearNoperspectiveCentroid "
    "dynamicIndexed immediateIndexed mode_default float noperspective position refactoringAllowed "
    " ClipDistance CullDistance Coverage Depth IsFrontFace Position RenderTargetArrayIndex "
    "SampleIndex Target ViewportArrayIndex InstanceID PrimitiveID VertexID Buffer Texture1D "
    "Texture1DArray Texture2D Texture2DArray Texture3D TextureCube Texture2DMS Texture2DMSArray "
    "TextureCubeArray buffer texture1d texture1darray texture2d texture2darray texture3d texturecube "
    "texture2dms texture2dmsarray texturecubearray UNORM SNORM SINT UINT FLOAT unorm snorm "
    "sint uint float default mode_default comparison mode_comparison mono mode_mono ";

constexpr const char* s_szPixelProfile =
    "ps_4_0 ps_4_1 ps_5_0 dcl_input_ps dcl_input_primitiveID dcl_input_isFrontFace dcl_input_clipDistance "
    " dcl_input_cullDistance dcl_input_position dcl_input_renderTargetArrayIndex  "
    "dcl_input_viewportArrayIndex ";

constexpr const char* s_szVertexProfile =
    "vs_4_0 vs_4_1 vs_5_0 dcl_input_vertexID dcl_input_instanceID instance_id ";

constexpr const char* s_szGeometryProfile =
    "gs_4_0 gs_4_1 gs_5_0 dcl_input_primitiveID dcl_output_primitiveID dcl_output_isFrontFace "
    "dcl_maxout rendertarget_array_index ";

constexpr const char* s_szComputeThreadIds =
    "vThreadID vThreadGroupID vThreadIDInGroupFlattened vThreadIDInGroup ";

// Ties a stage's profile text to the bit tested against an opcode row's stage mask. The array is
// indexed directly by program type, so the order of its rows must not change.
struct StageRow
{
    const char* szProfiles;
    std::uint32_t stageBit;
};

// By program type: pixel, vertex, geometry, hull, domain, compute.
constexpr std::array<StageRow, 6> s_Stages = {{
    {s_szPixelProfile, SM_Pixel},
    {s_szVertexProfile, SM_Vertex},
    {s_szGeometryProfile, SM_Geometry},
    {"hs_5_0 ", SM_Hull},
    {"ds_5_0 ", SM_Domain},
    {"cs_4_0 cs_4_1 cs_5_0 ", SM_Compute},
}};

// These two values are also indexes into s_Stages, so they must keep agreeing with the pixel and
// compute rows there.
constexpr std::uint32_t PROGRAM_TYPE_PIXEL = 0;
constexpr std::uint32_t PROGRAM_TYPE_COMPUTE = 5;
constexpr std::uint32_t SHADER_MODEL_5 = 0x50;
constexpr std::uint32_t STAT_TEMP_REGISTER_WORD = 1;

// Register limits of the format.
constexpr std::uint32_t MAX_TEMP_REGISTERS = 4096;
constexpr std::uint32_t MAX_IMMEDIATE_CONSTANTS = 4096;
// Limits are exclusive: 15 admits cb0 to cb14, and 128 admits t0 to t127.
constexpr std::uint32_t MAX_CONSTANT_BUFFERS = 15;
constexpr std::uint32_t MAX_SAMPLERS = 16;
constexpr std::uint32_t MAX_RESOURCES = 128;
constexpr std::uint32_t MAX_UAVS = 64;

// Resource-binding input types.
enum : std::uint32_t
{
    // Values follow the D3D_SHADER_INPUT_TYPE numbering and are compared with a binding's
    // dwInputType, so they cannot be renumbered.
    BIND_CBUFFER = 0,
    BIND_TBUFFER = 1,
    BIND_TEXTURE = 2,
    BIND_SAMPLER = 3,
    BIND_UAV_RWTYPED = 4,
    BIND_STRUCTURED = 5,
    BIND_UAV_RWSTRUCTURED = 6,
    BIND_BYTEADDRESS = 7,
    BIND_UAV_RWBYTEADDRESS = 8,
    BIND_UAV_APPEND_STRUCTURED = 9,
    BIND_UAV_CONSUME_STRUCTURED = 10,
    BIND_UAV_RWSTRUCTURED_WITH_COUNTER = 11,
};

struct RegisterSpace
{
    const char* szPrefix;
    std::uint32_t nLimit;
};

// Used as an index into both s_Spaces and m_Written; a new space needs its row at the same
// position, before SPACE_COUNT.
enum BindingSpace : std::size_t
{
    SPACE_CONSTANT_BUFFERS,
    SPACE_SAMPLERS,
    SPACE_RESOURCES,
    SPACE_UAVS,
    SPACE_COUNT
};

constexpr std::array<RegisterSpace, SPACE_COUNT> s_Spaces = {{
    {"cb", MAX_CONSTANT_BUFFERS},
    {"s", MAX_SAMPLERS},
    {"t", MAX_RESOURCES},
    {"u", MAX_UAVS},
}};

// Writes the words of binding ranges, each register once and only inside its space, so that however many
// bindings a container lists and however far they claim to reach, there are no more words than registers.
class CBindingWords
{
public:
    // Keeps a reference, so words land at the current end of the caller's text, which must outlive
    // this object. One flag per register is allocated up front, which fixes the index range that
    // AddRange may touch.
    explicit CBindingWords(std::string& strText) : m_strText(strText)
    {
        for (std::size_t nSpace = 0; nSpace < SPACE_COUNT; ++nSpace)
        {
            m_Written[nSpace].assign(s_Spaces[nSpace].nLimit, false);
        }
    }

    void AddRange(BindingSpace space, std::uint32_t nFirst, std::uint32_t nCount)
    {
        // The sum is taken in 64 bits because a 32-bit one could wrap. With first 2 and count
        // 0xFFFFFFFF it would wrap to 1 and write nothing; here it is clipped to the limit, giving
        // t2 to t127. A zero count, or a first register at or past the limit, leaves the loop
        // empty, so the flags are never indexed out of range.
        const std::uint64_t nEnd =
            std::min<std::uint64_t>(std::uint64_t{nFirst} + nCount, s_Spaces[space].nLimit);
        for (std::uint64_t nRegister = nFirst; nRegister < nEnd; ++nRegister)
        {
            if (!m_Written[space][nRegister])
            {
                m_Written[space][nRegister] = true;
                AppendNumberedRange(m_strText, s_Spaces[space].szPrefix,
                                    static_cast<std::uint32_t>(nRegister), 1);
            }
        }
    }

    // Chooses the register letter from the input type. Overlapping bindings are harmless, since
    // AddRange skips registers already written.
    void AddBinding(const D3D10ShaderObject::D3D10_ResourceBinding& binding)
    {
        const std::uint32_t nFirst = binding.dwBindPoint;
        const std::uint32_t nCount = binding.dwBindCount;
        switch (binding.dwInputType)
        {
        case BIND_CBUFFER:
            AddRange(SPACE_CONSTANT_BUFFERS, nFirst, nCount);
            return;
        case BIND_SAMPLER:
            AddRange(SPACE_SAMPLERS, nFirst, nCount);
            return;
        // Texture buffers share the t registers with textures, unlike constant buffers, which use
        // cb.
        case BIND_TBUFFER:
        case BIND_TEXTURE:
        case BIND_STRUCTURED:
        case BIND_BYTEADDRESS:
        case BIND_UAV_CONSUME_STRUCTURED:
            AddRange(SPACE_RESOURCES, nFirst, nCount);
            return;
        case BIND_UAV_RWTYPED:
        case BIND_UAV_RWSTRUCTURED:
        case BIND_UAV_RWBYTEADDRESS:
        case BIND_UAV_APPEND_STRUCTURED:
        case BIND_UAV_RWSTRUCTURED_WITH_COUNTER:
            // These types are written under both letters: one bound at point 1 with count 1 gives
            // t1 and u1. If a texture already wrote t1, only u1 is added.
            AddRange(SPACE_RESOURCES, nFirst, nCount);
            AddRange(SPACE_UAVS, nFirst, nCount);
            return;
        default:
            AddRange(SPACE_UAVS, nFirst, nCount);
            return;
        }
    }

private:
    std::string& m_strText;
    std::array<std::vector<bool>, SPACE_COUNT> m_Written;
};

// Writes one word per signature element without tracking repeats, so two elements packed into
// register 1 give the same word twice.
void AppendSignature(std::string& strText, const std::vector<D3D10ShaderObject::D3D10_Signature>& signatures,
                     const char* szPrefix)
{
    for (const D3D10ShaderObject::D3D10_Signature& signature : signatures)
    {
        AppendNumberedRange(strText, szPrefix, signature.dwRegister, 1);
    }
}

void AppendNames(std::string& strText, const std::vector<std::string>& names)
{
    for (const std::string& strName : names)
    {
        (strText += strName) += ' ';
    }
}

} // namespace

bool GetDXXAsmKeyWords(KeyWordsList& keyWords, const D3D10ShaderObject& shaderObject)
{
    // The two calls below only append, so clearing has to happen here, once. Their order puts the
    // operation entries ahead of the register entry.
    keyWords.clear();
    GetDXXAsmOpKeyWords(keyWords, shaderObject);
    GetDXXRegKeyWords(keyWords, shaderObject);
    return !keyWords.empty();
}

bool GetDXXAsmOpKeyWords(KeyWordsList& keyWords, const D3D10ShaderObject& shaderObject)
{
    std::string strOperations = s_szOperationHeader;
    std::string strTexture;
    std::string strInteger;
    std::string strDouble;
    const std::uint32_t programType = shaderObject.GetProgramType();
    // The bounds check comes before indexing because the program type comes from the shader
    // object. A type of 6 or more gives bit 0, which skips the profiles and also fails the mask
    // test for each table row.
    const std::uint32_t stageBit = programType < s_Stages.size() ? s_Stages[programType].stageBit : 0;
    if (stageBit != 0)
    {
        strOperations += s_Stages[programType].szProfiles;
    }
    const DX10OpCodeInfo* pTable = GetDX10OpCodeTable();
    for (std::uint32_t nRow = 0; nRow < GetDX10OpCodeCount(); ++nRow)
    {
        const DX10OpCodeInfo& row = pTable[nRow];
        // A row may serve several stages; it is kept when its mask shares the current stage's bit.
        if ((row.stageMask & stageBit) == 0)
        {
            continue;
        }
        // Classes not named in the switch, control flow or float arithmetic for instance, stay in
        // the general operations text.
        std::string* pText = &strOperations;
        switch (row.opClass)
        {
        case OCC_Integer:
        case OCC_Atomic:
            pText = &strInteger;
            break;
        case OCC_Double:
            pText = &strDouble;
            break;
        case OCC_Load:
        case OCC_Store:
            pText = &strTexture;
            break;
        default:
            break;
        }
        (*pText += row.mnemonics) += ' ';
    }
    // The four entries are pushed even when their text is empty, so their number and order do not
    // depend on the shader.
    keyWords.push_back({KW_Op, strOperations});
    keyWords.push_back({KW_TextureOp, strTexture});
    keyWords.push_back({KW_IntOp, strInteger});
    keyWords.push_back({KW_DoubleOp, strDouble});
    return !keyWords.empty();
}

bool GetDXXRegKeyWords(KeyWordsList& keyWords, const D3D10ShaderObject& shaderObject)
{
    std::string strText = "null l icb ";
    AppendNumberedWords(strText, "icb",
                        std::min(shaderObject.GetImmediateConstantCount(), MAX_IMMEDIATE_CONSTANTS));
    // The count is capped before any word is written: a declared 1,000,000 temporaries is treated
    // as 4096.
    AppendNumberedWords(strText, "r",
                        std::min(shaderObject.GetStatistics()[STAT_TEMP_REGISTER_WORD], MAX_TEMP_REGISTERS));
    if (shaderObject.GetShaderVersion() >= SHADER_MODEL_5)
    {
        strText += "this ";
    }
    const std::uint32_t programType = shaderObject.GetProgramType();
    if (programType == PROGRAM_TYPE_COMPUTE)
    {
        strText += s_szComputeThreadIds;
    }
    // Shares strText with the direct appends around it; one writer serves the whole loop, because
    // its flags are what remove repeats across bindings.
    CBindingWords bindingWords(strText);
    for (const D3D10ShaderObject::D3D10_ResourceBinding& binding : shaderObject.GetResourceBindings())
    {
        bindingWords.AddBinding(binding);
    }
    // The bare v is added even when there are no input signatures.
    strText += "v ";
    AppendSignature(strText, shaderObject.GetInputSignatures(), "v");
    AppendNames(strText, shaderObject.GetInputSemanticNames());
    AppendSignature(strText, shaderObject.GetOutputSignatures(), "o");
    // Depth and coverage outputs have names of their own instead of an o number, and are added for
    // pixel shaders whether or not this shader writes them.
    if (programType == PROGRAM_TYPE_PIXEL)
    {
        strText += "oDepth oMask ";
    }
    AppendNames(strText, shaderObject.GetOutputSemanticNames());
    // One word per declared array, such as x0; the array's length plays no part here.
    for (const D3D10ShaderObject::D3D10_IndexableTempRegister& temp :
         shaderObject.GetIndexableTempRegisters())
    {
        AppendNumberedRange(strText, "x", temp.dwRegister, 1);
    }
    for (const D3D10ShaderObject::D3D10_GlobalMemoryRegister& memory :
         shaderObject.GetGlobalMemoryRegisters())
    {
        AppendNumberedRange(strText, "g", memory.dwRegister, 1);
    }
    strText += GetColourSwizzleWords();
    strText += GetComponentSwizzleWords();
    keyWords.push_back({KW_Reg, strText});
    return true;
}

} // namespace ShaderUtils
