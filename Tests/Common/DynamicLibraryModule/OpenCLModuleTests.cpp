#include "DynamicLibraryModule/OpenCLModule.h"

#include "FixtureLibraries.h"
#include "LibraryDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <utility>

namespace
{
// The platform count that a table's clGetPlatformIDs reports: the fixture's number, which tells which
// library the table called.
cl_uint CalledLibrary(const OpenCLModule& table)
{
    if (table.GetPlatformIDs == nullptr)
    {
        return 0;
    }
    cl_uint nId = 0;
    table.GetPlatformIDs(0, nullptr, &nId);
    return nId;
}

struct LevelCase
{
    const char* fixture;
    OpenCLModule::OpenCLVersion level;
    cl_uint id;
};
} // namespace

TEST(OpenCLTable, EachCompleteGroupRaisesTheLevelAndAGapCapsIt)
{
    const LevelCase cases[] = {
        {kFixtureCL20, OpenCLModule::OpenCL_2_0, 20},
        // No GL context entry and no device fission: those count for no level.
        {kFixtureCL20Plain, OpenCLModule::OpenCL_2_0, 21},
        {kFixtureCL12, OpenCLModule::OpenCL_1_2, 12},
        {kFixtureCL11, OpenCLModule::OpenCL_1_1, 11},
        {kFixtureCL10, OpenCLModule::OpenCL_1_0, 10},
        // Every 1.2 and 2.0 entry, but one 1.1 entry missing.
        {kFixtureCLGapIn11, OpenCLModule::OpenCL_1_0, 15},
        // Everything but clFinish.
        {kFixtureCLGapIn10, OpenCLModule::OpenCL_None, 5},
    };
    for (const LevelCase& c : cases)
    {
        LibraryDirectory libraries;
        libraries.Place(c.fixture, OpenCLModule::s_DefaultModuleName);
        OpenCLModule table(OpenCLModule::s_DefaultModuleName);
        EXPECT_EQ(table.OpenCLLoaded(), c.level) << c.fixture;
        EXPECT_EQ(CalledLibrary(table), c.id) << c.fixture;
    }
}

#ifndef _WIN32
TEST(OpenCLTable, TheDefaultNameFallsBackToTheVersionedNamesInOrder)
{
    struct FallbackCase
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> placed;
        OpenCLModule::OpenCLVersion level;
        cl_uint id;
    };
    const FallbackCase cases[] = {
        // The plain name lacks a 1.0 entry; ".so.2" is absent, ".so.1" complete.
        {"libOpenCL.so",
         {{"libOpenCL.so", kFixtureCLGapIn10}, {"libOpenCL.so.1", kFixtureCL20}},
         OpenCLModule::OpenCL_2_0,
         20},
        // ".so.2" comes before ".so.1".
        {"libOpenCL.so",
         {{"libOpenCL.so", kFixtureCLGapIn10},
          {"libOpenCL.so.2", kFixtureCL11},
          {"libOpenCL.so.1", kFixtureCL20}},
         OpenCLModule::OpenCL_1_1,
         11},
        // No plain name at all.
        {"libOpenCL.so", {{"libOpenCL.so.1", kFixtureCL10}}, OpenCLModule::OpenCL_1_0, 10},
        // Nothing better: the entries of the plain name stay, level none.
        {"libOpenCL.so", {{"libOpenCL.so", kFixtureCLGapIn10}}, OpenCLModule::OpenCL_None, 5},
        // A name other than the default gets no second try.
        {"libOpenCL.so.1",
         {{"libOpenCL.so.1", kFixtureCLGapIn10}, {"libOpenCL.so.2", kFixtureCL20}},
         OpenCLModule::OpenCL_None,
         5},
        {"libOpenCL.so.1", {{"libOpenCL.so", kFixtureCL20}}, OpenCLModule::OpenCL_None, 0},
    };
    for (const FallbackCase& c : cases)
    {
        LibraryDirectory libraries;
        std::string strPlaced;
        for (const auto& [name, fixture] : c.placed)
        {
            libraries.Place(fixture, name);
            strPlaced += std::string(name) + " ";
        }
        OpenCLModule table(c.name);
        EXPECT_EQ(table.OpenCLLoaded(), c.level) << "from " << c.name << " with " << strPlaced;
        EXPECT_EQ(CalledLibrary(table), c.id) << "from " << c.name << " with " << strPlaced;
    }
}

