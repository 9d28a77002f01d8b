/*
 * Checks the record that the NEB_KernelArgs intercepts keep of a kernel and the answers that
 * nebclGetKernelArg and nebclGetKernelArgInfo give from it. Creating a kernel through the
 * intercept opens its record with the argument kinds from the kernel's metadata, an accepted set
 * stores the value, and the release of the last reference ends the record. Kernels made by
 * InterceptedKernel or added to `m_Kernels` are released by the fixture; the others are released
 * by their test. The records and the dispatch table are shared by the process, so a test that
 * blanks a table entry restores it at once.
 */
#include "CLTestFixture.h"

#include "CLDispatchTable.h"
#include "ShaderDebuggerDeviceCL.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace
{

using ArgType = KernelInfo::ArgInfo::ArgType;

// The array is zeroed, so a failed query gives an empty text that matches no kind. The check is an
// EXPECT because googletest's ASSERT macros need a function that returns void.
std::string Kind(cl_kernel kernel, cl_uint nArg)
{
    char szKind[32] = {};
    EXPECT_EQ(nebclGetKernelArgInfo(kernel, nArg, KERNEL_ARG_INFO_KIND, sizeof(szKind), szKind, nullptr),
              CL_SUCCESS);
    return szKind;
}

std::string Name(cl_kernel kernel, cl_uint nArg)
{
    char szName[32] = {};
    EXPECT_EQ(nebclGetKernelArgInfo(kernel, nArg, KERNEL_ARG_INFO_NAME, sizeof(szName), szName, nullptr),
              CL_SUCCESS);
    return szName;
}

std::uint32_t ResourceId(cl_kernel kernel, cl_uint nArg)
{
    // Starts at a value that no test expects, since 0 is a real answer here, for instance for the
    // value `n`, and could not be told from a missing one.
    std::uint32_t nId = 0xFFFFFFFF;
    EXPECT_EQ(nebclGetKernelArgInfo(kernel, nArg, KERNEL_ARG_INFO_RESOURCE_ID, sizeof(nId), &nId, nullptr),
              CL_SUCCESS);
    return nId;
}

} // namespace

class KernelArgCapture : public CLTest
{
};

TEST_F(KernelArgCapture, EveryArgumentKindComesFromTheKernelMetadata)
{
    cl_kernel kernel = InterceptedKernel("ArgumentKinds", "kinds");
    ASSERT_NE(kernel, nullptr);
    // Resource numbers are not unique across kinds: the value and the image both answer 0. An
    // argument is therefore identified by its index.
    struct Row
    {
        const char* pKind;
        const char* pName;
        std::uint32_t nResource;
    };
    // The metadata of ArgumentKinds, read by hand.
    const Row expected[] = {{"globalpointer", "buf", 11},
                            {"value", "n", 0},
                            {"localpointer", "scratch", 1},
                            {"image", "img", 0},
                            {"globalpointer", "table", 2}};
    for (cl_uint i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Kind(kernel, i), expected[i].pKind) << "argument " << i;
        EXPECT_EQ(Name(kernel, i), expected[i].pName) << "argument " << i;
        EXPECT_EQ(ResourceId(kernel, i), expected[i].nResource) << "argument " << i;
    }
    // The kernel has five arguments, so 5 is the first index past the end. It is refused even when
    // no answer is asked for.
    EXPECT_EQ(nebclGetKernelArgInfo(kernel, 5, KERNEL_ARG_INFO_KIND, 0, nullptr, nullptr),
              CL_INVALID_ARG_INDEX);
}

