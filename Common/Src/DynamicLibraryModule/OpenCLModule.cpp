#include "DynamicLibraryModule/OpenCLModule.h"

#include "DynamicLibraryModule/EntryLookUp.h"

#ifdef _WIN32
const char* OpenCLModule::s_DefaultModuleName = "OpenCL.dll";
#else
const char* OpenCLModule::s_DefaultModuleName = "libOpenCL.so";
#endif

namespace
{
// Where the ICD loader of a distribution may have put the library when the plain name is not there. The
// default name comes first again, since the by-name load before it may have failed for another reason.
std::vector<std::string> FallbackModuleNames()
{
#ifdef _WIN32
    return {};
#else
    return {"libOpenCL.so", "libOpenCL.so.2", "libOpenCL.so.1"};
#endif
}
} // namespace

OpenCLModule::OpenCLModule(const std::string& strModuleName)
{
    LoadWithFallback(strModuleName);
}

OpenCLModule::OpenCLModule(const std::vector<std::string>& vstrModuleNames)
{
    LoadModule(vstrModuleNames);
}

OpenCLModule::~OpenCLModule()
{
    UnloadModule();
}

void OpenCLModule::LoadWithFallback(const std::string& strModuleName)
{
    LoadModule(strModuleName);
    if (strModuleName == s_DefaultModuleName && OpenCLLoaded() == OpenCL_None)
    {
        LoadModule(FallbackModuleNames());
    }
}

OpenCLModule::OpenCLVersion OpenCLModule::LoadModule(const std::string& strModuleName)
{
    if (!m_DynamicLibraryHelper.LoadModule(strModuleName))
    {
        return OpenCLLoaded();
    }
#define QUILLON_CL_LOOK_UP(name) LookUpEntry(m_DynamicLibraryHelper, "cl", #name, name);
    QUILLON_CL_LIST_LOOKED_UP(QUILLON_CL_LOOK_UP)
#undef QUILLON_CL_LOOK_UP
    return OpenCLLoaded();
}

OpenCLModule::OpenCLVersion OpenCLModule::LoadModule(const std::vector<std::string>& vstrModuleNames)
{
    for (const std::string& strModuleName : vstrModuleNames)
    {
        const OpenCLVersion version = LoadModule(strModuleName);
        if (version != OpenCL_None)
        {
            return version;
        }
    }
    return OpenCL_None;
}

void OpenCLModule::UnloadModule()
{
    m_DynamicLibraryHelper.UnloadModule();
    Initialize();
}

void OpenCLModule::Initialize()
{
#define QUILLON_CL_CLEAR(name) name = nullptr;
    QUILLON_CL_LIST_NAMED(QUILLON_CL_CLEAR)
#undef QUILLON_CL_CLEAR
    for (void*& reserved : _reservedD3DExtensions)
    {
        reserved = nullptr;
    }
    for (void*& reserved : _reservedEGLExtensions)
    {
        reserved = nullptr;
    }
}

// Expands a list, after `true`, into whether every one of its entries is loaded.
#define QUILLON_CL_PRESENT(name) &&(name) != nullptr

OpenCLModule::OpenCLVersion OpenCLModule::OpenCLLoaded() const
{
    const bool bHas10 = true QUILLON_CL_LIST_1_0(QUILLON_CL_PRESENT);
    const bool bHas11 = true QUILLON_CL_LIST_1_1(QUILLON_CL_PRESENT);
    const bool bHas12 = true QUILLON_CL_LIST_1_2(QUILLON_CL_PRESENT);
    const bool bHas20 = true QUILLON_CL_LIST_2_0(QUILLON_CL_PRESENT);
    // The groups are cumulative: a gap in a lower one caps the level whatever the higher ones hold.
    if (!bHas10)
    {
        return OpenCL_None;
    }
    if (!bHas11)
    {
        return OpenCL_1_0;
    }
    if (!bHas12)
    {
        return OpenCL_1_1;
    }
    if (!bHas20)
    {
        return OpenCL_1_2;
    }
    return OpenCL_2_0;
}

bool OpenCLModule::LoadOpenCLExtensions(cl_platform_id platform)
{
    if (GetExtensionFunctionAddressForPlatform == nullptr && GetExtensionFunctionAddress == nullptr)
    {
        return false;
    }
    auto fetch = [&](const char* szName) -> void*
    {
        if (GetExtensionFunctionAddressForPlatform != nullptr)
        {
            return GetExtensionFunctionAddressForPlatform(platform, szName);
        }
        return GetExtensionFunctionAddress(szName);
    };
#define QUILLON_CL_FETCH(name) name = reinterpret_cast<cl##name##_fn>(fetch("cl" #name));
    QUILLON_CL_LIST_EXTENSIONS(QUILLON_CL_FETCH)
#undef QUILLON_CL_FETCH
    return true;
}

