#include "ShaderDebuggerLog.h"

#include "FrameworkPlatform.h"
#include "ShaderDebuggerHost.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace NEB_ShaderDebugger
{

namespace
{

// The log context: the call site of the last log statement on this thread. Sessions are made and deleted
// on several threads, so each thread names its own host; a process-wide context would send one session's
// lines to another's log.
thread_local const char* s_LogModule = "";
thread_local bool s_LogConsole = false;
thread_local const char* s_LogFile = "Unknown";
thread_local const char* s_LogFunction = "Unknown";
thread_local std::int32_t s_LogLine = 0;
thread_local CShaderDebuggerHost* s_pHost = nullptr;

constexpr std::size_t kLogBufferSize = 0x14000;
constexpr char kTruncationEnding[] = " ... \n"; // with its terminating zero: the buffer's last seven bytes

const char* LevelPrefix(LogType type)
{
    switch (type)
    {
    case logRAW:
        return "";
    case logASSERT:
        return "Assert:   ";
    case logERROR:
        return "Error:   ";
    case logWARNING:
        return "Warning:   ";
    case logMESSAGE:
        return "Message:   ";
    case logTRACE:
        return "Trace:   ";
    default:
        return "Unknown:   ";
    }
}

// A fixed-size line buffer that stops appending at the first piece that does not fit.
class LineBuffer
{
public:
    LineBuffer() : m_Buffer(kLogBufferSize, '\0') {}

    void Append(const char* szText) { AppendFormatted("%s", szText); }

    void AppendFormatted(const char* szFormat, ...) SD_PRINTF_FORMAT(2, 3)
    {
        va_list args;
        va_start(args, szFormat);
        AppendV(szFormat, args);
        va_end(args);
    }

    void AppendV(const char* szFormat, va_list args)
    {
        if (m_bCut)
        {
            return;
        }
        const std::size_t nSpace = m_Buffer.size() - m_nLength;
        const int nWritten = std::vsnprintf(m_Buffer.data() + m_nLength, nSpace, szFormat, args);
        if (nWritten < 0 || static_cast<std::size_t>(nWritten) >= nSpace)
        {
            Cut();
            return;
        }
        m_nLength += static_cast<std::size_t>(nWritten);
    }

    std::string Text() const { return std::string(m_Buffer.data()); }

private:
    void Cut()
    {
        m_bCut = true;
        std::memcpy(m_Buffer.data() + m_Buffer.size() - sizeof(kTruncationEnding), kTruncationEnding,
                    sizeof(kTruncationEnding));
        m_nLength = m_Buffer.size() - 1;
    }

    std::vector<char> m_Buffer;
    std::size_t m_nLength = 0;
    bool m_bCut = false;
};

// Whether a line of this type goes anywhere: asked before the line is formatted, so that a statement whose
// level is off costs no formatting.
bool IsRouted(LogType type)
{
    if (s_LogConsole)
    {
        return true;
    }
    const CShaderDebuggerHost* pHost = s_pHost;
    // Compared as signed numbers, so that assertion, error and untyped lines reach the host at every level.
    return pHost != nullptr && (type == logRAW || static_cast<std::int32_t>(type) - 3 <=
                                                      static_cast<std::int32_t>(pHost->GetLoggingLevel()));
}

void Route(LogType type, const std::string& strLine)
{
    if (s_LogConsole)
    {
        std::fputs(strLine.c_str(), stdout);
    }
    CShaderDebuggerHost* pHost = s_pHost;
    if (pHost == nullptr)
    {
        return;
    }
    const bool bAdmitted = type == logRAW || static_cast<std::int32_t>(type) - 3 <=
                                                 static_cast<std::int32_t>(pHost->GetLoggingLevel());
    if (bAdmitted)
    {
        pHost->LogMessage(type, strLine);
        WriteToDebuggerOutput(strLine);
    }
}

void LogV(LogType type, const char* szFormat, va_list args)
{
    if (!IsRouted(type))
    {
        return;
    }
    LineBuffer line;
    line.Append(LevelPrefix(type));
    line.AppendV(szFormat, args);
    Route(type, line.Text());
}

void LogLiteral(LogType type, const char* szText)
{
    if (!IsRouted(type))
    {
        return;
    }
    LineBuffer line;
    line.Append(LevelPrefix(type));
    line.Append(szText);
    Route(type, line.Text());
}

} // namespace

bool _SetupLog(CShaderDebuggerHost* pHost, bool bConsole, const char* szModule, const char* szFile,
               std::int32_t nLine, const char* szFunction)
{
    s_pHost = pHost;
    s_LogConsole = bConsole;
    s_LogModule = szModule != nullptr ? szModule : "";
    s_LogFile = szFile != nullptr ? szFile : "Unknown";
    s_LogLine = nLine;
    s_LogFunction = szFunction != nullptr ? szFunction : "Unknown";
    return false;
}

void _Log(LogType type, const char* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    LogV(type, szFormat, args);
    va_end(args);
}

void _LogTrace(LogTraceType type, const char* szFormat, ...)
{
    LineBuffer line;
    if (type == traceENTER)
    {
        line.AppendFormatted("Enter: %s() ", s_LogFunction);
    }
    else if (type == traceEXIT)
    {
        line.AppendFormatted("    Exit: %s() ", s_LogFunction);
    }
    va_list args;
    va_start(args, szFormat);
    line.AppendV(szFormat, args);
    va_end(args);
    line.Append("\n");
    LogLiteral(logTRACE, line.Text().c_str());
}

std::string EscapePercent(const std::string& strText)
{
    std::string strEscaped;
    strEscaped.reserve(strText.size());
    for (char c : strText)
    {
        strEscaped += c;
        if (c == '%')
        {
            strEscaped += '%';
        }
    }
    return strEscaped;
}

bool _ReportFailedCheck(CShaderDebuggerHost* pHost, const char* szFile, int nLine, const char* szFunction,
                        const char* szText)
{
    _SetupLog(pHost, false, "", szFile, nLine, szFunction);
    LogLiteral(logASSERT, szText != nullptr ? szText : "");
    return false;
}

} // namespace NEB_ShaderDebugger
