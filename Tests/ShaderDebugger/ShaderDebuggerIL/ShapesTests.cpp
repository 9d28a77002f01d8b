// Kernel shapes the stepping must get right: deep loop nests, multi-dimensional dispatches with an offset,
// private arrays on both device families, the kernel body in an outline macro, and stepping back through a
// loop and a call. Expected values come from plain C++ over the same work-items.
#include "ILKernels.h"
#include "ILSession.h"

#include <functional>

using namespace ILEngineTest;

namespace
{

// What the debugger shows at one stop, kept so that two walks over the same kernel can be
// compared. A register with no captured values at that stop has an empty vector, and the
// stepping-back test relies on this to tell where a register first appears.
struct Stop
{
    std::uint32_t nLine = 0;
    std::vector<Words4> registers[3];
    std::vector<std::uint32_t> mask;
};

// Reads everything from the session's present position, so it must be called before the next move.
// The array is taken by reference with its length, so a call with other than three names does not
// compile; names[i] and registers[i] stay paired.
Stop Snapshot(Session& session, const char* const (&names)[3])
{
    Stop stop;
    stop.nLine = session.Debugger().GetCurrentLine();
    for (int i = 0; i < 3; ++i)
    {
        stop.registers[i] = session.Values(names[i]);
    }
    stop.mask = session.Mask();
    return stop;
}
} // namespace

// The literals give l0.z = 2 as the start of each counter, l0.w = 1 as the step and l0.x = 0 as
// the end. Five levels of two passes make 2^5 = 32 runs of the innermost line, the number expected
// both while stepping and in the output.
TEST(Shapes, FiveNestedLoopsCountEveryPassOfTheInnermost)
{
    // Each loop runs twice; the innermost adds 1 to r0, so its k-th pass shows k. Five levels need a second
    // loop-counter temp in the patched kernel, and every inner counter must run freely in earlier passes.
    std::string body = "mov r0.x, l0.x\n";
    for (int d = 1; d <= 5; ++d)
    {
        // One level is five lines: set the counter, open the loop, compare, leave, decrement. The
        // test comes before the decrement, so the counter is seen as 2, then 1, and the loop
        // leaves at 0. The counter is set inside the enclosing loop, so it starts at 2 again on
        // each outer pass. All levels can share r7 because it is computed right before the break
        // that reads it.
        body += "mov r" + std::to_string(d) + ".x, l0.z\nwhileloop\nieq r7.x, r" + std::to_string(d) +
                ".x, l0.x\nbreak_logicalnz r7.x\nisub r" + std::to_string(d) + ".x, r" + std::to_string(d) +
                ".x, l0.w\n";
    }
    body += "iadd r0.x, r0.x, l0.w\n";
    for (int d = 1; d <= 5; ++d)
    {
        body += "endloop\n";
    }
    body += "mov r9.x, r0.x\n";
    body += g_StoreR9;
    const KernelText kernel = Kernel("dcl_literal l0, 0, 2, 2, 1\n", body);
    // One line for the mov of r0, then five levels of five lines: the increment is 26 lines below
    // the body's first. A change to the lines that make up a level must change this sum too.
    const std::uint32_t nIncrementLine = kernel.nFirstBodyLine + 1 + 5 * 5;
    Session session(kernel.text, {BufferArgument(std::vector<std::uint32_t>(4, 0))}, LinearDispatch(4, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    std::uint32_t nPasses = 0;
    // Step returns false at the kernel's end but also on a failure, so the loop alone cannot tell
    // them apart; the LastCommandFailed check after it does.
    while (session.Debugger().Step())
    {
        if (session.Debugger().GetCurrentLine() != nIncrementLine)
        {
            continue;
        }
        ++nPasses;
        const std::vector<Words4> r0 = session.Values("r0");
        ASSERT_EQ(r0.size(), 4u);
        for (std::uint32_t i = 0; i < 4; ++i)
        {
            ASSERT_EQ(r0[i][0], nPasses) << "work-item " << i << " in pass " << nPasses;
        }
        // The counters do not depend on the work-item, so all four stay active together in every
        // pass.
        ASSERT_EQ(session.Mask(), std::vector<std::uint32_t>(4, 1)) << "pass " << nPasses;
    }
    ASSERT_FALSE(session.Debugger().LastCommandFailed()) << session.Log();
    EXPECT_EQ(nPasses, 32u);
    session.Debugger().EndDebugging(true);
    EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory), std::vector<std::uint32_t>(4, 32));
}

