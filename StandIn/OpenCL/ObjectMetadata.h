#pragma once

#include <CL/cl.h>

#include <string>

namespace StandIn::CL
{

// The object-metadata extensions' entry point of that name ("clCreateKeyNEB", "clObjectGetValueForKeyEXT",
// ...), or null when the name is none of them or its extension is switched off.
void* ObjectMetadataEntry(const std::string& strName);

} // namespace StandIn::CL
