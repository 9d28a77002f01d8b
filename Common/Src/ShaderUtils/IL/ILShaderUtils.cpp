/*
 * Answers questions about IL opcodes in two ways. Group questions compare the opcode with constant
 * lists of inclusive ranges through InGroup, while questions about operands, modifiers and names
 * read the opcode's entry from ILLookupOpCode. CountsOf joins that entry with its class to find
 * the destination and source counts, and HasDestReg, GetDestRegCount and GetSrcRegCount all build
 * on it. Nothing here keeps state, so the calls may come in any order.
 */
#include "ShaderUtils/IL/ILShaderUtils.h"

#include "ILFormatDecode.h"
#include "ILOpCodeTable.h"

#include <initializer_list>

namespace
{
// An inclusive range of opcodes; a group is a list of them.
struct OpRange
{
    ILOpCode first;
    ILOpCode last;
};

// Ranges compare enumeration values, so they rest on the order of ILOpCode: an opcode inserted
// between two bounds joins the group with no change here. Both bounds belong to the range.
constexpr bool InGroup(ILOpCode op, std::initializer_list<OpRange> ranges)
{
    for (const OpRange& range : ranges)
    {
        if (range.first <= op && op <= range.last)
        {
            return true;
        }
    }
    return false;
}

constexpr OpRange One(ILOpCode op)
{
    return {op, op};
}

// The operand counts of an instruction: its row's class, or the instruction modifier's for a macro call.
// Refused classes and opcodes without a row have neither destination nor sources.
struct Counts
{
    bool bDest = false;
    uint32_t nSources = 0;
};

// The steps go from opcode to keyword row to class. The row's token is the class key, and
// bSecondTable goes with it to the class lookup.
Counts CountsOf(IL_OpCode opToken, IL instMod)
{
    const ILOpCodeInfo& info = ILLookupOpCode(ILFormatDecode::GetOp(&opToken));
    const _key_words* pRow = info.GetRow();
    // Must come before the row's token is read; an opcode without a row ends here with no
    // operands.
    if (pRow == nullptr)
    {
        return {};
    }
    const ILClassCounts cls = ILLookupClass(pRow->token, info.bSecondTable);
    if (!cls.bKnown)
    {
        return {};
    }
    if (cls.bFromInstructionModifier)
    {
        // For a modifier of 0x00020003 the high half is 2 and the low half 3, which gives bDest
        // true and three sources; the number of destinations beyond the first is dropped.
        return {ILShaderUtils::GetMacroCallDestCount(instMod) != 0, instMod & 0xFFFFu};
    }
    return {cls.bDest, cls.nSources};
}
} // namespace

bool ILShaderUtils::IsDCL(ILOpCode op)
{
    return InGroup(op, {{IL_OP_DCLARRAY, IL_OP_DEFB},
                        {IL_DCL_CONST_BUFFER, IL_DCL_RESOURCE},
                        One(IL_DCL_PERSIST),
                        One(IL_OP_DCL_SHARED_TEMP),
                        {IL_OP_DCL_NUM_THREAD_PER_GROUP, IL_OP_DCL_LDS_SHARING_MODE},
                        {IL_OP_DCL_UAV, IL_OP_DCL_STRUCT_UAV},
                        One(IL_OP_DCL_ARENA_UAV),
                        {IL_OP_DCL_RAW_SRV, IL_OP_DCL_STRUCT_SRV},
                        {IL_DCL_LDS, IL_DCL_STRUCT_LDS},
                        {IL_DCL_NUM_ICP, IL_DCL_NUM_INSTANCES},
                        {IL_DCL_TS_DOMAIN, IL_OP_DCL_INTERFACE_PTR},
                        {IL_DCL_STREAM, IL_DCL_GLOBAL_FLAGS},
                        One(IL_DCL_MAX_THREAD_PER_GROUP),
                        {IL_DCL_GDS, IL_DCL_STRUCT_GDS},
                        {IL_OP_DCL_TYPED_UAV, IL_OP_DCL_TYPELESS_UAV}});
}

// Both entries also stand in IsDCL's list, so whatever matches here is a declaration as well.
bool ILShaderUtils::IsDCL_UAV(ILOpCode op)
{
    return InGroup(op, {{IL_OP_DCL_UAV, IL_OP_DCL_STRUCT_UAV}, One(IL_OP_DCL_ARENA_UAV)});
}

bool ILShaderUtils::IsInstruction(ILOpCode op)
{
    // Validate is needed because the other two tests are negated: a value that is no opcode
    // belongs to no group and would otherwise pass both of them.
    return ILFormatDecode::Validate(op) && !IsDCL(op) &&
           !InGroup(
               op,
               {One(IL_OP_COMMENT), {IL_OP_MACRODEF, IL_OP_MACROEND}, {IL_OP_HS_CP_PHASE, IL_OP_ENDPHASE}});
}

bool ILShaderUtils::IsFlowControlOp(ILOpCode op)
{
    return InGroup(op, {{IL_OP_BREAK, IL_OP_CALLNZ},
                        {IL_OP_CONTINUE, IL_OP_CONTINUEC},
                        One(IL_OP_ELSE),
                        {IL_OP_ENDIF, IL_OP_ENDLOOP},
                        One(IL_OP_FUNC),
                        {IL_OP_IFC, IL_OP_IFNZ},
                        One(IL_OP_LOOP),
                        One(IL_OP_RET),
                        {IL_OP_BREAK_LOGICALZ, IL_OP_RET_LOGICALNZ}});
}

