// Every runtime call that a debug session makes, failed in turn: the front end gets the kernel's right result
// or an error, never a success with a wrong buffer, and the session leaves no runtime object behind. The
// calls are counted in a session without failures first, so that the last ones (the write-back, the
// unpatched run of a fast continue) are failed as surely as the first.
#include "ApiSessionFixture.h"

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace ApiTest;

namespace
{

constexpr const char* s_Fallback = "extensions=-cl_neb_object_metadata,-cl_ext_object_metadata";
// InPlaceLoop.il, lines counted from 0.
constexpr nebclDebugPC s_LoopBodyLine = 20;

// Every runtime entry that the library calls; those a session does not call are skipped.
const char* const s_Entries[] = {
    "clBuildProgram",
    "clCreateBuffer",
    "clCreateCommandQueue",
    "clCreateCommandQueueWithProperties",
    "clCreateImage",
    "clCreateImage2D",
    "clCreateImage3D",
    "clCreateKernel",
    "clCreateProgramWithBinary",
    "clCreateProgramWithSource",
    "clEnqueueCopyBuffer",
    "clEnqueueCopyImage",
    "clEnqueueMapBuffer",
    "clEnqueueMapImage",
    "clEnqueueNDRangeKernel",
    "clEnqueueUnmapMemObject",
    "clFinish",
    "clGetCommandQueueInfo",
    "clGetContextInfo",
    "clGetDeviceIDs",
    "clGetDeviceInfo",
    "clGetEventInfo",
    "clGetExtensionFunctionAddress",
    "clGetExtensionFunctionAddressForPlatform",
    "clGetImageInfo",
    "clGetKernelInfo",
    "clGetKernelWorkGroupInfo",
    "clGetMemObjectInfo",
    "clGetPlatformIDs",
    "clGetPlatformInfo",
    "clGetProgramBuildInfo",
    "clGetProgramInfo",
    "clReleaseCommandQueue",
    "clReleaseContext",
    "clReleaseEvent",
    "clReleaseKernel",
    "clReleaseMemObject",
    "clReleaseProgram",
    "clRetainContext",
    "clRetainKernel",
    "clSetKernelArg",
    "clWaitForEvents",
};

// How the front end drives the session.
enum class Drive
{
    StepToTheEnd,       // ends with the write-back of the copies
    FastContinue,       // ends with the unpatched run
    BreakpointToTheEnd, // continues through a breakpoint in every pass, then the write-back
};

const char* DriveName(Drive drive)
{
    switch (drive)
    {
    case Drive::StepToTheEnd:
        return "step";
    case Drive::FastContinue:
        return "fast continue";
    default:
        return "breakpoint";
    }
}

struct Outcome
{
    std::string what;
    Drive drive = Drive::StepToTheEnd;
    cl_int enqueueResult = CL_SUCCESS;
    cl_int eventStatus = CL_COMPLETE;
    std::vector<nebclDebugEvent> events;
};

nebclDebugCommand CL_CALLBACK Answer(nebclDebugContext context, nebclDebugEvent debugEvent, void* pUserData)
{
    auto& outcome = *static_cast<Outcome*>(pUserData);
    if (RecordEvent(outcome.events, context, debugEvent))
    {
        return NEBCLDEBUG_COMMAND_CONTINUE;
    }
    if (debugEvent == NEBCLDEBUG_EVENT_STARTED)
    {
        const nebclDebugRegisterLocator tracked[] = {3};
        nebclDebugSetTrackingRegisters(context, tracked, 1);
        if (outcome.drive == Drive::BreakpointToTheEnd)
        {
            nebclDebugPC placed = 0;
            nebclDebugSetBreakpoint(context, s_LoopBodyLine, 0, &placed);
        }
    }
    return outcome.drive == Drive::StepToTheEnd ? NEBCLDEBUG_COMMAND_STEP : NEBCLDEBUG_COMMAND_CONTINUE;
}

bool WellFormed(const std::vector<nebclDebugEvent>& events)
{
    if (events.empty())
    {
        return true;
    }
    if (events.size() == 1)
    {
        return events[0] == NEBCLDEBUG_EVENT_ERROR;
    }
    for (std::size_t i = 1; i + 1 < events.size(); ++i)
    {
        if (events[i] != NEBCLDEBUG_EVENT_HALTED)
        {
            return false;
        }
    }
    return events.front() == NEBCLDEBUG_EVENT_STARTED && events.back() == NEBCLDEBUG_EVENT_FINISHED;
}

// The runtime objects that exist, by kind.
std::string LiveObjects()
{
    std::string strLive;
    for (const char* szKind : {"context", "queue", "mem", "sampler", "program", "kernel", "event"})
    {
        strLive +=
            std::string(szKind) + " " + std::to_string(Control().Count(std::string("live.") + szKind)) + ", ";
    }
    return strLive;
}

// The runtime lets go of a completed command's event on its own thread, a moment after the event completes.
std::string LiveObjectsSettledAt(const std::string& strExpected)
{
    std::string strLive = LiveObjects();
    for (int nWait = 0; nWait < 200 && strLive != strExpected; ++nWait)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        strLive = LiveObjects();
    }
    return strLive;
}

// The runtime objects once they have stopped changing.
std::string SettledLiveObjects()
{
    std::string strLive = LiveObjects();
    for (int nStable = 0, nWait = 0; nStable < 20 && nWait < 400; ++nWait)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::string strNow = LiveObjects();
        nStable = strNow == strLive ? nStable + 1 : 0;
        strLive = strNow;
    }
    return strLive;
}

std::map<std::string, unsigned long long> CallCounts()
{
    std::map<std::string, unsigned long long> counts;
    for (const char* szEntry : s_Entries)
    {
        counts[szEntry] = Control().Count(std::string("calls.") + szEntry);
    }
    return counts;
}

