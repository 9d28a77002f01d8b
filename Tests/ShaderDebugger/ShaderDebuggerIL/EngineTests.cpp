// The engine's promises about the application's data and about failures: runs work on copies, memory
// shown is what the copies hold, the buffers end as undebugged, and nothing from outside stops a session
// other than by a clear false.
#include "ILKernels.h"
#include "ILSession.h"
#include "ShaderDebuggerVariables.h"

#include <map>
#include <memory>

using namespace ILEngineTest;

namespace
{

// Copies the named buffer's words out of the debugger, so a result can still be compared after
// later steps. A name without a buffer gives an empty vector, the same as a buffer of size 0; a
// test that has to tell them apart must ask for the buffer itself.
std::vector<std::uint32_t> GlobalWords(Session& session, const std::string& strName)
{
    VariableID id;
    id.type = VID_ByName;
    id.strName = strName;
    const CShaderDebuggerBuffer* pBuffer = session.Debugger().GetGlobalResultsBuffer(id);
    std::vector<std::uint32_t> words;
    if (pBuffer != nullptr)
    {
        words.resize(pBuffer->GetSize() / 4);
        std::memcpy(words.data(), pBuffer->GetData(), words.size() * 4);
    }
    return words;
}

// out[gid] += 1, read and written through the kernel's one buffer.
const KernelText g_Increment = Kernel("dcl_literal l0, 1, 2, 0, 0\n",
                                      "ishl r1.x, vAbsTid0.x, l0.y\n"             // +0
                                      "iadd r1.x, r1.x, cb1[0].x\n"               // +1
                                      "uav_raw_load_id(11) r2.x, r1.x\n"          // +2
                                      "iadd r2.x, r2.x, l0.x\n"                   // +3
                                      "uav_raw_store_id(11) mem0.x, r1.x, r2.x\n" // +4
                                      "mov r3.x, r2.x\n");                        // +5

// A kernel of two arguments that stores out[gid] = 10 * gid through argument 1's memory.
const KernelText g_StoreThroughSecondArgument = Kernel("dcl_literal l0, 10, 2, 0, 0\n",
                                                       "imul r9.x, vAbsTid0.x, l0.x\n"
                                                       "ishl r8.x, vAbsTid0.x, l0.y\n"
                                                       "iadd r8.x, r8.x, cb1[1].x\n"
                                                       "uav_raw_store_id(11) mem0.x, r8.x, r9.x\n",
                                                       2);
} // namespace

TEST(TargetBuffers, MemoryShownIsTheCopysAndLookingAtItChangesNoLaterRun)
{
    const std::vector<std::uint32_t> initial = {10, 20, 30, 40};
    Session session(g_Increment.text, {BufferArgument(initial)}, LinearDispatch(4, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    // A stop shows the state after the instruction on its line. At +3 the sum is in r2 but not yet
    // in memory; at +4 the store has been done.
    ASSERT_TRUE(StepToLine(session, g_Increment.nFirstBodyLine + 3)) << session.Log();
    EXPECT_EQ(GlobalWords(session, "m0"), initial) << "before the store the copy holds the input";
    ASSERT_TRUE(StepToLine(session, g_Increment.nFirstBodyLine + 4)) << session.Log();
    const std::vector<std::uint32_t> incremented = {11, 21, 31, 41};
    EXPECT_EQ(GlobalWords(session, "m0"), incremented) << "after the store the copy holds its result";
    // Reading memory again and running on: every run starts from the snapshot, so the store happens once.
    EXPECT_EQ(GlobalWords(session, "m0"), incremented);
    // r3 is a copy of r2, which was loaded from memory in the same run. Work-item 2 loads 30 and
    // gets 31; a run that started from the already incremented copy would give 32.
    ASSERT_TRUE(session.Debugger().Step()) << session.Log();
    EXPECT_EQ(session.Values("r3")[2][0], 31u);
    EXPECT_EQ(GlobalWords(session, "m0"), incremented);
    EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory), initial)
        << "the application's buffer waits";
    // `Step` returns false both at the kernel's end and on a failure, so the loop alone proves
    // nothing and `LastCommandFailed` is asked afterwards.
    while (session.Debugger().Step())
    {
    }
    ASSERT_FALSE(session.Debugger().LastCommandFailed()) << session.Log();
    // With true, the final contents of the copy go to the application's buffer, which until here
    // still held its input.
    session.Debugger().EndDebugging(true);
    EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory), incremented);
}

