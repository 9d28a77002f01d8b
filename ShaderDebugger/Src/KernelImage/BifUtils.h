#pragma once

// Work on kernel binaries through the compiler library, which keeps a binary as its own container (a BIF)
// with numbered sections and named symbols and compiles between representations inside it.
//
// The two static conversions (IL text to binary IL and back, for a named device) and the test whether the
// library is usable are what the running system calls. An instance wraps one binary read by the library and
// offers edits of its debug IL, binary IL and kernel arguments, and metadata queries.
//
// Every operation reports failure as false and logs nothing: the library missing, an entry it lacks, or an
// error it reports. An entry that the library does not export is never called. No lock guards the library
// or the process-wide compiler handle: callers make the calls one at a time.

#include "DynamicLibraryModule/PXCModule.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The library's section number for a section name: ".debugil" 12, ".llvmir" 0, ".text" 26, ".nebil" 2, and
// the end marker 35 for any other name.
pxcSections ToSectionID(const std::string& strSectionName);

class BifUtils
{
public:
    // The compiler library's table, loaded under its default name when the system is loaded.
    static PXCModule m_pxcMod;

    // Makes sure the process-wide compiler handle exists (loading the library first when needed); a failed
    // creation is tried again at the next call.
    static void InitCompiler();
    // Gives the handle back to the library. The system never calls it.
    static void ReleaseCompiler();
    // Loads the library when it is not loaded, then tells whether it is.
    static bool PXCModuleSupported();
    // An empty container, offering the library the record sizes it may know: this build's, then 128, 118, 120
    // and 104, while it answers "out of memory" to a size.
    static pxcBinary* Wrapper_pxcBinaryInit(const pxcTargetInfo* pTarget, const pxcBinaryOptions* pOptions,
                                            pxc_error* pError);

    // Assembles IL text for a device. On success the caller owns `*ppTokens` (release with delete[]);
    // `*pnTokens` is the number of whole 32-bit tokens the library produced. Outputs untouched on failure.
    static bool ILTextToBinary(const std::string& strDeviceName, const std::string& strILText,
                               uint32_t** ppTokens, size_t* pnTokens);
    // Disassembles tokens for a device into `*pstrILText` (up to the library's first NUL). Untouched on
    // failure.
    static bool ILBinaryToText(const std::string& strDeviceName, const uint32_t* pTokens, size_t nTokens,
                               std::string* pstrILText);

    // The library reads the binary from memory or a file; when it cannot, the object holds no binary and
    // every operation below is false.
    BifUtils(const void* pData, size_t nSize);
    explicit BifUtils(const std::string& strFileName);
    ~BifUtils();
    BifUtils(const BifUtils&) = delete;
    BifUtils& operator=(const BifUtils&) = delete;

    bool GetDebugIL(std::string& strDebugIL) const;
    bool ReplaceDebugIL(const std::string& strDebugIL);
    // Replaces the first occurrence; false when there is none or no debug IL.
    bool FindAndReplaceInDebugIL(const std::string& strFind, const std::string& strReplace);
    bool GetUniqueID(const std::string& strKernelName, uint32_t& nUniqueId) const;
    // The entry placeholder ";$$$$$$$$$$" to "call " and the function number, and back; unpatching finds the
    // whole call only ("call 12" is not found at the start of "call 123").
    bool PatchKernelEntry(const std::string& strKernelName);
    bool UnpatchKernelEntry(const std::string& strKernelName);
    bool GetDeviceName(const std::string& strKernelName, std::string& strDeviceName) const;
    // Appends the kernel's argument records, up to the first whose struct_size is 0 or the answer's end. The
    // records' texts point into a buffer that this object keeps until the next query or its destruction.
    bool GetMetadataEntries(const std::string& strKernelName, std::vector<pxcArgData>& entries);
    bool AddKernelArg(const std::string& strKernelName, const std::string& strArgName, bool bByValue);
    bool ExtractBinaryILFromElf(std::vector<uint32_t>& vTokens);
    bool InsertBinaryILIntoElf(const uint32_t* pTokens, size_t nTokens);
    // The library writes the binary; the memory stays the library's, valid until this object is destroyed.
    bool SaveToMem(void** ppData, size_t* pnSize);

private:
    bool Usable() const;
    bool FindAndReplace(const std::string& strFind, const std::string& strReplace, bool bWholeCall);
    bool QuerySize(pxcQueryType query, const std::string& strKernelName, size_t& nSize) const;
    static pxcBinary* NewBinaryForDevice(const std::string& strDeviceName, pxcCompiler* pCompiler);
    static bool Convert(const std::string& strDeviceName, const void* pSource, size_t nSourceSize,
                        pxcType sourceKind, const char* sourceSymbol, pxcType targetKind,
                        const char* targetSymbol, std::vector<char>& result);

    static pxcCompiler* ms_pCom;
    pxcBinary* m_pBin = nullptr;
    std::vector<char> m_pArgList;
};
