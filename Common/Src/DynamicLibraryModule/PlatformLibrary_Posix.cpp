#ifndef _WIN32

#include "DynamicLibraryModule/PlatformLibrary.h"

#include <dlfcn.h>

namespace QuillonPlatform
{
void* OpenLibrary(const std::string& strName)
{
    return dlopen(strName.c_str(), RTLD_LAZY);
}

void CloseLibrary(void* handle)
{
    dlclose(handle);
}

void* FindSymbol(void* handle, const std::string& strSymbol)
{
    return dlsym(handle, strSymbol.c_str());
}
} // namespace QuillonPlatform

#endif
