// How a session ends when something goes wrong around it: a kernel that the device aborts, a failed wait for
// the last run, a context that never hands its dispatches over, a front end that runs out of memory, and a
// context held on to after its session ended.
#include "ApiSessionFixture.h"

#include <chrono>
#include <new>
#include <string>
#include <thread>
#include <vector>

using namespace ApiTest;

namespace
{

constexpr const char* s_Fallback = "extensions=-cl_neb_object_metadata,-cl_ext_object_metadata";
// StoreThenEndlessLoop.il, lines counted from 0: the return behind the loop that never ends.
constexpr nebclDebugPC s_BehindTheLoop = 16;

struct Recorder
{
    std::vector<nebclDebugEvent> events;
    nebclDebugContext context = nullptr;
    nebclDebugPC breakpoint = 0;
    bool bThrowAtStart = false;
};

nebclDebugCommand CL_CALLBACK Record(nebclDebugContext context, nebclDebugEvent debugEvent, void* pUserData)
{
    Recorder& recorder = *static_cast<Recorder*>(pUserData);
    recorder.context = context;
    if (RecordEvent(recorder.events, context, debugEvent))
    {
        return NEBCLDEBUG_COMMAND_CONTINUE;
    }
    if (debugEvent == NEBCLDEBUG_EVENT_STARTED && recorder.bThrowAtStart)
    {
        // A front end written in C++ whose callback ran out of memory.
        throw std::bad_alloc();
    }
    if (debugEvent == NEBCLDEBUG_EVENT_STARTED && recorder.breakpoint != 0)
    {
        nebclDebugPC placed = 0;
        EXPECT_EQ(nebclDebugSetBreakpoint(context, recorder.breakpoint, 0, &placed), NEBCLDEBUG_SUCCESS);
        EXPECT_EQ(placed, recorder.breakpoint);
    }
    return NEBCLDEBUG_COMMAND_CONTINUE;
}

// The runtime objects that exist, by kind, once they have stopped changing: the runtime lets go of a
// completed command's event on its own thread, a moment after the event completes.
std::string SettledLiveObjects()
{
    auto live = []
    {
        std::string strLive;
        for (const char* szKind : {"context", "queue", "mem", "program", "kernel", "event"})
        {
            strLive += std::string(szKind) + " " +
                       std::to_string(Control().Count(std::string("live.") + szKind)) + ", ";
        }
        return strLive;
    };
    std::string strLive = live();
    for (int nStable = 0, nWait = 0; nStable < 20 && nWait < 400; ++nWait)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::string strNow = live();
        nStable = strNow == strLive ? nStable + 1 : 0;
        strLive = strNow;
    }
    return strLive;
}

class SessionEnd : public ApiSession, public ::testing::WithParamInterface<const char*>
{
protected:
    // Debugs `kernel` over `nItems` work-items; the enqueue's result, with the dispatch's final status in
    // `*pStatus` when the enqueue handed out an event.
    cl_int Debug(cl_kernel kernel, std::size_t nItems, Recorder& recorder, cl_int* pStatus)
    {
        const size_t global[1] = {nItems};
        cl_event event = nullptr;
        const cl_int result = nebclDebugEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, global, nullptr, 0,
                                                             nullptr, &event, &Record, &recorder);
        *pStatus = CL_COMPLETE;
        if (event != nullptr)
        {
            clWaitForEvents(1, &event);
            clGetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(*pStatus), pStatus, nullptr);
            clReleaseEvent(event);
        }
        return result;
    }

    bool Fallback() const { return std::string(GetParam()) == s_Fallback; }
};

} // namespace

