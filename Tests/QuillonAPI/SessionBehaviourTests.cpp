// What a front end sees of a session beyond its final buffers: which exports answer in which event, memory
// at the stops, arguments fixed at the enqueue, one buffer passed twice, and a runtime that fails.
#include "ApiSessionFixture.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace ApiTest;

namespace
{

// Runs debug sessions whose front end is scripted by each test, and checks both what the callback
// sees and what the buffers hold afterwards. A test starts the platform with a settings string,
// builds a kernel with its arguments and hands a FrontEnd to Enqueue. Enqueue passes its address
// as the callback's user data. Dispatch then records the event and context there and lets the
// test's function choose the answer. Results are compared with reference functions that compute
// the kernel's arithmetic on the host. The FrontEnd, and whatever its function captures by
// reference, must outlive the last callback.
constexpr const char* s_Fallback = "extensions=-cl_neb_object_metadata,-cl_ext_object_metadata";
// InPlaceLoop.il, lines counted from 0.
constexpr nebclDebugPC s_DeclarationLine = 2;
// An exact breakpoint is accepted here, while one on the declaration line is refused with code 4.
constexpr nebclDebugPC s_LoopBodyLine = 20;
constexpr nebclDebugPC s_StoreLine = 29;
// At a stop the line shown has not executed yet: a stop at 29 still wants the old buffer, and a
// stop at 30 is the first to want the result.
constexpr nebclDebugPC s_ReturnLine = 30;

// A front end whose answer to each event is a function of the test's.
struct FrontEnd
{
    // May be left empty: Dispatch then answers CONTINUE to each event.
    std::function<nebclDebugCommand(nebclDebugContext, nebclDebugEvent)> onEvent;
    // Holds the current event too by the time onEvent runs, so the event being answered has index
    // size() - 1.
    std::vector<nebclDebugEvent> events;
    // Kept after the session so that a test can check that the context is refused once the session
    // has ended.
    nebclDebugContext context = nullptr;
    // Counts HALTED events only, for the limit in Dispatch.
    int nHalts = 0;
};

// The callback behind Enqueue. It does the bookkeeping first and asks the test's function second,
// so that function can rely on the recorded events and context.
nebclDebugCommand CL_CALLBACK Dispatch(nebclDebugContext context, nebclDebugEvent debugEvent, void* pUserData)
{
    // The pointer is the address that Enqueue was given, so the cast holds only for dispatches
    // made through Enqueue.
    FrontEnd& frontEnd = *static_cast<FrontEnd*>(pUserData);
    frontEnd.events.push_back(debugEvent);
    frontEnd.context = context;
    // Ends a session that keeps halting, so that a test which steps or breaks forever fails
    // instead of hanging. The first 5000 halts go to onEvent; the 5001st is answered here without
    // asking it.
    if (debugEvent == NEBCLDEBUG_EVENT_HALTED && ++frontEnd.nHalts > 5000)
    {
        // CONTINUE alone would stop again at the next breakpoint reached, so they are removed
        // first.
        nebclDebugClearAllBreakpoints(context);
        return NEBCLDEBUG_COMMAND_CONTINUE;
    }
    return frontEnd.onEvent ? frontEnd.onEvent(context, debugEvent) : NEBCLDEBUG_COMMAND_CONTINUE;
}

// Dispatches in one dimension without an offset and with no work-group size given. With a wait
// list the callbacks can come after this has returned, so the caller must then pass pEvent and
// wait on it before it reads or drops the front end.
cl_int Enqueue(cl_command_queue queue, cl_kernel kernel, std::size_t nGlobal, FrontEnd& frontEnd,
               cl_event* pEvent = nullptr, cl_uint nWait = 0, const cl_event* pWait = nullptr)
{
    const size_t global[1] = {nGlobal};
    return nebclDebugEnqueueNDRangeKernel(queue, kernel, 1, nullptr, global, nullptr, nWait, pWait, pEvent,
                                          &Dispatch, &frontEnd);
}

// Turns a name such as r3 into the number that the register exports take. The conversion's return
// code is not looked at, so pass only names that the utility can parse.
nebclDebugRegisterLocator Locator(const char* szName)
{
    nebclDebugRegisterLocator locator = 0;
    nebclDebugUtilStringToDebugRegisterLocator(reinterpret_cast<const cl_char*>(szName), &locator);
    return locator;
}

// One export called with given arguments, and the code it must give in each event.
struct ExportExpectation
{
    const char* szCall;
    // Binds all arguments but the context, so the same call can be repeated in each event.
    std::function<nebclDebugError(nebclDebugContext)> call;
    nebclDebugError started;
    nebclDebugError halted;
    // Mostly 3, but the kernel binary and last error exports answer in FINISHED just as they do in
    // the other two events.
    nebclDebugError finished;
};

// Builds the rows in the order in which they are called, and the order matters because they act on
// one live session. The first row's breakpoint is what makes a continued kernel halt at all.
// Tracking r3 in STARTED is what lets r3 be read in HALTED, while r9 gives 5 there. Where a call
// is not allowed in an event, that code wins over a bad argument: GetProgramCounter(null) wants 3
// in STARTED and 9 only in HALTED.
std::vector<ExportExpectation> ExportTable()
{
    // The rows are called after this function has returned, so the targets they write to must be
    // static. The rows overwrite each other's values, which does no harm because only the return
    // codes are compared.
    static nebclDebugPC pc = 0;
    static size_t nSize = 0;
    static const cl_bool* pMask = nullptr;
    static const void* pValues = nullptr;
    static unsigned char bytes[256];
    static nebclDebugRegisterLocator active[1];
    // Captured by value below, which copies the whole array into the row and keeps it valid after
    // the return.
    const nebclDebugRegisterLocator tracked[] = {Locator("r3")};
    // A locator that names no register: it wants code 5 both when it is tracked and when its
    // values are read.
    const nebclDebugRegisterLocator noRegister[] = {0x20000};
    return {
        {"SetBreakpoint(loop body, exact)",
         [](nebclDebugContext c) { return nebclDebugSetBreakpoint(c, s_LoopBodyLine, 0, &pc); }, 0, 0, 3},
        {"SetBreakpoint(declaration, exact)",
         [](nebclDebugContext c) { return nebclDebugSetBreakpoint(c, s_DeclarationLine, 0, &pc); }, 4, 4, 3},
        {"ClearBreakpoint(declaration)",
         [](nebclDebugContext c) { return nebclDebugClearBreakpoint(c, s_DeclarationLine); }, 4, 4, 3},
        {"GetNumBreakpoints(null)",
         [](nebclDebugContext c) { return nebclDebugGetNumBreakpoints(c, nullptr); }, 9, 9, 3},
        {"GetAllBreakpoints(null, 0)",
         [](nebclDebugContext c) { return nebclDebugGetAllBreakpoints(c, nullptr, 0); }, 9, 9, 3},
        {"GetProgramCounter", [](nebclDebugContext c) { return nebclDebugGetProgramCounter(c, &pc); }, 3, 0,
         3},
        {"GetProgramCounter(null)",
         [](nebclDebugContext c) { return nebclDebugGetProgramCounter(c, nullptr); }, 3, 9, 3},
        {"GetExecutionMask",
         [](nebclDebugContext c) { return nebclDebugGetExecutionMask(c, &pMask, &nSize); }, 3, 0, 3},
        {"GetExecutionMask(null)",
         [](nebclDebugContext c) { return nebclDebugGetExecutionMask(c, &pMask, nullptr); }, 3, 9, 3},
        {"SetTrackingRegisters(null, 2)",
         [](nebclDebugContext c) { return nebclDebugSetTrackingRegisters(c, nullptr, 2); }, 9, 3, 3},
        {"SetTrackingRegisters(no register)",
         [noRegister](nebclDebugContext c) { return nebclDebugSetTrackingRegisters(c, noRegister, 1); }, 5, 3,
         3},
        {"SetTrackingRegisters(r3)",
         [tracked](nebclDebugContext c) { return nebclDebugSetTrackingRegisters(c, tracked, 1); }, 0, 3, 3},
        {"SetTrackPrivateMemory",
         [](nebclDebugContext c) { return nebclDebugSetTrackPrivateMemory(c, CL_TRUE); }, 0, 3, 3},
        {"GetActiveRegisters(null, 0)",
         [](nebclDebugContext c) { return nebclDebugGetActiveRegisters(c, nullptr, 0); }, 3, 6, 3},
        {"GetNumberOfActiveRegisters(null)",
         [](nebclDebugContext c) { return nebclDebugGetNumberOfActiveRegisters(c, nullptr); }, 3, 9, 3},
        {"GetRegisterValues(r3)",
         [](nebclDebugContext c)
         { return nebclDebugGetRegisterValues(c, Locator("r3"), &pValues, &nSize, &nSize); },
         3, 0, 3},
        {"GetRegisterValues(r9, not tracked)",
         [](nebclDebugContext c)
         { return nebclDebugGetRegisterValues(c, Locator("r9"), &pValues, &nSize, &nSize); },
         3, 5, 3},
        {"GetRegisterValues(no register)",
         [](nebclDebugContext c)
         { return nebclDebugGetRegisterValues(c, 0x20000, &pValues, &nSize, &nSize); },
         3, 5, 3},
        {"GetRegisterValues(null)",
         [](nebclDebugContext c) { return nebclDebugGetRegisterValues(c, 3, &pValues, nullptr, &nSize); }, 3,
         9, 3},
        {"GetPrivateMemoryValues(4, null)",
         [](nebclDebugContext c) { return nebclDebugGetPrivateMemoryValues(c, 0, 4, nullptr, &nSize); }, 3, 9,
         3},
        {"GetGlobalMemoryValues(resource 5)",
         [](nebclDebugContext c) { return nebclDebugGetGlobalMemoryValues(c, 5, 0, 4, bytes, &nSize); }, 3, 5,
         3},
        {"GetKernelBinarySize", [](nebclDebugContext c) { return nebclDebugGetKernelBinarySize(c, &nSize); },
         0, 0, 0},
        {"GetKernelBinarySize(null)",
         [](nebclDebugContext c) { return nebclDebugGetKernelBinarySize(c, nullptr); }, 9, 9, 9},
        {"GetKernelBinary(1 byte)",
         [](nebclDebugContext c) { return nebclDebugGetKernelBinary(c, bytes, 1); }, 6, 6, 6},
        {"UtilGetLastError(buffer, size 0)",
         [](nebclDebugContext c)
         { return nebclDebugUtilGetLastError(c, 0, reinterpret_cast<char*>(bytes), &nSize); },
         6, 6, 6},
        {"UtilGetLastError(size query)",
         [](nebclDebugContext c) { return nebclDebugUtilGetLastError(c, 0, nullptr, &nSize); }, 0, 0, 0},
    };
    (void)active;
}

class SessionExports : public ApiSession
{
};

} // namespace

