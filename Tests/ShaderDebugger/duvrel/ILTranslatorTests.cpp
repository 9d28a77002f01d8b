/*
 * Drives nebAssembleIL and nebDisassembleIL through the successive states of one process: no
 * compiler library, the compiler alone, the runtime allowed but unloaded, a runtime without the
 * conversion extension, and one with it. The fixture libraries convert by reversing bytes, so
 * expected results are easy to derive, and their exported counters, read through FixtureProbe,
 * tell which library did the work. The blocks share the runtime's dispatch table, the process-wide
 * permission and the counters, so each depends on the ones before it and their order must stay.
 */
#include "CLDispatchTable.h"
#include "ILTranslator.h"

#include "DynamicLibraryModule/DynamicLibraryModule.h"
#include "DynamicLibraryModule/PXCModule.h"
#include "FixtureLibraries.h"
#include "LibraryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// A view into a loaded fixture library: the same copy that the system's tables call.
class FixtureProbe
{
public:
    explicit FixtureProbe(const std::string& strFile) : m_Library(strFile) {}

    // A missing export gives -1, so it cannot be mistaken for a counter that stands at zero.
    int Count(const char* szCounter) const
    {
        auto counter = reinterpret_cast<int (*)()>(m_Library.GetProcAddress(szCounter));
        return counter != nullptr ? counter() : -1;
    }

    std::string Text(const char* szGetter) const
    {
        auto getter = reinterpret_cast<const char* (*)()>(m_Library.GetProcAddress(szGetter));
        return getter != nullptr ? getter() : "";
    }

    void SetFreeResult(int nResult) const
    {
        auto setter = reinterpret_cast<void (*)(int)>(m_Library.GetProcAddress("fixtureSetFreeResult"));
        // A fatal assertion needs a function returning void, and it leaves only this function: the
        // calling test would go on.
        ASSERT_NE(setter, nullptr);
        setter(nResult);
    }

private:
    DynamicLibraryModule m_Library;
};

std::vector<uint8_t> Bytes(const std::string& strText)
{
    return std::vector<uint8_t>(strText.begin(), strText.end());
}

// What the fixtures are expected to deliver: "abcd" becomes "dcba", and the same reversal leads
// back to the text.
std::vector<uint8_t> Reversed(const std::string& strText)
{
    return std::vector<uint8_t>(strText.rbegin(), strText.rend());
}
} // namespace

