#include "Platform.h"

#include "Entry.h"

#include "duvrel/DeviceNames.h"

#include <CL/cl_ext.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace StandIn::CL
{
namespace Names = NEB_ShaderDebugger::DeviceNames;

namespace
{

// The device of the older family that the platform offers when a test asks for that family.
constexpr std::string_view g_OlderGpuName = Names::s_OlderFamilyDeviceNames[3];
constexpr std::string_view g_NewerGpuName = Names::s_NewerFamilyDeviceNames[0];
constexpr const char* g_CpuName = "Stand-in host processor";
constexpr const char* g_IcdSuffix = "NEB";

struct Devices
{
    std::shared_ptr<Device> gpu;
    std::shared_ptr<Device> cpu;
};

const Devices& TheDevices()
{
    static Devices* pDevices = []
    {
        auto* pNew = new Devices{std::make_shared<Device>(CL_DEVICE_TYPE_GPU),
                                 std::make_shared<Device>(CL_DEVICE_TYPE_CPU)};
        Registry::Publish(pNew->gpu);
        Registry::Publish(pNew->cpu);
        return pNew;
    }();
    return *pDevices;
}

std::string RuntimeVersionText(const Settings& settings)
{
    return "NEB-APP (" + std::to_string(settings.buildNumber) + ".0)";
}

} // namespace

std::shared_ptr<Platform> ThePlatform()
{
    static std::shared_ptr<Platform>* pPlatform = []
    {
        auto* pNew = new std::shared_ptr<Platform>(std::make_shared<Platform>());
        Registry::Publish(*pNew);
        return pNew;
    }();
    return *pPlatform;
}

std::vector<std::shared_ptr<Device>> ListedDevices()
{
    Settings settings = CurrentSettings();
    std::vector<std::shared_ptr<Device>> devices;
    if (settings.hasGpu)
    {
        devices.push_back(TheDevices().gpu);
    }
    if (settings.hasCpu)
    {
        devices.push_back(TheDevices().cpu);
    }
    return devices;
}

std::shared_ptr<Device> FindDevice(cl_device_id device)
{
    TheDevices();
    return Registry::Find<Device>(device);
}

std::string VersionText(const Settings& settings)
{
    return settings.IsOpenCL20() ? "OpenCL 2.0" : "OpenCL 1.2";
}

std::string ExtensionText(const Settings& settings)
{
    std::string text;
    for (const std::string& extension : settings.extensions)
    {
        text += extension + " ";
    }
    return text;
}

std::string Device::Name() const
{
    if (m_Type == CL_DEVICE_TYPE_CPU)
    {
        return g_CpuName;
    }
    bool bOlder = CurrentSettings().family == Settings::Family::Older;
    return std::string(bOlder ? g_OlderGpuName : g_NewerGpuName);
}

std::string Device::CodeName() const
{
    std::string name = Name();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

cl_int Platform::Answer(cl_platform_info param, const InfoAnswer& answer) const
{
    Settings settings = CurrentSettings();
    switch (param)
    {
    case CL_PLATFORM_PROFILE:
        return answer.Text("FULL_PROFILE");
    case CL_PLATFORM_VERSION:
        return answer.Text(VersionText(settings) + " " + RuntimeVersionText(settings));
    case CL_PLATFORM_NAME:
        return answer.Text(std::string(Names::s_PlatformVendor) + " Stand-in Platform");
    case CL_PLATFORM_VENDOR:
        return answer.Text(std::string(Names::s_PlatformVendor));
    case CL_PLATFORM_EXTENSIONS:
        return answer.Text(ExtensionText(settings));
    case CL_PLATFORM_ICD_SUFFIX_KHR:
        return answer.Text(g_IcdSuffix);
    default:
        return CL_INVALID_VALUE;
    }
}

cl_int Device::Answer(cl_device_info param, const InfoAnswer& answer) const
{
    Settings settings = CurrentSettings();
    const bool bGpu = m_Type == CL_DEVICE_TYPE_GPU;
    const cl_ulong nGlobalMemory = 1ull << 30;
    switch (param)
    {
    case CL_DEVICE_TYPE:
        return answer.Value(m_Type);
    case CL_DEVICE_VENDOR_ID:
        return answer.Value(cl_uint(0x4E45));
    case CL_DEVICE_MAX_COMPUTE_UNITS:
        return answer.Value(cl_uint(bGpu ? 8 : 1));
    case CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS:
        return answer.Value(cl_uint(3));
    case CL_DEVICE_MAX_WORK_GROUP_SIZE:
        return answer.Value(s_nMaxWorkGroupSize);
    case CL_DEVICE_MAX_WORK_ITEM_SIZES:
        return answer.Value(
            std::array<size_t, 3>{s_nMaxWorkGroupSize, s_nMaxWorkGroupSize, s_nMaxWorkGroupSize});
    case CL_DEVICE_PREFERRED_VECTOR_WIDTH_CHAR:
    case CL_DEVICE_NATIVE_VECTOR_WIDTH_CHAR:
        return answer.Value(cl_uint(4));
    case CL_DEVICE_PREFERRED_VECTOR_WIDTH_SHORT:
    case CL_DEVICE_NATIVE_VECTOR_WIDTH_SHORT:
        return answer.Value(cl_uint(2));
    case CL_DEVICE_PREFERRED_VECTOR_WIDTH_INT:
    case CL_DEVICE_PREFERRED_VECTOR_WIDTH_LONG:
    case CL_DEVICE_PREFERRED_VECTOR_WIDTH_FLOAT:
    case CL_DEVICE_PREFERRED_VECTOR_WIDTH_DOUBLE:
    case CL_DEVICE_NATIVE_VECTOR_WIDTH_INT:
    case CL_DEVICE_NATIVE_VECTOR_WIDTH_LONG:
    case CL_DEVICE_NATIVE_VECTOR_WIDTH_FLOAT:
    case CL_DEVICE_NATIVE_VECTOR_WIDTH_DOUBLE:
        return answer.Value(cl_uint(1));
    case CL_DEVICE_PREFERRED_VECTOR_WIDTH_HALF:
    case CL_DEVICE_NATIVE_VECTOR_WIDTH_HALF:
        return answer.Value(cl_uint(0));
    case CL_DEVICE_MAX_CLOCK_FREQUENCY:
        return answer.Value(cl_uint(1000));
    case CL_DEVICE_ADDRESS_BITS:
        return answer.Value(settings.addressBits);
    case CL_DEVICE_MAX_READ_IMAGE_ARGS:
        return answer.Value(cl_uint(128));
    case CL_DEVICE_MAX_WRITE_IMAGE_ARGS:
        return answer.Value(cl_uint(8));
    case CL_DEVICE_MAX_MEM_ALLOC_SIZE:
        return answer.Value(nGlobalMemory / 4);
    case CL_DEVICE_IMAGE2D_MAX_WIDTH:
    case CL_DEVICE_IMAGE2D_MAX_HEIGHT:
        return answer.Value(size_t(8192));
    case CL_DEVICE_IMAGE3D_MAX_WIDTH:
    case CL_DEVICE_IMAGE3D_MAX_HEIGHT:
    case CL_DEVICE_IMAGE3D_MAX_DEPTH:
        return answer.Value(size_t(2048));
    case CL_DEVICE_IMAGE_MAX_BUFFER_SIZE:
        return answer.Value(size_t(65536));
    case CL_DEVICE_IMAGE_MAX_ARRAY_SIZE:
        return answer.Value(size_t(2048));
    case CL_DEVICE_IMAGE_SUPPORT:
        return answer.Value(cl_bool(CL_TRUE));
    case CL_DEVICE_MAX_PARAMETER_SIZE:
        return answer.Value(size_t(1024));
    case CL_DEVICE_MAX_SAMPLERS:
        return answer.Value(cl_uint(16));
    case CL_DEVICE_MEM_BASE_ADDR_ALIGN:
        return answer.Value(cl_uint(2048));
    case CL_DEVICE_MIN_DATA_TYPE_ALIGN_SIZE:
        return answer.Value(cl_uint(128));
    case CL_DEVICE_SINGLE_FP_CONFIG:
        return answer.Value(cl_device_fp_config(CL_FP_INF_NAN | CL_FP_ROUND_TO_NEAREST | CL_FP_FMA));
    case CL_DEVICE_DOUBLE_FP_CONFIG:
        return answer.Value(cl_device_fp_config(CL_FP_INF_NAN | CL_FP_ROUND_TO_NEAREST | CL_FP_FMA |
                                                CL_FP_DENORM | CL_FP_ROUND_TO_ZERO | CL_FP_ROUND_TO_INF));
    case CL_DEVICE_GLOBAL_MEM_CACHE_TYPE:
        return answer.Value(cl_device_mem_cache_type(CL_NONE));
    case CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE:
        return answer.Value(cl_uint(64));
    case CL_DEVICE_GLOBAL_MEM_CACHE_SIZE:
        return answer.Value(cl_ulong(0));
    case CL_DEVICE_GLOBAL_MEM_SIZE:
        return answer.Value(nGlobalMemory);
    case CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE:
        return answer.Value(cl_ulong(65536));
    case CL_DEVICE_MAX_CONSTANT_ARGS:
        return answer.Value(cl_uint(8));
    case CL_DEVICE_LOCAL_MEM_TYPE:
        return answer.Value(cl_device_local_mem_type(CL_LOCAL));
    case CL_DEVICE_LOCAL_MEM_SIZE:
        return answer.Value(s_nLocalMemorySize);
    case CL_DEVICE_ERROR_CORRECTION_SUPPORT:
    case CL_DEVICE_HOST_UNIFIED_MEMORY:
        return answer.Value(cl_bool(CL_FALSE));
    case CL_DEVICE_PROFILING_TIMER_RESOLUTION:
        return answer.Value(size_t(1));
    case CL_DEVICE_ENDIAN_LITTLE:
    case CL_DEVICE_AVAILABLE:
    case CL_DEVICE_COMPILER_AVAILABLE:
    case CL_DEVICE_LINKER_AVAILABLE:
    case CL_DEVICE_PREFERRED_INTEROP_USER_SYNC:
        return answer.Value(cl_bool(CL_TRUE));
    case CL_DEVICE_EXECUTION_CAPABILITIES:
        return answer.Value(cl_device_exec_capabilities(CL_EXEC_KERNEL));
    case CL_DEVICE_QUEUE_PROPERTIES:
        return answer.Value(
            cl_command_queue_properties(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE | CL_QUEUE_PROFILING_ENABLE));
    case CL_DEVICE_PLATFORM:
        return answer.Value(static_cast<cl_platform_id>(ThePlatform().get()));
    case CL_DEVICE_NAME:
        return answer.Text(Name());
    case CL_DEVICE_VENDOR:
        return answer.Text(std::string(Names::s_PlatformVendor));
    case CL_DRIVER_VERSION:
        return answer.Text(std::to_string(settings.buildNumber) + ".0");
    case CL_DEVICE_PROFILE:
        return answer.Text("FULL_PROFILE");
    case CL_DEVICE_VERSION:
        return answer.Text(VersionText(settings) + " " + RuntimeVersionText(settings));
    case CL_DEVICE_OPENCL_C_VERSION:
        return answer.Text(settings.IsOpenCL20() ? "OpenCL C 2.0 " : "OpenCL C 1.2 ");
    case CL_DEVICE_EXTENSIONS:
        return answer.Text(ExtensionText(settings));
    case CL_DEVICE_PRINTF_BUFFER_SIZE:
        return answer.Value(size_t(0));
    case CL_DEVICE_BUILT_IN_KERNELS:
        return answer.Text("");
    case CL_DEVICE_PARENT_DEVICE:
        return answer.Value(static_cast<cl_device_id>(nullptr));
    case CL_DEVICE_PARTITION_MAX_SUB_DEVICES:
        return answer.Value(cl_uint(0));
    case CL_DEVICE_PARTITION_PROPERTIES:
    case CL_DEVICE_PARTITION_TYPE:
        return answer.Value(cl_device_partition_property(0));
    case CL_DEVICE_PARTITION_AFFINITY_DOMAIN:
        return answer.Value(cl_device_affinity_domain(0));
    case CL_DEVICE_REFERENCE_COUNT:
        return answer.Value(cl_uint(1));
    case CL_DEVICE_SVM_CAPABILITIES:
        return answer.Value(cl_device_svm_capabilities(0));
    case CL_DEVICE_QUEUE_ON_DEVICE_PROPERTIES:
        return answer.Value(cl_command_queue_properties(0));
    case CL_DEVICE_QUEUE_ON_DEVICE_PREFERRED_SIZE:
    case CL_DEVICE_QUEUE_ON_DEVICE_MAX_SIZE:
    case CL_DEVICE_MAX_ON_DEVICE_QUEUES:
    case CL_DEVICE_MAX_ON_DEVICE_EVENTS:
    case CL_DEVICE_MAX_PIPE_ARGS:
    case CL_DEVICE_PIPE_MAX_ACTIVE_RESERVATIONS:
    case CL_DEVICE_PIPE_MAX_PACKET_SIZE:
    case CL_DEVICE_MAX_READ_WRITE_IMAGE_ARGS:
    case CL_DEVICE_IMAGE_PITCH_ALIGNMENT:
    case CL_DEVICE_IMAGE_BASE_ADDRESS_ALIGNMENT:
    case CL_DEVICE_PREFERRED_PLATFORM_ATOMIC_ALIGNMENT:
    case CL_DEVICE_PREFERRED_GLOBAL_ATOMIC_ALIGNMENT:
    case CL_DEVICE_PREFERRED_LOCAL_ATOMIC_ALIGNMENT:
        return answer.Value(cl_uint(0));
    case CL_DEVICE_MAX_GLOBAL_VARIABLE_SIZE:
    case CL_DEVICE_GLOBAL_VARIABLE_PREFERRED_TOTAL_SIZE:
        return answer.Value(size_t(0));
    default:
        return CL_INVALID_VALUE;
    }
}

} // namespace StandIn::CL

using namespace StandIn::CL;

namespace
{

cl_int ListPlatform(cl_uint nEntries, cl_platform_id* pPlatforms, cl_uint* pCountOut)
{
    if ((nEntries == 0 && pPlatforms != nullptr) || (pPlatforms == nullptr && pCountOut == nullptr))
    {
        return CL_INVALID_VALUE;
    }
    if (pPlatforms != nullptr)
    {
        pPlatforms[0] = ThePlatform().get();
    }
    if (pCountOut != nullptr)
    {
        *pCountOut = 1;
    }
    return CL_SUCCESS;
}

// A null platform means this one, as OpenCL allows; anything else must be this one.
bool IsThePlatform(cl_platform_id platform)
{
    return platform == nullptr || Registry::Find<Platform>(platform) != nullptr;
}

} // namespace

extern "C"
{

    CL_API_ENTRY cl_int CL_API_CALL clIcdGetPlatformIDsKHR(cl_uint num_entries, cl_platform_id* platforms,
                                                           cl_uint* num_platforms)
    {
        return RunEntry("clIcdGetPlatformIDsKHR",
                        [&] { return ListPlatform(num_entries, platforms, num_platforms); });
    }

    CL_API_ENTRY cl_int CL_API_CALL clGetPlatformIDs(cl_uint num_entries, cl_platform_id* platforms,
                                                     cl_uint* num_platforms)
    {
        return RunEntry("clGetPlatformIDs",
                        [&] { return ListPlatform(num_entries, platforms, num_platforms); });
    }

    CL_API_ENTRY cl_int CL_API_CALL clGetPlatformInfo(cl_platform_id platform, cl_platform_info param_name,
                                                      size_t param_value_size, void* param_value,
                                                      size_t* param_value_size_ret)
    {
        return RunEntry("clGetPlatformInfo",
                        [&]
                        {
                            if (!IsThePlatform(platform))
                            {
                                return CL_INVALID_PLATFORM;
                            }
                            return ThePlatform()->Answer(
                                param_name, InfoAnswer(param_value_size, param_value, param_value_size_ret));
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clGetDeviceIDs(cl_platform_id platform, cl_device_type device_type,
                                                   cl_uint num_entries, cl_device_id* devices,
                                                   cl_uint* num_devices)
    {
        return RunEntry(
            "clGetDeviceIDs",
            [&]
            {
                if (!IsThePlatform(platform))
                {
                    return CL_INVALID_PLATFORM;
                }
                constexpr cl_device_type nKnownTypes = CL_DEVICE_TYPE_DEFAULT | CL_DEVICE_TYPE_CPU |
                                                       CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_ACCELERATOR |
                                                       CL_DEVICE_TYPE_CUSTOM;
                if (device_type != CL_DEVICE_TYPE_ALL && (device_type & ~nKnownTypes) != 0)
                {
                    return CL_INVALID_DEVICE_TYPE;
                }
                if ((num_entries == 0 && devices != nullptr) ||
                    (devices == nullptr && num_devices == nullptr))
                {
                    return CL_INVALID_VALUE;
                }
                std::vector<std::shared_ptr<Device>> matching;
                for (const auto& device : ListedDevices())
                {
                    bool bDefault = (device_type & CL_DEVICE_TYPE_DEFAULT) != 0 && matching.empty();
                    if ((device->Type() & device_type) != 0 || bDefault)
                    {
                        matching.push_back(device);
                    }
                }
                if (matching.empty())
                {
                    return CL_DEVICE_NOT_FOUND;
                }
                for (cl_uint i = 0; devices != nullptr && i < num_entries && i < matching.size(); ++i)
                {
                    devices[i] = matching[i].get();
                }
                if (num_devices != nullptr)
                {
                    *num_devices = static_cast<cl_uint>(matching.size());
                }
                return CL_SUCCESS;
            });
    }

    CL_API_ENTRY cl_int CL_API_CALL clGetDeviceInfo(cl_device_id device, cl_device_info param_name,
                                                    size_t param_value_size, void* param_value,
                                                    size_t* param_value_size_ret)
    {
        return RunEntry("clGetDeviceInfo",
                        [&]
                        {
                            auto pDevice = FindDevice(device);
                            if (pDevice == nullptr)
                            {
                                return CL_INVALID_DEVICE;
                            }
                            return pDevice->Answer(
                                param_name, InfoAnswer(param_value_size, param_value, param_value_size_ret));
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clCreateSubDevices(cl_device_id in_device,
                                                       const cl_device_partition_property* properties,
                                                       cl_uint num_devices, cl_device_id* out_devices,
                                                       cl_uint* num_devices_ret)
    {
        return RunEntry("clCreateSubDevices",
                        [&]
                        {
                            if (FindDevice(in_device) == nullptr)
                            {
                                return CL_INVALID_DEVICE;
                            }
                            // The devices report no partition type, so every request names one they do not
                            // support.
                            return CL_INVALID_VALUE;
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clRetainDevice(cl_device_id device)
    {
        return RunEntry("clRetainDevice",
                        [&] { return FindDevice(device) ? CL_SUCCESS : CL_INVALID_DEVICE; });
    }

    CL_API_ENTRY cl_int CL_API_CALL clReleaseDevice(cl_device_id device)
    {
        return RunEntry("clReleaseDevice",
                        [&] { return FindDevice(device) ? CL_SUCCESS : CL_INVALID_DEVICE; });
    }

    CL_API_ENTRY cl_int CL_API_CALL clUnloadCompiler(void)
    {
        return RunEntry("clUnloadCompiler", [] { return CL_SUCCESS; });
    }

    CL_API_ENTRY cl_int CL_API_CALL clUnloadPlatformCompiler(cl_platform_id platform)
    {
        return RunEntry(
            "clUnloadPlatformCompiler", [&]
            { return IsThePlatform(platform) && platform != nullptr ? CL_SUCCESS : CL_INVALID_PLATFORM; });
    }

} // extern "C"
