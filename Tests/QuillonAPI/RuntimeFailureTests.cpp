// Every platform call that a whole debug session makes, failed in turn: the OpenCL runtime's, the compiler
// library's and the low-level runtime's; on both enqueue paths; stepping, continuing and stopping at a
// breakpoint; for a kernel with a loop, one with local memory and one with images. For each failure:
//  - no success is reported with a wrong result;
//  - the application's data is untouched or as the kernel alone leaves it, and stays so after the enqueue
//    has returned;
//  - the session ends (its context is no longer valid) and leaves no runtime object behind;
//  - a front end whose enqueue succeeded has heard STARTED or ERROR, and its events are well formed.
//
// The calls are counted in a session without failures first. CI tries a sample of each session's calls (each
// OpenCL entry's first and last calls; the first, the last and a few between of the other libraries);
// QUILLON_FAILURE_POINTS=all tries every one. The run prints how many it tried and how long it took.
#include "ApiSessionFixture.h"
#include "Control/StandInControlClient.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace ApiTest;

namespace
{

constexpr const char* s_Fallback = "extensions=-cl_neb_object_metadata,-cl_ext_object_metadata";
// A runtime build from which on the library converts IL through the low-level runtime.
constexpr const char* s_LowLevelRuntimeBuild = "build=1200";
// The calls of one session that CI fails: this many spread over the session, besides its first and last.
constexpr unsigned long long s_nSampledCalls = 4;

bool EveryPoint()
{
    const char* szPoints = std::getenv("QUILLON_FAILURE_POINTS");
    return szPoints != nullptr && std::string(szPoints) == "all";
}

// A sample of the calls of a session of `nCalls`, counting from 1: the first two, the last two, and a few
// spread between.
std::set<unsigned long long> SampledCalls(unsigned long long nCalls)
{
    std::set<unsigned long long> calls;
    if (nCalls == 0)
    {
        return calls;
    }
    for (unsigned long long n : {1ull, 2ull, nCalls - 1, nCalls})
    {
        if (n >= 1 && n <= nCalls)
        {
            calls.insert(n);
        }
    }
    for (unsigned long long k = 1; k <= s_nSampledCalls; ++k)
    {
        calls.insert(1 + k * (nCalls - 1) / (s_nSampledCalls + 1));
    }
    return calls;
}

// Every OpenCL entry that the library calls; those a session does not call are skipped. CI samples the
// runtime's calls entry by entry, so that each entry's first calls (where the session is set up) and its
// last (where the copies are written back or the kernel runs unpatched) are failed.
const char* const s_OpenCLEntries[] = {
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
    "clObjectGetValueForKey",
    "clObjectSetValueForKey",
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
    Step,         // one instruction at a time to the end, then the write-back of the copies
    FastContinue, // continue without breakpoints: the kernel runs unpatched
    Breakpoint,   // continue to a breakpoint as long as it is reached, then the write-back
};

const char* DriveName(Drive drive)
{
    return drive == Drive::Step ? "step" : drive == Drive::FastContinue ? "fast continue" : "breakpoint";
}

// The dispatch of one kernel on the test's objects, with the application's data before and after it.
struct Subject
{
    const char* szName = "";
    cl_kernel kernel = nullptr;
    std::vector<size_t> global;
    std::vector<size_t> local; // empty: none given
    nebclDebugPC breakpoint = 0;
    std::function<void()> reset;                     // writes the data as it is before the dispatch
    std::function<std::vector<std::uint8_t>()> read; // the application's data, every argument
    std::vector<std::uint8_t> initial;
    std::vector<std::uint8_t> expected;
};

template <class T>
std::vector<std::uint8_t> Bytes(const std::vector<T>& values)
{
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

struct FrontEnd
{
    Drive drive = Drive::Step;
    nebclDebugPC breakpoint = 0;
    std::vector<nebclDebugEvent> events;
    nebclDebugContext context = nullptr;
};

nebclDebugCommand CL_CALLBACK Answer(nebclDebugContext context, nebclDebugEvent debugEvent, void* pUserData)
{
    FrontEnd& frontEnd = *static_cast<FrontEnd*>(pUserData);
    frontEnd.context = context;
    if (RecordEvent(frontEnd.events, context, debugEvent))
    {
        return NEBCLDEBUG_COMMAND_CONTINUE;
    }
    if (debugEvent == NEBCLDEBUG_EVENT_STARTED && frontEnd.drive == Drive::Breakpoint)
    {
        nebclDebugPC placed = 0;
        nebclDebugSetBreakpoint(context, frontEnd.breakpoint, 0, &placed);
    }
    return frontEnd.drive == Drive::Step ? NEBCLDEBUG_COMMAND_STEP : NEBCLDEBUG_COMMAND_CONTINUE;
}

// ERROR alone, or STARTED, any HALTED and FINISHED; nothing at all only where the enqueue failed.
bool WellFormed(const std::vector<nebclDebugEvent>& events)
{
    if (events.size() == 1)
    {
        return events[0] == NEBCLDEBUG_EVENT_ERROR;
    }
    if (events.size() < 2 || events.front() != NEBCLDEBUG_EVENT_STARTED ||
        events.back() != NEBCLDEBUG_EVENT_FINISHED)
    {
        return false;
    }
    for (std::size_t i = 1; i + 1 < events.size(); ++i)
    {
        if (events[i] != NEBCLDEBUG_EVENT_HALTED)
        {
            return false;
        }
    }
    return true;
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

// The objects once they are `strExpected`, or once they have stopped changing: the runtime lets go of a
// completed command's event on its own thread, a moment after the event completes.
std::string SettledLiveObjects(const std::string& strExpected = std::string())
{
    std::string strLive = LiveObjects();
    for (int nStable = 0, nWait = 0; strLive != strExpected && nStable < 20 && nWait < 400; ++nWait)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::string strNow = LiveObjects();
        nStable = strNow == strLive ? nStable + 1 : 0;
        strLive = strNow;
    }
    return strLive;
}

// Calls of the runtime's releases that a rule refused: the runtime, not the session, keeps their objects.
unsigned long long RefusedReleases()
{
    unsigned long long nRefused = 0;
    for (const char* szEntry : {"clReleaseContext", "clReleaseCommandQueue", "clReleaseMemObject",
                                "clReleaseSampler", "clReleaseProgram", "clReleaseKernel", "clReleaseEvent"})
    {
        nRefused += Control().Count(std::string("failed.") + szEntry);
    }
    return nRefused;
}

// A library of the platform whose calls are failed, with the entries by which CI samples its calls (none:
// its calls are sampled all together).
struct Library
{
    const char* szName;
    const StandInControlClient* pControl;
    std::vector<std::string> entries;
};

// One call to fail: the library's rule ("entry:n", the entry "*" counting every call), and its name in a
// report.
struct Point
{
    std::string strRule;
    std::string strName;
};

// The calls of a session, all together and by entry.
struct CallCounts
{
    unsigned long long nAll = 0;
    std::vector<std::pair<std::string, unsigned long long>> byEntry;
};

CallCounts CountCalls(const Library& library)
{
    CallCounts counts;
    counts.nAll = library.pControl->Count("calls.*");
    for (const std::string& strEntry : library.entries)
    {
        counts.byEntry.emplace_back(strEntry, library.pControl->Count("calls." + strEntry));
    }
    return counts;
}

CallCounts CallsBetween(const CallCounts& before, const CallCounts& after)
{
    CallCounts calls;
    calls.nAll = after.nAll - before.nAll;
    for (std::size_t i = 0; i < after.byEntry.size(); ++i)
    {
        calls.byEntry.emplace_back(after.byEntry[i].first,
                                   after.byEntry[i].second - before.byEntry[i].second);
    }
    return calls;
}

// Every call of the session in a full run. In CI a sample, of which the run tries each kind of point once,
// in the first session that has it: each entry's first two calls (where the session is set up) and its last
// call in each drive (where the copies are written back or the kernel runs unpatched); for a library without
// entries, the first two, the last two and a few between, of all its calls, in each drive.
std::vector<Point> PointsToTry(const CallCounts& calls, Drive drive, std::set<std::string>& tried)
{
    std::vector<Point> points;
    std::set<std::string> rules;
    auto add = [&](const std::string& strEntry, unsigned long long nCall, unsigned long long nCalls,
                   const std::string& strKind)
    {
        const std::string strRule = strEntry + ":" + std::to_string(nCall);
        if ((EveryPoint() || tried.insert(strKind).second) && rules.insert(strRule).second)
        {
            points.push_back({strRule, (strEntry == "*" ? "call" : strEntry) + " " + std::to_string(nCall) +
                                           " of " + std::to_string(nCalls)});
        }
    };
    const std::string strDrive = DriveName(drive);
    if (EveryPoint())
    {
        for (unsigned long long nCall = 1; nCall <= calls.nAll; ++nCall)
        {
            add("*", nCall, calls.nAll, std::string());
        }
        return points;
    }
    if (calls.byEntry.empty())
    {
        std::size_t nRank = 0;
        for (unsigned long long nCall : SampledCalls(calls.nAll))
        {
            add("*", nCall, calls.nAll, "sample " + std::to_string(nRank++) + " " + strDrive);
        }
        return points;
    }
    for (const auto& [strEntry, nCalls] : calls.byEntry)
    {
        for (unsigned long long nCall = 1; nCall <= 2 && nCall <= nCalls; ++nCall)
        {
            add(strEntry, nCall, nCalls, strEntry + " " + std::to_string(nCall));
        }
        if (nCalls != 0)
        {
            add(strEntry, nCalls, nCalls, strEntry + " last " + strDrive);
        }
    }
    return points;
}

class FailureRuns : public ApiSession
{
protected:
    // Every point of every library, drive and subject on the platform of `strSettings`.
    void RunAll(const std::string& strSettings, const std::vector<Library>& libraries)
    {
        m_strSettings = strSettings;
        StartPlatform(strSettings);
        const auto start = std::chrono::steady_clock::now();
        unsigned long long nPoints = 0;
        unsigned long long nAllPoints = 0;
        std::vector<Subject> subjects;
        subjects.push_back(LoopSubject());
        subjects.push_back(LocalMemorySubject());
        subjects.push_back(ImageSubject());
        std::string strLiveBefore = SettledLiveObjects();
        for (const Library& library : libraries)
        {
            std::set<std::string> tried;
            for (const Subject& subject : subjects)
            {
                for (Drive drive : {Drive::Step, Drive::FastContinue, Drive::Breakpoint})
                {
                    const CallCounts calls = CleanRun(subject, drive, library);
                    nAllPoints += calls.nAll;
                    if (HasFatalFailure())
                    {
                        return;
                    }
                    for (const Point& point : PointsToTry(calls, drive, tried))
                    {
                        const std::string strWhat = std::string(subject.szName) + ", " + DriveName(drive) +
                                                    ", " + library.szName + " " + point.strName;
                        FailedRun(subject, drive, library, point.strRule, strWhat, strLiveBefore);
                        ++nPoints;
                    }
                }
            }
        }
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
                .count();
        std::printf("%s: %llu of %llu failure points in %lld s\n",
                    strSettings.empty() ? "intercept path" : strSettings.c_str(), nPoints, nAllPoints,
                    static_cast<long long>(seconds));
    }

private:
    struct Outcome
    {
        cl_int enqueueResult = CL_SUCCESS;
        cl_int eventStatus = CL_COMPLETE;
        FrontEnd frontEnd;
    };

    Outcome Run(const Subject& subject, Drive drive)
    {
        Outcome outcome;
        outcome.frontEnd.drive = drive;
        outcome.frontEnd.breakpoint = subject.breakpoint;
        cl_event event = nullptr;
        outcome.enqueueResult = nebclDebugEnqueueNDRangeKernel(
            m_Queue, subject.kernel, static_cast<cl_uint>(subject.global.size()), nullptr,
            subject.global.data(), subject.local.empty() ? nullptr : subject.local.data(), 0, nullptr, &event,
            &Answer, &outcome.frontEnd);
        // The test's own wait may be the call that fails; a failure is taken once.
        for (int nTry = 0; event != nullptr && nTry < 3 && clWaitForEvents(1, &event) != CL_SUCCESS; ++nTry)
        {
        }
        // Failures not yet taken must not hit the test's own calls.
        Control().Reset();
        EXPECT_TRUE(Control().Configure(m_strSettings));
        if (event != nullptr)
        {
            clGetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(outcome.eventStatus),
                           &outcome.eventStatus, nullptr);
            clReleaseEvent(event);
        }
        return outcome;
    }

    // The calls of `library` in a session without failures, which must give the kernel's result.
    CallCounts CleanRun(const Subject& subject, Drive drive, const Library& library)
    {
        subject.reset();
        const CallCounts before = CountCalls(library);
        const Outcome outcome = Run(subject, drive);
        const CallCounts calls = CallsBetween(before, CountCalls(library));
        EXPECT_EQ(outcome.enqueueResult, CL_SUCCESS) << subject.szName << ", " << DriveName(drive);
        EXPECT_EQ(outcome.eventStatus, CL_COMPLETE) << subject.szName << ", " << DriveName(drive);
        EXPECT_TRUE(outcome.frontEnd.events.size() >= 2 && WellFormed(outcome.frontEnd.events))
            << subject.szName << ", " << DriveName(drive);
        EXPECT_EQ(subject.read(), subject.expected) << subject.szName << ", " << DriveName(drive);
        return calls;
    }

    void FailedRun(const Subject& subject, Drive drive, const Library& library, const std::string& strRule,
                   const std::string& strWhat, std::string& strLiveBefore)
    {
        subject.reset();
        const unsigned long long nRefusedBefore = RefusedReleases();
        EXPECT_TRUE(library.pControl->Configure("fail=" + strRule)) << strWhat;
        const Outcome outcome = Run(subject, drive);
        library.pControl->Reset();
        const bool bRefusedRelease = RefusedReleases() != nRefusedBefore;
        // Whatever the application's queue still holds is the application's; what the library ran on its own
        // queues must be over.
        EXPECT_EQ(clFinish(m_Queue), CL_SUCCESS) << strWhat;
        const std::vector<std::uint8_t> atReturn = subject.read();
        const std::string strLive = SettledLiveObjects(bRefusedRelease ? std::string() : strLiveBefore);
        const std::vector<std::uint8_t> later = subject.read();

        const bool bReportedSuccess =
            outcome.enqueueResult == CL_SUCCESS && outcome.eventStatus == CL_COMPLETE;
        if (bReportedSuccess)
        {
            EXPECT_EQ(atReturn, subject.expected) << strWhat << ": success with wrong data";
        }
        else
        {
            EXPECT_TRUE(atReturn == subject.initial || atReturn == subject.expected)
                << strWhat << ": a half or double run (enqueue " << outcome.enqueueResult << ", event "
                << outcome.eventStatus << ")";
        }
        EXPECT_EQ(later, atReturn) << strWhat << ": data still written after the enqueue was over";
        const std::vector<nebclDebugEvent>& events = outcome.frontEnd.events;
        if (outcome.enqueueResult == CL_SUCCESS)
        {
            EXPECT_TRUE(WellFormed(events))
                << strWhat << ": " << events.size() << " events, the front end heard "
                << (events.empty() ? "nothing" : "no proper end");
        }
        else
        {
            EXPECT_TRUE(events.empty() || WellFormed(events))
                << strWhat << ": " << events.size() << " events";
        }
        if (outcome.frontEnd.context != nullptr)
        {
            size_t nBreakpoints = 0;
            EXPECT_EQ(nebclDebugGetNumBreakpoints(outcome.frontEnd.context, &nBreakpoints),
                      NEBCLDEBUG_ERROR_INVALID_CONTEXT)
                << strWhat << ": the session did not end";
        }
        if (bRefusedRelease)
        {
            strLiveBefore = strLive;
            return;
        }
        EXPECT_EQ(strLive, strLiveBefore) << strWhat << ": runtime objects left behind";
    }

    // InPlaceLoop.il: data[i] gains a loop's sum; the breakpoint is in the loop's body.
    Subject LoopSubject()
    {
        const std::vector<std::int32_t> initial = Ramp(8, 9, 4);
        std::vector<std::int32_t> expected;
        for (std::size_t i = 0; i < initial.size(); ++i)
        {
            expected.push_back(InPlaceReference(static_cast<std::uint32_t>(i), initial[i]));
        }
        Subject subject;
        subject.szName = "loop";
        cl_mem data = nullptr;
        subject.kernel = InPlaceKernelOn(initial, &data);
        subject.global = {initial.size()};
        subject.breakpoint = 20;
        subject.initial = Bytes(initial);
        subject.expected = Bytes(expected);
        cl_command_queue queue = m_Queue;
        subject.reset = [=]
        {
            EXPECT_EQ(clEnqueueWriteBuffer(queue, data, CL_TRUE, 0, initial.size() * 4, initial.data(), 0,
                                           nullptr, nullptr),
                      CL_SUCCESS);
        };
        subject.read = [this, data, n = initial.size()] { return Bytes(ReadBack(data, n)); };
        return subject;
    }

    // ArgumentKinds.il: data[i] = 2 * (data[i] + add) through local memory, in work-groups of 8; the second
    // buffer is null and never read.
    Subject LocalMemorySubject()
    {
        constexpr std::size_t nItems = 16;
        constexpr std::size_t nGroup = 8;
        constexpr std::int32_t add = 5;
        const std::vector<std::int32_t> initial = Ramp(nItems, -30, 11);
        std::vector<std::int32_t> expected;
        for (std::int32_t value : initial)
        {
            expected.push_back(2 * (value + add));
        }
        Subject subject;
        subject.szName = "local memory";
        subject.kernel = BuildKernel("ArgumentKinds", "kinds");
        cl_mem data = Buffer(initial);
        const cl_mem nullMem = nullptr;
        EXPECT_EQ(nebclInterceptSetKernelArg(subject.kernel, 0, sizeof(cl_mem), &data), CL_SUCCESS);
        EXPECT_EQ(nebclInterceptSetKernelArg(subject.kernel, 1, sizeof(cl_mem), &nullMem), CL_SUCCESS);
        EXPECT_EQ(nebclInterceptSetKernelArg(subject.kernel, 2, sizeof(add), &add), CL_SUCCESS);
        EXPECT_EQ(nebclInterceptSetKernelArg(subject.kernel, 3, nGroup * sizeof(std::int32_t), nullptr),
                  CL_SUCCESS);
        subject.global = {nItems};
        subject.local = {nGroup};
        subject.breakpoint = 19;
        subject.initial = Bytes(initial);
        subject.expected = Bytes(expected);
        cl_command_queue queue = m_Queue;
        subject.reset = [=]
        {
            EXPECT_EQ(clEnqueueWriteBuffer(queue, data, CL_TRUE, 0, nItems * 4, initial.data(), 0, nullptr,
                                           nullptr),
                      CL_SUCCESS);
        };
        subject.read = [this, data] { return Bytes(ReadBack(data, nItems)); };
        return subject;
    }

    // ImagePlaneCopy.il: dst = src for a 2D image of RGBA 8-bit texels; the breakpoint is at the store.
    Subject ImageSubject()
    {
        constexpr std::size_t nWidth = 5;
        constexpr std::size_t nHeight = 3;
        std::vector<std::uint8_t> texels(nWidth * nHeight * 4);
        for (std::size_t i = 0; i < texels.size(); ++i)
        {
            texels[i] = static_cast<std::uint8_t>(i * 37 + 11);
        }
        const std::vector<std::uint8_t> zeros(texels.size(), 0);
        Subject subject;
        subject.szName = "images";
        subject.kernel = BuildKernel("ImagePlaneCopy", "copy_plane");
        const cl_image_format format = {CL_RGBA, CL_UNORM_INT8};
        cl_image_desc desc = {};
        desc.image_type = CL_MEM_OBJECT_IMAGE2D;
        desc.image_width = nWidth;
        desc.image_height = nHeight;
        cl_mem src = NewImage(CL_MEM_READ_ONLY, format, desc, nullptr);
        cl_mem dst = NewImage(CL_MEM_WRITE_ONLY, format, desc, nullptr);
        EXPECT_EQ(nebclInterceptSetKernelArg(subject.kernel, 0, sizeof(cl_mem), &src), CL_SUCCESS);
        EXPECT_EQ(nebclInterceptSetKernelArg(subject.kernel, 1, sizeof(cl_mem), &dst), CL_SUCCESS);
        subject.global = {nWidth, nHeight};
        subject.breakpoint = 12;
        subject.initial = texels;
        subject.initial.insert(subject.initial.end(), zeros.begin(), zeros.end());
        subject.expected = texels;
        subject.expected.insert(subject.expected.end(), texels.begin(), texels.end());
        cl_command_queue queue = m_Queue;
        const size_t origin[3] = {0, 0, 0};
        const size_t region[3] = {nWidth, nHeight, 1};
        subject.reset = [=]
        {
            EXPECT_EQ(clEnqueueWriteImage(queue, src, CL_TRUE, origin, region, 0, 0, texels.data(), 0,
                                          nullptr, nullptr),
                      CL_SUCCESS);
            EXPECT_EQ(clEnqueueWriteImage(queue, dst, CL_TRUE, origin, region, 0, 0, zeros.data(), 0, nullptr,
                                          nullptr),
                      CL_SUCCESS);
        };
        subject.read = [=]
        {
            std::vector<std::uint8_t> bytes(2 * texels.size(), 0xCC);
            EXPECT_EQ(clEnqueueReadImage(queue, src, CL_TRUE, origin, region, 0, 0, bytes.data(), 0, nullptr,
                                         nullptr),
                      CL_SUCCESS);
            EXPECT_EQ(clEnqueueReadImage(queue, dst, CL_TRUE, origin, region, 0, 0,
                                         bytes.data() + texels.size(), 0, nullptr, nullptr),
                      CL_SUCCESS);
            return bytes;
        };
        return subject;
    }

    std::string m_strSettings;
};

const StandInControlClient& CompilerControl()
{
    static const StandInControlClient s_Control(STANDIN_COMPILER_PATH);
    return s_Control;
}

class SessionFailures : public FailureRuns, public ::testing::WithParamInterface<const char*>
{
};

class LowLevelRuntimeFailures : public FailureRuns, public ::testing::WithParamInterface<const char*>
{
};

} // namespace

