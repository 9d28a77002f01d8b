// Turning edited tables back into chunks: the signatures (ISGN, OSGN) and the resource definitions (RDEF).
// Every name and type is written once; offset fields are filled in when the positions are known, and every
// offset in a written chunk points at data written into that same chunk.
#include "ShaderUtils/DX10/D3D10ShaderObject.h"

#include "ShaderUtils/DX10/ChunkBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

using namespace ShaderUtils;

namespace
{

constexpr std::uint32_t g_nSignatureSecondWord = 8;

// The header of a signature chunk's data: the element count and a word that writers set to 8.
struct SGN_Header
{
    std::uint32_t dwSignatures;
    std::uint32_t dwSecondWord;
};

// The seven words that begin the data of every RDEF chunk; shader model 5 follows them with its RD11 words.
struct RDEF_Header
{
    std::uint32_t dwConstantBuffers;
    std::uint32_t dwConstantBufferOffset;
    std::uint32_t dwBindings;
    std::uint32_t dwBindingOffset;
    std::uint32_t dwVersion;
    std::uint32_t dwFlags;
    std::uint32_t dwCreatorOffset;
};

// Writes a header of 32-bit fields in their order.
template <typename Header>
void WriteHeaderWords(ChunkBuffer& buffer, const Header& header)
{
    static_assert(sizeof(Header) % 4 == 0);
    std::uint32_t words[sizeof(Header) / 4] = {};
    std::memcpy(words, &header, sizeof(Header));
    for (const std::uint32_t w : words)
    {
        buffer.WriteU32(w);
    }
}

// Where a header field lies in the chunk, to fill it in once its value is known.
constexpr std::uint64_t g_nRDEFConstantBufferOffsetAt =
    g_nChunkHeaderSize + offsetof(RDEF_Header, dwConstantBufferOffset);
constexpr std::uint64_t g_nRDEFCreatorOffsetAt = g_nChunkHeaderSize + offsetof(RDEF_Header, dwCreatorOffset);
constexpr std::uint32_t g_nSystemValueTarget = 64;
constexpr std::uint32_t g_nInputTypeUAVRWByteAddress = 8;
constexpr std::uint32_t g_nRDEFHeaderSize = 28;
constexpr std::uint32_t g_nRDEF11HeaderSize = 60;
constexpr std::uint32_t g_nVariableDefaultAt = 20;
constexpr std::uint32_t g_nVariableTypeAt = 16;
constexpr std::uint32_t g_nConstantBufferVariablesAt = 8;
constexpr std::uint32_t g_nMemberTypeAt = 4;
// Shader model 5's trailing variable words: no texture and no sampler slots.
constexpr std::uint32_t g_VariableTrailer11[4] = {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0};

// The RD11 header that shader model 5 puts after the seven common words: record sizes of the layout.
constexpr std::uint32_t g_RD11Words[8] = {0x31314452, 60, 24, 32, 40, 36, 12, 0};

// RDEF's program-type codes, by the program's type (pixel, vertex, geometry, hull, domain, compute).
constexpr std::uint32_t g_RDEFProgramTypes[6] = {0xFFFF, 0xFFFE, 0x4753, 0x4853, 0x4453, 0x4353};

void WriteSignatureElement(ChunkBuffer& buffer, const D3D10ShaderObject::D3D10_Signature& element)
{
    buffer.WriteU32(element.dwNameOffset);
    buffer.WriteU32(element.dwSemanticIndex);
    buffer.WriteU32(element.dwSystemValueType);
    buffer.WriteU32(element.dwComponentType);
    buffer.WriteU32(element.dwRegister);
    buffer.WriteU32(element.nMask | (element.nReadWriteMask << 8) | (std::uint32_t(element.wStream) << 16));
}

} // namespace

// The state of one RDEF writer run: the buffer, the two packers and the fields still to be filled in.
struct D3D10ShaderObject::RDEFWriter
{
    RDEFWriter(const D3D10ShaderObject& source, bool bModel5)
        : object(source), bShaderModel5(bModel5),
          types(g_nChunkHeaderSize, bModel5 ? D3D10_Type::g_nSize : D3D10_Type::g_nSizeSM4)
    {
    }

    const D3D10ShaderObject& object;
    bool bShaderModel5;
    ChunkBuffer buffer;
    CDataPacker<std::string> names{g_nChunkHeaderSize};
    // Shader model 4 writes its 16-byte type records, not the 36 bytes the table holds.
    CDataPacker<D3D10_Type> types;
    std::map<std::uint64_t, std::string> mNameOffsetLocations;
    std::map<std::uint64_t, D3D10_Type> mTypeOffsetLocations;