TEST(TargetBuffers, OneMemoryObjectPassedTwiceShowsAndEndsWithTheKernelsStores)
{
    // Argument 1 is written, argument 0 (the same object) only passed: a copy per argument would write the
    // untouched one back over the result.
    const KernelText& kernel = g_StoreThroughSecondArgument;
    const std::vector<std::uint32_t> initial = {1, 2, 3, 4};
    const std::vector<std::uint32_t> stored = {0, 10, 20, 30};
    // Both arguments are copies of this one and refer to the same memory object, so there is one
    // buffer behind two argument slots.
    Argument shared = BufferArgument(initial);
    Session session(kernel.text, {shared, shared}, LinearDispatch(4, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    // Line +2 finishes the address and line +3 is the store. For work-item 2 the value is 2 * 10 =
    // 20 and the byte offset 2 << 2 = 8, which is word 2 of the buffer.
    ASSERT_TRUE(StepToLine(session, kernel.nFirstBodyLine + 2)) << session.Log();
    EXPECT_EQ(GlobalWords(session, "m0"), initial);
    EXPECT_EQ(GlobalWords(session, "m1"), initial);
    // Each argument's memory is read again after the store: reading one of them must not leave the other
    // showing what it held before.
    ASSERT_TRUE(StepToLine(session, kernel.nFirstBodyLine + 3)) << session.Log();
    EXPECT_EQ(GlobalWords(session, "m0"), stored) << "the store went through the other argument";
    EXPECT_EQ(GlobalWords(session, "m1"), stored);
    while (session.Debugger().Step())
    {
    }
    ASSERT_FALSE(session.Debugger().LastCommandFailed()) << session.Log();
    // Tells a finished kernel from one that merely stopped; only then is the memory written back
    // the complete result.
    EXPECT_TRUE(session.Debugger().HasRunWholeKernel());
    session.Debugger().EndDebugging(true);
    EXPECT_EQ(WordsOf(*shared.memory), stored);
}

TEST(TargetBuffers, AnArgumentThatCannotBeCopiedFailsTheStartAndItsBufferIsNeverBound)
{
    // Binding the application's own buffer in place of the missing copy would let every run store into it.
    const KernelText& kernel = g_StoreThroughSecondArgument;
    const std::vector<std::uint32_t> first = {1, 2, 3, 4};
    const std::vector<std::uint32_t> second = {5, 6, 7, 8};
    Session session(kernel.text, {BufferArgument(first), BufferArgument(second)}, LinearDispatch(4, 4));
    // Only argument 1 fails, so argument 0 has been handled by then and whatever was made for it
    // has to be given up again.
    session.Device().FailDescriptionOfArgument(1);
    EXPECT_FALSE(session.Start());
    EXPECT_FALSE(session.Debugger().IsDebugging());
    // Not even the kernel that dumps the argument buffer may run once a copy is missing.
    EXPECT_EQ(session.Device().GetLaunchCount(), 0u);
    EXPECT_NE(session.Log().find("Cannot copy kernel argument 1."), std::string::npos) << session.Log();
    // Asks for a write-back although no session is running; this has to leave both buffers as they
    // were.
    session.Debugger().EndDebugging(true);
    EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory), first);
    EXPECT_EQ(WordsOf(*session.Device().GetArguments()[1].memory), second);
} // the sanitizer build finds what argument 0's snapshot and copy would leak

TEST(TargetBuffers, EndingWithoutWriteBackLeavesTheApplicationsBuffers)
{
    const std::vector<std::uint32_t> initial = {10, 20, 30, 40};
    Session session(g_Increment.text, {BufferArgument(initial)}, LinearDispatch(4, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    // Line +5 comes after the store, so the copy already differs from the input. Stopping earlier
    // would pass even if the copy were written back.
    ASSERT_TRUE(StepToLine(session, g_Increment.nFirstBodyLine + 5)) << session.Log();
    session.Debugger().EndDebugging(false);
    EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory), initial);
    EXPECT_FALSE(session.Debugger().IsDebugging());
}

TEST(TargetBuffers, ASessionDeletedWhileStoppedReleasesEverythingAndWritesNothing)
{
    const std::vector<std::uint32_t> initial = {10, 20, 30, 40};
    // Made outside the inner block so that its memory outlives the session and can be examined
    // afterwards.
    Argument argument = BufferArgument(initial);
    {
        Session session(g_Increment.text, {argument}, LinearDispatch(4, 4));
        ASSERT_TRUE(session.Start()) << session.Log();
        // `EndDebugging` is not called here: leaving the block has to release everything by
        // itself, and without writing the changed copy back.
        ASSERT_TRUE(StepToLine(session, g_Increment.nFirstBodyLine + 5)) << session.Log();
    } // the sanitizer build finds what would leak
    EXPECT_EQ(WordsOf(*argument.memory), initial);
}

