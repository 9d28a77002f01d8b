#include "DynamicLibraryModule/PXCModule.h"

#include "FixtureLibraries.h"
#include "LibraryDirectory.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
#if defined(_WIN32)
const char* const kNewest = "nebocl12cl64.dll";
const char* const kOld = "neboclcl64.dll";
const char* const kTemporary = "nebocl64.dll";
const char* const kHsa = "nebhsacl64.dll";
#elif defined(__x86_64__) || defined(__aarch64__) || defined(_LP64)
const char* const kNewest = "libnebocl12cl64.so";
const char* const kOld = "libneboclcl64.so";
const char* const kTemporary = "libnebocl64.so";
const char* const kHsa = "libnebhsacl64.so";
#else
const char* const kNewest = "libnebocl12cl.so";
const char* const kOld = "libneboclcl.so";
const char* const kTemporary = "libnebocl.so";
const char* const kHsa = "libnebhsacl.so";
#endif

// The number that the table's compiler initialisation reports, which tells which library it called.
int CalledLibrary(const PXCModule& table)
{
    int nId = 0;
    table.CompilerInit(nullptr, reinterpret_cast<pxc_error*>(&nId));
    return nId;
}
} // namespace

TEST(CompilerTable, TheNamesAreTriedNewestFirst)
{
    struct NamesCase
    {
        std::vector<std::pair<const char*, const char*>> placed;
        int id;
    };
    const NamesCase cases[] = {
        {{{kNewest, kFixtureCompiler}, {kOld, kFixtureCompilerOther}}, 7},
        {{{kOld, kFixtureCompiler}, {kTemporary, kFixtureCompilerOther}}, 7},
        {{{kTemporary, kFixtureCompilerOther}, {kHsa, kFixtureCompiler}}, 8},
        {{{kHsa, kFixtureCompiler}}, 7},
    };
    for (const NamesCase& c : cases)
    {
        LibraryDirectory libraries;
        for (const auto& [name, fixture] : c.placed)
        {
            libraries.Place(fixture, name);
        }
        PXCModule table;
        ASSERT_TRUE(table.IsLoaded()) << c.placed.front().first;
        EXPECT_EQ(CalledLibrary(table), c.id) << c.placed.front().first;
        EXPECT_NE(table.Disassemble, nullptr);
    }
}

TEST(CompilerTable, ALibraryWithoutTheInitialisationEndsTheSearchUnloaded)
{
    LibraryDirectory libraries;
    libraries.Place(kFixtureCompilerWithoutInit, kNewest);
    libraries.Place(kFixtureCompiler, kOld);
    PXCModule table;
    EXPECT_FALSE(table.IsLoaded());
    EXPECT_EQ(table.CompilerInit, nullptr);
    EXPECT_NE(table.Compile, nullptr) << "the other entries of the library that opened stay";
    EXPECT_FALSE(table.LoadModule(PXCModule::s_DefaultModuleName)) << "and each retry opens it again";
}

TEST(CompilerTable, WithoutAnyLibraryNothingIsLoadedUntilOneIsInstalled)
{
    LibraryDirectory libraries;
    PXCModule table;
    EXPECT_FALSE(table.IsLoaded());
    EXPECT_EQ(table.GetTargetInfo, nullptr);
    EXPECT_EQ(table.Disassemble, nullptr);
    EXPECT_FALSE(table.LoadModule(PXCModule::s_DefaultModuleName));

    libraries.Place(kFixtureCompiler, kTemporary);
    EXPECT_TRUE(table.LoadModule(PXCModule::s_DefaultModuleName));
    EXPECT_EQ(CalledLibrary(table), 7);

    table.UnloadModule();
    EXPECT_FALSE(table.IsLoaded());
    EXPECT_EQ(table.CompilerInit, nullptr);
    EXPECT_EQ(table.ExtractSymbol, nullptr);
    EXPECT_TRUE(table.LoadModule(PXCModule::s_DefaultModuleName)) << "an unloaded table loads again";
}

TEST(CompilerTable, TheTableClosesItsLibraryWhenItGoes)
{
    LibraryDirectory libraries;
    libraries.Place(kFixtureCompiler, kNewest);
    const std::string strFile = libraries.PathOf(kNewest);
    {
        PXCModule table;
        ASSERT_TRUE(table.IsLoaded());
        EXPECT_TRUE(IsLibraryOpen(strFile));
        table.UnloadModule();
        EXPECT_FALSE(IsLibraryOpen(strFile));
        ASSERT_TRUE(table.LoadModule(PXCModule::s_DefaultModuleName));
    }
    EXPECT_FALSE(IsLibraryOpen(strFile));
}

TEST(CompilerTable, ANameAskedForComesBeforeTheKnownNames)
{
    LibraryDirectory libraries;
    libraries.Place(kFixtureCompiler, kNewest);
    libraries.Place(kFixtureCompilerOther, "libmycompiler.so");
    PXCModule table;
    ASSERT_EQ(CalledLibrary(table), 7);
    EXPECT_TRUE(table.LoadModule("libmycompiler.so"));
    EXPECT_EQ(CalledLibrary(table), 8);
}
