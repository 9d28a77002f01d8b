#pragma once

#include <CL/cl.h>

// The checks and helpers of the two debug enqueues.

// The queue's platform: CL_INVALID_COMMAND_QUEUE for a null queue, else the runtime's code of a failed query.
cl_int GetPlatform(cl_command_queue queue, cl_platform_id* pPlatform);
// 0 when the queue's platform is the maker's (by its vendor text), -5001 for another one, or GetPlatform's
// or a query's error.
cl_int CheckNEBPlatform(cl_command_queue queue);
// Whether the kernel's program binary for the device is an image with debug IL.
bool IsKernelDebuggable(cl_kernel kernel, cl_device_id device);
// Enqueues an empty kernel in the kernel's context in place of it, with the dispatch's sizes, wait list and
// event. The first failing call's code, else 0. Nothing it made outlives it but the event.
cl_int EnqueueDummyKernel(cl_command_queue queue, cl_kernel kernel, cl_uint work_dim,
                          const size_t* global_work_offset, const size_t* global_work_size,
                          const size_t* local_work_size, cl_uint num_events_in_wait_list,
                          const cl_event* event_wait_list, cl_event* event);

extern "C" cl_int nebclDebugGetVersion(cl_uint* major, cl_uint* minor, cl_uint* build);