// Calls the whole table once in each kind of event of a single session and compares the codes row
// by row. No event is requested, and the codes are read as soon as the enqueue has returned.
TEST_F(SessionExports, EachExportAnswersInItsEventsWithTheStatedCodes)
{
    StartPlatform(s_Fallback);
    cl_mem data = nullptr;
    cl_kernel kernel = InPlaceKernelOn(Ramp(8, 5, 3), &data);
    const std::vector<ExportExpectation> table = ExportTable();
    std::map<nebclDebugEvent, std::vector<nebclDebugError>> seen;
    FrontEnd frontEnd;
    frontEnd.onEvent = [&](nebclDebugContext context, nebclDebugEvent debugEvent)
    {
        // A breakpoint in a loop can halt many times, and only the first halt may fill the list: a
        // second pass would append codes past the table's length. The check stands outside the
        // loop because the first push already creates the entry.
        if (seen.count(debugEvent) == 0)
        {
            for (const ExportExpectation& row : table)
            {
                // One code for each row, in table order, so that index i means the same row in
                // both lists.
                seen[debugEvent].push_back(row.call(context));
            }
        }
        return NEBCLDEBUG_COMMAND_CONTINUE;
    };
    ASSERT_EQ(Enqueue(m_Queue, kernel, 8, frontEnd), CL_SUCCESS);
    // STARTED, HALTED and FINISHED. This must be an ASSERT: for an event that never came, the
    // lookups below would create an empty list and index past its end.
    ASSERT_EQ(seen.size(), 3u);
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ(seen[NEBCLDEBUG_EVENT_STARTED][i], table[i].started) << table[i].szCall << " in STARTED";
        EXPECT_EQ(seen[NEBCLDEBUG_EVENT_HALTED][i], table[i].halted) << table[i].szCall << " in HALTED";
        EXPECT_EQ(seen[NEBCLDEBUG_EVENT_FINISHED][i], table[i].finished) << table[i].szCall << " in FINISHED";
    }
    // The session has ended: its context is no longer one.
    size_t nSize = 0;
    // The same export wants 0 inside FINISHED, so a refusal here can only come from the session
    // having ended after that callback.
    EXPECT_EQ(nebclDebugGetKernelBinarySize(frontEnd.context, &nSize), NEBCLDEBUG_ERROR_INVALID_CONTEXT);
    // Element 3 of a ramp from 5 in steps of 3 starts as 5 + 9 = 14. The table's calls, failed
    // ones included, must not have disturbed the kernel's result.
    EXPECT_EQ(ReadBack(data, 8)[3], InPlaceReference(3, 5 + 3 * 3));
}

