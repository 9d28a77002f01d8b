// Opcode facts, read from the keyword tables: an opcode gives the row that names it (and so its operand
// class) and the layout of its instructions. The per-opcode index is built at compile time by the same
// first-match search over `keywords` and then `keywords_2` that a lookup by hand would do, so an indexed
// lookup gives the search's answer.
#pragma once

#include "ILFormat.h"
#include "ILKeywords.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// How many tokens follow an instruction's operands.
enum class ILTrailingTokens : uint8_t
{
    Fixed,         // `nTrailingTokens` tokens
    ControlsCount, // as many as the opcode token's `controls` field
    Comment        // one length token N, then N tokens of text
};

struct ILOpCodeInfo
{
    // The row an opcode lookup finds, as its place in `keywords` or `keywords_2` (see GetRow).
    bool bHasRow = false;
    bool bSecondTable = false;
    uint16_t nRow = 0;
    // The control bits that select the opcode's "_ext" form, whose operands the library does not decode; 0
    // when the opcode has no such form.
    uint32_t nExtControls = 0;
    // An instruction-modifier token follows the opcode token (macro definitions and calls).
    bool bInstructionModifier = false;
    // The opcode token's two modifier flags announce modifier tokens; for the other opcodes they are controls
    // of their own.
    bool bStandardModifiers = true;
    // The primary modifier's value counts literal tokens that follow it (constant-buffer contents).
    bool bLiteralsAfterPriModifier = false;
    ILTrailingTokens trailing = ILTrailingTokens::Fixed;
    uint8_t nTrailingTokens = 0;

    // The row itself; null when neither table names the opcode.
    constexpr const _key_words* GetRow() const
    {
        if (!bHasRow)
        {
            return nullptr;
        }
        return bSecondTable ? &keywords_2[nRow] : &keywords[nRow];
    }
};

// What an operand class stands for. `bKnown` is false for a class the library refuses (its instructions then
// count as having no destination and no sources).
struct ILClassCounts
{
    bool bKnown = false;
    bool bDest = false;
    uint32_t nSources = 0;
    // The counts come from the instruction-modifier token (a macro call).
    bool bFromInstructionModifier = false;
};

