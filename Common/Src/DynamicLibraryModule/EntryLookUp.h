#pragma once

#include "DynamicLibraryModule/DynamicLibraryModule.h"

#include <string>

// A table's entry N is the library's symbol prefix + N, held as the entry's own pointer type; null when the
// library lacks it. True when it was found.
template <typename Entry>
bool LookUpEntry(const DynamicLibraryModule& library, const char* prefix, const char* name, Entry& entry)
{
    entry = reinterpret_cast<Entry>(library.GetProcAddress(std::string(prefix) + name));
    return entry != nullptr;
}
