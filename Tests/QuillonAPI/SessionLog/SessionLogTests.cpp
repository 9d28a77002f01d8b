// The usage log's lines of a debug session. The level is read once a process, so each suite runs in a process
// of its own: CallLevel with NEB_CL_DEBUG_LOG_LEVEL=7, AssertLevel with 2.
#include "../ApiSessionFixture.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace ApiTest;

namespace
{

constexpr const char* s_Fallback = "extensions=-cl_neb_object_metadata,-cl_ext_object_metadata";
// The line of PrivateLookup that stores the element looked up through the run-time index: by then the private
// array is written and r6 holds p[data & 7].
constexpr nebclDebugPC s_ResultStoreLine = 25;

std::string UsageLog()
{
    std::ifstream file("NEBQuillonAPIUsage.log");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

nebclDebugRegisterLocator Locator(const char* szName)
{
    nebclDebugRegisterLocator locator = 0;
    nebclDebugUtilStringToDebugRegisterLocator(reinterpret_cast<const cl_char*>(szName), &locator);
    return locator;
}

// What the callback does at the breakpoint, and what it saw there.
struct Visit
{
    std::vector<nebclDebugRegisterLocator> tracked;
    // Offered first, and expected to be refused.
    std::vector<nebclDebugRegisterLocator> refusedTracking;
    // Answered once at the stop before CONTINUE, when not CONTINUE itself.
    nebclDebugCommand firstAnswerAtStop = NEBCLDEBUG_COMMAND_CONTINUE;
    bool bReadMemory = false;
    std::vector<nebclDebugEvent> events;
    std::vector<std::string> failures;
    std::vector<unsigned char> straddling;
    std::vector<unsigned char> uncaptured;
};

void Expect(Visit& visit, bool bHolds, const std::string& strWhat)
{
    if (!bHolds)
    {
        visit.failures.push_back(strWhat);
    }
}

// `nCount` bytes at `address` of both work-items' private memory; false unless all were read.
bool ReadPrivate(nebclDebugContext context, nebclDebugMemoryAddress address, size_t nCount,
                 std::vector<unsigned char>& bytes)
{
    bytes.assign(2 * nCount, 0x5A);
    size_t nBytes = 0;
    return nebclDebugGetPrivateMemoryValues(context, address, nCount, bytes.data(), &nBytes) ==
               NEBCLDEBUG_SUCCESS &&
           nBytes == bytes.size();
}

void ReadAtStop(nebclDebugContext context, Visit& visit)
{
    // Bytes 14 and 15 of row 0 and bytes 0 and 1 of row 1.
    Expect(visit, ReadPrivate(context, 14, 4, visit.straddling), "private memory across a row");
    Expect(visit, ReadPrivate(context, 0x10000, 2, visit.uncaptured), "private memory never captured");
    const void* pValues = nullptr;
    size_t nStride = 0;
    size_t nCount = 0;
    Expect(visit,
           nebclDebugGetRegisterValues(context, Locator("r6"), &pValues, &nStride, &nCount) ==
               NEBCLDEBUG_SUCCESS,
           "r6");
    nebclDebugRegisterLocator active[64] = {};
    Expect(visit, nebclDebugGetActiveRegisters(context, active, 64) == NEBCLDEBUG_SUCCESS,
           "active registers");
}

nebclDebugCommand CL_CALLBACK StopOnceAtTheResultStore(nebclDebugContext context, nebclDebugEvent debugEvent,
                                                       void* pUserData)
{
    Visit& visit = *static_cast<Visit*>(pUserData);
    visit.events.push_back(debugEvent);
    if (debugEvent == NEBCLDEBUG_EVENT_STARTED)
    {
        if (!visit.refusedTracking.empty())
        {
            Expect(visit,
                   nebclDebugSetTrackingRegisters(context, visit.refusedTracking.data(),
                                                  visit.refusedTracking.size()) == NEBCLDEBUG_ERROR_NOT_FOUND,
                   "tracking a locator that is no register");
        }
        Expect(visit,
               nebclDebugSetTrackingRegisters(context, visit.tracked.data(), visit.tracked.size()) ==
                   NEBCLDEBUG_SUCCESS,
               "tracking");
        Expect(visit, nebclDebugSetBreakpoint(context, s_ResultStoreLine, 0, nullptr) == NEBCLDEBUG_SUCCESS,
               "breakpoint");
        return NEBCLDEBUG_COMMAND_CONTINUE;
    }
    if (debugEvent != NEBCLDEBUG_EVENT_HALTED)
    {
        return NEBCLDEBUG_COMMAND_CONTINUE;
    }
    if (visit.bReadMemory)
    {
        ReadAtStop(context, visit);
        visit.bReadMemory = false;
    }
    const nebclDebugCommand answer = visit.firstAnswerAtStop;
    visit.firstAnswerAtStop = NEBCLDEBUG_COMMAND_CONTINUE;
    return answer;
}

class SessionLog : public ApiSession
{
protected:
    // The lines written since the test began: the suite's tests share their process's log.
    std::string NewLogLines() const { return UsageLog().substr(m_nLogStart); }

    void SetUp() override
    {
        // The process's first export call empties a log that an earlier run left.
        nebclDebugUtilStringToDebugRegisterLocator(nullptr, nullptr);
        m_nLogStart = UsageLog().size();
    }

    cl_int Debug(Visit& visit, const size_t* pLocal = nullptr, size_t nItems = 2)
    {
        cl_kernel kernel = BuildKernel("PrivateLookup", "lookup");
        // data[0] = 3, data[1] = 8; p[k] = data + 10 k.
        cl_mem data = Buffer(Ramp(nItems, 3, 5));
        EXPECT_EQ(nebclInterceptSetKernelArg(kernel, 0, sizeof(cl_mem), &data), CL_SUCCESS);
        const size_t global[1] = {nItems};
        cl_event event = nullptr;
        const cl_int result =
            nebclDebugEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, global, pLocal, 0, nullptr, &event,
                                           &StopOnceAtTheResultStore, &visit);
        if (event != nullptr)
        {
            EXPECT_EQ(clWaitForEvents(1, &event), CL_SUCCESS);
            clReleaseEvent(event);
        }
        for (const std::string& strFailure : visit.failures)
        {
            ADD_FAILURE() << strFailure;
        }
        return result;
    }

    std::size_t m_nLogStart = 0;
};

using CallLevel = SessionLog;
using AssertLevel = SessionLog;

} // namespace

