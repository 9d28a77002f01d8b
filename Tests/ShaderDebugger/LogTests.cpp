// The framework log: level prefixes, the level rule T - 3, truncation, texts logged as data, the thread-local
// context, and the consistency log's level.
#include "FrameworkTestHost.h"
#include "SDULogger.h"
#include "ShaderDebuggerLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace NEB_ShaderDebugger;
using FrameworkTest::CRecordingHost;

namespace
{
// Sets or (for null) removes an environment variable.
void SetEnvironment(const char* szName, const char* szValue)
{
#if defined(_WIN32)
    _putenv_s(szName, szValue != nullptr ? szValue : "");
#else
    if (szValue != nullptr)
    {
        setenv(szName, szValue, 1);
    }
    else
    {
        unsetenv(szName);
    }
#endif
}

void LogAt(CShaderDebuggerHost* pHost, LogType type, const char* szText)
{
    SD_LOG(pHost, type, "%s", szText);
}
} // namespace

TEST(FrameworkLog, ErrorsPassAtLevelZeroWarningsNeedLevelOne)
{
    CRecordingHost host;
    host.UseLevel(NA_LOG_TYPE);
    LogAt(&host, logERROR, "e");
    LogAt(&host, logWARNING, "w");
    EXPECT_TRUE(host.Logged("Error:   e"));
    EXPECT_FALSE(host.Logged("Warning:   w"));
    host.UseLevel(logRAW);
    LogAt(&host, logWARNING, "w");
    EXPECT_TRUE(host.Logged("Warning:   w"));
}

TEST(FrameworkLog, AssertAndRawAlwaysVerboseFromLevelFour)
{
    CRecordingHost host;
    host.UseLevel(NA_LOG_TYPE);
    LogAt(&host, logASSERT, "a");
    LogAt(&host, logRAW, "raw text");
    LogAt(&host, logVERBOSE, "v");
    LogAt(&host, NA_LOG_TYPE, "n");
    EXPECT_TRUE(host.Logged("Assert:   a"));
    EXPECT_TRUE(host.Logged("raw text"));
    EXPECT_TRUE(host.Logged("Unknown:   n"));
    EXPECT_EQ(host.m_Lines.size(), 3u);
    host.UseLevel(logASSERT);
    LogAt(&host, logVERBOSE, "v");
    EXPECT_FALSE(host.Logged("Unknown:   v"));
    host.UseLevel(logWARNING);
    LogAt(&host, logVERBOSE, "v");
    LogAt(&host, logMESSAGE, "m");
    LogAt(&host, logTRACE, "t");
    EXPECT_TRUE(host.Logged("Unknown:   v"));
    EXPECT_TRUE(host.Logged("Message:   m"));
    EXPECT_TRUE(host.Logged("Trace:   t"));
}

TEST(FrameworkLog, LongLineIsCutWithTheTruncationEnding)
{
    CRecordingHost host;
    const std::string strLong(100000, 'x');
    LogAt(&host, logERROR, strLong.c_str());
    ASSERT_EQ(host.m_Lines.size(), 1u);
    const std::string& line = host.m_Lines[0].second;
    EXPECT_EQ(line.size(), 0x14000u - 1);
    EXPECT_EQ(line.substr(line.size() - 6), " ... \n");
}

TEST(FrameworkLog, CheckTextsAreDataNotFormats)
{
    CRecordingHost host;
    const std::size_t nBytes = 6;
    EXPECT_FALSE(SD_CHECK(&host, (nBytes % sizeof(std::uint32_t)) == 0));
    EXPECT_FALSE(SD_CHECK_MSG(&host, false, "100% sure %s %n"));
    EXPECT_TRUE(host.Logged("Assert:   (nBytes % sizeof(std::uint32_t)) == 0"));
    EXPECT_TRUE(host.Logged("Assert:   100% sure %s %n"));
    SD_LOG_TEXT(&host, logERROR, std::string("50% %d"));
    EXPECT_TRUE(host.Logged("Error:   50% %d"));
}

TEST(FrameworkLog, WithoutAHostALineGoesNowhere)
{
    SD_LOG(static_cast<CShaderDebuggerHost*>(nullptr), logERROR, "nowhere");
    EXPECT_FALSE(SD_CHECK(static_cast<CShaderDebuggerHost*>(nullptr), 1 == 2));
}

