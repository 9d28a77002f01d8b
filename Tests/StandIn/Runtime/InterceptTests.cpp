/*
 * Checks a callback that a context offers the commands of specially flagged queues, and a store of
 * values kept per object and key. The fixture builds one context with the callback, a flagged and
 * a plain queue, and one small buffer that both queues use. The callback receives no user pointer,
 * so it reaches the test's record through a global pointer that is set before the queues exist. A
 * test first sets the answer, then enqueues and waits, and last takes the mutex to read what the
 * callback recorded, because the record is written on another thread.
 */
#include "RuntimeFixture.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace
{

constexpr cl_context_properties g_InterceptProperty = 0x403D;
// The callback on the context is not enough by itself: a queue created without this bit runs its
// commands without offering them.
constexpr cl_command_queue_properties g_InterceptFlag = 0x8000000000000000ull;

// What the intercept callback saw, and what it answers; shared with the runtime's worker thread.
struct Interception
{
    std::mutex mutex;
    std::vector<cl_command_type> types;
    std::vector<cl_int> waitStatuses; // of the gate event, when the callback ran
    std::thread::id thread;
    // One completes the command with code as its status and without running it; zero lets the
    // command run as usual.
    cl_int answer = 1;
    cl_int code = CL_SUCCESS;
    // The callback reads this and other without the mutex, so a test sets them before it enqueues
    // and changes them again only after the queue has finished.
    cl_event gate = nullptr;
    cl_command_queue other = nullptr; // a queue the callback uses, to show it holds no runtime lock
    bool bOtherWorked = false;
};

// The callback's signature has no user data, so this pointer is its only way to the fixture. It
// allows one live fixture at a time.
Interception* g_pInterception = nullptr;

cl_int CL_CALLBACK Intercept(cl_event event, cl_int* errcode_ret)
{
    Interception& seen = *g_pInterception;
    cl_command_type type = 0;
    clGetEventInfo(event, CL_EVENT_COMMAND_TYPE, sizeof(type), &type, nullptr);
    // Without a gate the recorded status stays CL_COMPLETE, so waitStatuses gets one entry per
    // call and keeps the same indices as types.
    cl_int gateStatus = CL_COMPLETE;
    if (seen.gate != nullptr)
    {
        clGetEventInfo(seen.gate, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(gateStatus), &gateStatus,
                       nullptr);
    }
    bool bOtherWorked = true;
    if (seen.other != nullptr)
    {
        // A command on another queue runs and completes while this callback holds the first queue.
        cl_event marker = nullptr;
        // The marker waits for nothing, so it can only fail to complete if the runtime blocks the
        // other queue while this callback runs.
        bOtherWorked = clEnqueueMarkerWithWaitList(seen.other, 0, nullptr, &marker) == CL_SUCCESS &&
                       clWaitForEvents(1, &marker) == CL_SUCCESS;
        clReleaseEvent(marker);
    }
    // Taken only after the runtime calls above, so a wait on the other queue never keeps the test
    // thread from the record.
    std::lock_guard<std::mutex> lock(seen.mutex);
    seen.types.push_back(type);
    seen.waitStatuses.push_back(gateStatus);
    seen.thread = std::this_thread::get_id();
    seen.bOtherWorked = bOtherWorked;
    *errcode_ret = seen.code;
    return seen.answer;
}

} // namespace

