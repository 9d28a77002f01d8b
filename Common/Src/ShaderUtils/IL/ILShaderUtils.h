// Questions about an IL opcode: its operand counts, its mnemonic and its membership in fixed groups. Every
// answer comes from the keyword tables and the opcode index built from them (ILOpCodeTable.h). Opcode
// arguments that are no opcode (IL_OP_LAST or more) belong to no group and have no operands.
#pragma once

#include "ILFormat.h"
#include "ILOpCodes.h"

#include <cstdint>

class ILShaderUtils
{
public:
    // The 52 declaration opcodes.
    static bool IsDCL(ILOpCode op);
    static bool IsDCLInput(ILOpCode op) { return op == IL_DCL_INPUT; }
    static bool IsDCLOutput(ILOpCode op) { return op == IL_DCL_OUTPUT; }
    static bool IsDCLLiteral(ILOpCode op) { return op == IL_DCL_LITERAL; }
    static bool IsDCL_UAV(ILOpCode op);
    // Not a declaration, a comment, a macro definition or end, or a hull-shader phase opcode.
    static bool IsInstruction(ILOpCode op);
    // Breaks, calls, continues, if/else/endif, loops, switches, cases, functions and returns; END and
    // ENDMAIN are not flow control.
    static bool IsFlowControlOp(ILOpCode op);
    // The opcodes that open, divide or close a structured block.
    static bool IsFlowControlBlockOp(ILOpCode op);

    // An instruction-modifier token follows the opcode token.
    static bool HasInstructionModifier(ILOpCode op);
    // The opcode token's modifier flags announce modifier tokens.
    static bool UsesStandardModifiers(ILOpCode op);
    // The opcode token selects an "_ext" form, whose operands the library does not decode.
    static bool IsExtendedForm(IL_OpCode opToken);

    // Whether the instruction writes a destination operand, from its opcode token and instruction-modifier
    // token (0 when it has none). A macro call counts its destinations in the modifier's high 16 bits.
    static bool HasDestReg(IL_OpCode opToken, IL instMod);
    static uint32_t GetDestRegCount(IL_OpCode opToken, IL instMod);
    // The number of source operands. A macro call counts them in the modifier's low 16 bits; a constant
    // buffer declaration with a primary modifier has none (its contents follow as literal tokens).
    static uint32_t GetSrcRegCount(IL_OpCode opToken, IL instMod);
    // Macro calls may count more than one destination, which the format does not allow.
    static uint32_t GetMacroCallDestCount(IL instMod) { return instMod >> 16; }

    // The mnemonic; "none" for IL_OP_UNKNOWN, "ERROR" for an opcode that neither table names. Static text.
    static const char* GetOpCodeName(ILOpCode op);

    static ILRegType GetOpCodeDestType(IL_Dst dst) { return static_cast<ILRegType>(dst.bits.register_type); }
    static ILRegType GetOpCodeDestType(IL token) { return GetOpCodeDestType(IL_Dst{.u32All = token}); }
    static ILRegType GetOpCodeSourceType(IL_Src src)
    {
        return static_cast<ILRegType>(src.bits.register_type);
    }
    static ILRegType GetOpCodeSourceType(IL token) { return GetOpCodeSourceType(IL_Src{.u32All = token}); }

    static bool IsGlobalStore(ILOpCode op);
    // The unsigned byte and short loads are not among them.
    static bool IsGlobalLoad(ILOpCode op);
    static bool IsGlobalAtomicOp(ILOpCode op);
    static bool IsSampleOp(ILOpCode op);
    static bool IsFetch4Op(ILOpCode op);
    static bool IsGlobalMemAccessOp(ILOpCode op);
    // The 76 atomics that return the old value.
    static bool IsReadAtomicOp(ILOpCode op);
};
