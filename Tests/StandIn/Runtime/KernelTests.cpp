/*
 * Builds kernels by name, runs them on small inputs and compares the output with values worked out
 * on the host. Most tests follow one path: host vectors go into buffers, the arguments are set by
 * index, the launch runs to its end, and the result is read back and compared. Objects made
 * through the fixture's helpers need no release in the test; those made by a direct OpenCL call
 * are added to the fixture's lists. One test swaps in its own context and queue, and has to put
 * the fixture's back before it ends.
 */
#include "RuntimeFixture.h"

#include <cstdint>
#include <cstring>
#include <numeric>

// Kernels run through the loader on the stand-in device, each result compared with plain C++.
class KernelRuns : public RuntimeTest
{
protected:
    // Launches over one dimension and waits for the queue, so buffers can be read as soon as it
    // succeeds. A refused enqueue returns its error without waiting. A null pLocal leaves the
    // choice of the work-group size to the runtime.
    cl_int Run(cl_kernel kernel, size_t nGlobal, const size_t* pLocal)
    {
        cl_int error =
            clEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, &nGlobal, pLocal, 0, nullptr, nullptr);
        return error == CL_SUCCESS ? clFinish(m_Queue) : error;
    }

    // The flag makes OpenCL copy the values while it creates the buffer, so the vector may change
    // or go away afterwards. The vector must not be empty, because a buffer of size zero is
    // refused.
    template <class T>
    cl_mem Input(std::vector<T>& values)
    {
        return Buffer(CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, values.size() * sizeof(T), values.data());
    }
};

TEST_F(KernelRuns, VectorAddGivesTheSumOfEveryPair)
{
    constexpr size_t n = 1000;
    std::vector<float> a(n), b(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Both inputs and their sums are multiples of a quarter small enough for a float to hold
        // exactly, so the results can be compared with ==. For i = 999 the sum is 499.5 - 2246.75
        // = -1747.25.
        a[i] = 0.5f * static_cast<float>(i);
        b[i] = 1000.0f - 3.25f * static_cast<float>(i);
    }
    cl_kernel kernel = BuildKernel("VectorAdd", "vadd");
    ASSERT_NE(kernel, nullptr);
    cl_mem bufferA = Input(a), bufferB = Input(b), bufferC = Buffer(CL_MEM_WRITE_ONLY, n * sizeof(float));
    ASSERT_EQ(clSetKernelArg(kernel, 0, sizeof(cl_mem), &bufferA), CL_SUCCESS);
    ASSERT_EQ(clSetKernelArg(kernel, 1, sizeof(cl_mem), &bufferB), CL_SUCCESS);
    ASSERT_EQ(clSetKernelArg(kernel, 2, sizeof(cl_mem), &bufferC), CL_SUCCESS);
    // The local size must divide the global one: 1000 / 40 gives 25 work-groups.
    const size_t local = 40;
    ASSERT_EQ(Run(kernel, n, &local), CL_SUCCESS);
    std::vector<float> c = ReadBack<float>(bufferC, n);
    for (size_t i = 0; i < n; ++i)
    {
        ASSERT_EQ(c[i], a[i] + b[i]) << "work-item " << i;
    }
}

TEST_F(KernelRuns, DivergentLoopRunsEachWorkItemItsOwnNumberOfTimes)
{
    constexpr size_t n = 256;
    std::vector<std::int32_t> in(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Gives values from -50 to 50, so both signs occur. For i = 3, 111 % 101 is 10 and the
        // input is -40.
        in[i] = static_cast<std::int32_t>(i * 37 % 101) - 50;
    }
    cl_kernel kernel = BuildKernel("DivergentLoop", "divergent");
    ASSERT_NE(kernel, nullptr);
    cl_mem input = Input(in), output = Buffer(CL_MEM_READ_WRITE, n * sizeof(std::int32_t));
    ASSERT_EQ(clSetKernelArg(kernel, 0, sizeof(cl_mem), &input), CL_SUCCESS);
    ASSERT_EQ(clSetKernelArg(kernel, 1, sizeof(cl_mem), &output), CL_SUCCESS);
    ASSERT_EQ(Run(kernel, n, nullptr), CL_SUCCESS);
    std::vector<std::int32_t> out = ReadBack<std::int32_t>(output, n);
    for (size_t i = 0; i < n; ++i)
    {
        std::int32_t sum = 0;
        // The low three bits of the index give 0 to 7 rounds, so neighbouring work-items leave the
        // loop at different times. For i = 3 the sum is 3 * -40 + (0 + 1 + 2) = -117, and as 3 is
        // odd the expected output is 117.
        for (std::int32_t k = 0; k < static_cast<std::int32_t>(i & 7); ++k)
        {
            sum += in[i] + k;
        }
        ASSERT_EQ(out[i], (i & 1) != 0 ? -sum : sum) << "work-item " << i;
    }
}