// The tracking line names every register as it is put into the set (a refused set ends its line too), and
// the memory and register lines show the bytes that the caller receives.
TEST_F(CallLevel, TrackingMemoryAndRegisterLinesShowWhatTheCallsDo)
{
    StartPlatform("");
    Visit visit;
    visit.tracked = {Locator("r6"), Locator("r6")};
    // 0x20000 has no register name: the set is refused after the names before it.
    visit.refusedTracking = {Locator("r6"), 0x20000};
    visit.bReadMemory = true;
    ASSERT_EQ(Debug(visit), CL_SUCCESS);

    // p[3] = 33 and 38 end row 0; p[4] = 43 and 48 begin row 1.
    EXPECT_EQ(visit.straddling, (std::vector<unsigned char>{0, 0, 0x2B, 0, 0, 0, 0x30, 0}));
    EXPECT_EQ(visit.uncaptured, (std::vector<unsigned char>(4, 0)));
    const std::string strLog = NewLogLines();
    const char* expectedLines[] = {
        "PrivateUAVAccess8 r6 \nnebclDebugSetTrackingRegisters() returned 5\n",
        "PrivateUAVAccess8 r6 r6 \n",
        "0x0000000e - 0x00000010: 0x00 0x00 \n0x00000010 - 0x00000012: 0x2b 0x00 \n",
        "0x00010000 - 0x00010002: Zeros\n",
        // r6 = p[3 & 7] = 33 in its first component.
        "r6, Work item 0 =\n21 00 00 00 ",
        "nebclDebugGetPrivateMemoryValues() returned 0\n",
    };
    for (const char* szLine : expectedLines)
    {
        EXPECT_NE(strLog.find(szLine), std::string::npos) << "missing: " << szLine << "\nlog:\n" << strLog;
    }
}

// At the assertion level a session writes only its assertion lines: an unknown answer, and nothing of the
// queries that succeed.
TEST_F(AssertLevel, AnUnknownAnswerIsTheOnlyLineOfASession)
{
    StartPlatform("");
    Visit visit;
    visit.tracked = {Locator("r6")};
    visit.bReadMemory = true;
    visit.firstAnswerAtStop = nebclDebugCommand(7);
    ASSERT_EQ(Debug(visit), CL_SUCCESS);
    EXPECT_EQ(visit.events,
              (std::vector<nebclDebugEvent>{NEBCLDEBUG_EVENT_STARTED, NEBCLDEBUG_EVENT_HALTED,
                                            NEBCLDEBUG_EVENT_HALTED, NEBCLDEBUG_EVENT_FINISHED}));
    EXPECT_EQ(NewLogLines(), "Assert: DoDebugging CLD_Break( \"Unrecognized debug command\" )\n");
}

// The OpenCL host names its own function in its assertion lines.
TEST_F(AssertLevel, TheHostNamesTheFunctionWhoseCheckFailed)
{
    StartPlatform(s_Fallback);
    Visit visit;
    visit.tracked = {Locator("r6")};
    // The kernel allows 64 work-items in a group; the dummy that stands for it on the application's queue
    // allows more.
    const size_t local[1] = {128};
    EXPECT_EQ(Debug(visit, local, 128), NEBCLDEBUG_ENQUEUE_FAILED);
    EXPECT_EQ(visit.events, (std::vector<nebclDebugEvent>{NEBCLDEBUG_EVENT_ERROR}));
    const std::string strLog = NewLogLines();
    EXPECT_NE(strLog.find("Assert: ExecuteShader CLD_Break( \"Error: Local group size is too large.\" )\n"),
              std::string::npos)
        << strLog;
}