// The branch tests the parity of an id that includes the offset. Both offsets in the tested
// dimension are odd, 5 and 7, so a mask computed from ids without the offset would come out
// inverted.
TEST(Shapes, MultiDimensionalDispatchesWithAnOffsetBranchOnTheirHighestId)
{
    struct Case
    {
        const char* name;
        Dispatch dispatch;
        int nDimension; // the id the branch tests
    };
    Dispatch twoD;
    twoD.dimensions = 2;
    twoD.globalSize = {4, 6, 1};
    twoD.localSize = {2, 3, 1};
    // With six rows and an offset of 5, y runs from 5 to 10, and the rows with y = 5, 7 and 9 take
    // the branch.
    twoD.globalOffset = {1, 5, 0};
    Dispatch threeD;
    threeD.dimensions = 3;
    threeD.globalSize = {2, 4, 6};
    threeD.localSize = {2, 2, 2};
    // Here z runs from 7 to 12, so the first, third and fifth layers take the branch.
    threeD.globalOffset = {3, 1, 7};
    const Case cases[] = {{"2-D, branch on y", twoD, 1}, {"3-D, branch on z", threeD, 2}};
    for (const Case& c : cases)
    {
        const char comp = "xyz"[c.nDimension];
        // r1 = the global id (offset included) in the dimension; odd ones take the branch and set r2 = 100 +
        // id.
        const std::string body = std::string("iadd r1.x, vAbsTid0.") + comp + ", cb0[6]." + comp + "\n" +
                                 "iand r3.x, r1.x, l0.w\n"
                                 "if_logicalnz r3.x\n"
                                 "iadd r2.x, r1.x, l0.z\n" // +3: inside the branch
                                 "mov r4.x, r2.x\n"        // +4
                                 "endif\n"
                                 "mov r9.x, r2.x\n" +
                                 "imad r8.x, vAbsTid0.z, cb0[0].y, vAbsTid0.y\n"
                                 "imad r8.x, r8.x, cb0[0].x, vAbsTid0.x\n"
                                 "ishl r8.x, r8.x, l0.y\n"
                                 "iadd r8.x, r8.x, cb1[0].x\n"
                                 "uav_raw_store_id(11) mem0.x, r8.x, r9.x\n";
        const KernelText kernel = Kernel("dcl_literal l0, 0, 2, 100, 1\n", body, 1, 1);
        // The group size the kernel declares must be the dispatch's.
        std::string text = kernel.text;
        const std::string declared = "dcl_num_thread_per_group 1, 1, 1";
        // The declaration must be present in the text that Kernel returns, as replace throws when
        // find gives npos. The replacement adds no line break, so kernel.nFirstBodyLine still
        // holds for the changed text.
        text.replace(text.find(declared), declared.size(),
                     "dcl_num_thread_per_group " + std::to_string(c.dispatch.localSize[0]) + ", " +
                         std::to_string(c.dispatch.localSize[1]) + ", " +
                         std::to_string(c.dispatch.localSize[2]));
        const std::uint32_t nItems =
            c.dispatch.globalSize[0] * c.dispatch.globalSize[1] * c.dispatch.globalSize[2];
        // The buffer starts with 7 in each word, a value no work-item stores. A 0 in the output
        // therefore shows that a work-item outside the branch did run its store, and was not
        // merely skipped.
        Session session(text, {BufferArgument(std::vector<std::uint32_t>(nItems, 7))}, c.dispatch);
        ASSERT_TRUE(session.Start()) << c.name << session.Log();
        std::vector<std::uint32_t> expectedMask, expectedR2, expectedOut;
        for (std::uint32_t i = 0; i < nItems; ++i)
        {
            // Splits the linear index back into ids, x fastest. In the 2-D case, i = 9 gives x = 1
            // and y = 2, so id = 2 + 5 = 7: active, r2 = 107, output 107. i = 13 gives y = 3 and
            // id = 8: inactive, output 0.
            const std::uint32_t ids[3] = {i % c.dispatch.globalSize[0],
                                          i / c.dispatch.globalSize[0] % c.dispatch.globalSize[1],
                                          i / (c.dispatch.globalSize[0] * c.dispatch.globalSize[1])};
            const std::uint32_t id = ids[c.nDimension] + c.dispatch.globalOffset[c.nDimension];
            expectedMask.push_back(id & 1);
            // Filled in for inactive work-items as well, so that the index stays the work-item's;
            // those entries are not compared.
            expectedR2.push_back(100 + id);
            expectedOut.push_back((id & 1) != 0 ? 100 + id : 0);
        }
        // The first step lands on the body's first line, so four steps land on the fourth, the
        // iadd inside the branch, with its result already shown. The && chain stops at the first
        // step that fails.
        ASSERT_TRUE(session.Debugger().Step() && session.Debugger().Step() && session.Debugger().Step() &&
                    session.Debugger().Step())
            << c.name << session.Log();
        ASSERT_EQ(session.Debugger().GetCurrentLine(), kernel.nFirstBodyLine + 3) << c.name;
        EXPECT_EQ(session.Mask(), expectedMask) << c.name;
        const std::vector<Words4> r2 = session.Values("r2");
        ASSERT_EQ(r2.size(), nItems) << c.name;
        for (std::uint32_t i = 0; i < nItems; ++i)
        {
            // Work-items outside the branch have not written r2, so no value is demanded of them
            // here; their 0 is checked in the output after the run.
            if (expectedMask[i] != 0)
            {
                EXPECT_EQ(r2[i][0], expectedR2[i]) << c.name << " work-item " << i;
            }
        }
        while (session.Debugger().Step())
        {
        }
        ASSERT_FALSE(session.Debugger().LastCommandFailed()) << c.name << session.Log();
        session.Debugger().EndDebugging(true);
        EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory), expectedOut) << c.name;
    }
}

