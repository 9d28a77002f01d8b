// Moving through a Direct3D 10/11 shader by HLSL line. A source step runs the stops of one line, in the
// order in which assembly steps would run them and with their choice of blocks and loop passes, and ends
// before the first stop of another line. Every line that ran is kept with its stops, so that going back a
// line shows again exactly what was seen there, without running anything.
#include "ShaderDebuggerShaderDXX.h"

#include "DXXOpcodes.h"
#include "ShaderDebuggerDXX.h"
#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerMessages.h"

#include <algorithm>

namespace NEB_ShaderDebugger
{

namespace
{

// A step or a run passes at most this many stops: a host whose masks never let a loop end cannot hang the
// caller.
constexpr std::uint32_t g_nCommandStopLimit = 1u << 16;

// Flow control that marks a place between lines rather than a line of its own: it runs with the line before
// it, whose items reach it.
bool IsBetweenLines(std::uint32_t opcode)
{
    return opcode == DXXOp::Else || opcode == DXXOp::EndIf || opcode == DXXOp::Loop ||
           opcode == DXXOp::EndLoop;
}

const std::vector<CShaderDebuggerShaderDXX::VariableWrite> g_NoWrites;

} // namespace

void CShaderDebuggerShaderDXX::RefuseSource(const std::string& strMessage)
{
    m_ShaderInfo.strDebugErrorSource = strMessage;
    m_ShaderInfo.debugModes &= ~std::uint32_t(DM_Source);
}

void CShaderDebuggerShaderDXX::AnalyzeSource()
{
    m_SourceLines.clear();
    m_VariableWrites.clear();
    std::string strSource;
    if (m_ShaderObject.GetSDBGChunk() == nullptr || !m_ShaderObject.GetSource(strSource))
    {
        return RefuseSource(ES_CanNotDebug_HLSLInstrumentation);
    }
    m_ShaderInfo.textModes |= DM_Source;
    if (!m_HLSLInstrumentation.SetShaderObject(&m_ShaderObject))
    {
        // The debug information's own reason is the one that tells the user what is wrong with it.
        SD_LOG_TEXT(GetHost(), logERROR, m_HLSLInstrumentation.GetLastError());
        return RefuseSource(m_HLSLInstrumentation.GetLastError());
    }
    // The debug information must describe this very program, instruction by instruction, or a line would
    // run stops that belong to another.
    const auto& records = m_ShaderObject.GetDebugInstructions();
    if (m_HLSLInstrumentation.GetInstructionCount() != m_Instructions.size() ||
        records.size() != m_Instructions.size())
    {
        return RefuseSource(ES_CanNotDebug_HLSLInstrumentation);
    }
    constexpr std::uint32_t nOpcodeMask = 0x7FF;
    m_SourceLines.resize(m_Instructions.size());
    for (std::uint32_t n = 0; n < m_Instructions.size(); ++n)
    {
        if ((records[n].Opcode & nOpcodeMask) != m_Instructions[n].GetOpCode() ||
            !m_HLSLInstrumentation.GetInstructionLine(m_SourceLines[n], n))
        {
            m_SourceLines.clear();
            return RefuseSource(ES_CanNotDebug_HLSLInstrumentation);
        }
    }
    m_VariableWrites.resize(m_Instructions.size());
    VariableRegisterList lineRecords;
    for (std::uint32_t line = 0; m_HLSLInstrumentation.GetLineRecords(lineRecords, line); ++line)
    {
        for (const CVariableRegisterMapping& record : lineRecords)
        {
            for (const RegisterComponent& component : record.GetComponents())
            {
                if (!record.GetName().empty() && component.pc != g_PC_NULL &&
                    component.pc.m_nPos < m_VariableWrites.size())
                {
                    m_VariableWrites[component.pc.m_nPos].push_back(
                        {record.GetName(), record.GetType(), component, record});
                }
            }
        }
    }
    m_ShaderInfo.debugModes |= DM_Source;
    // A shader whose debug information is accepted is shown by source line until a caller asks otherwise.
    SetMode(DM_Source);
    m_ShaderInfo.strFunction = m_HLSLInstrumentation.GetFunctionName();
    m_ShaderInfo.nFunctionLine = m_HLSLInstrumentation.GetFunctionLine();
}

const std::vector<CShaderDebuggerShaderDXX::VariableWrite>&
CShaderDebuggerShaderDXX::GetVariableWrites(const ProgramCounter& pc) const
{
    return pc.m_nPos < m_VariableWrites.size() ? m_VariableWrites[pc.m_nPos] : g_NoWrites;
}

const CShaderDebuggerShaderDXX::VariableWrite*
CShaderDebuggerShaderDXX::FindVariable(const std::string& strName) const
{
    for (const std::vector<VariableWrite>& writes : m_VariableWrites)
    {
        const auto it = std::find_if(writes.begin(), writes.end(),
                                     [&](const VariableWrite& write) { return write.strName == strName; });
        if (it != writes.end())
        {
            return &*it;
        }
    }
    return nullptr;
}

void CShaderDebuggerShaderDXX::GetVariablesAtInstruction(VariableRegisterList& vars,
                                                         const ProgramCounter& pc) const
{
    vars.clear();
    for (const CVariableRegisterMapping& record : m_VariableList)
    {
        const auto& components = record.GetComponents();
        const bool bWrittenHere = components.empty()
                                      ? record.GetLatestProgramCounter().m_nPos == pc.m_nPos
                                      : std::any_of(components.begin(), components.end(),
                                                    [&](const RegisterComponent& component)
                                                    { return component.pc.m_nPos == pc.m_nPos; });
        if (bWrittenHere && std::find(vars.begin(), vars.end(), record) == vars.end())
        {
            vars.push_back(record);
        }
    }
}

LineNumber CShaderDebuggerShaderDXX::GetSourceLine(std::uint32_t nPos) const
{
    return nPos < m_SourceLines.size() ? m_SourceLines[nPos] : g_INVALID_LINE_NUMBER;
}

bool CShaderDebuggerShaderDXX::StartSourceDebugging()
{
    m_LineStops.clear();
    m_ExecuteList.clear();
    m_VariableList.clear();
    m_nStopsLeft = g_nCommandStopLimit;
    // The first line runs from the first instruction; no step leads to it.
    m_bLinePending = m_Instructions.size() > 1;
    return m_bLinePending;
}

LineNumber CShaderDebuggerShaderDXX::LineOfNextStop() const
{
    for (std::uint32_t n = m_nNextInstruction.m_nPos; n + 1 < m_Instructions.size(); ++n)
    {
        if (!IsBetweenLines(m_Instructions[n].GetOpCode()))
        {
            return GetSourceLine(n);
        }
    }
    return g_INVALID_LINE_NUMBER;
}

bool CShaderDebuggerShaderDXX::StepHLSL()
{
    m_nStopsLeft = g_nCommandStopLimit;
    return ChooseNextLine();
}

bool CShaderDebuggerShaderDXX::ChooseNextLine()
{
    // The last instruction is never a stop, and a line that ended without moving on cannot be left.
    if (m_Instructions.empty() || m_nNextInstruction.m_nPos + 1 >= m_Instructions.size() ||
        m_nNextInstruction == m_nCurrentInstruction)
    {
        return false;
    }
    m_bLinePending = true;
    return true;
}

bool CShaderDebuggerShaderDXX::ExecuteLine()
{
    if (!m_bLinePending)
    {
        return true; // a move back shows what was kept; nothing runs
    }
    m_bLinePending = false;
    const ProgramCounter current = m_nCurrentInstruction;
    const ProgramCounter next = m_nNextInstruction;
    m_pDXXDebugger->BeginLineJournal();
    LineNumber line = g_INVALID_LINE_NUMBER;
    for (;;)
    {
        m_nCurrentInstruction = m_nNextInstruction;
        const std::uint32_t c = m_nCurrentInstruction.m_nPos;
        if (line == g_INVALID_LINE_NUMBER && !IsBetweenLines(m_Instructions[c].GetOpCode()))
        {
            line = GetSourceLine(c);
            // The records of the line, whose variables the stops of the line write.
            m_HLSLInstrumentation.GetLineRecords(m_VariableList, line);
            SD_CHECK_MSG(GetHost(), !m_VariableList.empty(), "!m_VariableList.empty()");
        }
        // The branch and loop pass that come next are chosen from the items this stop found active.
        if (m_nStopsLeft == 0 || !RunStop(&m_nCurrentInstruction, g_Reg_NULL, "SwitchShader(*pc)") ||
            !PostStepAsm())
        {
            // Nothing of a line that could not run is shown: the results and the position are as before it.
            m_pDXXDebugger->UndoLineJournal();
            m_nCurrentInstruction = current;
            m_nNextInstruction = next;
            return false;
        }
        --m_nStopsLeft;
        const std::uint32_t n = m_nNextInstruction.m_nPos;
        if (n + 1 >= m_Instructions.size() || m_nNextInstruction == m_nCurrentInstruction ||
            (line != g_INVALID_LINE_NUMBER && !IsBetweenLines(m_Instructions[n].GetOpCode()) &&
             GetSourceLine(n) != line))
        {
            break;
        }
    }
    m_nCurrentLine =
        ProgramCounter(line != g_INVALID_LINE_NUMBER ? line : GetSourceLine(m_nCurrentInstruction.m_nPos));
    m_nCurrentLine.m_LoopStack = m_nCurrentInstruction.m_LoopStack;
    m_LineStops.push_back({m_nCurrentLine, m_nCurrentInstruction, m_nNextInstruction});
    return true;
}

bool CShaderDebuggerShaderDXX::PostStepHLSL()
{
    // The line has run to the first stop of the next one; that stop's line is the next line.
    m_nNextLine = ProgramCounter(LineOfNextStop());
    m_nNextLine.m_LoopStack = m_nNextInstruction.m_LoopStack;
    return true;
}

bool CShaderDebuggerShaderDXX::BackHLSL()
{
    if (m_LineStops.size() < 2)
    {
        return false;
    }
    m_LineStops.pop_back();
    m_pDXXDebugger->UndoLineJournal();
    const LineStop& stop = m_LineStops.back();
    m_nCurrentLine = stop.line;
    m_nCurrentInstruction = stop.current;
    m_nNextInstruction = stop.next;
    m_bLinePending = false;
    return PostStepHLSL();
}

bool CShaderDebuggerShaderDXX::RunHLSL()
{
    if (!StepHLSL())
    {
        return false;
    }
    // Line after line until the next one has a breakpoint; the line chosen first runs in any case.
    for (;;)
    {
        if (!ExecuteLine() || !PostStepHLSL())
        {
            return false;
        }
        if (m_pDXXDebugger->HasBreakPointAtLineNumber(LineOfNextStop()))
        {
            return true; // every line passed has run: the debugger's own run has nothing left to run
        }
        if (!ChooseNextLine())
        {
            return false; // the end, and no breakpoint was reached; every line passed has run
        }
    }
}

bool CShaderDebuggerShaderDXX::PostBackHLSL()
{
    return true;
}

bool CShaderDebuggerShaderDXX::RunBackHLSL()
{
    if (!BackHLSL())
    {
        return false;
    }
    // The run back ends when the line it just stepped back over has a breakpoint.
    while (!m_pDXXDebugger->HasBreakPointAtLineNumber(GetNextLine()) && PostBackHLSL() && BackHLSL())
    {
    }
    return true;
}

LineNumber CShaderDebuggerShaderDXX::NextSourceLineAfter(LineNumber nLine) const
{
    // The lines on which a step can begin: those of stops that are not flow control between lines.
    LineNumber nNext = g_INVALID_LINE_NUMBER;
    for (std::uint32_t n = 0; n + 1 < m_Instructions.size() && n < m_SourceLines.size(); ++n)
    {
        if (!IsBetweenLines(m_Instructions[n].GetOpCode()) && m_SourceLines[n] > nLine &&
            m_SourceLines[n] != g_INVALID_LINE_NUMBER)
        {
            nNext = std::min(nNext, m_SourceLines[n]);
        }
    }
    return nNext;
}

LineNumber CShaderDebuggerShaderDXX::GetNearestSourceLine(LineNumber nLine, LineNumber range) const
{
    // The first line runs as debugging starts, so no run can stop before it: a breakpoint up to it waits on
    // the line after it instead.
    const LineNumber nFirst = NextSourceLineAfter(m_HLSLInstrumentation.GetFirstExecutableLine());
    if (nFirst == g_INVALID_LINE_NUMBER || nLine <= nFirst)
    {
        return nFirst;
    }
    // Past the entry function nothing of it runs; such a breakpoint waits where the function ends.
    const LineNumber nEnd = m_HLSLInstrumentation.GetEntryEndLine();
    if (nLine >= nEnd)
    {
        return nEnd;
    }
    const LineNumber nNearest = NextSourceLineAfter(nLine - 1);
    return nNearest != g_INVALID_LINE_NUMBER && nNearest - nLine <= range ? nNearest : g_INVALID_LINE_NUMBER;
}

} // namespace NEB_ShaderDebugger
