// The compiler's debug information (SDBG): source files, per-instruction records, variables, tokens and
// scopes, and the joined source text in which HLSL lines are counted.
#include "ShaderUtils/DX10/D3D10ShaderObject.h"

#include "ShaderUtils/StringUtils.h"

using namespace ShaderUtils;

namespace
{

constexpr std::uint32_t g_nNoSourceLine = 0xFFFFFFFFu;

// As many lines as the text splits into at its line feeds (a text ending in one has a last, empty line).
std::uint32_t CountLines(const std::string& strText)
{
    std::vector<std::string> lines;
    return static_cast<std::uint32_t>(StringUtils::SplitStringIntoLines(strText, lines, false));
}

} // namespace

void D3D10ShaderObject::ResetDebugInfo()
{
    m_strDebugCreator.clear();
    m_strEntryPointName.clear();
    m_strShaderTarget.clear();
    m_nDebugCompileFlags = 0;
    m_nDebugFileCount = 0;
    m_vstrDebugFileNames.clear();
    m_vnDebugNumberOfLinesInFiles.clear();
    m_vnDebugFileFirstLine.clear();
    m_strSource.clear();
    m_bHasSource = false;
    m_DebugInstructions.clear();
    m_DebugVariables.clear();
    m_DebugInputVariables.clear();
    m_DebugTokens.clear();
    m_vstrDebugTokenStrings.clear();
    m_DebugScopes.clear();
    m_vstrDebugScopeNames.clear();
    m_DebugScopeVariables.clear();
    m_vnDebugValues.clear();
    m_DebugInstructionScopes.clear();
    m_nEntryPointLine = 0;
}

bool D3D10ShaderObject::ParseSDBGChunk()
{
    ResetDebugInfo();
    ShaderDebugInfoView info;
    if (m_pSDBGChunk == nullptr || !info.Open(ChunkData(m_pSDBGChunk)))
    {
        return false;
    }
    const D3D10_SHADER_DEBUG_INFO& header = info.Header();
    const bool bRead = info.ReadCString(header.Creator, m_strDebugCreator) &&
                       info.ReadCString(header.EntrypointName, m_strEntryPointName) &&
                       info.ReadCString(header.ShaderTarget, m_strShaderTarget) && ParseDebugFiles(info) &&
                       ParseDebugRecords(info) && ParseDebugTokens(info) && ParseDebugScopes(info);
    if (!bRead)
    {
        ResetDebugInfo();
        return false;
    }
    m_nDebugCompileFlags = header.CompileFlags;
    if (m_nEntryPointLine == 0 && !m_strEntryPointName.empty())
    {
        // No token spells the entry function's name: find its definition in the text.
        m_nEntryPointLine = static_cast<std::uint32_t>(
            StringUtils::FindFunctionEntryInString(m_strEntryPointName, m_strSource));
    }
    return true;
}

bool D3D10ShaderObject::ParseDebugFiles(const ShaderDebugInfoView& info)
{
    m_nDebugFileCount = info.Header().Files;
    std::uint32_t nJoinedLines = 0;
    for (std::uint32_t f = 0; f < m_nDebugFileCount; ++f)
    {
        D3D10_SHADER_DEBUG_FILE_INFO file{};
        std::string strName;
        std::string strText;
        if (!info.ReadFile(f, file) || !info.ReadString(file.FileName, file.FileNameLen, strName) ||
            !info.ReadString(file.FileData, file.FileLen, strText))
        {
            return false;
        }
        m_vstrDebugFileNames.push_back(strName);
        if (file.FileLen == 0)
        {
            // A file without text (an include the compiler did not embed) adds nothing to the joined text.
            m_vnDebugNumberOfLinesInFiles.push_back(1);
            m_vnDebugFileFirstLine.push_back(g_nNoSourceLine);
            continue;
        }
        const std::uint32_t nLines = CountLines(strText);
        m_vnDebugNumberOfLinesInFiles.push_back(nLines);
        m_vnDebugFileFirstLine.push_back(nJoinedLines);
        // The joining line break ends the file's last line, so the next file starts right after it.
        nJoinedLines += nLines;
        m_strSource += strText;
        m_strSource += '\n';
        m_bHasSource = true;
    }
    return true;
}

