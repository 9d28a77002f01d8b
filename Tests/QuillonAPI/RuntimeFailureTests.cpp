// Every runtime call that a debug session makes, failed in turn: the front end gets the kernel's right result
// or an error, never a success with a wrong buffer, and the session leaves no runtime object behind.
#include "ApiSessionFixture.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace ApiTest;

namespace
{

constexpr const char* s_Fallback = "extensions=-cl_neb_object_metadata,-cl_ext_object_metadata";

const char* const s_FailedEntries[] = {
    "clGetPlatformInfo",
    "clGetDeviceInfo",
    "clGetCommandQueueInfo",
    "clGetKernelInfo",
    "clGetProgramInfo",
    "clGetEventInfo",
    "clCreateCommandQueue",
    "clCreateBuffer",
    "clCreateProgramWithBinary",
    "clCreateProgramWithSource",
    "clBuildProgram",
    "clCreateKernel",
    "clSetKernelArg",
    "clEnqueueNDRangeKernel",
    "clEnqueueReadBuffer",
    "clEnqueueWriteBuffer",
    "clEnqueueCopyBuffer",
    "clEnqueueMapBuffer",
    "clEnqueueUnmapMemObject",
    "clFinish",
    "clWaitForEvents",
    "clReleaseEvent",
    "clRetainContext",
    "clGetKernelWorkGroupInfo",
    "clRetainKernel",
};
const int s_FailedCalls[] = {1, 2, 3, 6};

struct Outcome
{
    std::string what;
    cl_int enqueueResult = CL_SUCCESS;
    cl_int eventStatus = CL_COMPLETE;
    std::vector<nebclDebugEvent> events;
};

nebclDebugCommand CL_CALLBACK StepAlways(nebclDebugContext context, nebclDebugEvent debugEvent,
                                         void* pUserData)
{
    auto& outcome = *static_cast<Outcome*>(pUserData);
    outcome.events.push_back(debugEvent);
    if (debugEvent == NEBCLDEBUG_EVENT_STARTED)
    {
        const nebclDebugRegisterLocator tracked[] = {3};
        nebclDebugSetTrackingRegisters(context, tracked, 1);
    }
    return outcome.events.size() > 5000 ? NEBCLDEBUG_COMMAND_CONTINUE : NEBCLDEBUG_COMMAND_STEP;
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

class RuntimeFailures : public ApiSession, public ::testing::WithParamInterface<const char*>
{
protected:
    Outcome RunWithFailure(const std::string& strFailure, const std::vector<std::int32_t>& initial,
                           cl_mem data, cl_kernel kernel)
    {
        Outcome outcome;
        outcome.what = strFailure;
        EXPECT_EQ(clEnqueueWriteBuffer(m_Queue, data, CL_TRUE, 0, initial.size() * 4, initial.data(), 0,
                                       nullptr, nullptr),
                  CL_SUCCESS);
        EXPECT_TRUE(Control().Configure("fail=" + strFailure)) << strFailure;
        const size_t global[1] = {initial.size()};
        cl_event event = nullptr;
        outcome.enqueueResult = nebclDebugEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, global, nullptr,
                                                               0, nullptr, &event, &StepAlways, &outcome);
        // The test's own wait may be the call that fails; the failure is taken once.
        for (int nTry = 0; event != nullptr && nTry < 3 && clWaitForEvents(1, &event) != CL_SUCCESS; ++nTry)
        {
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
    std::string strLiveBefore = LiveObjects();
    for (int nStable = 0, nWait = 0; nStable < 20 && nWait < 400; ++nWait)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::string strNow = LiveObjects();
        nStable = strNow == strLiveBefore ? nStable + 1 : 0;
        strLiveBefore = strNow;
    }
    for (const char* szEntry : s_FailedEntries)
    {
        for (int nCall : s_FailedCalls)
        {
            const Outcome outcome =
                RunWithFailure(std::string(szEntry) + ":" + std::to_string(nCall), initial, data, kernel);
            const std::vector<std::int32_t> result = ReadBack(data, initial.size());
            const bool bReportedSuccess =
                outcome.enqueueResult == CL_SUCCESS && outcome.eventStatus == CL_COMPLETE;
            if (bReportedSuccess)
            {
                EXPECT_EQ(result, expected) << outcome.what << ": success with a wrong buffer";
            }
            else
            {
                EXPECT_TRUE(result == expected || result == initial)
                    << outcome.what << ": a half or double run (enqueue " << outcome.enqueueResult
                    << ", event " << outcome.eventStatus << ")";
            }
            EXPECT_TRUE(WellFormed(outcome.events))
                << outcome.what << ": " << outcome.events.size() << " events";
            EXPECT_EQ(LiveObjectsSettledAt(strLiveBefore), strLiveBefore)
                << outcome.what << ": runtime objects left behind";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, RuntimeFailures, ::testing::Values("", s_Fallback));
