#include "ShaderUtils/StringUtils.h"

namespace StringUtils
{

namespace
{
constexpr const char* kWhitespace = " \t\r\n";

// Adds one for each "{" and subtracts one for each "}" in [nFrom, nTo).
void CountBraces(const std::string& strLine, std::size_t nFrom, std::size_t nTo, long& nDepth)
{
    for (std::size_t i = nFrom; i < nTo && i < strLine.size(); ++i)
    {
        if (strLine[i] == '{')
        {
            ++nDepth;
        }
        else if (strLine[i] == '}')
        {
            --nDepth;
        }
    }
}

// Drops the line's comments; bInBlock is set when a "/*" stays open at the line's end.
void DropComments(std::string& strLine, bool& bInBlock)
{
    std::size_t nOpen = strLine.find("/*");
    while (nOpen != std::string::npos)
    {
        const std::size_t nClose = strLine.find("*/", nOpen + 2);
        if (nClose == std::string::npos)
        {
            strLine.erase(nOpen);
            bInBlock = true;
            break;
        }
        strLine.erase(nOpen, nClose + 2 - nOpen);
        nOpen = strLine.find("/*", nOpen);
    }
    const std::size_t nLineComment = strLine.find("//");
    if (nLineComment != std::string::npos)
    {
        strLine.erase(nLineComment);
    }
}

bool IsWholeWord(const std::string& strLine, std::size_t nPos, std::size_t nLength)
{
    const bool bStarts = nPos == 0 || strLine[nPos - 1] == ' ';
    const std::size_t nEnd = nPos + nLength;
    const bool bEnds = nEnd == strLine.size() || strLine[nEnd] == ' ' || strLine[nEnd] == '(';
    return bStarts && bEnds;
}
} // namespace

std::size_t SplitStringIntoLines(const std::string& strText, std::vector<std::string>& lines, bool bTrimLines)
{
    std::size_t nStart = 0;
    while (true)
    {
        const std::size_t nFeed = strText.find('\n', nStart);
        std::string strLine =
            strText.substr(nStart, nFeed == std::string::npos ? std::string::npos : nFeed - nStart);
        if (bTrimLines)
        {
            TrimString(strLine);
        }
        lines.push_back(std::move(strLine));
        if (nFeed == std::string::npos)
        {
            break;
        }
        nStart = nFeed + 1;
    }
    return lines.size();
}

void TrimString(std::string& strText)
{
    const std::size_t nFirst = strText.find_first_not_of(kWhitespace);
    if (nFirst == std::string::npos)
    {
        strText.clear();
        return;
    }
    const std::size_t nLast = strText.find_last_not_of(kWhitespace);
    strText = strText.substr(nFirst, nLast - nFirst + 1);
}

std::size_t FindFunctionEntryInString(const std::string& strFunctionName, const std::string& strSource)
{
    std::vector<std::string> lines;
    SplitStringIntoLines(strSource, lines, false);
    long nDepth = 0;
    bool bInBlock = false;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        std::string strLine = lines[i];
        if (bInBlock)
        {
            const std::size_t nClose = strLine.find("*/");
            if (nClose == std::string::npos)
            {
                continue;
            }
            strLine.erase(0, nClose + 2);
            bInBlock = false;
        }
        DropComments(strLine, bInBlock);
        if (strLine.empty())
        {
            continue;
        }
        std::size_t nSearchStart = 0;
        for (std::size_t nPos = strLine.find(strFunctionName); nPos != std::string::npos;
             nPos = strLine.find(strFunctionName, nSearchStart))
        {
            CountBraces(strLine, nSearchStart, nPos, nDepth);
            if (nDepth == 0 && IsWholeWord(strLine, nPos, strFunctionName.size()))
            {
                return i + 1;
            }
            nSearchStart = nPos + 1;
            if (nSearchStart > strLine.size())
            {
                break;
            }
        }
        CountBraces(strLine, nSearchStart, strLine.size(), nDepth);
    }
    return 0;
}

} // namespace StringUtils
