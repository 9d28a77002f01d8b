#include "DeviceNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace NEB_ShaderDebugger::DeviceNames;

namespace
{
// The runtime's name of a device whose code name the compiler writes: the first letter in upper case.
std::string RuntimeName(std::string_view codeName)
{
    std::string strName(codeName);
    if (!strName.empty() && strName[0] >= 'a' && strName[0] <= 'z')
    {
        strName[0] = static_cast<char>(strName[0] - 'a' + 'A');
    }
    return strName;
}
} // namespace

// The host sorts devices by their runtime name, the kernel analysis by the metadata's code name; a device
// must land in the same family either way.
TEST(DeviceNames, EveryOlderCodeNameIsAnOlderDeviceByItsRuntimeName)
{
    for (std::string_view codeName : s_OldestDeviceCodeNames)
    {
        EXPECT_TRUE(IsOlderFamilyDeviceName(RuntimeName(codeName))) << codeName;
        EXPECT_FALSE(IsOlderFamilyCodeName(codeName)) << codeName;
    }
    for (std::string_view codeName : s_OlderFamilyCodeNames)
    {
        EXPECT_TRUE(IsOlderFamilyDeviceName(RuntimeName(codeName))) << codeName;
        EXPECT_FALSE(IsOldestDeviceCodeName(codeName)) << codeName;
    }
    for (std::string_view deviceName : s_NewerFamilyDeviceNames)
    {
        EXPECT_FALSE(IsOlderFamilyDeviceName(deviceName)) << deviceName;
        std::string strCodeName(deviceName);
        strCodeName[0] = static_cast<char>(strCodeName[0] - 'A' + 'a');
        EXPECT_FALSE(IsOldestDeviceCodeName(strCodeName)) << strCodeName;
        EXPECT_FALSE(IsOlderFamilyCodeName(strCodeName)) << strCodeName;
    }
    EXPECT_FALSE(IsOlderFamilyDeviceName(s_DefaultDeviceName)) << "the default device is of the newer family";
}

TEST(DeviceNames, ListsHoldNoNameTwiceAndCompareExactly)
{
    std::set<std::string_view> all(s_OlderFamilyDeviceNames.begin(), s_OlderFamilyDeviceNames.end());
    EXPECT_EQ(all.size(), 18u);
    all.insert(s_NewerFamilyDeviceNames.begin(), s_NewerFamilyDeviceNames.end());
    EXPECT_EQ(all.size(), 21u);
    EXPECT_FALSE(IsOlderFamilyDeviceName("eskerby")) << "case counts";
    EXPECT_FALSE(IsOlderFamilyCodeName("Eskerby"));
    EXPECT_FALSE(IsOlderFamilyCodeName("eskerby "));
    EXPECT_TRUE(IsOlderFamilyCodeName("eskerby"));
}
