#pragma once

#include "DynamicLibraryModule/OpenCLEntryLists.h"
#include "DynamicLibraryModule/OpenCLFunctionTypes.h"

// The ICD dispatch table that a front end hands over to route the library's OpenCL calls: 138
// pointer-sized slots, no other fields, in the slot order of the Khronos ICD loader's table up to slot
// 136. The named fields carry the OpenCL entry point's name without "cl" and its type; the reserved
// arrays are slots that this library neither reads nor writes, except that the device-fission entries
// travel in their reserved array and, on Windows, the Direct3D 10 entries in theirs.
#define QUILLON_ICD_DECLARE_FIELD(name) cl##name##_fn name;

struct _cl_icd_dispatch_table
{
    QUILLON_CL_LIST_1_0(QUILLON_ICD_DECLARE_FIELD)          // slots 0-73
    QUILLON_CL_LIST_GL_CONTEXT(QUILLON_ICD_DECLARE_FIELD)   // slot 74
    void* _reservedForD3D10KHR[6];                          // slots 75-80
    QUILLON_CL_LIST_1_1(QUILLON_ICD_DECLARE_FIELD)          // slots 81-88
    void* _reservedForDeviceFissionEXT[3];                  // slots 89-91
    QUILLON_CL_LIST_GL_EVENT(QUILLON_ICD_DECLARE_FIELD)     // slot 92
    QUILLON_CL_LIST_1_2(QUILLON_ICD_DECLARE_FIELD)          // slots 93-108
    void* _reservedD3DExtensions[10];                       // slots 109-118
    void* _reservedEGLExtensions[4];                        // slots 119-122
    QUILLON_CL_LIST_2_0(QUILLON_ICD_DECLARE_FIELD)          // slots 123-135
    clGetKernelSubGroupInfoKHR_fn GetKernelSubGroupInfoKHR; // slot 136
    clTerminateContextKHR_fn TerminateContextKHR;           // slot 137
};

#undef QUILLON_ICD_DECLARE_FIELD

using cl_icd_dispatch_table = _cl_icd_dispatch_table;

static_assert(sizeof(cl_icd_dispatch_table) == 138 * sizeof(void*), "the ICD table is 138 slots");