TEST_P(SessionFailures, NoFailedCallOfTheRuntimeOrTheCompilerPassesAsSuccess)
{
    RunAll(GetParam(), {{"OpenCL", &Control(), {std::begin(s_OpenCLEntries), std::end(s_OpenCLEntries)}},
                        {"compiler", &CompilerControl(), {}}});
}

INSTANTIATE_TEST_SUITE_P(BothPaths, SessionFailures, ::testing::Values("", s_Fallback));

// Its own process: once a device allows the conversion through the low-level runtime, the process keeps it.
TEST_P(LowLevelRuntimeFailures, NoFailedCallOfTheLowLevelRuntimePassesAsSuccess)
{
    static const StandInControlClient s_Runtime(STANDIN_VOXRUNTIME_PATH);
    static const StandInControlClient s_Compiler(STANDIN_VOXCOMPILER_PATH);
    static const StandInControlClient s_Driver(STANDIN_VOXDRIVER_PATH);
    RunAll(std::string(GetParam()) + (std::string(GetParam()).empty() ? "" : ";") + s_LowLevelRuntimeBuild,
           {{"low-level runtime", &s_Runtime, {}},
            {"low-level compiler", &s_Compiler, {}},
            {"low-level driver", &s_Driver, {}}});
}

INSTANTIATE_TEST_SUITE_P(BothPaths, LowLevelRuntimeFailures, ::testing::Values("", s_Fallback));
