/*
 * Holds the runtime to the rules for OpenCL objects: lifetimes, host access, mappings, argument
 * checks, builds and events. The tests use the public API and compare exact error codes; the
 * counters behind Control() show what the API cannot, such as how many objects are still alive.
 * Where the order of steps matters, a user event serves as a gate. A command enqueued behind it
 * cannot run until the test completes the gate, which leaves time to change arguments, add
 * callbacks or query the waiting command.
 */
#include "RuntimeFixture.h"

#include <cstring>

using Objects = RuntimeTest;

namespace
{

// Returns 0 if the query fails, because n then keeps its initial value; a live object has a count
// of at least 1. The query itself does not change the count.
cl_uint ReferenceCount(cl_mem mem)
{
    cl_uint n = 0;
    clGetMemObjectInfo(mem, CL_MEM_REFERENCE_COUNT, sizeof(n), &n, nullptr);
    return n;
}

} // namespace

TEST_F(Objects, ReferenceCountsAreTheApplicationsAndTheRuntimeKeepsWhatItNeeds)
{
    // Buffers, programs and kernels: queues and events of earlier tests may still be on their way out.
    auto countHeld = [] {
        return Control().Count("live.mem") + Control().Count("live.program") + Control().Count("live.kernel");
    };
    // Taken before the kernel is built, so the last check can require that the program, the kernel
    // and the buffer are all gone again.
    unsigned long long nLiveBefore = countHeld();
    cl_kernel kernel = BuildKernel("VectorAdd", "vadd");
    ASSERT_NE(kernel, nullptr);
    // Made by a direct call and kept out of the fixture's lists, so the releases below are the
    // only ones it gets.
    cl_mem mem = clCreateBuffer(m_Context, CL_MEM_READ_WRITE, 256, nullptr, nullptr);
    EXPECT_EQ(ReferenceCount(mem), 1u);
    EXPECT_EQ(clRetainMemObject(mem), CL_SUCCESS);
    EXPECT_EQ(ReferenceCount(mem), 2u);
    EXPECT_EQ(clReleaseMemObject(mem), CL_SUCCESS);
    // The creation and the retain each gave one reference, so this second release is the last and
    // ends the handle's life.
    EXPECT_EQ(clReleaseMemObject(mem), CL_SUCCESS);
    // A released handle is refused, never used.
    EXPECT_EQ(clRetainMemObject(mem), CL_INVALID_MEM_OBJECT);
    EXPECT_EQ(clReleaseMemObject(mem), CL_INVALID_MEM_OBJECT);

    // The kernel keeps its program alive after the application released the program.
    cl_program program = m_Programs.back();
    // Leaves the list before the release, or the fixture would release the same program a second
    // time.
    m_Programs.pop_back();
    ASSERT_EQ(clReleaseProgram(program), CL_SUCCESS);
    cl_program fromKernel = nullptr;
    ASSERT_EQ(clGetKernelInfo(kernel, CL_KERNEL_PROGRAM, sizeof(fromKernel), &fromKernel, nullptr),
              CL_SUCCESS);
    EXPECT_EQ(fromKernel, program);
    // The application's reference is gone, so the one live program is held by the kernel alone.
    EXPECT_EQ(Control().Count("live.program"), 1u);
    // The test releases the kernel itself, so the fixture must not find it in its list.
    m_Kernels.clear();
    ASSERT_EQ(clReleaseKernel(kernel), CL_SUCCESS);
    // Releasing the kernel drops the last hold on the program, and both disappear together.
    EXPECT_EQ(Control().Count("live.program"), 0u);
    EXPECT_EQ(countHeld(), nLiveBefore);
}

