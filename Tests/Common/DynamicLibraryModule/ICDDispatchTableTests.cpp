#include "DynamicLibraryModule/OpenCLModule.h"

#include "FixtureLibraries.h"
#include "LibraryDirectory.h"

#include <CL/cl_icd.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <type_traits>

namespace
{
constexpr size_t kSlots = 138;
using Slots = std::array<void*, kSlots>;

Slots SlotsOf(const cl_icd_dispatch_table& table)
{
    Slots slots;
    std::memcpy(slots.data(), &table, sizeof(table));
    return slots;
}

cl_icd_dispatch_table TableOf(const Slots& slots)
{
    cl_icd_dispatch_table table;
    std::memcpy(&table, slots.data(), sizeof(table));
    return table;
}

// Every slot a different address that no entry point has.
Slots Numbered(uintptr_t nBase)
{
    Slots slots;
    for (size_t i = 0; i < kSlots; ++i)
    {
        slots[i] = reinterpret_cast<void*>(nBase + 16 * i);
    }
    return slots;
}

// The slots that the exchange leaves alone: the Direct3D 10 sharing slots (which only the Windows table
// fills), the Direct3D and EGL reserved slots and the two entries after the 2.0 group.
#ifdef _WIN32
constexpr size_t kExchanged = 122;
#else
constexpr size_t kExchanged = 116;
#endif

std::set<size_t> UntouchedSlots()
{
    std::set<size_t> untouched;
#ifndef _WIN32
    for (size_t i = 75; i <= 80; ++i)
    {
        untouched.insert(i);
    }
#endif
    for (size_t i = 109; i <= 122; ++i)
    {
        untouched.insert(i);
    }
    untouched.insert(136);
    untouched.insert(137);
    return untouched;
}
} // namespace

