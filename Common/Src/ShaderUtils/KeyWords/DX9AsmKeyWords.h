// The assembly word lists with which a front end colours the disassembly of a Direct3D 9 shader, generated
// from tables that say in which shader versions each instruction and register exists and which modifier
// forms it takes, so that a shader is coloured with its own version's vocabulary only.
#pragma once

#include "ShaderUtils/ShaderUtilsTypes.h"

#include <cstdint>
#include <string>

namespace ShaderUtils
{

inline constexpr std::uint32_t DX9_VERSION_TYPE_PIXEL = 0xFFFF;
inline constexpr std::uint32_t DX9_VERSION_TYPE_VERTEX = 0xFFFE;

// Empties the list; for a pixel (0xFFFF) or vertex (0xFFFE) version type, the high half of a version token,
// appends {KW_Op} and {KW_Reg} when their texts are not empty. True when the list is not empty; false, with
// an empty list, for any other version type or a version that has no words.
bool GetDX9AsmKeyWords(KeyWordsList& keyWords, std::uint32_t versionType, std::uint32_t major,
                       std::uint32_t minor);

// Each empties the text and fills it with the version's words, every word followed by one blank; true when
// the text is not empty, false (text empty) for a version without words. The pixel operations come in two
// passes: without and with the partial-precision forms.
bool AddDX9PixelOpKeyWords(std::string& strText, std::uint32_t major, std::uint32_t minor,
                           bool bPartialPrecision);
bool AddDX9VertexOpKeyWords(std::string& strText, std::uint32_t major, std::uint32_t minor);
bool AddDX9PixelRegKeyWords(std::string& strText, std::uint32_t major, std::uint32_t minor);
bool AddDX9VertexRegKeyWords(std::string& strText, std::uint32_t major, std::uint32_t minor);

// The version bit (0x1 1.1 ... 0x80 3.0) and the register-count column of a version; 0 when not listed.
std::uint32_t GetDX9PixelVersionMask(std::uint32_t major, std::uint32_t minor);
std::uint32_t GetDX9PixelRegisterColumn(std::uint32_t major, std::uint32_t minor);
std::uint32_t GetDX9VertexVersionMask(std::uint32_t major, std::uint32_t minor);
std::uint32_t GetDX9VertexRegisterColumn(std::uint32_t major, std::uint32_t minor);

} // namespace ShaderUtils
