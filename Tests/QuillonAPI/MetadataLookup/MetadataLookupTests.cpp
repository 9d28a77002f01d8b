// The session key is made once a process, at its first debug enqueue on the intercept path, so this has a
// process of its own: there the plain extension look-up finds nothing, while the platform's own look-up does.
#include "../ApiSessionFixture.h"

#include <string>
#include <vector>

using namespace ApiTest;

namespace
{

class MetadataLookup : public ApiSession
{
};

nebclDebugCommand CL_CALLBACK Record(nebclDebugContext, nebclDebugEvent debugEvent, void* pUserData)
{
    static_cast<std::vector<nebclDebugEvent>*>(pUserData)->push_back(debugEvent);
    return NEBCLDEBUG_COMMAND_CONTINUE;
}

} // namespace

// The loader reports a later OpenCL level than 1.2; the platform's look-up exists there all the same.
TEST_F(MetadataLookup, TheObjectMetadataEntriesAreFoundThroughThePlatformsOwnLookUp)
{
    StartPlatform("");
    cl_kernel kernel = BuildKernel("InPlaceLoop", "inplace");
    const std::vector<std::int32_t> initial = Ramp(8, 2, 5);
    cl_mem data = Buffer(initial);
    ASSERT_EQ(nebclInterceptSetKernelArg(kernel, 0, sizeof(cl_mem), &data), CL_SUCCESS);
    std::string strRules = "fail=clGetExtensionFunctionAddress:1";
    for (int i = 1; i < 64; ++i)
    {
        strRules += ";fail=clGetExtensionFunctionAddress:1";
    }
    ASSERT_TRUE(Control().Configure(strRules));
    const unsigned long long nPlatformLookUps =
        Control().Count("calls.clGetExtensionFunctionAddressForPlatform");
    std::vector<nebclDebugEvent> events;
    const size_t global[1] = {initial.size()};
    cl_event event = nullptr;
    ASSERT_EQ(nebclDebugEnqueueNDRangeKernel(m_Queue, kernel, 1, nullptr, global, nullptr, 0, nullptr, &event,
                                             &Record, &events),
              CL_SUCCESS);
    ASSERT_EQ(clWaitForEvents(1, &event), CL_SUCCESS);
    clReleaseEvent(event);
    Control().Reset();
    EXPECT_GT(Control().Count("calls.clGetExtensionFunctionAddressForPlatform"), nPlatformLookUps);
    EXPECT_EQ(events, (std::vector<nebclDebugEvent>{NEBCLDEBUG_EVENT_STARTED, NEBCLDEBUG_EVENT_FINISHED}));
    const std::vector<std::int32_t> result = ReadBack(data, initial.size());
    for (std::size_t i = 0; i < initial.size(); ++i)
    {
        EXPECT_EQ(result[i], InPlaceReference(static_cast<std::uint32_t>(i), initial[i])) << i;
    }
}
