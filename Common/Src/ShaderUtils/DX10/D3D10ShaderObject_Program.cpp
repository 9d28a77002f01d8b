// The tokenized program (SHDR, SHEX) as far as the container needs it: its version and the declarations
// that size the patched shader's resources; and the compiler's statistics (STAT).
#include "ShaderUtils/DX10/D3D10ShaderObject.h"

#include "DX10OpCodeTable.h"

using ShaderUtils::ByteView;

namespace
{

constexpr std::uint32_t g_nOpcodeMask = 0x7FF;
constexpr std::uint32_t g_nLengthShift = 24;
constexpr std::uint32_t g_nLengthMask = 0x7F;
constexpr std::uint32_t g_nCustomDataClassShift = 11;
constexpr std::uint32_t g_nCustomDataImmediateConstants = 3;
constexpr std::uint32_t g_nImmediateConstantWords = 4;
constexpr std::uint32_t g_nOperandExtended = 0x80000000u;
constexpr std::uint32_t g_nHighestShaderVersion = 0x50; // 5.0: later models are laid out differently
constexpr std::uint32_t g_nHighestProgramType = 5;      // compute

enum Opcode : std::uint32_t
{
    OP_CustomData = 53,
    OP_DclIndexableTemp = 105,
    OP_DclThreadGroup = 155,
    OP_DclTGSMRaw = 159,
    OP_DclTGSMStructured = 160,
};

std::uint32_t Token(const ByteView& tokens, std::uint64_t nIndex)
{
    std::uint32_t nToken = 0;
    tokens.ReadU32(4 * nIndex, nToken);
    return nToken;
}

// The register number of a declaration's operand that one immediate index names (u3, g0); false for any
// other operand form.
bool ReadDeclaredRegister(const ByteView& instruction, std::uint32_t& nRegister)
{
    std::uint64_t nIndex = 1;
    const std::uint32_t nOperand = Token(instruction, nIndex++);
    if ((nOperand & g_nOperandExtended) != 0)
    {
        ++nIndex;
    }
    const std::uint32_t nIndexDimension = (nOperand >> 20) & 3;
    const std::uint32_t nIndexRepresentation = (nOperand >> 22) & 7;
    if (nIndexDimension != 1 || nIndexRepresentation != 0 || !instruction.Contains(4 * nIndex, 4))
    {
        return false;
    }
    nRegister = Token(instruction, nIndex);
    return true;
}

} // namespace

void D3D10ShaderObject::ResetShaderCode()
{
    m_dwVersionToken = 0;
    m_nImmediateConstantCount = 0;
    m_IndexableTemps.clear();
    m_GlobalMemory.clear();
    m_ThreadGroupSize = {0, 0, 0};
    m_vnDeclaredUAVs.clear();
}

bool D3D10ShaderObject::ParseSHDRChunk()
{
    return ParseProgram(m_pSHDRChunk, false);
}

bool D3D10ShaderObject::ParseSHEXChunk()
{
    return ParseProgram(m_pSHEXChunk, true);
}

bool D3D10ShaderObject::ParseProgram(const ChunkCopy& chunk, bool bShaderModel5)
{
    ResetShaderCode();
    const ByteView data = ChunkData(chunk);
    std::uint32_t nVersion = 0;
    std::uint32_t nTokenCount = 0;
    if (chunk == nullptr || data.Size() % 4 != 0 || !data.ReadU32(0, nVersion) ||
        !data.ReadU32(4, nTokenCount) || (nVersion & 0xFF) > g_nHighestShaderVersion ||
        (nVersion >> 16) > g_nHighestProgramType || nTokenCount < 2 || nTokenCount > data.Size() / 4)
    {
        return false;
    }
    m_dwVersionToken = nVersion;
    const ByteView program = *data.Sub(0, 4 * std::uint64_t(nTokenCount));
    for (std::uint64_t p = 2; p < nTokenCount;)
    {
        const std::uint32_t nOpcodeToken = Token(program, p);
        const std::uint32_t nOpcode = nOpcodeToken & g_nOpcodeMask;
        // Custom data carries its length in the next token; a length that does not move the scan forward,
        // or runs past the program, makes the program unreadable.
        const std::uint32_t nLength = nOpcode == OP_CustomData
                                          ? Token(program, p + 1)
                                          : (nOpcodeToken >> g_nLengthShift) & g_nLengthMask;
        const std::optional<ByteView> instruction = program.Sub(4 * p, 4 * std::uint64_t(nLength));
        if (nLength == 0 || (nOpcode == OP_CustomData && nLength < 2) || !instruction)
        {
            ResetShaderCode();
            return false;
        }
        if (nOpcode == OP_CustomData)
        {
            if ((nOpcodeToken >> g_nCustomDataClassShift) == g_nCustomDataImmediateConstants)
            {
                m_nImmediateConstantCount += (nLength - 2) / g_nImmediateConstantWords;
            }
        }
        else
        {
            ParseProgramDeclaration(*instruction, nOpcode, bShaderModel5);
        }
        p += nLength;
    }
    return true;
}

void D3D10ShaderObject::ParseProgramDeclaration(const ByteView& instruction, std::uint32_t nOpcode,
                                                bool bShaderModel5)
{
    const std::uint64_t nLength = instruction.Size() / 4;
    std::uint32_t nRegister = 0;
    if (NEB_ShaderDebugger::IsDX10UAVDeclarationOpCode(nOpcode))
    {
        if (ReadDeclaredRegister(instruction, nRegister))
        {
            m_vnDeclaredUAVs.push_back(nRegister);
        }
        return;
    }
    switch (nOpcode)
    {
    case OP_DclIndexableTemp:
        if (nLength == 4)
        {
            m_IndexableTemps.push_back({Token(instruction, 1), Token(instruction, 2), Token(instruction, 3)});
        }
        return;
    case OP_DclThreadGroup:
        if (bShaderModel5 && nLength == 4)
        {
            m_ThreadGroupSize = {Token(instruction, 1), Token(instruction, 2), Token(instruction, 3)};
        }
        return;
    case OP_DclTGSMRaw:
        if (bShaderModel5 && nLength == 4)
        {
            m_GlobalMemory.push_back(
                {Token(instruction, 1), Token(instruction, 2), 0, Token(instruction, 3)});
        }
        return;
    case OP_DclTGSMStructured:
        if (bShaderModel5 && nLength == 5)
        {
            m_GlobalMemory.push_back(
                {Token(instruction, 1), Token(instruction, 2), Token(instruction, 3), Token(instruction, 4)});
        }
        return;
    default:
        return;
    }
}

void D3D10ShaderObject::ResetStatistics()
{
    m_vnStatistics.clear();
}

bool D3D10ShaderObject::ParseSTATChunk()
{
    ResetStatistics();
    const ByteView data = ChunkData(m_pSTATChunk);
    if (m_pSTATChunk == nullptr || data.Size() < std::size_t{4} * g_nStatisticsWords)
    {
        return false;
    }
    m_vnStatistics.resize(data.Size() / 4);
    data.ReadU32s(0, m_vnStatistics.data(), m_vnStatistics.size());
    return true;
}

const std::uint32_t* D3D10ShaderObject::GetStatistics() const
{
    static constexpr std::uint32_t s_ZeroStatistics[g_nStatisticsWords] = {};
    return m_vnStatistics.empty() ? s_ZeroStatistics : m_vnStatistics.data();
}