namespace
{

struct MemoryCase
{
    // Passed to StartPlatform and used as the label in failure messages; empty means the
    // platform's defaults.
    const char* szSettings;
};

class MemoryAtStops : public ApiSession, public ::testing::WithParamInterface<MemoryCase>
{
};

} // namespace

// Global memory shows the kernel's buffer as it stands at each stop: untouched until the store has executed,
// then the kernel's result; reading it changes nothing that follows. Private memory the kernel never uses
// reads as zeros in the stated layout.
TEST_P(MemoryAtStops, GlobalMemoryIsTheBufferAtTheStopAndReadingItChangesNothing)
{
    StartPlatform(GetParam().szSettings);
    constexpr std::size_t nItems = 8;
    cl_kernel kernel = BuildKernel("InPlaceLoop", "inplace");
    const std::vector<std::int32_t> initial = Ramp(nItems, -40, 13);
    std::vector<std::int32_t> expected;
    for (std::size_t i = 0; i < nItems; ++i)
    {
        expected.push_back(InPlaceReference(static_cast<std::uint32_t>(i), initial[i]));
    }
    cl_mem data = Buffer(initial);
    ASSERT_EQ(nebclInterceptSetKernelArg(kernel, 0, sizeof(cl_mem), &data), CL_SUCCESS);
    std::vector<std::string> failures;
    int nChecked = 0;
    FrontEnd frontEnd;
    // Steps through the whole kernel and checks memory at each stop where r2 already holds the
    // buffer's address. It answers STEP everywhere, so a stop that cannot be checked is passed
    // over and not reported.
    frontEnd.onEvent = [&](nebclDebugContext context, nebclDebugEvent debugEvent)
    {
        if (debugEvent == NEBCLDEBUG_EVENT_STARTED)
        {
            // Tracking can be set in STARTED only; in HALTED the call is refused. Without it r2
            // could not be read at the stops.
            const nebclDebugRegisterLocator tracked[] = {Locator("r2")};
            EXPECT_EQ(nebclDebugSetTrackingRegisters(context, tracked, 1), NEBCLDEBUG_SUCCESS);
            return NEBCLDEBUG_COMMAND_STEP;
        }
        nebclDebugPC pc = 0;
        const void* pR2 = nullptr;
        size_t nStride = 0;
        size_t nCount = 0;
        // The order counts: the program counter and the registers can be read only in HALTED, and
        // FINISHED also arrives here. The short circuit keeps those calls from being made in other
        // events.
        if (debugEvent != NEBCLDEBUG_EVENT_HALTED || nebclDebugGetProgramCounter(context, &pc) != 0 ||
            nebclDebugGetRegisterValues(context, Locator("r2"), &pR2, &nStride, &nCount) != 0 ||
            nCount != nItems)
        {
            return NEBCLDEBUG_COMMAND_STEP;
        }
        std::uint32_t nAddress = 0;
        // Takes the first value, that of work-item 0, whose element is the start of the buffer.
        // The read of all eight elements below depends on that.
        std::memcpy(&nAddress, pR2, sizeof(nAddress));
        if (pc <= 15 || nAddress == 0)
        {
            return NEBCLDEBUG_COMMAND_STEP; // the address is not computed yet
        }
        // Filled with a pattern that is in neither expected buffer, so bytes that the call leaves
        // unwritten show up as a mismatch.
        std::vector<std::int32_t> memory(nItems, 0x5A5A5A5A);
        size_t nCopied = 0;
        const nebclDebugError code =
            nebclDebugGetGlobalMemoryValues(context, 11, nAddress, nItems * 4, memory.data(), &nCopied);
        const std::vector<std::int32_t>& want = pc == s_ReturnLine ? expected : initial;
        if (code != NEBCLDEBUG_SUCCESS || nCopied != nItems * 4 || memory != want)
        {
            // Collected here and reported after the run. ASSERT macros return void, so they cannot
            // be used in a callback that returns a command.
            failures.push_back("line " + std::to_string(pc) + ": code " + std::to_string(code) + ", copied " +
                               std::to_string(nCopied) + ", data[1] " + std::to_string(memory[1]) +
                               " wanted " + std::to_string(want[1]));
        }
        // A size query needs somewhere to put the size: without it nothing is found.
        size_t nWhole = 0;
        // With no target and size 0 the call reports how many bytes lie from the address on. The
        // address is the buffer's start, so 8 elements of 4 bytes give 32.
        const nebclDebugError sizeQuery =
            nebclDebugGetGlobalMemoryValues(context, 11, nAddress, 0, nullptr, &nWhole);
        const nebclDebugError noSizePointer =
            nebclDebugGetGlobalMemoryValues(context, 11, nAddress, 0, nullptr, nullptr);
        if (sizeQuery != NEBCLDEBUG_SUCCESS || nWhole != nItems * 4 ||
            noSizePointer != NEBCLDEBUG_ERROR_NOT_FOUND)
        {
            failures.push_back("line " + std::to_string(pc) + ": size query gave " +
                               std::to_string(sizeQuery) + " with " + std::to_string(nWhole) +
                               " bytes, without a size pointer " + std::to_string(noSizePointer));
        }
        // Starts as 0xEE so that a call which writes nothing cannot pass for zeros. Asking for 4
        // bytes per item must give 32 bytes for the 8 items.
        std::vector<unsigned char> privateBytes(nItems * 4, 0xEE);
        size_t nPrivate = 0;
        if (nebclDebugGetPrivateMemoryValues(context, 14, 4, privateBytes.data(), &nPrivate) !=
                NEBCLDEBUG_SUCCESS ||
            nPrivate != nItems * 4 || privateBytes != std::vector<unsigned char>(nItems * 4, 0))
        {
            failures.push_back("line " + std::to_string(pc) +
                               ": private memory not zeros of 4 bytes per item");
        }
        // Counts only the stops that got as far as the memory checks.
        ++nChecked;
        return NEBCLDEBUG_COMMAND_STEP;
    };
    cl_event event = nullptr;
    ASSERT_EQ(Enqueue(m_Queue, kernel, nItems, frontEnd, &event), CL_SUCCESS);
    // The callback writes to locals of this test by reference, so the session must be over before
    // they are read or go out of scope.
    ASSERT_EQ(clWaitForEvents(1, &event), CL_SUCCESS);
    clReleaseEvent(event);
    // Without this, a session that never reached a checkable stop would leave the failure list
    // empty and pass.
    EXPECT_GT(nChecked, 10);
    for (const std::string& strFailure : failures)
    {
        ADD_FAILURE() << GetParam().szSettings << ": " << strFailure;
    }
    EXPECT_EQ(ReadBack(data, nItems), expected);
}