// Both kernels write gid to the second word of slot 0 through a constant index and 8 to slot 1
// through an index held in r1. A slot is 16 bytes, four words, whichever way the family addresses
// its private memory.
TEST(Shapes, PrivateArraysShowEveryElementThroughConstantAndComputedIndices)
{
    struct Case
    {
        const char* family;
        const char* device;
        std::string decls;
        std::string body;
        const char* slot0;
        const char* slot1;
    };
    // With l0 = (0, 2, 4, 8) and l1 = (3, 16, 4, 0), r1 becomes 16 + 4 * (gid & 3), which is 16,
    // 20, 24 or 28. The first kernel uses it as a byte address, so each work-item hits a different
    // word of slot 1. The second shifts it right by 4, which gives element 1 for all of them, and
    // writes the w component.
    const Case cases[] = {
        {"newer family, private memory", "Varnholm", "dcl_typeless_uav_id(5)_access(private) 4, 32\n",
         "uav_raw_store_id(5) mem0.x, l0.z, vAbsTid0.x\n" // byte 4 = gid
         "iand r1.x, vAbsTid0.x, l1.x\n"
         "ishl r1.x, r1.x, l0.y\n"
         "iadd r1.x, r1.x, l1.y\n"                   // byte 16 + 4 * (gid & 3)
         "uav_raw_store_id(5) mem0.x, r1.x, l0.w\n", // = 8
         "PrivateUAVAccess5[0]", "PrivateUAVAccess5[1]"},
        {"older family, indexed temps", "Dunmarrow", "dcl_indexed_temp_array x0[2]\n",
         "mov x0[0].y, vAbsTid0.x\n"
         "iand r1.x, vAbsTid0.x, l1.x\n"
         "ishl r1.x, r1.x, l0.y\n"
         "iadd r1.x, r1.x, l1.y\n"
         "ushr r1.x, r1.x, l1.z\n" // element 1 for every work-item: computed, not constant
         "mov x0[r1.x].w, l0.w\n",
         "x0[0]", "x0[1]"},
    };
    for (const Case& c : cases)
    {
        const KernelText kernel =
            Kernel("dcl_literal l0, 0, 2, 4, 8\ndcl_literal l1, 3, 16, 4, 0\n" + c.decls, c.body);
        Session session(kernel.text, {BufferArgument(std::vector<std::uint32_t>(4, 0))},
                        LinearDispatch(4, 4));
        // Set before Start, because each case's declarations and instructions are written for the
        // family of the device it names.
        session.Host().SetDeviceName(c.device);
        ASSERT_TRUE(session.Start()) << c.family << session.Log();
        while (session.Debugger().Step())
        {
        }
        ASSERT_FALSE(session.Debugger().LastCommandFailed()) << c.family << session.Log();
        // The stops after the last store show both 16-byte slots of every work-item.
        const std::vector<Words4> slot0 = session.Values(c.slot0);
        const std::vector<Words4> slot1 = session.Values(c.slot1);
        ASSERT_EQ(slot0.size(), 4u) << c.family << session.Log();
        ASSERT_EQ(slot1.size(), 4u) << c.family;
        for (std::uint32_t gid = 0; gid < 4; ++gid)
        {
            // Words that the kernel does not write must show as 0, so the whole slot is compared
            // and not only the written word.
            EXPECT_EQ(slot0[gid], (Words4{0, gid, 0, 0})) << c.family << " work-item " << gid;
            Words4 expected{0, 0, 0, 0};
            // The device name's first letter tells the two cases apart. For work-item 2, the first
            // kernel puts the 8 in word 2 and the second puts it in word 3, as it does for every
            // work-item.
            expected[c.device[0] == 'V' ? gid & 3 : 3] = 8;
            EXPECT_EQ(slot1[gid], expected) << c.family << " work-item " << gid;
        }
    }
}