TEST_F(Objects, HostAccessFlagsAreEnforced)
{
    // Gives the results expected for one set of flags; read applies to the read and also to the
    // map, which asks for reading only.
    struct Case
    {
        cl_mem_flags flags;
        cl_int read;
        cl_int write;
    };
    const Case cases[] = {
        {CL_MEM_READ_WRITE, CL_SUCCESS, CL_SUCCESS},
        {CL_MEM_HOST_READ_ONLY, CL_SUCCESS, CL_INVALID_OPERATION},
        {CL_MEM_HOST_WRITE_ONLY, CL_INVALID_OPERATION, CL_SUCCESS},
        {CL_MEM_HOST_NO_ACCESS, CL_INVALID_OPERATION, CL_INVALID_OPERATION},
    };
    for (const Case& c : cases)
    {
        cl_mem mem = Buffer(c.flags, 16);
        std::uint8_t bytes[16] = {};
        EXPECT_EQ(clEnqueueReadBuffer(m_Queue, mem, CL_TRUE, 0, 16, bytes, 0, nullptr, nullptr), c.read)
            << c.flags;
        EXPECT_EQ(clEnqueueWriteBuffer(m_Queue, mem, CL_TRUE, 0, 16, bytes, 0, nullptr, nullptr), c.write)
            << c.flags;
        cl_int error = CL_SUCCESS;
        void* p = clEnqueueMapBuffer(m_Queue, mem, CL_TRUE, CL_MAP_READ, 0, 16, 0, nullptr, nullptr, &error);
        EXPECT_EQ(error, c.read) << c.flags;
        // A refused map returns null and leaves nothing to unmap. A successful one is undone
        // before the next case.
        if (p != nullptr)
        {
            clEnqueueUnmapMemObject(m_Queue, mem, p, 0, nullptr, nullptr);
        }
    }
    // The two flags contradict each other, so the buffer is refused at its creation rather than at
    // its first use.
    EXPECT_EQ(clCreateBuffer(m_Context, CL_MEM_HOST_READ_ONLY | CL_MEM_HOST_NO_ACCESS, 16, nullptr, nullptr),
              nullptr);
}

TEST_F(Objects, AMappingIsABlockOfTheRegionWrittenBackAtTheUnmap)
{
    std::vector<std::uint8_t> initial(64);
    for (size_t i = 0; i < initial.size(); ++i)
    {
        initial[i] = static_cast<std::uint8_t>(i);
    }
    cl_mem mem = Buffer(CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, initial.size(), initial.data());
    cl_int error = CL_SUCCESS;
    // Maps bytes 16 to 23. The call is blocking, so the pointer can be read right after it.
    auto* p = static_cast<std::uint8_t*>(clEnqueueMapBuffer(m_Queue, mem, CL_TRUE, CL_MAP_READ | CL_MAP_WRITE,
                                                            16, 8, 0, nullptr, nullptr, &error));
    ASSERT_EQ(error, CL_SUCCESS);
    EXPECT_EQ(std::vector<std::uint8_t>(p, p + 8),
              std::vector<std::uint8_t>(initial.begin() + 16, initial.begin() + 24));
    cl_uint nMaps = 0;
    clGetMemObjectInfo(mem, CL_MEM_MAP_COUNT, sizeof(nMaps), &nMaps, nullptr);
    EXPECT_EQ(nMaps, 1u);
    // Changes only the mapped block; the buffer is sure to hold these bytes once the unmap has
    // run.
    std::memset(p, 0xEE, 8);
    ASSERT_EQ(clEnqueueUnmapMemObject(m_Queue, mem, p, 0, nullptr, nullptr), CL_SUCCESS);
    // The first unmap ended the mapping, so the same pointer no longer belongs to the buffer and
    // is refused.
    EXPECT_EQ(clEnqueueUnmapMemObject(m_Queue, mem, p, 0, nullptr, nullptr), CL_INVALID_VALUE);
    std::vector<std::uint8_t> expected = initial;
    // Only the eight mapped bytes may differ, so this also catches a write-back to the wrong
    // offset or of the wrong length.
    std::memset(expected.data() + 16, 0xEE, 8);
    EXPECT_EQ(ReadBack<std::uint8_t>(mem, 64), expected);
}

