#pragma once

// The compiler library's C interface as this system uses it: the types that cross into the library and
// the prototypes of its 19 entry points. The system never links against the library; it looks each entry
// up by its name ("pxc" followed by the member name of PXCModule) and calls it through PXCModule.
//
// Containers (pxcBinary) hold a kernel binary in the library's own format, with numbered sections and
// named symbols; the library compiles between representations inside a container.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define PXC_API_CALL __cdecl
#else
#define PXC_API_CALL
#endif

extern "C"
{

    // Result of every entry that reports one.
    typedef enum _pxc_error_enum
    {
        PXC_SUCCESS = 0,
        PXC_ERROR = 1,
        PXC_INVALID_ARGUMENT = 2,
        // Out of memory; BinaryInit also answers it for a record size it does not accept.
        PXC_OUT_OF_MEMORY = 3,
        PXC_NOT_FOUND = 4,
        PXC_UNSUPPORTED = 5
    } pxc_error;

    // Section numbers of a container.
    typedef enum _pxc_sections_enum
    {
        PXC_SECTION_LLVMIR = 0,
        PXC_SECTION_SOURCE = 1,
        PXC_SECTION_IL = 2,
        PXC_SECTION_DEBUG_IL = 12,
        PXC_SECTION_TEXT = 26,
        // The library's internal section; the IL conversions keep their symbols here.
        PXC_SECTION_INTERNAL = 27,
        // End marker: names no section.
        PXC_SECTION_LAST = 35
    } pxcSections;

    // What QueryInfo answers.
    typedef enum _pxc_query_type_enum
    {
        // The kernel's device name, as text.
        PXC_QUERY_DEVICE_NAME = 1,
        // The kernel's function number, a 32-bit unsigned value.
        PXC_QUERY_FUNCTION_NUMBER = 4,
        // The kernel's argument records (pxcArgData), ended by one whose struct_size is 0.
        PXC_QUERY_ARGUMENTS = 8
    } pxcQueryType;

    // The representations that Compile converts between.
    typedef enum _pxc_type_enum
    {
        PXC_TYPE_IL_TEXT = 6,
        PXC_TYPE_IL_BINARY = 7
    } pxcType;

    // Target of a container, as GetTargetInfo answers for an architecture and a device name.
    typedef struct _pxc_target_info_rec
    {
        uint32_t arch_id;
        uint32_t chip_id;
    } pxcTargetInfo;

    // Options of the compiler's initialisation; the library accepts none (a null pointer).
    typedef struct _pxc_compiler_options_rec
    {
        size_t struct_size;
        void* reserved;
    } pxcCompilerOptions;

    // Options of a new container; a null pointer takes the library's defaults.
    typedef struct _pxc_binary_options_rec
    {
        size_t struct_size;
        void* (*alloc)(size_t size);
        void (*dealloc)(void* ptr);
    } pxcBinaryOptions;

    // The compiler, opaque to the system.
    typedef struct _pxc_compiler_rec pxcCompiler;

    // A container. BinaryInit is told the size of this record as the caller's build sees it, and the library
    // refuses sizes it does not know with PXC_OUT_OF_MEMORY: 120 bytes in a 64-bit build, 76 in a 32-bit one.
    typedef struct _pxc_binary_rec
    {
        size_t struct_size;
        void* image;
        size_t image_size;
        void* sections;
        size_t section_count;
        void* symbols;
        size_t symbol_count;
        void* options;
        void* owner;
        void* user_data;
        void* reserved_pointer;
        pxcTargetInfo target;
        uint32_t version;
        uint32_t flags;
        uint32_t kernel_count;
        uint32_t encryption;
        uint32_t reserved[2];
    } pxcBinary;

    static_assert(sizeof(pxcBinary) == (sizeof(void*) == 8 ? 120 : 76), "the container record's size");

    // One kernel argument as QueryInfo(PXC_QUERY_ARGUMENTS) lists it. The list ends at a record whose
    // struct_size is 0. The texts belong to the answer's buffer.
    typedef struct _pxc_arg_data_rec
    {
        size_t struct_size;
        size_t arg_name_size;
        size_t type_name_size;
        const char* arg_name;
        const char* type_name;
        uint32_t type;
        uint32_t address_qualifier;
        uint32_t access_qualifier;
        uint32_t type_qualifier;
    } pxcArgData;

    // Receives the library's messages: the text and its length in bytes.
    typedef void(PXC_API_CALL* pxcLogFunction)(const char* msg, size_t size);

    // --- Entry points
    // ---------------------------------------------------------------------------------------

    // Target information for an architecture name ("nebil") and a device name.
    pxcTargetInfo PXC_API_CALL pxcGetTargetInfo(const char* arch, const char* device, pxc_error* error);
    // The compiler; null with the error on failure.
    pxcCompiler* PXC_API_CALL pxcCompilerInit(const pxcCompilerOptions* options, pxc_error* error);
    pxc_error PXC_API_CALL pxcCompilerFini(pxcCompiler* compiler);
    // A container read from `size` bytes at `data` (the bytes are copied) or from a file.
    pxcBinary* PXC_API_CALL pxcReadFromMem(const void* data, size_t size, pxc_error* error);
    pxcBinary* PXC_API_CALL pxcReadFromFile(const char* fileName, pxc_error* error);
    // An empty container; `recordSize` is sizeof(pxcBinary) as the caller knows it.
    pxcBinary* PXC_API_CALL pxcBinaryInit(size_t recordSize, const pxcTargetInfo* target,
                                          const pxcBinaryOptions* options, pxc_error* error);
    pxc_error PXC_API_CALL pxcBinaryFini(pxcBinary* binary);
    // Serialises the container; the memory belongs to the container and lives until BinaryFini.
    pxc_error PXC_API_CALL pxcWriteToMem(pxcBinary* binary, void** data, size_t* size);
    pxc_error PXC_API_CALL pxcWriteToFile(pxcBinary* binary, const char* fileName);
    pxc_error PXC_API_CALL pxcInsertSection(pxcCompiler* compiler, pxcBinary* binary, const void* data,
                                            size_t size, pxcSections section);
    // The section's bytes, owned by the container; null with the error when absent.
    const void* PXC_API_CALL pxcExtractSection(pxcCompiler* compiler, const pxcBinary* binary, size_t* size,
                                               pxcSections section, pxc_error* error);
    pxc_error PXC_API_CALL pxcRemoveSection(pxcCompiler* compiler, pxcBinary* binary, pxcSections section);
    // Answers `query` for a kernel. With a null `result` it stores the answer's size in `*size`; otherwise
    // `*size` is the capacity of `result` and the answer must fit.
    pxc_error PXC_API_CALL pxcQueryInfo(pxcCompiler* compiler, const pxcBinary* binary, pxcQueryType query,
                                        const char* kernelName, void* result, size_t* size);
    pxc_error PXC_API_CALL pxcDbgAddArgument(pxcCompiler* compiler, pxcBinary* binary, const char* kernelName,
                                             const char* argumentName, bool byValue);
    // The symbol's bytes, owned by the container; null with the error when absent.
    const void* PXC_API_CALL pxcExtractSymbol(pxcCompiler* compiler, const pxcBinary* binary, size_t* size,
                                              pxcSections section, const char* symbolName, pxc_error* error);
    // Stores `size` bytes at `data` (copied) as the symbol, replacing one of the same name.
    pxc_error PXC_API_CALL pxcInsertSymbol(pxcCompiler* compiler, pxcBinary* binary, const void* data,
                                           size_t size, pxcSections section, const char* symbolName);
    pxc_error PXC_API_CALL pxcRemoveSymbol(pxcCompiler* compiler, pxcBinary* binary, pxcSections section,
                                           const char* symbolName);
    // Converts the container's content of kind `source` to kind `target`: IL text is the symbol
    // "__debugil_text" and binary IL the symbol "__debugil_binary", both in PXC_SECTION_INTERNAL.
    pxc_error PXC_API_CALL pxcCompile(pxcCompiler* compiler, pxcBinary* binary, const char* options,
                                      pxcType source, pxcType target, pxcLogFunction log);
    pxc_error PXC_API_CALL pxcDisassemble(pxcCompiler* compiler, pxcBinary* binary, const char* deviceName,
                                          pxcLogFunction log);

    // Pointer types of the entries, named after the member of PXCModule with the suffix Proc.
    typedef decltype(&pxcGetTargetInfo) pxcGetTargetInfoProc;
    typedef decltype(&pxcCompilerInit) pxcCompilerInitProc;
    typedef decltype(&pxcCompilerFini) pxcCompilerFiniProc;
    typedef decltype(&pxcReadFromMem) pxcReadFromMemProc;
    typedef decltype(&pxcReadFromFile) pxcReadFromFileProc;
    typedef decltype(&pxcBinaryInit) pxcBinaryInitProc;
    typedef decltype(&pxcBinaryFini) pxcBinaryFiniProc;
    typedef decltype(&pxcWriteToMem) pxcWriteToMemProc;
    typedef decltype(&pxcWriteToFile) pxcWriteToFileProc;
    typedef decltype(&pxcInsertSection) pxcInsertSectionProc;
    typedef decltype(&pxcExtractSection) pxcExtractSectionProc;
    typedef decltype(&pxcRemoveSection) pxcRemoveSectionProc;
    typedef decltype(&pxcQueryInfo) pxcQueryInfoProc;
    typedef decltype(&pxcDbgAddArgument) pxcDbgAddArgumentProc;
    typedef decltype(&pxcExtractSymbol) pxcExtractSymbolProc;
    typedef decltype(&pxcInsertSymbol) pxcInsertSymbolProc;
    typedef decltype(&pxcRemoveSymbol) pxcRemoveSymbolProc;
    typedef decltype(&pxcCompile) pxcCompileProc;
    typedef decltype(&pxcDisassemble) pxcDisassembleProc;

} // extern "C"