TEST_F(KernelArgCapture, SetArgumentsAreRecordedAsTheRuntimeAcceptedThem)
{
    cl_kernel kernel = InterceptedKernel("ArgumentKinds", "kinds");
    ASSERT_NE(kernel, nullptr);
    cl_mem first = Buffer(CL_MEM_READ_WRITE, 64), second = Buffer(CL_MEM_READ_WRITE, 64);
    ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, 0, sizeof(cl_mem), &first), CL_SUCCESS);
    // The second set replaces the first.
    ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, 0, sizeof(cl_mem), &second), CL_SUCCESS);
    // Twelve bytes for the value argument. The later set with a size of 3 is refused by the
    // runtime, and the record must still hold these twelve.
    const std::int32_t value[3] = {7, -8, 9};
    ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, 1, sizeof(value), value), CL_SUCCESS);
    ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, 2, 64, nullptr), CL_SUCCESS);
    // A refused set records nothing.
    EXPECT_NE(NEB_KernelArgs::InterceptSetKernelArg(kernel, 1, 3, value), CL_SUCCESS);

    const void* pValue = nullptr;
    size_t nSize = 0;
    ASSERT_EQ(nebclGetKernelArg(kernel, 0, &pValue, &nSize), CL_SUCCESS);
    ASSERT_EQ(nSize, sizeof(cl_mem));
    cl_mem recorded = nullptr;
    // The recorded value of a buffer argument is the handle itself, held as bytes, so it is copied
    // out before it is compared.
    std::memcpy(&recorded, pValue, sizeof(cl_mem));
    EXPECT_EQ(recorded, second);
    ASSERT_EQ(nebclGetKernelArg(kernel, 1, &pValue, &nSize), CL_SUCCESS);
    ASSERT_EQ(nSize, sizeof(value));
    EXPECT_EQ(std::memcmp(pValue, value, sizeof(value)), 0);
    ASSERT_EQ(nebclGetKernelArg(kernel, 2, &pValue, &nSize), CL_SUCCESS);
    // A local argument is recorded as the runtime takes it, a null pointer with a size. A null
    // value here therefore does not mean that the argument was not set; the size of 64 tells.
    EXPECT_EQ(pValue, nullptr);
    EXPECT_EQ(nSize, 64u);
    EXPECT_EQ(nebclGetKernelArg(kernel, 5, &pValue, &nSize), CL_INVALID_ARG_INDEX);
}

TEST_F(KernelArgCapture, TextAnswersAreCutToTheBufferAndSizedWithoutOne)
{
    cl_kernel kernel = InterceptedKernel("ArgumentKinds", "kinds");
    ASSERT_NE(kernel, nullptr);
    // Filled with x, so that the terminator has to come from the call: four characters and a zero
    // fill the five bytes. The size reported is then the 5 bytes written, while without a buffer
    // it is the 14 that the whole text needs.
    char szShort[5] = {'x', 'x', 'x', 'x', 'x'};
    size_t nSize = 0;
    ASSERT_EQ(nebclGetKernelArgInfo(kernel, 0, KERNEL_ARG_INFO_KIND, sizeof(szShort), szShort, &nSize),
              CL_SUCCESS);
    EXPECT_STREQ(szShort, "glob");
    EXPECT_EQ(nSize, 5u);
    ASSERT_EQ(nebclGetKernelArgInfo(kernel, 0, KERNEL_ARG_INFO_KIND, 0, nullptr, &nSize), CL_SUCCESS);
    EXPECT_EQ(nSize, std::strlen("globalpointer") + 1);

    // A number is not cut or widened as a text is cut: eight bytes for a four-byte answer are
    // refused, and the size still tells the caller what would fit.
    std::uint64_t nWide = 0;
    nSize = 0;
    EXPECT_EQ(nebclGetKernelArgInfo(kernel, 0, KERNEL_ARG_INFO_RESOURCE_ID, sizeof(nWide), &nWide, &nSize),
              CL_INVALID_VALUE);
    EXPECT_EQ(nSize, 4u);
    // These three queries have an error code of their own, which sets them apart from a parameter
    // that is not known at all, as in the last check.
    for (cl_uint param : {0x21A0u, 0x21A1u, 0x21A2u})
    {
        EXPECT_EQ(nebclGetKernelArgInfo(kernel, 0, param, 0, nullptr, nullptr), -2065) << std::hex << param;
    }
    EXPECT_EQ(nebclGetKernelArgInfo(kernel, 0, 0x21A6, 0, nullptr, nullptr), CL_INVALID_VALUE);
}

