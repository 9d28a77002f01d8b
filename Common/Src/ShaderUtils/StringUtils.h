// Line splitting, trimming and the function-entry search of the shader text utilities. A line
// is the text between two line feeds; a carriage return is an ordinary character unless the line is trimmed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace StringUtils
{

// Appends the pieces between line feeds to `lines` (not cleared first), each trimmed when bTrimLines; a
// text ending in a line feed gives a last, empty piece, and an empty text one empty piece. Returns the
// vector's size afterwards.
std::size_t SplitStringIntoLines(const std::string& strText, std::vector<std::string>& lines,
                                 bool bTrimLines);

// Removes leading and trailing blanks, tabs, carriage returns and line feeds, in place.
void TrimString(std::string& strText);

// The 1-based line of the first whole-word occurrence of the name at brace depth 0, after comments are
// dropped (block comments before line comments within a line); 0 when there is none. A whole word starts
// the line or follows a blank, and ends the line or precedes a blank or "(".
std::size_t FindFunctionEntryInString(const std::string& strFunctionName, const std::string& strSource);

} // namespace StringUtils
