// The debugger base, the host's forwarding and ownership, the shader base and the
// variable list.
#include "FrameworkTestDebugger.h"
#include "FrameworkTestHost.h"
#include "ShaderDebuggerDeviceBuffer.h"
#include "ShaderDebuggerVariables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace NEB_ShaderDebugger;
using FrameworkTest::CNullDevice;
using FrameworkTest::CRecordingHost;
using FrameworkTest::CTestDebugger;
using FrameworkTest::CTestShader;

namespace
{
// A host with a registered debugger, as most tests here need it. The host deletes the debugger, so
// the raw pointer only gives access and must not be deleted by a test.
struct HostWithDebugger
{
    CRecordingHost host;
    // The members must keep this order: they are initialized as declared, and the debugger is
    // given the address of a host that has to exist by then.
    CTestDebugger* pDebugger = new CTestDebugger(&host);
    HostWithDebugger() { host.RegisterDebugger(pDebugger); }
};
} // namespace

TEST(DebuggerBase, BreakpointRangesExcludeBothEnds)
{
    HostWithDebugger h;
    h.host.AddBreakPointAtLineNumber(10, 0, nullptr);
    h.host.AddBreakPointAtLineNumber(20, 0, nullptr);
    // The breakpoints lie exactly on the two ends, so neither counts. Widening the range by one
    // line at either end, as below, brings one of them inside.
    EXPECT_FALSE(h.host.HasBreakPointInLineRange(10, 20));
    EXPECT_TRUE(h.host.HasBreakPointInLineRange(9, 20));
    EXPECT_TRUE(h.host.HasBreakPointInLineRange(10, 21));
    // A null set is allowed and asks for the count alone.
    EXPECT_EQ(h.host.GetBreakPointsAsLineNumbers(nullptr), 2u);
    LineNumberSet lines;
    EXPECT_EQ(h.host.GetBreakPointsAsLineNumbers(&lines), 2u);
    EXPECT_EQ(lines.count(20), 1u);
}

TEST(DebuggerBase, ToggleTwiceLeavesNoneAddTwiceLeavesOne)
{
    HostWithDebugger h;
    h.host.ToggleBreakPointAtLineNumber(5, true);
    EXPECT_TRUE(h.host.HasBreakPointAtLineNumber(5));
    h.host.ToggleBreakPointAtLineNumber(5, false);
    EXPECT_FALSE(h.host.HasBreakPointAtLineNumber(5));
    h.host.AddBreakPointAtLineNumber(6, 0, nullptr);
    h.host.AddBreakPointAtLineNumber(6, 0, nullptr);
    EXPECT_EQ(h.host.GetBreakPointsAsLineNumbers(nullptr), 1u);
    EXPECT_TRUE(h.host.RemoveBreakPointAtLineNumber(6));
    // Nothing is left to remove by now, and the call still reports success.
    EXPECT_TRUE(h.host.RemoveAllBreakPoints());
}

TEST(DebuggerBase, LastErrorReadsAsNewOnce)
{
    HostWithDebugger h;
    std::string strError = "before";
    // With no error set the call returns false, yet it overwrites the string with an empty one.
    EXPECT_FALSE(h.host.GetLastError(strError));
    EXPECT_EQ(strError, "");
    h.host.SetLastError("Out of memory.");
    EXPECT_TRUE(h.host.GetLastError(strError));
    EXPECT_EQ(strError, "Out of memory.");
    strError.clear();
    // The second read returns false but still delivers the text. Whether an error is new must be
    // judged by the return value, not by whether the string is empty.
    EXPECT_FALSE(h.host.GetLastError(strError));
    EXPECT_EQ(strError, "Out of memory.");
}

TEST(DebuggerBase, StartWithoutDimensionsAndTwice)
{
    HostWithDebugger h;
    ShaderUtils::ThreadID dims(ShaderUtils::TID_3D, 4, 3, 2, 1);
    ASSERT_TRUE(h.host.StartDebugging(nullptr, 0, nullptr, &dims, DM_Asm));
    EXPECT_EQ(h.host.GetBufferWidth(), 4u);
    EXPECT_EQ(h.host.GetBufferArraySize(), 1u);
    // A start selects no thread; -1 stands for that until one is chosen.
    EXPECT_EQ(h.host.GetCurrentThread().x, -1);
    // A start during a session is refused and logged, and the running session has to be ended
    // first.
    EXPECT_FALSE(h.host.StartDebugging(nullptr, 0, nullptr, nullptr, DM_Asm));
    EXPECT_TRUE(h.host.Logged("Assert:   !m_bIsDebugging"));
    h.host.EndDebugging(false);
    EXPECT_FALSE(h.host.IsDebugging());
    // Starting without dimensions must clear those of the earlier session, or the 4 by 3 by 2
    // buffer would still be reported.
    ASSERT_TRUE(h.host.StartDebugging(nullptr, 0, nullptr, nullptr, DM_Asm));
    EXPECT_EQ(h.host.GetBufferWidth() + h.host.GetBufferHeight() + h.host.GetBufferDepth(), 0u);
    EXPECT_EQ(h.host.GetBufferType(), ShaderUtils::BT_Unknown);
}