bool D3D10ShaderObject::ParseDebugRecords(const ShaderDebugInfoView& info)
{
    const D3D10_SHADER_DEBUG_INFO& header = info.Header();
    m_DebugInstructions.resize(header.Instructions);
    m_DebugInstructionScopes.resize(header.Instructions);
    info.ReadValueStore(m_vnDebugValues);
    for (std::uint32_t i = 0; i < header.Instructions; ++i)
    {
        D3D10_SHADER_DEBUG_INST_INFO& instruction = m_DebugInstructions[i];
        info.ReadInstruction(i, instruction);
        const std::uint32_t nFirst = instruction.ScopeInfo / 4;
        // A list is whole words of the store, inside it.
        if (instruction.Scopes != 0 && (instruction.ScopeInfo % 4 != 0 || nFirst > m_vnDebugValues.size() ||
                                        instruction.Scopes > m_vnDebugValues.size() - nFirst))
        {
            return false;
        }
        m_DebugInstructionScopes[i] = {nFirst, instruction.Scopes};
    }
    m_DebugVariables.resize(header.Variables);
    for (std::uint32_t v = 0; v < header.Variables; ++v)
    {
        info.ReadVariable(v, m_DebugVariables[v]);
    }
    m_DebugInputVariables.resize(header.InputVariables);
    for (std::uint32_t v = 0; v < header.InputVariables; ++v)
    {
        info.ReadInputVariable(v, m_DebugInputVariables[v]);
    }
    return true;
}

bool D3D10ShaderObject::ParseDebugTokens(const ShaderDebugInfoView& info)
{
    const std::uint32_t nTokens = info.Header().Tokens;
    m_DebugTokens.resize(nTokens);
    m_vstrDebugTokenStrings.resize(nTokens);
    for (std::uint32_t t = 0; t < nTokens; ++t)
    {
        D3D10_SHADER_DEBUG_TOKEN_INFO& token = m_DebugTokens[t];
        if (!info.ReadToken(t, token) ||
            !info.ReadString(token.TokenId, token.TokenLength, m_vstrDebugTokenStrings[t]))
        {
            return false;
        }
        std::uint32_t nSourceLine = 0;
        if (m_vstrDebugTokenStrings[t] == m_strEntryPointName && !m_strEntryPointName.empty() &&
            GetSourceLine(token.File, token.Line, nSourceLine))
        {
            m_nEntryPointLine = nSourceLine + 1;
        }
    }
    return true;
}

bool D3D10ShaderObject::ParseDebugScopes(const ShaderDebugInfoView& info)
{
    const D3D10_SHADER_DEBUG_INFO& header = info.Header();
    m_DebugScopes.resize(header.Scopes);
    m_vstrDebugScopeNames.resize(header.Scopes);
    for (std::uint32_t s = 0; s < header.Scopes; ++s)
    {
        D3D10_SHADER_DEBUG_SCOPE_INFO& scope = m_DebugScopes[s];
        if (!info.ReadScope(s, scope) ||
            !info.ReadString(scope.Name, scope.uNameLen, m_vstrDebugScopeNames[s]))
        {
            return false;
        }
    }
    m_DebugScopeVariables.resize(header.ScopeVariables);
    for (std::uint32_t s = 0; s < header.ScopeVariables; ++s)
    {
        info.ReadScopeVariable(s, m_DebugScopeVariables[s]);
    }
    return true;
}

bool D3D10ShaderObject::GetSource(std::string& strSource) const
{
    strSource.clear();
    if (!m_bHasSource)
    {
        return false;
    }
    strSource = m_strSource;
    return !strSource.empty();
}

bool D3D10ShaderObject::GetSourceLine(std::uint32_t nFile, std::uint32_t nLine,
                                      std::uint32_t& nSourceLine) const
{
    if (nFile >= m_vnDebugFileFirstLine.size() || m_vnDebugFileFirstLine[nFile] == g_nNoSourceLine ||
        nLine == 0 || nLine > m_vnDebugNumberOfLinesInFiles[nFile])
    {
        return false;
    }
    nSourceLine = m_vnDebugFileFirstLine[nFile] + nLine - 1;
    return true;
}

std::span<const std::uint32_t> D3D10ShaderObject::GetDebugInstructionScopes(std::uint32_t nInstruction) const
{
    if (nInstruction >= m_DebugInstructionScopes.size() || m_DebugInstructionScopes[nInstruction].second == 0)
    {
        return {};
    }
    const auto [nFirst, nCount] = m_DebugInstructionScopes[nInstruction];
    return std::span<const std::uint32_t>(m_vnDebugValues).subspan(nFirst, nCount);
}
