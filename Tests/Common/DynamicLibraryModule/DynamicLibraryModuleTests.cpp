#include "DynamicLibraryModule/DynamicLibraryModule.h"

#include "FixtureLibraries.h"
#include "LibraryDirectory.h"

#include <gtest/gtest.h>

TEST(DynamicLibrary, OpensByNameAndFindsOnlyTheSymbolsTheLibraryHas)
{
    LibraryDirectory libraries;
    libraries.Place(kFixtureCL10, "libfixture.so");

    DynamicLibraryModule library;
    EXPECT_EQ(library.GetProcAddress("clFinish"), nullptr) << "nothing is open yet";
    ASSERT_TRUE(library.LoadModule("libfixture.so"));
    EXPECT_NE(library.GetProcAddress("clFinish"), nullptr);
    EXPECT_EQ(library.GetProcAddress("clSetEventCallback"), nullptr) << "a 1.1 entry of a 1.0 library";

    library.UnloadModule();
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetProcAddress("clFinish"), nullptr);
    library.UnloadModule();
}

TEST(DynamicLibrary, ANameThatDoesNotOpenKeepsTheLibraryHeld)
{
    LibraryDirectory libraries;
    libraries.Place(kFixtureCL10, "libfixture.so");

    DynamicLibraryModule library("libfixture.so");
    ASSERT_TRUE(library.IsLoaded());
    EXPECT_FALSE(library.LoadModule("libabsent.so"));
    EXPECT_NE(library.GetProcAddress("clFinish"), nullptr);
}

TEST(DynamicLibrary, AListOpensTheFirstNameThatOpens)
{
    LibraryDirectory libraries;
    libraries.Place(kFixtureCL10, "libsecond.so");
    libraries.Place(kFixtureCL11, "libthird.so");

    DynamicLibraryModule library;
    EXPECT_FALSE(library.LoadModule(std::vector<std::string>{}));
    EXPECT_FALSE(library.LoadModule(std::vector<std::string>{"libabsent.so", "libalsoabsent.so"}));
    ASSERT_TRUE(library.LoadModule(std::vector<std::string>{"libfirst.so", "libsecond.so", "libthird.so"}));
    EXPECT_EQ(library.GetProcAddress("clSetEventCallback"), nullptr) << "the 1.1 library was opened";
}

TEST(DynamicLibrary, TheSearchDirectoryHidesTheLoadersOwnPath)
{
    LibraryDirectory libraries;
    // The machine may well have an OpenCL loader installed; the tests must not see it.
    DynamicLibraryModule library;
    EXPECT_FALSE(library.LoadModule("libOpenCL.so.1"));
    EXPECT_FALSE(library.LoadModule("libc.so.6"));
}

TEST(DynamicLibrary, ASecondLibraryLeavesTheFirstOpenAndClosesOnlyItself)
{
    LibraryDirectory libraries;
    libraries.Place(kFixtureCL10, "libfirst.so");
    libraries.Place(kFixtureCL11, "libsecond.so");
    {
        DynamicLibraryModule library("libfirst.so");
        void* pFirstFinish = library.GetProcAddress("clFinish");
        ASSERT_TRUE(library.LoadModule("libsecond.so"));
        EXPECT_NE(library.GetProcAddress("clSetEventCallback"), nullptr)
            << "symbols now come from the second";
        EXPECT_NE(library.GetProcAddress("clFinish"), pFirstFinish);
        library.UnloadModule();
        EXPECT_FALSE(IsLibraryOpen(libraries.PathOf("libsecond.so")));
        // Entries taken from the first library stay callable.
        EXPECT_TRUE(IsLibraryOpen(libraries.PathOf("libfirst.so")));
    }
}