TEST(FrameworkLog, ContextIsPerThread)
{
    CRecordingHost mine;
    CRecordingHost theirs;
    _SetupLog(&mine, false, "", __FILE__, __LINE__, __func__);
    std::thread other([&theirs] { SD_LOG(&theirs, logERROR, "theirs"); });
    other.join();
    _Log(logERROR, "mine");
    EXPECT_TRUE(mine.Logged("Error:   mine"));
    EXPECT_FALSE(theirs.Logged("Error:   mine"));
    EXPECT_TRUE(theirs.Logged("Error:   theirs"));
}

TEST(FrameworkLog, TraceLinesAreLiteral)
{
    CRecordingHost host;
    host.UseLevel(logVERBOSE);
    _SetupLog(&host, false, "", "file.cpp", 1, "Fn");
    _LogTrace(traceENTER, "%s", "100%");
    EXPECT_TRUE(host.Logged("Trace:   Enter: Fn() 100%\n"));
    _LogTrace(traceEXIT, "x");
    EXPECT_TRUE(host.Logged("Trace:       Exit: Fn() x\n"));
}

TEST(EscapePercent, DoublesEverySign)
{
    EXPECT_EQ(EscapePercent("a%b%%c"), "a%%b%%%%c");
    EXPECT_EQ(EscapePercent("plain"), "plain");
}

TEST(ConsistencyLog, LevelFromTheEnvironment)
{
    const char* szOld = std::getenv("NEB_CL_DEBUG_LOG_LEVEL");
    const std::string strOld = szOld != nullptr ? szOld : "";
    SetEnvironment("NEB_CL_DEBUG_LOG_LEVEL", nullptr);
    EXPECT_EQ(SDUGetEnvLogLevel(), logERROR);
    SetEnvironment("NEB_CL_DEBUG_LOG_LEVEL", "2abc");
    EXPECT_EQ(SDUGetEnvLogLevel(), logASSERT);
    SetEnvironment("NEB_CL_DEBUG_LOG_LEVEL", "letters");
    EXPECT_EQ(SDUGetEnvLogLevel(), NA_LOG_TYPE);
    SetEnvironment("NEB_CL_DEBUG_LOG_LEVEL", "  6");
    EXPECT_EQ(SDUGetEnvLogLevel(), logTRACE);
    SetEnvironment("NEB_CL_DEBUG_LOG_LEVEL", szOld != nullptr ? strOld.c_str() : nullptr);
}

namespace
{
std::string ReadConsistencyLog()
{
    std::FILE* pFile = std::fopen("NEBQuillonAPIConsistency.log", "r");
    if (pFile == nullptr)
    {
        return "<missing>";
    }
    std::string strText;
    for (int c = std::fgetc(pFile); c != EOF; c = std::fgetc(pFile))
    {
        strText += static_cast<char>(c);
    }
    std::fclose(pFile);
    return strText;
}
} // namespace

TEST(ConsistencyLog, WritesOnlyAtLevelTwo)
{
    const char* szOld = std::getenv("NEB_CL_DEBUG_LOG_LEVEL");
    const std::string strOld = szOld != nullptr ? szOld : "";
    SetEnvironment("NEB_CL_DEBUG_LOG_LEVEL", "2");
    {
        CSDULogger logger;
        EXPECT_TRUE(logger.IsAssertLogging());
        logger << "Assert: "
               << "Fn"
               << " SDU_Assert( "
               << "x"
               << " )\n";
    }
    EXPECT_EQ(ReadConsistencyLog(), "Assert: Fn SDU_Assert( x )\n");
#if !defined(_WIN32)
    SetEnvironment("NEB_CL_DEBUG_LOG_LEVEL", nullptr);
    {
        CSDULogger logger;
        EXPECT_FALSE(logger.IsLogging());
        logger << "nothing";
    }
    EXPECT_EQ(ReadConsistencyLog(), "");
    SetEnvironment("NEB_CL_DEBUG_LOG_LEVEL", "6");
    {
        CSDULogger logger;
        EXPECT_TRUE(logger.IsLogging());
        EXPECT_FALSE(logger.IsAssertLogging());
    }
#endif
    SetEnvironment("NEB_CL_DEBUG_LOG_LEVEL", szOld != nullptr ? strOld.c_str() : nullptr);
    EXPECT_FALSE(SDU_Check(1 + 1 == 3));
    EXPECT_NE(SDGetLogger(), nullptr);
    EXPECT_EQ(SDGetLogger(), SDGetLogger());
}
