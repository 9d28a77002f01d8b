// A process whose OpenCL entry points are all missing: every export answers with an error, none calls through
// a missing entry, and nothing crashes. The library is given an empty dispatch table, as a front end may.
#include "NEBQuillonAPI.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// 138 pointer-sized slots, all empty.
struct EmptyTable
{
    void* slots[138] = {};
};

cl_command_queue FakeQueue()
{
    static int object = 0;
    return reinterpret_cast<cl_command_queue>(&object);
}

nebclDebugCommand CL_CALLBACK Continue(nebclDebugContext, nebclDebugEvent, void*)
{
    return NEBCLDEBUG_COMMAND_CONTINUE;
}

class WithoutOpenCL : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static EmptyTable table;
        ASSERT_EQ(nebclDebugSetDispatchTable(reinterpret_cast<const cl_icd_dispatch_table*>(&table)),
                  CL_SUCCESS);
    }
};

} // namespace

TEST_F(WithoutOpenCL, InterceptFunctionsReportErrors)
{
    cl_int error = CL_SUCCESS;
    int device = 0;
    const cl_device_id devices[] = {reinterpret_cast<cl_device_id>(&device)};
    EXPECT_EQ(nebclInterceptCreateContext(nullptr, 1, devices, nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(error, CL_INVALID_DEVICE);
    error = CL_SUCCESS;
    EXPECT_EQ(nebclInterceptCreateContextFromType(nullptr, CL_DEVICE_TYPE_GPU, nullptr, nullptr, &error),
              nullptr);
    EXPECT_NE(error, CL_SUCCESS);
    error = CL_SUCCESS;
    EXPECT_EQ(nebclInterceptCreateCommandQueue(nullptr, devices[0], 0, &error), nullptr);
    EXPECT_NE(error, CL_SUCCESS);
    error = CL_SUCCESS;
    EXPECT_EQ(nebclInterceptCreateCommandQueueWithProperties(nullptr, devices[0], nullptr, &error), nullptr);
    EXPECT_NE(error, CL_SUCCESS);
    error = CL_SUCCESS;
    EXPECT_EQ(nebclInterceptCreateKernel(nullptr, "k", &error), nullptr);
    EXPECT_NE(error, CL_SUCCESS);
    cl_kernel kernels[1] = {};
    cl_uint nKernels = 7;
    EXPECT_NE(nebclInterceptCreateKernelsInProgram(nullptr, 1, kernels, &nKernels), CL_SUCCESS);
    EXPECT_NE(nebclInterceptRetainKernel(nullptr), CL_SUCCESS);
    EXPECT_NE(nebclInterceptReleaseKernel(nullptr), CL_SUCCESS);
    int value = 0;
    EXPECT_NE(nebclInterceptSetKernelArg(nullptr, 0, sizeof(value), &value), CL_SUCCESS);
}

TEST_F(WithoutOpenCL, TheDebugEnqueueRefusesWithItsFailureCode)
{
    const size_t global = 4;
    cl_event event = nullptr;
    EXPECT_EQ(nebclDebugEnqueueNDRangeKernel(FakeQueue(), nullptr, 1, nullptr, &global, nullptr, 0, nullptr,
                                             &event, &Continue, nullptr),
              NEBCLDEBUG_ENQUEUE_FAILED);
    EXPECT_EQ(nebclDebugEnqueueTask(FakeQueue(), nullptr, 0, nullptr, &event, &Continue, nullptr),
              NEBCLDEBUG_ENQUEUE_FAILED);
    EXPECT_EQ(event, nullptr);
}

TEST_F(WithoutOpenCL, TheTableReadBackIsEmpty)
{
    EmptyTable filled;
    for (void*& slot : filled.slots)
    {
        slot = reinterpret_cast<void*>(std::uintptr_t(1));
    }
    ASSERT_EQ(nebclDebugGetDispatchTable(reinterpret_cast<cl_icd_dispatch_table*>(&filled)), CL_SUCCESS);
    // slot 0 is clGetPlatformIDs, slot 137 is outside the exchanged entries.
    EXPECT_EQ(filled.slots[0], nullptr);
    EXPECT_EQ(filled.slots[137], reinterpret_cast<void*>(std::uintptr_t(1)));
}
