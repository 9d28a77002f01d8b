#pragma once

#include <CL/cl.h>

#include <string>
#include <vector>

// What the context and queue intercept functions and the enqueue need to know about a platform: whether it
// offers command interception (the event-callback extension) and object metadata (by which a dispatch's
// event carries its session). All queries go through the interface layer's OpenCL table; a missing entry or
// a failed query answers "no".

// The command-intercept context property and queue flag.
inline constexpr cl_context_properties g_CommandInterceptProperty = 0x403D;
inline constexpr cl_command_queue_properties g_CommandInterceptQueueFlag = cl_command_queue_properties(1)
                                                                           << 63;

// The platform's text for `name`; empty when a query fails.
std::string GetPlatformInfoString(cl_platform_id platform, cl_platform_info name);

bool IsNEBEventCallbackSupported(cl_platform_id platform);
bool IsNEBEventCallbackSupported(cl_device_id device);
bool IsEXTObjectMetadataSupported(cl_platform_id platform);
bool IsEXTObjectMetadataSupported(cl_device_id device);

// An extension entry point of the platform: through the platform form of the look-up on a table of OpenCL 1.2
// or later, else (or when that finds nothing) through the plain form. Null when neither finds the name.
void* GetExtensionFunction(cl_platform_id platform, const char* szName);

// Whether the queue's context hands its dispatches to the library's command-intercept callback: made through
// the context intercept on a platform that offers it. False when a query fails.
bool ContextInterceptsCommands(cl_command_queue queue);

// Whether some platform lists the device. A platform without devices is skipped.
bool isValidDevice(cl_device_id device);

// The caller's list (null: none) with the command-intercept pair added when the first device offers it;
// always terminated.
std::vector<cl_context_properties> AppendCommandIntercept(const cl_context_properties* pProperties,
                                                          const cl_device_id* pDevices);
// The caller's list with the intercept flag set in (or added as) CL_QUEUE_PROPERTIES when the device offers
// it.
std::vector<cl_queue_properties> AppendCommandIntercept(const cl_queue_properties* pProperties,
                                                        cl_device_id device);