// The run to the breakpoint behind the loop never gets there: the device aborts it. That is no stop, and the
// dispatch, which the kernel alone could not complete either, ends with the device's error.
TEST_P(SessionEnd, ARunThatTheDeviceAbortsFailsItsCommandAndTheDispatch)
{
    StartPlatform(std::string(GetParam()) + ";budget=20000");
    cl_kernel kernel = BuildKernel("StoreThenEndlessLoop", "store_then_loop");
    const std::vector<std::int32_t> initial = Ramp(4, 100, 1);
    cl_mem data = Buffer(initial);
    ASSERT_EQ(nebclInterceptSetKernelArg(kernel, 0, sizeof(cl_mem), &data), CL_SUCCESS);
    Recorder recorder;
    recorder.breakpoint = s_BehindTheLoop;
    cl_int status = CL_COMPLETE;
    const cl_int result = Debug(kernel, initial.size(), recorder, &status);
    EXPECT_EQ(recorder.events,
              (std::vector<nebclDebugEvent>{NEBCLDEBUG_EVENT_STARTED, NEBCLDEBUG_EVENT_FINISHED}))
        << "a halt behind a loop that never ends";
    if (Fallback())
    {
        EXPECT_EQ(result, NEBCLDEBUG_ENQUEUE_FAILED);
    }
    else
    {
        EXPECT_EQ(result, CL_SUCCESS);
        EXPECT_EQ(status, CL_OUT_OF_RESOURCES) << "the dispatch of an aborted kernel completed";
    }
    // The kernel alone stores before its loop, and is then aborted.
    const std::vector<std::int32_t> stored = Ramp(4, 0, 1);
    const std::vector<std::int32_t> after = ReadBack(data, initial.size());
    EXPECT_TRUE(after == initial || after == stored) << "data[0] = " << after[0];
}

// The wait for the last, unpatched run fails, but the run itself completes: the dispatch is done, and the
// buffers hold the kernel's result by the time the enqueue has returned.
TEST_F(SessionEnd, AFailedWaitForTheUnpatchedRunIsNotTheRunsFailure)
{
    StartPlatform(s_Fallback);
    const std::vector<std::int32_t> initial = Ramp(64, 5, 3);
    std::vector<std::int32_t> expected;
    for (std::size_t i = 0; i < initial.size(); ++i)
    {
        expected.push_back(InPlaceReference(static_cast<std::uint32_t>(i), initial[i]));
    }
    cl_mem data = nullptr;
    cl_kernel kernel = InPlaceKernelOn(initial, &data);
    // On the fallback path the whole session runs inside the enqueue; without an event the test waits for
    // nothing of its own.
    const size_t global[1] = {initial.size()};
    auto enqueue = [&](Recorder& recorder)
    {
        return nebclDebugEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, global, nullptr, 0, nullptr,
                                              nullptr, &Record, &recorder);
    };
    Recorder clean;
    const unsigned long long nWaitsBefore = Control().Count("calls.clWaitForEvents");
    ASSERT_EQ(enqueue(clean), CL_SUCCESS);
    const unsigned long long nWaits = Control().Count("calls.clWaitForEvents") - nWaitsBefore;
    ASSERT_EQ(ReadBack(data, initial.size()), expected);

    // A fast continue's run is the session's last wait.
    ASSERT_EQ(clEnqueueWriteBuffer(m_Queue, data, CL_TRUE, 0, initial.size() * 4, initial.data(), 0, nullptr,
                                   nullptr),
              CL_SUCCESS);
    ASSERT_TRUE(Control().Configure("fail=clWaitForEvents:" + std::to_string(nWaits)));
    Recorder recorder;
    EXPECT_EQ(enqueue(recorder), CL_SUCCESS);
    EXPECT_EQ(ReadBack(data, initial.size()), expected);
    EXPECT_EQ(recorder.events,
              (std::vector<nebclDebugEvent>{NEBCLDEBUG_EVENT_STARTED, NEBCLDEBUG_EVENT_FINISHED}));
}

// A queue made through the intercept on a context made without it carries the intercept flag, but the
// runtime never hands its dispatches to the library: the session must not wait for a callback that never
// comes.
TEST_F(SessionEnd, AQueueOfAContextMadeWithoutTheInterceptIsStillDebugged)
{
    Control().Reset();
    Open([](cl_device_id device, cl_int* pError)
         { return clCreateContext(nullptr, 1, &device, nullptr, nullptr, pError); },
         [](cl_context context, cl_device_id device, cl_int* pError)
         { return nebclInterceptCreateCommandQueue(context, device, 0, pError); });
    const std::vector<std::int32_t> initial = Ramp(16, -7, 5);
    cl_mem data = nullptr;
    cl_kernel kernel = InPlaceKernelOn(initial, &data);
    const std::string strLiveBefore = SettledLiveObjects();
    Recorder recorder;
    cl_int status = CL_COMPLETE;
    ASSERT_EQ(Debug(kernel, initial.size(), recorder, &status), CL_SUCCESS);
    EXPECT_EQ(status, CL_COMPLETE);
    EXPECT_EQ(recorder.events,
              (std::vector<nebclDebugEvent>{NEBCLDEBUG_EVENT_STARTED, NEBCLDEBUG_EVENT_FINISHED}));
    std::vector<std::int32_t> expected;
    for (std::size_t i = 0; i < initial.size(); ++i)
    {
        expected.push_back(InPlaceReference(static_cast<std::uint32_t>(i), initial[i]));
    }
    EXPECT_EQ(ReadBack(data, initial.size()), expected);
    EXPECT_EQ(SettledLiveObjects(), strLiveBefore) << "the session's objects were left behind";
}

