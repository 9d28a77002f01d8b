#pragma once

#include "KernelArgCapture.h"
#include "KernelImage/ElfWriter.h"
#include "../../Support/StandInApplication.h"

#include <CL/cl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The stand-in platform through the system's ICD loader, as the device back end meets it in a session: one
// GPU context and queue, kernels packed into kernel images and created through the kernel intercept, so
// that the kernel map records their arguments. The stand-in's controls are reset around every test.
class CLTest : public ::testing::Test, public StandInTest::Application
{
public:
    static std::string ReadFile(const std::string& strPath)
    {
        std::ifstream file(strPath);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The IL text and metadata of a kernel: this folder's Kernels first, then the shared kernels.
    static std::string KernelText(const std::string& strFile)
    {
        const std::string strOwn =
            std::string(QUILLON_SOURCE_DIR) + "/Tests/ShaderDebugger/ShaderDebuggerCL/Kernels/";
        std::string strText = ReadFile(strOwn + strFile);
        return strText.empty() ? ReadFile(std::string(QUILLON_SOURCE_DIR) + "/Tests/Kernels/" + strFile)
                               : strText;
    }

protected:
    static StandInControlClient& Control() { return StandInTest::Control(); }

    void SetUp() override
    {
        Control().Reset();
        OpenPlatform();
    }

    void TearDown() override
    {
        ClosePlatform();
        Control().Reset();
    }

    // The GPU of the platform as it is now configured, with a context and a queue.
    void OpenPlatform()
    {
        Open([](cl_device_id device, cl_int* pError)
             { return clCreateContext(nullptr, 1, &device, nullptr, nullptr, pError); },
             [](cl_context context, cl_device_id device, cl_int* pError)
             { return clCreateCommandQueue(context, device, 0, pError); });
    }

    // Releases every object of the test; the platform's configuration stays.
    void ClosePlatform()
    {
        Close([](cl_kernel kernel) { NEB_KernelArgs::InterceptReleaseKernel(kernel); });
    }

    // Gives the platform new settings and opens it again.
    void Reconfigure(const std::string& strSettings)
    {
        ClosePlatform();
        ASSERT_TRUE(Control().Configure(strSettings));
        OpenPlatform();
    }

    // A kernel image of one kernel: IL in ".debugil", metadata and a header in ".rodata", stand-in code in
    // ".text".
    static std::vector<std::uint8_t> PackKernel(const std::string& strFile, const std::string& strKernel)
    {
        using namespace StandIn::KernelImage;
        const std::string strIL = KernelText(strFile + ".il");
        const std::string strMetadata = KernelText(strFile + ".meta");
        const std::string strHeader(16, '\0');
        std::vector<ElfSection> sections = {
            {".debugil", 1, std::vector<std::uint8_t>(strIL.begin(), strIL.end())},
            {".rodata", 1, {}},
            {".text", 1, std::vector<std::uint8_t>(64, 0)},
        };
        auto& rodata = sections[1].data;
        rodata.insert(rodata.end(), strMetadata.begin(), strMetadata.end());
        rodata.insert(rodata.end(), strHeader.begin(), strHeader.end());
        std::vector<ElfSymbol> symbols = {
            {"__OpenCL_" + strKernel + "_metadata", 1, 0, strMetadata.size()},
            {"__OpenCL_" + strKernel + "_header", 1, strMetadata.size(), strHeader.size()},
        };
        return WriteElf(true, 0x3FD, sections, symbols);
    }

    cl_program BuildProgram(const std::string& strFile, const std::string& strKernel)
    {
        return BuildImage(PackKernel(strFile, strKernel));
    }

    // A kernel created through the intercept, so that its arguments are recorded.
    cl_kernel InterceptedKernel(const std::string& strFile, const std::string& strKernel)
    {
        return KeepKernel(BuildProgram(strFile, strKernel), strKernel,
                          [](cl_program program, const char* szName, cl_int* pError)
                          { return NEB_KernelArgs::InterceptCreateKernel(program, szName, pError); });
    }

    // A buffer that the fixture releases, filled from `pHost` when there is one.
    cl_mem Buffer(cl_mem_flags flags, size_t nSize, const void* pHost = nullptr)
    {
        return NewBuffer(flags | (pHost != nullptr ? CL_MEM_COPY_HOST_PTR : 0), nSize,
                         const_cast<void*>(pHost));
    }

    // An image that the fixture releases, filled from `pHost` when there is one.
    cl_mem Image(cl_mem_flags flags, const cl_image_format& format, const cl_image_desc& desc,
                 const void* pHost = nullptr)
    {
        return NewImage(flags | (pHost != nullptr ? CL_MEM_COPY_HOST_PTR : 0), format, desc,
                        const_cast<void*>(pHost));
    }

    // A buffer's bytes as the host can read them, through a readable copy whatever its host access.
    std::vector<std::uint8_t> BufferBytes(cl_mem mem, size_t nSize)
    {
        cl_mem readable = Buffer(CL_MEM_READ_WRITE, nSize);
        EXPECT_EQ(clEnqueueCopyBuffer(m_Queue, mem, readable, 0, 0, nSize, 0, nullptr, nullptr), CL_SUCCESS);
        std::vector<std::uint8_t> bytes(nSize);
        EXPECT_EQ(
            clEnqueueReadBuffer(m_Queue, readable, CL_TRUE, 0, nSize, bytes.data(), 0, nullptr, nullptr),
            CL_SUCCESS);
        return bytes;
    }
};
