// A runtime of another maker (the portable CPU runtime): the intercept functions pass an ordinary OpenCL C
// program through unchanged, and the debug enqueue refuses the platform.
#include "NEBQuillonAPI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Runs a small OpenCL C kernel on the first platform's first device, with context, queue, kernel
// and arguments going through the intercept functions and the remaining calls going straight to
// OpenCL. The output is compared with host arithmetic, which shows that intercepted handles work
// in plain calls. The same kernel is then given to the debug enqueue, which has to return its own
// refusal code and produce no event.
constexpr const char* s_szSource = "__kernel void scale(__global int* data, int factor)\n"
                                   "{ size_t i = get_global_id(0); data[i] = data[i] * factor + (int)i; }\n";

// Only fills the callback parameter of the debug enqueue, which is expected to refuse before any
// session starts.
nebclDebugCommand CL_CALLBACK Continue(nebclDebugContext, nebclDebugEvent, void*)
{
    return NEBCLDEBUG_COMMAND_CONTINUE;
}

} // namespace

TEST(ForeignRuntime, InterceptedObjectsRunAnOrdinaryProgramAndTheDebugEnqueueRefusesThePlatform)
{
    cl_platform_id platform = nullptr;
    cl_device_id device = nullptr;
    ASSERT_EQ(clGetPlatformIDs(1, &platform, nullptr), CL_SUCCESS);
    ASSERT_EQ(clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device, nullptr), CL_SUCCESS);
    cl_int error = CL_SUCCESS;
    cl_context context = nebclInterceptCreateContext(nullptr, 1, &device, nullptr, nullptr, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    cl_command_queue queue = nebclInterceptCreateCommandQueue(context, device, 0, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    const char* pSource = s_szSource;
    cl_program program = clCreateProgramWithSource(context, 1, &pSource, nullptr, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    ASSERT_EQ(clBuildProgram(program, 1, &device, "", nullptr, nullptr), CL_SUCCESS);
    cl_kernel kernel = nebclInterceptCreateKernel(program, "scale", &error);
    ASSERT_EQ(error, CL_SUCCESS);

    std::vector<cl_int> data = {5, -2, 7, 0, 11, 3, -9, 4};
    // The contents are copied at creation, so data keeps the original values for the comparison
    // below.
    cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                   data.size() * sizeof(cl_int), data.data(), &error);
    ASSERT_EQ(error, CL_SUCCESS);
    const cl_int factor = 3;
    ASSERT_EQ(nebclInterceptSetKernelArg(kernel, 0, sizeof(cl_mem), &buffer), CL_SUCCESS);
    ASSERT_EQ(nebclInterceptSetKernelArg(kernel, 1, sizeof(factor), &factor), CL_SUCCESS);
    const size_t global = data.size();
    ASSERT_EQ(clEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &global, nullptr, 0, nullptr, nullptr),
              CL_SUCCESS);
    std::vector<cl_int> result(data.size());
    // The blocking read returns once the result is in host memory, so no separate wait is needed.
    ASSERT_EQ(clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, result.size() * sizeof(cl_int), result.data(), 0,
                                  nullptr, nullptr),
              CL_SUCCESS);
    for (size_t i = 0; i < data.size(); ++i)
    {
        // For example, the element 7 at index 2 gives 7 * 3 + 2 = 23.
        EXPECT_EQ(result[i], data[i] * factor + static_cast<cl_int>(i)) << i;
    }

    // Starts as null so that the check after the call can tell whether a refused enqueue still
    // wrote an event.
    cl_event event = nullptr;
    EXPECT_EQ(nebclDebugEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &global, nullptr, 0, nullptr, &event,
                                             &Continue, nullptr),
              NEBCLDEBUG_ENQUEUE_NOT_NEB_PLATFORM);
    EXPECT_EQ(event, nullptr);

    clReleaseMemObject(buffer);
    // The retain adds a second reference; the first release takes it back and the second gives up
    // the one from creation, so all three calls must succeed.
    EXPECT_EQ(nebclInterceptRetainKernel(kernel), CL_SUCCESS);
    EXPECT_EQ(nebclInterceptReleaseKernel(kernel), CL_SUCCESS);
    EXPECT_EQ(nebclInterceptReleaseKernel(kernel), CL_SUCCESS);
    clReleaseProgram(program);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
}
