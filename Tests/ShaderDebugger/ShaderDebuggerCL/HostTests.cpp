/*
 * Checks the session host: how it finds a kernel's global memory, lists registers, keeps the
 * dispatch data, tells device families apart and writes its log. GlobalResultsDebugger plays the
 * engine and answers from results that a test gives it by name. SetUpSession sets the kernel's
 * arguments through the intercept, makes the session, registers that engine and enters debugging
 * mode, in this order. The memory tests then call InitKernelArgInfo, after which the host can pair
 * the recorded buffers with the addresses in the engine's dump. The remaining tests work on a
 * plain session or on hosts of their own.
 */
#include "FrameworkTestDebugger.h"
#include "SessionObjects.h"
#include "ShaderDebuggerVariables.h"

#include <cstdio>
#include <ctime>
#include <cstring>
#include <map>

using namespace NEB_ShaderDebugger;
using namespace ShaderUtils;

namespace
{

// An engine that answers only what the host asks of it: global results by name and the variables of a thread.
class GlobalResultsDebugger : public FrameworkTest::CTestDebugger
{
public:
    using FrameworkTest::CTestDebugger::CTestDebugger;

    // The pointer is borrowed: the buffer stays in `m_Results` and lives until a result of the
    // same name replaces it. A name without a result gives null.
    CShaderDebuggerBuffer* GetGlobalResultsBuffer(const VariableID& id) override
    {
        const auto found = m_Results.find(id.strName);
        return found != m_Results.end() ? found->second.get() : nullptr;
    }
    // Makes a new object for each call and keeps no pointer to it. The thread is ignored, so any
    // thread has the same three registers.
    CShaderDebuggerVariables* GetVariables(ThreadID&) override
    {
        auto* pVariables = new CShaderDebuggerVariables();
        const float values[4] = {};
        for (const char* pName : {"r0", "r7", "cb1[2]"})
        {
            pVariables->AddVariable(pName, 15, 4, values, DT_Float32);
        }
        return pVariables;
    }

    // A raw result of these bytes.
    void SetResult(const std::string& strName, const std::vector<std::uint8_t>& bytes)
    {
        BufferDesc desc;
        desc.m_Type = BT_Buffer;
        desc.m_Format = BF_RAW;
        desc.m_nSize = bytes.size();
        desc.m_nDepth = 1;
        desc.m_nArraySize = 1;
        auto pBuffer = std::make_unique<CShaderDebuggerBuffer>(GetHost());
        ASSERT_TRUE(pBuffer->Create(desc, bytes.data()));
        m_Results[strName] = std::move(pBuffer);
    }

private:
    // The results by name, owned here. SetResult fills it and GetGlobalResultsBuffer lends from
    // it.
    std::map<std::string, std::unique_ptr<CShaderDebuggerBuffer>> m_Results;
};

// Writes the low `nWidth` bytes of the address, lowest byte first: 0x4000 in four bytes is 00 40
// 00 00. The caller makes sure that offset and width lie inside the dump, and the width must not
// exceed 8, since a 64-bit value cannot be shifted by 64.
void PutAddress(std::vector<std::uint8_t>& dump, std::size_t nOffset, std::uint64_t address,
                std::size_t nWidth)
{
    for (std::size_t i = 0; i < nWidth; ++i)
    {
        dump[nOffset + i] = static_cast<std::uint8_t>(address >> (8 * i));
    }
}

} // namespace

