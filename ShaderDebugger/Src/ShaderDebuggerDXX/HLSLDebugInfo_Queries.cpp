// What the stepping, result and variable code ask of the per-line tables, and the tables' log dump.
#include "HLSLDebugInfo.h"

#include "DX10OpCodeTable.h"
#include "ShaderDebuggerLog.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unordered_map>

namespace NEB_ShaderDebugger
{
namespace
{

constexpr std::uint32_t g_nOpLoop = 48;
constexpr std::uint32_t g_nOpBreak = 2;
constexpr std::uint32_t g_nOpBreakC = 3;
constexpr const char* g_szDashes = "----------------------------------------------------------------------\n";
constexpr std::size_t g_nDumpLineSize = 256; // each dump line is cut to 255 characters

// Appends the record's program counters, each with the loop stack of `at`.
void AddProgramCounters(std::vector<ProgramCounter>& out, const CVariableRegisterMapping& record,
                        const ProgramCounter& at)
{
    // The stored counters know the instruction but not the iteration, so the caller's loop stack
    // replaces theirs. A record can yield several counters, one for each of its components.
    for (const RegisterComponent& component : record.GetComponents())
    {
        ProgramCounter pc = component.pc;
        pc.m_LoopStack = at.m_LoopStack;
        out.push_back(pc);
    }
    // Flow control records are made without components, so for them the record's own counter is
    // used further down.
    if (!record.GetComponents().empty())
    {
        return;
    }
    ProgramCounter pc = record.GetLatestProgramCounter();
    pc.m_LoopStack = at.m_LoopStack;
    if (pc != g_PC_NULL)
    {
        out.push_back(pc);
    }
}

// Equal records hash equally: the hash takes only fields that equality compares.
std::size_t RecordHash(const CVariableRegisterMapping& record)
{
    std::size_t nHash = std::hash<std::string>{}(record.GetName());
    // Multiplying before the xor makes the order of the fields count, so that swapping two values
    // normally changes the hash. A collision costs no more than an extra comparison, because
    // GetVisibleVariables still tests for equality within a bucket.
    const auto mix = [&nHash](std::size_t n) { nHash = nHash * 1000003u ^ n; };
    mix(record.GetOpcode());
    mix(record.GetPC().m_nPos);
    mix(record.GetComponents().size());
    for (const RegisterComponent& component : record.GetComponents())
    {
        mix(component.reg.reg.type);
        mix(component.reg.reg.number);
        mix(component.pc.m_nPos);
    }
    return nHash;
}

} // namespace

bool CShaderDebuggerDXX_HLSLInstrumentation::GetNextInstrumentedLine(ProgramCounter& next,
                                                                     const ProgramCounter& line) const
{
    next = line;
    if (line.m_nPos > m_nLastLine)
    {
        return false;
    }
    for (std::uint32_t l = line.m_nPos + 1; l <= m_nLastLine; ++l)
    {
        if (HasRecords(l))
        {
            next.m_nPos = l;
            return true;
        }
    }
    next.m_nPos = line.m_nPos + 1;
    return false;
}

bool CShaderDebuggerDXX_HLSLInstrumentation::GetPreviousInstrumentedLine(std::uint32_t& previous,
                                                                         std::uint32_t line) const
{
    // A line equal to the table's size is accepted, since the search begins one line above it. At
    // or before the first executable line there is nothing to step back to, so the result is held
    // at that line.
    if (line <= m_nFirstExecutableLine || line > m_VariableRegisterTable.size())
    {
        previous = m_nFirstExecutableLine;
        return false;
    }
    for (std::uint32_t l = line; l-- > 0;)
    {
        if (HasRecords(l))
        {
            previous = l;
            return true;
        }
    }
    previous = line;
    return false;
}

bool CShaderDebuggerDXX_HLSLInstrumentation::GetLineRecords(VariableRegisterList& out,
                                                            std::uint32_t line) const
{
    // On false `out` is left as it was. A line in range that has no records is not a failure: it
    // gives true and an empty list.
    if (line > m_nLastLine || line >= m_VariableRegisterTable.size())
    {
        return false;
    }
    out = m_VariableRegisterTable[line];
    return true;
}

bool CShaderDebuggerDXX_HLSLInstrumentation::GetVisibleVariables(VariableRegisterList& out,
                                                                 std::uint32_t line) const
{
    if (line > m_nLastLine || line >= m_VariableRegisterTable.size())
    {
        return false;
    }
    out.clear();
    // Records already taken, by a hash of what equality compares: only records in one bucket are compared,
    // so that a function of many records is not compared pair by pair.
    std::unordered_map<std::size_t, std::vector<std::size_t>> taken;
    bool bHaveScope = false;
    std::string strReference;
    // Walks upwards from the asked line, so the nearest records come first in `out`. The signed
    // index is needed because the first executable line can be 0, and an unsigned one would wrap
    // there and never end the loop.
    for (std::int64_t l = line; l >= std::int64_t(m_nFirstExecutableLine); --l)
    {
        for (const CVariableRegisterMapping& record : m_VariableRegisterTable[static_cast<std::size_t>(l)])
        {
            // The scope of the first record met, on the line itself or the nearest one above it
            // with records, decides which function's variables are visible. Records of other
            // functions are left out.
            if (!bHaveScope)
            {
                bHaveScope = true;
                strReference = record.GetScope();
            }
            if (record.GetScope() != strReference)
            {
                continue;
            }
            // A bucket holds positions in `out`, not pointers, because `out` may move its contents
            // as it grows.
            std::vector<std::size_t>& bucket = taken[RecordHash(record)];
            const bool bTaken =
                std::any_of(bucket.begin(), bucket.end(), [&](std::size_t k) { return out[k] == record; });
            if (!bTaken)
            {
                bucket.push_back(out.size());
                out.push_back(record);
            }
        }
    }
    return true;
}

bool CShaderDebuggerDXX_HLSLInstrumentation::GetInputVariables(VariableRegisterList& out) const
{
    if (m_InputVariableRegisterTable.empty())
    {
        return false;
    }
    out = m_InputVariableRegisterTable;
    return true;
}

RegisterMask
CShaderDebuggerDXX_HLSLInstrumentation::GetDefinedComponents(const CVariableRegisterMapping& record,
                                                             std::uint32_t line) const
{
    VariableRegisterList visible;
    if (!GetVisibleVariables(visible, line))
    {
        return 0;
    }
    RegisterMask mask = 0;
    for (const CVariableRegisterMapping& other : visible)
    {
        if (!other.IsSameVariable(record))
        {
            continue;
        }
        for (const RegisterComponent& component : other.GetComponents())
        {
            mask |= component.variableMask;
        }
    }
    return mask;
}

// Takes a source line in m_nPos and returns counters whose m_nPos is an instruction. They follow
// the order of the records, not of execution: on a loop line, the previous iteration's step comes
// after the current condition.
bool CShaderDebuggerDXX_HLSLInstrumentation::GetLineProgramCounters(std::vector<ProgramCounter>& out,
                                                                    const ProgramCounter& line) const
{
    if (line.m_nPos >= m_VariableRegisterTable.size())
    {
        return false;
    }
    out.clear();
    const VariableRegisterList& records = m_VariableRegisterTable[line.m_nPos];
    // Stops at the line's first loop instruction, so p also counts the records in front of it. If
    // p reaches the end there is no loop, and all records run with the line's own loop stack.
    std::size_t p = 0;
    while (p < records.size() && records[p].GetOpcode() != g_nOpLoop)
    {
        ++p;
    }
    if (p == records.size())
    {
        for (const CVariableRegisterMapping& record : records)
        {
            AddProgramCounters(out, record, line);
        }
        return true;
    }
    // Without an iteration number the records of a loop line cannot be assigned to a pass, so the
    // call fails, with `out` already emptied.
    if (line.m_LoopStack.empty())
    {
        return false;
    }
    // A line that holds a loop: its first pass runs what comes before the loop; what follows the loop's
    // break belongs to the previous iteration.
    const std::uint32_t nIteration = line.m_LoopStack.back().nLoopIteration;
    if (nIteration == 0)
    {
        for (std::size_t k = 0; k < p; ++k)
        {
            AddProgramCounters(out, records[k], line);
        }
    }
    ProgramCounter previousIteration = line;
    // The guard keeps iteration 0 from wrapping to a huge number; the copy is not used on the
    // first pass.
    if (nIteration > 0)
    {
        previousIteration.m_LoopStack.back().nLoopIteration = nIteration - 1;
    }
    bool bAfterBreak = false;
    // Take a line with the records initialise, loop, compare, breakc, increment. Iteration 0 gives
    // initialise, loop, compare and breakc. Iteration 1 gives loop, compare and breakc with
    // iteration 1, then increment with iteration 0, as the increment closes the pass before.
    for (std::size_t k = p; k < records.size(); ++k)
    {
        if (!bAfterBreak)
        {
            AddProgramCounters(out, records[k], line);
            // The flag is set after the break has been added, so the break itself still counts for
            // the current iteration.
            bAfterBreak = records[k].GetOpcode() == g_nOpBreak || records[k].GetOpcode() == g_nOpBreakC;
        }
        else if (nIteration > 0)
        {
            AddProgramCounters(out, records[k], previousIteration);
        }
    }
    return true;
}

// Answers with the line on which a flow control instruction is displayed, which can differ from
// its token's line given by GetInstructionLine. False, with `line` untouched, means that the
// instruction was not placed, for example because it is an if or no else keyword was found.
bool CShaderDebuggerDXX_HLSLInstrumentation::GetFlowControlLine(std::uint32_t& line,
                                                                std::uint32_t nInstruction) const
{
    const auto it = m_FlowControlLines.find(nInstruction);
    if (it == m_FlowControlLines.end())
    {
        return false;
    }
    line = it->second;
    return true;
}

bool CShaderDebuggerDXX_HLSLInstrumentation::GetInstructionLine(std::uint32_t& line,
                                                                std::uint32_t nInstruction) const
{
    // The list can be shorter than the program, since the parse stops at the first instruction
    // whose line cannot be resolved.
    if (nInstruction >= m_InstructionLines.size())
    {
        return false;
    }
    line = m_InstructionLines[nInstruction];
    return true;
}

bool CShaderDebuggerDXX_HLSLInstrumentation::GetFirstProgramCounterOfLine(ProgramCounter& out,
                                                                          const ProgramCounter& line) const
{
    out = g_PC_NULL;
    if (line.m_nPos >= m_VariableRegisterTable.size())
    {
        return false;
    }
    bool bFound = false;
    for (const CVariableRegisterMapping& record : m_VariableRegisterTable[line.m_nPos])
    {
        const ProgramCounter pc = record.GetLatestProgramCounter();
        // The null counter that `out` starts with must not take part in the comparison, so bFound
        // lets the first real counter in. After that the smallest one is kept.
        if (pc != g_PC_NULL && (!bFound || pc < out))
        {
            out = pc;
            bFound = true;
        }
    }
    return bFound;
}

void CShaderDebuggerDXX_HLSLInstrumentation::GetInputVariableName(std::string& out, const Register& reg) const
{
    out.clear();
    for (const CVariableRegisterMapping& record : m_InputVariableRegisterTable)
    {
        for (const RegisterComponent& component : record.GetComponents())
        {
            // Sharing one channel is enough for a match, and the first input in signature order
            // wins. With one input in the x and y channels of a register and another in z and w,
            // asking for z finds the second. With no match the name stays empty.
            if (component.reg.reg == reg.reg && (component.reg.mask & reg.mask) != 0)
            {
                out = record.GetName();
                return;
            }
        }
    }
}

// The result is an index into the line's record list as GetLineRecords returns it. When several
// instructions on the line write the same variable, the first record is the one found; -1 stands
// for both an unknown name and a line out of range.
int CShaderDebuggerDXX_HLSLInstrumentation::FindRecordOnLine(std::uint32_t line,
                                                             const std::string& strName) const
{
    if (line >= m_VariableRegisterTable.size())
    {
        return -1;
    }
    const VariableRegisterList& records = m_VariableRegisterTable[line];
    for (std::size_t k = 0; k < records.size(); ++k)
    {
        if (records[k].GetName() == strName)
        {
            return static_cast<int>(k);
        }
    }
    return -1;
}

void CShaderDebuggerDXX_HLSLInstrumentation::DumpVariableRegisterItem(const CVariableRegisterMapping& record,
                                                                      std::uint32_t line,
                                                                      std::uint32_t index) const
{
    char szLine[g_nDumpLineSize];
    // Names come from the container and have no fixed length. snprintf stops at the buffer's end
    // and still terminates the text, though a line that is cut also loses its closing newline.
    std::snprintf(
        szLine, sizeof(szLine),
        "HLSL Line# %i, component %i: Var = (%s, %s, %s), opcode = %s, uElements = %d, uArrayIndices = %d\n",
        static_cast<int>(line), static_cast<int>(index), record.GetName().c_str(), record.GetClass().c_str(),
        record.GetType().c_str(), GetDX10OpCodeName(record.GetOpcode()),
        static_cast<int>(record.GetElements()), static_cast<int>(record.GetArrayIndices()));
    SD_LOG_TEXT(Host(), logMESSAGE, szLine);
}

void CShaderDebuggerDXX_HLSLInstrumentation::DumpInputVariableRegisterTable() const
{
    char szLine[g_nDumpLineSize];
    SD_LOG_TEXT(Host(), logMESSAGE, g_szDashes);
    std::snprintf(szLine, sizeof(szLine), "m_InputVariableRegisterTable size = %i\n",
                  static_cast<int>(m_InputVariableRegisterTable.size()));
    SD_LOG_TEXT(Host(), logMESSAGE, szLine);
    for (std::size_t k = 0; k < m_InputVariableRegisterTable.size(); ++k)
    {
        // Inputs belong to no source line, so the input's index is passed as the line and 0 as the
        // component. In the log, "HLSL Line# 2" in this block therefore means the third input.
        DumpVariableRegisterItem(m_InputVariableRegisterTable[k], static_cast<std::uint32_t>(k), 0);
    }
    SD_LOG_TEXT(Host(), logMESSAGE, g_szDashes);
}

// Reads through m_pShaderObject without a check, so it must be called with an object set;
// ParseInstrumentation returns before this call when there is none.
void CShaderDebuggerDXX_HLSLInstrumentation::DumpVariableRegisterTable() const
{
    char szLine[g_nDumpLineSize];
    SD_LOG_TEXT(Host(), logMESSAGE, g_szDashes);
    std::snprintf(szLine, sizeof(szLine), "HLSL entry function '%s' at line %i\n",
                  m_pShaderObject->GetEntryPointName().c_str(),
                  static_cast<int>(m_pShaderObject->GetEntryPointLine()));
    SD_LOG_TEXT(Host(), logMESSAGE, szLine);
    std::snprintf(szLine, sizeof(szLine), "m_VariableRegisterTable size = %i\n",
                  static_cast<int>(m_VariableRegisterTable.size()));
    SD_LOG_TEXT(Host(), logMESSAGE, szLine);
    for (std::size_t l = 0; l < m_VariableRegisterTable.size(); ++l)
    {
        for (std::size_t j = 0; j < m_VariableRegisterTable[l].size(); ++j)
        {
            DumpVariableRegisterItem(m_VariableRegisterTable[l][j], static_cast<std::uint32_t>(l),
                                     static_cast<std::uint32_t>(j));
        }
    }
    SD_LOG_TEXT(Host(), logMESSAGE, g_szDashes);
}

} // namespace NEB_ShaderDebugger
