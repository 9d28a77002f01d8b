// Free functions that read shader text line by line: the comment preamble of a listing, the
// instruction-to-line map, the next executable line or keyword line, the end of a flow-control scope, and
// which register types take an index. Line numbers are 0-based indices into SplitStringIntoLines' lines.
// An executable line (source), trimmed, is not empty and starts with neither "/" nor "#"; an instruction
// line (listing) also does not start with "{".
#pragma once

#include "ShaderDebuggerTypes.h"

#include <string>

namespace NEB_ShaderDebugger
{

// The leading lines that begin with "/" or are empty; when the text holds "preshader", also the lines up to
// the next one that begins with "/" and the comment or empty lines after it. The text must not be null.
unsigned int CountPreambleLines(const char* szText);

// Numbers the instruction lines after the last preshader block, leaving out the first nInstructionOffset of
// them: left[instruction] = line and right[line] = instruction, from instruction 0. Always true.
bool CreateInstructionToLineNumberMap(const std::string& strListing, unsigned int nInstructionOffset,
                                      PC_LineNumberMap& instructionLineMap);

// The first executable line after nCurrentLine. nLine is nCurrentLine first, so it holds it on failure
// (empty source, nCurrentLine beyond the lines, none found).
bool GetNextExecutableLine(LineNumber& nLine, const std::string& strSource, LineNumber nCurrentLine);

// The same, for the first executable line that holds the keyword as a plain substring.
bool FindNextKeyword(LineNumber& nLine, const std::string& strKeyword, const std::string& strSource,
                     LineNumber nCurrentLine);

// The line on which the flow-control scope at nCurrentLine ends: after a single statement, the next
// executable line; otherwise the first "}" line at or after the opening "{" (braces are not nested). nLine
// is written only on success. No caller in any build.
bool FindEndOfFlowControlScope(LineNumber& nLine, const std::string& strSource, LineNumber nCurrentLine);

// True for RT_IndexableTemp, RT_PrivateUAVAccess and RT_CONST_BUFF.
bool IsRegTypeIndexed(RegisterType type);

} // namespace NEB_ShaderDebugger
