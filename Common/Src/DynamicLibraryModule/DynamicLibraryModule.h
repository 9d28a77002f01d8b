#pragma once

#include <string>
#include <vector>

// The handle of an open library as the platform's loader gives it.
using ImageHandle_t = void*;

// One library opened by file name at run time. The system links against none of the runtimes that it
// drives; every table of entry points looks its symbols up through one of these.
//
// Ownership: the object closes the library that it holds when it is unloaded or destroyed. A second
// successful LoadModule replaces the handle without closing the earlier library, which then stays open for
// the life of the process: entries that a table fetched from it earlier stay callable.
class DynamicLibraryModule
{
public:
    DynamicLibraryModule() = default;
    // Opens `strName`; whether it opened shows in IsLoaded.
    explicit DynamicLibraryModule(const std::string& strName);
    ~DynamicLibraryModule();

    DynamicLibraryModule(const DynamicLibraryModule&) = delete;
    DynamicLibraryModule& operator=(const DynamicLibraryModule&) = delete;

    // Opens the library of that name with lazy binding. True when it opened; a name that does not open
    // leaves the handle as it was.
    bool LoadModule(const std::string& strName);

    // Tries each name in order until one opens. False when none opens or the list is empty.
    bool LoadModule(const std::vector<std::string>& vstrNames);

    // Closes the library, when one is open.
    void UnloadModule();

    // The address of `strSymbol` in the open library; null when no library is open or it lacks the symbol.
    void* GetProcAddress(const std::string& strSymbol) const;

    bool IsLoaded() const { return m_Module != nullptr; }

    // Makes every later open of a bare name look in `strDirectory` alone instead of the loader's search
    // path; an empty text restores the loader's search. Tests use it to put libraries of their own under
    // the runtimes' real names; the system itself never sets it. Not synchronised: set it while no table
    // is loading.
    static void SetSearchDirectory(const std::string& strDirectory);

private:
    ImageHandle_t m_Module = nullptr;
};
