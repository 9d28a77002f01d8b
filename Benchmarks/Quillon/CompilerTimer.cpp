// The compiler library, timed: a shared object under the compiler library's name that the benchmarks put
// first on the library search path. It opens the stand-in's compiler library by its path and forwards every
// entry to it, adding the time spent there to a total that the benchmarks read, so that "library time"
// leaves out the platform's compiler as it leaves out the OpenCL runtime. The library sees the same entries
// and the same answers as without it.

#include "DynamicLibraryModule/PXCInterface.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
// Running totals since this object was loaded. Nothing resets them, so a span is measured by
// subtracting two readings.
std::atomic<std::uint64_t> g_Nanoseconds{0};
std::atomic<std::uint64_t> g_Calls{0};

// Opens the real library once, on first use; later calls get the same handle, or the same null if
// the open failed.
void* RealLibrary()
{
    // Binding all symbols at open keeps lazy binding out of the timed calls. The local scope keeps
    // the real entries, which have the same names as the ones here, from entering the global
    // symbol scope.
    static void* const pHandle = dlopen(QUILLON_REAL_COMPILER, RTLD_NOW | RTLD_LOCAL);
    return pHandle;
}

// The real library's entry; a benchmark cannot go on without it.
template <class Proc>
Proc Real(const char* szName)
{
    // A library that did not open and an entry that is not in it both give null here and end in
    // the same message.
    void* pEntry = RealLibrary() != nullptr ? dlsym(RealLibrary(), szName) : nullptr;
    if (pEntry == nullptr)
    {
        std::fprintf(stderr, "compiler timer: %s missing in %s\n", szName, QUILLON_REAL_COMPILER);
        std::abort();
    }
    // The cast is unchecked, so Proc must be the exact function type of the named entry.
    return reinterpret_cast<Proc>(pEntry);
}

// Arguments are taken by value, which suits the handles, pointers and sizes passed here. Output
// parameters are pointers, so the real entry writes straight into the caller's storage.
template <class Proc, class... Arguments>
auto Timed(Proc pReal, Arguments... arguments)
{
    const auto start = std::chrono::steady_clock::now();
    // The result is held so that the clock can be read after the call; an entry returning void
    // could not go through here.
    auto result = pReal(arguments...);
    const auto spent = std::chrono::steady_clock::now() - start;
    // Time and count are two separate atomic additions, so a reader on another thread may see a
    // call's time before its count. Calls of 1500 ns and 500 ns leave 2000 and 2.
    g_Nanoseconds +=
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count());
    ++g_Calls;
    return result;
}
} // namespace

// Each entry looks its real one up once.
#define QUILLON_FORWARD(name, ...)                                                                           \
    static const auto pReal = Real<pxc##name##Proc>("pxc" #name);                                            \
    return Timed(pReal, __VA_ARGS__)

