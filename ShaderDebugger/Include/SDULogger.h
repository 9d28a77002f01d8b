// The consistency log: the IL register utilities check their own results, and a failed check
// is written to "NEBQuillonAPIConsistency.log" in the current directory when the log level is exactly 2.
#pragma once

#include "ShaderDebuggerTypes.h"

#include <cassert>
#include <fstream>

// The leading decimal number of NEB_CL_DEBUG_LOG_LEVEL as atoi reads it (0 for text without one); 3 when the
// variable is unset.
NEB_ShaderDebugger::LogType SDUGetEnvLogLevel();

class CSDULogger
{
public:
    // Reads the level, then creates (truncates) the file.
    CSDULogger();
    ~CSDULogger();
    CSDULogger(const CSDULogger&) = delete;
    CSDULogger& operator=(const CSDULogger&) = delete;

    bool IsLogging() const;       // level above 5
    bool IsAssertLogging() const; // level exactly 2

    // Writes the value and flushes when IsLogging() or IsAssertLogging(); takes no lock.
    template <typename T>
    CSDULogger& operator<<(const T& value)
    {
        if (IsLogging() || IsAssertLogging())
        {
            m_ofs << value;
            m_ofs.flush();
        }
        return *this;
    }

    NEB_ShaderDebugger::LogType GetLogLevel() const { return m_nLogLevel; }

private:
    NEB_ShaderDebugger::LogType m_nLogLevel;
    std::ofstream m_ofs;
};

// The process's one consistency logger, created on first use (safe against a race) and never deleted.
CSDULogger* SDGetLogger();

// Writes "Assert: <function> SDU_Assert( <text> )\n" when the logger asserts-logs; creates the logger.
void SDUReportFailedCheck(const char* szFunction, const char* szText);

// The consistency check that outside input can reach: logs and goes on. Evaluates to the condition.
#define SDU_Check(cond) ((cond) ? true : (SDUReportFailedCheck(__func__, #cond), false))

// The consistency assertion (programming errors): logs, then a debug build stops.
#define SDU_Assert(cond)                                                                                     \
    ((cond) ? true : (SDUReportFailedCheck(__func__, #cond), assert(!"SDU_Assert: " #cond), false))
