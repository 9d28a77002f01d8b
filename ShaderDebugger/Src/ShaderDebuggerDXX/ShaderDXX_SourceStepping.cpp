// Moving through a Direct3D 10/11 shader by HLSL line. A source step chooses the next line and its execute
// list; the line then runs its stops in the order in which assembly steps would run them, with their choice
// of blocks and loop passes, and ends before the first stop of another line. Every line that ran is kept
// with its stops and the step history holds its line counter, so that going back a line shows again exactly
// what was seen there, without running anything.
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

bool IsBreak(std::uint32_t opcode)
{
    return opcode == DXXOp::Break || opcode == DXXOp::BreakC;
}

} // namespace

void CShaderDebuggerShaderDXX::RefuseSource(const std::string& strMessage)
{
    m_ShaderInfo.strDebugErrorSource = strMessage;
    m_ShaderInfo.debugModes &= ~std::uint32_t(DM_Source);
}

void CShaderDebuggerShaderDXX::AnalyzeSource()
{
    m_SourceLines.clear();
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
    m_ShaderInfo.debugModes |= DM_Source;
    // A shader whose debug information is accepted is shown by source line until a caller asks otherwise.
    SetMode(DM_Source);
    m_ShaderInfo.strFunction = m_HLSLInstrumentation.GetFunctionName();
    m_ShaderInfo.nFunctionLine = m_HLSLInstrumentation.GetFunctionLine();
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
    if (!m_bLinePending)
    {
        return false;
    }
    m_nCurrentLine = ProgramCounter(m_HLSLInstrumentation.GetFirstExecutableLine());
    // A compiler may lay out an instruction of a later line first: the first line shown is the one whose
    // stop runs first.
    const LineNumber nFirstStop = LineOfNextStop();
    if (nFirstStop != g_INVALID_LINE_NUMBER && nFirstStop != m_nCurrentLine.m_nPos)
    {
        m_nCurrentLine = ProgramCounter(nFirstStop);
    }
    // A first line that holds a loop begins its first pass.
    VariableRegisterList records;
    if (m_HLSLInstrumentation.GetLineRecords(records, m_nCurrentLine.m_nPos))
    {
        EnterLineLoop(m_nCurrentLine, records, m_nNextInstruction.m_nPos);
    }
    m_bLinePending = UpdateExecuteList(m_nCurrentLine, true);
    return m_bLinePending;
}

bool CShaderDebuggerShaderDXX::UpdateExecuteList(const ProgramCounter& line, bool bPushHistory)
{
    std::vector<ProgramCounter> pcs;
    if (!m_HLSLInstrumentation.GetLineProgramCounters(pcs, line))
    {
        return false;
    }
    VariableRegisterList records;
    const bool bRecords = m_HLSLInstrumentation.GetLineRecords(records, line.m_nPos) && !records.empty();
    if (pcs.empty())
    {
        // A line whose instructions write no HLSL variable (a return that writes only outputs) has no
        // records, yet its stops run and it is a line to stop on: its list is its own instructions.
        for (std::uint32_t n = 0; n < m_SourceLines.size(); ++n)
        {
            if (m_SourceLines[n] == line.m_nPos)
            {
                pcs.emplace_back(n);
                pcs.back().m_LoopStack = line.m_LoopStack;
            }
        }
        if (pcs.empty())
        {
            return false;
        }
    }
    else
    {
        SD_CHECK_MSG(GetHost(), bRecords, "!m_VariableList.empty()");
    }
    m_ExecuteList.assign(pcs.begin(), pcs.end());
    if (bPushHistory)
    {
        m_ExecutedStepHistory.push(line);
    }
    m_VariableList = std::move(records);
    SetCurrentFromExecuteList();
    return true;
}

void CShaderDebuggerShaderDXX::SetCurrentFromExecuteList()
{
    const auto it = std::max_element(m_ExecuteList.begin(), m_ExecuteList.end(),
                                     [](const ProgramCounter& a, const ProgramCounter& b)
                                     { return a.m_nPos < b.m_nPos; });
    if (it != m_ExecuteList.end())
    {
        m_nCurrentInstruction = *it;
    }
}

