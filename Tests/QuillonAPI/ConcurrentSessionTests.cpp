// Two dispatches debugged at once on two queues while another thread keeps querying: the sessions serialise
// their device work, the queries get answers or refusals, and both buffers end right.
#include "ApiSessionFixture.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace ApiTest;

namespace
{

// Debugs two dispatches in parallel, each on its own thread, queue, kernel object and buffer,
// while a further thread asks both sessions for their program counter. StepAndPublish steps each
// kernel to its end and publishes the session's context in a SharedSession, from which the
// querying thread takes it. The debugging threads are joined first, then bDone ends the querying
// loop, and the results are examined only when no thread is left.
constexpr const char* s_Fallback = "extensions=-cl_neb_object_metadata,-cl_ext_object_metadata";

struct SharedSession
{
    // Null before the first event and after the finished event. Atomic, because the callback
    // stores it while the querying thread loads it.
    std::atomic<nebclDebugContext> context{nullptr};
    std::atomic<int> nHalts{0};
};

nebclDebugCommand CL_CALLBACK StepAndPublish(nebclDebugContext context, nebclDebugEvent debugEvent,
                                             void* pUserData)
{
    auto& shared = *static_cast<SharedSession*>(pUserData);
    // Withdrawing the context at the finish narrows, but does not close, the window in which a
    // query uses an ended session: the other thread may have loaded it just before.
    shared.context.store(debugEvent == NEBCLDEBUG_EVENT_FINISHED ? nullptr : context);
    if (debugEvent == NEBCLDEBUG_EVENT_HALTED)
    {
        ++shared.nHalts;
    }
    return NEBCLDEBUG_COMMAND_STEP;
}

class ConcurrentSessions : public ApiSession, public ::testing::WithParamInterface<const char*>
{
};

} // namespace

TEST_P(ConcurrentSessions, TwoSessionsAndAQueryingThreadEachGetTheirOwnAnswers)
{
    StartPlatform(GetParam());
    cl_int error = CL_SUCCESS;
    cl_command_queue second = nebclInterceptCreateCommandQueue(m_Context, m_Device, 0, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    constexpr std::size_t nItems = 8;
    // Arguments belong to a kernel object, so a shared one would let the second binding replace
    // the first.
    cl_kernel kernels[2] = {BuildKernel("InPlaceLoop", "inplace"), BuildKernel("InPlaceLoop", "inplace")};
    // Different contents make a mix-up between the sessions show in the results.
    const std::vector<std::int32_t> initial[2] = {Ramp(nItems, 2, 3), Ramp(nItems, -50, 11)};
    cl_mem buffers[2] = {Buffer(initial[0]), Buffer(initial[1])};
    const cl_command_queue queues[2] = {m_Queue, second};
    SharedSession shared[2];
    for (int s = 0; s < 2; ++s)
    {
        ASSERT_EQ(nebclInterceptSetKernelArg(kernels[s], 0, sizeof(cl_mem), &buffers[s]), CL_SUCCESS);
    }

    std::atomic<bool> bDone{false};
    std::atomic<int> nUnexpected{0};
    std::thread querying(
        [&]
        {
            while (!bDone.load())
            {
                for (SharedSession& session : shared)
                {
                    nebclDebugPC pc = 0;
                    const nebclDebugError code = nebclDebugGetProgramCounter(session.context.load(), &pc);
                    // Both refusals are legitimate here: the context may be null or already ended,
                    // or its session may be between stops. Any other code is counted.
                    if (code != NEBCLDEBUG_SUCCESS && code != NEBCLDEBUG_ERROR_INVALID_CONTEXT &&
                        code != NEBCLDEBUG_ERROR_INVALID_EVENT)
                    {
                        ++nUnexpected;
                    }
                }
                std::this_thread::yield();
            }
        });
    cl_event events[2] = {nullptr, nullptr};
    cl_int results[2] = {CL_SUCCESS, CL_SUCCESS};
    std::vector<std::thread> debugging;
    for (int s = 0; s < 2; ++s)
    {
        // s is captured by value because the loop changes it while the thread runs. Each thread
        // writes only its own entries of results and events, so they need no lock.
        debugging.emplace_back(
            [&, s]
            {
                const size_t global[1] = {nItems};
                results[s] =
                    nebclDebugEnqueueNDRangeKernel(queues[s], kernels[s], 1, nullptr, global, nullptr, 0,
                                                   nullptr, &events[s], &StepAndPublish, &shared[s]);
                if (results[s] == CL_SUCCESS)
                {
                    clWaitForEvents(1, &events[s]);
                }
            });
    }
    for (std::thread& thread : debugging)
    {
        thread.join();
    }
    bDone.store(true);
    querying.join();

    for (int s = 0; s < 2; ++s)
    {
        // Assertions that leave the test come after the joins, since destroying a thread that is
        // still joinable terminates the process.
        ASSERT_EQ(results[s], CL_SUCCESS) << "session " << s;
        clReleaseEvent(events[s]);
        EXPECT_GT(shared[s].nHalts.load(), 0) << "session " << s;
        const std::vector<std::int32_t> result = ReadBack(buffers[s], nItems);
        for (std::size_t i = 0; i < nItems; ++i)
        {
            EXPECT_EQ(result[i], InPlaceReference(static_cast<std::uint32_t>(i), initial[s][i]))
                << "session " << s << " element " << i;
        }
    }
    EXPECT_EQ(nUnexpected.load(), 0);
    clReleaseCommandQueue(second);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, ConcurrentSessions, ::testing::Values("", s_Fallback));
