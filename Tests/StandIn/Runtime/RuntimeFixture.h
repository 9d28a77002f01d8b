#pragma once

#include "Control/StandInControlClient.h"
#include "Machine/ImagePacker.h"

#include <CL/cl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The stand-in platform as an application sees it through the loader: one context and queue on the GPU,
// the test controls reset before and after every test, and the kernels of Tests/Kernels packed into
// kernel images.
class RuntimeTest : public ::testing::Test
{
protected:
    static StandInControlClient& Control()
    {
        static StandInControlClient client(STANDIN_RUNTIME_PATH);
        return client;
    }

    void SetUp() override
    {
        Control().Reset();
        ASSERT_EQ(clGetPlatformIDs(1, &m_Platform, nullptr), CL_SUCCESS);
        ASSERT_EQ(clGetDeviceIDs(m_Platform, CL_DEVICE_TYPE_GPU, 1, &m_Device, nullptr), CL_SUCCESS);
        cl_int error = CL_SUCCESS;
        m_Context = clCreateContext(nullptr, 1, &m_Device, nullptr, nullptr, &error);
        ASSERT_EQ(error, CL_SUCCESS);
        m_Queue = clCreateCommandQueue(m_Context, m_Device, 0, &error);
        ASSERT_EQ(error, CL_SUCCESS);
    }

    void TearDown() override
    {
        for (cl_kernel kernel : m_Kernels)
        {
            clReleaseKernel(kernel);
        }
        for (cl_program program : m_Programs)
        {
            clReleaseProgram(program);
        }
        for (cl_mem mem : m_Mems)
        {
            clReleaseMemObject(mem);
        }
        clReleaseCommandQueue(m_Queue);
        clReleaseContext(m_Context);
        Control().Reset();
    }

public:
    static std::string ReadKernelFile(const std::string& strName)
    {
        std::ifstream file(std::string(QUILLON_SOURCE_DIR) + "/Tests/Kernels/" + strName);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // A kernel image of the IL text of `strILFile`.il and, for each kernel named, the metadata of its file
    // (".meta" files of Tests/Kernels), packed as the stand-in's compiler hands images out.
    static std::vector<std::uint8_t>
    PackKernels(const std::string& strILFile, const std::vector<std::pair<std::string, std::string>>& kernels)
    {
        StandIn::Machine::KernelImageContents contents;
        contents.debugIL = ReadKernelFile(strILFile + ".il");
        for (const auto& kernel : kernels)
        {
            StandIn::Machine::PackedKernel packed;
            packed.name = kernel.first;
            packed.metadata = ReadKernelFile(kernel.second + ".meta");
            packed.header = std::string(16, '\0');
            packed.nebil = contents.debugIL;
            contents.kernels.push_back(packed);
        }
        StandIn::Machine::PackResult packed = StandIn::Machine::PackKernelImage(contents);
        EXPECT_TRUE(packed.ok()) << packed.error;
        return std::vector<std::uint8_t>(packed.image.begin(), packed.image.end());
    }

    // A kernel image of one kernel, whose IL and metadata share the file name.
    static std::vector<std::uint8_t> PackKernel(const std::string& strFile, const std::string& strKernel)
    {
        return PackKernels(strFile, {{strKernel, strFile}});
    }

    // A program built from an image; fails the test with the build log when it does not build.
    cl_program BuildImage(const std::vector<std::uint8_t>& image, const char* pOptions = "")
    {
        const unsigned char* pBytes = image.data();
        size_t nSize = image.size();
        cl_int error = CL_SUCCESS;
        cl_program program =
            clCreateProgramWithBinary(m_Context, 1, &m_Device, &nSize, &pBytes, nullptr, &error);
        EXPECT_EQ(error, CL_SUCCESS);
        if (program == nullptr)
        {
            return nullptr;
        }
        m_Programs.push_back(program);
        if (clBuildProgram(program, 1, &m_Device, pOptions, nullptr, nullptr) != CL_SUCCESS)
        {
            ADD_FAILURE() << "the image does not build:\n" << BuildLog(program);
            return nullptr;
        }
        return program;
    }

protected:
    // The kernel built from its one-kernel image.
    cl_kernel BuildKernel(const std::string& strFile, const std::string& strKernel, const char* pOptions = "")
    {
        cl_program program = BuildImage(PackKernel(strFile, strKernel), pOptions);
        if (program == nullptr)
        {
            return nullptr;
        }
        cl_int error = CL_SUCCESS;
        cl_kernel kernel = clCreateKernel(program, strKernel.c_str(), &error);
        EXPECT_EQ(error, CL_SUCCESS) << strKernel;
        if (kernel != nullptr)
        {
            m_Kernels.push_back(kernel);
        }
        return kernel;
    }

    std::string BuildLog(cl_program program) const
    {
        size_t nSize = 0;
        clGetProgramBuildInfo(program, m_Device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &nSize);
        std::string log(nSize, '\0');
        clGetProgramBuildInfo(program, m_Device, CL_PROGRAM_BUILD_LOG, nSize, log.data(), nullptr);
        return log;
    }

    // A buffer that the fixture releases.
    cl_mem Buffer(cl_mem_flags flags, size_t nSize, void* pHost = nullptr)
    {
        cl_int error = CL_SUCCESS;
        cl_mem mem = clCreateBuffer(m_Context, flags, nSize, pHost, &error);
        EXPECT_EQ(error, CL_SUCCESS);
        if (mem != nullptr)
        {
            m_Mems.push_back(mem);
        }
        return mem;
    }

    // A 2D image that the fixture releases.
    cl_mem Image2D(cl_mem_flags flags, const cl_image_format& format, size_t nWidth, size_t nHeight,
                   void* pHost = nullptr)
    {
        cl_image_desc desc{};
        desc.image_type = CL_MEM_OBJECT_IMAGE2D;
        desc.image_width = nWidth;
        desc.image_height = nHeight;
        cl_int error = CL_SUCCESS;
        cl_mem mem = clCreateImage(m_Context, flags, &format, &desc, pHost, &error);
        EXPECT_EQ(error, CL_SUCCESS);
        if (mem != nullptr)
        {
            m_Mems.push_back(mem);
        }
        return mem;
    }

    template <class T>
    std::vector<T> ReadBack(cl_mem mem, size_t nCount)
    {
        std::vector<T> values(nCount);
        EXPECT_EQ(clEnqueueReadBuffer(m_Queue, mem, CL_TRUE, 0, nCount * sizeof(T), values.data(), 0, nullptr,
                                      nullptr),
                  CL_SUCCESS);
        return values;
    }

    cl_platform_id m_Platform = nullptr;
    cl_device_id m_Device = nullptr;
    cl_context m_Context = nullptr;
    cl_command_queue m_Queue = nullptr;
    std::vector<cl_kernel> m_Kernels;
    std::vector<cl_program> m_Programs;
    std::vector<cl_mem> m_Mems;
};
