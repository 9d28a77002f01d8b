/*
 * Defines the value semantics of registers, loop states and program counters: copying, equality
 * and order. A RegisterID may own an index register, which in turn holds a RegisterID, so copying
 * and comparing recurse along that chain. Program counters are ordered by loop iteration before
 * position, so that order follows execution rather than the program text.
 */
#include "ShaderDebuggerTypes.h"

#include <algorithm>

namespace NEB_ShaderDebugger
{

// constinit makes these null values ready before any dynamic initialization, so static objects in
// other files can use them whatever the link order.
constinit const ProgramCounter g_PC_NULL(g_Inst_NULL);
constinit const RegisterID g_RegID_NULL(RT_Unknown, 0, 0, nullptr);
constinit const Register g_Reg_NULL;

// Indices 0 to 3 give 1, 2, 4 and 8. Larger ones give an empty mask, which also keeps the shift
// within its width.
RegisterMask GetComponent(std::uint32_t nIndex)
{
    return nIndex < 4 ? static_cast<RegisterMask>(1u << nIndex) : RegisterMask{0};
}

// Copies the index register itself, since each id deletes its own; a shared pointer would be
// deleted twice.
RegisterID::RegisterID(const RegisterID& other)
    : type(other.type), number(other.number), index(other.index),
      pIndexRegister(other.pIndexRegister != nullptr ? new Register(*other.pIndexRegister) : nullptr)
{
}

RegisterID& RegisterID::operator=(const RegisterID& other)
{
    if (this == &other)
    {
        return *this;
    }
    // Copy first: the source may be our own index register's id.
    Register* pCopy = other.pIndexRegister != nullptr ? new Register(*other.pIndexRegister) : nullptr;
    type = other.type;
    number = other.number;
    index = other.index;
    // Comes after the three fields are read, because the source may live inside this very
    // register. Allocating earlier also means that a throwing new leaves the id unchanged.
    delete pIndexRegister;
    pIndexRegister = pCopy;
    return *this;
}

RegisterID::~RegisterID()
{
    SD_SAFE_DELETE(pIndexRegister);
}

bool operator==(const RegisterID& a, const RegisterID& b)
{
    if (a.type != b.type || a.number != b.number || a.index != b.index)
    {
        return false;
    }
    if (a.pIndexRegister == nullptr || b.pIndexRegister == nullptr)
    {
        // At least one pointer is null here, so they are equal just when both are.
        return a.pIndexRegister == b.pIndexRegister;
    }
    return *a.pIndexRegister == *b.pIndexRegister;
}

bool operator!=(const RegisterID& a, const RegisterID& b)
{
    return !(a == b);
}

bool operator<(const RegisterID& a, const RegisterID& b)
{
    if (a.type != b.type)
    {
        return a.type < b.type;
    }
    if (a.number != b.number)
    {
        return a.number < b.number;
    }
    if (a.index != b.index)
    {
        return a.index < b.index;
    }
    // Covers two null pointers, leaving exactly one null for the last line, which sorts an id
    // without an index register first.
    if (a.pIndexRegister == b.pIndexRegister)
    {
        return false;
    }
    if (a.pIndexRegister != nullptr && b.pIndexRegister != nullptr)
    {
        return *a.pIndexRegister < *b.pIndexRegister;
    }
    return a.pIndexRegister == nullptr;
}

bool operator==(const Register& a, const Register& b)
{
    return a.reg == b.reg && a.mask == b.mask;
}

bool operator!=(const Register& a, const Register& b)
{
    return !(a == b);
}

bool operator<(const Register& a, const Register& b)
{
    if (a.reg == b.reg)
    {
        return a.mask < b.mask;
    }
    return a.reg < b.reg;
}

bool operator==(const LoopState& a, const LoopState& b)
{
    return a.nLoopStart == b.nLoopStart && a.nLoopEnd == b.nLoopEnd && a.nLoopIteration == b.nLoopIteration;
}

bool operator!=(const LoopState& a, const LoopState& b)
{
    return !(a == b);
}

// Looks at the innermost level alone: meeting the same loop start again keeps its iteration count,
// while a different start opens a nested level at iteration 0.
void ProgramCounter::AddLoop(InstructionNumber nLoopStart, InstructionNumber nLoopEnd)
{
    if (m_LoopStack.empty() || m_LoopStack.back().nLoopStart != nLoopStart)
    {
        m_LoopStack.push_back(LoopState{nLoopStart, nLoopEnd, 0});
    }
}

// Searches from the outermost level inwards; state is left untouched when the loop is not found.
bool ProgramCounter::GetLoopState(InstructionNumber nLoopStart, LoopState& state) const
{
    for (const LoopState& level : m_LoopStack)
    {
        if (level.nLoopStart == nLoopStart)
        {
            state = level;
            return true;
        }
    }
    return false;
}

namespace
{
// -1 when a comes first, 1 when b does, 0 when the common loop levels are equal.
int CompareLoopLevels(const ProgramCounter& a, const ProgramCounter& b)
{
    const std::size_t nLevels = std::min(a.m_LoopStack.size(), b.m_LoopStack.size());
    for (std::size_t i = 0; i < nLevels; ++i)
    {
        const LoopState& la = a.m_LoopStack[i];
        const LoopState& lb = b.m_LoopStack[i];
        if (la.nLoopStart != lb.nLoopStart)
        {
            return la.nLoopStart < lb.nLoopStart ? -1 : 1;
        }
        if (la.nLoopIteration != lb.nLoopIteration)
        {
            return la.nLoopIteration < lb.nLoopIteration ? -1 : 1;
        }
    }
    return 0;
}
} // namespace

// Position 12 in iteration 1 comes after position 20 in iteration 0 of the same loop. Position
// decides when the shared levels are equal or one side has no loops.
bool operator<(const ProgramCounter& a, const ProgramCounter& b)
{
    const int nLoops = CompareLoopLevels(a, b);
    return nLoops != 0 ? nLoops < 0 : a.m_nPos < b.m_nPos;
}

bool operator>(const ProgramCounter& a, const ProgramCounter& b)
{
    const int nLoops = CompareLoopLevels(a, b);
    return nLoops != 0 ? nLoops > 0 : a.m_nPos > b.m_nPos;
}

// Stricter than the order above: it also compares nesting depth and loop ends, so two counters can
// differ although neither comes first.
bool operator==(const ProgramCounter& a, const ProgramCounter& b)
{
    return a.m_nPos == b.m_nPos && a.m_LoopStack == b.m_LoopStack;
}

bool operator!=(const ProgramCounter& a, const ProgramCounter& b)
{
    return !(a == b);
}

} // namespace NEB_ShaderDebugger
