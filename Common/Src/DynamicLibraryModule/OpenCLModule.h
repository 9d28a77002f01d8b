#pragma once

#include "DynamicLibraryModule/CLICDDispatchTable.h"
#include "DynamicLibraryModule/DynamicLibraryModule.h"
#include "DynamicLibraryModule/OpenCLEntryLists.h"
#include "DynamicLibraryModule/OpenCLFunctionTypes.h"

#include <ostream>
#include <string>
#include <vector>

// The OpenCL runtime's entry points, looked up by name in the OpenCL library. Every OpenCL call that the
// system makes goes through such a table.
//
// Member `N` holds the address of the entry point "clN" as a clN_fn, or null when the library lacks it.
// An entry that is null is never to be called: a caller tests the level of the entry's group with
// OpenCLLoaded(), or the entry itself when it belongs to no group. Nothing here fails loudly: a library
// that cannot be opened leaves every entry null and the level OpenCL_None.
//
// Ownership: the table owns the library that it opened and closes it when it is unloaded or destroyed.
// Not copyable. No lock guards it: load and exchange it before other threads use it.
class OpenCLModule
{
public:
    enum OpenCLVersion
    {
        OpenCL_None = 0,
        OpenCL_1_0 = 1,
        OpenCL_1_1 = 2,
        OpenCL_1_2 = 3,
        OpenCL_2_0 = 4
    };

    enum OpenCLExt
    {
        OpenCL_Ext_Invalid = 0,
        OpenCL_khr_d3d10_sharing = 1,
        OpenCL_ext_device_fission = 2,
        OpenCL_khr_gl_event = 3,
        OpenCL_neb_open_video = 4
    };

    // "libOpenCL.so" (Windows: "OpenCL.dll"). Constructed from this name, a table that finds no complete
    // 1.0 group tries the names of the fallback list in turn.
    static const char* s_DefaultModuleName;

    // Loads from `strModuleName`; from the default name with the fallback list.
    explicit OpenCLModule(const std::string& strModuleName);
    // Loads from the first name of the list that gives a level; no fallback list.
    explicit OpenCLModule(const std::vector<std::string>& vstrModuleNames);
    ~OpenCLModule();

    OpenCLModule(const OpenCLModule&) = delete;
    OpenCLModule& operator=(const OpenCLModule&) = delete;

    // Opens the library and looks up every entry of the groups, storing nulls for missing ones. A name
    // that does not open changes nothing. Returns the level that the entries now give.
    OpenCLVersion LoadModule(const std::string& strModuleName);
    // The by-name load for each name until one gives a level other than OpenCL_None.
    OpenCLVersion LoadModule(const std::vector<std::string>& vstrModuleNames);

    // Closes the library and nulls every entry.
    void UnloadModule();
    // Nulls every entry, reserved slots included; the library stays as it is.
    void Initialize();

    // The highest level whose group and every group below it are complete. Computed at each call.
    OpenCLVersion OpenCLLoaded() const;

    // Fetches the extension entries through the extension-address entries, for `platform` where the
    // platform form exists. False, changing nothing, when neither extension-address entry is set.
    bool LoadOpenCLExtensions(cl_platform_id platform);
    bool IsExtensionSupported(OpenCLExt extension) const;

    // Writes this table's exchanged entries into `table` (116 slots; 122 on Windows); the other slots
    // of `table` keep their values.
    void GetAsCLDispatchTable(cl_icd_dispatch_table& table) const;
    // Takes the exchanged slots of `table`, nulls included; the library handle and other entries stay.
    void SetFromCLDispatchTable(const cl_icd_dispatch_table& table);

#define QUILLON_CL_DECLARE_MEMBER(name) cl##name##_fn name = nullptr;
    QUILLON_CL_LIST_BEFORE_RESERVED(QUILLON_CL_DECLARE_MEMBER)
    void* _reservedD3DExtensions[10] = {};
    void* _reservedEGLExtensions[4] = {};
    QUILLON_CL_LIST_AFTER_RESERVED(QUILLON_CL_DECLARE_MEMBER)
#undef QUILLON_CL_DECLARE_MEMBER

private:
    void LoadWithFallback(const std::string& strModuleName);

    DynamicLibraryModule m_DynamicLibraryHelper;
};

// One line per named entry in table order: its name, " = ", 1 when present or 0 when null (as the stream
// writes a bool), and a line feed.
std::ostream& operator<<(std::ostream& os, const OpenCLModule& module);
