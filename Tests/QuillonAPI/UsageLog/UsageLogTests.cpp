// The API usage log at the call-logging level (the test runs with NEB_CL_DEBUG_LOG_LEVEL=7): call lines print
// pointers by their address, never through them, and result lines give the code.
#include "NEBQuillonAPI.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace
{

std::string UsageLog()
{
    std::ifstream file("NEBQuillonAPIUsage.log");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

TEST(UsageLog, CallLinesPrintNamesAsTextBuffersByAddressAndResultLinesTheirCode)
{
    nebclDebugRegisterLocator locator = 0;
    ASSERT_EQ(nebclDebugUtilStringToDebugRegisterLocator(nullptr, &locator), NEBCLDEBUG_ERROR_NULL_POINTER);
    const char szName[] = "x1[3]";
    ASSERT_EQ(nebclDebugUtilStringToDebugRegisterLocator(reinterpret_cast<const cl_char*>(szName), &locator),
              NEBCLDEBUG_SUCCESS);
    char buffer[4] = {'x', 'y', 'z', 'w'}; // not terminated: must never be printed as a text
    ASSERT_EQ(nebclDebugUtilDebugRegisterLocatorToString(locator, sizeof(buffer),
                                                         reinterpret_cast<cl_char*>(buffer), nullptr),
              NEBCLDEBUG_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(nebclDebugGetDispatchTable(nullptr), CL_INVALID_VALUE);

    const std::string strLog = UsageLog();
    EXPECT_NE(strLog.find("nebclDebugUtilStringToDebugRegisterLocator( 0, 0x"), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("nebclDebugUtilStringToDebugRegisterLocator() returned 9\n"), std::string::npos);
    // The name to parse is a C string, which the call line shows as its text; a buffer to be filled is not.
    EXPECT_NE(strLog.find("nebclDebugUtilStringToDebugRegisterLocator( x1[3], 0x"), std::string::npos)
        << strLog;
    EXPECT_NE(strLog.find("Register name = x1[3]\n"), std::string::npos) << strLog;
    EXPECT_EQ(strLog.find("xyzw"), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("nebclDebugUtilDebugRegisterLocatorToString() returned 6\n"), std::string::npos)
        << strLog;
    // A null table ends the call before its result line.
    EXPECT_NE(strLog.find("nebclDebugGetDispatchTable( 0 )\n"), std::string::npos) << strLog;
    EXPECT_EQ(strLog.find("nebclDebugGetDispatchTable() returned"), std::string::npos) << strLog;
}
