#pragma once

namespace StandIn::CL
{

// The platform's extension entry of that name for a feature that its devices lack (performance counters,
// thread traces, signals, resident buffers, kernel details, unloading, context termination), or null.
// Each exists, so that every name the platform lists is found, and refuses.
void* VendorExtensionEntry(const char* pName);

} // namespace StandIn::CL
