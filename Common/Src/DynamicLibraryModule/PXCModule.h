#pragma once

#include "DynamicLibraryModule/DynamicLibraryModule.h"
#include "DynamicLibraryModule/PXCInterface.h"

#include <string>

// The compiler library's entry points in table order; N stands for the symbol "pxcN" of type pxcNProc.
#define QUILLON_PXC_ENTRIES(X)                                                                               \
    X(GetTargetInfo)                                                                                         \
    X(CompilerInit)                                                                                          \
    X(CompilerFini)                                                                                          \
    X(ReadFromMem)                                                                                           \
    X(ReadFromFile)                                                                                          \
    X(BinaryInit)                                                                                            \
    X(BinaryFini)                                                                                            \
    X(WriteToMem)                                                                                            \
    X(WriteToFile)                                                                                           \
    X(InsertSection)                                                                                         \
    X(ExtractSection)                                                                                        \
    X(RemoveSection)                                                                                         \
    X(QueryInfo)                                                                                             \
    X(DbgAddArgument)                                                                                        \
    X(ExtractSymbol)                                                                                         \
    X(InsertSymbol)                                                                                          \
    X(RemoveSymbol)                                                                                          \
    X(Compile)                                                                                               \
    X(Disassemble)

// The compiler library's entry points, looked up by name.
//
// The table counts as loaded when the library that last opened has "pxcCompilerInit"; the other 18
// entries may still be null then, and a caller tests each one before calling it. A library that opens
// without that entry stays open and ends the search: the names after it are not tried. Nothing is
// reported or logged; a missing library shows only as IsLoaded() false.
//
// The table does not retry by itself: users that need the compiler call LoadModule(s_DefaultModuleName)
// whenever IsLoaded() is false, so that a library installed later is found then.
//
// Ownership: the table owns its library and closes it when unloaded or destroyed. Not copyable; no lock.
class PXCModule
{
public:
    // The names tried, in this order, after the name asked for.
    static const char* s_DefaultModuleName;
    static const char* s_OldDefaultModuleName;
    static const char* s_TMP_MODULE_NAME;
    static const char* s_HSA_COMPILER_LIB_NAME;

    // Loads from s_DefaultModuleName (which is therefore tried twice before the others).
    PXCModule();
    ~PXCModule();

    PXCModule(const PXCModule&) = delete;
    PXCModule& operator=(const PXCModule&) = delete;

    // Opens `strModuleName`, else the first of the four names that opens, and looks every entry up in it.
    // When nothing opens the table keeps what it held. Returns IsLoaded().
    bool LoadModule(const std::string& strModuleName);
    // Closes the library and nulls every entry.
    void UnloadModule();
    // Nulls every entry and clears the loaded flag; the library stays as it is.
    void Initialize();
    bool IsLoaded() const { return m_bModuleLoaded; }

#define QUILLON_PXC_DECLARE_MEMBER(name) pxc##name##Proc name = nullptr;
    QUILLON_PXC_ENTRIES(QUILLON_PXC_DECLARE_MEMBER)
#undef QUILLON_PXC_DECLARE_MEMBER

private:
    bool m_bModuleLoaded = false;
    DynamicLibraryModule m_DynamicLibraryHelper;
};
