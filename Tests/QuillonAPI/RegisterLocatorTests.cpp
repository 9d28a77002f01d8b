// Register names and their 64-bit locators through the two utility exports; expected values are worked out
// by hand from the locator layout.
#include "NEBQuillonAPI.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

nebclDebugRegisterLocator Parse(const std::string& strName)
{
    nebclDebugRegisterLocator locator = 0;
    EXPECT_EQ(nebclDebugUtilStringToDebugRegisterLocator(reinterpret_cast<const cl_char*>(strName.c_str()),
                                                         &locator),
              NEBCLDEBUG_SUCCESS)
        << strName;
    return locator;
}

std::string Name(nebclDebugRegisterLocator locator)
{
    size_t nSize = 0;
    EXPECT_EQ(nebclDebugUtilDebugRegisterLocatorToString(locator, 0, nullptr, &nSize), NEBCLDEBUG_SUCCESS);
    std::string strName(nSize, '\0');
    EXPECT_EQ(nebclDebugUtilDebugRegisterLocatorToString(locator, nSize,
                                                         reinterpret_cast<cl_char*>(strName.data()), nullptr),
              NEBCLDEBUG_SUCCESS);
    EXPECT_EQ(strName.back(), '\0');
    strName.pop_back();
    return strName;
}

struct LocatorCase
{
    const char* szName;
    nebclDebugRegisterLocator locator;
    const char* szNameBack; // the locator's own name
};

// bit 63 | type | number << 8 | index << 24
constexpr nebclDebugRegisterLocator Typed(unsigned type, unsigned number, unsigned index)
{
    return (1ull << 63) | type | (nebclDebugRegisterLocator(number) << 8) |
           (nebclDebugRegisterLocator(index) << 24);
}

const LocatorCase s_Cases[] = {
    {"r5", 5, "r5"},
    {"r65541", 5, "r5"}, // the number is cut to 16 bits
    {"r12abc", 12, "r12"},
    {"cb2[5]", 0x12005, "cb2[5]"},
    {"cb17[4096]", 0x11000, "cb1[0]"},
    {"x1[3]", Typed(30, 1, 3), "x1[3]"},
    {"v3", Typed(5, 3, 0), "v3"},
    {"o0", Typed(11, 0, 0), "o0"},
    {"PrivateUAVAccess8[0]", Typed(63, 8, 0), "PrivateUAVAccess8[0]"},
    {"vPrim0", Typed(64, 0, 0), "!!!invalidRegType!!!0"},
    {"", NEBCLDEBUG_NO_REGISTER, "!!!invalidRegType!!!65535"},
    {"abc", NEBCLDEBUG_NO_REGISTER, "!!!invalidRegType!!!65535"},
    {"cb2", NEBCLDEBUG_NO_REGISTER, "!!!invalidRegType!!!65535"},
    {"cb2[5", NEBCLDEBUG_NO_REGISTER, "!!!invalidRegType!!!65535"},
    {"x1", NEBCLDEBUG_NO_REGISTER, "!!!invalidRegType!!!65535"},
    {"r5[1]", NEBCLDEBUG_NO_REGISTER, "!!!invalidRegType!!!65535"},
    {"v0[2]", NEBCLDEBUG_NO_REGISTER, "!!!invalidRegType!!!65535"},
};

} // namespace

TEST(RegisterLocators, NamesParseToTheirFieldsAndNameBack)
{
    for (const LocatorCase& c : s_Cases)
    {
        EXPECT_EQ(Parse(c.szName), c.locator) << c.szName;
        EXPECT_EQ(Name(c.locator), c.szNameBack) << c.szName;
    }
}

TEST(RegisterLocators, SharedTypeNamesParseBackToTheFirstType)
{
    EXPECT_EQ(Name(Typed(33, 3, 0)), "v3");
    EXPECT_EQ(Parse("v3"), Typed(5, 3, 0));
    EXPECT_EQ(Name(Typed(34, 1, 0)), "o1");
}

TEST(RegisterLocators, AValueThatIsNoRegisterNamesAsTheEmptyText)
{
    EXPECT_EQ(Name(0x20000), "");
}

TEST(RegisterLocators, SizeProtocolReportsTheSizeAndRefusesAShortBuffer)
{
    size_t nSize = 0;
    cl_char buffer[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    EXPECT_EQ(nebclDebugUtilDebugRegisterLocatorToString(0x12005, 6, buffer, &nSize),
              NEBCLDEBUG_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(nSize, 7u); // "cb2[5]" and its NUL
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(nebclDebugUtilDebugRegisterLocatorToString(0x12005, 7, buffer, nullptr), NEBCLDEBUG_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "cb2[5]");
    EXPECT_EQ(nebclDebugUtilDebugRegisterLocatorToString(5, 4, nullptr, &nSize),
              NEBCLDEBUG_ERROR_NULL_POINTER);
    nebclDebugRegisterLocator locator = 0;
    EXPECT_EQ(nebclDebugUtilStringToDebugRegisterLocator(nullptr, &locator), NEBCLDEBUG_ERROR_NULL_POINTER);
    EXPECT_EQ(nebclDebugUtilStringToDebugRegisterLocator(reinterpret_cast<const cl_char*>("r1"), nullptr),
              NEBCLDEBUG_ERROR_NULL_POINTER);
}