TEST_F(KernelRuns, LocalReductionWithBarriersSumsEachWorkGroup)
{
    constexpr size_t nGroup = 64, nGroups = 8, n = nGroup * nGroups;
    std::vector<std::int32_t> in(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Gives values from -300 to 699 in a scattered order, so sums taken over the wrong
        // elements are likely to differ. For i = 1 the value is 919 - 300 = 619.
        in[i] = static_cast<std::int32_t>((i * 7919) % 1000) - 300;
    }
    cl_kernel kernel = BuildKernel("LocalReduction", "reduce");
    ASSERT_NE(kernel, nullptr);
    cl_mem input = Input(in), partial = Buffer(CL_MEM_READ_WRITE, nGroups * sizeof(std::int32_t));
    ASSERT_EQ(clSetKernelArg(kernel, 0, sizeof(cl_mem), &input), CL_SUCCESS);
    ASSERT_EQ(clSetKernelArg(kernel, 1, sizeof(cl_mem), &partial), CL_SUCCESS);
    // A size with a null value asks for local memory: 256 bytes, one integer for each of the 64
    // work-items in a group.
    ASSERT_EQ(clSetKernelArg(kernel, 2, nGroup * sizeof(std::int32_t), nullptr), CL_SUCCESS);
    // The local size is given explicitly because partial has one slot per group, and only groups
    // of 64 make exactly 8 of them.
    ASSERT_EQ(Run(kernel, n, &nGroup), CL_SUCCESS);
    std::vector<std::int32_t> sums = ReadBack<std::int32_t>(partial, nGroups);
    for (size_t g = 0; g < nGroups; ++g)
    {
        // Group g covers the elements from g * 64 up to but not including (g + 1) * 64, so group 1
        // sums elements 64 to 127.
        std::int32_t expected = std::accumulate(in.begin() + g * nGroup, in.begin() + (g + 1) * nGroup, 0);
        EXPECT_EQ(sums[g], expected) << "work-group " << g;
    }
}

TEST_F(KernelRuns, AtomicHistogramCountsEveryValueOnce)
{
    constexpr size_t n = 777;
    std::vector<std::uint32_t> values(n);
    for (size_t i = 0; i < n; ++i)
    {
        // The value is i * (i + 3), where one factor is always even. The odd bins must therefore
        // stay at zero, which also catches counts that land in the wrong bin. For i = 5 the value
        // is 40 and goes to bin 8.
        values[i] = static_cast<std::uint32_t>(i * i + 3 * i);
    }
    std::vector<std::uint32_t> expected(16, 0);
    for (std::uint32_t value : values)
    {
        ++expected[value & 15];
    }
    cl_kernel kernel = BuildKernel("Histogram", "histogram");
    ASSERT_NE(kernel, nullptr);
    cl_mem input = Input(values), bins = Buffer(CL_MEM_READ_WRITE, 16 * sizeof(std::uint32_t));
    const std::uint32_t zero = 0;
    // A buffer created without host data has undefined contents, and the kernel only adds to the
    // bins, so they have to be zeroed before the launch.
    ASSERT_EQ(
        clEnqueueFillBuffer(m_Queue, bins, &zero, sizeof(zero), 0, 16 * sizeof(zero), 0, nullptr, nullptr),
        CL_SUCCESS);
    ASSERT_EQ(clSetKernelArg(kernel, 0, sizeof(cl_mem), &input), CL_SUCCESS);
    ASSERT_EQ(clSetKernelArg(kernel, 1, sizeof(cl_mem), &bins), CL_SUCCESS);
    // 777 is 7 * 111, so this odd group size still divides the range evenly.
    const size_t local = 7;
    ASSERT_EQ(Run(kernel, n, &local), CL_SUCCESS);
    EXPECT_EQ(ReadBack<std::uint32_t>(bins, 16), expected);
}

