// Views and edits of single IL tokens. The operand helpers take a pointer to an operand token inside an
// instruction's token array; those that read modifiers read the token directly after it, and only when the
// operand's `modifier_present` is set, so the array must hold that token then. Nothing else is checked: the
// getters read the fields as they are and the setters mask their values to the field width.
#pragma once

#include "ILFormat.h"
#include "ILOpCodes.h"

#include <cstdint>

class ILFormatDecode
{
public:
    // The same token seen as another kind; no copy.
    static IL_OpCode* AsOpCode(IL* pToken) { return reinterpret_cast<IL_OpCode*>(pToken); }
    static const IL_OpCode* AsOpCode(const IL* pToken) { return reinterpret_cast<const IL_OpCode*>(pToken); }
    static IL_Dst* AsDest(IL* pToken) { return reinterpret_cast<IL_Dst*>(pToken); }
    static const IL_Dst* AsDest(const IL* pToken) { return reinterpret_cast<const IL_Dst*>(pToken); }
    static IL_Dst_Mod* AsDestMod(IL* pToken) { return reinterpret_cast<IL_Dst_Mod*>(pToken); }
    static const IL_Dst_Mod* AsDestMod(const IL* pToken)
    {
        return reinterpret_cast<const IL_Dst_Mod*>(pToken);
    }
    static IL_Src* AsSource(IL* pToken) { return reinterpret_cast<IL_Src*>(pToken); }
    static const IL_Src* AsSource(const IL* pToken) { return reinterpret_cast<const IL_Src*>(pToken); }
    static IL_Src_Mod* AsSourceMod(IL* pToken) { return reinterpret_cast<IL_Src_Mod*>(pToken); }
    static const IL_Src_Mod* AsSourceMod(const IL* pToken)
    {
        return reinterpret_cast<const IL_Src_Mod*>(pToken);
    }
    static IL_Lang* AsLanguage(IL* pToken) { return reinterpret_cast<IL_Lang*>(pToken); }
    static const IL_Lang* AsLanguage(const IL* pToken) { return reinterpret_cast<const IL_Lang*>(pToken); }
    static IL_Version* AsVersion(IL* pToken) { return reinterpret_cast<IL_Version*>(pToken); }
    static const IL_Version* AsVersion(const IL* pToken)
    {
        return reinterpret_cast<const IL_Version*>(pToken);
    }

    // True for the opcodes, the values below IL_OP_LAST.
    static bool Validate(ILOpCode op) { return op < IL_OP_LAST; }

    // The opcode token's `code`; IL_OP_UNKNOWN for a code of IL_OP_LAST or more.
    static ILOpCode GetOp(const IL_OpCode* pOpCode);

    static ILRegType RegisterType(const IL_Dst* pDst);
    static ILRegType RegisterType(const IL_Src* pSrc);

    // `register_num`, sign-extended for a temporary with `internal_temp` set (an internal temporary has a
    // negative number). A destination of type IL_REGTYPE_OUTPUT addressed register-relative gives -1.
    static int32_t RegisterNumber(const IL_Dst* pDst);
    static int32_t RegisterNumber(const IL_Src* pSrc);

    // Stores the low 16 bits of the number; on a temporary also sets `internal_temp` to whether the number is
    // negative. Other bits stay.
    static void SetRegisterNumber(IL_Dst* pDst, int32_t nNumber);
    static void SetRegisterNumber(IL_Src* pSrc, int32_t nNumber);

    // Stores the low 6 bits of the type. Other bits stay.
    static void SetRegisterType(IL_Dst* pDst, ILRegType type);
    static void SetRegisterType(IL_Src* pSrc, ILRegType type);

    static uint32_t GetTypedUavId(const IL_DclTypedUavOpCode* pOpCode) { return pOpCode->bits.id; }
    static IL_UAV_ACCESS_TYPE GetUavAccessType(const IL_DclTypedUavOpCode* pOpCode)
    {
        return static_cast<IL_UAV_ACCESS_TYPE>(pOpCode->bits.access);
    }

    // The write control of component 0 to 3 (x, y, z, w) from the destination modifier; IL_MODCOMP_WRITE
    // without a modifier or for any other component number.
    static ILModDstComponent Mask(const IL_Dst* pDst, uint32_t nComponent);

    // The selector of component 0 to 3 from the source modifier; without a modifier the identity selector
    // (component n gives n). Any other component number gives -1.
    static int32_t Swizzle(const IL_Src* pSrc, uint32_t nComponent);

    // The negate bit of component 0 to 3; 0 without a modifier or for any other component number.
    static uint32_t Negate(const IL_Src* pSrc, uint32_t nComponent);

    // The four negate bits in place (the modifier token masked with 0x8888); 0 without a modifier.
    static uint32_t AllNegates(const IL_Src* pSrc);

    // True when a modifier is present and writes, or selects, the constant 0 or 1 in some component.
    static bool HasZeroOrOne(const IL_Dst* pDst);
    static bool HasZeroOrOne(const IL_Src* pSrc);
};
