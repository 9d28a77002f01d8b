/*
 * Gives checked access to the tables of a debug-information chunk. Open must succeed first: it
 * decodes the header, checks that the tables and the two stores fit in the data, and keeps views
 * of them. Each record reader then passes its table's offset and count to ReadRecord, which copies
 * the record's words and lets the Decode overload for that type spread them over the fields. Names
 * and index lists come from the string and value stores by offset.
 */
#include "ShaderUtils/DX10/ShaderDebugInfoFormat.h"

#include <bit>

namespace ShaderUtils
{
namespace
{

constexpr std::uint64_t g_nWordBytes = 4;

// Keeps the bits and changes the type: 0xFFFFFFFF becomes -1.
std::int32_t AsSigned(std::uint32_t n)
{
    return std::bit_cast<std::int32_t>(n);
}

// Reads the bits as an IEEE float: 0x3F800000 becomes 1.0.
float AsFloat(std::uint32_t n)
{
    return std::bit_cast<float>(n);
}

// Like the other brace-filled overloads, relies on the members being declared in the order of the
// words; moving a member would silently swap fields. `w` must hold at least g_nWords words of the
// record type.
void Decode(const std::uint32_t* w, D3D10_SHADER_DEBUG_FILE_INFO& r)
{
    r = {w[0], w[1], w[2], w[3]};
}

// The value range is stored three times: words 1 and 2 unsigned, 3 and 4 signed, 5 and 6 float.
void Decode(const std::uint32_t* w, D3D10_SHADER_DEBUG_OUTPUTVAR& r)
{
    r = {w[0], w[1], w[2], AsSigned(w[3]), AsSigned(w[4]), AsFloat(w[5]), AsFloat(w[6]), w[7], w[8]};
}

// Three words, four components, then four variables of nine words each: the last starts at word 7
// + 3 * 9 = 34 and ends at 42, which puts the index fields at 43 and 44.
void Decode(const std::uint32_t* w, D3D10_SHADER_DEBUG_OUTPUTREG_INFO& r)
{
    r.OutputRegisterSet = w[0];
    r.OutputReg = w[1];
    r.TempArrayReg = w[2];
    for (std::size_t c = 0; c < 4; ++c)
    {
        r.OutputComponents[c] = w[3 + c];
        Decode(w + 7 + c * D3D10_SHADER_DEBUG_OUTPUTVAR::g_nWords, r.OutputVars[c]);
    }
    r.IndexReg = w[43];
    r.IndexComp = w[44];
}

// Both output records are decoded whatever uOutputs says, since their room is fixed: 3 + 2 * 45 =
// 93 is where the token index follows.
void Decode(const std::uint32_t* w, D3D10_SHADER_DEBUG_INST_INFO& r)
{
    r.Id = w[0];
    r.Opcode = w[1];
    r.uOutputs = w[2];
    Decode(w + 3, r.pOutputs[0]);
    Decode(w + 3 + D3D10_SHADER_DEBUG_OUTPUTREG_INFO::g_nWords, r.pOutputs[1]);
    r.TokenId = w[93];
    r.NestingLevel = w[94];
    r.Scopes = w[95];
    r.ScopeInfo = w[96];
    r.AccessedVars = w[97];
    r.AccessedVarsInfo = w[98];
}

void Decode(const std::uint32_t* w, D3D10_SHADER_DEBUG_VAR_INFO& r)
{
    r = {w[0], w[1], w[2], w[3], w[4], w[5]};
}

void Decode(const std::uint32_t* w, D3D10_SHADER_DEBUG_INPUT_INFO& r)
{
    r = {w[0], w[1], w[2], w[3], w[4], w[5]};
}

void Decode(const std::uint32_t* w, D3D10_SHADER_DEBUG_TOKEN_INFO& r)
{
    r = {w[0], w[1], w[2], w[3], w[4]};
}

void Decode(const std::uint32_t* w, D3D10_SHADER_DEBUG_SCOPE_INFO& r)
{
    r = {w[0], w[1], w[2], w[3], w[4]};
}

void Decode(const std::uint32_t* w, D3D10_SHADER_DEBUG_SCOPEVAR_INFO& r)
{
    r = {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10]};
}

void Decode(const std::uint32_t* w, D3D10_SHADER_DEBUG_INFO& r)
{
    r = {w[0],  w[1],  w[2],  w[3],  w[4],  w[5],  w[6],  w[7],  w[8],  w[9], w[10],
         w[11], w[12], w[13], w[14], w[15], w[16], w[17], w[18], w[19], w[20]};
}

} // namespace

