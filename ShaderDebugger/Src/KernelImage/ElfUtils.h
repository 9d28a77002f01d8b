#pragma once

// What kernel binaries hold and how IL and metadata move in and out of them. A kernel binary is an ELF image:
//
//   ".debugil"     the program's IL text; the kernel entry is a placeholder ";$$$$$$$$$$" until patched
//                  into "call " and the kernel's function number
//   ".debugilbin"  binary IL (32-bit tokens), assembled from ".debugil" for a debug session
//   ".nebil"       per kernel, IL text;  ".rodata" per kernel, the metadata text and a header
//   ".text", ".llvmir"  compiled code and the compiler's intermediate form, never read here
//
// Per-kernel data is found through symbols named "__OpenCL_" + kernel name + "_" + a kind word ("metadata",
// "header", "nebil", "fmetadata", and "debugil"/"debugilbin" where symbols are kept for those sections); a
// symbol's value is the offset of its bytes in its section and its size their count.
//
// Every function returns true on success. An image passed as bytes is parsed, changed and stored back into
// the same vector only when everything succeeded: on false the vector is exactly as it was. An image passed
// as a CElf is changed in place and not stored. Nothing here logs; bytes that are no usable image, a missing
// section or symbol, a symbol whose bytes do not lie within its section, metadata that does not parse, or a
// failed conversion all give false.

#include "CElf/CElf.h"

#include <list>
#include <string>
#include <vector>

namespace NEB_ElfUtils
{

// Replaces the first placeholder in ".debugil" by "call " and the kernel's function number (the uniqueid of
// its metadata). False when the kernel has no metadata with a uniqueid, or there is no placeholder.
bool PatchKernelEntry(const std::string& strKernelName, std::vector<char>& elfBinary);
// Replaces the first whole "call " and the kernel's function number by the placeholder ("call 12" is not
// found at the start of "call 123").
bool UnpatchKernelEntry(const std::string& strKernelName, std::vector<char>& elfBinary);

// Removes the named section with the symbols that lie in it; an absent section is no failure. False when the
// image cannot be read, the section is one the image cannot lose (a symbol or name table), or the result
// cannot be stored.
bool RemoveElfSection(std::vector<char>& elfBinary, const std::string& strSectionName);
// Removes the first symbol of that name; an absent symbol is no failure.
bool RemoveElfSymbol(std::vector<char>& elfBinary, const std::string& strSymbolName);

// Assembles "." + text word into "." + binary word, creating that section like the text section when absent.
// With `bUpdateSymbols` the kernel's symbol for the binary section is added or updated as well.
bool AddILBinarySection(CElf* pElf, const std::string& strTextSection, const std::string& strBinarySection,
                        bool bUpdateSymbols, const std::string& strDeviceName);
bool AddILBinarySection(std::vector<char>& elfBinary, const std::string& strTextSection,
                        const std::string& strBinarySection, bool bUpdateSymbols,
                        const std::string& strDeviceName);
// Disassembles "." + binary word into "." + text word, likewise.
bool AddILTextSection(CElf* pElf, const std::string& strTextSection, const std::string& strBinarySection,
                      bool bUpdateSymbols, const std::string& strDeviceName);

// A copy of the input reduced to one kernel: its metadata and header alone in ".rodata", its IL alone in
// ".nebil", the other kernels' symbols of those kinds and every "fmetadata" symbol gone, ".text" and
// ".llvmir" removed. `pOutput` is written only on success.
bool ExtractKernelFromBinary(const std::string& strKernelName, const std::vector<char>& elfBinary,
                             std::vector<char>* pOutput);

// The ".debugilbin" bytes as tokens in memory order; a trailing partial token is dropped. Untouched on false.
bool ExtractBinaryILFromElf(const std::vector<char>& elfBinary, std::vector<unsigned int>& vTokens);

// Appends the names of all kernels that have a metadata symbol, in symbol order; the list is not cleared.
bool ListAvailableMetadata(const std::vector<char>& elfBinary, std::list<std::string>& kernelNames);
// The kernel's metadata text up to its first NUL. Untouched on false.
bool ExtractMetadataFromElf(const std::vector<char>& elfBinary, const std::string& strKernelName,
                            std::string* pMetadata);

// Replace the bytes of the kernel's "metadata" or "nebil" symbol; the rest of its section moves with the
// change in length, and so do the symbols that lie behind it.
bool InsertMetadataIntoElf(CElf* pElf, const std::string& strKernelName, const std::string& strMetadata);
bool InsertMetadataIntoElf(std::vector<char>& elfBinary, const std::string& strKernelName,
                           const std::string& strMetadata);
bool InsertTextNebILIntoElf(CElf* pElf, const std::string& strKernelName, const std::string& strILText);
bool InsertTextNebILIntoElf(std::vector<char>& elfBinary, const std::string& strKernelName,
                            const std::string& strILText);
// Replaces the ".debugil" text.
bool InsertTextDebugILIntoElf(CElf* pElf, const std::string& strILText);
bool InsertTextDebugILIntoElf(std::vector<char>& elfBinary, const std::string& strILText);
// Puts binary IL into an image that has a ".debugilbin" section: the tokens end up disassembled in ".debugil"
// and ".debugilbin" is removed. `nSizeInBytes` is the tokens' byte count.
bool InsertBinaryILIntoElf(CElf* pElf, const unsigned int* pTokens, size_t nSizeInBytes,
                           const std::string& strDeviceName);
bool InsertBinaryILIntoElf(std::vector<char>& elfBinary, const unsigned int* pTokens, size_t nSizeInBytes,
                           const std::string& strDeviceName);

} // namespace NEB_ElfUtils