// C linkage keeps the names unmangled, so that the library finds the pxc entries and the platform
// timer finds the total by plain name through dlsym.
extern "C"
{
    // Looked up by this exact name in PlatformTimer.cpp; after a rename the reader there would
    // find nothing and report 0.
    std::uint64_t quillonbenchCompilerNanoseconds()
    {
        return g_Nanoseconds.load();
    }
    std::uint64_t quillonbenchCompilerCalls()
    {
        return g_Calls.load();
    }

    // The macro builds both the type and the symbol from its first argument: GetTargetInfo gives
    // pxcGetTargetInfoProc and "pxcGetTargetInfo". The lookup runs in a static initializer before
    // Timed starts its clock, so it is not counted, and a missing entry stops the process only
    // when that entry is first called.
    pxcTargetInfo PXC_API_CALL pxcGetTargetInfo(const char* arch, const char* device, pxc_error* error)
    {
        QUILLON_FORWARD(GetTargetInfo, arch, device, error);
    }
    // The compiler handle returned is the real library's own pointer. It is not wrapped, so the
    // other entries can pass it on as it is.
    pxcCompiler* PXC_API_CALL pxcCompilerInit(const pxcCompilerOptions* options, pxc_error* error)
    {
        QUILLON_FORWARD(CompilerInit, options, error);
    }
    pxc_error PXC_API_CALL pxcCompilerFini(pxcCompiler* compiler)
    {
        QUILLON_FORWARD(CompilerFini, compiler);
    }
    pxcBinary* PXC_API_CALL pxcReadFromMem(const void* data, size_t size, pxc_error* error)
    {
        QUILLON_FORWARD(ReadFromMem, data, size, error);
    }
    // Whatever file access the real entry does counts as compiler time.
    pxcBinary* PXC_API_CALL pxcReadFromFile(const char* fileName, pxc_error* error)
    {
        QUILLON_FORWARD(ReadFromFile, fileName, error);
    }
    // recordSize goes through as the caller gave it, so the real library sees the caller's idea of
    // the record and not this object's.
    pxcBinary* PXC_API_CALL pxcBinaryInit(size_t recordSize, const pxcTargetInfo* target,
                                          const pxcBinaryOptions* options, pxc_error* error)
    {
        QUILLON_FORWARD(BinaryInit, recordSize, target, options, error);
    }
    pxc_error PXC_API_CALL pxcBinaryFini(pxcBinary* binary)
    {
        QUILLON_FORWARD(BinaryFini, binary);
    }
    // The real entry fills data and size directly, so the memory handed back is whatever it chose
    // and is freed under its rules.
    pxc_error PXC_API_CALL pxcWriteToMem(pxcBinary* binary, void** data, size_t* size)
    {
        QUILLON_FORWARD(WriteToMem, binary, data, size);
    }
    pxc_error PXC_API_CALL pxcWriteToFile(pxcBinary* binary, const char* fileName)
    {
        QUILLON_FORWARD(WriteToFile, binary, fileName);
    }
    pxc_error PXC_API_CALL pxcInsertSection(pxcCompiler* compiler, pxcBinary* binary, const void* data,
                                            size_t size, pxcSections section)
    {
        QUILLON_FORWARD(InsertSection, compiler, binary, data, size, section);
    }
    // Here size is a pointer and comes before the section, while pxcInsertSection takes a byte
    // count by value. The order in the forward must follow the real entry's type.
    const void* PXC_API_CALL pxcExtractSection(pxcCompiler* compiler, const pxcBinary* binary, size_t* size,
                                               pxcSections section, pxc_error* error)
    {
        QUILLON_FORWARD(ExtractSection, compiler, binary, size, section, error);
    }
    pxc_error PXC_API_CALL pxcRemoveSection(pxcCompiler* compiler, pxcBinary* binary, pxcSections section)
    {
        QUILLON_FORWARD(RemoveSection, compiler, binary, section);
    }
    pxc_error PXC_API_CALL pxcQueryInfo(pxcCompiler* compiler, const pxcBinary* binary, pxcQueryType query,
                                        const char* kernelName, void* result, size_t* size)
    {
        QUILLON_FORWARD(QueryInfo, compiler, binary, query, kernelName, result, size);
    }
    pxc_error PXC_API_CALL pxcDbgAddArgument(pxcCompiler* compiler, pxcBinary* binary, const char* kernelName,
                                             const char* argumentName, bool byValue)
    {
        QUILLON_FORWARD(DbgAddArgument, compiler, binary, kernelName, argumentName, byValue);
    }
    const void* PXC_API_CALL pxcExtractSymbol(pxcCompiler* compiler, const pxcBinary* binary, size_t* size,
                                              pxcSections section, const char* symbolName, pxc_error* error)
    {
        QUILLON_FORWARD(ExtractSymbol, compiler, binary, size, section, symbolName, error);
    }
    pxc_error PXC_API_CALL pxcInsertSymbol(pxcCompiler* compiler, pxcBinary* binary, const void* data,
                                           size_t size, pxcSections section, const char* symbolName)
    {
        QUILLON_FORWARD(InsertSymbol, compiler, binary, data, size, section, symbolName);
    }
    pxc_error PXC_API_CALL pxcRemoveSymbol(pxcCompiler* compiler, pxcBinary* binary, pxcSections section,
                                           const char* symbolName)
    {
        QUILLON_FORWARD(RemoveSymbol, compiler, binary, section, symbolName);
    }
    // The log callback goes to the real entry untouched, so time spent in it while the compile
    // runs is part of the compiler's total.
    pxc_error PXC_API_CALL pxcCompile(pxcCompiler* compiler, pxcBinary* binary, const char* options,
                                      pxcType source, pxcType target, pxcLogFunction log)
    {
        QUILLON_FORWARD(Compile, compiler, binary, options, source, target, log);
    }
    pxc_error PXC_API_CALL pxcDisassemble(pxcCompiler* compiler, pxcBinary* binary, const char* deviceName,
                                          pxcLogFunction log)
    {
        QUILLON_FORWARD(Disassemble, compiler, binary, deviceName, log);
    }
}