TEST_F(Objects, ImageRowsArePaddedAndFillColoursConvertedByFormat)
{
    constexpr size_t w = 5, h = 3;
    cl_mem image = Image2D(CL_MEM_READ_WRITE, {CL_RGBA, CL_UNORM_INT8}, w, h);
    ASSERT_NE(image, nullptr);
    size_t rowPitch = 0;
    ASSERT_EQ(clGetImageInfo(image, CL_IMAGE_ROW_PITCH, sizeof(rowPitch), &rowPitch, nullptr), CL_SUCCESS);
    // Five texels of four bytes take 20 bytes. The pitch must be larger, as the test is about rows
    // that carry padding.
    EXPECT_GT(rowPitch, w * 4);
    const float colour[4] = {0.0f, 0.5f, 1.0f, 0.25f};
    const size_t origin[3] = {0, 0, 0}, region[3] = {w, h, 1};
    ASSERT_EQ(clEnqueueFillImage(m_Queue, image, colour, origin, region, 0, nullptr, nullptr), CL_SUCCESS);
    std::vector<std::uint8_t> texels(w * h * 4);
    // With zero pitches the host rows are packed to 20 bytes, so texel i starts at byte 4 * i
    // whatever the image's own pitch is.
    ASSERT_EQ(
        clEnqueueReadImage(m_Queue, image, CL_TRUE, origin, region, 0, 0, texels.data(), 0, nullptr, nullptr),
        CL_SUCCESS);
    for (size_t i = 0; i < w * h; ++i)
    {
        // round(x * 255): 0, 127.5 to 128, 255, 63.75 to 64.
        ASSERT_EQ(std::vector<std::uint8_t>(texels.begin() + 4 * i, texels.begin() + 4 * i + 4),
                  (std::vector<std::uint8_t>{0, 128, 255, 64}))
            << "texel " << i;
    }
    size_t mappedPitch = 0;
    cl_int error = CL_SUCCESS;
    void* p = clEnqueueMapImage(m_Queue, image, CL_TRUE, CL_MAP_READ, origin, region, &mappedPitch, nullptr,
                                0, nullptr, nullptr, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    EXPECT_EQ(mappedPitch, rowPitch);
    // This byte is the second channel of the first texel in row 1. It is 128 only if the mapping
    // keeps the padded pitch; 0.5 was the fill for that channel.
    EXPECT_EQ(static_cast<std::uint8_t*>(p)[mappedPitch + 1], 128);
    clEnqueueUnmapMemObject(m_Queue, image, p, 0, nullptr, nullptr);
}

TEST_F(Objects, KernelArgumentsAreCheckedAsOpenCLRequires)
{
    cl_kernel kernel = BuildKernel("LocalReduction", "reduce");
    ASSERT_NE(kernel, nullptr);
    cl_mem buffer = Buffer(CL_MEM_READ_WRITE, 256);
    cl_mem image = Image2D(CL_MEM_READ_WRITE, {CL_R, CL_FLOAT}, 4, 4);
    // Passing the address of a null handle sets a null buffer, which is allowed; it is not the
    // same as passing a null value.
    cl_mem none = nullptr;
    struct Case
    {
        const char* pWhat;
        cl_uint index;
        size_t size;
        const void* value;
        cl_int expected;
    };
    // The kernel takes two buffers and then local memory, so index 3 is the first one past the
    // end. The queue's handle stands for a handle that is not a memory object. Local memory needs
    // a size but no value, the reverse of what a buffer argument needs.
    const Case cases[] = {
        {"a buffer", 0, sizeof(cl_mem), &buffer, CL_SUCCESS},
        {"a null buffer", 1, sizeof(cl_mem), &none, CL_SUCCESS},
        {"a buffer of the wrong size", 0, sizeof(cl_mem) / 2, &buffer, CL_INVALID_ARG_SIZE},
        {"an image for a pointer", 0, sizeof(cl_mem), &image, CL_INVALID_ARG_VALUE},
        {"a stale handle", 0, sizeof(cl_mem), &m_Queue, CL_INVALID_MEM_OBJECT},
        {"local memory", 2, 256, nullptr, CL_SUCCESS},
        {"local memory with a value", 2, 256, &buffer, CL_INVALID_ARG_VALUE},
        {"local memory of no size", 2, 0, nullptr, CL_INVALID_ARG_SIZE},
        {"an index past the last", 3, sizeof(cl_mem), &buffer, CL_INVALID_ARG_INDEX},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(clSetKernelArg(kernel, c.index, c.size, c.value), c.expected) << c.pWhat;
    }
}

TEST_F(Objects, EnqueuesRefuseUnsetArgumentsAndAnAllZeroLocalSize)
{
    cl_kernel kernel = BuildKernel("VectorAdd", "vadd");
    ASSERT_NE(kernel, nullptr);
    cl_mem buffer = Buffer(CL_MEM_READ_WRITE, 64 * sizeof(float));
    // Against a range of 64, 10 leaves a remainder of 4. 512 is refused with a different code, the
    // one for a work-item size above the device's limit.
    const size_t global = 64, zero = 0, tooLarge = 512, uneven = 10;
    ASSERT_EQ(clSetKernelArg(kernel, 0, sizeof(cl_mem), &buffer), CL_SUCCESS);
    ASSERT_EQ(clSetKernelArg(kernel, 1, sizeof(cl_mem), &buffer), CL_SUCCESS);
    // Argument 2 has not been set yet, so the launch is refused although its sizes are valid.
    EXPECT_EQ(clEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, &global, nullptr, 0, nullptr, nullptr),
              CL_INVALID_KERNEL_ARGS);
    // With all arguments set, the refusals that follow can come only from the sizes and the
    // dimension count.
    ASSERT_EQ(clSetKernelArg(kernel, 2, sizeof(cl_mem), &buffer), CL_SUCCESS);
    // A local size of zero is not the same as a null pointer: null lets the runtime choose, while
    // zero is an error.
    EXPECT_EQ(clEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, &global, &zero, 0, nullptr, nullptr),
              CL_INVALID_WORK_GROUP_SIZE);
    EXPECT_EQ(clEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, &global, &uneven, 0, nullptr, nullptr),
              CL_INVALID_WORK_GROUP_SIZE);
    EXPECT_EQ(clEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, &global, &tooLarge, 0, nullptr, nullptr),
              CL_INVALID_WORK_ITEM_SIZE);
    // OpenCL allows at most three dimensions here. The size array has a single element, so the
    // count has to be refused before any sizes are read from it.
    EXPECT_EQ(clEnqueueNDRangeKernel(m_Queue, kernel, 4, nullptr, &global, nullptr, 0, nullptr, nullptr),
              CL_INVALID_WORK_DIMENSION);
    // Counted after the refused calls, so the check below covers only the one launch that is
    // accepted.
    unsigned long long nLaunches = Control().Count("launches");
    EXPECT_EQ(clEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, &global, nullptr, 0, nullptr, nullptr),
              CL_SUCCESS);
    EXPECT_EQ(clFinish(m_Queue), CL_SUCCESS);
    EXPECT_EQ(Control().Count("launches"), nLaunches + 1);
}

