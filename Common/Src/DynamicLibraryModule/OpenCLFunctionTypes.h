#pragma once

// Pointer types named after the OpenCL entry points, `cl<Name>_fn`, for those that the Khronos headers
// declare as functions only (the GL context, device-fission, Direct3D and KHR extension entries have
// theirs there). Each is the type of the declared function, so a table entry and the entry point cannot
// disagree.

#include <CL/cl.h>
#include <CL/cl_ext.h>
#include <CL/cl_gl.h>
#ifdef _WIN32
#include <CL/cl_d3d10.h>
#include <CL/cl_dx9_media_sharing.h>
#endif

#include "DynamicLibraryModule/OpenCLEntryLists.h"

// Withdrawn after OpenCL 1.0, so the headers declare it only on request; an ICD table still has its slot.
extern "C" CL_API_ENTRY cl_int CL_API_CALL
clSetCommandQueueProperty(cl_command_queue command_queue, cl_command_queue_properties properties,
                          cl_bool enable, cl_command_queue_properties* old_properties);

// Deprecated entry points are still entries of the table; naming their type is not a use of them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#define QUILLON_CL_DECLARE_FN_TYPE(name) using cl##name##_fn = decltype(&::cl##name);
QUILLON_CL_LIST_1_0(QUILLON_CL_DECLARE_FN_TYPE)
QUILLON_CL_LIST_1_1(QUILLON_CL_DECLARE_FN_TYPE)
QUILLON_CL_LIST_GL_EVENT(QUILLON_CL_DECLARE_FN_TYPE)
QUILLON_CL_LIST_1_2(QUILLON_CL_DECLARE_FN_TYPE)
QUILLON_CL_LIST_2_0(QUILLON_CL_DECLARE_FN_TYPE)
#undef QUILLON_CL_DECLARE_FN_TYPE

#pragma GCC diagnostic pop

// The runtime's own extension entries are reached by name only and never called by the system; their
// prototypes are the runtime's, so the table keeps them as untyped addresses.
#define QUILLON_CL_DECLARE_UNTYPED_FN(name) using cl##name##_fn = void*;

#define QUILLON_CL_KHR_FN_TYPE_IS_DECLARED(name)
QUILLON_CL_LIST_EXTENSIONS_BY_KIND(QUILLON_CL_DECLARE_UNTYPED_FN, QUILLON_CL_KHR_FN_TYPE_IS_DECLARED)
#undef QUILLON_CL_KHR_FN_TYPE_IS_DECLARED