// The Khronos header marks the types of withdrawn entries; comparing them is no use of them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TEST(ICDDispatchTable, SlotsSitWhereTheKhronosLoaderHasThem)
{
#define QUILLON_EXPECT_SAME_SLOT(name)                                                                       \
    EXPECT_EQ(offsetof(cl_icd_dispatch_table, name), offsetof(cl_icd_dispatch, cl##name)) << #name;          \
    EXPECT_TRUE(                                                                                             \
        (std::is_same_v<decltype(cl_icd_dispatch_table::name), decltype(cl_icd_dispatch::cl##name)>))        \
        << #name;
    QUILLON_CL_LIST_1_0(QUILLON_EXPECT_SAME_SLOT)
    QUILLON_CL_LIST_GL_CONTEXT(QUILLON_EXPECT_SAME_SLOT)
    QUILLON_CL_LIST_1_1(QUILLON_EXPECT_SAME_SLOT)
    QUILLON_CL_LIST_GL_EVENT(QUILLON_EXPECT_SAME_SLOT)
    QUILLON_CL_LIST_1_2(QUILLON_EXPECT_SAME_SLOT)
    QUILLON_CL_LIST_2_0(QUILLON_EXPECT_SAME_SLOT)
    QUILLON_EXPECT_SAME_SLOT(GetKernelSubGroupInfoKHR)
#undef QUILLON_EXPECT_SAME_SLOT

    EXPECT_EQ(offsetof(cl_icd_dispatch_table, _reservedForD3D10KHR),
              offsetof(cl_icd_dispatch, clGetDeviceIDsFromD3D10KHR));
    EXPECT_EQ(offsetof(cl_icd_dispatch_table, _reservedForDeviceFissionEXT),
              offsetof(cl_icd_dispatch, clCreateSubDevicesEXT));
    EXPECT_EQ(offsetof(cl_icd_dispatch_table, _reservedForDeviceFissionEXT) + 2 * sizeof(void*),
              offsetof(cl_icd_dispatch, clReleaseDeviceEXT));
    EXPECT_EQ(offsetof(cl_icd_dispatch_table, _reservedD3DExtensions),
              offsetof(cl_icd_dispatch, clGetDeviceIDsFromD3D11KHR));
    EXPECT_EQ(offsetof(cl_icd_dispatch_table, _reservedEGLExtensions),
              offsetof(cl_icd_dispatch, clCreateFromEGLImageKHR));
    EXPECT_EQ(offsetof(cl_icd_dispatch_table, _reservedEGLExtensions) + 4 * sizeof(void*),
              offsetof(cl_icd_dispatch, clCreateCommandQueueWithProperties));
    // The last slot is this table's own: the Khronos table goes on with the 2.1 entries there.
    EXPECT_EQ(offsetof(cl_icd_dispatch_table, TerminateContextKHR), 137 * sizeof(void*));
    EXPECT_EQ(sizeof(cl_icd_dispatch_table), kSlots * sizeof(void*));
}
#pragma GCC diagnostic pop

TEST(ICDDispatchTable, AnEmptyTableWritesNullIntoEveryExchangedSlotAndNothingElse)
{
    LibraryDirectory libraries;
    OpenCLModule table(OpenCLModule::s_DefaultModuleName);
    const Slots before = Numbered(0x10000);
    cl_icd_dispatch_table icd = TableOf(before);

    table.GetAsCLDispatchTable(icd);

    const Slots after = SlotsOf(icd);
    const std::set<size_t> untouched = UntouchedSlots();
    size_t nNulled = 0;
    for (size_t i = 0; i < kSlots; ++i)
    {
        if (untouched.count(i) != 0)
        {
            EXPECT_EQ(after[i], before[i]) << "slot " << i;
        }
        else
        {
            EXPECT_EQ(after[i], nullptr) << "slot " << i;
            ++nNulled;
        }
    }
    EXPECT_EQ(nNulled, kExchanged);
}

TEST(ICDDispatchTable, TakenSlotsComeBackUnchangedAndFissionTravelsInItsReservedSlots)
{
    LibraryDirectory libraries;
    OpenCLModule table(OpenCLModule::s_DefaultModuleName);
    const Slots given = Numbered(0x100000);
    table.SetFromCLDispatchTable(TableOf(given));

    EXPECT_EQ(reinterpret_cast<void*>(table.GetPlatformIDs), given[0]);
    EXPECT_EQ(reinterpret_cast<void*>(table.GetGLContextInfoKHR), given[74]);
    EXPECT_EQ(reinterpret_cast<void*>(table.SetEventCallback), given[81]);
    EXPECT_EQ(reinterpret_cast<void*>(table.CreateSubDevicesEXT), given[89]);
    EXPECT_EQ(reinterpret_cast<void*>(table.RetainDeviceEXT), given[90]);
    EXPECT_EQ(reinterpret_cast<void*>(table.ReleaseDeviceEXT), given[91]);
    EXPECT_EQ(reinterpret_cast<void*>(table.CreateEventFromGLsyncKHR), given[92]);
    EXPECT_EQ(reinterpret_cast<void*>(table.CreateFromGLTexture), given[108]);
    EXPECT_EQ(reinterpret_cast<void*>(table.CreateCommandQueueWithProperties), given[123]);
    EXPECT_EQ(reinterpret_cast<void*>(table.SetKernelExecInfo), given[135]);
    EXPECT_EQ(table.GetKernelSubGroupInfoKHR, nullptr) << "not exchanged";
    EXPECT_EQ(table.TerminateContextKHR, nullptr) << "not exchanged";
    EXPECT_EQ(table.OpenCLLoaded(), OpenCLModule::OpenCL_2_0);

    const Slots other = Numbered(0x900000);
    cl_icd_dispatch_table icd = TableOf(other);
    table.GetAsCLDispatchTable(icd);
    const Slots back = SlotsOf(icd);
    const std::set<size_t> untouched = UntouchedSlots();
    for (size_t i = 0; i < kSlots; ++i)
    {
        EXPECT_EQ(back[i], untouched.count(i) != 0 ? other[i] : given[i]) << "slot " << i;
    }
}

TEST(ICDDispatchTable, ALoadedTableHandsOverTheLibrarysEntries)
{
    LibraryDirectory libraries;
    libraries.Place(kFixtureCL20, OpenCLModule::s_DefaultModuleName);
    OpenCLModule loaded(OpenCLModule::s_DefaultModuleName);
    cl_icd_dispatch_table icd = TableOf(Numbered(0x10000));
    loaded.GetAsCLDispatchTable(icd);

    // A second table routed through the first one's entries calls the same library.
    LibraryDirectory none;
    OpenCLModule routed(OpenCLModule::s_DefaultModuleName);
    ASSERT_EQ(routed.OpenCLLoaded(), OpenCLModule::OpenCL_None);
    routed.SetFromCLDispatchTable(icd);
    EXPECT_EQ(routed.OpenCLLoaded(), OpenCLModule::OpenCL_2_0);
    cl_uint nId = 0;
    routed.GetPlatformIDs(0, nullptr, &nId);
    EXPECT_EQ(nId, 20u);
    EXPECT_NE(icd._reservedForDeviceFissionEXT[1], nullptr);
    EXPECT_EQ(icd._reservedForDeviceFissionEXT[1], reinterpret_cast<void*>(loaded.RetainDeviceEXT));
}

TEST(OpenCLTablePrinting, OneLinePerNamedEntryInTableOrder)
{
    LibraryDirectory libraries;
    libraries.Place(kFixtureCL20Plain, OpenCLModule::s_DefaultModuleName);
    OpenCLModule loaded(OpenCLModule::s_DefaultModuleName);
    OpenCLModule empty(std::vector<std::string>{});

    std::ostringstream emptyText;
    emptyText << empty;
    std::istringstream lines(emptyText.str());
    std::vector<std::string> vstrLines;
    for (std::string strLine; std::getline(lines, strLine);)
    {
        vstrLines.push_back(strLine);
    }
#ifdef _WIN32
    // The six Direct3D 10 entries after the GL context entry and five more extension entries.
    ASSERT_EQ(vstrLines.size(), 151u);
    GTEST_SKIP() << "the positions below are those of the Linux table";
#endif
    ASSERT_EQ(vstrLines.size(), 140u);
    for (const std::string& strLine : vstrLines)
    {
        EXPECT_EQ(strLine.substr(strLine.size() - 4), " = 0") << strLine;
    }
    EXPECT_EQ(vstrLines[0], "GetPlatformIDs = 0");
    EXPECT_EQ(vstrLines[73], "EnqueueReleaseGLObjects = 0");
    EXPECT_EQ(vstrLines[74], "GetGLContextInfoKHR = 0");
    EXPECT_EQ(vstrLines[83], "CreateSubDevicesEXT = 0");
    EXPECT_EQ(vstrLines[86], "CreateEventFromGLsyncKHR = 0");
    EXPECT_EQ(vstrLines[103], "CreateCommandQueueWithProperties = 0");
    EXPECT_EQ(vstrLines[116], "CreatePerfCounterNEB = 0");
    EXPECT_EQ(vstrLines[129], "IcdGetPlatformIDsKHR = 0");
    EXPECT_EQ(vstrLines[139], "TerminateContextKHR = 0");
    EXPECT_EQ(emptyText.str().back(), '\n');

    // Lists A to D of the fixture: 74 + 8 + 16 + 13 entries present.
    std::ostringstream loadedText;
    loadedText << loaded;
    const std::string strLoaded = loadedText.str();
    size_t nPresent = 0;
    for (size_t n = strLoaded.find(" = 1\n"); n != std::string::npos; n = strLoaded.find(" = 1\n", n + 1))
    {
        ++nPresent;
    }
    EXPECT_EQ(nPresent, 111u);
    EXPECT_NE(strLoaded.find("\nGetGLContextInfoKHR = 0\n"), std::string::npos);
    EXPECT_NE(strLoaded.find("\nSVMAlloc = 1\n"), std::string::npos);
}

namespace
{
std::vector<std::string> g_vstrAskedNames;
cl_platform_id g_AskedPlatform = nullptr;

void* CL_API_CALL RecordingAddress(const char* szName)
{
    g_vstrAskedNames.push_back(szName);
    return reinterpret_cast<void*>(0x1000 + g_vstrAskedNames.size());
}

void* CL_API_CALL RecordingAddressForPlatform(cl_platform_id platform, const char* szName)
{
    g_AskedPlatform = platform;
    return RecordingAddress(szName);
}
} // namespace

TEST(OpenCLTableExtensions, FetchesTheExtensionEntriesThroughTheAddressEntries)
{
    LibraryDirectory libraries;
    OpenCLModule table(std::vector<std::string>{});
    EXPECT_FALSE(table.LoadOpenCLExtensions(nullptr)) << "no address entry to ask";

    table.GetExtensionFunctionAddress = &RecordingAddress;
    g_vstrAskedNames.clear();
    ASSERT_TRUE(table.LoadOpenCLExtensions(nullptr));
    const std::vector<std::string> expected = {
        "clCreatePerfCounterNEB",
        "clCreateThreadTraceNEB",
        "clCreateKeyNEB",
        "clEnqueueBeginPerfCounterNEB",
        "clEnqueueEndPerfCounterNEB",
        "clEnqueueBindThreadTraceBufferNEB",
        "clEnqueueThreadTraceCommandNEB",
        "clEnqueueWaitSignalNEB",
        "clEnqueueWriteSignalNEB",
        "clEnqueueMakeBuffersResidentNEB",
        "clGetKernelInfoNEB",
        "clGetPerfCounterInfoNEB",
        "clGetThreadTraceInfoNEB",
        "clIcdGetPlatformIDsKHR",
        "clObjectGetValueForKeyNEB",
        "clObjectSetValueForKeyNEB",
        "clReleasePerfCounterNEB",
        "clRetainPerfCounterNEB",
        "clReleaseThreadTraceNEB",
        "clRetainThreadTraceNEB",
        "clSetThreadTraceParamNEB",
        "clUnloadPlatformNEB",
        "clGetKernelSubGroupInfoKHR",
        "clTerminateContextKHR",
#ifdef _WIN32
        "clCreateFromDX9MediaSurfaceKHR",
        "clEnqueueAcquireDX9MediaSurfacesKHR",
        "clEnqueueReleaseDX9MediaSurfacesKHR",
        "clGetDeviceIDsFromDX9MediaAdapterKHR",
        "clGetPlaneFromImageNEB",
#endif
    };
    EXPECT_EQ(g_vstrAskedNames, expected);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table.CreatePerfCounterNEB), 0x1001u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table.TerminateContextKHR), 0x1018u);

    // The platform's own form wins when there is one.
    table.GetExtensionFunctionAddressForPlatform = &RecordingAddressForPlatform;
    g_vstrAskedNames.clear();
    const auto platform = reinterpret_cast<cl_platform_id>(0x42);
    ASSERT_TRUE(table.LoadOpenCLExtensions(platform));
    EXPECT_EQ(g_vstrAskedNames.size(), expected.size());
    EXPECT_EQ(g_AskedPlatform, platform);
}