bool ShaderDebugInfoView::Open(ByteView data)
{
    std::uint32_t words[D3D10_SHADER_DEBUG_INFO::g_nWords] = {};
    if (!data.ReadU32s(0, words, D3D10_SHADER_DEBUG_INFO::g_nWords))
    {
        return false;
    }
    D3D10_SHADER_DEBUG_INFO header;
    Decode(words, header);
    // The tables start behind the header, so a size smaller than the header itself would lay them
    // over it.
    if (header.Size < D3D10_SHADER_DEBUG_INFO::g_nWords * g_nWordBytes)
    {
        return false;
    }
    // Offsets in the header count from its end, not from the start of the data: with a size of 84,
    // a table offset of 0 means data byte 84.
    const std::optional<ByteView> base = data.From(header.Size);
    if (!base)
    {
        return false;
    }
    const struct
    {
        std::uint32_t nOffset, nCount, nWords;
    } tables[] = {
        {header.FileInfo, header.Files, D3D10_SHADER_DEBUG_FILE_INFO::g_nWords},
        {header.InstructionInfo, header.Instructions, D3D10_SHADER_DEBUG_INST_INFO::g_nWords},
        {header.VariableInfo, header.Variables, D3D10_SHADER_DEBUG_VAR_INFO::g_nWords},
        {header.InputVariableInfo, header.InputVariables, D3D10_SHADER_DEBUG_INPUT_INFO::g_nWords},
        {header.TokenInfo, header.Tokens, D3D10_SHADER_DEBUG_TOKEN_INFO::g_nWords},
        {header.ScopeInfo, header.Scopes, D3D10_SHADER_DEBUG_SCOPE_INFO::g_nWords},
        {header.ScopeVariableInfo, header.ScopeVariables, D3D10_SHADER_DEBUG_SCOPEVAR_INFO::g_nWords},
    };
    for (const auto& table : tables)
    {
        // Checking whole tables here lets readers with an index below the count rely on their
        // record being present.
        if (!base->ContainsRecords(table.nOffset, table.nCount, table.nWords * g_nWordBytes))
        {
            return false;
        }
    }
    const std::optional<ByteView> strings = base->From(header.StringOffset);
    const std::optional<ByteView> values = base->From(header.UintOffset);
    if (!strings || !values)
    {
        return false;
    }
    // Stored after the last check, so a failed Open leaves the view as it was.
    m_Header = header;
    m_Base = *base;
    m_Strings = *strings;
    m_Values = *values;
    return true;
}

// Defined in this source file, which is enough because its callers are the readers below. On
// failure `record` keeps its old contents.
template <typename Record>
bool ShaderDebugInfoView::ReadRecord(std::uint32_t nTableOffset, std::uint32_t nCount, std::uint32_t nIndex,
                                     Record& record) const
{
    if (nIndex >= nCount)
    {
        return false;
    }
    std::uint32_t words[Record::g_nWords] = {};
    // The index is widened first so that the product cannot wrap at 32 bits. For records of four
    // words at table offset 100, index 3 gives 100 + 3 * 4 * 4 = 148.
    const std::uint64_t nOffset = nTableOffset + std::uint64_t(nIndex) * Record::g_nWords * g_nWordBytes;
    if (!m_Base.ReadU32s(nOffset, words, Record::g_nWords))
    {
        return false;
    }
    Decode(words, record);
    return true;
}

bool ShaderDebugInfoView::ReadFile(std::uint32_t nIndex, D3D10_SHADER_DEBUG_FILE_INFO& record) const
{
    return ReadRecord(m_Header.FileInfo, m_Header.Files, nIndex, record);
}

bool ShaderDebugInfoView::ReadInstruction(std::uint32_t nIndex, D3D10_SHADER_DEBUG_INST_INFO& record) const
{
    return ReadRecord(m_Header.InstructionInfo, m_Header.Instructions, nIndex, record);
}

bool ShaderDebugInfoView::ReadVariable(std::uint32_t nIndex, D3D10_SHADER_DEBUG_VAR_INFO& record) const
{
    return ReadRecord(m_Header.VariableInfo, m_Header.Variables, nIndex, record);
}

bool ShaderDebugInfoView::ReadInputVariable(std::uint32_t nIndex, D3D10_SHADER_DEBUG_INPUT_INFO& record) const
{
    return ReadRecord(m_Header.InputVariableInfo, m_Header.InputVariables, nIndex, record);
}

bool ShaderDebugInfoView::ReadToken(std::uint32_t nIndex, D3D10_SHADER_DEBUG_TOKEN_INFO& record) const
{
    return ReadRecord(m_Header.TokenInfo, m_Header.Tokens, nIndex, record);
}

bool ShaderDebugInfoView::ReadScope(std::uint32_t nIndex, D3D10_SHADER_DEBUG_SCOPE_INFO& record) const
{
    return ReadRecord(m_Header.ScopeInfo, m_Header.Scopes, nIndex, record);
}

bool ShaderDebugInfoView::ReadScopeVariable(std::uint32_t nIndex,
                                            D3D10_SHADER_DEBUG_SCOPEVAR_INFO& record) const
{
    return ReadRecord(m_Header.ScopeVariableInfo, m_Header.ScopeVariables, nIndex, record);
}

// A length of zero succeeds with an empty text without looking at the offset, which may then hold
// anything.
bool ShaderDebugInfoView::ReadString(std::uint32_t nOffset, std::uint32_t nLength, std::string& strText) const
{
    if (nLength == 0)
    {
        strText.clear();
        return true;
    }
    return m_Strings.ReadText(nOffset, nLength, strText);
}

bool ShaderDebugInfoView::ReadCString(std::uint32_t nOffset, std::string& strText) const
{
    return m_Strings.ReadCString(nOffset, strText);
}

bool ShaderDebugInfoView::ReadValues(std::uint32_t nByteOffset, std::uint32_t nCount,
                                     std::vector<std::uint32_t>& values) const
{
    // Checked before the resize, so a false count such as 0xFFFFFFFF fails here instead of asking
    // for 16 GB. The offset is in bytes, the count in words.
    if (!m_Values.ContainsRecords(nByteOffset, nCount, g_nWordBytes))
    {
        return false;
    }
    values.resize(nCount);
    return m_Values.ReadU32s(nByteOffset, values.data(), nCount);
}

void ShaderDebugInfoView::ReadValueStore(std::vector<std::uint32_t>& values) const
{
    // Whole words only: a store of 10 bytes gives 2 values, and the last 2 bytes are dropped.
    values.resize(static_cast<std::size_t>(m_Values.Size() / g_nWordBytes));
    m_Values.ReadU32s(0, values.data(), values.size());
}

} // namespace ShaderUtils
