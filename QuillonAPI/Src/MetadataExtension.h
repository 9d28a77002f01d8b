#pragma once

#include <CL/cl.h>

// The object-metadata extension, by which a dispatch's event carries its session from the enqueue to the
// command-intercept callback. Set up once per process, for the platform of the first queue that needs it;
// the maker's entry points are preferred over the standard ones.

// Looks the entry points up and creates the session key, once; a failed set-up is tried again next time.
bool InitializeMetadataExtension(cl_command_queue queue);
// Stores the session pointer on the event. CL_INVALID_OPERATION when the extension is not set up.
cl_int SetSessionOnEvent(cl_event event, void* pSession);
// Reads the session pointer of an event. CL_INVALID_OPERATION when the extension is not set up.
cl_int GetSessionOfEvent(cl_event event, void** ppSession);
