/*
 * Checks that an OpenCL dispatch table handed to the device layer replaces the global one and can
 * be read back, using tables of numbered fake addresses.
 */
#include "CLDispatchTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
// Gives each slot its own address, nBase + 16 * i, so base 0x10 yields 0x10, 0x20, 0x30. The
// addresses are for comparing; calling one would crash.
cl_icd_dispatch_table Numbered(uintptr_t nBase)
{
    void* slots[sizeof(cl_icd_dispatch_table) / sizeof(void*)];
    for (size_t i = 0; i < std::size(slots); ++i)
    {
        slots[i] = reinterpret_cast<void*>(nBase + 16 * i);
    }
    cl_icd_dispatch_table table;
    std::memcpy(&table, slots, sizeof(table));
    return table;
}
} // namespace

TEST(DeviceLayerDispatchTable, TheFrontEndsTableReplacesTheDeviceLayersEntries)
{
    cl_icd_dispatch_table saved = Numbered(0x10);
    ASSERT_TRUE(NEB_ShaderDebugger::GetCLDispatchTable(saved));

    const cl_icd_dispatch_table given = Numbered(0x100000);
    ASSERT_TRUE(NEB_ShaderDebugger::SetCLDispatchTable(given));
    EXPECT_EQ(reinterpret_cast<void*>(NEB_ShaderDebugger::g_CLDispatchTable.EnqueueNDRangeKernel),
              reinterpret_cast<void*>(given.EnqueueNDRangeKernel));
    // This entry has no named member in the given table and arrives through the third reserved
    // device fission slot.
    EXPECT_EQ(reinterpret_cast<void*>(NEB_ShaderDebugger::g_CLDispatchTable.ReleaseDeviceEXT),
              given._reservedForDeviceFissionEXT[2]);

    cl_icd_dispatch_table back = Numbered(0x900000);
    ASSERT_TRUE(NEB_ShaderDebugger::GetCLDispatchTable(back));
    EXPECT_EQ(back.GetKernelArgInfo, given.GetKernelArgInfo);
    EXPECT_EQ(back.SetKernelExecInfo, given.SetKernelExecInfo);
    // The getter leaves this reserved slot alone, so the caller's own value survives.
    EXPECT_EQ(back._reservedEGLExtensions[0], Numbered(0x900000)._reservedEGLExtensions[0]);

    // The table is global to the process, so later tests need the saved one back.
    ASSERT_TRUE(NEB_ShaderDebugger::SetCLDispatchTable(saved));
}
