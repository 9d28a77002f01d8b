#pragma once

#include "DynamicLibraryModule/OpenCLModule.h"
#include "DynamicLibraryModule/VOXCLModule.h"
#include "DynamicLibraryModule/VOXDDModule.h"
#include "DynamicLibraryModule/VOXRTModule.h"

// The device layer's runtime tables, built in this order while the library loads (each from its class's
// default name) and destroyed in the reverse order when it unloads. The OpenCL device, its buffers and
// the kernel wrappers call OpenCL through g_CLDispatchTable; the IL translator and the low-level-runtime
// device back end use the three runtime tables.
namespace NEB_ShaderDebugger
{
extern OpenCLModule g_CLDispatchTable;
extern VOXRTModule g_VOXRTDispatchTable;
extern VOXCLModule g_VOXCLDispatchTable;
extern VOXDDModule g_VOXDDDispatchTable;

// Writes g_CLDispatchTable's exchanged entries into `table`; true.
bool GetCLDispatchTable(cl_icd_dispatch_table& table);
// Replaces g_CLDispatchTable's exchanged entries by the slots of `table`, nulls included; true. From then
// on the device layer's OpenCL calls go to the functions that `table` holds.
bool SetCLDispatchTable(const cl_icd_dispatch_table& table);
} // namespace NEB_ShaderDebugger