class CommandIntercept : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        // Must come before any command on a flagged queue, because the callback dereferences the
        // pointer without a check.
        g_pInterception = &m_Seen;
        const cl_context_properties properties[] = {g_InterceptProperty,
                                                    reinterpret_cast<cl_context_properties>(&Intercept), 0};
        cl_int error = CL_SUCCESS;
        m_InterceptContext = clCreateContext(properties, 1, &m_Device, nullptr, nullptr, &error);
        ASSERT_EQ(error, CL_SUCCESS);
        m_Flagged = clCreateCommandQueue(m_InterceptContext, m_Device, g_InterceptFlag, &error);
        ASSERT_EQ(error, CL_SUCCESS);
        m_Plain = clCreateCommandQueue(m_InterceptContext, m_Device, 0, &error);
        ASSERT_EQ(error, CL_SUCCESS);
        m_Buffer = clCreateBuffer(m_InterceptContext, CL_MEM_READ_WRITE, 16, nullptr, &error);
        ASSERT_EQ(error, CL_SUCCESS);
    }

    // The pointer is cleared only after both queues and the context have been released, since the
    // callback uses it unchecked.
    void TearDown() override
    {
        clReleaseMemObject(m_Buffer);
        clReleaseCommandQueue(m_Plain);
        clReleaseCommandQueue(m_Flagged);
        clReleaseContext(m_InterceptContext);
        g_pInterception = nullptr;
        RuntimeTest::TearDown();
    }

    // The four-byte value is repeated over all 16 bytes, that is four times. Both queues write the
    // same buffer, so a test can seed it on one and change it on the other.
    cl_int FillOn(cl_command_queue queue, std::uint32_t value, cl_uint nWait, const cl_event* pWait,
                  cl_event* pEvent)
    {
        return clEnqueueFillBuffer(queue, m_Buffer, &value, sizeof(value), 0, 16, nWait, pWait, pEvent);
    }

    // The blocking read goes through the plain queue and so adds nothing to the recorded types.
    // Queues are not ordered with each other, so a fill on the flagged queue must be finished
    // before this is called.
    std::uint32_t FirstWord()
    {
        std::uint32_t value = 0;
        clEnqueueReadBuffer(m_Plain, m_Buffer, CL_TRUE, 0, sizeof(value), &value, 0, nullptr, nullptr);
        return value;
    }

    Interception m_Seen;
    cl_context m_InterceptContext = nullptr;
    cl_command_queue m_Flagged = nullptr;
    cl_command_queue m_Plain = nullptr;
    cl_mem m_Buffer = nullptr;
};

TEST_F(CommandIntercept, AnswerOneCompletesTheEventWithTheGivenCodeWithoutRunningIt)
{
    // Seeds the buffer with 7 past the callback, so a fill with 9 that ran in spite of the answer
    // would show up in the first word.
    ASSERT_EQ(FillOn(m_Plain, 7, 0, nullptr, nullptr), CL_SUCCESS);
    ASSERT_EQ(clFinish(m_Plain), CL_SUCCESS);
    m_Seen.answer = 1;
    m_Seen.code = CL_OUT_OF_RESOURCES;
    cl_event event = nullptr;
    ASSERT_EQ(FillOn(m_Flagged, 9, 0, nullptr, &event), CL_SUCCESS);
    // The wait reports only that some event failed; the code the callback chose has to be read
    // from the event itself.
    EXPECT_EQ(clWaitForEvents(1, &event), CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST);
    cl_int status = 0;
    clGetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status, nullptr);
    EXPECT_EQ(status, CL_OUT_OF_RESOURCES);
    clReleaseEvent(event);
    EXPECT_EQ(FirstWord(), 7u) << "the intercepted fill must not have run";
    std::lock_guard<std::mutex> lock(m_Seen.mutex);
    EXPECT_EQ(m_Seen.types, std::vector<cl_command_type>{CL_COMMAND_FILL_BUFFER});
}

TEST_F(CommandIntercept, AnswerZeroRunsTheCommandAndPlainQueuesAreNotOffered)
{
    m_Seen.answer = 0;
    ASSERT_EQ(FillOn(m_Flagged, 5, 0, nullptr, nullptr), CL_SUCCESS);
    ASSERT_EQ(clFinish(m_Flagged), CL_SUCCESS);
    EXPECT_EQ(FirstWord(), 5u);
    std::lock_guard<std::mutex> lock(m_Seen.mutex);
    // The read on the plain queue went past the callback.
    EXPECT_EQ(m_Seen.types, std::vector<cl_command_type>{CL_COMMAND_FILL_BUFFER});
}

TEST_F(CommandIntercept, TheCallbackRunsOnTheWorkerAfterTheWaitListWithNoLockHeld)
{
    m_Seen.answer = 0;
    m_Seen.other = m_Plain;
    cl_event gate = clCreateUserEvent(m_InterceptContext, nullptr);
    // Set before the enqueue, so the callback finds the gate when it runs and can record the
    // status it had at that moment.
    m_Seen.gate = gate;
    ASSERT_EQ(FillOn(m_Flagged, 3, 1, &gate, nullptr), CL_SUCCESS);
    {
        // Not inside the enqueue, and not before the wait list completed.
        std::lock_guard<std::mutex> lock(m_Seen.mutex);
        // The gate is still incomplete here, so a recorded type would mean the command was offered
        // too early.
        EXPECT_TRUE(m_Seen.types.empty());
    }
    ASSERT_EQ(clSetUserEventStatus(gate, CL_COMPLETE), CL_SUCCESS);
    // Once the flagged queue is finished the callback has returned, so its record is complete and
    // the gate can be taken out of it.
    ASSERT_EQ(clFinish(m_Flagged), CL_SUCCESS);
    std::lock_guard<std::mutex> lock(m_Seen.mutex);
    ASSERT_EQ(m_Seen.types.size(), 1u);
    EXPECT_EQ(m_Seen.waitStatuses[0], CL_COMPLETE);
    EXPECT_NE(m_Seen.thread, std::this_thread::get_id());
    EXPECT_TRUE(m_Seen.bOtherWorked);
    m_Seen.gate = nullptr;
    clReleaseEvent(gate);
}

