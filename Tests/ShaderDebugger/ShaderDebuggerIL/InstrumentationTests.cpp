// Kernels that the analysis and the patched kernels must take as they run: conditional calls, work-groups
// larger than the usual, arrays too large to show, and UAV ids that the kernel already uses. Every session
// really runs on the stand-in machine; expected values come from plain C++ over the same work-items.
#include "ILKernels.h"
#include "ILSession.h"

using namespace ILEngineTest;

namespace
{
// Steps to the kernel's end; false when a step failed rather than the kernel ending.
bool StepToEnd(Session& session)
{
    while (session.Debugger().Step())
    {
    }
    return !session.Debugger().LastCommandFailed();
}

// The reason the debugger gave last, as a front end reads it.
std::string LastError(Session& session)
{
    std::string strError;
    session.Debugger().GetLastError(strError);
    return strError;
}
} // namespace

TEST(Instrumentation, AConditionalCallTakesItsFunctionFromItsLastOperand)
{
    // r1.x = gid & 1 is the condition; function 2 adds 10 to r9 for the work-items that take the call.
    struct Case
    {
        const char* call;
        bool bTakenWhenOdd;
    };
    const Case cases[] = {{"callnz", true}, {"call_logicalnz", true}, {"call_logicalz", false}};
    for (const Case& c : cases)
    {
        const KernelText kernel = Kernel("dcl_literal l0, 0, 2, 10, 1\n",
                                         "mov r9.x, l0.x\niand r1.x, vAbsTid0.x, l0.w\n" +
                                             std::string(c.call) + " r1.x, 2\n" + g_StoreR9,
                                         1, 4, "func 2\niadd r9.x, r9.x, l0.z\nret_dyn\nendfunc\n");
        Session session(kernel.text, {BufferArgument(std::vector<std::uint32_t>(8, 0xDEAD))},
                        LinearDispatch(8, 4));
        ASSERT_TRUE(session.Start()) << c.call << ": " << LastError(session) << session.Log();
        ASSERT_TRUE(StepToEnd(session)) << c.call << session.Log();
        session.Debugger().EndDebugging(true);
        std::vector<std::uint32_t> expected;
        for (std::uint32_t gid = 0; gid < 8; ++gid)
        {
            expected.push_back(((gid & 1) != 0) == c.bTakenWhenOdd ? 10 : 0);
        }
        EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory), expected) << c.call;
    }
}

TEST(Instrumentation, AKernelWithWorkGroupsLargerThan256CanBeDebugged)
{
    // The argument dump runs with the kernel's own work-groups, so it must allow as many work-items.
    struct Case
    {
        const char* groupDeclaration;
        std::uint32_t nGroup;
    };
    const Case cases[] = {{"dcl_max_thread_per_group 512\n", 512},
                          {"dcl_num_thread_per_group 1024, 1, 1\n", 1024}};
    for (const Case& c : cases)
    {
        std::string text = "il_cs_2_0\ndcl_cb cb0[10]\ndcl_cb cb1[1]\n" + std::string(c.groupDeclaration) +
                           "dcl_literal l0, 0, 2, 3, 1\ncall 1\nendmain\nfunc 1\n"
                           "imul r9.x, vAbsTid0.x, l0.z\n" +
                           g_StoreR9 + "ret_dyn\nendfunc\nend\n";
        Session session(text, {BufferArgument(std::vector<std::uint32_t>(c.nGroup, 0))},
                        LinearDispatch(c.nGroup, c.nGroup));
        ASSERT_TRUE(session.Start()) << c.groupDeclaration << session.Log();
        ASSERT_TRUE(session.Debugger().Step()) << session.Log();
        const std::vector<Words4> r9 = session.Values("r9");
        ASSERT_EQ(r9.size(), c.nGroup) << c.groupDeclaration << session.Log();
        for (std::uint32_t gid = 0; gid < c.nGroup; gid += 97)
        {
            EXPECT_EQ(r9[gid][0], 3 * gid) << "work-item " << gid << " with " << c.groupDeclaration;
        }
    }
}