TEST_F(KernelArgCapture, AKernelCreatedAroundTheInterceptHasNoRecord)
{
    cl_program program = BuildProgram("ArgumentKinds", "kinds");
    ASSERT_NE(program, nullptr);
    // Created by the runtime directly, so the intercept does not see it. The queries must answer
    // with an error and not make up a record.
    cl_kernel kernel = clCreateKernel(program, "kinds", nullptr);
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(nebclGetKernelArg(kernel, 0, nullptr, nullptr), CL_INVALID_KERNEL);
    EXPECT_EQ(nebclGetKernelArgInfo(kernel, 0, KERNEL_ARG_INFO_KIND, 0, nullptr, nullptr), CL_INVALID_KERNEL);
    KernelInfo copy;
    EXPECT_FALSE(NEB_KernelArgs::CopyKernelRecord(kernel, copy));
    // Released the same way as it was created, since neither the fixture nor a record knows this
    // kernel.
    clReleaseKernel(kernel);
}

TEST_F(KernelArgCapture, TheRecordGoesWithTheLastReferenceOnly)
{
    cl_program program = BuildProgram("ArgumentKinds", "kinds");
    ASSERT_NE(program, nullptr);
    // Made without InterceptedKernel, because the fixture would release the kernel once more at
    // the end. The references go 1, 2, 1, 0, and only the last step may remove the record.
    cl_kernel kernel = NEB_KernelArgs::InterceptCreateKernel(program, "kinds", nullptr);
    ASSERT_NE(kernel, nullptr);
    ASSERT_EQ(NEB_KernelArgs::InterceptRetainKernel(kernel), CL_SUCCESS);
    ASSERT_EQ(NEB_KernelArgs::InterceptReleaseKernel(kernel), CL_SUCCESS);
    // With null outputs the query just asks whether there is a record for the kernel.
    EXPECT_EQ(nebclGetKernelArg(kernel, 0, nullptr, nullptr), CL_SUCCESS) << "one reference is left";
    ASSERT_EQ(NEB_KernelArgs::InterceptReleaseKernel(kernel), CL_SUCCESS);
    EXPECT_EQ(nebclGetKernelArg(kernel, 0, nullptr, nullptr), CL_INVALID_KERNEL);
}

TEST_F(KernelArgCapture, TheRecordGoesWithASessionsReferenceWhenThatIsTheLast)
{
    cl_program program = BuildProgram("ArgumentKinds", "kinds");
    ASSERT_NE(program, nullptr);
    cl_kernel kernel = NEB_KernelArgs::InterceptCreateKernel(program, "kinds", nullptr);
    ASSERT_NE(kernel, nullptr);
    // A debug session's device object holds the application's kernel for its run; the application lets go
    // of it meanwhile.
    auto* pDevice = new NEB_ShaderDebugger::CShaderDebuggerDeviceCL(kernel, m_Queue);
    ASSERT_EQ(NEB_KernelArgs::InterceptReleaseKernel(kernel), CL_SUCCESS);
    EXPECT_EQ(nebclGetKernelArg(kernel, 0, nullptr, nullptr), CL_SUCCESS) << "the session still holds it";
    // This gives up the last reference without a call to InterceptReleaseKernel from the test, so
    // the device's own release has to take the record along.
    delete pDevice;
    EXPECT_EQ(nebclGetKernelArg(kernel, 0, nullptr, nullptr), CL_INVALID_KERNEL)
        << "a later kernel with this handle would be answered from the dead one's record";
}

TEST_F(KernelArgCapture, KernelsCreatedTogetherAreAllRecorded)
{
    cl_program program = BuildProgram("ArgumentKinds", "kinds");
    ASSERT_NE(program, nullptr);
    // Room for two although the program has one kernel: the count returned, and not the room
    // given, says how many handles are valid.
    cl_kernel kernels[2] = {nullptr, nullptr};
    cl_uint nReturned = 0;
    ASSERT_EQ(NEB_KernelArgs::InterceptCreateKernelsInProgram(program, 2, kernels, &nReturned), CL_SUCCESS);
    ASSERT_EQ(nReturned, 1u);
    // Handed to the fixture, which releases it through the intercept.
    m_Kernels.push_back(kernels[0]);
    EXPECT_EQ(Kind(kernels[0], 3), "image");
}

