// The engine's commands and queries: stepping, lines, breakpoints, and the shader text and information.
#include "ShaderDebuggerIL.h"

#include "ShaderDebuggerHost.h"
#include "ShaderDebuggerLog.h"

#include <limits>
#include <memory>

namespace NEB_ShaderDebugger
{

namespace
{
// As a look-ahead this is the largest value a line number can hold, so a search given it is never
// cut short by a smaller limit from the caller.
constexpr LineNumber g_AnyDistance = std::numeric_limits<LineNumber>::max();
}

// ---------------------------------------------------------------------------------------------------------
// Stepping

bool CShaderDebuggerIL::FinishCommand(bool bShaderMove, bool bExecuted, bool bPost)
{
    // A move that fails is the end of the kernel; a run that fails is a failure the caller must tell apart.
    m_bLastCommandFailed = bShaderMove && !bExecuted;
    // The result and the flag together tell three endings apart. Moved but not executed gives
    // false with the flag set; not moved gives false with the flag clear; moved and executed gives
    // the value of bPost, with the flag clear. So a false bPost alone is not reported as a failed
    // run.
    return bShaderMove && bExecuted && bPost;
}

// Moves the current shader one step, executes at the new position, then lets the shader finish
// with PostStep. With no current shader it returns false and leaves m_bLastCommandFailed as the
// previous command set it.
bool CShaderDebuggerIL::Step()
{
    CShaderDebuggerShaderIL* pShader = GetCurrentShaderIL();
    if (pShader == nullptr)
    {
        return false;
    }
    const bool bMoved = pShader->Step();
    // The short circuit keeps Execute from running when the shader did not move, so a refused step
    // starts no run at the old position.
    const bool bExecuted = bMoved && Execute();
    // PostStep is evaluated before FinishCommand is entered, and only after a successful
    // execution, so it never works on the results of a failed run.
    return FinishCommand(bMoved, bExecuted, bExecuted && pShader->PostStep());
}

// Differs from Step in how a refused move is judged: the shader's own Run can fail inside the
// walk, so the flag is taken from LastMoveFailed instead of being cleared by FinishCommand.
bool CShaderDebuggerIL::Run()
{
    CShaderDebuggerShaderIL* pShader = GetCurrentShaderIL();
    if (pShader == nullptr)
    {
        return false;
    }
    m_bLastCommandFailed = false;
    const bool bMoved = pShader->Run();
    if (!bMoved)
    {
        // The walk runs kernels on its way: one that failed is a failure, not the kernel's end.
        m_bLastCommandFailed = pShader->LastMoveFailed();
        // This return bypasses FinishCommand, which would clear the flag just set because
        // bShaderMove is false.
        return false;
    }
    const bool bExecuted = Execute();
    return FinishCommand(bMoved, bExecuted, bExecuted && pShader->PostStep());
}

// Mirrors Run in the other direction: the shader moves back first, then Execute runs at the
// earlier position, and PostBack takes the place of PostStep.
bool CShaderDebuggerIL::Back()
{
    CShaderDebuggerShaderIL* pShader = GetCurrentShaderIL();
    if (pShader == nullptr)
    {
        return false;
    }
    m_bLastCommandFailed = false;
    const bool bMoved = pShader->Back();
    if (!bMoved)
    {
        // Re-reading a withdrawn register runs kernels: one that failed is a failure, not the history's
        // start.
        m_bLastCommandFailed = pShader->LastMoveFailed();
        return false;
    }
    const bool bExecuted = Execute();
    return FinishCommand(bMoved, bExecuted, bExecuted && pShader->PostBack());
}

// Follows the same sequence as Back, with the shader's RunBack choosing how far to go. Changes to
// the failure handling belong in both.
bool CShaderDebuggerIL::RunBack()
{
    CShaderDebuggerShaderIL* pShader = GetCurrentShaderIL();
    if (pShader == nullptr)
    {
        return false;
    }
    m_bLastCommandFailed = false;
    const bool bMoved = pShader->RunBack();
    if (!bMoved)
    {
        // Re-reading a withdrawn register runs kernels: one that failed is a failure, not the history's
        // start.
        m_bLastCommandFailed = pShader->LastMoveFailed();
        return false;
    }
    const bool bExecuted = Execute();
    return FinishCommand(bMoved, bExecuted, bExecuted && pShader->PostBack());
}

// ---------------------------------------------------------------------------------------------------------
// Lines

LineNumber CShaderDebuggerIL::GetCurrentLine() const
{
    // Zero stands for no current shader here and in the queries below, so callers need no null
    // check of their own.
    return GetCurrentShader() == nullptr ? 0 : GetCurrentShader()->GetCurrentLine();
}

LineNumber CShaderDebuggerIL::GetNextLine() const
{
    return GetCurrentShader() == nullptr ? 0 : GetCurrentShader()->GetNextLine();
}

LineNumber CShaderDebuggerIL::GetPreviousLine() const
{
    return GetCurrentShader() == nullptr ? 0 : GetCurrentShader()->GetPreviousLine();
}

ProgramCounter CShaderDebuggerIL::GetCurrentInstruction() const
{
    return GetCurrentShader() == nullptr ? ProgramCounter(0) : GetCurrentShader()->GetCurrentInstruction();
}

// ---------------------------------------------------------------------------------------------------------
// Breakpoints

bool CShaderDebuggerIL::AddBreakPointAtLineNumber(LineNumber nLineNumber, LineNumber lookAhead,
                                                  LineNumber* pOutputLine)
{
    CShaderDebuggerShaderIL* pShader = GetCurrentShaderIL();
    if (!SD_CHECK_MSG(m_pHost, pShader != nullptr, "GetCurrentShader()"))
    {
        return false;
    }
    // The requested line may hold nothing to stop at, so the shader proposes a line and the tests
    // below decide whether it is acceptable.
    const LineNumber nLine = pShader->GetNearestLine(nLineNumber, lookAhead);
    if (pOutputLine != nullptr)
    {
        *pOutputLine = nLine;
    }
    if (nLine == g_INVALID_LINE_NUMBER || (lookAhead == 0 && nLine != nLineNumber))
    {
        return false;
    }
    return CShaderDebuggerBase::AddBreakPointAtLineNumber(nLine, lookAhead, pOutputLine);
}

bool CShaderDebuggerIL::RemoveBreakPointAtLineNumber(LineNumber nLineNumber)
{
    CShaderDebuggerShaderIL* pShader = GetCurrentShaderIL();
    if (!SD_CHECK_MSG(m_pHost, pShader != nullptr, "GetCurrentShader()"))
    {
        return false;
    }
    const LineNumber nLine = pShader->GetNearestLine(nLineNumber, g_AnyDistance);
    // Removal never snaps: the unlimited search may find a distant line, but anything other than
    // the requested line is refused, so a neighbouring breakpoint is not removed by mistake.
    if (nLine == g_INVALID_LINE_NUMBER || nLine != nLineNumber)
    {
        return false;
    }
    return CShaderDebuggerBase::RemoveBreakPointAtLineNumber(nLine);
}

// Adds or removes one breakpoint and returns true only if the set changed. It edits m_Breakpoints
// directly, so behaviour added to the base class's add or remove methods does not reach this path.
bool CShaderDebuggerIL::ToggleBreakPointAtLineNumber(LineNumber nLineNumber, bool bSnapToNearestLine)
{
    CShaderDebuggerShaderIL* pShader = GetCurrentShaderIL();
    if (!SD_CHECK_MSG(m_pHost, pShader != nullptr, "GetCurrentShader()"))
    {
        return false;
    }
    const LineNumber nLine = pShader->GetNearestLine(nLineNumber, g_AnyDistance);
    if (nLine == g_INVALID_LINE_NUMBER || (!bSnapToNearestLine && nLine != nLineNumber))
    {
        return false;
    }
    if (!HasBreakPointAtLineNumber(nLine))
    {
        m_Breakpoints.insert(nLine);
        return true;
    }
    if (nLine != nLineNumber)
    {
        return false;
    }
    m_Breakpoints.erase(nLine);
    return true;
}

bool CShaderDebuggerIL::AddBreakPointAtInstructionNumber(InstructionNumber nInstruction)
{
    if (GetCurrentShader() == nullptr)
    {
        return false;
    }
    // The instruction is turned into a line first, and the unlimited look-ahead lets the
    // breakpoint settle on another line if that one cannot take it.
    return AddBreakPointAtLineNumber(GetCurrentShader()->GetLine(nInstruction), g_AnyDistance, nullptr);
}

bool CShaderDebuggerIL::RemoveBreakPointAtInstructionNumber(InstructionNumber nInstruction)
{
    if (GetCurrentShader() == nullptr)
    {
        return false;
    }
    // Unlike the add above, this needs the instruction's own line to match exactly, so a
    // breakpoint that was moved to another line is not found through the same instruction.
    return RemoveBreakPointAtLineNumber(GetCurrentShader()->GetLine(nInstruction));
}

bool CShaderDebuggerIL::ToggleBreakPointAtInstructionNumber(InstructionNumber nInstruction)
{
    if (GetCurrentShader() == nullptr)
    {
        return false;
    }
    return ToggleBreakPointAtLineNumber(GetCurrentShader()->GetLine(nInstruction), false);
}

bool CShaderDebuggerIL::HasBreakPointAtInstructionNumber(InstructionNumber nInstruction) const
{
    if (GetCurrentShader() == nullptr)
    {
        return false;
    }
    return HasBreakPointAtLineNumber(GetCurrentShader()->GetLine(nInstruction));
}

bool CShaderDebuggerIL::HasBreakPointInInstructionRange(InstructionNumber nRangeStart,
                                                        InstructionNumber nRangeEnd) const
{
    if (GetCurrentShader() == nullptr)
    {
        return false;
    }
    // Only the two ends are converted; the test itself is made on lines, the form in which
    // breakpoints are stored.
    return HasBreakPointInLineRange(GetCurrentShader()->GetLine(nRangeStart),
                                    GetCurrentShader()->GetLine(nRangeEnd));
}

std::size_t CShaderDebuggerIL::GetBreakPointsAsInstructionNumbers(LineNumberSet* pBreakpoints) const
{
    // A null set asks for the count alone, which is then the count of lines, with no conversion to
    // instructions.
    if (pBreakpoints == nullptr)
    {
        return GetBreakPointsAsLineNumbers(nullptr);
    }
    // Cleared before the shader test, so old entries do not survive when there is no shader to
    // convert with.
    pBreakpoints->clear();
    if (GetCurrentShader() == nullptr)
    {
        return 0;
    }
    for (LineNumber nLine : m_Breakpoints)
    {
        // The container is typed for lines but receives instruction numbers here, so it must not
        // be passed back to the line-based methods.
        pBreakpoints->insert(GetCurrentShader()->GetInstruction(nLine));
    }
    return pBreakpoints->size();
}

// ---------------------------------------------------------------------------------------------------------
// Text and information

bool CShaderDebuggerIL::GetShaderText(std::string& strShader, Mode textType) const
{
    return GetCurrentShader() != nullptr && GetCurrentShader()->GetShaderText(strShader, textType);
}

bool CShaderDebuggerIL::GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode textType) const
{
    return GetCurrentShader() != nullptr && GetCurrentShader()->GetShaderKeyWords(keyWords, textType);
}

