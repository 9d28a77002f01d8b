/*
 * Holds the state that a debugger keeps whatever its back end: buffer dimensions, the shown
 * thread, breakpoints, tracked variables, the last error and the current shader. Questions about
 * text, mode and type are passed to the current shader and have a fixed answer when there is none.
 * Starting a session resets the dimensions and the shown thread, but leaves breakpoints and
 * tracked variables alone, so they carry over from one session to the next.
 */
#include "ShaderDebuggerBase.h"

#include "ShaderDebuggerLog.h"
#include "ShaderDebuggerShader.h"

namespace NEB_ShaderDebugger
{

namespace
{
// Coordinates of -1 name no real thread; StartDebugging puts x and y back to the same mark.
const ShaderUtils::ThreadID kNoThreadShown(ShaderUtils::TID_2D, -1, -1, 0, 0);
}

CShaderDebuggerBase::CShaderDebuggerBase(CShaderDebuggerHost* pHost)
    : m_pHost(pHost), m_CurrentThread(kNoThreadShown)
{
}

CShaderDebuggerBase::~CShaderDebuggerBase() = default;

// Prepares the shared state only. It tests m_bIsDebugging but does not set it, so a true result
// does not by itself make IsDebugging() true.
bool CShaderDebuggerBase::StartDebugging(const void* /*pShaderData*/, std::size_t /*nShaderSize*/,
                                         ShaderLinkage* /*pLinkageData*/, ShaderUtils::ThreadID* pDimensions,
                                         Mode /*mode*/)
{
    // Refusing here, before the first assignment, keeps the dimensions and thread of a running
    // session intact.
    if (!SD_CHECK(m_pHost, !m_bIsDebugging))
    {
        return false;
    }
    m_dwWidth = pDimensions != nullptr ? static_cast<std::uint32_t>(pDimensions->x) : 0;
    m_dwHeight = pDimensions != nullptr ? static_cast<std::uint32_t>(pDimensions->y) : 0;
    m_dwDepth = pDimensions != nullptr ? static_cast<std::uint32_t>(pDimensions->z) : 0;
    // The sub-resource field of pDimensions carries the array size here, not an index. Without
    // pDimensions all four sizes are 0.
    m_dwArraySize = pDimensions != nullptr ? static_cast<std::uint32_t>(pDimensions->nSubResource) : 0;
    m_BufferType = ShaderUtils::BT_Unknown;
    m_CurrentThread.type = ShaderUtils::TID_2D;
    m_CurrentThread.x = -1;
    m_CurrentThread.y = -1;
    return true;
}

void CShaderDebuggerBase::EndDebugging(bool /*bUpdateOriginalBuffers*/)
{
    m_bIsDebugging = false;
}

bool CShaderDebuggerBase::IsDebugging() const
{
    return m_bIsDebugging;
}

// The base has no profiling: it reports failure and leaves the results untouched.
bool CShaderDebuggerBase::Profile(const void* /*pShaderData*/, std::size_t /*nShaderSize*/,
                                  ProfileResults& /*results*/, ShaderLinkage* /*pLinkageData*/,
                                  ShaderUtils::ThreadID* /*pDimensions*/, Mode /*mode*/)
{
    return false;
}

bool CShaderDebuggerBase::GetShaderText(std::string& strShader, Mode textType) const
{
    if (m_pCurrentShader == nullptr)
    {
        // Clearing first keeps a caller that ignores the result from showing the text of an
        // earlier shader.
        strShader.clear();
        return false;
    }
    return m_pCurrentShader->GetShaderText(strShader, textType);
}

bool CShaderDebuggerBase::GetShaderInfo(ShaderInfo& shaderInfo) const
{
    // The reset comes before the shader test, so without a shader the caller gets default values
    // rather than its old contents.
    shaderInfo = ShaderInfo();
    return m_pCurrentShader != nullptr && m_pCurrentShader->GetShaderInfo(shaderInfo);
}

Mode CShaderDebuggerBase::GetMode() const
{
    return m_pCurrentShader != nullptr ? m_pCurrentShader->GetMode() : DM_Unknown;
}

bool CShaderDebuggerBase::SetMode(Mode mode)
{
    return m_pCurrentShader != nullptr && m_pCurrentShader->SetMode(mode);
}

bool CShaderDebuggerBase::Draw()
{
    return Execute();
}

void CShaderDebuggerBase::SetCurrentThread(const ShaderUtils::ThreadID& threadID)
{
    m_CurrentThread = threadID;
}

ShaderUtils::ThreadID CShaderDebuggerBase::GetCurrentThread() const
{
    return m_CurrentThread;
}

// Takes the line exactly as given: it does not look ahead for a better one, and pOutputLine is not
// written.
bool CShaderDebuggerBase::AddBreakPointAtLineNumber(LineNumber nLineNumber, LineNumber /*lookAhead*/,
                                                    LineNumber* /*pOutputLine*/)
{
    m_Breakpoints.insert(nLineNumber);
    return true;
}

bool CShaderDebuggerBase::RemoveBreakPointAtLineNumber(LineNumber nLineNumber)
{
    m_Breakpoints.erase(nLineNumber);
    return true;
}

bool CShaderDebuggerBase::RemoveAllBreakPoints()
{
    m_Breakpoints.clear();
    return true;
}

bool CShaderDebuggerBase::ToggleBreakPointAtLineNumber(LineNumber nLineNumber, bool /*bSnapToNearestLine*/)
{
    // erase returns how many entries it removed, so 0 means that the line had no breakpoint and
    // gets one now.
    if (m_Breakpoints.erase(nLineNumber) == 0)
    {
        m_Breakpoints.insert(nLineNumber);
    }
    return true;
}

bool CShaderDebuggerBase::HasBreakPointAtLineNumber(LineNumber nLineNumber) const
{
    return m_Breakpoints.count(nLineNumber) != 0;
}

// Both ends are excluded. With breakpoints at 10 and 12, the range 10 to 12 holds none, while 10
// to 13 holds the one at 12.
bool CShaderDebuggerBase::HasBreakPointInLineRange(LineNumber nRangeStart, LineNumber nRangeEnd) const
{
    // The first breakpoint after the start is the lowest candidate, so if it is not below the end,
    // no later one can be.
    const auto it = m_Breakpoints.upper_bound(nRangeStart);
    return it != m_Breakpoints.end() && *it < nRangeEnd;
}

// A null pBreakpoints asks for the count alone.
std::size_t CShaderDebuggerBase::GetBreakPointsAsLineNumbers(LineNumberSet* pBreakpoints) const
{
    if (pBreakpoints != nullptr)
    {
        *pBreakpoints = m_Breakpoints;
    }
    return m_Breakpoints.size();
}

bool CShaderDebuggerBase::SetTrackingVariables(const TrackingSet& trackingVariables)
{
    m_TrackingVariables = trackingVariables;
    return true;
}

TrackingSet CShaderDebuggerBase::GetTrackingVariables()
{
    return m_TrackingVariables;
}

void CShaderDebuggerBase::SetEnableTrackingVariables(bool bEnable)
{
    m_bEnableTrackingVariables = bEnable;
}

bool CShaderDebuggerBase::GetEnableTrackingVariables() const
{
    return m_bEnableTrackingVariables;
}

std::uint32_t CShaderDebuggerBase::GetBufferWidth() const
{
    return m_dwWidth;
}

std::uint32_t CShaderDebuggerBase::GetBufferHeight() const
{
    return m_dwHeight;
}

std::uint32_t CShaderDebuggerBase::GetBufferDepth() const
{
    return m_dwDepth;
}

std::uint32_t CShaderDebuggerBase::GetBufferArraySize() const
{
    return m_dwArraySize;
}

ShaderUtils::BufferType CShaderDebuggerBase::GetBufferType() const
{
    return m_BufferType;
}

// The result says whether the error is new since the last call, not whether there is one: a second
// call returns the same text with false.
bool CShaderDebuggerBase::GetLastError(std::string& strLastError)
{
    strLastError = m_strLastError;
    const bool bWasNew = m_bNewError;
    m_bNewError = false;
    return bWasNew;
}

void CShaderDebuggerBase::SetLastError(const std::string& strLastError)
{
    m_strLastError = strLastError;
    m_bNewError = true;
}

LogType CShaderDebuggerBase::GetLoggingLevel() const
{
    return m_nLoggingLevel;
}

void CShaderDebuggerBase::SetLoggingLevel(LogType nLevel)
{
    m_nLoggingLevel = nLevel;
}

CShaderDebuggerHost* CShaderDebuggerBase::GetHost()
{
    return m_pHost;
}

ShaderUtils::ShaderType CShaderDebuggerBase::GetShaderType() const
{
    return m_pCurrentShader != nullptr ? m_pCurrentShader->GetShaderType() : ShaderUtils::ST_Unknown;
}

// Takes ownership of pShader. The held shader goes before the new pointer is stored, so pShader
// must not be the shader already held; null leaves the debugger without one.
void CShaderDebuggerBase::SetCurrentShader(CShaderDebuggerShader* pShader)
{
    SD_SAFE_DELETE(m_pCurrentShader);
    m_pCurrentShader = pShader;
}

} // namespace NEB_ShaderDebugger