// The calls of one entry to fail: the first few, one further on, and the last three, where a session writes
// its copies back or runs the kernel unpatched.
std::set<unsigned long long> CallsToFail(unsigned long long nCalls)
{
    std::set<unsigned long long> calls;
    for (unsigned long long nCall : {1ull, 2ull, 3ull, 6ull, nCalls - 2, nCalls - 1, nCalls})
    {
        if (nCall >= 1 && nCall <= nCalls)
        {
            calls.insert(nCall);
        }
    }
    return calls;
}

class RuntimeFailures : public ApiSession, public ::testing::WithParamInterface<const char*>
{
protected:
    // One session with `strFailure` in force from the enqueue to the end of the test's wait; the calls of
    // every entry in that span are added to `pCalls` when it is given.
    Outcome Run(Drive drive, const std::string& strFailure, const std::vector<std::int32_t>& initial,
                cl_mem data, cl_kernel kernel, std::map<std::string, unsigned long long>* pCalls = nullptr)
    {
        Outcome outcome;
        outcome.what =
            std::string(DriveName(drive)) + ", " + (strFailure.empty() ? "no failure" : strFailure);
        outcome.drive = drive;
        EXPECT_EQ(clEnqueueWriteBuffer(m_Queue, data, CL_TRUE, 0, initial.size() * 4, initial.data(), 0,
                                       nullptr, nullptr),
                  CL_SUCCESS);
        if (!strFailure.empty())
        {
            EXPECT_TRUE(Control().Configure("fail=" + strFailure)) << strFailure;
        }
        const std::map<std::string, unsigned long long> before = CallCounts();
        const size_t global[1] = {initial.size()};
        cl_event event = nullptr;
        outcome.enqueueResult = nebclDebugEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, global, nullptr,
                                                               0, nullptr, &event, &Answer, &outcome);
        // The test's own wait may be the call that fails; the failure is taken once.
        for (int nTry = 0; event != nullptr && nTry < 3 && clWaitForEvents(1, &event) != CL_SUCCESS; ++nTry)
        {
        }
        if (pCalls != nullptr)
        {
            for (const auto& [strEntry, nCount] : CallCounts())
            {
                (*pCalls)[strEntry] = nCount - before.at(strEntry);
            }
        }
        // Failures not yet taken must not hit the test's own calls.
        Control().Reset();
        EXPECT_TRUE(Control().Configure(GetParam()));
        if (outcome.enqueueResult == CL_SUCCESS && event != nullptr)
        {
            clGetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(outcome.eventStatus),
                           &outcome.eventStatus, nullptr);
        }
        // A failed session of the fallback path still hands over the completed event of its stand-in
        // dispatch.
        if (event != nullptr)
        {
            clReleaseEvent(event);
        }
        return outcome;
    }
};

} // namespace

TEST_P(RuntimeFailures, AFailedCallGivesTheRightResultOrAnErrorAndLeavesNoObject)
{
    StartPlatform(GetParam());
    cl_kernel kernel = BuildKernel("InPlaceLoop", "inplace");
    const std::vector<std::int32_t> initial = Ramp(8, 9, 4);
    std::vector<std::int32_t> expected;
    for (std::size_t i = 0; i < initial.size(); ++i)
    {
        expected.push_back(InPlaceReference(static_cast<std::uint32_t>(i), initial[i]));
    }
    cl_mem data = Buffer(initial);
    ASSERT_EQ(nebclInterceptSetKernelArg(kernel, 0, sizeof(cl_mem), &data), CL_SUCCESS);
    // The objects of earlier tests may still be on their way out.
    std::string strLiveBefore = SettledLiveObjects();
    for (Drive drive : {Drive::StepToTheEnd, Drive::FastContinue, Drive::BreakpointToTheEnd})
    {
        std::map<std::string, unsigned long long> calls;
        const Outcome clean = Run(drive, "", initial, data, kernel, &calls);
        ASSERT_EQ(clean.enqueueResult, CL_SUCCESS) << clean.what;
        ASSERT_EQ(ReadBack(data, initial.size()), expected) << clean.what;
        ASSERT_GT(calls["clEnqueueNDRangeKernel"], 0u) << clean.what;
        for (const auto& [strEntry, nCalls] : calls)
        {
            for (unsigned long long nCall : CallsToFail(nCalls))
            {
                const Outcome outcome =
                    Run(drive, strEntry + ":" + std::to_string(nCall), initial, data, kernel);
                const std::vector<std::int32_t> result = ReadBack(data, initial.size());
                const bool bReportedSuccess =
                    outcome.enqueueResult == CL_SUCCESS && outcome.eventStatus == CL_COMPLETE;
                if (bReportedSuccess)
                {
                    EXPECT_EQ(result, expected)
                        << outcome.what << " of " << nCalls << ": success with a wrong buffer";
                }
                else
                {
                    EXPECT_TRUE(result == expected || result == initial)
                        << outcome.what << " of " << nCalls << ": a half or double run (enqueue "
                        << outcome.enqueueResult << ", event " << outcome.eventStatus << ")";
                }
                EXPECT_TRUE(WellFormed(outcome.events))
                    << outcome.what << ": " << outcome.events.size() << " events";
                // A refused release keeps its object: the runtime, not the session, holds on to it.
                if (strEntry.rfind("clRelease", 0) == 0)
                {
                    strLiveBefore = SettledLiveObjects();
                    continue;
                }
                EXPECT_EQ(LiveObjectsSettledAt(strLiveBefore), strLiveBefore)
                    << outcome.what << ": runtime objects left behind";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, RuntimeFailures, ::testing::Values("", s_Fallback));