TEST_F(Objects, ArgumentsAreTakenAtTheEnqueue)
{
    constexpr size_t n = 16;
    std::vector<float> ones(n, 1.0f), twos(n, 2.0f);
    cl_mem a = Buffer(CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, n * sizeof(float), ones.data());
    cl_mem b = Buffer(CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, n * sizeof(float), twos.data());
    cl_mem c = Buffer(CL_MEM_READ_WRITE, n * sizeof(float));
    cl_kernel kernel = BuildKernel("VectorAdd", "vadd");
    ASSERT_NE(kernel, nullptr);
    clSetKernelArg(kernel, 0, sizeof(cl_mem), &a);
    // Both inputs are the buffer of ones, so the launch should give 1 + 1 = 2. If it took the
    // argument set later, it would give 1 + 2 = 3.
    clSetKernelArg(kernel, 1, sizeof(cl_mem), &a);
    clSetKernelArg(kernel, 2, sizeof(cl_mem), &c);
    // The launch waits for a user event, so that the argument set below happens before it runs.
    cl_event gate = clCreateUserEvent(m_Context, nullptr);
    ASSERT_EQ(clEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, &n, nullptr, 1, &gate, nullptr),
              CL_SUCCESS);
    // The kernel object changes while the launch still waits at the gate, so it must already have
    // its own record of the arguments.
    ASSERT_EQ(clSetKernelArg(kernel, 1, sizeof(cl_mem), &b), CL_SUCCESS);
    ASSERT_EQ(clSetUserEventStatus(gate, CL_COMPLETE), CL_SUCCESS);
    clReleaseEvent(gate);
    EXPECT_EQ(ReadBack<float>(c, n), std::vector<float>(n, 2.0f));
}

