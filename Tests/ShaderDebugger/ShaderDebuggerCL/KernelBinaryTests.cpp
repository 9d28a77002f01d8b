#include "CElf/CElf.h"
#include "SessionObjects.h"

#include <cstring>

using namespace NEB_ShaderDebugger;
using namespace ShaderUtils;

namespace
{

std::string SectionText(CElf& elf, const std::string& strName)
{
    CElfSection* pSection = elf.GetSection(strName);
    if (pSection == nullptr)
    {
        return std::string();
    }
    const std::vector<char>& data = pSection->GetData();
    return std::string(data.begin(), data.end());
}

} // namespace

class KernelBinary : public SessionTest
{
protected:
    // VectorAdd's three buffers: a and b hold known floats, c zeros.
    void SetUpVectorAdd()
    {
        m_Kernel = InterceptedKernel("VectorAdd", "vadd");
        ASSERT_NE(m_Kernel, nullptr);
        for (std::size_t i = 0; i < s_nItems; ++i)
        {
            m_A[i] = 0.5f * float(i);
            m_B[i] = 100.0f - 2.0f * float(i);
        }
        m_Buffers[0] = Buffer(CL_MEM_READ_ONLY, sizeof(m_A), m_A);
        m_Buffers[1] = Buffer(CL_MEM_READ_ONLY, sizeof(m_B), m_B);
        const std::vector<float> zeros(s_nItems, 0.0f);
        m_Buffers[2] = Buffer(CL_MEM_READ_WRITE, sizeof(m_A), zeros.data());
        for (cl_uint i = 0; i < 3; ++i)
        {
            ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(m_Kernel, i, sizeof(cl_mem), &m_Buffers[i]),
                      CL_SUCCESS);
        }
        MakeSession(m_Kernel);
        const std::size_t nGlobal = s_nItems;
        ASSERT_TRUE(m_pHost->SetEnqueueData(1, nullptr, &nGlobal, nullptr));
    }

    static constexpr std::size_t s_nItems = 64;
    cl_kernel m_Kernel = nullptr;
    float m_A[s_nItems] = {};
    float m_B[s_nItems] = {};
    cl_mem m_Buffers[3] = {};
};

TEST_F(KernelBinary, IsPreparedOnceWithItsEntryPatchedAndItsILAssembled)
{
    SetUpVectorAdd();
    const std::vector<char>& binary = m_pHost->GetShaderData();
    ASSERT_FALSE(binary.empty());
    CElf elf(binary);
    ASSERT_TRUE(elf.good());
    EXPECT_NE(elf.GetSection(".debugilbin"), nullptr);
    EXPECT_EQ(elf.GetSection(".text"), nullptr);
    const std::string strIL = SectionText(elf, ".debugil");
    EXPECT_NE(strIL.find("call 1"), std::string::npos) << strIL;
    EXPECT_EQ(strIL.find(";$$$$$$$$$$"), std::string::npos);

    const unsigned long long nQueries = Control().Count("calls.clGetProgramInfo");
    EXPECT_EQ(&m_pHost->GetShaderData(), &binary);
    EXPECT_EQ(Control().Count("calls.clGetProgramInfo"), nQueries) << "the second call uses the cache";
}

TEST_F(KernelBinary, AFailedPreparationIsTriedAgain)
{
    SetUpVectorAdd();
    ASSERT_TRUE(Control().Configure("fail=clGetProgramInfo:1"));
    EXPECT_TRUE(m_pHost->GetShaderData().empty());
    EXPECT_FALSE(m_pHost->GetShaderData().empty());
}