TEST(DebuggerBase, ShaderOperationsWithoutAndWithAShader)
{
    HostWithDebugger h;
    std::string strText = "old";
    // Failing queries empty their output, so no old text or shader info is left for a caller to
    // mistake for a result. The info check below shows the same.
    EXPECT_FALSE(h.host.GetShaderText(strText, DM_Asm));
    EXPECT_TRUE(strText.empty());
    ShaderInfo info;
    info.strHash = "x";
    EXPECT_FALSE(h.host.GetShaderInfo(info));
    EXPECT_TRUE(info.strHash.empty());
    EXPECT_EQ(h.host.GetMode(), DM_Unknown);
    EXPECT_FALSE(h.host.SetMode(DM_Asm));
    EXPECT_EQ(h.pDebugger->GetShaderType(), ShaderUtils::ST_Unknown);
    bool bDeleted = false;
    // The debugger takes ownership: replacing the current shader, here with null, deletes it. The
    // shader must therefore come from new, and the pointer is dead after the next call.
    h.pDebugger->SetCurrentShader(new CTestShader(h.pDebugger, nullptr, 0, DM_Asm, &bDeleted));
    EXPECT_TRUE(h.host.GetShaderText(strText, DM_Asm));
    EXPECT_EQ(strText, "il_cs");
    EXPECT_TRUE(h.host.SetMode(DM_Asm));
    EXPECT_EQ(h.host.GetMode(), DM_Asm);
    EXPECT_EQ(h.pDebugger->GetShaderType(), ShaderUtils::ST_Compute);
    h.pDebugger->SetCurrentShader(nullptr);
    EXPECT_TRUE(bDeleted);
    // Drawing works without a current shader. The count of 1 belongs to this call, which shows
    // that the host passes it on to the debugger.
    EXPECT_TRUE(h.host.Draw());
    EXPECT_EQ(h.pDebugger->m_nExecuteCalls, 1);
}

TEST(DebuggerBase, TrackingAndLevel)
{
    HostWithDebugger h;
    EXPECT_FALSE(h.host.GetEnableTrackingVariables());
    h.host.SetEnableTrackingVariables(true);
    EXPECT_TRUE(h.host.GetEnableTrackingVariables());
    EXPECT_TRUE(h.host.SetTrackingVariables({"r1", "r2"}));
    EXPECT_EQ(h.host.GetTrackingVariables().size(), 2u);
    EXPECT_EQ(h.host.GetLoggingLevel(), NA_LOG_TYPE);
    h.host.SetLoggingLevel(logWARNING);
    EXPECT_EQ(h.host.GetLoggingLevel(), logWARNING);
    ProfileResults results;
    EXPECT_FALSE(h.host.Profile(nullptr, 0, results, nullptr, nullptr, DM_Asm));
}

TEST(Host, WithoutADebuggerOnlyTheGuardedOperationsAreDefined)
{
    CRecordingHost host;
    EXPECT_EQ(host.GetLoggingLevel(), NA_LOG_TYPE);
    std::string strError = "untouched";
    EXPECT_FALSE(host.GetLastError(strError));
    EXPECT_EQ(strError, "untouched");
    // Without a debugger there is nowhere to keep these values, so both calls are dropped: the
    // level read below is still the unset one, and nothing is stored for a debugger registered
    // later.
    host.SetLastError("x");
    host.SetLoggingLevel(logVERBOSE);
    EXPECT_EQ(host.GetLoggingLevel(), NA_LOG_TYPE);
    EXPECT_EQ(host.GetHost(), &host);
    std::string strName = "name";
    // The qualified name bypasses any override in the recording host and runs the base version,
    // which leaves the string alone when there is no device.
    host.CShaderDebuggerHost::GetDeviceName(strName);
    EXPECT_EQ(strName, "name");
}

