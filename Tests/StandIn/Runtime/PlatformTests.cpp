#include "RuntimeFixture.h"

#include "Control/StandInLibrary.h"
#include "DynamicLibraryModule/OpenCLEntryLists.h"
#include "duvrel/DeviceNames.h"

#include <CL/cl_ext.h>

#include <algorithm>

namespace
{

// The text that an info query gives, asked for its size first; `query(size, value, size_ret)`.
template <class Query>
std::string InfoText(Query query)
{
    size_t nSize = 0;
    query(0, nullptr, &nSize);
    std::string text(nSize, '\0');
    query(nSize, text.data(), nullptr);
    // The size counts the terminating NUL, which the text does not hold.
    text.resize(std::char_traits<char>::length(text.data()));
    return text;
}

std::string DeviceText(cl_device_id device, cl_device_info param)
{
    return InfoText([&](size_t nSize, void* pValue, size_t* pSizeRet)
                    { return clGetDeviceInfo(device, param, nSize, pValue, pSizeRet); });
}

std::string PlatformText(cl_platform_id platform, cl_platform_info param)
{
    return InfoText([&](size_t nSize, void* pValue, size_t* pSizeRet)
                    { return clGetPlatformInfo(platform, param, nSize, pValue, pSizeRet); });
}

} // namespace

using Platform = RuntimeTest;

TEST_F(Platform, IsTheMakersPlatformBehindTheSystemLoader)
{
    cl_uint nPlatforms = 0;
    ASSERT_EQ(clGetPlatformIDs(0, nullptr, &nPlatforms), CL_SUCCESS);
    EXPECT_EQ(nPlatforms, 1u);
    EXPECT_EQ(PlatformText(m_Platform, CL_PLATFORM_VENDOR),
              NEB_ShaderDebugger::DeviceNames::s_PlatformVendor);
    EXPECT_EQ(PlatformText(m_Platform, CL_PLATFORM_ICD_SUFFIX_KHR), "NEB");
}

// Each setting changes what an application sees, and only that.
TEST_F(Platform, SettingsChangeWhatTheDeviceReports)
{
    struct Case
    {
        const char* pSettings;
        cl_device_info param;
        std::string expected; // a part of the device's text
    };
    const Case cases[] = {
        {"version=2.0", CL_DEVICE_VERSION, "OpenCL 2.0 "},
        {"version=1.2", CL_DEVICE_VERSION, "OpenCL 1.2 "},
        {"build=1445", CL_DEVICE_VERSION, "(1445.0)"},
        {"build=2120", CL_DEVICE_VERSION, "(2120.0)"},
        {"extensions=-cl_khr_fp64,+cl_khr_gl_sharing", CL_DEVICE_EXTENSIONS, "cl_khr_gl_sharing"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Control().Configure(c.pSettings)) << c.pSettings;
        EXPECT_NE(DeviceText(m_Device, c.param).find(c.expected), std::string::npos)
            << c.pSettings << ": " << DeviceText(m_Device, c.param);
        Control().Reset();
    }
    ASSERT_TRUE(Control().Configure("extensions=-cl_khr_fp64"));
    EXPECT_EQ(DeviceText(m_Device, CL_DEVICE_EXTENSIONS).find("cl_khr_fp64"), std::string::npos);
    EXPECT_FALSE(Control().Configure("version=3.0"));
    EXPECT_FALSE(Control().Configure("bits=48"));
    EXPECT_FALSE(Control().Configure("colour=blue"));
    EXPECT_FALSE(Control().Configure("build=123456789012345678901234567890"));
    EXPECT_FALSE(Control().Configure("fail=clFinish:0"));
}

TEST_F(Platform, FamilyNamesTheGpuFromTheSharedLists)
{
    namespace Names = NEB_ShaderDebugger::DeviceNames;
    ASSERT_TRUE(Control().Configure("family=old"));
    EXPECT_TRUE(Names::IsOlderFamilyDeviceName(DeviceText(m_Device, CL_DEVICE_NAME)));
    ASSERT_TRUE(Control().Configure("family=new"));
    std::string name = DeviceText(m_Device, CL_DEVICE_NAME);
    EXPECT_FALSE(Names::IsOlderFamilyDeviceName(name));
    EXPECT_TRUE(Names::IsListed(Names::s_NewerFamilyDeviceNames, name)) << name;
}

TEST_F(Platform, AddressWidthAndDeviceListFollowTheSettings)
{
    ASSERT_TRUE(Control().Configure("bits=32;devices=gpu,cpu"));
    cl_uint nBits = 0;
    ASSERT_EQ(clGetDeviceInfo(m_Device, CL_DEVICE_ADDRESS_BITS, sizeof(nBits), &nBits, nullptr), CL_SUCCESS);
    EXPECT_EQ(nBits, 32u);
    cl_uint nDevices = 0;
    ASSERT_EQ(clGetDeviceIDs(m_Platform, CL_DEVICE_TYPE_ALL, 0, nullptr, &nDevices), CL_SUCCESS);
    EXPECT_EQ(nDevices, 2u);
    cl_device_id cpu = nullptr;
    ASSERT_EQ(clGetDeviceIDs(m_Platform, CL_DEVICE_TYPE_CPU, 1, &cpu, nullptr), CL_SUCCESS);
    cl_device_type type = 0;
    ASSERT_EQ(clGetDeviceInfo(cpu, CL_DEVICE_TYPE, sizeof(type), &type, nullptr), CL_SUCCESS);
    EXPECT_EQ(type, static_cast<cl_device_type>(CL_DEVICE_TYPE_CPU));
    ASSERT_TRUE(Control().Configure("devices=gpu"));
    EXPECT_EQ(clGetDeviceIDs(m_Platform, CL_DEVICE_TYPE_CPU, 1, &cpu, nullptr), CL_DEVICE_NOT_FOUND);
}