// Unlike IsFlowControlOp, the list has no entry for breaks, calls, continues or returns, which
// move control without opening or closing a block.
bool ILShaderUtils::IsFlowControlBlockOp(ILOpCode op)
{
    return InGroup(op, {One(IL_OP_ELSE),
                        {IL_OP_ENDIF, IL_OP_ENDLOOP},
                        {IL_OP_IFC, IL_OP_IFNZ},
                        One(IL_OP_LOOP),
                        One(IL_OP_ENDSWITCH),
                        {IL_OP_IF_LOGICALZ, IL_OP_SWITCH}});
}

bool ILShaderUtils::HasInstructionModifier(ILOpCode op)
{
    return ILLookupOpCode(op).bInstructionModifier;
}

bool ILShaderUtils::UsesStandardModifiers(ILOpCode op)
{
    return ILLookupOpCode(op).bStandardModifiers;
}

bool ILShaderUtils::IsExtendedForm(IL_OpCode opToken)
{
    const uint32_t nExtControls = ILLookupOpCode(ILFormatDecode::GetOp(&opToken)).nExtControls;
    // All bits of the mask must be set: with a mask of 0x6, controls of 0x7 match and 0x2 do not.
    // A zero mask has to be excluded first, since the comparison would then hold for every token.
    return nExtControls != 0 && (opToken.bits.controls & nExtControls) == nExtControls;
}

bool ILShaderUtils::HasDestReg(IL_OpCode opToken, IL instMod)
{
    return CountsOf(opToken, instMod).bDest;
}

uint32_t ILShaderUtils::GetDestRegCount(IL_OpCode opToken, IL instMod)
{
    return HasDestReg(opToken, instMod) ? 1 : 0;
}

uint32_t ILShaderUtils::GetSrcRegCount(IL_OpCode opToken, IL instMod)
{
    // Tested before the class lookup because the answer depends on a flag of this one token, which
    // the opcode's class cannot show.
    if (ILFormatDecode::GetOp(&opToken) == IL_DCL_CONST_BUFFER && opToken.bits.pri_modifier_present)
    {
        return 0;
    }
    return CountsOf(opToken, instMod).nSources;
}

const char* ILShaderUtils::GetOpCodeName(ILOpCode op)
{
    const ILOpCodeInfo& info = ILLookupOpCode(op);
    // bHasRow takes the place of the null test that CountsOf makes on GetRow.
    return info.bHasRow ? info.GetRow()->text : "ERROR";
}

bool ILShaderUtils::IsGlobalStore(ILOpCode op)
{
    return InGroup(op, {{IL_OP_UAV_STORE, IL_OP_UAV_STRUCT_STORE},
                        One(IL_OP_UAV_ARENA_STORE),
                        {IL_OP_UAV_BYTE_STORE, IL_OP_UAV_SHORT_STORE}});
}

bool ILShaderUtils::IsGlobalLoad(ILOpCode op)
{
    return InGroup(op, {{IL_OP_UAV_LOAD, IL_OP_UAV_STRUCT_LOAD},
                        One(IL_OP_UAV_ARENA_LOAD),
                        {IL_OP_UAV_BYTE_LOAD, IL_OP_UAV_SHORT_LOAD}});
}

bool ILShaderUtils::IsGlobalAtomicOp(ILOpCode op)
{
    return InGroup(op, {{IL_OP_UAV_ADD, IL_OP_UAV_READ_CMP_XCHG}});
}

bool ILShaderUtils::IsSampleOp(ILOpCode op)
{
    return InGroup(op, {{IL_OP_SAMPLE, IL_OP_SAMPLE_C_LZ}, {IL_OP_SAMPLE_C_L, IL_OP_SAMPLE_C_B}});
}

bool ILShaderUtils::IsFetch4Op(ILOpCode op)
{
    return InGroup(op, {One(IL_OP_FETCH4), {IL_OP_FETCH4_C, IL_OP_FETCH4_PO_C}});
}

// A union of the five groups, so sampling and fetch4 count as global memory access too.
// IsReadAtomicOp is not part of it.
bool ILShaderUtils::IsGlobalMemAccessOp(ILOpCode op)
{
    return IsGlobalStore(op) || IsGlobalLoad(op) || IsGlobalAtomicOp(op) || IsSampleOp(op) || IsFetch4Op(op);
}

bool ILShaderUtils::IsReadAtomicOp(ILOpCode op)
{
    return InGroup(op, {{IL_OP_UAV_READ_ADD, IL_OP_APPEND_BUF_CONSUME},
                        {IL_OP_LDS_READ_ADD, IL_OP_LDS_READ_CMP_XCHG},
                        {IL_OP_GDS_READ_ADD, IL_OP_GDS_READ_CMP_XCHG},
                        {IL_OP_UAV_READ_UINC, IL_OP_UAV_READ_UDEC},
                        {IL_OP_LDS_READ_INC, IL_OP_LDS_READ_DEC},
                        One(IL_OP_LDS_READ_MSKOR),
                        {IL_OP_LDS_READ_ADD_B64, IL_OP_LDS_READ_CMP_XCHG_B64},
                        {IL_OP_GDS_READ_ADD_B64, IL_OP_GDS_READ_CMP_XCHG_B64}});
}