TEST_F(KernelRuns, ImageCopyMovesEveryTexelWithPaddedRows)
{
    constexpr size_t w = 13, h = 7;
    std::vector<std::uint8_t> texels(w * h * 4);
    for (size_t i = 0; i < texels.size(); ++i)
    {
        // The bytes wrap at 256, and because 5 and 256 share no factor the first 256 bytes all
        // differ. A texel or a channel that is moved to the wrong place therefore shows.
        texels[i] = static_cast<std::uint8_t>(i * 5 + 1);
    }
    cl_image_format format = {CL_RGBA, CL_UNSIGNED_INT8};
    cl_mem source = Image2D(CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, format, w, h, texels.data());
    cl_mem dest = Image2D(CL_MEM_WRITE_ONLY, format, w, h);
    ASSERT_TRUE(source != nullptr && dest != nullptr);
    cl_kernel kernel = BuildKernel("ImageCopy", "copy_image");
    ASSERT_NE(kernel, nullptr);
    ASSERT_EQ(clSetKernelArg(kernel, 0, sizeof(cl_mem), &source), CL_SUCCESS);
    ASSERT_EQ(clSetKernelArg(kernel, 1, sizeof(cl_mem), &dest), CL_SUCCESS);
    // One work-item per texel, with the width as the first dimension.
    const size_t global[2] = {w, h};
    ASSERT_EQ(clEnqueueNDRangeKernel(m_Queue, kernel, 2, nullptr, global, nullptr, 0, nullptr, nullptr),
              CL_SUCCESS);
    std::vector<std::uint8_t> copied(texels.size(), 0);
    const size_t origin[3] = {0, 0, 0}, region[3] = {w, h, 1};
    // Zero pitches mean tightly packed host rows of 13 * 4 = 52 bytes. Any padding in the image's
    // own rows is left out, so the result compares directly with texels.
    ASSERT_EQ(
        clEnqueueReadImage(m_Queue, dest, CL_TRUE, origin, region, 0, 0, copied.data(), 0, nullptr, nullptr),
        CL_SUCCESS);
    EXPECT_EQ(copied, texels);
}

namespace
{
// Appends without a lock, so the string may be read only once the launch that reports into it has
// ended.
void CL_CALLBACK CollectNotice(const char* pText, const void*, size_t, void* pUserData)
{
    *static_cast<std::string*>(pUserData) += pText;
}
} // namespace