TEST_F(KernelArgCapture, AProgramBuiltForNoGPUKeepsUnknownKinds)
{
    Reconfigure("devices=gpu,cpu");
    cl_platform_id platform = nullptr;
    cl_device_id cpu = nullptr;
    ASSERT_EQ(clGetPlatformIDs(1, &platform, nullptr), CL_SUCCESS);
    ASSERT_EQ(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &cpu, nullptr), CL_SUCCESS);
    cl_int error = CL_SUCCESS;
    cl_context context = clCreateContext(nullptr, 1, &cpu, nullptr, nullptr, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    // The image is packed and loaded by hand, because BuildProgram would build it for the
    // fixture's GPU and not in the CPU's context.
    const std::vector<std::uint8_t> image = PackKernel("ArgumentKinds", "kinds");
    const unsigned char* pBytes = image.data();
    const size_t nSize = image.size();
    cl_program program = clCreateProgramWithBinary(context, 1, &cpu, &nSize, &pBytes, nullptr, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    ASSERT_EQ(clBuildProgram(program, 1, &cpu, "", nullptr, nullptr), CL_SUCCESS);
    cl_kernel kernel = NEB_KernelArgs::InterceptCreateKernel(program, "kinds", nullptr);
    ASSERT_NE(kernel, nullptr);
    KernelInfo copy;
    // The record exists and knows that there are five arguments; only their kinds are missing
    // without a GPU device.
    ASSERT_TRUE(NEB_KernelArgs::CopyKernelRecord(kernel, copy));
    EXPECT_FALSE(copy.GetHasGPUDevice());
    ASSERT_EQ(copy.GetArgInfo().size(), 5u);
    for (cl_uint i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Kind(kernel, i), "unknown") << "argument " << i;
    }
    // The fixture knows none of these objects, so the test releases them itself, the kernel
    // through the intercept so that its record goes too.
    NEB_KernelArgs::InterceptReleaseKernel(kernel);
    clReleaseProgram(program);
    clReleaseContext(context);
}

TEST_F(KernelArgCapture, ACopiedRecordKeepsTheArgumentsOfItsMoment)
{
    cl_kernel kernel = InterceptedKernel("ArgumentKinds", "kinds");
    ASSERT_NE(kernel, nullptr);
    // Two different values, so that it can be seen which moment the copy comes from.
    const std::int32_t before[3] = {1, 2, 3}, after[3] = {4, 5, 6};
    ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, 1, sizeof(before), before), CL_SUCCESS);
    KernelInfo copy;
    ASSERT_TRUE(NEB_KernelArgs::CopyKernelRecord(kernel, copy));
    // Changes the live record after the copy was taken. If the copy shared the stored bytes, the
    // check below would find 4, 5, 6 in place of 1, 2, 3.
    ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, 1, sizeof(after), after), CL_SUCCESS);
    const void* pValue = nullptr;
    size_t nSize = 0;
    ASSERT_EQ(NEB_KernelArgs::GetKernelArg(copy, 1, &pValue, &nSize), CL_SUCCESS);
    ASSERT_EQ(nSize, sizeof(before));
    EXPECT_EQ(std::memcmp(pValue, before, sizeof(before)), 0);

    // The record sets a kernel of its own the same way.
    cl_program program = BuildProgram("ArgumentKinds", "kinds");
    cl_kernel own = NEB_KernelArgs::InterceptCreateKernel(program, "kinds", nullptr);
    ASSERT_NE(own, nullptr);
    m_Kernels.push_back(own);
    // The copy holds a value for argument 1 only. The call succeeds all the same, so arguments
    // without a recorded value do not stop it.
    ASSERT_EQ(NEB_KernelArgs::SetKernelArgsFromRecord(own, copy), CL_SUCCESS);
    // The arguments set from a record are recorded in turn, so the second kernel can be queried
    // like one that the application has set.
    ASSERT_EQ(nebclGetKernelArg(own, 1, &pValue, &nSize), CL_SUCCESS);
    EXPECT_EQ(std::memcmp(pValue, before, sizeof(before)), 0);
}

