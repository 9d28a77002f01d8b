// The framework log and its check forms. Every log statement records its call context
// with _SetupLog and formats its line with _Log, which prefixes the level and hands the line to the recorded
// host's LogMessage when the host's logging level admits it. The context is thread-local: the host that
// receives a line is the one named by the statement itself, on the statement's own thread.
#pragma once

#include "ShaderDebuggerTypes.h"

#include <cassert>
#include <cstdint>
#include <string>

// MinGW formats through its C99 printf (see the build's __USE_MINGW_ANSI_STDIO), so %zu and %llu are checked
// as GNU formats there too.
#if defined(__MINGW32__)
#define SD_PRINTF_FORMAT(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#elif defined(__GNUC__)
#define SD_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define SD_PRINTF_FORMAT(fmt, args)
#endif

namespace NEB_ShaderDebugger
{

class CShaderDebuggerHost;

// Records the call context for the next _Log on this thread and returns false, always, so that
// `_SetupLog(...) || (_Log(...), true)` runs both. The texts are kept by address: they must outlive the
// thread's next log statement, as the call site's own literals (__FILE__, __func__) do.
bool _SetupLog(CShaderDebuggerHost* pHost, bool bConsole, const char* szModule, const char* szFile,
               std::int32_t nLine, const char* szFunction);

// Formats one line (at most 81,919 characters; a longer one is cut and ends with " ... \n"), prefixes the
// level ("Assert:   ", "Error:   ", "Warning:   ", "Message:   ", "Trace:   ", "Unknown:   "; none for
// logRAW) and hands it to the recorded host's LogMessage: raw lines always, other lines when (type - 3),
// signed, does not exceed the host's GetLoggingLevel(). Without a recorded host the line goes nowhere.
// A line that would go nowhere is not formatted at all.
void _Log(LogType type, const char* szFormat, ...) SD_PRINTF_FORMAT(2, 3);

// Logs "Enter: <function>() ", "    Exit: <function>() " or nothing, then the formatted text and a line
// break, at logTRACE. Nothing in the system calls it.
void _LogTrace(LogTraceType type, const char* szFormat, ...) SD_PRINTF_FORMAT(2, 3);

// A copy of the text with every "%" doubled, for text that must pass where a format is expected.
std::string EscapePercent(const std::string& strText);

// Logs "Assert:   " and the text (as data, never as a format) through the host and returns false.
bool _ReportFailedCheck(CShaderDebuggerHost* pHost, const char* szFile, int nLine, const char* szFunction,
                        const char* szText);

} // namespace NEB_ShaderDebugger

// The log form: record the context, then log at `level` with a printf-style format and its arguments.
#define SD_LOG(pHost, level, ...)                                                                            \
    ((void)(NEB_ShaderDebugger::_SetupLog((pHost), false, "", __FILE__, __LINE__, __func__) ||               \
            (NEB_ShaderDebugger::_Log((level), __VA_ARGS__), true)))

// The log form for a text that is data (IL text, names, messages): it is never read as a format.
#define SD_LOG_TEXT(pHost, level, text) SD_LOG((pHost), (level), "%s", std::string(text).c_str())

// The check form for whatever outside input can reach (most checks): when the condition is false its source
// text is logged at logASSERT and the caller goes on. Evaluates to the condition.
#define SD_CHECK(pHost, cond)                                                                                \
    ((cond) ? true : NEB_ShaderDebugger::_ReportFailedCheck((pHost), __FILE__, __LINE__, __func__, #cond))

// The same with a message text in place of the condition's source text.
#define SD_CHECK_MSG(pHost, cond, text)                                                                      \
    ((cond) ? true : NEB_ShaderDebugger::_ReportFailedCheck((pHost), __FILE__, __LINE__, __func__, (text)))

// The check form for programming errors only: logged like SD_CHECK, then a debug build stops. Where
// assertions are compiled out the caller goes on. Evaluates to the condition.
#define SD_ASSERT(pHost, cond)                                                                               \
    ((cond) ? true                                                                                           \
            : (NEB_ShaderDebugger::_ReportFailedCheck((pHost), __FILE__, __LINE__, __func__, #cond),         \
               assert(!"programming error: " #cond), false))

#define SD_ASSERT_MSG(pHost, cond, text)                                                                     \
    ((cond) ? true                                                                                           \
            : (NEB_ShaderDebugger::_ReportFailedCheck((pHost), __FILE__, __LINE__, __func__, (text)),        \
               assert(!"programming error: " #cond), false))
