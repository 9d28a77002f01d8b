#pragma once

#include "DynamicLibraryModule/DynamicLibraryModule.h"
#include "DynamicLibraryModule/VOXInterface.h"

#include <string>

// The entry points of the runtime's IL compiler in table order; N stands for the symbol "voxclN".
#define QUILLON_VOXCL_ENTRIES(X)                                                                             \
    X(AssembleObject)                                                                                        \
    X(Compile)                                                                                               \
    X(DisassembleImage)                                                                                      \
    X(DisassembleObject)                                                                                     \
    X(ExtGetProc)                                                                                            \
    X(ExtSupported)                                                                                          \
    X(FreeImage)                                                                                             \
    X(FreeObject)                                                                                            \
    X(GetErrorString)                                                                                        \
    X(GetVersion)                                                                                            \
    X(ImageGetSize)                                                                                          \
    X(ImageWrite)                                                                                            \
    X(Link)

// The entry points of the runtime's IL compiler, all or nothing: either all 13 were found in the library,
// which stays open, or every entry is null and no library is open. So a caller that finds one entry (or
// IsLoaded()) set may call every entry; an empty table's entries are never called. Member N holds the symbol
// "voxclN". Nothing is reported or logged: a missing library or symbol leaves the table empty, with no retry.
//
// Ownership: the table owns its library and closes it when unloaded or destroyed. Not copyable; no lock
// (the system's tables are written only while the system's library loads and unloads).
class VOXCLModule
{
public:
    static const char* s_DefaultModuleName;

    explicit VOXCLModule(const std::string& strModuleName);
    ~VOXCLModule();

    VOXCLModule(const VOXCLModule&) = delete;
    VOXCLModule& operator=(const VOXCLModule&) = delete;

    // Unloads a loaded table first, then opens the library and looks every entry up. Returns IsLoaded().
    bool LoadModule(const std::string& strModuleName);
    // Closes the library and nulls every entry.
    void UnloadModule();
    // Nulls every entry and clears the loaded flag; the library stays as it is.
    void Initialize();
    bool IsLoaded() const { return m_ModuleLoaded; }

    // A declarator cannot be parenthesised.
#define QUILLON_VOXCL_DECLARE_MEMBER(name)                                                                   \
    decltype(&::voxcl##name) name = nullptr; // NOLINT(bugprone-macro-parentheses)
    QUILLON_VOXCL_ENTRIES(QUILLON_VOXCL_DECLARE_MEMBER)
#undef QUILLON_VOXCL_DECLARE_MEMBER

    // Stores every entry; true when none is missing. Part of loading only.
    bool LookUpEntries();

private:
    bool m_ModuleLoaded = false;
    DynamicLibraryModule m_DynamicLibraryHelper;
};