class Host : public SessionTest
{
protected:
    // ArgumentKinds with a 64-byte buffer of known bytes, a value, local memory, an image and a null buffer;
    // the engine's dump holds `base` as the buffer's address and `tableBase` as the null buffer's.
    void SetUpSession(const char* pFile, const char* pKernel, std::size_t nAddressWidth, std::uint64_t base,
                      std::size_t nDumpSize = 96)
    {
        cl_kernel kernel = InterceptedKernel(pFile, pKernel);
        ASSERT_NE(kernel, nullptr);
        m_Bytes.resize(64);
        for (std::size_t i = 0; i < m_Bytes.size(); ++i)
        {
            // Runs from 200 down to 137, so the 64 bytes are all different and a read at a wrong
            // offset shows.
            m_Bytes[i] = static_cast<std::uint8_t>(200 - i);
        }
        cl_mem buffer = Buffer(CL_MEM_READ_WRITE, m_Bytes.size(), m_Bytes.data());
        const std::int32_t value[3] = {1, 2, 3};
        const cl_image_format format = {CL_RGBA, CL_UNSIGNED_INT8};
        cl_image_desc desc{};
        desc.image_type = CL_MEM_OBJECT_IMAGE2D;
        desc.image_width = 4;
        desc.image_height = 4;
        cl_mem image = Image(CL_MEM_READ_WRITE, format, desc);
        // The arguments go through the intercept, which records them, and they are set before the
        // session is made. The indices follow the kernel: buffer, value, local memory, image, null
        // buffer.
        ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, 0, sizeof(cl_mem), &buffer), CL_SUCCESS);
        ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, 1, sizeof(value), value), CL_SUCCESS);
        ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, 2, 32, nullptr), CL_SUCCESS);
        ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, 3, sizeof(cl_mem), &image), CL_SUCCESS);
        ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, 4, sizeof(cl_mem), nullptr), CL_SUCCESS);
        MakeSession(kernel);
        m_pDebugger = new GlobalResultsDebugger(m_pHost.get());
        m_pHost->RegisterDebugger(m_pDebugger);
        ASSERT_TRUE(m_pDevice->EnterDebuggingMode());
        std::vector<std::uint8_t> dump(nDumpSize, 0);
        // A dump too short for an address is left as zeros. With a size of 2 and a width of 4
        // neither address is written, which is the case of the test with the short dump.
        if (nDumpSize >= nAddressWidth)
        {
            PutAddress(dump, 0, base, nAddressWidth);
        }
        if (nDumpSize >= 80 + nAddressWidth)
        {
            // The null buffer gets an address that looks valid, 0x5000 for a base of 0x4000. If it
            // has no region, that is because its argument is null and not because its address is
            // zero.
            PutAddress(dump, 80, base + 0x1000, nAddressWidth);
        }
        // The first result holds the addresses, the second the contents of the buffer.
        // GetGlobalMemory is later compared with these same bytes.
        m_pDebugger->SetResult("cb1", dump);
        m_pDebugger->SetResult("m0", m_Bytes);
        m_Kernel = kernel;
    }

    cl_kernel m_Kernel = nullptr;
    std::vector<std::uint8_t> m_Bytes;
    GlobalResultsDebugger* m_pDebugger = nullptr; // owned by the host
};

TEST_F(Host, GlobalMemoryIsFoundByResourceAndAddressInTheEnginesCopy)
{
    constexpr std::uint64_t base = 0x4000;
    SetUpSession("ArgumentKinds", "kinds", 4, base);
    ASSERT_TRUE(m_pHost->InitKernelArgInfo(m_Kernel));

    // Room for two regions, so that a wrongly reported null buffer would fit and be counted.
    CShaderDebuggerHostCL::memoryRegion regions[2] = {};
    std::size_t nCount = 0;
    ASSERT_TRUE(m_pHost->GetValidGlobalMemoryRegions(2, regions, &nCount));
    ASSERT_EQ(nCount, 1u) << "only the buffer: the null buffer has no region";
    EXPECT_EQ(regions[0].resource, 11u);
    EXPECT_EQ(regions[0].first, base);
    EXPECT_EQ(regions[0].last, base + 63);
    EXPECT_FALSE(m_pHost->GetValidGlobalMemoryRegions(0, regions, &nCount)) << "no room";
    EXPECT_EQ(nCount, 1u);

    struct Row
    {
        std::uint32_t nResource;
        std::uint64_t address;
        std::size_t nSize;
        bool bFound;
        std::size_t nOffset, nCopied; // into m_Bytes, by hand
    };
    // A read is cut at the end of the region but has to start inside it: at base + 56 only 8 of 32
    // bytes are left, while base - 1 is refused although its next bytes lie in the buffer. The
    // last two rows would wrap if address and size were simply added. The first of them would end
    // at 27 and is refused; the other starts inside and gets the remaining 64 - 8 = 56 bytes.
    const Row rows[] = {
        {11, base, 8, true, 0, 8},
        {11, base + 56, 32, true, 56, 8},
        {11, base + 63, 1, true, 63, 1},
        {11, base + 64, 1, false, 0, 0},
        {11, base - 1, 4, false, 0, 0},
        {12, base, 4, false, 0, 0},
        {11, ~std::uint64_t(0) - 4, 32, false, 0, 0},
        {11, base + 8, ~std::size_t(0), true, 8, 56},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.address - base);
        // 0xEE is 238, which does not occur in the buffer's bytes of 137 to 200, so a byte written
        // too far is noticed.
        std::vector<std::uint8_t> out(64, 0xEE);
        std::size_t nCopied = 0;
        ASSERT_EQ(m_pHost->GetGlobalMemory(row.nResource, row.address, row.nSize, out.data(), &nCopied),
                  row.bFound);
        if (row.bFound)
        {
            ASSERT_EQ(nCopied, row.nCopied);
            EXPECT_EQ(std::memcmp(out.data(), m_Bytes.data() + row.nOffset, nCopied), 0);
            // The byte right behind the copy must be untouched. The conditions keep the indices in
            // range should a row ever copy all 64 bytes.
            EXPECT_EQ(out[nCopied < 64 ? nCopied : 63], nCopied < 64 ? 0xEE : m_Bytes[row.nOffset + 63]);
        }
    }
    // Without an output buffer the call gives the size of the whole region, whatever address
    // inside it and size were asked for.
    std::size_t nWhole = 0;
    EXPECT_TRUE(m_pHost->GetGlobalMemory(11, base + 3, 1, nullptr, &nWhole));
    EXPECT_EQ(nWhole, 64u);
}