// Each case reaches its element by a different route, and the values shown must be right on all of
// them. What differs is the cost: a resolved index leaves the other elements uncaptured and the
// log without the warning, while an unresolved one captures all eight elements and warns.
TEST(Shapes, AnIndexThatLiteralsFixBeforeTheRunCapturesOneElementAndAnyOtherCapturesTheWholeArray)
{
    // l1 = (3, 1, 7, 9); l0.y = 2. The write is the body's third instruction: instruction 5, as the main
    // program's call and end and the function's head come first.
    struct Case
    {
        const char* name;
        std::string body;
        std::string functions;
        std::uint32_t nElement; // the element every work-item writes, computed by hand
        bool bResolved;
    };
    // The literals are chosen so that a wrong reading gives another element. Taking l1.y in the
    // first case would give 1 + 2 = 3 instead of 5, and overlooking the called function in the
    // last would give 3 instead of 7. In the multiply, 3 * 2 = 6 is known to the reader, but the
    // index still counts as unresolved.
    const Case cases[] = {
        // The source swizzle picks l1.x (3), not l1.y: 3 + 2.
        {"move and add with swizzles", "mov r1.y, l1.x\niadd r1.y, r1.y, l0.y\n", "", 5, true},
        {"a multiply", "mov r1.y, l1.x\nimul r1.y, r1.y, l0.y\n", "", 6, false},
        // The called function sets the index to l1.z after the move.
        {"a call between", "mov r1.y, l1.x\ncall 2\n", "func 2\nmov r1.y, l1.z\nret_dyn\nendfunc\n", 7,
         false},
    };
    for (const Case& c : cases)
    {
        // All three bodies put exactly two instructions before the indexed write, the call
        // counting as one. That keeps the write on the third body line, which the warning's line
        // and instruction numbers below depend on.
        const KernelText kernel = Kernel("dcl_indexed_temp_array x0[8]\ndcl_literal l0, 0, 2, 4, 8\n"
                                         "dcl_literal l1, 3, 1, 7, 9\n",
                                         c.body + "mov x0[r1.y].w, vAbsTid0.x\n", 1, 4, c.functions);
        Session session(kernel.text, {BufferArgument(std::vector<std::uint32_t>(4, 0))},
                        LinearDispatch(4, 4));
        // The last check of this loop looks for a warning in the session's log, so the logging
        // level is set before Start.
        session.Host().SetLoggingLevel(logWARNING);
        ASSERT_TRUE(session.Start()) << c.name << session.Log();
        while (session.Debugger().Step())
        {
        }
        ASSERT_FALSE(session.Debugger().LastCommandFailed()) << c.name << session.Log();
        const std::vector<Words4> written = session.Values("x0[" + std::to_string(c.nElement) + "]");
        ASSERT_EQ(written.size(), 4u) << c.name << session.Log();
        for (std::uint32_t gid = 0; gid < 4; ++gid)
        {
            // Only the w component is written, so the other three must still be 0.
            EXPECT_EQ(written[gid], (Words4{0, 0, 0, gid})) << c.name << " work-item " << gid;
        }
        // Element 0 is captured only as part of the whole array.
        EXPECT_EQ(session.Values("x0[0]").size(), c.bResolved ? 0u : 4u) << c.name;
        // The message is matched word for word, including both numbers, so a change to the
        // debugger's wording has to be made here too.
        const std::string warning = "Indexed temp could not be resolved on line " +
                                    std::to_string(kernel.nFirstBodyLine + 2) +
                                    ", instruction 5. Performance may be slow.";
        // Checks both directions: the warning must appear when the index is unresolved and must be
        // absent when it is resolved.
        EXPECT_EQ(session.Log().find(warning) != std::string::npos, !c.bResolved) << c.name << session.Log();
    }
}