TEST_F(KernelRuns, AKernelThatNeverEndsFailsItsLaunchAndSaysWhy)
{
    // Set before the launch, so that the endless loop is cut off and the wait below can return.
    ASSERT_TRUE(Control().Configure("budget=5000"));
    std::string notices;
    cl_int error = CL_SUCCESS;
    cl_context context = clCreateContext(nullptr, 1, &m_Device, &CollectNotice, &notices, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    // From here m_Context is the new context, and the local variable keeps the fixture's own.
    // BuildKernel then works on the context whose notices reach the string.
    std::swap(context, m_Context);
    cl_command_queue queue = clCreateCommandQueue(m_Context, m_Device, 0, &error);
    std::swap(queue, m_Queue);
    cl_kernel kernel = BuildKernel("EndlessLoop", "endless");
    ASSERT_NE(kernel, nullptr);
    const cl_int n = 3;
    ASSERT_EQ(clSetKernelArg(kernel, 0, sizeof(n), &n), CL_SUCCESS);
    // The argument takes four bytes, so eight are refused. The value 3 set before stays in place,
    // as the launch below is accepted.
    EXPECT_EQ(clSetKernelArg(kernel, 0, sizeof(n) + 4, &n), CL_INVALID_ARG_SIZE);
    const size_t global = 4;
    cl_event done = nullptr;
    ASSERT_EQ(clEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, &global, nullptr, 0, nullptr, &done),
              CL_SUCCESS);
    // The enqueue itself succeeded, so the failure shows only here, in general form; the event's
    // own status gives the cause.
    EXPECT_EQ(clWaitForEvents(1, &done), CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST);
    cl_int status = 0;
    clGetEventInfo(done, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status, nullptr);
    EXPECT_EQ(status, CL_OUT_OF_RESOURCES);
    clReleaseEvent(done);
    EXPECT_NE(notices.find("endless"), std::string::npos) << notices;
    // The fixture releases what it made on this context first, then the context of its own.
    for (cl_kernel k : m_Kernels)
    {
        clReleaseKernel(k);
    }
    for (cl_program p : m_Programs)
    {
        clReleaseProgram(p);
    }
    // The handles were released just above, so they must leave the lists before the fixture goes
    // through them.
    m_Kernels.clear();
    m_Programs.clear();
    clReleaseCommandQueue(m_Queue);
    // The context must go before the test returns, because its callback writes into notices, a
    // local variable.
    clReleaseContext(m_Context);
    // Hands the fixture back the queue and context it created, so that it releases its own.
    m_Queue = queue;
    m_Context = context;
}

TEST_F(KernelRuns, EachKernelOfAnImageRunsItsOwnFunction)
{
    std::vector<std::uint8_t> image =
        PackKernels("TwoKernels", {{"vadd", "VectorAdd"}, {"histogram", "Histogram"}});
    cl_program both = BuildImage(image);
    ASSERT_NE(both, nullptr);
    size_t nSize = 0;
    ASSERT_EQ(clGetProgramInfo(both, CL_PROGRAM_KERNEL_NAMES, 0, nullptr, &nSize), CL_SUCCESS);
    std::string names(nSize, '\0');
    clGetProgramInfo(both, CL_PROGRAM_KERNEL_NAMES, nSize, names.data(), nullptr);
    // The names come back in alphabetical order, not in the order in which the kernels were
    // packed.
    EXPECT_STREQ(names.c_str(), "histogram;vadd");
    // The image comes back as it was given.
    std::vector<std::uint8_t> binary(image.size());
    unsigned char* pBinary = binary.data();
    // This query takes an array with one pointer per device and writes the image through it. The
    // size passed is therefore that of the pointer array, not that of the image.
    ASSERT_EQ(clGetProgramInfo(both, CL_PROGRAM_BINARIES, sizeof(pBinary), &pBinary, nullptr), CL_SUCCESS);
    EXPECT_EQ(binary, image);

    cl_int error = CL_SUCCESS;
    cl_kernel histogram = clCreateKernel(both, "histogram", &error);
    ASSERT_EQ(error, CL_SUCCESS);
    m_Kernels.push_back(histogram);
    // Only the low four bits count: 1, 17 and 33 fall into bin 1, 2 into bin 2, and 5 and 21 into
    // bin 5.
    std::vector<std::uint32_t> values = {1, 17, 33, 2, 5, 21};
    cl_mem input = Input(values), bins = Buffer(CL_MEM_READ_WRITE, 16 * sizeof(std::uint32_t));
    const std::uint32_t zero = 0;
    clEnqueueFillBuffer(m_Queue, bins, &zero, sizeof(zero), 0, 16 * sizeof(zero), 0, nullptr, nullptr);
    clSetKernelArg(histogram, 0, sizeof(cl_mem), &input);
    clSetKernelArg(histogram, 1, sizeof(cl_mem), &bins);
    ASSERT_EQ(Run(histogram, values.size(), nullptr), CL_SUCCESS);
    std::vector<std::uint32_t> expected(16, 0);
    expected[1] = 3;
    expected[2] = 1;
    expected[5] = 2;
    EXPECT_EQ(ReadBack<std::uint32_t>(bins, 16), expected);

    // The same image is built again with one kernel selected, so the other name must be unknown to
    // this program although the image contains it.
    cl_program justAdd = BuildImage(image, "-ignore-env -use-debugil -just-kernel=vadd");
    ASSERT_NE(justAdd, nullptr);
    EXPECT_EQ(clCreateKernel(justAdd, "histogram", &error), nullptr);
    EXPECT_EQ(error, CL_INVALID_KERNEL_NAME);
    cl_kernel add = clCreateKernel(justAdd, "vadd", &error);
    ASSERT_EQ(error, CL_SUCCESS);
    m_Kernels.push_back(add);
    std::vector<float> a = {1.5f, 2.5f}, b = {10.0f, 20.0f};
    cl_mem bufferA = Input(a), bufferB = Input(b), bufferC = Buffer(CL_MEM_READ_WRITE, 2 * sizeof(float));
    clSetKernelArg(add, 0, sizeof(cl_mem), &bufferA);
    clSetKernelArg(add, 1, sizeof(cl_mem), &bufferB);
    clSetKernelArg(add, 2, sizeof(cl_mem), &bufferC);
    ASSERT_EQ(Run(add, 2, nullptr), CL_SUCCESS);
    EXPECT_EQ(ReadBack<float>(bufferC, 2), (std::vector<float>{11.5f, 22.5f}));
}