    std::uint32_t DataOffset() const
    {
        return static_cast<std::uint32_t>(buffer.Position() - g_nChunkHeaderSize);
    }

    void WriteHeader(std::uint32_t nVersion)
    {
        buffer.WriteU32(g_nFourCC_RDEF);
        buffer.WriteU32(0);
        const std::uint32_t nHeaderSize = bShaderModel5 ? g_nRDEF11HeaderSize : g_nRDEFHeaderSize;
        // The bindings follow the header; the other offsets are filled in when their data is written.
        const RDEF_Header header{object.m_nConstantBufferCount,
                                 0,
                                 static_cast<std::uint32_t>(object.m_ResourceBindings.size()),
                                 nHeaderSize,
                                 nVersion,
                                 object.m_dwRDEFFlags,
                                 0};
        WriteHeaderWords(buffer, header);
        if (!bShaderModel5)
        {
            return;
        }
        // A held shader-model-5 header keeps its own RD11 words; a new one gets the layout's record sizes.
        if (object.m_RDEF11Header.size() == g_nRDEF11HeaderSize)
        {
            buffer.Write(object.m_RDEF11Header.data() + g_nRDEFHeaderSize,
                         g_nRDEF11HeaderSize - g_nRDEFHeaderSize);
            return;
        }
        for (const std::uint32_t w : g_RD11Words)
        {
            buffer.WriteU32(w);
        }
    }

    void WriteBindings()
    {
        for (const D3D10_ResourceBinding& binding : object.m_ResourceBindings)
        {
            mNameOffsetLocations[buffer.Position()] = object.GetString(binding.dwNameOffset);
            const std::uint32_t w[8] = {0,
                                        binding.dwInputType,
                                        binding.dwReturnType,
                                        binding.dwDimension,
                                        binding.dwNumSamples,
                                        binding.dwBindPoint,
                                        binding.dwBindCount,
                                        binding.dwFlags};
            for (const std::uint32_t word : w)
            {
                buffer.WriteU32(word);
            }
        }
        for (const D3D10_ResourceBinding& binding : object.m_ResourceBindings)
        {
            names.Add(object.GetString(binding.dwNameOffset), buffer);
        }
    }

    // Returns the positions of the buffers' variable-offset fields.
    std::vector<std::uint64_t> WriteConstantBuffers()
    {
        std::vector<std::uint64_t> vnConstBufferDescOffset;
        if (object.m_ConstantBuffers.empty())
        {
            return vnConstBufferDescOffset;
        }
        buffer.PadToDoubleWord();
        buffer.WriteU32At(g_nRDEFConstantBufferOffsetAt, DataOffset());
        for (const D3D10_ConstantBuffer& cb : object.m_ConstantBuffers)
        {
            mNameOffsetLocations[buffer.Position()] = object.GetString(cb.dwNameOffset);
            vnConstBufferDescOffset.push_back(buffer.Position() + g_nConstantBufferVariablesAt);
            const std::uint32_t w[6] = {0, cb.dwVariableCount, 0, cb.dwSize, cb.dwFlags, cb.dwBufferType};
            for (const std::uint32_t word : w)
            {
                buffer.WriteU32(word);
            }
        }
        // Compiler output names every constant buffer by a binding too; a buffer that has none still gets its
        // name, so that no offset points at nothing.
        for (const D3D10_ConstantBuffer& cb : object.m_ConstantBuffers)
        {
            names.Add(object.GetString(cb.dwNameOffset), buffer);
        }
        return vnConstBufferDescOffset;
    }

    void WriteVariables(const std::vector<std::uint64_t>& vnConstBufferDescOffset)
    {
        std::size_t v = 0;
        for (std::size_t i = 0; i < object.m_ConstantBuffers.size(); ++i)
        {
            const std::size_t nFirst = v;
            const std::size_t nEnd = std::min<std::size_t>(v + object.m_ConstantBuffers[i].dwVariableCount,
                                                           object.m_Variables.size());
            buffer.PadToDoubleWord();
            buffer.WriteU32At(vnConstBufferDescOffset[i], DataOffset());
            std::vector<std::uint64_t> defaultLocations;
            for (v = nFirst; v < nEnd; ++v)
            {
                defaultLocations.push_back(WriteVariableRecord(object.m_Variables[v]));
            }
            for (v = nFirst; v < nEnd; ++v)
            {
                const D3D10_Variable& variable = object.m_Variables[v];
                names.Add(object.GetString(variable.dwNameOffset), buffer);
                WriteType(variable.dwTypeOffset);
                WriteDefaultValue(object.m_VariableDefaults[v], defaultLocations[v - nFirst]);
            }
        }
    }

