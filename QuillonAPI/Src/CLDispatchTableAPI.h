#pragma once

#include "DynamicLibraryModule/OpenCLModule.h"

// The interface layer's OpenCL table, built while the library loads from the default OpenCL library name
// (with its fallback names). The exports, the interception, the session loop and the OpenCL host call
// OpenCL through it; the device layer has a table of its own.
namespace QuillonAPI
{
extern OpenCLModule g_CLDispatchTable;
}