// The choice between the two converters is process-wide and, once the runtime is allowed, never goes
// back; so this one test walks through the process's life in order.
TEST(ILTranslator, ConvertsThroughTheCompilerUntilTheRuntimeIsAllowedAndOffersTheExtension)
{
    LibraryDirectory libraries;
    VOXRTModule& runtime = NEB_ShaderDebugger::g_VOXRTDispatchTable;

    SCOPED_TRACE("no compiler library yet: asked once, the answer stays");
    // Asked before the library is placed, so false is the answer that is kept and repeated below.
    EXPECT_FALSE(nebIsAssemblingWithPXC());
    std::vector<uint8_t> vBinary = Bytes("untouched");
    EXPECT_FALSE(nebAssembleIL("abcd", &vBinary, ""));
    EXPECT_EQ(vBinary, Bytes("untouched"));

    libraries.Place(kFixtureWorkingCompiler, PXCModule::s_DefaultModuleName);
    libraries.Place(kFixtureRuntimeWithoutConversion, VOXRTModule::s_DefaultModuleName);
    // Loaded although not yet allowed, so that the zero initialisations checked at the end of the
    // next block come from the missing permission and not from a missing library.
    ASSERT_TRUE(runtime.LoadModule(VOXRTModule::s_DefaultModuleName));
    const FixtureProbe compiler(libraries.PathOf(PXCModule::s_DefaultModuleName));
    const FixtureProbe plainRuntime(libraries.PathOf(VOXRTModule::s_DefaultModuleName));
    // The kept false does not block conversions: those in the next block still reach the compiler.
    EXPECT_FALSE(nebIsAssemblingWithPXC()) << "the compiler library is looked for once through this question";

    {
        SCOPED_TRACE(
            "the runtime not allowed: the compiler converts, for the default device or the one named");
        EXPECT_FALSE(nebIsAssemblingWithVOX());
        ASSERT_TRUE(nebAssembleIL("abcdefgh", &vBinary, ""));
        EXPECT_EQ(vBinary, Reversed("abcdefgh"));
        EXPECT_EQ(compiler.Text("fixtureLastDevice"), "Varnholm");
        ASSERT_TRUE(nebAssembleIL("abcdef", &vBinary, "Sundrel"));
        // Six bytes grow to two four-byte tokens; the expected result is "fedcba" followed by two
        // spaces.
        EXPECT_EQ(vBinary, Reversed("  abcdef")) << "padded to whole tokens by the compiler";
        EXPECT_EQ(compiler.Text("fixtureLastDevice"), "Sundrel");

        // Ten bytes are two tokens and two bytes the compiler never sees.
        std::string strText;
        ASSERT_TRUE(nebDisassembleIL(Bytes("hgfedcbaXY"), &strText, ""));
        EXPECT_EQ(strText, "abcdefgh");
        EXPECT_FALSE(nebDisassembleIL(std::vector<uint8_t>{}, &strText, "")) << "no token, no text";

        // A recognisable old content shows that a failed conversion leaves the output vector as it
        // was.
        vBinary = Bytes("untouched");
        EXPECT_FALSE(nebAssembleIL("!bad", &vBinary, ""));
        EXPECT_EQ(vBinary, Bytes("untouched"));
        EXPECT_FALSE(nebAssembleIL("abcd", nullptr, ""));
        EXPECT_FALSE(nebDisassembleIL(nullptr, 4, &strText, ""));
        EXPECT_EQ(plainRuntime.Count("fixtureInitCalls"), 0) << "the runtime was never initialised";
    }

    {
        SCOPED_TRACE("allowed while the runtime is not installed: the compiler converts");
        // Unloaded before the permission is given, so that the one-time probe for the extension
        // meets no runtime.
        runtime.UnloadModule();
        nebSetAssemblingWithVOXAllowed(true);
        EXPECT_TRUE(nebIsAssemblingWithVOX()) << "the permission answers, whatever the runtime";
        // The counters run on through the whole test, so each block compares against a count taken
        // at its start.
        const int nCompilations = compiler.Count("fixtureCompilations");
        ASSERT_TRUE(nebAssembleIL("wxyz", &vBinary, ""));
        EXPECT_EQ(vBinary, Reversed("wxyz"));
        EXPECT_EQ(compiler.Count("fixtureCompilations"), nCompilations + 1);
    }

    {
        SCOPED_TRACE("the runtime lacks the extension: every conversion tries it again, then the compiler");
        ASSERT_TRUE(runtime.LoadModule(VOXRTModule::s_DefaultModuleName));
        EXPECT_TRUE(nebIsAssemblingWithVOX());
        EXPECT_EQ(plainRuntime.Count("fixtureInitCalls"), 0) << "the one-time probe found no runtime";

        const int nCompilations = compiler.Count("fixtureCompilations");
        ASSERT_TRUE(nebAssembleIL("wxyz", &vBinary, ""));
        std::string strText;
        ASSERT_TRUE(nebDisassembleIL(Bytes("zyxw"), &strText, ""));
        EXPECT_EQ(strText, "wxyz");
        // One assembly and one disassembly: both directions count as compilations, and each has
        // also initialised the runtime once before falling back.
        EXPECT_EQ(compiler.Count("fixtureCompilations"), nCompilations + 2);
        EXPECT_EQ(plainRuntime.Count("fixtureInitCalls"), 2) << "initialised again at each conversion";
    }

    {
        SCOPED_TRACE("the runtime offers the extension: it converts, and the compiler no longer does");
        // In a directory of its own: the loader would give back the library still open under the old path.
        LibraryDirectory later;
        later.Place(kFixtureRuntime, VOXRTModule::s_DefaultModuleName);
        ASSERT_TRUE(runtime.LoadModule(VOXRTModule::s_DefaultModuleName));
        const FixtureProbe convertingRuntime(later.PathOf(VOXRTModule::s_DefaultModuleName));
        const int nCompilations = compiler.Count("fixtureCompilations");

        // Nine bytes are no whole number of tokens, so the unpadded result also shows that the
        // compiler had no part in it.
        ASSERT_TRUE(nebAssembleIL("il_cs_2_0", &vBinary, "Sundrel"));
        EXPECT_EQ(vBinary, Reversed("il_cs_2_0")) << "no padding: the runtime's bytes as they came";
        EXPECT_EQ(convertingRuntime.Count("fixtureLastLanguage"), 1) << "the IL language";
        std::string strText;
        ASSERT_TRUE(nebDisassembleIL(Bytes("0_2_sc_li"), &strText, ""));
        EXPECT_EQ(strText, "il_cs_2_0");
        EXPECT_EQ(convertingRuntime.Count("fixtureConversions"), 2);
        EXPECT_EQ(convertingRuntime.Count("fixtureInitCalls"), 1) << "set up once";

        // A failed runtime conversion does not fall back.
        vBinary = Bytes("untouched");
        EXPECT_FALSE(nebAssembleIL("!bad", &vBinary, ""));
        EXPECT_EQ(vBinary, Bytes("untouched"));
        EXPECT_FALSE(nebDisassembleIL(Bytes("bad!"), &strText, ""));
        // Covers the two successful conversions above as well as the two failed ones.
        EXPECT_EQ(compiler.Count("fixtureCompilations"), nCompilations);

        // A release that fails reports the conversion as failed, though the result was delivered.
        convertingRuntime.SetFreeResult(VOX_RESULT_ERROR);
        EXPECT_FALSE(nebAssembleIL("abcd", &vBinary, ""));
        // The vector held "untouched" before the call, so here false comes with a changed output;
        // a caller cannot take false to mean that nothing was written.
        EXPECT_EQ(vBinary, Reversed("abcd"));
        EXPECT_FALSE(nebDisassembleIL(Bytes("dcba"), &strText, ""));
        convertingRuntime.SetFreeResult(VOX_RESULT_OK);
        // Still one after six conversions, unlike the runtime without the extension, which was
        // initialised at each.
        EXPECT_EQ(convertingRuntime.Count("fixtureInitCalls"), 1);
    }
}