TEST_F(Host, AddressesAreEightBytesWideUnderThe64BitABI)
{
    // Needs more than 32 bits: read as four bytes it would come out as 0x56789A00.
    constexpr std::uint64_t base = 0x123456789A00ull;
    SetUpSession("ArgumentKinds64", "kinds64", 8, base);
    ASSERT_TRUE(m_pHost->InitKernelArgInfo(m_Kernel));
    CShaderDebuggerHostCL::memoryRegion region = {};
    std::size_t nCount = 0;
    ASSERT_TRUE(m_pHost->GetValidGlobalMemoryRegions(1, &region, &nCount));
    ASSERT_EQ(nCount, 1u);
    EXPECT_EQ(region.first, base);
    EXPECT_EQ(region.last, base + 63);
}

TEST_F(Host, AnAddressOutsideTheDumpGivesNoRegionInsteadOfAWrongOne)
{
    SetUpSession("ArgumentKinds", "kinds", 4, 0x4000, 2);
    ASSERT_TRUE(m_pHost->InitKernelArgInfo(m_Kernel));
    // Starts at 7, so that the zero has to be written by the call. A null array with no room is
    // accepted here because there is no region to store.
    std::size_t nCount = 7;
    EXPECT_TRUE(m_pHost->GetValidGlobalMemoryRegions(0, nullptr, &nCount));
    EXPECT_EQ(nCount, 0u);
    EXPECT_FALSE(m_pHost->GetGlobalMemory(11, 0x4000, 4, nullptr, &nCount));
}

TEST_F(Host, ActiveRegistersAreTheCurrentThreadsVariables)
{
    SetUpSession("ArgumentKinds", "kinds", 4, 0x4000);
    // The old entry has to be gone afterwards: the list is replaced, not added to.
    std::vector<std::string> names = {"stale"};
    ASSERT_TRUE(m_pHost->GetActiveRegisters(&names));
    EXPECT_EQ(names, (std::vector<std::string>{"r0", "r7", "cb1[2]"}));
    EXPECT_FALSE(m_pHost->GetActiveRegisters(nullptr));
}

TEST_F(Host, TheDispatchIsKeptAsGiven)
{
    MakeSession(InterceptedKernel("ArgumentKinds", "kinds"));
    const std::size_t offset[2] = {4, 8}, global[2] = {64, 32}, local[2] = {8, 4};
    ASSERT_TRUE(m_pHost->SetEnqueueData(2, offset, global, local));
    std::uint32_t nDims = 0;
    const std::size_t *pOffset = nullptr, *pGlobal = nullptr, *pLocal = nullptr;
    ASSERT_TRUE(m_pHost->GetEnqueueData(&nDims, &pOffset, &pGlobal, &pLocal));
    EXPECT_EQ(nDims, 2u);
    // Three elements are read for a dispatch of two dimensions: the arrays have room for three,
    // and the unused one is zero.
    EXPECT_EQ(std::vector<std::size_t>(pOffset, pOffset + 3), (std::vector<std::size_t>{4, 8, 0}));
    EXPECT_EQ(std::vector<std::size_t>(pGlobal, pGlobal + 3), (std::vector<std::size_t>{64, 32, 0}));
    EXPECT_EQ(std::vector<std::size_t>(pLocal, pLocal + 3), (std::vector<std::size_t>{8, 4, 0}));
    // A missing offset or local size reads back as zero, not as the 4 and 8 of the dispatch
    // before. The null in the next call shows that an output can be left out.
    ASSERT_TRUE(m_pHost->SetEnqueueData(1, nullptr, global, nullptr));
    ASSERT_TRUE(m_pHost->GetEnqueueData(&nDims, &pOffset, nullptr, &pLocal));
    EXPECT_EQ(pOffset[0], 0u);
    EXPECT_EQ(pLocal[0], 0u);
    // Refused are a number of dimensions outside 1 to 3 and a dispatch without a global size.
    EXPECT_FALSE(m_pHost->SetEnqueueData(0, nullptr, global, nullptr));
    EXPECT_FALSE(m_pHost->SetEnqueueData(4, nullptr, global, nullptr));
    EXPECT_FALSE(m_pHost->SetEnqueueData(1, nullptr, nullptr, nullptr));
}

