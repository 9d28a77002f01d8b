#pragma once

#include <string>

// The platform's own loader, behind three calls; one small file per platform implements them.
namespace QuillonPlatform
{
// Opens a library by file name with lazy binding; null when it does not open.
void* OpenLibrary(const std::string& strName);
// Closes a handle that OpenLibrary gave.
void CloseLibrary(void* handle);
// The address of a symbol of an open library; null when it has none of that name.
void* FindSymbol(void* handle, const std::string& strSymbol);
} // namespace QuillonPlatform