TEST(Host, EnterDebuggingModeReachesTheDeviceWithoutArguments)
{
    auto* pDevice = new CNullDevice();
    CRecordingHost host(pDevice);
    EXPECT_EQ(pDevice->GetHost(), &host);
    ShaderUtils::ThreadID dims;
    // No debugger is registered here, so entering the mode depends on the device alone.
    EXPECT_TRUE(host.EnterDebuggingMode("abc", 3, nullptr, &dims, DM_Mixed));
    EXPECT_EQ(pDevice->m_nEnterCalls, 1);
    EXPECT_EQ(host.GetShaderFunctionName(ShaderUtils::ST_Compute), "kernel");
    EXPECT_EQ(host.GetDevice(), pDevice);
}

TEST(Host, DeletesTheDebuggerBeforeTheDevice)
{
    // The flags are declared outside the block because the destructors write to them through
    // pointers and they are read after the host is gone.
    bool bDebuggerDeleted = false;
    bool bDeviceDeleted = false;
    {
        auto* pHost = new CRecordingHost(new CNullDevice(&bDeviceDeleted));
        pHost->RegisterDebugger(new CTestDebugger(pHost, &bDebuggerDeleted));
        delete pHost;
    }
    EXPECT_TRUE(bDebuggerDeleted);
    EXPECT_TRUE(bDeviceDeleted);
    bool bAlone = false;
    // A host that never got a debugger still has to delete its device.
    delete new CRecordingHost(new CNullDevice(&bAlone));
    EXPECT_TRUE(bAlone);
}

TEST(ShaderBase, RefusedModeIsLoggedAndFalseNotAsserted)
{
    HostWithDebugger h;
    // This shader can live on the stack because it is never handed to SetCurrentShader, which
    // would delete it. It is declared after h, so it is destroyed before the debugger it points
    // to.
    CTestShader shader(h.pDebugger, nullptr, 0, DM_Source);
    EXPECT_FALSE(shader.StartDebugging(DM_Asm));
    EXPECT_FALSE(shader.IsDebugging());
    EXPECT_TRUE(h.host.Logged("Assert:   IsShaderDebuggable(mode)"));
    ASSERT_TRUE(shader.StartDebugging(DM_Source));
    EXPECT_EQ(shader.GetMode(), DM_Source);
    EXPECT_FALSE(shader.StartDebugging(DM_Source));
    EXPECT_TRUE(h.host.Logged("Assert:   !IsDebugging()"));
    shader.EndDebugging();
    // Leaves a position and a history entry behind after the session, so that the checks below
    // prove that a new start resets both.
    shader.CurrentInstruction() = ProgramCounter(9);
    shader.PushHistory(ProgramCounter(3));
    ASSERT_TRUE(shader.StartDebugging(DM_Source));
    EXPECT_EQ(shader.GetCurrentInstruction(), ProgramCounter(0));
    EXPECT_EQ(shader.HistorySize(), 0u);
}

TEST(ShaderBase, KeepsItsOwnCopy)
{
    HostWithDebugger h;
    const char data[] = "kernel bytes";
    CTestShader shader(h.pDebugger, data, sizeof(data), DM_Asm);
    ASSERT_NE(shader.GetShaderData(), nullptr);
    // The address must differ from the caller's: the shader has to stay valid after the caller's
    // buffer is gone.
    EXPECT_NE(shader.GetShaderData(), static_cast<const void*>(data));
    EXPECT_EQ(std::memcmp(shader.GetShaderData(), data, sizeof(data)), 0);
    CTestShader empty(h.pDebugger, nullptr, 0, DM_Asm);
    EXPECT_EQ(empty.GetShaderData(), nullptr);
    EXPECT_EQ(empty.GetShaderDataSize(), 0u);
    EXPECT_EQ(shader.GetHost(), &h.host);
    ShaderInfo info;
    EXPECT_TRUE(shader.GetShaderInfo(info));
    EXPECT_EQ(info.shaderType, ShaderUtils::ST_Compute);
    EXPECT_FALSE(info.PS.bOutputsCoverageMask);
}

