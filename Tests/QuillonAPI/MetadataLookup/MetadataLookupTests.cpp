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
    const std::vector<std::int32_t> initial = Ramp(8, 2, 5);
    cl_mem data = nullptr;
    cl_kernel kernel = InPlaceKernelOn(initial, &data);
    std::string strRules = "fail=clGetExtensionFunctionAddress:1";
    for (int i = 1; i < 64; ++i)
    {
        strRules += ";fail=clGetExtensionFunctionAddress:1";
    }
    ASSERT_TRUE(Control().Configure(strRules));
    const unsigned long long nPlatformLookUps =
        Control().Count("calls.clGetExtensionFunctionAddressForPlatform");
    std::vector<nebclDebugEvent> events;
    ASSERT_NO_FATAL_FAILURE(DebugToTheEnd(kernel, initial.size(), &Record, &events));
    Control().Reset();
    EXPECT_GT(Control().Count("calls.clGetExtensionFunctionAddressForPlatform"), nPlatformLookUps);
    EXPECT_EQ(events, (std::vector<nebclDebugEvent>{NEBCLDEBUG_EVENT_STARTED, NEBCLDEBUG_EVENT_FINISHED}));
    const std::vector<std::int32_t> result = ReadBack(data, initial.size());
    for (std::size_t i = 0; i < initial.size(); ++i)
    {
        EXPECT_EQ(result[i], InPlaceReference(static_cast<std::uint32_t>(i), initial[i])) << i;
    }
}