TEST(Shapes, AKernelBodyInAnOutlineMacroIsSteppedLikeAFunction)
{
    // The function calls the macro that holds the body; the macro is named by the comment after its
    // definition, the kernel's name.
    const std::string text = "il_cs_2_0\n"                               // 0
                             "dcl_cb cb0[10]\n"                          // 1
                             "dcl_cb cb1[1]\n"                           // 2
                             "dcl_num_thread_per_group 4, 1, 1\n"        // 3
                             "dcl_literal l0, 3, 2, 0, 0\n"              // 4
                             "call 1\n"                                  // 5
                             "endmain\n"                                 // 6
                             "func 1\n"                                  // 7
                             "mcall(6)\n"                                // 8
                             "ret_dyn\n"                                 // 9
                             "endfunc\n"                                 // 10
                             "mdef(6)_outline\n"                         // 11
                             ";main\n"                                   // 12
                             "imul r9.x, vAbsTid0.x, l0.x\n"             // 13
                             "ishl r8.x, vAbsTid0.x, l0.y\n"             // 14
                             "iadd r8.x, r8.x, cb1[0].x\n"               // 15
                             "uav_raw_store_id(11) mem0.x, r8.x, r9.x\n" // 16
                             "mend\n"                                    // 17
                             "end\n";
    // The whole kernel is spelled out above instead of being built by Kernel, so the numbers
    // beside its lines, counted from 0, are the ones the debugger is expected to report.
    Session session(text, {BufferArgument(std::vector<std::uint32_t>(4, 0))}, LinearDispatch(4, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    std::vector<std::uint32_t> lines;
    while (session.Debugger().Step())
    {
        lines.push_back(session.Debugger().GetCurrentLine());
        if (lines.back() == 13)
        {
            const std::vector<Words4> r9 = session.Values("r9");
            ASSERT_EQ(r9.size(), 4u) << session.Log();
            for (std::uint32_t gid = 0; gid < 4; ++gid)
            {
                EXPECT_EQ(r9[gid][0], 3 * gid);
            }
        }
    }
    ASSERT_FALSE(session.Debugger().LastCommandFailed()) << session.Log();
    // Into the macro, through it, back to the call and to the function's return; the step that returns to
    // the entry call is the kernel's end.
    EXPECT_EQ(lines, (std::vector<std::uint32_t>{13, 14, 15, 16, 8, 9}));
    EXPECT_EQ(session.Debugger().GetCurrentLine(), 5u);
    EXPECT_TRUE(session.Debugger().HasRunWholeKernel());
    session.Debugger().EndDebugging(true);
    EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory), (std::vector<std::uint32_t>{0, 3, 6, 9}));
}