INSTANTIATE_TEST_SUITE_P(BothPathsAndFamilies, MemoryAtStops,
                         ::testing::Values(MemoryCase{""}, MemoryCase{s_Fallback}, MemoryCase{"family=old"}));

class ArgumentsAtEnqueue : public ApiSession
{
};

// The runtime hands each dispatch to the library only when its wait list completes: by then the application
// has set the argument again for the next dispatch. Each must still run with its own.
TEST_F(ArgumentsAtEnqueue, TwoDispatchesBehindAUserEventEachUseTheArgumentsOfTheirEnqueue)
{
    StartPlatform("");
    cl_kernel kernel = BuildKernel("InPlaceLoop", "inplace");
    constexpr std::size_t nItems = 8;
    // The two ramps share no value: A runs from 1 to 8 and B from 1000 down to 951. A dispatch
    // that used the other's buffer would therefore show in the results.
    const std::vector<std::int32_t> initialA = Ramp(nItems, 1, 1);
    const std::vector<std::int32_t> initialB = Ramp(nItems, 1000, -7);
    cl_mem a = Buffer(initialA);
    cl_mem b = Buffer(initialB);
    cl_int error = CL_SUCCESS;
    // Holds both dispatches back until the argument has been set twice; it must not complete
    // before the second enqueue has returned.
    cl_event gate = clCreateUserEvent(m_Context, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    // Left without a function, so this dispatch is continued while the other one is stepped. That
    // covers the argument of the enqueue in both ways of running the kernel.
    FrontEnd continueFrontEnd;
    FrontEnd stepFrontEnd;
    stepFrontEnd.onEvent = [](nebclDebugContext, nebclDebugEvent) { return NEBCLDEBUG_COMMAND_STEP; };
    cl_event events[2] = {nullptr, nullptr};
    ASSERT_EQ(nebclInterceptSetKernelArg(kernel, 0, sizeof(cl_mem), &a), CL_SUCCESS);
    ASSERT_EQ(Enqueue(m_Queue, kernel, nItems, continueFrontEnd, &events[0], 1, &gate), CL_SUCCESS);
    // Replaces the argument on the same kernel object while the first dispatch is still waiting,
    // which is the case under test.
    ASSERT_EQ(nebclInterceptSetKernelArg(kernel, 0, sizeof(cl_mem), &b), CL_SUCCESS);
    ASSERT_EQ(Enqueue(m_Queue, kernel, nItems, stepFrontEnd, &events[1], 1, &gate), CL_SUCCESS);
    ASSERT_EQ(clSetUserEventStatus(gate, CL_COMPLETE), CL_SUCCESS);
    // Both front ends live on this stack frame and both buffers are read next, so both sessions
    // must be over.
    ASSERT_EQ(clWaitForEvents(2, events), CL_SUCCESS);
    clReleaseEvent(events[0]);
    clReleaseEvent(events[1]);
    clReleaseEvent(gate);
    const std::vector<std::int32_t> resultA = ReadBack(a, nItems);
    const std::vector<std::int32_t> resultB = ReadBack(b, nItems);
    for (std::size_t i = 0; i < nItems; ++i)
    {
        EXPECT_EQ(resultA[i], InPlaceReference(static_cast<std::uint32_t>(i), initialA[i]))
            << "a[" << i << "]";
        EXPECT_EQ(resultB[i], InPlaceReference(static_cast<std::uint32_t>(i), initialB[i]))
            << "b[" << i << "]";
    }
    // STARTED and FINISHED only: a continued session without breakpoints never halts. The stepped
    // one below must have halts between the two.
    EXPECT_EQ(continueFrontEnd.events.size(), 2u);
    EXPECT_GT(stepFrontEnd.events.size(), 2u);
}

namespace
{

struct OneBufferCase
{
    const char* szName;
    const char* szSettings;
    // Given to each event alike, STARTED and FINISHED included.
    nebclDebugCommand answer;
};

class OneBufferTwice : public ApiSession, public ::testing::WithParamInterface<OneBufferCase>
{
};

} // namespace

// in and out are the same buffer: each work-item reads its element before it writes it.
TEST_P(OneBufferTwice, TheKernelSeesOneBufferThroughBothArguments)
{
    StartPlatform(GetParam().szSettings);
    cl_kernel kernel = BuildKernel("TwoBufferLoop", "twobuffer");
    constexpr std::size_t nItems = 16;
    const std::vector<std::int32_t> initial = Ramp(nItems, 3, 5);
    cl_mem both = Buffer(initial);
    // The same handle goes to arguments 0 and 1. A session that worked on a separate copy for each
    // argument could write the unchanged copy back last and lose the kernel's result.
    ASSERT_EQ(nebclInterceptSetKernelArg(kernel, 0, sizeof(cl_mem), &both), CL_SUCCESS);
    ASSERT_EQ(nebclInterceptSetKernelArg(kernel, 1, sizeof(cl_mem), &both), CL_SUCCESS);
    FrontEnd frontEnd;
    const nebclDebugCommand answer = GetParam().answer;
    frontEnd.onEvent = [answer](nebclDebugContext, nebclDebugEvent) { return answer; };
    cl_event event = nullptr;
    ASSERT_EQ(Enqueue(m_Queue, kernel, nItems, frontEnd, &event), CL_SUCCESS);
    ASSERT_EQ(clWaitForEvents(1, &event), CL_SUCCESS);
    clReleaseEvent(event);
    const std::vector<std::int32_t> result = ReadBack(both, nItems);
    for (std::size_t i = 0; i < nItems; ++i)
    {
        // Element i depends only on its own initial value, so the result is well defined although
        // input and output overlap.
        EXPECT_EQ(result[i], TwoBufferReference(static_cast<std::uint32_t>(i), initial[i]))
            << GetParam().szName << " element " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OneBufferTwice,
    ::testing::Values(OneBufferCase{"intercept, continue", "", NEBCLDEBUG_COMMAND_CONTINUE},
                      OneBufferCase{"intercept, step", "", NEBCLDEBUG_COMMAND_STEP},
                      OneBufferCase{"fallback, step", s_Fallback, NEBCLDEBUG_COMMAND_STEP}));

namespace
{

class Refusals : public ApiSession
{
};

// Counts the callbacks through an int given as user data. A refused dispatch must leave the count
// at 0, whatever the event would have been.
nebclDebugCommand CL_CALLBACK CountCalls(nebclDebugContext, nebclDebugEvent, void* pUserData)
{
    ++*static_cast<int*>(pUserData);
    return NEBCLDEBUG_COMMAND_CONTINUE;
}

} // namespace

// Dispatches that cannot be debugged are refused before anything is enqueued, and the buffer stays as it was.
TEST_F(Refusals, UndebuggableDispatchesAreRefusedWithTheirCodesAndRunNothing)
{
    StartPlatform("");
    const std::vector<std::int32_t> initial = Ramp(8, 4, 4);
    cl_mem data = nullptr;
    cl_kernel kernel = InPlaceKernelOn(initial, &data);
    cl_int error = CL_SUCCESS;
    // A queue that the library did not create lacks the interception flag.
    cl_command_queue plainQueue = clCreateCommandQueue(m_Context, m_Device, 0, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    struct Refusal
    {
        const char* szWhat;
        cl_command_queue queue;
        cl_uint nDims;
        // The row with four dimensions has only three sizes as well, so it counts on being refused
        // for nDims alone.
        size_t global[3];
        cl_int expected;
    };
    // Each row breaks one thing and is otherwise a valid dispatch. For the size limit, 2^28 items
    // times 16 bytes is 2^32, one more than the largest 32-bit value.
    const Refusal refusals[] = {
        {"no dimension", m_Queue, 0, {8, 1, 1}, NEBCLDEBUG_ENQUEUE_FAILED},
        {"four dimensions", m_Queue, 4, {8, 1, 1}, NEBCLDEBUG_ENQUEUE_FAILED},
        // 2^28 work-items of 16 result bytes each do not fit 32-bit buffer sizes.
        {"too many work-items", m_Queue, 2, {size_t(1) << 14, size_t(1) << 14, 1}, NEBCLDEBUG_ENQUEUE_FAILED},
        {"queue without interception", plainQueue, 1, {8, 1, 1}, NEBCLDEBUG_ENQUEUE_NO_INTERCEPT_QUEUE},
        {"no queue", nullptr, 1, {8, 1, 1}, CL_INVALID_COMMAND_QUEUE},
    };
    for (const Refusal& refusal : refusals)
    {
        // Fresh for each row, so that a stray callback is reported against the dispatch that
        // caused it.
        int nCalls = 0;
        cl_event event = nullptr;
        EXPECT_EQ(nebclDebugEnqueueNDRangeKernel(refusal.queue, kernel, refusal.nDims, nullptr,
                                                 refusal.global, nullptr, 0, nullptr, &event, &CountCalls,
                                                 &nCalls),
                  refusal.expected)
            << refusal.szWhat;
        // A refused enqueue must not hand out an event: a caller would have nothing to wait for,
        // and this test releases none.
        EXPECT_EQ(event, nullptr) << refusal.szWhat;
        EXPECT_EQ(nCalls, 0) << refusal.szWhat;
    }
    clReleaseCommandQueue(plainQueue);
    // Compared with the initial data and not with a reference, which shows that no refused row ran
    // the kernel.
    EXPECT_EQ(ReadBack(data, initial.size()), initial);
}

// An answer that is neither CONTINUE nor STEP executes nothing: the callback is asked again, at the same
// line.
TEST_F(Refusals, AnUnknownAnswerExecutesNothingAndAsksAgain)
{
    StartPlatform(s_Fallback);
    const std::vector<std::int32_t> initial = Ramp(8, 1, 2);
    cl_mem data = nullptr;
    cl_kernel kernel = InPlaceKernelOn(initial, &data);
    // Indexed by event and not by halt: STARTED is answered with 0, and the first three halts with
    // 7, UNINITIALIZED and -1. The fourth halt is past the end and gets CONTINUE, which gives the
    // six events expected below.
    const nebclDebugCommand answers[] = {0, 7, NEBCLDEBUG_COMMAND_UNINITIALIZED, -1};
    std::vector<nebclDebugPC> lines;
    FrontEnd frontEnd;
    frontEnd.onEvent = [&](nebclDebugContext context, nebclDebugEvent debugEvent) -> nebclDebugCommand
    {
        if (debugEvent == NEBCLDEBUG_EVENT_HALTED)
        {
            nebclDebugPC pc = 0;
            EXPECT_EQ(nebclDebugGetProgramCounter(context, &pc), NEBCLDEBUG_SUCCESS);
            lines.push_back(pc);
        }
        // Dispatch has already stored the current event, so the first call sees size 1 and takes
        // index 0.
        const std::size_t nAsked = frontEnd.events.size() - 1;
        return nAsked < std::size(answers) ? answers[nAsked] : NEBCLDEBUG_COMMAND_CONTINUE;
    };
    ASSERT_EQ(Enqueue(m_Queue, kernel, 8, frontEnd), CL_SUCCESS);
    const std::vector<nebclDebugEvent> expected = {NEBCLDEBUG_EVENT_STARTED, NEBCLDEBUG_EVENT_HALTED,
                                                   NEBCLDEBUG_EVENT_HALTED,  NEBCLDEBUG_EVENT_HALTED,
                                                   NEBCLDEBUG_EVENT_HALTED,  NEBCLDEBUG_EVENT_FINISHED};
    EXPECT_EQ(frontEnd.events, expected);
    // One line for each of the four halts; it also makes sure that lines.front() below exists.
    ASSERT_EQ(lines.size(), 4u);
    for (nebclDebugPC line : lines)
    {
        EXPECT_EQ(line, lines.front()) << "an unknown answer moved the kernel";
    }
    std::vector<std::int32_t> result = ReadBack(data, initial.size());
    for (std::size_t i = 0; i < initial.size(); ++i)
    {
        // After all the refused answers, the single CONTINUE must still run the kernel to its
        // normal result.
        EXPECT_EQ(result[i], InPlaceReference(static_cast<std::uint32_t>(i), initial[i])) << i;
    }
}