TEST_F(KernelBinary, TheMetadataGivesEveryArgumentItsConstantBufferSlot)
{
    struct Row
    {
        const char* pFile;
        const char* pKernel;
        bool b64BitABI;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> slots; // size, offset, from the .meta by hand
    };
    const Row rows[] = {
        {"VectorAdd", "vadd", false, {{16, 0}, {16, 16}, {16, 32}}},
        {"ArgumentKinds", "kinds", false, {{16, 0}, {16, 16}, {16, 32}, {32, 48}, {16, 80}}},
        {"ArgumentKinds64", "kinds64", true, {{16, 0}, {16, 16}, {16, 32}, {32, 48}, {16, 80}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pKernel);
        MakeSession(InterceptedKernel(row.pFile, row.pKernel));
        ASSERT_TRUE(m_pDevice->EnterDebuggingMode());
        EXPECT_EQ(m_pDevice->Uses64BitABI(), row.b64BitABI);
        const std::vector<KernelArgCBEntry>& slots = m_pDevice->GetKernelArgCBInfo();
        ASSERT_EQ(slots.size(), row.slots.size());
        for (std::size_t i = 0; i < slots.size(); ++i)
        {
            EXPECT_EQ(slots[i].m_nSize, row.slots[i].first) << "argument " << i;
            EXPECT_EQ(slots[i].m_nOffset, row.slots[i].second) << "argument " << i;
        }
        ASSERT_TRUE(m_pDevice->ExitDebuggingMode());
        EXPECT_TRUE(m_pDevice->GetKernelArgCBInfo().empty());
        EXPECT_EQ(m_pDevice->Uses64BitABI(), row.b64BitABI) << "the flag stays";
    }
}

TEST_F(KernelBinary, APatchedKernelRunsOnTheCopiesAndLeavesTheApplicationsBuffers)
{
    SetUpVectorAdd();
    const unsigned long long nLaunches = Control().Count("launches");
    EXPECT_FALSE(m_pHost->ExecuteShader()) << "without a patched kernel nothing runs";
    EXPECT_EQ(Control().Count("launches"), nLaunches);
    EXPECT_EQ(m_pDevice->GetShader(ST_Compute), m_Kernel);

    const std::vector<char> binary = m_pHost->GetShaderData();
    ASSERT_TRUE(m_pDevice->SetShader(ST_Compute, binary.data(), binary.size()));
    ASSERT_NE(m_pDevice->GetPatchedKernel(), nullptr);
    EXPECT_EQ(m_pDevice->GetShader(ST_Compute), m_pDevice->GetPatchedKernel());
    std::vector<std::unique_ptr<CShaderDebuggerDeviceBuffer>> copies;
    for (unsigned i = 0; i < 3; ++i)
    {
        std::unique_ptr<CShaderDebuggerDeviceBuffer> pOriginal(m_pDevice->GetDeviceBuffer(ST_Compute, i));
        ASSERT_NE(pOriginal, nullptr);
        std::unique_ptr<CShaderDebuggerBuffer> pSnapshot(pOriginal->GetDataBuffer(nullptr));
        BufferDesc desc;
        ASSERT_TRUE(m_pDevice->GetDeviceBufferDesc(ST_Compute, int(i), desc));
        copies.emplace_back(m_pDevice->CreateDeviceBuffer(desc));
        ASSERT_NE(copies.back(), nullptr);
        ASSERT_TRUE(copies.back()->UpdateData(pSnapshot->GetData(), pSnapshot->GetSize()));
        ASSERT_TRUE(m_pDevice->SetDeviceBuffer(ST_Compute, i, copies.back().get()));
    }
    EXPECT_FALSE(m_pDevice->SetDeviceBuffer(ST_Compute, 3u, copies.back().get())) << "past the arguments";
    ASSERT_TRUE(m_pHost->ExecuteShader());
    EXPECT_EQ(Control().Count("launches"), nLaunches + 1);

    std::vector<std::uint8_t> sum = BufferBytes(MemOf(copies[2].get()), sizeof(m_A));
    for (std::size_t i = 0; i < s_nItems; ++i)
    {
        float value = 0.0f;
        std::memcpy(&value, sum.data() + i * sizeof(float), sizeof(float));
        ASSERT_EQ(value, m_A[i] + m_B[i]) << "work-item " << i;
    }
    EXPECT_EQ(BufferBytes(m_Buffers[2], sizeof(m_A)), std::vector<std::uint8_t>(sizeof(m_A), 0));
}

TEST_F(KernelBinary, AWorkGroupAboveTheKernelsLimitIsRefusedBeforeItRuns)
{
    SetUpVectorAdd();
    const std::vector<char> binary = m_pHost->GetShaderData();
    ASSERT_TRUE(m_pDevice->SetShader(ST_Compute, binary.data(), binary.size()));
    std::size_t nLimit = 0;
    ASSERT_EQ(clGetKernelWorkGroupInfo(m_pDevice->GetPatchedKernel(), m_Device, CL_KERNEL_WORK_GROUP_SIZE,
                                       sizeof(nLimit), &nLimit, nullptr),
              CL_SUCCESS);
    const std::size_t nGlobal = 4 * nLimit, nLocal = 2 * nLimit;
    ASSERT_TRUE(m_pHost->SetEnqueueData(1, nullptr, &nGlobal, &nLocal));
    const unsigned long long nLaunches = Control().Count("launches");
    EXPECT_FALSE(m_pHost->ExecuteShader());
    EXPECT_EQ(Control().Count("launches"), nLaunches);
}

TEST_F(KernelBinary, BuildsTryTheOptionsInTurnAndLeaveNothingWhenAllFail)
{
    SetUpVectorAdd();
    const std::vector<char> binary = m_pHost->GetShaderData();
    ASSERT_FALSE(binary.empty());

    const unsigned long long nBuilds = Control().Count("calls.clBuildProgram");
    ASSERT_TRUE(Control().Configure("fail=clBuildProgram:1"));
    ASSERT_TRUE(m_pDevice->SetShader(ST_Compute, binary.data(), binary.size()));
    EXPECT_EQ(Control().Count("calls.clBuildProgram"), nBuilds + 2);

    const unsigned long long nPrograms = Control().Count("live.program");
    const unsigned long long nKernels = Control().Count("live.kernel");
    ASSERT_TRUE(Control().Configure("fail=clBuildProgram:1;fail=clBuildProgram:1;fail=clBuildProgram:1"));
    EXPECT_FALSE(m_pDevice->SetShader(ST_Compute, binary.data(), binary.size()));
    EXPECT_EQ(m_pDevice->GetPatchedKernel(), nullptr);
    EXPECT_EQ(m_pDevice->GetShader(ST_Compute), m_Kernel) << "the application's kernel is answered again";
    EXPECT_EQ(Control().Count("live.program"), nPrograms - 1)
        << "the old patched kernel's program went with it";
    EXPECT_EQ(Control().Count("live.kernel"), nKernels - 1);
    EXPECT_FALSE(m_pHost->ExecuteShader());
}

TEST_F(KernelBinary, AnImageThatIsNoKernelIsRefused)
{
    SetUpVectorAdd();
    const std::vector<char> garbage(100, 'x');
    EXPECT_FALSE(m_pDevice->SetShader(ST_Compute, garbage.data(), garbage.size()));
    EXPECT_FALSE(m_pDevice->SetShader(ST_Compute, nullptr, 0));
    EXPECT_EQ(m_pDevice->GetPatchedKernel(), nullptr);
}

TEST(RuntimeBuild, OnlyAnOlderRuntimesBuildLetsTheLowLevelRuntimeConvertIL)
{
    struct Row
    {
        const char* pVersion;
        bool bAllowed;
    };
    const Row rows[] = {
        {"OpenCL 1.2 NEB-APP (1445.5)", true},
        {"OpenCL 1.2 NEB-APP ( 1)", true},
        {"OpenCL 1.2 NEB-APP (1499.0)", true},
        {"OpenCL 1.2 NEB-APP (1500.0)", false},
        {"OpenCL 1.2 NEB-APP (0.0)", false},
        {"OpenCL 1.2 NEB-APP ()", false},
        {"OpenCL 1.2 NEB-APP", false},
        {"OpenCL 1.2 (900) NEB-APP (2120.0)", false},
        {"OpenCL 1.2 (2120.0) ) 900 (", false},
        {"OpenCL 2.0 (beta 1200)", false},
        {"", false},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(CShaderDebuggerDeviceCL::AllowsILConversionByRuntime(row.pVersion), row.bAllowed)
            << row.pVersion;
    }
}

TEST_F(KernelBinary, ACounterHasAnEmptySlotAndTheArgumentsAfterItKeepTheirIndex)
{
    MakeSession(InterceptedKernel("CounterBetween", "counted"));
    ASSERT_TRUE(m_pDevice->EnterDebuggingMode());
    const std::vector<KernelArgCBEntry>& slots = m_pDevice->GetKernelArgCBInfo();
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].m_nOffset, 0u);
    EXPECT_EQ(slots[1].m_nSize, 0u);
    EXPECT_EQ(slots[1].m_nOffset, 0u);
    EXPECT_EQ(slots[2].m_nSize, 16u);
    EXPECT_EQ(slots[2].m_nOffset, 32u);
}