TEST(Instrumentation, AnArrayTooLargeToShowWrittenThroughAComputedIndexIsRefusedAtTheStart)
{
    // The index r1.x = gid & 1 is known only at run time, so every element would be captured at the write.
    struct Case
    {
        const char* what;
        std::string decls;
        std::string write;
        bool bDebuggable;
    };
    const std::string index = "iand r1.x, vAbsTid0.x, l0.w\nishl r2.x, r1.x, l0.z\n";
    const Case cases[] = {
        {"1024 indexed temps", "dcl_indexed_temp_array x0[1024]\n", "mov x0[r1.x].x, l0.y\n", true},
        {"1025 indexed temps", "dcl_indexed_temp_array x0[1025]\n", "mov x0[r1.x].x, l0.y\n", false},
        {"16 KiB of private memory", "dcl_typeless_uav_id(5)_access(private) 4, 16384\n",
         "uav_raw_store_id(5) mem0.x, r2.x, l0.y\n", true},
        {"16 KiB and 16 bytes of private memory", "dcl_typeless_uav_id(5)_access(private) 4, 16400\n",
         "uav_raw_store_id(5) mem0.x, r2.x, l0.y\n", false},
    };
    for (const Case& c : cases)
    {
        const KernelText kernel = Kernel("dcl_literal l0, 0, 7, 4, 1\n" + c.decls,
                                         index + c.write + "mov r9.x, l0.y\n" + g_StoreR9);
        Session session(kernel.text, {BufferArgument(std::vector<std::uint32_t>(4, 0))},
                        LinearDispatch(4, 4));
        const bool bStarted = session.Start();
        ASSERT_EQ(bStarted, c.bDebuggable) << c.what << session.Log();
        if (!bStarted)
        {
            const std::string strError = LastError(session);
            EXPECT_NE(strError.find("1024"), std::string::npos)
                << c.what << ": the reason names the limit, not \"" << strError << '"';
            continue;
        }
        // The first stop is the func line; the index computation follows, then the write.
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_TRUE(session.Debugger().Step()) << c.what << session.Log();
        }
        EXPECT_FALSE(session.Debugger().LastCommandFailed()) << c.what << session.Log();
    }
}

TEST(Instrumentation, AKernelWithoutWhatTheDebuggerNeedsIsRefusedSayingWhatItLacks)
{
    struct Case
    {
        const char* removed;
        const char* named;
    };
    const Case cases[] = {
        {"dcl_num_thread_per_group 4, 1, 1\n", "work-group size"},
        {"dcl_cb cb0[10]\n", "dcl_cb cb0"},
        {"dcl_cb cb1[1]\n", "argument layout"},
    };
    for (const Case& c : cases)
    {
        std::string text =
            Kernel("dcl_literal l0, 0, 2, 10, 1\n", "mov r9.x, l0.z\n" + std::string(g_StoreR9)).text;
        const std::size_t nAt = text.find(c.removed);
        ASSERT_NE(nAt, std::string::npos) << c.removed;
        text.erase(nAt, std::string(c.removed).size());
        Session session(text, {BufferArgument(std::vector<std::uint32_t>(4, 0))}, LinearDispatch(4, 4));
        ASSERT_FALSE(session.Start()) << c.removed;
        const std::string strError = LastError(session);
        EXPECT_NE(strError.find(c.named), std::string::npos)
            << "without " << c.removed << ": \"" << strError << '"';
        EXPECT_NE(session.Log().find(strError), std::string::npos) << "the session log gives the reason too";
    }
}

TEST(Instrumentation, OnTheNewerFamilyTheResultsUAVsAvoidTheKernelsRawUAV)
{
    // The kernel stores through raw UAV 12, the first id the debugger would otherwise take.
    const KernelText kernel = Kernel("dcl_raw_uav_id(12)\ndcl_literal l0, 0, 2, 5, 1\n",
                                     "imul r9.x, vAbsTid0.x, l0.z\nishl r8.x, vAbsTid0.x, l0.y\n"
                                     "iadd r8.x, r8.x, cb1[0].x\nuav_raw_store_id(12) mem0.x, r8.x, r9.x\n");
    Session session(kernel.text, {BufferArgument(std::vector<std::uint32_t>(4, 0))}, LinearDispatch(4, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    ASSERT_TRUE(session.Debugger().Step()) << session.Log();
    const std::vector<Words4> r9 = session.Values("r9");
    ASSERT_EQ(r9.size(), 4u) << session.Log();
    for (std::uint32_t gid = 0; gid < 4; ++gid)
    {
        EXPECT_EQ(r9[gid][0], 5 * gid);
    }
    ASSERT_TRUE(StepToEnd(session)) << session.Log();
    session.Debugger().EndDebugging(true);
    EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory),
              (std::vector<std::uint32_t>{0, 5, 10, 15}));
}
