#include "ShaderTextUtils.h"

#include "ShaderUtils/StringUtils.h"

#include <cstring>
#include <vector>

namespace NEB_ShaderDebugger
{

namespace
{

// A reader over the lines of a NUL-terminated text.
class LineCursor
{
public:
    explicit LineCursor(const char* szText) : m_pPos(szText) {}

    bool AtEnd() const { return *m_pPos == '\0'; }
    bool LineBeginsWith(char c) const { return *m_pPos == c; }
    bool LineIsEmpty() const { return *m_pPos == '\n'; }
    bool LineIsCommentOrEmpty() const { return !AtEnd() && (LineBeginsWith('/') || LineIsEmpty()); }

    void SkipLine()
    {
        const char* pFeed = std::strchr(m_pPos, '\n');
        m_pPos = pFeed != nullptr ? pFeed + 1 : m_pPos + std::strlen(m_pPos);
    }

private:
    const char* m_pPos;
};

bool IsExecutable(std::string strLine)
{
    StringUtils::TrimString(strLine);
    return !strLine.empty() && strLine[0] != '/' && strLine[0] != '#';
}

bool IsInstructionLine(const std::string& strTrimmed)
{
    return !strTrimmed.empty() && strTrimmed[0] != '/' && strTrimmed[0] != '#' && strTrimmed[0] != '{';
}

// The first executable line after nCurrentLine that holds the keyword (every executable line for an empty
// keyword).
bool FindLine(LineNumber& nLine, const std::string& strKeyword, const std::string& strSource,
              LineNumber nCurrentLine)
{
    nLine = nCurrentLine;
    if (strSource.empty())
    {
        return false;
    }
    std::vector<std::string> lines;
    StringUtils::SplitStringIntoLines(strSource, lines, false);
    if (nCurrentLine > lines.size())
    {
        return false;
    }
    for (std::size_t i = std::size_t{nCurrentLine} + 1; i < lines.size(); ++i)
    {
        std::string strLine = lines[i];
        StringUtils::TrimString(strLine);
        if (IsExecutable(strLine) && strLine.find(strKeyword) != std::string::npos)
        {
            nLine = static_cast<LineNumber>(i);
            return true;
        }
    }
    return false;
}

// Steps 3 to 5 (and 2.1, 2.2) of the scope search: a single statement ends at the next executable line.
bool SingleStatementEnd(LineNumber& nEnd, const std::string& strSource, LineNumber nSemicolon,
                        LineNumber nBrace)
{
    return nSemicolon < nBrace && GetNextExecutableLine(nEnd, strSource, nSemicolon);
}

} // namespace

unsigned int CountPreambleLines(const char* szText)
{
    unsigned int nCount = 0;
    LineCursor cursor(szText);
    auto countWhile = [&cursor, &nCount](auto condition)
    {
        while (condition())
        {
            ++nCount;
            cursor.SkipLine();
        }
    };
    if (std::strstr(szText, "preshader") != nullptr)
    {
        countWhile([&cursor] { return cursor.LineIsCommentOrEmpty(); });
        countWhile([&cursor] { return !cursor.AtEnd() && !cursor.LineBeginsWith('/'); });
    }
    countWhile([&cursor] { return cursor.LineIsCommentOrEmpty(); });
    return nCount;
}

bool CreateInstructionToLineNumberMap(const std::string& strListing, unsigned int nInstructionOffset,
                                      PC_LineNumberMap& instructionLineMap)
{
    std::vector<std::string> lines;
    StringUtils::SplitStringIntoLines(strListing, lines, true);
    instructionLineMap.clear();
    std::uint32_t nInstruction = 0;
    unsigned int nToSkip = nInstructionOffset;
    bool bInPreshader = false;
    for (std::size_t nLine = 0; nLine < lines.size(); ++nLine)
    {
        const std::string& strLine = lines[nLine];
        if (bInPreshader)
        {
            bInPreshader = strLine.empty() || strLine[0] != '/';
        }
        else if (strLine.compare(0, 9, "preshader") == 0)
        {
            bInPreshader = true;
            instructionLineMap.clear();
            nInstruction = 0;
            nToSkip = nInstructionOffset;
        }
        else if (IsInstructionLine(strLine))
        {
            if (nToSkip == 0)
            {
                instructionLineMap.left[nInstruction] = static_cast<std::uint32_t>(nLine);
                instructionLineMap.right[static_cast<std::uint32_t>(nLine)] = nInstruction;
                ++nInstruction;
            }
            else
            {
                --nToSkip;
            }
        }
    }
    return true;
}

bool GetNextExecutableLine(LineNumber& nLine, const std::string& strSource, LineNumber nCurrentLine)
{
    return FindLine(nLine, std::string(), strSource, nCurrentLine);
}

bool FindNextKeyword(LineNumber& nLine, const std::string& strKeyword, const std::string& strSource,
                     LineNumber nCurrentLine)
{
    return FindLine(nLine, strKeyword, strSource, nCurrentLine);
}

bool FindEndOfFlowControlScope(LineNumber& nLine, const std::string& strSource, LineNumber nCurrentLine)
{
    LineNumber nEnd = 0;
    LineNumber nElse = 0;
    // The search starts after the line before the current one (for line 0 it finds nothing).
    if (FindNextKeyword(nElse, "else", strSource, nCurrentLine - 1))
    {
        LineNumber nSemicolon = 0;
        LineNumber nBrace = 0;
        if (!FindNextKeyword(nSemicolon, ";", strSource, nElse) ||
            !FindNextKeyword(nBrace, "{", strSource, nElse))
        {
            return false;
        }
        if (SingleStatementEnd(nEnd, strSource, nSemicolon, nBrace))
        {
            nLine = nEnd;
            return true;
        }
        LineNumber nClose = 0;
        if (FindNextKeyword(nClose, "}", strSource, nElse) && nClose >= nBrace)
        {
            nLine = nClose;
            return true;
        }
    }
    LineNumber nSemicolon = 0;
    LineNumber nBrace = 0;
    if (!FindNextKeyword(nSemicolon, ";", strSource, nCurrentLine) ||
        !FindNextKeyword(nBrace, "{", strSource, nCurrentLine))
    {
        return false;
    }
    if (SingleStatementEnd(nEnd, strSource, nSemicolon, nBrace))
    {
        nLine = nEnd;
        return true;
    }
    LineNumber nClose = 0;
    if (!FindNextKeyword(nClose, "}", strSource, nCurrentLine) || nClose < nBrace)
    {
        return false;
    }
    nLine = nClose;
    return true;
}

bool IsRegTypeIndexed(RegisterType type)
{
    return type == RT_IndexableTemp || type == RT_PrivateUAVAccess || type == RT_CONST_BUFF;
}

} // namespace NEB_ShaderDebugger