TEST_F(Objects, OnlyTheDummyKernelBuildsFromSource)
{
    const char* pDummy = "__kernel void dummy( void ) { }\n";
    const char* pOther = "__kernel void add(__global int* a) { a[0] += 1; }\n";
    cl_int error = CL_SUCCESS;
    cl_program dummy = clCreateProgramWithSource(m_Context, 1, &pDummy, nullptr, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    m_Programs.push_back(dummy);
    ASSERT_EQ(clBuildProgram(dummy, 0, nullptr, nullptr, nullptr, nullptr), CL_SUCCESS) << BuildLog(dummy);
    cl_kernel kernel = clCreateKernel(dummy, "dummy", &error);
    ASSERT_EQ(error, CL_SUCCESS);
    m_Kernels.push_back(kernel);
    const size_t global = 32;
    cl_event done = nullptr;
    ASSERT_EQ(clEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, &global, nullptr, 0, nullptr, &done),
              CL_SUCCESS);
    EXPECT_EQ(clWaitForEvents(1, &done), CL_SUCCESS);
    clReleaseEvent(done);

    // Creating the program succeeds for any source text; the refusal comes from the build, and the
    // log gives the reason.
    cl_program other = clCreateProgramWithSource(m_Context, 1, &pOther, nullptr, &error);
    m_Programs.push_back(other);
    EXPECT_EQ(clBuildProgram(other, 0, nullptr, nullptr, nullptr, nullptr), CL_BUILD_PROGRAM_FAILURE);
    EXPECT_NE(BuildLog(other).find("compiles no OpenCL C"), std::string::npos) << BuildLog(other);
}