TEST_F(KernelBinary, APatchedRunKeepsTheDispatchsOffsetAndLocalSize)
{
    SetUpVectorAdd();
    const std::vector<char> binary = m_pHost->GetShaderData();
    ASSERT_TRUE(m_pDevice->SetShader(ST_Compute, binary.data(), binary.size()));
    std::vector<std::unique_ptr<CShaderDebuggerDeviceBuffer>> copies;
    for (unsigned i = 0; i < 3; ++i)
    {
        std::unique_ptr<CShaderDebuggerDeviceBuffer> pOriginal(m_pDevice->GetDeviceBuffer(ST_Compute, i));
        ASSERT_NE(pOriginal, nullptr);
        std::unique_ptr<CShaderDebuggerBuffer> pSnapshot(pOriginal->GetDataBuffer(nullptr));
        ASSERT_NE(pSnapshot, nullptr);
        BufferDesc desc;
        ASSERT_TRUE(m_pDevice->GetDeviceBufferDesc(ST_Compute, int(i), desc));
        copies.emplace_back(m_pDevice->CreateDeviceBuffer(desc));
        ASSERT_NE(copies.back(), nullptr);
        ASSERT_TRUE(copies.back()->UpdateData(pSnapshot->GetData(), pSnapshot->GetSize()));
        ASSERT_TRUE(m_pDevice->SetDeviceBuffer(ST_Compute, i, copies.back().get()));
    }
    const std::size_t offset = 16, global = s_nItems - offset, local = 8;
    ASSERT_TRUE(m_pHost->SetEnqueueData(1, &offset, &global, &local));
    ASSERT_TRUE(m_pHost->ExecuteShader());
    std::vector<std::uint8_t> sum = BufferBytes(MemOf(copies[2].get()), sizeof(m_A));
    for (std::size_t i = 0; i < s_nItems; ++i)
    {
        float value = -1.0f;
        std::memcpy(&value, sum.data() + i * sizeof(float), sizeof(float));
        ASSERT_EQ(value, i < offset ? 0.0f : m_A[i] + m_B[i]) << "work-item " << i;
    }
}
