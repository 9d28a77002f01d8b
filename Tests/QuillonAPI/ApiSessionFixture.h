#pragma once

// What the session tests share: the stand-in's controls, kernels of Tests/Kernels packed into kernel images,
// the application's objects made through the library's intercept functions, and the kernels' results in
// plain C++.
#include "Control/StandInControlClient.h"
#include "Machine/ImagePacker.h"
#include "NEBQuillonAPI.h"

#include <CL/cl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ApiTest
{

inline StandInControlClient& Control()
{
    static StandInControlClient client(STANDIN_RUNTIME_PATH);
    return client;
}

// The text of a kernel file; a file that cannot be opened (under Wine the source tree is reached through the
// drive that maps the build machine's root) fails the test by its path instead of packing an empty kernel.
inline std::string ReadKernelFile(const std::string& strName)
{
    const std::string strPath = std::string(QUILLON_SOURCE_DIR) + "/Tests/Kernels/" + strName;
    std::ifstream file(strPath);
    EXPECT_TRUE(file.is_open()) << "cannot read " << strPath;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The image of one kernel whose IL and metadata share the file name.
inline std::vector<unsigned char> PackKernel(const std::string& strFile, const std::string& strKernel)
{
    StandIn::Machine::KernelImageContents contents;
    contents.debugIL = ReadKernelFile(strFile + ".il");
    StandIn::Machine::PackedKernel packed;
    packed.name = strKernel;
    packed.metadata = ReadKernelFile(strFile + ".meta");
    packed.header = std::string(16, '\0');
    packed.nebil = contents.debugIL;
    contents.kernels.push_back(packed);
    const StandIn::Machine::PackResult result = StandIn::Machine::PackKernelImage(contents);
    EXPECT_TRUE(result.ok()) << result.error;
    return std::vector<unsigned char>(result.image.begin(), result.image.end());
}

// out[i] of TwoBufferLoop for in[i] = v.
inline std::int32_t TwoBufferReference(std::uint32_t i, std::int32_t v)
{
    std::uint32_t sum = 0;
    for (std::uint32_t k = 0; k < (i & 7u); ++k)
    {
        sum += std::uint32_t(v) + k;
    }
    return static_cast<std::int32_t>((i & 1u) != 0 ? 0u - sum : sum);
}

// data[i] of InPlaceLoop for data[i] = v.
inline std::int32_t InPlaceReference(std::uint32_t i, std::int32_t v)
{
    return static_cast<std::int32_t>(std::uint32_t(v) + std::uint32_t(TwoBufferReference(i, v)));
}

// The application: a context and queue made through the library on the stand-in's GPU, and whatever the
// test creates, released at its end.
class ApiSession : public ::testing::Test
{
protected:
    // Settings for the stand-in, applied before anything is created.
    void StartPlatform(const std::string& strSettings)
    {
        Control().Reset();
        ASSERT_TRUE(Control().Configure(strSettings)) << strSettings;
        ASSERT_EQ(clGetPlatformIDs(1, &m_Platform, nullptr), CL_SUCCESS);
        ASSERT_EQ(clGetDeviceIDs(m_Platform, CL_DEVICE_TYPE_GPU, 1, &m_Device, nullptr), CL_SUCCESS);
        cl_int error = CL_SUCCESS;
        m_Context = nebclInterceptCreateContext(nullptr, 1, &m_Device, nullptr, nullptr, &error);
        ASSERT_EQ(error, CL_SUCCESS);
        m_Queue = nebclInterceptCreateCommandQueue(m_Context, m_Device, 0, &error);
        ASSERT_EQ(error, CL_SUCCESS);
    }

    void TearDown() override
    {
        for (cl_mem mem : m_Mems)
        {
            clReleaseMemObject(mem);
        }
        for (cl_kernel kernel : m_Kernels)
        {
            nebclInterceptReleaseKernel(kernel);
        }
        for (cl_program program : m_Programs)
        {
            clReleaseProgram(program);
        }
        if (m_Queue != nullptr)
        {
            clReleaseCommandQueue(m_Queue);
        }
        if (m_Context != nullptr)
        {
            clReleaseContext(m_Context);
        }
        Control().Reset();
    }

    cl_kernel BuildKernel(const std::string& strFile, const std::string& strKernel)
    {
        const std::vector<unsigned char> image = PackKernel(strFile, strKernel);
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
        EXPECT_EQ(clBuildProgram(program, 1, &m_Device, "", nullptr, nullptr), CL_SUCCESS);
        cl_kernel kernel = nebclInterceptCreateKernel(program, strKernel.c_str(), &error);
        EXPECT_EQ(error, CL_SUCCESS);
        if (kernel != nullptr)
        {
            m_Kernels.push_back(kernel);
        }
        return kernel;
    }

    cl_mem Buffer(const std::vector<std::int32_t>& values)
    {
        cl_int error = CL_SUCCESS;
        cl_mem mem = clCreateBuffer(m_Context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                    values.size() * sizeof(std::int32_t),
                                    const_cast<std::int32_t*>(values.data()), &error);
        EXPECT_EQ(error, CL_SUCCESS);
        if (mem != nullptr)
        {
            m_Mems.push_back(mem);
        }
        return mem;
    }

    std::vector<std::int32_t> ReadBack(cl_mem mem, std::size_t nCount)
    {
        std::vector<std::int32_t> values(nCount);
        EXPECT_EQ(clEnqueueReadBuffer(m_Queue, mem, CL_TRUE, 0, nCount * sizeof(std::int32_t), values.data(),
                                      0, nullptr, nullptr),
                  CL_SUCCESS);
        return values;
    }

    cl_platform_id m_Platform = nullptr;
    cl_device_id m_Device = nullptr;
    cl_context m_Context = nullptr;
    cl_command_queue m_Queue = nullptr;
    std::vector<cl_program> m_Programs;
    std::vector<cl_kernel> m_Kernels;
    std::vector<cl_mem> m_Mems;
};

inline std::vector<std::int32_t> Ramp(std::size_t nCount, std::int32_t nStart, std::int32_t nStep)
{
    std::vector<std::int32_t> values;
    for (std::size_t i = 0; i < nCount; ++i)
    {
        values.push_back(nStart + nStep * static_cast<std::int32_t>(i));
    }
    return values;
}

} // namespace ApiTest
