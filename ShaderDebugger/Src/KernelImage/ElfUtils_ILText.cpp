// Preparing IL text for a converter: the low-level runtime refuses wave-size declarations, the compiler
// library wants its whitespace filtered.

#include "ElfUtilsInternal.h"
#include "ILProcessingStateMachine.h"

namespace NEB_ElfUtils::Internal
{

namespace
{

const std::string WAVESIZE_DECLARATION = "dcl_wavesize";
const std::string WAVESIZE_REPLACEMENT = "; DCL_WAVESIZE removed\n";

// The low-level runtime refuses wave-size declarations; the line becomes a comment (its own line break stays,
// which leaves an empty line behind it).
void CommentOutWaveSize(std::string& strILText)
{
    for (std::size_t at = strILText.find(WAVESIZE_DECLARATION); at != std::string::npos;
         at = strILText.find(WAVESIZE_DECLARATION, at))
    {
        const std::size_t lineEnd = strILText.find('\n', at);
        const std::size_t length = lineEnd == std::string::npos ? std::string::npos : lineEnd - at;
        strILText.replace(at, length, WAVESIZE_REPLACEMENT);
    }
}

void FilterFunctionWhitespace(std::string& strILText)
{
    unsigned int written = 0;
    const auto size = static_cast<unsigned int>(strILText.size());
    ILProcessingStateMachine filter(strILText.data(), size, strILText.data());
    filter.execute(&written);
    if (written < size)
    {
        strILText.resize(written);
    }
}

} // namespace

bool ProcessILText(std::string& strILText, bool removeFunctionWhitespace, bool removeDCL_WAVESIZE)
{
    if (removeDCL_WAVESIZE)
    {
        CommentOutWaveSize(strILText);
    }
    if (removeFunctionWhitespace)
    {
        FilterFunctionWhitespace(strILText);
    }
    return true;
}

} // namespace NEB_ElfUtils::Internal