    // Returns the position of its default-value field.
    std::uint64_t WriteVariableRecord(const D3D10_Variable& variable)
    {
        const std::uint64_t nPosition = buffer.Position();
        mNameOffsetLocations[nPosition] = object.GetString(variable.dwNameOffset);
        mTypeOffsetLocations[nPosition + g_nVariableTypeAt] = TypeAt(variable.dwTypeOffset);
        const std::uint32_t w[6] = {0, variable.dwStartOffset, variable.dwSize, variable.dwFlags, 0, 0};
        for (const std::uint32_t word : w)
        {
            buffer.WriteU32(word);
        }
        if (bShaderModel5)
        {
            for (const std::uint32_t word : g_VariableTrailer11)
            {
                buffer.WriteU32(word);
            }
        }
        return nPosition + g_nVariableDefaultAt;
    }

    void WriteDefaultValue(const std::vector<std::uint8_t>& bytes, std::uint64_t nLocation)
    {
        if (bytes.empty())
        {
            return;
        }
        buffer.PadToDoubleWord();
        buffer.WriteU32At(nLocation, DataOffset());
        buffer.Write(bytes.data(), bytes.size());
    }

    D3D10_Type TypeAt(std::uint32_t nTypeOffset) const
    {
        const auto it = object.m_Types.find(nTypeOffset);
        return it != object.m_Types.end() ? it->second : D3D10_Type();
    }

    // The type's name (shader model 5), the type record and, for a structure, its member list and the
    // members' names and types, each once. Parsing rejected cycles, so the recursion ends.
    void WriteType(std::uint32_t nTypeOffset)
    {
        const D3D10_Type type = TypeAt(nTypeOffset);
        if (types.GetOffset(type) != 0)
        {
            return;
        }
        std::string strName;
        if (bShaderModel5 && type.GetNameOffset() != 0)
        {
            strName = object.GetString(type.GetNameOffset());
            names.Add(strName, buffer);
        }
        buffer.PadToDoubleWord();
        const std::uint64_t nPosition = buffer.Position();
        types.Add(type, buffer);
        buffer.WriteU32At(nPosition + D3D10_Type::g_nMemberOffsetAt, 0);
        if (bShaderModel5)
        {
            buffer.WriteU32At(nPosition + D3D10_Type::g_nNameOffsetAt,
                              static_cast<std::uint32_t>(names.GetOffset(strName)));
        }
        const auto members = object.m_TypeMembers.find(nTypeOffset);
        if (members == object.m_TypeMembers.end() || members->second.empty())
        {
            return;
        }
        buffer.WriteU32At(nPosition + D3D10_Type::g_nMemberOffsetAt, DataOffset());
        for (const D3D10_TypeMember& member : members->second)
        {
            mNameOffsetLocations[buffer.Position()] = object.GetString(member.dwNameOffset);
            mTypeOffsetLocations[buffer.Position() + g_nMemberTypeAt] = TypeAt(member.dwTypeOffset);
            buffer.WriteU32(0);
            buffer.WriteU32(0);
            buffer.WriteU32(member.dwOffset);
        }
        for (const D3D10_TypeMember& member : members->second)
        {
            names.Add(object.GetString(member.dwNameOffset), buffer);
            WriteType(member.dwTypeOffset);
        }
    }

    void FillOffsets()
    {
        for (const auto& [nPosition, strName] : mNameOffsetLocations)
        {
            buffer.WriteU32At(nPosition, static_cast<std::uint32_t>(names.GetOffset(strName)));
        }
        for (const auto& [nPosition, type] : mTypeOffsetLocations)
        {
            buffer.WriteU32At(nPosition, static_cast<std::uint32_t>(types.GetOffset(type)));
        }
    }

    void WriteCreator()
    {
        buffer.WriteU32At(g_nRDEFCreatorOffsetAt, DataOffset());
        buffer.Write(object.m_strCreator.c_str(), object.m_strCreator.size() + 1);
        buffer.PadToDoubleWord();
        buffer.WriteU32At(4, DataOffset());
    }
};