namespace ILOpCodeTableDetail
{
struct ClassRow
{
    int32_t cls;
    bool bDest;
    uint32_t nSources;
    bool bMainTableOnly;
    bool bFromInstructionModifier;
};

inline constexpr ClassRow s_classes[] = {
    {IL_CLASS_RES_DST_SRC0, true, 0, false, false},  {IL_CLASS_RES_DST_SRC1, true, 1, false, false},
    {IL_CLASS_RES_DST_SRC2, true, 2, false, false},  {IL_CLASS_RES_DST_SRC3, true, 3, false, false},
    {IL_CLASS_RES_DST_SRC4, true, 4, false, false},  {IL_CLASS_RES_DST_SRC5, true, 5, false, false},
    {IL_CLASS_RES_DST_SRC6, true, 6, false, false},  {IL_CLASS_MACRO_DEF, false, 0, true, false},
    {IL_CLASS_MACRO_CALL, false, 0, true, true},     {IL_CLASS_DST_SRC0, true, 0, false, false},
    {IL_CLASS_DST_SRC1, true, 1, false, false},      {IL_CLASS_DST_SRC2, true, 2, false, false},
    {IL_CLASS_DST_SRC3, true, 3, false, false},      {IL_CLASS_DST_SRC4, true, 4, false, false},
    {IL_CLASS_NO_SRC_A, false, 0, false, false},     {IL_CLASS_NO_SRC_B, false, 0, false, false},
    {IL_CLASS_SRC1_A, false, 1, false, false},       {IL_CLASS_SRC1_B, false, 1, false, false},
    {IL_CLASS_SRC2, false, 2, false, false},         {IL_CLASS_SRC3, false, 3, false, false},
    {IL_CLASS_NO_SRC_C, false, 0, false, false},     {IL_CLASS_NO_SRC_D, false, 0, false, false},
    {IL_CLASS_DCL_NO_SRC_A, false, 0, false, false}, {IL_CLASS_DCL_DST, true, 0, false, false},
    {IL_CLASS_DCL_SRC1_A, false, 1, false, false},   {IL_CLASS_DCL_NO_SRC_B, false, 0, false, false},
    {IL_CLASS_DCL_SRC1_B, false, 1, false, false},   {IL_CLASS_DCL_NO_SRC_C, false, 0, false, false},
};

struct TrailingRow
{
    ILOpCode op;
    ILTrailingTokens kind;
    uint8_t nTokens;
};

inline constexpr TrailingRow s_trailing[] = {
    {IL_DCL_RESOURCE, ILTrailingTokens::Fixed, 1},
    {IL_OP_DCL_TYPELESS_UAV, ILTrailingTokens::Fixed, 2},
    {IL_OP_DCL_TYPED_UAV, ILTrailingTokens::Fixed, 1},
    {IL_OP_COMMENT, ILTrailingTokens::Comment, 0},
    {IL_DCL_LITERAL, ILTrailingTokens::Fixed, 4}, // the four literal values
    {IL_DCL_MAX_THREAD_PER_GROUP, ILTrailingTokens::Fixed, 1},
    {IL_OP_CALL, ILTrailingTokens::Fixed, 1}, // the function number
    {IL_OP_CALLNZ, ILTrailingTokens::Fixed, 1},
    {IL_OP_CALL_LOGICALZ, ILTrailingTokens::Fixed, 1},
    {IL_OP_CALL_LOGICALNZ, ILTrailingTokens::Fixed, 1},
    {IL_OP_FUNC, ILTrailingTokens::Fixed, 1},
    {IL_DCL_LDS, ILTrailingTokens::Fixed, 1},
    {IL_OP_DCL_NUM_THREAD_PER_GROUP, ILTrailingTokens::ControlsCount, 0},
    {IL_OP_DCL_TOTAL_NUM_THREAD_GROUP, ILTrailingTokens::ControlsCount, 0},
    {IL_OP_CASE, ILTrailingTokens::Fixed, 1}, // the case value
};

// Opcodes whose modifier flags are controls of their own.
inline constexpr ILOpCode s_ownModifierFlags[] = {
    IL_DCL_RESOURCE,       IL_OP_UAV_RAW_LOAD,  IL_OP_UAV_ARENA_LOAD,
    IL_OP_UAV_ARENA_STORE, IL_OP_SRV_RAW_LOAD,  IL_OP_SRV_STRUCT_LOAD,
    IL_OP_MACRODEF,        IL_OP_DCL_TYPED_UAV, IL_OP_DCL_TYPELESS_UAV,
};

constexpr bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

constexpr uint32_t OpCodeOf(const _key_words& row)
{
    return static_cast<uint32_t>(row.lval) & 0xFFFFu;
}

constexpr uint32_t ControlsOf(const _key_words& row)
{
    return static_cast<uint32_t>(row.lval) >> 16;
}

// A lookup compares `lval` with the plain opcode, so a row with control bits is never found. (The index
// keeps row numbers, not pointers: the sanitizers' checks on a pointer taken here are no constant
// expressions.)
template <std::size_t N>
constexpr void IndexTable(std::array<ILOpCodeInfo, IL_OP_LAST>& index, const _key_words (&rows)[N],
                          bool bSecondTable)
{
    for (std::size_t i = 0; i < N; ++i)
    {
        const uint32_t lval = static_cast<uint32_t>(rows[i].lval);
        if (lval < IL_OP_LAST && !index[lval].bHasRow)
        {
            index[lval].bHasRow = true;
            index[lval].bSecondTable = bSecondTable;
            index[lval].nRow = static_cast<uint16_t>(i);
        }
        if (EndsWith(rows[i].text, "_ext") && OpCodeOf(rows[i]) < IL_OP_LAST)
        {
            index[OpCodeOf(rows[i])].nExtControls = ControlsOf(rows[i]);
        }
    }
}

constexpr std::array<ILOpCodeInfo, IL_OP_LAST> BuildIndex()
{
    std::array<ILOpCodeInfo, IL_OP_LAST> index{};
    IndexTable(index, keywords, false);
    IndexTable(index, keywords_2, true);
    index[IL_OP_MACRODEF].bInstructionModifier = true;
    index[IL_OP_MACROCALL].bInstructionModifier = true;
    index[IL_DCL_CONST_BUFFER].bLiteralsAfterPriModifier = true;
    for (ILOpCode op : s_ownModifierFlags)
    {
        index[op].bStandardModifiers = false;
    }
    for (const TrailingRow& row : s_trailing)
    {
        index[row.op].trailing = row.kind;
        index[row.op].nTrailingTokens = row.nTokens;
    }
    return index;
}

inline constexpr std::array<ILOpCodeInfo, IL_OP_LAST> s_index = BuildIndex();
inline constexpr ILOpCodeInfo s_noOpCode{};
} // namespace ILOpCodeTableDetail

// The facts of an opcode; for a value of IL_OP_LAST or more, those of no opcode (no row, no operands).
constexpr const ILOpCodeInfo& ILLookupOpCode(uint32_t op)
{
    return op < IL_OP_LAST ? ILOpCodeTableDetail::s_index[op] : ILOpCodeTableDetail::s_noOpCode;
}

// What an operand class stands for, as found in the main table or in the second one. The placeholder class,
// the refused class, unknown values, and the macro classes found in the second table are not known.
constexpr ILClassCounts ILLookupClass(int32_t cls, bool bSecondTable)
{
    for (const ILOpCodeTableDetail::ClassRow& row : ILOpCodeTableDetail::s_classes)
    {
        if (row.cls == cls && !(bSecondTable && row.bMainTableOnly))
        {
            return {true, row.bDest, row.nSources, row.bFromInstructionModifier};
        }
    }
    return {};
}