TEST(Execution, AFailingRuntimeIsAFailureNotTheKernelsEnd)
{
    // Stepping and continuing are both tried, since each has to report the failure for itself.
    for (bool bContinue : {false, true})
    {
        const std::vector<std::uint32_t> initial = {10, 20, 30, 40};
        Session session(g_Increment.text, {BufferArgument(initial)}, LinearDispatch(4, 4));
        ASSERT_TRUE(session.Start()) << session.Log();
        // The launches made by the start stay valid and the next one fails, so the failure falls
        // on the command and not on `Start`.
        session.Device().FailLaunchesAfter(session.Device().GetLaunchCount());
        bool bMoved = true;
        // The limit of 20 keeps the test from running forever if a command went on reporting
        // success.
        for (int i = 0; i < 20 && bMoved; ++i)
        {
            bMoved = bContinue ? session.Debugger().Run() : session.Debugger().Step();
        }
        EXPECT_FALSE(bMoved) << (bContinue ? "continue" : "step");
        EXPECT_TRUE(session.Debugger().LastCommandFailed()) << (bContinue ? "continue" : "step");
        // A false from the command could be taken for the end of the kernel; this has to stay
        // false so that a caller can tell the two apart.
        EXPECT_FALSE(session.Debugger().HasRunWholeKernel());
        session.Debugger().EndDebugging(false);
        EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory), initial);
    }
}

TEST(Execution, AnUnchangedStopRunsAgainWithoutANewBuild)
{
    Session session(g_Increment.text, {BufferArgument({1, 2, 3, 4})}, LinearDispatch(4, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    // Moves on once before counting, so the build for the current stop is already included in
    // `nBuilds`.
    ASSERT_TRUE(session.Debugger().Step());
    const std::size_t nBuilds = session.Device().GetBuildCount();
    const std::size_t nLaunches = session.Device().GetLaunchCount();
    // Running the same stop twice adds exactly two launches and no build: the kernel built for a
    // stop is used again while the stop is unchanged.
    ASSERT_TRUE(session.Debugger().Execute());
    ASSERT_TRUE(session.Debugger().Execute());
    EXPECT_EQ(session.Device().GetBuildCount(), nBuilds);
    EXPECT_EQ(session.Device().GetLaunchCount(), nLaunches + 2);
}

TEST(Analysis, KernelsThatCannotBeDebuggedFailTheStartBeforeAnyCopy)
{
    struct Case
    {
        const char* what;
        std::string text;
        const char* lastError; // empty when none is promised
    };
    // The last two texts are written out in full because each leaves out a part of a complete
    // kernel: the end, or the thread-group size.
    const Case cases[] = {
        {"an atomic that returns a value",
         Kernel("dcl_literal l0, 1, 2, 0, 0\n", "uav_read_add_id(11) r1.x, cb1[0].x, l0.x\n").text,
         "IL instruction uav_read_add is not yet supported."},
        {"a break outside every loop and switch", Kernel("dcl_literal l0, 1, 2, 0, 0\n", "break\n").text, ""},
        {"a call of a function the kernel does not define",
         Kernel("dcl_literal l0, 1, 2, 0, 0\n", "call 7\n").text, ""},
        {"an else without an if", Kernel("dcl_literal l0, 1, 2, 0, 0\n", "else\n").text, ""},
        {"no end",
         "il_cs_2_0\ndcl_cb cb0[10]\ndcl_cb cb1[1]\ndcl_num_thread_per_group 4, 1, 1\nmov r0.x, r0.x\n", ""},
        {"no thread-group size", "il_cs_2_0\ndcl_cb cb0[10]\ndcl_cb cb1[1]\nmov r0.x, r0.x\nend\n", ""},
    };
    for (const Case& c : cases)
    {
        const std::vector<std::uint32_t> initial = {5, 6, 7, 8};
        Session session(c.text, {BufferArgument(initial)}, LinearDispatch(4, 4));
        EXPECT_FALSE(session.Start()) << c.what;
        // A count of 0 shows that the refusal comes before the argument buffer is dumped, which
        // would be the first launch of a start.
        EXPECT_EQ(session.Device().GetLaunchCount(), 0u) << c.what;
        EXPECT_FALSE(session.Debugger().IsDebugging()) << c.what;
        std::string strError;
        session.Debugger().GetLastError(strError);
        // An empty `lastError` skips the comparison, so those cases promise the failure but no
        // particular message.
        if (*c.lastError != '\0')
        {
            EXPECT_EQ(strError, c.lastError) << c.what;
        }
        // Write-back is requested on purpose: after a refused start there is nothing to write, and
        // the buffer has to keep its input.
        session.Debugger().EndDebugging(true);
        EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory), initial) << c.what;
    }
}