#endif

TEST(OpenCLTable, WithoutAnyLibraryEveryEntryIsNull)
{
    LibraryDirectory libraries;
    OpenCLModule table(OpenCLModule::s_DefaultModuleName);
    EXPECT_EQ(table.OpenCLLoaded(), OpenCLModule::OpenCL_None);
    EXPECT_EQ(table.GetPlatformIDs, nullptr);
    EXPECT_EQ(table.SetKernelExecInfo, nullptr);
    EXPECT_EQ(table.LoadModule(OpenCLModule::s_DefaultModuleName), OpenCLModule::OpenCL_None);
    table.UnloadModule();
}

TEST(OpenCLTable, AListLoadStopsAtTheFirstNameThatGivesALevel)
{
    LibraryDirectory libraries;
    libraries.Place(kFixtureCLGapIn10, "liba.so");
    libraries.Place(kFixtureCL12, "libb.so");
    libraries.Place(kFixtureCL20, "libc.so");
    OpenCLModule table(std::vector<std::string>{"libabsent.so", "liba.so", "libb.so", "libc.so"});
    EXPECT_EQ(table.OpenCLLoaded(), OpenCLModule::OpenCL_1_2);
    EXPECT_EQ(CalledLibrary(table), 12u);
}

TEST(OpenCLTable, TheTableClosesItsLibraryWhenItGoes)
{
    LibraryDirectory libraries;
    libraries.Place(kFixtureCL12, OpenCLModule::s_DefaultModuleName);
    const std::string strFile = libraries.PathOf(OpenCLModule::s_DefaultModuleName);
    {
        OpenCLModule table(OpenCLModule::s_DefaultModuleName);
        ASSERT_EQ(table.OpenCLLoaded(), OpenCLModule::OpenCL_1_2);
        EXPECT_TRUE(IsLibraryOpen(strFile));
    }
    EXPECT_FALSE(IsLibraryOpen(strFile));
}

TEST(OpenCLTable, UnloadingEmptiesTheTable)
{
    LibraryDirectory libraries;
    libraries.Place(kFixtureCL20, OpenCLModule::s_DefaultModuleName);
    OpenCLModule table(OpenCLModule::s_DefaultModuleName);
    ASSERT_EQ(table.OpenCLLoaded(), OpenCLModule::OpenCL_2_0);
    table.UnloadModule();
    EXPECT_EQ(table.OpenCLLoaded(), OpenCLModule::OpenCL_None);
    EXPECT_EQ(table.GetPlatformIDs, nullptr);
    EXPECT_EQ(table.CreateSubDevicesEXT, nullptr);
    EXPECT_EQ(table.GetGLContextInfoKHR, nullptr);
}

TEST(OpenCLTable, DeviceFissionAndGLEventsAreExtensionsOfTheirOwn)
{
    LibraryDirectory libraries;
    libraries.Place(kFixtureCL20, "libfull.so");
    libraries.Place(kFixtureCL20Plain, "libplain.so");
    OpenCLModule full("libfull.so");
    OpenCLModule plain("libplain.so");

    EXPECT_TRUE(full.IsExtensionSupported(OpenCLModule::OpenCL_ext_device_fission));
    EXPECT_TRUE(full.IsExtensionSupported(OpenCLModule::OpenCL_khr_gl_event));
    EXPECT_FALSE(plain.IsExtensionSupported(OpenCLModule::OpenCL_ext_device_fission));
    EXPECT_FALSE(plain.IsExtensionSupported(OpenCLModule::OpenCL_khr_gl_event));
    for (OpenCLModule::OpenCLExt ext :
         {OpenCLModule::OpenCL_Ext_Invalid, OpenCLModule::OpenCL_khr_d3d10_sharing,
          OpenCLModule::OpenCL_neb_open_video})
    {
        EXPECT_FALSE(full.IsExtensionSupported(ext)) << ext;
    }
}