// Works on the given bytes, not the current shader: a temporary shader is built, asked for its
// text and destroyed on return, which leaves the debugging position alone.
bool CShaderDebuggerIL::GetShaderText(const void* pShaderData, std::size_t nShaderSize,
                                      std::string& strShader, Mode textType)
{
    std::unique_ptr<CShaderDebuggerShaderIL> pShader(CreateShader(pShaderData, nShaderSize));
    if (pShader == nullptr)
    {
        // Emptied so that the caller cannot take text from an earlier call for this shader's.
        strShader.clear();
        return false;
    }
    return pShader->GetShaderText(strShader, textType);
}

bool CShaderDebuggerIL::GetShaderKeyWords(const void* pShaderData, std::size_t nShaderSize,
                                          ShaderUtils::KeyWordsList& keyWords, Mode textType)
{
    keyWords.clear();
    std::unique_ptr<CShaderDebuggerShaderIL> pShader(CreateShader(pShaderData, nShaderSize));
    return pShader != nullptr && pShader->GetShaderKeyWords(keyWords, textType);
}

bool CShaderDebuggerIL::GetShaderInfo(const void* pShaderData, std::size_t nShaderSize, ShaderInfo& info)
{
    std::unique_ptr<CShaderDebuggerShaderIL> pShader(CreateShader(pShaderData, nShaderSize));
    // These fields are reset before the shader is tested, so a failed creation still leaves them
    // zero or empty instead of describing a previous shader.
    info.textModes = 0;
    info.debugModes = 0;
    info.nFunctionLine = 0;
    info.strFunction.clear();
    info.strHash.clear();
    return pShader != nullptr && pShader->GetShaderInfo(info);
}

} // namespace NEB_ShaderDebugger
