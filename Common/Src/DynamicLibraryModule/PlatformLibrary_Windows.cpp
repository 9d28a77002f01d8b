#ifdef _WIN32

#include "DynamicLibraryModule/PlatformLibrary.h"

#include <windows.h>

namespace QuillonPlatform
{
void* OpenLibrary(const std::string& strName)
{
    return reinterpret_cast<void*>(LoadLibraryA(strName.c_str()));
}

void CloseLibrary(void* handle)
{
    FreeLibrary(reinterpret_cast<HMODULE>(handle));
}

void* FindSymbol(void* handle, const std::string& strSymbol)
{
    return reinterpret_cast<void*>(::GetProcAddress(reinterpret_cast<HMODULE>(handle), strSymbol.c_str()));
}
} // namespace QuillonPlatform

#endif
