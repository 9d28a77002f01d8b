// A compiler library that really converts IL between text and binary, in a way that a test can check by
// hand: the binary of a text is its bytes in reverse order (padded with blanks to whole 32-bit tokens),
// and the text of a binary its bytes in reverse order back. A text or binary that begins with "!" fails
// to compile. The device name of the last target query and the number of compilations are exported, so
// that a test sees what reached the library. Only the entries that the IL conversions use do work.

#include "DynamicLibraryModule/PXCInterface.h"
#include "FixtureExport.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace
{
struct Container
{
    pxcBinary record{};
    std::map<std::string, std::vector<char>> symbols;
};

Container* ContainerOf(const pxcBinary* binary)
{
    return reinterpret_cast<Container*>(const_cast<pxcBinary*>(binary));
}

std::string g_strLastDevice;
int g_nCompilations = 0;
int g_nCompiler = 0;

void SetError(pxc_error* error, pxc_error value)
{
    if (error != nullptr)
    {
        *error = value;
    }
}

const char* const kText = "__debugil_text";
const char* const kBinary = "__debugil_binary";
} // namespace

extern "C" FIXTURE_EXPORT const char* fixtureLastDevice()
{
    return g_strLastDevice.c_str();
}

extern "C" FIXTURE_EXPORT int fixtureCompilations()
{
    return g_nCompilations;
}

extern "C" FIXTURE_EXPORT pxcTargetInfo PXC_API_CALL pxcGetTargetInfo(const char* arch, const char* device,
                                                                      pxc_error* error)
{
    g_strLastDevice = device != nullptr ? device : "";
    const bool bKnownArch = arch != nullptr && std::strcmp(arch, "nebil") == 0;
    SetError(error, bKnownArch ? PXC_SUCCESS : PXC_INVALID_ARGUMENT);
    return pxcTargetInfo{1, 1};
}

extern "C" FIXTURE_EXPORT pxcCompiler* PXC_API_CALL pxcCompilerInit(const pxcCompilerOptions*,
                                                                    pxc_error* error)
{
    SetError(error, PXC_SUCCESS);
    return reinterpret_cast<pxcCompiler*>(&g_nCompiler);
}

extern "C" FIXTURE_EXPORT pxc_error PXC_API_CALL pxcCompilerFini(pxcCompiler*)
{
    return PXC_SUCCESS;
}

extern "C" FIXTURE_EXPORT pxcBinary* PXC_API_CALL pxcBinaryInit(size_t recordSize,
                                                                const pxcTargetInfo* target,
                                                                const pxcBinaryOptions*, pxc_error* error)
{
    if (recordSize != sizeof(pxcBinary))
    {
        SetError(error, PXC_OUT_OF_MEMORY);
        return nullptr;
    }
    auto* pContainer = new (std::nothrow) Container;
    if (pContainer == nullptr)
    {
        SetError(error, PXC_OUT_OF_MEMORY);
        return nullptr;
    }
    pContainer->record.struct_size = recordSize;
    if (target != nullptr)
    {
        pContainer->record.target = *target;
    }
    SetError(error, PXC_SUCCESS);
    return &pContainer->record;
}

extern "C" FIXTURE_EXPORT pxc_error PXC_API_CALL pxcBinaryFini(pxcBinary* binary)
{
    delete ContainerOf(binary);
    return PXC_SUCCESS;
}

extern "C" FIXTURE_EXPORT pxc_error PXC_API_CALL pxcInsertSymbol(pxcCompiler*, pxcBinary* binary,
                                                                 const void* data, size_t size,
                                                                 pxcSections section, const char* symbolName)
{
    if (binary == nullptr || section != PXC_SECTION_INTERNAL || symbolName == nullptr)
    {
        return PXC_INVALID_ARGUMENT;
    }
    const char* pBytes = static_cast<const char*>(data);
    ContainerOf(binary)->symbols[symbolName].assign(pBytes, pBytes + size);
    return PXC_SUCCESS;
}

extern "C" FIXTURE_EXPORT const void* PXC_API_CALL pxcExtractSymbol(pxcCompiler*, const pxcBinary* binary,
                                                                    size_t* size, pxcSections section,
                                                                    const char* symbolName, pxc_error* error)
{
    const auto& symbols = ContainerOf(binary)->symbols;
    const auto it = symbolName != nullptr ? symbols.find(symbolName) : symbols.end();
    if (section != PXC_SECTION_INTERNAL || it == symbols.end())
    {
        SetError(error, PXC_NOT_FOUND);
        return nullptr;
    }
    *size = it->second.size();
    SetError(error, PXC_SUCCESS);
    return it->second.data();
}

