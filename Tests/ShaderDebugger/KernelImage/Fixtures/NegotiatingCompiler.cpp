// A compiler library that accepts one container record size only (ACCEPTED_RECORD_SIZE, 0 for none) and
// counts how often it was asked; its conversion always yields the 10 bytes "0123456789". Built with
// OMIT_COMPILE it lacks its compile entry, to show that a missing entry is never called.

#include "DynamicLibraryModule/PXCInterface.h"

#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

namespace
{
int g_nBinaryInits = 0;
size_t g_nLastRecordSize = 0;
int g_nCompiler = 1;
const char g_Result[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

void SetError(pxc_error* error, pxc_error value)
{
    if (error != nullptr)
    {
        *error = value;
    }
}
const char* const g_ArgumentNames[2] = {"first", "second"};

} // namespace

extern "C"
{

    EXPORT pxcBinary* PXC_API_CALL pxcReadFromMem(const void* data, size_t size, pxc_error* error)
    {
        static_cast<void>(data);
        static_cast<void>(size);
        auto* binary = static_cast<pxcBinary*>(std::calloc(1, sizeof(pxcBinary)));
        SetError(error, binary != nullptr ? PXC_SUCCESS : PXC_OUT_OF_MEMORY);
        return binary;
    }

    EXPORT pxc_error PXC_API_CALL pxcQueryInfo(pxcCompiler* compiler, const pxcBinary* binary,
                                               pxcQueryType query, const char* kernelName, void* result,
                                               size_t* size)
    {
        static_cast<void>(compiler);
        static_cast<void>(binary);
        static_cast<void>(kernelName);
        if (query != PXC_QUERY_ARGUMENTS || size == nullptr)
        {
            return PXC_UNSUPPORTED;
        }
        const size_t answer = 2 * sizeof(pxcArgData);
        if (result == nullptr)
        {
            *size = answer;
            return PXC_SUCCESS;
        }
        if (*size < answer)
        {
            return PXC_INVALID_ARGUMENT;
        }
        auto* records = static_cast<pxcArgData*>(result);
        for (int i = 0; i < 2; ++i)
        {
            records[i] = pxcArgData{};
            records[i].struct_size = sizeof(pxcArgData);
            records[i].arg_name = g_ArgumentNames[i];
            records[i].arg_name_size = std::strlen(g_ArgumentNames[i]);
        }
        return PXC_SUCCESS;
    }

    EXPORT int fixtureBinaryInits()
    {
        return g_nBinaryInits;
    }

    EXPORT size_t fixtureLastRecordSize()
    {
        return g_nLastRecordSize;
    }

    EXPORT pxcCompiler* PXC_API_CALL pxcCompilerInit(const pxcCompilerOptions* options, pxc_error* error)
    {
        static_cast<void>(options);
        SetError(error, PXC_SUCCESS);
        return reinterpret_cast<pxcCompiler*>(&g_nCompiler);
    }

    EXPORT pxc_error PXC_API_CALL pxcCompilerFini(pxcCompiler* compiler)
    {
        static_cast<void>(compiler);
        return PXC_SUCCESS;
    }

    EXPORT pxcTargetInfo PXC_API_CALL pxcGetTargetInfo(const char* arch, const char* device, pxc_error* error)
    {
        pxcTargetInfo target = {1, 2};
        static_cast<void>(arch);
        static_cast<void>(device);
        SetError(error, PXC_SUCCESS);
        return target;
    }

    EXPORT pxcBinary* PXC_API_CALL pxcBinaryInit(size_t recordSize, const pxcTargetInfo* target,
                                                 const pxcBinaryOptions* options, pxc_error* error)
    {
        pxcBinary* binary;
        static_cast<void>(target);
        static_cast<void>(options);
        ++g_nBinaryInits;
        g_nLastRecordSize = recordSize;
        if (ACCEPTED_RECORD_SIZE == 0 || recordSize != ACCEPTED_RECORD_SIZE)
        {
            SetError(error, PXC_OUT_OF_MEMORY);
            return nullptr;
        }
        binary = static_cast<pxcBinary*>(std::calloc(1, sizeof(pxcBinary)));
        SetError(error, binary != nullptr ? PXC_SUCCESS : PXC_OUT_OF_MEMORY);
        return binary;
    }

    EXPORT pxc_error PXC_API_CALL pxcBinaryFini(pxcBinary* binary)
    {
        std::free(binary);
        return PXC_SUCCESS;
    }

    EXPORT pxc_error PXC_API_CALL pxcInsertSymbol(pxcCompiler* compiler, pxcBinary* binary, const void* data,
                                                  size_t size, pxcSections section, const char* symbolName)
    {
        static_cast<void>(compiler);
        static_cast<void>(binary);
        static_cast<void>(data);
        static_cast<void>(size);
        static_cast<void>(section);
        static_cast<void>(symbolName);
        return PXC_SUCCESS;
    }

#if !defined(OMIT_COMPILE)
    EXPORT pxc_error PXC_API_CALL pxcCompile(pxcCompiler* compiler, pxcBinary* binary, const char* options,
                                             pxcType source, pxcType target, pxcLogFunction log)
    {
        static_cast<void>(compiler);
        static_cast<void>(binary);
        static_cast<void>(options);
        static_cast<void>(source);
        static_cast<void>(target);
        static_cast<void>(log);
        return PXC_SUCCESS;
    }
#endif

    EXPORT const void* PXC_API_CALL pxcExtractSymbol(pxcCompiler* compiler, const pxcBinary* binary,
                                                     size_t* size, pxcSections section,
                                                     const char* symbolName, pxc_error* error)
    {
        static_cast<void>(compiler);
        static_cast<void>(binary);
        static_cast<void>(section);
        static_cast<void>(symbolName);
        *size = sizeof g_Result;
        SetError(error, PXC_SUCCESS);
        return g_Result;
    }
} // extern "C"
