/*
 * Wraps an emitted program in a shader container: resource definitions, input signature, output
 * signature, then the program chunk. The version token alone selects both the stage word of the
 * resource definitions and the tag of the program chunk.
 */
#include "GeneratedShaders.h"

namespace DXXTest
{

namespace
{

std::vector<Element> ElementsOf(const std::vector<QuillonTest::DXXSignatureElement>& signature)
{
    std::vector<Element> elements;
    for (const QuillonTest::DXXSignatureElement& e : signature)
    {
        // The semantic index is 0 throughout, so elements that share a name differ only in their
        // registers and masks.
        elements.push_back({e.strName, 0, e.nSystemValue, e.nRegister, e.nMask, e.bUInt});
    }
    return elements;
}

// The resource definitions' version word: the stage's tag in the high half, the model in the low one.
std::uint32_t ResourceVersionWord(std::uint32_t nProgramVersion)
{
    constexpr std::uint32_t g_ProgramTypeShift = 16;
    constexpr std::uint32_t g_Compute = 5;
    constexpr std::uint32_t g_Vertex = 1;
    constexpr std::uint32_t g_Model4 = 0x0400;
    // For 0x00050050 the shift gives 5 and the result is 0x43530400; a pixel program gives 0 and
    // takes the default. The low half names model 4 even for a model 5 program.
    switch (nProgramVersion >> g_ProgramTypeShift)
    {
    case g_Compute:
        return 0x43530000 | g_Model4;
    case g_Vertex:
        return 0xFFFE0000 | g_Model4;
    default:
        return 0xFFFF0000 | g_Model4;
    }
}

// Model 5 programs have a chunk tag of their own.
bool IsModel5(std::uint32_t nProgramVersion)
{
    constexpr std::uint32_t g_MajorShift = 4;
    constexpr std::uint32_t g_MajorMask = 0xF;
    // The mask drops the stage bits: 0x00050050 gives 5, and 0x00010040 gives 4.
    return ((nProgramVersion >> g_MajorShift) & g_MajorMask) >= 5;
}

} // namespace

Bytes GeneratedContainer(const QuillonTest::DXXShaderTokens& shader)
{
    return Container({EmptyResourceDefinitions(ResourceVersionWord(shader.nVersion)),
                      SignatureChunk("ISGN", ElementsOf(shader.inputs)),
                      SignatureChunk("OSGN", ElementsOf(shader.outputs)),
                      IsModel5(shader.nVersion) ? ProgramChunk("SHEX", shader.nVersion, shader.code)
                                                : ProgramChunk("SHDR", shader.nVersion, shader.code)});
}

} // namespace DXXTest
