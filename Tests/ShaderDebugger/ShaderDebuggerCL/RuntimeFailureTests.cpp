#include "SessionObjects.h"

#include <chrono>
#include <cstring>
#include <thread>

using namespace NEB_ShaderDebugger;
using namespace ShaderUtils;

namespace
{

std::vector<std::uint8_t> Pattern(std::size_t nSize, unsigned nSeed)
{
    std::vector<std::uint8_t> bytes(nSize);
    for (std::size_t i = 0; i < nSize; ++i)
    {
        bytes[i] = static_cast<std::uint8_t>((i * 53 + nSeed * 29 + 5) & 0xFF);
    }
    return bytes;
}

// The entries that moving an argument's contents calls.
const char* const s_TransferEntries[] = {
    "clGetMemObjectInfo",      "clCreateBuffer",    "clEnqueueCopyBuffer", "clEnqueueMapBuffer",
    "clEnqueueUnmapMemObject", "clFinish",          "clGetImageInfo",      "clCreateImage",
    "clEnqueueCopyImage",      "clEnqueueMapImage", "clReleaseMemObject"};

// The live count once the runtime has finished what was still queued: an object released while a command on
// it is pending lives until that command is done.
unsigned long long SettledCount(StandInControlClient& control, const char* pCounter,
                                unsigned long long nExpected)
{
    for (int i = 0; i < 200 && control.Count(pCounter) != nExpected; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return control.Count(pCounter);
}

} // namespace

// Every runtime call of a snapshot, a copy and a write-back fails in turn: each step either fails or gives
// the true contents, and no memory object outlives the objects that made it.
class RuntimeFailures : public SessionTest
{
protected:
    // Snapshot, copy, refill and write-back of argument `nArg` (host-inaccessible, so that staging is used),
    // checked against the bytes it must hold. `expected` is the argument's layout before, `written` after.
    void RunTransfers(cl_uint nArg, const std::vector<std::uint8_t>& expected,
                      const std::vector<std::uint8_t>& written)
    {
        std::unique_ptr<CShaderDebuggerDeviceBuffer> pOriginal(m_pDevice->GetDeviceBuffer(ST_Compute, nArg));
        if (pOriginal == nullptr)
        {
            return;
        }
        std::unique_ptr<CShaderDebuggerBuffer> pSnapshot(pOriginal->GetDataBuffer(nullptr));
        if (pSnapshot == nullptr)
        {
            return;
        }
        ASSERT_EQ(pSnapshot->GetSize(), expected.size());
        ASSERT_EQ(std::memcmp(pSnapshot->GetData(), expected.data(), expected.size()), 0)
            << "a snapshot is true";
        BufferDesc desc;
        if (!m_pDevice->GetDeviceBufferDesc(ST_Compute, int(nArg), desc))
        {
            return;
        }
        std::unique_ptr<CShaderDebuggerDeviceBuffer> pCopy(m_pDevice->CreateDeviceBuffer(desc));
        if (pCopy == nullptr || !pCopy->UpdateData(pSnapshot->GetData(), pSnapshot->GetSize()))
        {
            return;
        }
        std::unique_ptr<CShaderDebuggerBuffer> pCopied(pCopy->GetDataBuffer(nullptr));
        if (pCopied != nullptr)
        {
            ASSERT_EQ(std::memcmp(pCopied->GetData(), expected.data(), expected.size()), 0)
                << "a copy is true";
        }
        std::vector<std::uint8_t> layout = written;
        if (pOriginal->UpdateData(layout.data(), layout.size()))
        {
            std::unique_ptr<CShaderDebuggerBuffer> pFinal(pOriginal->GetDataBuffer(nullptr));
            if (pFinal != nullptr)
            {
                ASSERT_EQ(std::memcmp(pFinal->GetData(), written.data(), written.size()), 0)
                    << "a reported write-back happened";
            }
        }
    }
};

TEST_F(RuntimeFailures, TransfersOfBuffersAndImagesFailCleanlyOrGiveTheTrueContents)
{
    cl_kernel kernel = InterceptedKernel("ArgumentKinds", "kinds");
    ASSERT_NE(kernel, nullptr);
    const std::vector<std::uint8_t> bytes = Pattern(80, 1), newBytes = Pattern(80, 2);
    cl_mem buffer = Buffer(CL_MEM_READ_WRITE | CL_MEM_HOST_NO_ACCESS, bytes.size(), bytes.data());
    const cl_image_format format = {CL_RGBA, CL_UNORM_INT8};
    cl_image_desc imageDesc{};
    imageDesc.image_type = CL_MEM_OBJECT_IMAGE2D_ARRAY;
    imageDesc.image_width = 3;
    imageDesc.image_height = 2;
    imageDesc.image_array_size = 2;
    const std::vector<std::uint8_t> texels = Pattern(3 * 4 * 2 * 2, 3), newTexels = Pattern(texels.size(), 4);
    cl_mem image = Image(CL_MEM_READ_WRITE | CL_MEM_HOST_NO_ACCESS, format, imageDesc, texels.data());
    ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, 0, sizeof(cl_mem), &buffer), CL_SUCCESS);
    ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, 3, sizeof(cl_mem), &image), CL_SUCCESS);
    MakeSession(kernel);
    std::size_t nRowPitch = 0;
    ASSERT_EQ(clGetImageInfo(image, CL_IMAGE_ROW_PITCH, sizeof(nRowPitch), &nRowPitch, nullptr), CL_SUCCESS);
    auto layoutOf = [&](const std::vector<std::uint8_t>& packed)
    {
        std::vector<std::uint8_t> layout(nRowPitch * 4, 0);
        for (std::size_t row = 0; row < 4; ++row)
        {
            std::memcpy(layout.data() + row * nRowPitch, packed.data() + row * 12, 12);
        }
        return layout;
    };

    const unsigned long long nLive = Control().Count("live.mem");
    for (const char* pEntry : s_TransferEntries)
    {
        for (int nCall = 1; nCall <= 8; ++nCall)
        {
            SCOPED_TRACE(std::string(pEntry) + " call " + std::to_string(nCall));
            ASSERT_TRUE(Control().Configure(std::string("fail=") + pEntry + ":" + std::to_string(nCall)));
            RunTransfers(0, bytes, newBytes);
            RunTransfers(3, layoutOf(texels), layoutOf(newTexels));
            Control().Reset();
            // A release that the runtime refuses leaves its object to the runtime; every other path frees
            // all.
            if (std::string(pEntry) != "clReleaseMemObject")
            {
                EXPECT_EQ(SettledCount(Control(), "live.mem", nLive), nLive)
                    << "every staging object and copy is gone";
            }
            // Each round starts from the application's own contents again.
            std::unique_ptr<CShaderDebuggerDeviceBuffer> pBuffer(m_pDevice->GetDeviceBuffer(ST_Compute, 0u));
            std::unique_ptr<CShaderDebuggerDeviceBuffer> pImage(m_pDevice->GetDeviceBuffer(ST_Compute, 3u));
            ASSERT_NE(pBuffer, nullptr);
            ASSERT_NE(pImage, nullptr);
            std::vector<std::uint8_t> restoreBuffer = bytes, restoreImage = layoutOf(texels);
            ASSERT_TRUE(pBuffer->UpdateData(restoreBuffer.data(), restoreBuffer.size()));
            ASSERT_TRUE(pImage->UpdateData(restoreImage.data(), restoreImage.size()));
        }
    }
}

