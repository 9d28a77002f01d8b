#include "ILFormatDecode.h"

namespace
{
constexpr uint32_t kNumComponents = 4;
constexpr uint32_t kRegisterNumberMask = 0xFFFFu;
constexpr uint32_t kRegisterTypeMask = 0x3Fu;
constexpr uint32_t kNegateBits = 0x8888u;

// Destination and source tokens share their fields; these work on either.
template <class Operand>
ILRegType TypeOf(const Operand* pOperand)
{
    return static_cast<ILRegType>(pOperand->bits.register_type);
}

template <class Operand>
int32_t NumberOf(const Operand* pOperand)
{
    const uint32_t nField = pOperand->bits.register_num;
    if (TypeOf(pOperand) == IL_REGTYPE_TEMP && pOperand->bits.internal_temp)
    {
        return static_cast<int32_t>(nField | ~kRegisterNumberMask);
    }
    return static_cast<int32_t>(nField);
}

template <class Operand>
void StoreNumber(Operand* pOperand, int32_t nNumber)
{
    pOperand->bits.register_num = static_cast<uint32_t>(nNumber) & kRegisterNumberMask;
    if (TypeOf(pOperand) == IL_REGTYPE_TEMP)
    {
        pOperand->bits.internal_temp = nNumber < 0 ? 1u : 0u;
    }
}

template <class Operand>
void StoreType(Operand* pOperand, ILRegType type)
{
    pOperand->bits.register_type = static_cast<uint32_t>(type) & kRegisterTypeMask;
}

const IL_Dst_Mod* DestModifierOf(const IL_Dst* pDst)
{
    return pDst->bits.modifier_present ? reinterpret_cast<const IL_Dst_Mod*>(pDst + 1) : nullptr;
}

const IL_Src_Mod* SourceModifierOf(const IL_Src* pSrc)
{
    return pSrc->bits.modifier_present ? reinterpret_cast<const IL_Src_Mod*>(pSrc + 1) : nullptr;
}

uint32_t WriteControl(const IL_Dst_Mod& mod, uint32_t nComponent)
{
    switch (nComponent)
    {
    case 0:
        return mod.bits.component_x_r;
    case 1:
        return mod.bits.component_y_g;
    case 2:
        return mod.bits.component_z_b;
    default:
        return mod.bits.component_w_a;
    }
}

uint32_t Selector(const IL_Src_Mod& mod, uint32_t nComponent)
{
    switch (nComponent)
    {
    case 0:
        return mod.bits.swizzle_x_r;
    case 1:
        return mod.bits.swizzle_y_g;
    case 2:
        return mod.bits.swizzle_z_b;
    default:
        return mod.bits.swizzle_w_a;
    }
}

uint32_t NegateBit(const IL_Src_Mod& mod, uint32_t nComponent)
{
    switch (nComponent)
    {
    case 0:
        return mod.bits.negate_x_r;
    case 1:
        return mod.bits.negate_y_g;
    case 2:
        return mod.bits.negate_z_b;
    default:
        return mod.bits.negate_w_a;
    }
}
} // namespace

ILOpCode ILFormatDecode::GetOp(const IL_OpCode* pOpCode)
{
    const ILOpCode op = static_cast<ILOpCode>(pOpCode->bits.code);
    return Validate(op) ? op : IL_OP_UNKNOWN;
}

ILRegType ILFormatDecode::RegisterType(const IL_Dst* pDst)
{
    return TypeOf(pDst);
}

ILRegType ILFormatDecode::RegisterType(const IL_Src* pSrc)
{
    return TypeOf(pSrc);
}

int32_t ILFormatDecode::RegisterNumber(const IL_Dst* pDst)
{
    if (TypeOf(pDst) == IL_REGTYPE_OUTPUT && pDst->bits.relative_address == IL_ADDR_REG_RELATIVE)
    {
        return -1;
    }
    return NumberOf(pDst);
}

int32_t ILFormatDecode::RegisterNumber(const IL_Src* pSrc)
{
    return NumberOf(pSrc);
}

void ILFormatDecode::SetRegisterNumber(IL_Dst* pDst, int32_t nNumber)
{
    StoreNumber(pDst, nNumber);
}

void ILFormatDecode::SetRegisterNumber(IL_Src* pSrc, int32_t nNumber)
{
    StoreNumber(pSrc, nNumber);
}

void ILFormatDecode::SetRegisterType(IL_Dst* pDst, ILRegType type)
{
    StoreType(pDst, type);
}

void ILFormatDecode::SetRegisterType(IL_Src* pSrc, ILRegType type)
{
    StoreType(pSrc, type);
}

ILModDstComponent ILFormatDecode::Mask(const IL_Dst* pDst, uint32_t nComponent)
{
    const IL_Dst_Mod* pMod = DestModifierOf(pDst);
    if (pMod == nullptr || nComponent >= kNumComponents)
    {
        return IL_MODCOMP_WRITE;
    }
    return static_cast<ILModDstComponent>(WriteControl(*pMod, nComponent));
}

int32_t ILFormatDecode::Swizzle(const IL_Src* pSrc, uint32_t nComponent)
{
    if (nComponent >= kNumComponents)
    {
        return -1;
    }
    const IL_Src_Mod* pMod = SourceModifierOf(pSrc);
    return static_cast<int32_t>(pMod == nullptr ? nComponent : Selector(*pMod, nComponent));
}

uint32_t ILFormatDecode::Negate(const IL_Src* pSrc, uint32_t nComponent)
{
    const IL_Src_Mod* pMod = SourceModifierOf(pSrc);
    if (pMod == nullptr || nComponent >= kNumComponents)
    {
        return 0;
    }
    return NegateBit(*pMod, nComponent);
}

uint32_t ILFormatDecode::AllNegates(const IL_Src* pSrc)
{
    const IL_Src_Mod* pMod = SourceModifierOf(pSrc);
    return pMod == nullptr ? 0 : (pMod->u32All & kNegateBits);
}

bool ILFormatDecode::HasZeroOrOne(const IL_Dst* pDst)
{
    const IL_Dst_Mod* pMod = DestModifierOf(pDst);
    if (pMod == nullptr)
    {
        return false;
    }
    for (uint32_t nComponent = 0; nComponent < kNumComponents; ++nComponent)
    {
        const uint32_t control = WriteControl(*pMod, nComponent);
        if (control == IL_MODCOMP_0 || control == IL_MODCOMP_1)
        {
            return true;
        }
    }
    return false;
}

bool ILFormatDecode::HasZeroOrOne(const IL_Src* pSrc)
{
    const IL_Src_Mod* pMod = SourceModifierOf(pSrc);
    if (pMod == nullptr)
    {
        return false;
    }
    for (uint32_t nComponent = 0; nComponent < kNumComponents; ++nComponent)
    {
        const uint32_t selector = Selector(*pMod, nComponent);
        if (selector == IL_COMPSEL_0 || selector == IL_COMPSEL_1)
        {
            return true;
        }
    }
    return false;
}