extern "C" FIXTURE_EXPORT pxc_error PXC_API_CALL pxcRemoveSymbol(pxcCompiler*, pxcBinary* binary, pxcSections,
                                                                 const char* symbolName)
{
    return ContainerOf(binary)->symbols.erase(symbolName) != 0 ? PXC_SUCCESS : PXC_NOT_FOUND;
}

extern "C" FIXTURE_EXPORT pxc_error PXC_API_CALL pxcCompile(pxcCompiler*, pxcBinary* binary, const char*,
                                                            pxcType source, pxcType target, pxcLogFunction)
{
    ++g_nCompilations;
    auto& symbols = ContainerOf(binary)->symbols;
    const bool bAssemble = source == PXC_TYPE_IL_TEXT && target == PXC_TYPE_IL_BINARY;
    const bool bDisassemble = source == PXC_TYPE_IL_BINARY && target == PXC_TYPE_IL_TEXT;
    const char* from = bAssemble ? kText : kBinary;
    const auto it = symbols.find(from);
    if ((!bAssemble && !bDisassemble) || it == symbols.end())
    {
        return PXC_INVALID_ARGUMENT;
    }
    const std::vector<char>& input = it->second;
    if (!input.empty() && input.front() == '!')
    {
        return PXC_ERROR;
    }
    std::vector<char> converted(input.rbegin(), input.rend());
    if (bAssemble)
    {
        converted.resize((converted.size() + 3) / 4 * 4, ' ');
    }
    symbols[bAssemble ? kBinary : kText] = std::move(converted);
    return PXC_SUCCESS;
}

// The rest of the interface, which the IL conversions do not use.
extern "C" FIXTURE_EXPORT pxcBinary* PXC_API_CALL pxcReadFromMem(const void*, size_t, pxc_error* error)
{
    SetError(error, PXC_UNSUPPORTED);
    return nullptr;
}

extern "C" FIXTURE_EXPORT pxcBinary* PXC_API_CALL pxcReadFromFile(const char*, pxc_error* error)
{
    SetError(error, PXC_UNSUPPORTED);
    return nullptr;
}

extern "C" FIXTURE_EXPORT pxc_error PXC_API_CALL pxcWriteToMem(pxcBinary*, void**, size_t*)
{
    return PXC_UNSUPPORTED;
}

extern "C" FIXTURE_EXPORT pxc_error PXC_API_CALL pxcWriteToFile(pxcBinary*, const char*)
{
    return PXC_UNSUPPORTED;
}

extern "C" FIXTURE_EXPORT pxc_error PXC_API_CALL pxcInsertSection(pxcCompiler*, pxcBinary*, const void*,
                                                                  size_t, pxcSections)
{
    return PXC_UNSUPPORTED;
}

extern "C" FIXTURE_EXPORT const void* PXC_API_CALL pxcExtractSection(pxcCompiler*, const pxcBinary*, size_t*,
                                                                     pxcSections, pxc_error* error)
{
    SetError(error, PXC_UNSUPPORTED);
    return nullptr;
}

extern "C" FIXTURE_EXPORT pxc_error PXC_API_CALL pxcRemoveSection(pxcCompiler*, pxcBinary*, pxcSections)
{
    return PXC_UNSUPPORTED;
}

extern "C" FIXTURE_EXPORT pxc_error PXC_API_CALL pxcQueryInfo(pxcCompiler*, const pxcBinary*, pxcQueryType,
                                                              const char*, void*, size_t*)
{
    return PXC_UNSUPPORTED;
}

extern "C" FIXTURE_EXPORT pxc_error PXC_API_CALL pxcDbgAddArgument(pxcCompiler*, pxcBinary*, const char*,
                                                                   const char*, bool)
{
    return PXC_UNSUPPORTED;
}

extern "C" FIXTURE_EXPORT pxc_error PXC_API_CALL pxcDisassemble(pxcCompiler*, pxcBinary*, const char*,
                                                                pxcLogFunction)
{
    return PXC_UNSUPPORTED;
}
