// A diagnostic text of a shader container's whole debug-information chunk (SDBG): header, files,
// instructions with their output registers and value ranges, variables, input variables, tokens, scopes and
// scope variables, one indented line per field.
#pragma once

#include "ShaderUtils/DX10/ShaderDebugInfoFormat.h"

#include <cstdint>
#include <string>

namespace ShaderUtils
{

// Appends the dump of the chunk at `pChunk` (tag, size word, data; it must hold as many bytes as its size
// word says) to `text`. False, with nothing appended, for a null chunk or one whose tables, lists or texts
// do not fit in it.
bool DumpShaderDebugInfo(const void* pChunk, std::string& text);

// One-line descriptions of table entries, as the dump cross-references them; empty for an index that is not
// below its table's count. `out` is assigned.
void DescribeToken(const ShaderDebugInfoView& info, std::uint32_t nIndex, std::string& out);
void DescribeVariable(const ShaderDebugInfoView& info, std::uint32_t nIndex, std::string& out);
void DescribeScopeVariable(const ShaderDebugInfoView& info, std::uint32_t nIndex, std::string& out);
void DescribeScope(const ShaderDebugInfoView& info, std::uint32_t nIndex, std::string& out);

} // namespace ShaderUtils
