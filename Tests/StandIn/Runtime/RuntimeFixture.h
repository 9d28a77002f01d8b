#pragma once

#include "StandInApplication.h"

#include <CL/cl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using StandInTest::PackKernel;
using StandInTest::PackKernels;
using StandInTest::ReadKernelFile;

// The stand-in platform as an application sees it through the loader: one context and queue on the GPU,
// the test controls reset before and after every test, and the kernels of Tests/Kernels packed into
// kernel images.
class RuntimeTest : public ::testing::Test, public StandInTest::Application
{
protected:
    static StandInControlClient& Control() { return StandInTest::Control(); }

    void SetUp() override
    {
        Control().Reset();
        Open([](cl_device_id device, cl_int* pError)
             { return clCreateContext(nullptr, 1, &device, nullptr, nullptr, pError); },
             [](cl_context context, cl_device_id device, cl_int* pError)
             { return clCreateCommandQueue(context, device, 0, pError); });
    }

    void TearDown() override
    {
        Close([](cl_kernel kernel) { clReleaseKernel(kernel); });
        Control().Reset();
    }

    // The kernel built from its one-kernel image.
    cl_kernel BuildKernel(const std::string& strFile, const std::string& strKernel, const char* pOptions = "")
    {
        return KeepKernel(BuildImage(PackKernel(strFile, strKernel), pOptions), strKernel,
                          [](cl_program program, const char* szName, cl_int* pError)
                          { return clCreateKernel(program, szName, pError); });
    }

    // A buffer that the fixture releases.
    cl_mem Buffer(cl_mem_flags flags, size_t nSize, void* pHost = nullptr)
    {
        return NewBuffer(flags, nSize, pHost);
    }

    // A 2D image that the fixture releases.
    cl_mem Image2D(cl_mem_flags flags, const cl_image_format& format, size_t nWidth, size_t nHeight,
                   void* pHost = nullptr)
    {
        cl_image_desc desc{};
        desc.image_type = CL_MEM_OBJECT_IMAGE2D;
        desc.image_width = nWidth;
        desc.image_height = nHeight;
        return NewImage(flags, format, desc, pHost);
    }
};