// Memory that runs out in the middle of a run ends the session on both paths: its objects go, its context
// is no longer valid, and the application's dispatch still runs as the kernel alone would run it.
TEST_P(SessionEnd, AnAllocationFailureInTheRunEndsTheSession)
{
    StartPlatform(GetParam());
    const std::vector<std::int32_t> initial = Ramp(16, 2, 9);
    cl_mem data = nullptr;
    cl_kernel kernel = InPlaceKernelOn(initial, &data);
    const std::string strLiveBefore = SettledLiveObjects();
    Recorder recorder;
    recorder.bThrowAtStart = true;
    cl_int status = CL_COMPLETE;
    const cl_int result = Debug(kernel, initial.size(), recorder, &status);
    EXPECT_EQ(recorder.events, (std::vector<nebclDebugEvent>{NEBCLDEBUG_EVENT_STARTED}));
    size_t nBreakpoints = 0;
    EXPECT_EQ(nebclDebugGetNumBreakpoints(recorder.context, &nBreakpoints), NEBCLDEBUG_ERROR_INVALID_CONTEXT);
    EXPECT_EQ(SettledLiveObjects(), strLiveBefore) << "the session's objects were left behind";
    if (Fallback())
    {
        EXPECT_EQ(result, CL_OUT_OF_HOST_MEMORY);
        EXPECT_EQ(ReadBack(data, initial.size()), initial);
    }
    else
    {
        // Nothing had reached the buffers: the runtime runs the dispatch itself.
        EXPECT_EQ(result, CL_SUCCESS);
        EXPECT_EQ(status, CL_COMPLETE);
        std::vector<std::int32_t> expected;
        for (std::size_t i = 0; i < initial.size(); ++i)
        {
            expected.push_back(InPlaceReference(static_cast<std::uint32_t>(i), initial[i]));
        }
        EXPECT_EQ(ReadBack(data, initial.size()), expected);
    }
}

// Sessions one after another are often allocated where the last one was. A context kept from an ended
// session must still be unknown to every export, not name the live session that took its place.
TEST_P(SessionEnd, AContextOfAnEndedSessionNeverReachesALaterOne)
{
    StartPlatform(GetParam());
    const std::vector<std::int32_t> initial = Ramp(8, 1, 1);
    cl_mem data = nullptr;
    cl_kernel kernel = InPlaceKernelOn(initial, &data);
    std::vector<nebclDebugContext> ended;
    for (int nSession = 0; nSession < 12; ++nSession)
    {
        struct StaleCheck
        {
            std::vector<nebclDebugContext>* pEnded;
            std::vector<std::string> failures;
            nebclDebugContext context = nullptr;
        } check{&ended, {}, nullptr};
        auto callback = [](nebclDebugContext context, nebclDebugEvent debugEvent,
                           void* pUserData) -> nebclDebugCommand
        {
            StaleCheck& c = *static_cast<StaleCheck*>(pUserData);
            c.context = context;
            if (debugEvent != NEBCLDEBUG_EVENT_STARTED)
            {
                return NEBCLDEBUG_COMMAND_CONTINUE;
            }
            for (nebclDebugContext stale : *c.pEnded)
            {
                size_t nBreakpoints = 0;
                const nebclDebugError code = nebclDebugGetNumBreakpoints(stale, &nBreakpoints);
                if (code != NEBCLDEBUG_ERROR_INVALID_CONTEXT)
                {
                    c.failures.push_back("an ended session's context gave " + std::to_string(code));
                }
            }
            return NEBCLDEBUG_COMMAND_CONTINUE;
        };
        const size_t global[1] = {initial.size()};
        cl_event event = nullptr;
        ASSERT_EQ(nebclDebugEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, global, nullptr, 0, nullptr,
                                                 &event, callback, &check),
                  CL_SUCCESS);
        ASSERT_EQ(clWaitForEvents(1, &event), CL_SUCCESS);
        clReleaseEvent(event);
        for (const std::string& strFailure : check.failures)
        {
            ADD_FAILURE() << "session " << nSession << ": " << strFailure;
        }
        ended.push_back(check.context);
    }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, SessionEnd, ::testing::Values("", s_Fallback));