TEST_F(RuntimeFailures, AFailedPatchedBuildLeavesNoProgramOrKernel)
{
    cl_kernel kernel = InterceptedKernel("VectorAdd", "vadd");
    ASSERT_NE(kernel, nullptr);
    MakeSession(kernel);
    const std::vector<char> binary = m_pDevice->GetShaderData();
    ASSERT_FALSE(binary.empty());
    const unsigned long long nPrograms = Control().Count("live.program");
    const unsigned long long nKernels = Control().Count("live.kernel");
    for (const char* pEntry : {"clCreateProgramWithBinary", "clCreateKernel", "clReleaseProgram"})
    {
        SCOPED_TRACE(pEntry);
        ASSERT_TRUE(Control().Configure(std::string("fail=") + pEntry + ":1"));
        EXPECT_FALSE(m_pDevice->SetShader(ST_Compute, binary.data(), binary.size()));
        Control().Reset();
        const bool bKept = std::string(pEntry) == "clReleaseProgram";
        EXPECT_EQ(m_pDevice->GetPatchedKernel() != nullptr, bKept) << "only a built kernel is kept";
        ASSERT_TRUE(m_pDevice->SetShader(ST_Compute, binary.data(), binary.size()));
        ASSERT_TRUE(m_pDevice->SetShader(ST_Compute, binary.data(), binary.size()));
    }
    m_pHost.reset();
    EXPECT_EQ(Control().Count("live.program"), nPrograms + 1) << "only the program whose release was refused";
    EXPECT_EQ(Control().Count("live.kernel"), nKernels) << "the session's kernels are all gone";
}
