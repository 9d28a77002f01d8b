// The usage log's file, its levels and how each value is printed.
#include "APIUsageLog.h"

#include "APIUsageLogPlatform.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <new>

namespace
{

constexpr const char* s_szUsageLogFile = "NEBQuillonAPIUsage.log";
constexpr int s_nUnsetLogLevel = 3;
constexpr int s_nAssertLevel = 2;
constexpr int s_nHighestQuietLevel = 5;

} // namespace

CLogger::CLogger(LogType nLevel)
    : m_nLogLevel(nLevel), m_ofs(s_szUsageLogFile, std::ios::out | std::ios::trunc)
{
}

bool CLogger::IsLogging() const
{
    return QuillonAPI::s_bUsageLogAtEveryLevel || m_nLogLevel > s_nHighestQuietLevel;
}

bool CLogger::IsAssertLogging() const
{
    return QuillonAPI::s_bUsageLogAtEveryLevel || m_nLogLevel == s_nAssertLevel;
}

CLogger& CLogger::operator<<(std::ios_base& (*manipulator)(std::ios_base&))
{
    if (IsLogging() || IsAssertLogging())
    {
        boost::mutex::scoped_lock lock(m_mutex);
        m_ofs << manipulator;
    }
    return *this;
}

void CLogger::Write(const char* szText)
{
    // A null text is printed by its address, as any pointer: a front end may pass one.
    if (szText == nullptr)
    {
        m_ofs << "0";
        return;
    }
    m_ofs << szText;
}

void CLogger::WritePointer(const volatile void* pointer)
{
    if (pointer == nullptr)
    {
        m_ofs << "0";
        return;
    }
    const std::ios_base::fmtflags flags = m_ofs.flags();
    m_ofs << "0x" << std::hex << reinterpret_cast<std::uintptr_t>(pointer);
    m_ofs.flags(flags);
}

CLogger* GetLogger()
{
    // A function-local static is initialised once, also when threads race for it. Never destroyed: exports
    // may run while the process unloads.
    static CLogger* s_pLogger = new CLogger(GetEnvLogLevel());
    return s_pLogger;
}

int GetEnvLogLevel()
{
    const char* szLevel = std::getenv("NEB_CL_DEBUG_LOG_LEVEL");
    if (szLevel == nullptr)
    {
        return s_nUnsetLogLevel;
    }
    // Leading blanks, a sign and the digits up to the first other character; no number at all reads as 0.
    const long nLevel = std::strtol(szLevel, nullptr, 10);
    if (nLevel > INT_MAX)
    {
        return INT_MAX;
    }
    return nLevel < INT_MIN ? INT_MIN : static_cast<int>(nLevel);
}

void LogHexBytes(const std::uint8_t* pBytes, std::size_t nCount, const char* szPrefix, int nWidth)
{
    CLogger& log = *GetLogger();
    log << std::hex << std::setfill('0');
    for (std::size_t i = 0; i < nCount; ++i)
    {
        log << szPrefix << std::setw(nWidth) << static_cast<unsigned int>(pBytes[i]) << " ";
    }
    log << std::dec << std::setfill(' ');
}

void LogAssert(const char* szFunction, const char* szCondition)
{
    CLogger* pLogger = GetLogger();
    if (pLogger->IsAssertLogging())
    {
        *pLogger << "Assert: " << szFunction << " CLD_Assert( " << szCondition << " )\n";
    }
}

void LogBreak(const char* szFunction, const char* szMessage)
{
    CLogger* pLogger = GetLogger();
    if (pLogger->IsAssertLogging())
    {
        *pLogger << "Assert: " << szFunction << " CLD_Break( \"" << szMessage << "\" )\n";
    }
}