void* D3D10ShaderObject::BuildSignatureChunk(std::uint32_t dwChunkType, std::uint32_t dwSignatures,
                                             const std::vector<std::string>& strSemanticNames,
                                             const std::vector<D3D10_Signature>& signatures)
{
    if (strSemanticNames.size() != dwSignatures || signatures.size() != dwSignatures)
    {
        return nullptr;
    }
    ChunkBuffer buffer;
    CDataPacker<std::string> names(g_nChunkHeaderSize);
    std::map<std::uint64_t, std::string> mNameOffsetLocations;
    buffer.WriteU32(dwChunkType);
    buffer.WriteU32(0);
    WriteHeaderWords(buffer, SGN_Header{dwSignatures, g_nSignatureSecondWord});
    for (std::uint32_t i = 0; i < dwSignatures; ++i)
    {
        mNameOffsetLocations[buffer.Position()] = strSemanticNames[i];
        WriteSignatureElement(buffer, signatures[i]);
    }
    for (const std::string& strName : strSemanticNames)
    {
        names.Add(strName, buffer);
    }
    buffer.PadToDoubleWord();
    for (const auto& [nPosition, strName] : mNameOffsetLocations)
    {
        buffer.WriteU32At(nPosition, static_cast<std::uint32_t>(names.GetOffset(strName)));
    }
    buffer.WriteU32At(4, static_cast<std::uint32_t>(buffer.Position() - g_nChunkHeaderSize));
    return buffer.CopyBytes();
}

bool D3D10ShaderObject::RebuildISGNChunk()
{
    m_pISGNChunk.reset(static_cast<std::uint8_t*>(BuildSignatureChunk(
        g_nFourCC_ISGN, m_nInputSignatureCount, m_vstrInputSemanticNames, m_InputSignatures)));
    return m_pISGNChunk != nullptr;
}

bool D3D10ShaderObject::RebuildOSGNChunk()
{
    m_pOSGNChunk.reset(static_cast<std::uint8_t*>(BuildSignatureChunk(
        g_nFourCC_OSGN, m_nOutputSignatureCount, m_vstrOutputSemanticNames, m_OutputSignatures)));
    return m_pOSGNChunk != nullptr;
}

bool D3D10ShaderObject::AddInputSignature(const std::string& strName, const D3D10_Signature& signature)
{
    ++m_nInputSignatureCount;
    m_vstrInputSemanticNames.push_back(strName);
    m_InputSignatures.push_back(signature);
    return true;
}

bool D3D10ShaderObject::AddOutputSignature(const std::string& strName, const D3D10_Signature& signature)
{
    ++m_nOutputSignatureCount;
    m_vstrOutputSemanticNames.push_back(strName);
    m_OutputSignatures.push_back(signature);
    if (signature.dwSystemValueType == g_nSystemValueTarget)
    {
        ++m_nRenderTargetCount;
    }
    return true;
}

bool D3D10ShaderObject::AddUAVBinding(std::uint32_t nBindPoint, const char* szName)
{
    const D3D10_ResourceBinding binding{
        AddString(szName), g_nInputTypeUAVRWByteAddress, 0, 0, 0, nBindPoint, 1, 0};
    m_ResourceBindings.push_back(binding);
    return true;
}

std::uint32_t D3D10ShaderObject::GetRDEFVersionForWriting() const
{
    if (m_pRDEFChunk != nullptr)
    {
        return m_dwRDEFVersion;
    }
    // A container stripped of its resource definitions gets new ones that name the program's own model.
    const std::uint32_t nType = GetProgramType();
    const std::uint32_t nMajor = (m_dwVersionToken >> 4) & 0xF;
    const std::uint32_t nMinor = m_dwVersionToken & 0xF;
    const std::uint32_t nTypeCode = nType < std::size(g_RDEFProgramTypes) ? g_RDEFProgramTypes[nType] : 0;
    return (nTypeCode << 16) | (nMajor << 8) | nMinor;
}

bool D3D10ShaderObject::BuildRDEFChunk()
{
    if (m_pRDEFChunk == nullptr && GetShaderCodeChunk() == nullptr)
    {
        return false;
    }
    const std::uint32_t nVersion = GetRDEFVersionForWriting();
    RDEFWriter writer(*this, (nVersion & 0xFFFF) >= 0x0500);
    writer.WriteHeader(nVersion);
    writer.WriteBindings();
    writer.WriteVariables(writer.WriteConstantBuffers());
    writer.FillOffsets();
    writer.WriteCreator();
    const std::unique_ptr<void, FreeChunk> pChunk(writer.buffer.CopyBytes());
    if (pChunk == nullptr)
    {
        return false;
    }
    return SetRDEFChunk(pChunk.get());
}
