#include "ShaderUtils/KeyWords/KeyWordText.h"

#include <array>

namespace ShaderUtils
{
namespace
{

using LetterTable = std::array<const char*, 5>;

constexpr LetterTable s_ColourLetters = {"", "r", "g", "b", "a"};
constexpr LetterTable s_ComponentLetters = {"", "x", "y", "z", "w"};

// Every choice of four table entries, the first entry outermost.
std::string BuildSwizzleWords(const LetterTable& letters)
{
    std::string strWords;
    for (const char* sz1 : letters)
    {
        for (const char* sz2 : letters)
        {
            for (const char* sz3 : letters)
            {
                for (const char* sz4 : letters)
                {
                    ((((strWords += sz1) += sz2) += sz3) += sz4) += ' ';
                }
            }
        }
    }
    return strWords;
}

} // namespace

void AppendNumberedWords(std::string& strText, const char* szPrefix, std::uint32_t nCount)
{
    AppendNumberedRange(strText, szPrefix, 0, nCount);
}

void AppendNumberedRange(std::string& strText, const char* szPrefix, std::uint32_t nFirst,
                         std::uint32_t nCount)
{
    const std::uint64_t nEnd = static_cast<std::uint64_t>(nFirst) + nCount;
    for (std::uint64_t nNumber = nFirst; nNumber < nEnd && nNumber <= 0xFFFFFFFFu; ++nNumber)
    {
        ((strText += szPrefix) += std::to_string(nNumber)) += ' ';
    }
}

const std::string& GetColourSwizzleWords()
{
    static const std::string s_strWords = BuildSwizzleWords(s_ColourLetters);
    return s_strWords;
}

const std::string& GetComponentSwizzleWords()
{
    static const std::string s_strWords = BuildSwizzleWords(s_ComponentLetters);
    return s_strWords;
}

} // namespace ShaderUtils