void CShaderDebuggerShaderDXX::ShowLineStops(const std::deque<ProgramCounter>& stops)
{
    m_ExecuteList = stops;
    SetCurrentFromExecuteList();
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

bool CShaderDebuggerShaderDXX::IsEntryLine(LineNumber nLine) const
{
    // The entry function ends with its last line that writes a variable, yet a return that writes only
    // outputs after it has no records and still runs: a line with instructions is a line to stop on.
    return nLine < m_HLSLInstrumentation.GetEntryEndLine() ||
           std::find(m_SourceLines.begin(), m_SourceLines.end(), nLine) != m_SourceLines.end();
}

bool CShaderDebuggerShaderDXX::StepHLSL()
{
    m_nStopsLeft = g_nCommandStopLimit;
    return MoveToNextLine();
}

bool CShaderDebuggerShaderDXX::MoveToNextLine()
{
    if (m_nNextLine == m_nCurrentLine || !IsEntryLine(m_nNextLine.m_nPos) || !ChooseNextLine())
    {
        return false;
    }
    const ProgramCounter previous = m_nCurrentLine;
    m_nCurrentLine = m_nNextLine;
    if (!UpdateExecuteList(m_nCurrentLine, true))
    {
        m_nCurrentLine = previous;
        m_bLinePending = false;
        return false;
    }
    return true;
}

bool CShaderDebuggerShaderDXX::ChooseNextLine()
{
    // The last instruction is never a stop, and a line that ended without moving on cannot be left.
    if (m_Instructions.empty() || m_nNextInstruction.m_nPos + 1 >= m_Instructions.size() ||
        (!m_LineStops.empty() && m_nNextInstruction == m_LineStops.back().current))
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
    const ProgramCounter start = m_nNextInstruction;
    const LineNumber line = m_nCurrentLine.m_nPos;
    m_pDXXDebugger->BeginLineJournal();
    std::deque<ProgramCounter> stops;
    for (;;)
    {
        m_nCurrentInstruction = m_nNextInstruction;
        // The branch and loop pass that come next are chosen from the items this stop found active.
        if (m_nStopsLeft == 0 || !RunStop(&m_nCurrentInstruction, g_Reg_NULL, "SwitchShader(*pc)") ||
            !PostStepAsm())
        {
            // Nothing of a line that could not run is shown: the results, the position and the history are
            // as before it, and the line is next again.
            m_pDXXDebugger->UndoLineJournal();
            m_nNextInstruction = start;
            if (m_ExecutedStepHistory.size() > m_LineStops.size())
            {
                m_nNextLine = m_ExecutedStepHistory.top();
                m_ExecutedStepHistory.pop();
            }
            if (!m_LineStops.empty())
            {
                const LineStop& before = m_LineStops.back();
                m_nCurrentLine = before.line;
                m_HLSLInstrumentation.GetLineRecords(m_VariableList, before.line.m_nPos);
                ShowLineStops(before.stops);
            }
            return false;
        }
        --m_nStopsLeft;
        stops.push_back(m_nCurrentInstruction);
        const std::uint32_t n = m_nNextInstruction.m_nPos;
        if (n + 1 >= m_Instructions.size() || m_nNextInstruction == m_nCurrentInstruction ||
            (!IsBetweenLines(m_Instructions[n].GetOpCode()) && GetSourceLine(n) != line))
        {
            break;
        }
    }
    m_LineStops.push_back({m_nCurrentLine, m_nCurrentInstruction, m_nNextInstruction, stops});
    // The line's stops inside its branches and loops ran in the passes and branches that the items took,
    // which only the masks of the stops before them tell: the execute list is what ran, in that order.
    ShowLineStops(stops);
    return true;
}

void CShaderDebuggerShaderDXX::EnterLineLoop(ProgramCounter& line, const VariableRegisterList& records,
                                             std::uint32_t nFirstStop) const
{
    const auto loop =
        std::find_if(records.begin(), records.end(),
                     [](const CVariableRegisterMapping& r) { return r.GetOpcode() == DXXOp::Loop; });
    if (loop == records.end())
    {
        return;
    }
    const ProgramCounter pcTemp = loop->GetLatestProgramCounter();
    const CDXX_Loop* pLoop = GetLoopAt(pcTemp.m_nPos);
    if (!SD_CHECK_MSG(GetHost(), pLoop != nullptr, "pLoop != NULL") ||
        !SD_CHECK_MSG(GetHost(), pLoop->GetStart() == pcTemp.m_nPos, "pLoop->GetStart() == pcTemp.m_nPos"))
    {
        return;
    }
    if (!line.m_LoopStack.empty() && line.m_LoopStack.back().nLoopStart == pLoop->GetStart())
    {
        // Inside the loop already: a line that begins after its break ends a pass, and the line counts
        // it with the pass that follows (its records after the break belong to the pass before).
        const auto exit = std::find_if(
            loop, records.end(), [](const CVariableRegisterMapping& r) { return IsBreak(r.GetOpcode()); });
        if (exit != records.end() && nFirstStop != g_Inst_NULL &&
            nFirstStop > exit->GetLatestProgramCounter().m_nPos && nFirstStop < pLoop->GetEnd())
        {
            ++line.m_LoopStack.back().nLoopIteration;
        }
        return;
    }
    line.AddLoop(pLoop->GetStart(), pLoop->GetEnd());
}

bool CShaderDebuggerShaderDXX::NextLineByRecords(ProgramCounter& next) const
{
    next = m_nCurrentLine;
    VariableRegisterList records;
    if (m_HLSLInstrumentation.GetLineRecords(records, m_nCurrentLine.m_nPos))
    {
        if (const CVariableRegisterMapping* pDecides = DecidingRecord(records))
        {
            const LineChoice choice = ChooseAfterDecidingRecord(*pDecides, next);
            if (choice != LineChoice::Undecided)
            {
                return choice == LineChoice::Chosen;
            }
        }
    }
    return SequentialNextLine(next);
}

const CVariableRegisterMapping* CShaderDebuggerShaderDXX::DecidingRecord(const VariableRegisterList& records)
{
    // The last if, else or break of the line decides when no item went on from it.
    const CVariableRegisterMapping* pDecides = nullptr;
    for (const CVariableRegisterMapping& record : records)
    {
        const std::uint32_t op = record.GetOpcode();
        if ((op == DXXOp::If || op == DXXOp::Else || IsBreak(op)) &&
            (pDecides == nullptr ||
             record.GetLatestProgramCounter().m_nPos > pDecides->GetLatestProgramCounter().m_nPos))
        {
            pDecides = &record;
        }
    }
    return pDecides;
}

CShaderDebuggerShaderDXX::LineChoice
CShaderDebuggerShaderDXX::ChooseAfterDecidingRecord(const CVariableRegisterMapping& record,
                                                    ProgramCounter& next) const
{
    ProgramCounter P = record.GetLatestProgramCounter();
    P.m_LoopStack = m_nCurrentLine.m_LoopStack;
    const auto construct = m_FlowControl.find(P.m_nPos);
    CDXX_FCConstruct* pConstruct = construct != m_FlowControl.end() ? construct->second : nullptr;
    if (pConstruct == nullptr || GetActiveCount(P) != 0)
    {
        return LineChoice::Undecided; // some item went on from it
    }
    const std::uint32_t op = record.GetOpcode();
    if (IsBreak(op))
    {
        return ChooseAfterBreak(*pConstruct, next);
    }
    const CDXX_IfElseEndif* pIf = pConstruct->AsIfElseEndif();
    std::uint32_t nLine = 0;
    if (pIf == nullptr || !m_HLSLInstrumentation.GetFlowControlLine(
                              nLine, op == DXXOp::Else ? pIf->GetEndIf() : pIf->GetElseOrEndIf()))
    {
        return LineChoice::Undecided;
    }
    next.m_nPos = nLine;
    return LineChoice::Chosen;
}

CShaderDebuggerShaderDXX::LineChoice CShaderDebuggerShaderDXX::ChooseAfterBreak(CDXX_FCConstruct& construct,
                                                                                ProgramCounter& next) const
{
    for (CDXX_FCConstruct* p = &construct; p != nullptr; p = p->GetParent())
    {
        if (const CDXX_Loop* pLoop = p->AsLoop())
        {
            return LeaveLoop(*pLoop, next) ? LineChoice::Chosen : LineChoice::Failed;
        }
        const CDXX_IfElseEndif* pIf = p->AsIfElseEndif();
        if (pIf == nullptr)
        {
            return LineChoice::Undecided; // a switch
        }
        // Whether the if split the items: its count against the count before it, as the instructions
        // recorded them (the counts are kept by instruction, not by line).
        ProgramCounter at(pIf->GetIf());
        at.m_LoopStack = m_nCurrentLine.m_LoopStack;
        ProgramCounter before(pIf->GetIf() > 0 ? pIf->GetIf() - 1 : 0);
        before.m_LoopStack = m_nCurrentLine.m_LoopStack;
        if (GetActiveCount(at) == GetActiveCount(before))
        {
            return LineChoice::Undecided; // unlike an instruction step, the parents are not examined
        }
        std::uint32_t nLine = 0;
        if (!m_HLSLInstrumentation.GetFlowControlLine(nLine, pIf->GetElseOrEndIf()))
        {
            return LineChoice::Failed;
        }
        next.m_nPos = nLine;
        return LineChoice::Chosen;
    }
    return LineChoice::Undecided;
}

bool CShaderDebuggerShaderDXX::LeaveLoop(const CDXX_Loop& loop, ProgramCounter& next) const
{
    // Every item broke out: the next line is the loop's end, outside its pass, and a loop that begins on
    // that line is entered.
    std::uint32_t nLine = 0;
    if (!m_HLSLInstrumentation.GetFlowControlLine(nLine, loop.GetEnd()))
    {
        return false;
    }
    if (!next.m_LoopStack.empty())
    {
        next.m_LoopStack.pop_back();
    }
    if (nLine < m_nCurrentLine.m_nPos && !next.m_LoopStack.empty())
    {
        ++next.m_LoopStack.back().nLoopIteration;
    }
    next.m_nPos = nLine;
    VariableRegisterList nextRecords;
    m_HLSLInstrumentation.GetLineRecords(nextRecords, nLine);
    for (const CVariableRegisterMapping& record : nextRecords)
    {
        if (record.GetOpcode() != DXXOp::Loop)
        {
            continue;
        }
        const ProgramCounter pcTemp = record.GetLatestProgramCounter();
        const CDXX_Loop* pEntered = GetLoopAt(pcTemp.m_nPos);
        if (SD_CHECK_MSG(GetHost(), pEntered != nullptr, "pLoop != NULL") &&
            SD_CHECK_MSG(GetHost(), pEntered->GetStart() == pcTemp.m_nPos,
                         "pLoop->GetStart() == pcTemp.m_nPos"))
        {
            next.AddLoop(pEntered->GetStart(), pEntered->GetEnd());
        }
    }
    return true;
}

bool CShaderDebuggerShaderDXX::SequentialNextLine(ProgramCounter& next) const
{
    // The next line, where a loop's end goes back to its head with the next pass and a loop's head enters
    // it.
    if (!m_HLSLInstrumentation.GetNextInstrumentedLine(next, m_nCurrentLine))
    {
        return false;
    }
    VariableRegisterList nextRecords;
    m_HLSLInstrumentation.GetLineRecords(nextRecords, next.m_nPos);
    for (const CVariableRegisterMapping& record : nextRecords)
    {
        if (record.GetOpcode() == DXXOp::EndLoop && !next.m_LoopStack.empty())
        {
            ++next.m_LoopStack.back().nLoopIteration;
            std::uint32_t nLine = 0;
            if (!m_HLSLInstrumentation.GetFlowControlLine(nLine, next.m_LoopStack.back().nLoopStart))
            {
                return false;
            }
            next.m_nPos = nLine;
            return true;
        }
        if (record.GetOpcode() == DXXOp::Loop)
        {
            const ProgramCounter pc = record.GetLatestProgramCounter();
            const CDXX_Loop* pLoop = GetLoopAt(pc.m_nPos);
            if (SD_CHECK_MSG(GetHost(), pLoop != nullptr, "pLoop != NULL") &&
                SD_CHECK_MSG(GetHost(), pLoop->GetStart() == pc.m_nPos, "pLoop->GetStart() == pc.m_nPos"))
            {
                next.AddLoop(pLoop->GetStart(), pLoop->GetEnd());
            }
            return true;
        }
    }
    return true;
}

bool CShaderDebuggerShaderDXX::PostStepHLSL()
{
    if (!IsEntryLine(m_nCurrentLine.m_nPos))
    {
        return false;
    }
    // The line ran to the first stop of the next one, which the masks of its stops chose: that stop's line
    // is the line the items reach.
    const LineNumber nReached = LineOfNextStop();
    if (nReached == g_INVALID_LINE_NUMBER)
    {
        // The line ran and no stop is left: the next step refuses, the one that reached the end succeeded.
        m_nNextLine = ProgramCounter(nReached);
        return true;
    }
    ProgramCounter byRecords;
    if (NextLineByRecords(byRecords) && byRecords.m_nPos == nReached)
    {
        m_nNextLine = byRecords;
        return true;
    }
    // The records choose a line that the items do not reach (the else of a branch that no item took, when
    // it has no line of its own; the line after an if whose items all broke out of the loop): the next line
    // is the one whose stop the items reach, in the loop passes they are in.
    m_nNextLine = ProgramCounter(nReached);
    m_nNextLine.m_LoopStack = m_nNextInstruction.m_LoopStack;
    VariableRegisterList records;
    if (m_HLSLInstrumentation.GetLineRecords(records, nReached))
    {
        EnterLineLoop(m_nNextLine, records, m_nNextInstruction.m_nPos);
    }
    return true;
}

bool CShaderDebuggerShaderDXX::BackHLSL()
{
    if (m_ExecutedStepHistory.size() < 2 || m_LineStops.size() < 2)
    {
        return false;
    }
    m_nNextLine = m_nCurrentLine;
    m_ExecutedStepHistory.pop();
    m_nCurrentLine = m_ExecutedStepHistory.top();
    // Going back shows what was seen at the earlier line: the later line's changes are undone from its
    // journal. Running the earlier line's stops again would leave the variables that only the later line
    // wrote with the later values.
    m_LineStops.pop_back();
    m_pDXXDebugger->UndoLineJournal();
    const LineStop& stop = m_LineStops.back();
    m_nNextInstruction = stop.next;
    m_bLinePending = false;
    const bool bOk = UpdateExecuteList(m_nCurrentLine, false);
    // The line is shown with the stops its items reached, as it was when it ran.
    ShowLineStops(stop.stops);
    return bOk;
}

bool CShaderDebuggerShaderDXX::PostBackHLSL()
{
    return true;
}

bool CShaderDebuggerShaderDXX::RunHLSL()
{
    if (!StepHLSL())
    {
        return false;
    }
    // Every stop that the run passes.
    std::deque<ProgramCounter> passed;
    auto showRun = [&]
    {
        m_ExecuteList = passed;
        m_HLSLInstrumentation.GetVisibleVariables(m_VariableList, m_nCurrentLine.m_nPos);
    };
    for (;;)
    {
        // Each line runs as it is reached, so that the next one is chosen from the masks its items left:
        // choosing all lines first and running them as one batch would follow branches and loop passes
        // that no item takes.
        if (!ExecuteLine() || !PostStepHLSL())
        {
            return false;
        }
        passed.insert(passed.end(), m_ExecuteList.begin(), m_ExecuteList.end());
        if (m_pDXXDebugger->HasBreakPointAtLineNumber(GetNextLine()))
        {
            showRun();
            return true; // every line passed has run: the debugger's own run has nothing left to run
        }
        // The stops of the whole run are bounded, not those of each line.
        if (!MoveToNextLine())
        {
            showRun();
            return false; // the end, and no breakpoint was reached; every line passed has run
        }
    }
}

bool CShaderDebuggerShaderDXX::RunBackHLSL()
{
    bool bOk = BackHLSL();
    // The run back ends when the line it just stepped back over has a breakpoint, or, as in assembly mode,
    // on the first line.
    while (bOk && GetCurrentInstruction().m_nPos != 0 &&
           !m_pDXXDebugger->HasBreakPointAtLineNumber(GetNextLine()) && m_ExecutedStepHistory.size() > 1)
    {
        bOk = PostBackHLSL() && BackHLSL();
    }
    return bOk && PostBackHLSL();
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