TEST(Analysis, AStreamCutInsideAMacroIsRefused)
{
    const std::string text = "mdef(4)\nmov out0, in0\nmend\nil_cs_2_0\ndcl_cb cb0[10]\ndcl_cb cb1[1]\n"
                             "dcl_num_thread_per_group 4, 1, 1\nmov r0.x, r0.x\nend\n";
    std::vector<StandIn::Machine::Token> tokens = AssembleOrFail(text);
    // Makes sure the cut below really removes something; with four tokens or fewer the whole
    // stream would be passed.
    ASSERT_GT(tokens.size(), 4u);
    // The macro's opening and first instruction, and nothing after: no end of the macro ever comes.
    Session session("il_cs_2_0\nend\n", {BufferArgument({0})}, LinearDispatch(1, 1));
    const std::size_t nKeep = 4;
    ShaderUtils::ThreadID dimensions(ShaderUtils::TID_3D, 1, 1, 1, 1);
    // The cut stream goes straight to the debugger, so the small text given to the session is not
    // what is tested. The length is in bytes, hence the 4 for each token. The refusal has to come
    // without reading past the 16 bytes announced.
    EXPECT_FALSE(
        session.Debugger().StartDebugging(tokens.data(), nKeep * 4, nullptr, &dimensions, DM_Current));
}

TEST(TargetBuffers, TheDumpedArgumentBufferHoldsEveryArgumentAsTheKernelSawIt)
{
    // The kernel moves argument 1 from the argument buffer to r9 and stores it for each work-item,
    // so its output shows what the kernel itself read there.
    const KernelText kernel =
        Kernel("dcl_literal l0, 1, 2, 0, 0\n", "mov r9.x, cb1[1].x\n" + std::string(g_StoreR9), 2);
    Session session(kernel.text, {BufferArgument({0, 0, 0, 0}), ValueArgument(1234)}, LinearDispatch(4, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    const std::vector<std::uint32_t> cb1 = GlobalWords(session, "cb1");
    ASSERT_EQ(cb1.size(), 8u) << "two 16-byte entries";
    // Each argument has a 16-byte entry, four words, so argument 1 starts at word 4.
    EXPECT_EQ(cb1[4], 1234u);
    EXPECT_NE(cb1[0], 0u) << "the buffer's device address";
    while (session.Debugger().Step())
    {
    }
    session.Debugger().EndDebugging(true);
    // Four times 1234 in the output confirms that the kernel read the same value the dump showed.
    EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory), std::vector<std::uint32_t>(4, 1234));
}

TEST(TargetBuffers, AFailedDumpOfTheArgumentBufferFailsTheStartAndRunsNothingElse)
{
    const std::vector<std::uint32_t> initial = {10, 20, 30, 40};
    Session session(g_Increment.text, {BufferArgument(initial)}, LinearDispatch(4, 4));
    // With no launch allowed, the first one fails, and that is the dump of the argument buffer.
    session.Device().FailLaunchesAfter(0);
    EXPECT_FALSE(session.Start());
    const std::string strLog = session.Log();
    EXPECT_NE(strLog.find("Failed to execute cb1 dump kernel."), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("didDumpCB"), std::string::npos) << strLog;
    // The failed attempt is counted too, so 1 means that nothing was launched after it.
    EXPECT_EQ(session.Device().GetLaunchCount(), 1u) << "the dump alone, no first stop";
    EXPECT_FALSE(session.Debugger().IsDebugging());
    session.Debugger().EndDebugging(true);
    EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory), initial);
}

