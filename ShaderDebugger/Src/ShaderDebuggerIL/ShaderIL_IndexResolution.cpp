// Resolving, at analysis time, the index of an indexed temp that a kernel writes through a temp whose value
// straight-line code computes from literals. A stop at such a write then captures the one element written,
// instead of every element of the array, one run each.
//
// The resolution must give the index every work-item really uses, so it follows only what it can replay
// exactly: moves, integer additions and signed shifts of temps and literals, with their swizzles and write
// masks, and no modifier. It walks back through code that runs unconditionally before the write: over an
// if branch that the write's else branch excludes, but never into a loop, a function, a call, an earlier
// case that may fall through, or anything joined from elsewhere. Anything else leaves the index unresolved.
#include "ShaderDebuggerIL.h"
#include "ShaderDebuggerShaderIL.h"

#include "ShaderDebuggerLog.h"
#include "ShaderTextUtils.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace NEB_ShaderDebugger
{

namespace
{
// A temp component: the temp's number and the component, 0 to 3 for x to w.
using TempComponent = std::pair<std::uint32_t, std::uint32_t>;

constexpr std::uint32_t g_SwizzleBits = 0x7777; // the four 3-bit component selects of a source modifier
constexpr std::uint32_t g_WriteMaskBits = 0xFF; // the four 2-bit component modes of a destination modifier

std::uint32_t ComponentOf(RegisterMask mask)
{
    switch (mask)
    {
    case COMP_x:
        return 0;
    case COMP_y:
        return 1;
    case COMP_z:
        return 2;
    case COMP_w:
        return 3;
    default:
        return 4;
    }
}

// Instructions across which nothing before them is known to run, or that may write temps unseen.
bool EndsTheWalk(ILOpCode op)
{
    switch (op)
    {
    case IL_OP_FUNC:
    case IL_OP_ENDFUNC:
    case IL_OP_ENDMAIN:
    case IL_OP_END:
    case IL_OP_WHILE:
    case IL_OP_ENDLOOP:
    case IL_OP_ENDIF:
    case IL_OP_ENDSWITCH:
    case IL_OP_CASE:
    case IL_OP_DEFAULT:
    case IL_OP_CALL:
    case IL_OP_CALLNZ:
    case IL_OP_CALL_LOGICALZ:
    case IL_OP_CALL_LOGICALNZ:
    case IL_OP_MACROCALL:
        return true;
    default:
        return false;
    }
}

// One source operand that the replay reads: per component, the temp component, literal value or constant
// that the swizzle selects.
struct ReplaySource
{
    bool bLiteral = false;
    std::uint32_t number = 0;
    std::array<std::uint32_t, 4> select{0, 1, 2, 3}; // 0-3 a component, 4 the constant 0, 5 the constant 1
};

struct ReplayStep
{
    ILOpCode op = IL_OP_UNKNOWN;
    std::uint32_t nDest = 0;
    std::array<bool, 4> writes{};
    std::vector<ReplaySource> sources;
};

// Takes an instruction apart for the replay; false when it is not one the replay computes exactly.
bool DecodeReplayStep(const CShaderDebuggerInstructionIL& instruction, ReplayStep& step)
{
    step.op = instruction.GetOpCode();
    const std::uint32_t nSources = step.op == IL_OP_MOV ? 1 : 2;
    if ((step.op != IL_OP_MOV && step.op != IL_OP_I_ADD && step.op != IL_OP_I_SHR) ||
        instruction.GetSrcRegCount() != nSources)
    {
        return false;
    }
    IL_OpCode opToken;
    opToken.u32All = instruction.GetOpToken();
    if (opToken.bits.pri_modifier_present != 0 || opToken.bits.sec_modifier_present != 0)
    {
        return false;
    }
    // These opcodes carry their destination right after the opcode token.
    IL_Dst dst;
    dst.u32All = instruction.GetToken(1);
    if (dst.bits.register_type != IL_REGTYPE_TEMP || dst.bits.relative_address != IL_ADDR_ABSOLUTE ||
        dst.bits.dimension != 0 || dst.bits.immediate_present != 0 || dst.bits.extended != 0)
    {
        return false;
    }
    step.nDest = dst.bits.register_num;
    step.writes = {true, true, true, true};
    if (dst.bits.modifier_present != 0)
    {
        const IL mod = instruction.GetToken(2);
        if ((mod & ~g_WriteMaskBits) != 0)
        {
            return false; // clamp, shift or another change of the value
        }
        for (std::uint32_t c = 0; c < 4; ++c)
        {
            const std::uint32_t mode = (mod >> (2 * c)) & 3;
            if (mode != IL_MODCOMP_WRITE && mode != IL_MODCOMP_NOWRITE)
            {
                return false;
            }
            step.writes[c] = mode == IL_MODCOMP_WRITE;
        }
    }
    for (std::uint32_t i = 0; i < nSources; ++i)
    {
        const std::uint32_t nOffset = instruction.SrcRegTokenOffset(i);
        IL_Src src;
        src.u32All = instruction.GetToken(nOffset);
        ReplaySource source;
        source.bLiteral = src.bits.register_type == IL_REGTYPE_LITERAL;
        if ((!source.bLiteral && src.bits.register_type != IL_REGTYPE_TEMP) ||
            src.bits.relative_address != IL_ADDR_ABSOLUTE || src.bits.dimension != 0 ||
            src.bits.immediate_present != 0 || src.bits.extended != 0)
        {
            return false;
        }
        source.number = src.bits.register_num;
        if (src.bits.modifier_present != 0)
        {
            const IL mod = instruction.GetToken(nOffset + 1);
            if ((mod & ~g_SwizzleBits) != 0)
            {
                return false; // negation, absolute value or another change of the value
            }
            for (std::uint32_t c = 0; c < 4; ++c)
            {
                source.select[c] = (mod >> (4 * c)) & 7;
                if (source.select[c] > IL_COMPSEL_1)
                {
                    return false;
                }
            }
        }
        step.sources.push_back(source);
    }
    return true;
}
} // namespace

bool CShaderDebuggerShaderIL::ResolveIndexRegisterToConstant(Register& reg, InstructionNumber nInstruction,
                                                             std::uint32_t nMaxStepsBack)
{
    // Only indexed temps are resolved: the other indexed registers are read, never written.
    if (!SD_CHECK_MSG(GetHost(), IsRegTypeIndexed(reg.reg.type), "IsRegTypeIndexed( reg->reg.type )") ||
        reg.reg.type != RT_IndexableTemp)
    {
        return false;
    }
    if (reg.reg.pIndexRegister == nullptr)
    {
        return true;
    }
    const Register& index = *reg.reg.pIndexRegister;
    const std::uint32_t nIndexComponent = ComponentOf(index.mask);
    if (!SD_CHECK_MSG(GetHost(), nIndexComponent <= 3,
                      "reg->reg.pIndexRegister->mask == COMP_x || reg->reg.pIndexRegister->mask == COMP_y || "
                      "reg->reg.pIndexRegister->mask == COMP_z || reg->reg.pIndexRegister->mask == COMP_w"))
    {
        return false;
    }
    if (index.reg.pIndexRegister != nullptr || (index.reg.type != RT_Temp && index.reg.type != RT_LITERAL))
    {
        SD_LOG(GetHost(), logWARNING, "Can only track across simple registers.");
        return false;
    }

    // Walk back to the instructions that compute the index, keeping them in reverse program order.
    std::set<TempComponent> wanted;
    if (index.reg.type == RT_Temp)
    {
        wanted.insert({index.reg.number, nIndexComponent});
    }
    std::vector<ReplayStep> steps;
    auto outline = m_FunctionInstruction.find(m_OutlineMacroLabel);
    const InstructionNumber nMacroFirst =
        m_OutlineMacroLabel != 0 && outline != m_FunctionInstruction.end() ? outline->second : g_Inst_NULL;
    InstructionNumber n = nInstruction;
    std::uint32_t nStep = 0;
    while (!wanted.empty() && n != 0 && n != nMacroFirst && nStep < nMaxStepsBack)
    {
        --n;
        ++nStep;
        const CShaderDebuggerInstructionIL& current = m_Instructions[n];
        const ILOpCode op = current.GetOpCode();
        if (EndsTheWalk(op))
        {
            return false;
        }
        if (op == IL_OP_ELSE)
        {
            // The write lies in the else branch: the if branch did not run before it.
            auto it = m_FlowControl.find(n);
            const CIL_IfElseEndif* pIf =
                it == m_FlowControl.end() ? nullptr : CIL_FCConstruct::AsIfElseEndif(it->second);
            if (!SD_CHECK(GetHost(), pIf != nullptr))
            {
                return false;
            }
            n = pIf->GetIf();
            continue;
        }
        Register dest;
        if (!current.HasDestReg() || !current.GetDestRegister(dest) || dest.reg.type != RT_Temp)
        {
            continue;
        }
        const bool bWritesWanted =
            std::any_of(wanted.begin(), wanted.end(),
                        [&](const TempComponent& w)
                        { return w.first == dest.reg.number && (dest.mask & (1u << w.second)) != 0; });
        if (!bWritesWanted)
        {
            continue;
        }
        ReplayStep step;
        if (!DecodeReplayStep(current, step) || step.nDest != dest.reg.number)
        {
            SD_LOG(GetHost(), logWARNING, "Cannot resolve instruction %u.", static_cast<unsigned>(op));
            return false;
        }
        for (std::uint32_t c = 0; c < 4; ++c)
        {
            if (!step.writes[c] || wanted.erase({step.nDest, c}) == 0)
            {
                continue;
            }
            for (const ReplaySource& source : step.sources)
            {
                if (!source.bLiteral && source.select[c] <= IL_COMPSEL_W_A)
                {
                    wanted.insert({source.number, source.select[c]});
                }
            }
        }
        steps.push_back(step);
    }
    if (!wanted.empty())
    {
        SD_LOG(GetHost(), logWARNING, "Expression could not be reduced to literals.");
        return false;
    }

    // Replay in program order, component by component; a component that cannot be computed is unknown.
    std::map<TempComponent, std::uint32_t> known;
    auto read = [&](const ReplaySource& source, std::uint32_t c, std::uint32_t& value)
    {
        const std::uint32_t select = source.select[c];
        if (select == IL_COMPSEL_0 || select == IL_COMPSEL_1)
        {
            value = select == IL_COMPSEL_1 ? 1 : 0;
            return true;
        }
        if (source.bLiteral)
        {
            auto literal = m_vLiteralRegisterValues.find(source.number);
            if (literal == m_vLiteralRegisterValues.end())
            {
                return false;
            }
            const Vec4& v = literal->second;
            value = select == 0 ? v.x : select == 1 ? v.y : select == 2 ? v.z : v.w;
            return true;
        }
        auto it = known.find({source.number, select});
        if (it == known.end())
        {
            return false;
        }
        value = it->second;
        return true;
    };
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
    {
        std::array<std::optional<std::uint32_t>, 4> results;
        for (std::uint32_t c = 0; c < 4; ++c)
        {
            std::uint32_t a = 0;
            std::uint32_t b = 0;
            if (!step->writes[c] || !read(step->sources[0], c, a) ||
                (step->sources.size() > 1 && !read(step->sources[1], c, b)))
            {
                continue;
            }
            if (step->op == IL_OP_MOV)
            {
                results[c] = a;
            }
            else if (step->op == IL_OP_I_ADD)
            {
                results[c] = a + b;
            }
            else
            {
                // Signed: the sign bit is shifted in.
                const std::uint32_t s = b & 31;
                results[c] = (a & 0x80000000u) != 0 ? ~(~a >> s) : a >> s;
            }
        }
        // All components are read before any is written, as the device does.
        for (std::uint32_t c = 0; c < 4; ++c)
        {
            if (!step->writes[c])
            {
                continue;
            }
            if (results[c].has_value())
            {
                known[{step->nDest, c}] = *results[c];
            }
            else
            {
                known.erase({step->nDest, c});
            }
        }
    }
    std::uint32_t nValue = 0;
    ReplaySource indexSource;
    indexSource.bLiteral = index.reg.type == RT_LITERAL;
    indexSource.number = index.reg.number;
    if (!SD_CHECK_MSG(GetHost(), read(indexSource, nIndexComponent, nValue),
                      "regValueIter != registerToValue.end()"))
    {
        return false;
    }
    // A register-relative index adds the immediate offset to the register's value. An element outside every
    // declaration of the array is left to the capture of the whole array.
    const std::uint32_t nElement = reg.reg.index + nValue;
    const bool bDeclared = std::any_of(
        m_DeclsFuncScopeMap.begin(), m_DeclsFuncScopeMap.end(),
        [&](const auto& decls)
        {
            auto size = decls.second.m_IndexedTempRegisterSizes.find(reg.reg.number);
            return size != decls.second.m_IndexedTempRegisterSizes.end() && nElement < size->second;
        });
    if (!bDeclared)
    {
        return false;
    }
    reg.reg.index = nElement;
    SD_SAFE_DELETE(reg.reg.pIndexRegister);
    return true;
}

} // namespace NEB_ShaderDebugger
