#pragma once

#include "Control/StandInControlClient.h"
#include "KernelArgCapture.h"
#include "KernelImage/ElfWriter.h"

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
class CLTest : public ::testing::Test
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
    static StandInControlClient& Control()
    {
        static StandInControlClient client(STANDIN_RUNTIME_PATH);
        return client;
    }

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
        ASSERT_EQ(clGetPlatformIDs(1, &m_Platform, nullptr), CL_SUCCESS);
        ASSERT_EQ(clGetDeviceIDs(m_Platform, CL_DEVICE_TYPE_GPU, 1, &m_Device, nullptr), CL_SUCCESS);
        cl_int error = CL_SUCCESS;
        m_Context = clCreateContext(nullptr, 1, &m_Device, nullptr, nullptr, &error);
        ASSERT_EQ(error, CL_SUCCESS);
        m_Queue = clCreateCommandQueue(m_Context, m_Device, 0, &error);
        ASSERT_EQ(error, CL_SUCCESS);
    }

    // Releases every object of the test; the platform's configuration stays.
    void ClosePlatform()
    {
        for (cl_kernel kernel : m_Kernels)
        {
            NEB_KernelArgs::InterceptReleaseKernel(kernel);
        }
        for (cl_program program : m_Programs)
        {
            clReleaseProgram(program);
        }
        for (cl_mem mem : m_Mems)
        {
            clReleaseMemObject(mem);
        }
        m_Kernels.clear();
        m_Programs.clear();
        m_Mems.clear();
        if (m_Queue != nullptr)
        {
            clReleaseCommandQueue(m_Queue);
        }
        if (m_Context != nullptr)
        {
            clReleaseContext(m_Context);
        }
        m_Queue = nullptr;
        m_Context = nullptr;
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
        const std::vector<std::uint8_t> image = PackKernel(strFile, strKernel);
        const unsigned char* pBytes = image.data();
        const size_t nSize = image.size();
        cl_int error = CL_SUCCESS;
        cl_program program =
            clCreateProgramWithBinary(m_Context, 1, &m_Device, &nSize, &pBytes, nullptr, &error);
        EXPECT_EQ(error, CL_SUCCESS);
        if (program == nullptr)
        {
            return nullptr;
        }
        m_Programs.push_back(program);
        EXPECT_EQ(clBuildProgram(program, 1, &m_Device, "", nullptr, nullptr), CL_SUCCESS) << strFile;
        return program;
    }

    // A kernel created through the intercept, so that its arguments are recorded.
    cl_kernel InterceptedKernel(const std::string& strFile, const std::string& strKernel)
    {
        cl_program program = BuildProgram(strFile, strKernel);
        if (program == nullptr)
        {
            return nullptr;
        }
        cl_int error = CL_SUCCESS;
        cl_kernel kernel = NEB_KernelArgs::InterceptCreateKernel(program, strKernel.c_str(), &error);
        EXPECT_EQ(error, CL_SUCCESS) << strKernel;
        if (kernel != nullptr)
        {
            m_Kernels.push_back(kernel);
        }
        return kernel;
    }

    cl_mem Buffer(cl_mem_flags flags, size_t nSize, const void* pHost = nullptr)
    {
        cl_int error = CL_SUCCESS;
        cl_mem mem = clCreateBuffer(m_Context, flags | (pHost != nullptr ? CL_MEM_COPY_HOST_PTR : 0), nSize,
                                    const_cast<void*>(pHost), &error);
        EXPECT_EQ(error, CL_SUCCESS);
        if (mem != nullptr)
        {
            m_Mems.push_back(mem);
        }
        return mem;
    }

    cl_mem Image(cl_mem_flags flags, const cl_image_format& format, const cl_image_desc& desc,
                 const void* pHost = nullptr)
    {
        cl_int error = CL_SUCCESS;
        cl_mem mem = clCreateImage(m_Context, flags | (pHost != nullptr ? CL_MEM_COPY_HOST_PTR : 0), &format,
                                   &desc, const_cast<void*>(pHost), &error);
        EXPECT_EQ(error, CL_SUCCESS);
        if (mem != nullptr)
        {
            m_Mems.push_back(mem);
        }
        return mem;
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

    cl_platform_id m_Platform = nullptr;
    cl_device_id m_Device = nullptr;
    cl_context m_Context = nullptr;
    cl_command_queue m_Queue = nullptr;
    std::vector<cl_kernel> m_Kernels;
    std::vector<cl_program> m_Programs;
    std::vector<cl_mem> m_Mems;
};