TEST(TargetBuffers, AKernelWithoutArgumentsDumpsAnEmptyArgumentBuffer)
{
    const KernelText kernel = Kernel("dcl_literal l0, 1, 2, 0, 0\n", "mov r9.x, vAbsTid0.x\n", 0);
    Session session(kernel.text, {}, LinearDispatch(4, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    EXPECT_EQ(session.Device().GetLaunchCount(), 2u) << "the dump still runs, then the first stop";
    VariableID id;
    id.type = VID_ByName;
    id.strName = "cb1";
    // Asked for directly and not through `GlobalWords`, because an empty dump and a missing one
    // would both come back as an empty vector there.
    const CShaderDebuggerBuffer* pDump = session.Debugger().GetGlobalResultsBuffer(id);
    ASSERT_NE(pDump, nullptr);
    EXPECT_EQ(pDump->GetSize(), 0u);
    ASSERT_TRUE(session.Debugger().Step()) << session.Log();
    // Stepping still has to work with an empty argument buffer; work-item 3 reads its own id.
    EXPECT_EQ(session.Values("r9")[3][0], 3u);
}

TEST(Results, AWorkItemsVariablesAreItsRegistersWithWhatTheCurrentInstructionChanged)
{
    Session session(g_Increment.text, {BufferArgument({10, 20, 30, 40})}, LinearDispatch(4, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    ASSERT_TRUE(StepToLine(session, g_Increment.nFirstBodyLine + 3)) << session.Log();
    ShaderUtils::ThreadID workItem2(ShaderUtils::TID_1D, 2, 0, 0, 0);
    // The caller owns the returned object, so it is put into a `unique_ptr` at once.
    std::unique_ptr<CShaderDebuggerVariables> pVariables(session.Debugger().GetVariables(workItem2));
    ASSERT_NE(pVariables, nullptr);
    std::map<std::string, const CShaderDebuggerVariable*> byName;
    for (const CShaderDebuggerVariable& variable : pVariables->GetVariables())
    {
        // The map holds pointers, not copies, so `pVariables` has to stay alive as long as the map
        // is used.
        byName[variable.m_strName] = &variable;
    }
    // Has to come before the lookups below: `operator[]` on a missing name would insert a null
    // pointer, which those lines would then follow.
    ASSERT_EQ(byName.count("r1"), 1u);
    ASSERT_EQ(byName.count("r2"), 1u);
    EXPECT_EQ(byName.count("NoDestinationRegister"), 0u);
    EXPECT_EQ(byName["r2"]->m_data[0].uiValue, 31u) << "work-item 2 loaded 30 and added 1";
    EXPECT_EQ(byName["r2"]->m_ChangedMask, COMP_x) << "written by the current instruction";
    EXPECT_EQ(byName["r1"]->m_ChangedMask, 0) << "written earlier";
    // Without a work-item given, one is chosen from the results' own shape and handed back to the caller.
    ShaderUtils::ThreadID chosen = ShaderUtils::g_tID_Error;
    std::unique_ptr<CShaderDebuggerVariables> pChosen(session.Debugger().GetVariables(chosen));
    ASSERT_NE(pChosen, nullptr);
    EXPECT_FALSE(pChosen->GetVariables().empty());
    EXPECT_TRUE(ShaderUtils::IsValid(chosen));
    // The id handed back and the one kept with the variables have to agree, or a caller would
    // label the values with the wrong work-item.
    EXPECT_EQ(pChosen->GetThreadID().x, chosen.x);
    EXPECT_EQ(pChosen->GetThreadID().type, chosen.type);
}

TEST(Results, TheShaderTextIsTheDisassemblyOfTheKernelsIL)
{
    Session session(g_Increment.text, {BufferArgument({10, 20, 30, 40})}, LinearDispatch(4, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    std::string strText;
    ASSERT_TRUE(session.Debugger().GetShaderText(strText, DM_Asm));
    EXPECT_NE(strText.find("uav_raw_load_id(11) r2.x, r1.x"), std::string::npos) << strText;
    // Starts with one element, so finding the list empty shows that the call cleared it although
    // it returned false.
    ShaderUtils::KeyWordsList keyWords(1);
    EXPECT_FALSE(session.Debugger().GetShaderKeyWords(keyWords, DM_Asm));
    EXPECT_TRUE(keyWords.empty());
}

TEST(TargetBuffers, TheDumpKernelsListingIsLoggedOnlyAtTheVerboseLevel)
{
    // The kernel stores nothing: a store in the log can only be the dump kernel's.
    const KernelText kernel = Kernel("dcl_literal l0, 1, 2, 0, 0\n", "mov r9.x, cb1[0].x\n");
    for (LogType level : {logTRACE, logVERBOSE})
    {
        Session session(kernel.text, {BufferArgument({0, 0, 0, 0})}, LinearDispatch(4, 4));
        // Set before the start, because the dump kernel is built and launched during it.
        session.Host().SetLoggingLevel(level);
        session.Device().FailLaunchesAfter(0); // nothing but the dump is built
        EXPECT_FALSE(session.Start());
        const bool bListed = session.Log().find("uav_raw_store") != std::string::npos;
        // Comparing with the level tests both directions: the listing has to be absent at
        // `logTRACE` and present at `logVERBOSE`.
        EXPECT_EQ(bListed, level == logVERBOSE) << session.Log();
    }
}