// One full forward walk is recorded as the reference. A second session then steps into the called
// function, back and forward again, and a third runs back to a breakpoint; both are compared with
// the record.
TEST(Shapes, SteppingBackThroughALoopAndACallThenForwardShowsTheSameStops)
{
    const KernelText kernel =
        Kernel("dcl_literal l0, 0, 2, 3, 1\n",
               "mov r0.x, l0.x\n"
               "mov r1.x, l0.z\n"
               "whileloop\n"
               "ieq r7.x, r1.x, l0.x\n"
               "break_logicalnz r7.x\n"
               "isub r1.x, r1.x, l0.w\n"
               "iadd r0.x, r0.x, vAbsTid0.x\n"
               "endloop\n"
               "call 2\n"
               "mov r9.x, r0.x\n" +
                   std::string(g_StoreR9),
               1, 4, "func 2\niadd r0.x, r0.x, l0.w\nimul r2.x, r0.x, l0.y\nret_dyn\nendfunc\n");
    const char* const names[3] = {"r0", "r1", "r2"};
    std::vector<Stop> forward;
    {
        Session session(kernel.text, {BufferArgument(std::vector<std::uint32_t>(4, 0))},
                        LinearDispatch(4, 4));
        ASSERT_TRUE(session.Start()) << session.Log();
        // Recorded before the first step, so forward[i] is the state after i steps. The later
        // walks use this index to line up with the record.
        forward.push_back(Snapshot(session, names));
        while (session.Debugger().Step())
        {
            forward.push_back(Snapshot(session, names));
        }
        ASSERT_FALSE(session.Debugger().LastCommandFailed()) << session.Log();
    }
    // Far enough to be inside the called function, after every loop pass.
    std::size_t nDeep = 0;
    // Finds the first stop at which r2 has values. Only the called function writes r2, so that
    // stop is inside the call. If none were found, nDeep would stay 0 and the check below would
    // end the test.
    for (std::size_t i = 0; i < forward.size(); ++i)
    {
        if (!forward[i].registers[2].empty() && nDeep == 0)
        {
            nDeep = i;
        }
    }
    ASSERT_GT(nDeep, 10u);
    Session session(kernel.text, {BufferArgument(std::vector<std::uint32_t>(4, 0))}, LinearDispatch(4, 4));
    ASSERT_TRUE(session.Start()) << session.Log();
    for (std::size_t i = 1; i <= nDeep; ++i)
    {
        ASSERT_TRUE(session.Debugger().Step()) << session.Log();
    }
    // Compares the session's present state with recorded stop i. The parameter how names the
    // direction of the walk, so a mismatch tells which move led to it.
    auto expectStop = [&](std::size_t i, const char* how)
    {
        const Stop now = Snapshot(session, names);
        EXPECT_EQ(now.nLine, forward[i].nLine) << how << " stop " << i;
        for (int r = 0; r < 3; ++r)
        {
            EXPECT_EQ(now.registers[r], forward[i].registers[r]) << how << " stop " << i << " " << names[r];
        }
    };
    // Goes back as far as stop 3, near the start of the kernel. The check that nDeep is above 10
    // also keeps this unsigned subtraction from wrapping.
    const std::size_t nBack = nDeep - 3;
    // Each Back undoes one step, so the first one, from stop nDeep, must show stop nDeep - 1, and
    // the last one shows stop 3.
    for (std::size_t i = nDeep; i > nDeep - nBack; --i)
    {
        ASSERT_TRUE(session.Debugger().Back()) << session.Log();
        expectStop(i - 1, "back");
    }
    // Goes on from stop 4, beyond nDeep and through to the last recorded stop, so stops never
    // visited in this session before are covered after the walk back as well.
    for (std::size_t i = nDeep - nBack + 1; i < forward.size(); ++i)
    {
        ASSERT_TRUE(session.Debugger().Step()) << "forward again, stop " << i << session.Log();
        expectStop(i, "forward again");
    }
    EXPECT_FALSE(session.Debugger().Step());

    // Running back stops where the next line holds a breakpoint, with that stop's values read again.
    Session again(kernel.text, {BufferArgument(std::vector<std::uint32_t>(4, 0))}, LinearDispatch(4, 4));
    ASSERT_TRUE(again.Start()) << again.Log();
    for (std::size_t i = 1; i <= nDeep; ++i)
    {
        ASSERT_TRUE(again.Debugger().Step()) << again.Log();
    }
    // The breakpoint's line is in the loop body: running back stops at its last pass before the stop.
    const std::uint32_t nBreakpointLine = forward[6].nLine;
    std::size_t nTarget = 0;
    // Running back from nDeep must find the nearest match, so later matches overwrite earlier
    // ones. The stop wanted is the one before the breakpoint's line, hence the test on i + 1:
    // forward[6] itself yields 5, and a result above 6 means that a later loop pass was found.
    for (std::size_t i = 0; i + 1 < nDeep; ++i)
    {
        if (forward[i + 1].nLine == nBreakpointLine)
        {
            nTarget = i;
        }
    }
    ASSERT_GT(nTarget, 6u) << "the loop passes more than once";
    ASSERT_TRUE(again.Debugger().AddBreakPointAtLineNumber(nBreakpointLine, 0, nullptr));
    ASSERT_TRUE(again.Debugger().RunBack()) << again.Log();
    const Stop now = Snapshot(again, names);
    EXPECT_EQ(now.nLine, forward[nTarget].nLine);
    EXPECT_EQ(now.registers[0], forward[nTarget].registers[0]) << "r0 read again at its earlier stop";
    EXPECT_EQ(now.registers[1], forward[nTarget].registers[1]) << "r1 read again at its earlier stop";
    // The target lies before nDeep, the first stop with values for r2, so what was captured for it
    // later must no longer be shown.
    EXPECT_TRUE(now.registers[2].empty()) << "r2 was written only after that stop";
}