TEST_F(KernelRuns, ASubBufferArgumentAddressesItsPartOfTheParent)
{
    constexpr size_t n = 8, nOffset = 256;
    std::vector<float> a(n, 1.25f), b(n, 2.0f);
    cl_kernel kernel = BuildKernel("VectorAdd", "vadd");
    ASSERT_NE(kernel, nullptr);
    // The parent holds 64 floats before the part and 8 in it. The -1 filling shows whether the
    // kernel wrote anything ahead of its offset.
    std::vector<float> initial(nOffset / sizeof(float) + n, -1.0f);
    cl_mem parent =
        Buffer(CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, initial.size() * sizeof(float), initial.data());
    cl_buffer_region region = {nOffset, n * sizeof(float)};
    cl_int error = CL_SUCCESS;
    cl_mem part = clCreateSubBuffer(parent, CL_MEM_READ_WRITE, CL_BUFFER_CREATE_TYPE_REGION, &region, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    // Created by a direct call, so it goes into the fixture's list by hand.
    m_Mems.push_back(part);
    cl_mem bufferA = Input(a), bufferB = Input(b);
    clSetKernelArg(kernel, 0, sizeof(cl_mem), &bufferA);
    clSetKernelArg(kernel, 1, sizeof(cl_mem), &bufferB);
    clSetKernelArg(kernel, 2, sizeof(cl_mem), &part);
    ASSERT_EQ(Run(kernel, n, nullptr), CL_SUCCESS);
    std::vector<float> expected = initial;
    // Each of the last eight elements becomes 1.25 + 2.0 = 3.25, and the 64 before them must be
    // unchanged.
    std::fill(expected.begin() + nOffset / sizeof(float), expected.end(), 3.25f);
    EXPECT_EQ(ReadBack<float>(parent, expected.size()), expected);
    // The region lies well inside the parent, so the offset of 4 is the only reason to refuse it.
    cl_buffer_region misaligned = {4, 8};
    EXPECT_EQ(clCreateSubBuffer(parent, CL_MEM_READ_WRITE, CL_BUFFER_CREATE_TYPE_REGION, &misaligned, &error),
              nullptr);
    EXPECT_EQ(error, CL_MISALIGNED_SUB_BUFFER_OFFSET);
}

TEST_F(KernelRuns, AKernelReadsNormalizedTexelsAsFloats)
{
    constexpr size_t w = 6, h = 2;
    std::vector<std::uint8_t> texels(w * h);
    for (size_t i = 0; i < texels.size(); ++i)
    {
        // Steps of 51 reach both ends of the range: element 5 is 255 and reads as 1.0. Element 6
        // would be 306, wraps to 50 and reads as about 0.196.
        texels[i] = static_cast<std::uint8_t>(i * 51);
    }
    cl_mem source =
        Image2D(CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, {CL_R, CL_UNORM_INT8}, w, h, texels.data());
    cl_mem out = Buffer(CL_MEM_READ_WRITE, w * h * sizeof(float));
    cl_kernel kernel = BuildKernel("ImageToFloats", "image_to_floats");
    ASSERT_TRUE(kernel != nullptr && source != nullptr);
    clSetKernelArg(kernel, 0, sizeof(cl_mem), &source);
    clSetKernelArg(kernel, 1, sizeof(cl_mem), &out);
    const size_t global[2] = {w, h};
    ASSERT_EQ(clEnqueueNDRangeKernel(m_Queue, kernel, 2, nullptr, global, nullptr, 0, nullptr, nullptr),
              CL_SUCCESS);
    std::vector<float> values = ReadBack<float>(out, w * h);
    for (size_t i = 0; i < texels.size(); ++i)
    {
        EXPECT_FLOAT_EQ(values[i], static_cast<float>(texels[i]) / 255.0f) << "texel " << i;
    }
}

TEST_F(KernelRuns, WithoutALocalSizeAKernelAndItsPatchedFormRunInTheSameGroups)
{
    cl_kernel plain = BuildKernel("GroupSize", "groupsize");
    cl_kernel patched = BuildKernel("GroupSizePatched", "groupsize");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(patched, nullptr);
    constexpr std::uint32_t kMaxGroup = 24; // the kernels' dcl_max_thread_per_group
    // The sizes differ in what divides them. 96 and 240 are multiples of 24, 100 is not, 7 is
    // smaller than the limit, and 97 is a prime above it, which leaves only groups of one.
    for (const size_t n : {size_t(96), size_t(100), size_t(7), size_t(240), size_t(97)})
    {
        cl_mem plainOut = Buffer(CL_MEM_READ_WRITE, n * 4), patchedOut = Buffer(CL_MEM_READ_WRITE, n * 4),
               debug = Buffer(CL_MEM_READ_WRITE, n * 4);
        ASSERT_EQ(clSetKernelArg(plain, 0, sizeof(cl_mem), &plainOut), CL_SUCCESS);
        ASSERT_EQ(clSetKernelArg(patched, 0, sizeof(cl_mem), &patchedOut), CL_SUCCESS);
        // The patched kernel takes one more argument than the plain one, a buffer into which each
        // work-item writes its local id.
        ASSERT_EQ(clSetKernelArg(patched, 1, sizeof(cl_mem), &debug), CL_SUCCESS);
        ASSERT_EQ(Run(plain, n, nullptr), CL_SUCCESS) << n;
        ASSERT_EQ(Run(patched, n, nullptr), CL_SUCCESS) << n;
        const std::vector<std::uint32_t> plainSizes = ReadBack<std::uint32_t>(plainOut, n);
        const std::vector<std::uint32_t> patchedSizes = ReadBack<std::uint32_t>(patchedOut, n);
        const std::vector<std::uint32_t> localIds = ReadBack<std::uint32_t>(debug, n);
        const std::uint32_t chosen = plainSizes[0];
        // Any divisor of n up to the limit is accepted, so the test does not fix which one the
        // runtime picks, only that both kernels get the same.
        ASSERT_TRUE(chosen >= 1 && chosen <= kMaxGroup && n % chosen == 0) << n << ": " << chosen;
        for (size_t i = 0; i < n; ++i)
        {
            ASSERT_EQ(plainSizes[i], chosen) << n << " work-items, work-item " << i;
            ASSERT_EQ(patchedSizes[i], chosen) << n << " work-items, work-item " << i;
            // Groups take consecutive work-items, so the local id starts again at each group. With
            // groups of 24, work-item 25 has local id 1.
            ASSERT_EQ(localIds[i], i % chosen) << n << " work-items, work-item " << i;
        }
    }
}