TEST_F(Platform, QueriesAnswerTheSizeAloneAndRefuseASmallBlock)
{
    size_t nSize = 0;
    ASSERT_EQ(clGetDeviceInfo(m_Device, CL_DEVICE_NAME, 0, nullptr, &nSize), CL_SUCCESS);
    EXPECT_EQ(nSize, DeviceText(m_Device, CL_DEVICE_NAME).size() + 1);
    std::vector<char> small(nSize - 1, 'x');
    EXPECT_EQ(clGetDeviceInfo(m_Device, CL_DEVICE_NAME, small.size(), small.data(), nullptr),
              CL_INVALID_VALUE);
    cl_uint nUnits = 0;
    EXPECT_EQ(clGetDeviceInfo(m_Device, CL_DEVICE_MAX_COMPUTE_UNITS, 2, &nUnits, nullptr), CL_INVALID_VALUE);
    EXPECT_EQ(clGetDeviceInfo(m_Device, 0x7777, sizeof(nUnits), &nUnits, nullptr), CL_INVALID_VALUE);
}

TEST_F(Platform, TheNthCallOfAnEntryFailsAsAsked)
{
    ASSERT_TRUE(Control().Configure("fail=clCreateBuffer:2:-4"));
    std::vector<cl_int> errors;
    for (int i = 0; i < 3; ++i)
    {
        cl_int error = CL_SUCCESS;
        cl_mem mem = clCreateBuffer(m_Context, CL_MEM_READ_WRITE, 64, nullptr, &error);
        errors.push_back(error);
        EXPECT_EQ(mem == nullptr, error != CL_SUCCESS);
        if (mem != nullptr)
        {
            clReleaseMemObject(mem);
        }
    }
    EXPECT_EQ(errors, (std::vector<cl_int>{CL_SUCCESS, CL_MEM_OBJECT_ALLOCATION_FAILURE, CL_SUCCESS}));
    unsigned long long nCalls = Control().Count("calls.clFinish");
    clFinish(m_Queue);
    EXPECT_EQ(Control().Count("calls.clFinish"), nCalls + 1);
}

TEST_F(Platform, ObjectMetadataEntriesFollowTheirExtensions)
{
    auto entry = [&](const char* pName)
    { return clGetExtensionFunctionAddressForPlatform(m_Platform, pName); };
    EXPECT_NE(entry("clCreateKeyNEB"), nullptr);
    EXPECT_NE(entry("clObjectGetValueForKeyEXT"), nullptr);
    ASSERT_TRUE(Control().Configure("extensions=-cl_neb_object_metadata"));
    EXPECT_EQ(entry("clCreateKeyNEB"), nullptr);
    EXPECT_NE(entry("clCreateKeyEXT"), nullptr);
    EXPECT_EQ(PlatformText(m_Platform, CL_PLATFORM_EXTENSIONS).find("cl_neb_object_metadata"),
              std::string::npos);
    EXPECT_EQ(entry("clNoSuchEntry"), nullptr);
}

// The library looks the runtime's entries up by name in the OpenCL library (where the stand-in is that
// library itself) and asks the platform for its extension entries; every one must be there.
TEST_F(Platform, EveryEntryThatTheLibraryLooksUpExists)
{
    std::vector<std::string> missing;
#define STANDIN_EXTENSION_ENTRY(name)                                                                        \
    if (clGetExtensionFunctionAddressForPlatform(m_Platform, "cl" #name) == nullptr)                         \
        missing.push_back("cl" #name);
    QUILLON_CL_LIST_EXTENSIONS(STANDIN_EXTENSION_ENTRY)
#undef STANDIN_EXTENSION_ENTRY
    EXPECT_EQ(clGetExtensionFunctionAddressForPlatform(m_Platform, "clNoSuchEntryNEB"), nullptr);
    // An entry of a feature that the device lacks refuses.
    const auto terminate = reinterpret_cast<clTerminateContextKHR_fn>(
        clGetExtensionFunctionAddressForPlatform(m_Platform, "clTerminateContextKHR"));
    ASSERT_NE(terminate, nullptr);
    EXPECT_EQ(terminate(m_Context), CL_INVALID_OPERATION);
#ifdef STANDIN_RUNTIME_IS_OPENCL_LIBRARY
    StandInLibrary library(STANDIN_RUNTIME_PATH);
    ASSERT_TRUE(library.IsOpen());
#define STANDIN_NAMED_ENTRY(name)                                                                            \
    if (library.Entry<void()>("cl" #name) == nullptr)                                                        \
        missing.push_back("cl" #name);
    QUILLON_CL_LIST_LOOKED_UP(STANDIN_NAMED_ENTRY)
#undef STANDIN_NAMED_ENTRY
#endif
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}
