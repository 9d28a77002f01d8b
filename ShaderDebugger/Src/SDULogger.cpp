/*
 * Keeps one process-wide logger, created on first request, whose level comes from the environment
 * and whose file is emptied on opening. Failed checks pass through it and are written when assert
 * logging is on.
 */
#include "SDULogger.h"

#include "FrameworkPlatform.h"

#include <cstdlib>

namespace
{
constexpr const char* kConsistencyLogFile = "NEBQuillonAPIConsistency.log";
constexpr NEB_ShaderDebugger::LogType kUnsetLevel = NEB_ShaderDebugger::logERROR;
} // namespace

NEB_ShaderDebugger::LogType SDUGetEnvLogLevel()
{
    const char* szLevel = std::getenv("NEB_CL_DEBUG_LOG_LEVEL");
    if (szLevel == nullptr)
    {
        return kUnsetLevel;
    }
    // atoi turns text that does not start with a number into 0, which is then used as the level.
    return static_cast<NEB_ShaderDebugger::LogType>(std::atoi(szLevel));
}

CSDULogger::CSDULogger() : m_nLogLevel(SDUGetEnvLogLevel())
{
    m_ofs.open(kConsistencyLogFile, std::ios::out | std::ios::trunc);
}

CSDULogger::~CSDULogger()
{
    m_ofs.close();
}

bool CSDULogger::IsLogging() const
{
    // The comparison is strict: logMESSAGE itself does not turn logging on.
    return m_nLogLevel > NEB_ShaderDebugger::logMESSAGE || NEB_ShaderDebugger::ProcessLogsWriteEveryLevel();
}

bool CSDULogger::IsAssertLogging() const
{
    return m_nLogLevel == NEB_ShaderDebugger::logASSERT || NEB_ShaderDebugger::ProcessLogsWriteEveryLevel();
}

CSDULogger* SDGetLogger()
{
    // A function-local static is initialised once even when two threads get here together.
    static CSDULogger* const s_pLogger = new CSDULogger();
    // The object is not deleted here, so checks that fail during static destruction can still
    // reach it.
    return s_pLogger;
}

void SDUReportFailedCheck(const char* szFunction, const char* szText)
{
    CSDULogger* pLogger = SDGetLogger();
    if (pLogger->IsAssertLogging())
    {
        *pLogger << "Assert: " << szFunction << " SDU_Assert( " << szText << " )\n";
    }
}
