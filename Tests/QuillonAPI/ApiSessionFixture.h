#pragma once

// What the session tests share: the stand-in's controls, kernels of Tests/Kernels packed into kernel images,
// the application's objects made through the library's intercept functions, and the kernels' results in
// plain C++.
#include "NEBQuillonAPI.h"
#include "StandInApplication.h"

#include <CL/cl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ApiTest
{

using StandInTest::Control;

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

// Records an event for a front end; true once the session has had so many that it would not end by itself,
// with its breakpoints cleared so that the CONTINUE the caller answers ends it.
inline bool RecordEvent(std::vector<nebclDebugEvent>& events, nebclDebugContext context,
                        nebclDebugEvent debugEvent)
{
    events.push_back(debugEvent);
    if (events.size() <= 5000)
    {
        return false;
    }
    nebclDebugClearAllBreakpoints(context);
    return true;
}

// The application: a context and queue made through the library on the stand-in's GPU, and whatever the
// test creates, released at its end.
class ApiSession : public ::testing::Test, protected StandInTest::Application
{
protected:
    // Settings for the stand-in, applied before anything is created.
    void StartPlatform(const std::string& strSettings)
    {
        Control().Reset();
        ASSERT_TRUE(Control().Configure(strSettings)) << strSettings;
        Open([](cl_device_id device, cl_int* pError)
             { return nebclInterceptCreateContext(nullptr, 1, &device, nullptr, nullptr, pError); },
             [](cl_context context, cl_device_id device, cl_int* pError)
             { return nebclInterceptCreateCommandQueue(context, device, 0, pError); });
    }

    void TearDown() override
    {
        Close([](cl_kernel kernel) { nebclInterceptReleaseKernel(kernel); });
        Control().Reset();
    }

    // The kernel of a one-kernel image, created through the intercept so that the library records its
    // arguments.
    cl_kernel BuildKernel(const std::string& strFile, const std::string& strKernel)
    {
        return KeepKernel(BuildImage(StandInTest::PackKernel(strFile, strKernel)), strKernel,
                          [](cl_program program, const char* szName, cl_int* pError)
                          { return nebclInterceptCreateKernel(program, szName, pError); });
    }

    // A buffer that holds `values`, kept.
    cl_mem Buffer(const std::vector<std::int32_t>& values)
    {
        return NewBuffer(CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, values.size() * sizeof(std::int32_t),
                         const_cast<std::int32_t*>(values.data()));
    }

    std::vector<std::int32_t> ReadBack(cl_mem mem, std::size_t nCount)
    {
        return Application::ReadBack<std::int32_t>(mem, nCount);
    }

    // Debugs `kernel` over `nItems` work-items in one dimension on the test's queue, with `callback` as the
    // front end, and waits for the dispatch's end; a failed enqueue or wait fails the test.
    void DebugToTheEnd(cl_kernel kernel, size_t nItems, nebclDebugCallback callback, void* pUserData)
    {
        const size_t global[1] = {nItems};
        cl_event event = nullptr;
        ASSERT_EQ(nebclDebugEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, global, nullptr, 0, nullptr,
                                                 &event, callback, pUserData),
                  CL_SUCCESS);
        ASSERT_EQ(clWaitForEvents(1, &event), CL_SUCCESS);
        clReleaseEvent(event);
    }

    // The in-place kernel with a new buffer of `initial` as its argument; the buffer goes to `pData`.
    cl_kernel InPlaceKernelOn(const std::vector<std::int32_t>& initial, cl_mem* pData)
    {
        cl_kernel kernel = BuildKernel("InPlaceLoop", "inplace");
        *pData = Buffer(initial);
        EXPECT_EQ(nebclInterceptSetKernelArg(kernel, 0, sizeof(cl_mem), pData), CL_SUCCESS);
        return kernel;
    }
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
