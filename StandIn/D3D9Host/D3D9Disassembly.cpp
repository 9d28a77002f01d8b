// The listing of a Direct3D 9 token stream: the platform's disassembler writes the text of every
// instruction, one instruction at a time, so that the listing has exactly one line per declaration and
// instruction in token order and none for comments, whatever the disassembler does with a whole stream.
#include "D3D9Host.h"

#include <d3dcompiler.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

namespace D3D9Host
{
namespace
{

constexpr std::uint32_t g_dwEnd = 0x0000FFFF;
constexpr std::uint32_t g_dwComment = 0xFFFE;
constexpr std::uint32_t g_dwPhase = 0xFFFD;
constexpr std::uint32_t g_dwDef = 81;
constexpr std::uint32_t g_dwParameterBit = 0x80000000u;
constexpr std::uint32_t g_dwFirstSizedVersion = 0x0200; // models from 2.0 on give each instruction's length

// Instructions without operands. The platform's disassembler does not return from one of these, so the
// listing names them itself.
struct BareRow
{
    std::uint32_t dwOpcode;
    const char* szText;
};

constexpr BareRow s_BareInstructions[] = {
    {0, "nop"},   {28, "ret"},   {29, "endloop"}, {39, "endrep"},
    {42, "else"}, {43, "endif"}, {44, "break"},   {g_dwPhase, "phase"},
};

const char* BareText(std::uint32_t dwOpcode)
{
    for (const BareRow& row : s_BareInstructions)
    {
        if (row.dwOpcode == dwOpcode)
        {
            return row.szText;
        }
    }
    return nullptr;
}

// The number of tokens after the instruction token at `nPos`: from the length field from model 2.0 on;
// before it, the parameter tokens that follow (a def's four values are not parameters).
std::size_t OperandTokens(const std::uint32_t* pTokens, std::size_t nTokens, std::size_t nPos,
                          std::uint32_t dwVersion)
{
    const std::uint32_t dwToken = pTokens[nPos];
    if (dwVersion >= g_dwFirstSizedVersion)
    {
        return (dwToken >> 24) & 0xF;
    }
    if ((dwToken & 0xFFFF) == g_dwDef)
    {
        return 5;
    }
    std::size_t n = 0;
    while (nPos + 1 + n < nTokens && (pTokens[nPos + 1 + n] & g_dwParameterBit) != 0)
    {
        ++n;
    }
    return n;
}

// The code lines of the disassembler's text for a stream: the lines that are neither empty nor comments,
// without their leading and trailing blanks.
bool DisassembleStream(const std::vector<std::uint32_t>& stream, std::vector<std::string>& lines)
{
    ID3DBlob* pText = nullptr;
    if (FAILED(D3DDisassemble(stream.data(), stream.size() * sizeof(std::uint32_t), 0, nullptr, &pText)) ||
        pText == nullptr)
    {
        return false;
    }
    std::istringstream text(
        std::string(static_cast<const char*>(pText->GetBufferPointer()),
                    strnlen(static_cast<const char*>(pText->GetBufferPointer()), pText->GetBufferSize())));
    pText->Release();
    lines.clear();
    for (std::string strLine; std::getline(text, strLine);)
    {
        const std::size_t nFirst = strLine.find_first_not_of(" \t\r");
        if (nFirst == std::string::npos || strLine[nFirst] == '/' || strLine[nFirst] == '#')
        {
            continue;
        }
        const std::size_t nLast = strLine.find_last_not_of(" \t\r");
        lines.push_back(strLine.substr(nFirst, nLast - nFirst + 1));
    }
    return true;
}

} // namespace

bool DisassembleTokens(const void* pData, std::size_t nSize, std::string& strText)
{
    strText.clear();
    const std::size_t nTokens = nSize / sizeof(std::uint32_t);
    if (pData == nullptr || nTokens < 2)
    {
        return false;
    }
    std::vector<std::uint32_t> tokens(nTokens);
    std::memcpy(tokens.data(), pData, nTokens * sizeof(std::uint32_t));
    const std::uint32_t dwVersion = tokens[0] & 0xFFFF;

    std::vector<std::string> lines;
    if (!DisassembleStream({tokens[0], g_dwEnd}, lines) || lines.size() != 1)
    {
        return false;
    }
    std::string strListing = lines[0] + "\n";
    for (std::size_t nPos = 1; nPos < nTokens;)
    {
        const std::uint32_t dwOpcode = tokens[nPos] & 0xFFFF;
        if (tokens[nPos] == g_dwEnd)
        {
            strText = std::move(strListing);
            return true;
        }
        if (dwOpcode == g_dwComment)
        {
            nPos += 1 + ((tokens[nPos] >> 16) & 0x7FFF);
            continue;
        }
        const std::size_t nOperands = OperandTokens(tokens.data(), nTokens, nPos, dwVersion);
        if (nPos + 1 + nOperands > nTokens)
        {
            return false;
        }
        if (nOperands == 0)
        {
            const char* szText = BareText(dwOpcode);
            if (szText == nullptr)
            {
                return false;
            }
            strListing += std::string(szText) + "\n";
            ++nPos;
            continue;
        }
        std::vector<std::uint32_t> stream = {tokens[0]};
        stream.insert(stream.end(), tokens.begin() + static_cast<std::ptrdiff_t>(nPos),
                      tokens.begin() + static_cast<std::ptrdiff_t>(nPos + 1 + nOperands));
        stream.push_back(g_dwEnd);
        if (!DisassembleStream(stream, lines) || lines.size() != 2)
        {
            return false;
        }
        strListing += lines[1] + "\n";
        nPos += 1 + nOperands;
    }
    return false; // no end token
}

} // namespace D3D9Host
