#pragma once

// What the tests that run OpenCL programs on the stand-in platform share: the stand-in's controls, the kernel
// files of Tests/Kernels packed into kernel images, and an application's objects on the stand-in's GPU that
// a test makes and its end releases. A fixture says only how it makes its context and queue and lets its
// kernels go: plainly, or through the library's intercept functions. Header-only, since each test program
// names its own stand-in runtime in STANDIN_RUNTIME_PATH.
#include "Control/StandInControlClient.h"
#include "Machine/ImagePacker.h"

#include <CL/cl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace StandInTest
{

// The controls of the stand-in runtime that this program loads.
inline StandInControlClient& Control()
{
    static StandInControlClient client(STANDIN_RUNTIME_PATH);
    return client;
}

// The text of a file; a file that cannot be opened (under Wine the source tree is reached through the drive
// that maps the build machine's root) fails the test by its path instead of giving an empty text silently.
inline std::string ReadTextFile(const std::string& strPath)
{
    std::ifstream file(strPath);
    EXPECT_TRUE(file.is_open()) << "cannot read " << strPath;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The text of a file of Tests/Kernels.
inline std::string ReadKernelFile(const std::string& strName)
{
    return ReadTextFile(std::string(QUILLON_SOURCE_DIR) + "/Tests/Kernels/" + strName);
}

// A kernel image of the IL text of `strILFile`.il and, for each kernel named, the metadata of its file
// (".meta" files of Tests/Kernels), packed as the stand-in's compiler hands images out.
inline std::vector<std::uint8_t> PackKernels(const std::string& strILFile,
                                             const std::vector<std::pair<std::string, std::string>>& kernels)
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
    const StandIn::Machine::PackResult result = StandIn::Machine::PackKernelImage(contents);
    EXPECT_TRUE(result.ok()) << result.error;
    return std::vector<std::uint8_t>(result.image.begin(), result.image.end());
}

// A kernel image of one kernel, whose IL and metadata share the file name.
inline std::vector<std::uint8_t> PackKernel(const std::string& strFile, const std::string& strKernel)
{
    return PackKernels(strFile, {{strKernel, strFile}});
}

// The stand-in's GPU with a context and a queue, and the programs, kernels and memory objects kept for the
// test, all released by Close. Failures are reported to the running test.
class Application
{
protected:
    // Opens the first GPU of the platform as it is now configured; `makeContext(device, &error)` and
    // `makeQueue(context, device, &error)` create the context and the queue.
    template <class MakeContext, class MakeQueue>
    void Open(MakeContext makeContext, MakeQueue makeQueue)
    {
        ASSERT_EQ(clGetPlatformIDs(1, &m_Platform, nullptr), CL_SUCCESS);
        ASSERT_EQ(clGetDeviceIDs(m_Platform, CL_DEVICE_TYPE_GPU, 1, &m_Device, nullptr), CL_SUCCESS);
        cl_int error = CL_SUCCESS;
        m_Context = makeContext(m_Device, &error);
        ASSERT_EQ(error, CL_SUCCESS);
        m_Queue = makeQueue(m_Context, m_Device, &error);
        ASSERT_EQ(error, CL_SUCCESS);
    }

    // Releases every object kept, the kernels through `releaseKernel(kernel)`, then the queue and the
    // context; the platform's configuration stays.
    template <class ReleaseKernel>
    void Close(ReleaseKernel releaseKernel)
    {
        for (cl_kernel kernel : m_Kernels)
        {
            releaseKernel(kernel);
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

    // A program built from an image for the GPU, kept; nullptr, with the test failed and the build log
    // shown, when it cannot be made or built.
    cl_program BuildImage(const std::vector<std::uint8_t>& image, const char* pOptions = "")
    {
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
        if (clBuildProgram(program, 1, &m_Device, pOptions, nullptr, nullptr) != CL_SUCCESS)
        {
            ADD_FAILURE() << "the image does not build:\n" << BuildLog(program);
            return nullptr;
        }
        return program;
    }

    std::string BuildLog(cl_program program) const
    {
        size_t nSize = 0;
        clGetProgramBuildInfo(program, m_Device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &nSize);
        std::string log(nSize, '\0');
        clGetProgramBuildInfo(program, m_Device, CL_PROGRAM_BUILD_LOG, nSize, &log[0], nullptr);
        return log;
    }

    // The kernel `strKernel` of a program, made by `createKernel(program, name, &error)` and kept.
    template <class CreateKernel>
    cl_kernel KeepKernel(cl_program program, const std::string& strKernel, CreateKernel createKernel)
    {
        if (program == nullptr)
        {
            return nullptr;
        }
        cl_int error = CL_SUCCESS;
        cl_kernel kernel = createKernel(program, strKernel.c_str(), &error);
        EXPECT_EQ(error, CL_SUCCESS) << strKernel;
        if (kernel != nullptr)
        {
            m_Kernels.push_back(kernel);
        }
        return kernel;
    }

    // A memory object kept for release; a null one fails the test.
    cl_mem KeepMem(cl_mem mem)
    {
        EXPECT_NE(mem, nullptr);
        if (mem != nullptr)
        {
            m_Mems.push_back(mem);
        }
        return mem;
    }

    // A buffer on the context, kept.
    cl_mem NewBuffer(cl_mem_flags flags, size_t nSize, void* pHost = nullptr)
    {
        cl_int error = CL_SUCCESS;
        cl_mem mem = clCreateBuffer(m_Context, flags, nSize, pHost, &error);
        EXPECT_EQ(error, CL_SUCCESS);
        return KeepMem(mem);
    }

    // An image on the context, kept.
    cl_mem NewImage(cl_mem_flags flags, const cl_image_format& format, const cl_image_desc& desc,
                    void* pHost = nullptr)
    {
        cl_int error = CL_SUCCESS;
        cl_mem mem = clCreateImage(m_Context, flags, &format, &desc, pHost, &error);
        EXPECT_EQ(error, CL_SUCCESS);
        return KeepMem(mem);
    }

    // The first `nCount` elements of a buffer, read on the test's queue.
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

} // namespace StandInTest