TEST_F(CommandIntercept, AFailedUserEventFailsTheCommandsThatWaitForIt)
{
    cl_event gate = clCreateUserEvent(m_InterceptContext, nullptr);
    cl_event event = nullptr;
    ASSERT_EQ(FillOn(m_Plain, 8, 1, &gate, &event), CL_SUCCESS);
    // A negative status marks a user event as failed, and the commands waiting for it then fail
    // instead of running.
    ASSERT_EQ(clSetUserEventStatus(gate, -1234), CL_SUCCESS);
    // A user event's status can be set only once, so the failure cannot be turned into success
    // afterwards.
    EXPECT_EQ(clSetUserEventStatus(gate, CL_COMPLETE), CL_INVALID_OPERATION);
    EXPECT_EQ(clWaitForEvents(1, &event), CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST);
    clReleaseEvent(event);
    clReleaseEvent(gate);
    std::lock_guard<std::mutex> lock(m_Seen.mutex);
    // The command was on the plain queue, so its failure leaves no trace in the callback's record.
    EXPECT_TRUE(m_Seen.types.empty());
}

TEST_F(CommandIntercept, ThePropertyAndTheFlagNeedTheExtension)
{
    // The minus sign switches the extension off. The fixture's context was created before this, so
    // the queue check below tests the flag on a context that did accept the property.
    ASSERT_TRUE(Control().Configure("extensions=-cl_neb_event_callback"));
    const cl_context_properties properties[] = {g_InterceptProperty,
                                                reinterpret_cast<cl_context_properties>(&Intercept), 0};
    cl_int error = CL_SUCCESS;
    EXPECT_EQ(clCreateContext(properties, 1, &m_Device, nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(error, CL_INVALID_PROPERTY);
    EXPECT_EQ(clCreateCommandQueue(m_InterceptContext, m_Device, g_InterceptFlag, &error), nullptr);
    EXPECT_EQ(error, CL_INVALID_VALUE);
}

using ObjectMetadata = RuntimeTest;

TEST_F(ObjectMetadata, BothTriosKeepAValuePerObjectAndKey)
{
    using CreateKey = size_t(CL_API_CALL*)(cl_platform_id, void(CL_CALLBACK*)(void*), cl_int*);
    using SetValue = cl_int(CL_API_CALL*)(void*, size_t, void*);
    using GetValue = cl_int(CL_API_CALL*)(void*, size_t, void**);
    for (const char* pSuffix : {"NEB", "EXT"})
    {
        // Joins the name and the suffix, as in clCreateKeyNEB and clCreateKeyEXT, so both sets of
        // functions go through the same checks.
        auto entry = [&](const std::string& strName)
        { return clGetExtensionFunctionAddressForPlatform(m_Platform, (strName + pSuffix).c_str()); };
        auto create = reinterpret_cast<CreateKey>(entry("clCreateKey"));
        auto set = reinterpret_cast<SetValue>(entry("clObjectSetValueForKey"));
        auto get = reinterpret_cast<GetValue>(entry("clObjectGetValueForKey"));
        ASSERT_TRUE(create && set && get) << pSuffix;
        cl_int error = CL_SUCCESS;
        size_t key = create(m_Platform, nullptr, &error);
        ASSERT_EQ(error, CL_SUCCESS);
        ASSERT_NE(key, 0u);
        cl_event event = clCreateUserEvent(m_Context, nullptr);
        int marker = 0;
        void* value = nullptr;
        // A key that exists but has no value on this object is an error, not a success with a null
        // value.
        EXPECT_NE(get(event, key, &value), CL_SUCCESS) << "no value yet";
        EXPECT_EQ(set(event, key, &marker), CL_SUCCESS);
        EXPECT_EQ(get(event, key, &value), CL_SUCCESS);
        EXPECT_EQ(value, &marker);
        // No key with this number was handed out in the loop, so the lookup must fail although the
        // object itself has a value.
        EXPECT_NE(get(event, key + 1000, &value), CL_SUCCESS) << "unknown key";
        clSetUserEventStatus(event, CL_COMPLETE);
        clReleaseEvent(event);
        // The handle is used on purpose after its last release; the runtime must recognise it as
        // stale and refuse it.
        EXPECT_NE(set(event, key, &marker), CL_SUCCESS) << "released object";
    }
}
