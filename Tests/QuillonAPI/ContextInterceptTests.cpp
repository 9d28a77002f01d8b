// The context intercept's device test: handles that no platform lists never reach the runtime, while the
// runtime (or the loader in front of it) judges the device count.
#include "ApiSessionFixture.h"

#include <string>

using namespace ApiTest;

namespace
{

class ContextIntercept : public ApiSession
{
};

} // namespace

TEST_F(ContextIntercept, UnlistedDevicesAreRefusedBeforeTheRuntimeAndACountOfZeroByIt)
{
    StartPlatform("");
    // An address that no platform hands out as a device.
    int notADevice = 0;
    const cl_device_id unlisted = reinterpret_cast<cl_device_id>(&notADevice);
    struct Case
    {
        const char* szName;
        const cl_device_id* pDevices;
        cl_uint nDevices;
        cl_int expected;
    } cases[] = {
        {"no device array", nullptr, 1, CL_INVALID_DEVICE},
        {"an unlisted handle", &unlisted, 1, CL_INVALID_DEVICE},
        {"a listed device after an unlisted one", nullptr, 2, CL_INVALID_DEVICE},
        {"a device count of 0", &m_Device, 0, CL_INVALID_VALUE},
    };
    const cl_device_id mixed[2] = {unlisted, m_Device};
    cases[2].pDevices = mixed;
    for (const Case& c : cases)
    {
        const unsigned long long nCallsBefore = Control().Count("calls.clCreateContext");
        cl_int error = CL_SUCCESS;
        cl_context context =
            nebclInterceptCreateContext(nullptr, c.nDevices, c.pDevices, nullptr, nullptr, &error);
        EXPECT_EQ(context, nullptr) << c.szName;
        EXPECT_EQ(error, c.expected) << c.szName;
        if (c.expected == CL_INVALID_DEVICE)
        {
            EXPECT_EQ(Control().Count("calls.clCreateContext"), nCallsBefore) << c.szName;
        }
        if (context != nullptr)
        {
            clReleaseContext(context);
        }
    }
}