TEST_F(KernelArgCapture, AMissingRuntimeEntryIsRefusedNotCalled)
{
    cl_kernel kernel = InterceptedKernel("ArgumentKinds", "kinds");
    ASSERT_NE(kernel, nullptr);
    const auto saved = NEB_ShaderDebugger::g_CLDispatchTable.SetKernelArg;
    NEB_ShaderDebugger::g_CLDispatchTable.SetKernelArg = nullptr;
    const std::int32_t value[3] = {1, 2, 3};
    const cl_int error = NEB_KernelArgs::InterceptSetKernelArg(kernel, 1, sizeof(value), value);
    // Restored before the checks, so that the later calls and the other tests find a complete
    // table.
    NEB_ShaderDebugger::g_CLDispatchTable.SetKernelArg = saved;
    EXPECT_EQ(error, CL_INVALID_OPERATION);
    // Starts as a pointer that is not null, so the null has to be written by the call. The size
    // can be left out.
    const void* pValue = &value;
    ASSERT_EQ(nebclGetKernelArg(kernel, 1, &pValue, nullptr), CL_SUCCESS);
    EXPECT_EQ(pValue, nullptr) << "nothing was recorded";
}

TEST_F(KernelArgCapture, ThreadsThatCreateSetAndReleaseKernelsKeepEveryLiveKernelsRecord)
{
    cl_program program = BuildProgram("ArgumentKinds", "kinds");
    ASSERT_NE(program, nullptr);
    constexpr int nThreads = 4, nRounds = 200;
    // The threads only count what goes wrong; the test checks the sum once, after they have ended.
    std::atomic<int> nLost{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < nThreads; ++t)
    {
        // The thread number is captured by value, because the loop goes on changing `t` while the
        // threads run. The rest is captured by reference and outlives them thanks to the joins
        // below.
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < nRounds; ++round)
                {
                    cl_kernel kernel = NEB_KernelArgs::InterceptCreateKernel(program, "kinds", nullptr);
                    if (kernel == nullptr)
                    {
                        ++nLost;
                        continue;
                    }
                    // Tells thread and round apart: thread 3 in round 5 writes 3, 5, 15. A record
                    // mixed up with another thread's kernel would hold other numbers.
                    const std::int32_t value[3] = {t, round, t * round};
                    NEB_KernelArgs::InterceptSetKernelArg(kernel, 1, sizeof(value), value);
                    // While this thread holds the kernel its record must be there, with its own value.
                    const void* pValue = nullptr;
                    size_t nSize = 0;
                    if (nebclGetKernelArg(kernel, 1, &pValue, &nSize) != CL_SUCCESS ||
                        nSize != sizeof(value) || std::memcmp(pValue, value, sizeof(value)) != 0)
                    {
                        ++nLost;
                    }
                    // After this the runtime may give the same handle to a kernel of another
                    // thread. If the old record were removed too late, it would take the new
                    // kernel's record with it, and that thread would count a loss.
                    NEB_KernelArgs::InterceptReleaseKernel(kernel);
                }
            });
    }
    // The joins come before the counter is read and before the locals that the threads refer to
    // are gone. Destroying a thread that was not joined would also end the process.
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(nLost.load(), 0);
}

TEST_F(KernelArgCapture, ACounterTakesItsPlaceAndAnUnknownMemoryTypeEndsTheKinds)
{
    // The counter uses up index 1, so the buffer behind it keeps index 2. If the counter were
    // skipped, the kind and resource 12 of that buffer would appear one place too early.
    cl_kernel counted = InterceptedKernel("CounterBetween", "counted");
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(Kind(counted, 0), "globalpointer");
    EXPECT_EQ(Kind(counted, 1), "counter");
    EXPECT_EQ(Name(counted, 1), "c");
    EXPECT_EQ(Kind(counted, 2), "globalpointer");
    EXPECT_EQ(ResourceId(counted, 2), 12u);

    // The kinds found before the unknown memory type are kept, so argument 0 is still a global
    // pointer.
    cl_kernel odd = InterceptedKernel("UnknownMemory", "odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(Kind(odd, 0), "globalpointer");
    EXPECT_EQ(Kind(odd, 1), "unknown");
    EXPECT_EQ(Kind(odd, 2), "unknown") << "the kinds after the unknown pointer stay unknown";
}
