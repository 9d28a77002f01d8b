// Debug sessions driven through the library's exports on the stand-in platform. Library time is a stop's
// (or a session's) wall time less the time spent inside the platform's entries, which PlatformTimer
// measures by handing the library a dispatch table of timed wrappers around the runtime's entries.

#include "Application.h"
#include "LcgLoop.h"
#include "OwnMemory.h"
#include "PlatformTimer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace QuillonBench
{
namespace
{
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Wall and platform time between two moments of a session.
struct Mark
{
    Clock::time_point when;
    PlatformTotals platform;
    static Mark Now() { return {Clock::now(), PlatformNow()}; }
};

struct Spent
{
    double wall = 0;     // seconds
    double platform = 0; // seconds inside the platform
    PlatformTotals calls;
    double Library() const { return wall - platform; }
};

Spent Since(const Mark& from)
{
    const Mark now = Mark::Now();
    const PlatformTotals platform = now.platform - from.platform;
    return {Seconds(now.when - from.when), static_cast<double>(platform.nanoseconds) * 1e-9, platform};
}

// The loop kernel: s = i; 64 passes of s = s * 1664525 + 1013904223, s ^= i when s is odd; data[i] = s.
KernelText LoopKernel()
{
    return {"lcg", 2, R"(func 2
iadd r0.x, vAbsTid0.x, cb0[6].x
mov r1.x, r0.x
mov r1.y, l0.z
whileloop
ige r4.x, r1.y, l0.y
break_logicalnz r4.x
imul r1.x, r1.x, l1.x
iadd r1.x, r1.x, l1.y
iand r4.y, r1.x, l0.w
if_logicalnz r4.y
ixor r1.x, r1.x, r0.x
endif
iadd r1.y, r1.y, l0.w
endloop
ishl r0.z, r0.x, l0.x
iadd r2.x, cb1[0].x, r0.z
uav_raw_store_id(11) mem0.x, r2.x, r1.x
ret_dyn
endfunc
)"};
}

constexpr unsigned s_nLoopPasses = 64; // l0.y

// A straight kernel of `instructions` instructions (at least 6) that ends by storing r1.x to data[i].
KernelText StraightKernel(const std::string& name, unsigned function, unsigned instructions)
{
    std::string body = "func " + std::to_string(function) + "\n";
    body += "iadd r0.x, vAbsTid0.x, cb0[6].x\nmov r1.x, r0.x\n";
    for (unsigned n = 0; n + 6 < instructions; ++n)
    {
        body += (n % 2 == 0) ? "imul r1.x, r1.x, l1.x\n" : "iadd r1.x, r1.x, l1.y\n";
    }
    body += "ishl r0.z, r0.x, l0.x\niadd r2.x, cb1[0].x, r0.z\nuav_raw_store_id(11) mem0.x, r2.x, r1.x\n";
    body += "ret_dyn\nendfunc\n";
    return {name, function, body};
}

// A kernel with its buffer of one 32-bit integer per work-item, set as its argument.
struct Dispatch
{
    cl_kernel kernel = nullptr;
    cl_mem buffer = nullptr;
    std::size_t imageBytes = 0;
    std::string text; // the program's IL text

    Dispatch(const std::vector<KernelText>& kernels, const std::string& debugged, std::size_t items)
    {
        Application& app = Application::Get();
        if (!app.Error().empty())
        {
            return;
        }
        text = ProgramText(kernels);
        kernel = app.Build(kernels, debugged, &imageBytes);
        buffer = kernel != nullptr ? app.Buffer(items * 4) : nullptr;
        if (buffer != nullptr && nebclInterceptSetKernelArg(kernel, 0, sizeof(cl_mem), &buffer) != CL_SUCCESS)
        {
            app.Release(buffer);
            buffer = nullptr;
        }
    }
    ~Dispatch()
    {
        Application::Get().Release(buffer);
        Application::Get().Release(kernel);
    }
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;

    bool Ready(benchmark::State& state) const
    {
        if (kernel == nullptr || buffer == nullptr)
        {
            const std::string error = Application::Get().Error();
            state.SkipWithError(error.empty() ? "no kernel" : error.c_str());
            return false;
        }
        return true;
    }
};

// STARTED: tracks `registers`, breaks at `line`. HALTED at the breakpoint: `atStop`, whose answer is the
// session's; at any other stop the breakpoints go and the kernel runs to its end.
struct BreakAt
{
    std::vector<nebclDebugRegisterLocator> registers;
    unsigned line = 0;
    std::function<nebclDebugCommand(nebclDebugContext, int)> atStop; // the stop's number, from 0
    std::string failure;
    int stops = 0;

    nebclDebugCommand operator()(nebclDebugContext context, nebclDebugEvent event)
    {
        if (event == NEBCLDEBUG_EVENT_STARTED)
        {
            nebclDebugPC actual = 0;
            if (nebclDebugSetTrackingRegisters(context, registers.data(), registers.size()) !=
                    NEBCLDEBUG_SUCCESS ||
                nebclDebugSetBreakpoint(context, line, 0, &actual) != NEBCLDEBUG_SUCCESS)
            {
                failure = "tracking or the breakpoint was refused";
            }
            return NEBCLDEBUG_COMMAND_CONTINUE;
        }
        if (event == NEBCLDEBUG_EVENT_HALTED)
        {
            const nebclDebugCommand command = atStop(context, stops++);
            if (command == NEBCLDEBUG_COMMAND_CONTINUE)
            {
                nebclDebugClearAllBreakpoints(context);
            }
            return command;
        }
        if (event == NEBCLDEBUG_EVENT_ERROR)
        {
            char text[512] = "";
            nebclDebugUtilGetLastError(context, sizeof(text), text, nullptr);
            failure = std::string("the session did not start: ") + text;
        }
        return NEBCLDEBUG_COMMAND_CONTINUE;
    }

    bool Run(benchmark::State& state, const Dispatch& dispatch, std::size_t items)
    {
        stops = 0;
        failure.clear();
        const cl_int result = Application::Get().Debug(dispatch.kernel, items, 64,
                                                       [this](nebclDebugContext c, nebclDebugEvent e)
                                                       { return (*this)(c, e); });
        if (result != CL_SUCCESS && failure.empty())
        {
            failure = "the debug enqueue failed: " + std::to_string(result);
        }
        if (failure.empty() && stops == 0)
        {
            failure = "the breakpoint was never reached";
        }
        if (!failure.empty())
        {
            state.SkipWithError(failure.c_str());
            return false;
        }
        return true;
    }
};

// Drives `session` and times its first stop from the moment it started: `stop` holds what the library and
// the platform spent up to the first HALTED.
SessionHandler TimingFirstStop(BreakAt& session, Mark& started, Spent& stop)
{
    return [&session, &started, &stop](nebclDebugContext context, nebclDebugEvent event)
    {
        if (event == NEBCLDEBUG_EVENT_HALTED && session.stops == 0)
        {
            stop = Since(started);
        }
        const nebclDebugCommand command = session(context, event);
        if (event == NEBCLDEBUG_EVENT_STARTED)
        {
            started = Mark::Now();
        }
        return command;
    };
}

// A whole session: break after the loop, read s of every work-item, continue to the end.
void BreakpointAfterLoop(benchmark::State& state)
{
    const auto items = static_cast<std::size_t>(state.range(0));
    const KernelText kernel = LoopKernel();
    Dispatch dispatch({kernel}, kernel.name, items);
    if (!dispatch.Ready(state))
    {
        return;
    }
    BreakAt session;
    session.registers = {Locator("r1")};
    session.line = LineOf(dispatch.text, "ishl r0.z", LineOf(dispatch.text, "endloop"));
    bool bChecked = false;
    std::string mismatch;
    session.atStop = [&](nebclDebugContext context, int) -> nebclDebugCommand
    {
        const void* pValues = nullptr;
        std::size_t stride = 0, count = 0;
        if (nebclDebugGetRegisterValues(context, Locator("r1"), &pValues, &stride, &count) !=
                NEBCLDEBUG_SUCCESS ||
            count != items)
        {
            mismatch = "s was not captured for every work-item";
            return NEBCLDEBUG_COMMAND_CONTINUE;
        }
        const auto* pBytes = static_cast<const unsigned char*>(pValues);
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            std::uint32_t s = 0;
            std::memcpy(&s, pBytes + i * stride, 4);
            sum += s;
            if (!bChecked && s != QuillonTest::LcgLoopReference(static_cast<std::uint32_t>(i), s_nLoopPasses))
            {
                mismatch = "s of work-item " + std::to_string(i) + " is wrong";
                break;
            }
        }
        bChecked = true;
        benchmark::DoNotOptimize(sum);
        return NEBCLDEBUG_COMMAND_CONTINUE;
    };
    double library = 0, peak = 0;
    PlatformTotals platform;
    for (auto _ : state)
    {
        ResetOwnPeak();
        const std::uint64_t before = OwnBytesNow();
        const Mark start = Mark::Now();
        if (!session.Run(state, dispatch, items))
        {
            return;
        }
        const Spent spent = Since(start);
        const auto ownPeak = static_cast<double>(OwnPeakBytes() - before);
        peak = ownPeak > peak ? ownPeak : peak;
        library += spent.Library();
        platform.launches += spent.calls.launches;
        platform.builds += spent.calls.builds;
        platform.deviceReads += spent.calls.deviceReads;
        if (!mismatch.empty())
        {
            state.SkipWithError(mismatch.c_str());
            return;
        }
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["library_s"] = library / n;
    state.counters["launches"] = static_cast<double>(platform.launches) / n;
    state.counters["builds"] = static_cast<double>(platform.builds) / n;
    state.counters["device_reads"] = static_cast<double>(platform.deviceReads) / n;
    state.counters["own_peak_MB"] = peak / 1e6;
}
BENCHMARK(BreakpointAfterLoop)->Arg(65536)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times the stop that `atStop` answers with STEP after it: from that answer to the next HALTED.
struct StepTimer
{
    Mark answered;
    Spent step;
};

// One captured step at the end of a straight kernel: break at its last store's address, step onto the
// store. Manual time is the step's wall time; library_ms leaves out the platform, whose compiler_ms is the
// compiler library's part (disassembling the patched kernel).
void StopCost(benchmark::State& state)
{
    const auto instructions = static_cast<unsigned>(state.range(0));
    const KernelText kernel = StraightKernel("straight", 2, instructions);
    Dispatch dispatch({kernel}, kernel.name, 64);
    if (!dispatch.Ready(state))
    {
        return;
    }
    BreakAt session;
    session.registers = {Locator("r1"), Locator("r2")};
    session.line = LineOf(dispatch.text, "iadd r2.x");
    StepTimer timer;
    session.atStop = [&](nebclDebugContext, int stop) -> nebclDebugCommand
    {
        if (stop == 0)
        {
            timer.answered = Mark::Now();
            return NEBCLDEBUG_COMMAND_STEP;
        }
        timer.step = Since(timer.answered);
        return NEBCLDEBUG_COMMAND_CONTINUE;
    };
    double library = 0, wall = 0;
    PlatformTotals platform;
    for (auto _ : state)
    {
        if (!session.Run(state, dispatch, 64))
        {
            return;
        }
        if (session.stops != 2)
        {
            state.SkipWithError("the step did not stop");
            return;
        }
        state.SetIterationTime(timer.step.wall);
        library += timer.step.Library();
        wall += timer.step.wall;
        platform.launches += timer.step.calls.launches;
        platform.builds += timer.step.calls.builds;
        platform.compilerNanoseconds += timer.step.calls.compilerNanoseconds;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["library_ms"] = library / n * 1e3;
    state.counters["platform_ms"] = (wall - library) / n * 1e3;
    state.counters["compiler_ms"] = static_cast<double>(platform.compilerNanoseconds) / n * 1e-6;
    state.counters["launches"] = static_cast<double>(platform.launches) / n;
    state.counters["builds"] = static_cast<double>(platform.builds) / n;
}
BENCHMARK(StopCost)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same breakpoint stop in the first kernel of an image of many: manual time is the stop's wall time
// (from STARTED's answer to HALTED); library_ms leaves out the platform, session_library_ms is the whole
// session's.
void ManyKernels(benchmark::State& state)
{
    const auto count = static_cast<unsigned>(state.range(0));
    std::vector<KernelText> kernels;
    for (unsigned k = 0; k < count; ++k)
    {
        kernels.push_back(StraightKernel("k" + std::to_string(k), k + 1, 40));
    }
    Dispatch dispatch(kernels, "k0", 64);
    if (!dispatch.Ready(state))
    {
        return;
    }
    BreakAt session;
    session.registers = {Locator("r1")};
    session.line = LineOf(dispatch.text, "ishl r0.z");
    Mark started;
    Spent stop;
    const SessionHandler handler = TimingFirstStop(session, started, stop);
    session.atStop = [](nebclDebugContext, int) { return NEBCLDEBUG_COMMAND_CONTINUE; };
    double library = 0, sessionLibrary = 0;
    for (auto _ : state)
    {
        session.stops = 0;
        const Mark start = Mark::Now();
        const cl_int result = Application::Get().Debug(dispatch.kernel, 64, 64, handler);
        const Spent whole = Since(start);
        if (result != CL_SUCCESS || session.stops != 1 || !session.failure.empty())
        {
            state.SkipWithError(session.failure.empty() ? "the session failed" : session.failure.c_str());
            return;
        }
        state.SetIterationTime(stop.wall);
        library += stop.Library();
        sessionLibrary += whole.Library();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["library_ms"] = library / n * 1e3;
    state.counters["session_library_ms"] = sessionLibrary / n * 1e3;
    state.counters["image_bytes"] = static_cast<double>(dispatch.imageBytes);
}
BENCHMARK(ManyKernels)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime();

// A kernel whose breakpoint line lies `depth` constructs deep: nested ifs that every work-item enters, or
// nested loops of one pass each. The breakpoint's line is the one that starts with "iadd r1.x, r1.x".
KernelText NestedKernel(bool bLoops, unsigned depth)
{
    std::string body = "func 2\niadd r0.x, vAbsTid0.x, cb0[6].x\nmov r1.x, r0.x\nmov r3.x, l0.w\n";
    for (unsigned d = 0; d < depth; ++d)
    {
        body += bLoops ? "whileloop\n" : "if_logicalnz r3.x\n";
    }
    body += "iadd r1.x, r1.x, l1.y\n";
    for (unsigned d = 0; d < depth; ++d)
    {
        body += bLoops ? "break_logicalnz r3.x\nendloop\n" : "endif\n";
    }
    body += "ishl r0.z, r0.x, l0.x\niadd r2.x, cb1[0].x, r0.z\nuav_raw_store_id(11) mem0.x, r2.x, r1.x\n";
    body += "ret_dyn\nendfunc\n";
    return {bLoops ? "nested_loops" : "nested_ifs", 2, body};
}

// A continue from the start to a breakpoint at the bottom of nested code, which must step every enclosing
// construct for real. Manual time is the continue's wall time (from STARTED's answer to HALTED), with the
// kernel's own size growing with the depth; launches and builds count the patch points it ran.
void ContinueIntoNestedCode(benchmark::State& state, bool bLoops)
{
    const auto depth = static_cast<unsigned>(state.range(0));
    const KernelText kernel = NestedKernel(bLoops, depth);
    Dispatch dispatch({kernel}, kernel.name, 64);
    if (!dispatch.Ready(state))
    {
        return;
    }
    BreakAt session;
    session.registers = {Locator("r1")};
    session.line = LineOf(dispatch.text, "iadd r1.x, r1.x");
    Mark started;
    Spent stop;
    const SessionHandler handler = TimingFirstStop(session, started, stop);
    session.atStop = [](nebclDebugContext, int) { return NEBCLDEBUG_COMMAND_CONTINUE; };
    double library = 0, wall = 0;
    PlatformTotals platform;
    for (auto _ : state)
    {
        session.stops = 0;
        const cl_int result = Application::Get().Debug(dispatch.kernel, 64, 64, handler);
        if (result != CL_SUCCESS || session.stops != 1 || !session.failure.empty())
        {
            state.SkipWithError(session.failure.empty() ? "the session failed" : session.failure.c_str());
            return;
        }
        state.SetIterationTime(stop.wall);
        library += stop.Library();
        wall += stop.wall;
        platform.launches += stop.calls.launches;
        platform.builds += stop.calls.builds;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["library_ms"] = library / n * 1e3;
    state.counters["platform_ms"] = (wall - library) / n * 1e3;
    state.counters["launches"] = static_cast<double>(platform.launches) / n;
    state.counters["builds"] = static_cast<double>(platform.builds) / n;
}
void ContinueIntoNestedIfs(benchmark::State& state)
{
    ContinueIntoNestedCode(state, false);
}
void ContinueIntoNestedLoops(benchmark::State& state)
{
    ContinueIntoNestedCode(state, true);
}
BENCHMARK(ContinueIntoNestedIfs)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(ContinueIntoNestedLoops)
    ->Arg(60)
    ->Arg(125)
    ->Arg(250)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// A breakpoint stop in a dispatch of many work-items with 8 tracked registers, all of which are read
// back. copy_ms is a plain copy of the same bytes; own_peak_MB the library's heap at its highest during
// the session, above what it held before.
void WideDispatch(benchmark::State& state)
{
    const auto items = static_cast<std::size_t>(state.range(0));
    KernelText kernel = StraightKernel("wide", 2, 20);
    // Eight registers that hold values at the stop.
    kernel.body =
        "func 2\niadd r0.x, vAbsTid0.x, cb0[6].x\nmov r1.x, r0.x\nimul r3.x, r0.x, l1.x\n"
        "iadd r4.x, r3.x, l1.y\nishl r5.x, r0.x, l0.w\niadd r6.x, r5.x, r4.x\nmov r7.x, r6.x\n"
        "ishl r0.z, r0.x, l0.x\niadd r2.x, cb1[0].x, r0.z\nuav_raw_store_id(11) mem0.x, r2.x, r7.x\n"
        "ret_dyn\nendfunc\n";
    Dispatch dispatch({kernel}, kernel.name, items);
    if (!dispatch.Ready(state))
    {
        return;
    }
    const char* names[] = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"};
    BreakAt session;
    for (const char* name : names)
    {
        session.registers.push_back(Locator(name));
    }
    session.line = LineOf(dispatch.text, "uav_raw_store_id");
    Mark started;
    Spent stop;
    std::size_t bytesRead = 0;
    std::vector<unsigned char> copy;
    double copySeconds = 0;
    std::string failure;
    session.atStop = [&](nebclDebugContext context, int) -> nebclDebugCommand
    {
        stop = Since(started);
        bytesRead = 0;
        std::vector<std::pair<const void*, std::size_t>> values;
        for (const char* name : names)
        {
            const void* pValues = nullptr;
            std::size_t stride = 0, count = 0;
            if (nebclDebugGetRegisterValues(context, Locator(name), &pValues, &stride, &count) !=
                    NEBCLDEBUG_SUCCESS ||
                count != items)
            {
                failure = std::string(name) + " was not captured for every work-item";
                return NEBCLDEBUG_COMMAND_CONTINUE;
            }
            values.emplace_back(pValues, stride * count);
            bytesRead += stride * count;
        }
        // The plain copy of what was read back, into memory already touched.
        copy.resize(bytesRead);
        std::memset(copy.data(), 0, copy.size());
        const Clock::time_point copyStart = Clock::now();
        std::size_t at = 0;
        for (const auto& [pValues, size] : values)
        {
            std::memcpy(copy.data() + at, pValues, size);
            at += size;
        }
        benchmark::DoNotOptimize(copy.data());
        copySeconds = Seconds(Clock::now() - copyStart);
        return NEBCLDEBUG_COMMAND_CONTINUE;
    };
    const SessionHandler handler = [&](nebclDebugContext context, nebclDebugEvent event)
    {
        const nebclDebugCommand command = session(context, event);
        if (event == NEBCLDEBUG_EVENT_STARTED)
        {
            started = Mark::Now();
        }
        return command;
    };
    double library = 0, copies = 0, peak = 0;
    PlatformTotals platform;
    for (auto _ : state)
    {
        session.stops = 0;
        ResetOwnPeak();
        const std::uint64_t before = OwnBytesNow();
        const cl_int result = Application::Get().Debug(dispatch.kernel, items, 64, handler);
        const double ownPeak = static_cast<double>(OwnPeakBytes() - before);
        if (result != CL_SUCCESS || session.stops != 1 || !session.failure.empty() || !failure.empty())
        {
            const std::string why = !failure.empty()           ? failure
                                    : !session.failure.empty() ? session.failure
                                                               : "the session failed";
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(stop.wall);
        library += stop.Library();
        copies += copySeconds;
        peak = ownPeak > peak ? ownPeak : peak;
        platform.launches += stop.calls.launches;
        platform.deviceReads += stop.calls.deviceReads;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["library_ms"] = library / n * 1e3;
    state.counters["copy_ms"] = copies / n * 1e3;
    state.counters["library_per_copy"] = library / copies;
    state.counters["bytes_read"] = static_cast<double>(bytesRead);
    state.counters["own_peak_MB"] = peak / 1e6;
    state.counters["launches"] = static_cast<double>(platform.launches) / n;
    state.counters["device_reads"] = static_cast<double>(platform.deviceReads) / n;
}
BENCHMARK(WideDispatch)->Arg(1048576)->Unit(benchmark::kMillisecond)->UseManualTime();

// Pages through a 64 MB buffer in 4 KB reads at one stop. Manual time is the paging's wall time;
// device_reads counts the platform's buffer reads and maps during it.
void ReadGlobalMemory(benchmark::State& state)
{
    constexpr std::size_t bufferBytes = 64u << 20, page = 4096;
    constexpr std::size_t items = bufferBytes / 4;
    const KernelText kernel = StraightKernel("pages", 2, 8);
    Dispatch dispatch({kernel}, kernel.name, items);
    if (!dispatch.Ready(state))
    {
        return;
    }
    BreakAt session;
    session.registers = {Locator("r2")};
    session.line = LineOf(dispatch.text, "uav_raw_store_id");
    Spent paging;
    std::string failure;
    std::vector<unsigned char> pageBytes(page);
    session.atStop = [&](nebclDebugContext context, int) -> nebclDebugCommand
    {
        const void* pValues = nullptr;
        std::size_t stride = 0, count = 0;
        std::uint64_t base = 0;
        if (nebclDebugGetRegisterValues(context, Locator("r2"), &pValues, &stride, &count) !=
                NEBCLDEBUG_SUCCESS ||
            count == 0)
        {
            failure = "no buffer address at the stop";
            return NEBCLDEBUG_COMMAND_CONTINUE;
        }
        std::memcpy(&base, pValues, 4);
        const Mark start = Mark::Now();
        for (std::size_t offset = 0; offset < bufferBytes; offset += page)
        {
            std::size_t copied = 0;
            if (nebclDebugGetGlobalMemoryValues(context, 11, base + offset, page, pageBytes.data(),
                                                &copied) != NEBCLDEBUG_SUCCESS ||
                copied != page)
            {
                failure = "page at " + std::to_string(offset) + " was not read";
                break;
            }
            benchmark::DoNotOptimize(pageBytes.data());
        }
        paging = Since(start);
        return NEBCLDEBUG_COMMAND_CONTINUE;
    };
    double library = 0;
    std::uint64_t reads = 0;
    for (auto _ : state)
    {
        if (!session.Run(state, dispatch, items))
        {
            return;
        }
        if (!failure.empty())
        {
            state.SkipWithError(failure.c_str());
            return;
        }
        state.SetIterationTime(paging.wall);
        library += paging.Library();
        reads += paging.calls.deviceReads;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["library_ms"] = library / n * 1e3;
    state.counters["device_reads"] = static_cast<double>(reads) / n;
    state.counters["bytes_read"] = static_cast<double>(bufferBytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bufferBytes));
}
BENCHMARK(ReadGlobalMemory)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
} // namespace QuillonBench