bool OpenCLModule::IsExtensionSupported(OpenCLExt extension) const
{
    switch (extension)
    {
    case OpenCL_ext_device_fission:
        return CreateSubDevicesEXT != nullptr && RetainDeviceEXT != nullptr && ReleaseDeviceEXT != nullptr;
    case OpenCL_khr_gl_event:
        return CreateEventFromGLsyncKHR != nullptr;
#ifdef _WIN32
    case OpenCL_khr_d3d10_sharing:
        return true QUILLON_CL_LIST_D3D10(QUILLON_CL_PRESENT);
#endif
    default:
        return false;
    }
}

#undef QUILLON_CL_PRESENT

// The exchanged slots: the named groups by name, and the entries that the ICD table keeps in reserved
// arrays by position. Both directions read this one list.
#define QUILLON_CL_EXCHANGED_BY_NAME(X)                                                                      \
    QUILLON_CL_LIST_1_0(X)                                                                                   \
    QUILLON_CL_LIST_GL_CONTEXT(X)                                                                            \
    QUILLON_CL_LIST_1_1(X)                                                                                   \
    QUILLON_CL_LIST_GL_EVENT(X)                                                                              \
    QUILLON_CL_LIST_1_2(X)                                                                                   \
    QUILLON_CL_LIST_2_0(X)

namespace
{
template <typename Entry>
void ToReservedSlot(Entry entry, void*& slot)
{
    slot = reinterpret_cast<void*>(entry);
}

template <typename Entry>
void FromReservedSlot(void* slot, Entry& entry)
{
    entry = reinterpret_cast<Entry>(slot);
}

// Applies `move` to each entry that travels in a reserved array, with its slot.
template <typename Module, typename Table, typename Move>
void ForEachReservedExchange(Module& module, Table& table, Move move)
{
    move(module.CreateSubDevicesEXT, table._reservedForDeviceFissionEXT[0]);
    move(module.RetainDeviceEXT, table._reservedForDeviceFissionEXT[1]);
    move(module.ReleaseDeviceEXT, table._reservedForDeviceFissionEXT[2]);
#ifdef _WIN32
    move(module.GetDeviceIDsFromD3D10KHR, table._reservedForD3D10KHR[0]);
    move(module.CreateFromD3D10BufferKHR, table._reservedForD3D10KHR[1]);
    move(module.CreateFromD3D10Texture2DKHR, table._reservedForD3D10KHR[2]);
    move(module.CreateFromD3D10Texture3DKHR, table._reservedForD3D10KHR[3]);
    move(module.EnqueueAcquireD3D10ObjectsKHR, table._reservedForD3D10KHR[4]);
    move(module.EnqueueReleaseD3D10ObjectsKHR, table._reservedForD3D10KHR[5]);
#endif
}
} // namespace

void OpenCLModule::GetAsCLDispatchTable(cl_icd_dispatch_table& table) const
{
#define QUILLON_CL_TO_TABLE(name) table.name = name;
    QUILLON_CL_EXCHANGED_BY_NAME(QUILLON_CL_TO_TABLE)
#undef QUILLON_CL_TO_TABLE
    ForEachReservedExchange(*this, table, [](auto entry, void*& slot) { ToReservedSlot(entry, slot); });
}

void OpenCLModule::SetFromCLDispatchTable(const cl_icd_dispatch_table& table)
{
#define QUILLON_CL_FROM_TABLE(name) name = table.name;
    QUILLON_CL_EXCHANGED_BY_NAME(QUILLON_CL_FROM_TABLE)
#undef QUILLON_CL_FROM_TABLE
    ForEachReservedExchange(*this, table,
                            [](auto& entry, void* const& slot) { FromReservedSlot(slot, entry); });
}

std::ostream& operator<<(std::ostream& os, const OpenCLModule& module)
{
#define QUILLON_CL_PRINT(name) os << #name << " = " << (module.name != nullptr) << "\n";
    QUILLON_CL_LIST_NAMED(QUILLON_CL_PRINT)
#undef QUILLON_CL_PRINT
    return os;
}
