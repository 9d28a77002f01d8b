/*
 * Checks the three runtime function tables against fixture libraries that each test places under a
 * module's default name. Constructing a module loads it, so Place has to run before the module
 * object is made. PresentEntries then counts the non-null entries, and IsLibraryOpen tells whether
 * a failed load or an unload also released the library file. Together they pin one rule: a table
 * is either completely filled or completely empty.
 */
#include "DynamicLibraryModule/VOXCLModule.h"
#include "DynamicLibraryModule/VOXDDModule.h"
#include "DynamicLibraryModule/VOXRTModule.h"

#include "FixtureLibraries.h"
#include "LibraryDirectory.h"

#include <gtest/gtest.h>

namespace
{
// Declared without a body, so a table type that has no specialization below fails at link time
// instead of returning a wrong count.
template <typename Table>
size_t PresentEntries(const Table& table);

// The entry lists expand this once per name, so each function that uses it must call its parameter
// table and its counter nPresent.
#define QUILLON_COUNT_PRESENT(name) nPresent += table.name != nullptr ? 1 : 0;
template <>
size_t PresentEntries(const VOXRTModule& table)
{
    size_t nPresent = 0;
    QUILLON_VOXRT_ENTRIES(QUILLON_COUNT_PRESENT)
    return nPresent;
}
template <>
size_t PresentEntries(const VOXCLModule& table)
{
    size_t nPresent = 0;
    QUILLON_VOXCL_ENTRIES(QUILLON_COUNT_PRESENT)
    return nPresent;
}
template <>
size_t PresentEntries(const VOXDDModule& table)
{
    size_t nPresent = 0;
    QUILLON_VOXDD_ENTRIES(QUILLON_COUNT_PRESENT)
    return nPresent;
}
#undef QUILLON_COUNT_PRESENT

} // namespace

TEST(RuntimeTables, EveryEntryFoundLoadsTheTable)
{
    LibraryDirectory libraries;
    libraries.Place(kFixtureRuntime, VOXRTModule::s_DefaultModuleName);
    libraries.Place(kFixtureRuntimeCompiler, VOXCLModule::s_DefaultModuleName);
    libraries.Place(kFixtureRuntimeDriver, VOXDDModule::s_DefaultModuleName);

    VOXRTModule runtime(VOXRTModule::s_DefaultModuleName);
    VOXCLModule compiler(VOXCLModule::s_DefaultModuleName);
    VOXDDModule driver(VOXDDModule::s_DefaultModuleName);
    EXPECT_TRUE(runtime.IsLoaded());
    EXPECT_TRUE(compiler.IsLoaded());
    EXPECT_TRUE(driver.IsLoaded());
    EXPECT_EQ(PresentEntries(runtime), 38u);
    EXPECT_EQ(PresentEntries(compiler), 13u);
    EXPECT_EQ(PresentEntries(driver), 3u);
    EXPECT_EQ(runtime.Init(), VOX_RESULT_OK);
    // Depends on the call above: the first Init succeeds, and the second finds the state that it
    // left in the library.
    EXPECT_EQ(runtime.Init(), VOX_RESULT_ALREADY);
}

TEST(RuntimeTables, OneMissingEntryLeavesTheTableEmptyAndItsLibraryClosed)
{
    LibraryDirectory libraries;
    libraries.Place(kFixtureRuntimeWithoutShutdown, VOXRTModule::s_DefaultModuleName);
    VOXRTModule runtime(VOXRTModule::s_DefaultModuleName);
    EXPECT_FALSE(runtime.IsLoaded());
    EXPECT_EQ(PresentEntries(runtime), 0u) << "the 37 entries found are dropped too";
    // The library itself did open, so a failed entry lookup has to close it again as well as clear
    // the table.
    EXPECT_FALSE(IsLibraryOpen(libraries.PathOf(VOXRTModule::s_DefaultModuleName)));
}

TEST(RuntimeTables, EachTableLoadsOnItsOwn)
{
    LibraryDirectory libraries;
    libraries.Place(kFixtureRuntime, VOXRTModule::s_DefaultModuleName);
    VOXRTModule runtime(VOXRTModule::s_DefaultModuleName);
    VOXCLModule compiler(VOXCLModule::s_DefaultModuleName);
    VOXDDModule driver(VOXDDModule::s_DefaultModuleName);
    EXPECT_TRUE(runtime.IsLoaded());
    EXPECT_FALSE(compiler.IsLoaded());
    EXPECT_FALSE(driver.IsLoaded());
    EXPECT_EQ(PresentEntries(compiler), 0u);

    // A library of the wrong kind has none of the table's entries.
    libraries.Place(kFixtureRuntime, VOXCLModule::s_DefaultModuleName);
    // The same compiler object that failed at construction is retried here, now with a file that
    // opens but does not fit.
    EXPECT_FALSE(compiler.LoadModule(VOXCLModule::s_DefaultModuleName));
}

TEST(RuntimeTables, ReloadingUnderANameThatDoesNotOpenEmptiesTheTable)
{
    LibraryDirectory libraries;
    libraries.Place(kFixtureRuntime, VOXRTModule::s_DefaultModuleName);
    VOXRTModule runtime(VOXRTModule::s_DefaultModuleName);
    ASSERT_TRUE(runtime.IsLoaded());
    // The previous table is not kept as a fallback when the new name fails to open.
    EXPECT_FALSE(runtime.LoadModule("libabsent.so"));
    EXPECT_EQ(PresentEntries(runtime), 0u);
    EXPECT_FALSE(IsLibraryOpen(libraries.PathOf(VOXRTModule::s_DefaultModuleName)));

    // A failed reload must leave the object usable, so the same object loads again before the
    // explicit unload is checked.
    EXPECT_TRUE(runtime.LoadModule(VOXRTModule::s_DefaultModuleName));
    runtime.UnloadModule();
    EXPECT_FALSE(runtime.IsLoaded());
    EXPECT_EQ(PresentEntries(runtime), 0u);
    EXPECT_FALSE(IsLibraryOpen(libraries.PathOf(VOXRTModule::s_DefaultModuleName)));
}
