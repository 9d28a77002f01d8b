// The pieces from which keyword lists are made: numbered register words and the swizzle combinations that
// the register lists of both Direct3D generations end with.
#pragma once

#include <cstdint>
#include <string>

namespace ShaderUtils
{

// Appends the prefix followed by each number from 0 to nCount - 1, each word followed by one blank.
void AppendNumberedWords(std::string& strText, const char* szPrefix, std::uint32_t nCount);

// The same for the numbers nFirst to nFirst + nCount - 1 (numbers beyond 32 bits are not written).
void AppendNumberedRange(std::string& strText, const char* szPrefix, std::uint32_t nFirst,
                         std::uint32_t nCount);

// The 625 combinations of up to four colour letters (r, g, b, a) and of up to four component letters
// (x, y, z, w), each followed by one blank, repeats included; the first is empty, so each text begins with
// a blank. Built once per process on first use.
const std::string& GetColourSwizzleWords();
const std::string& GetComponentSwizzleWords();

} // namespace ShaderUtils
