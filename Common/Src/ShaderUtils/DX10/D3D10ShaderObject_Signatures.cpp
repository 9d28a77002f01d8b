// The input and output signatures (ISGN, OSGN): one element per register that the stage reads or writes.
#include "ShaderUtils/DX10/D3D10ShaderObject.h"

using ShaderUtils::ByteView;

namespace
{
constexpr std::uint32_t g_nSignatureHeaderSize = 8;
constexpr std::uint32_t g_nSignatureElementSize = 24;
constexpr std::uint32_t g_nSystemValueTarget = 64;
} // namespace

void D3D10ShaderObject::ResetInputSignature()
{
    m_nInputSignatureCount = 0;
    m_nInputSignatureWord = 0;
    m_vstrInputSemanticNames.clear();
    m_InputSignatures.clear();
}

void D3D10ShaderObject::ResetOutputSignature()
{
    m_nOutputSignatureCount = 0;
    m_nOutputSignatureWord = 0;
    m_vstrOutputSemanticNames.clear();
    m_OutputSignatures.clear();
    m_nRenderTargetCount = 0;
}

bool D3D10ShaderObject::ParseSignature(const ChunkCopy& chunk, std::uint32_t& nCount,
                                       std::uint32_t& nSecondWord, std::vector<std::string>& names,
                                       std::vector<D3D10_Signature>& elements)
{
    const ByteView data = ChunkData(chunk);
    std::uint32_t nElements = 0;
    std::uint32_t nWord = 0;
    if (chunk == nullptr || !data.ReadU32(0, nElements) || !data.ReadU32(4, nWord) ||
        !data.ContainsRecords(g_nSignatureHeaderSize, nElements, g_nSignatureElementSize))
    {
        return false;
    }
    std::vector<std::string> readNames;
    std::vector<D3D10_Signature> readElements;
    for (std::uint32_t i = 0; i < nElements; ++i)
    {
        const std::uint64_t nOffset = g_nSignatureHeaderSize + std::uint64_t(i) * g_nSignatureElementSize;
        std::uint32_t w[6] = {};
        data.ReadU32s(nOffset, w, 6);
        const D3D10_Signature element{w[0],
                                      w[1],
                                      w[2],
                                      w[3],
                                      w[4],
                                      static_cast<std::uint8_t>(w[5]),
                                      static_cast<std::uint8_t>(w[5] >> 8),
                                      static_cast<std::uint16_t>(w[5] >> 16)};
        std::string strName;
        if (element.dwNameOffset != 0 && !data.ReadCString(element.dwNameOffset, strName))
        {
            return false;
        }
        readNames.push_back(strName);
        readElements.push_back(element);
    }
    nCount = nElements;
    nSecondWord = nWord;
    names = std::move(readNames);
    elements = std::move(readElements);
    return true;
}

bool D3D10ShaderObject::ParseISGNChunk()
{
    ResetInputSignature();
    return ParseSignature(m_pISGNChunk, m_nInputSignatureCount, m_nInputSignatureWord,
                          m_vstrInputSemanticNames, m_InputSignatures);
}

bool D3D10ShaderObject::ParseOSGNChunk()
{
    ResetOutputSignature();
    if (!ParseSignature(m_pOSGNChunk, m_nOutputSignatureCount, m_nOutputSignatureWord,
                        m_vstrOutputSemanticNames, m_OutputSignatures))
    {
        return false;
    }
    for (const D3D10_Signature& element : m_OutputSignatures)
    {
        if (element.dwSystemValueType == g_nSystemValueTarget)
        {
            ++m_nRenderTargetCount;
        }
    }
    return true;
}
