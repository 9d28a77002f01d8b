#pragma once

// Diagnostic copies of intermediate kernel images. The Windows build writes each to a file of the given name
// in the current directory, replacing an earlier one; the Linux builds write nothing. A failed write is
// ignored.

#include <string>
#include <vector>

void DumpKernelImage(const std::string& strFileName, const std::vector<char>& elfBinary);