TEST_F(Host, TheDeviceFamilyFollowsTheDevicesName)
{
    for (const char* pFamily : {"new", "old"})
    {
        SCOPED_TRACE(pFamily);
        // The platform changes first and the kernel is created afterwards, because a kernel
        // belongs to the platform it was made on.
        ReconfigureSession(std::string("family=") + pFamily);
        MakeSession(InterceptedKernel("ArgumentKinds", "kinds"));
        std::string strName;
        m_pHost->GetDeviceName(strName);
        EXPECT_FALSE(strName.empty());
        EXPECT_EQ(m_pHost->IsVarnholm(), std::string(pFamily) == "new") << strName;
    }
}

TEST_F(Host, SessionsAppendTheirBannersToOneLog)
{
    // The process id keeps test runs at the same time apart. A file left from an earlier run is
    // removed, as the sessions append and the first banner must stand at position 0.
    const std::string strLog = testing::TempDir() + "quillon-host-log-" + std::to_string(::getpid()) + ".log";
    std::remove(strLog.c_str());
    cl_kernel kernel = InterceptedKernel("ArgumentKinds", "kinds");
    const std::time_t before = std::time(nullptr);
    // The host goes out of scope at the end of each round, which closes one session's log before
    // the next one opens the same file.
    for (int i = 0; i < 2; ++i)
    {
        auto* pDevice = new CShaderDebuggerDeviceCL(kernel, m_Queue);
        CShaderDebuggerHostCL host(kernel, m_Queue, pDevice, strLog);
        host.LogMessage(logERROR, "message " + std::to_string(i));
    }
    const std::time_t after = std::time(nullptr);
    const std::string strText = ReadFile(strLog);
    std::remove(strLog.c_str());
    const std::string starts = "\n*************************************\nLog started: ";
    const std::string ends = "\n***********************************\nLog ended: ";
    // A text that is not found gives npos, the largest value, so one of the ordered comparisons
    // below or the last check fails for it. The second start is searched from the first end on, or
    // the first banner would be found again.
    const std::size_t first = strText.find(starts), m0 = strText.find("message 0\n"),
                      end0 = strText.find(ends);
    const std::size_t second = strText.find(starts, end0), m1 = strText.find("message 1\n"),
                      end1 = strText.find(ends, m1);
    EXPECT_EQ(first, 0u) << strText;
    EXPECT_LT(first, m0);
    EXPECT_LT(m0, end0);
    EXPECT_LT(end0, second);
    EXPECT_LT(second, m1);
    EXPECT_NE(end1, std::string::npos) << strText;
    // The banner's time is the C library's own text of a moment during the sessions.
    const std::size_t nTime = first + starts.size();
    // Keeps the line break, because the text of std::ctime ends with one.
    const std::string strLogged = strText.substr(nTime, strText.find('\n', nTime) + 1 - nTime);
    bool bAnyMoment = false;
    // Tries each second from before the first session to after the last, since the clock may have
    // moved on between `before` and the banner.
    for (std::time_t t = before; t <= after; ++t)
    {
        bAnyMoment = bAnyMoment || strLogged == std::ctime(&t);
    }
    EXPECT_TRUE(bAnyMoment) << strLogged;
}

TEST_F(Host, ADeviceThatIsNotExactlyAGPUGivesAHostWithoutQueue)
{
    ReconfigureSession("devices=gpu,cpu");
    cl_platform_id platform = nullptr;
    cl_device_id cpu = nullptr;
    ASSERT_EQ(clGetPlatformIDs(1, &platform, nullptr), CL_SUCCESS);
    ASSERT_EQ(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &cpu, nullptr), CL_SUCCESS);
    cl_int error = CL_SUCCESS;
    // The fixture opens the GPU, so the CPU's context and queue are made by hand and released at
    // the end of the test.
    cl_context context = clCreateContext(nullptr, 1, &cpu, nullptr, nullptr, &error);
    cl_command_queue queue = clCreateCommandQueue(context, cpu, 0, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    cl_kernel kernel = InterceptedKernel("ArgumentKinds", "kinds");
    // Counted after the test's own queue is made, so a queue created by the host would show as one
    // more.
    const unsigned long long nQueues = Control().Count("live.queue");
    {
        auto* pDevice = new CShaderDebuggerDeviceCL(kernel, queue);
        CShaderDebuggerHostCL host(kernel, queue, pDevice, std::string());
        EXPECT_EQ(host.GetCommandQueue(), nullptr);
        EXPECT_EQ(Control().Count("live.queue"), nQueues);
        EXPECT_TRUE(pDevice->GetShaderData().empty());
        EXPECT_FALSE(host.ExecuteShader());
    }
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
}
