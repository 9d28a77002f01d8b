#pragma once

#include "DynamicLibraryModule/DynamicLibraryModule.h"
#include "DynamicLibraryModule/VOXInterface.h"

#include <string>

// The entry points of the runtime's driver interface in table order; N stands for the symbol "voxddiN".
#define QUILLON_VOXDD_ENTRIES(X)                                                                             \
    X(GetExport)                                                                                             \
    X(GetVersion)                                                                                            \
    X(Init)

// The entry points of the runtime's driver interface, all or nothing: either all 3 were found in the library,
// which stays open, or every entry is null and no library is open. So a caller that finds one entry (or
// IsLoaded()) set may call every entry; an empty table's entries are never called. Member N holds the symbol
// "voxddiN". Nothing is reported or logged: a missing library or symbol leaves the table empty, with no
// retry.
//
// Ownership: the table owns its library and closes it when unloaded or destroyed. Not copyable; no lock
// (the system's tables are written only while the system's library loads and unloads).
class VOXDDModule
{
public:
    static const char* s_DefaultModuleName;

    explicit VOXDDModule(const std::string& strModuleName);
    ~VOXDDModule();

    VOXDDModule(const VOXDDModule&) = delete;
    VOXDDModule& operator=(const VOXDDModule&) = delete;

    // Unloads a loaded table first, then opens the library and looks every entry up. Returns IsLoaded().
    bool LoadModule(const std::string& strModuleName);
    // Closes the library and nulls every entry.
    void UnloadModule();
    // Nulls every entry and clears the loaded flag; the library stays as it is.
    void Initialize();
    bool IsLoaded() const { return m_ModuleLoaded; }

    // A declarator cannot be parenthesised.
#define QUILLON_VOXDD_DECLARE_MEMBER(name)                                                                   \
    decltype(&::voxddi##name) name = nullptr; // NOLINT(bugprone-macro-parentheses)
    QUILLON_VOXDD_ENTRIES(QUILLON_VOXDD_DECLARE_MEMBER)
#undef QUILLON_VOXDD_DECLARE_MEMBER

    // Stores every entry; true when none is missing. Part of loading only.
    bool LookUpEntries();

private:
    bool m_ModuleLoaded = false;
    DynamicLibraryModule m_DynamicLibraryHelper;
};