TEST(Variables, SortIgnoresCase)
{
    CShaderDebuggerVariables variables;
    const float values[4] = {1, 2, 3, 4};
    variables.AddVariable("r10", COMP_x, 1, values, ShaderUtils::DT_Float32);
    variables.AddVariable("R2", COMP_x, 1, values, ShaderUtils::DT_Float32);
    variables.AddVariable("r1", COMP_x, 1, values, ShaderUtils::DT_Float32);
    variables.Sort();
    // Names are compared character by character, not by number, so r10 comes before R2. With case
    // taken into account R2 would come first, since capitals sort before small letters.
    ASSERT_EQ(variables.GetVariables().size(), 3u);
    EXPECT_EQ(variables.GetVariables()[0].m_strName, "r1");
    EXPECT_EQ(variables.GetVariables()[1].m_strName, "r10");
    EXPECT_EQ(variables.GetVariables()[2].m_strName, "R2");
}

TEST(Variables, ChannelsAreClampedAndBitsKept)
{
    const CShaderDebuggerVariable two("r0", COMP_xy, 2, ShaderUtils::DT_Float32);
    EXPECT_EQ(two.m_nDataType[1], ShaderUtils::DT_Float32);
    // The type given applies to the first two channels only; those beyond the count stay unknown.
    EXPECT_EQ(two.m_nDataType[2], ShaderUtils::DT_Unknown);
    EXPECT_EQ(two.m_data[0].uiValue, 0u);
    CShaderDebuggerVariables variables;
    // The first two patterns are signaling NaNs. They are copied as bytes, because passing them
    // through float arithmetic or conversion may change their bits.
    const std::uint32_t bits[4] = {0x7F800001u, 0xFF800001u, 3, 4};
    float values[4];
    std::memcpy(values, bits, sizeof(bits));
    const ShaderUtils::DataType types[4] = {ShaderUtils::DT_Float32, ShaderUtils::DT_UInt32,
                                            ShaderUtils::DT_SInt32, ShaderUtils::DT_Boolean};
    // Nine channels are asked for while the arrays hold four. Without the clamp to four the copy
    // would read past their ends.
    variables.AddRegister("r1", COMP_All, 9, values, types);
    const CShaderDebuggerVariable& v = variables.GetVariables()[0];
    EXPECT_EQ(v.m_nChannels, 4u);
    EXPECT_EQ(v.m_data[0].uiValue, 0x7F800001u);
    EXPECT_EQ(v.m_data[1].uiValue, 0xFF800001u);
    EXPECT_EQ(v.m_nDataType[3], ShaderUtils::DT_Boolean);
}

TEST(DeviceBuffer, DumpBufferWritesNothing)
{
    // The file is given contents first, so that finding it empty afterwards shows that the call
    // truncated it and wrote nothing.
    const std::string strPath = ::testing::TempDir() + "quillon_dump_test.bin";
    {
        std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
        ASSERT_NE(pFile, nullptr);
        std::fputs("old contents", pFile);
        std::fclose(pFile);
    }
    EXPECT_TRUE(CShaderDebuggerDeviceBuffer::DumpBufferToNothing(strPath));
    std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(std::fgetc(pFile), EOF);
    std::fclose(pFile);
    std::remove(strPath.c_str());
    // The directory does not exist, so the file cannot be opened and the call must report that.
    EXPECT_FALSE(CShaderDebuggerDeviceBuffer::DumpBufferToNothing("/nonexistent-dir/x/y"));
}

#if defined(NDEBUG)
TEST(Host, SecondRegistrationIsLoggedAndStoredWhereAssertionsAreOff)
{
    CRecordingHost host;
    auto* pFirst = new CTestDebugger(&host);
    host.RegisterDebugger(pFirst);
    host.RegisterDebugger(new CTestDebugger(&host));
    EXPECT_TRUE(host.Logged("Assert:   m_pDebugger == NULL"));
    EXPECT_NE(host.GetDebugger(), pFirst);
    // The second registration replaced the stored pointer, so the host now deletes only the second
    // debugger and the first one is left to the test.
    delete pFirst;
}
#elif !defined(_WIN32)
TEST(HostDeathTest, SecondRegistrationStopsADebugBuild)
{
    // In this style the child process runs the test program anew instead of continuing from a
    // fork, which keeps the death test reliable when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second argument is a pattern searched for in the child's error output, where the failed
    // assertion prints its expression. Renaming m_pDebugger would fail this test.
    EXPECT_DEATH(
        {
            CRecordingHost host;
            host.RegisterDebugger(new CTestDebugger(&host));
            host.RegisterDebugger(new CTestDebugger(&host));
        },
        "m_pDebugger");
}
#endif
