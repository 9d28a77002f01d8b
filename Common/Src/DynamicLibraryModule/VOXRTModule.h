#pragma once

#include "DynamicLibraryModule/DynamicLibraryModule.h"
#include "DynamicLibraryModule/VOXInterface.h"

#include <string>

// The entry points of the runtime in table order; N stands for the symbol "voxN".
#define QUILLON_VOXRT_ENTRIES(X)                                                                             \
    X(CtxCreate)                                                                                             \
    X(CtxDestroy)                                                                                            \
    X(CtxFlush)                                                                                              \
    X(CtxGetMem)                                                                                             \
    X(CtxIsEventDone)                                                                                        \
    X(CtxReleaseMem)                                                                                         \
    X(CtxRunProgram)                                                                                         \
    X(CtxRunProgramGrid)                                                                                     \
    X(CtxRunProgramGridArray)                                                                                \
    X(CtxSetMem)                                                                                             \
    X(DeviceClose)                                                                                           \
    X(DeviceGetAttribs)                                                                                      \
    X(DeviceGetCount)                                                                                        \
    X(DeviceGetInfo)                                                                                         \
    X(DeviceGetStatus)                                                                                       \
    X(DeviceOpen)                                                                                            \
    X(ExtGetProc)                                                                                            \
    X(ExtGetVersion)                                                                                         \
    X(ExtSupported)                                                                                          \
    X(GetErrorString)                                                                                        \
    X(GetVersion)                                                                                            \
    X(ImageFree)                                                                                             \
    X(ImageRead)                                                                                             \
    X(Init)                                                                                                  \
    X(MemCopy)                                                                                               \
    X(ModuleGetEntry)                                                                                        \
    X(ModuleGetFuncInfo)                                                                                     \
    X(ModuleGetName)                                                                                         \
    X(ModuleLoad)                                                                                            \
    X(ModuleUnload)                                                                                          \
    X(ResAllocLocal1D)                                                                                       \
    X(ResAllocLocal2D)                                                                                       \
    X(ResAllocRemote1D)                                                                                      \
    X(ResAllocRemote2D)                                                                                      \
    X(ResFree)                                                                                               \
    X(ResMap)                                                                                                \
    X(ResUnmap)                                                                                              \
    X(Shutdown)

// The entry points of the runtime, all or nothing: either all 38 were found in the library, which stays open,
// or every entry is null and no library is open. So a caller that finds one entry (or IsLoaded()) set may
// call every entry; an empty table's entries are never called. Member N holds the symbol "voxN".
// Nothing is reported or logged: a missing library or symbol leaves the table empty, with no retry.
//
// Ownership: the table owns its library and closes it when unloaded or destroyed. Not copyable; no lock
// (the system's tables are written only while the system's library loads and unloads).
class VOXRTModule
{
public:
    static const char* s_DefaultModuleName;

    explicit VOXRTModule(const std::string& strModuleName);
    ~VOXRTModule();

    VOXRTModule(const VOXRTModule&) = delete;
    VOXRTModule& operator=(const VOXRTModule&) = delete;

    // Unloads a loaded table first, then opens the library and looks every entry up. Returns IsLoaded().
    bool LoadModule(const std::string& strModuleName);
    // Closes the library and nulls every entry.
    void UnloadModule();
    // Nulls every entry and clears the loaded flag; the library stays as it is.
    void Initialize();
    bool IsLoaded() const { return m_ModuleLoaded; }

    // A declarator cannot be parenthesised.
#define QUILLON_VOXRT_DECLARE_MEMBER(name)                                                                   \
    decltype(&::vox##name) name = nullptr; // NOLINT(bugprone-macro-parentheses)
    QUILLON_VOXRT_ENTRIES(QUILLON_VOXRT_DECLARE_MEMBER)
#undef QUILLON_VOXRT_DECLARE_MEMBER

    // Stores every entry; true when none is missing. Part of loading only.
    bool LookUpEntries();

private:
    bool m_ModuleLoaded = false;
    DynamicLibraryModule m_DynamicLibraryHelper;
};