TEST_F(Objects, AnImageWithoutTheKernelEntryPlaceholderFailsItsBuildWithAReason)
{
    std::vector<std::uint8_t> image = PackKernel("VectorAdd", "vadd");
    // Every copy of the IL text in the image (".debugil", and each kernel's own) loses its placeholder.
    std::string text(image.begin(), image.end());
    size_t nChanged = 0;
    // The search runs over text, a separate copy, so the edits to image do not disturb it. Each
    // hit is a semicolon and the byte after it is overwritten. No length changes, so every offset
    // and size stored in the image stays valid.
    for (size_t at = text.find(";$$$$$$$$$$"); at != std::string::npos; at = text.find(";$$$$$$$$$$", at + 1))
    {
        image[at + 1] = 'X';
        ++nChanged;
    }
    // Makes sure that the image was really altered, or the failed build below would prove nothing.
    ASSERT_GT(nChanged, 0u);
    const unsigned char* pBytes = image.data();
    size_t nSize = image.size();
    cl_int error = CL_SUCCESS;
    // The image still has a valid form, so creating the program succeeds and the lack of the
    // placeholder shows only when it is built.
    cl_program program = clCreateProgramWithBinary(m_Context, 1, &m_Device, &nSize, &pBytes, nullptr, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    m_Programs.push_back(program);
    EXPECT_EQ(clBuildProgram(program, 0, nullptr, "-use-debugil", nullptr, nullptr),
              CL_BUILD_PROGRAM_FAILURE);
    EXPECT_NE(BuildLog(program).find("placeholder"), std::string::npos) << BuildLog(program);
    const unsigned char garbage[] = {1, 2, 3, 4};
    const unsigned char* pGarbage = garbage;
    size_t nGarbage = sizeof(garbage);
    cl_int status = CL_SUCCESS;
    // Bytes that are no image at all are refused already at creation, both in the overall error
    // and in the status for the device.
    EXPECT_EQ(clCreateProgramWithBinary(m_Context, 1, &m_Device, &nGarbage, &pGarbage, &status, &error),
              nullptr);
    EXPECT_EQ(error, CL_INVALID_BINARY);
    EXPECT_EQ(status, CL_INVALID_BINARY);
}

namespace
{
// Appends without a lock, so the test reads the vector only when no callback can still be running.
void CL_CALLBACK RecordStatus(cl_event, cl_int status, void* pUserData)
{
    static_cast<std::vector<cl_int>*>(pUserData)->push_back(status);
}
} // namespace

TEST_F(Objects, EventsReportTheirStatesTimesAndCallbacksInOrder)
{
    cl_int error = CL_SUCCESS;
    cl_command_queue profiled = clCreateCommandQueue(m_Context, m_Device, CL_QUEUE_PROFILING_ENABLE, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    cl_mem mem = Buffer(CL_MEM_READ_WRITE, 64);
    const std::uint32_t pattern = 0x01020304;
    cl_event gate = clCreateUserEvent(m_Context, nullptr);
    cl_event fill = nullptr;
    // The fill waits for the gate, so the callback, the reference count and the early profiling
    // query below all meet a command that is not complete.
    ASSERT_EQ(clEnqueueFillBuffer(profiled, mem, &pattern, sizeof(pattern), 0, 64, 1, &gate, &fill),
              CL_SUCCESS);
    std::vector<cl_int> seen;
    ASSERT_EQ(clSetEventCallback(fill, CL_COMPLETE, &RecordStatus, &seen), CL_SUCCESS);
    cl_uint nReferences = 0;
    ASSERT_EQ(clGetEventInfo(fill, CL_EVENT_REFERENCE_COUNT, sizeof(nReferences), &nReferences, nullptr),
              CL_SUCCESS);
    EXPECT_EQ(nReferences, 1u) << "the pending command's hold is the runtime's, not the application's";
    cl_ulong queued = 0;
    EXPECT_EQ(clGetEventProfilingInfo(fill, CL_PROFILING_COMMAND_QUEUED, sizeof(queued), &queued, nullptr),
              CL_PROFILING_INFO_NOT_AVAILABLE)
        << "not before the command is complete";
    ASSERT_EQ(clSetUserEventStatus(gate, CL_COMPLETE), CL_SUCCESS);
    ASSERT_EQ(clWaitForEvents(1, &fill), CL_SUCCESS);
    // The wait covers the event but not its callback, so the queue is finished as well before the
    // vector is read.
    ASSERT_EQ(clFinish(profiled), CL_SUCCESS);
    EXPECT_EQ(seen, std::vector<cl_int>{CL_COMPLETE});
    cl_ulong times[4] = {};
    const cl_profiling_info params[4] = {CL_PROFILING_COMMAND_QUEUED, CL_PROFILING_COMMAND_SUBMIT,
                                         CL_PROFILING_COMMAND_START, CL_PROFILING_COMMAND_END};
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_EQ(clGetEventProfilingInfo(fill, params[i], sizeof(times[i]), &times[i], nullptr), CL_SUCCESS);
    }
    // Equal neighbours are accepted, since two steps may fall on the same clock value.
    EXPECT_TRUE(times[0] <= times[1] && times[1] <= times[2] && times[2] <= times[3]);
    EXPECT_GT(times[1], times[0]) << "submitted only after the gate opened";
    // A callback for a state already passed runs at once.
    ASSERT_EQ(clSetEventCallback(fill, CL_SUBMITTED, &RecordStatus, &seen), CL_SUCCESS);
    // The callback gets the state it was registered for, CL_SUBMITTED, although the event is
    // already complete.
    EXPECT_EQ(seen, (std::vector<cl_int>{CL_COMPLETE, CL_SUBMITTED}));
    cl_event plain = nullptr;
    ASSERT_EQ(clEnqueueMarkerWithWaitList(m_Queue, 0, nullptr, &plain), CL_SUCCESS);
    clWaitForEvents(1, &plain);
    // This event is complete too, but the fixture's queue does not record times, so there is
    // nothing to report.
    EXPECT_EQ(clGetEventProfilingInfo(plain, CL_PROFILING_COMMAND_END, sizeof(queued), &queued, nullptr),
              CL_PROFILING_INFO_NOT_AVAILABLE);
    clReleaseEvent(plain);
    clReleaseEvent(fill);
    clReleaseEvent(gate);
    clReleaseCommandQueue(profiled);
}

namespace
{
// Carries data both ways: the test fills in the queue, the event and the buffer, and the callback
// writes the two results. The results start as CL_SUCCESS, which is not what the test expects, so
// a callback that never ran also fails it.
struct SelfWait
{
    cl_command_queue queue;
    cl_event later;
    cl_int waitResult = CL_SUCCESS;
    cl_int readResult = CL_SUCCESS;
    cl_mem mem;
};

// Both calls would wait for work on the queue that is just completing the event. That work cannot
// go on until this callback returns, so the runtime has to refuse them with an error.
void CL_CALLBACK WaitOnOwnQueue(cl_event, cl_int, void* pUserData)
{
    auto& self = *static_cast<SelfWait*>(pUserData);
    self.waitResult = clWaitForEvents(1, &self.later);
    std::uint8_t byte = 0;
    self.readResult = clEnqueueReadBuffer(self.queue, self.mem, CL_TRUE, 0, 1, &byte, 0, nullptr, nullptr);
}
} // namespace

TEST_F(Objects, ACallbackThatWaitsOnItsOwnQueueIsRefusedInsteadOfHanging)
{
    cl_mem mem = Buffer(CL_MEM_READ_WRITE, 16);
    cl_event gate = clCreateUserEvent(m_Context, nullptr);
    cl_event first = nullptr;
    // The gate holds the first marker back, which leaves time to enqueue the second one and
    // register the callback.
    ASSERT_EQ(clEnqueueMarkerWithWaitList(m_Queue, 1, &gate, &first), CL_SUCCESS);
    SelfWait self{m_Queue, nullptr, CL_SUCCESS, CL_SUCCESS, mem};
    // Must be filled in before the gate opens, because the callback passes this event to its wait.
    ASSERT_EQ(clEnqueueMarkerWithWaitList(m_Queue, 0, nullptr, &self.later), CL_SUCCESS);
    ASSERT_EQ(clSetEventCallback(first, CL_COMPLETE, &WaitOnOwnQueue, &self), CL_SUCCESS);
    ASSERT_EQ(clSetUserEventStatus(gate, CL_COMPLETE), CL_SUCCESS);
    // Also keeps self alive long enough, since the callback works on this local variable from
    // outside the test's own flow.
    ASSERT_EQ(clFinish(m_Queue), CL_SUCCESS);
    EXPECT_EQ(self.waitResult, CL_INVALID_OPERATION);
    EXPECT_EQ(self.readResult, CL_INVALID_OPERATION);
    clReleaseEvent(self.later);
    clReleaseEvent(first);
    clReleaseEvent(gate);
}