// With l1 = (10, 20, 30, 0), case 0 adds 1 to give 11, case 1 sets 20 and the default sets 30.
// Selectors 2 and 3 both fall to the default, so among eight work-items ids 0 and 4 take case 0,
// ids 1 and 5 take case 1, and the other four take the default.
TEST(Shapes, AStopAtASwitchOrAtABreakOutOfOneShowsTheWorkItemsThatReachItAndTheirValues)
{
    // r1 starts at 10 and each case of the selector gid & 3 sets its own value. The stop at the switch shows
    // every work-item with r1 still 10; the stop at a case's break shows every work-item's r1 as it stands
    // there and shows active only work-items of that case. The same switch is tried at top level and inside
    // a loop of one pass.
    const std::string strSwitch = "and r0.x, vAbsTid0.x, l0.z\n"
                                  "mov r1.x, l1.x\n"
                                  "switch r0.x\n"
                                  "case 0\n"
                                  "iadd r1.x, r1.x, l0.w\n"
                                  "break\n"
                                  "case 1\n"
                                  "mov r1.x, l1.y\n"
                                  "break\n"
                                  "default\n"
                                  "mov r1.x, l1.z\n"
                                  "break\n"
                                  "endswitch\n";
    struct Case
    {
        const char* what;
        std::string body;
        std::uint32_t nSwitchLine; // offset from the body's first line
    };
    // The switch is the third line of its text, offset 2; the loop puts four more lines before it.
    // There r2 starts at 1 and is cleared in the first pass, so the second pass leaves at
    // break_logicalz before it reaches the switch.
    const Case cases[] = {
        {"at top level", strSwitch + "mov r9.x, r1.x\n" + g_StoreR9, 2},
        {"inside a loop",
         "mov r2.x, l0.w\nwhileloop\nbreak_logicalz r2.x\nmov r2.x, l0.x\n" + strSwitch +
             "endloop\nmov r9.x, r1.x\n" + g_StoreR9,
         2 + 4},
    };
    constexpr std::uint32_t nItems = 8;
    for (const Case& c : cases)
    {
        const KernelText kernel =
            Kernel("dcl_literal l0, 0, 2, 3, 1\ndcl_literal l1, 10, 20, 30, 0\n", c.body);
        const std::uint32_t nSwitch = kernel.nFirstBodyLine + c.nSwitchLine;
        // The line of each case's break and the value that the case gives r1, from the selector gid & 3.
        const std::uint32_t nBreakLines[3] = {nSwitch + 3, nSwitch + 6, nSwitch + 9};
        auto caseOf = [](std::uint32_t gid) { return (gid & 3u) == 0 ? 0u : (gid & 3u) == 1 ? 1u : 2u; };
        const std::uint32_t values[3] = {11, 20, 30};
        Session session(kernel.text, {BufferArgument(std::vector<std::uint32_t>(nItems, 0))},
                        LinearDispatch(nItems, 4));
        ASSERT_TRUE(session.Start()) << c.what << "\n" << session.Log();
        bool bSawSwitch = false;
        std::uint32_t nBreaksSeen = 0;
        while (session.Debugger().Step())
        {
            const std::uint32_t nLine = session.Debugger().GetCurrentLine();
            // Keeps only stops from the switch to the last break. Before the switch r1 may not
            // have been written yet, and then it has no values to check.
            if (nLine < nSwitch || nLine > nBreakLines[2])
            {
                continue;
            }
            const std::vector<Words4> r1 = session.Values("r1");
            const std::vector<std::uint32_t> mask = session.Mask();
            ASSERT_EQ(r1.size(), nItems) << c.what << ", line " << nLine;
            ASSERT_EQ(mask.size(), nItems) << c.what << ", line " << nLine;
            if (nLine == nSwitch)
            {
                bSawSwitch = true;
                EXPECT_EQ(mask, std::vector<std::uint32_t>(nItems, 1))
                    << c.what << ": every work-item reaches it";
                for (std::uint32_t i = 0; i < nItems; ++i)
                {
                    EXPECT_EQ(r1[i][0], 10u) << c.what << ": r1 of work-item " << i << " at the switch";
                }
            }
            for (std::uint32_t nCase = 0; nCase < 3; ++nCase)
            {
                if (nLine != nBreakLines[nCase])
                {
                    continue;
                }
                ++nBreaksSeen;
                for (std::uint32_t i = 0; i < nItems; ++i)
                {
                    // The cases run in order: those up to this one have set r1, the later ones not yet.
                    EXPECT_EQ(r1[i][0], caseOf(i) <= nCase ? values[caseOf(i)] : 10u)
                        << c.what << ": r1 of work-item " << i << " at the break of case " << nCase;
                    if (mask[i] != 0)
                    {
                        EXPECT_EQ(caseOf(i), nCase) << c.what << ": work-item " << i
                                                    << " shown active at the break of case " << nCase;
                    }
                }
            }
        }
        ASSERT_FALSE(session.Debugger().LastCommandFailed()) << c.what << "\n" << session.Log();
        EXPECT_TRUE(bSawSwitch) << c.what;
        // Each break is stopped at exactly once, in the loop as well, as only its first pass
        // enters the switch.
        EXPECT_EQ(nBreaksSeen, 3u) << c.what;
        session.Debugger().EndDebugging(true);
        std::vector<std::uint32_t> expected(nItems);
        for (std::uint32_t i = 0; i < nItems; ++i)
        {
            // The output holds the final r1 of each work-item, so it confirms the kernel's own
            // result independently of the values shown at the stops.
            expected[i] = values[caseOf(i)];
        }
        EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory), expected) << c.what;
    }
}
